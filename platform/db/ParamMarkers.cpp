/*
 * Scans a statement once from left to right and reports each colon-prefixed name found outside
 * quotes and comments, with its position. FindParamMarkers does the scan and ParamNamesOf reduces
 * its result to distinct names. Every branch of the scan moves the index past what it recognised,
 * so markers cannot overlap and a colon inside a skipped stretch is not looked at.
 */
#include "platform/db/ParamMarkers.h"

namespace nm {

namespace {

bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

std::vector<ParamMarker> FindParamMarkers(const QString& statement) {
    std::vector<ParamMarker> markers;
    const int n = statement.size();
    int i = 0;
    while (i < n) {
        const QChar c = statement[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside closes and reopens, which this loop handles by itself.
            int j = i + 1;
            while (j < n && statement[j] != c)
                ++j;
            // An unclosed quote leaves j at n, so i becomes n + 1 and the outer loop ends.
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && statement[i + 1] == QLatin1Char('-')) {
            while (i < n && statement[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && statement[i + 1] == QLatin1Char('*')) {
            const int end = statement.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && statement[i + 1] == QLatin1Char(':')) {
                i += 2; // a cast such as value::date
            } else if (i + 1 < n && isNameStart(statement[i + 1])) {
                int j = i + 1;
                while (j < n && isNameChar(statement[j]))
                    ++j;
                // In "a=:ID" i is 2 and j stops at 5, so the name is "ID", start is 2 and length
                // is 3.
                markers.push_back({statement.mid(i + 1, j - i - 1), i, j - i});
                i = j;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return markers;
}

QStringList ParamNamesOf(const QString& statement) {
    QStringList names;
    for (const ParamMarker& m : FindParamMarkers(statement)) {
        if (!names.contains(m.name, Qt::CaseInsensitive))
            names.append(m.name);
    }
    return names;
}

} // namespace nm
