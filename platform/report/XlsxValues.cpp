#include "platform/report/XlsxValues.h"

#include "platform/core/FormatSettings.h"
#include "platform/report/ReportTemplate.h"

#include <QRegularExpression>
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

std::optional<PrintedNumber> printedNumber(const QString& text, bool needsSeparator) {
    const FormatSettings& fs = formatSettings();
    static const QRegularExpression re(QStringLiteral("^(\\$ ?)?(-)?(\\d{1,3}(?:\\.\\d{3})+|\\d+)"
                                                      "(?:,(\\d+))?$"));
    const QString t = text.trimmed();
    if (fs.decimalSeparator != u',' || fs.thousandSeparator != u'.' || fs.currencyString != u"$")
        return std::nullopt; // other settings print otherwise; the text stays text
    const auto m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const bool currency = m.capturedLength(1) > 0;
    const bool grouped = m.captured(3).contains(u'.');
    const QString fraction = m.captured(4);
    if (needsSeparator && !currency && !grouped && fraction.isEmpty())
        return std::nullopt; // a bare digit string is a code ("000001", an account number)
    QString plain = m.captured(3).remove(u'.');
    if (!fraction.isEmpty())
        plain += u'.' + fraction;
    bool ok = false;
    PrintedNumber n;
    n.value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(n.value))
        return std::nullopt;
    if (m.capturedLength(2) > 0)
        n.value = -n.value;
    // Thousands are grouped in every printed amount, also below a thousand.
    n.format = digits(int(fraction.size()), grouped || currency || !fraction.isEmpty());
    if (currency)
        n.format = currencyPrefix() + n.format;
    return n;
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
    const QString text = o.text.trimmed();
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
        } else if (auto n = printedNumber(text, false)) {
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
        if (auto n = printedNumber(text, true)) {
            v.number = true;
            v.value = n->value;
            v.format = n->format;
            return v;
        }
        static const QRegularExpression date(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
        if (date.match(text).hasMatch()) {
            const QDate d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
            if (d.isValid()) {
                v.number = true;
                v.value = serialDate(d);
                v.format = QStringLiteral("dd/mm/yyyy");
                return v;
            }
        }
    }
    v.text = text.left(32767); // the most a cell holds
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
