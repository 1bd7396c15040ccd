// Date and number texts as users type them and templates picture them: reading, and writing
// back what was read.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/Variant.h"

#include <algorithm>
#include <cmath>

using namespace nm;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::text(data, size);

    TDateTime date = 0;
    if (TryStrToDate(text, date)) {
        TDateTime again = 0;
        // Every date written in the short format reads back as the same day.
        if (!TryStrToDate(DateToStr(date), again) || std::floor(again) != std::floor(date))
            fuzz::fail("la fecha escrita no se lee igual:", DateToStr(date));
    }
    try {
        StrToDate(text);
    } catch (const EConvertError&) {
    }
    if (TryStrToDateTime(text, date))
        DateTimeToStr(date);

    int32_t whole = 0;
    if (TryStrToInt(text, whole)) {
        int32_t again = 0;
        if (!TryStrToInt(IntToStr(whole), again) || again != whole)
            fuzz::fail("el entero escrito no se lee igual:", IntToStr(whole));
    }
    try {
        StrToInt64(text);
    } catch (const EConvertError&) {
    }
    double number = 0;
    if (TryStrToFloat(text, number) && std::isfinite(number)) {
        double again = 0;
        // The platform writes 15 significant digits: read back, the number is that close.
        if (!TryStrToFloat(FloatToStr(number), again) ||
            std::fabs(again - number) > std::max(std::fabs(number) * 1e-14, 1e-300))
            fuzz::fail("el número escrito no se lee igual:", FloatToStr(number));
    }

    // The text as a picture, the way a template's display format is used.
    FormatFloat(text, -1234567.891);
    FormatFloat(text, 0.5);
    FormatDateTime(text, 46014.75);
    // The text as a Format specifier, the way a template's number format is used.
    for (const Variant& v : {Variant(-1234567.891), Variant(42), Variant(QStringLiteral("x"))}) {
        try {
            Format(text, {v, v});
        } catch (const EConvertError&) {
        }
    }
    // The text as a variant, the way a search text or a parameter converts.
    const Variant v(text);
    try {
        v.toDouble();
    } catch (const Exception&) {
    }
    try {
        v.toInt64();
    } catch (const Exception&) {
    }
    try {
        v.toDate();
    } catch (const Exception&) {
    }
    return 0;
}
