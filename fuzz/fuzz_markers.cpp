// The ':NAME' marker scanner that datasets create their parameters from and the server binds by.
#include "fuzz/FuzzSupport.h"
#include "platform/db/ParamMarkers.h"
#include "server/StatementScanner.h"

using namespace nm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString statement = fuzz::text(data, size);
    const std::vector<ParamMarker> markers = FindParamMarkers(statement);
    QStringList names;
    QString rebuilt;
    int from = 0;
    for (const ParamMarker& m : markers) {
        if (m.start < from || m.length < 2 || m.start + m.length > statement.size())
            fuzz::fail("marcador fuera de orden o del texto");
        if (statement.at(m.start) != u':' || statement.mid(m.start + 1, m.length - 1) != m.name)
            fuzz::fail("marcador que no es lo escrito:", m.name);
        rebuilt += QStringView(statement).mid(from, m.start - from);
        rebuilt += QLatin1Char('?');
        from = m.start + m.length;
        names << m.name;
    }
    rebuilt += QStringView(statement).mid(from);
    // The server binds exactly what the dataset found, at the same places.
    const ScannedStatement scanned = scanStatement(statement);
    if (scanned.names != names || scanned.text != rebuilt)
        fuzz::fail("el servidor y el conjunto de datos no coinciden:", statement);
    const QStringList distinct = ParamNamesOf(statement);
    for (const QString& name : distinct)
        if (!names.contains(name, Qt::CaseInsensitive))
            fuzz::fail("nombre sin marcador:", name);
    return 0;
}
