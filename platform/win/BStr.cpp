/*
 * Allocates, measures, frees and converts strings whose pointer lies four bytes inside a malloc
 * block. SysFreeString and SysStringLen step back over those bytes, so they need the exact pointer
 * an allocation here returned, not one into the middle of the text.
 */
#include "platform/win/BStr.h"

#include <cstdlib>
#include <cstring>

namespace nm {

BSTR SysAllocStringLen(const char16_t* text, uint32_t length) {
    const size_t bytes = static_cast<size_t>(length) * sizeof(char16_t);
    // Prefix, text and terminator: three characters take 4 + 6 + 2 = 12 bytes, with 6 stored in
    // the prefix.
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(char16_t)));
    if (block == nullptr)
        return nullptr;
    const uint32_t prefix = static_cast<uint32_t>(bytes);
    std::memcpy(block, &prefix, sizeof prefix);
    auto* chars = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
    if (text != nullptr)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = u'\0';
    return chars;
}

BSTR SysAllocString(const char16_t* text) {
    if (text == nullptr)
        return nullptr;
    uint32_t length = 0;
    while (text[length] != u'\0')
        ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
    if (text != nullptr)
        std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

uint32_t SysStringLen(BSTR text) {
    if (text == nullptr)
        return 0;
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(text) - sizeof(uint32_t), sizeof bytes);
    return bytes / sizeof(char16_t);
}

// The length is passed on, so zeros inside the text survive; an empty text gives an allocated BSTR
// of length 0, not null.
BSTR bstrFromQString(const QString& text) {
    return SysAllocStringLen(reinterpret_cast<const char16_t*>(text.utf16()),
                             static_cast<uint32_t>(text.size()));
}

QString bstrToQString(BSTR text) {
    if (text == nullptr)
        return QString();
    return QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text)));
}

} // namespace nm
