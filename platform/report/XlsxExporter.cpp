#include "platform/report/XlsxExporter.h"

#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/ExportFile.h"
#include "platform/report/PageGrid.h"
#include "platform/report/QuietStderr.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/XlsxValues.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <vector>
#include <xlsxwriter.h>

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
        return LXW_BORDER_NONE;
    if (width < 1.25f)
        return LXW_BORDER_THIN;
    if (width < 2.25f)
        return LXW_BORDER_MEDIUM;
    return LXW_BORDER_THICK;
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

QString libraryCause(lxw_error err, int error) {
    switch (err) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("memoria insuficiente");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
        if (error != 0)
            return ExportFile::systemCause(error);
        return QStringLiteral("no se pudo escribir el libro comprimido");
    default:
        return QStringLiteral("error de la biblioteca de hojas de cálculo (%1)").arg(int(err));
    }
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
constexpr int kCenterAcross = 3;

struct FormatKey {
    int font = -1, hAlign = 0, vAlign = 0;
    bool wrap = false, shrink = false;
    QString number;
    uint8_t top = 0, bottom = 0, left = 0, right = 0;
    bool operator<(const FormatKey& o) const {
        return std::tie(font, hAlign, vAlign, wrap, shrink, number, top, bottom, left, right) <
               std::tie(o.font, o.hAlign, o.vAlign, o.wrap, o.shrink, o.number, o.top, o.bottom,
                        o.left, o.right);
    }
};

} // namespace

struct XlsxExporter::State {
    explicit State(const QString& path) : file(path) {}
    ~State() {
        if (wb) {
            QuietStderr quiet;
            lxw_workbook_free(wb);
        }
        for (const QString& f : imageFiles)
            if (!f.isEmpty())
                QFile::remove(f);
    }

    ExportFile file;
    QByteArray tempName, tmpdir;
    lxw_workbook* wb = nullptr;
    lxw_worksheet* ws = nullptr;
    int sheets = 0, pagesInSheet = 0;
    lxw_row_t row = 0;
    std::vector<lxw_row_t> breaks;
    std::vector<float> columns;
    std::map<FormatKey, lxw_format*> formats;
    std::vector<QString> imageFiles; // each picture written once, inserted by name
    std::vector<QSize> imageSizes;
    QByteArray title;

    void check(lxw_error err) const {
        if (err != LXW_NO_ERROR)
            file.fail(libraryCause(err, errno));
    }

    lxw_format* format(const PreparedReport& r, const FormatKey& key) {
        auto it = formats.find(key);
        if (it != formats.end())
            return it->second;
        lxw_format* f = workbook_add_format(wb);
        if (!f)
            file.fail(libraryCause(LXW_ERROR_MEMORY_MALLOC_FAILED, 0));
        if (key.font >= 0 && key.font < int(r.fonts.size())) {
            const PreparedFont& pf = r.fonts[key.font];
            format_set_font_name(f, excelFamily(pf.family).toUtf8().constData());
            format_set_font_size(f, pf.size);
            if (pf.bold)
                format_set_bold(f);
            if (pf.italic)
                format_set_italic(f);
        }
        format_set_align(f, key.hAlign == kCenterAcross         ? LXW_ALIGN_CENTER_ACROSS
                            : key.hAlign == int(HAlign::Right)  ? LXW_ALIGN_RIGHT
                            : key.hAlign == int(HAlign::Center) ? LXW_ALIGN_CENTER
                                                                : LXW_ALIGN_LEFT);
        format_set_align(f, key.vAlign == int(VAlign::Top)      ? LXW_ALIGN_VERTICAL_TOP
                            : key.vAlign == int(VAlign::Bottom) ? LXW_ALIGN_VERTICAL_BOTTOM
                                                                : LXW_ALIGN_VERTICAL_CENTER);
        if (key.wrap)
            format_set_text_wrap(f);
        if (key.shrink)
            format_set_shrink(f);
        if (!key.number.isEmpty())
            format_set_num_format(f, (kLocale + key.number).toUtf8().constData());
        format_set_top(f, key.top);
        format_set_bottom(f, key.bottom);
        format_set_left(f, key.left);
        format_set_right(f, key.right);
        formats.emplace(key, f);
        return f;
    }

