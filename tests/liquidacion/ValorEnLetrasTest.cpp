// The net pay in words: the grammar of Spanish numerals before "PESOS" (the short "UN" of every
// compound, "CIEN" alone, "MIL" without "UN", "DE PESOS" after exact millions), cents and a
// negative net pay.

#include "liquidacion/ValorEnLetras.h"
#include "platform/core/Exception.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace nm {
namespace {

// The cases sit on both sides of each change in the wording, such as 100 and 101, or 1000000 and
// 1000001. The two tests together fix the range and the rounding as well as the words.
TEST(ValorEnLetras, TablaDeCasos) {
    const struct {
        double valor;
        // The expected text is matched exactly, in capitals and without accents: "DIECISEIS",
        // "MILLON". Cents appear just when they are not zero, and "DE" stays before "PESOS" after
        // an exact million even when cents follow.
        const char* letras;
    } casos[] = {
        {0, "CERO PESOS M/CTE"},
        {1, "UN PESO M/CTE"},
        {2, "DOS PESOS M/CTE"},
        {15, "QUINCE PESOS M/CTE"},
        {16, "DIECISEIS PESOS M/CTE"},
        {21, "VEINTIUN PESOS M/CTE"},
        {22, "VEINTIDOS PESOS M/CTE"},
        {30, "TREINTA PESOS M/CTE"},
        {31, "TREINTA Y UN PESOS M/CTE"},
        {100, "CIEN PESOS M/CTE"},
        {101, "CIENTO UN PESOS M/CTE"},
        {110, "CIENTO DIEZ PESOS M/CTE"},
        {500, "QUINIENTOS PESOS M/CTE"},
        {999, "NOVECIENTOS NOVENTA Y NUEVE PESOS M/CTE"},
        {1000, "MIL PESOS M/CTE"},
        {1001, "MIL UN PESOS M/CTE"},
        {2000, "DOS MIL PESOS M/CTE"},
        {21000, "VEINTIUN MIL PESOS M/CTE"},
        {100000, "CIEN MIL PESOS M/CTE"},
        {101000, "CIENTO UN MIL PESOS M/CTE"},
        {1000000, "UN MILLON DE PESOS M/CTE"},
        {1000001, "UN MILLON UN PESOS M/CTE"},
        {1500000, "UN MILLON QUINIENTOS MIL PESOS M/CTE"},
        {2000000, "DOS MILLONES DE PESOS M/CTE"},
        {2001000, "DOS MILLONES MIL PESOS M/CTE"},
        {21000000, "VEINTIUN MILLONES DE PESOS M/CTE"},
        {7235738, "SIETE MILLONES DOSCIENTOS TREINTA Y CINCO MIL SETECIENTOS TREINTA Y OCHO "
                  "PESOS M/CTE"},
        {1000000000, "MIL MILLONES DE PESOS M/CTE"},
        {1000000000000, "UN BILLON DE PESOS M/CTE"},
        {0.5, "CERO PESOS CON CINCUENTA CENTAVOS M/CTE"},
        {1.01, "UN PESO CON UN CENTAVO M/CTE"},
        {1234.56, "MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON CINCUENTA Y SEIS CENTAVOS M/CTE"},
        {1000000.25, "UN MILLON DE PESOS CON VEINTICINCO CENTAVOS M/CTE"},
        {99.999, "CIEN PESOS M/CTE"}, // rounded to the cent
        {-5000, "MENOS CINCO MIL PESOS M/CTE"},
        {-0.75, "MENOS CERO PESOS CON SETENTA Y CINCO CENTAVOS M/CTE"},
        {-0.001, "CERO PESOS M/CTE"}, // no "MENOS" for what prints as zero
    };
    // The value is printed on failure, since the rows have no names. Rounding to the cent comes
    // before the wording: 99.999 becomes 100.00 and reads "CIEN", while -0.001 becomes zero and
    // loses its sign, but -0.75 keeps "MENOS" although its pesos are zero.
    for (const auto& c : casos)
        EXPECT_EQ(ValorEnLetras(c.valor).toStdString(), c.letras) << c.valor;
}

TEST(ValorEnLetras, UnValorQueNoSePuedeEscribirSeRechaza) {
    // NaN compares false with any limit, so a range check written as "too large" or "too small"
    // would let it through; it needs its own case.
    EXPECT_THROW(ValorEnLetras(std::numeric_limits<double>::quiet_NaN()), Exception);
    EXPECT_THROW(ValorEnLetras(std::numeric_limits<double>::infinity()), Exception);
    // The lowest value tested as too large. With the next line it pins the limit between
    // 999999999999999 and 1e15; both are whole numbers that a double holds exactly, so rounding
    // does not blur the boundary.
    EXPECT_THROW(ValorEnLetras(1e15), Exception);
    EXPECT_NO_THROW(ValorEnLetras(999999999999999.0));
}

} // namespace
} // namespace nm
