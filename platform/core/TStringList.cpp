/*
 * Implements a list of lines that reports its changes to one optional handler. Each mutator checks
 * its index where it has one, alters the lines and then calls changed(), so the handler sees the
 * finished state. The handler runs inside the mutating call, so one that edits the same list
 * re-enters it.
 */
#include "platform/core/TStringList.h"

#include "platform/core/Exception.h"

namespace nm {

namespace {
[[noreturn]] void outOfRange(int index) {
    throw Exception(QStringLiteral("Índice de lista fuera de los límites (%1)").arg(index));
}
} // namespace

const QString& TStringList::operator[](int index) const {
    if (index < 0 || index >= lines_.size())
        outOfRange(index);
    return lines_[index];
}

void TStringList::setStrings(int index, const QString& value) {
    if (index < 0 || index >= lines_.size())
        outOfRange(index);
    lines_[index] = value;
    changed();
}

int TStringList::add(const QString& line) {
    lines_.append(line);
    changed();
    return lines_.size() - 1;
}

void TStringList::insert(int index, const QString& line) {
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > lines_.size())
        outOfRange(index);
    lines_.insert(index, line);
    changed();
}

void TStringList::deleteLine(int index) {
    if (index < 0 || index >= lines_.size())
        outOfRange(index);
    lines_.removeAt(index);
    changed();
}

void TStringList::clear() {
    // Clearing an empty list changes nothing, so the handler is not called.
    if (lines_.isEmpty())
        return;
    lines_.clear();
    changed();
}

int TStringList::indexOf(const QString& line) const {
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].compare(line, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TStringList::text() const {
    QString result;
    for (const QString& line : lines_) {
        result += line;
        result += QLatin1Char('\n');
    }
    return result;
}

void TStringList::setText(const QString& text) {
    lines_.clear();
    const int n = text.size();
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines_.append(text.mid(start, i - start));
            // "\r\n" counts as one line end; without the skip it would add an empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // Only text after the last line end is added here, so "a\nb\n" gives two lines, not three.
    if (start < n)
        lines_.append(text.mid(start));
    changed();
}

void TStringList::changed() {
    // The constructor that takes text gets here before a handler can be set.
    if (onChange_)
        onChange_();
}

} // namespace nm
