#pragma once
// Text formatting of dates and numbers by the process-wide FormatSettings.
//
// Format: the platform's printf-like formatting. Supported: %d %u %s %f %n %m %x %e %g with
// optional "-" (left-justify), width and ".precision", and "%%". %n and %m write thousands
// separators; %m writes the currency symbol as FormatSettings says; %f, %n, %m round halves away
// from zero. An argument that does not fit its specifier raises EConvertError.
//
// FormatFloat: a picture of literals, '0' (digit), '#' (optional digit), ',' (thousands
// separators on) and '.' (decimal point), quoted literals; a negative value gets its minus sign in
// front of the whole text.

#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"

#include <QString>
#include <initializer_list>
#include <vector>

namespace nm {

QString Format(const QString& format, const std::vector<Variant>& args);
inline QString Format(const QString& format, std::initializer_list<Variant> args) {
    return Format(format, std::vector<Variant>(args));
}
QString FormatFloat(const QString& picture, double value);

// Date texts by the short date format ("dd/mm/yyyy"): d, dd, m, mm, yy, yyyy and separators.
QString FormatDateTime(const QString& picture, TDateTime value); // also h, hh, n, nn, s, ss
QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value); // the time only when there is one
// Reads day, month and year in the order of the short date format, separated by the date
// separator (a two-digit year uses the century window; a missing year is this year); an optional
// time part follows. StrToDate raises EConvertError "'<text>' no es una fecha válida".
TDateTime StrToDate(const QString& text);
bool TryStrToDate(const QString& text, TDateTime& out);
TDateTime StrToDateTime(const QString& text);
bool TryStrToDateTime(const QString& text, TDateTime& out);

// Whole numbers as the platform reads them (blanks trimmed, optional sign, decimal or $hex).
// StrToInt raises EConvertError "'<text>' no es un valor entero válido".
int32_t StrToInt(const QString& text);
bool TryStrToInt(const QString& text, int32_t& out);
int64_t StrToInt64(const QString& text);
// Floating values with the decimal separator of the settings; StrToFloat raises EConvertError.
double StrToFloat(const QString& text);
bool TryStrToFloat(const QString& text, double& out);
QString FloatToStr(double value); // shortest round-trip text, decimal separator of the settings
QString IntToStr(int64_t value);

// Rounding halves away from zero at `decimals` places, from the value's 18 significant digits.
double RoundHalfAway(double value, int decimals);
// Halves to the even neighbour, as the platform's Round.
int64_t RoundHalfEven(long double value);

} // namespace nm
