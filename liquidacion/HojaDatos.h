#pragma once
// The settlement's data rows for the XLSX export's "Datos" sheet: which bands and printed objects
// of liquidacion.xml make a concept line and a contract's totals.

#include "platform/report/XlsxDataSheet.h"

namespace nm {

const XlsxDataSheet& hojaDatosLiquidacion();

} // namespace nm
