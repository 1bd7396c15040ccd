// The legal cross-check of a run. It reads the working set, the run's concept lines (filtered to
// the contract as the working set moves), the company's payroll parameters and, through the
// general query, the book rows of each pay date; the days not worked are the server's to count, as
// for the settlement's own "Licencias y/o Suspensiones".

#include "data/Auditoria.h"

#include "data/DNmDulmo.h"
#include "data/FormaLiquidacion.h"
#include "data/VariablesCorrida.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/db/AppServer.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/Application.h"
#include "util/UtilVelnar.h"

#include <cmath>

namespace nm {

// Checks the bonus, vacation and severance rows of the payroll books against the amounts given by
// the formulas below. AuditarLiquidacion moves CdsLocal record by record, and each move leaves
// only that contract's concept lines visible in QryPrenoIngYEgr. Auditor::contrato takes the pay
// dates from those lines, and prima, vacaciones and cesantias use them to open the matching book
// rows. Each passes the book value, the legal value and its tolerance to anotar, which collects
// the differences. The book queries share one dataset, so the rows of one must be used up before
// the next is opened.
double PrimaLegal(double base, double dias) {
    return base * dias / 360;
}
// Fifteen days of base for 360 days worked, hence 720: a base of 1,440,000 over 360 days gives
// 720,000, half the monthly base.
double VacacionesLegales(double base, double dias) {
    return base * dias / 720;
}
double CesantiasLegales(double base, double dias) {
    return base * dias / 360;
}
// The yearly 12 % is prorated by days: a severance of 1,200,000 earns 144,000 over 360 days and
// 72,000 over 180.
double InteresesLegales(double cesantias, double dias) {
    return cesantias * dias * 0.12 / 360;
}

namespace {

constexpr double kDiaLibro = 0.005; // half the last decimal of the book's days
constexpr double kPeso = 0.5;       // half the last unit of the book's values

} // namespace

// The absolute value keeps the limit positive for a negative base. A base of 3,600,000 is worth
// 10,000 a day, so the limit is 10,000 x 0.005 + 0.5 = 50.5.
double ToleranciaPrima(double base) {
    return std::fabs(base) / 360 * kDiaLibro + kPeso;
}
// Wider than the bonus limit because the rounding is of vacation days: a base of 3,600,000 gives
// 5,000 x 0.12 + 0.5 = 600.5.
double ToleranciaVacaciones(double base) {
    return std::fabs(base) / 720 * (kDiaLibro * 360 / 15) + kPeso;
}
double ToleranciaCesantias(double base) {
    return std::fabs(base) / 360 * kDiaLibro + kPeso;
}
// Takes the severance, not the salary base: 3,000,000 earns 1,000 of interest a day, so the limit
// is 1,000 x 0.005 + 0.5 = 5.5.
double ToleranciaIntereses(double cesantias) {
    return std::fabs(cesantias) * 0.12 / 360 * kDiaLibro + kPeso;
}

namespace {

// Values copied from the current working-set record, so the book methods need not read CdsLocal
// themselves.
struct Contrato {
    double codEmpl;
    QString nroCont;
    QString nombre;
    bool turnos; // rot_turn 'S'
};

// The quantity of the contract's visible concept lines of a concept.
double cantidad(TClientDataSet& lineas, int32_t concepto) {
    // Stays 0 when no visible line carries the concept. The result is the current contract's only
    // while the filter on the lines is that contract's.
    double suma = 0;
    TField& codConc = lineas.FieldByName(QStringLiteral("cod_conc"));
    TField& canAcum = lineas.FieldByName(QStringLiteral("can_acum"));
    for (lineas.First(); !lineas.Eof(); lineas.Next())
        if (codConc.AsInteger() == concepto)
            suma += canAcum.AsFloat();
    // The walk ends past the last line; this leaves the cursor on a record again.
    lineas.First();
    return suma;
}

// The last pay date of the concepts among the contract's visible concept lines; 0 when none.
TDateTime fechaPago(TClientDataSet& lineas, int32_t concepto1, int32_t concepto2) {
    TDateTime fecha = 0;
    TField& codConc = lineas.FieldByName(QStringLiteral("cod_conc"));
    TField& fecAcum = lineas.FieldByName(QStringLiteral("fec_acum"));
    for (lineas.First(); !lineas.Eof(); lineas.Next()) {
        const int32_t c = codConc.AsInteger();
        // Each match replaces the one before, so the order of the lines decides and no dates are
        // compared. A caller with a single concept passes it twice.
        if (c == concepto1 || c == concepto2)
            fecha = fecAcum.AsDateTime();
    }
    lineas.First();
    return fecha;
}

// One instance serves the whole run: resultado accumulates over the contracts. It holds references
// only, so the data module must outlive it.
class Auditor {
public:
    explicit Auditor(TDtmNmDulmo& dm) : dm_(dm), general_(dm.Forma().QryGeneral()) {}

