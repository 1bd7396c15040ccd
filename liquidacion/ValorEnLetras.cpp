// Numbers in words follow the Spanish rule that "uno" loses its last letter before a masculine
// noun, also inside a compound numeral: "UN PESO", "VEINTIUN PESOS", "CIENTO UN PESOS",
// "TREINTA Y UN MIL". An exact number of millions takes "DE" before the currency.

#include "liquidacion/ValorEnLetras.h"

#include "platform/core/Exception.h"

#include <QStringList>
#include <cmath>
#include <cstdint>

namespace nm {

namespace {

// The index is the number itself, 0 to 29, since these are all single words. Entry 0 only holds
// the place: callers skip a zero.
const char* const kUnidades[] = {"",
                                 "UN",
                                 "DOS",
                                 "TRES",
                                 "CUATRO",
                                 "CINCO",
                                 "SEIS",
                                 "SIETE",
                                 "OCHO",
                                 "NUEVE",
                                 "DIEZ",
                                 "ONCE",
                                 "DOCE",
                                 "TRECE",
                                 "CATORCE",
                                 "QUINCE",
                                 "DIECISEIS",
                                 "DIECISIETE",
                                 "DIECIOCHO",
                                 "DIECINUEVE",
                                 "VEINTE",
                                 "VEINTIUN",
                                 "VEINTIDOS",
                                 "VEINTITRES",
                                 "VEINTICUATRO",
                                 "VEINTICINCO",
                                 "VEINTISEIS",
                                 "VEINTISIETE",
                                 "VEINTIOCHO",
                                 "VEINTINUEVE"};
// Indexed by the tens digit; 0 to 2 stay blank because kUnidades covers everything below 30.
const char* const kDecenas[] = {"",          "",        "",        "TREINTA", "CUARENTA",
                                "CINCUENTA", "SESENTA", "SETENTA", "OCHENTA", "NOVENTA"};
// Indexed by the hundreds digit. "CIENTO" serves 101 to 199; hastaMil handles 100 by itself.
const char* const kCentenas[] = {
    "",           "CIENTO",      "DOSCIENTOS",  "TRESCIENTOS", "CUATROCIENTOS",
    "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS", "OCHOCIENTOS", "NOVECIENTOS"};

// 1..999, with "uno" cut short: every use here is followed by a masculine word.
QString hastaMil(int n) {
    // Exactly 100 is a word of its own; the table would give "CIENTO".
    if (n == 100)
        return QStringLiteral("CIEN");
    QStringList partes;
    if (n >= 100)
        partes << QLatin1String(kCentenas[n / 100]);
    const int resto = n % 100;
    // From 30 on, tens and units are separate words joined by "Y": 45 gives "CUARENTA Y CINCO",
    // while 30 has no unit and stays "TREINTA".
    if (resto >= 30) {
        QString d = QLatin1String(kDecenas[resto / 10]);
        if (resto % 10 != 0)
            d += QStringLiteral(" Y ") + QLatin1String(kUnidades[resto % 10]);
        partes << d;
    } else if (resto > 0) {
        partes << QLatin1String(kUnidades[resto]);
    }
    return partes.join(u' ');
}

// 1..999,999: the thousands before "MIL" ("MIL", not "UN MIL").
QString hastaMillon(int n) {
    QStringList partes;
    // For 235,738 miles is 235 and resto 738, and hastaMil words each half. A zero resto adds
    // nothing, so 2,000 is "DOS MIL".
    const int miles = n / 1000, resto = n % 1000;
    if (miles == 1)
        partes << QStringLiteral("MIL");
    else if (miles > 1)
        partes << hastaMil(miles) + QStringLiteral(" MIL");
    if (resto > 0)
        partes << hastaMil(resto);
    return partes.join(u' ');
}

// A whole number of pesos (below 10^15) in words, "CERO" for none.
QString entero(int64_t n) {
    // Zero would add no part below and come back as an empty text.
    if (n == 0)
        return QStringLiteral("CERO");
    QStringList partes;
    // Long scale: a billion is a million millions.
    const int64_t billones = n / 1000000000000LL;
    // For 1,234,567,890,000 billones is 1, millones 234,567 and bajo 890,000. With n below 10^15,
    // billones stays under 1,000 and the other two under 1,000,000, so each fits an int and the
    // range of hastaMillon.
    const int64_t millones = (n / 1000000) % 1000000;
    const int bajo = static_cast<int>(n % 1000000);
    if (billones > 0)
        partes << (billones == 1
                       ? QStringLiteral("UN BILLON")
                       : hastaMillon(static_cast<int>(billones)) + QStringLiteral(" BILLONES"));
    if (millones > 0)
        partes << (millones == 1
                       ? QStringLiteral("UN MILLON")
                       : hastaMillon(static_cast<int>(millones)) + QStringLiteral(" MILLONES"));
    if (bajo > 0)
        partes << hastaMillon(bajo);
    return partes.join(u' ');
}

} // namespace

QString ValorEnLetras(double valor) {
    // NaN and infinities must be stopped before llround, which has no meaningful result for them.
    // The limit also keeps the amount in cents near 10^17 at most, well inside int64_t.
    if (!std::isfinite(valor) || std::fabs(valor) >= 1e15)
        throw Exception(QStringLiteral("El valor %1 no se puede escribir en letras: debe ser un "
                                       "número menor a mil billones")
                            .arg(valor, 0, 'f', 2));
    // Rounding once, in cents, before the split lets a carry reach the pesos: 1.999 becomes 200
    // cents and reads "DOS PESOS", never one peso and 100 cents. The sign is left for the end.
    const int64_t centavosTotal = std::llround(std::fabs(valor) * 100);
    const int64_t pesos = centavosTotal / 100;
    const int centavos = static_cast<int>(centavosTotal % 100);

    QString texto = entero(pesos);
    // 2,000,000 takes "DE PESOS" but 2,500,000 plain "PESOS". The pesos > 0 test is needed because
    // 0 is also a multiple of a million; 0.50 reads "CERO PESOS CON CINCUENTA CENTAVOS".
    if (pesos == 1)
        texto += QStringLiteral(" PESO");
    else if (pesos > 0 && pesos % 1000000 == 0)
        texto += QStringLiteral(" DE PESOS");
    else
        texto += QStringLiteral(" PESOS");
    if (centavos > 0)
        texto += QStringLiteral(" CON ") + hastaMil(centavos) +
                 (centavos == 1 ? QStringLiteral(" CENTAVO") : QStringLiteral(" CENTAVOS"));
    texto += QStringLiteral(" M/CTE");
    // The test uses the rounded cents, so -0.004 reads "CERO PESOS M/CTE" without "MENOS".
    if (centavosTotal > 0 && valor < 0)
        texto.prepend(QStringLiteral("MENOS "));
    return texto;
}

} // namespace nm
