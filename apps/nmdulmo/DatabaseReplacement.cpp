#include "apps/nmdulmo/DatabaseReplacement.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nm::cli {

namespace {

QStringList companions(const QString& path) {
    QStringList found;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString name = path + QLatin1String(suffix);
        if (QFileInfo(name).exists() || QFileInfo(name).isSymLink())
            found << name;
    }
    return found;
}

// Another process that has `path` open, as "name, proceso N"; empty when none is seen (only
// Linux's /proc tells, and only of this user's processes).
QString otherOpener(const QString& path) {
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return {};
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return {};
    QString found;
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    while (const dirent* e = ::readdir(proc)) {
        const QByteArray pid(e->d_name);
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        const QByteArray fdDir = "/proc/" + pid + "/fd";
        DIR* fds = ::opendir(fdDir.constData());
        if (fds == nullptr)
            continue;
        while (const dirent* f = ::readdir(fds)) {
            struct stat st {};
            const QByteArray fd = fdDir + '/' + f->d_name;
            if (f->d_name[0] != '.' && ::stat(fd.constData(), &st) == 0 &&
                st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
                QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
                const QString name = comm.open(QIODevice::ReadOnly)
                                         ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                         : QString();
                found = (name.isEmpty() ? QString() : name + QStringLiteral(", ")) +
                        QStringLiteral("proceso ") + QString::fromLatin1(pid);
                break;
            }
        }
        ::closedir(fds);
        if (!found.isEmpty())
            break;
    }
    ::closedir(proc);
    return found;
}

Exception inUse(const QString& path, const QString& who) {
    return Exception(QStringLiteral("La base de datos %1 está en uso por otro programa%2; "
                                    "ciérrelo y vuelva a intentar")
                         .arg(path, who.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(who)));
}

Exception leftOver(const QString& path, const QStringList& files, const QString& why) {
    return Exception(QStringLiteral("Junto a %1 hay archivos de SQLite de la base anterior (%2) "
                                    "que %3; bórrelos o muévalos y vuelva a intentar")
                         .arg(path, files.join(QStringLiteral(", ")), why));
}

} // namespace

DatabaseReplacement::DatabaseReplacement(const QString& path) {
    const QStringList beside = companions(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        if (!beside.isEmpty())
            throw leftOver(path, beside,
                           QStringLiteral("SQLite aplicaría a la base nueva (la anterior ya no "
                                          "está)"));
        return;
    }
    if (const QString who = otherOpener(path); !who.isEmpty())
        throw inUse(path, who);

    int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &old_, SQLITE_OPEN_READWRITE, nullptr);
    QString detail;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(old_, 0);
        // Out of WAL (its pages go into the old file and the -wal and -shm files go), then the
        // exclusive lock, which rolls a hot journal back first; the transaction stays open, so
        // no one starts another on the old file until it is replaced.
        QByteArray mode;
        rc = sqlite3_exec(
            old_, "pragma journal_mode = delete",
            [](void* out, int, char** values, char**) {
                *static_cast<QByteArray*>(out) = values[0] ? values[0] : "";
                return 0;
            },
            &mode, nullptr);
        if (rc == SQLITE_OK && mode != "delete")
            rc = SQLITE_BUSY; // a WAL that another connection still uses
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(old_, "begin exclusive", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            detail = QString::fromUtf8(sqlite3_errmsg(old_));
    }
    if (rc != SQLITE_OK) {
        const int primary = rc & 0xff;
        sqlite3_close(old_);
        old_ = nullptr;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            throw inUse(path, QString());
        // Not a database SQLite can open: nothing of it is worth keeping, but nothing beside it
        // can be told to belong to it either.
        if (!beside.isEmpty())
            throw leftOver(path, beside,
                           QStringLiteral("no se pudieron cerrar con ella (%1)").arg(detail));
        return;
    }
    // Opened between the first look and the lock.
    if (const QString who = otherOpener(path); !who.isEmpty()) {
        sqlite3_close(old_);
        old_ = nullptr;
        throw inUse(path, who);
    }
    if (const QStringList still = companions(path); !still.isEmpty()) {
        sqlite3_close(old_);
        old_ = nullptr;
        throw leftOver(path, still, QStringLiteral("no se pudieron cerrar con ella"));
    }
}

DatabaseReplacement::~DatabaseReplacement() {
    if (old_ != nullptr)
        sqlite3_close(old_); // rolls back the empty transaction and drops the lock
}

} // namespace nm::cli
