#pragma once
// An amount of Colombian pesos in words, as settlements and cheques print it under the figure:
// "SIETE MILLONES DOSCIENTOS TREINTA Y CINCO MIL SETECIENTOS TREINTA Y OCHO PESOS M/CTE".

#include <QString>

namespace nm {

// Capitals without accents, rounded to the cent: "UN PESO M/CTE", "CIENTO UN PESOS M/CTE",
// "UN MILLON DE PESOS M/CTE", "DOS PESOS CON CINCUENTA CENTAVOS M/CTE", "MENOS ..." for a
// negative amount. Raises nm::Exception for an amount that is not finite or not below 10^15.
QString ValorEnLetras(double valor);

} // namespace nm
