/*
 * Turns text, numbers and cell positions into the pieces of text that SpreadsheetML parts are put
 * together from. Text has two routes with the same result: putEscaped() writes plain characters
 * straight into a ByteBuilder, and hands the rest of the string to escaped() at the first
 * character it does not encode itself. Nothing is kept between calls.
 */
#include "platform/report/XlsxXml.h"

#include <charconv>
#include <cstdio>

namespace nm::xlsx::xml {

const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

QByteArray escaped(const QString& s, bool attribute) {
    QByteArray out;
    const QByteArray u = s.toUtf8();
    out.reserve(u.size() + 8);
    for (char c : u) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            if (attribute)
                out += "&quot;";
            else
                out += c;
            break;
        default:
            // The cast keeps the bytes of multi-byte UTF-8 characters, 0x80 and up, from reading
            // as negative and so as control characters. U+0001 becomes "_x0001_", which with its
            // terminator fills `code` exactly.
            if (uchar(c) < 0x20 && c != '\n' && c != '\t' && c != '\r') {
                char code[8];
                std::snprintf(code, sizeof code, "_x%04X_", unsigned(uchar(c)));
                out += code;
            } else {
                out += c;
            }
        }
    }
    return out;
}

void putEscaped(ByteBuilder& out, QStringView s, bool attribute) {
    const char16_t* u = s.utf16();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c >= 0x20 && c < 0x80) {
            switch (c) {
            case '&':
                out.put("&amp;");
                break;
            case '<':
                out.put("&lt;");
                break;
            case '>':
                out.put("&gt;");
                break;
            case '"':
                if (attribute)
                    out.put("&quot;");
                else
                    out.put('"');
                break;
            default:
                out.put(char(c));
            }
        } else if (c >= 0x80 && !QChar::isSurrogate(c)) {
            // One UTF-16 unit is a whole character here. A surrogate is half of one, and its pair
            // must be converted together.
            out.putUtf8(c);
        } else {
            // Control characters and surrogates: the rest as escaped() writes it.
            out.put(escaped(s.sliced(i).toString(), attribute));
            return;
        }
    }
}

QByteArray num(double v) {
    char buf[32];
    // Sixteen digits hide binary rounding: 0.1 + 0.2 gives "0.3". The decimal sign is a point in
    // any locale.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16);
    return QByteArray(buf, int(r.ptr - buf));
}

QByteArray cellName(int col, int64_t row) {
    char letters[4];
    int n = 0;
    // Letters count from 1, without a zero, and come out last first: column 27 starts as 28, gives
    // 'B', then 1 gives 'A'.
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters[n++] = char('A' + (c - 1) % 26);
    QByteArray s;
    while (n > 0)
        s += letters[--n];
    if (row >= 0)
        s += QByteArray::number(qlonglong(row) + 1);
    return s;
}

} // namespace nm::xlsx::xml
