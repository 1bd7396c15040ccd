#pragma once
// The legal cross-check of a settlement run: for every contract of the working set, the bonus,
// vacation and severance book rows of the run's pay dates recomputed by the formulas Colombian
// law fixes, with the days counted from the rows' own dates less the unpaid leaves and
// suspensions of the period:
//   service bonus = base x days / 360          vacations = base x days / 720
//   severance     = base x days / 360          its interest = severance x days x 12 % / 360
// Every figure the book holds more than one peso away from its legal value is a finding. The
// check only reads: it changes no figure of the settlement.

#include "platform/core/TDateTime.h"

#include <QString>
#include <vector>

namespace nm {

class TDtmNmDulmo;

struct DiferenciaLegal {
    double codEmpl = 0;
    QString nroCont;
    QString nombre;   // the employee's name as the settlement prints it
    QString concepto; // "Prima de servicios", "Vacaciones", "Cesantías", "Intereses de cesantías"
    TDateTime desde = 0, hasta = 0;
    double base = 0;
    double diasLibro = 0, diasLey = 0;
    double valorLibro = 0, valorLey = 0;

    double diferencia() const { return valorLibro - valorLey; }
};

struct ResultadoAuditoria {
    std::vector<DiferenciaLegal> diferencias;
    int cifras = 0; // book figures recomputed
};

// Walks the working set (CdsLocal, open, with the run's concept lines) from its first record and
// leaves it there. Raises when the server cannot count a period's days not worked.
ResultadoAuditoria AuditarLiquidacion(TDtmNmDulmo& dm);

// The legal figures on their own, for the check and its tests.
double PrimaLegal(double base, double dias);
double VacacionesLegales(double base, double dias);
double CesantiasLegales(double base, double dias);
double InteresesLegales(double cesantias, double dias);

} // namespace nm
