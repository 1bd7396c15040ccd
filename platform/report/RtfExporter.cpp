// Concatenations below build each piece of markup in one allocation.
#define QT_USE_QSTRINGBUILDER

#include "platform/report/RtfExporter.h"

#include "platform/core/Exception.h"
#include "platform/report/ExportFile.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/WinAnsi.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

namespace nm {
namespace {

QByteArray tw(double points) { // twips
    return QByteArray::number(qint64(std::llround(points * 20)));
}

void escaped(QByteArray& out, const QString& s) {
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c >= 0x20) {
            int b = toWinAnsi(c);
            // Unicode with its code-page fallback, so that every reader shows the letter.
            out += "\\u" + QByteArray::number(int(int16_t(c))) + "\\'" +
                   QByteArray::number(b < 0 ? '?' : b, 16).rightJustified(2, '0');
        }
    }
}

// The font table is fixed, so that it can precede pages whose fonts are not known yet.
int rtfFont(const QString& family) {
    if (family == u"Liberation Serif")
        return 1;
    if (family == u"Liberation Mono")
        return 2;
    return 0; // Arial, metric-compatible with Liberation Sans
}

// The colour table too: the standard sixteen, and a text's colour is the nearest of them.
constexpr QRgb kPalette[] = {0x000000, 0x0000ff, 0x00ffff, 0x00ff00, 0xff00ff, 0xff0000,
                             0xffff00, 0xffffff, 0x000080, 0x008080, 0x008000, 0x800080,
                             0x800000, 0x808000, 0x808080, 0xc0c0c0};

int colorIndex(QRgb c) {
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < int(std::size(kPalette)); ++i) {
        const int dr = qRed(c) - qRed(kPalette[i]), dg = qGreen(c) - qGreen(kPalette[i]),
                  db = qBlue(c) - qBlue(kPalette[i]);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best + 1;
}

// LibreOffice and Word put the baseline of a line of exact height at four fifths of it.
constexpr float kBaseline = 0.8f;

QByteArray borderWord(const char* side, float width, QRgb color) {
    QByteArray b = QByteArray("\\brdr") + side + "\\brdrs\\brdrw" +
                   QByteArray::number(std::clamp(int(std::lround(width * 20)), 2, 75));
    const int c = colorIndex(color);
    if (c != 1)
        b += "\\brdrcf" + QByteArray::number(c);
    return b;
}

struct Rule { // a horizontal or vertical line, joined with the ones it meets
    float at = 0, from = 0, to = 0, width = 0.5f;
    QRgb color = 0xff000000;
};

// Lines on one coordinate that meet or overlap become one.
std::vector<Rule> joined(std::vector<Rule> rules) {
    std::sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
        return a.at != b.at ? a.at < b.at : a.from < b.from;
    });
    std::vector<Rule> out;
    for (const Rule& r : rules) {
        if (!out.empty() && std::fabs(out.back().at - r.at) < 0.1f &&
            r.from <= out.back().to + 0.1f) {
            out.back().to = std::max(out.back().to, r.to);
            out.back().width = std::max(out.back().width, r.width);
        } else {
            out.push_back(r);
        }
    }
    return out;
}

} // namespace

// A page is written as the lines of text it prints, one paragraph for each baseline, in the flow
// of the document: each text sits at a tab stop at its place, the paragraph's exact height puts
// the baseline where it is printed, and frames and rules are paragraph borders (rules that are
// no frame side, underlined tabs). Only where a memo's lines and its neighbours' interleave, one
// table row holds them. LibreOffice lays out a flow of paragraphs far faster than a table per
// page or an object per text, and an edited text still moves the ones beside it.
class RtfExporter::Writer {
public:
    explicit Writer(QIODevice& sink, std::function<void()> writeFailed = {})
        : sink_(sink), writeFailed_(std::move(writeFailed)) {}

