#include "server/StatementScanner.h"

#include "platform/db/ParamMarkers.h"

namespace nm {

namespace {

// Whether a ';' outside quotes and comments is followed by anything but blanks, comments and
// more ';': that is a second statement. A doubled quote stays inside; an unclosed quote or
// comment runs to the end.
bool holdsSeveral(const QString& statement) {
    const qsizetype n = statement.size();
    qsizetype i = 0;
    bool ended = false;
    while (i < n) {
        const QChar c = statement[i];
        if (c == QLatin1Char('-') && i + 1 < n && statement[i + 1] == QLatin1Char('-')) {
            const qsizetype j = statement.indexOf(QLatin1Char('\n'), i);
            i = j < 0 ? n : j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && statement[i + 1] == QLatin1Char('*')) {
            const qsizetype j = statement.indexOf(QLatin1String("*/"), i + 2);
            i = j < 0 ? n : j + 2;
            continue;
        }
        if (c == QLatin1Char(';')) {
            ended = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (ended)
            return true;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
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
            i = j < n ? j + 1 : n;
            continue;
        }
        ++i;
    }
    return false;
}

// What Qt's drivers take for the first character of a placeholder name of their own.
bool startsDriverName(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_';
}

// Qt reads every ':' followed by a letter, digit or '_' outside quotes as a named placeholder
// of its own, comments included, and renumbers the positional ones around it. Once the markers
// are '?', what is left of those (a colon before a digit, as in the array slice a[1:2], or a
// ':NAME' inside a comment) gets a blank after the colon, which SQL reads the same.
QString shieldColons(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    QChar quote;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        out += c;
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u':' && (i == 0 || text.at(i - 1) != u':') && i + 1 < n &&
                   startsDriverName(text.at(i + 1))) {
            out += QLatin1Char(' ');
        }
    }
    return out;
}

} // namespace

ScannedStatement scanStatement(const QString& statement) {
    ScannedStatement out;
    QString text;
    text.reserve(statement.size());
    // The dataset's own scanner: whatever a dataset takes for a parameter is bound here, and
    // nothing else.
    qsizetype from = 0;
    for (const ParamMarker& m : FindParamMarkers(statement)) {
        text += QStringView(statement).mid(from, m.start - from);
        text += QLatin1Char('?');
        out.names << m.name;
        from = m.start + m.length;
    }
    text += QStringView(statement).mid(from);
    out.text = shieldColons(text);
    out.several = holdsSeveral(statement);
    return out;
}

} // namespace nm
