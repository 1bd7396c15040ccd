#include "platform/report/RtfExporter.h"

#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/WinAnsi.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <cmath>
#include <vector>

namespace nm {
namespace {

int tw(double points) {
    return int(std::lround(points * 20));
} // twips

void escaped(QByteArray& out, const QString& s) {
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            int b = toWinAnsi(c);
            // Unicode with its code-page fallback, so that every reader shows the letter.
            out += "\\u" + QByteArray::number(int(int16_t(c))) + "\\'" +
                   QByteArray::number(b < 0 ? '?' : b, 16).rightJustified(2, '0');
        }
    }
}

QByteArray rtfFamily(const QString& family) {
    if (family == u"Liberation Serif")
        return "\\froman Times New Roman";
    if (family == u"Liberation Mono")
        return "\\fmodern Courier New";
    return "\\fswiss Arial"; // metric-compatible with Liberation Sans
}

// Pages collect in a buffer of about this size before it goes to the sink.
constexpr qsizetype kFlushAt = 1 << 20;

class Writer {
public:
    Writer(const PreparedReport& r, QIODevice& sink, const ExportProgress& progress = {})
        : r_(r), sink_(sink), progress_(progress) {}

    void run() {
        out_.reserve(kFlushAt + (64 << 10));
        out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (size_t i = 0; i < r_.fonts.size(); ++i)
            out_ +=
                "{\\f" + QByteArray::number(qsizetype(i)) + rtfFamily(r_.fonts[i].family) + ";}";
        if (r_.fonts.empty())
            out_ += "{\\f0\\fswiss Arial;}";
        out_ += "}\n{\\colortbl;";
        colors_.push_back(0xff000000);
        for (const auto& p : r_.pages)
            for (const auto& t : p.texts)
                color(t.color);
        for (QRgb c : colors_)
            out_ += "\\red" + QByteArray::number(qRed(c)) + "\\green" +
                    QByteArray::number(qGreen(c)) + "\\blue" + QByteArray::number(qBlue(c)) + ";";
        out_ += "}\n{\\*\\generator VNmDulmo;}{\\info{\\title ";
        escaped(out_, r_.name);
        out_ += "}{\\author VNmDulmo}{\\operator VNmDulmo}}\n";
        out_ += "\\paperw" + QByteArray::number(tw(r_.pageWidth)) + "\\paperh" +
                QByteArray::number(tw(r_.pageHeight)) + "\\margl0\\margr0\\margt0\\margb0" +
                (r_.landscape ? "\\landscape" : "") + "\n";
        for (size_t i = 0; i < r_.pages.size(); ++i) {
            if (i > 0)
                out_ += "\\sect";
            out_ += "\\sectd\\sbkpage\\pgwsxn" + QByteArray::number(tw(r_.pageWidth)) + "\\pghsxn" +
                    QByteArray::number(tw(r_.pageHeight)) +
                    "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\\headery0\\footery0\n";
            page(r_.pages[i]);
            if (progress_)
                progress_(int(i) + 1, int(r_.pages.size()));
            if (out_.size() > kFlushAt)
                flush(); // pages stream out, so memory stays flat with their number
        }
        out_ += "}\n";
        flush();
    }

private:
    int color(QRgb c) {
        c |= 0xff000000;
        for (size_t i = 0; i < colors_.size(); ++i)
            if (colors_[i] == c)
                return int(i) + 1;
        colors_.push_back(c);
        return int(colors_.size());
    }

    static bool inPageBand(const PreparedPage& p, int object, BandKind kind) {
        return object >= 0 && p.objects[object].bandKind == uint8_t(kind);
    }

    void page(const PreparedPage& p) {
        for (BandKind kind : {BandKind::PageHeader, BandKind::PageFooter}) {
            out_ += kind == BandKind::PageHeader ? "{\\header " : "{\\footer ";
            const qsizetype before = out_.size();
            items(p, [&](int o) { return inPageBand(p, o, kind); });
            if (out_.size() == before)
                out_ += "\\pard\\plain\\fs2\\par";
            out_ += "}\n";
        }
        items(p, [&](int o) {
            return !inPageBand(p, o, BandKind::PageHeader) &&
                   !inPageBand(p, o, BandKind::PageFooter);
        });
        out_ += "\\pard\\plain\\fs2\\par\n";
    }

    template <class Pred> void items(const PreparedPage& p, Pred take) {
        for (const auto& rc : p.rects)
            if (take(rc.object))
                rect(rc);
        for (const auto& im : p.images)
            if (take(im.object))
                image(im);
        for (const auto& t : p.texts)
            if (take(t.object))
                text(t);
        for (const auto& l : p.lines)
            if (take(l.object))
                line(l);
    }

