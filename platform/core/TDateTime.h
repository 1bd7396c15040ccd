#pragma once
// The platform's date-time value: days since 1899-12-30 with the time of day as the fraction.
// The zero date (0.0) stands for "no date" throughout the module.

#include <QDate>
#include <QDateTime>
#include <cstdint>

namespace nm {

using TDateTime = double;

// Raises EConvertError when the parts do not form a date of the proleptic Gregorian calendar.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day);
void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& minute, uint16_t& second,
                uint16_t& msec);

TDateTime Today(); // today's date, no time part
TDateTime Now();   // date and time of day

QDate toQDate(TDateTime value);         // whole-day part; an invalid QDate never results
TDateTime fromQDate(const QDate& date); // an invalid date gives 0
QDateTime toQDateTime(TDateTime value);
TDateTime fromQDateTime(const QDateTime& value);

} // namespace nm