    void begin(const PreparedReport& r) {
        out_.reserve(kFlushAt + (64 << 10));
        out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fswiss Arial;}"
                "{\\f1\\froman Times New Roman;}{\\f2\\fmodern Courier New;}}\n{\\colortbl;";
        for (QRgb c : kPalette)
            out_ += "\\red" + QByteArray::number(qRed(c)) + "\\green" +
                    QByteArray::number(qGreen(c)) + "\\blue" + QByteArray::number(qBlue(c)) + ";";
        out_ += "}\n{\\*\\generator VNmDulmo;}{\\info{\\title ";
        escaped(out_, r.name);
        out_ += "}{\\author VNmDulmo}{\\operator VNmDulmo}}\n";
        out_ += "\\paperw" + tw(r.pageWidth) + "\\paperh" + tw(r.pageHeight) + "\\margl" +
                tw(r.marginLeft) + "\\margr" + tw(r.marginRight) + "\\margt" + tw(r.marginTop) +
                "\\margb" + tw(r.marginBottom) + (r.landscape ? "\\landscape" : "") +
                "\\viewkind1\n";
    }

    void page(const PreparedReport& r, const PreparedPage& p, int index) {
        auto kind = [&](int o) {
            return o >= 0 && o < int(p.objects.size()) ? BandKind(p.objects[o].bandKind)
                                                       : BandKind::MasterData;
        };
        auto isHeader = [&](int o) { return kind(o) == BandKind::PageHeader; };
        auto isFooter = [&](int o) { return kind(o) == BandKind::PageFooter; };
        auto isBody = [&](int o) { return !isHeader(o) && !isFooter(o); };
        lines_.assign(p.objects.size(), {});
        for (const auto& t : p.texts)
            if (t.object >= 0 && t.object < int(lines_.size()))
                lines_[t.object].push_back(&t);

        // The band's extent, from its objects' boxes.
        auto extent = [&](const std::function<bool(int)>& take, float& top, float& bottom) {
            top = FLT_MAX;
            bottom = -FLT_MAX;
            for (int i = 0; i < int(p.objects.size()); ++i)
                if (take(i)) {
                    top = std::min(top, p.objects[i].y);
                    bottom = std::max(bottom, p.objects[i].y + p.objects[i].h);
                }
            return top <= bottom;
        };
        // A little room between the bands, which readers add to a header or footer's height.
        constexpr float kRoom = 2;
        float bodyTop = float(r.marginTop), footery = float(r.marginBottom);
        QByteArray head = "\\pard\\plain\\fs2\\sl-2\\slmult0\\par", foot = head;
        float top = 0, bottom = 0;
        if (extent(isHeader, top, bottom)) {
            head.clear();
            const float end = flow(head, r, p, isHeader, float(r.marginTop), index + 1, {});
            bodyTop = std::max(end, bottom) + kRoom;
        }
        if (extent(isFooter, top, bottom)) {
            foot.clear();
            const float end = flow(foot, r, p, isFooter, top, index + 1, {});
            footery = std::max(0.f, float(r.pageHeight) - end);
        }
        const float bodyBottom = float(r.pageHeight) - footery - kRoom;
        const QByteArray section =
            "\\sectd\\sbkpage\\pgwsxn" + tw(r.pageWidth) + "\\pghsxn" + tw(r.pageHeight) +
            "\\marglsxn" + tw(r.marginLeft) + "\\margrsxn" + tw(r.marginRight) + "\\margtsxn" +
            tw(bodyTop) + "\\margbsxn" + tw(r.pageHeight - std::max(bodyBottom, bodyTop + 1)) +
            "\\headery" + tw(r.marginTop) + "\\footery" + tw(footery) +
            (r.landscape ? "\\lndscpsxn" : "") + "\\pgncont\n{\\header " + head + "}\n{\\footer " +
            foot + "}\n";
        QByteArray breakBefore;
        if (index > 0 && section == section_)
            breakBefore = "\\pagebb";
        else if (index > 0)
            out_ += "\\sect\n";
        if (index == 0 || section != section_) {
            section_ = section;
            writeSection(section, index + 1);
        }
        flow(out_, r, p, isBody, bodyTop, 0, breakBefore);
        if (out_.size() > kFlushAt)
            flush(); // pages stream out, so memory stays flat with their number
    }

    void end() {
        out_ += "\\pard\\plain\\fs2\\sl-2\\slmult0\\par}\n";
        flush();
    }

