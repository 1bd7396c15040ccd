#pragma once
// Batched inserts into one table: rows are buffered and written as multi-row INSERT statements
// with positional bindings, which keeps a large demo fast on SQLite and PostgreSQL alike.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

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
    QSqlDatabase db_;
    QString table_;
    QStringList columns_;
    int batchRows_;
    QVariantList pending_;
    std::unique_ptr<QSqlQuery> full_; // prepared for a whole batch
    long long written_ = 0;
};

} // namespace nm::demo
