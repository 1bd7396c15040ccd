#include "platform/report/ExportFile.h"

#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/OutputCommit.h"
#include "platform/report/StaleTemporaries.h"
#include "platform/report/SystemFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace nm {

ExportFile::ExportFile(const QString& target) : target_(QFileInfo(target).absoluteFilePath()) {
    const QFileInfo info(target_);
    // This run's lock in the folder keeps other runs from taking it for a leftover (and the
    // first temporary there clears what killed runs left behind).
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
    sys::makeShareable(temp_);
    // A run that delivers its files together puts this one in place with the others.
    if (OutputCommit::hold(lock_, target_)) {
        done_ = true;
        return;
    }
    if (const int error = sys::replaceFile(temp_, target_)) {
        discard();
        fail(systemCause(error));
    }
    done_ = true;
}

void ExportFile::discard() noexcept {
    if (!done_ && !temp_.isEmpty())
        QFile::remove(temp_);
    done_ = true;
    lock_.reset();
}

void ExportFile::fail(const QString& cause) const {
    throw Exception(QStringLiteral("No se pudo escribir el archivo '%1': %2").arg(target_, cause));
}

QString ExportFile::systemCause(int error) {
    return fileErrorCause(error);
}

} // namespace nm
