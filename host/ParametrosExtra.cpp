#include "host/ParametrosExtra.h"

namespace nm {

QString Recortar(const QString& texto) {
    qsizetype inicio = 0, fin = texto.size();
    while (inicio < fin && texto.at(inicio).unicode() <= u' ')
        ++inicio;
    while (fin > inicio && texto.at(fin - 1).unicode() <= u' ')
        --fin;
    return texto.mid(inicio, fin - inicio);
}

ParametrosExtra ParsearParametrosExtra(const QString& texto) {
    ParametrosExtra resultado;
    QString resto = Recortar(texto);
    while (!resto.isEmpty()) {
        if (resto.at(0) == u'"') {
            const qsizetype cierre = resto.indexOf(u'"', 1);
            if (cierre < 0) {
                resultado.entradas.append(Recortar(resto.mid(1)));
                resto.clear();
            } else {
                resultado.entradas.append(Recortar(resto.mid(1, cierre - 1)));
                resto = Recortar(resto.mid(cierre + 1));
            }
            continue;
        }
        const qsizetype blanco = resto.indexOf(u' ');
        if (blanco < 0) {
            resultado.entradas.append(Recortar(resto));
            resto.clear();
        } else {
            resultado.entradas.append(Recortar(resto.left(blanco)));
            resto = Recortar(resto.mid(blanco));
        }
    }
    // From the last entry to the first, so that the earliest condition is the one that stays.
    for (qsizetype i = resultado.entradas.size() - 1; i >= 0; --i) {
        if (resultado.entradas.at(i).toUpper().startsWith(QLatin1String("AND"))) {
            resultado.condicion = resultado.entradas.at(i);
            resultado.entradas.removeAt(i);
        }
    }
    return resultado;
}

} // namespace nm
