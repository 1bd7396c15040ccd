#include "platform/report/XlsxValues.h"

#include "platform/core/FormatSettings.h"
#include "platform/report/ReportTemplate.h"

#include <algorithm>
#include <cmath>

namespace nm::xlsx {
namespace {

QString digits(int decimals, bool grouped) {
    QString n = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        n += u'.' + QString(decimals, u'0');
    return n;
}

QString currencyPrefix() {
    return u'"' + formatSettings().currencyString + QStringLiteral(" \"");
}

} // namespace

QString excelFamily(const QString& family) {
    if (family == u"Liberation Serif")
        return QStringLiteral("Times New Roman");
    if (family == u"Liberation Mono")
        return QStringLiteral("Courier New");
    return QStringLiteral("Arial"); // metric-compatible with Liberation Sans
}

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A printed number's parts: an optional "$" and one blank, an optional minus, the whole part
// with its thousands grouped by dots or not at all, an optional comma and decimals.
struct PrintedParts {
    bool currency = false, negative = false, grouped = false;
    QStringView whole, fraction;
};

std::optional<PrintedParts> printedParts(QStringView t) {
    PrintedParts p;
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && t[i] == u'$') {
        p.currency = true;
        if (++i < n && t[i] == u' ')
            ++i;
    }
    if (i < n && t[i] == u'-') {
        p.negative = true;
        ++i;
    }
    const qsizetype start = i;
    while (i < n && isDigit(t[i]))
        ++i;
    if (i == start)
        return std::nullopt;
    if (i < n && t[i] == u'.') { // groups of three after one to three digits
        if (i - start > 3)
            return std::nullopt;
        while (i < n && t[i] == u'.') {
            if (i + 4 > n || !isDigit(t[i + 1]) || !isDigit(t[i + 2]) || !isDigit(t[i + 3]))
                return std::nullopt;
            i += 4;
        }
        p.grouped = true;
    }
    p.whole = t.sliced(start, i - start);
    if (i < n && t[i] == u',') {
        const qsizetype from = ++i;
        while (i < n && isDigit(t[i]))
            ++i;
        if (i == from)
            return std::nullopt;
        p.fraction = t.sliced(from, i - from);
    }
    if (i != n)
        return std::nullopt;
    return p;
}

std::optional<PrintedNumber> printedNumberIn(QStringView t, bool needsSeparator) {
    const FormatSettings& fs = formatSettings();
    if (fs.decimalSeparator != u',' || fs.thousandSeparator != u'.' || fs.currencyString != u"$")
        return std::nullopt; // other settings print otherwise; the text stays text
    const auto m = printedParts(t);
    if (!m)
        return std::nullopt;
    if (needsSeparator && !m->currency && !m->grouped && m->fraction.isEmpty())
        return std::nullopt; // a bare digit string is a code ("000001", an account number)
    QByteArray plain;
    plain.reserve(m->whole.size() + m->fraction.size() + 1);
    for (QChar c : m->whole)
        if (c != u'.')
            plain.append(char(c.unicode()));
    if (!m->fraction.isEmpty()) {
        plain.append('.');
        for (QChar c : m->fraction)
            plain.append(char(c.unicode()));
    }
    bool ok = false;
    PrintedNumber n;
    n.value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(n.value))
        return std::nullopt;
    if (m->negative)
        n.value = -n.value;
    // Thousands are grouped in every printed amount, also below a thousand.
    n.format = digits(int(m->fraction.size()), m->grouped || m->currency || !m->fraction.isEmpty());
    if (m->currency)
        n.format = currencyPrefix() + n.format;
    return n;
}

// dd/mm/yyyy, in digits.
bool looksLikeDate(QStringView t) {
    if (t.size() != 10 || t[2] != u'/' || t[5] != u'/')
        return false;
    for (qsizetype i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!isDigit(t[i]))
            return false;
    return true;
}

} // namespace

std::optional<PrintedNumber> printedNumber(const QString& text, bool needsSeparator) {
    return printedNumberIn(QStringView(text).trimmed(), needsSeparator);
}

QString numberFormat(const PrintedObject& o, const PreparedReport& r) {
    const QString& pattern = r.str(o.formatPattern);
    switch (o.format) {
    case DisplayFormat::Number: {
        int dot = pattern.indexOf(u'.');
        int decimals = dot < 0 ? 2 : pattern.mid(dot + 1, 1).toInt();
        QString n = digits(decimals, true);
        if (pattern.endsWith(u'm'))
            n = currencyPrefix() + n;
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

// A negative amount keeps its sign beside it rather than at the far end of the blanks.
QString padded(const QString& format, bool right) {
    const bool digits = format.contains(u'0') || format.contains(u'#');
    if (right)
        return QStringLiteral("* ") + format +
               (digits ? QStringLiteral(";%1* -%2").arg(QLatin1String(kLocale), format)
                       : QString());
    return format + QStringLiteral("* ") +
           (digits ? QStringLiteral(";%1-%2* ").arg(QLatin1String(kLocale), format) : QString());
}

double serialDate(const QDate& d) {
    return double(QDate(1899, 12, 30).daysTo(d));
}

CellValue cellValue(const PrintedObject& o, const PreparedReport& r) {
    CellValue v;
    const VarType type = o.raw.type();
    const QStringView text = QStringView(o.text).trimmed();
    if (type == VarType::Date && o.format == DisplayFormat::Date) {
        v.number = true;
        v.value = o.raw.toDouble();
        v.format = numberFormat(o, r);
        return v;
    }
    if (o.raw.isNumeric() && type != VarType::Boolean && type != VarType::Date &&
        o.format != DisplayFormat::Date) {
        const double raw = o.raw.toDouble();
        if (o.format == DisplayFormat::Number || o.format == DisplayFormat::Float) {
            v.number = std::isfinite(raw);
            v.value = raw;
            v.format = numberFormat(o, r);
        } else if (auto n = printedNumberIn(text, false)) {
            // No display format: the cell shows the digits the report printed.
            v.number = true;
            v.value =
                std::fabs(n->value - raw) < 1e-6 * std::max(1.0, std::fabs(raw)) ? raw : n->value;
            v.format = n->format;
        }
        if (v.number)
            return v;
    }
    if (type == VarType::String || type == VarType::Null) {
        // Amounts the script formats itself are printed numbers all the same.
        if (auto n = printedNumberIn(text, true)) {
            v.number = true;
            v.value = n->value;
            v.format = n->format;
            return v;
        }
        if (looksLikeDate(text)) {
            const QDate d = QDate::fromString(text.toString(), QStringLiteral("dd/MM/yyyy"));
            if (d.isValid()) {
                v.number = true;
                v.value = serialDate(d);
                v.format = QStringLiteral("dd/mm/yyyy");
                return v;
            }
        }
    }
    // The most a cell holds; the report's own text where it needs no trimming.
    constexpr qsizetype kMost = 32767;
    v.text =
        text.size() == o.text.size() && text.size() <= kMost ? o.text : text.left(kMost).toString();
    return v;
}

QString sheetName(const QString& report, int number) {
    QString name;
    for (QChar c : report)
        if (!QStringLiteral("[]:*?/\\").contains(c))
            name += c;
    name = name.trimmed();
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    const QString suffix = number > 1 ? QStringLiteral(" (%1)").arg(number) : QString();
    name = name.left(31 - suffix.size()).trimmed();
    while (name.endsWith(u'\''))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("Hoja");
    return name + suffix;
}

} // namespace nm::xlsx