    // Must be called while the concept lines are filtered to c. A date of 0 means the concept was
    // not paid in the run, and its book is then not opened.
    void contrato(const Contrato& c) {
        TClientDataSet& parco = *dm_.QryNmParco;
        const int32_t pri1 = parco.FieldByName(QStringLiteral("cod_pri1")).AsInteger();
        const int32_t pri2 = parco.FieldByName(QStringLiteral("cod_pri2")).AsInteger();
        const int32_t vacr = parco.FieldByName(QStringLiteral("cod_vacr")).AsInteger();
        const int32_t cesa = parco.FieldByName(QStringLiteral("cod_cesa")).AsInteger();
        const int32_t cesd = parco.FieldByName(QStringLiteral("cod_cesd")).AsInteger();
        TClientDataSet& lineas = *dm_.QryPrenoIngYEgr;

        // The legal service bonus is the first bonus concept's; the second may be extra-legal.
        if (const TDateTime pago = fechaPago(lineas, pri1, pri2); pago > 0)
            prima(c, pago, pri1);
        // The quantity matters only to the rotating-shift branch of vacaciones; other contracts
        // pass an unused 0.
        if (const TDateTime pago = fechaPago(lineas, vacr, vacr); pago > 0)
            vacaciones(c, pago, c.turnos ? cantidad(lineas, vacr) : 0);
        const TDateTime pagoCesa = fechaPago(lineas, cesa, cesa);
        const TDateTime pagoCesd = fechaPago(lineas, cesd, cesd);
        // When only one of the two concepts was paid, its date fills both parameters of the query.
        // When both share a date, the single query still returns each row once.
        if (pagoCesa > 0 || pagoCesd > 0)
            cesantias(c, pagoCesa > 0 ? pagoCesa : pagoCesd, pagoCesd > 0 ? pagoCesd : pagoCesa);
    }

    ResultadoAuditoria resultado;

private:
    // The statement must contain :codempr, :codempl and :nrocont, which are bound here for all the
    // books; fechas supplies the date parameters particular to each.
    void abrir(const QString& sentencia, const Contrato& c,
               std::initializer_list<std::pair<const char*, TDateTime>> fechas) {
        // The rows of the previous book may still be open, so they are closed before the text and
        // parameters change.
        general_.Close();
        general_.SetCommandText(QString());
        general_.SetCommandText(sentencia);
        general_.ParamByName(QStringLiteral("codempr"))
            .SetValue(Variant(static_cast<int32_t>(Application().Tag())));
        general_.ParamByName(QStringLiteral("codempl")).SetValue(Variant(c.codEmpl));
        general_.ParamByName(QStringLiteral("nrocont")).SetValue(Variant(c.nroCont));
        for (const auto& [nombre, fecha] : fechas)
            general_.ParamByName(QString::fromLatin1(nombre)).SetAsDate(fecha);
        general_.Open();
    }

    // Looked up by name on each call because the columns differ from one abrir to the next.
    double campo(const char* nombre) {
        return general_.FieldByName(QString::fromLatin1(nombre)).AsFloat();
    }
    TDateTime fecha(const char* nombre) {
        return general_.FieldByName(QString::fromLatin1(nombre)).AsDateTime();
    }

