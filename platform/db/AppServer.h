#pragma once
// The application server as a client dataset and the module's code see it: it runs a provider's
// statement with bound values and returns typed rows, and it answers late-bound method calls.
// It lives with the datasets, which call it; the connection layer (platform/remote) supplies it.

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/FieldType.h"

#include <QString>
#include <vector>

namespace nm {

struct ColumnDesc {
    QString name;
    FieldType type = ftUnknown;
    int size = 0; // characters of a text column; 0 when not limited
};

// One ':NAME' marker's value; Null or Empty binds SQL NULL. A name the statement uses several
// times gets the same value at every place.
struct BoundParam {
    QString name;
    FieldType dataType = ftUnknown;
    Variant value;
};

struct DataPacket {
    std::vector<ColumnDesc> columns;
    std::vector<std::vector<Variant>> rows; // one value per column, in column order
};

class RecordBuffer;

// Where streamRecords hands a result: the columns once, then each row as it is read, so that
// the receiver keeps the rows in its own form and no packet of the whole result is built.
// Either call may raise; the statement is then abandoned and the exception passes through.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void columns(const std::vector<ColumnDesc>& columns) = 0;
    // One value per column, in column order; valid only during the call.
    virtual void row(const std::vector<Variant>& values) = 0;
    // Every row of `buffer` (of the columns given), taken at once: false when this sink takes
    // rows one at a time only, and then nothing is taken.
    virtual bool rows(const RecordBuffer& buffer) {
        (void)buffer;
        return false;
    }
};

// One statement's requests of AppServer::getRecordsBatches.
struct RecordsBatch {
    QString provider, statement;
    std::vector<std::vector<BoundParam>> paramSets;
    std::vector<ColumnDesc> wanted;
};

class AppServer {
public:
    virtual ~AppServer() = default;

    // Runs `statement` for `provider`. `wanted` lists the requesting dataset's declared fields
    // (possibly none): matching columns (by name, case-insensitive) come back in those types,
    // the others in the column's own type. Failures raise EDatabaseError with the server's text.
    virtual DataPacket getRecords(const QString& provider, const QString& statement,
                                  const std::vector<BoundParam>& params,
                                  const std::vector<ColumnDesc>& wanted) = 0;

    // getRecords with the rows handed to `sink` one at a time: the same columns, types, values
    // and failures. This default reads the whole packet first; a server that can hand rows
    // over as it reads them does so.
    virtual void streamRecords(const QString& provider, const QString& statement,
                               const std::vector<BoundParam>& params,
                               const std::vector<ColumnDesc>& wanted, RecordSink& sink) {
        const DataPacket packet = getRecords(provider, statement, params, wanted);
        sink.columns(packet.columns);
        for (const auto& row : packet.rows)
            sink.row(row);
    }

    // getRecords for each set of parameters, in order: exactly the packets getRecords would
    // return for each (the same columns, types and values); a set that fails raises what
    // getRecords would, and no packet is returned. A server that can sends the whole batch in
    // one round trip (PostgreSQL: libpq's pipeline mode); this default asks one set at a time.
    virtual std::vector<DataPacket>
    getRecordsMany(const QString& provider, const QString& statement,
                   const std::vector<std::vector<BoundParam>>& paramSets,
                   const std::vector<ColumnDesc>& wanted) {
        std::vector<DataPacket> packets;
        packets.reserve(paramSets.size());
        for (const auto& params : paramSets)
            packets.push_back(getRecords(provider, statement, params, wanted));
        return packets;
    }

    // getRecordsMany for each batch, in order: the packets getRecordsMany would return for each,
    // and what it would raise. A server that can sends every batch in one round trip; this
    // default sends one batch after another.
    virtual std::vector<std::vector<DataPacket>>
    getRecordsBatches(const std::vector<RecordsBatch>& batches) {
        std::vector<std::vector<DataPacket>> packets;
        packets.reserve(batches.size());
        for (const RecordsBatch& b : batches)
            packets.push_back(getRecordsMany(b.provider, b.statement, b.paramSets, b.wanted));
        return packets;
    }

    // Between these two calls the server may answer every request from one read snapshot, so
    // that the statements of a report run see the same data and do not each take and release
    // the database's locks. Calls nest; the default does nothing.
    virtual void beginReadSnapshot() {}
    virtual void endReadSnapshot() {}

    // Called inside beginReadSnapshot(): a token with which other sessions of the same database
    // (other servers, on other threads) read exactly this snapshot's data, for as long as this
    // session's snapshot stays open. Empty when the database cannot share one (this default,
    // SQLite in WAL mode, ODBC): the other sessions then read their own snapshots.
    virtual QString exportReadSnapshot() { return {}; }
    // Begins this session's outermost read snapshot (like beginReadSnapshot(), ended by
    // endReadSnapshot()) at the data of the exporter's snapshot. Join while the exporter's
    // snapshot is open, and soon after the export (on SQLite a writer waiting to commit keeps
    // new readers out until it gives up): a token whose snapshot has ended, or from another
    // database, raises EDatabaseError. An empty token begins a snapshot of its own. Raises
    // EDatabaseError inside an open snapshot.
    virtual void joinReadSnapshot(const QString& token) {
        if (!token.isEmpty())
            throw EDatabaseError(QStringLiteral("El servidor de aplicaciones no comparte "
                                                "instantáneas de lectura entre sesiones"));
        beginReadSnapshot();
    }

    // Late-bound call of a server method; `args` are passed by reference (in and out).
    // An unknown method raises EDatabaseError.
    virtual Variant invoke(const QString& method, std::vector<Variant>& args) = 0;

    // invoke for each set of arguments, in order, each set in and out as with invoke: the same
    // results. A server may send the database requests of all the calls together ("Consultar"
    // does); this default calls one at a time.
    virtual std::vector<Variant> invokeMany(const QString& method,
                                            std::vector<std::vector<Variant>>& argSets) {
        std::vector<Variant> results;
        results.reserve(argSets.size());
        for (auto& args : argSets)
            results.push_back(invoke(method, args));
        return results;
    }

    // The round trips to the database so far: one per request, one per batch the server sent
    // at once. -1 when the server does not count them.
    virtual long long roundTrips() const { return -1; }
};

// One read snapshot for the life of the object (see AppServer::beginReadSnapshot).
class ReadSnapshot {
public:
    explicit ReadSnapshot(AppServer& server) : server_(server) { server_.beginReadSnapshot(); }
    // Joins an exported snapshot (see AppServer::joinReadSnapshot).
    ReadSnapshot(AppServer& server, const QString& token) : server_(server) {
        server_.joinReadSnapshot(token);
    }
    ~ReadSnapshot() { server_.endReadSnapshot(); }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    AppServer& server_;
};

// What a client dataset's RemoteServer property points at: the connection that hands out the
// application server (connecting first when needed).
class RemoteServer {
public:
    virtual ~RemoteServer() = default;
    virtual AppServer& appServer() = 0;
};

} // namespace nm