    void newSheet(const PreparedReport& r) {
        if (ws && breaks.size() > 1) {
            breaks.push_back(0);
            check(worksheet_set_h_pagebreaks(ws, breaks.data()));
        }
        breaks.clear();
        pagesInSheet = 0;
        row = 0;
        ws = workbook_add_worksheet(wb, sheetName(r.name, ++sheets).toUtf8().constData());
        if (!ws)
            file.fail(libraryCause(LXW_ERROR_MEMORY_MALLOC_FAILED, 0));
        worksheet_set_paper(ws, paperCode(r.pageWidth, r.pageHeight));
        if (r.landscape)
            worksheet_set_landscape(ws);
        else
            worksheet_set_portrait(ws);
        // Half the report's top and bottom margins: a page's block is as tall as the report's
        // printable height, and a spreadsheet that keeps some room for its own header and footer
        // would otherwise shrink every block to fit.
        worksheet_set_margins(ws, r.marginLeft / 72.0, r.marginRight / 72.0, r.marginTop / 144.0,
                              r.marginBottom / 144.0);
        // As wide as one sheet of paper; each page's block ends in a break.
        worksheet_fit_to_pages(ws, 1, 0);
        for (size_t c = 0; c + 1 < columns.size(); ++c) {
            // Width in characters of the default font (Calibri 11: a digit 7 px and 5 px of
            // padding at 96 dpi), so that the columns add up to the page's width. LibreOffice
            // takes a digit for about a tenth less.
            const double px = (columns[c + 1] - columns[c]) * 96.0 / 72.0 * kColumnStretch;
            const double chars = std::max(0.1, (px - 5) / 7);
            check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), chars, nullptr));
        }
    }

    const QString& imageFile(const PreparedReport& r, int index) {
        if (int(imageFiles.size()) <= index) {
            imageFiles.resize(index + 1);
            imageSizes.resize(index + 1);
        }
        QString& name = imageFiles[index];
        if (name.isEmpty()) {
            // At 96 dpi, so that the library takes a pixel for a pixel.
            QImage image = QImage::fromData(r.images[index]);
            imageSizes[index] = image.size();
            image.setDotsPerMeterX(3780);
            image.setDotsPerMeterY(3780);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            const QString path = file.tempPath() + QStringLiteral(".%1.png").arg(index);
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size() || !f.flush()) {
                const int error = errno;
                f.close();
                QFile::remove(path);
                file.fail(ExportFile::systemCause(error));
            }
            name = path;
        }
        return name;
    }
};

XlsxExporter::XlsxExporter(const QString& path) : path_(path) {}

XlsxExporter::~XlsxExporter() = default;

