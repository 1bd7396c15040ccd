/*
 * Holds the finished temporaries of a run and puts them under their target names together, or
 * leaves the earlier files as they were. While an OutputCommit is open, hold() takes over each
 * temporary through the process-wide pointer, and commit() later checks all targets, sets aside
 * the files being replaced and moves the new ones in. A failure on the way undoes the files
 * already placed and discards the rest. Destroying the object without a commit removes what it
 * still holds.
 */
#include "platform/report/OutputCommit.h"

#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/StaleTemporaries.h"
#include "platform/report/SystemFiles.h"

#include <QFileInfo>

#include <cerrno>
#include <stdexcept>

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
    QString target;
    std::unique_ptr<LockedTemporary> backup; // the file it replaced, under a temporary name
    bool existed = false;
};

// Goes backwards over the placed files. If the first of two replaced an old file and the second
// was new, the second is removed and then the first gets its backup back.
void undo(std::vector<Placed>& placed) noexcept {
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        if (it->backup)
            sys::replaceFile(it->backup->path(), it->target);
        else if (!it->existed)
            sys::removeName(it->target);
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
        // Unregistering comes first, so hold() can add nothing more once the discarding starts.
        // The lock is released before mutex_ is taken.
        std::lock_guard<std::mutex> guard(gCurrentMutex);
        gCurrent = nullptr;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    discardAll();
}

void OutputCommit::discardAll() noexcept {
    for (const Held& h : held_)
        sys::removeName(h.temporary->path());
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
    // Every target is checked before the first one is touched, so a directory in the way of the
    // last file fails the run with nothing to undo.
    for (const Held& h : held_) {
        const QString message = checkTarget(h.target);
        if (!message.isEmpty()) {
            discardAll();
            throw Exception(message);
        }
    }
    std::vector<Placed> placed;
    // With the room reserved, recording a file just put in place needs no allocation that could
    // fail and leave it out of the undo list.
    placed.reserve(held_.size());
    for (const Held& h : held_) {
        QString cause;
        if (interruptionRequested())
            cause = QStringLiteral("la corrida se interrumpió");
        Placed p;
        p.target = h.target;
        p.existed = sys::nameExists(p.target);
        bool aside = false;
        // The file it replaces is kept until every file is in place: a hard link when the disk
        // has them, the file moved aside otherwise.
        if (cause.isEmpty() && p.existed) {
            try {
                p.backup = std::make_unique<LockedTemporary>(h.target);
                const QString& backup = p.backup->path();
                // The temporary exists only to reserve a unique name; a hard link needs that name
                // to be free.
                sys::removeName(backup);
                if (sys::hardLink(p.target, backup) != 0) {
                    if (const int error = sys::replaceFile(p.target, backup))
                        cause = fileErrorCause(error);
                    else
                        aside = true;
                }
            } catch (const Exception&) {
                cause = fileErrorCause(EACCES);
            }
        }
        if (cause.isEmpty()) {
            if (const int error = sys::replaceFile(h.temporary->path(), p.target)) {
                cause = fileErrorCause(error);
                // When the old file was moved rather than linked, nothing is left under the target
                // name, so it goes back here: this file is not in placed yet and undo() would not
                // restore it.
                if (aside)
                    sys::replaceFile(p.backup->path(), p.target);
            }
        }
        if (!cause.isEmpty()) {
            // The target still has its old content here, so the backup is just a spare name.
            if (p.backup && !aside)
                sys::removeName(p.backup->path());
            undo(placed);
            discardAll();
            throw Exception(failure(h.target, cause));
        }
        placed.push_back(std::move(p));
    }
    for (const Placed& p : placed)
        if (p.backup)
            sys::removeName(p.backup->path());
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
    // With no commit open, the caller keeps the temporary and has to deliver it itself.
    if (gCurrent == nullptr)
        return false;
    // Taken while gCurrentMutex is still held, which keeps the destructor from finishing under
    // this call. size() locks in the same order.
    std::lock_guard<std::mutex> guard(gCurrent->mutex_);
    for (Held& h : gCurrent->held_)
        if (h.target == target) {
            // Written again within the run: the later file is the one delivered.
            sys::removeName(h.temporary->path());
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
            // Before the commit the target is absent or still the old file, so the size comes from
            // the temporary. The match needs the target to have been held under its absolute path.
            for (const Held& h : gCurrent->held_)
                if (h.target == absolute)
                    return QFileInfo(h.temporary->path()).size();
        }
    }
    return QFileInfo(absolute).size();
}

} // namespace nm
