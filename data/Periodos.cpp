// Single values the settlement needs: the payroll period of the initial payment date, the last
// severance record number of a contract and the accumulation date of a concept's line.

#include "data/DNmDulmo.h"

#include "data/FormaLiquidacion.h"
#include "data/VariablesCorrida.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"

namespace nm {

void TDtmNmDulmo::CalcularFechasPeriodo(int16_t pSmCodPare, TDateTime& pDtFecInic,
                                        TDateTime& pDtFecFina) {
    TClientDataSet& general = Forma().QryGeneral();
    general.Close();
    general.SetCommandText(QString());
    general.SetCommandText(
        QStringLiteral("SELECT FEC_DESD, FEC_HAST FROM NM_PERIO  WHERE COD_EMPR = ") +
        QString::number(Application().Tag()) + QStringLiteral("  AND COD_PARE = ") +
        QString::number(pSmCodPare) + QStringLiteral("  AND FEC_DESD <= :FECDESD") +
        QStringLiteral("  AND FEC_HAST >= :FECHAST"));
    general.ParamByName(QStringLiteral("FECDESD")).SetAsDate(Corrida.gDtFecInicial);
    general.ParamByName(QStringLiteral("FECHAST")).SetAsDate(Corrida.gDtFecInicial);
    general.Open();
    // No ordering: with several matching periods the first row the server returns wins.
    if (general.RecordCount() > 0) {
        pDtFecInic = general.FieldByName(QStringLiteral("FEC_DESD")).AsDateTime();
        pDtFecFina = general.FieldByName(QStringLiteral("FEC_HAST")).AsDateTime();
    }
}

int32_t TDtmNmDulmo::MaximoRmtCesa(double pExCodEmpl, const QString& pStNroCont) {
    TClientDataSet& general = Forma().QryGeneral();
    general.Close();
    general.SetCommandText(QString());
    general.SetCommandText(
        QStringLiteral("select max(rmt_cesa) as maximo from nm_cesan where cod_empr = :codempr  "
                       "and cod_empl = :codempl  and nro_cont = :nrocont"));
    general.ParamByName(QStringLiteral("codempr")).SetValue(Variant(int32_t(Application().Tag())));
    general.ParamByName(QStringLiteral("codempl")).SetValue(Variant(pExCodEmpl));
    general.ParamByName(QStringLiteral("nrocont")).SetValue(Variant(pStNroCont));
    general.Open();
    const TField& maximo = general.FieldByName(QStringLiteral("maximo"));
    return maximo.IsNull() ? 0 : maximo.AsInteger();
}

TDateTime TDtmNmDulmo::FechaAcum(int16_t pSmConce, double pExCodEmpl, const QString& pStNroCont) {
    // The locate sees only the lines the active filter lets through: the current contract's.
    if (QryPrenoIngYEgr->Locate(QStringLiteral("cod_empl;nro_cont;cod_conc"),
                                std::vector<Variant>{Variant(pExCodEmpl), Variant(pStNroCont),
                                                     Variant::fromSmallInt(pSmConce)}))
        return QryPrenoIngYEgr->FieldByName(QStringLiteral("fec_acum")).AsDateTime();
    return 0;
}

} // namespace nm
