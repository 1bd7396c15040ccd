// Band layout: evaluates a band's views and measures them, relative to the band's top.
#include "platform/core/Exception.h"
#include "platform/report/DisplayText.h"
#include "platform/report/MemoGeometry.h"
#include "platform/report/Preparer.h"
#include "platform/report/ReportFonts.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>

namespace nm {
namespace {
constexpr int kCompiledTexts = 4096;
constexpr int kKeptPictures = 64;
} // namespace

// Compiles a text on its first use and afterwards answers from the engine's cache, keyed by the
// exact text. The reference points into that cache, so a later call that inserts or clears can
// leave it dangling: finish with one text before asking for another.
const TextTemplate& Preparer::compiled(const QString& text) {
    auto& texts = kept_.texts;
    auto it = texts.constFind(text);
    if (it == texts.constEnd()) {
        // Texts set by script steps differ from contract to contract: the cache starts over
        // rather than grow with the report.
        if (texts.size() >= kCompiledTexts)
            texts.clear();
        it = texts.insert(text, TextTemplate::compile(text));
    }
    return *it;
}

// Lays out the visible views in template order. Only memos can push bottom down: in a growing band
// of height 20, a memo at y 4 that grows to 30 makes the band 34 high. A band that does not grow
// stays 20 high whatever its memos need.
BandImage Preparer::layoutBand(int band) {
    const BandDef& def = t_.bands[band];
    BandImage img;
    float bottom = float(def.height);
    for (int v = 0; v < int(def.views.size()); ++v) {
        if (!state_[band].viewVisible[v])
            continue;
        switch (def.views[v].kind) {
        case ViewKind::Memo:
            layoutMemo(band, v, img, bottom);
            break;
        case ViewKind::Picture:
            layoutPicture(band, v, img);
            break;
        case ViewKind::Line:
            layoutLine(band, v, img);
            break;
        }
    }
    img.height = def.grows ? std::max(float(def.height), bottom) : float(def.height);
    // Objects decide, not drawn items: a visible picture view counts even when its field is empty,
    // while a band whose views are all hidden has no content.
    img.hasContent = !img.items.objects.empty();
    return img;
}

// Evaluates the template parts into one text, measures it to settle the height, then records one
// object and the fill, text runs and frame lines that refer to it.
void Preparer::layoutMemo(int band, int view, BandImage& img, float& bottom) {
    const ViewDef& v = t_.bands[band].views[view];
    // Being an optional, it tells an empty text set by the script, which replaces the template's,
    // from no text set at all.
    const auto& override = state_[band].text[view];
    const QString& source = override ? *override : v.text;
    // What only the template decides is worked out once per view; a text set by a script step
    // takes the long way.
    const MemoFixed* fixed = nullptr;
    if (!override) {
        if (memoFixed_.size() <= size_t(band))
            memoFixed_.resize(t_.bands.size());
        auto& views = memoFixed_[band];
        if (views.size() <= size_t(view))
            views.resize(t_.bands[band].views.size());
        auto& slot = views[view];
        // Filled the first time the view is laid out with its own text. The indexes refer to
        // tables in out_, so these slots belong to one preparation, unlike the texts in kept_.
        if (!slot) {
            PreparedFont font{ReportFonts::resolveFamily(v.font.family), v.font.size, v.font.bold,
                              v.font.italic};
            slot = std::make_unique<MemoFixed>(
                MemoFixed{TextTemplate::compile(source), font, out_.fontIndex(font),
                          out_.intern(t_.bands[band].name), out_.intern(v.name),
                          out_.intern(source), out_.intern(v.format.pattern)});
        }
        fixed = slot.get();
    }
    const TextTemplate& tt = fixed ? fixed->text : compiled(source);
    // One memo that uses the page is enough to mark the whole band.
    img.usesPage = img.usesPage || tt.usesPage();

    QString text;
    Variant raw;
    for (const auto& part : tt.parts()) {
        if (!part.expr) {
            text += part.literal;
            continue;
        }
        QString link, fieldName;
        Variant value = part.expr->evaluate(*this);
        // An expression that is just a field, in a view without a format, prints through fieldText
        // rather than displayText; an empty or null value prints nothing.
        if (v.format.kind == DisplayFormat::None && part.expr->isField(&link, &fieldName))
            text += value.isEmptyOrNull() ? QString() : fieldText(link, fieldName);
        else
            text += displayText(value, v.format);
        raw = value;
    }
    // A memo that is one expression keeps its value; any other keeps the text it prints.
    if (tt.parts().size() != 1 || !tt.parts().front().expr)
        raw = Variant(text);

    const PreparedFont font = fixed ? fixed->font
                                    : PreparedFont{ReportFonts::resolveFamily(v.font.family),
                                                   v.font.size, v.font.bold, v.font.italic};
    const int fontIndex = fixed ? fixed->fontIndex : out_.fontIndex(font);
    // Text is measured in the box less a gap on each side; the height needed adds the vertical
    // gaps in the same way.
    const float innerW = float(v.w) - 2 * kMemoGapX;
    const MeasuredText& m = kept_.measurer.measure(text, font, innerW, v.wordWrap);
    const float needed = m.height() + 2 * kMemoGapY;
    const float h = v.grows ? std::max(float(v.h), needed) : float(v.h);
    const float x = float(v.x), y = float(v.y), w = float(v.w);

    // Read before the push below, so it is the index this object is about to get; the fill, runs
    // and frame lines carry it.
    const int object = int(img.items.objects.size());
    PrintedObject o;
    o.kind = PrintedObject::Memo;
    o.usesPage = tt.usesPage();
    o.band = fixed ? fixed->band : out_.intern(t_.bands[band].name);
    o.name = fixed ? fixed->name : out_.intern(v.name);
    // A text set by a script step is seldom printed twice: kept with the report only when the
    // report keeps its pages.
    o.expression = fixed        ? fixed->expression
                   : keepPages_ ? out_.intern(source)
                                : out_.internPageString(source);
    o.record = currentRecord_;
    o.bandKind = uint8_t(t_.bands[band].kind);
    o.font = fontIndex;
    o.hAlign = uint8_t(v.hAlign);
    o.format = uint8_t(v.format.kind);
    o.formatPattern = fixed ? fixed->formatPattern : out_.intern(v.format.pattern);
    o.x = x;
    o.y = y;
    o.w = w;
    o.h = h;
    o.raw = std::move(raw);
    o.text = text;
    img.items.objects.push_back(std::move(o));

    if (v.fill)
        img.items.rects.push_back({x, y, w, h, v.fill, object});
    // Lines that do not fit a memo that does not grow are left out (clipped at a line).
    size_t lines = m.lines.size();
    // With a gap of 2, a line height of 12 and h of 30, three lines need 38 and two need 26, so
    // two stay. The half unit absorbs small overruns, and the first line stays even when it is too
    // tall.
    if (!v.grows)
        while (lines > 1 && kMemoGapY + float(lines) * m.lineHeight > h + 0.5f)
            --lines;
    const float blockH = float(lines) * m.lineHeight;
    float top = y + kMemoGapY;
    // Centring ignores the gap: with y 10, h 40 and a block of 24, top is 18. The block counts
    // only the lines kept above.
    if (v.vAlign == VAlign::Center)
        top = y + (h - blockH) / 2;
    else if (v.vAlign == VAlign::Bottom)
        top = y + h - kMemoGapY - blockH;
    for (size_t i = 0; i < lines; ++i) {
        const auto& line = m.lines[i];
        // An empty line gets no run but still takes its height, since lineTop is computed from i.
        if (line.text.isEmpty())
            continue;
        const float lx = memoLineX(x, w, line.width, v.hAlign);
        const float lineTop = top + float(i) * m.lineHeight;
        TextRun run;
        run.x = lx;
        run.baseline = lineTop + m.ascent;
        run.width = line.width;
        run.font = fontIndex;
        run.color = v.font.color;
        run.object = object;
        run.text = lines == 1 && line.text == text ? text : line.text; // shared, not copied
        img.items.texts.push_back(std::move(run));
        // textTops and textBottoms run parallel to items.texts, one entry a run, so the three must
        // be pushed together.
        img.textTops.push_back(lineTop);
        img.textBottoms.push_back(lineTop + m.lineHeight);
    }
    const float fw = float(v.frameWidth);
    if (v.frame & FrameTop)
        img.items.lines.push_back({x, y, x + w, y, fw, 0xff000000, object});
    if (v.frame & FrameBottom)
        img.items.lines.push_back({x, y + h, x + w, y + h, fw, 0xff000000, object});
    if (v.frame & FrameLeft)
        img.items.lines.push_back({x, y, x, y + h, fw, 0xff000000, object});
    if (v.frame & FrameRight)
        img.items.lines.push_back({x + w, y, x + w, y + h, fw, 0xff000000, object});
    // Uses the final height, so a memo reaching below the band's design height stretches a growing
    // band even if the memo itself is fixed.
    bottom = std::max(bottom, y + h);
}

// Turns a field's bytes into an index among the report's images, or -1 when Qt cannot read them.
// pictures_ holds the indexes of this preparation; kept_.pictures holds the decoded result, which
// does not depend on them, so clearing it leaves indexes already given valid.
int Preparer::pictureImage(const QByteArray& blob) {
    auto it = pictures_.constFind(blob);
    if (it != pictures_.constEnd())
        return *it;
    auto decoded = kept_.pictures.constFind(blob);
    if (decoded == kept_.pictures.constEnd()) {
        // Pictures from the data (a photo a contract) would make the cache grow with the run.
        if (kept_.pictures.size() >= kKeptPictures)
            kept_.pictures.clear();
        PreparationCache::Picture picture;
        QImage image;
        if (image.loadFromData(blob)) {
            // PNG bytes are kept as they came; any other format Qt reads is encoded again as PNG.
            if (blob.startsWith("\x89PNG")) {
                picture.png = blob;
            } else {
                QBuffer buf(&picture.png);
                buf.open(QIODevice::WriteOnly);
                image.save(&buf, "PNG");
            }
            picture.read = true;
            picture.width = image.width();
            picture.height = image.height();
        }
        // An unreadable picture is stored too, with read false, so the same bytes are not decoded
        // again while the entry lasts.
        decoded = kept_.pictures.insert(blob, picture);
    }
    int index = -1;
    if (decoded->read) {
        index = out_.imageIndex(decoded->png);
        // imageSizes_ is indexed like the report's images and grows just far enough to cover this
        // one.
        if (int(imageSizes_.size()) <= index)
            imageSizes_.resize(index + 1);
        imageSizes_[index] = {decoded->width, decoded->height};
    }
    pictures_.insert(blob, index);
    return index;
}

void Preparer::layoutPicture(int band, int view, BandImage& img) {
    const ViewDef& v = t_.bands[band].views[view];
    const float x = float(v.x), y = float(v.y), w = float(v.w), h = float(v.h);
    const int object = int(img.items.objects.size());
    PrintedObject o;
    o.kind = PrintedObject::Picture;
    o.band = out_.intern(t_.bands[band].name);
    o.name = out_.intern(v.name);
    o.expression = out_.intern(v.dataset.isEmpty() ? QString()
                                                   : v.dataset + QStringLiteral(".\"") + v.field +
                                                         QStringLiteral("\""));
    o.record = currentRecord_;
    o.bandKind = uint8_t(t_.bands[band].kind);
    o.x = x;
    o.y = y;
    o.w = w;
    o.h = h;
    // Recorded before the early returns below, so a view without a dataset, value or readable
    // picture still leaves its object and, if opaque, its background.
    img.items.objects.push_back(o);
    if (v.opaque)
        img.items.rects.push_back({x, y, w, h, 0xffffffff, object});
    if (v.dataset.isEmpty())
        return;
    Variant value = field(v.dataset, v.field);
    if (value.isEmptyOrNull())
        return;
    const int image = pictureImage(value.toBlob());
    if (image < 0)
        return; // not a picture Qt can read: the place stays blank
    const auto [pw, ph] = imageSizes_[image];
    float iw = w, ih = h;
    // A 400 by 200 picture in a 100 by 100 box gets scale 0.25 and prints 100 by 50; smaller
    // pictures are enlarged by the same rule. The test also keeps a zero size out of the division,
    // leaving the full box.
    if (pw > 0 && ph > 0) {
        // Fitted into the box with its proportions kept; centred when the view says so.
        const float scale = std::min(w / float(pw), h / float(ph));
        iw = float(pw) * scale;
        ih = float(ph) * scale;
    }
    // The spare room is split evenly, 25 above and below in that example; otherwise the picture
    // sits at the top left.
    const float ix = v.centered ? x + (w - iw) / 2 : x;
    const float iy = v.centered ? y + (h - ih) / 2 : y;
    img.items.images.push_back({ix, iy, iw, ih, image, object});
}

// Draws from the box's top left to its bottom right corner: zero height gives a horizontal line,
// zero width a vertical one, and both nonzero a diagonal.
void Preparer::layoutLine(int band, int view, BandImage& img) {
    const ViewDef& v = t_.bands[band].views[view];
    const int object = int(img.items.objects.size());
    PrintedObject o;
    o.kind = PrintedObject::Line;
    o.band = out_.intern(t_.bands[band].name);
    o.name = out_.intern(v.name);
    o.record = currentRecord_;
    o.bandKind = uint8_t(t_.bands[band].kind);
    o.x = float(v.x);
    o.y = float(v.y);
    o.w = float(v.w);
    o.h = float(v.h);
    img.items.objects.push_back(o);
    img.items.lines.push_back({float(v.x), float(v.y), float(v.x + v.w), float(v.y + v.h),
                               float(v.lineWidth), 0xff000000, object});
}

} // namespace nm
