#include "liquidacion/ReportesNmDulmo.h"

#include "data/DNmDulmo.h"
#include "data/FormaLiquidacion.h"
#include "liquidacion/CursorDataSet.h"
#include "platform/db/AppServer.h"
#include "platform/db/TClientDataSet.h"

#include <optional>

// Resources of a static library must be registered by name, outside any namespace.
static void registrarPlantillas() {
    Q_INIT_RESOURCE(reportes);
}

namespace nm {

const QString ReportesNmDulmo::kPlantillaLiquidacion =
    QStringLiteral(":/nmdulmo/liquidacion/liquidacion.xml");
const QString ReportesNmDulmo::kPlantillaErrores =
    QStringLiteral(":/nmdulmo/liquidacion/errores.xml");

ReportesNmDulmo::ReportesNmDulmo(TDtmNmDulmo& datos, const QString& plantillaLiquidacion,
                                 const QString& plantillaErrores)
    : datos_(datos) {
    registrarPlantillas();
    frxReport3_.loadTemplate(plantillaLiquidacion.isEmpty() ? kPlantillaLiquidacion
                                                            : plantillaLiquidacion);
    frxRptError_.loadTemplate(plantillaErrores.isEmpty() ? kPlantillaErrores : plantillaErrores);

    // "QryEmpleado" in the template is the working set, not the server query of that name.
    frxReport3_.setDataset(QStringLiteral("QryEmpleado"), &cursor(*datos_.CdsLocal));
    frxReport3_.setDataset(QStringLiteral("QryGnEmpre"), &cursor(*datos_.QryGnEmpre));
    frxReport3_.setDataset(QStringLiteral("QryPrenoIngYEgr"), &cursor(*datos_.QryPrenoIngYEgr));
    frxReport3_.setDataset(QStringLiteral("QryDLCesan"), &cursor(*datos_.QryDLCesan));
    frxReport3_.setDataset(QStringLiteral("QryRegLiqu"), &cursor(*datos_.QryRegLiqu));
    frxReport3_.setDataset(QStringLiteral("QrySumCesan"), &cursor(*datos_.QrySumCesan));
    frxReport3_.setValueCallback([this](const QString& name, Variant& value) {
        if (netoEnLetras_ && name == u"gBoNetoEnLetras") {
            value = Variant(static_cast<int32_t>(1));
            return true;
        }
        return datos_.frxReport3GetValue(name, value);
    });
    enlazarScriptLiquidacion(frxReport3_);

    frxRptError_.setDataset(QStringLiteral("CdsErrores"), &cursor(*datos_.CdsErrores));
    frxRptError_.setDataset(QStringLiteral("QryGnEmpre"), &cursor(*datos_.QryGnEmpre));
    frxRptError_.setValueCallback([this](const QString& name, Variant& value) {
        return datos_.frxRptErrorGetValue(name, value);
    });
}

ReportesNmDulmo::~ReportesNmDulmo() = default;

CursorDataSet& ReportesNmDulmo::cursor(TClientDataSet& dataSet) {
    for (const auto& c : cursores_)
        if (&c->dataSet() == &dataSet)
            return *c;
    cursores_.push_back(std::make_unique<CursorDataSet>(dataSet));
    return *cursores_.back();
}

PreparedReport ReportesNmDulmo::prepararLiquidacion() {
    // The run's many small requests read one snapshot of the payroll database.
    std::optional<ReadSnapshot> lectura;
    if (datos_.tieneForma())
        lectura.emplace(datos_.Forma().DCOMCnction().appServer());
    return frxReport3_.prepare();
}

PreparedReport ReportesNmDulmo::prepararLiquidacion(const std::vector<PageSink*>& salidas,
                                                    bool conservarPaginas,
                                                    const ReportEngine::PageProgress& progreso) {
    std::optional<ReadSnapshot> lectura;
    if (datos_.tieneForma())
        lectura.emplace(datos_.Forma().DCOMCnction().appServer());
    return frxReport3_.prepare(salidas, conservarPaginas, progreso);
}

QString ReportesNmDulmo::archivoContrato(const PreparedReport& report, const PreparedPage& page) {
    QString empleado, contrato;
    for (const PrintedObject& o : page.objects) {
        if (o.kind != PrintedObject::Memo)
            continue;
        const QString& expresion = report.str(o.expression);
        if (expresion.compare(u"[QryEmpleado.\"cod_empl\"]", Qt::CaseInsensitive) == 0)
            empleado = o.text.trimmed();
        else if (expresion.compare(u"[QryEmpleado.\"nro_cont\"]", Qt::CaseInsensitive) == 0)
            contrato = o.text.trimmed();
    }
    if (empleado.isEmpty() || contrato.isEmpty())
        return QString();
    return empleado + QLatin1Char('-') + contrato;
}

PreparedReport ReportesNmDulmo::prepararErrores() {
    return frxRptError_.prepare();
}

} // namespace nm
