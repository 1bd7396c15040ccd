// The severance detail of the settlement report: whether the contract's definitive severance
// record exists, and, when it does, the book rows, totals and settlement record the report prints.

#include "data/DNmDulmo.h"

#include "data/FechaRetiro.h"
#include "data/VariablesCorrida.h"
#include "platform/core/Format.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"
#include "util/AbrirQuery.h"
#include "util/UtilVelnar.h"

namespace nm {

namespace {

TDateTime primeroDeEnero(TDateTime fecha) {
    return CodificarFecha(AnioDeFecha(fecha), 1, 1);
}

// The error list keeps 100 characters. A five-digit concept and a ten-character date give 38 + 5 +
// 40 + 10 = 93, so the date at the end is not cut; longer wording could lose it.
QString mensajeSinLibro(int32_t concepto, TDateTime fecha) {
    return QStringLiteral(" El Empleado tiene vr pagado concepto ") + IntToStr(concepto) +
           QStringLiteral(" sin dato en libro cesantias fecha pago ") + DateToStr(fecha);
}

} // namespace

// Outside simulation the date comes from the current record of CdsLocal, whatever contract is
// passed, so the working set must already stand on that contract. In simulation it is looked up by
// company, employee and contract.
TDateTime fechaRetiroContrato(TDtmNmDulmo& dm, double pExCodEmpl, const QString& pStNroCont) {
    if (dm.Corrida.gBoRepSimu) {
        AbrirQuery(*dm.QryFecReti, {Variant(static_cast<int32_t>(Application().Tag())),
                                    Variant(pExCodEmpl), Variant(pStNroCont)});
        return dm.QryFecReti->FieldByName(QStringLiteral("fec_acum")).AsDateTime();
    }
    return dm.CdsLocal->FieldByName(QStringLiteral("fec_deja")).AsDateTime();
}

// Gives 1 when the book query ends up with rows, and then also leaves QrySumCesan and QryRegLiqu
// open for this contract. On 0 those two are not touched and may still hold an earlier contract,
// so check the result before reading them.
Variant TDtmNmDulmo::detalleCesantias(double pExCodEmpl, const QString& pStNroCont) {
    Variant resultado = Variant::fromSmallInt(0);
    // Makes the Active() test further down mean "opened by this call"; a book left open by the
    // previous contract would otherwise count as found.
    QryDLCesan->Close();

    const int32_t empresa = Application().Tag();
    const auto codCesa =
        static_cast<int16_t>(QryNmParco->FieldByName(QStringLiteral("cod_cesa")).AsInteger());
    const auto codCesd =
        static_cast<int16_t>(QryNmParco->FieldByName(QStringLiteral("cod_cesd")).AsInteger());

    // FechaAcum leaves the concept lines on the line it found; they stay there.
    const TDateTime fecha1 = FechaAcum(codCesa, pExCodEmpl, pStNroCont);
    // The book is searched only when cod_cesd has a pay date. With that date alone, say 30/06,
    // both date parameters get 30/06; with cod_cesa on 15/02 as well, they get 15/02 and 30/06.
    // With cod_cesa alone the query stays closed, the result is 0 and no error is recorded.
    if (fecha1 == 0) {
        const TDateTime fecha2 = FechaAcum(codCesd, pExCodEmpl, pStNroCont);
        if (fecha2 > 0) {
            QryDLCesan->Close();
            TParams& params = QryDLCesan->Params();
            params[0].SetValue(Variant(empresa));
            params[1].SetValue(Variant(pExCodEmpl));
            params[2].SetValue(Variant(pStNroCont));
            params[3].SetValue(Variant::fromDate(fecha2));
            params[4].SetValue(Variant::fromDate(fecha2));
            QryDLCesan->Open();
            if (QryDLCesan->IsEmpty())
                agregarError(pExCodEmpl, mensajeSinLibro(codCesd, fecha2));
        }
    } else {
        const TDateTime fecha2 = FechaAcum(codCesd, pExCodEmpl, pStNroCont);
        if (fecha2 > 0) {
            AbrirQuery(*QryDLCesan, {Variant(empresa), Variant(pExCodEmpl), Variant(pStNroCont),
                                     Variant::fromDate(fecha1), Variant::fromDate(fecha2)});
            // Both concepts paid and no book row is the same missing record whether the two pay
            // dates are equal or not, so both cases report it.
            if (QryDLCesan->IsEmpty())
                agregarError(pExCodEmpl, mensajeSinLibro(codCesd, fecha1));
        }
    }

    if (!QryDLCesan->Active() || QryDLCesan->IsEmpty())
        return resultado;

    resultado = Variant::fromSmallInt(1);
    const int32_t rmtCesa = MaximoRmtCesa(pExCodEmpl, pStNroCont);

    const TDateTime fecRetiro = fechaRetiroContrato(*this, pExCodEmpl, pStNroCont);
    QrySumCesan->Close();
    // The statement repeats the contract key under numbered names, so all three sets must receive
    // the same values.
    for (const char* n : {"1", "2", "3"}) {
        const QString sufijo = QLatin1String(n);
        QrySumCesan->ParamByName(QStringLiteral("CODEMPR") + sufijo)
            .SetAsSmallInt(static_cast<int16_t>(empresa));
        QrySumCesan->ParamByName(QStringLiteral("CODEMPL") + sufijo).SetAsFloat(pExCodEmpl);
        QrySumCesan->ParamByName(QStringLiteral("NROCONT") + sufijo).SetAsString(pStNroCont);
        QrySumCesan->ParamByName(QStringLiteral("RMTCESA") + sufijo).SetAsInteger(rmtCesa);
    }
    QrySumCesan->ParamByName(QStringLiteral("FECHAST")).SetAsDate(Corrida.gDtFecFinPeri);
    // Two ranges, each starting on 1 January of its own end date's year. A run starting 16/06/2023
    // with a retirement on 30/06/2023 binds 01/01/2023 to 16/06/2023 and 01/01/2023 to 30/06/2023.
    QrySumCesan->ParamByName(QStringLiteral("FECINIC"))
        .SetAsDate(primeroDeEnero(Corrida.gDtFecInicial));
    QrySumCesan->ParamByName(QStringLiteral("FECFINA")).SetAsDate(Corrida.gDtFecInicial);
    QrySumCesan->ParamByName(QStringLiteral("FECINIC1")).SetAsDate(primeroDeEnero(fecRetiro));
    QrySumCesan->ParamByName(QStringLiteral("FECFINA1")).SetAsDate(fecRetiro);
    QrySumCesan->Open();

    // The statement that ReconsultarQryPreno rebuilds compares fec_cesa for equality, so a
    // definitive record dated on another day than the run's start gives no row, even though the
    // result is already 1.
    QryRegLiqu->Close();
    QryRegLiqu->ParamByName(QStringLiteral("codempr")).SetAsSmallInt(static_cast<int16_t>(empresa));
    QryRegLiqu->ParamByName(QStringLiteral("codempl")).SetAsFloat(pExCodEmpl);
    QryRegLiqu->ParamByName(QStringLiteral("nrocont")).SetValue(Variant(pStNroCont));
    QryRegLiqu->ParamByName(QStringLiteral("feccesa")).SetAsDate(Corrida.gDtFecInicial);
    QryRegLiqu->Open();
    return resultado;
}

} // namespace nm
