#pragma once
// RTF export of a prepared report: every text run in a frame at its place on the page, fonts,
// frames and lines as drawing objects, pictures as PNG, page headers and footers as the sections'
// text headers and footers, one section (and so a page break) per page. Written atomically.

#include "platform/report/ExportProgress.h"
#include "platform/report/PreparedReport.h"

#include <QByteArray>
#include <QString>

namespace nm {

class RtfExporter {
public:
    static QByteArray toRtf(const PreparedReport& report);
    // Raises nm::Exception when the file cannot be written; no file is left behind then.
    static void exportTo(const PreparedReport& report, const QString& path,
                         const ExportProgress& progress = {});
};

} // namespace nm
