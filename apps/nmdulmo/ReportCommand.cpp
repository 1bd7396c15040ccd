// report: the settlement run without a window. It starts the module's session as the host does,
// chooses the company, lists the employees (the host's condition or query by example), fills the
// request form's inputs and presses Preview; the prepared reports go to files instead of the
// preview. Messages and progress go to stderr; the password comes from NMDULMO_PASSWORD.

#include "apps/nmdulmo/Commands.h"
#include "data/Auditoria.h"
#include "data/DNmDulmo.h"
#include "data/Progreso.h"
#include "forms/UNmDulmo.h"
#include "host/Sesion.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/report/PdfExporter.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/RtfExporter.h"
#include "platform/report/XlsxExporter.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageSinks.h"
#include "reports/ApendiceAuditoria.h"
#include "suite/ConsultaPorEjemplo.h"
#include "suite/TVNDBQbe.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <optional>

namespace nm::cli {

namespace {

struct ReportOptions {
    QString db, protocol = QStringLiteral("SQLITE"), server, user;
    QString empresa, desde, hasta, condicion, reliquidacion, out;
    std::vector<CondicionQbe> qbe;
    bool simulacion = false, sinValorBase = false, sinCuenta = false, auditoria = false;
    QStringList formatos{QStringLiteral("pdf")};
};

QbeOperador operador(const QString& texto) {
    for (QbeOperador op : {QbeOperador::Igual, QbeOperador::Distinto, QbeOperador::Menor,
                           QbeOperador::MenorIgual, QbeOperador::Mayor, QbeOperador::MayorIgual,
                           QbeOperador::Contiene, QbeOperador::EmpiezaPor})
        if (textoOperador(op) == texto.trimmed())
            return op;
    throw EConvertError(QStringLiteral("Operador de consulta desconocido: \"%1\"").arg(texto));
}

ReportOptions parse(const QStringList& args) {
    ReportOptions o;
    auto value = [&](qsizetype& i) {
        if (i + 1 >= args.size())
            throw EConvertError(QStringLiteral("Falta el valor de la opción %1").arg(args[i]));
        return args[++i];
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--db")) {
            o.db = value(i);
        } else if (a == QLatin1String("--protocol")) {
            o.protocol = value(i);
        } else if (a == QLatin1String("--server")) {
            o.server = value(i);
        } else if (a == QLatin1String("--user")) {
            o.user = value(i);
        } else if (a == QLatin1String("--empresa")) {
            o.empresa = value(i);
        } else if (a == QLatin1String("--desde")) {
            o.desde = value(i);
        } else if (a == QLatin1String("--hasta")) {
            o.hasta = value(i);
        } else if (a == QLatin1String("--condicion")) {
            o.condicion = value(i);
        } else if (a == QLatin1String("--qbe")) {
            const QStringList partes = value(i).split(QLatin1Char('|'));
            if (partes.size() != 3)
                throw EConvertError(
                    QStringLiteral("La condición \"%1\" no tiene la forma campo|operador|valor")
                        .arg(args[i]));
            o.qbe.push_back({partes[0].trimmed(), operador(partes[1]), partes[2]});
        } else if (a == QLatin1String("--auditoria")) {
            o.auditoria = true;
        } else if (a == QLatin1String("--simulacion")) {
            o.simulacion = true;
        } else if (a == QLatin1String("--reliquidacion")) {
            o.reliquidacion = value(i);
        } else if (a == QLatin1String("--sin-valor-base")) {
            o.sinValorBase = true;
        } else if (a == QLatin1String("--sin-cuenta")) {
            o.sinCuenta = true;
        } else if (a == QLatin1String("--out")) {
            o.out = value(i);
        } else if (a == QLatin1String("--formatos")) {
            o.formatos = value(i).toLower().split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString& f : o.formatos)
                if (f != u"pdf" && f != u"xlsx" && f != u"rtf" && f != u"json")
                    throw EConvertError(QStringLiteral("Formato desconocido: \"%1\"").arg(f));
        } else {
            throw EConvertError(QStringLiteral("Opción desconocida: %1").arg(a));
        }
    }
    const std::pair<const QString*, const char*> requeridas[] = {{&o.db, "--db"},
                                                                 {&o.empresa, "--empresa"},
                                                                 {&o.desde, "--desde"},
                                                                 {&o.hasta, "--hasta"},
                                                                 {&o.out, "--out"}};
    for (const auto& [campo, nombre] : requeridas)
        if (campo->isEmpty())
            throw EConvertError(QStringLiteral("Falta la opción %1").arg(QLatin1String(nombre)));
    if (!o.condicion.isEmpty() && !o.qbe.empty())
        throw EConvertError(QStringLiteral("--condicion y --qbe no se usan juntas"));
    return o;
}

// The session for one run, closed however the run ends.
struct SesionCorrida {
    StderrMessageSink sink;
    SesionCorrida() { Application().setMessageSink(&sink); }
    ~SesionCorrida() {
        TerminarSesion();
        Application().setCommandLine({});
        Application().setMessageSink(nullptr);
    }
};

