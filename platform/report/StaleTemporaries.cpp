#include "platform/report/StaleTemporaries.h"

#include "platform/core/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nm {

namespace {

// This process's lock in one folder, and how many of its temporaries there are alive.
struct FolderLock {
    QByteArray path;
    QString id;
    int fd = -1;
    int users = 0;
};

struct Registry {
    // Recursive: a commit holds it while it reserves the names of its backups.
    std::recursive_mutex mutex;
    std::map<QString, FolderLock> folders;
    std::atomic<bool> interrupted{false};
    bool delivered = false;
};

// Never destroyed: an interruption may come while the process exits.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

const QRegularExpression& lockName() {
    static const QRegularExpression re(QStringLiteral("^\\.nmdulmo-([A-Za-z0-9]{6})\\.lock$"));
    return re;
}

const QRegularExpression& temporaryName() {
    static const QRegularExpression re(
        QStringLiteral("^\\..+\\.([A-Za-z0-9]{6})-[A-Za-z0-9]{6}(\\.[0-9]+\\.png)?$"));
    return re;
}

bool sameFile(int fd, const QByteArray& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A temporary of ours to remove: a regular file of this user, never a link or a folder.
bool removeOurs(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           ::unlink(path.constData()) == 0;
}

// The temporaries of `folder` by the id they carry.
std::map<QString, QStringList> temporariesById(const QDir& dir, std::set<QString>& lockIds) {
    std::map<QString, QStringList> byId;
    const QStringList names =
        dir.entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (const auto m = lockName().match(name); m.hasMatch())
            lockIds.insert(m.captured(1));
        else if (const auto t = temporaryName().match(name); t.hasMatch())
            byId[t.captured(1)] << name;
    }
    return byId;
}

// Sweeps `folder` of what the runs whose ids are not `live` left, when their lock is free.
int sweep(const QString& folder, const QString& ours) {
    const QDir dir(folder);
    std::set<QString> lockIds;
    std::map<QString, QStringList> byId = temporariesById(dir, lockIds);
    for (const QString& id : lockIds)
        byId.try_emplace(id);
    int removed = 0;
    for (const auto& [id, names] : byId) {
        if (id == ours)
            continue;
        const QByteArray lockPath =
            QFile::encodeName(dir.filePath(QStringLiteral(".nmdulmo-%1.lock").arg(id)));
        const int fd = ::open(lockPath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // a live run's
            continue;
        }
        if (fd < 0 && errno != ENOENT)
            continue; // not ours to judge
        // Dead: its lock is free, or gone with the temporaries it had (the lock is made before
        // the first temporary and removed after the last).
        for (const QString& name : names)
            if (removeOurs(QFile::encodeName(dir.filePath(name))))
                ++removed;
        if (fd >= 0) {
            if (sameFile(fd, lockPath))
                ::unlink(lockPath.constData());
            ::close(fd);
        }
    }
    return removed;
}

// Takes this process's lock in `folder` (the first temporary there sweeps the folder).
FolderLock& acquire(const QString& folder) {
    Registry& r = registry();
    auto it = r.folders.find(folder);
    if (it != r.folders.end()) {
        ++it->second.users;
        return it->second;
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        QByteArray path = QFile::encodeName(folder + QStringLiteral("/.nmdulmo-XXXXXX.lock"));
        const int fd = ::mkostemps(path.data(), 5, O_CLOEXEC);
        if (fd < 0)
            break;
        // A sweep that opened the new file in between took it for a dead run's and removed it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, path)) {
            ::close(fd);
            continue;
        }
        FolderLock lock;
        lock.path = path;
        lock.id = QString::fromLatin1(path.right(11).left(6));
        lock.fd = fd;
        lock.users = 1;
        FolderLock& held = r.folders[folder] = lock;
        sweep(folder, held.id);
        return held;
    }
    throw Exception(QStringLiteral("No se puede escribir en la carpeta '%1'").arg(folder));
}

void release(const QString& folder) {
    Registry& r = registry();
    auto it = r.folders.find(folder);
    if (it == r.folders.end() || --it->second.users > 0)
        return;
    ::unlink(it->second.path.constData()); // still locked: no sweep takes it meanwhile
    ::close(it->second.fd);
    r.folders.erase(it);
}

} // namespace

LockedTemporary::LockedTemporary(const QString& target) {
    const QFileInfo info(target);
    folder_ = info.absolutePath();
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    const FolderLock& lock = acquire(folder_);
    QByteArray pattern = QFile::encodeName(folder_ + QStringLiteral("/.") + info.fileName() +
                                           QLatin1Char('.') + lock.id + QStringLiteral("-XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        release(folder_);
        throw Exception(QStringLiteral("No se puede escribir en la carpeta '%1'").arg(folder_));
    }
    ::close(fd);
    path_ = QFile::decodeName(pattern);
}

LockedTemporary::~LockedTemporary() {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    release(folder_);
}

int removeStaleTemporaries(const QString& folder) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    const auto it = r.folders.find(absolute);
    return sweep(absolute, it == r.folders.end() ? QString() : it->second.id);
}

bool removeOwnTemporariesForExit() noexcept {
    Registry& r = registry();
    r.interrupted = true;
    r.mutex.lock(); // kept: no other thread makes a temporary after this
    try {
        for (const auto& [folder, lock] : r.folders) {
            const QDir dir(folder);
            std::set<QString> lockIds;
            const auto byId = temporariesById(dir, lockIds);
            if (const auto mine = byId.find(lock.id); mine != byId.end())
                for (const QString& name : mine->second)
                    removeOurs(QFile::encodeName(dir.filePath(name)));
            ::unlink(lock.path.constData());
        }
    } catch (...) {
        // Out of memory while listing: what is left goes at the next run.
    }
    return r.delivered;
}

void markOutputsDelivered() noexcept {
    registry().delivered = true;
}

bool interruptionRequested() noexcept {
    return registry().interrupted.load();
}

TemporariesHold::TemporariesHold() {
    registry().mutex.lock();
}

TemporariesHold::~TemporariesHold() {
    registry().mutex.unlock();
}

} // namespace nm
