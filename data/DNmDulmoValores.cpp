// The values the two reports ask of the data module by name: worked out at the moment of the
// request from the working set's current record, the form's options and the server.

#include "data/DNmDulmo.h"

#include "data/FechaRetiro.h"
#include "data/FormaLiquidacion.h"
#include "data/VariablesCorrida.h"
#include "platform/core/Exception.h"
#include "platform/db/AppServer.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"
#include "util/AbrirQuery.h"
#include "util/UtilVelnar.h"

namespace nm {

namespace {

// The working record: the employee contract the report is printing.
struct Contrato {
    double codEmpl;
    QString nroCont;
    QString rotTurn;
};

// Copies the three fields out of the current record, so the values stay put if the cursor moves
// later. rot_turn matters only to the vacation time, which tests it for "S".
Contrato contratoActual(const TClientDataSet& local) {
    return {local.FieldByName(QStringLiteral("COD_EMPL")).AsFloat(),
            local.FieldByName(QStringLiteral("NRO_CONT")).AsString(),
            local.FieldByName(QStringLiteral("rot_turn")).AsString()};
}

Variant empresaActual() {
    return Variant(static_cast<int32_t>(Application().Tag()));
}

// The days not worked are the server's to count: one call for every request. Element 7, the
// company, keeps the count inside it however the employees were listed.
Variant diasNoTrabajados(TDtmNmDulmo& dm, const Contrato& c, TDateTime fecFin) {
    const TDateTime fecIngr = dm.CdsLocal->FieldByName(QStringLiteral("fec_ingr")).AsDateTime();
    // The server reads these by position, so their order must not change. args[0] carries the
    // eight inputs, numbered from 0; args[1] starts empty and holds the answer after the call.
    std::vector<Variant> args{
        Variant::fromArray({Variant(static_cast<int32_t>(1)), Variant(dm.Corrida.gBoRepSimu),
                            Variant(dm.QryEmpleado->CommandText()), Variant(c.codEmpl),
                            Variant(c.nroCont), Variant::fromDate(fecIngr),
                            Variant::fromDate(fecFin), empresaActual()}),
        Variant()};
    const Variant ok =
        dm.Forma().DCOMCnction().appServer().invoke(QStringLiteral("Consultar"), args);
    const Variant& salida = args[1];
    // Element 0 of the answer is the message text, taken out first because it becomes the
    // exception's message when the call returns false.
    const QString mensaje = VarToStr(salida.at(0));
    if (!ok.toBool())
        throw Exception(mensaje);
    // Element 2 is the day count. A null count becomes integer 0, so the report receives a number
    // either way.
    const Variant& dias = salida.at(2);
    return dias.isNull() ? Variant(static_cast<int32_t>(0)) : dias;
}

// Gives an empty text both when the form's option is off, in which case no query is opened, and
// when the contract has no account row.
QString cuentaBancaria(TDtmNmDulmo& dm, const Contrato& c) {
    if (!dm.Forma().mostrarCuentaBancaria())
        return QString();
    AbrirQuery(*dm.QryCuenBan, {empresaActual(), Variant(c.codEmpl), Variant(c.nroCont)});
    if (dm.QryCuenBan->IsEmpty())
        return QString();
    return dm.QryCuenBan->FieldByName(QStringLiteral("nro_cuen")).AsString();
}

QString nombreNivel1(TDtmNmDulmo& dm) {
    const int32_t codArbo = dm.CdsLocal->FieldByName(QStringLiteral("cod_arbo")).AsInteger();
    const int32_t codNiv1 = dm.CdsLocal->FieldByName(QStringLiteral("cod_niv1")).AsInteger();
    // The values are matched by position: company, then cod_arbo, then cod_niv1.
    AbrirQuery(*dm.QryGnNivel1, {empresaActual(), Variant(codArbo), Variant(codNiv1)});
    if (dm.QryGnNivel1->IsEmpty())
        return QString();
    return dm.QryGnNivel1->FieldByName(QStringLiteral("nom_nive")).AsString();
}

// Report variables answered by CalculaDetPrimVaca, with their item codes.
struct VariableDetalle {
    const char* nombre;
    // Item code for CalculaDetPrimVaca; 0 marks a name answered with a constant.
    int32_t item;
};

} // namespace

// Compares names exactly, case included, and leaves value untouched when it returns false. Most
// answers depend on CdsLocal's current record, so the cursor must stand on the contract being
// printed.
bool TDtmNmDulmo::frxReport3GetValue(const QString& name, Variant& value) {
    if (name == QLatin1String("gStCodUsua")) {
        value = Variant(Forma().CodiUsua());
        return true;
    }
    if (name == QLatin1String("gDtFecDeja")) {
        const Contrato c = contratoActual(*CdsLocal);
        value = Variant::fromDate(fechaRetiroContrato(*this, c.codEmpl, c.nroCont));
        return true;
    }
    if (name == QLatin1String("gStCueBanc")) {
        value = Variant(cuentaBancaria(*this, contratoActual(*CdsLocal)));
        return true;
    }
    if (name == QLatin1String("gSmDiaTrab")) {
        const Contrato c = contratoActual(*CdsLocal);
        const TDateTime fecIngr = CdsLocal->FieldByName(QStringLiteral("fec_ingr")).AsDateTime();
        // The same end date serves gDtFecDeja and gDoDiaNoTra, which keeps the three figures on
        // one period.
        const TDateTime fecFin = fechaRetiroContrato(*this, c.codEmpl, c.nroCont);
        value = Variant::fromSmallInt(DiasEntreFechas(QStringLiteral("C"), fecIngr, fecFin));
        return true;
    }
    if (name == QLatin1String("gDoDiaNoTra")) {
        const Contrato c = contratoActual(*CdsLocal);
        value = diasNoTrabajados(*this, c, fechaRetiroContrato(*this, c.codEmpl, c.nroCont));
        return true;
    }
    if (name == QLatin1String("gStNomNiv1")) {
        value = Variant(nombreNivel1(*this));
        return true;
    }

    // In the order the callback tests them; the two constants sit between the items.
    static const VariableDetalle detalle[] = {
        {"gDtFecIniPriC", 1}, {"gDtFecFinPriC", 2}, {"gInTiempoC", 3},   {"gDoAntiCeC", 0},
        {"gDoCantidC", 4},    {"gDoVaBaseC", 5},    {"gDoVaLiquiC", 6},  {"gBoImpPrima", 6},
        {"gDtFecIniPriV", 7}, {"gDtFecFinPriV", 8}, {"gInTiempoV", 9},   {"gDoAntiCeV", 0},
        {"gDoCantidV", 10},   {"gDoVaBaseV", 11},   {"gDoVaLiquiV", 12}, {"gBoImpVacac", 12},
        {"gBoImprime", 13}};
    for (const VariableDetalle& v : detalle) {
        if (name != QLatin1String(v.nombre))
            continue;
        // Answered without reading the working record or walking the concept lines.
        if (v.item == 0) {
            value = Variant::fromByte(0);
        } else {
            const Contrato c = contratoActual(*CdsLocal);
            // The walk behind this does not check the employee, so it relies on
            // CdsLocalAfterScroll having filtered the concept lines to this contract. For example,
            // gInTiempoV is item 9, which becomes figure 9 - 7 = 2, the vacation time. Items 5 and
            // 11 can also append a row to CdsErrores when no base is found, once per request.
            value = CalculaDetPrimVaca(v.item, c.codEmpl, c.nroCont, c.rotTurn);
        }
        return true;
    }

    if (name == QLatin1String("gTRegistros")) {
        // Zero counts as a set value; only a negative one falls back to the dataset. With 40
        // records here and registrosCorrida at 200 the report reads 200; at -1 it reads 40.
        value = Variant(registrosCorrida >= 0 ? registrosCorrida
                                              : static_cast<int32_t>(CdsLocal->RecordCount()));
        return true;
    }
    if (name == QLatin1String("gBoMosVaba")) {
        value = Variant::fromByte(Forma().gBoMosVaba() ? 1 : 0);
        return true;
    }
    return false;
}

// Needs the bound form but no working record, so it can answer while CdsLocal is empty.
bool TDtmNmDulmo::frxRptErrorGetValue(const QString& name, Variant& value) {
    if (name != QLatin1String("gStCodUsua"))
        return false;
    value = Variant(Forma().CodiUsua());
    return true;
}

} // namespace nm
