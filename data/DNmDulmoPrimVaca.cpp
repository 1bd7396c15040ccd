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

// The bonus (items 1 to 6) and the vacation (items 7 to 12) give the same six figures, in the same
// order, each from its own concepts, book and base.
enum Figura { kDesde, kHasta, kTiempo, kCantidad, kBase, kValor };

struct Prestacion {
    const char* concepto1; // nm_parco's columns of the family's concepts
    const char* concepto2;
    TClientDataSet* TDtmNmDulmo::*libro;
    const char* desde; // the book's period columns
    const char* hasta;
    // The bonus counts the days of its lines when the book has no rows (and 0.0 without a pay
    // date); the vacation gives 0 then, and counts rotating shifts by the days taken.
    bool diasSinLibro;
    bool porTurno;
    TClientDataSet* TDtmNmDulmo::*base;
    bool (*hallarBase)(TClientDataSet& base, int32_t concepto1);
    const char* columnaBase;
    const char* antesDelConcepto; // the message of a base not found, around its concept
    const char* nombreLibro;
};

namespace {

const Prestacion kPrima{
    "cod_pri1", "cod_pri2", &TDtmNmDulmo::QryLPrima, "fec_desd", "fec_hast", true, false,
    &TDtmNmDulmo::QryBasePrim,
    // The bonus base is recorded under the first bonus concept, whichever paid it.
    [](TClientDataSet& base, int32_t concepto1) {
        return base.Locate(QStringLiteral("cod_conc"), Variant(concepto1));
    },
    "BAS_LIQU", "El Empleado tiene vr pagado concepto ", "primas"};

const Prestacion kVacaciones{"cod_vacr",
                             "cod_vacr",
                             &TDtmNmDulmo::QryLVacac,
                             "fec_cau1",
                             "fec_cau2",
                             false,
                             true,
                             &TDtmNmDulmo::QryBaseVaca,
                             [](TClientDataSet& base, int32_t) {
                                 if (base.IsEmpty())
                                     return false;
                                 base.First();
                                 return true;
                             },
                             "BASE",
                             " El Empleado tiene vr pagado concepto ",
                             "vacaciones"};

} // namespace

Variant TDtmNmDulmo::CalculaDetPrimVaca(int32_t pItem, double pExCodEmpl, const QString& pStNroCont,
                                        const QString& pStRotTurn) {
    if (pItem >= 1 && pItem <= 6)
        return detallePrestacion(kPrima, pItem - 1, pExCodEmpl, pStNroCont, pStRotTurn);
    if (pItem >= 7 && pItem <= 12)
        return detallePrestacion(kVacaciones, pItem - 7, pExCodEmpl, pStNroCont, pStRotTurn);
    if (pItem == 13)
        return detalleCesantias(pExCodEmpl, pStNroCont);
    return Variant::fromSmallInt(0);
}

Variant TDtmNmDulmo::detallePrestacion(const Prestacion& p, int figura, double pExCodEmpl,
                                       const QString& pStNroCont, const QString& pStRotTurn) {
    const int32_t concepto1 = QryNmParco->FieldByName(QLatin1String(p.concepto1)).AsInteger();
    const int32_t concepto2 = QryNmParco->FieldByName(QLatin1String(p.concepto2)).AsInteger();
    const Recorrido r = recorrerConceptos(*QryPrenoIngYEgr, concepto1, concepto2);
    const bool hayFecha = r.fecPago > 0;
    TClientDataSet& libro = *(this->*p.libro);
    const QString desde = QLatin1String(p.desde), hasta = QLatin1String(p.hasta);

    Variant resultado = Variant::fromSmallInt(0);
    switch (figura) {
    case kDesde:
    case kHasta: {
        TDateTime fecha = 0;
        if (hayFecha) {
            abrirLibro(libro, pExCodEmpl, pStNroCont, r.fecPago);
            if (!libro.IsEmpty())
                fecha = figura == kDesde ? primeraFecha(libro, desde) : ultimaFecha(libro, hasta);
        }
        resultado = Variant::fromDate(fecha);
        break;
    }
    case kTiempo:
        if (!hayFecha) {
            if (p.diasSinLibro)
                resultado = Variant(0.0);
            break;
        }
        abrirLibro(libro, pExCodEmpl, pStNroCont, r.fecPago);
        if (libro.IsEmpty()) {
            if (p.diasSinLibro)
                resultado = Variant(r.dias);
        } else if (p.porTurno && pStRotTurn == QLatin1String("S")) {
            // Rotating shifts take 15 working days for 360 calendar days.
            const long double dias = static_cast<long double>(r.cantidad) * 360.0L / 15.0L;
            resultado = Variant::fromInt64(RoundHalfEven(dias));
        } else {
            const TDateTime inicio = primeraFecha(libro, desde);
            const TDateTime fin = ultimaFecha(libro, hasta);
            resultado =
                Variant(static_cast<double>(DiasEntreFechas(QStringLiteral("C"), inicio, fin)));
        }
        break;
    case kCantidad:
        resultado = Variant(r.cantidad);
        break;
    case kBase: {
        double valorBase = 0;
        if (hayFecha) {
            TClientDataSet& base = *(this->*p.base);
            abrirBase(base, pExCodEmpl, pStNroCont, r.fecPago);
            if (p.hallarBase(base, concepto1)) {
                valorBase = base.FieldByName(QLatin1String(p.columnaBase)).AsFloat();
            } else {
                agregarError(pExCodEmpl, QLatin1String(p.antesDelConcepto) + IntToStr(concepto1) +
                                             QStringLiteral(" sin dato en libro %1 fecha pago ")
                                                 .arg(QLatin1String(p.nombreLibro)) +
                                             DateToStr(r.fecPago));
            }
        }
        resultado = Variant(valorBase);
        break;
    }
    case kValor:
        resultado = Variant(r.valor);
        break;
    default:
        break;
    }
    QryPrenoIngYEgr->First();
    return resultado;
}

} // namespace nm
