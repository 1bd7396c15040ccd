#pragma once
// What a printed memo becomes in a spreadsheet cell: a number or date with the number format that
// shows it as the report printed it, or the text itself. Shared by the page sheet and the data
// sheet of the XLSX export.

#include "platform/report/PreparedReport.h"

#include <QDate>
#include <QString>
#include <optional>

namespace nm::xlsx {

// The printed separators (Colombian: "2.500.000,00") whatever the reader's own settings are.
inline constexpr const char* kLocale = "[$-240A]";

// The family a spreadsheet reader has for a report's font (metric-compatible).
QString excelFamily(const QString& family);

// A number as the report prints it: "2.500.000,00", "$ 5.491.667,00", "180", "10,458333333".
struct PrintedNumber {
    double value = 0;
    QString format;
};
// `needsSeparator`: a bare digit string is a code, not a number.
std::optional<PrintedNumber> printedNumber(const QString& text, bool needsSeparator);

// The spreadsheet's number format for a memo's display format.
QString numberFormat(const PrintedObject& o, const PreparedReport& r);

// A number format that fills the cell with blanks before the value (`right`) or after it.
QString padded(const QString& format, bool right);

// Excel's serial dates count from 1899-12-30.
double serialDate(const QDate& d);

// What a memo's cell holds.
struct CellValue {
    bool number = false;
    double value = 0;
    QString format; // without the locale
    QString text;
};
CellValue cellValue(const PrintedObject& o, const PreparedReport& r);

// A sheet name from the report's: at most 31 characters, none of []:*?/\ and no apostrophe at
// either end; `number` > 1 is added as " (n)".
QString sheetName(const QString& report, int number);

} // namespace nm::xlsx
