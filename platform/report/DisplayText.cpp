#include "platform/report/DisplayText.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace nm {
namespace {

QString plain(const Variant& v) {
    switch (v.type()) {
    case VarType::Date:
        return DateToStr(v.toDate());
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
