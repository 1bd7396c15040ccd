/*
 * Prepares one slice of a settlement run on a worker thread, without any window. Impl holds a
 * connection, data module and report engine of its own, and joins the read snapshot named in the
 * context before it opens its company queries. For each Tramo, cargar fills CdsLocal with the
 * contracts and serves their concept lines from memory; the report then walks CdsLocal while
 * Recolector takes out the finished pages. What comes back is a TramoHecho with pages, error rows
 * or the exception. The context and the Tramo are held by reference or pointer, so both must
 * outlive their use here.
 */
#include "forms/TrabajadorCorrida.h"

#include "data/DNmDulmo.h"
#include "data/FormaLiquidacion.h"
#include "forms/AnticipoAppServer.h"
#include "forms/AnticipoTramo.h"
#include "liquidacion/ReportesNmDulmo.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/TFields.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/report/ReportCursor.h"
#include "platform/ui/Application.h"
#include "util/AbrirQuery.h"

#include <QString>
#include <optional>

namespace nm {

namespace {

// Progress that shows nothing. It never reports a cancellation: a worker is stopped through the
// callback that preparar hands to the report.
class ProgresoMudo final : public Progreso {
public:
    void Inicializar(int) override {}
    void Siguiente(const QString&) override {}
    bool gBoCancel() const override { return false; }
    void Finalizar() override {}
};

// The request form as a worker's data module sees it: the options of the run, and a connection
// of the worker's own.
class FormaTrabajador final : public FormaLiquidacion {
public:
    // Keeps a reference to the context, not a copy. The general query starts on the worker's own
    // connection and moves if usarServidor is called later.
    explicit FormaTrabajador(const ContextoCorrida& c) : c_(c) {
        conexion_.setParams(c.conexion);
        general_.SetProviderName(QStringLiteral("DtsPGeneral"));
        general_.SetRemoteServer(&conexion_);
    }
    // What the data module's requests go through from now on (before it is bound).
    void usarServidor(RemoteServer& servidor) {
        servidor_ = &servidor;
        general_.SetRemoteServer(&servidor);
    }
    RemoteServer& DCOMCnction() override { return *servidor_; }
    SDCOMConnection& conexion() { return conexion_; }
    TClientDataSet& QryGeneral() override { return general_; }
    int empresaItemIndex() const override { return c_.empresaIndice; }
    QString empresaCodigo() const override { return c_.empresaCodigo; }
    int qbeTag() const override { return c_.qbeTag; }
    void setTotalEmpleados(const QString&) override {}
    void setAceptaEnabled(bool) override {}
    // No button exists here, so a plain flag takes its place; cargar lowers it for each slice and
    // preparar copies it into conErrores.
    bool erroresEnabled() const override { return errores; }
    void setErroresEnabled(bool enabled) override { errores = enabled; }
    bool mostrarCuentaBancaria() const override { return c_.cuentaBancaria; }
    bool gBoMosVaba() const override { return c_.mostrarBase; }
    QString CodiUsua() const override { return c_.usuario; }
    std::unique_ptr<Progreso> crearProgreso() override { return std::make_unique<ProgresoMudo>(); }

    bool errores = false;

private:
    const ContextoCorrida& c_;
    SDCOMConnection conexion_;
    RemoteServer* servidor_ = &conexion_;
    TClientDataSet general_{QStringLiteral("QryGeneral")};
};

// Asking ahead pays where every request is a round trip to a server: PostgreSQL's batch is one.
// SQLite answers in-process, and ODBC's batch is one request after another.
// NMDULMO_ANTICIPO=1 or 0 forces the choice, for the benchmarks.
bool conAnticipo(SDCOMConnection& conexion) {
    // Unset and empty both leave the choice to the driver. Only the exact text "0" forces it off:
    // "1" does force it on, but so would "no".
    const QByteArray forzado = qgetenv("NMDULMO_ANTICIPO");
    if (!forzado.isEmpty())
        return forzado != "0";
    return conexion.driverName() == QLatin1String("POSTGRES");
}

// The concept lines of the contracts at hand, answered from memory: the run read them once for
// the whole working set. The worker's concept query opens on it.
class LineasDelTramo final : public RemoteServer, public AppServer {
public:
    explicit LineasDelTramo(const std::vector<ColumnDesc>& columnas) : columnas_(columnas) {}
    AppServer& appServer() override { return *this; }
    DataPacket getRecords(const QString&, const QString&, const std::vector<BoundParam>&,
                          const std::vector<ColumnDesc>&) override {
        // The statement and its parameters are ignored; the answer is whatever filas points at.
        // With filas null the packet still carries the columns, so the query opens with its fields
        // and no rows.
        DataPacket p;
        p.columns = columnas_;
        if (filas != nullptr)
            p.rows = *filas;
        return p;
    }
    void streamRecords(const QString&, const QString&, const std::vector<BoundParam>&,
                       const std::vector<ColumnDesc>&, RecordSink& sink) override {
        sink.columns(columnas_);
        if (filas != nullptr)
            for (const auto& fila : *filas)
                sink.row(fila);
    }
    Variant invoke(const QString& method, std::vector<Variant>&) override {
        throw EDatabaseError(
            QStringLiteral("Las líneas de conceptos no responden \"%1\"").arg(method));
    }

