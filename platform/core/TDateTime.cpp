/*
 * Converts between day numbers, calendar parts and the Qt date types. Dates pass through Julian
 * day numbers, shifted so that 1899-12-30 is 0, and the time of day is a fraction counted in
 * milliseconds. Date and time are decoded separately, so neither carries into the other. Bad input
 * raises EConvertError, except that TryEncodeDate returns false and invalid Qt values become 0.
 */
#include "platform/core/TDateTime.h"

#include "platform/core/Exception.h"

#include <cmath>

namespace nm {

namespace {
constexpr qint64 kJulianDayOfZeroDate = 2415019; // 1899-12-30

bool validParts(int year, int month, int day) {
    return year >= 1 && year <= 9999 && QDate::isValid(year, month, day);
}
} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (!validParts(year, month, day))
        return false;
    // For example, 1970-01-01 is Julian day 2440588 and becomes 25569.
    out = static_cast<double>(QDate(year, month, day).toJulianDay() - kJulianDayOfZeroDate);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(QStringLiteral("Argumento inválido para codificar la fecha (%1-%2-%3)")
                                .arg(year)
                                .arg(month)
                                .arg(day));
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        throw EConvertError(QStringLiteral("Argumento inválido para codificar la hora"));
    // 06:00 is 21600000 of the day's 86400000 milliseconds, so 0.25.
    return (((hour * 60 + minute) * 60 + second) * 1000.0 + msec) / 86400000.0;
}

QDate toQDate(TDateTime value) {
    const double whole = std::trunc(value);
    // NaN, infinities and huge values must be stopped here, because casting them to qint64 would
    // be undefined.
    if (!std::isfinite(whole) || std::fabs(whole) > 3.0e6)
        throw EConvertError(QStringLiteral("Valor de fecha fuera de rango"));
    return QDate::fromJulianDay(static_cast<qint64>(whole) + kJulianDayOfZeroDate);
}

void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day) {
    const QDate d = toQDate(value);
    year = static_cast<uint16_t>(d.year());
    month = static_cast<uint16_t>(d.month());
    day = static_cast<uint16_t>(d.day());
}

void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& minute, uint16_t& second,
                uint16_t& msec) {
    // The fraction counts forward in time even below zero: -1.25 is 06:00 on 1899-12-29.
    double fraction = std::fabs(value - std::trunc(value));
    auto ms = static_cast<qint64>(std::llround(fraction * 86400000.0));
    // Rounding can reach a full day: 0.999999999 gives 86400000, which would decode as hour 24. It
    // is held at 23:59:59.999 because the date part does not move on with it.
    if (ms >= 86400000)
        ms = 86399999;
    hour = static_cast<uint16_t>(ms / 3600000);
    minute = static_cast<uint16_t>(ms / 60000 % 60);
    second = static_cast<uint16_t>(ms / 1000 % 60);
    msec = static_cast<uint16_t>(ms % 1000);
}

TDateTime fromQDate(const QDate& date) {
    if (!date.isValid())
        return 0;
    return static_cast<double>(date.toJulianDay() - kJulianDayOfZeroDate);
}

QDateTime toQDateTime(TDateTime value) {
    uint16_t h, m, s, ms;
    DecodeTime(value, h, m, s, ms);
    return QDateTime(toQDate(value), QTime(h, m, s, ms));
}

TDateTime fromQDateTime(const QDateTime& value) {
    if (!value.isValid())
        return 0;
    const QTime t = value.time();
    return fromQDate(value.date()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

TDateTime Today() {
    return fromQDate(QDate::currentDate());
}
TDateTime Now() {
    return fromQDateTime(QDateTime::currentDateTime());
}

} // namespace nm
