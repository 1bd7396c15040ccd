#pragma once
// Query by example without the dialog: the conditions a user states (field, operator, value),
// their validation against the field's type, and how they reach a dataset's statement. Values
// always travel as bound parameters; the statement only ever gets the column and the operator.

#include "platform/core/Variant.h"
#include "platform/db/FieldType.h"

#include <QHash>
#include <QString>
#include <vector>

namespace nm {

class TClientDataSet;
class TField;

enum class QbeOperador {
    Igual,
    Distinto,
    Menor,
    MenorIgual,
    Mayor,
    MayorIgual,
    Contiene,
    EmpiezaPor
};

struct CondicionQbe {
    QString campo; // field name of the bound dataset
    QbeOperador operador = QbeOperador::Igual;
    QString valor; // as the user typed it
};

QString textoOperador(QbeOperador operador); // "=", "<>", ..., "contiene", "empieza por"
// The operators a field of this type offers (the text ones only for text fields).
std::vector<QbeOperador> operadoresPara(FieldType tipo);
bool esCampoTexto(FieldType tipo);

// "contiene" and "empieza por" look for the text as typed: their LIKE patterns escape the
// pattern characters (% _ [ and the escape character itself) with kEscapeLike, and the condition
// says so with an ESCAPE clause, which SQLite, PostgreSQL, SQL Server and Sybase all take.
inline constexpr QChar kEscapeLike = u'!';
QString textoLiteralLike(const QString& texto);

// The value as the field's type takes it (the LIKE pattern for the text operators); raises
// EConvertError with a Spanish message naming the field when the text does not fit the type (or the
// operator does not suit the field).
Variant valorParaCampo(const TField& campo, QbeOperador operador, const QString& valor);

// Column expressions of the statement's select list by lower-case field name ("cod_empl" ->
// "a.cod_empl"), so that conditions name the column the field comes from.
QHash<QString, QString> columnasDelSelect(const QString& sentencia);

// Adds the conditions, and the company limit when `empresa` is not empty, to the dataset's SQL as
// " AND <column> <op> :QBEn" lines (the first one " WHERE " unless `tieneWhere`; the text
// operators give "<column> LIKE :QBEn ESCAPE '!'"), and gives the parameters their values.
// Everything is validated before the statement changes; an invalid condition or company raises and
// leaves the statement as it was. Takes effect at the next Open.
void agregarCondiciones(TClientDataSet& dataSet, const std::vector<CondicionQbe>& condiciones,
                        const QString& empresa, bool tieneWhere);

} // namespace nm
