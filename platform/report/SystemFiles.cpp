#include "platform/report/SystemFiles.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include <QRandomGenerator>
#include <windows.h>
#else
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nm::sys {

#ifndef Q_OS_WIN

FileHandle createLockedTemporary(QString& pattern) {
    QByteArray name = QFile::encodeName(pattern);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return kNoFile;
    // Locked at once: a cleanup that comes in between finds the file too young to touch.
    if (::flock(fd, LOCK_EX) != 0) {
        const int error = errno;
        ::unlink(name.constData());
        ::close(fd);
        errno = error;
        return kNoFile;
    }
    pattern = QFile::decodeName(name);
    return fd;
}

void closeFile(FileHandle file) noexcept {
    if (file != kNoFile)
        ::close(int(file));
}

bool removeIfUnlocked(const QString& path, int minimumAgeSeconds) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false; // gone already, a link, or not ours to read
    struct stat held {};
    struct stat now {};
    const bool leftover = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                          held.st_uid == ::geteuid() && held.st_nlink == 1 &&
                          std::time(nullptr) - held.st_mtime > minimumAgeSeconds &&
                          ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                          // Still the file that was checked under that name.
                          ::lstat(name.constData(), &now) == 0 && now.st_dev == held.st_dev &&
                          now.st_ino == held.st_ino;
    const bool removed = leftover && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

int publish(const QString& temp, const QString& target) {
    // The temporary file is private to its owner; the export gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const QByteArray from = QFile::encodeName(temp);
    ::chmod(from.constData(), 0666 & ~mask);
    if (std::rename(from.constData(), QFile::encodeName(target).constData()) != 0)
        return errno;
    return 0;
}

#if defined(__GLIBC__)
namespace {

thread_local bool tQuiet = false;

// The C library's stderr, once a thread first asks for quiet: the same descriptor, unbuffered as
// before, with the quiet threads' writes dropped.
ssize_t writeUnlessQuiet(void*, const char* data, size_t size) {
    if (tQuiet)
        return ssize_t(size);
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
    std::setvbuf(filtered, nullptr, _IONBF, 0);
    std::fflush(stderr);
    stderr = filtered; // the old stream stays open for whoever still holds it
}

} // namespace

void setThreadStderrQuiet(bool quiet) {
    static std::once_flag filtered;
    if (quiet)
        std::call_once(filtered, filterStderr);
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
    default:
        return EIO;
    }
}

bool lock(HANDLE h, DWORD flags) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(h, flags, 0, 1, 0, &at) != 0;
}

} // namespace

FileHandle createLockedTemporary(QString& pattern) {
    const QString stem = pattern.left(pattern.size() - 6);
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = stem;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::system()->bounded(62)]);
        const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(name.utf16()),
                                     GENERIC_READ | GENERIC_WRITE | DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            errno = errnoOf(GetLastError());
            return kNoFile;
        }
        if (!lock(h, LOCKFILE_EXCLUSIVE_LOCK)) {
            errno = errnoOf(GetLastError());
            FILE_DISPOSITION_INFO gone{TRUE};
            SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
            CloseHandle(h);
            return kNoFile;
        }
        pattern = name;
        return FileHandle(h);
    }
    errno = EEXIST;
    return kNoFile;
}

void closeFile(FileHandle file) noexcept {
    if (file != kNoFile)
        CloseHandle(HANDLE(file)); // the lock goes with the handle
}

bool removeIfUnlocked(const QString& path, int minimumAgeSeconds) {
    // Opened as itself (a link is not followed), with the right to remove it through this very
    // handle: what goes is the file that was checked.
    const HANDLE h =
        CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | DELETE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    const bool leftover =
        GetFileInformationByHandle(h, &info) != 0 &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        info.nNumberOfLinks == 1 &&
        ticks(now) - ticks(info.ftLastWriteTime) > ULONGLONG(minimumAgeSeconds) * 10000000ULL &&
        lock(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY);
    FILE_DISPOSITION_INFO gone{TRUE};
    const bool removed =
        leftover && SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone) != 0;
    CloseHandle(h);
    return removed;
}

int publish(const QString& temp, const QString& target) {
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(temp.utf16()),
                     reinterpret_cast<const wchar_t*>(target.utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return errnoOf(GetLastError());
    return 0;
}

void setThreadStderrQuiet(bool) {} // the library's lines reach the console

#endif

} // namespace nm::sys
