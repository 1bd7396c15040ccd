/*
 * Answers record requests over a single backend session. A request first reopens a lost session,
 * then has its statement scanned (or found in the cache) and its parameters converted, and only
 * then goes to the backend, so a bad statement or parameter fails without being sent. Read
 * snapshots nest through a counter, so that inner begin and end calls do not reach the backend.
 * Remote calls by name accept just Consultar, which works through this same object.
 */
#include "server/SqlAppServer.h"

#include "platform/core/Exception.h"
#include "platform/remote/SDCOMConnection.h"
#include "server/Backend.h"
#include "server/Consultar.h"
#include "server/RowDelivery.h"
#include "server/StatementScanner.h"
#include "server/ValueMapping.h"

#include <QHash>

namespace nm {

// The session and the state kept between requests. snapshotDepth is the number of begins not yet
// ended; a joined snapshot counts as one.
struct SqlAppServer::Impl {
    std::unique_ptr<Backend> backend;
    QHash<QString, ScannedStatement> scans;
    int snapshotDepth = 0;

    // The statement scanned once; several statements in one are refused before anything reaches
    // the server.
    const ScannedStatement& scanned(const QString& provider, const QString& statement) {
        // The reference points into the hash, and scanning another new text may move or clear it,
        // so callers that go on to scan more take a copy. The cache is emptied when a new text
        // finds more than 256 held.
        auto it = scans.find(statement);
        if (it == scans.end()) {
            if (scans.size() > 256)
                scans.clear();
            it = scans.insert(statement, scanStatement(statement));
        }
        // Tested on cached scans too, so a repeated text is refused again without a new scan.
        if (it->several)
            throw EDatabaseError(
                QStringLiteral("La consulta de %1 contiene más de una sentencia "
                               "(separadas por \";\"); solo se admite una")
                    .arg(provider.isEmpty() ? QStringLiteral("la aplicación") : provider));
        return *it;
    }

    // Values first: a parameter that does not convert fails before anything reaches the server.
    static QVariantList valuesOf(const ScannedStatement& scanned, const QString& provider,
                                 const std::vector<BoundParam>& params) {
        // Produces one value for each name the scan lists, in that order: names A, B, A with a=1
        // and b=2 give 1, 2, 1. Letter case is ignored, the first matching parameter wins, and
        // parameters the statement does not name are ignored.
        QVariantList values;
        values.reserve(scanned.names.size());
        for (const QString& name : scanned.names) {
            const BoundParam* found = nullptr;
            for (const BoundParam& p : params) {
                if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
                    found = &p;
                    break;
                }
            }
            if (!found)
                throw EDatabaseError(
                    QStringLiteral("Falta el valor del parámetro %1 de la consulta %2")
                        .arg(name, provider));
            values << toBindValue(name, found->dataType, found->value);
        }
        return values;
    }

    // A lost session is opened again by the next request.
    void reopenIfBroken() {
        // The close before the open clears what the lost session left behind.
        if (backend->broken()) {
            backend->close();
            backend->open();
        }
    }
};

