#include "platform/report/PainterRenderer.h"

#include "platform/core/Exception.h"
#include "platform/report/ReportFonts.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <vector>

namespace nm {

double PainterRenderer::deviceScale(const QPainter& painter, double zoom) {
    return zoom * painter.device()->logicalDpiY() / 72.0;
}

void PainterRenderer::drawPage(QPainter& painter, const PreparedReport& report, int index) {
    drawPage(painter, report, report.pages.at(index));
}

void PainterRenderer::drawPage(QPainter& painter, const PreparedReport& report,
                               const PreparedPage& p) {
    const double dpi = painter.device()->logicalDpiY();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const RectShape& r : p.rects)
        painter.fillRect(QRectF(r.x, r.y, r.w, r.h), QColor::fromRgba(r.fill));
    std::vector<QImage> cache(report.images.size());
    for (const ImageShape& im : p.images) {
        QImage& img = cache[im.image];
        if (img.isNull())
            img.loadFromData(report.images[im.image]);
        painter.drawImage(QRectF(im.x, im.y, im.w, im.h), img);
    }
    // Text is drawn at a large size and scaled down, so that its advances are the font's design
    // widths the preparation used, not the rounded ones of a small pixel size.
    constexpr double kTextScale = 64.0;
    std::vector<QFont> fonts;
    fonts.reserve(report.fonts.size());
    for (auto f : report.fonts) {
        f.size *= kTextScale;
        fonts.push_back(ReportFonts::qfont(f, dpi));
    }
    int current = -1;
    QRgb color = 0;
    painter.setPen(QColor(Qt::black));
    for (const TextRun& t : p.texts) {
        if (t.font != current) {
            painter.setFont(fonts[t.font]);
            current = t.font;
        }
        if (t.color != color) {
            painter.setPen(QColor::fromRgba(t.color | 0xff000000));
            color = t.color;
        }
        const QTransform saved = painter.transform();
        painter.translate(t.x, t.baseline);
        painter.scale(1 / kTextScale, 1 / kTextScale);
        painter.drawText(QPointF(0, 0), t.text);
        painter.setTransform(saved);
    }
    for (const LineShape& l : p.lines) {
        QPen pen(QColor::fromRgba(l.color | 0xff000000));
        pen.setWidthF(l.width);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
    }
    painter.restore();
}

QImage PainterRenderer::pageImage(const PreparedReport& report, int page, double dpi) {
    const double s = dpi / 72.0;
    QImage img(int(std::lround(report.pageWidth * s)), int(std::lround(report.pageHeight * s)),
               QImage::Format_RGB32);
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.scale(s, s);
    drawPage(painter, report, page);
    return img;
}

void PainterRenderer::print(const PreparedReport& report, QPrinter& printer, int from, int to) {
    if (report.pages.empty())
        return;
    const int first = from > 0 ? from : 1;
    const int last = to > 0 ? std::min(to, report.pageCount()) : report.pageCount();
    // The prepared page keeps its own margins: print on the full sheet.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("No se pudo iniciar la impresión"));
    const double s = deviceScale(painter);
    for (int i = first; i <= last; ++i) {
        if (i > first)
            printer.newPage();
        painter.save();
        painter.scale(s, s);
        drawPage(painter, report, i - 1);
        painter.restore();
    }
    painter.end();
}

} // namespace nm
