#include "platform/report/OutputCommit.h"

#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/StaleTemporaries.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace nm {

namespace {

std::mutex gCurrentMutex;
OutputCommit* gCurrent = nullptr;

QString failure(const QString& target, const QString& cause) {
    return QStringLiteral("No se pudo escribir el archivo '%1': %2. No se entregó ninguno de los "
                          "archivos de la corrida; corrija la causa y vuelva a ejecutarla")
        .arg(target, cause);
}

// A file put in place, and how to undo that.
struct Placed {
    QByteArray target;
    std::unique_ptr<LockedTemporary> backup; // the file it replaced, under a temporary name
    bool existed = false;
};

void undo(std::vector<Placed>& placed) noexcept {
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        if (it->backup)
            std::rename(QFile::encodeName(it->backup->path()).constData(), it->target.constData());
        else if (!it->existed)
            ::unlink(it->target.constData());
    }
    placed.clear();
}

} // namespace

OutputCommit::OutputCommit() {
    std::lock_guard<std::mutex> guard(gCurrentMutex);
    if (gCurrent != nullptr)
        throw std::logic_error("OutputCommit: ya hay otra abierta");
    gCurrent = this;
}

OutputCommit::~OutputCommit() {
    {
        std::lock_guard<std::mutex> guard(gCurrentMutex);
        gCurrent = nullptr;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    discardAll();
}

void OutputCommit::discardAll() noexcept {
    for (const Held& h : held_)
        ::unlink(QFile::encodeName(h.temporary->path()).constData());
    held_.clear();
}

QString OutputCommit::checkTarget(const QString& target) {
    const QFileInfo info(target);
    if (info.isDir() && !info.isSymLink())
        return failure(target, fileErrorCause(EISDIR));
    return {};
}

void OutputCommit::commit() {
    std::lock_guard<std::mutex> guard(mutex_);
    // An interruption waits until every file is in place, or until the placing is undone.
    TemporariesHold hold;
    for (const Held& h : held_) {
        const QString message = checkTarget(h.target);
        if (!message.isEmpty()) {
            discardAll();
            throw Exception(message);
        }
    }
    std::vector<Placed> placed;
    placed.reserve(held_.size());
    for (const Held& h : held_) {
        QString cause;
        if (interruptionRequested())
            cause = QStringLiteral("la corrida se interrumpió");
        Placed p;
        p.target = QFile::encodeName(h.target);
        struct stat st {};
        p.existed = ::lstat(p.target.constData(), &st) == 0;
        bool aside = false;
        // The file it replaces is kept until every file is in place: a hard link when the disk
        // has them, the file moved aside otherwise.
        if (cause.isEmpty() && p.existed) {
            try {
                p.backup = std::make_unique<LockedTemporary>(h.target);
                const QByteArray backup = QFile::encodeName(p.backup->path());
                ::unlink(backup.constData());
                if (::link(p.target.constData(), backup.constData()) != 0) {
                    if (std::rename(p.target.constData(), backup.constData()) != 0)
                        cause = fileErrorCause(errno);
                    else
                        aside = true;
                }
            } catch (const Exception&) {
                cause = fileErrorCause(EACCES);
            }
        }
        if (cause.isEmpty() && std::rename(QFile::encodeName(h.temporary->path()).constData(),
                                           p.target.constData()) != 0) {
            cause = fileErrorCause(errno);
            if (aside)
                std::rename(QFile::encodeName(p.backup->path()).constData(), p.target.constData());
        }
        if (!cause.isEmpty()) {
            if (p.backup && !aside)
                ::unlink(QFile::encodeName(p.backup->path()).constData());
            undo(placed);
            discardAll();
            throw Exception(failure(h.target, cause));
        }
        placed.push_back(std::move(p));
    }
    for (const Placed& p : placed)
        if (p.backup)
            ::unlink(QFile::encodeName(p.backup->path()).constData());
    placed.clear();
    held_.clear();
    markOutputsDelivered();
}

std::vector<QString> OutputCommit::targets() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<QString> list;
    for (const Held& h : held_)
        list.push_back(h.target);
    return list;
}

bool OutputCommit::hold(std::unique_ptr<LockedTemporary>& temporary, const QString& target) {
    std::lock_guard<std::mutex> current(gCurrentMutex);
    if (gCurrent == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(gCurrent->mutex_);
    for (Held& h : gCurrent->held_)
        if (h.target == target) {
            // Written again within the run: the later file is the one delivered.
            ::unlink(QFile::encodeName(h.temporary->path()).constData());
            h.temporary = std::move(temporary);
            return true;
        }
    gCurrent->held_.push_back({target, std::move(temporary)});
    return true;
}

qint64 OutputCommit::size(const QString& target) {
    const QString absolute = QFileInfo(target).absoluteFilePath();
    {
        std::lock_guard<std::mutex> current(gCurrentMutex);
        if (gCurrent != nullptr) {
            std::lock_guard<std::mutex> guard(gCurrent->mutex_);
            for (const Held& h : gCurrent->held_)
                if (h.target == absolute)
                    return QFileInfo(h.temporary->path()).size();
        }
    }
    return QFileInfo(absolute).size();
}

} // namespace nm
