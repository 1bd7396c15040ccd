#pragma once
// The few calls to the operating system that the atomic writes of the exports make (their
// temporaries, the folder locks that tell a live run's temporaries from a dead run's, the placing
// of a run's files), and the quiet stderr of an export's library, with a POSIX and a Windows side
// (SystemFiles.cpp): everything else in the platform goes through Qt and the C library. Failures
// come back as errno values, which fileErrorCause (AtomicFile.h) puts in Spanish.

#include <QString>
#include <cstdint>

namespace nm::sys {

// An open file of the system: a descriptor, or a HANDLE on Windows.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Creates a new file at `pattern`, whose six characters "XXXXXX" before its last `suffixLength`
// ones are replaced to give a name nobody has, readable and writable by its owner only. `pattern`
// becomes the file's name. Returns kNoFile, with errno set and nothing left behind, when the
// folder cannot take it.
FileHandle createUnique(QString& pattern, int suffixLength = 0);
// Opens an existing file to read, never through a link. Returns kNoFile with errno set (ENOENT:
// there is none).
FileHandle openExisting(const QString& path);
// Takes an exclusive lock on the file, without waiting, that other processes see (it keeps
// nobody from writing the file). Returns whether it was taken; it goes when the file is closed,
// or with the process.
bool tryLock(FileHandle file);
// Whether `path` names, itself and not through a link, the file `file` holds open.
bool isSameFile(FileHandle file, const QString& path);
// Closes the file; its lock goes with it.
void closeFile(FileHandle file) noexcept;

// Whether anything has the name `path` (a link that leads nowhere counts).
bool nameExists(const QString& path);
// Removes `path` when it is a regular file of this user, never a link or a folder. Returns
// whether it went.
bool removeOwnFile(const QString& path);
// Removes the name `path`. Returns 0, or the errno value of the failure.
int removeName(const QString& path) noexcept;
// Gives the file `existing` the second name `link`. Returns 0, or the errno value.
int hardLink(const QString& existing, const QString& link);

// Gives the temporary file `temp` the permissions a new file of the user gets.
void makeShareable(const QString& temp);
// Renames `from` to `to`, replacing what was there in one step. Returns 0, or the errno value.
int replaceFile(const QString& from, const QString& to) noexcept;

// While `quiet` is set for the calling thread, what that thread prints through the C library's
// stderr is dropped (platform/report/QuietStderr.h); other threads, the sanitizers and Qt's
// messages reach the terminal as ever, and the process's standard error descriptor is never
// redirected.
void setThreadStderrQuiet(bool quiet);

} // namespace nm::sys
