#include "platform/report/StaleTemporaries.h"

#include "platform/core/Exception.h"
#include "platform/report/SystemFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>

namespace nm {

namespace {

// This process's lock in one folder, and how many of its temporaries there are alive.
struct FolderLock {
    QString path, id;
    sys::FileHandle file = sys::kNoFile;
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
        const QString lockPath = dir.filePath(QStringLiteral(".nmdulmo-%1.lock").arg(id));
        const sys::FileHandle lock = sys::openExisting(lockPath);
        if (lock != sys::kNoFile && !sys::tryLock(lock)) {
            sys::closeFile(lock); // a live run's
            continue;
        }
        if (lock == sys::kNoFile && errno != ENOENT)
            continue; // not ours to judge
        // Dead: its lock is free, or gone with the temporaries it had (the lock is made before
        // the first temporary and removed after the last).
        for (const QString& name : names)
            if (sys::removeOwnFile(dir.filePath(name)))
                ++removed;
        if (lock != sys::kNoFile) {
            if (sys::isSameFile(lock, lockPath))
                sys::removeName(lockPath);
            sys::closeFile(lock);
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
        QString path = folder + QStringLiteral("/.nmdulmo-XXXXXX.lock");
        const sys::FileHandle file = sys::createUnique(path, 5);
        if (file == sys::kNoFile)
            break;
        // A sweep that opened the new file in between took it for a dead run's and removed it.
        if (!sys::tryLock(file) || !sys::isSameFile(file, path)) {
            sys::closeFile(file);
            continue;
        }
        FolderLock lock;
        lock.path = path;
        lock.id = path.right(11).left(6);
        lock.file = file;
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
    sys::removeName(it->second.path); // still locked: no sweep takes it meanwhile
    sys::closeFile(it->second.file);
    r.folders.erase(it);
}

} // namespace

LockedTemporary::LockedTemporary(const QString& target) {
    const QFileInfo info(target);
    folder_ = info.absolutePath();
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    const FolderLock& lock = acquire(folder_);
    QString pattern = folder_ + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                      lock.id + QStringLiteral("-XXXXXX");
    const sys::FileHandle file = sys::createUnique(pattern);
    if (file == sys::kNoFile) {
        release(folder_);
        throw Exception(QStringLiteral("No se puede escribir en la carpeta '%1'").arg(folder_));
    }
    sys::closeFile(file);
    path_ = pattern;
}

LockedTemporary::~LockedTemporary() {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    release(folder_);
}

FolderListing::FolderListing(const QString& folder)
    : folder_(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    acquire(folder_); // sweeps the folder now, unless this process holds its lock already
}

FolderListing::~FolderListing() {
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
                    sys::removeOwnFile(dir.filePath(name));
            sys::removeName(lock.path);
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
