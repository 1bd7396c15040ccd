#include "platform/core/Format.h"

#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace nm {

namespace {

// The value's 18 significant decimal digits and its decimal exponent (value = d.ddd x 10^exp),
// the precision the platform formats from.
void significantDigits(double value, std::string& digits, int& exponent) {
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
    std::string text(buf, res.ptr);
    const auto e = text.find('e');
    digits.clear();
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    exponent = std::atoi(text.c_str() + e + 1);
}

void incrementDecimal(std::string& n) {
    for (size_t i = n.size(); i-- > 0;) {
        if (n[i] == '9') {
            n[i] = '0';
        } else {
            ++n[i];
            return;
        }
    }
    n.insert(n.begin(), '1');
}

// |value| rounded half away from zero at `decimals` places, as integer and fraction digit texts.
void fixedParts(double value, int decimals, std::string& intPart, std::string& fraction) {
    std::string n;
    if (value != 0.0 && std::isfinite(value)) {
        std::string digits;
        int exponent = 0;
        significantDigits(value, digits, exponent);
        const int kept = exponent + 1 + decimals;
        if (kept < 0) {
            n = "0";
        } else if (kept == 0) {
            n = digits[0] >= '5' ? "1" : "0";
        } else if (kept >= static_cast<int>(digits.size())) {
            n = digits + std::string(static_cast<size_t>(kept) - digits.size(), '0');
        } else {
            n = digits.substr(0, static_cast<size_t>(kept));
            if (digits[static_cast<size_t>(kept)] >= '5')
                incrementDecimal(n);
        }
    } else {
        n = "0";
    }
    const auto firstNonZero = n.find_first_not_of('0');
    n = firstNonZero == std::string::npos ? std::string("0") : n.substr(firstNonZero);
    if (static_cast<int>(n.size()) <= decimals)
        n.insert(0, static_cast<size_t>(decimals) + 1 - n.size(), '0');
    intPart = n.substr(0, n.size() - static_cast<size_t>(decimals));
    fraction = n.substr(n.size() - static_cast<size_t>(decimals));
}

QString groupThousands(const std::string& intPart) {
    const FormatSettings& fs = formatSettings();
    QString out;
    const int len = static_cast<int>(intPart.size());
    for (int i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0 && !fs.thousandSeparator.isNull())
            out += fs.thousandSeparator;
        out += QLatin1Char(intPart[static_cast<size_t>(i)]);
    }
    return out;
}

bool allZero(const std::string& a, const std::string& b) {
    return a.find_first_not_of('0') == std::string::npos &&
           b.find_first_not_of('0') == std::string::npos;
}

// "1.234,50" style text (no sign) and whether the rounded value is negative.
QString fixedText(double value, int decimals, bool thousands, bool& negative) {
    std::string ip, fr;
    fixedParts(value, decimals, ip, fr);
    negative = value < 0 && !allZero(ip, fr);
    QString out = thousands ? groupThousands(ip) : QString::fromLatin1(ip.c_str());
    if (decimals > 0) {
        out += formatSettings().decimalSeparator;
        out += QString::fromLatin1(fr.c_str());
    }
    return out;
}

QString currencyText(double value, int decimals) {
    const FormatSettings& fs = formatSettings();
    bool negative = false;
    const QString amount = fixedText(value, decimals, true, negative);
    QString out;
    switch (fs.currencyFormat) {
    case 0:
        out = fs.currencyString + amount;
        break;
    case 1:
        out = amount + fs.currencyString;
        break;
    case 3:
        out = amount + QLatin1Char(' ') + fs.currencyString;
        break;
    default:
        out = fs.currencyString + QLatin1Char(' ') + amount;
        break;
    }
    return negative ? QLatin1Char('-') + out : out;
}

constexpr int kMaxFormatWidth = 1000; // width and precision of a Format specifier

[[noreturn]] void badFormat(const QString& spec) {
    throw EConvertError(
        QStringLiteral("Formato '%1' no válido o incompatible con el argumento").arg(spec));
}

double numberArg(const Variant& arg, const QString& spec) {
    if (!arg.isNumeric() && !arg.isEmpty())
        badFormat(spec);
    return arg.toDouble();
}

