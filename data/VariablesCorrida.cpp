/*
 * Defines namespace-level run variables that start as zero, false or empty, and a function that
 * empties the three QString texts only.
 */
#include "data/VariablesCorrida.h"

namespace nm {

TDateTime gDtFecInicial = 0;
TDateTime gDtFecFinal = 0;
TDateTime gDtFecIniPeri = 0;
TDateTime gDtFecFinPeri = 0;
bool gBoParamSql = false;
QString gStDriverBD;

bool gBoRepSimu = false;
QChar gChTipCesa;
QString gStTipNomi;
QString gStSqlEmpleado;

void limpiarVariablesCorrida() {
    gStSqlEmpleado.clear();
    gStTipNomi.clear();
    gStDriverBD.clear();
}

} // namespace nm