SqlAppServer::SqlAppServer(const ConnectionParams& params) : d(std::make_unique<Impl>()) {
    d->backend = makeBackend(params);
    try {
        d->backend->open();
    } catch (...) {
        // A constructor that throws does not get its own destructor run, so the backend is closed
        // here before the error goes on.
        d->backend->close();
        throw;
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header has only
// its declaration.
SqlAppServer::~SqlAppServer() = default;

QString SqlAppServer::driverName() const {
    return dialectName(d->backend->dialect());
}

long SqlAppServer::requestCount() const {
    return d->backend->requests();
}

long long SqlAppServer::roundTrips() const {
    return d->backend->roundTrips();
}

DataPacket SqlAppServer::getRecords(const QString& provider, const QString& statement,
                                    const std::vector<BoundParam>& params,
                                    const std::vector<ColumnDesc>& wanted) {
    PacketSink collector;
    streamRecords(provider, statement, params, wanted, collector);
    // A member is not moved implicitly on return; without std::move the whole packet would be
    // copied. If streaming throws, the rows collected so far are dropped.
    return std::move(collector.packet);
}

void SqlAppServer::streamRecords(const QString& provider, const QString& statement,
                                 const std::vector<BoundParam>& params,
                                 const std::vector<ColumnDesc>& wanted, RecordSink& sink) {
    d->reopenIfBroken();
    const ScannedStatement& scanned = d->scanned(provider, statement);
    const QVariantList values = Impl::valuesOf(scanned, provider, params);
    d->backend->stream(provider, scanned.text, values, wanted, sink);
}

std::vector<DataPacket>
SqlAppServer::getRecordsMany(const QString& provider, const QString& statement,
                             const std::vector<std::vector<BoundParam>>& paramSets,
                             const std::vector<ColumnDesc>& wanted) {
    // No sets means no work, not even reopening a lost session.
    if (paramSets.empty())
        return {};
    d->reopenIfBroken();
    const ScannedStatement scanned = d->scanned(provider, statement);
    std::vector<QVariantList> valueSets;
    valueSets.reserve(paramSets.size());
    // All sets are converted before the first is sent: a missing parameter in the third stops the
    // first two as well.
    for (const auto& params : paramSets)
        valueSets.push_back(Impl::valuesOf(scanned, provider, params));
    return d->backend->streamMany(provider, scanned.text, valueSets, wanted);
}

std::vector<std::vector<DataPacket>>
SqlAppServer::getRecordsBatches(const std::vector<RecordsBatch>& batches) {
    d->reopenIfBroken();
    std::vector<Backend::Batch> scannedBatches;
    scannedBatches.reserve(batches.size());
    for (const RecordsBatch& b : batches) {
        // A copy, since scanning the next batch's statement may clear or move the cached one.
        const ScannedStatement scanned = d->scanned(b.provider, b.statement);
        Backend::Batch& out = scannedBatches.emplace_back();
        out.provider = b.provider;
        out.text = scanned.text;
        out.wanted = b.wanted;
        out.valueSets.reserve(b.paramSets.size());
        for (const auto& params : b.paramSets)
            out.valueSets.push_back(Impl::valuesOf(scanned, b.provider, params));
    }
    return d->backend->streamBatches(scannedBatches);
}

void SqlAppServer::beginReadSnapshot() {
    // The depth rises even when nothing is started, so that each begin still pairs with its end.
    // With two begins and two ends the depth goes 1, 2, 1, 0, and the backend hears just the first
    // begin and the last end.
    if (d->snapshotDepth++ > 0 || d->backend->broken())
        return;
    d->backend->beginSnapshot();
}

void SqlAppServer::endReadSnapshot() {
    // An end without a begin is ignored, so the depth does not fall below zero.
    if (d->snapshotDepth == 0 || --d->snapshotDepth > 0)
        return;
    d->backend->endSnapshot();
}

QString SqlAppServer::exportReadSnapshot() {
    // Exporting leaves the depth alone; the snapshot still ends with its outermost end.
    if (d->snapshotDepth == 0)
        throw EDatabaseError(QStringLiteral("Solo se puede exportar una instantánea de lectura "
                                            "abierta; llame antes a beginReadSnapshot"));
    return d->backend->exportSnapshot();
}

void SqlAppServer::joinReadSnapshot(const QString& token) {
    // Joining is for a session with no snapshot open, and has to come before any begin of its own.
    if (d->snapshotDepth > 0)
        throw EDatabaseError(QStringLiteral("Esta sesión ya lee una instantánea propia; únase a "
                                            "otra antes de comenzar la suya"));
    d->reopenIfBroken();
    d->backend->joinSnapshot(token);
    // Set after the join succeeds, so a failed one leaves the depth at 0. One endReadSnapshot then
    // ends the joined snapshot, and begins made meanwhile nest inside it.
    d->snapshotDepth = 1;
}

// The method name is matched without regard to case; any other name raises an error.
Variant SqlAppServer::invoke(const QString& method, std::vector<Variant>& args) {
    if (method.compare(QLatin1String("Consultar"), Qt::CaseInsensitive) == 0)
        return consultar(*this, args);
    throw EDatabaseError(
        QStringLiteral("El servidor de aplicaciones no tiene el método \"%1\"").arg(method));
}

std::vector<Variant> SqlAppServer::invokeMany(const QString& method,
                                              std::vector<std::vector<Variant>>& argSets) {
    if (method.compare(QLatin1String("Consultar"), Qt::CaseInsensitive) == 0)
        return consultarMany(*this, argSets);
    throw EDatabaseError(
        QStringLiteral("El servidor de aplicaciones no tiene el método \"%1\"").arg(method));
}

// Has to run before servers are requested through the factory. The SqlAppServer constructor opens
// its session, so a failed connection surfaces when the factory is called, not at the first
// request.
void registerSqlAppServer() {
    setAppServerFactory([](const ConnectionParams& params) -> std::unique_ptr<AppServer> {
        return std::make_unique<SqlAppServer>(params);
    });
}

} // namespace nm