QString applyWidth(QString text, int width, bool left) {
    if (width > text.size())
        return left ? text.leftJustified(width) : text.rightJustified(width);
    return text;
}

} // namespace

double RoundHalfAway(double value, int decimals) {
    std::string ip, fr;
    fixedParts(value, decimals, ip, fr);
    const std::string text = ip + "." + fr;
    double r = std::strtod(text.c_str(), nullptr);
    return value < 0 ? -r : r;
}

int64_t RoundHalfEven(long double value) {
    return static_cast<int64_t>(std::rint(value));
}

QString IntToStr(int64_t value) {
    return QString::number(value);
}

QString FloatToStr(double value) {
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN")
                                 : (value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    QString t = QString::number(value, 'g', 15);
    const auto e = t.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mant = t.left(e);
        int exp = t.mid(e + 1).toInt();
        t = mant + QLatin1Char('E') + QString::number(exp);
    }
    t.replace(QLatin1Char('.'), formatSettings().decimalSeparator);
    return t;
}

bool TryStrToFloat(const QString& text, double& out) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar dec = formatSettings().decimalSeparator;
    if (dec != QLatin1Char('.') && t.contains(QLatin1Char('.')))
        return false;
    t.replace(dec, QLatin1Char('.'));
    const QByteArray bytes = t.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (*begin == '+')
        ++begin;
    double value = 0;
    auto res = std::from_chars(begin, end, value);
    if (res.ec != std::errc() || res.ptr != end)
        return false;
    out = value;
    return true;
}

double StrToFloat(const QString& text) {
    double d = 0;
    if (!TryStrToFloat(text, d))
        throw EConvertError(
            QStringLiteral("'%1' no es un valor de punto flotante válido").arg(text));
    return d;
}

