#pragma once
// The extra-parameter text of the entry points: blank-separated tokens, a token that begins with
// a double quote running to the next one. Entries that begin with "AND" (any case) are taken out
// of the list; the first of them in the text is the employee condition gStParHpv.

#include <QString>
#include <QStringList>

namespace nm {

struct ParametrosExtra {
    QStringList entradas; // gSlParams
    QString condicion;    // gStParHpv
};

// A quoted token without its closing quote runs to the end of the text; a quote inside a plain
// token is part of it; "" gives an empty entry.
ParametrosExtra ParsearParametrosExtra(const QString& texto);

// The platform's Trim: blanks and control characters at both ends.
QString Recortar(const QString& texto);

} // namespace nm
