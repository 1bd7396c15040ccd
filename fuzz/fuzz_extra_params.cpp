// The extra-parameter text of the entry points.
#include "fuzz/FuzzSupport.h"
#include "host/ParametrosExtra.h"

using namespace nm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString texto = fuzz::text(data, size);
    const ParametrosExtra p = ParsearParametrosExtra(texto);
    // The condition is one of the taken-out entries; no entry left begins with AND.
    if (!p.condicion.isEmpty() && !p.condicion.toUpper().startsWith(QLatin1String("AND")))
        fuzz::fail("condición sin AND:", p.condicion);
    for (const QString& entrada : p.entradas) {
        if (entrada.toUpper().startsWith(QLatin1String("AND")))
            fuzz::fail("queda una condición entre las entradas:", entrada);
        if (entrada.size() > texto.size())
            fuzz::fail("entrada más larga que el texto:", entrada);
    }
    const QString recortado = Recortar(texto);
    if (Recortar(recortado) != recortado)
        fuzz::fail("Recortar no es idempotente");
    return 0;
}
