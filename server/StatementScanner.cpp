#include "server/StatementScanner.h"

namespace nm {

namespace {
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}
} // namespace

ScannedStatement scanStatement(const QString& statement) {
    ScannedStatement out;
    out.text.reserve(statement.size());
    const qsizetype n = statement.size();
    qsizetype i = 0;
    bool ended = false; // a ';' was seen: what follows, other than blanks and comments, is more
    while (i < n) {
        const QChar c = statement[i];
        const bool comment =
            i + 1 < n && ((c == QLatin1Char('-') && statement[i + 1] == QLatin1Char('-')) ||
                          (c == QLatin1Char('/') && statement[i + 1] == QLatin1Char('*')));
        if (ended && !comment && !c.isSpace() && c != QLatin1Char(';'))
            out.several = true;
        if (c == QLatin1Char(';'))
            ended = true;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside stays inside; an unclosed quote runs to the end.
            qsizetype j = i + 1;
            while (j < n) {
                if (statement[j] == c) {
                    if (j + 1 < n && statement[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype end = j < n ? j + 1 : n;
            out.text += QStringView(statement).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && statement[i + 1] == QLatin1Char('-')) {
            qsizetype j = statement.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out.text += QStringView(statement).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && statement[i + 1] == QLatin1Char('*')) {
            qsizetype j = statement.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out.text += QStringView(statement).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && statement[i + 1] == QLatin1Char(':')) {
                out.text += QLatin1String("::"); // a cast, not a marker
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(statement[j]))
                ++j;
            if (j == i + 1) {
                out.text += c;
                ++i;
                continue;
            }
            out.names << statement.mid(i + 1, j - i - 1);
            out.text += QLatin1Char('?');
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

} // namespace nm
