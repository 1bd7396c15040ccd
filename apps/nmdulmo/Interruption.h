#pragma once
// Ctrl-C (SIGINT), kill (SIGTERM) and a closed terminal (SIGHUP) during a run: the run's
// temporaries go, "Corrida interrumpida" is said, and the process ends with 128 + the signal's
// number (130, 143, 129). The signals wait on a thread of their own (sigwait), so the cleanup runs
// as ordinary code, not in a signal handler. A signal the caller ignored (nohup) stays ignored.

#include <QString>

namespace nm::cli {

// First thing in main, before any thread exists: every thread made later inherits the mask.
void installInterruption();

// From here on a signal ends the run as above, its message led by `where` ("nmdulmo report").
// Before it, or for commands that write no exports, a signal ends the process as it would
// without this.
void interruptRunOnSignal(const QString& where);

// What main returns: `status`, unless an interruption is under way (then it waits for it to end
// the process).
int afterRun(int status);

} // namespace nm::cli
