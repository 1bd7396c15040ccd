#pragma once
// The host runtime's reference-counted UTF-16 string as an export receives it: a pointer to the
// first character, preceded by a header of code page (16 bits), element size (16 bits), reference
// count (32 bits) and length in characters (32 bits). A null pointer is the empty string. The
// memory belongs to the host's runtime: the module only reads it.

#include <QString>
#include <cstdint>
#include <memory>

namespace nm {

// Reads the text; the length comes from the header, not from a terminating zero.
QString unicodeStringToQString(const char16_t* text);

// A string in that layout, for hosts and tests that have no such runtime. The reference count is
// -1 (a constant), so nobody frees it but this object.
class HostUnicodeString {
public:
    explicit HostUnicodeString(const QString& text);
    ~HostUnicodeString();
    HostUnicodeString(const HostUnicodeString&) = delete;
    HostUnicodeString& operator=(const HostUnicodeString&) = delete;

    const char16_t* data() const { return chars_; }

private:
    char* block_ = nullptr;
    char16_t* chars_ = nullptr;
};

} // namespace nm
