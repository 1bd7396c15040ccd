#pragma once
// Counts what a session asks of the application server: requests per kind (the dataset
// provider that runs a statement, or the method called late-bound), the rows they returned, the
// round trips to the database they took (a batch sent at once is one) and the time spent
// waiting for them. The command line prints it; nothing else depends on it.

#include "platform/db/AppServer.h"

#include <QHash>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

namespace nm {

struct RequestCount {
    QString kind;
    long long requests = 0;
    long long rows = 0;
    long long roundTrips = 0;
    long long nanoseconds = 0;
};

// Sessions on several threads (a run's workers) count into one counter.
class RequestCounter {
public:
    // `requests` requests of `kind` that took `roundTrips` round trips.
    void add(const QString& kind, long long rows, long long nanoseconds, long long requests = 1,
             long long roundTrips = 1);
    // Every kind, the most requested first.
    std::vector<RequestCount> byKind() const;
    RequestCount total() const;

private:
    mutable std::mutex mutex_;
    QHash<QString, RequestCount> counts_;
};

// Passes every call on to `inner` and counts it into `counter`, failed calls included. Rows
// still stream and snapshots still hold: counting changes nothing of what the run reads.
class CountingAppServer : public AppServer {
public:
    CountingAppServer(std::unique_ptr<AppServer> inner, std::shared_ptr<RequestCounter> counter);

    DataPacket getRecords(const QString& provider, const QString& statement,
                          const std::vector<BoundParam>& params,
                          const std::vector<ColumnDesc>& wanted) override;
    void streamRecords(const QString& provider, const QString& statement,
                       const std::vector<BoundParam>& params, const std::vector<ColumnDesc>& wanted,
                       RecordSink& sink) override;
    std::vector<DataPacket> getRecordsMany(const QString& provider, const QString& statement,
                                           const std::vector<std::vector<BoundParam>>& paramSets,
                                           const std::vector<ColumnDesc>& wanted) override;
    // Every batch's requests counted under its provider; the round trips and the time under the
    // first batch's, the whole call being one.
    std::vector<std::vector<DataPacket>>
    getRecordsBatches(const std::vector<RecordsBatch>& batches) override;
    void beginReadSnapshot() override;
    void endReadSnapshot() override;
    QString exportReadSnapshot() override;
    void joinReadSnapshot(const QString& token) override;
    Variant invoke(const QString& method, std::vector<Variant>& args) override;
    std::vector<Variant> invokeMany(const QString& method,
                                    std::vector<std::vector<Variant>>& argSets) override;
    long long roundTrips() const override;

private:
    std::unique_ptr<AppServer> inner_;
    std::shared_ptr<RequestCounter> counter_;
};

// From now on every connection that opens counts its requests into `counter` (null: no
// counting), whichever factory creates its server.
void countAppServerRequests(std::shared_ptr<RequestCounter> counter);
// `server` wrapped into the installed counter, or as it is when none is installed; the
// connection calls it on every server it opens.
std::unique_ptr<AppServer> countedAppServer(std::unique_ptr<AppServer> server);

} // namespace nm
