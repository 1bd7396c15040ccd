#include "platform/report/StaleTemporaries.h"

#include "platform/core/Exception.h"
#include "platform/report/SystemFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace nm {

namespace {

QString prefixOf(const QFileInfo& target) {
    return QStringLiteral(".") + target.fileName() + QStringLiteral(".");
}

} // namespace

LockedTemporary::LockedTemporary(const QString& target) {
    const QFileInfo info(target);
    path_ = info.absolutePath() + QLatin1Char('/') + prefixOf(info) + QStringLiteral("XXXXXX");
    file_ = sys::createLockedTemporary(path_);
    if (file_ == sys::kNoFile)
        throw Exception(
            QStringLiteral("No se puede escribir en la carpeta '%1'").arg(info.absolutePath()));
}

LockedTemporary::~LockedTemporary() {
    sys::closeFile(file_); // the lock goes with the file
}

int removeStaleTemporaries(const QString& target, int minimumAgeSeconds) {
    const QFileInfo info(target);
    const QString prefix = prefixOf(info);
    // The six letters and digits of a unique name, nothing more.
    const QRegularExpression ours(QStringLiteral("^") + QRegularExpression::escape(prefix) +
                                  QStringLiteral("[A-Za-z0-9]{6}$"));
    const QDir dir(info.absolutePath());
    int removed = 0;
    const QStringList names =
        dir.entryList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!ours.match(name).hasMatch())
            continue;
        if (sys::removeIfUnlocked(dir.filePath(name), minimumAgeSeconds))
            ++removed;
    }
    return removed;
}

} // namespace nm
