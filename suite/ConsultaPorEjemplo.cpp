/*
 * Turns the conditions a user states into extra lines of a dataset's SQL plus parameter values.
 * The select list is parsed first to learn which column expression stands behind each field, then
 * each condition is checked and its value converted for the field's type, and only after that are
 * the statement and its parameters changed. The text operators become LIKE patterns whose special
 * characters are escaped. The same conversion can be called alone to check a value before it is
 * kept as a condition.
 */
#include "suite/ConsultaPorEjemplo.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/TClientDataSet.h"

#include <QRegularExpression>
#include <limits>

namespace nm {

// The comparison texts go into the SQL as they are. The two text operators give words for people
// to read, so agregarCondiciones replaces them with LIKE. A value outside the enumeration falls
// through to a null string.
QString textoOperador(QbeOperador operador) {
    switch (operador) {
    case QbeOperador::Igual:
        return QStringLiteral("=");
    case QbeOperador::Distinto:
        return QStringLiteral("<>");
    case QbeOperador::Menor:
        return QStringLiteral("<");
    case QbeOperador::MenorIgual:
        return QStringLiteral("<=");
    case QbeOperador::Mayor:
        return QStringLiteral(">");
    case QbeOperador::MayorIgual:
        return QStringLiteral(">=");
    case QbeOperador::Contiene:
        return QStringLiteral("contiene");
    case QbeOperador::EmpiezaPor:
        return QStringLiteral("empieza por");
    }
    return QString();
}

// This one test decides both which fields are offered the text operators and which fields accept
// them, so operadoresPara and valorParaCampo agree.
bool esCampoTexto(FieldType tipo) {
    return tipo == ftString || tipo == ftFixedChar;
}

namespace {

// Quotes the value as it was typed, untrimmed, and does not return, so the callers can go on as if
// the conversion had succeeded.
[[noreturn]] void rechazar(const TField& campo, const QString& valor, const QString& espera) {
    throw EConvertError(QStringLiteral("El valor \"%1\" no es válido para el campo %2: %3")
                            .arg(valor, campo.DisplayLabel(), espera));
}

// A number as the user may type it: with the settings' decimal separator, or with a point.
bool leerNumero(const QString& texto, double& numero) {
    // The settings' separator gets the first try. The fallback reads in the C locale whatever the
    // settings are, which is how "3.5" can still be read where the decimal separator is a comma.
    if (TryStrToFloat(texto, numero))
        return true;
    bool ok = false;
    numero = texto.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

// Puts kEscapeLike before each pattern character: "50%_a" becomes "50!%!_a", and a typed "!"
// becomes "!!". Without the last case a typed "!" would act on the character after it.
QString textoLiteralLike(const QString& texto) {
    QString patron;
    // The worst case is a text made only of escaped characters, which doubles in length.
    patron.reserve(texto.size() * 2);
    for (const QChar c : texto) {
        // '[' opens a character class on SQL Server and Sybase; escaped, it is a letter anywhere.
        if (c == u'%' || c == u'_' || c == u'[' || c == kEscapeLike)
            patron += kEscapeLike;
        patron += c;
    }
    return patron;
}

std::vector<QbeOperador> operadoresPara(FieldType tipo) {
    std::vector<QbeOperador> operadores{QbeOperador::Igual, QbeOperador::Distinto,
                                        QbeOperador::Menor, QbeOperador::MenorIgual,
                                        QbeOperador::Mayor, QbeOperador::MayorIgual};
    if (esCampoTexto(tipo)) {
        operadores.push_back(QbeOperador::Contiene);
        operadores.push_back(QbeOperador::EmpiezaPor);
    }
    return operadores;
}

// Checks the operator first, then follows one branch per family of types. Numbers and dates are
// read from the trimmed text, while text fields use the value as typed, so leading and trailing
// spaces count in the search.
Variant valorParaCampo(const TField& campo, QbeOperador operador, const QString& valor) {
    const FieldType tipo = campo.DataType();
    const QString texto = valor.trimmed();
    if ((operador == QbeOperador::Contiene || operador == QbeOperador::EmpiezaPor) &&
        !esCampoTexto(tipo))
        throw EConvertError(
            QStringLiteral("El operador \"%1\" solo se puede usar con campos de texto (%2)")
                .arg(textoOperador(operador), campo.DisplayLabel()));
    if (isIntegerField(tipo)) {
        int32_t numero = 0;
        if (!TryStrToInt(texto, numero))
            rechazar(campo, valor, QStringLiteral("se espera un número entero"));
        // The text was parsed as 32 bits, so a number such as 40000 gets this far and has to be
        // refused here for a 16-bit field, whose range is -32768 to 32767.
        if (tipo == ftSmallint && (numero < std::numeric_limits<int16_t>::min() ||
                                   numero > std::numeric_limits<int16_t>::max()))
            rechazar(campo, valor, QStringLiteral("el número está fuera de rango"));
        return Variant(numero);
    }
    if (isFloatField(tipo)) {
        double numero = 0;
        if (!leerNumero(texto, numero))
            rechazar(campo, valor, QStringLiteral("se espera un número"));
        return Variant(numero);
    }
    if (isDateField(tipo)) {
        TDateTime fecha = 0;
        if (!TryStrToDate(texto, fecha))
            rechazar(campo, valor,
                     QStringLiteral("se espera una fecha con el formato %1")
                         .arg(formatSettings().shortDateFormat));
        return Variant::fromDate(fecha);
    }
    if (esCampoTexto(tipo)) {
        // An empty text would turn the LIKE patterns into "%" or "%%", which match every non-null
        // value.
        if (valor.isEmpty())
            rechazar(campo, valor, QStringLiteral("escriba el texto que se busca"));
        // Measures the typed text, not the pattern. With a size of 5, "50%_a" is accepted although
        // "contiene" turns it into the nine characters "%50!%!_a%". A size of 0 sets no limit.
        if (campo.Size() > 0 && valor.size() > campo.Size())
            rechazar(campo, valor,
                     QStringLiteral("el campo admite hasta %1 caracteres").arg(campo.Size()));
        switch (operador) {
        case QbeOperador::Contiene:
            // The outer "%" signs are added after escaping, so they stay wildcards while those the
            // user typed do not.
            return Variant(QStringLiteral("%") + textoLiteralLike(valor) + QStringLiteral("%"));
        case QbeOperador::EmpiezaPor:
            return Variant(textoLiteralLike(valor) + QStringLiteral("%"));
        default:
            return Variant(valor);
        }
    }
    throw EConvertError(
        QStringLiteral("El campo %1 no se puede usar en la consulta").arg(campo.DisplayLabel()));
}

namespace {

// Splits at commas outside parentheses and quotes.
QStringList partirLista(const QString& lista) {
    QStringList partes;
    int nivel = 0;
    bool comilla = false;
    QString actual;
    for (const QChar c : lista) {
        if (c == u'\'')
            comilla = !comilla;
        else if (!comilla && c == u'(')
            ++nivel;
        else if (!comilla && c == u')')
            --nivel;
        if (!comilla && nivel == 0 && c == u',') {
            partes.append(actual.trimmed());
            actual.clear();
            continue;
        }
        actual.append(c);
    }
    // The last part has no comma after it, so it is stored here; a blank remainder is dropped.
    if (!actual.trimmed().isEmpty())
        partes.append(actual.trimmed());
    return partes;
}

} // namespace

// Reads the text between the first "select" and the first "from" after it. If either is missing
// the result is empty, and agregarCondiciones then refuses every condition.
QHash<QString, QString> columnasDelSelect(const QString& sentencia) {
    QHash<QString, QString> columnas;
    static const QRegularExpression inicio(QStringLiteral("\\bselect\\s"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression desde(QStringLiteral("\\sfrom\\s"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch select = inicio.match(sentencia);
    if (!select.hasMatch())
        return columnas;
    const QRegularExpressionMatch from = desde.match(sentencia, select.capturedEnd());
    if (!from.hasMatch())
        return columnas;
    const QString lista =
        sentencia.mid(select.capturedEnd(), from.capturedStart() - select.capturedEnd());
    // The first group is greedy, so the last "as" separates the alias: "cast(a.x as int) as n"
    // gives "n" for "cast(a.x as int)".
    static const QRegularExpression conAlias(QStringLiteral("^(.+)\\s+as\\s+(\\w+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression columna(QStringLiteral("^(?:(\\w+)\\.)?(\\w+)$"));
    for (const QString& parte : partirLista(lista)) {
        const QRegularExpressionMatch alias = conAlias.match(parte);
        if (alias.hasMatch()) {
            columnas.insert(alias.captured(2).toLower(), alias.captured(1).trimmed());
            continue;
        }
        const QRegularExpressionMatch simple = columna.match(parte);
        // An expression with neither an alias nor a plain column form is left out, so no condition
        // can name it. When two parts give the same name, the later one replaces the earlier.
        if (simple.hasMatch())
            columnas.insert(simple.captured(2).toLower(), parte);
    }
    return columnas;
}

void agregarCondiciones(TClientDataSet& dataSet, const std::vector<CondicionQbe>& condiciones,
                        const QString& empresa, bool tieneWhere) {
    const QHash<QString, QString> columnas = columnasDelSelect(dataSet.SQL().text());
    // One checked condition waiting to be written. The column text comes from the statement itself
    // and the operator from a fixed set, so what the user typed is only in the value.
    struct Linea {
        QString columna;
        QString operador;
        QString despues; // after the marker: the LIKE's escape clause
        FieldType tipo;
        Variant valor;
    };
    // Everything that can be refused is refused while this list is being filled, before the SQL is
    // touched.
    std::vector<Linea> lineas;
    for (const CondicionQbe& condicion : condiciones) {
        TField* campo = dataSet.FindField(condicion.campo);
        const auto columna = columnas.constFind(condicion.campo.toLower());
        // A calculated field has no column to compare, and a field absent from the select list has
        // no known expression to put in the condition.
        if (campo == nullptr || campo->Calculated() || columna == columnas.constEnd())
            throw Exception(QStringLiteral("El campo \"%1\" no se puede consultar en %2")
                                .arg(condicion.campo, dataSet.Name()));
        const bool like = condicion.operador == QbeOperador::Contiene ||
                          condicion.operador == QbeOperador::EmpiezaPor;
        lineas.push_back(
            {*columna, like ? QStringLiteral("LIKE") : textoOperador(condicion.operador),
             like ? QStringLiteral(" ESCAPE '%1'").arg(kEscapeLike) : QString(), campo->DataType(),
             valorParaCampo(*campo, condicion.operador, condicion.valor)});
    }
    if (!empresa.trimmed().isEmpty()) {
        int32_t codigo = 0;
        if (!TryStrToInt(empresa, codigo))
            throw EConvertError(
                QStringLiteral("El código de empresa \"%1\" no es un número entero").arg(empresa));
        // The limit needs the expression behind cod_empr, so a select list without that column
        // gets no company line.
        const auto columna = columnas.constFind(QStringLiteral("cod_empr"));
        if (columna != columnas.constEnd())
            lineas.push_back(
                {*columna, QStringLiteral("="), QString(), ftInteger, Variant(codigo)});
    }

    TStringList& sql = dataSet.SQL();
    bool primera = !tieneWhere;
    QStringList nombres;
    // With no WHERE yet, a "contiene" condition on a.nom_empl and a company give " WHERE
    // a.nom_empl LIKE :QBE1 ESCAPE '!'" and " AND a.cod_empr = :QBE2".
    for (size_t i = 0; i < lineas.size(); ++i) {
        const QString nombre = QStringLiteral("QBE%1").arg(i + 1);
        nombres.append(nombre);
        sql.add((primera ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
                lineas[i].columna + QLatin1Char(' ') + lineas[i].operador + QStringLiteral(" :") +
                nombre + lineas[i].despues);
        primera = false;
    }
    TParams& params = dataSet.Params();
    for (size_t i = 0; i < lineas.size(); ++i) {
        // Names and lines share the same index, which pairs each value with its marker. A
        // parameter already present under the name is reused, and one is created only when the
        // lookup fails.
        TParam* param = params.FindParam(nombres.at(static_cast<int>(i)));
        if (param == nullptr)
            param = &params.CreateParam(lineas[i].tipo, nombres.at(static_cast<int>(i)), ptInput);
        param->SetValue(lineas[i].valor);
    }
}

} // namespace nm
