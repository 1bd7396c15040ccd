#include "platform/report/XlsxExporter.h"

#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/ExportFile.h"
#include "platform/report/PageGrid.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/XlsxValues.h"
#include "platform/report/XlsxWorkbook.h"

#include <QBuffer>
#include <QHashFunctions>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace nm {
namespace {

using namespace xlsx;

// Excel keeps at most this many manual page breaks in a sheet; later pages go to a new sheet.
constexpr int kPagesPerSheet = 1024;
// Columns are this much wider than the page's: LibreOffice makes them about 2.5 % narrower than
// the library sizes them, which clipped texts that fill their box. The fit to the paper's width
// takes the excess back where they come out as sized.
constexpr double kColumnStretch = 1.03;

uint8_t borderStyle(float width) {
    if (width <= 0)
        return kNoBorder;
    if (width < 1.25f)
        return kThin;
    if (width < 2.25f)
        return kMedium;
    return kThick;
}

uint8_t paperCode(double w, double h) {
    const double a = std::min(w, h), b = std::max(w, h);
    auto near = [&](double pw, double ph) {
        return std::fabs(a - pw) < 3 && std::fabs(b - ph) < 3;
    };
    if (near(612, 792))
        return 1; // Letter
    if (near(612, 1008))
        return 5; // Legal
    if (near(595.3, 841.9))
        return 9; // A4
    if (near(419.5, 595.3))
        return 11; // A5
    return 0;      // the printer's own
}

// The column lines a page's contents need: the edge a memo's text is aligned to (both for a
// centred one and for one whose lines fill or wrap in its box), the ends of rules and frame
// sides, and where a picture starts. The other edge of a memo would only split columns, and a
// number that ends in a narrow one needs a merged range to show.
std::vector<float> anchorEdges(const PreparedPage& page, const std::vector<int>& lines,
                               const std::vector<float>& widest) {
    std::vector<float> xs;
    for (const PrintedObject& o : page.objects) {
        const size_t i = size_t(&o - page.objects.data());
        if (o.kind == PrintedObject::Line)
            continue;
        const bool boxed = o.kind == PrintedObject::Memo &&
                           (o.hAlign == int(HAlign::Center) || lines[i] > 1 || widest[i] > o.w - 4);
        if (o.kind == PrintedObject::Picture || boxed || o.hAlign == int(HAlign::Left))
            xs.push_back(o.x);
        if (o.kind == PrintedObject::Memo && (boxed || o.hAlign == int(HAlign::Right)))
            xs.push_back(o.x + o.w);
    }
    for (const LineShape& l : page.lines) {
        xs.push_back(l.x1);
        xs.push_back(l.x2);
    }
    return xs;
}

// Beside HAlign's values: centred across the cells of a text's box.
constexpr int kAcross = 3;

struct FormatKey {
    int font = -1, hAlign = 0, vAlign = 0;
    bool wrap = false, shrink = false;
    QString number;
    uint8_t top = 0, bottom = 0, left = 0, right = 0;
    bool operator==(const FormatKey& o) const {
        return std::tie(font, hAlign, vAlign, wrap, shrink, number, top, bottom, left, right) ==
               std::tie(o.font, o.hAlign, o.vAlign, o.wrap, o.shrink, o.number, o.top, o.bottom,
                        o.left, o.right);
    }
};

struct FormatKeyHash {
    size_t operator()(const FormatKey& k) const {
        const size_t small = size_t(k.hAlign) | size_t(k.vAlign) << 4 | size_t(k.wrap) << 8 |
                             size_t(k.shrink) << 9 | size_t(k.top) << 10 | size_t(k.bottom) << 12 |
                             size_t(k.left) << 14 | size_t(k.right) << 16;
        return qHashMulti(0, k.font, small, k.number);
    }
};

} // namespace

struct XlsxExporter::State {
    State(const QString& path, const PreparedReport& r, const XlsxDataSheet& data)
        : file(path), book(file.tempPath(), file, r.name), picker(data) {}

    ExportFile file;
    Workbook book;
    Sheet* ws = nullptr;
    const XlsxDataSheet* data = nullptr;
    SheetSetup dataSetup;
    Sheet* dataSheet = nullptr;
    int dataSheets = 0;
    XlsxDataRowPicker picker;
    int sheets = 0, pagesInSheet = 0;
    int64_t row = 0, dataRow = 0;
    double rowTopPx = 0;             // of `row`, from the sheet's top
    std::vector<float> columns;      // the page grid's lines, points
    std::vector<double> columnChars; // the sheet's column widths
    std::vector<int> columnPx;
    std::unordered_map<FormatKey, int, FormatKeyHash> formats;
    std::map<std::pair<QString, bool>, int> dataFormats; // number format, header
    std::vector<int> images;                             // by the report's picture, -1: not yet
    std::vector<QSize> imageSizes;

