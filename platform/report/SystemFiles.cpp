/*
 * Wraps the system calls that create, open, lock, compare, link, rename and remove files, once for
 * POSIX and once for Windows, with the same signatures. A handle comes from createUnique or
 * openExisting, can be locked with tryLock and checked against a path with isSameFile, and goes
 * back through closeFile, which ends the lock too. Failure codes are errno values on both sides:
 * errnoOf translates those of Windows. On glibc, a per-thread flag also decides whether text
 * printed to stderr is written or dropped.
 */
#include "platform/report/SystemFiles.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include <QRandomGenerator>
#include <windows.h>
#else
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nm::sys {

#ifndef Q_OS_WIN

// The name is filled in on a byte copy, so `pattern` keeps its XXXXXX on failure. O_CLOEXEC
// matters for the locks: a flock belongs to the open file, and a descriptor inherited by an
// executed program would keep it held after this process closed its own.
FileHandle createUnique(QString& pattern, int suffixLength) {
    QByteArray name = QFile::encodeName(pattern);
    const int fd = ::mkostemps(name.data(), suffixLength, O_CLOEXEC);
    if (fd < 0)
        return kNoFile;
    pattern = QFile::decodeName(name);
    return fd;
}

FileHandle openExisting(const QString& path) {
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps the open from hanging
    // on a FIFO that has no writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return fd < 0 ? kNoFile : FileHandle(fd);
}

// The lock belongs to this opening of the file, so a second open of the same file, even in this
// process, is refused while it is held.
bool tryLock(FileHandle file) {
    return ::flock(int(file), LOCK_EX | LOCK_NB) == 0;
}

// Device and inode together identify a file. Holding a lock says nothing about the name: the file
// may have been removed, and another made at `path`, since it was opened. A stat that fails counts
// as a different file.
bool isSameFile(FileHandle file, const QString& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(int(file), &held) == 0 &&
           ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void closeFile(FileHandle file) noexcept {
    if (file != kNoFile)
        ::close(int(file));
}

bool nameExists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool removeOwnFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    return ::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           ::unlink(name.constData()) == 0;
}

int removeName(const QString& path) noexcept {
    return ::unlink(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
}

int hardLink(const QString& existing, const QString& link) {
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) == 0
               ? 0
               : errno;
}

// umask can be read only by setting it, so it is zeroed and put back at once. With a mask of 022
// the file gets 0666 & ~022 = 0644.
void makeShareable(const QString& temp) {
    // The temporary file is private to its owner; the export gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(temp).constData(), 0666 & ~mask);
}

int replaceFile(const QString& from, const QString& to) noexcept {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
               ? 0
               : errno;
}

#if defined(__GLIBC__)
namespace {

thread_local bool tQuiet = false;

// The C library's stderr, once a thread first asks for quiet: the same descriptor, unbuffered as
// before, with the quiet threads' writes dropped.
ssize_t writeUnlessQuiet(void*, const char* data, size_t size) {
    if (tQuiet)
        return ssize_t(size);
    // write may take part of the data or be interrupted by a signal, so the loop goes on from
    // `done`; errno is restored so that printing does not disturb the caller's.
    const int error = errno;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDERR_FILENO, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    errno = error;
    return done > 0 ? ssize_t(done) : -1;
}

void filterStderr() {
    cookie_io_functions_t io{};
    io.write = writeUnlessQuiet;
    FILE* filtered = ::fopencookie(nullptr, "w", io);
    if (!filtered)
        return; // stays as it is: the library's lines reach the terminal
    // Unbuffered, the text reaches writeUnlessQuiet within the printing call, so the flag
    // consulted is that of the thread that printed. It is set before the swap, so that no text
    // passes through a buffer.
    std::setvbuf(filtered, nullptr, _IONBF, 0);
    std::fflush(stderr);
    stderr = filtered; // the old stream stays open for whoever still holds it
}

} // namespace

void setThreadStderrQuiet(bool quiet) {
    static std::once_flag filtered;
    if (quiet)
        std::call_once(filtered, filterStderr);
    // What the stream still holds goes out under the old setting, before the flag changes.
    std::fflush(stderr);
    tQuiet = quiet;
}
#else
void setThreadStderrQuiet(bool) {} // the library's lines reach the terminal
#endif

#else // Q_OS_WIN

namespace {

// The lock is on a byte far past any export's end, so that it keeps other runs off the file
// without keeping the exporting library from writing it.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;

int errnoOf(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    // Anything unlisted becomes EIO, so a failure cannot come out as 0, which callers take for
    // success.
    default:
        return EIO;
    }
}

bool lock(HANDLE h, DWORD flags) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(h, flags, 0, 1, 0, &at) != 0;
}

