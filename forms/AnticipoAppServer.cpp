/*
 * Answers requests from results fetched ahead in batches, and passes a request with no kept answer
 * to the real server. anticipar() and anticiparLlamadas() turn each request into a byte key, skip
 * those already kept or repeated, send the rest together and store the answers. getRecords(),
 * streamRecords() and invoke() rebuild the key from what they are asked and look it up. An answer
 * stays until olvidar() and can serve the same request many times. Snapshot calls,
 * getRecordsMany() and invokeMany() pass straight through. Each object counts its own figures
 * without a lock; only the process totals are guarded by a mutex.
 */
#include "forms/AnticipoAppServer.h"

#include "platform/core/Exception.h"

#include <QDataStream>
#include <QIODevice>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace nm {

namespace {

// The exact identity of a request: kinds and values as they are, not as they compare (an
// Integer 1 and a Double 1.0 are different requests, as the server may type them differently).
void escribir(QDataStream& s, const Variant& v) {
    const VarType tipo = v.type();
    // The kind goes first, so Empty and Null, which write nothing else, still differ from each
    // other and from an empty string.
    s << static_cast<qint32>(tipo);
    switch (tipo) {
    case VarType::Empty:
    case VarType::Null:
        break;
    case VarType::String:
        s << v.toString();
        break;
    case VarType::Blob:
        s << v.toBlob();
        break;
    case VarType::Array:
        // The count marks where a nested array ends: without it [[1], 2] and [[1, 2]] would give
        // the same bytes.
        s << static_cast<qint32>(v.arrayCount());
        for (const Variant& item : v.items())
            escribir(s, item);
        break;
    case VarType::Boolean:
        s << v.toBool();
        break;
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date: {
        const double d = v.toDouble();
        quint64 bits = 0;
        // The bits are copied unchanged, so 0.0 and -0.0 make different keys although they compare
        // equal.
        std::memcpy(&bits, &d, sizeof bits);
        s << bits;
        break;
    }
    case VarType::UInt64:
        s << static_cast<quint64>(v.toInt64());
        break;
    default:
        s << static_cast<qint64>(v.toInt64());
        break;
    }
}

// Each list is preceded by its count, so parameters cannot run into columns. Order, names and
// their case all matter: the same parameters in another order make another key, and the request
// then goes to the server.
QByteArray claveConsulta(const QString& provider, const QString& statement,
                         const std::vector<BoundParam>& params,
                         const std::vector<ColumnDesc>& wanted) {
    QByteArray clave;
    QDataStream s(&clave, QIODevice::WriteOnly);
    s << provider << statement << static_cast<qint32>(params.size());
    for (const BoundParam& p : params) {
        s << p.name << static_cast<qint32>(p.dataType);
        escribir(s, p.value);
    }
    s << static_cast<qint32>(wanted.size());
    for (const ColumnDesc& c : wanted)
        s << c.name << static_cast<qint32>(c.type) << static_cast<qint32>(c.size);
    return clave;
}

QByteArray claveLlamada(const QString& method, const std::vector<Variant>& args) {
    QByteArray clave;
    QDataStream s(&clave, QIODevice::WriteOnly);
    // The method name is lowered, so "Consultar" and "consultar" share their answers; the
    // arguments are still compared exactly.
    s << method.toLower() << static_cast<qint32>(args.size());
    for (const Variant& a : args)
        escribir(s, a);
    return clave;
}

} // namespace

AciertosAnticipo& AciertosAnticipo::operator+=(const AciertosAnticipo& o) {
    anticipadas += o.anticipadas;
    usadas += o.usadas;
    aciertos += o.aciertos;
    fallos += o.fallos;
    return *this;
}

namespace {
std::mutex mutexTotales;
AciertosAnticipo totales;
} // namespace

void sumarAciertosAnticipo(const AciertosAnticipo& aciertos) {
    const std::lock_guard<std::mutex> lock(mutexTotales);
    totales += aciertos;
}

