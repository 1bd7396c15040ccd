#pragma once
// What Qt's SQL drivers and libpq print by themselves, kept off the terminal: the server reports
// every failure itself, in Spanish.

struct pg_conn;

namespace nm {

// The warnings Qt's drivers print when a connection is gone: the statements they cannot free on
// the server, the queries they refuse to run, QODBC's failed statements and catalogue calls. While
// a guard lives they stay off the terminal; any other message passes on. Guards nest.
class QuietDrivers {
public:
    QuietDrivers();
    ~QuietDrivers();
    QuietDrivers(const QuietDrivers&) = delete;
    QuietDrivers& operator=(const QuietDrivers&) = delete;
};

// libpq prints the server's notices on stderr ("WARNING: terminating connection ..."); the
// module has no use for them.
void silenceNotices(pg_conn* conn);

} // namespace nm
