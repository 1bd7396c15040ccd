#include "forms/CorridaParalela.h"

#include "data/DNmDulmo.h"
#include "data/FormaLiquidacion.h"
#include "forms/TrabajadorCorrida.h"
#include "liquidacion/ReportesNmDulmo.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/TFields.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/report/PageAssembler.h"
#include "platform/report/ReportFonts.h"

#include <QtGlobal>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace nm {

namespace {

// A run of contracts is worth a worker's while from this many on; below, one thread prepares all.
constexpr int kTramoMinimo = 8;
// Each run sets up its worker's preparation again: with few workers, longer runs cost less. The
// runs in the window (one more than the workers) hold their pages until they are put in place,
// so together they keep to about this many contracts.
constexpr int kTramoMaximo = 64;
constexpr int kContratosEnVentana = 200;
// On a server each run's lookups are asked ahead in a few round trips: longer runs take fewer.
constexpr int kTramoServidor = 64;

// Between the run and its workers: the runs of contracts waiting, the ones prepared, and how
// the run ends.
struct Cola {
    std::mutex m;
    std::condition_variable cambio;
    std::deque<std::unique_ptr<Tramo>> pendientes;
    std::map<int, std::unique_ptr<TramoHecho>> hechos;
    bool cerrada = false;
    int vivos = 0;                      // workers started and not failed to start
    std::exception_ptr falloTrabajador; // why the last one that could not start did not
    std::atomic<bool> cancelar{false};
};

void trabajar(Cola& cola, const ContextoCorrida& contexto) {
    std::unique_ptr<TrabajadorCorrida> trabajador;
    try {
        trabajador = std::make_unique<TrabajadorCorrida>(contexto);
    } catch (...) {
        // A server that takes fewer sessions than workers leaves the run to the others; the
        // run fails only when no worker could start.
        const std::lock_guard<std::mutex> lock(cola.m);
        cola.falloTrabajador = std::current_exception();
        --cola.vivos;
        cola.cambio.notify_all();
        return;
    }
    for (;;) {
        std::unique_ptr<Tramo> tramo;
        {
            std::unique_lock<std::mutex> lock(cola.m);
            cola.cambio.wait(
                lock, [&] { return !cola.pendientes.empty() || cola.cerrada || cola.cancelar; });
            if (cola.cancelar || cola.pendientes.empty())
                break;
            tramo = std::move(cola.pendientes.front());
            cola.pendientes.pop_front();
        }
        std::unique_ptr<TramoHecho> hecho = trabajador->preparar(*tramo, cola.cancelar);
        const int indice = tramo->indice;
        tramo.reset();
        const std::lock_guard<std::mutex> lock(cola.m);
        cola.hechos[indice] = std::move(hecho);
        cola.cambio.notify_all();
    }
    // The worker's connection goes on the thread that opened it.
    trabajador.reset();
}

// The values of the dataset's current record, field by field.
std::vector<Variant> valores(const TClientDataSet& ds) {
    std::vector<Variant> v;
    v.reserve(size_t(ds.FieldCount()));
    const TFields& campos = ds.Fields();
    for (int i = 0; i < ds.FieldCount(); ++i)
        v.push_back(campos[i].Value());
    return v;
}

} // namespace

int hilosPorDefecto() {
    int n = int(std::thread::hardware_concurrency());
#ifdef Q_OS_LINUX
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof(cpus), &cpus) == 0)
        n = CPU_COUNT(&cpus);
#endif
    // The workers are not all of the run: the request form's thread puts the pages in place and
    // the exports compress and write them on threads of their own. Beyond two processors a
    // worker for every one slows the run (10,000 contracts to PDF on 8 processors: 1.61 s with
    // 8 workers, 1.38 s with 5, 1.37 s with 4; on 4, 1.88 s with 4 and 1.77 s with 3). On two,
    // a third keeps them busy while one waits for its turn (2.64 s against 2.72 s with 2, the
    // median of nine pairs; 2.71 s with 4).
    n = std::max(n, 1);
    return std::min(n == 1 ? 1 : n == 2 ? 3 : n / 2 + 1, 8);
}

