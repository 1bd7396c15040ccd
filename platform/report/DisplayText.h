#pragma once
// Turns a value into the text a memo prints, by its display format and the process-wide
// FormatSettings. Null and Empty print empty.

#include "platform/core/Variant.h"
#include "platform/report/ReportTemplate.h"

#include <QString>

namespace nm {

QString displayText(const Variant& value, const DisplayFormat& format);

} // namespace nm
