#pragma once
// Private to the exporters: text in the Windows ANSI code page (WinAnsiEncoding), which holds every
// Spanish letter; characters outside it become '?'.

#include <QByteArray>
#include <QString>

namespace nm {

inline int toWinAnsi(char16_t c) {
    if ((c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff))
        return c;
    static const char16_t high[32] = {
        0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
        0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178};
    for (int i = 0; i < 32; ++i)
        if (high[i] == c && c != 0)
            return 0x80 + i;
    if (c == u'\t')
        return ' ';
    return -1;
}

inline QByteArray winAnsi(const QString& s) {
    QByteArray out;
    out.reserve(s.size());
    for (QChar ch : s) {
        int b = toWinAnsi(ch.unicode());
        out.append(char(b < 0 ? '?' : b));
    }
    return out;
}

} // namespace nm
