#pragma once
// The application server on a real database: SQLite files (the default, through sqlite3
// itself), PostgreSQL and ODBC (through Qt SQL's drivers). Connections are read-only; statements
// keep their ':NAME' markers and are bound by position here; columns come back in the requesting
// dataset's declared types. Each engine is a backend (server/Backend.h); this class scans the
// statements, converts the values and keeps the snapshot's nesting.

#include "platform/db/AppServer.h"
#include "platform/remote/ConnectionParams.h"

#include <memory>

namespace nm {

class SqlAppServer : public AppServer {
public:
    // Connects at once; raises EDatabaseError (missing or bad SQLite file, server down, bad
    // login) with the module's sentence first.
    explicit SqlAppServer(const ConnectionParams& params);
    ~SqlAppServer() override;
    SqlAppServer(const SqlAppServer&) = delete;
    SqlAppServer& operator=(const SqlAppServer&) = delete;

    DataPacket getRecords(const QString& provider, const QString& statement,
                          const std::vector<BoundParam>& params,
                          const std::vector<ColumnDesc>& wanted) override;
    // Hands each row over as it is read: no packet of the whole result is built.
    void streamRecords(const QString& provider, const QString& statement,
                       const std::vector<BoundParam>& params, const std::vector<ColumnDesc>& wanted,
                       RecordSink& sink) override;
    // PostgreSQL: one round trip for the whole batch (pipeline mode). SQLite and ODBC: one
    // request after another.
    std::vector<DataPacket> getRecordsMany(const QString& provider, const QString& statement,
                                           const std::vector<std::vector<BoundParam>>& paramSets,
                                           const std::vector<ColumnDesc>& wanted) override;
    std::vector<std::vector<DataPacket>>
    getRecordsBatches(const std::vector<RecordsBatch>& batches) override;

    // SQLite: one read transaction from the outermost begin to its end, the statements sharing
    // its lock instead of taking and releasing it each. PostgreSQL: nothing until a snapshot is
    // exported or joined; then one REPEATABLE READ READ ONLY transaction. ODBC: nothing.
    void beginReadSnapshot() override;
    void endReadSnapshot() override;
    // SQLite in rollback-journal mode: the token names the file and its change counter, and a
    // joining session takes its lock at once (no writer commits while the exporter holds its
    // own); WAL mode: empty (this SQLite has no sqlite3_snapshot_open). PostgreSQL:
    // pg_export_snapshot's identifier. ODBC: empty.
    QString exportReadSnapshot() override;
    void joinReadSnapshot(const QString& token) override;

    // "Consultar" (days not worked); any other name raises EDatabaseError.
    Variant invoke(const QString& method, std::vector<Variant>& args) override;
    // "Consultar" for many contracts: its statements go as one batch.
    std::vector<Variant> invokeMany(const QString& method,
                                    std::vector<std::vector<Variant>>& argSets) override;

    QString driverName() const; // "SQLITE", "POSTGRES" or "ODBC"
    long requestCount() const;  // statements run so far, for measurements
    long long roundTrips() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Makes every SDCOMConnection create a SqlAppServer. Call once at start-up; calling again is
// harmless.
void registerSqlAppServer();

} // namespace nm
