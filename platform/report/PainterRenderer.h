#pragma once
// Draws prepared pages with QPainter: the preview, the printer (QPrinter) and page images. It
// draws the runs where the preparation placed them; it lays nothing out again.

#include "platform/report/PreparedReport.h"

#include <QImage>

class QPainter;
class QPrinter;

namespace nm {

class PainterRenderer {
public:
    // The painter's transform must map points to the device (see pointTransform).
    static void drawPage(QPainter& painter, const PreparedReport& report, int page);
    // A page given apart from the report's (one that streams while the report is prepared).
    static void drawPage(QPainter& painter, const PreparedReport& report, const PreparedPage& page);
    // Scale from points to the painter's device at `zoom` (1 = 100 %).
    static double deviceScale(const QPainter& painter, double zoom = 1.0);
    static QImage pageImage(const PreparedReport& report, int page, double dpi);
    // Prints pages [from, to] (1-based; 0 = all) on an already set-up printer.
    static void print(const PreparedReport& report, QPrinter& printer, int from = 0, int to = 0);
};

} // namespace nm