private:
    // Pages collect in a buffer of about this size before it goes to the file.
    static constexpr qsizetype kFlushAt = 1 << 20;

    struct Row {
        float baseline = 0, size = 0;
        std::vector<const TextRun*> runs;
        std::vector<const Rule*> rules; // underlined stretches instead of text
        float top() const { return baseline - size; }
        float bottom() const { return baseline + size * (1 - kBaseline) / kBaseline; }
    };
    struct Borders {
        const Rule *top = nullptr, *left = nullptr, *right = nullptr;
        float li = 0, ri = 0; // indents from the margins
        bool sameSides(const Borders& o) const {
            return left == o.left && right == o.right && li == o.li && ri == o.ri;
        }
    };

    float fontSize(const PreparedReport& r, const TextRun& t) const {
        return t.font >= 0 && t.font < int(r.fonts.size()) ? float(r.fonts[t.font].size) : 8.f;
    }

    // The texts, rules and pictures of the objects `take` accepts, as paragraphs from `top` down;
    // returns where the last one ends. `pageNumber` > 0: that number in a text is the page field.
    float flow(QByteArray& t, const PreparedReport& r, const PreparedPage& p,
               const std::function<bool(int)>& take, float top, int pageNumber,
               QByteArray breakBefore) {
        pageNumber_ = pageNumber;
        ruledBelow_ = 0; // a header the same on every page is written the same
        const float left = float(r.marginLeft), right = float(r.pageWidth - r.marginRight);
        QByteArray pictures;
        for (const ImageShape& im : p.images)
            if (take(im.object))
                picture(pictures, r, im, pageNumber > 0);
        if (!pictures.isEmpty()) { // anchored to an empty line, placed on the page
            t += "\\pard\\plain" + breakBefore + "\\fs2\\sl-1\\slmult0" + pictures + "\\par\n";
            breakBefore.clear();
            top += 0.05f;
        }

        std::vector<Rule> across, down;
        for (const LineShape& l : p.lines) {
            if (!take(l.object))
                continue;
            if (std::fabs(l.y1 - l.y2) < 0.05f)
                across.push_back(
                    {l.y1, std::min(l.x1, l.x2), std::max(l.x1, l.x2), l.width, l.color});
            else if (std::fabs(l.x1 - l.x2) < 0.05f)
                down.push_back(
                    {l.x1, std::min(l.y1, l.y2), std::max(l.y1, l.y2), l.width, l.color});
        }
        across = joined(std::move(across));
        down = joined(std::move(down));
        // The frame sides about a height: the outermost vertical lines that pass it.
        auto sides = [&](float y) {
            Borders b;
            for (const Rule& d : down)
                if (d.from < y - 0.01f && d.to > y + 0.01f) {
                    if (!b.left || d.at < b.left->at)
                        b.left = &d;
                    if (!b.right || d.at > b.right->at)
                        b.right = &d;
                }
            if (b.left == b.right && b.left) { // one side alone: against the nearer margin
                if (b.left->at - left < right - b.left->at)
                    b.right = nullptr;
                else
                    b.left = nullptr;
            }
            b.li = b.left ? b.left->at - left : 0;
            b.ri = b.right ? right - b.right->at : 0;
            return b;
        };

        // Where a paragraph must begin: at the rules that are a frame's top or bottom, and
        // where frame sides begin or end. A rule that spans the paragraphs below it is their
        // top border; any other is an underlined stretch on a line of its own.
        struct Cut {
            float y;
            const Rule* rule;
        };
        std::vector<Cut> cuts;
        std::vector<Row> rows;
        for (const Rule& a : across) {
            const Borders below = sides(a.at + 0.5f);
            const float l = below.left ? below.left->at : left;
            const float rr = below.right ? below.right->at : right;
            if (std::fabs(a.from - l) < 1.5f && std::fabs(a.to - rr) < 1.5f) {
                cuts.push_back({a.at, &a});
                continue;
            }
            // Underline metrics of Liberation Sans: 0.106 em below the baseline, 0.073 thick.
            const float em = std::clamp(a.width / 0.073f, 4.f, 20.f);
            const float baseline = a.at - 0.106f * em;
            if (!rows.empty() && !rows.back().rules.empty() &&
                std::fabs(rows.back().baseline - baseline) < 0.5f) {
                rows.back().rules.push_back(&a);
                continue;
            }
            Row u;
            u.baseline = baseline;
            u.size = 0.72f * em; // room below the baseline for the stroke
            u.rules.push_back(&a);
            rows.push_back(std::move(u));
        }
        for (const Rule& d : down)
            for (float y : {d.from, d.to})
                cuts.push_back({y, nullptr});
        std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) {
            return a.y != b.y ? a.y < b.y : a.rule && !b.rule;
        });
        {
            std::vector<Cut> merged;
            for (const Cut& c : cuts)
                if (merged.empty() || c.y - merged.back().y > 0.3f)
                    merged.push_back(c);
                else if (!merged.back().rule)
                    merged.back().rule = c.rule;
            cuts = std::move(merged);
        }

        // The lines of text by baseline; a text a little lower or higher (a larger font beside
        // a label) shares its neighbours' line.
        std::vector<const TextRun*> runs;
        for (const TextRun& run : p.texts)
            if (take(run.object) && !run.text.trimmed().isEmpty())
                runs.push_back(&run);
        std::sort(runs.begin(), runs.end(), [](const TextRun* a, const TextRun* b) {
            return a->baseline != b->baseline ? a->baseline < b->baseline : a->x < b->x;
        });
        {
            std::vector<Row> text;
            float first = 0, largest = 0;
            for (const TextRun* run : runs) {
                const float size = fontSize(r, *run);
                if (text.empty() ||
                    run->baseline - first > 0.45f * std::min(size, text.back().size)) {
                    text.push_back({run->baseline, size, {}, {}});
                    first = run->baseline;
                    largest = 0;
                }
                Row& row = text.back();
                row.runs.push_back(run);
                if (size > largest) {
                    largest = size;
                    row.baseline = run->baseline;
                    row.size = size;
                }
            }
            rows.insert(rows.end(), text.begin(), text.end());
        }
        std::sort(rows.begin(), rows.end(),
                  [](const Row& a, const Row& b) { return a.top() < b.top(); });
        for (Row& row : rows)
            std::sort(row.runs.begin(), row.runs.end(),
                      [](const TextRun* a, const TextRun* b) { return a->x < b->x; });

        float y = top;
        const Rule* pending = nullptr; // a rule that tops the next paragraph
        float pendingAt = 0;
        size_t cut = 0;
        // The last paragraph, open for a rule under it: its properties and the rest.
        QByteArray heldHead, heldTail;
        Borders heldSides;
        Row heldRow; // when the paragraph is a line of text, which a line close below may join
        std::vector<int> heldShift; // of each text, half points down
        bool heldText = false;
        float heldTop = 0; // where its line begins
        auto release = [&] {
            t += heldHead;
            t += heldText ? heldTail + line(r, p, heldRow, heldShift, heldSides) : heldTail;
            heldHead.clear();
            heldTail.clear();
            heldText = false;
        };
        auto props = [&](const Borders& b, const Rule* ruleAbove) {
            QByteArray s = "\\pard\\plain" + breakBefore;
            breakBefore.clear();
            if (b.li > 0.05f)
                s += "\\li" + tw(b.li);
            if (b.ri > 0.05f)
                s += "\\ri" + tw(b.ri);
            if (ruleAbove)
                s += borderWord("t", ruleAbove->width, ruleAbove->color);
            if (b.left)
                s += borderWord("l", b.left->width, b.left->color);
            if (b.right)
                s += borderWord("r", b.right->width, b.right->color);
            return s;
        };
        // Whether a frame side passes between two heights: a space before would break it.
        auto crossed = [&](float from, float to) {
            return std::any_of(down.begin(), down.end(), [&](const Rule& d) {
                return d.from < to - 0.01f && d.to > from + 0.01f;
            });
        };
        // An empty paragraph that fills a height.
        auto spacer = [&](const Borders& b, const Rule* ruleAbove, float h, float before = 0) {
            h = std::max(h, 0.05f);
            release();
            heldHead = props(b, ruleAbove) + (before > 0 ? "\\sb" + tw(before) : QByteArray());
            heldTail = "\\fs2\\sl-" + tw(h) + "\\slmult0\\par\n";
            heldSides = b;
            y += before + h + (ruleAbove ? ruleAbove->width : 0);
        };
        // Down to `to` where no paragraph needs to be: by an empty one where a frame side
        // passes, else by the next paragraph's space before (returned).
        auto reach = [&](float to) -> float {
            const float gap = to - y;
            if (gap <= 0.05f)
                return 0;
            if (crossed(y, to)) {
                spacer(sides((y + to) / 2), nullptr, gap);
                return 0;
            }
            y = to;
            return gap;
        };
        auto takeCuts = [&](float upTo) {
            for (; cut < cuts.size() && cuts[cut].y <= upTo + 0.01f; ++cut) {
                const Cut& c = cuts[cut];
                if (pending) { // a rule with nothing under it before this one
                    const float sb = reach(pendingAt);
                    spacer(sides(y + 0.5f), pending, c.y - y - pending->width, sb);
                    pending = nullptr;
                }
                if (!c.rule) { // frame sides begin or end here
                    if (c.y > y + 0.05f && crossed(y, c.y))
                        spacer(sides((y + c.y) / 2), nullptr, c.y - y);
                    continue;
                }
                // Under the paragraph above, with the room down to it, where it spans that
                // paragraph; else on top of the one below.
                const float l = float(r.marginLeft) + heldSides.li;
                const float rr = float(r.pageWidth - r.marginRight) - heldSides.ri;
                if (!heldHead.isEmpty() && c.y > y - 0.5f && std::fabs(c.rule->from - l) < 1.5f &&
                    std::fabs(c.rule->to - rr) < 1.5f) {
                    // Readers keep the room to a border in whole points.
                    const float room = std::round(std::max(0.f, c.y - y));
                    heldHead += borderWord("b", c.rule->width, c.rule->color);
                    // Two paragraphs in a row with the same borders and indents are one frame
                    // to LibreOffice, which then leaves out the rule between them: every other
                    // one ends a twip short of the margin.
                    if (ruledBelow_++ % 2 == 1)
                        heldHead +=
                            "\\ri" + QByteArray::number(std::llround(heldSides.ri * 20) + 1);
                    if (room > 0.05f)
                        heldHead += "\\brsp" + tw(room);
                    y += room + c.rule->width;
                    release();
                } else {
                    pending = c.rule;
                    pendingAt = std::max(y, c.y);
                }
            }
        };

        for (const Row& row : rows) {
            // The rules above this line's top come first.
            takeCuts(row.top());
            // A line too close below the one before to be a paragraph of its own (the lines
            // of a wrapped memo beside one-line texts) joins it, lowered to its place.
            if (!pending && heldText && heldRow.rules.empty() && row.rules.empty() &&
                row.baseline - y < 0.9f * row.size &&
                std::none_of(row.runs.begin(), row.runs.end(), [&](const TextRun* a) {
                    return std::any_of(
                        heldRow.runs.begin(), heldRow.runs.end(), [&](const TextRun* b) {
                            return a->x < b->x + b->width + 0.5f && b->x < a->x + a->width + 0.5f;
                        });
                })) {
                // Readers do not lower a page number: a line that holds one gives the
                // paragraph its baseline, and the texts before it move up.
                auto numbered = [&](const Row& w) {
                    return std::any_of(w.runs.begin(), w.runs.end(), [&](const TextRun* run) {
                        return pageNumberIn(run->text, pageNumber).second > 0;
                    });
                };
                if (numbered(row) && !numbered(heldRow)) {
                    const float h = std::max((row.baseline - heldTop) / kBaseline, row.size);
                    y = heldTop + h;
                    heldTail = "\\sl-" + tw(h) + "\\slmult0";
                    const int moved = int(std::lround((row.baseline - heldRow.baseline) * 2));
                    for (int& v : heldShift)
                        v -= moved;
                    heldRow.baseline = row.baseline;
                }
                for (const TextRun* run : row.runs) {
                    heldRow.runs.push_back(run);
                    heldShift.push_back(int(std::lround((run->baseline - heldRow.baseline) * 2)));
                }
                continue;
            }
            float sb = 0;
            const Rule* above = nullptr;
            if (pending) {
                sb = reach(pendingAt);
                above = pending;
                pending = nullptr;
                // Far above the line, the rule tops an empty paragraph down to it: the
                // line's own height would reach as far below its baseline.
                if (row.top() - y > 2.5f * row.size) {
                    spacer(sides(y + 0.5f), above, row.top() - y - above->width, sb);
                    sb = 0;
                    above = nullptr;
                }
            } else if (row.top() > y + 0.05f) {
                // Down to the line by its space before, or where a frame side passes, by its
                // own height (exact for lines at an even pitch), or an empty paragraph when
                // far.
                if (!crossed(y, row.top()))
                    sb = reach(row.top());
                else if (row.top() - y > 2.5f * row.size)
                    spacer(sides((y + row.top()) / 2), nullptr, row.top() - y);
            }
            const Borders b = sides(row.baseline);
            const float border = above ? above->width : 0;
            const float h = std::max((row.baseline - y - border) / kBaseline,
                                     row.rules.empty() ? row.size : 1.f);
            release();
            heldHead = props(b, above);
            if (sb > 0)
                heldHead += "\\sb" + tw(sb);
            heldTail = "\\sl-" + tw(h) + "\\slmult0";
            heldSides = b;
            heldRow = row;
            heldShift.clear(); // a text a little off the line's baseline keeps its place
            for (const TextRun* run : row.runs)
                heldShift.push_back(int(std::lround((run->baseline - row.baseline) * 2)));
            heldText = true;
            heldTop = y + border;
            y += h + border;
        }
        takeCuts(FLT_MAX);
        if (pending) {
            const float sb = reach(pendingAt);
            spacer(sides(y + 0.5f), pending, 0.05f, sb);
        }
        release();
        if (!breakBefore.isEmpty()) // a page with nothing in its body still starts one
            t += "\\pard\\plain" + breakBefore + "\\fs2\\sl-2\\slmult0\\par\n";
        return y;
    }

    // The tab stops and texts of a line, or its underlined stretches.
    QByteArray line(const PreparedReport& r, const PreparedPage& p, Row row, std::vector<int> shift,
                    const Borders& b) {
        // Left to right, each with its shift.
        std::vector<size_t> order(row.runs.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t c) { return row.runs[a]->x < row.runs[c]->x; });
        {
            Row sorted = row;
            std::vector<int> shifts;
            for (size_t k = 0; k < order.size(); ++k) {
                sorted.runs[k] = row.runs[order[k]];
                shifts.push_back(shift[order[k]]);
            }
            row = std::move(sorted);
            shift = std::move(shifts);
        }
        const float origin = float(r.marginLeft); // tab stops count from the margin
        float reached = float(r.marginLeft) + b.li;
        QByteArray tabs, body;
        if (!row.rules.empty()) {
            const float em = std::clamp(row.rules.front()->width / 0.073f, 4.f, 20.f);
            body = "\\fs" + QByteArray::number(int(std::lround(em * 2)));
            for (const Rule* u : row.rules) {
                if (u->from > reached + 0.2f) {
                    tabs += "\\tx" + tw(u->from - origin);
                    body += "\\tab";
                }
                tabs += "\\tx" + tw(u->to - origin);
                body += "{\\ul\\tab}";
                reached = u->to;
            }
            return tabs + body + "\\par\n";
        }
        // The line's most common character format is the paragraph's; a text in another
        // states its own (each change is one more piece of the line for a reader to lay out).
        QByteArray common;
        {
            std::vector<std::pair<QByteArray, int>> seen;
            for (const TextRun* run : row.runs) {
                const QByteArray c = chars(r, *run);
                auto it = std::find_if(seen.begin(), seen.end(),
                                       [&](const auto& e) { return e.first == c; });
                if (it == seen.end())
                    seen.push_back({c, 1});
                else
                    ++it->second;
            }
            if (!seen.empty())
                common =
                    std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& c) {
                        return a.second < c.second;
                    })->first;
        }
        body = common;
        for (size_t k = 0; k < row.runs.size(); ++k) {
            const TextRun* run = row.runs[k];
            const int align = run->object >= 0 && run->object < int(p.objects.size())
                                  ? p.objects[size_t(run->object)].hAlign
                                  : int(HAlign::Left);
            if (run->x > reached + 0.3f) {
                if (align == int(HAlign::Right))
                    tabs += "\\tqr\\tx" + tw(run->x + run->width - origin);
                else if (align == int(HAlign::Center))
                    tabs += "\\tqc\\tx" + tw(run->x + run->width / 2 - origin);
                else
                    tabs += "\\tx" + tw(run->x - origin);
                body += "\\tab";
            } else if (reached > float(r.marginLeft) + b.li) {
                body += ' '; // no room for a tab stop: after the text before it
            }
            QByteArray own = chars(r, *run);
            if (shift[k] != 0)
                own += (shift[k] > 0 ? "\\dn" : "\\up") + QByteArray::number(std::abs(shift[k]));
            body += own == common ? QByteArray(" ") : "{\\plain" + own + ' ';
            text(body, trimmedEnd(run->text), pageNumber_, own);
            if (own != common)
                body += '}';
            reached = std::max(reached, run->x + run->width);
        }
        return tabs + body + "\\par\n";
    }

    static QString trimmedEnd(const QString& s) {
        qsizetype n = s.size();
        while (n > 0 && s[n - 1].isSpace())
            --n;
        return s.left(n);
    }

    // The character format of a run's font and colour, made once for each pair.
    const QByteArray& chars(const PreparedReport& r, const TextRun& run) {
        const quint64 key = (quint64(quint32(run.font)) << 32) | run.color;
        auto it = chars_.constFind(key);
        if (it == chars_.constEnd())
            it = chars_.insert(key, charsOf(r, run));
        return *it;
    }

    static QByteArray charsOf(const PreparedReport& r, const TextRun& run) {
        const PreparedFont f =
            run.font >= 0 && run.font < int(r.fonts.size()) ? r.fonts[run.font] : PreparedFont{};
        QByteArray c = "\\f" + QByteArray::number(rtfFont(f.family)) + "\\fs" +
                       QByteArray::number(int(std::lround(f.size * 2))) + (f.bold ? "\\b" : "") +
                       (f.italic ? "\\i" : "");
        const int color = colorIndex(run.color);
        if (color != 1)
            c += "\\cf" + QByteArray::number(color);
        return c;
    }

    // `chars`: the text's character format, which the page number states again.
    // Where the page number stands in `s` as a number on its own (not a part of a date, a time
    // or an amount): its start and length, or a length of 0.
    static std::pair<qsizetype, qsizetype> pageNumberIn(const QString& s, int pageNumber) {
        if (pageNumber <= 0)
            return {0, 0};
        static QRegularExpression number(QStringLiteral("(?<![\\d/.,:-])(\\d+)(?![\\d/.,:-])"));
        for (auto it = number.globalMatch(s); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(1) == QString::number(pageNumber))
                return {m.capturedStart(1), m.capturedLength(1)};
        }
        return {0, 0};
    }

    void text(QByteArray& t, const QString& s, int pageNumber, const QByteArray& chars = {}) {
        const auto [at, length] = pageNumberIn(s, pageNumber);
        if (length == 0) {
            escaped(t, s);
            return;
        }
        escaped(t, s.left(at));
        // The number goes in when the section is written; sections are compared without it.
        t += "{\\field{\\*\\fldinst PAGE}{\\fldrslt" + chars + " \x01}}";
        escaped(t, s.mid(at + length));
    }

    // A picture at its place on the page, in front of the lines: it takes no room in their
    // flow (a table beside it would go below it otherwise).
    void picture(QByteArray& t, const PreparedReport& r, const ImageShape& im, bool inHeader) {
        if (im.image < 0 || im.image >= int(r.images.size()))
            return;
        if (int(sizes_.size()) <= im.image) {
            sizes_.resize(im.image + 1);
            opaque_.resize(im.image + 1);
            jpeg_.resize(im.image + 1);
        }
        QSize& size = sizes_[im.image];
        QByteArray& png = opaque_[im.image]; // or JPEG
        if (!size.isValid()) {
            // A JPEG over white: LibreOffice encodes any other picture again on every page
            // that shows it (5 ms a page for a logo, more than the page's text), and copies a
            // JPEG as it is.
            QImage image = QImage::fromData(r.images[im.image]);
            size = image.size();
            if (!image.isNull()) {
                QImage flat(image.size(), QImage::Format_RGB888);
                flat.fill(Qt::white);
                QPainter painter(&flat);
                painter.drawImage(0, 0, image);
                painter.end();
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                jpeg_[im.image] = flat.save(&buffer, "JPG", 95);
                if (!jpeg_[im.image]) {
                    png.clear();
                    buffer.seek(0);
                    flat.save(&buffer, "PNG");
                }
            }
        }
        if (size.isEmpty() || png.isEmpty())
            return;
        t += "{\\shp{\\*\\shpinst\\shpleft" + tw(im.x) + "\\shptop" + tw(im.y) + "\\shpright" +
             tw(im.x + im.w) + "\\shpbottom" + tw(im.y + im.h) + "\\shpfhdr" +
             (inHeader ? "1" : "0") +
             "\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpz0"
             "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn posrelh}{\\sv "
             "1}}{\\sp{\\sn posrelv}{\\sv 1}}{\\sp{\\sn pib}{\\sv {\\pict" +
             (jpeg_[im.image] ? "\\jpegblip" : "\\pngblip") + "\\picw" +
             QByteArray::number(size.width()) + "\\pich" + QByteArray::number(size.height()) +
             "\\picwgoal" + tw(im.w) + "\\pichgoal" + tw(im.h) + "\n";
        if (inHeader) // its data goes in when the section is written; sections compare without
            t += '\x02' + QByteArray::number(im.image) + '\x03';
        else
            t += pictureData(im.image);
        t += "}}}}}";
    }

    // A picture's data as the document holds it, in lines of hex digits; made once.
    const QByteArray& pictureData(int image) {
        if (int(pictureData_.size()) <= image)
            pictureData_.resize(size_t(image) + 1);
        QByteArray& data = pictureData_[size_t(image)];
        if (data.isEmpty()) {
            const QByteArray hex = opaque_[size_t(image)].toHex();
            data.reserve(hex.size() + hex.size() / 128 + 1);
            for (qsizetype i = 0; i < hex.size(); i += 128)
                data.append(hex.constData() + i, std::min<qsizetype>(128, hex.size() - i))
                    .append('\n');
        }
        return data;
    }

    // A section as written: the page number and the header's pictures in their places.
    void writeSection(const QByteArray& section, int pageNumber) {
        const QByteArray number = QByteArray::number(pageNumber);
        for (qsizetype at = 0; at < section.size();) {
            const qsizetype mark = [&] {
                for (qsizetype i = at; i < section.size(); ++i)
                    if (section[i] == '\x01' || section[i] == '\x02')
                        return i;
                return section.size();
            }();
            out_.append(section.constData() + at, mark - at);
            if (mark == section.size())
                break;
            if (section[mark] == '\x01') {
                out_ += number;
                at = mark + 1;
            } else {
                const qsizetype end = section.indexOf('\x03', mark);
                out_ += pictureData(section.mid(mark + 1, end - mark - 1).toInt());
                at = end + 1;
            }
        }
    }

    void flush() {
        if (sink_.write(out_) != out_.size()) {
            if (writeFailed_)
                writeFailed_();
            throw Exception(QStringLiteral("No se pudo escribir el documento RTF"));
        }
        out_.truncate(0); // keeps the buffer, which fills again right away
    }

    QIODevice& sink_;
    std::function<void()> writeFailed_;
    QByteArray out_, section_;
    std::vector<std::vector<const TextRun*>> lines_; // each object's lines
    std::vector<QSize> sizes_;
    int ruledBelow_ = 0;             // paragraphs written with a rule under them
    int pageNumber_ = 0;             // of the header or footer being written, else 0
    std::vector<QByteArray> opaque_; // the pictures as written
    std::vector<QByteArray> pictureData_;
    std::vector<char> jpeg_;
    QHash<quint64, QByteArray> chars_; // by font and colour
};

