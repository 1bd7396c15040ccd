#include "platform/report/AtomicFile.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <sys/stat.h>

namespace nm {

void writeAtomically(const QString& target,
                     const std::function<void(const QString& tempPath)>& write) {
    QFileInfo info(target);
    QString tempPath;
    {
        // Reserve a unique name in the target's folder, so the final rename stays on one device.
        QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                               QStringLiteral(".XXXXXX"));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            throw Exception(
                QStringLiteral("No se puede escribir en la carpeta '%1'").arg(info.absolutePath()));
        tempPath = reserve.fileName();
    }
    try {
        write(tempPath);
    } catch (...) {
        QFile::remove(tempPath);
        throw;
    }
    // The temporary file is private to its owner; the export gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(tempPath).constData(), 0666 & ~mask);
    if (std::rename(QFile::encodeName(tempPath).constData(),
                    QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        QFile::remove(tempPath);
        throw Exception(QStringLiteral("No se puede crear el archivo '%1'").arg(target));
    }
}

void writeAtomically(const QString& target, const QByteArray& bytes) {
    writeAtomically(target, [&](const QString& temp) {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
            !f.flush())
            throw Exception(QStringLiteral("No se puede escribir el archivo '%1'").arg(temp));
    });
}

} // namespace nm