AciertosAnticipo aciertosAnticipo() {
    const std::lock_guard<std::mutex> lock(mutexTotales);
    // The copy is made while the lock is held, so the four figures belong to the same moment.
    return totales;
}

AnticipoAppServer::AnticipoAppServer(RemoteServer& real) : real_(real) {}

void AnticipoAppServer::anticipar(const std::vector<RecordsBatch>& lotes) {
    // Only the requests not kept yet, each once.
    std::vector<RecordsBatch> nuevos;
    // claves[b][i] is the key of nuevos[b].paramSets[i]. The two lists are filled in step, because
    // answers are matched to requests by position alone.
    std::vector<std::vector<QByteArray>> claves;
    QSet<QByteArray> vistas;
    for (const RecordsBatch& lote : lotes) {
        RecordsBatch nuevo{lote.provider, lote.statement, {}, lote.wanted};
        std::vector<QByteArray> suyas;
        for (const auto& params : lote.paramSets) {
            QByteArray clave = claveConsulta(lote.provider, lote.statement, params, lote.wanted);
            // consultas_ catches what an earlier call kept, vistas what this call repeats, in the
            // same batch or another: sets A, B, A send only A and B.
            if (consultas_.contains(clave) || vistas.contains(clave))
                continue;
            vistas.insert(clave);
            suyas.push_back(std::move(clave));
            nuevo.paramSets.push_back(params);
        }
        // A batch left without sets is dropped from both lists, which keeps their positions
        // aligned.
        if (nuevo.paramSets.empty())
            continue;
        nuevos.push_back(std::move(nuevo));
        claves.push_back(std::move(suyas));
    }
    if (nuevos.empty())
        return;
    std::vector<std::vector<DataPacket>> paquetes;
    try {
        paquetes = real().getRecordsBatches(nuevos);
    } catch (const Exception&) {
        return; // asked again one at a time, where the preparation raises it
    }
    // Both lengths are respected, so a reply shorter than the request keeps what did arrive: 3
    // sets sent and 2 packets returned store 2 answers and add 2 to anticipadas. The third request
    // is simply not found later.
    for (size_t b = 0; b < claves.size() && b < paquetes.size(); ++b) {
        const size_t n = std::min(claves[b].size(), paquetes[b].size());
        for (size_t i = 0; i < n; ++i)
            consultas_.insert(claves[b][i], Consulta{std::move(paquetes[b][i]), false});
        cuenta_.anticipadas += static_cast<long long>(n);
    }
}

void AnticipoAppServer::anticiparLlamadas(const QString& method,
                                          const std::vector<std::vector<Variant>>& argSets) {
    std::vector<QByteArray> claves;
    QSet<QByteArray> vistas;
    std::vector<std::vector<Variant>> nuevos;
    for (const auto& args : argSets) {
        QByteArray clave = claveLlamada(method, args);
        if (llamadas_.contains(clave) || vistas.contains(clave))
            continue;
        vistas.insert(clave);
        claves.push_back(std::move(clave));
        nuevos.push_back(args);
    }
    if (nuevos.empty())
        return;
    std::vector<Variant> resultados;
    try {
        // The keys were computed from the arguments before this call. Afterwards nuevos holds them
        // as the call left them, and they are stored with the result for invoke() to hand back.
        resultados = real().invokeMany(method, nuevos);
    } catch (const Exception&) {
        return;
    }
    for (size_t i = 0; i < claves.size() && i < resultados.size(); ++i)
        llamadas_.insert(claves[i], Llamada{std::move(resultados[i]), std::move(nuevos[i]), false});
    cuenta_.anticipadas += static_cast<long long>(std::min(claves.size(), resultados.size()));
}

const DataPacket* AnticipoAppServer::anticipado(const QString& provider, const QString& statement,
                                                const std::vector<BoundParam>& params,
                                                const std::vector<ColumnDesc>& wanted) const {
    // The pointer leads into consultas_, so it must not be held across a later anticipar() or
    // olvidar().
    const auto it = consultas_.constFind(claveConsulta(provider, statement, params, wanted));
    return it == consultas_.constEnd() ? nullptr : &it->paquete;
}

