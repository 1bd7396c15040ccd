// The prepared-report file the preview opens: loading, and saving back what was loaded.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Exception.h"
#include "platform/report/PreparedReport.h"

using namespace nm;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PreparedReport report;
    try {
        report = PreparedReport::fromJson(fuzz::bytes(data, size));
    } catch (const Exception&) {
        return 0;
    }
    // What was accepted saves and loads again to the same document.
    const QByteArray saved = report.toJson();
    try {
        if (PreparedReport::fromJson(saved).toJson() != saved)
            fuzz::fail("el informe guardado no se lee igual");
    } catch (const Exception& e) {
        fuzz::fail("el informe guardado no se puede leer:", e.message());
    }
    return 0;
}
