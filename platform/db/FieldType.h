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

} // namespace nm