    int format(const PreparedReport& r, const FormatKey& key) {
        auto it = formats.find(key);
        if (it != formats.end())
            return it->second;
        Style st;
        if (key.font >= 0 && key.font < int(r.fonts.size())) {
            const PreparedFont& pf = r.fonts[size_t(key.font)];
            st.font = book.font({excelFamily(pf.family), pf.size, pf.bold, pf.italic});
        }
        st.hAlign = key.hAlign == kAcross               ? kCenterAcross
                    : key.hAlign == int(HAlign::Right)  ? kRight
                    : key.hAlign == int(HAlign::Center) ? kCenter
                                                        : kLeft;
        st.vAlign = key.vAlign == int(VAlign::Top)      ? kTop
                    : key.vAlign == int(VAlign::Bottom) ? kBottom
                                                        : kMiddle;
        st.wrap = key.wrap;
        st.shrink = key.shrink;
        if (!key.number.isEmpty())
            st.numberFormat = kLocale + key.number;
        st.top = key.top;
        st.bottom = key.bottom;
        st.left = key.left;
        st.right = key.right;
        const int id = book.style(st);
        formats.emplace(key, id);
        return id;
    }

    void newSheet(const PreparedReport& r) {
        pagesInSheet = 0;
        row = 0;
        rowTopPx = 0;
        SheetSetup setup;
        setup.name = sheetName(r.name, ++sheets);
        setup.printSetup = true;
        setup.paper = paperCode(r.pageWidth, r.pageHeight);
        setup.landscape = r.landscape;
        // Half the report's top and bottom margins: a page's block is as tall as the report's
        // printable height, and a spreadsheet that keeps some room for its own header and footer
        // would otherwise shrink every block to fit.
        setup.marginLeft = r.marginLeft / 72.0;
        setup.marginRight = r.marginRight / 72.0;
        setup.marginTop = r.marginTop / 144.0;
        setup.marginBottom = r.marginBottom / 144.0;
        // As wide as one sheet of paper; each page's block ends in a break.
        setup.fitToWidth = true;
        if (columnChars.empty()) {
            for (size_t c = 0; c + 1 < columns.size(); ++c) {
                // Width in characters of the default font (Calibri 11: a digit 7 px and 5 px of
                // padding at 96 dpi), so that the columns add up to the page's width.
                // LibreOffice takes a digit for about a tenth less.
                const double px = (columns[c + 1] - columns[c]) * 96.0 / 72.0 * kColumnStretch;
                columnChars.push_back(std::max(0.1, (px - 5) / 7));
                columnPx.push_back(columnPixels(columnChars.back()));
            }
        }
        setup.columnWidths = columnChars;
        ws = &book.addSheet(setup);
    }

    // A picture once in the book, at 96 dpi so that a pixel is a pixel.
    int image(const PreparedReport& r, int index) {
        if (int(images.size()) <= index) {
            images.resize(size_t(index) + 1, -1);
            imageSizes.resize(size_t(index) + 1);
        }
        if (images[size_t(index)] < 0) {
            QImage picture = QImage::fromData(r.images[size_t(index)]);
            imageSizes[size_t(index)] = picture.size();
            picture.setDotsPerMeterX(3780);
            picture.setDotsPerMeterY(3780);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            images[size_t(index)] = book.image(png);
        }
        return images[size_t(index)];
    }

    void beginData(const PreparedReport& r, const XlsxDataSheet& description) {
        if (description.isEmpty())
            return;
        data = &description;
        // Printed across, scaled to the paper's width. A fixed scale: LibreOffice lays out a
        // long sheet that fits to the width far slower (12 s more for 8,000 rows).
        dataSetup.printSetup = true;
        dataSetup.paper = paperCode(r.pageWidth, r.pageHeight);
        dataSetup.landscape = true;
        dataSetup.marginLeft = dataSetup.marginRight = 0.5;
        dataSetup.marginTop = dataSetup.marginBottom = 0.5;
        double points = 0;
        for (const XlsxDataColumn& c : data->columns) {
            dataSetup.columnWidths.push_back(c.width);
            points += columnPixels(c.width) * 72.0 / 96.0;
        }
        // Less the margins, and a tenth for readers whose digits come out wider.
        const double across = (std::max(r.pageWidth, r.pageHeight) - 72) * 0.9;
        dataSetup.scale = std::clamp(int(100 * across / std::max(1.0, points)), 10, 100);
        dataSetup.frozenRows = 1;
        dataSetup.autoFilter = true;
        newDataSheet();
    }

