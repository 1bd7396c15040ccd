#pragma once
// The check before a run: for the listed contracts and the run's date range, every contract whose
// settlement would print a figure missing or wrong, or that needs the clerk's hand, one finding
// per problem. A contract without concept lines is that one finding alone: what follows from it
// (no leaving date, no reason, blanks) is not repeated. It reads the same concept lines, books
// and lookups as the run and writes nothing to the database.

#include <QString>
#include <vector>

namespace nm {

class TDtmNmDulmo;

enum class ClaseHallazgo {
    SinDatos,           // no concept line in the range
    LibroPrimas,        // a paid bonus whose book row is missing for its pay date
    LibroVacaciones,    // the same for vacations
    LibroCesantias,     // the same for severance
    SinCuentaBancaria,  // no bank account while the report shows it
    CargoDesconocido,   // position code missing from bi_cargo
    MotivoDesconocido,  // leaving-reason code missing from nm_mdeja
    NivelDesconocido,   // level code missing from gn_nivel
    FechaRetiro,        // no leaving date, or one before the hire date: the days print wrong
    AusenciaTrasRetiro, // an absence open or going on after the leaving date
};

struct Hallazgo {
    ClaseHallazgo clase;
    double codEmpl = 0;
    QString nroCont;
    QString mensaje; // Spanish, without the contract
};

// The kind's name, for counts ("Sin datos en el rango", ...).
QString nombreClase(ClaseHallazgo clase);
// What the kind means for the settlement and what to do, one line for the user guide.
QString explicacionClase(ClaseHallazgo clase);

// Checks every row of QryEmpleado, in its order, after the run's variables are set as a run sets
// them (dates, payroll types, simulation, re-settlement number) and QryEmpresa and QryNmParco are
// open for the company. Rebuilds the run's concept query; leaves the employee list on its first
// row. Server errors pass to the caller.
std::vector<Hallazgo> VerificarDatos(TDtmNmDulmo& dm);

// The findings as rows of the error list CdsErrores (emptied first), so that the error report
// prints them: COD_EMPL the employee, MSG_ERRO "Contrato N: " and the message.
void HallazgosAErrores(TDtmNmDulmo& dm, const std::vector<Hallazgo>& hallazgos);

// "Contrato N: message", the text of a finding in the error report.
QString textoHallazgo(const Hallazgo& h);

} // namespace nm
