#pragma once
// Field and parameter kinds of client datasets, as the module's catalogue declares them.

namespace nm {

enum FieldType {
    ftUnknown,
    ftString,
    ftFixedChar, // blank-padded character column
    ftSmallint,
    ftInteger,
    ftWord,
    ftLongWord,
    ftShortInt,
    ftByte,
    ftLargeint,
    ftFloat,
    ftCurrency,
    ftSingle,
    ftDate,
    ftDateTime,
    ftBoolean,
    ftBCD,
    ftTime,
    ftBlob
};

enum ParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// The families of field kinds, as conversions and validations tell them apart.
constexpr bool isIntegerField(FieldType t) {
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLongWord || t == ftShortInt ||
           t == ftByte || t == ftLargeint;
}
constexpr bool isFloatField(FieldType t) {
    return t == ftFloat || t == ftCurrency || t == ftSingle || t == ftBCD;
}
constexpr bool isDateField(FieldType t) {
    return t == ftDate || t == ftDateTime;
}
constexpr bool isTextField(FieldType t) {
    return t == ftString || t == ftFixedChar;
}

} // namespace nm
