#include "demo/TableWriter.h"

#include "platform/core/Exception.h"

#include <QSqlError>
#include <algorithm>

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
} // namespace

TableWriter::TableWriter(const QSqlDatabase& db, QString table, QStringList columns)
    : db_(db), table_(std::move(table)), columns_(std::move(columns)) {
    // SQLite allows 32766 bound values per statement; stay well below.
    batchRows_ = std::max(1, std::min(200, 4000 / static_cast<int>(columns_.size())));
}

TableWriter::~TableWriter() = default;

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

void TableWriter::writeRows(int rows) {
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
