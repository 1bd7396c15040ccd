#include "platform/report/ExportFile.h"

#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/StaleTemporaries.h"
#include "platform/report/SystemFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace nm {

ExportFile::ExportFile(const QString& target) : target_(QFileInfo(target).absoluteFilePath()) {
    const QFileInfo info(target_);
    removeStaleTemporaries(target_); // what killed runs left behind
    // Locked until the rename, so no other run takes it for a leftover.
    try {
        lock_ = std::make_unique<LockedTemporary>(target_);
    } catch (const Exception&) {
        throw Exception(QStringLiteral("No se pudo escribir el archivo '%1': no se puede escribir "
                                       "en la carpeta '%2'")
                            .arg(target_, info.absolutePath()));
    }
    temp_ = lock_->path();
}

ExportFile::~ExportFile() {
    discard();
}

void ExportFile::commit() {
    if (const int error = sys::publish(temp_, target_)) {
        discard();
        fail(systemCause(error));
    }
    done_ = true;
}

void ExportFile::discard() noexcept {
    if (!done_ && !temp_.isEmpty())
        QFile::remove(temp_);
    done_ = true;
}

void ExportFile::fail(const QString& cause) const {
    throw Exception(QStringLiteral("No se pudo escribir el archivo '%1': %2").arg(target_, cause));
}

QString ExportFile::systemCause(int error) {
    return fileErrorCause(error);
}

} // namespace nm
