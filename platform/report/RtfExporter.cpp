#include "platform/report/RtfExporter.h"

#include "platform/core/Exception.h"
#include "platform/report/ExportFile.h"
#include "platform/report/PageGrid.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/WinAnsi.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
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

QByteArray border(const char* side, float width) {
    if (width <= 0)
        return {};
    return QByteArray("\\clbrdr") + side + "\\brdrs\\brdrw" +
           QByteArray::number(std::clamp(int(std::lround(width * 20)), 2, 75));
}

} // namespace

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
        const float left = float(r.marginLeft), right = float(r.pageWidth - r.marginRight);
        auto columns = [&](const std::function<bool(int)>& take) {
            std::vector<float> xs = columnEdges(p, take);
            xs.push_back(left);
            xs.push_back(right);
            return gridLines(std::move(xs));
        };
        lines_.assign(p.objects.size(), {});
        for (const auto& t : p.texts)
            if (t.object >= 0 && t.object < int(lines_.size()))
                lines_[t.object].push_back(&t);

        const bool header =
            std::any_of(p.objects.begin(), p.objects.end(), [](const PrintedObject& o) {
                return o.bandKind == uint8_t(BandKind::PageHeader);
            });
        const bool footer =
            std::any_of(p.objects.begin(), p.objects.end(), [](const PrintedObject& o) {
                return o.bandKind == uint8_t(BandKind::PageFooter);
            });
        // A little room between the bands, which readers add to a header or footer's height.
        constexpr float kRoom = 2;
        QByteArray section;
        float bodyTop = float(r.marginTop);
        float bodyBottom = float(r.pageHeight - r.marginBottom);
        QByteArray head = "\\pard\\plain\\fs2\\par", foot = head;
        if (header) {
            const PageGrid g(p, columns(isHeader), isHeader, float(r.marginTop), true);
            head = table(r, p, g, left, index + 1);
            bodyTop = g.rows.back() + kRoom;
        }
        float footery = float(r.marginBottom);
        if (footer) {
            const PageGrid g(p, columns(isFooter), isFooter, -1, true);
            foot = table(r, p, g, left, index + 1);
            bodyBottom = g.rows.front() - kRoom;
            footery = float(r.pageHeight) - g.rows.back();
        }
        section = "\\sectd\\sbkpage\\pgwsxn" + tw(r.pageWidth) + "\\pghsxn" + tw(r.pageHeight) +
                  "\\marglsxn" + tw(r.marginLeft) + "\\margrsxn" + tw(r.marginRight) +
                  "\\margtsxn" + tw(bodyTop) + "\\margbsxn" + tw(r.pageHeight - bodyBottom) +
                  "\\headery" + tw(r.marginTop) + "\\footery" + tw(std::max(0.f, footery)) +
                  (r.landscape ? "\\lndscpsxn" : "") + "\\pgncont\n{\\header " + head +
                  "}\n{\\footer " + foot + "}\n";
        if (index > 0) {
            out_ += "\\pard\\plain\\fs2\\sl-2\\slmult0";
            out_ += section == section_ ? "\\page\\par\n" : "\\sect\n";
        }
        if (index == 0 || section != section_) {
            section_ = section;
            out_ += section.replace('\x01', QByteArray::number(index + 1));
        }
        const PageGrid body(p, columns(isBody), isBody, bodyTop, true);
        out_ += table(r, p, body, left, 0);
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

    // The grid as table rows of exact height; a memo or picture spanning cells merges them,
    // across columns by leaving out the boundaries and down the rows by vertical merging.
    // `pageNumber` > 0: the number in a text becomes the page-number field.
    QByteArray table(const PreparedReport& r, const PreparedPage& p, const PageGrid& g, float left,
                     int pageNumber) {
        const int nr = g.rowCount(), nc = g.columnCount();
        QByteArray t;
        if (nr <= 0 || nc <= 0)
            return "\\pard\\plain\\fs2\\par";
        std::vector<int> owner(size_t(nr) * size_t(nc), -1);
        for (size_t i = 0; i < g.cells.size(); ++i)
            for (int rr = g.cells[i].row; rr <= g.cells[i].lastRow; ++rr)
                for (int c = g.cells[i].col; c <= g.cells[i].lastCol; ++c)
                    owner[size_t(rr) * size_t(nc) + c] = int(i);
        for (int rr = 0; rr < nr; ++rr) {
            t += "\\trowd\\trgaph10";
            if (std::fabs(g.columns[0] - left) >= 0.05f)
                t += "\\trleft" + tw(g.columns[0] - left);
            t += "\\trrh-" + tw(g.rows[rr + 1] - g.rows[rr]);
            struct Group {
                int first, last, cell;
            };
            std::vector<Group> groups;
            for (int c = 0; c < nc;) {
                const int o = owner[size_t(rr) * size_t(nc) + c];
                int last = o >= 0 ? g.cells[o].lastCol : c;
                if (o < 0) // empty cells in a row share one unless a border parts them
                    while (last + 1 < nc && owner[size_t(rr) * size_t(nc) + last + 1] < 0 &&
                           g.left(rr, last + 1) <= 0 && g.top(rr, last + 1) == g.top(rr, c) &&
                           g.bottom(rr, last + 1) == g.bottom(rr, c))
                        ++last;
                groups.push_back({c, last, o});
                c = last + 1;
            }
            for (const Group& gr : groups) {
                float top = 0, bottom = 0;
                for (int c = gr.first; c <= gr.last; ++c) {
                    top = std::max(top, g.top(rr, c));
                    bottom = std::max(bottom, g.bottom(rr, c));
                }
                if (gr.cell >= 0) {
                    const GridCell& cell = g.cells[gr.cell];
                    if (cell.lastRow > cell.row)
                        t += rr == cell.row ? "\\clvmgf" : "\\clvmrg";
                    t += valign(r, p, g, cell);
                }
                // A side shared by two cells is written on one of them: the row below and the
                // cell to the right take it.
                t += border("t", top) + border("l", g.left(rr, gr.first)) +
                     border("b", rr + 1 == nr ? bottom : 0.f) +
                     border("r", gr.last + 1 == nc ? g.right(rr, gr.last) : 0.f) + "\\cellx" +
                     tw(g.columns[gr.last + 1] - left);
            }
            // The row's first text gives its character format; a cell in another states its own.
            rowChars_.clear();
            for (const Group& gr : groups)
                if (gr.cell >= 0 && g.cells[gr.cell].row == rr && !g.cells[gr.cell].image) {
                    const auto& runs = lines_[size_t(g.cells[gr.cell].object - p.objects.data())];
                    if (!runs.empty()) {
                        rowChars_ = chars(r, *runs.front());
                        break;
                    }
                }
            t += "\n\\pard\\intbl\\plain" + rowChars_;
            para_ = "\\ql";
            for (const Group& gr : groups) {
                if (gr.cell >= 0 && g.cells[gr.cell].row == rr)
                    content(t, r, p, g.cells[gr.cell], pageNumber);
                t += "\\cell";
            }
            t += "\\row\n";
        }
        return t;
    }

    // Only where the cell is taller than its lines does their place in it show.
    QByteArray valign(const PreparedReport& r, const PreparedPage& p, const PageGrid& g,
                      const GridCell& cell) const {
        const PrintedObject& o = *cell.object;
        const auto& runs = lines_[size_t(&o - p.objects.data())];
        if (cell.image || runs.empty())
            return {}; // top, as a cell is by default
        const int font = runs.front()->font;
        const float size = font >= 0 && font < int(r.fonts.size()) ? float(r.fonts[font].size) : 8;
        const float height = g.rows[cell.lastRow + 1] - g.rows[cell.row];
        if (height - float(runs.size()) * size * 1.15f < 3)
            return {};
        const float above = runs.front()->baseline - o.y;
        const float below = o.y + o.h - runs.back()->baseline;
        if (runs.size() == 1 && std::fabs(above - below) < 3)
            return "\\clvertalc";
        return above < below ? QByteArray() : QByteArray("\\clvertalb");
    }

    void content(QByteArray& t, const PreparedReport& r, const PreparedPage& p,
                 const GridCell& cell, int pageNumber) {
        const PrintedObject& o = *cell.object;
        if (cell.image) {
            picture(t, r, o, *cell.image);
            para_ = "\\sl"; // the next text states its paragraph again
            return;
        }
        const char* align = o.hAlign == int(HAlign::Right)    ? "\\qr"
                            : o.hAlign == int(HAlign::Center) ? "\\qc"
                                                              : "\\ql";
        const auto& runs = lines_[size_t(&o - p.objects.data())];
        if (runs.empty())
            return;
        const TextRun& first = *runs.front();
        const int fontIndex = first.font >= 0 && first.font < int(r.fonts.size()) ? first.font : -1;
        const PreparedFont f = fontIndex >= 0 ? r.fonts[fontIndex] : PreparedFont{};
        // Paragraph properties hold until changed, so a cell states only what differs.
        QByteArray props = align;
        if (runs.size() > 1) // lines as the report wrapped them, at its line spacing
            props += "\\sl-" + tw(std::max(f.size, double(runs[1]->baseline - runs[0]->baseline))) +
                     "\\slmult0";
        if (props != para_) {
            if (para_.contains("\\sl"))
                t += "\\pard\\intbl";
            t += props;
            para_ = props;
        }
        const QByteArray own = chars(r, first);
        const bool group = own != rowChars_;
        if (group)
            t += "{\\plain" + own;
        t += ' ';
        for (size_t i = 0; i < runs.size(); ++i) {
            if (i > 0)
                t += "\\line ";
            text(t, runs[i]->text.trimmed(), pageNumber);
        }
        if (group)
            t += '}';
    }

    static QByteArray chars(const PreparedReport& r, const TextRun& run) {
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

    void text(QByteArray& t, const QString& s, int pageNumber) {
        if (pageNumber > 0) {
            // A number on its own: not a part of a date, a time or an amount.
            static QRegularExpression number(QStringLiteral("(?<![\\d/.,:-])(\\d+)(?![\\d/.,:-])"));
            for (auto it = number.globalMatch(s); it.hasNext();) {
                const auto m = it.next();
                if (m.captured(1) != QString::number(pageNumber))
                    continue;
                escaped(t, s.left(m.capturedStart(1)));
                // The number goes in when the section is written; sections are compared
                // without it.
                t += "{\\field{\\*\\fldinst PAGE}{\\fldrslt \x01}}";
                escaped(t, s.mid(m.capturedEnd(1)));
                return;
            }
        }
        escaped(t, s);
    }

    void picture(QByteArray& t, const PreparedReport& r, const PrintedObject& o,
                 const ImageShape& im) {
        if (im.image < 0 || im.image >= int(r.images.size()))
            return;
        const QByteArray& png = r.images[im.image];
        if (int(sizes_.size()) <= im.image)
            sizes_.resize(im.image + 1);
        QSize& size = sizes_[im.image];
        if (!size.isValid())
            size = QImage::fromData(png).size();
        if (size.isEmpty())
            return;
        const bool centered =
            im.x > o.x + 0.5f && std::fabs((im.x - o.x) - (o.x + o.w - im.x - im.w)) < 1;
        t += centered ? "\\pard\\intbl\\qc" : "\\pard\\intbl";
        t += "{\\*\\shppict{\\pict\\pngblip\\picw" + QByteArray::number(size.width()) + "\\pich" +
             QByteArray::number(size.height()) + "\\picwgoal" + tw(im.w) + "\\pichgoal" + tw(im.h) +
             "\n";
        const QByteArray hex = png.toHex();
        for (qsizetype i = 0; i < hex.size(); i += 128)
            t += hex.mid(i, 128) + "\n";
        t += "}}";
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
    QByteArray para_;     // the paragraph properties in force in the table row
    QByteArray rowChars_; // and its character format
    std::vector<std::vector<const TextRun*>> lines_;
    std::vector<QSize> sizes_;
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
