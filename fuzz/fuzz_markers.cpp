// The ':NAME' marker scanner that datasets create their parameters from and the server binds by.
#include "fuzz/FuzzSupport.h"
#include "platform/db/ParamMarkers.h"
#include "server/StatementScanner.h"

using namespace nm;

namespace {

// How Qt's SQL layer looks for named placeholders before it binds by position: a ':' not after
// another, followed by an ASCII letter, digit or '_', outside ' " and ` quotes.
bool hasDriverPlaceholder(const QString& text) {
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u':' && (i == 0 || text.at(i - 1) != u':') && i + 1 < text.size()) {
            const char16_t u = text.at(i + 1).unicode();
            if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                u == u'_')
                return true;
        }
    }
    return false;
}

} // namespace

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
    // The server binds exactly what the dataset found, at the same places; it only adds blanks.
    const ScannedStatement scanned = scanStatement(statement);
    QString bare = scanned.text;
    if (scanned.names != names || bare.remove(u' ') != rebuilt.remove(u' '))
        fuzz::fail("el servidor y el conjunto de datos no coinciden:", statement);
    // And the driver finds no placeholder of its own in what the server sends it.
    if (hasDriverPlaceholder(scanned.text))
        fuzz::fail("el controlador vería un marcador propio:", scanned.text);
    const QStringList distinct = ParamNamesOf(statement);
    for (const QString& name : distinct)
        if (!names.contains(name, Qt::CaseInsensitive))
            fuzz::fail("nombre sin marcador:", name);
    return 0;
}
