#pragma once
// The session's connection parameters as the host hands them over: protocol, alias, server,
// user and password. The password stays in memory only and is never printed or written.

#include <QString>

namespace nm {

struct ConnectionParams {
    QString protocol; // "SQLITE" (also when empty), "PSQL" or "ODBC"; any letter case
    QString alias;    // the SQLite file, the PostgreSQL database, or the ODBC data source
    QString server;   // host with an optional ":port"; unused by SQLite
    QString user;
    QString password;

    // The protocol trimmed and in upper case, "SQLITE" when empty.
    QString normalizedProtocol() const;
    // Host and port parts of `server`; the port is 0 when none is given. A port that is not a
    // number between 1 and 65535 raises EDatabaseError.
    QString host() const;
    int port() const;
};

} // namespace nm
