// Report templates in their XML form: loading every element, with its expressions and formats.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Exception.h"
#include "platform/report/TemplateLoader.h"

using namespace nm;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        TemplateLoader::loadXml(fuzz::bytes(data, size), QStringLiteral("fuzz.xml"));
    } catch (const Exception&) {
    }
    return 0;
}
