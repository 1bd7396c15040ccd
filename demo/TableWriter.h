#pragma once
// Batched inserts into one table: rows are buffered and written as multi-row INSERT statements
// with positional bindings, which keeps a large demo fast on SQLite and PostgreSQL alike. On
// SQLite the statements go straight to the connection Qt opened: Qt's binding of each value by
// its placeholder's name took more time than SQLite's writing.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace nm::demo {

class TableWriter {
public:
    TableWriter(const QSqlDatabase& db, QString table, QStringList columns);
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    // One row, values in column order; raises EDatabaseError on a count mismatch or a failure.
    void add(const QVariantList& row);
    void flush();
    long long written() const { return written_; }

private:
    void writeRows(int rows);
    void writeSqliteRows(int rows);
    sqlite3_stmt* prepareSqlite(int rows);
    QSqlDatabase db_;
    QString table_;
    QStringList columns_;
    int batchRows_;
    QVariantList pending_;
    std::unique_ptr<QSqlQuery> full_; // prepared for a whole batch
    sqlite3* sqlite_ = nullptr;       // the SQLite connection, when the database is one
    sqlite3_stmt* sqliteFull_ = nullptr;
    long long written_ = 0;
};

} // namespace nm::demo
