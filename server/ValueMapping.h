#pragma once
// Conversions between the platform's variants and Qt SQL values: parameter values to bind
// (dates as dates, never date-times) and column values in a field's declared type (SQLite's
// ISO date texts become dates, blobs stay bytes).

#include "platform/core/Variant.h"
#include "platform/db/FieldType.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace nm {

// The value to bind for a parameter of `dataType` (ftUnknown: the value's own kind). Null and
// Empty bind SQL NULL. A value that does not convert raises EConvertError naming the parameter.
QVariant toBindValue(const QString& name, FieldType dataType, const Variant& value);

// A column value in `type`; `size` pads blank-padded (ftFixedChar) texts. A value that does not
// convert raises EConvertError naming the column. ftUnknown keeps the value's own kind.
Variant fromColumnValue(const QString& column, FieldType type, int size, const QVariant& value);

// The field type of a Qt SQL column type (ftUnknown when there is no match).
FieldType fieldTypeOf(QMetaType::Type type);

// The field type for a declared SQL column type ("SMALLINT", "DOUBLE PRECISION", "DATE", ...).
FieldType fieldTypeOfDeclared(const QString& declared);

} // namespace nm
