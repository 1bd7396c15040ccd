#include "demo/TableWriter.h"

#include "server/SqliteBind.h"

#include "platform/core/Exception.h"

#include <QDate>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>
#include <sqlite3.h>

namespace nm::demo {

namespace {
QString insertText(const QString& table, const QStringList& columns, int rows) {
    QString one = QStringLiteral("(");
    for (int i = 0; i < columns.size(); ++i)
        one += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    one += QLatin1Char(')');
    QString text = QStringLiteral("insert into %1 (%2) values ")
                       .arg(table, columns.join(QStringLiteral(", ")));
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            text += QStringLiteral(", ");
        text += one;
    }
    return text;
}
// Qt's SQLite driver publishes its connection as a "sqlite3*".
sqlite3* sqliteConnection(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace

TableWriter::TableWriter(const QSqlDatabase& db, QString table, QStringList columns)
    : db_(db), table_(std::move(table)), columns_(std::move(columns)),
      sqlite_(sqliteConnection(db_)) {
    // SQLite allows 32766 bound values per statement; stay well below.
    batchRows_ = std::max(1, std::min(200, 4000 / static_cast<int>(columns_.size())));
}

TableWriter::~TableWriter() {
    sqlite3_finalize(sqliteFull_);
}

void TableWriter::add(const QVariantList& row) {
    if (row.size() != columns_.size())
        throw EDatabaseError(QStringLiteral("Fila de %1 con %2 valores, se esperaban %3")
                                 .arg(table_)
                                 .arg(row.size())
                                 .arg(columns_.size()));
    pending_ += row;
    if (pending_.size() >= batchRows_ * columns_.size())
        writeRows(batchRows_);
}

void TableWriter::flush() {
    const int rows = static_cast<int>(pending_.size() / columns_.size());
    if (rows > 0)
        writeRows(rows);
}

sqlite3_stmt* TableWriter::prepareSqlite(int rows) {
    const QByteArray text = insertText(table_, columns_, rows).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(sqlite_, text.constData(), static_cast<int>(text.size()), &stmt,
                           nullptr) != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("No se pudo preparar la carga de %1: %2")
                                 .arg(table_, QString::fromUtf8(sqlite3_errmsg(sqlite_))));
    return stmt;
}

void TableWriter::writeSqliteRows(int rows) {
    sqlite3_stmt* partial = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (rows == batchRows_) {
        if (!sqliteFull_)
            sqliteFull_ = prepareSqlite(rows);
        stmt = sqliteFull_;
    } else {
        stmt = partial = prepareSqlite(rows);
    }
    const int values = rows * static_cast<int>(columns_.size());
    int rc = SQLITE_OK;
    for (int i = 0; i < values && rc == SQLITE_OK; ++i)
        rc = bindSqlite(stmt, i + 1, pending_[i]);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    const QString message = QString::fromUtf8(sqlite3_errmsg(sqlite_));
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    sqlite3_finalize(partial);
    if (rc != SQLITE_DONE)
        throw EDatabaseError(QStringLiteral("No se pudo escribir en %1: %2").arg(table_, message));
    pending_.erase(pending_.begin(), pending_.begin() + values);
    written_ += rows;
}

void TableWriter::writeRows(int rows) {
    if (sqlite_) {
        writeSqliteRows(rows);
        return;
    }
    std::unique_ptr<QSqlQuery> partial;
    QSqlQuery* q = nullptr;
    if (rows == batchRows_) {
        if (!full_) {
            full_ = std::make_unique<QSqlQuery>(db_);
            if (!full_->prepare(insertText(table_, columns_, rows)))
                throw EDatabaseError(QStringLiteral("No se pudo preparar la carga de %1: %2")
                                         .arg(table_, full_->lastError().text()));
        }
        q = full_.get();
    } else {
        partial = std::make_unique<QSqlQuery>(db_);
        if (!partial->prepare(insertText(table_, columns_, rows)))
            throw EDatabaseError(QStringLiteral("No se pudo preparar la carga de %1: %2")
                                     .arg(table_, partial->lastError().text()));
        q = partial.get();
    }
    const int values = rows * static_cast<int>(columns_.size());
    for (int i = 0; i < values; ++i)
        q->bindValue(i, pending_[i]);
    if (!q->exec())
        throw EDatabaseError(
            QStringLiteral("No se pudo escribir en %1: %2").arg(table_, q->lastError().text()));
    pending_.erase(pending_.begin(), pending_.begin() + values);
    written_ += rows;
}

} // namespace nm::demo
