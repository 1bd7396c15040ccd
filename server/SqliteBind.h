#pragma once
// One value bound to a SQLite statement as Qt's SQLite driver binds it, for the code that writes
// or reads SQLite files through sqlite3 itself: null texts, bytes and dates are NULL, dates are
// ISO texts ("yyyy-MM-dd"), logical values 0 or 1. Texts and bytes stay in `value` until the
// statement is reset.

#include <QVariant>

struct sqlite3_stmt;

namespace nm {

// sqlite3_bind_*'s result code.
int bindSqlite(sqlite3_stmt* stmt, int index, const QVariant& value);

} // namespace nm
