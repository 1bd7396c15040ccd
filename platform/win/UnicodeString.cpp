/*
 * Reads and builds UTF-16 strings with a 12-byte header directly before the first character. The
 * reader copies the text into a QString, so the result does not depend on the host's memory
 * afterwards.
 */
#include "platform/win/UnicodeString.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace nm {

namespace {
struct Header {
    uint16_t codePage;
    uint16_t elemSize;
    int32_t refCount;
    int32_t length;
};
// The reader steps back by this size from the characters, so padding or an added field would shift
// every value it reads.
static_assert(sizeof(Header) == 12);
constexpr uint16_t kUtf16CodePage = 1200;
} // namespace

QString unicodeStringToQString(const char16_t* text) {
    if (text == nullptr)
        return QString();
    Header header;
    std::memcpy(&header, reinterpret_cast<const char*>(text) - sizeof(Header), sizeof header);
    // A zero or negative length counts as empty, and the characters are not touched.
    if (header.length <= 0)
        return QString();
    return QString::fromUtf16(text, header.length);
}

HostUnicodeString::HostUnicodeString(const QString& text) {
    const size_t bytes = static_cast<size_t>(text.size()) * sizeof(char16_t);
    block_ = static_cast<char*>(std::malloc(sizeof(Header) + bytes + sizeof(char16_t)));
    if (block_ == nullptr)
        throw std::bad_alloc();
    // The length counts characters, not bytes: "abc" stores 3 although its text takes 6 bytes.
    const Header header{kUtf16CodePage, sizeof(char16_t), -1, static_cast<int32_t>(text.size())};
    std::memcpy(block_, &header, sizeof header);
    chars_ = reinterpret_cast<char16_t*>(block_ + sizeof(Header));
    std::memcpy(chars_, text.utf16(), bytes);
    chars_[text.size()] = u'\0';
}

HostUnicodeString::~HostUnicodeString() {
    std::free(block_);
}

} // namespace nm
