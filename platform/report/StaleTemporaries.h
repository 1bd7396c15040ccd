#pragma once
// The temporaries of atomic writes and what killed runs leave of them. A process that writes in a
// folder holds a lock file there, ".nmdulmo-<id>.lock" (an exclusive lock, platform/report/
// SystemFiles.h, which goes with the process's life), and names its temporaries after it:
// ".<name>.<id>-XXXXXX" (and the files an exporter derives from one, "<temporary>.<n>.png"). A
// temporary whose id has no held lock is a leftover of a dead run, whatever its age or format, and
// goes when a process next takes that folder's lock; one of a live run stays.

#include <QString>

namespace nm {

// A temporary file reserved beside a target, created empty; while any exists in a folder, this
// process holds the folder's lock. Whoever owns the object removes or renames the file before
// letting the object go.
class LockedTemporary {
public:
    // Raises Exception "No se puede escribir en la carpeta '<folder>'" when it cannot be created.
    explicit LockedTemporary(const QString& target);
    ~LockedTemporary();
    LockedTemporary(const LockedTemporary&) = delete;
    LockedTemporary& operator=(const LockedTemporary&) = delete;

    const QString& path() const { return path_; }

private:
    QString path_, folder_;
};

// Removes what dead runs left in `folder`: their temporaries (regular files of this user named as
// above) and their lock files. Anything else, and everything of a live run, stays. Returns how
// many temporaries went.
int removeStaleTemporaries(const QString& folder);

// For a process that is being interrupted: raises the flag that makes a commit of several files
// under way undo itself (TemporariesHold), then removes every temporary and lock file of this
// process and keeps any other thread from making new ones. The caller ends the process.
// Returns whether a commit had delivered this process's files already.
bool removeOwnTemporariesForExit() noexcept;
bool interruptionRequested() noexcept;
// Said by a commit once all of a run's files are in place (under a TemporariesHold).
void markOutputsDelivered() noexcept;

// Held while several temporaries are put in place together, so that an interruption waits for
// the whole of it, or for its undoing.
class TemporariesHold {
public:
    TemporariesHold();
    ~TemporariesHold();
    TemporariesHold(const TemporariesHold&) = delete;
    TemporariesHold& operator=(const TemporariesHold&) = delete;
};

// While one lives, this process holds its lock in `folder` (taking it sweeps the folder once),
// so the files written there one after another do not each take the lock anew and list the
// folder again: a split export writes thousands of files into one folder, and a listing for
// each cost the square of their number. Raises Exception as LockedTemporary does.
class FolderListing {
public:
    explicit FolderListing(const QString& folder);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

private:
    QString folder_;
};

} // namespace nm
