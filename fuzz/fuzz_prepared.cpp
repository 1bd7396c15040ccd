// The prepared-report file the preview opens: loading, writing its pages as a streamed file does,
// and saving back what was loaded.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Exception.h"
#include "platform/report/JsonReportWriter.h"
#include "platform/report/PreparedReport.h"

#include <QJsonDocument>
#include <QJsonObject>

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
    // A streamed file writes each page straight as text: it reads as the page's JSON object.
    for (const PreparedPage& page : report.pages) {
        QByteArray text;
        appendPreparedPageJson(text, report, page);
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
        if (err.error != QJsonParseError::NoError)
            fuzz::fail("la página escrita como texto no es JSON:", QString::fromUtf8(text));
        if (doc.object() != preparedPageJson(report, page))
            fuzz::fail("la página escrita como texto no es su objeto:", QString::fromUtf8(text));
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
