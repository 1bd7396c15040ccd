/*
 * Wraps an application server so that its data requests and method calls are timed and added to a
 * tally shared between sessions. A forwarding method puts a Measure on the stack before it calls
 * the inner server; the Measure's destructor then writes the tally, so the figures arrive both on
 * a normal return and on an exception. Snapshot calls pass straight through and are not tallied. A
 * process-wide slot holds the installed counter: countAppServerRequests() fills it, and
 * countedAppServer() wraps a server only while the slot is filled.
 */
#include "platform/remote/CountingAppServer.h"

#include <QElapsedTimer>
#include <algorithm>

namespace nm {

void RequestCounter::add(const QString& kind, long long rows, long long nanoseconds,
                         long long requests, long long roundTrips) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Indexing inserts a zeroed entry for a kind seen for the first time; its blank `kind` is how
    // the next step recognises it and fills in the name.
    RequestCount& c = counts_[kind];
    if (c.kind.isEmpty())
        c.kind = kind;
    c.requests += requests;
    c.rows += rows;
    c.roundTrips += roundTrips;
    c.nanoseconds += nanoseconds;
}

std::vector<RequestCount> RequestCounter::byKind() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    // QHash iterators yield the values, not key and value pairs, so the range copies the entries
    // directly. Sorting this copy leaves the table as it was.
    std::vector<RequestCount> list(counts_.cbegin(), counts_.cend());
    // Ties are broken by name because the hash has no defined order; without that, two kinds with
    // equal requests could swap places from one run to the next.
    std::sort(list.begin(), list.end(), [](const RequestCount& a, const RequestCount& b) {
        return a.requests != b.requests ? a.requests > b.requests : a.kind < b.kind;
    });
    return list;
}

RequestCount RequestCounter::total() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The sum keeps an empty `kind`, as it belongs to no single one.
    RequestCount t;
    for (const RequestCount& c : counts_) {
        t.requests += c.requests;
        t.rows += c.rows;
        t.roundTrips += c.roundTrips;
        t.nanoseconds += c.nanoseconds;
    }
    return t;
}

namespace {

// Counts one call (of `requests` requests) when it ends, however it ends. The round trips are
// the server's own count when it keeps one, else one a request.
struct Measure {
    RequestCounter& counter;
    // Held by reference: the name, the counter and the server must outlive the Measure, which the
    // calling methods ensure by keeping it a local variable.
    const QString& kind;
    const AppServer& server;
    long long requests;
    long long rows = 0;
    long long tripsBefore;
    QElapsedTimer timer;
    Measure(RequestCounter& c, const QString& k, const AppServer& s, long long n = 1)
        : counter(c), kind(k), server(s), requests(n), tripsBefore(s.roundTrips()) {
        // Started after the constructor has read the round trips, so that reading is not part of
        // the measured time.
        timer.start();
    }
    ~Measure() {
        const long long after = server.roundTrips();
        // A negative figure means the server keeps no count. With 10 before and 11 after, a call
        // of 50 requests took 1 trip; with -1 on either side it is taken as 50.
        const long long trips = tripsBefore >= 0 && after >= 0 ? after - tripsBefore : requests;
        counter.add(kind, rows, timer.nsecsElapsed(), requests, trips);
    }
};

} // namespace

CountingAppServer::CountingAppServer(std::unique_ptr<AppServer> inner,
                                     std::shared_ptr<RequestCounter> counter)
    : inner_(std::move(inner)), counter_(std::move(counter)) {}

DataPacket CountingAppServer::getRecords(const QString& provider, const QString& statement,
                                         const std::vector<BoundParam>& params,
                                         const std::vector<ColumnDesc>& wanted) {
    Measure measure(*counter_, provider, *inner_);
    DataPacket packet = inner_->getRecords(provider, statement, params, wanted);
    // Set only once the packet is here, so a call that throws is tallied with 0 rows.
    measure.rows = static_cast<long long>(packet.rows.size());
    return packet;
}

namespace {

// Counts the rows on their way to the receiver.
class CountingSink : public RecordSink {
public:
    // `rows` is the Measure's own field, so if the stream breaks off halfway the rows passed on
    // until then are still tallied.
    CountingSink(RecordSink& inner, long long& rows) : inner_(inner), rows_(rows) {}
    void columns(const std::vector<ColumnDesc>& columns) override { inner_.columns(columns); }
    void row(const std::vector<Variant>& values) override {
        // Counted before it is passed on: a row whose receiver throws is included.
        ++rows_;
        inner_.row(values);
    }

private:
    RecordSink& inner_;
    long long& rows_;
};

} // namespace

