/*
 * Builds tagged values, converts them between kinds and compares them. Each constructor sets the
 * kind and fills the one store that goes with it: a member of the union for numbers, dates and
 * booleans, or else the text, the bytes or the shared array. The conversions switch on the kind
 * and read that same store back, so a change to how a kind is written has to be matched in its
 * readers. Comparison builds on the conversions, and a conversion that cannot be done ends in one
 * of the two throwing helpers at the top.
 */
#include "platform/core/Variant.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"

#include <cmath>
#include <limits>

namespace nm {

namespace {

// Being noreturn lets a switch case end in this call without a break; if it could come back, Null
// in toString would fall through to the UInt64 case.
[[noreturn]] void castError(VarType from, const char* to) {
    throw EVariantTypeCastError(
        QStringLiteral("No se puede convertir una variante de tipo (%1) al tipo (%2)")
            .arg(Variant::typeName(from), QString::fromLatin1(to)));
}

[[noreturn]] void overflow() {
    throw EVariantError(QStringLiteral("Desbordamiento en la conversión de la variante"));
}

bool isFloatKind(VarType t) {
    return t == VarType::Single || t == VarType::Double || t == VarType::Currency ||
           t == VarType::Date;
}

} // namespace

Variant Variant::null() {
    Variant v;
    v.type_ = VarType::Null;
    return v;
}

#define NM_INT_CTOR(fn, ctype, kind)                                                               \
    Variant Variant::fn(ctype value) {                                                             \
        Variant v;                                                                                 \
        v.type_ = VarType::kind;                                                                   \
        v.v_.i = value;                                                                            \
        return v;                                                                                  \
    }
NM_INT_CTOR(fromSmallInt, int16_t, SmallInt)
NM_INT_CTOR(fromShortInt, int8_t, ShortInt)
NM_INT_CTOR(fromByte, uint8_t, Byte)
NM_INT_CTOR(fromWord, uint16_t, Word)
NM_INT_CTOR(fromLongWord, uint32_t, LongWord)
NM_INT_CTOR(fromInt64, int64_t, Int64)
#undef NM_INT_CTOR

Variant Variant::fromUInt64(uint64_t value) {
    Variant v;
    v.type_ = VarType::UInt64;
    v.v_.u = value;
    return v;
}

Variant Variant::fromSingle(float value) {
    Variant v;
    v.type_ = VarType::Single;
    // The float is widened as it stands: 0.1f becomes about 0.1000000015, which sameValue finds
    // different from the Double 0.1.
    v.v_.d = value;
    return v;
}

Variant Variant::fromCurrency(double value) {
    Variant v;
    v.type_ = VarType::Currency;
    // Held in ten-thousandths, with halves rounded away from zero: 1.23456 gives 12345.6, is
    // stored as 12346 and reads back as 1.2346.
    v.v_.i = static_cast<int64_t>(std::llround(value * 10000.0));
    return v;
}

Variant Variant::fromDate(TDateTime value) {
    Variant v;
    v.type_ = VarType::Date;
    v.v_.d = value;
    return v;
}

Variant Variant::fromBlob(const QByteArray& value) {
    Variant v;
    v.type_ = VarType::Blob;
    v.blob_ = value;
    return v;
}

Variant Variant::fromArray(std::vector<Variant> items) {
    Variant v;
    v.type_ = VarType::Array;
    // Copies of the variant share this vector until the non-const at() separates them.
    v.arr_ = std::make_shared<std::vector<Variant>>(std::move(items));
    return v;
}

Variant::Variant(int32_t value) : type_(VarType::Integer) {
    v_.i = value;
}
Variant::Variant(double value) : type_(VarType::Double) {
    v_.d = value;
}
Variant::Variant(bool value) : type_(VarType::Boolean) {
    v_.b = value;
}
Variant::Variant(const QString& value) : type_(VarType::String), s_(value) {}
Variant::Variant(const char* value) : type_(VarType::String), s_(QString::fromUtf8(value)) {}

// Currency is left out although it sits in v_.i: that integer is the amount times 10000 and cannot
// be compared directly with a plain integer.
bool Variant::isIntegral() const {
    switch (type_) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
    case VarType::UInt64:
        return true;
    default:
        return false;
    }
}

bool Variant::isNumeric() const {
    return isIntegral() || isFloatKind(type_) || type_ == VarType::Boolean;
}

