#include "platform/report/QuietStderr.h"

#include "platform/report/SystemFiles.h"

#include <cerrno>

namespace nm {
namespace {
// Nested scopes on one thread: the outermost gives the thread's stderr back.
thread_local int tDepth = 0;
} // namespace

QuietStderr::QuietStderr() {
    const int error = errno;
    if (tDepth++ == 0)
        sys::setThreadStderrQuiet(true);
    errno = error;
}

QuietStderr::~QuietStderr() {
    const int error = errno; // the caller reads the library's errno after this scope
    if (--tDepth == 0)
        sys::setThreadStderrQuiet(false);
    errno = error;
}

} // namespace nm