void XlsxExporter::begin(const PreparedReport& report) {
    d_ = std::make_unique<State>(path_);
    State& s = *d_;
    s.tempName = QFile::encodeName(s.file.tempPath());
    // Rows stream to temporary files beside the export as they are written, so memory stays
    // flat with pages.
    s.tmpdir = QFile::encodeName(QFileInfo(s.file.tempPath()).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = s.tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    {
        QuietStderr quiet;
        errno = 0;
        s.wb = workbook_new_opt(s.tempName.constData(), &options);
    }
    if (!s.wb)
        s.file.fail(libraryCause(LXW_ERROR_CREATING_XLSX_FILE, errno));
    s.title = report.name.toUtf8();
    lxw_doc_properties props{};
    props.title = s.title.data();
    props.author = const_cast<char*>("VNmDulmo");
    props.company = const_cast<char*>("VNmDulmo");
    s.check(workbook_set_properties(s.wb, &props));
}

void XlsxExporter::addPage(const PreparedReport& report, const PreparedPage& page, int) {
    State& s = *d_;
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
        s.breaks.push_back(s.row);
    ++s.pagesInSheet;

    const PageGrid grid(page, s.columns, all, float(report.marginTop));
    const int nc = grid.columnCount(), nr = grid.rowCount();
    if (nc <= 0 || nr <= 0)
        return;

    for (const GridImage& gi : grid.images) {
        const ImageShape& im = *gi.image;
        if (im.image < 0 || im.image >= int(report.images.size()))
            continue;
        const QByteArray name = QFile::encodeName(s.imageFile(report, im.image));
        const QSize size = s.imageSizes[im.image];
        if (size.isEmpty())
            continue;
        lxw_image_options io{};
        io.x_offset = int32_t(std::lround(gi.dx * 96 / 72));
        io.y_offset = int32_t(std::lround(gi.dy * 96 / 72));
        // The picture's own resolution is ignored: the scale maps its pixels to the box at 96 dpi.
        io.x_scale = im.w * 96 / 72 * kColumnStretch / size.width(); // the columns' stretch
        // The library measures the rows below with their default height (20 px) because a
        // streamed sheet no longer holds them: the picture's height is given in those rows so
        // that it ends where it should, in the right row at the right offset.
        const float bottom = im.y + im.h;
        const int endRow = std::clamp(
            int(std::upper_bound(grid.rows.begin(), grid.rows.end(), bottom) - grid.rows.begin()) -
                1,
            gi.row, nr - 1);
        const double endOffset = std::max(0.f, bottom - grid.rows[endRow]) * 96.0 / 72.0;
        const double height = (endRow - gi.row) * 20.0 + endOffset - io.y_offset;
        io.y_scale = std::max(1.0, height) / size.height();
        io.object_position = LXW_OBJECT_DONT_MOVE_DONT_SIZE;
        // The picture's name in the report for its alternative text: the library keeps it, twice,
        // for every page until the book is closed, and would take the temporary file's name.
        const QByteArray description =
            im.object >= 0 && im.object < int(page.objects.size())
                ? report.str(page.objects[size_t(im.object)].name).toUtf8()
                : QByteArray();
        io.description = description.isEmpty() ? const_cast<char*>("Imagen")
                                               : const_cast<char*>(description.constData());
        lxw_error err;
        {
            QuietStderr quiet;
            err = worksheet_insert_image_opt(s.ws, s.row + lxw_row_t(gi.row), lxw_col_t(gi.col),
                                             name.constData(), &io);
        }
        s.check(err);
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
        k.top = bottomAbove[size_t(c)] ? uint8_t(LXW_BORDER_NONE) : borderStyle(grid.top(r, c));
        k.bottom = borderStyle(grid.bottom(r, c));
        k.left = borderStyle(grid.left(r, c));
        k.right = borderStyle(grid.right(r, c));
    };
    for (int r = 0; r < nr; ++r) {
        const lxw_row_t row = s.row + lxw_row_t(r);
        s.check(worksheet_set_row(s.ws, row, grid.rows[r + 1] - grid.rows[r], nullptr));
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
                key.hAlign = kCenterAcross;
                for (int c = cell.col + 1; c <= cell.lastCol; ++c) {
                    FormatKey blank;
                    blank.hAlign = kCenterAcross;
                    borders(blank, r, c);
                    s.check(
                        worksheet_write_blank(s.ws, row, lxw_col_t(c), s.format(report, blank)));
                    written[c] = blank.bottom ? 3 : 1;
                }
            } else if (atRight) {
                col = cell.lastCol;
                borders(key, r, col);
            }
            lxw_format* f = s.format(report, key);
            if (merge) {
                // Given no format, the library writes no blank into the other cells.
                s.check(worksheet_merge_range(s.ws, row, lxw_col_t(cell.col),
                                              s.row + lxw_row_t(cell.lastRow),
                                              lxw_col_t(cell.lastCol), "", nullptr));
            }
            if (v.number)
                s.check(worksheet_write_number(s.ws, row, lxw_col_t(col), v.value, f));
            else
                s.check(worksheet_write_string(s.ws, row, lxw_col_t(col),
                                               v.text.toUtf8().constData(), f));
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
            s.check(worksheet_write_blank(s.ws, row, lxw_col_t(c), s.format(report, key)));
            written[c] = key.bottom ? 3 : 1;
        }
        for (int c = 0; c < nc; ++c)
            bottomAbove[size_t(c)] = (written[c] & 2) != 0;
    }
    s.row += lxw_row_t(nr);
}

void XlsxExporter::finish(const PreparedReport& report) {
    State& s = *d_;
    if (!s.ws)
        s.newSheet(report); // a report without pages is an empty sheet
    if (s.breaks.size() > 0) {
        s.breaks.push_back(0);
        s.check(worksheet_set_h_pagebreaks(s.ws, s.breaks.data()));
        s.breaks.clear();
    }
    lxw_error err;
    int error;
    {
        QuietStderr quiet;
        errno = 0;
        err = workbook_close(s.wb); // frees the workbook, whatever the outcome
        error = errno;
    }
    s.wb = nullptr;
    if (err != LXW_NO_ERROR)
        s.file.fail(libraryCause(err, error));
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