    void frame(double x, double y, double w, double h) {
        out_ += "\\pard\\plain\\phpg\\pvpg\\posx" + QByteArray::number(tw(x)) + "\\posy" +
                QByteArray::number(tw(y)) + "\\absw" + QByteArray::number(std::max(1, tw(w))) +
                "\\absh-" + QByteArray::number(std::max(1, tw(h))) + "\\nowrap\\dxfrtext0";
    }

    void text(const TextRun& t) {
        const PreparedFont& f = r_.fonts[t.font];
        // The frame starts where the run starts and holds one line, from its top to its bottom.
        const double ascent = f.size * 0.905, height = f.size * 1.15;
        frame(t.x, t.baseline - ascent, t.width + f.size * 0.5, height);
        out_ += "\\sl-" + QByteArray::number(tw(height)) + "\\f" + QByteArray::number(t.font) +
                "\\fs" + QByteArray::number(int(std::lround(f.size * 2))) + (f.bold ? "\\b" : "") +
                (f.italic ? "\\i" : "") + "\\cf" + QByteArray::number(color(t.color)) + " ";
        escaped(out_, t.text);
        out_ += "\\par\n";
    }

    void shape(const char* kind, double x, double y, double w, double h, QByteArray extra) {
        out_ += "{\\*\\do\\dobxpage\\dobypage\\dodhgt0";
        out_ += kind;
        out_ += extra;
        out_ += "\\dpx" + QByteArray::number(tw(x)) + "\\dpy" + QByteArray::number(tw(y)) +
                "\\dpxsize" + QByteArray::number(tw(w)) + "\\dpysize" + QByteArray::number(tw(h)) +
                "}\n";
    }

    void line(const LineShape& l) {
        const double x = std::min(l.x1, l.x2), y = std::min(l.y1, l.y2);
        const double w = std::fabs(l.x2 - l.x1), h = std::fabs(l.y2 - l.y1);
        QByteArray pts = "\\dpptx" + QByteArray::number(tw(l.x1 - x)) + "\\dppty" +
                         QByteArray::number(tw(l.y1 - y)) + "\\dpptx" +
                         QByteArray::number(tw(l.x2 - x)) + "\\dppty" +
                         QByteArray::number(tw(l.y2 - y));
        QByteArray pen = "\\dplinew" + QByteArray::number(std::max(1, tw(l.width))) +
                         "\\dplinecor" + QByteArray::number(qRed(l.color)) + "\\dplinecog" +
                         QByteArray::number(qGreen(l.color)) + "\\dplinecob" +
                         QByteArray::number(qBlue(l.color));
        shape("\\dpline", x, y, w, h, pts + pen);
    }

    void rect(const RectShape& r) {
        QByteArray fill = "\\dpfillfgcr" + QByteArray::number(qRed(r.fill)) + "\\dpfillfgcg" +
                          QByteArray::number(qGreen(r.fill)) + "\\dpfillfgcb" +
                          QByteArray::number(qBlue(r.fill)) + "\\dpfillpat1\\dplinehollow";
        shape("\\dprect", r.x, r.y, r.w, r.h, fill);
    }

    void image(const ImageShape& im) {
        const QByteArray& png = r_.images[im.image];
        if (sizes_.empty())
            sizes_.resize(r_.images.size());
        QSize& size = sizes_[im.image];
        if (!size.isValid())
            size = QImage::fromData(png).size();
        if (size.isEmpty())
            return;
        frame(im.x, im.y, im.w, im.h);
        out_ += "{\\*\\shppict{\\pict\\pngblip\\picw" + QByteArray::number(size.width()) +
                "\\pich" + QByteArray::number(size.height()) + "\\picwgoal" +
                QByteArray::number(tw(im.w)) + "\\pichgoal" + QByteArray::number(tw(im.h)) + "\n";
        const QByteArray hex = png.toHex();
        for (qsizetype i = 0; i < hex.size(); i += 128)
            out_ += hex.mid(i, 128) + "\n";
        out_ += "}}\\par\n";
    }

    void flush() {
        if (sink_.write(out_) != out_.size())
            throw Exception(QStringLiteral("No se pudo escribir el documento RTF"));
        out_.truncate(0); // keeps the buffer, which fills again right away
    }

    const PreparedReport& r_;
    QIODevice& sink_;
    ExportProgress progress_;
    QByteArray out_;
    std::vector<QRgb> colors_;
    std::vector<QSize> sizes_;
};

} // namespace

QByteArray RtfExporter::toRtf(const PreparedReport& report) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    Writer(report, buffer).run();
    return out;
}

void RtfExporter::exportTo(const PreparedReport& report, const QString& path,
                           const ExportProgress& progress) {
    writeAtomically(path, [&](const QString& temp) {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Exception(QStringLiteral("No se puede escribir el archivo '%1'").arg(temp));
        Writer(report, f, progress).run();
        if (!f.flush())
            throw Exception(QStringLiteral("No se puede escribir el archivo '%1'").arg(temp));
    });
}

} // namespace nm