bool TryStrToInt(const QString& text, int32_t& out) {
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (!t.startsWith(QLatin1Char('+')) || !t.mid(1).startsWith(QLatin1Char('-')))
        v = t.toLongLong(&ok, 10);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(const QString& text) {
    int32_t v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    return v;
}

int64_t StrToInt64(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong v =
        t.startsWith(QLatin1Char('$')) ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    return v;
}

QString Format(const QString& format, const std::vector<Variant>& args) {
    QString out;
    size_t next = 0;
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        const int start = i++;
        if (i < n && format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // %[index:][-][width][.precision]type
        int j = i;
        while (j < n && format[j].isDigit())
            ++j;
        if (j < n && format[j] == QLatin1Char(':') && j > i) {
            next = static_cast<size_t>(format.mid(i, j - i).toInt());
            i = j + 1;
        }
        bool left = false;
        if (i < n && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = -1;
        j = i;
        while (j < n && format[j].isDigit())
            ++j;
        if (j > i)
            width = format.mid(i, j - i).toInt();
        i = j;
        int precision = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            j = i;
            while (j < n && format[j].isDigit())
                ++j;
            precision = j > i ? format.mid(i, j - i).toInt() : 0;
            i = j;
        }
        if (i >= n)
            badFormat(format.mid(start));
        const QChar type = format[i].toLower();
        const QString spec = format.mid(start, i - start + 1);
        // Formats come from templates too: no text of gigabytes for a width of millions.
        if (width > kMaxFormatWidth || precision > kMaxFormatWidth)
            badFormat(spec);
        if (next >= args.size())
            badFormat(spec);
        const Variant& arg = args[next++];
        QString text;
        switch (type.toLatin1()) {
        case 'd':
        case 'u': {
            if (!arg.isIntegral() && !arg.isEmpty() && arg.type() != VarType::Boolean &&
                !arg.isString())
                badFormat(spec);
            int64_t v = 0;
            try {
                v = arg.toInt64();
            } catch (const EVariantError&) {
                badFormat(spec);
            }
            if (type == QLatin1Char('u') && v < 0)
                v = static_cast<int64_t>(static_cast<uint32_t>(v));
            QString digits = QString::number(v < 0 ? -v : v);
            if (precision > digits.size())
                digits = digits.rightJustified(precision, QLatin1Char('0'));
            text = v < 0 ? QLatin1Char('-') + digits : digits;
            break;
        }
        case 'x': {
            if (!arg.isIntegral() && !arg.isEmpty())
                badFormat(spec);
            text = QString::number(static_cast<qulonglong>(arg.toInt64()), 16).toUpper();
            if (precision > text.size())
                text = text.rightJustified(precision, QLatin1Char('0'));
            break;
        }
        case 's': {
            try {
                text = VarToStr(arg);
            } catch (const EVariantError&) {
                badFormat(spec);
            }
            if (precision >= 0 && precision < text.size())
                text.truncate(precision);
            break;
        }
        case 'f':
        case 'n': {
            const double v = numberArg(arg, spec);
            bool negative = false;
            text = fixedText(v, precision < 0 ? 2 : precision, type == QLatin1Char('n'), negative);
            if (negative)
                text.prepend(QLatin1Char('-'));
            break;
        }
        case 'm': {
            const double v = numberArg(arg, spec);
            text = currencyText(v, precision < 0 ? formatSettings().currencyDecimals : precision);
            break;
        }
        case 'e':
        case 'g': {
            const double v = numberArg(arg, spec);
            text = QString::number(v, type.toLatin1(), precision < 0 ? 15 : precision).toUpper();
            text.replace(QLatin1Char('.'), formatSettings().decimalSeparator);
            break;
        }
        default:
            badFormat(spec);
        }
        out += applyWidth(text, width, left);
    }
    return out;
}

QString FormatFloat(const QString& picture, double value) {
    // Sections: positive;negative;zero.
    QStringList sections;
    {
        QString cur;
        QChar quote;
        for (QChar c : picture) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                cur += c;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
                cur += c;
            } else if (c == QLatin1Char(';')) {
                sections << cur;
                cur.clear();
            } else {
                cur += c;
            }
        }
        sections << cur;
    }
    QString section = sections[0];
    bool explicitNegative = false;
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        explicitNegative = true;
    }

    // Split into literal prefix, number picture, literal suffix.
    QString prefix, number, suffix;
    int stage = 0;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (stage == 0 ? prefix : suffix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            if (stage == 1)
                stage = 2;
            continue;
        }
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#') ||
                                 c == QLatin1Char(',') || c == QLatin1Char('.');
        if (placeholder && stage < 2) {
            stage = 1;
            number += c;
        } else {
            if (stage == 1)
                stage = 2;
            (stage == 0 ? prefix : suffix) += c;
        }
    }
    const auto dot = number.indexOf(QLatin1Char('.'));
    const QString intPic = dot < 0 ? number : number.left(dot);
    const QString fracPic = dot < 0 ? QString() : number.mid(dot + 1);
    const bool thousands = intPic.contains(QLatin1Char(','));
    const int minInt = static_cast<int>(intPic.count(QLatin1Char('0')));
    const int maxDec =
        static_cast<int>(fracPic.count(QLatin1Char('0')) + fracPic.count(QLatin1Char('#')));
    int minDec = 0;
    for (QChar c : fracPic) {
        if (c == QLatin1Char('0'))
            ++minDec;
        else if (c == QLatin1Char('#'))
            break;
    }

    std::string ip, fr;
    fixedParts(value, maxDec, ip, fr);
    const bool zero = allZero(ip, fr);
    if (zero && sections.size() >= 3 && !sections[2].isEmpty())
        return FormatFloat(sections[2], 0.0);
    while (static_cast<int>(fr.size()) > minDec && !fr.empty() && fr.back() == '0')
        fr.pop_back();
    if (ip == "0" && minInt == 0)
        ip.clear();
    if (static_cast<int>(ip.size()) < minInt)
        ip.insert(0, static_cast<size_t>(minInt) - ip.size(), '0');
    QString text = thousands ? groupThousands(ip) : QString::fromLatin1(ip.c_str());
    if (!fr.empty()) {
        text += formatSettings().decimalSeparator;
        text += QString::fromLatin1(fr.c_str());
    }
    text = prefix + text + suffix;
    if (value < 0 && !zero && !explicitNegative)
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace nm
