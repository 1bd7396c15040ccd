// The query-by-example builder: the statement's select list, and the conditions a user states
// (field, operator, value) added to it. Input: the statement on the first line, then one
// condition a line as "field<TAB>operator<TAB>value" (operator: a digit), or "empresa<TAB>code".
#include "fuzz/FuzzSupport.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "suite/ConsultaPorEjemplo.h"

#include <QRegularExpression>
#include <optional>

using namespace nm;

namespace {

// The pattern without its escapes, or nothing when a pattern character stands unescaped.
std::optional<QString> literalOf(const QString& pattern) {
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == kEscapeLike) {
            if (++i == pattern.size())
                return std::nullopt;
            out += pattern.at(i);
        } else if (c == u'%' || c == u'_') {
            return std::nullopt;
        } else {
            out += c;
        }
    }
    return out;
}

void checkPattern(const CondicionQbe& c, const Variant& value) {
    QString pattern = value.toString();
    if (c.operador == QbeOperador::Contiene) {
        if (!pattern.startsWith(u'%') || !pattern.endsWith(u'%') || pattern.size() < 2)
            fuzz::fail("patrón de contiene sin %:", pattern);
        pattern = pattern.mid(1, pattern.size() - 2);
    } else {
        if (!pattern.endsWith(u'%'))
            fuzz::fail("patrón de empieza por sin %:", pattern);
        pattern.chop(1);
    }
    if (literalOf(pattern) != c.valor)
        fuzz::fail("el patrón no busca el texto escrito:", pattern);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = fuzz::text(data, size).split(u'\n');
    TClientDataSet ds(QStringLiteral("QryFuzz"));
    ds.AddField(QStringLiteral("cod_empr"), ftSmallint);
    ds.AddField(QStringLiteral("cod_empl"), ftFloat);
    ds.AddField(QStringLiteral("nom_empl"), ftString, 40);
    ds.AddField(QStringLiteral("nro_cont"), ftString, 12);
    ds.AddField(QStringLiteral("fec_ingr"), ftDate);
    ds.AddField(QStringLiteral("cod_cenp"), ftInteger);
    ds.SQL().setText(lines.value(0));
    const QString before = ds.SQL().text();
    const QStringList beforeLines = ds.SQL().lines();
    const QHash<QString, QString> columns = columnasDelSelect(before);

    std::vector<CondicionQbe> conditions;
    QString empresa;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList parts = lines.at(i).split(u'\t');
        if (parts.size() == 2 && parts.at(0) == u"empresa") {
            empresa = parts.at(1);
            continue;
        }
        CondicionQbe c;
        c.campo = parts.value(0);
        const int op = parts.value(1).toInt();
        c.operador = static_cast<QbeOperador>(op < 0 || op > 7 ? 0 : op);
        c.valor = parts.mid(2).join(u'\t');
        conditions.push_back(c);
        // Each condition's value on its own, as the dialog checks it.
        if (const TField* field = ds.FindField(c.campo)) {
            try {
                const Variant v = valorParaCampo(*field, c.operador, c.valor);
                if (c.operador == QbeOperador::Contiene || c.operador == QbeOperador::EmpiezaPor)
                    checkPattern(c, v);
            } catch (const EConvertError&) {
            }
        }
    }
    const bool hasWhere = lines.value(0).contains(QLatin1String("where"), Qt::CaseInsensitive);
    try {
        agregarCondiciones(ds, conditions, empresa, hasWhere);
    } catch (const Exception&) {
        if (ds.SQL().text() != before)
            fuzz::fail("una condición rechazada cambió la sentencia");
        return 0;
    }
    // Only the column, the operator and a marker reach the statement; values are parameters.
    if (ds.SQL().lines().mid(0, beforeLines.size()) != beforeLines)
        fuzz::fail("la sentencia perdió su texto");
    static const QRegularExpression line(
        QStringLiteral("^ (WHERE|AND) (.+) (=|<>|<|<=|>|>=|LIKE) :QBE(\\d+)( ESCAPE '!')?$"));
    const QStringList added = ds.SQL().lines().mid(beforeLines.size());
    for (const QString& l : added) {
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch() || !columns.values().contains(m.captured(2)))
            fuzz::fail("línea agregada inesperada:", l);
        if ((m.captured(3) == u"LIKE") != !m.captured(5).isEmpty())
            fuzz::fail("LIKE sin ESCAPE:", l);
        if (ds.Params().FindParam(QStringLiteral("QBE") + m.captured(4)) == nullptr)
            fuzz::fail("marcador sin parámetro:", l);
    }
    return 0;
}
