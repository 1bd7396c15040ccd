// report: the settlement run without a window. It starts the module's session as the host does,
// chooses the company, lists the employees (the host's condition or query by example), fills the
// request form's inputs and presses Preview; the prepared reports go to files instead of the
// preview. Messages and progress go to stderr; the password comes from NMDULMO_PASSWORD.

#include "apps/nmdulmo/Commands.h"
#include "apps/nmdulmo/RunProgress.h"
#include "apps/nmdulmo/RunStats.h"
#include "apps/nmdulmo/SesionCli.h"
#include "data/Auditoria.h"
#include "data/DNmDulmo.h"
#include "data/Progreso.h"
#include "forms/AnticipoAppServer.h"
#include "forms/UNmDulmo.h"
#include "host/Sesion.h"
#include "liquidacion/ApendiceAuditoria.h"
#include "liquidacion/HojaDatos.h"
#include "liquidacion/ReportesNmDulmo.h"
#include "liquidacion/ResumenLiquidacion.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/remote/CountingAppServer.h"
#include "platform/report/JsonReportWriter.h"
#include "platform/report/OutputCommit.h"
#include "platform/report/PdfDocumentSink.h"
#include "platform/report/PdfExporter.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportCursor.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/RtfExporter.h"
#include "platform/report/SplitSink.h"
#include "platform/report/ThreadedSink.h"
#include "platform/report/XlsxExporter.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageSinks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QTextStream>
#include <QThread>

