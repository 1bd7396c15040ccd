#include "util/UtilVelnar.h"
#include "platform/core/Exception.h"

#include <gtest/gtest.h>

using namespace nm;

namespace {
TDateTime d(int y, int m, int day) {
    return EncodeDate(y, m, day);
}
} // namespace

TEST(DiasEntreFechas, CommercialAndActualDays) {
    struct Case {
        const char* code;
        TDateTime from, to;
        int16_t days;
    } cases[] = {
        {"C", d(2019, 1, 1), d(2019, 12, 31), 360},
        {"C", d(2019, 1, 1), d(2019, 6, 30), 180},
        {"C", d(2019, 7, 1), d(2019, 12, 31), 180},
        {"C", d(2019, 3, 1), d(2019, 3, 31), 30},
        {"C", d(2019, 5, 15), d(2019, 5, 15), 1},
        {"C", d(2019, 5, 15), d(2019, 5, 14), 0},
        {"C", d(2019, 12, 31), d(2019, 1, 1), -358},
        // February as an end month; the 28th of a leap February is no month end.
        {"C", d(2019, 2, 1), d(2019, 2, 28), 30},
        {"C", d(2020, 2, 1), d(2020, 2, 29), 30},
        {"C", d(2020, 2, 1), d(2020, 2, 28), 28},
        // February as a start month keeps its calendar day; the 31st counts as the 30th.
        {"C", d(2019, 2, 28), d(2019, 3, 31), 33},
        {"C", d(2019, 1, 31), d(2019, 2, 28), 31},
        // From a February end to the day before another February end: whole years.
        {"C", d(2019, 2, 28), d(2020, 2, 28), 360},
        {"C", d(2020, 2, 29), d(2021, 2, 27), 360},
        {"C", d(2019, 2, 28), d(2020, 2, 29), 363},
        {"C", d(2018, 1, 16), d(2019, 11, 20), 665},
        {"C", d(2018, 7, 16), d(2019, 7, 15), 360},
        {"C", d(1950, 1, 1), d(2050, 1, 1), static_cast<int16_t>(36001)}, // 16-bit arithmetic
        {"A", d(2019, 1, 1), d(2019, 12, 31), 365},
        {"A", d(2019, 12, 31), d(2019, 1, 1), 365},
        {"A", d(2020, 1, 1), d(2020, 12, 31), 366},
        {"A", d(2019, 1, 1) + 0.9, d(2019, 1, 2), 1},
        {"Cualquier", d(2019, 1, 1), d(2019, 1, 31), 30}, // only the first character counts
        {"c", d(2019, 1, 1), d(2019, 12, 31), 0},
        {"X", d(2019, 1, 1), d(2019, 12, 31), 0},
        {"", d(2019, 1, 1), d(2019, 12, 31), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiasEntreFechas(QString::fromUtf8(c.code), c.from, c.to), c.days)
            << c.code << " " << c.from << " " << c.to;
}

TEST(CodificarFecha, NormalisesTheMonthAndClampsTheDay) {
    struct Case {
        uint16_t y;
        int16_t m;
        uint16_t day;
        TDateTime expected;
    } cases[] = {
        {2019, 14, 31, d(2020, 2, 29)},   {2019, 0, 15, d(2018, 12, 15)},
        {2019, -12, 31, d(2017, 12, 31)}, {2019, 2, 31, d(2019, 2, 28)},
        {2019, 4, 31, d(2019, 4, 30)},    {2019, 25, 10, d(2021, 1, 10)},
        {2019, 12, 31, d(2019, 12, 31)},  {2020, 2, 30, d(2020, 2, 29)},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CodificarFecha(c.y, c.m, c.day), c.expected) << c.y << "-" << c.m;
    EXPECT_THROW(CodificarFecha(2019, 5, 32), EConvertError);
    EXPECT_THROW(CodificarFecha(2019, 5, 0), EConvertError);
    EXPECT_THROW(CodificarFecha(1900, 2, 29), EConvertError); // leap here, not in the calendar
}

TEST(SumaAFecha, UnitsAndTheirMonthEnds) {
    EXPECT_DOUBLE_EQ(SumaAFecha(d(2019, 1, 31), 1, 'M', false), d(2019, 2, 28));
    EXPECT_DOUBLE_EQ(SumaAFecha(d(2020, 2, 29), 1, 'a', false), d(2021, 2, 28));
    EXPECT_DOUBLE_EQ(SumaAFecha(d(2019, 12, 31), 1, 'm', true), d(2020, 2, 1));
    EXPECT_DOUBLE_EQ(SumaAFecha(d(2019, 3, 1), -2, 'S', false), d(2019, 2, 15));
    EXPECT_DOUBLE_EQ(SumaAFecha(d(2019, 3, 31), -1, 'M', false), d(2019, 2, 28));
    EXPECT_DOUBLE_EQ(SumaAFecha(d(2019, 3, 1), 5, 'Y', false), d(2024, 3, 1));
    EXPECT_DOUBLE_EQ(SumaAFecha(d(2019, 3, 1) + 0.25, 3, 'd', false), d(2019, 3, 4) + 0.25);
    EXPECT_DOUBLE_EQ(SumaAFecha(d(2019, 3, 1) + 0.25, 1, 'M', false), d(2019, 4, 1));
    try {
        SumaAFecha(d(2019, 3, 1), 1, 'W', false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
    }
}

TEST(CalendarHelpers, MonthEndsYearsAndLeapYears) {
    EXPECT_DOUBLE_EQ(UltimoDiaMes(d(2019, 2, 10)), d(2019, 2, 28));
    EXPECT_DOUBLE_EQ(UltimoDiaMes(d(2020, 2, 10)), d(2020, 2, 29));
    EXPECT_DOUBLE_EQ(UltimoDiaMes(d(2019, 12, 5)), d(2019, 12, 31));
    EXPECT_DOUBLE_EQ(UltimoDiaMes(d(2019, 1, 31)), d(2019, 1, 31));
    EXPECT_DOUBLE_EQ(PrimerDiaMes(d(2019, 6, 30) + 0.5), d(2019, 6, 1));
    EXPECT_EQ(AnioDeFecha(d(2019, 6, 30)), 2019);
    EXPECT_EQ(MesDeFecha(d(2019, 6, 30)), 6);
    EXPECT_FALSE(EsBisiesto(2019));
    EXPECT_TRUE(EsBisiesto(2020));
    EXPECT_TRUE(EsBisiesto(2000));
    EXPECT_TRUE(EsBisiesto(1900));
    uint16_t y = 2020, m = 2, day = 28;
    AjustarFebrero(y, m, day);
    EXPECT_EQ(day, 28);
    y = 2019, m = 4, day = 30;
    AjustarFebrero(y, m, day);
    EXPECT_EQ(day, 30);
}

TEST(EsFecha, OnlyConversionErrorsGiveFalse) {
    EXPECT_TRUE(EsFecha(Variant("30/06/2019")));
    EXPECT_TRUE(EsFecha(Variant::fromDate(d(2019, 6, 30))));
    EXPECT_TRUE(EsFecha(Variant(43646)));
    EXPECT_FALSE(EsFecha(Variant("31/02/2019")));
    EXPECT_FALSE(EsFecha(Variant("no es una fecha")));
    EXPECT_FALSE(EsFecha(Variant("")));
    EXPECT_FALSE(EsFecha(Variant::null()));
}
