#pragma once
// The legal cross-check of a settlement run: for every contract of the working set, the bonus,
// vacation and severance book rows of the run's pay dates recomputed by the formulas Colombian
// law fixes, with the days counted as the settlement counts them: the rows' own dates less the
// unpaid leaves and suspensions of the period (the same server count as "Licencias y/o
// Suspensiones"), and for a rotating-shift contract (rot_turn 'S') the vacation quantity paid
// x 360 / 15:
//   service bonus = base x days / 360          vacations = base x days / 720
//   severance     = base x days / 360          its interest = severance x days x 12 % / 360
// The interest is recomputed from the book's own severance and days, so that a wrong severance
// is one finding, not two. A figure is a finding when it is further from its legal value than
// the book's own precision allows (days kept to two decimals, values to the peso; see the
// Tolerancia* functions). The check only reads: it changes no figure of the settlement.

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
    double tolerancia = 0;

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

// How far a book figure may be from its legal value through the book's own rounding: half a
// hundredth of a day in the days the book keeps, carried through the formula, plus half a peso
// for the value kept to the peso. The vacation book keeps the vacation days owed (15 for 360
// worked), so its 0.005 is 0.005 x 360 / 15 = 0.12 days of service.
double ToleranciaPrima(double base);
double ToleranciaVacaciones(double base);
double ToleranciaCesantias(double base);
double ToleranciaIntereses(double cesantias);

} // namespace nm
