// The report run of the request form: Preview, Print and their menu items, the Errors button.
// The host and the command line both come through here; only where the prepared report goes
// differs (alMostrarReporte).

#include "data/DNmDulmo.h"
#include "data/VariablesCorrida.h"
#include "forms/ConceptosEnPartes.h"
#include "forms/CorridaParalela.h"
#include "forms/UNmDulmo.h"
#include "forms/Uprogres.h"
#include "liquidacion/ReportesNmDulmo.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/report/preview/PreviewDialog.h"
#include "platform/ui/Application.h"
#include "platform/ui/BusyCursor.h"
#include "util/AbrirQuery.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <limits>
#include <optional>

namespace nm {

ReportesNmDulmo& TFrmNmDulmo::Reportes() {
    if (!reportes_)
        reportes_ = std::make_unique<ReportesNmDulmo>(datos_);
    return *reportes_;
}

void TFrmNmDulmo::mostrarReporte(PreparedReport& report, const QString& nombre) {
    if (alMostrarReporte) {
        alMostrarReporte(report, nombre);
        return;
    }
    // Export proposes "liquidacion-<empresa>-<aaaammdd>" (the run's final date), so the
    // files of two companies or two runs do not take each other's name.
    const QString nombreArchivo =
        QStringLiteral("%1-%2-%3")
            .arg(nombre == u"frxReport3" ? QStringLiteral("liquidacion")
                                         : QStringLiteral("errores"))
            .arg(Application().Tag())
            .arg(toQDate(datos_.Corrida.gDtFecFinal).toString(QStringLiteral("yyyyMMdd")));
    PreviewDialog::showModal(std::move(report), this, nombreArchivo);
}

void TFrmNmDulmo::BitBtnProceso() {
    if (alProcesar) {
        alProcesar(*this);
        return;
    }
    // A second press while the working set is built would rebuild it under the first run.
    if (enCorrida_)
        return;
    enCorrida_ = true;
    struct Fin {
        bool& bandera;
        ~Fin() { bandera = false; }
    } fin{enCorrida_};

    BtnErrores->setEnabled(false);
    prepararCorrida();
    consultarConceptos(datos_, DCOMCnction(), hilos());
    datos_.CopiarEmpleadosTemporal();

    if (BtnErrores->isEnabled() && datos_.CdsErrores->RecordCount() > 0)
        ShowMessage(QStringLiteral("Reporte Terminado con Errores. Por Favor Verifique"));

    datos_.CdsLocal->Close();
    datos_.CdsLocal->Open();
    datos_.CdsLocal->First();
    if (alPrepararLiquidacion) {
        const SalidasReporte salidas = alPrepararLiquidacion();
        PreparedReport liquidacion =
            prepararLiquidacionEnHilos(datos_, *this, DCOMCnction(), Reportes(), salidas.salidas,
                                       false, salidas.progreso, hilos());
        mostrarReporte(liquidacion, QStringLiteral("frxReport3"));
        return;
    }

    // The preview needs every page; the progress window counts them while they are prepared.
    std::unique_ptr<Progreso> progreso = crearProgreso();
    const int contratos = datos_.CdsLocal->RecordCount();
    progreso->Inicializar(contratos);
    auto* ventana = dynamic_cast<TFrmProgress*>(progreso.get());
    if (ventana)
        ventana->Titulo(QStringLiteral("Preparando el reporte ..."));
    std::optional<PreparedReport> liquidacion;
    size_t grupos = 0;
    try {
        const BusyCursor espera;
        liquidacion = prepararLiquidacionEnHilos(
            datos_, *this, DCOMCnction(), Reportes(), {}, true,
            [&](const PreparedReport& report, int paginas) {
                const QString texto = QStringLiteral("Páginas preparadas: %1").arg(paginas);
                // One step of the bar per contract begun; the page count on every page.
                if (grupos == report.outline.size() && ventana)
                    ventana->Estado(texto);
                while (grupos < report.outline.size()) {
                    ++grupos;
                    progreso->Siguiente(texto);
                }
                return !progreso->gBoCancel();
            },
            hilos());
    } catch (const ReportCancelled&) {
        progreso->Finalizar();
        return;
    } catch (...) {
        progreso->Finalizar();
        throw;
    }
    progreso->Finalizar();
    mostrarReporte(*liquidacion, QStringLiteral("frxReport3"));
}

int TFrmNmDulmo::hilos() const {
    return hilosCorrida > 0 ? hilosCorrida : hilosPorDefecto();
}

void TFrmNmDulmo::prepararCorrida() {
    const Variant empresa(static_cast<int32_t>(Application().Tag()));
    TClientDataSet& empleado = *datos_.QryEmpleado;

    FgBoMosVaba = ChBxMosVaba->isChecked();
    datos_.Corrida.gDtFecInicial = StrToDate(EdtFecCesan->text());
    datos_.Corrida.gDtFecFinal = StrToDate(EdtFecFinal->text());

    datos_.Corrida.gStTipNomi =
        QLatin1Char('\'') + QString(datos_.Corrida.gChTipCesa) + QLatin1Char('\'');

    if (datos_.Corrida.gBoRepSimu)
        AbrirQuery(*datos_.QryFecReti,
                   {empresa, Variant(empleado.FieldByName(QStringLiteral("cod_empl")).AsFloat()),
                    Variant(empleado.FieldByName(QStringLiteral("nro_cont")).AsString())});
    AbrirQuery(*datos_.QryEmpresa, {empresa});
    datos_.CalcularFechasPeriodo(
        static_cast<int16_t>(empleado.FieldByName(QStringLiteral("cod_pare")).AsInteger()),
        datos_.Corrida.gDtFecIniPeri, datos_.Corrida.gDtFecFinPeri);

    const QString reliquidacion = EdtNroReli->text().trimmed();
    if (reliquidacion.isEmpty()) {
        datos_.gSmNroReli = -1;
    } else {
        int32_t numero = 0;
        // A number the 16-bit variable cannot hold is as invalid as a text that is no number.
        if (!TryStrToInt(reliquidacion, numero) || numero < std::numeric_limits<int16_t>::min() ||
            numero > std::numeric_limits<int16_t>::max())
            throw Exception(QStringLiteral("Número de Reliquidación No Válido"));
        datos_.gSmNroReli = static_cast<int16_t>(numero);
    }
}

std::vector<Hallazgo> TFrmNmDulmo::Verificar() {
    const TClientDataSet& empleados = *datos_.QryEmpleado;
    if (!empleados.Active() || empleados.RecordCount() == 0)
        throw Exception(QStringLiteral("No hay empleados listados para verificar"));
    prepararCorrida();
    return VerificarDatos(datos_);
}

// The findings take the place of the last run's error rows and are shown in the error report;
// the Errors button, which stands for that run's rows, goes off with them.
void TFrmNmDulmo::VerificarDatos1Click() {
    const std::vector<Hallazgo> hallazgos = Verificar();
    HallazgosAErrores(datos_, hallazgos);
    BtnErrores->setEnabled(false);
    if (hallazgos.empty()) {
        ShowMessage(QStringLiteral("Verificación terminada: ningún contrato con problemas"));
        return;
    }
    PreparedReport errores = Reportes().prepararErrores();
    mostrarReporte(errores, QStringLiteral("frxRptError"));
}

void TFrmNmDulmo::BtnErroresClick() {
    if (alVerErrores) {
        alVerErrores(*this);
        return;
    }
    PreparedReport errores = Reportes().prepararErrores();
    mostrarReporte(errores, QStringLiteral("frxRptError"));
}

} // namespace nm
