#include "platform/report/QuietStderr.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace nm {
namespace {
// Exports on threads of their own may be quiet at the same time: the first one in keeps the real
// stderr, the last one out puts it back.
std::mutex quietMutex;
int quietDepth = 0;
int quietSaved = -1;
} // namespace

QuietStderr::QuietStderr() {
    const int error = errno;
    std::lock_guard lock(quietMutex);
    if (quietDepth++ == 0) {
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            quietSaved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
            if (quietSaved >= 0)
                ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    errno = error;
}

QuietStderr::~QuietStderr() {
    const int error = errno; // the caller reads the library's errno after this scope
    std::lock_guard lock(quietMutex);
    if (--quietDepth == 0) {
        std::fflush(stderr);
        if (quietSaved >= 0) {
            ::dup2(quietSaved, STDERR_FILENO);
            ::close(quietSaved);
            quietSaved = -1;
        }
    }
    errno = error;
}

} // namespace nm
