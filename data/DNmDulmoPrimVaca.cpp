// The service-bonus and vacation detail of the settlement report: period, time, quantity, base and
// amount paid, worked out on request from the contract's concept lines and the two books.

#include "data/DNmDulmo.h"

#include "platform/core/Format.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"
#include "util/AbrirQuery.h"
#include "util/UtilVelnar.h"

namespace nm {

namespace {

// What one walk over the contract's concept lines keeps for a family of concepts.
struct Recorrido {
    TDateTime fecPago = 0; // fec_acum of the family's last line in the walk
    double dias = 0;
    double cantidad = 0;
    double valor = 0;
};

// Adds up the lines visible under the current filter without checking the employee, so the filter
// must already select the wanted contract. When no line matches, fecPago stays 0, which callers
// read as "not paid". The cursor ends past the last line, and callers move it back.
Recorrido recorrerConceptos(TClientDataSet& lineas, int32_t concepto1, int32_t concepto2) {
    Recorrido r;
    TField& codConc = lineas.FieldByName(QStringLiteral("cod_conc"));
    TField& fecAcum = lineas.FieldByName(QStringLiteral("fec_acum"));
    TField& numDias = lineas.FieldByName(QStringLiteral("num_dias"));
    TField& canAcum = lineas.FieldByName(QStringLiteral("can_acum"));
    TField& valAcum = lineas.FieldByName(QStringLiteral("val_acum"));
    lineas.First();
    while (!lineas.Eof()) {
        const int32_t concepto = codConc.AsInteger();
        if (concepto == concepto1 || concepto == concepto2) {
            // The date is overwritten while the figures accumulate: two matching lines of 10 and 5
            // days give dias 15 and the second line's fec_acum.
            r.fecPago = fecAcum.AsDateTime();
            r.dias += numDias.AsInteger();
            r.cantidad += canAcum.AsFloat();
            r.valor += valAcum.AsFloat();
        }
        lineas.Next();
    }
    return r;
}

// The contract's book rows paid on or after the pay date; the book is left on its first row.
void abrirLibro(TClientDataSet& libro, double pExCodEmpl, const QString& pStNroCont,
                TDateTime fecPago) {
    // The values are bound by position, so their order must match the parameters of both book
    // statements: company, employee, contract, pay date.
    AbrirQuery(libro, {Variant(static_cast<int32_t>(Application().Tag())), Variant(pExCodEmpl),
                       Variant(pStNroCont), Variant::fromDate(fecPago)});
}

// Together with ultimaFecha this spans several book rows: rows for 01/01 to 30/06 and 01/07 to
// 31/12 give 01/01 and 31/12. That depends on the book's row order. Both move the cursor, and
// callers check for an empty book first.
TDateTime primeraFecha(TClientDataSet& libro, const QString& campo) {
    libro.First();
    return libro.FieldByName(campo).AsDateTime();
}

TDateTime ultimaFecha(TClientDataSet& libro, const QString& campo) {
    libro.Last();
    return libro.FieldByName(campo).AsDateTime();
}

// The base queries are bound by name and reopened on every request.
void abrirBase(TClientDataSet& base, double pExCodEmpl, const QString& pStNroCont,
               TDateTime fecPago) {
    base.Close();
    base.ParamByName(QStringLiteral("CODEMPR")).SetAsInteger(Application().Tag());
    base.ParamByName(QStringLiteral("CODEMPL")).SetAsFloat(pExCodEmpl);
    base.ParamByName(QStringLiteral("NROCONT")).SetAsString(pStNroCont);
    base.ParamByName(QStringLiteral("FECPAGO")).SetAsDateTime(fecPago);
    base.Open();
}

} // namespace

// Each item is worked out afresh from the concept lines, so items can be requested in any order.
// Requests are not free of effects, though: items 5, 11 and 13 add an error row each time they
// find a payment without its book data.
Variant TDtmNmDulmo::CalculaDetPrimVaca(int32_t pItem, double pExCodEmpl, const QString& pStNroCont,
                                        const QString& pStRotTurn) {
    if (pItem >= 1 && pItem <= 6)
        return detallePrima(pItem, pExCodEmpl, pStNroCont, pStRotTurn);
    if (pItem >= 7 && pItem <= 12)
        return detalleVacaciones(pItem, pExCodEmpl, pStNroCont, pStRotTurn);
    if (pItem == 13)
        return detalleCesantias(pExCodEmpl, pStNroCont);
    return Variant::fromSmallInt(0);
}

Variant TDtmNmDulmo::detallePrima(int32_t pItem, double pExCodEmpl, const QString& pStNroCont,
                                  const QString& /*pStRotTurn*/) {
    const int32_t codPri1 = QryNmParco->FieldByName(QStringLiteral("cod_pri1")).AsInteger();
    const int32_t codPri2 = QryNmParco->FieldByName(QStringLiteral("cod_pri2")).AsInteger();
    // Both bonus concepts count as one family, so quantity and amount are the sum of the two.
    const Recorrido r = recorrerConceptos(*QryPrenoIngYEgr, codPri1, codPri2);
    // The pay date is the key to the books. Without one no book is opened and no error is
    // recorded, and the items come out as 0 or the zero date.
    const bool hayFecha = r.fecPago > 0;

    Variant resultado = Variant::fromSmallInt(0);
    switch (pItem) {
    case 1:
    case 2: {
        TDateTime fecha = 0;
        if (hayFecha) {
            abrirLibro(*QryLPrima, pExCodEmpl, pStNroCont, r.fecPago);
            if (!QryLPrima->IsEmpty())
                fecha = pItem == 1 ? primeraFecha(*QryLPrima, QStringLiteral("fec_desd"))
                                   : ultimaFecha(*QryLPrima, QStringLiteral("fec_hast"));
        }
        resultado = Variant::fromDate(fecha);
        break;
    }
    case 3: {
        double tiempo = 0;
        if (hayFecha) {
            abrirLibro(*QryLPrima, pExCodEmpl, pStNroCont, r.fecPago);
            // Without a book row the time falls back on the days of the concept lines: two lines
            // of 90 days give 180. With rows, the lines' days are ignored and the time is counted
            // between the book's outer dates.
            if (QryLPrima->IsEmpty()) {
                tiempo = r.dias;
            } else {
                const TDateTime desde = primeraFecha(*QryLPrima, QStringLiteral("fec_desd"));
                const TDateTime hasta = ultimaFecha(*QryLPrima, QStringLiteral("fec_hast"));
                tiempo = DiasEntreFechas(QStringLiteral("C"), desde, hasta);
            }
        }
        resultado = Variant(tiempo);
        break;
    }
    case 4:
        resultado = Variant(r.cantidad);
        break;
    case 5: {
        double base = 0;
        if (hayFecha) {
            abrirBase(*QryBasePrim, pExCodEmpl, pStNroCont, r.fecPago);
            // The bonus base is recorded under the first bonus concept, whichever paid it.
            if (QryBasePrim->Locate(QStringLiteral("cod_conc"), Variant(codPri1))) {
                base = QryBasePrim->FieldByName(QStringLiteral("BAS_LIQU")).AsFloat();
            } else {
                // The message names the first concept even when the payment came from the second,
                // because that is the code searched for. The base stays 0 and the report goes on.
                agregarError(pExCodEmpl,
                             QStringLiteral("El Empleado tiene vr pagado concepto ") +
                                 IntToStr(codPri1) +
                                 QStringLiteral(" sin dato en libro primas fecha pago ") +
                                 DateToStr(r.fecPago));
            }
        }
        resultado = Variant(base);
        break;
    }
    case 6:
        resultado = Variant(r.valor);
        break;
    default:
        break;
    }
    // The walk left the concept lines at their end. Cases leave by break rather than return so
    // that this rewind runs for every item, and the next reader finds a current line.
    QryPrenoIngYEgr->First();
    return resultado;
}

Variant TDtmNmDulmo::detalleVacaciones(int32_t pItem, double pExCodEmpl, const QString& pStNroCont,
                                       const QString& pStRotTurn) {
    const int32_t codVacr = QryNmParco->FieldByName(QStringLiteral("cod_vacr")).AsInteger();
    // Vacations have a single concept, passed in both places; a matching line is still added once,
    // because the walk joins the two tests with "or".
    const Recorrido r = recorrerConceptos(*QryPrenoIngYEgr, codVacr, codVacr);
    const bool hayFecha = r.fecPago > 0;

    Variant resultado = Variant::fromSmallInt(0);
    switch (pItem) {
    case 7:
    case 8: {
        TDateTime fecha = 0;
        if (hayFecha) {
            abrirLibro(*QryLVacac, pExCodEmpl, pStNroCont, r.fecPago);
            if (!QryLVacac->IsEmpty())
                fecha = pItem == 7 ? primeraFecha(*QryLVacac, QStringLiteral("fec_cau1"))
                                   : ultimaFecha(*QryLVacac, QStringLiteral("fec_cau2"));
        }
        resultado = Variant::fromDate(fecha);
        break;
    }
    case 9:
        // Unlike item 3, there is no fallback on the lines' days: without a pay date or a book row
        // the result stays the 0 set above.
        if (hayFecha) {
            abrirLibro(*QryLVacac, pExCodEmpl, pStNroCont, r.fecPago);
            if (!QryLVacac->IsEmpty()) {
                // For rotating shifts the book only has to contain a row; its dates are not used,
                // and the time comes from the quantity paid.
                if (pStRotTurn == QLatin1String("S")) {
                    // Rotating shifts take 15 working days for 360 calendar days.
                    const long double dias = static_cast<long double>(r.cantidad) * 360.0L / 15.0L;
                    // A quantity of 7.5 gives 7.5 * 360 / 15 = 180 days. Exact halves go to the
                    // even number, so 0.1875 gives 4.5 and then 4. This branch returns an integer,
                    // the other a double.
                    resultado = Variant::fromInt64(RoundHalfEven(dias));
                } else {
                    const TDateTime desde = primeraFecha(*QryLVacac, QStringLiteral("fec_cau1"));
                    const TDateTime hasta = ultimaFecha(*QryLVacac, QStringLiteral("fec_cau2"));
                    resultado = Variant(
                        static_cast<double>(DiasEntreFechas(QStringLiteral("C"), desde, hasta)));
                }
            }
        }
        break;
    case 10:
        resultado = Variant(r.cantidad);
        break;
    case 11: {
        double base = 0;
        if (hayFecha) {
            abrirBase(*QryBaseVaca, pExCodEmpl, pStNroCont, r.fecPago);
            // No concept is searched for here, unlike the bonus base: the first row supplies the
            // base, whatever other rows the query returns.
            if (!QryBaseVaca->IsEmpty()) {
                QryBaseVaca->First();
                base = QryBaseVaca->FieldByName(QStringLiteral("BASE")).AsFloat();
            } else {
                // A payment without a base row is recorded and the item gives 0, so the rest of
                // the report can still be produced.
                agregarError(pExCodEmpl,
                             QStringLiteral(" El Empleado tiene vr pagado concepto ") +
                                 IntToStr(codVacr) +
                                 QStringLiteral(" sin dato en libro vacaciones fecha pago ") +
                                 DateToStr(r.fecPago));
            }
        }
        resultado = Variant(base);
        break;
    }
    case 12:
        resultado = Variant(r.valor);
        break;
    default:
        break;
    }
    // As in detallePrima, the rewind must stay after the switch, because the walk above has used
    // up the lines whichever item was asked for.
    QryPrenoIngYEgr->First();
    return resultado;
}

} // namespace nm