// The working set's progress as lines: every 50 contracts and the last.
class ProgresoStderr : public Progreso {
public:
    explicit ProgresoStderr(QTextStream& err) : err_(err) {}
    void Inicializar(int pInMaximo) override {
        maximo_ = pInMaximo;
        hechos_ = 0;
    }
    void Siguiente(const QString&) override {
        ++hechos_;
        if (hechos_ % 50 == 0 || hechos_ == maximo_)
            err_ << "  conjunto de trabajo: " << hechos_ << " de " << maximo_ << '\n' << Qt::flush;
    }
    bool gBoCancel() const override { return false; }
    void Finalizar() override {}

private:
    QTextStream& err_;
    int maximo_ = 0, hechos_ = 0;
};

void exportar(PreparedReport& report, const QString& carpeta, const QString& base,
              const QStringList& formatos, QTextStream& err) {
    for (const QString& f : formatos) {
        const QString ruta = QDir(carpeta).filePath(base + QLatin1Char('.') + f);
        const ExportProgress progreso = [&](int hechas, int total) {
            if (hechas == total || hechas % 50 == 0)
                err << "  " << base << '.' << f << ": página " << hechas << " de " << total << '\n'
                    << Qt::flush;
        };
        if (f == u"pdf")
            PdfExporter::exportTo(report, ruta, {}, progreso);
        else if (f == u"xlsx")
            XlsxExporter::exportTo(report, ruta, progreso);
        else if (f == u"rtf")
            RtfExporter::exportTo(report, ruta, progreso);
        else
            report.save(ruta);
        err << "Escrito: " << ruta << '\n' << Qt::flush;
    }
}

} // namespace

int runReport(const QStringList& args) {
    const ReportOptions o = parse(args);
    QTextStream err(stderr);
    if (!QDir().mkpath(o.out))
        throw Exception(QStringLiteral("No se pudo crear la carpeta %1").arg(o.out));

    SesionCorrida corrida;
    // The host's fourth parameter carries its employee condition.
    Application().setCommandLine(
        {QStringLiteral("nmdulmo"), o.protocol, o.db, o.server, o.condicion});
    ArgumentosSesion sesion;
    sesion.protocolo = o.protocol;
    sesion.alias = o.db;
    sesion.servidor = o.server;
    sesion.usuario = o.user.isEmpty() ? QStringLiteral("ADMIN") : o.user;
    sesion.clave = qEnvironmentVariable("NMDULMO_PASSWORD");
    sesion.empresa = o.empresa;
    IniciarSesion(0, sesion);
    TFrmNmDulmo& forma = *formaSesion();
    TDtmNmDulmo& datos = *datosSesion();
    if (QString::number(Application().Tag()) != o.empresa.trimmed())
        throw Exception(QStringLiteral("La empresa %1 no está disponible").arg(o.empresa));

    if (o.condicion.isEmpty()) {
        forma.VNDBQbe1->setPedirCondiciones(
            [&o](TVNDBQbe&) { return std::optional<std::vector<CondicionQbe>>(o.qbe); });
        forma.VNDBQbe1->Ejecutar();
    }
    err << "Empleados listados: " << datos.QryEmpleado->RecordCount() << '\n' << Qt::flush;
    // As on the form: Preview is only enabled once employees are listed.
    if (!forma.BitBtnAcepta->isEnabled())
        throw Exception(QStringLiteral("No hay empleados para liquidar con esa selección"));

    forma.EdtFecCesan->setText(o.desde);
    forma.EdtFecFinal->setText(o.hasta);
    forma.ChBxMosVaba->setChecked(!o.sinValorBase);
    forma.ChBxMosCuba->setChecked(!o.sinCuenta);
    forma.ChBxRepSimu->setChecked(o.simulacion);
    forma.ChBxRepSimuClick();
    forma.EdtNroReli->setText(o.reliquidacion);
    forma.EdtNroReliExit();

    forma.alCrearProgreso = [&err] { return std::make_unique<ProgresoStderr>(err); };
    int paginas = 0;
    forma.alMostrarReporte = [&](PreparedReport& report, const QString& nombre) {
        const bool liquidacion = nombre == u"frxReport3";
        if (liquidacion) {
            if (o.auditoria) {
                const ResultadoAuditoria auditoria = AuditarLiquidacion(datos);
                ApendiceAuditoria apendice(datos);
                agregarPaginas(report, apendice.preparar(auditoria));
                err << "Verificación legal: " << auditoria.cifras << " cifras del libro, "
                    << auditoria.diferencias.size() << " con diferencias mayores a un peso\n"
                    << Qt::flush;
            }
            paginas = report.pageCount();
            err << "Contratos en el reporte: " << datos.CdsLocal->RecordCount()
                << ", páginas: " << paginas << '\n'
                << Qt::flush;
        } else {
            err << "Errores: " << datos.CdsErrores->RecordCount() << '\n' << Qt::flush;
        }
        exportar(report, o.out,
                 liquidacion ? QStringLiteral("liquidacion") : QStringLiteral("errores"),
                 o.formatos, err);
    };
    forma.BitBtnProceso();
    if (datos.CdsErrores->RecordCount() > 0)
        forma.BtnErroresClick();
    return 0;
}

} // namespace nm::cli