void CountingAppServer::streamRecords(const QString& provider, const QString& statement,
                                      const std::vector<BoundParam>& params,
                                      const std::vector<ColumnDesc>& wanted, RecordSink& sink) {
    Measure measure(*counter_, provider, *inner_);
    // Declared after the Measure whose field it refers to, and so destroyed before it.
    CountingSink counting(sink, measure.rows);
    inner_->streamRecords(provider, statement, params, wanted, counting);
}

std::vector<DataPacket>
CountingAppServer::getRecordsMany(const QString& provider, const QString& statement,
                                  const std::vector<std::vector<BoundParam>>& paramSets,
                                  const std::vector<ColumnDesc>& wanted) {
    // One request for each parameter set, although the inner server gets them in a single call.
    Measure measure(*counter_, provider, *inner_, static_cast<long long>(paramSets.size()));
    std::vector<DataPacket> packets =
        inner_->getRecordsMany(provider, statement, paramSets, wanted);
    for (const DataPacket& p : packets)
        measure.rows += static_cast<long long>(p.rows.size());
    return packets;
}

std::vector<std::vector<DataPacket>>
CountingAppServer::getRecordsBatches(const std::vector<RecordsBatch>& batches) {
    // front() below needs at least one batch; an empty list returns without reaching the inner
    // server or the tally.
    if (batches.empty())
        return {};
    std::vector<std::vector<DataPacket>> packets;
    {
        // The inner block ends the Measure, and with it the clock, before the other batches are
        // added up.
        Measure measure(*counter_, batches.front().provider, *inner_,
                        static_cast<long long>(batches.front().paramSets.size()));
        packets = inner_->getRecordsBatches(batches);
        for (const DataPacket& p : packets.front())
            measure.rows += static_cast<long long>(p.rows.size());
    }
    for (size_t b = 1; b < batches.size() && b < packets.size(); ++b) {
        long long rows = 0;
        for (const DataPacket& p : packets[b])
            rows += static_cast<long long>(p.rows.size());
        // Time and trips are passed as 0 because the first batch already carries them. Batches of
        // 4, 2 and 5 sets sent in one trip give 4 requests with 1 trip, then 2 and 5 with none:
        // the total is 11 requests and 1 trip.
        counter_->add(batches[b].provider, rows, 0,
                      static_cast<long long>(batches[b].paramSets.size()), 0);
    }
    return packets;
}

QString CountingAppServer::exportReadSnapshot() {
    return inner_->exportReadSnapshot();
}

void CountingAppServer::joinReadSnapshot(const QString& token) {
    inner_->joinReadSnapshot(token);
}

std::vector<Variant> CountingAppServer::invokeMany(const QString& method,
                                                   std::vector<std::vector<Variant>>& argSets) {
    // `rows` stays 0 for method calls, since their results are not record packets.
    Measure measure(*counter_, method, *inner_, static_cast<long long>(argSets.size()));
    return inner_->invokeMany(method, argSets);
}

long long CountingAppServer::roundTrips() const {
    return inner_->roundTrips();
}

void CountingAppServer::beginReadSnapshot() {
    inner_->beginReadSnapshot();
}

void CountingAppServer::endReadSnapshot() {
    inner_->endReadSnapshot();
}

Variant CountingAppServer::invoke(const QString& method, std::vector<Variant>& args) {
    Measure measure(*counter_, method, *inner_);
    return inner_->invoke(method, args);
}

namespace {
// A function's static is built at first use, whatever the start-up order of other files. Replacing
// the pointer takes no lock, so install the counter before threads begin to open servers.
std::shared_ptr<RequestCounter>& counterSlot() {
    static std::shared_ptr<RequestCounter> counter;
    return counter;
}
} // namespace

void countAppServerRequests(std::shared_ptr<RequestCounter> counter) {
    counterSlot() = std::move(counter);
}

std::unique_ptr<AppServer> countedAppServer(std::unique_ptr<AppServer> server) {
    // A null server is handed back as null and never wrapped, so the wrapper can use its inner
    // server without checking. A wrapper keeps its own share of the counter: installing another
    // later does not redirect servers already wrapped.
    if (!server || !counterSlot())
        return server;
    return std::make_unique<CountingAppServer>(std::move(server), counterSlot());
}

} // namespace nm
