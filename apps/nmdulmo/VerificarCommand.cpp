// verificar: the check before a run, without a window. It takes report's selection options,
// starts the session, lists the contracts and fills the form's inputs exactly as report does,
// then prints one line per finding (employee, contract, message) on stdout and the count of each
// kind, with what it means, on stderr; with --salida the findings are also written as the error
// report. It only reads. Exit status 0 without findings, 3 with findings, 1 on error, 2 for a bad
// command line.

#include "apps/nmdulmo/Commands.h"
#include "apps/nmdulmo/SesionCli.h"
#include "data/DNmDulmo.h"
#include "data/Verificacion.h"
#include "forms/UNmDulmo.h"
#include "host/Sesion.h"
#include "liquidacion/ReportesNmDulmo.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/report/PdfExporter.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/RtfExporter.h"
#include "platform/report/XlsxExporter.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageSinks.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTextStream>
#include <map>

namespace nm::cli {

namespace {

struct SesionVerificacion {
    StderrMessageSink sink;
    SesionVerificacion() { Application().setMessageSink(&sink); }
    ~SesionVerificacion() {
        TerminarSesion();
        Application().setCommandLine({});
        Application().setMessageSink(nullptr);
    }
};

void escribir(PreparedReport& report, const QString& carpeta, const QStringList& formatos,
              QTextStream& err) {
    for (const QString& f : formatos) {
        const QString ruta = QDir(carpeta).filePath(QStringLiteral("verificacion.") + f);
        if (f == u"pdf")
            PdfExporter::exportTo(report, ruta, {}, {});
        else if (f == u"xlsx")
            XlsxExporter::exportTo(report, ruta, {});
        else if (f == u"rtf")
            RtfExporter::exportTo(report, ruta, {});
        else
            report.save(ruta);
        err << "Escrito: " << ruta << '\n' << Qt::flush;
    }
}

} // namespace

// report's options but those of the run itself (the legal cross-check, progress, statistics).
std::vector<OptionSpec> verificarOptionSpecs() {
    std::vector<OptionSpec> list;
    for (OptionSpec& o : reportOptionSpecs()) {
        const QString& nombre = o.names.first();
        if (nombre == u"auditoria" || nombre == u"silencioso" || nombre == u"estadisticas" ||
            nombre == u"valor-en-letras" || nombre == u"resumen")
            continue;
        if (nombre == u"salida")
            o.description = QStringLiteral("escribe también los hallazgos como reporte de errores "
                                           "(verificacion.*) en CARPETA");
        list.push_back(std::move(o));
    }
    return list;
}

int runVerificar(const Arguments& args) {
    const ReportOptions o = reportOptions(args, false);
    if (!o.out.isEmpty())
        checkOutputFolder(o.out);
    if (o.protocol == u"SQLITE" && !QFileInfo(o.db).isFile())
        throw Exception(QStringLiteral("No existe la base de datos %1").arg(o.db));
    QTextStream out(stdout);
    QTextStream err(stderr);

    SesionVerificacion sesionCli;
    TFrmNmDulmo& forma = iniciarSesion(o);
    TDtmNmDulmo& datos = *datosSesion();
    listarPorConsulta(forma, o);
    const int contratos = datos.QryEmpleado->RecordCount();
    err << "Empleados listados: " << contratos << '\n' << Qt::flush;

    llenarForma(forma, o);

    const std::vector<Hallazgo> hallazgos = forma.Verificar();
    std::map<int, int> porClase;
    for (const Hallazgo& h : hallazgos) {
        out << QString::number(h.codEmpl, 'f', 0) << '\t' << h.nroCont << '\t' << h.mensaje << '\n';
        ++porClase[static_cast<int>(h.clase)];
    }
    out.flush();
    err << "Contratos verificados: " << contratos << ", hallazgos: " << hallazgos.size() << '\n';
    // Each kind found with what it means and what to do.
    for (const auto& [clase, cuantos] : porClase)
        err << "  " << nombreClase(static_cast<ClaseHallazgo>(clase)) << ": " << cuantos << '\n'
            << "      " << explicacionClase(static_cast<ClaseHallazgo>(clase)) << '\n';
    err.flush();

    if (!o.out.isEmpty()) {
        HallazgosAErrores(datos, hallazgos);
        PreparedReport errores = forma.Reportes().prepararErrores();
        escribir(errores, o.out, o.formatos, err);
    }
    return hallazgos.empty() ? kExitOk : kExitFindings;
}

} // namespace nm::cli
