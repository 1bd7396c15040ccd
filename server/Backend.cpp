/*
 * Supplies the behaviour the engines share and picks the engine for a connection. The batch
 * defaults narrow down to the one call an engine has to provide: streamBatches runs streamMany for
 * each batch, and that runs stream for each set of values, so an override of streamMany alone also
 * changes how streamBatches works. An exception from stream drops the packets gathered so far.
 */
#include "server/Backend.h"

#include "platform/core/Exception.h"
#include "server/OdbcBackend.h"
#include "server/PgBackend.h"
#include "server/RowDelivery.h"
#include "server/SqliteBackend.h"

namespace nm {

std::vector<DataPacket> Backend::streamMany(const QString& provider, const QString& text,
                                            const std::vector<QVariantList>& valueSets,
                                            const std::vector<ColumnDesc>& wanted) {
    std::vector<DataPacket> packets;
    packets.reserve(valueSets.size());
    for (const QVariantList& values : valueSets) {
        // A fresh sink each time gives one packet per set, even with no rows, so packets[i]
        // belongs to valueSets[i].
        PacketSink sink;
        stream(provider, text, values, wanted, sink);
        packets.push_back(std::move(sink.packet));
    }
    return packets;
}

std::vector<std::vector<DataPacket>> Backend::streamBatches(const std::vector<Batch>& batches) {
    std::vector<std::vector<DataPacket>> packets;
    packets.reserve(batches.size());
    for (const Batch& b : batches)
        packets.push_back(streamMany(b.provider, b.text, b.valueSets, b.wanted));
    return packets;
}

void Backend::joinSnapshot(const QString& token) {
    // An empty token is what the default exportSnapshot returns, so an own snapshot will do; a
    // real one must fail rather than read different data.
    if (!token.isEmpty())
        throw EDatabaseError(QStringLiteral("La base de datos %1 no comparte instantáneas de "
                                            "lectura entre sesiones")
                                 .arg(dialectName(dialect())));
    beginSnapshot();
}

QString Backend::where() const {
    return params_.server.trimmed().isEmpty()
               ? params_.alias.trimmed()
               : params_.alias.trimmed() + QStringLiteral(" en ") + params_.server.trimmed();
}

std::unique_ptr<Backend> makeBackend(const ConnectionParams& params) {
    const QString protocol = params.normalizedProtocol();
    if (protocol == QLatin1String("SQLITE"))
        return std::make_unique<SqliteBackend>(params);
    if (protocol == QLatin1String("PSQL") || protocol == QLatin1String("POSTGRES") ||
        protocol == QLatin1String("POSTGRESQL"))
        return std::make_unique<PgBackend>(params);
    if (protocol == QLatin1String("ODBC"))
        return std::make_unique<OdbcBackend>(params);
    // Quotes the protocol as configured, not the normalized form compared above.
    throw EDatabaseError(
        QStringLiteral("Protocolo de conexión no soportado: \"%1\"").arg(params.protocol));
}

} // namespace nm
