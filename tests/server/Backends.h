#pragma once
// The two databases the server-layer tests run on: a SQLite demo file made once per test run,
// and the PostgreSQL demo database that tools/pg.sh starts (NMDULMO_PG_* variables). Both hold
// the demo company with the default contract count and seed.

#include "platform/remote/ConnectionParams.h"

#include <QString>
#include <optional>

namespace nm::test {

// A SQLite demo database in a temporary folder, generated on first use.
ConnectionParams sqliteDemo();
// The PostgreSQL demo database from the environment, or none when NMDULMO_PG_HOST is unset.
std::optional<ConnectionParams> postgresDemo();
// True when a missing PostgreSQL server must fail the tests rather than skip them (CI is set).
bool postgresRequired();

} // namespace nm::test
