#include "platform/report/ExportFile.h"

#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/OutputCommit.h"
#include "platform/report/StaleTemporaries.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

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
    // The temporary file is private to its owner; the export gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(temp_).constData(), 0666 & ~mask);
    // A run that delivers its files together puts this one in place with the others.
    if (OutputCommit::hold(lock_, target_)) {
        done_ = true;
        return;
    }
    if (std::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(target_).constData()) !=
        0) {
        const int error = errno;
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
