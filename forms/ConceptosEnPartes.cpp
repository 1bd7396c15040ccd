#include "forms/ConceptosEnPartes.h"

#include "data/DNmDulmo.h"
#include "platform/core/Exception.h"
#include "platform/db/AppServer.h"
#include "platform/db/RecordBuffer.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/remote/SDCOMConnection.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace nm {

namespace {

// Fewer listed employees than this a part: not worth a session of its own.
constexpr int kEmpleadosPorParte = 24;

// The one statement's result is ordered by every one of its columns (a UNION orders its rows
// by all of them, the ORDER BY's first), employee code first. So the rows of a range of codes
// come together and in the same order as in the whole result, and the ranges, taken from the
// lowest codes up, give the whole result: first the lines without a code (nulls sort first),
// then from minus infinity to the first limit, between each two limits, from the last limit to
// the texts (numbers sort before texts, texts before blobs), and last the blobs. Each range but
// the blobs' has both ends, so that SQLite reads it by the employee index, not by the dates;
// the blobs' (a code no payroll has) is read by the dates, on a thread of its own.
struct Parte {
    QString condicion;
    std::vector<BoundParam> limites;
};

std::vector<Parte> partes(const std::vector<double>& limites) {
    auto limite = [](const char* nombre, double valor) {
        return BoundParam{QString::fromLatin1(nombre), ftFloat, Variant(valor)};
    };
    const QString entre = QStringLiteral("  and a.cod_empl >= :CODDESD and a.cod_empl < :CODHAST");
    std::vector<Parte> r;
    r.push_back({QStringLiteral("  and a.cod_empl is null"), {}});
    double desde = -std::numeric_limits<double>::infinity();
    for (const double hasta : limites) {
        r.push_back({entre, {limite("CODDESD", desde), limite("CODHAST", hasta)}});
        desde = hasta;
    }
    r.push_back({QStringLiteral("  and a.cod_empl >= :CODDESD and a.cod_empl < x''"),
                 {limite("CODDESD", desde)}});
    r.push_back({QStringLiteral("  and a.cod_empl >= x''"), {}});
    return r;
}

// Where the ranges of about as many listed employees each begin (ascending), at most
// `hilos` ranges; none when the listing is too small to share out.
std::vector<double> limitesDelListado(const TClientDataSet& empleados, int hilos) {
    const TField* campo = empleados.FindField(QStringLiteral("cod_empl"));
    if (!campo)
        return {};
    std::vector<double> codigos;
    codigos.reserve(static_cast<size_t>(empleados.RecordCount()));
    for (int fila = 0; fila < empleados.RecordCount(); ++fila) {
        const Variant v = empleados.rowValue(fila, campo->Index());
        if (!v.isNull())
            codigos.push_back(v.toDouble());
    }
    std::sort(codigos.begin(), codigos.end());
    codigos.erase(std::unique(codigos.begin(), codigos.end()), codigos.end());
    const int n = std::min<int>(hilos, static_cast<int>(codigos.size()) / kEmpleadosPorParte);
    std::vector<double> limites;
    for (int i = 1; i < n; ++i)
        limites.push_back(
            codigos[codigos.size() * static_cast<size_t>(i) / static_cast<size_t>(n)]);
    return limites;
}

// The concept query's server while it opens: each thread reads its parts on a session of its
// own into buffers, and the parts reach the query in order, each as soon as it and the ones
// before it are read.
class LineasEnPartes final : public RemoteServer, public AppServer {
public:
    LineasEnPartes(const TDtmNmDulmo& datos, const ConnectionParams& conexion, QString instantanea,
                   const std::vector<double>& limites, int hilos)
        : conexion_(conexion), instantanea_(std::move(instantanea)), partes_(partes(limites)),
          hilos_(std::clamp(hilos, 1, static_cast<int>(partes_.size()) - 2)) {
        for (const Parte& p : partes_)
            sql_.push_back(datos.SqlConceptos(p.condicion).text());
    }

    AppServer& appServer() override { return *this; }

    DataPacket getRecords(const QString& provider, const QString& statement,
                          const std::vector<BoundParam>& params,
                          const std::vector<ColumnDesc>& wanted) override {
        struct Paquete final : RecordSink {
            DataPacket p;
            void columns(const std::vector<ColumnDesc>& c) override { p.columns = c; }
            void row(const std::vector<Variant>& v) override { p.rows.push_back(v); }
        } paquete;
        streamRecords(provider, statement, params, wanted, paquete);
        return std::move(paquete.p);
    }

