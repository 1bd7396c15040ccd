#include "platform/report/XlsxExporter.h"

#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/ReportTemplate.h"

#include <QFile>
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

void XlsxExporter::exportTo(const PreparedReport& report, const QString& path) {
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
        lxw_workbook* wb = workbook_new(file.constData());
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
        lxw_row_t base = 0;
        for (const auto& p : report.pages) {
            std::vector<float> ys{float(report.marginTop)};
            for (const auto& o : p.objects)
                if (o.kind != PrintedObject::Line) {
                    ys.push_back(o.y);
                    ys.push_back(o.y + o.h);
                }
            const std::vector<float> rows = gridOf(ys);
            for (size_t r = 0; r + 1 < rows.size(); ++r)
                worksheet_set_row(ws, base + lxw_row_t(r), rows[r + 1] - rows[r], nullptr);
            // Cells taken in each row, so that overlapping views do not merge over each other.
            std::vector<std::vector<char>> taken(rows.size(), std::vector<char>(cols.size(), 0));
            for (const auto& o : p.objects) {
                if (o.kind == PrintedObject::Line)
                    continue;
                const int r = cellOf(rows, o.y);
                int c1 = cellOf(cols, o.x);
                int c2 = std::max(c1, cellOf(cols, o.x + o.w) - 1);
                c2 = std::min(c2, int(cols.size()) - 2);
                c1 = std::min(c1, c2);
                if (c1 < 0)
                    continue;
                if (o.kind == PrintedObject::Picture) {
                    for (const auto& im : p.images) {
                        if (&p.objects[im.object] != &o)
                            continue;
                        const QByteArray& png = report.images[im.image];
                        QImage probe;
                        probe.loadFromData(png);
                        if (probe.isNull())
                            continue;
                        lxw_image_options io{};
                        io.x_offset = int32_t((im.x - cols[c1]) * 96 / 72);
                        io.y_offset = int32_t((im.y - rows[r]) * 96 / 72);
                        io.x_scale = im.w * 96 / 72 / probe.width();
                        io.y_scale = im.h * 96 / 72 / probe.height();
                        worksheet_insert_image_buffer_opt(
                            ws, base + lxw_row_t(r), lxw_col_t(c1),
                            reinterpret_cast<const unsigned char*>(png.constData()),
                            size_t(png.size()), &io);
                    }
                    continue;
                }
                if (o.text.isEmpty() || taken[r][c1])
                    continue;
                int last = c1;
                while (last < c2 && !taken[r][last + 1])
                    ++last;
                const bool numeric = o.raw.isNumeric() && o.raw.type() != VarType::Boolean &&
                                     o.raw.type() != VarType::Date &&
                                     o.format != DisplayFormat::Date;
                const bool isDate =
                    o.raw.type() == VarType::Date && o.format == DisplayFormat::Date;
                const QString number = (numeric || isDate) ? numberFormat(o, report) : QString();
                lxw_format* f = format(o, number);
                const lxw_row_t row = base + lxw_row_t(r);
                if (last > c1)
                    worksheet_merge_range(ws, row, lxw_col_t(c1), row, lxw_col_t(last), "", f);
                for (int c = c1; c <= last; ++c)
                    taken[r][c] = 1;
                if (numeric) {
                    worksheet_write_number(ws, row, lxw_col_t(c1), o.raw.toDouble(), f);
                } else if (isDate) {
                    // Excel's serial date counts from the same 1899-12-30 origin.
                    worksheet_write_number(ws, row, lxw_col_t(c1), o.raw.toDouble(), f);
                } else {
                    worksheet_write_string(ws, row, lxw_col_t(c1), o.text.toUtf8().constData(), f);
                }
            }
            base += lxw_row_t(std::max<size_t>(1, rows.size() - 1));
            if (&p != &report.pages.back() && int(breaks.size()) < kMaxBreaks)
                breaks.push_back(base);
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
