/*
 * Reads and writes date and time texts by the process-wide settings, fetched anew on each call, so
 * a change counts from the next one. Reading splits the text at the separators, assigns the date
 * parts in the order of the short date format and ends in TryEncodeDate; a time becomes a day
 * fraction added to the date. Writing goes through FormatDateTime, which walks a picture run by
 * run. The Try functions answer bad text with false, which their throwing partners turn into
 * EConvertError.
 */
#include "platform/core/Format.h"

#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"

#include <algorithm>
#include <cmath>

// Date and time texts by the short date and long time formats of the settings.

namespace nm {

namespace {

int dateOrderIndex(const QString& fmt, QChar letter) {
    return fmt.indexOf(letter, 0, Qt::CaseInsensitive);
}

bool parseDatePart(const QString& text, TDateTime& out) {
    const FormatSettings& fs = formatSettings();
    const QStringList parts = text.split(fs.dateSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int values[3] = {0, 0, 0};
    int lengths[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed();
        // At most four digits per part, so toInt cannot overflow; a sign fails the digit test
        // below.
        if (p.isEmpty() || p.size() > 4)
            return false;
        for (QChar c : p)
            if (!c.isDigit())
                return false;
        values[i] = p.toInt();
        lengths[i] = static_cast<int>(p.size());
    }
    // The order of day, month and year follows the short date format.
    const QString& f = fs.shortDateFormat;
    struct Slot {
        char what;
        int pos;
    } order[3] = {{'d', dateOrderIndex(f, QLatin1Char('d'))},
                  {'m', dateOrderIndex(f, QLatin1Char('m'))},
                  {'y', dateOrderIndex(f, QLatin1Char('y'))}};
    // Sorting by position gives the reading order: "dd/mm/yyyy" has d at 0, m at 3 and y at 6, so
    // 05/03/2024 is 5 March, while "mm/dd/yyyy" would make it 3 May.
    std::sort(std::begin(order), std::end(order),
              [](const Slot& a, const Slot& b) { return a.pos < b.pos; });
    int day = 0, month = 0, year = QDate::currentDate().year(), yearLength = 4;
    int idx = 0;
    for (const Slot& s : order) {
        // With two parts the year slot is passed over wherever the format puts it, without
        // advancing idx, and year stays the current one.
        if (s.what == 'y' && parts.size() == 2)
            continue;
        if (idx >= parts.size())
            return false;
        if (s.what == 'd')
            day = values[idx];
        else if (s.what == 'm')
            month = values[idx];
        else {
            year = values[idx];
            yearLength = lengths[idx];
        }
        ++idx;
    }
    // Places a two-digit year in the hundred years starting at base. With a window of 50 and the
    // current year 2025, base is 1975 and its century 1900: 80 becomes 1980, while 30 becomes
    // 1930, lies before base and moves to 2030. A window of 0 just takes the current century.
    // Years typed with three or four digits are used as they are.
    if (yearLength <= 2 && parts.size() == 3) {
        const int window = fs.twoDigitYearCenturyWindow;
        const int base = QDate::currentDate().year() - window;
        year += base / 100 * 100;
        if (window > 0 && year < base)
            year += 100;
    }
    return TryEncodeDate(year, month, day, out);
}

// Takes hours and minutes with optional seconds, which stay 0 when left out; out is written only
// on success.
bool parseTimePart(const QString& text, TDateTime& out) {
    const QStringList parts = text.split(formatSettings().timeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int v[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    // toInt accepts a minus sign, hence the lower bounds. Testing here keeps EncodeTime from
    // throwing, since the callers need false for bad text.
    if (v[0] < 0 || v[0] > 23 || v[1] < 0 || v[1] > 59 || v[2] < 0 || v[2] > 59)
        return false;
    out = EncodeTime(v[0], v[1], v[2]);
    return true;
}

} // namespace

QString FormatDateTime(const QString& picture, TDateTime value) {
    const FormatSettings& fs = formatSettings();
    uint16_t y, m, d, hh, nn, ss, ms;
    DecodeDate(value, y, m, d);
    DecodeTime(value, hh, nn, ss, ms);
    QString out;
    const int n = picture.size();
    for (int i = 0; i < n;) {
        const QChar c = picture[i];
        const QChar lc = c.toLower();
        // A run is the same letter repeated in either case; its length picks the padded or the
        // plain form, and the whole run is consumed at once.
        int run = 1;
        while (i + run < n && picture[i + run].toLower() == lc)
            ++run;
        // Quoted text is copied without its quotes and never read as picture letters. A missing
        // closing quote makes the rest of the picture literal.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int close = picture.indexOf(c, i + 1);
            const int stop = close < 0 ? n : close;
            out += picture.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
        if (lc == QLatin1Char('d')) {
            out += run >= 2 ? two(d) : QString::number(d);
        } else if (lc == QLatin1Char('m')) {
            out += run >= 2 ? two(m) : QString::number(m);
        } else if (lc == QLatin1Char('y')) {
            // One or two letters give the last two digits (2024 as 24), three or more the year
            // padded to four.
            out += run <= 2 ? two(y % 100) : QString::number(y).rightJustified(4, QLatin1Char('0'));
        } else if (lc == QLatin1Char('h')) {
            out += run >= 2 ? two(hh) : QString::number(hh);
        } else if (lc == QLatin1Char('n')) {
            out += run >= 2 ? two(nn) : QString::number(nn);
        } else if (lc == QLatin1Char('s')) {
            out += run >= 2 ? two(ss) : QString::number(ss);
        } else if (c == QLatin1Char('/')) {
            out += QString(fs.dateSeparator).repeated(run);
        } else if (c == QLatin1Char(':')) {
            out += QString(fs.timeSeparator).repeated(run);
        } else {
            out += QString(c).repeated(run);
        }
        i += run;
    }
    return out;
}

QString DateToStr(TDateTime value) {
    return FormatDateTime(formatSettings().shortDateFormat, value);
}

QString TimeToStr(TDateTime value) {
    return FormatDateTime(formatSettings().longTimeFormat, value);
}

QString DateTimeToStr(TDateTime value) {
    // Whole days are exact in a double, so comparing with 0.0 is enough to tell that there is no
    // time part.
    const double fraction = value - std::trunc(value);
    if (fraction == 0.0)
        return DateToStr(value);
    return DateToStr(value) + QLatin1Char(' ') + TimeToStr(value);
}

bool TryStrToDate(const QString& text, TDateTime& out) {
    return parseDatePart(text.trimmed(), out);
}

TDateTime StrToDate(const QString& text) {
    TDateTime d = 0;
    if (!TryStrToDate(text, d))
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(text));
    return d;
}

bool TryStrToDateTime(const QString& text, TDateTime& out) {
    const QString t = text.trimmed();
    const auto space = t.indexOf(QLatin1Char(' '));
    // Without a blank the text is a date alone or a time alone. The date is tried first, and a
    // lone time such as "06:00" gives 0.25, a time on the zero date.
    if (space < 0) {
        if (parseDatePart(t, out))
            return true;
        TDateTime time = 0;
        if (parseTimePart(t, time)) {
            out = time;
            return true;
        }
        return false;
    }
    TDateTime date = 0, time = 0;
    // Both halves go to locals, so out keeps its value when either one fails.
    if (!parseDatePart(t.left(space), date) || !parseTimePart(t.mid(space + 1).trimmed(), time))
        return false;
    out = date + time;
    return true;
}

TDateTime StrToDateTime(const QString& text) {
    TDateTime d = 0;
    if (!TryStrToDateTime(text, d))
        throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(text));
    return d;
}

} // namespace nm