    // A data sheet, or the next one when the last is full, each with its header row.
    void newDataSheet() {
        if (dataSheet)
            book.endSideSheet(*dataSheet);
        dataSetup.name = sheetName(data->name, ++dataSheets);
        dataSheet = &book.addSideSheet(dataSetup);
        dataSheet->row(0);
        for (size_t c = 0; c < data->columns.size(); ++c)
            dataSheet->text(int(c), data->columns[c].header, dataFormat(QString(), true));
        dataRow = 1;
    }

    int dataFormat(const QString& number, bool header) {
        auto [it, added] = dataFormats.emplace(std::pair{number, header}, 0);
        if (added) {
            Style st;
            if (header) {
                st.font = book.font({QStringLiteral("Calibri"), 11, true, false});
                st.bottom = kThin;
            }
            if (!number.isEmpty())
                st.numberFormat = kLocale + number;
            it->second = book.style(st);
        }
        return it->second;
    }

    void addDataRows(const PreparedReport& r, const PreparedPage& page) {
        if (!dataSheet)
            return;
        for (const auto& values : picker.rows(r, page)) {
            if (dataRow >= std::max<int64_t>(2, data->rowsPerSheet))
                newDataSheet();
            dataSheet->row(dataRow++);
            for (size_t c = 0; c < values.size(); ++c) {
                const CellValue& v = values[c];
                if (v.number)
                    dataSheet->number(int(c), v.value, dataFormat(v.format, false));
                else if (!v.text.isEmpty())
                    dataSheet->text(int(c), v.text, dataFormat(QString(), false));
            }
        }
    }
};

XlsxExporter::XlsxExporter(const QString& path, XlsxDataSheet data)
    : path_(path), data_(std::move(data)) {}

XlsxExporter::~XlsxExporter() = default;

void XlsxExporter::begin(const PreparedReport& report) {
    d_ = std::make_unique<State>(path_, report, data_);
    d_->beginData(report, data_);
}

