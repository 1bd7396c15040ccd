#pragma once
// PDF export of a prepared report through libharu: the Liberation TrueType files embedded (only
// the glyphs used), WinAnsi encoding, compressed streams; the file is written atomically.

#include "platform/report/ExportProgress.h"
#include "platform/report/PreparedReport.h"

#include <QString>

namespace nm {

struct PdfOptions {
    QString author = QStringLiteral("VNmDulmo");
    QString creator = QStringLiteral("VNmDulmo");
    QString title; // the report's name when empty
    QString subject;
};

class PdfExporter {
public:
    // Raises nm::Exception when the file cannot be written; no file is left behind then.
    static void exportTo(const PreparedReport& report, const QString& path,
                         const PdfOptions& options = {}, const ExportProgress& progress = {});
};

} // namespace nm
