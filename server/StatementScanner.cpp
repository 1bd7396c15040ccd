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

} // namespace

ScannedStatement scanStatement(const QString& statement) {
    ScannedStatement out;
    out.text.reserve(statement.size());
    // The dataset's own scanner: whatever a dataset takes for a parameter is bound here, and
    // nothing else.
    qsizetype from = 0;
    for (const ParamMarker& m : FindParamMarkers(statement)) {
        out.text += QStringView(statement).mid(from, m.start - from);
        out.text += QLatin1Char('?');
        out.names << m.name;
        from = m.start + m.length;
    }
    out.text += QStringView(statement).mid(from);
    out.several = holdsSeveral(statement);
    return out;
}

} // namespace nm
