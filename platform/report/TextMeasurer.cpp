#include "platform/report/TextMeasurer.h"

#include "platform/report/ReportFonts.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace nm {
namespace {
// Enough distinct texts for a large report's labels and amounts; past it the cache starts over
// instead of growing with the report.
constexpr int kCacheLimit = 20000;
// Qt rounds advances at small pixel sizes; measured this many times larger, the advances are the
// font's own design widths, the ones the PDF uses.
constexpr float kScale = 64.0f;
// Advances of the one-line shortcut not worked out yet, or not a whole number of 1/64 units.
constexpr int kUnknown = -1, kNotExact = -2;
} // namespace

TextMeasurer::TextMeasurer(bool shortcut)
    : shortcut_(shortcut), reference_(1, 1, QImage::Format_RGB32) {
    const int dpm = int(std::lround(72.0 / 0.0254));
    reference_.setDotsPerMeterX(dpm);
    reference_.setDotsPerMeterY(dpm);
}

const MeasuredText& TextMeasurer::measure(const QString& text, const PreparedFont& font,
                                          float width, bool wrap) {
    const int fontNumber = int(&fontEntry(font) - fonts_.data());
    Key key{text, fontNumber, wrap ? int(std::lround(width * 100)) : 0, wrap};
    auto it = cache_.constFind(key);
    if (it != cache_.constEnd())
        return *it;
    if (cache_.size() >= kCacheLimit)
        cache_.clear();
    return *cache_.insert(key, layout(text, font, width, wrap));
}

TextMeasurer::FontEntry& TextMeasurer::fontEntry(const PreparedFont& font) {
    for (FontEntry& e : fonts_)
        if (e.font == font)
            return e;
    PreparedFont large = font;
    large.size *= kScale;
    FontEntry e;
    e.font = font;
    e.qfont = ReportFonts::qfont(large, 72.0);
    e.advances.fill(kUnknown);
    QFontMetricsF fm(e.qfont, &reference_);
    e.ascent = float(fm.ascent()) / kScale;
    e.lineHeight = float(fm.height()) / kScale;
    fonts_.push_back(std::move(e));
    return fonts_.back();
}

// Most texts are one line of Latin letters, digits and signs: with kerning off each character
// then stands at the sum of the advances before it, which the layout adds up in 1/64 units. Such
// a text is measured from each character's advance, found once by the layout itself.
bool TextMeasurer::layoutOneLine(const QString& text, FontEntry& fe, float width, bool wrap,
                                 MeasuredText& m) {
    qint64 total = 0, drawn = 0;
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c > 0xff || c == 0xad)
            return false;
        int& advance = fe.advances[c];
        if (advance == kUnknown) {
            QTextLayout one(QString(QChar(c)), fe.qfont, &reference_);
            QTextOption opt;
            opt.setUseDesignMetrics(true);
            opt.setWrapMode(QTextOption::ManualWrap);
            one.setTextOption(opt);
            one.setCacheEnabled(false);
            one.beginLayout();
            QTextLine line = one.createLine();
            line.setLineWidth(1e7);
            const double x = line.cursorToX(1) - line.cursorToX(0);
            one.endLayout();
            const double units = x * 64;
            advance = units == std::floor(units) ? int(units) : kNotExact;
        }
        if (advance == kNotExact)
            return false;
        total += advance;
        if (!QChar(c).isSpace()) {
            drawn = total;
            length = i + 1;
        }
    }
    // A text that might not fit its width takes the layout's own line breaking.
    if (wrap && width > 0 && double(total) / 64 >= double(width) - 1.0 / 64)
        return false;
    m.lines.push_back(
        {length > 0 ? text.left(length) : QString(), float(double(drawn) / 64) / kScale});
    return true;
}

MeasuredText TextMeasurer::layout(const QString& text, const PreparedFont& font, float width,
                                  bool wrap) {
    MeasuredText m;
    width *= kScale;
    FontEntry& fe = fontEntry(font);
    const QFont& qf = fe.qfont;
    m.ascent = fe.ascent;
    m.lineHeight = fe.lineHeight;
    if (shortcut_ && layoutOneLine(text, fe, width, wrap, m)) {
#ifdef NM_VERIFICAR_MEDIDAS
        MeasuredText slow = m;
        slow.lines.clear();
        layoutSlow(text, qf, width, wrap, slow);
        if (slow.lines.size() != 1 || slow.lines[0].text != m.lines[0].text ||
            slow.lines[0].width != m.lines[0].width)
            fprintf(stderr, "MISMATCH [%s] %f vs %f (%d lines)\n", qPrintable(text),
                    m.lines[0].width, slow.lines.empty() ? -1.0 : slow.lines[0].width,
                    int(slow.lines.size()));
#endif
        return m;
    }
    layoutSlow(text, qf, width, wrap, m);
    return m;
}

void TextMeasurer::layoutSlow(const QString& text, const QFont& qf, float width, bool wrap,
                              MeasuredText& m) {
    // Qt's line separator keeps memo line breaks as breaks within one layout.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
    t.replace(u'\n', QChar::LineSeparator);
    QTextLayout tl(t, qf, &reference_);
    QTextOption opt;
    opt.setUseDesignMetrics(true);
    opt.setWrapMode(wrap && width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                      : QTextOption::ManualWrap);
    tl.setTextOption(opt);
    tl.setCacheEnabled(false);
    tl.beginLayout();
    for (;;) {
        QTextLine line = tl.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wrap && width > 0 ? width : 1e7);
        int start = line.textStart(), length = line.textLength();
        // Trailing blanks and the separator itself are not drawn.
        while (length > 0 && (t[start + length - 1].isSpace()))
            --length;
        // The width of what is drawn: trailing blanks left out.
        const double w = length > 0 ? line.cursorToX(start + length) - line.cursorToX(start) : 0;
        m.lines.push_back({t.mid(start, length), float(w) / kScale});
    }
    tl.endLayout();
    if (m.lines.empty())
        m.lines.push_back({QString(), 0});
}

} // namespace nm
