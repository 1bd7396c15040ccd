#pragma once
// The fonts every renderer shares: a template's family resolves to one of the Liberation families
// (Arial and Helvetica to the metric-compatible Liberation Sans), whose TrueType files the PDF
// embeds and which Qt measures and draws. Folder: NM_REPORT_FONT_DIR or Debian's liberation2.

#include "platform/report/PreparedReport.h"

#include <QFont>
#include <QString>

namespace nm {

class ReportFonts {
public:
    static QString resolveFamily(const QString& templateFamily);
    static QString fontFile(const PreparedFont& font); // raises nm::Exception when missing
    // Registers the Liberation files with Qt once, so that Qt measures the very files the PDF
    // embeds. Needs a QGuiApplication.
    static void ensureRegistered();
    // A QFont of `font` for a device of `dpi`: unhinted, kerning off, no fallback fonts.
    static QFont qfont(const PreparedFont& font, double dpi = 72.0);
};

} // namespace nm
