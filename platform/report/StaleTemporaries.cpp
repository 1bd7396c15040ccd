#include "platform/report/StaleTemporaries.h"

#include "platform/core/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nm {

namespace {

QString prefixOf(const QFileInfo& target) {
    return QStringLiteral(".") + target.fileName() + QStringLiteral(".");
}

// The folders listed once: each name that may be a leftover, by the prefix of its target.
struct Listed {
    int users = 0;
    QHash<QString, QStringList> byPrefix;
};
std::mutex listedMutex; // split files are written on threads of their own
QHash<QString, Listed>& listed() {
    static QHash<QString, Listed> folders;
    return folders;
}

// ".<name>.XXXXXX": the prefix ".<name>." of a name that may be a leftover, else empty.
QString leftoverPrefix(const QString& name) {
    if (name.size() < 9 || name[0] != u'.' || name[name.size() - 7] != u'.')
        return {};
    for (qsizetype i = name.size() - 6; i < name.size(); ++i)
        if (!(name[i].unicode() < 128 && name[i].isLetterOrNumber()))
            return {};
    return name.left(name.size() - 6);
}

} // namespace

LockedTemporary::LockedTemporary(const QString& target) {
    const QFileInfo info(target);
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + prefixOf(info) +
                                           QStringLiteral("XXXXXX"));
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    // Locked at once: a cleanup that comes in between finds the file too young to touch.
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) {
        if (fd_ >= 0) {
            ::unlink(pattern.constData());
            ::close(fd_);
        }
        throw Exception(
            QStringLiteral("No se puede escribir en la carpeta '%1'").arg(info.absolutePath()));
    }
    path_ = QFile::decodeName(pattern);
}

LockedTemporary::~LockedTemporary() {
    if (fd_ >= 0)
        ::close(fd_); // the lock goes with the descriptor
}

FolderListing::FolderListing(const QString& folder) : folder_(QDir(folder).absolutePath()) {
    std::lock_guard lock(listedMutex);
    Listed& l = listed()[folder_];
    if (l.users++ > 0)
        return;
    const QStringList names = QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (const QString prefix = leftoverPrefix(name); !prefix.isEmpty())
            l.byPrefix[prefix].append(name);
}

FolderListing::~FolderListing() {
    std::lock_guard lock(listedMutex);
    auto it = listed().find(folder_);
    if (it != listed().end() && --it->users == 0)
        listed().erase(it);
}

int removeStaleTemporaries(const QString& target, int minimumAgeSeconds) {
    const QFileInfo info(target);
    const QString prefix = prefixOf(info);
    // mkostemp's six letters and digits, nothing more.
    const QRegularExpression ours(QStringLiteral("^") + QRegularExpression::escape(prefix) +
                                  QStringLiteral("[A-Za-z0-9]{6}$"));
    const QDir dir(info.absolutePath());
    int removed = 0;
    QStringList names;
    bool fromListing = false;
    {
        std::lock_guard lock(listedMutex);
        auto it = listed().find(info.absolutePath());
        if (it != listed().end()) {
            names = it->byPrefix.take(prefix); // each target's leftovers are seen to once
            fromListing = true;
        }
    }
    if (!fromListing)
        names = dir.entryList({prefix + QStringLiteral("*")},
                              QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue; // gone already, a link, or not ours to read
        struct stat held {};
        struct stat now {};
        const bool leftover = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                              held.st_uid == ::geteuid() && held.st_nlink == 1 &&
                              std::time(nullptr) - held.st_mtime > minimumAgeSeconds &&
                              ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                              // Still the file that was checked under that name.
                              ::lstat(path.constData(), &now) == 0 && now.st_dev == held.st_dev &&
                              now.st_ino == held.st_ino;
        if (leftover && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace nm
