#include "platform/report/XlsxExporter.h"

#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/ReportTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>
#include <xlsxwriter.h>

namespace nm {
namespace {

// Edges closer than this share one grid line, so that nearly aligned views share a column.
constexpr float kSnap = 2.0f;
// Excel keeps at most this many manual page breaks in a sheet.
constexpr int kMaxBreaks = 1023;

std::vector<float> gridOf(std::vector<float> edges) {
    std::sort(edges.begin(), edges.end());
    std::vector<float> out;
    for (float e : edges)
        if (out.empty() || e - out.back() > kSnap)
            out.push_back(e);
    return out;
}

int cellOf(const std::vector<float>& grid, float v) {
    auto it = std::upper_bound(grid.begin(), grid.end(), v + kSnap);
    return std::max(0, int(it - grid.begin()) - 1);
}

QString excelFamily(const QString& family) {
    if (family == u"Liberation Serif")
        return QStringLiteral("Times New Roman");
    if (family == u"Liberation Mono")
        return QStringLiteral("Courier New");
    return QStringLiteral("Arial"); // metric-compatible with Liberation Sans
}

// The spreadsheet's number format for a display format.
QString numberFormat(const PrintedObject& o, const PreparedReport& r) {
    const QString& pattern = r.str(o.formatPattern);
    switch (o.format) {
    case DisplayFormat::Number: {
        int dot = pattern.indexOf(u'.');
        int decimals = dot < 0 ? 2 : pattern.mid(dot + 1, 1).toInt();
        QString n = QStringLiteral("#,##0");
        if (decimals > 0)
            n += u'.' + QString(decimals, u'0');
        if (pattern.endsWith(u'm'))
            n = u'"' + formatSettings().currencyString + QStringLiteral(" \"") + n;
        return n;
    }
    case DisplayFormat::Float: {
        QString n;
        for (QChar c : pattern) { // literals quoted, the picture's digits kept
            if (QStringLiteral("#0,.").contains(c))
                n += c;
            else if (c != u'"')
                n += u'"' + QString(c) + u'"';
        }
        return n;
    }
    case DisplayFormat::Date:
        // The same letters but 'n' (minutes), which the spreadsheet writes as 'm' after an hour.
        return QString(pattern.isEmpty() ? formatSettings().shortDateFormat : pattern)
            .replace(u'n', u'm');
    default:
        return QString();
    }
}

struct CellFormatKey {
    int font;
    int align;
    QString number;
    QRgb color;
    bool operator<(const CellFormatKey& o) const {
        return std::tie(font, align, number, color) < std::tie(o.font, o.align, o.number, o.color);
    }
};

} // namespace

void XlsxExporter::exportTo(const PreparedReport& report, const QString& path,
                            const ExportProgress& progress) {
    // One column grid for the whole sheet, from the left and right edges of every text.
    std::vector<float> xs;
    for (const auto& p : report.pages)
        for (const auto& o : p.objects)
            if (o.kind != PrintedObject::Line) {
                xs.push_back(o.x);
                xs.push_back(o.x + o.w);
            }
    xs.push_back(float(report.marginLeft));
    xs.push_back(float(report.pageWidth - report.marginRight));
    const std::vector<float> cols = gridOf(xs);

    writeAtomically(path, [&](const QString& temp) {
        const QByteArray file = QFile::encodeName(temp);
        // Rows stream to a temporary file as they are written, so memory stays flat with pages.
        const QByteArray tmpdir = QFile::encodeName(QFileInfo(temp).absolutePath());
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tmpdir.constData());
        lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
        if (!wb)
            throw Exception(QStringLiteral("No se pudo crear el libro '%1'").arg(temp));
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        lxw_doc_properties props{};
        QByteArray title = report.name.toUtf8();
        props.title = title.data();
        props.author = const_cast<char*>("VNmDulmo");
        props.company = const_cast<char*>("VNmDulmo");
        workbook_set_properties(wb, &props);
        worksheet_set_paper(ws, report.pageWidth > 600 ? 9 : 1); // A4 or Letter
        if (report.landscape)
            worksheet_set_landscape(ws);
        worksheet_set_margins(ws, report.marginLeft / 72.0, report.marginRight / 72.0,
                              report.marginTop / 72.0, report.marginBottom / 72.0);
        for (size_t c = 0; c + 1 < cols.size(); ++c) {
            // Width in characters of the default font (a digit is about 5.25 pt wide).
            double chars = std::max(0.5, (cols[c + 1] - cols[c]) / 5.25 - 0.7);
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), chars, nullptr);
        }

        std::map<CellFormatKey, lxw_format*> formats;
        auto format = [&](const PrintedObject& o, const QString& number) {
            CellFormatKey key{o.font, o.hAlign, number, 0};
            auto it = formats.find(key);
            if (it != formats.end())
                return it->second;
            lxw_format* f = workbook_add_format(wb);
            if (o.font >= 0 && o.font < int(report.fonts.size())) {
                const PreparedFont& pf = report.fonts[o.font];
                format_set_font_name(f, excelFamily(pf.family).toUtf8().constData());
                format_set_font_size(f, pf.size);
                if (pf.bold)
                    format_set_bold(f);
                if (pf.italic)
                    format_set_italic(f);
            }
            format_set_align(f, o.hAlign == int(HAlign::Right)    ? LXW_ALIGN_RIGHT
                                : o.hAlign == int(HAlign::Center) ? LXW_ALIGN_CENTER
                                                                  : LXW_ALIGN_LEFT);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            if (!number.isEmpty())
                format_set_num_format(f, number.toUtf8().constData());
            formats.emplace(key, f);
            return f;
        };

