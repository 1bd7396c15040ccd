#pragma once
// PostgreSQL through Qt's QPSQL driver, with libpq itself on the same session where the driver
// cannot: batches of requests sent in pipeline mode (one round trip), and the
// read snapshot shared between sessions (pg_export_snapshot, SET TRANSACTION SNAPSHOT).

#include "server/QtSqlBackend.h"

struct pg_conn;

namespace nm {

class PgBackend : public QtSqlBackend {
public:
    explicit PgBackend(const ConnectionParams& params);

    Dialect dialect() const override { return Dialect::Postgres; }
    void close() override;
    // Every statement of the batch sent at once, one sync, then every result read: the packets
    // QPSQL would give, from libpq's results.
    std::vector<DataPacket> streamMany(const QString& provider, const QString& text,
                                       const std::vector<QVariantList>& valueSets,
                                       const std::vector<ColumnDesc>& wanted) override;
    // The same for several statements: every request of every batch, then one sync.
    std::vector<std::vector<DataPacket>> streamBatches(const std::vector<Batch>& batches) override;

    // Requests run one by one outside a shared snapshot, as they always did; exporting starts a
    // REPEATABLE READ READ ONLY transaction whose snapshot the token names, and joining starts
    // one at that snapshot. The snapshot's transaction ends with the outermost end.
    void endSnapshot() override;
    QString exportSnapshot() override;
    void joinSnapshot(const QString& token) override;

protected:
    void configure(QSqlDatabase& db) override;
    void opened(QSqlDatabase& db) override;
    bool lost(const QSqlError& error) override;

private:
    pg_conn* connection() const;
    void command(const QString& sql);
    void readBatches(const std::vector<Batch>& batches, const std::vector<bool>& preparing,
                     const std::vector<QByteArray>& names,
                     std::vector<std::vector<DataPacket>>& packets);

    bool inTransaction_ = false;
    // Statements prepared by name on the session for batches.
    std::unordered_map<QString, QByteArray> batchNames_;
    unsigned long long namesMade_ = 0; // the session's names are never used twice
    std::unordered_map<QString, ColumnShape> batchShapes_;
};

} // namespace nm