PreparedReport prepararLiquidacionEnHilos(TDtmNmDulmo& datos, FormaLiquidacion& forma,
                                          SDCOMConnection& conexion, ReportesNmDulmo& reportes,
                                          const std::vector<PageSink*>& salidas,
                                          bool conservarPaginas,
                                          const ReportEngine::PageProgress& progreso, int hilos) {
    TClientDataSet& local = *datos.CdsLocal;
    const int registros = local.RecordCount();
    hilos = std::min(hilos, registros / kTramoMinimo);
    if (hilos <= 1)
        return reportes.prepararLiquidacion(salidas, conservarPaginas, progreso);

    ReportEngine& engine = reportes.frxReport3();
    ReportCursor& maestro = *engine.dataset(QStringLiteral("QryEmpleado"));
    TClientDataSet& lineas = *datos.QryPrenoIngYEgr;
    ReportFonts::ensureRegistered();

    ContextoCorrida contexto;
    contexto.conexion = conexion.params();
    contexto.corrida = datos.Corrida;
    contexto.nroReli = datos.gSmNroReli;
    contexto.registros = registros;
    contexto.ahora = engine.fixedClock().value_or(Now());
    contexto.plantilla = engine.reportTemplate();
    for (int i = 0; i < lineas.FieldCount(); ++i) {
        const TField& f = lineas.Fields()[i];
        contexto.columnasLineas.push_back({f.FieldName(), f.DataType(), f.Size()});
    }
    contexto.sqlEmpleado = datos.QryEmpleado->CommandText();
    contexto.sqlRegLiqu = datos.QryRegLiqu->SQL().text();
    contexto.cuentaBancaria = forma.mostrarCuentaBancaria();
    contexto.mostrarBase = forma.gBoMosVaba();
    contexto.netoEnLetras = reportes.netoEnLetras();
    contexto.usuario = forma.CodiUsua();
    contexto.empresaCodigo = forma.empresaCodigo();
    contexto.empresaIndice = forma.empresaItemIndex();
    contexto.qbeTag = forma.qbeTag();

    // Enough runs for the workers to share the work evenly, each long enough to be worth it.
    // Runs read ahead of the one being put in place: memory stays flat whatever the working set.
    const int ventana = hilos + 1;
    const int maximo = conexion.driverName() == QLatin1String("POSTGRES")
                           ? kTramoServidor
                           : std::clamp(kContratosEnVentana / ventana, 32, kTramoMaximo);
    const int tamano = std::clamp(registros / (hilos * 8), kTramoMinimo, maximo);

    // The workers read the snapshot of this session: PostgreSQL's exported snapshot, or the
    // SQLite file as this session's lock holds it.
    ReadSnapshot lectura(conexion.appServer());
    contexto.instantanea = conexion.appServer().exportReadSnapshot();
    // A database that cannot share its snapshot (ODBC, SQLite in WAL mode) would give each
    // worker a snapshot of its own, and a write in between would reach part of the run only:
    // there the run keeps to one thread.
    if (contexto.instantanea.isEmpty())
        return reportes.prepararLiquidacion(salidas, conservarPaginas, progreso);
    PageAssembler ensamblador(engine.reportTemplate(), salidas, conservarPaginas, progreso);
    Cola cola;
    std::vector<std::thread> trabajadores;
    auto terminar = [&] {
        {
            const std::lock_guard<std::mutex> lock(cola.m);
            cola.cerrada = true;
        }
        cola.cambio.notify_all();
        for (std::thread& t : trabajadores)
            t.join();
        trabajadores.clear();
    };

    const TField& codEmpl = local.FieldByName(QStringLiteral("COD_EMPL"));
    int siguiente = 0, registro = 0, grupos = 0;
    std::optional<double> ultimo;
    // The next run of contracts, read from the working set as the report would walk it.
    auto leerTramo = [&]() -> std::unique_ptr<Tramo> {
        if (maestro.eof())
            return nullptr;
        auto t = std::make_unique<Tramo>();
        t->indice = siguiente++;
        t->primerRegistro = registro;
        t->gruposAntes = grupos;
        while (!maestro.eof()) {
            const double empleado = codEmpl.AsFloat();
            const bool otroEmpleado = !ultimo || *ultimo != empleado;
            if (int(t->contratos.size()) >= tamano && otroEmpleado)
                break;
            if (otroEmpleado)
                ++grupos;
            ultimo = empleado;
            t->contratos.push_back(valores(local));
            // The working set's after-scroll handler left the contract's lines visible.
            for (lineas.First(); !lineas.Eof(); lineas.Next())
                t->lineas.push_back(valores(lineas));
            ++registro;
            maestro.next();
        }
        return t;
    };

    try {
        cola.vivos = hilos;
        for (int i = 0; i < hilos; ++i)
            trabajadores.emplace_back(trabajar, std::ref(cola), std::cref(contexto));
        maestro.first();
        TClientDataSet& errores = *datos.CdsErrores;
        for (int hecho = 0;; ++hecho) {
            while (siguiente - hecho < ventana) {
                std::unique_ptr<Tramo> t = leerTramo();
                if (!t)
                    break;
                {
                    const std::lock_guard<std::mutex> lock(cola.m);
                    cola.pendientes.push_back(std::move(t));
                }
                cola.cambio.notify_one();
            }
            if (hecho == siguiente)
                break;
            std::unique_ptr<TramoHecho> listo;
            {
                std::unique_lock<std::mutex> lock(cola.m);
                cola.cambio.wait(lock, [&] { return cola.hechos.count(hecho) || cola.vivos == 0; });
                if (!cola.hechos.count(hecho))
                    std::rethrow_exception(cola.falloTrabajador);
                listo = std::move(cola.hechos[hecho]);
                cola.hechos.erase(hecho);
            }
            if (listo->fallo)
                std::rethrow_exception(listo->fallo);
            for (DetachedPage& pagina : listo->paginas) {
                ensamblador.add(pagina);
                pagina = DetachedPage();
            }
            for (const auto& [empleado, mensaje] : listo->errores) {
                errores.Append();
                errores.FieldByName(QStringLiteral("COD_EMPL")).SetAsFloat(empleado);
                errores.FieldByName(QStringLiteral("MSG_ERRO")).SetAsString(mensaje);
                errores.Post();
            }
            if (listo->conErrores)
                forma.setErroresEnabled(true);
        }
        terminar();
        return ensamblador.finish();
    } catch (...) {
        cola.cancelar = true;
        terminar();
        ensamblador.abandon();
        throw;
    }
}

} // namespace nm
