#pragma once
// UtilVelnar: the payroll's date arithmetic in actual and commercial days (a 360-day year of
// twelve 30-day months), and the calendar helpers it rests on. Calendar parts are 16-bit values.

#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"

#include <QChar>
#include <QString>
#include <cstdint>

namespace nm {

// Days from date1 to date2 by the code's first character: 'A' actual days (order free, both ends
// counted), 'C' commercial days (inclusive; a second date before the first gives zero or less);
// any other code 0.
int16_t DiasEntreFechas(const QString& codigo, TDateTime fecha1, TDateTime fecha2);
// Moves a month-end day to 30 (February 28/29 by EsBisiesto, or the 31st of any month).
void AjustarFebrero(uint16_t& anio, uint16_t& mes, uint16_t& dia);
// Builds a date from a month outside 1..12 (normalised into the year) and a day clamped to the
// month's length; a day that still does not exist raises the platform's EConvertError.
TDateTime CodificarFecha(uint16_t anio, int16_t mes, uint16_t dia);
// Adds years ('A'/'Y'), months ('M'), days ('D') or weeks ('S'); letters in either case. Any
// other unit raises "Unidad de Tiempo inválida para la función SumaAFecha".
TDateTime SumaAFecha(TDateTime fecha, int16_t cantidad, QChar unidad, bool sumarDiaAntes);
bool EsFecha(
    const Variant& valor); // converts as the platform does; only conversion errors give false
uint16_t AnioDeFecha(TDateTime fecha);
uint16_t MesDeFecha(TDateTime fecha);
TDateTime PrimerDiaMes(TDateTime fecha);
TDateTime UltimoDiaMes(TDateTime fecha);
bool EsBisiesto(uint16_t anio); // every year divisible by 4, with no century rule

} // namespace nm