    // Commercial days of the period less the unpaid leaves and suspensions inside it.
    double diasLey(const Contrato& c, TDateTime desde, TDateTime hasta) {
        // A period without a start date, or with its end before its start, counts 0 days without
        // asking the server. The legal value is then 0, so a book value above the tolerance
        // becomes a finding.
        if (desde <= 0 || hasta < desde)
            return 0;
        // The first element carries the request, read by position, so its order is fixed. The
        // empty second one receives the server's answer.
        std::vector<Variant> args{
            Variant::fromArray({Variant(static_cast<int32_t>(1)), Variant(dm_.Corrida.gBoRepSimu),
                                Variant(dm_.QryEmpleado->CommandText()), Variant(c.codEmpl),
                                Variant(c.nroCont), Variant::fromDate(desde),
                                Variant::fromDate(hasta),
                                // The company keeps the count inside it.
                                Variant(static_cast<int32_t>(Application().Tag()))}),
            Variant()};
        const Variant ok =
            dm_.Forma().DCOMCnction().appServer().invoke(QStringLiteral("Consultar"), args);
        // On failure position 0 of the answer holds the message; on success position 2 holds the
        // days not worked.
        if (!ok.toBool())
            throw Exception(VarToStr(args[1].at(0)));
        const Variant& noTrabajados = args[1].at(2);
        // A null count means nothing to subtract. With 180 commercial days and 10 not worked the
        // result is 170.
        return DiasEntreFechas(QStringLiteral("C"), desde, hasta) -
               (noTrabajados.isNull() ? 0 : noTrabajados.toDouble());
    }

    void anotar(const Contrato& c, const char* concepto, TDateTime desde, TDateTime hasta,
                double base, double diasLibro, double dias, double valorLibro, double valorLey,
                double tolerancia) {
        // Counted before the comparison, so figures that agree are included in the total.
        ++resultado.cifras;
        // A difference equal to the tolerance is accepted: with 50.5, a gap of 50.5 passes and 51
        // is kept. A NaN fails this comparison and is therefore recorded.
        if (std::fabs(valorLibro - valorLey) <= tolerancia)
            return;
        // Filled by position in the order DiferenciaLegal declares its fields. Six doubles stand
        // together, so swapping two would compile without complaint.
        resultado.diferencias.push_back({c.codEmpl, c.nroCont, c.nombre,
                                         QString::fromUtf8(concepto), desde, hasta, base, diasLibro,
                                         dias, valorLibro, valorLey, tolerancia});
    }

    // The pay date may come from the second bonus concept while the rows are limited to the first;
    // if none match, nothing is counted.
    void prima(const Contrato& c, TDateTime pago, int32_t concepto) {
        abrir(QStringLiteral("select fec_desd, fec_hast, dia_labo, bas_liqu, val_prim from nm_prima"
                             " where cod_empr = :codempr and cod_empl = :codempl"
                             " and nro_cont = :nrocont and fec_pago = :fecpago"
                             " and tip_lpri = 'D' and cod_conc = ") +
                  QString::number(concepto) + QStringLiteral(" order by fec_desd, fec_hast"),
              c, {{"fecpago", pago}});
        for (general_.First(); !general_.Eof(); general_.Next()) {
            const TDateTime desde = fecha("fec_desd"), hasta = fecha("fec_hast");
            const double base = campo("bas_liqu");
            // Calls the server in the middle of the walk, which works because diasLey leaves
            // general_ and its cursor alone.
            const double dias = diasLey(c, desde, hasta);
            anotar(c, "Prima de servicios", desde, hasta, base, campo("dia_labo"), dias,
                   campo("val_prim"), PrimaLegal(base, dias), ToleranciaPrima(base));
        }
    }

