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
} // namespace

TextMeasurer::TextMeasurer() : reference_(1, 1, QImage::Format_RGB32) {
    const int dpm = int(std::lround(72.0 / 0.0254));
    reference_.setDotsPerMeterX(dpm);
    reference_.setDotsPerMeterY(dpm);
}

const MeasuredText& TextMeasurer::measure(const QString& text, const PreparedFont& font,
                                          float width, bool wrap) {
    Key key{text, font, wrap ? int(std::lround(width * 100)) : 0, wrap};
    auto it = cache_.constFind(key);
    if (it != cache_.constEnd())
        return *it;
    if (cache_.size() >= kCacheLimit)
        cache_.clear();
    return *cache_.insert(key, layout(text, font, width, wrap));
}

const TextMeasurer::FontEntry& TextMeasurer::fontEntry(const PreparedFont& font) {
    for (const FontEntry& e : fonts_)
        if (e.font == font)
            return e;
    PreparedFont large = font;
    large.size *= kScale;
    FontEntry e{font, ReportFonts::qfont(large, 72.0)};
    QFontMetricsF fm(e.qfont, &reference_);
    e.ascent = float(fm.ascent()) / kScale;
    e.lineHeight = float(fm.height()) / kScale;
    fonts_.push_back(std::move(e));
    return fonts_.back();
}

MeasuredText TextMeasurer::layout(const QString& text, const PreparedFont& font, float width,
                                  bool wrap) {
    MeasuredText m;
    width *= kScale;
    const FontEntry& fe = fontEntry(font);
    const QFont& qf = fe.qfont;
    m.ascent = fe.ascent;
    m.lineHeight = fe.lineHeight;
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
    return m;
}

} // namespace nm
