#pragma once
// The platform's variant: a value of one of the kinds below, with the conversions (raising the
// platform's conversion errors) and the equality that parameter reuse relies on.

#include "platform/core/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace nm {

enum class VarType {
    Empty,    // never assigned
    Null,     // explicitly no value
    SmallInt, // int16
    Integer,  // int32
    ShortInt, // int8
    Byte,     // uint8
    Word,     // uint16
    LongWord, // uint32
    Int64,
    UInt64,
    Single,
    Double,
    Currency, // fixed point, four decimals
    Date,     // TDateTime
    Boolean,
    String,
    Blob, // bytes (a blob field's value)
    Array // a list of variants
};

class Variant {
public:
    Variant() = default; // Empty
    static Variant null();
    static Variant fromSmallInt(int16_t v);
    static Variant fromShortInt(int8_t v);
    static Variant fromByte(uint8_t v);
    static Variant fromWord(uint16_t v);
    static Variant fromLongWord(uint32_t v);
    static Variant fromInt64(int64_t v);
    static Variant fromUInt64(uint64_t v);
    static Variant fromSingle(float v);
    static Variant fromCurrency(double v); // rounded to four decimals
    static Variant fromDate(TDateTime v);
    static Variant fromBlob(const QByteArray& v);
    static Variant fromArray(std::vector<Variant> items);

    Variant(int32_t v); // Integer
    Variant(double v);  // Double
    Variant(bool v);    // Boolean
    Variant(const QString& v);
    Variant(const char* v); // UTF-8 text

    VarType type() const { return type_; }
    bool isEmpty() const { return type_ == VarType::Empty; }
    bool isNull() const { return type_ == VarType::Null; }
    bool isEmptyOrNull() const { return isEmpty() || isNull(); }
    bool isNumeric() const; // every integer kind, Single, Double, Currency, Date, Boolean
    bool isIntegral() const;
    bool isString() const { return type_ == VarType::String; }
    bool isArray() const { return type_ == VarType::Array; }

    // Conversions. Empty converts to 0, "" or the zero date; Null raises EVariantTypeCastError;
    // a text that is not a number or date raises EVariantTypeCastError; a number out of range of
    // the target raises EVariantError (overflow).
    QString toString() const;
    int64_t toInt64() const; // floating values round half to even, as the platform does
    int32_t toInt() const;
    double toDouble() const;
    TDateTime toDate() const;
    bool toBool() const;
    QByteArray toBlob() const;

    // Array access; raises EVariantError when this is not an array or the index is out of range.
    int arrayCount() const;
    const Variant& at(int index) const;
    Variant& at(int index);
    const std::vector<Variant>& items() const;

    // Variant equality: numbers by value across kinds, texts by text, a text and a number by the
    // text's numeric value; Empty and Null never equal a value (nor each other). Never raises.
    bool sameValue(const Variant& other) const;
    bool operator==(const Variant& other) const { return sameValue(other); }

    static QString typeName(VarType type); // "SmallInt", "String", ... for messages

private:
    VarType type_ = VarType::Empty;
    union {
        int64_t i;
        uint64_t u;
        double d;
        bool b;
    } v_{};
    QString s_;
    QByteArray blob_;
    std::shared_ptr<std::vector<Variant>> arr_;
};

// The platform's VarToStr: Null and Empty give "", everything else toString().
QString VarToStr(const Variant& v);

} // namespace nm
