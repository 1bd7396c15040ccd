#include "demo/DemoData.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace nm::DemoData {

QByteArray companyLogo() {
    QImage image(360, 120, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Three mountains under a sun: the company's "Andina" mark.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF2, 0xA9, 0x00));
        p.drawEllipse(QPointF(78, 40), 20, 20);
        const QColor greens[] = {QColor(0x1B, 0x5E, 0x20), QColor(0x2E, 0x7D, 0x32),
                                 QColor(0x43, 0xA0, 0x47)};
        const QPointF peaks[][3] = {{{6, 108}, {48, 38}, {90, 108}},
                                    {{40, 108}, {92, 22}, {144, 108}},
                                    {{84, 108}, {120, 56}, {156, 108}}};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(greens[i]);
            p.drawPolygon(peaks[i], 3);
        }
        p.setBrush(Qt::white);
        QPainterPath snow;
        snow.moveTo(92, 22);
        snow.lineTo(80, 42);
        snow.lineTo(92, 36);
        snow.lineTo(104, 42);
        snow.closeSubpath();
        p.drawPath(snow);
        p.setBrush(QColor(0x0D, 0x47, 0xA1));
        p.drawRect(QRectF(6, 108, 150, 6));
        // Text needs fonts, and fonts need a GUI application (the offscreen platform will do).
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            p.setPen(QColor(0x1B, 0x5E, 0x20));
            QFont big(QStringLiteral("Liberation Sans"));
            big.setPixelSize(40);
            big.setBold(true);
            p.setFont(big);
            p.drawText(QRectF(168, 22, 190, 48), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("ANDINA"));
            QFont small(QStringLiteral("Liberation Sans"));
            small.setPixelSize(14);
            p.setFont(small);
            p.setPen(QColor(0x42, 0x42, 0x42));
            p.drawText(QRectF(170, 70, 190, 40), Qt::AlignLeft | Qt::AlignTop,
                       QStringLiteral("Comercializadora de\nalimentos S.A.S."));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace nm::DemoData