struct RtfExporter::State {
    explicit State(const QString& path)
        : file(path), out(file.tempPath()), writer(out, [this] { failed(); }) {}
    [[noreturn]] void failed() {
        const int error = errno;
        file.fail(ExportFile::systemCause(error));
    }
    ExportFile file;
    QFile out;
    Writer writer;
};

RtfExporter::RtfExporter(const QString& path) : path_(path) {}

RtfExporter::~RtfExporter() = default;

void RtfExporter::begin(const PreparedReport& report) {
    d_ = std::make_unique<State>(path_);
    if (!d_->out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        d_->failed();
    d_->writer.begin(report);
}

void RtfExporter::addPage(const PreparedReport& report, const PreparedPage& page, int index) {
    d_->writer.page(report, page, index);
}

void RtfExporter::finish(const PreparedReport&) {
    State& s = *d_;
    s.writer.end();
    if (!s.out.flush())
        s.failed();
    s.out.close();
    if (s.out.error() != QFileDevice::NoError)
        s.failed();
    s.file.commit();
    d_.reset();
}

void RtfExporter::abandon() noexcept {
    d_.reset();
}

QByteArray RtfExporter::toRtf(const PreparedReport& report) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    Writer w(buffer);
    w.begin(report);
    for (int i = 0; i < report.pageCount(); ++i)
        w.page(report, report.pages[size_t(i)], i);
    w.end();
    return out;
}

void RtfExporter::exportTo(const PreparedReport& report, const QString& path,
                           const ExportProgress& progress) {
    RtfExporter sink(path);
    writeKeptPages(sink, report, progress);
}

} // namespace nm
