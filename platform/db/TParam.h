#pragma once
// One parameter of a dataset's statement: name, declared data type, parameter type and value.

#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/FieldType.h"

#include <QString>
#include <cstdint>

namespace nm {

class TParam {
public:
    TParam(const QString& name, FieldType dataType = ftUnknown, ParamType paramType = ptUnknown)
        : name_(name), dataType_(dataType), paramType_(paramType) {}

    const QString& Name() const { return name_; }
    // The declared type; setters never change it. What the server is told is BoundType().
    FieldType DataType() const { return dataType_; }
    void SetDataType(FieldType type) { dataType_ = type; }
    ParamType GetParamType() const { return paramType_; }
    void SetParamType(ParamType type) { paramType_ = type; }
    int Size() const { return size_; }
    void SetSize(int size) { size_ = size; }

    const Variant& Value() const { return value_; }
    void SetValue(const Variant& value) { value_ = value; }
    bool IsNull() const { return value_.isEmptyOrNull(); } // never assigned, or Null
    void Clear() { value_ = Variant::null(); }

    // Readers convert the value (EVariantError family when it does not convert).
    QString AsString() const { return VarToStr(value_); }
    int32_t AsInteger() const { return value_.toInt(); }
    double AsFloat() const { return value_.toDouble(); }
    TDateTime AsDateTime() const { return value_.toDate(); }

    // Setters store the value in the setter's kind.
    void SetAsString(const QString& value) { value_ = Variant(value); }
    void SetAsSmallInt(int16_t value) { value_ = Variant::fromSmallInt(value); }
    void SetAsInteger(int32_t value) { value_ = Variant(value); }
    void SetAsFloat(double value) { value_ = Variant(value); }
    void SetAsDate(TDateTime value) { value_ = Variant::fromDate(value); }
    void SetAsDateTime(TDateTime value) { value_ = Variant::fromDate(value); }
    void SetAsBoolean(bool value) { value_ = Variant(value); }
    void SetAsVariant(const Variant& value) { value_ = value; }

    // The declared type, or, when that says nothing, the kind of the value.
    FieldType BoundType() const;

private:
    QString name_;
    FieldType dataType_;
    ParamType paramType_;
    int size_ = 0;
    Variant value_;
};

} // namespace nm