QString Variant::typeName(VarType type) {
    switch (type) {
    case VarType::Empty:
        return QStringLiteral("Empty");
    case VarType::Null:
        return QStringLiteral("Null");
    case VarType::SmallInt:
        return QStringLiteral("SmallInt");
    case VarType::Integer:
        return QStringLiteral("Integer");
    case VarType::ShortInt:
        return QStringLiteral("ShortInt");
    case VarType::Byte:
        return QStringLiteral("Byte");
    case VarType::Word:
        return QStringLiteral("Word");
    case VarType::LongWord:
        return QStringLiteral("LongWord");
    case VarType::Int64:
        return QStringLiteral("Int64");
    case VarType::UInt64:
        return QStringLiteral("UInt64");
    case VarType::Single:
        return QStringLiteral("Single");
    case VarType::Double:
        return QStringLiteral("Double");
    case VarType::Currency:
        return QStringLiteral("Currency");
    case VarType::Date:
        return QStringLiteral("Date");
    case VarType::Boolean:
        return QStringLiteral("Boolean");
    case VarType::String:
        return QStringLiteral("String");
    case VarType::Blob:
        return QStringLiteral("Blob");
    case VarType::Array:
        return QStringLiteral("Array");
    }
    return QStringLiteral("Unknown");
}

QString Variant::toString() const {
    switch (type_) {
    case VarType::Empty:
        return QString();
    case VarType::Null:
        castError(type_, "String");
    case VarType::UInt64:
        return QString::number(v_.u);
    case VarType::Single:
    case VarType::Double:
        return FloatToStr(v_.d);
    case VarType::Currency:
        return FloatToStr(static_cast<double>(v_.i) / 10000.0);
    case VarType::Date:
        return DateTimeToStr(v_.d);
    case VarType::Boolean:
        return v_.b ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::String:
        return s_;
    case VarType::Blob:
        // Each byte maps to one character, but toBlob encodes texts as UTF-8, so byte E9 turned
        // into text and back gives two bytes, C3 A9.
        return QString::fromLatin1(blob_);
    case VarType::Array:
        castError(type_, "String");
    default:
        return QString::number(v_.i);
    }
}

