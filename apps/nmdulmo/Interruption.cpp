#include "apps/nmdulmo/Interruption.h"

#include "platform/report/StaleTemporaries.h"

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace nm::cli {

namespace {

sigset_t gSignals;
// The command's name for the message; set once, before a run writes anything.
std::atomic<const QByteArray*> gMessage{nullptr};

// One write where it fits (a pipe takes up to PIPE_BUF bytes whole); stderr may be a
// non-blocking pipe that is full for a moment.
void writeAll(const QByteArray& text) {
    const char* data = text.constData();
    size_t size = size_t(text.size());
    for (int tries = 0; size > 0 && tries < 1000; ++tries) {
        const ssize_t n = ::write(STDERR_FILENO, data, size);
        if (n > 0) {
            data += n;
            size -= size_t(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd out{STDERR_FILENO, POLLOUT, 0};
            ::poll(&out, 1, 10);
        }
    }
}

[[noreturn]] void endBySignal(int signal) {
    const QByteArray* message = gMessage.load();
    if (message == nullptr) {
        // As without this thread: the signal's default action ends the process.
        ::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);
    }
    const bool delivered = removeOwnTemporariesForExit();
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
    // A progress line redrawn in place on a terminal is left on a line of its own.
    writeAll((::isatty(STDERR_FILENO) ? QByteArray("\n") : QByteArray()) + *message +
             ": Corrida interrumpida (" + name +
             (delivered ? QByteArray("), con sus archivos ya entregados\n")
                        : QByteArray("); no se entregó ningún archivo\n")));
    ::_exit(128 + signal);
}

} // namespace

void installInterruption() {
    sigemptyset(&gSignals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset(&gSignals, signal);
    }
    if (::pthread_sigmask(SIG_BLOCK, &gSignals, nullptr) != 0)
        return;
    std::thread([] {
        int signal = 0;
        while (::sigwait(&gSignals, &signal) != 0) {
        }
        endBySignal(signal);
    }).detach();
}

int afterRun(int status) {
    // An interruption that has begun ends the process itself, with its own status.
    if (interruptionRequested()) {
        const TemporariesHold wait;
    }
    return status;
}

void interruptRunOnSignal(const QString& where) {
    // Never freed: a signal may come while the process exits.
    gMessage = new QByteArray(where.toUtf8());
}

} // namespace nm::cli
