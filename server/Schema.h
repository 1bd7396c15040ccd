#pragma once
// The payroll database schema the module reads (server/schema/sqlite.sql, and the PostgreSQL form
// the build derives from it, built in as resources): its text per database and its creation on an
// open, writable connection.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace nm {

// "SQLITE" or "POSTGRES" (the Qt driver names QSQLITE and QPSQL are accepted too).
QString schemaText(const QString& driver);
// The schema's statements, comments removed, in order.
QStringList schemaStatements(const QString& driver);
// Creates every table and index; raises EDatabaseError with the server's text on failure.
void createSchema(QSqlDatabase& db);
// The schema's table names, in creation order.
QStringList schemaTables();

} // namespace nm