        std::vector<lxw_row_t> breaks;
        std::vector<QSize> imageSizes(report.images.size());
        for (size_t i = 0; i < report.images.size(); ++i)
            imageSizes[i] = QImage::fromData(report.images[i]).size();
        struct Cell {
            int row, first, last;
            const PrintedObject* object;
        };
        lxw_row_t base = 0;
        for (const auto& p : report.pages) {
            std::vector<float> ys{float(report.marginTop)};
            for (const auto& o : p.objects)
                if (o.kind != PrintedObject::Line) {
                    ys.push_back(o.y);
                    ys.push_back(o.y + o.h);
                }
            const std::vector<float> rows = gridOf(ys);
            auto place = [&](const PrintedObject& o, int& r, int& c1, int& c2) {
                r = cellOf(rows, o.y);
                c1 = cellOf(cols, o.x);
                c2 = std::min(std::max(c1, cellOf(cols, o.x + o.w) - 1), int(cols.size()) - 2);
                c1 = std::min(c1, c2);
                return c1 >= 0;
            };
            for (const auto& im : p.images) {
                const PrintedObject& o = p.objects[im.object];
                const QSize size = imageSizes[im.image];
                int r, c1, c2;
                if (size.isEmpty() || !place(o, r, c1, c2))
                    continue;
                lxw_image_options io{};
                io.x_offset = int32_t((im.x - cols[c1]) * 96 / 72);
                io.y_offset = int32_t((im.y - rows[r]) * 96 / 72);
                io.x_scale = im.w * 96 / 72 / size.width();
                io.y_scale = im.h * 96 / 72 / size.height();
                const QByteArray& png = report.images[im.image];
                worksheet_insert_image_buffer_opt(
                    ws, base + lxw_row_t(r), lxw_col_t(c1),
                    reinterpret_cast<const unsigned char*>(png.constData()), size_t(png.size()),
                    &io);
            }
            // Rows are written in order (the sheet streams them to disk); within a row, a view
            // spanning several columns merges them unless an earlier view took one.
            std::vector<Cell> cells;
            for (const auto& o : p.objects) {
                int r, c1, c2;
                if (o.kind == PrintedObject::Memo && !o.text.isEmpty() && place(o, r, c1, c2))
                    cells.push_back({r, c1, c2, &o});
            }
            std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
                return std::tie(a.row, a.first) < std::tie(b.row, b.first);
            });
            std::vector<char> taken(cols.size(), 0);
            size_t next = 0;
            for (int r = 0; r + 1 < int(rows.size()); ++r) {
                const lxw_row_t row = base + lxw_row_t(r);
                worksheet_set_row(ws, row, rows[r + 1] - rows[r], nullptr);
                std::fill(taken.begin(), taken.end(), 0);
                for (; next < cells.size() && cells[next].row == r; ++next) {
                    const Cell& c = cells[next];
                    const PrintedObject& o = *c.object;
                    if (taken[c.first])
                        continue;
                    int last = c.first;
                    while (last < c.last && !taken[last + 1])
                        ++last;
                    const bool numeric = o.raw.isNumeric() && o.raw.type() != VarType::Boolean &&
                                         o.raw.type() != VarType::Date &&
                                         o.format != DisplayFormat::Date;
                    // Excel's serial dates count from the same 1899-12-30 origin.
                    const bool isDate =
                        o.raw.type() == VarType::Date && o.format == DisplayFormat::Date;
                    const QString number =
                        (numeric || isDate) ? numberFormat(o, report) : QString();
                    lxw_format* f = format(o, number);
                    for (int k = c.first; k <= last; ++k)
                        taken[k] = 1;
                    // The range shows the first cell's value and format. Given no format, the
                    // library leaves the other cells out instead of writing a formatted blank in
                    // each, which made up most of the sheet. Left-aligned text needs no range:
                    // it runs on over the empty cells beside it.
                    const bool aligns = numeric || isDate || o.hAlign != int(HAlign::Left);
                    if (last > c.first && aligns)
                        worksheet_merge_range(ws, row, lxw_col_t(c.first), row, lxw_col_t(last), "",
                                              nullptr);
                    if (numeric || isDate)
                        worksheet_write_number(ws, row, lxw_col_t(c.first), o.raw.toDouble(), f);
                    else
                        worksheet_write_string(ws, row, lxw_col_t(c.first),
                                               o.text.toUtf8().constData(), f);
                }
            }
            base += lxw_row_t(std::max<size_t>(1, rows.size() - 1));
            if (&p != &report.pages.back() && int(breaks.size()) < kMaxBreaks)
                breaks.push_back(base);
            if (progress)
                progress(int(&p - report.pages.data()) + 1, report.pageCount());
        }
        breaks.push_back(0);
        if (breaks.size() > 1)
            worksheet_set_h_pagebreaks(ws, breaks.data());
        lxw_error err = workbook_close(wb);
        if (err != LXW_NO_ERROR)
            throw Exception(QStringLiteral("Error al exportar a XLSX: %1")
                                .arg(QString::fromUtf8(lxw_strerror(err))));
    });
}

} // namespace nm
