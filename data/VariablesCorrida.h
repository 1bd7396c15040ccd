#pragma once
// VariablesCorrida: the inputs of a report run, carried from the request form to the data module.
// The data module owns the one value (TDtmNmDulmo::Corrida), so it keeps its members from one run
// to the next while the module is loaded and goes with the data module on unload; dates start as
// the zero date, booleans false, texts empty. The form sets some members and the data module reads
// them all, so the value is declared here, below both.

#include "platform/core/TDateTime.h"

#include <QChar>
#include <QString>

namespace nm {

struct VariablesCorrida {
    // Of the data module's unit.
    TDateTime gDtFecInicial = 0; // initial payment date of the run
    TDateTime gDtFecFinal = 0;   // final payment date of the run
    TDateTime gDtFecIniPeri = 0; // payroll period that contains gDtFecInicial
    TDateTime gDtFecFinPeri = 0;
    bool gBoParamSql = false; // the host passed an employee condition for the first listing
    QString gStDriverBD;      // database driver of the selected company

    // Of the request form's unit.
    bool gBoRepSimu = false; // simulation report
    QChar gChTipCesa;        // settlement type, 'D'
    QString gStTipNomi;      // payroll types of the run, as an SQL list of quoted letters
    QString gStSqlEmpleado;  // QryEmpleado's statement as loaded with the form
};

} // namespace nm
