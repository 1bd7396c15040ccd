#pragma once
// The variables that carry a run's inputs from the request form to the data module. They live as
// long as the library is loaded and keep their values from one run to the next; dates start as
// the zero date, booleans false, texts empty. The form's unit sets some of them, but the data
// module reads them all, so they are declared here, below both.

#include "platform/core/TDateTime.h"

#include <QChar>
#include <QString>

namespace nm {

// Of the data module's unit.
extern TDateTime gDtFecInicial; // initial payment date of the run
extern TDateTime gDtFecFinal;   // final payment date of the run
extern TDateTime gDtFecIniPeri; // payroll period that contains gDtFecInicial
extern TDateTime gDtFecFinPeri;
extern bool gBoParamSql;    // the host passed an employee condition for the first listing
extern QString gStDriverBD; // database driver of the selected company

// Of the request form's unit.
extern bool gBoRepSimu;        // simulation report
extern QChar gChTipCesa;       // settlement type, 'D'
extern QString gStTipNomi;     // payroll types of the run, as an SQL list of quoted letters
extern QString gStSqlEmpleado; // QryEmpleado's statement as loaded with the form

// Clears the unit texts, as unloading the library does (gStSqlEmpleado, gStTipNomi, gStDriverBD).
void limpiarVariablesCorrida();

} // namespace nm
