#include "platform/report/QuietStderr.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace nm {

QuietStderr::QuietStderr() {
    const int error = errno;
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved_ >= 0)
            ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    errno = error;
}

QuietStderr::~QuietStderr() {
    const int error = errno; // the caller reads the library's errno after this scope
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    errno = error;
}

} // namespace nm