    // Not owned: cargar points it at the lines of the current Tramo before it reopens the query.
    const std::vector<std::vector<Variant>>* filas = nullptr;

private:
    const std::vector<ColumnDesc>& columnas_;
};

// The working set's walk, its records numbered as in the whole run.
class RegistrosDelTramo final : public ReportCursor {
public:
    explicit RegistrosDelTramo(ReportCursor& interno) : interno_(interno) {}
    void first() override { interno_.first(); }
    void next() override { interno_.next(); }
    bool eof() const override { return interno_.eof(); }
    int recordCount() const override { return interno_.recordCount(); }
    // With primero at 40, the record the inner cursor numbers 3 is reported as 43. recordCount is
    // not shifted and stays that of the slice.
    int recordNo() const override { return interno_.recordNo() + primero; }
    bool hasField(const QString& name) const override { return interno_.hasField(name); }
    Variant fieldValue(const QString& name) const override { return interno_.fieldValue(name); }
    QString fieldText(const QString& name) const override { return interno_.fieldText(name); }

    int primero = 0;

private:
    ReportCursor& interno_;
};

// Takes every page out of the worker's report as it is finished, with the outline entries that
// point at it.
class Recolector final : public PageSink {
public:
    explicit Recolector(std::vector<DetachedPage>& paginas) : paginas_(paginas) {}
    void begin(const PreparedReport&) override {}
    void addPage(const PreparedReport& report, const PreparedPage& page, int) override {
        DetachedPage d = detachPage(report, page);
        // entradas_ survives from page to page, so each entry is taken once. If the outline holds
        // 2 entries after the first page and 5 after the second, the second page receives entries
        // 2, 3 and 4. The count starts at zero, hence a new Recolector for each preparation.
        for (; entradas_ < report.outline.size(); ++entradas_)
            d.outline.push_back(report.outline[entradas_]);
        paginas_.push_back(std::move(d));
    }
    void finish(const PreparedReport&) override {}
    void abandon() noexcept override {}

private:
    std::vector<DetachedPage>& paginas_;
    size_t entradas_ = 0;
};

} // namespace

// The order of the members matters, since C++ builds them in it and destroys them in reverse. The
// connection inside forma must exist before anticipo, and anticipo before datos, whose initialiser
// calls elegirServidor through the comma operator. At the end the data module and the snapshot go
// before the connection they use.
struct TrabajadorCorrida::Impl {
    const ContextoCorrida& c;
    FormaTrabajador forma;
    LineasDelTramo lineas;
    std::optional<ReadSnapshot> lectura;
    std::optional<AnticipoAppServer> anticipo;
    TDtmNmDulmo datos;
    std::optional<AnticipoTramo> prediccion;
    ReportesNmDulmo reportes;
    std::optional<RegistrosDelTramo> registros;

