/*
 * Checks how numbers, money and dates become text and how text becomes numbers and dates again,
 * with the Colombian-style defaults: decimal comma, dot between thousands and day/month/year. Most
 * tests run tables of an input and its exact text, so a change in rounding, padding or sign shows
 * at once. Refused input has to raise EConvertError, or return false from the Try form. The
 * separators and date format are global settings that all these functions read, so a test that
 * changes them must reset them before it ends.
 */
#include "platform/core/Format.h"
#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"

#include <gtest/gtest.h>

using namespace nm;

namespace {
TDateTime d(int y, int m, int day) {
    return EncodeDate(y, m, day);
}
} // namespace

TEST(Format, SpecifiersTheModuleUses) {
    // Widths are minimums: "%2.0n" pads 0 to " 0" but lets 1.234.567 through. A half that is exact
    // in binary goes away from zero, so 0.125 gives 0,13, while 1.005 is stored slightly below the
    // half and gives 1,00. A negative that rounds to zero loses its sign, as -0.004 does.
    struct Case {
        const char* format;
        std::vector<Variant> args;
        const char* expected;
    } cases[] = {
        {"%d", {Variant(42)}, "42"},
        {"%d", {Variant::fromSmallInt(-3)}, "-3"},
        {"%s", {Variant("Núñez")}, "Núñez"},
        {"%d/%d ", {Variant(0), Variant(10)}, "0/10 "},
        {"[%15.0f] %s %s",
         {Variant(1234567.0), Variant("ANA MARIA"), Variant("ROJAS")},
         "[        1234567] ANA MARIA ROJAS"},
        {"%15.0f", {Variant(2.5)}, "              3"}, // halves away from zero
        {"%15.0f", {Variant(-2.5)}, "             -3"},
        {"%.0f", {Variant(0.4)}, "0"},
        {"%.2f", {Variant(0.125)}, "0,13"},
        {"%.2f", {Variant(1.005)}, "1,00"}, // 1.00499999999999989...
        {"%2.0n", {Variant(1234567.0)}, "1.234.567"},
        {"%2.0n", {Variant(0.0)}, " 0"},
        {"%2.2n", {Variant(1234.5)}, "1.234,50"},
        {"%2.2n", {Variant(-0.004)}, "0,00"},
        {"%2.2m", {Variant(1234567.891)}, "$ 1.234.567,89"},
        {"%2.2m", {Variant(-950.5)}, "-$ 950,50"},
        {"%2.2m", {Variant(0.0)}, "$ 0,00"},
        {"%-5s|", {Variant("ab")}, "ab   |"},
        {"100%%", {}, "100%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected))
            << c.format;
}

// In order: a fraction for an integer specifier, text for a number, fewer arguments than
// specifiers, and a letter that is no specifier.
TEST(Format, IncompatibleArgumentsRaiseConversionErrors) {
    EXPECT_THROW(Format("%d", {Variant(1.5)}), EConvertError);
    EXPECT_THROW(Format("%f", {Variant("abc")}), EConvertError);
    EXPECT_THROW(Format("%d %d", {Variant(1)}), EConvertError);
    EXPECT_THROW(Format("%q", {Variant(1)}), EConvertError);
}

// A template's number format is outside text: a width or precision of millions would build a
// text of gigabytes.
TEST(Format, WidthsAndPrecisionsBeyondAThousandAreRefused) {
    for (const char* format : {"%.320001001n", "%999999999d", "%-2000000000s", "%.1001f",
                               "%1001.2m", "%.5000x", "%1001g"}) {
        // Caught by hand because the message counts too: it must quote the format that was
        // refused.
        try {
            Format(QString::fromLatin1(format), {Variant(1.5)});
            ADD_FAILURE() << format << " was accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Formato '%1' no válido o incompatible con el argumento")
                          .arg(QString::fromLatin1(format)));
        }
    }
    // The limit itself is allowed. The second text has 1002 characters: the 0, the comma and 1000
    // decimals.
    EXPECT_EQ(Format("%1000s", {Variant("x")}).size(), 1000);
    EXPECT_EQ(Format("%.1000f", {Variant(0.5)}).size(), 1002);
}

