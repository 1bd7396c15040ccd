#pragma once
// The bits of SpreadsheetML text that the workbook and its sheets share.

#include "platform/core/ByteBuilder.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace nm::xlsx::xml {

extern const char* const kXmlHead;
extern const char* const kMainNs;
extern const char* const kRelNs;
extern const char* const kPackageRelNs;

// UTF-8 with the XML specials escaped (quotes too in an attribute), and the control characters
// XML cannot hold written as the spreadsheet's "_xHHHH_".
QByteArray escaped(const QString& s, bool attribute);
// The same, written at the end of `out`.
void putEscaped(ByteBuilder& out, QStringView s, bool attribute);
// As "%.16g": the digits a spreadsheet keeps.
QByteArray num(double v);
// "AB12" for column 27, row 11 counted from 0; a negative row gives the column's letters alone.
QByteArray cellName(int col, int64_t row);

} // namespace nm::xlsx::xml
