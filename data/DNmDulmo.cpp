/*
 * Sets up the data module: the constructor builds the datasets, hooks their events and, when a
 * form is given, points the remote ones at its connection. The order of those steps is fixed,
 * since the event wiring looks up datasets and fields that the creation calls must already have
 * made. The handlers capture this, so they are valid only while the module lives.
 */
#include "data/DNmDulmo.h"

#include "data/FormaLiquidacion.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"

namespace nm {

TDtmNmDulmo* DtmNmDulmo = nullptr;

namespace {
// MSG_ERRO's size in the error list.
constexpr int kLargoMensaje = 100;
} // namespace

TDtmNmDulmo::TDtmNmDulmo(FormaLiquidacion* forma) {
    crearCatalogo();
    crearLocales();
    conectarEventos();
    if (DtmNmDulmo == nullptr)
        DtmNmDulmo = this;
    if (forma != nullptr)
        setForma(*forma);
}

TDtmNmDulmo::~TDtmNmDulmo() {
    if (DtmNmDulmo == this)
        DtmNmDulmo = nullptr;
    // The data source follows QryEmpleado: let it go first.
    dtsEmpleado_.reset();
}

void TDtmNmDulmo::setForma(FormaLiquidacion& forma) {
    // Binding the same form again changes nothing, so its open queries stay open.
    if (forma_ == &forma)
        return;
    for (auto& ds : datasets_) {
        // Local datasets are skipped, so they stay open and keep their rows when the form changes.
        if (ds->IsLocal())
            continue;
        ds->Close();
        ds->SetRemoteServer(&forma.DCOMCnction());
    }
    // Recorded only after the loop: if a query fails to close or repoint, forma_ keeps its old
    // value and a repeated call runs the loop again instead of returning early.
    forma_ = &forma;
}

FormaLiquidacion& TDtmNmDulmo::Forma() const {
    if (forma_ == nullptr)
        throw Exception(
            QStringLiteral("El módulo de datos no está enlazado a la forma de liquidación"));
    return *forma_;
}

TClientDataSet* TDtmNmDulmo::nuevaConsulta(const QString& name) {
    // Each dataset has its own allocation, so the pointer handed out stays valid when the vector
    // grows.
    datasets_.push_back(std::make_unique<TClientDataSet>(name));
    return datasets_.back().get();
}

void TDtmNmDulmo::agregarError(double pExCodEmpl, const QString& pStMsgErro) {
    CdsErrores->Append();
    CdsErrores->FieldByName(QStringLiteral("COD_EMPL")).SetAsFloat(pExCodEmpl);
    CdsErrores->FieldByName(QStringLiteral("MSG_ERRO")).SetAsString(pStMsgErro.left(kLargoMensaje));
    CdsErrores->Post();
}

void TDtmNmDulmo::conectarEventos() {
    QryEmpleado->AfterOpen = [this](TClientDataSet& ds) { QryEmpleadoAfterOpen(ds); };
    QryEmpleado->OnCalcFields = [this](TClientDataSet& ds) { QryEmpleadoCalcFields(ds); };

    dtsEmpleado_ = std::make_unique<TDataSource>(QryEmpleado);
    DtsEmpleado = dtsEmpleado_.get();
    DtsEmpleado->OnDataChange = [this](TDataSource&, TField* field) {
        DtsEmpleadoDataChange(field);
    };

    // Adapts handlers that write into a text argument to OnGetText, which returns the text.
    auto texto = [this](void (TDtmNmDulmo::*handler)(TField&, QString&, bool)) {
        return [this, handler](TField& field) {
            QString text;
            (this->*handler)(field, text, true);
            return text;
        };
    };
    QryEmpleado->FieldByName(QStringLiteral("tip_cont")).OnGetText =
        texto(&TDtmNmDulmo::QryEmpleadotip_contGetText);
    QryEmpleado->FieldByName(QStringLiteral("tip_docu")).OnGetText =
        texto(&TDtmNmDulmo::QryEmpleadotip_docuGetText);
    QryRegLiqu->FieldByName(QStringLiteral("tip_cesa")).OnGetText =
        texto(&TDtmNmDulmo::QryRegLiqutip_cesaGetText);

    CdsLocal->AfterScroll = [this](TClientDataSet& ds) { CdsLocalAfterScroll(ds); };
}

} // namespace nm