const wchar_t* wide(const QString& path) {
    return reinterpret_cast<const wchar_t*>(path.utf16());
}

// Needs a handle opened with DELETE access. It marks the file, which goes once its handles are
// closed.
bool removeThrough(HANDLE h) {
    FILE_DISPOSITION_INFO gone{TRUE};
    return SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone) != 0;
}

} // namespace

FileHandle createUnique(QString& pattern, int suffixLength) {
    // Index of the first X: for "a-XXXXXX.png" with a suffix of 4, 12 - 4 - 6 = 2. The pattern
    // must be at least suffixLength + 6 long.
    const qsizetype at = pattern.size() - suffixLength - 6;
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = pattern;
        for (int i = 0; i < 6; ++i)
            name[at + i] = QLatin1Char(letters[QRandomGenerator::system()->bounded(62)]);
        // CREATE_NEW tests and takes the name in one step; another attempt follows only when the
        // name exists. The sharing flags let others open, rename or delete the file while this
        // handle stays open.
        const HANDLE h = CreateFileW(wide(name), GENERIC_READ | GENERIC_WRITE | DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            errno = errnoOf(GetLastError());
            return kNoFile;
        }
        pattern = name;
        return FileHandle(h);
    }
    errno = EEXIST;
    return kNoFile;
}

FileHandle openExisting(const QString& path) {
    const HANDLE h = CreateFileW(wide(path), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return kNoFile;
    }
    return FileHandle(h);
}

bool tryLock(FileHandle file) {
    return lock(HANDLE(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY);
}

bool isSameFile(FileHandle file, const QString& path) {
    // Access 0 is enough to query the file. Both handles stay open during the comparison, because
    // an index identifies a file while it is open.
    const HANDLE named =
        CreateFileW(wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION held{};
    BY_HANDLE_FILE_INFORMATION now{};
    const bool same = GetFileInformationByHandle(HANDLE(file), &held) != 0 &&
                      GetFileInformationByHandle(named, &now) != 0 &&
                      held.dwVolumeSerialNumber == now.dwVolumeSerialNumber &&
                      held.nFileIndexHigh == now.nFileIndexHigh &&
                      held.nFileIndexLow == now.nFileIndexLow;
    CloseHandle(named);
    return same;
}

void closeFile(FileHandle file) noexcept {
    if (file != kNoFile)
        CloseHandle(HANDLE(file)); // the lock goes with the handle
}

bool nameExists(const QString& path) {
    return GetFileAttributesW(wide(path)) != INVALID_FILE_ATTRIBUTES;
}

bool removeOwnFile(const QString& path) {
    // Opened as itself (a link is not followed), with the right to remove it through this very
    // handle: what goes is the file that was checked.
    const HANDLE h = CreateFileW(wide(path), GENERIC_READ | DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool removed =
        GetFileInformationByHandle(h, &info) != 0 &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        removeThrough(h);
    CloseHandle(h);
    return removed;
}

int removeName(const QString& path) noexcept {
    return DeleteFileW(wide(path)) ? 0 : errnoOf(GetLastError());
}

int hardLink(const QString& existing, const QString& link) {
    // CreateHardLinkW takes the new name first, the reverse of link().
    return CreateHardLinkW(wide(link), wide(existing), nullptr) ? 0 : errnoOf(GetLastError());
}

void makeShareable(const QString&) {} // the folder's permissions are inherited as it is made

int replaceFile(const QString& from, const QString& to) noexcept {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy;
    // write-through waits until the move is on disk.
    if (!MoveFileExW(wide(from), wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return errnoOf(GetLastError());
    return 0;
}

void setThreadStderrQuiet(bool) {} // the library's lines reach the console

#endif

} // namespace nm::sys
