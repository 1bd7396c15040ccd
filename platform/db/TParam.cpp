/*
 * Works out a parameter's type anew on each call and stores nothing, so an undeclared parameter
 * can change type with its next value.
 */
#include "platform/db/TParam.h"

namespace nm {

FieldType TParam::BoundType() const {
    if (dataType_ != ftUnknown)
        return dataType_;
    switch (value_.type()) {
    case VarType::SmallInt:
        return ftSmallint;
    case VarType::Integer:
        return ftInteger;
    case VarType::ShortInt:
        return ftShortInt;
    case VarType::Byte:
        return ftByte;
    case VarType::Word:
        return ftWord;
    case VarType::LongWord:
        return ftLongWord;
    case VarType::Int64:
    case VarType::UInt64:
        return ftLargeint;
    case VarType::Single:
        return ftSingle;
    case VarType::Double:
        return ftFloat;
    case VarType::Currency:
        return ftCurrency;
    // SetAsDate and SetAsDateTime store the same kind of value, so a parameter reports ftDate only
    // when declared that way.
    case VarType::Date:
        return ftDateTime;
    case VarType::Boolean:
        return ftBoolean;
    case VarType::String:
        return ftString;
    case VarType::Blob:
        return ftBlob;
    // An undeclared parameter without a value ends here.
    default:
        return ftUnknown;
    }
}

} // namespace nm
