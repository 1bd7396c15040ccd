#pragma once
// The few calls to the operating system that the atomic writes of the exports make, and the quiet
// stderr of an export's library, with a POSIX and a Windows side (SystemFiles.cpp): everything
// else in the platform goes through Qt and the C library. Failures come back as errno values,
// which fileErrorCause (AtomicFile.h) puts in Spanish.

#include <QString>
#include <cstdint>

namespace nm::sys {

// An open file of the system: a descriptor, or a HANDLE on Windows.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Creates a new file at `pattern`, whose last six characters "XXXXXX" are replaced to give a name
// nobody has, readable and writable by its owner only, and takes an exclusive lock on it that
// other processes see (removeIfUnlocked) and that keeps nobody from writing it. `pattern` becomes
// the file's name. Returns kNoFile,
// leaving nothing behind, when the folder cannot take it.
FileHandle createLockedTemporary(QString& pattern);
// Closes the file; its lock goes with it.
void closeFile(FileHandle file) noexcept;

// Removes `path` when it is a regular file of this user with a single name, last changed more
// than `minimumAgeSeconds` ago, that no live process locks, and is still the same file when it
// goes. Returns whether it was removed.
bool removeIfUnlocked(const QString& path, int minimumAgeSeconds);

// Gives the temporary file `temp` the permissions a new file of the user gets and renames it to
// `target`, replacing what was there in one step. Returns 0, or the errno value of the failure.
int publish(const QString& temp, const QString& target);

// While `quiet` is set for the calling thread, what that thread prints through the C library's
// stderr is dropped (platform/report/QuietStderr.h); other threads, the sanitizers and Qt's
// messages reach the terminal as ever, and the process's standard error descriptor is never
// redirected.
void setThreadStderrQuiet(bool quiet);

} // namespace nm::sys
