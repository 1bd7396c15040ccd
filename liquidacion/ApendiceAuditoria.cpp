#include "liquidacion/ApendiceAuditoria.h"

#include "platform/report/DetachedPage.h"

#include "data/DNmDulmo.h"
#include "data/FormaLiquidacion.h"
#include "liquidacion/CursorDataSet.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"

static void registrarPlantillaAuditoria() {
    Q_INIT_RESOURCE(reportes);
}

namespace nm {

const QString ApendiceAuditoria::kPlantilla = QStringLiteral(":/nmdulmo/liquidacion/auditoria.xml");

ApendiceAuditoria::ApendiceAuditoria(TDtmNmDulmo& datos)
    : filas_(std::make_unique<TClientDataSet>(QStringLiteral("CdsAuditoria"))) {
    registrarPlantillaAuditoria();
    filas_->AddField(QStringLiteral("COD_EMPL"), ftFloat);
    filas_->AddField(QStringLiteral("NRO_CONT"), ftString, 12);
    filas_->AddField(QStringLiteral("NOM_EMPL"), ftString, 80);
    filas_->AddField(QStringLiteral("CONCEPTO"), ftString, 40);
    filas_->AddField(QStringLiteral("FEC_DESD"), ftDate);
    filas_->AddField(QStringLiteral("FEC_HAST"), ftDate);
    for (const char* campo : {"BASE", "DIA_LIBR", "DIA_LEY", "VAL_LIBR", "VAL_LEY", "DIFERENCIA"})
        filas_->AddField(QString::fromLatin1(campo), ftFloat);
    filas_->CreateDataSet();
    cursorFilas_ = std::make_unique<CursorDataSet>(*filas_);
    cursorEmpresa_ = std::make_unique<CursorDataSet>(*datos.QryGnEmpre);

    engine_.loadTemplate(kPlantilla);
    engine_.setDataset(QStringLiteral("CdsAuditoria"), cursorFilas_.get());
    engine_.setDataset(QStringLiteral("QryGnEmpre"), cursorEmpresa_.get());
    engine_.setValueCallback([this, &datos](const QString& name, Variant& value) {
        if (name == u"gInCifras") {
            value = Variant(static_cast<int32_t>(cifras_));
            return true;
        }
        return datos.frxRptErrorGetValue(name, value);
    });
}

ApendiceAuditoria::~ApendiceAuditoria() = default;

PreparedReport ApendiceAuditoria::preparar(const ResultadoAuditoria& resultado) {
    cifras_ = resultado.cifras;
    filas_->EmptyDataSet();
    for (const DiferenciaLegal& d : resultado.diferencias) {
        filas_->Append();
        filas_->FieldByName(QStringLiteral("COD_EMPL")).SetAsFloat(d.codEmpl);
        filas_->FieldByName(QStringLiteral("NRO_CONT")).SetAsString(d.nroCont);
        filas_->FieldByName(QStringLiteral("NOM_EMPL")).SetAsString(d.nombre);
        filas_->FieldByName(QStringLiteral("CONCEPTO")).SetAsString(d.concepto);
        filas_->FieldByName(QStringLiteral("FEC_DESD")).SetAsDateTime(d.desde);
        filas_->FieldByName(QStringLiteral("FEC_HAST")).SetAsDateTime(d.hasta);
        filas_->FieldByName(QStringLiteral("BASE")).SetAsFloat(d.base);
        filas_->FieldByName(QStringLiteral("DIA_LIBR")).SetAsFloat(d.diasLibro);
        filas_->FieldByName(QStringLiteral("DIA_LEY")).SetAsFloat(d.diasLey);
        filas_->FieldByName(QStringLiteral("VAL_LIBR")).SetAsFloat(d.valorLibro);
        filas_->FieldByName(QStringLiteral("VAL_LEY")).SetAsFloat(d.valorLey);
        filas_->FieldByName(QStringLiteral("DIFERENCIA")).SetAsFloat(d.diferencia());
        filas_->Post();
    }
    filas_->First();
    PreparedReport r = engine_.prepare();
    if (!r.pages.empty())
        r.outline.insert(r.outline.begin(),
                         OutlineEntry{QStringLiteral("Verificación legal"), 0, 0});
    return r;
}

PreparedPage trasladarPagina(PreparedReport& destino, const PreparedReport& origen,
                             const PreparedPage& pagina) {
    return attachPage(destino, detachPage(origen, pagina), false);
}

void agregarPaginas(PreparedReport& destino, const PreparedReport& origen) {
    const int desplazamiento = destino.pageCount();
    for (const PreparedPage& pagina : origen.pages)
        destino.pages.push_back(trasladarPagina(destino, origen, pagina));
    for (OutlineEntry e : origen.outline) {
        e.page += desplazamiento;
        destino.outline.push_back(e);
    }
}

} // namespace nm
