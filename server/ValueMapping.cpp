#include "server/ValueMapping.h"

#include "platform/core/Exception.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <cmath>
#include <limits>

namespace nm {

namespace {

// Times travel as date-time values too.
bool isDateType(FieldType t) {
    return isDateField(t) || t == ftTime;
}

QString shown(const QVariant& v) {
    const QString s = v.toString();
    return s.size() > 40 ? s.left(40) + QStringLiteral("...") : s;
}

[[noreturn]] void badParam(const QString& name, const Variant& value, const QString& what) {
    throw EConvertError(
        QStringLiteral("El valor \"%1\" del parámetro %2 no es %3")
            .arg(value.isArray() ? QStringLiteral("(arreglo)") : VarToStr(value).left(40), name,
                 what));
}

[[noreturn]] void badColumn(const QString& column, const QVariant& value, const QString& what) {
    throw EConvertError(QStringLiteral("El valor \"%1\" de la columna %2 no es %3")
                            .arg(shown(value), column, what));
}

// Server texts for dates: "YYYY-MM-DD", optionally followed by a time of day.
bool parseDateText(const QString& text, QDateTime& out) {
    const QString s = text.trimmed();
    if (s.size() < 10)
        return false;
    const QDate date = QDate::fromString(s.left(10), Qt::ISODate);
    if (!date.isValid())
        return false;
    if (s.size() == 10) {
        out = QDateTime(date, QTime(0, 0));
        return true;
    }
    const QChar sep = s[10];
    if (sep != QLatin1Char(' ') && sep != QLatin1Char('T'))
        return false;
    QString timePart = s.mid(11);
    if (timePart.endsWith(QLatin1Char('Z')))
        timePart.chop(1);
    QTime time = QTime::fromString(timePart, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QTime::fromString(timePart, Qt::ISODate);
    if (!time.isValid())
        return false;
    out = QDateTime(date, time);
    return true;
}

int64_t columnInteger(const QString& column, const QVariant& value) {
    bool ok = false;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            badColumn(column, value, QStringLiteral("un número entero"));
        return static_cast<int64_t>(std::nearbyint(d));
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    const qlonglong v = value.toLongLong(&ok);
    if (ok)
        return v;
    const double d = value.toString().trimmed().toDouble(&ok);
    if (ok && std::isfinite(d) && std::fabs(d) < 9.2e18 && d == std::floor(d))
        return static_cast<int64_t>(d);
    badColumn(column, value, QStringLiteral("un número entero"));
}

Variant integerIn(const QString& column, FieldType type, int64_t v, const QVariant& raw) {
    auto within = [&](int64_t lo, int64_t hi) {
        if (v < lo || v > hi)
            badColumn(column, raw, QStringLiteral("un número del tamaño del campo"));
    };
    switch (type) {
    case ftSmallint:
        within(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
        return Variant::fromSmallInt(static_cast<int16_t>(v));
    case ftShortInt:
        within(-128, 127);
        return Variant::fromShortInt(static_cast<int8_t>(v));
    case ftByte:
        within(0, 255);
        return Variant::fromByte(static_cast<uint8_t>(v));
    case ftWord:
        within(0, 65535);
        return Variant::fromWord(static_cast<uint16_t>(v));
    case ftLongWord:
        within(0, std::numeric_limits<uint32_t>::max());
        return Variant::fromLongWord(static_cast<uint32_t>(v));
    case ftInteger:
        within(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        return Variant(static_cast<int32_t>(v));
    default:
        return Variant::fromInt64(v);
    }
}

TDateTime columnDate(const QString& column, FieldType type, const QVariant& value) {
    TDateTime result = 0;
    switch (value.typeId()) {
    case QMetaType::QDate:
        result = fromQDate(value.toDate());
        break;
    case QMetaType::QDateTime:
        result = fromQDateTime(value.toDateTime());
        break;
    default: {
        // SQLite's usual form, "YYYY-MM-DD", read without the general parser.
        const QString text = value.toString();
        if (text.size() == 10 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-')) {
            bool y = false, m = false, d = false;
            const QDate date(QStringView(text).left(4).toInt(&y),
                             QStringView(text).mid(5, 2).toInt(&m),
                             QStringView(text).mid(8, 2).toInt(&d));
            if (y && m && d && date.isValid()) {
                result = fromQDate(date);
                break;
            }
        }
        QDateTime dt;
        if (!parseDateText(text, dt))
            badColumn(column, value, QStringLiteral("una fecha"));
        result = fromQDateTime(dt);
    }
    }
    if (type == ftDate)
        result = std::floor(result);
    return result;
}

} // namespace

QVariant toBindValue(const QString& name, FieldType dataType, const Variant& value) {
    if (value.isEmptyOrNull())
        return QVariant();
    if (value.isArray())
        badParam(name, value, QStringLiteral("un valor simple"));
    FieldType t = dataType;
    if (t == ftUnknown) {
        switch (value.type()) {
        case VarType::Date:
            t = ftDate;
            break;
        case VarType::Boolean:
            t = ftBoolean;
            break;
        case VarType::String:
            t = ftString;
            break;
        case VarType::Blob:
            t = ftBlob;
            break;
        case VarType::Single:
        case VarType::Double:
        case VarType::Currency:
            t = ftFloat;
            break;
        default:
            t = ftLargeint;
        }
    }
    try {
        if (isIntegerField(t)) {
            const int64_t v = value.toInt64();
            int64_t lo = std::numeric_limits<int64_t>::min(),
                    hi = std::numeric_limits<int64_t>::max();
            switch (t) {
            case ftSmallint:
                lo = -32768;
                hi = 32767;
                break;
            case ftShortInt:
                lo = -128;
                hi = 127;
                break;
            case ftByte:
                lo = 0;
                hi = 255;
                break;
            case ftWord:
                lo = 0;
                hi = 65535;
                break;
            case ftInteger:
                lo = std::numeric_limits<int32_t>::min();
                hi = std::numeric_limits<int32_t>::max();
                break;
            case ftLongWord:
                lo = 0;
                hi = std::numeric_limits<uint32_t>::max();
                break;
            default:
                break;
            }
            if (v < lo || v > hi)
                badParam(name, value, QStringLiteral("un número del tamaño del parámetro"));
            return QVariant(static_cast<qlonglong>(v));
        }
        if (isFloatField(t))
            return QVariant(value.toDouble());
        if (isDateType(t)) {
            // Whole days only: SQLite compares ISO texts, and a time part would move the
            // boundary day of a range.
            const TDateTime d = value.toDate();
            return QVariant(toQDate(d));
        }
        if (t == ftBoolean)
            return QVariant(value.toBool());
        if (t == ftBlob)
            return QVariant(value.toBlob());
        return QVariant(value.toString());
    } catch (const EVariantError&) {
        QString what = QStringLiteral("válido");
        if (isIntegerField(t))
            what = QStringLiteral("un número entero");
        else if (isFloatField(t))
            what = QStringLiteral("un número");
        else if (isDateType(t))
            what = QStringLiteral("una fecha");
        else if (t == ftBoolean)
            what = QStringLiteral("un valor lógico");
        badParam(name, value, what);
    }
}

Variant fromColumnValue(const QString& column, FieldType type, int size, const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return Variant::null();
    if (type == ftUnknown)
        type = fieldTypeOf(static_cast<QMetaType::Type>(value.typeId()));
    if (isIntegerField(type))
        return integerIn(column, type, columnInteger(column, value), value);
    if (isFloatField(type)) {
        bool ok = false;
        double d = value.toDouble(&ok);
        if (!ok)
            d = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            badColumn(column, value, QStringLiteral("un número"));
        if (type == ftSingle)
            return Variant::fromSingle(static_cast<float>(d));
        if (type == ftBCD)
            return Variant::fromCurrency(d);
        return Variant(d);
    }
    if (isDateType(type))
        return Variant::fromDate(columnDate(column, type, value));
    if (type == ftBoolean) {
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toUpper();
            if (s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("1"))
                return Variant(true);
            if (s == QLatin1String("F") || s == QLatin1String("FALSE") || s == QLatin1String("0"))
                return Variant(false);
            badColumn(column, value, QStringLiteral("un valor lógico"));
        }
        return Variant(value.toBool());
    }
    if (type == ftBlob) {
        if (value.typeId() == QMetaType::QByteArray)
            return Variant::fromBlob(value.toByteArray());
        return Variant::fromBlob(value.toString().toUtf8());
    }
    QString text = value.toString();
    if (type == ftFixedChar && size > 0 && text.size() < size)
        text = text.leftJustified(size, QLatin1Char(' '));
    return Variant(text);
}

FieldType fieldTypeOf(QMetaType::Type type) {
    switch (type) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return ftInteger;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
        return ftFloat;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::QByteArray:
        return ftBlob;
    case QMetaType::QString:
        return ftString;
    default:
        return ftUnknown;
    }
}

FieldType fieldTypeOfDeclared(const QString& declared) {
    const QString t = declared.trimmed().toUpper();
    if (t.isEmpty())
        return ftUnknown;
    if (t.startsWith(QLatin1String("SMALLINT")) || t == QLatin1String("INTEGER") ||
        t == QLatin1String("INT") || t.startsWith(QLatin1String("INT4")) ||
        t.startsWith(QLatin1String("INT2")))
        return ftInteger;
    if (t.startsWith(QLatin1String("BIGINT")) || t.startsWith(QLatin1String("INT8")))
        return ftLargeint;
    if (t.startsWith(QLatin1String("DOUBLE")) || t.startsWith(QLatin1String("FLOAT")) ||
        t.startsWith(QLatin1String("REAL")) || t.startsWith(QLatin1String("NUMERIC")) ||
        t.startsWith(QLatin1String("DECIMAL")))
        return ftFloat;
    if (t == QLatin1String("DATE"))
        return ftDate;
    if (t.startsWith(QLatin1String("TIMESTAMP")) || t.startsWith(QLatin1String("DATETIME")))
        return ftDateTime;
    if (t.startsWith(QLatin1String("BLOB")) || t.startsWith(QLatin1String("BYTEA")))
        return ftBlob;
    if (t.startsWith(QLatin1String("BOOL")))
        return ftBoolean;
    return ftString;
}

} // namespace nm
