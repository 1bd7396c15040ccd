#pragma once
// The application server on a real database through Qt SQL: SQLite files (the default),
// PostgreSQL and ODBC. Connections are read-only; statements keep their ':NAME' markers and are
// bound by position here; columns come back in the requesting dataset's declared types. On SQLite
// the statements run on the connection Qt's driver opened but are prepared, bound and read here,
// with the values, column names and errors the driver would give.

#include "platform/db/AppServer.h"
#include "platform/remote/ConnectionParams.h"

#include <memory>

namespace nm {

class SqlAppServer : public AppServer {
public:
    // Connects at once; raises EDatabaseError (missing SQLite file, server down, bad login).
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

    // On SQLite one read transaction from the outermost begin to its end: the statements share
    // its lock instead of taking and releasing it each (other databases: nothing).
    void beginReadSnapshot() override;
    void endReadSnapshot() override;

    // "Consultar" (days not worked); any other name raises EDatabaseError.
    Variant invoke(const QString& method, std::vector<Variant>& args) override;

    QString driverName() const; // "SQLITE", "POSTGRES" or "ODBC"
    long requestCount() const;  // statements run so far, for measurements

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Makes every SDCOMConnection create a SqlAppServer. Call once at start-up; calling again is
// harmless.
void registerSqlAppServer();

} // namespace nm