void XlsxExporter::addPage(const PreparedReport& report, const PreparedPage& page, int) {
    State& s = *d_;
    s.addDataRows(report, page);
    auto all = [](int) { return true; };
    // Lines of text per memo, and where they sit in its box, for wrapping and vertical alignment.
    std::vector<int> lines(page.objects.size(), 0);
    std::vector<float> firstTop(page.objects.size(), 1e9f), lastBottom(page.objects.size(), 0);
    std::vector<float> widest(page.objects.size(), 0);
    for (const auto& t : page.texts) {
        if (t.object < 0 || t.object >= int(lines.size()))
            continue;
        const float size = t.font >= 0 && t.font < int(report.fonts.size())
                               ? float(report.fonts[t.font].size)
                               : 8.f;
        ++lines[t.object];
        widest[t.object] = std::max(widest[t.object], t.width);
        firstTop[t.object] = std::min(firstTop[t.object], t.baseline - size * 0.905f);
        lastBottom[t.object] = std::max(lastBottom[t.object], t.baseline + size * 0.212f);
    }

    if (s.columns.empty()) {
        // One column grid for the sheet, from the first page: the same template lays out the
        // others, and what they place elsewhere goes to the nearest column.
        std::vector<float> xs = anchorEdges(page, lines, widest);
        xs.push_back(float(report.marginLeft));
        xs.push_back(float(report.pageWidth - report.marginRight));
        s.columns = gridLines(std::move(xs));
    }
    if (!s.ws || s.pagesInSheet == kPagesPerSheet)
        s.newSheet(report);
    if (s.pagesInSheet > 0)
        s.ws->pageBreakBefore(s.row);
    ++s.pagesInSheet;

    const PageGrid grid(page, s.columns, all, float(report.marginTop));
    const int nc = grid.columnCount(), nr = grid.rowCount();
    if (nc <= 0 || nr <= 0)
        return;

    for (const GridImage& gi : grid.images) {
        const ImageShape& im = *gi.image;
        if (im.image < 0 || im.image >= int(report.images.size()))
            continue;
        PictureAnchor a;
        a.image = s.image(report, im.image);
        if (s.imageSizes[size_t(im.image)].isEmpty())
            continue;
        const double px = 96.0 / 72.0;
        a.fromCol = gi.col;
        a.fromRow = s.row + gi.row;
        a.fromColPx = gi.dx * px;
        a.fromRowPx = gi.dy * px;
        a.width = im.w * px * kColumnStretch; // the columns' stretch
        a.height = im.h * px;
        // The corner it ends at, in the columns as the spreadsheet sizes them.
        a.toCol = gi.col;
        a.toColPx = a.fromColPx + a.width;
        while (a.toCol + 1 < int(s.columnPx.size()) && a.toColPx >= s.columnPx[size_t(a.toCol)])
            a.toColPx -= s.columnPx[size_t(a.toCol++)];
        const float bottom = im.y + im.h;
        const int endRow = std::clamp(
            int(std::upper_bound(grid.rows.begin(), grid.rows.end(), bottom) - grid.rows.begin()) -
                1,
            gi.row, nr - 1);
        a.toRow = s.row + endRow;
        a.toRowPx = std::max(0.f, bottom - grid.rows[size_t(endRow)]) * px;
        for (int c = 0; c < gi.col && c < int(s.columnPx.size()); ++c)
            a.x += s.columnPx[size_t(c)];
        a.x += a.fromColPx;
        a.y = s.rowTopPx + (grid.rows[size_t(gi.row)] - grid.rows[0]) * px + a.fromRowPx;
        // The picture's name in the report for its alternative text.
        a.description = im.object >= 0 && im.object < int(page.objects.size())
                            ? report.str(page.objects[size_t(im.object)].name)
                            : QString();
        if (a.description.isEmpty())
            a.description = QStringLiteral("Imagen");
        s.ws->picture(a);
    }

    // A line of text whose box spans rows goes to the one row it fits in, when it comes out there
    // about where the report prints it; a merged range of the rows would hold it otherwise.
    std::vector<GridCell> cells = grid.cells;
    std::vector<char> moved(cells.size(), 0);
    for (size_t i = 0; i < cells.size(); ++i) {
        GridCell& cell = cells[i];
        const size_t index = size_t(cell.object - page.objects.data());
        if (cell.lastRow == cell.row || lines[index] != 1 || widest[index] > cell.object->w - 4)
            continue;
        const float centre = (firstTop[index] + lastBottom[index]) / 2;
        for (int r = cell.row; r <= cell.lastRow; ++r) {
            const float top = grid.rows[r], bottom = grid.rows[r + 1];
            if (centre < top || centre >= bottom)
                continue;
            if (lastBottom[index] - firstTop[index] <= bottom - top &&
                std::fabs((top + bottom) / 2 - centre) < 1.5f) {
                cell.row = cell.lastRow = r;
                moved[i] = 1;
            }
            break;
        }
    }
    std::vector<size_t> order(cells.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::tie(cells[a].row, cells[a].col) < std::tie(cells[b].row, cells[b].col);
    });

    // Rows are written in order (the sheet streams them to disk). A memo spanning several cells
    // merges them only where nothing else shows it as printed (below); the covered cells keep
    // their own borders.
    size_t next = 0;
    // A rule between two rows is the bottom border of the cell above where that cell is written
    // with it, and the top border of the cell below only where it is not, so that far fewer
    // cells hold nothing but a border.
    std::vector<char> bottomAbove(size_t(nc), 0);
    auto borders = [&](FormatKey& k, int r, int c) {
        k.top = bottomAbove[size_t(c)] ? uint8_t(kNoBorder) : borderStyle(grid.top(r, c));
        k.bottom = borderStyle(grid.bottom(r, c));
        k.left = borderStyle(grid.left(r, c));
        k.right = borderStyle(grid.right(r, c));
    };
    for (int r = 0; r < nr; ++r) {
        const int64_t row = s.row + r;
        s.ws->row(row, grid.rows[r + 1] - grid.rows[r]);
        std::vector<char> written(size_t(nc), 0); // 1: written, 2: with its bottom border
        for (; next < order.size() && cells[order[next]].row == r; ++next) {
            const GridCell& cell = cells[order[next]];
            const PrintedObject& o = *cell.object;
            const int index = int(&o - page.objects.data());
            const CellValue v = cellValue(o, report);
            FormatKey key;
            key.font = o.font;
            key.hAlign = o.hAlign;
            key.number = v.number ? v.format : QString();
            key.wrap = lines[index] > 1;
            // A line that fills its box is shrunk a little where a reader's glyphs come out
            // wider, rather than cut off by the next cell.
            key.shrink = !key.wrap && widest[index] > o.w - 4;
            const float above = firstTop[index] - o.y, below = o.y + o.h - lastBottom[index];
            key.vAlign = lines[index] == 0 || moved[order[next]] || std::fabs(above - below) < 1.5f
                             ? int(VAlign::Center)
                         : above < below ? int(VAlign::Top)
                                         : int(VAlign::Bottom);
            borders(key, r, cell.col);
            const bool spans = cell.lastCol > cell.col || cell.lastRow > cell.row;
            // A merged range stays in the library's memory until the book is closed, so a value
            // on one line goes without: centred across its cells, in the first cell when
            // left-aligned, or in the last one when right-aligned. Text runs on from there over
            // the empty cells. A number does not, so one wider than the cell it aligns to is
            // centred across its cells too, with a format that fills the room on its other side
            // with blanks, which takes it to its box's edge.
            const bool oneLine = cell.lastRow == cell.row && !key.wrap && !key.shrink;
            auto fits = [&](int c) {
                return s.columns[size_t(c) + 1] - s.columns[size_t(c)] >= widest[index] + 4;
            };
            const bool atLeft =
                spans && oneLine && o.hAlign == int(HAlign::Left) && (!v.number || fits(cell.col));
            const bool atRight = spans && oneLine && o.hAlign == int(HAlign::Right) &&
                                 (!v.number || fits(cell.lastCol));
            const bool across = spans && oneLine && !atLeft && !atRight &&
                                (o.hAlign == int(HAlign::Center) || v.number);
            if (across && o.hAlign != int(HAlign::Center))
                key.number = padded(key.number, o.hAlign == int(HAlign::Right));
            const bool merge = spans && !across && !atLeft && !atRight;
            int col = cell.col;
            if (merge) { // the range's own sides, for readers that draw the first cell's
                key.top = borderStyle(grid.top(r, cell.col));
                key.right = borderStyle(grid.right(r, cell.lastCol));
                key.bottom = borderStyle(grid.bottom(cell.lastRow, cell.col));
            } else if (across) {
                key.hAlign = kAcross;
                for (int c = cell.col + 1; c <= cell.lastCol; ++c) {
                    FormatKey blank;
                    blank.hAlign = kAcross;
                    borders(blank, r, c);
                    s.ws->blank(c, s.format(report, blank));
                    written[c] = blank.bottom ? 3 : 1;
                }
            } else if (atRight) {
                col = cell.lastCol;
                borders(key, r, col);
            }
            const int f = s.format(report, key);
            if (merge) // the covered cells stay unwritten
                s.ws->merge(row, cell.col, s.row + cell.lastRow, cell.lastCol);
            if (v.number)
                s.ws->number(col, v.value, f);
            else
                s.ws->text(col, v.text, f);
            written[col] = key.bottom && cell.lastRow == cell.row ? 3 : 1;
        }
        // Frames and rules on the cells that hold no value.
        for (int c = 0; c < nc; ++c) {
            if (written[c])
                continue;
            FormatKey key;
            borders(key, r, c);
            if (!key.top && !key.bottom && !key.left && !key.right)
                continue;
            s.ws->blank(c, s.format(report, key));
            written[c] = key.bottom ? 3 : 1;
        }
        for (int c = 0; c < nc; ++c)
            bottomAbove[size_t(c)] = (written[c] & 2) != 0;
    }
    for (int r = 0; r < nr; ++r)
        s.rowTopPx += (grid.rows[r + 1] - grid.rows[r]) * 96.0 / 72.0;
    s.row += nr;
}

void XlsxExporter::finish(const PreparedReport& report) {
    State& s = *d_;
    if (!s.ws)
        s.newSheet(report); // a report without pages is an empty sheet
    s.book.close();
    s.file.commit();
    d_.reset();
}

void XlsxExporter::abandon() noexcept {
    d_.reset();
}

void XlsxExporter::exportTo(const PreparedReport& report, const QString& path,
                            const ExportProgress& progress) {
    XlsxExporter sink(path);
    writeKeptPages(sink, report, progress);
}

} // namespace nm