int64_t Variant::toInt64() const {
    switch (type_) {
    case VarType::Empty:
        return 0;
    case VarType::Null:
    case VarType::Array:
    case VarType::Blob:
        castError(type_, "Integer");
    case VarType::UInt64:
        // Checked before the cast, which would turn 2^63 and above into negative numbers.
        if (v_.u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            overflow();
        return static_cast<int64_t>(v_.u);
    case VarType::Single:
    case VarType::Double:
    case VarType::Date: {
        // The limit lies a little under 2^63 (about 9.223e18), so the rounded result fits. NaN
        // needs the isfinite test, because it is not greater than any limit.
        if (!std::isfinite(v_.d) || std::fabs(v_.d) > 9.2e18)
            overflow();
        return RoundHalfEven(v_.d);
    }
    case VarType::Currency:
        // Undoes the scaling before rounding: a stored 25000 is 2.5 and gives 2, while 35000 is
        // 3.5 and gives 4.
        return RoundHalfEven(static_cast<long double>(v_.i) / 10000.0L);
    case VarType::Boolean:
        return v_.b ? -1 : 0;
    case VarType::String: {
        const QString t = s_.trimmed();
        bool ok = false;
        // Whole numbers are tried first to keep all their digits: 9007199254740993 would come back
        // from a double as 9007199254740992.
        const qlonglong n = t.toLongLong(&ok);
        if (ok)
            return n;
        double d = 0;
        // Texts with decimals or an exponent are rounded like floating values; one too large for
        // the target ends in the cast error below, not in overflow().
        if (TryStrToFloat(t, d) && std::isfinite(d) && std::fabs(d) < 9.2e18)
            return RoundHalfEven(d);
        castError(type_, "Integer");
    }
    default:
        return v_.i;
    }
}

int32_t Variant::toInt() const {
    // toInt64 does the rounding and raises its own errors first, so only the narrower range is
    // left to check: 2147483648 passes there and overflows here.
    const int64_t n = toInt64();
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        overflow();
    return static_cast<int32_t>(n);
}

double Variant::toDouble() const {
    switch (type_) {
    case VarType::Empty:
        return 0.0;
    case VarType::Null:
    case VarType::Array:
    case VarType::Blob:
        castError(type_, "Double");
    case VarType::UInt64:
        return static_cast<double>(v_.u);
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
        return v_.d;
    case VarType::Currency:
        return static_cast<double>(v_.i) / 10000.0;
    case VarType::Boolean:
        return v_.b ? -1.0 : 0.0;
    case VarType::String: {
        double d = 0;
        if (TryStrToFloat(s_, d))
            return d;
        castError(type_, "Double");
    }
    default:
        return static_cast<double>(v_.i);
    }
}

TDateTime Variant::toDate() const {
    switch (type_) {
    case VarType::Empty:
        return 0.0;
    case VarType::String: {
        TDateTime d = 0;
        if (TryStrToDateTime(s_, d))
            return d;
        castError(type_, "Date");
    }
    // Booleans are refused explicitly, since the default branch would turn true into the date
    // numbered -1.
    case VarType::Boolean:
    case VarType::Null:
    case VarType::Array:
    case VarType::Blob:
        castError(type_, "Date");
    default:
        // A number is taken as the date value itself, with no change of scale.
        return toDouble();
    }
}

bool Variant::toBool() const {
    switch (type_) {
    case VarType::Empty:
        return false;
    case VarType::Boolean:
        return v_.b;
    case VarType::String: {
        const QString t = s_.trimmed();
        // The two words are tried before the number, in any letter case and with outer spaces
        // dropped; after that, \"0\" is false and \"1\" or \"-1\" is true.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (TryStrToFloat(t, d))
            return d != 0.0;
        castError(type_, "Boolean");
    }
    case VarType::Null:
    case VarType::Array:
    case VarType::Blob:
        castError(type_, "Boolean");
    default:
        return toDouble() != 0.0;
    }
}

QByteArray Variant::toBlob() const {
    switch (type_) {
    case VarType::Empty:
        return QByteArray();
    case VarType::Blob:
        return blob_;
    case VarType::String:
        return s_.toUtf8();
    // Numbers, dates and booleans have no byte form here and raise, just as Null and Array do.
    default:
        castError(type_, "Blob");
    }
}

int Variant::arrayCount() const {
    if (type_ != VarType::Array)
        throw EVariantError(QStringLiteral("La variante no es una matriz"));
    return static_cast<int>(arr_->size());
}

const std::vector<Variant>& Variant::items() const {
    if (type_ != VarType::Array)
        throw EVariantError(QStringLiteral("La variante no es una matriz"));
    return *arr_;
}

const Variant& Variant::at(int index) const {
    // items() raises when this is not an array, so the index is tested against a real list.
    const auto& list = items();
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw EVariantError(QStringLiteral("Índice de matriz de variante fuera de los límites"));
    return list[static_cast<size_t>(index)];
}

Variant& Variant::at(int index) {
    // Called only for its type check, which must come before arr_ is touched because other kinds
    // leave it null.
    items();
    if (arr_.use_count() > 1) // copy on write: arrays are values
        arr_ = std::make_shared<std::vector<Variant>>(*arr_);
    if (index < 0 || index >= static_cast<int>(arr_->size()))
        throw EVariantError(QStringLiteral("Índice de matriz de variante fuera de los límites"));
    // Use the reference before the variant is copied again: a later copy shares this vector and
    // would see writes made through it. Nested arrays stay shared after the separation above and
    // separate at their own at().
    return (*arr_)[static_cast<size_t>(index)];
}

bool Variant::sameValue(const Variant& other) const {
    // As a result equality is not reflexive: a Null differs from itself, and so does an array that
    // holds one.
    if (isEmptyOrNull() || other.isEmptyOrNull())
        return false;
    if (isString() && other.isString())
        return s_ == other.s_;
    // A blob equals only another blob, even when a text would have the same bytes; deciding it
    // here keeps blobs away from the numeric code below.
    if (type_ == VarType::Blob || other.type_ == VarType::Blob)
        return type_ == other.type_ && blob_ == other.blob_;
    if (isArray() || other.isArray()) {
        if (!isArray() || !other.isArray() || arr_->size() != other.arr_->size())
            return false;
        for (size_t i = 0; i < arr_->size(); ++i)
            if (!(*arr_)[i].sameValue((*other.arr_)[i]))
                return false;
        return true;
    }
    if (isNumeric() && other.isNumeric()) {
        // Integers and booleans are compared without passing through double, which would merge
        // neighbours above 2^53. A true equals -1, not 1.
        const bool exact = (isIntegral() || type_ == VarType::Boolean) &&
                           (other.isIntegral() || other.type_ == VarType::Boolean);
        if (exact) {
            if (type_ == VarType::UInt64 || other.type_ == VarType::UInt64) {
                // Yields the 64 bits and the sign apart, because toInt64 would raise for a UInt64
                // above the int64_t range. Int64 -1 and the largest UInt64 have equal bits, and
                // only the sign flag tells them apart.
                const auto asU = [](const Variant& v, bool& neg) -> uint64_t {
                    if (v.type_ == VarType::UInt64) {
                        neg = false;
                        return v.v_.u;
                    }
                    const int64_t n = v.toInt64();
                    neg = n < 0;
                    return static_cast<uint64_t>(n);
                };
                bool n1 = false, n2 = false;
                const uint64_t a = asU(*this, n1), b = asU(other, n2);
                return n1 == n2 && a == b;
            }
            return toInt64() == other.toInt64();
        }
        // Taken as soon as one side is a Single, Double, Currency or Date; a Currency stored as
        // 15000 equals the Double 1.5.
        return toDouble() == other.toDouble();
    }
    // A text against a number compares by the text's numeric value.
    const Variant& text = isString() ? *this : other;
    // The earlier tests have settled the other pairs, so exactly one side is a text here and the
    // order of the operands does not matter.
    const Variant& number = isString() ? other : *this;
    if (!number.isNumeric())
        return false;
    double d = 0;
    if (!TryStrToFloat(text.s_, d))
        return false;
    return d == number.toDouble();
}

QString VarToStr(const Variant& v) {
    // Tested first because toString raises for Null; an array still raises.
    if (v.isEmptyOrNull())
        return QString();
    return v.toString();
}

} // namespace nm
