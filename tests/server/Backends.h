#pragma once
// The databases the server-layer tests run on: a SQLite demo file made once per test run, the
// PostgreSQL demo database that tools/pg.sh starts (NMDULMO_PG_* variables), and the same
// database reached through ODBC, as the data source pg.sh writes (NMDULMO_ODBC_DSN, with
// ODBCINI and ODBCSYSINI pointing at its ini files). All hold the demo company with the default
// contract count and seed.

#include "platform/remote/ConnectionParams.h"

#include <QString>
#include <optional>

namespace nm::test {

// A SQLite demo database in a temporary folder, generated on first use.
ConnectionParams sqliteDemo();
// The PostgreSQL demo database from the environment, or none when NMDULMO_PG_HOST is unset.
std::optional<ConnectionParams> postgresDemo();
// The PostgreSQL demo database through its ODBC data source, or none when NMDULMO_ODBC_DSN is
// unset.
std::optional<ConnectionParams> odbcDemo();
// True when a missing PostgreSQL server or ODBC data source must fail the tests rather than
// skip them (CI is set).
bool postgresRequired();

} // namespace nm::test
