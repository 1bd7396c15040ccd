#pragma once
// One database engine behind SqlAppServer: it opens the session, runs a scanned statement (with
// '?' placeholders and its values already converted for binding), and keeps the read snapshot.
// SqlAppServer scans the statements, converts the values and counts the snapshot's nesting; a
// backend only talks to its engine.

#include "platform/db/AppServer.h"
#include "platform/remote/ConnectionParams.h"
#include "server/DatabaseErrors.h"
#include "server/RequestLog.h"

#include <QVariantList>
#include <memory>
#include <vector>

namespace nm {

class Backend {
public:
    explicit Backend(const ConnectionParams& params) : params_(params) {}
    virtual ~Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    virtual Dialect dialect() const = 0;
    // Opens the session; raises EDatabaseError in the module's words.
    virtual void open() = 0;
    virtual void close() = 0;
    // The session was lost: the next request opens it again.
    bool broken() const { return broken_; }

    // Runs `text` with `values` bound by position; the rows go to `sink`.
    virtual void stream(const QString& provider, const QString& text, const QVariantList& values,
                        const std::vector<ColumnDesc>& wanted, RecordSink& sink) = 0;
    // `text` once for each set of values, the packets in order; one round trip where the engine
    // can. This one runs them one after another.
    virtual std::vector<DataPacket> streamMany(const QString& provider, const QString& text,
                                               const std::vector<QVariantList>& valueSets,
                                               const std::vector<ColumnDesc>& wanted);
    // One statement's part of streamBatches.
    struct Batch {
        QString provider, text;
        std::vector<QVariantList> valueSets;
        std::vector<ColumnDesc> wanted;
    };
    // Several statements' batches, each as streamMany gives it, in order; all of them in one
    // round trip where the engine can. This one runs one batch after another.
    virtual std::vector<std::vector<DataPacket>> streamBatches(const std::vector<Batch>& batches);

    // The outermost snapshot's begin and end (see AppServer::beginReadSnapshot).
    virtual void beginSnapshot() {}
    virtual void endSnapshot() {}
    // Inside the snapshot: a token other sessions join (empty when the engine cannot share it).
    virtual QString exportSnapshot() { return {}; }
    // Begins the outermost snapshot at the exporter's data.
    virtual void joinSnapshot(const QString& token);

    long requests() const { return requests_; }
    long long roundTrips() const { return roundTrips_; }

protected:
    // Where the database is, for messages: the file, or "database en server".
    QString where() const;

    ConnectionParams params_;
    RequestLog log_;
    bool broken_ = false;
    long requests_ = 0;
    long long roundTrips_ = 0;
};

// The backend for the connection's protocol; raises EDatabaseError for one the module has not.
std::unique_ptr<Backend> makeBackend(const ConnectionParams& params);

} // namespace nm