namespace nm::cli {

namespace {

// The form's messages during the run. "Reporte Terminado con Errores" comes while the working
// set is built, long before the reports are written: it is kept for the run's last line, where
// it is said with the count and where the error report went.
class RunMessageSink : public MessageSink {
public:
    explicit RunMessageSink(RunProgress& progress) : progress_(progress) {}
    void showMessage(const QString& text, const QString&) override {
        if (text.startsWith(QStringLiteral("Reporte Terminado con Errores")))
            terminadoConErrores_ = text;
        else
            progress_.always(text);
    }
    void showError(const QString& text, const QString&) override {
        progress_.always(QStringLiteral("Error: ") + text);
    }
    bool askYesNo(const QString& text, const QString&) override {
        progress_.always(text + QStringLiteral(" -> No"));
        return false;
    }
    const QString& terminadoConErrores() const { return terminadoConErrores_; }

private:
    RunProgress& progress_;
    QString terminadoConErrores_;
};

// The session for one run, closed however the run ends.
struct SesionCorrida {
    RunMessageSink sink;
    explicit SesionCorrida(RunProgress& progress) : sink(progress) {
        Application().setMessageSink(&sink);
    }
    ~SesionCorrida() {
        TerminarSesion();
        Application().setCommandLine({});
        Application().setMessageSink(nullptr);
    }
};

QString sizeText(qint64 bytes) {
    QLocale l(QLocale::Spanish, QLocale::Colombia);
    if (bytes >= 1024 * 1024)
        return l.toString(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
    return l.toString(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

// Writes `report` in every format, one progress phase each; returns the files written.
QStringList exportar(PreparedReport& report, const QString& carpeta, const QString& base,
                     const QStringList& formatos, RunProgress& progress) {
    QStringList escritos;
    for (const QString& f : formatos) {
        const QString nombre = base + QLatin1Char('.') + f;
        const QString ruta = QDir(carpeta).filePath(nombre);
        // The prepared report's JSON is written in one go: its time shows, not a count.
        progress.begin(nombre, f == u"json" ? 0 : report.pageCount(), QStringLiteral("páginas"));
        const ExportProgress progreso = [&](int hechas, int) { progress.advance(hechas); };
        if (f == u"pdf")
            PdfExporter::exportTo(report, ruta, {}, progreso);
        else if (f == u"xlsx")
            XlsxExporter::exportTo(report, ruta, progreso);
        else if (f == u"rtf")
            RtfExporter::exportTo(report, ruta, progreso);
        else
            report.save(ruta);
        progress.advance(report.pageCount());
        progress.end(QStringLiteral("%1, %2").arg(ruta, sizeText(OutputCommit::size(ruta))));
        escritos << ruta;
    }
    return escritos;
}

// The settlement's walk over its contracts, as preparation steps: the report's master dataset
// passed through, each record reached counted.
class ContratosPreparados : public ReportCursor {
public:
    ContratosPreparados(ReportEngine& engine, QString link, ReportCursor& inner,
                        RunProgress& progress)
        : engine_(engine), link_(std::move(link)), inner_(inner), progress_(progress) {
        engine_.setDataset(link_, this);
    }
    // The engine outlives the run's progress: it gets its own dataset back.
    ~ContratosPreparados() override { engine_.setDataset(link_, &inner_); }
    ContratosPreparados(const ContratosPreparados&) = delete;
    ContratosPreparados& operator=(const ContratosPreparados&) = delete;
    void first() override {
        inner_.first();
        progress_.setTotal(inner_.recordCount(), QStringLiteral("contratos"));
        progress_.advance(0);
    }
    void next() override {
        inner_.next();
        progress_.advance(inner_.eof() ? inner_.recordCount() : inner_.recordNo());
    }
    bool eof() const override { return inner_.eof(); }
    int recordCount() const override { return inner_.recordCount(); }
    int recordNo() const override { return inner_.recordNo(); }
    bool hasField(const QString& name) const override { return inner_.hasField(name); }
    Variant fieldValue(const QString& name) const override { return inner_.fieldValue(name); }
    QString fieldText(const QString& name) const override { return inner_.fieldText(name); }

private:
    ReportEngine& engine_;
    const QString link_;
    ReportCursor& inner_;
    RunProgress& progress_;
};

// Preparation's progress: the contracts walked (always), and the pages prepared where the
// report engine tells them. The page callback is plugged in here with one line:
//     forma.<callback> = [&progress](int paginas) { progress.pagesPrepared(paginas); };
std::unique_ptr<ReportCursor> conectarProgresoPreparacion(TFrmNmDulmo& forma,
                                                          RunProgress& progress) {
    ReportEngine& engine = forma.Reportes().frxReport3();
    const QString maestro = QStringLiteral("QryEmpleado");
    ReportCursor* contratos = engine.dataset(maestro);
    if (contratos == nullptr)
        return nullptr;
    return std::make_unique<ContratosPreparados>(engine, maestro, *contratos, progress);
}

// A sink whose finish waits for the command: pages may follow the settlement's (the legal
// cross-check's appendix) before the files are put in place.
class Retenida final : public PageSink {
public:
    explicit Retenida(PageSink& destino) : destino_(destino) {}
    void begin(const PreparedReport& r) override { destino_.begin(r); }
    void addPage(const PreparedReport& r, const PreparedPage& p, int i) override {
        destino_.addPage(r, p, i);
    }
    void addSharedPage(const PreparedReport& r, const std::shared_ptr<const PreparedPage>& p,
                       int i) override {
        destino_.addSharedPage(r, p, i);
    }
    void finish(const PreparedReport&) override {}
    void abandon() noexcept override { destino_.abandon(); }

private:
    PageSink& destino_;
};

// The settlement's exports, each written as the pages are prepared.
// Each export on a thread of its own while the pages are prepared.
struct SalidasLiquidacion {
    std::vector<std::unique_ptr<PageSink>> archivos;
    std::vector<std::unique_ptr<PageSink>> sinks; // the files' threads
    std::vector<std::unique_ptr<Retenida>> retenidas;
    PageSink* hiloSeparados = nullptr;
    QStringList rutas;
    SplitSink* separados = nullptr;
    int formatosSeparados = 0;
    QString carpetaSeparados;
    ResumenLiquidacion* resumen = nullptr;

    SalidasLiquidacion(const ReportOptions& o, ResumenLiquidacion::Errores errores) {
        for (const QString& f : o.formatos) {
            const QString ruta = QDir(o.out).filePath(QStringLiteral("liquidacion.") + f);
            if (f == u"pdf")
                archivos.push_back(std::make_unique<PdfDocumentSink>(ruta, o.hilos));
            else if (f == u"json")
                archivos.push_back(std::make_unique<JsonReportSink>(ruta));
            else if (f == u"xlsx")
                archivos.push_back(std::make_unique<XlsxExporter>(ruta, hojaDatosLiquidacion()));
            else
                archivos.push_back(std::make_unique<RtfExporter>(ruta));
            rutas << ruta;
        }
        if (o.resumen) {
            rutas << QDir(o.out).filePath(QStringLiteral("resumen.csv"));
            archivos.push_back(
                std::make_unique<ResumenLiquidacion>(rutas.back(), std::move(errores)));
            resumen = static_cast<ResumenLiquidacion*>(archivos.back().get());
        }
        if (!o.separar.isEmpty()) {
            // One file per contract in each of the formats asked for that has pages.
            std::vector<SplitSink::Format> formatos;
            for (const QString& f : o.formatos)
                if (f == u"pdf" || f == u"rtf" || f == u"xlsx")
                    formatos.push_back(SplitSink::format(f));
            if (formatos.empty()) // as before: a PDF when none of them was asked for
                formatos.push_back(SplitSink::format(QStringLiteral("pdf")));
            formatosSeparados = int(formatos.size());
            // A few writers, each on a core of its own: thousands of small files.
            const int hilos = std::clamp(QThread::idealThreadCount() / 2, 1, 6);
            auto split = std::make_unique<SplitSink>(o.separar, &ReportesNmDulmo::archivoContrato,
                                                     std::move(formatos), hilos);
            separados = split.get();
            carpetaSeparados = o.separar;
            archivos.push_back(std::move(split));
        }
        for (const auto& a : archivos) {
            sinks.push_back(std::make_unique<ThreadedSink>(*a));
            if (a.get() == separados)
                hiloSeparados = sinks.back().get();
            retenidas.push_back(std::make_unique<Retenida>(*sinks.back()));
        }
    }
    std::vector<PageSink*> punteros() const {
        std::vector<PageSink*> p;
        for (const auto& s : retenidas)
            p.push_back(s.get());
        return p;
    }
    // Pages after the settlement's, from another report: into every export but the one file
    // per contract.
    void agregar(PreparedReport& report, const PreparedReport& otro, int& paginas) {
        for (OutlineEntry e : otro.outline) {
            e.page += paginas;
            report.outline.push_back(e);
        }
        for (const PreparedPage& pagina : otro.pages) {
            const PreparedPage p = trasladarPagina(report, otro, pagina);
            for (const auto& s : sinks)
                if (s.get() != hiloSeparados)
                    s->addPage(report, p, paginas);
            ++paginas;
        }
    }
    // Puts every file in place, one phase each: the pages were written while they were
    // prepared, what is left is the file's end (and, for a collected export, all of it).
    void terminar(const PreparedReport& report, RunProgress& progress) {
        try {
            for (size_t i = 0; i < sinks.size(); ++i) {
                const bool separado = sinks[i].get() == hiloSeparados;
                const QString ruta = separado ? QString() : rutas[qsizetype(i)];
                progress.beginClosing(separado ? QStringLiteral("Archivos por contrato")
                                               : QFileInfo(ruta).fileName());
                sinks[i]->finish(report);
                progress.end(separado ? QStringLiteral("%1 archivos en %2")
                                            .arg(QLocale(QLocale::Spanish, QLocale::Colombia)
                                                     .toString(separados->filesWritten() *
                                                               formatosSeparados),
                                                 carpetaSeparados)
                                      : QStringLiteral("escrito durante la preparación; %1, %2")
                                            .arg(ruta, sizeText(OutputCommit::size(ruta))));
            }
        } catch (...) {
            abandonar();
            throw;
        }
    }
    void abandonar() noexcept {
        for (const auto& s : sinks)
            s->abandon();
    }
};

// Arguments that cannot run are refused before any database work: the options (usage errors),
// the output folder, and a SQLite file that is not there (opening it would create it empty).
void comprobarAntesDeEmpezar(const ReportOptions& o) {
    checkOutputFolder(o.out);
    if (!o.separar.isEmpty())
        checkOutputFolder(o.separar);
    if (o.protocol == u"SQLITE") {
        const QFileInfo info(o.db);
        if (!info.exists())
            throw Exception(QStringLiteral("No existe la base de datos %1").arg(o.db));
        if (!info.isFile())
            throw Exception(QStringLiteral("La base de datos %1 no es un archivo").arg(o.db));
    }
    // A folder where a report goes would only be found once everything was computed.
    for (const QString& f : o.formatos)
        for (const QString& base : {QStringLiteral("liquidacion"), QStringLiteral("errores")})
            if (const QString m = OutputCommit::checkTarget(
                    QDir(o.out).absoluteFilePath(base + QLatin1Char('.') + f));
                !m.isEmpty())
                throw Exception(m);
}

} // namespace

namespace {

// Session, company and listing, as the form goes through them before Preview is pressed.
TFrmNmDulmo& abrirYListar(const ReportOptions& o, RunProgress& progress, RunStats& stats) {
    // With a host condition the session lists the employees as it starts.
    if (o.condicion.isEmpty())
        progress.begin(QStringLiteral("Sesión"));
    else
        progress.begin(QStringLiteral("Sesión y listado"), 0, QStringLiteral("empleados"));
    TFrmNmDulmo& forma = iniciarSesion(o);
    if (o.condicion.isEmpty()) {
        progress.begin(QStringLiteral("Listado"), 0, QStringLiteral("empleados"));
        listarPorConsulta(forma, o);
    }
    stats.listed = datosSesion()->QryEmpleado->RecordCount();
    progress.advance(stats.listed);
    progress.end();
    // As on the form: Preview is only enabled once employees are listed.
    if (!forma.BitBtnAcepta->isEnabled())
        throw Exception(QStringLiteral("No hay empleados para liquidar con esa selección"));
    return forma;
}

QString paginasTexto(int n) {
    return QLocale(QLocale::Spanish, QLocale::Colombia).toString(n) +
           (n == 1 ? QStringLiteral(" página") : QStringLiteral(" páginas"));
}

// What the run does with each report the form hands over instead of previewing it.
class EntregaReportes {
public:
    EntregaReportes(const ReportOptions& o, TDtmNmDulmo& datos, RunProgress& progress,
                    RunStats& stats)
        : o_(o), datos_(datos), progress_(progress), stats_(stats),
          salidas_(o, [&datos] { return erroresPorEmpleado(*datos.CdsErrores); }) {}

    // The settlement's pages go to every export while they are prepared.
    TFrmNmDulmo::SalidasReporte salidasLiquidacion() {
        // The command line shows no list of employees: once the working set holds the
        // contracts, the listing's rows go (about 30 MB at 100,000 contracts).
        datos_.QryEmpleado->Close();
        return {salidas_.punteros(), [this](const PreparedReport&, int n) {
                    paginas_ = n;
                    return true;
                }};
    }

    // The settlement: its pages are written already; the legal cross-check's appendix may
    // follow, then each file's end.
    void liquidacion(PreparedReport& report) {
        progress_.end(paginasTexto(paginas_));
        try {
            if (o_.auditoria)
                agregarAuditoria(report);
        } catch (...) {
            salidas_.abandonar();
            throw;
        }
        salidas_.terminar(report, progress_);
        stats_.contracts = datos_.CdsLocal->RecordCount();
        stats_.pages = paginas_;
    }

    // The error list, written whole in every format.
    void errores(PreparedReport& report) {
        progress_.end(paginasTexto(report.pageCount()));
        stats_.errorPages = report.pageCount();
        archivosErrores_ =
            exportar(report, o_.out, QStringLiteral("errores"), o_.formatos, progress_);
    }

    const QStringList& archivosErrores() const { return archivosErrores_; }
    const ResumenLiquidacion* resumen() const { return salidas_.resumen; }

private:
    void agregarAuditoria(PreparedReport& report) {
        progress_.begin(QStringLiteral("Verificación legal"));
        const ResultadoAuditoria auditoria = AuditarLiquidacion(datos_);
        ApendiceAuditoria apendice(datos_);
        salidas_.agregar(report, apendice.preparar(auditoria), paginas_);
        progress_.end();
        progress_.always(QStringLiteral("Verificación legal: %1 cifras del libro, %2 con "
                                        "diferencias mayores a la tolerancia del libro")
                             .arg(auditoria.cifras)
                             .arg(auditoria.diferencias.size()));
    }

    const ReportOptions& o_;
    TDtmNmDulmo& datos_;
    RunProgress& progress_;
    RunStats& stats_;
    SalidasLiquidacion salidas_;
    int paginas_ = 0;
    QStringList archivosErrores_;
};

// The figures --estadisticas prints: the phases, the requests and the lookups asked ahead.
void completarEstadisticas(RunStats& stats, const RunProgress& progress,
                           const RequestCounter& peticiones, qint64 nanosegundos) {
    stats.phases = progress.phases();
    stats.total = peticiones.total();
    stats.requests = peticiones.byKind();
    const AciertosAnticipo anticipo = aciertosAnticipo();
    stats.ahead = anticipo.anticipadas;
    stats.aheadUsed = anticipo.usadas;
    stats.aheadHits = anticipo.aciertos;
    stats.aheadMisses = anticipo.fallos;
    stats.nanoseconds = nanosegundos;
}

// The last line says how the run ended, also when silent.
void decirFin(const ReportOptions& o, const RunStats& stats, const QString& terminadoConErrores,
              const QStringList& archivosErrores, RunProgress& progress) {
    const QLocale l(QLocale::Spanish, QLocale::Colombia);
    if (stats.errorRows > 0) {
        const QString aviso =
            terminadoConErrores.isEmpty()
                ? QStringLiteral("Reporte Terminado con Errores. Por Favor Verifique")
                : terminadoConErrores;
        progress.always(
            QStringLiteral("%1: %2 %3; el reporte de errores está en %4")
                .arg(aviso, l.toString(stats.errorRows),
                     stats.errorRows == 1 ? QStringLiteral("error") : QStringLiteral("errores"),
                     archivosErrores.join(QStringLiteral(", "))));
        return;
    }
    const QString liquidacion =
        QDir(o.out).filePath(QStringLiteral("liquidacion.") + o.formatos.first());
    progress.always(QStringLiteral("Reporte terminado: %1 contratos, %2 páginas en %3")
                        .arg(l.toString(stats.contracts), l.toString(stats.pages), liquidacion));
}

} // namespace

int runReport(const Arguments& args) {
    QElapsedTimer corridaTimer;
    corridaTimer.start();
    const ReportOptions o = reportOptions(args);
    comprobarAntesDeEmpezar(o);
    // Every file of the run is put in place at its end, all of them or none.
    OutputCommit entrega;

    auto peticiones = std::make_shared<RequestCounter>();
    if (o.estadisticas)
        countAppServerRequests(peticiones);
    RunProgress progress(RunProgress::modeFor(o.silencioso));
    SesionCorrida corrida(progress);
    RunStats stats;

    TFrmNmDulmo& forma = abrirYListar(o, progress, stats);
    TDtmNmDulmo& datos = *datosSesion();
    llenarForma(forma, o);
    forma.ValorEnLetras1->setChecked(o.valorEnLetras);

    // The run's phases as the form goes through them: the concept lines, the working set
    // (the data module's progress), the preparation (until the report is handed over), then
    // each export.
    forma.alCrearProgreso = [&progress] {
        return progress.workingSet(QStringLiteral("Preparación"));
    };
    const std::unique_ptr<ReportCursor> contratosPreparados =
        conectarProgresoPreparacion(forma, progress);
    EntregaReportes reportes(o, datos, progress, stats);
    forma.alPrepararLiquidacion = [&reportes] { return reportes.salidasLiquidacion(); };
    // frxReport3 is the settlement; the form's other report is the error list.
    forma.alMostrarReporte = [&reportes](PreparedReport& report, const QString& nombre) {
        if (nombre == u"frxReport3")
            reportes.liquidacion(report);
        else
            reportes.errores(report);
    };
    progress.begin(QStringLiteral("Conceptos"));
    forma.BitBtnProceso();
    stats.errorRows = datos.CdsErrores->RecordCount();
    if (stats.errorRows > 0) {
        progress.begin(QStringLiteral("Reporte de errores"));
        forma.BtnErroresClick();
    }
    progress.end();
    entrega.commit();

    completarEstadisticas(stats, progress, *peticiones, corridaTimer.nsecsElapsed());
    if (o.estadisticas)
        QTextStream(stdout) << statsText(stats) << Qt::flush;
    if (reportes.resumen())
        QTextStream(stdout) << reportes.resumen()->textoTotales() << '\n' << Qt::flush;
    decirFin(o, stats, corrida.sink.terminadoConErrores(), reportes.archivosErrores(), progress);
    return kExitOk;
}

} // namespace nm::cli
