#pragma once
// The temporaries of atomic writes: ".<name>.XXXXXX" beside the target, each held under an
// exclusive lock (platform/report/SystemFiles.h) by the writer for as long as it writes and
// renames. A run that is killed drops its lock with its life, so a temporary that nobody holds is
// a leftover of a dead run and may go; one that is locked belongs to a live run and stays.

#include "platform/report/SystemFiles.h"

#include <QString>

namespace nm {

// A temporary file reserved beside a target, created empty and locked; the lock goes with the
// object (after the rename, the lock held the target's inode and goes as well).
class LockedTemporary {
public:
    // Raises Exception "No se puede escribir en la carpeta '<folder>'" when it cannot be created.
    explicit LockedTemporary(const QString& target);
    ~LockedTemporary();
    LockedTemporary(const LockedTemporary&) = delete;
    LockedTemporary& operator=(const LockedTemporary&) = delete;

    const QString& path() const { return path_; }

private:
    QString path_;
    sys::FileHandle file_ = sys::kNoFile;
};

// Removes the leftover temporaries of `target` (".<name>.XXXXXX" in its folder): regular files
// of this user that no live writer locks and that were last changed more than `minimumAgeSeconds`
// ago (a writer takes its lock right after creating the file). Anything else with a similar name
// stays. Returns how many were removed; a leftover that cannot be removed is left in peace.
int removeStaleTemporaries(const QString& target, int minimumAgeSeconds = 10);

} // namespace nm
