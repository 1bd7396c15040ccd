#pragma once
// The module's own words for what a database refused: a Spanish sentence saying what went wrong
// and what to do, first; the engine's text after it, on a line of its own, for the IT staff
// ("Detalle del motor: ..."). Failures are told apart by the engine's codes (SQLite's result
// codes, PostgreSQL's SQLSTATE), by its words only where it has no code for them.

#include <QString>

namespace nm {

enum class Dialect { Sqlite, Postgres, Odbc };

// "SQLITE", "POSTGRES" or "ODBC": the name callers compare.
QString dialectName(Dialect dialect);

// What the engine said about one failure.
struct EngineFailure {
    QString text;       // the engine's words, on one line
    int sqliteCode = 0; // SQLite's extended result code; 0 on other engines
    QString sqlState;   // PostgreSQL's (or an ODBC driver's) SQLSTATE, when it sent one
};

// `sentence` and, when there is one, the engine's text on the next line.
QString withDetail(const QString& sentence, const QString& detail);

// A statement of `provider` (empty: the application's own) that the database refused.
QString statementFailureMessage(const QString& provider, const EngineFailure& failure);

// A SQLite file that could not be opened or read before any statement ran.
QString sqliteOpenFailureMessage(const QString& path, const EngineFailure& failure, bool wal);

// A database server (PostgreSQL, ODBC) that refused the connection; `where` names the server.
QString connectFailureMessage(Dialect dialect, const QString& database, const QString& where,
                              const EngineFailure& failure);

// The session with the server ended under a request.
QString lostConnectionMessage(const QString& where, const QString& detail);

} // namespace nm