void AnticipoAppServer::olvidar() {
    consultas_.clear();
    llamadas_.clear();
}

AciertosAnticipo AnticipoAppServer::aciertos() const {
    return cuenta_;
}

const AnticipoAppServer::Consulta*
AnticipoAppServer::buscar(const QString& provider, const QString& statement,
                          const std::vector<BoundParam>& params,
                          const std::vector<ColumnDesc>& wanted) {
    const auto it = consultas_.find(claveConsulta(provider, statement, params, wanted));
    if (it == consultas_.end()) {
        ++cuenta_.fallos;
        return nullptr;
    }
    ++cuenta_.aciertos;
    // aciertos grows on each hit, usadas only on an answer's first: one answer read three times
    // adds 3 and 1.
    if (!it->usada) {
        it->usada = true;
        ++cuenta_.usadas;
    }
    return &*it;
}

DataPacket AnticipoAppServer::getRecords(const QString& provider, const QString& statement,
                                         const std::vector<BoundParam>& params,
                                         const std::vector<ColumnDesc>& wanted) {
    // The packet is returned as a copy, so the kept one remains for a repeat of the request.
    if (const Consulta* c = buscar(provider, statement, params, wanted))
        return c->paquete;
    return real().getRecords(provider, statement, params, wanted);
}

void AnticipoAppServer::streamRecords(const QString& provider, const QString& statement,
                                      const std::vector<BoundParam>& params,
                                      const std::vector<ColumnDesc>& wanted, RecordSink& sink) {
    if (const Consulta* c = buscar(provider, statement, params, wanted)) {
        // Replays the kept packet in the order a sink expects: columns first, then the rows one by
        // one.
        sink.columns(c->paquete.columns);
        for (const auto& fila : c->paquete.rows)
            sink.row(fila);
        return;
    }
    real().streamRecords(provider, statement, params, wanted, sink);
}

std::vector<DataPacket>
AnticipoAppServer::getRecordsMany(const QString& provider, const QString& statement,
                                  const std::vector<std::vector<BoundParam>>& paramSets,
                                  const std::vector<ColumnDesc>& wanted) {
    // Kept answers are not consulted here, and the figures do not change.
    return real().getRecordsMany(provider, statement, paramSets, wanted);
}

void AnticipoAppServer::beginReadSnapshot() {
    real().beginReadSnapshot();
}

void AnticipoAppServer::endReadSnapshot() {
    real().endReadSnapshot();
}

QString AnticipoAppServer::exportReadSnapshot() {
    return real().exportReadSnapshot();
}

void AnticipoAppServer::joinReadSnapshot(const QString& token) {
    real().joinReadSnapshot(token);
}

Variant AnticipoAppServer::invoke(const QString& method, std::vector<Variant>& args) {
    // The key must be taken from args as the caller passed them, before a call or a kept answer
    // overwrites them.
    const auto it = llamadas_.find(claveLlamada(method, args));
    if (it == llamadas_.end()) {
        ++cuenta_.fallos;
        return real().invoke(method, args);
    }
    ++cuenta_.aciertos;
    if (!it->usada) {
        it->usada = true;
        ++cuenta_.usadas;
    }
    // args carries values both ways, so the caller has to find in it what the real call left
    // there, besides getting the result.
    args = it->argumentos;
    return it->resultado;
}

std::vector<Variant> AnticipoAppServer::invokeMany(const QString& method,
                                                   std::vector<std::vector<Variant>>& argSets) {
    return real().invokeMany(method, argSets);
}

long long AnticipoAppServer::roundTrips() const {
    // Requests sent ahead count here as well, since they go through the same real server; a hit
    // adds nothing.
    return real_.appServer().roundTrips();
}

} // namespace nm
