#include "platform/report/DisplayText.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"

#include <cmath>

namespace nm {
namespace {

QString plain(const Variant& v) {
    switch (v.type()) {
    case VarType::Date: {
        // TIME is a bare time of day; DATE and dates of fields have no time part.
        const TDateTime d = v.toDate();
        if (d != 0 && d > -1 && d < 1)
            return TimeToStr(d);
        return d == std::floor(d) ? DateToStr(d) : DateTimeToStr(d);
    }
    default:
        return VarToStr(v);
    }
}

} // namespace

QString displayText(const Variant& value, const DisplayFormat& format) {
    if (value.isEmptyOrNull())
        return QString();
    // A value that does not fit its format prints as it is, as the platform's memos do.
    try {
        switch (format.kind) {
        case DisplayFormat::None:
            return plain(value);
        case DisplayFormat::Date: {
            TDateTime d = value.toDate();
            return format.pattern.isEmpty() ? DateToStr(d) : FormatDateTime(format.pattern, d);
        }
        case DisplayFormat::Number:
            // The number formats take floating values; integers are widened first.
            return Format(format.pattern, {Variant(value.toDouble())});
        case DisplayFormat::Float:
            return FormatFloat(format.pattern, value.toDouble());
        }
    } catch (const Exception&) {
        return plain(value);
    }
    return plain(value);
}

} // namespace nm
