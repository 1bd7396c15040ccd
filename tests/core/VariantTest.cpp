/*
 * Checks the variant type's conversions, errors, equality and copying, using values built through
 * its constructors and its from... functions. An unassigned variant converts to a neutral value,
 * while a null one raises an error unless it goes through VarToStr. Conversions of text follow the
 * same global separators as the formatting functions.
 */
#include "platform/core/Variant.h"
#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"

#include <gtest/gtest.h>

using namespace nm;

TEST(Variant, ConversionsFollowThePlatform) {
    EXPECT_EQ(Variant().toString(), QString());
    EXPECT_EQ(Variant().toInt(), 0);
    EXPECT_EQ(Variant(3.5).toString(), QStringLiteral("3,5"));
    EXPECT_EQ(Variant(2.5).toInt(), 2); // halves to even
    EXPECT_EQ(Variant(3.5).toInt(), 4);
    EXPECT_EQ(Variant("  42 ").toInt(), 42);
    EXPECT_DOUBLE_EQ(Variant("1234,5").toDouble(), 1234.5);
    EXPECT_EQ(Variant::fromSmallInt(-7).toDouble(), -7.0);
    // True is -1, all bits set, and not 1.
    EXPECT_EQ(Variant(true).toInt(), -1);
    EXPECT_EQ(Variant::fromDate(43646).toString(), QStringLiteral("30/06/2019"));
    EXPECT_DOUBLE_EQ(Variant("30/06/2019").toDate(), 43646.0);
    // Currency keeps four decimals, so 12.34567 is already 12.3457 when it is read.
    EXPECT_DOUBLE_EQ(Variant::fromCurrency(12.34567).toDouble(), 12.3457);
    EXPECT_EQ(VarToStr(Variant::null()), QString());
}

TEST(Variant, FailedConversionsRaiseThePlatformErrors) {
    EXPECT_THROW(Variant::null().toInt(), EVariantTypeCastError);
    EXPECT_THROW(Variant::null().toString(), EVariantTypeCastError);
    EXPECT_THROW(Variant("abc").toInt(), EVariantTypeCastError);
    EXPECT_THROW(Variant("1.5").toDouble(), EVariantTypeCastError); // '.' is not the separator
    EXPECT_THROW(Variant("no es fecha").toDate(), EVariantTypeCastError);
    EXPECT_THROW(Variant(true).toDate(), EVariantTypeCastError);
    // The value is a number but does not fit in 32 bits, so the error is one of range and not of
    // type.
    EXPECT_THROW(Variant::fromInt64(int64_t(1) << 40).toInt(), EVariantError);
    try {
        Variant("abc").toInt();
    } catch (const EVariantTypeCastError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral(
                      "No se puede convertir una variante de tipo (String) al tipo (Integer)"));
    }
}

TEST(Variant, EqualityComparesNumbersByValueAndNeverMatchesEmptyOrNull) {
    // The kinds of number may differ as long as the value is the same. -1 and UINT64_MAX share
    // their 64 bits and still must not match. Text is compared with its case, and arrays element
    // by element.
    struct Case {
        Variant a, b;
        bool equal;
    } cases[] = {
        {Variant(3), Variant::fromSmallInt(3), true},
        {Variant(3), Variant(3.0), true},
        {Variant::fromByte(3), Variant::fromInt64(3), true},
        {Variant::fromDate(43646), Variant(43646.0), true},
        {Variant::fromUInt64(5), Variant(5), true},
        {Variant(-1), Variant::fromUInt64(UINT64_MAX), false},
        {Variant(3), Variant(3.5), false},
        {Variant("ABC"), Variant("ABC"), true},
        {Variant("ABC"), Variant("abc"), false},
        {Variant("12"), Variant(12), true},
        {Variant("x"), Variant(12), false},
        {Variant(), Variant(), false},
        {Variant::null(), Variant::null(), false},
        {Variant(), Variant(0), false},
        {Variant::null(), Variant(""), false},
        {Variant::fromArray({Variant(1), Variant("a")}),
         Variant::fromArray({Variant(1.0), Variant("a")}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.sameValue(c.b), c.equal) << c.a.toString().toStdString();
        // Asked in both directions, because each operand's type may lead to a different
        // comparison.
        EXPECT_EQ(c.b.sameValue(c.a), c.equal);
    }
}

TEST(Variant, ArraysAreValues) {
    Variant a = Variant::fromArray({Variant(1), Variant::null()});
    Variant b = a;
    // Writing through the copy must leave the original array at 1.
    b.at(0) = Variant(2);
    EXPECT_EQ(a.at(0).toInt(), 1);
    EXPECT_EQ(b.at(0).toInt(), 2);
    EXPECT_TRUE(b.at(1).isNull());
    EXPECT_THROW(a.at(2), EVariantError);
    EXPECT_THROW(Variant(1).arrayCount(), EVariantError);
}
