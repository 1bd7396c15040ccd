// Report templates in their XML form: loading every element, with its expressions and formats.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Exception.h"
#include "platform/report/DisplayText.h"
#include "platform/report/Expression.h"
#include "platform/report/TemplateLoader.h"

using namespace nm;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReportTemplate report;
    try {
        report = TemplateLoader::loadXml(fuzz::bytes(data, size), QStringLiteral("fuzz.xml"));
    } catch (const Exception&) {
        return 0;
    }
    // What the engine does with a loaded template before it prints: its texts and conditions
    // compile, and its display formats shape values.
    const Variant values[] = {Variant(-1234567.891), Variant::fromDate(46014.75),
                              Variant(QStringLiteral("texto")), Variant()};
    for (const BandDef& band : report.bands) {
        try {
            if (!band.condition.isEmpty())
                Expression::compile(band.condition);
        } catch (const Exception&) {
        }
        for (const ViewDef& view : band.views) {
            try {
                TextTemplate::compile(view.text);
            } catch (const Exception&) {
            }
            for (const Variant& v : values) {
                try {
                    displayText(v, view.format);
                } catch (const Exception&) {
                }
            }
        }
    }
    return 0;
}
