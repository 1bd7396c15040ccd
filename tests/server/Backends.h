#pragma once
// The SQLite demo database the server-layer tests run on, made once per test run with the
// default contract count and seed. The PostgreSQL demo database that tools/pg.sh starts, and its
// ODBC data source, come from tests/support/Postgres.h.

#include "platform/remote/ConnectionParams.h"

#include <QString>

namespace nm::test {

// A SQLite demo database: the one ctest made for the run (NMDULMO_DEMO_SQLITE_200), or one
// generated in a temporary folder on first use.
ConnectionParams sqliteDemo();

} // namespace nm::test
