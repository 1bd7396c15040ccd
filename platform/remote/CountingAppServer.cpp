#include "platform/remote/CountingAppServer.h"

#include <QElapsedTimer>
#include <algorithm>

namespace nm {

void RequestCounter::add(const QString& kind, long long rows, long long nanoseconds) {
    const std::lock_guard<std::mutex> lock(mutex_);
    RequestCount& c = counts_[kind];
    if (c.kind.isEmpty())
        c.kind = kind;
    ++c.requests;
    c.rows += rows;
    c.nanoseconds += nanoseconds;
}

std::vector<RequestCount> RequestCounter::byKind() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<RequestCount> list(counts_.cbegin(), counts_.cend());
    std::sort(list.begin(), list.end(), [](const RequestCount& a, const RequestCount& b) {
        return a.requests != b.requests ? a.requests > b.requests : a.kind < b.kind;
    });
    return list;
}

RequestCount RequestCounter::total() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    RequestCount t;
    for (const RequestCount& c : counts_) {
        t.requests += c.requests;
        t.rows += c.rows;
        t.nanoseconds += c.nanoseconds;
    }
    return t;
}

namespace {

// Counts one call when it ends, however it ends.
struct Measure {
    RequestCounter& counter;
    const QString& kind;
    long long rows = 0;
    QElapsedTimer timer;
    Measure(RequestCounter& c, const QString& k) : counter(c), kind(k) { timer.start(); }
    ~Measure() { counter.add(kind, rows, timer.nsecsElapsed()); }
};

} // namespace

CountingAppServer::CountingAppServer(std::unique_ptr<AppServer> inner,
                                     std::shared_ptr<RequestCounter> counter)
    : inner_(std::move(inner)), counter_(std::move(counter)) {}

DataPacket CountingAppServer::getRecords(const QString& provider, const QString& statement,
                                         const std::vector<BoundParam>& params,
                                         const std::vector<ColumnDesc>& wanted) {
    Measure measure(*counter_, provider);
    DataPacket packet = inner_->getRecords(provider, statement, params, wanted);
    measure.rows = static_cast<long long>(packet.rows.size());
    return packet;
}

namespace {

// Counts the rows on their way to the receiver.
class CountingSink : public RecordSink {
public:
    CountingSink(RecordSink& inner, long long& rows) : inner_(inner), rows_(rows) {}
    void columns(const std::vector<ColumnDesc>& columns) override { inner_.columns(columns); }
    void row(const std::vector<Variant>& values) override {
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
    Measure measure(*counter_, provider);
    CountingSink counting(sink, measure.rows);
    inner_->streamRecords(provider, statement, params, wanted, counting);
}

void CountingAppServer::beginReadSnapshot() {
    inner_->beginReadSnapshot();
}

void CountingAppServer::endReadSnapshot() {
    inner_->endReadSnapshot();
}

Variant CountingAppServer::invoke(const QString& method, std::vector<Variant>& args) {
    Measure measure(*counter_, method);
    return inner_->invoke(method, args);
}

namespace {
std::shared_ptr<RequestCounter>& counterSlot() {
    static std::shared_ptr<RequestCounter> counter;
    return counter;
}
} // namespace

void countAppServerRequests(std::shared_ptr<RequestCounter> counter) {
    counterSlot() = std::move(counter);
}

std::unique_ptr<AppServer> countedAppServer(std::unique_ptr<AppServer> server) {
    if (!server || !counterSlot())
        return server;
    return std::make_unique<CountingAppServer>(std::move(server), counterSlot());
}

} // namespace nm
