#pragma once
// BSTR: the length-prefixed UTF-16 text that crosses the library's boundary. The pointer points
// at the first character; the 32-bit byte length sits just before it and a zero follows the last
// character. A null BSTR is the empty text.

#include <QString>
#include <cstdint>

namespace nm {

using BSTR = char16_t*;

BSTR SysAllocStringLen(const char16_t* text, uint32_t length); // text may be null: zeros
BSTR SysAllocString(const char16_t* text);                     // zero-terminated; null gives null
void SysFreeString(BSTR text);                                 // null is ignored
uint32_t SysStringLen(BSTR text);                              // characters; 0 for null

BSTR bstrFromQString(const QString& text);
QString bstrToQString(BSTR text);

} // namespace nm
