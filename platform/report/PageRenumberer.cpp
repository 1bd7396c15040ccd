/*
 * Rewrites the page-number texts of a prepared page for its place in the whole report. For each
 * memo marked as using the page, renumber() finds its view in the template, evaluates its stored
 * expression with PageOnly as the context, measures the result and moves the text run to fit.
 * Strings and fonts are looked up in the report given, so the page must already be attached to
 * that report's tables.
 */
#include "platform/report/PageRenumberer.h"

#include "platform/core/Exception.h"
#include "platform/report/DisplayText.h"
#include "platform/report/MemoGeometry.h"

namespace nm {

namespace {

// What a page-number text may read: the page number and nothing else of the run.
class PageOnly final : public ExprContext {
public:
    explicit PageOnly(int page) : page_(page) {}
    Variant field(const QString&, const QString&) override { refuse(); }
    QString fieldText(const QString&, const QString&) override { refuse(); }
    Variant variable(const QString&) override { refuse(); }
    Variant pageValue() override { return Variant(int32_t(page_)); }
    Variant date() override { refuse(); }
    Variant time() override { refuse(); }
    Variant count(const QString&) override { refuse(); }

private:
    // The run's data is not at hand here, so a text that needs it must fail instead of printing
    // something wrong.
    [[noreturn]] static void refuse() {
        throw Exception(QStringLiteral(
            "Un texto con el número de página lee otros datos: no se puede numerar aparte"));
    }
    int page_;
};

} // namespace

PageRenumberer::PageRenumberer(const ReportTemplate& tpl) : t_(tpl) {}

const ViewDef& PageRenumberer::view(const QString& band, const QString& name) const {
    if (const BandDef* b = t_.band(band))
        for (const ViewDef& v : b->views)
            if (v.name == name)
                return v;
    throw Exception(QStringLiteral("La vista '%1' de la banda '%2' no está en la plantilla '%3'")
                        .arg(name, band, t_.name));
}

// Compiled once for each source text. An insert may move the hash's entries, so the reference is
// good only until the next call.
const TextTemplate& PageRenumberer::compiled(const QString& text) {
    auto it = texts_.constFind(text);
    if (it == texts_.constEnd())
        it = texts_.insert(text, TextTemplate::compile(text));
    return *it;
}

void PageRenumberer::renumber(const PreparedReport& report, PreparedPage& page, int pageNumber) {
    PageOnly context(pageNumber);
    const float dx = float(t_.page.marginLeft);
    for (size_t index = 0; index < page.objects.size(); ++index) {
        PrintedObject& o = page.objects[index];
        if (!o.usesPage || o.kind != PrintedObject::Memo)
            continue;
        const ViewDef& v = view(report.str(o.band), report.str(o.name));
        const TextTemplate& tt = compiled(report.str(o.expression));
        const DisplayFormat format{DisplayFormat::Kind(o.format), report.str(o.formatPattern)};
        QString text;
        Variant raw;
        for (const auto& part : tt.parts()) {
            if (!part.expr) {
                text += part.literal;
                continue;
            }
            raw = part.expr->evaluate(context);
            text += displayText(raw, format);
        }
        // A lone expression keeps its typed value, the integer 3 for instance; with literals
        // around it the raw value is the whole text.
        if (tt.parts().size() != 1 || !tt.parts().front().expr)
            raw = Variant(text);

        TextRun* run = nullptr;
        int runs = 0;
        for (TextRun& r : page.texts)
            if (r.object == int(index)) {
                run = &r;
                ++runs;
            }
        const MeasuredText& m = measurer_.measure(text, report.fonts.at(size_t(o.font)),
                                                  float(v.w) - 2 * kMemoGapX, v.wordWrap);
        // Checked before this object is changed. Only one run is moved below, so a second line
        // would keep its old text.
        if (runs > 1 || m.lines.size() > 1)
            throw Exception(
                QStringLiteral("El número de página de '%1' no cabe en una línea").arg(v.name));
        o.text = text;
        o.raw = std::move(raw);
        if (run == nullptr || m.lines.empty())
            continue;
        run->text = text;
        run->width = m.lines.front().width;
        // A number with more digits is wider, so a right-aligned or centred text starts elsewhere:
        // going from 9 to 10 moves it left. The margin turns the view's position into one on the
        // paper; the baseline stays.
        run->x = memoLineX(float(v.x), float(v.w), run->width, v.hAlign) + dx;
    }
}

} // namespace nm
