/*
 * Writes a file under a temporary name beside its target and puts it in place only once it is
 * complete. An AtomicFile reserves the name, the caller writes and closes the stream, and commit()
 * renames it or hands it to a joint delivery; `done_` records that the temporary is no longer this
 * object's to remove. The writeAtomically() functions run that sequence in one call, while
 * openWritten() and closeWritten() serve callers that stream. Failures become exceptions with a
 * Spanish cause taken from errno.
 */
#include "platform/report/AtomicFile.h"

#include "platform/core/Exception.h"
#include "platform/report/OutputCommit.h"
#include "platform/report/StaleTemporaries.h"
#include "platform/report/SystemFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace nm {

AtomicFile::AtomicFile(const QString& target) : target_(target) {
    QFileInfo info(target);
    // A unique name in the target's folder, so the final rename stays on one device; this run's
    // lock in the folder keeps other runs from taking it for a leftover (and the first
    // temporary there clears what killed runs left behind).
    try {
        lock_ = std::make_unique<LockedTemporary>(target);
    } catch (const Exception&) {
        throw Exception(QStringLiteral("No se puede escribir el archivo '%1' en la carpeta '%2'")
                            .arg(target, info.absolutePath()));
    }
    // Kept as a copy because discard() and commit() may let go of the lock that supplied it.
    temp_ = lock_->path();
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::commit() {
    // A second commit(), or one after discard(), does nothing.
    if (done_)
        return;
    sys::makeShareable(temp_);
    // A run that delivers its files together puts this one in place with the others.
    if (OutputCommit::hold(lock_, QFileInfo(target_).absoluteFilePath())) {
        // Stops the destructor from deleting the file, which the joint delivery still has to put
        // in place.
        done_ = true;
        return;
    }
    if (const int err = sys::replaceFile(temp_, QFileInfo(target_).absoluteFilePath())) {
        // The error is already in `err`, so whatever the removal does to errno cannot change the
        // cause reported.
        discard();
        throw Exception(QStringLiteral("No se puede crear el archivo '%1': %2")
                            .arg(target_, fileErrorCause(err)));
    }
    done_ = true;
    // Released only after the rename, so the temporary name stays reserved as long as the file
    // bears it.
    lock_.reset();
}

void AtomicFile::discard() noexcept {
    if (done_)
        return;
    done_ = true;
    // The result is ignored: this runs in the destructor and may not throw.
    std::remove(QFile::encodeName(temp_).constData());
    lock_.reset();
}

void writeAtomically(const QString& target,
                     const std::function<void(const QString& tempPath)>& write) {
    AtomicFile file(target);
    // `write` must have closed its stream when it returns, because the rename follows at once.
    write(file.tempPath()); // on an exception the destructor removes the temporary file
    file.commit();
}

void writeAtomically(const QString& target, const QByteArray& bytes) {
    writeAtomically(target, [&](const QString& temp) {
        std::FILE* f = std::fopen(QFile::encodeName(temp).constData(), "wb");
        if (!f)
            throw Exception(writeErrorMessage(target, errno));
        const bool written =
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
        // Saved before fclose(), which may overwrite errno. The close still runs after a failed
        // write, and its own error counts only if there was none before.
        int err = written ? 0 : errno;
        if (std::fclose(f) != 0 && err == 0)
            err = errno;
        if (!written || err)
            throw Exception(writeErrorMessage(target, err));
    });
}

std::FILE* openWritten(const AtomicFile& file) {
    std::FILE* out = std::fopen(QFile::encodeName(file.tempPath()).constData(), "wb");
    if (!out)
        throw Exception(writeErrorMessage(file.target(), errno));
    // A buffer of 1 << 20 bytes, 1 MiB; setvbuf() has to come before any other operation on the
    // stream.
    std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
    return out;
}

int closeWritten(std::FILE*& out) noexcept {
    std::FILE* f = out;
    // Cleared before closing, so the caller cannot close the stream twice. `out` must be an open
    // stream on entry.
    out = nullptr;
    int err = std::fflush(f) != 0 ? errno : 0;
    if (std::fclose(f) != 0 && !err)
        err = errno;
    return err;
}

QString fileErrorCause(int err) {
    switch (err) {
    case ENOSPC:
        return QStringLiteral("no queda espacio en el disco");
#ifdef EDQUOT // POSIX's, not the C library's
    case EDQUOT:
        return QStringLiteral("se agotó la cuota de disco del usuario");
#endif
    case EACCES:
    case EPERM:
        return QStringLiteral("permiso denegado");
    case EROFS:
        return QStringLiteral("el disco es de solo lectura");
    case ENOENT:
        return QStringLiteral("la carpeta no existe");
    case EIO:
        return QStringLiteral("error de entrada y salida del disco");
    case EFBIG:
        return QStringLiteral("el archivo excede el tamaño permitido");
    case ENAMETOOLONG:
        return QStringLiteral("el nombre es demasiado largo");
    case EISDIR:
        return QStringLiteral("es una carpeta");
    // A short write can leave errno at 0; it still gets a message.
    case 0:
        return QStringLiteral("error de escritura");
    default:
        return QStringLiteral("error del sistema %1").arg(err);
    }
}

QString writeErrorMessage(const QString& target, int err) {
    return QStringLiteral("No se pudo escribir el archivo '%1': %2")
        .arg(target, fileErrorCause(err));
}

} // namespace nm