TEST(FormatFloat, PicturesOfTheReports) {
    // In a picture the comma and the dot are fixed marks, and the output uses the configured
    // separators. A 0 forces a digit and # does not, so "#.##" writes 0.5 as ",5". A part after
    // ";" formats negatives without their sign, so -4 gives "(4)".
    struct Case {
        const char* picture;
        double value;
        const char* expected;
    } cases[] = {
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", 0.0, "0,00"},
        {"#,##0.00", -1500.0, "-1.500,00"},
        {"#,##0.00", 0.005, "0,01"},
        {"$ #,##0.00", 2500000.0, "$ 2.500.000,00"},
        {"$ #,##0.00", -120000.5, "-$ 120.000,50"},
        {"00", 3, "03"},
        {"00", 12, "12"},
        {"00", 123, "123"},
        {"#.##", 0.5, ",5"},
        {"0;(0)", -4, "(4)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.picture), c.value), QString::fromUtf8(c.expected))
            << c.picture << " " << c.value;
}

TEST(Dates, ShortDateTextsBothWays) {
    EXPECT_EQ(DateToStr(d(2019, 6, 30)), QStringLiteral("30/06/2019"));
    EXPECT_EQ(DateToStr(0), QStringLiteral("30/12/1899"));
    EXPECT_DOUBLE_EQ(StrToDate("30/06/2019"), d(2019, 6, 30));
    EXPECT_DOUBLE_EQ(StrToDate(" 1/2/2019 "), d(2019, 2, 1));
    EXPECT_DOUBLE_EQ(StrToDate("15/06/19"), d(2019, 6, 15));
    TDateTime out = 0;
    // A day that does not exist, the wrong separator or order, plain text, a month 13 and a
    // missing month are all refused.
    for (const char* bad : {"31/02/2019", "2019-06-30", "abc", "", "1/13/2019", "30//2019"}) {
        EXPECT_FALSE(TryStrToDate(QString::fromUtf8(bad), out)) << bad;
    }
    EXPECT_THROW(StrToDate("31/02/2019"), EConvertError);
    try {
        StrToDate("abc");
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' no es una fecha válida"));
    }
    // The whole part of a date counts days and the fraction is the time of day, so noon adds 0.5.
    EXPECT_DOUBLE_EQ(StrToDateTime("30/06/2019 12:00"), d(2019, 6, 30) + 0.5);
    EXPECT_EQ(DateTimeToStr(d(2019, 6, 30) + 0.5), QStringLiteral("30/06/2019 12:00:00"));
}

TEST(Dates, EncodeRejectsDaysThatDoNotExist) {
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(2019, 6, 30), 43646.0);
    // 1900 was not a leap year, since a century is one only when 400 divides it.
    EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2019, 5, 32), EConvertError);
    EXPECT_THROW(EncodeDate(2019, 5, 0), EConvertError);
    uint16_t y, m, dd;
    // The fraction, here 18:00, must not move the date to the next day.
    DecodeDate(43646.75, y, m, dd);
    EXPECT_EQ(y, 2019);
    EXPECT_EQ(m, 6);
    EXPECT_EQ(dd, 30);
}

TEST(FormatSettingsTest, OverridableInOnePlace) {
    formatSettings().shortDateFormat = QStringLiteral("yyyy-mm-dd");
    formatSettings().dateSeparator = QLatin1Char('-');
    formatSettings().decimalSeparator = QLatin1Char('.');
    formatSettings().thousandSeparator = QLatin1Char(',');
    EXPECT_EQ(DateToStr(EncodeDate(2019, 6, 30)), QStringLiteral("2019-06-30"));
    EXPECT_DOUBLE_EQ(StrToDate("2019-06-30"), EncodeDate(2019, 6, 30));
    EXPECT_EQ(Format("%2.2n", {Variant(1234.5)}), QStringLiteral("1,234.50"));
    // The settings outlive the test, so without this the tests that run after it would format with
    // dots and ISO dates.
    resetFormatSettings();
    EXPECT_EQ(Format("%2.2n", {Variant(1234.5)}), QStringLiteral("1.234,50"));
}

TEST(Numbers, IntegerAndFloatTexts) {
    EXPECT_EQ(StrToInt(" 12 "), 12);
    EXPECT_EQ(StrToInt("-3"), -3);
    EXPECT_THROW(StrToInt("3a"), EConvertError);
    EXPECT_THROW(StrToInt(""), EConvertError);
    // Too large for 32 bits: an error and not a wrapped number.
    EXPECT_THROW(StrToInt("99999999999"), EConvertError);
    EXPECT_DOUBLE_EQ(StrToFloat("0,1875"), 0.1875);
    EXPECT_EQ(FloatToStr(7.5), QStringLiteral("7,5"));
    EXPECT_EQ(FloatToStr(1234567.0), QStringLiteral("1234567"));
    // Halves go to the even neighbour here, so 2.5 gives 2 and 3.5 gives 4, unlike the rounding
    // Format uses.
    EXPECT_EQ(RoundHalfEven(2.5L), 2);
    EXPECT_EQ(RoundHalfEven(3.5L), 4);
    EXPECT_DOUBLE_EQ(RoundHalfAway(2.345, 2), 2.35);
}