    void streamRecords(const QString& provider, const QString&,
                       const std::vector<BoundParam>& params, const std::vector<ColumnDesc>& wanted,
                       RecordSink& sink) override {
        const size_t total = partes_.size();
        std::vector<RecordBuffer> buffers(total);
        std::vector<std::exception_ptr> fallos(total);
        std::vector<char> listas(total, 0);
        std::mutex m;
        std::condition_variable cambio;
        bool abandonar = false;

        // Each thread reads its parts one after another (hiloDe): each range's rows are ready
        // at about the same time.
        auto leer = [&](int t) {
            try {
                SDCOMConnection conexion;
                conexion.setParams(conexion_);
                conexion.open();
                ReadSnapshot lectura(conexion.appServer(), instantanea_);
                for (size_t i = 0; i < total; ++i) {
                    if (hiloDe(i) != t)
                        continue;
                    {
                        const std::lock_guard<std::mutex> lock(m);
                        if (abandonar)
                            return;
                    }
                    std::vector<BoundParam> valores = params;
                    valores.insert(valores.end(), partes_[i].limites.begin(),
                                   partes_[i].limites.end());
                    try {
                        conexion.appServer().streamRecords(provider, sql_[i], valores, wanted,
                                                           buffers[i]);
                    } catch (...) {
                        fallos[i] = std::current_exception();
                    }
                    {
                        const std::lock_guard<std::mutex> lock(m);
                        listas[i] = 1;
                    }
                    cambio.notify_all();
                    if (fallos[i])
                        return;
                }
            } catch (...) {
                // The session did not start: every part of this thread fails with it.
                const std::lock_guard<std::mutex> lock(m);
                for (size_t i = 0; i < total; ++i)
                    if (hiloDe(i) == t && !listas[i]) {
                        fallos[i] = std::current_exception();
                        listas[i] = 1;
                    }
                cambio.notify_all();
            }
        };

        std::vector<std::thread> hilos;
        auto terminar = [&] {
            {
                const std::lock_guard<std::mutex> lock(m);
                abandonar = true;
            }
            for (std::thread& h : hilos)
                h.join();
            hilos.clear();
        };
        try {
            for (int t = 0; t <= hilos_; ++t)
                hilos.emplace_back(leer, t);
            bool columnas = false;
            for (size_t i = 0; i < total; ++i) {
                {
                    std::unique_lock<std::mutex> lock(m);
                    cambio.wait(lock, [&] { return listas[i] != 0; });
                }
                if (fallos[i])
                    std::rethrow_exception(fallos[i]);
                if (!columnas && buffers[i].hasColumns()) {
                    sink.columns(buffers[i].columnList());
                    columnas = true;
                }
                buffers[i].replay(sink);
            }
            terminar();
        } catch (...) {
            terminar();
            throw;
        }
    }

    // The thread that reads part i: the first the lines without a code and then its share of
    // the ranges, each other one its share, and one more the blobs'.
    int hiloDe(size_t i) const {
        if (i == 0)
            return 0;
        if (i + 1 == partes_.size())
            return hilos_;
        return static_cast<int>((i - 1) % static_cast<size_t>(hilos_));
    }

    Variant invoke(const QString& method, std::vector<Variant>&) override {
        throw EDatabaseError(
            QStringLiteral("Las líneas de conceptos no responden \"%1\"").arg(method));
    }

private:
    ConnectionParams conexion_;
    QString instantanea_;
    std::vector<Parte> partes_;
    std::vector<QString> sql_;
    int hilos_;
};

// The concept query opened from its parts; false, and the query closed, when the database
// shares no snapshot or a part failed (a session that did not start, a value no field takes):
// the one statement then gives the run's answer, or its error.
bool abrirEnPartes(TDtmNmDulmo& datos, SDCOMConnection& conexion,
                   const std::vector<double>& limites, int hilos) {
    TClientDataSet& lineas = *datos.QryPrenoIngYEgr;
    ReadSnapshot lectura(conexion.appServer());
    const QString instantanea = conexion.appServer().exportReadSnapshot();
    if (instantanea.isEmpty())
        return false;
    RemoteServer* propio = lineas.RemoteServer();
    LineasEnPartes enPartes(datos, conexion.params(), instantanea, limites, hilos);
    lineas.SetRemoteServer(&enPartes);
    try {
        lineas.Open();
    } catch (...) {
        lineas.SetRemoteServer(propio);
        lineas.Close();
        return false;
    }
    lineas.SetRemoteServer(propio);
#ifdef __GLIBC__
    // The parts' threads have ended, and what their sessions sorted and buffered is free but
    // still held in their memory pools: given back now, before the workers start.
    malloc_trim(0);
#endif
    return true;
}

} // namespace

void consultarConceptos(TDtmNmDulmo& datos, SDCOMConnection& conexion, int hilos) {
    datos.PrepararQryPreno();
    // Only SQLite is known to order the UNION's rows by every column (its merge of the two
    // branches); another engine may order equal keys as it pleases, one statement or several.
    // NMDULMO_PARTES=0 keeps to the one statement, for the benchmarks.
    const std::vector<double> limites = hilos > 1 && qgetenv("NMDULMO_PARTES") != "0" &&
                                                conexion.driverName() == QLatin1String("SQLITE")
                                            ? limitesDelListado(*datos.QryEmpleado, hilos)
                                            : std::vector<double>();
    if (limites.empty() || !abrirEnPartes(datos, conexion, limites, hilos))
        datos.QryPrenoIngYEgr->Open();
    datos.ArmarQryRegLiqu();
}

} // namespace nm