    // A rotating-shift contract's vacation is one figure, as the settlement prints it: the
    // quantity paid x 360 / 15 days at the first row's base, against the book's rows together.
    void vacaciones(const Contrato& c, TDateTime pago, double cantidadTurnos) {
        abrir(QStringLiteral("select fec_cau1, fec_cau2, ult_suel, pro_vari, dia_vaca, val_vaca"
                             " from nm_vacac where cod_empr = :codempr and cod_empl = :codempl"
                             " and nro_cont = :nrocont and fec_pago = :fecpago"
                             " order by fec_cau1, fec_cau2"),
              c, {{"fecpago", pago}});
        if (c.turnos) {
            // Without book rows there is no base or period to compare, so the contract adds no
            // figure.
            if (general_.IsEmpty())
                return;
            general_.First();
            const TDateTime desde = fecha("fec_cau1");
            const double base = campo("ult_suel") + campo("pro_vari");
            TDateTime hasta = 0;
            double diasLibro = 0, valorLibro = 0;
            for (; !general_.Eof(); general_.Next()) {
                // Overwritten on each row, so the period reported runs from the first row's start
                // to the last row's end.
                hasta = fecha("fec_cau2");
                // Turns vacation days into days of service so they compare with dias: 7.5 becomes
                // 180.
                diasLibro += campo("dia_vaca") * 360 / 15;
                valorLibro += campo("val_vaca");
            }
            // Comes from the quantity paid, not from diasLey, so no leaves are subtracted: 15 days
            // paid stand for 360 of service.
            const double dias = cantidadTurnos * 360 / 15;
            anotar(c, "Vacaciones", desde, hasta, base, diasLibro, dias, valorLibro,
                   VacacionesLegales(base, dias), ToleranciaVacaciones(base));
            return;
        }
        for (general_.First(); !general_.Eof(); general_.Next()) {
            const TDateTime desde = fecha("fec_cau1"), hasta = fecha("fec_cau2");
            const double base = campo("ult_suel") + campo("pro_vari");
            const double dias = diasLey(c, desde, hasta);
            // The book keeps the vacation days owed (15 for every 360 worked).
            anotar(c, "Vacaciones", desde, hasta, base, campo("dia_vaca") * 360 / 15, dias,
                   campo("val_vaca"), VacacionesLegales(base, dias), ToleranciaVacaciones(base));
        }
    }

    // Each row yields two figures, the severance and its interest, so resultado.cifras rises by
    // two.
    void cesantias(const Contrato& c, TDateTime pago1, TDateTime pago2) {
        abrir(QStringLiteral("select fec_desd, fec_hast, dia_trab, bas_liqu, val_cesa, val_inte"
                             " from nm_cesan where cod_empr = :codempr and cod_empl = :codempl"
                             " and nro_cont = :nrocont and tip_cesa = 'D'"
                             " and (fec_cesa = :fecpag1 or fec_cesa = :fecpag2)"
                             " order by fec_desd, fec_hast"),
              c, {{"fecpag1", pago1}, {"fecpag2", pago2}});
        for (general_.First(); !general_.Eof(); general_.Next()) {
            const TDateTime desde = fecha("fec_desd"), hasta = fecha("fec_hast");
            const double base = campo("bas_liqu");
            const double dias = diasLey(c, desde, hasta);
            const double diasLibro = campo("dia_trab"), cesantiasLibro = campo("val_cesa");
            anotar(c, "Cesantías", desde, hasta, base, diasLibro, dias, cesantiasLibro,
                   CesantiasLegales(base, dias), ToleranciaCesantias(base));
            // On the book's own severance and days: a wrong day count is the severance's
            // finding, and the interest is one only when its own arithmetic is wrong.
            anotar(c, "Intereses de cesantías", desde, hasta, cesantiasLibro, diasLibro, diasLibro,
                   campo("val_inte"), InteresesLegales(cesantiasLibro, diasLibro),
                   ToleranciaIntereses(cesantiasLibro));
        }
    }

    TDtmNmDulmo& dm_;
    TClientDataSet& general_;
};

} // namespace

// Needs the concept lines to follow CdsLocal as it scrolls; contrato is called after each move and
// relies on the filter that move has set.
ResultadoAuditoria AuditarLiquidacion(TDtmNmDulmo& dm) {
    Auditor auditor(dm);
    TClientDataSet& local = *dm.CdsLocal;
    TField& codEmpl = local.FieldByName(QStringLiteral("COD_EMPL"));
    TField& nroCont = local.FieldByName(QStringLiteral("NRO_CONT"));
    TField& nombre = local.FieldByName(QStringLiteral("DtfNmbEmpleado"));
    TField& rotTurn = local.FieldByName(QStringLiteral("rot_turn"));
    for (local.First(); !local.Eof(); local.Next())
        auditor.contrato(
            {codEmpl.AsFloat(), nroCont.AsString(), nombre.AsString(), rotTurn.AsString() == u"S"});
    // Besides restoring the cursor, this points the concept lines back at the first contract.
    local.First();
    // A member of a local object is not moved implicitly on return, so without std::move the list
    // of differences would be copied.
    return std::move(auditor.resultado);
}

} // namespace nm