    explicit Impl(const ContextoCorrida& contexto)
        : c(contexto), forma(contexto), lineas(contexto.columnasLineas),
          anticipo(std::in_place, forma.conexion()), datos((elegirServidor(), &forma)),
          reportes(datos) {
        // The connection opens first because joining the snapshot needs its server. The company
        // queries come after the join, so that they read the same state of the database as the
        // request form.
        forma.conexion().open();
        lectura.emplace(forma.conexion().appServer(), c.instantanea);

        datos.Corrida = c.corrida;
        datos.gSmNroReli = c.nroReli;
        datos.registrosCorrida = c.registros;
        datos.QryEmpleado->SetCommandText(c.sqlEmpleado);
        datos.QryRegLiqu->SQL().setText(c.sqlRegLiqu);
        // From here on the concept query never reaches the database. Its command text is only a
        // label, as LineasDelTramo does not look at it.
        datos.QryPrenoIngYEgr->SetRemoteServer(&lineas);
        datos.QryPrenoIngYEgr->SetCommandText(QStringLiteral("lineas del tramo"));

        // The company's queries, as choosing the company and starting the run open them.
        const Variant empresa(static_cast<int32_t>(Application().Tag()));
        AbrirQuery(*datos.QryGnEmpre, {empresa});
        AbrirQuery(*datos.QryNmParco, {empresa});
        AbrirQuery(*datos.QryEmpresa, {empresa});

        reportes.setNetoEnLetras(c.netoEnLetras);
        ReportEngine& engine = reportes.frxReport3();
        engine.setTemplate(c.plantilla);
        engine.setFixedClock(c.ahora);
        // The engine's own dataset must be fetched before the wrapper is registered under the same
        // name; the wrapper goes on forwarding to it.
        registros.emplace(*engine.dataset(QStringLiteral("QryEmpleado")));
        engine.setDataset(QStringLiteral("QryEmpleado"), &*registros);
        if (anticipo)
            prediccion.emplace(c, datos);
    }

    ~Impl() {
        if (anticipo)
            sumarAciertosAnticipo(anticipo->aciertos());
    }

    // Before the data module binds its queries to the form's server.
    void elegirServidor() {
        if (conAnticipo(forma.conexion()))
            forma.usarServidor(*anticipo);
        else
            anticipo.reset();
    }

    void cargar(const Tramo& t) {
        // The lines must be in place before the query is reopened, because it is on opening that
        // it asks LineasDelTramo for rows.
        lineas.filas = &t.lineas;
        datos.QryPrenoIngYEgr->Close();
        datos.QryPrenoIngYEgr->Open();

        TClientDataSet& local = *datos.CdsLocal;
        local.EmptyDataSet();
        TFields& campos = local.Fields();
        for (const auto& contrato : t.contratos) {
            local.Append();
            // Values go to fields by position, up to the shorter of the two lists: with 30 fields
            // and 28 values, the last two keep what Append gave them.
            for (int i = 0; i < local.FieldCount() && i < int(contrato.size()); ++i)
                campos[i].SetValue(contrato[size_t(i)]);
            local.Post();
        }
        datos.CdsErrores->EmptyDataSet();
        forma.errores = false;
        local.Close();
        local.Open();
        local.First();
        registros->primero = t.primerRegistro;
        // Repeated for every slice, since the number of employees printed earlier changes with it.
        enlazarScriptLiquidacion(reportes.frxReport3(), t.gruposAntes);
    }
};

TrabajadorCorrida::TrabajadorCorrida(const ContextoCorrida& contexto)
    : d(std::make_unique<Impl>(contexto)) {}

TrabajadorCorrida::~TrabajadorCorrida() = default;

// Nothing thrown in the body leaves the thread this way: the exception travels in fallo for the
// caller to look at. One worker can prepare several slices in turn, because cargar resets the data
// of the previous one.
std::unique_ptr<TramoHecho> TrabajadorCorrida::preparar(const Tramo& tramo,
                                                        const std::atomic<bool>& cancelar) {
    auto hecho = std::make_unique<TramoHecho>();
    try {
        d->cargar(tramo);
        // prediccion is only created when anticipo was kept, so testing the first also covers the
        // use of the second.
        if (d->prediccion)
            d->prediccion->anticipar(tramo, *d->anticipo);
        Recolector recolector(hecho->paginas);
        d->reportes.prepararLiquidacion(
            {&recolector}, false,
            [&cancelar](const PreparedReport&, int) { return !cancelar.load(); });
        TClientDataSet& errores = *d->datos.CdsErrores;
        const TField& codigo = errores.FieldByName(QStringLiteral("COD_EMPL"));
        const TField& mensaje = errores.FieldByName(QStringLiteral("MSG_ERRO"));
        for (errores.First(); !errores.Eof(); errores.Next())
            hecho->errores.emplace_back(codigo.AsFloat(), mensaje.AsString());
        hecho->conErrores = d->forma.errores;
    } catch (...) {
        // Pages finished before the failure are dropped, so a failed slice never passes for a
        // shorter one.
        hecho->paginas.clear();
        hecho->fallo = std::current_exception();
    }
    return hecho;
}

} // namespace nm
