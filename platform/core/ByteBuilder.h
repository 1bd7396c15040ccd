#pragma once
// Text built into a QByteArray through a cursor in its spare room. QByteArray::append goes
// through insert() for every piece, which for the short pieces of a document's markup costs
// more than copying them. The array holds the text once the builder is gone (or after done()).

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <cstring>

namespace nm {

class ByteBuilder {
public:
    explicit ByteBuilder(QByteArray& out) : out_(out) { take(out_.size(), 256); }
    ~ByteBuilder() { done(); }
    ByteBuilder(const ByteBuilder&) = delete;
    ByteBuilder& operator=(const ByteBuilder&) = delete;

    void put(char c) {
        if (at_ == end_)
            take(size(), 1);
        *at_++ = c;
    }
    void put(const char* s, qsizetype n) { std::memcpy(room(n), s, size_t(n)); }
    template <size_t N> void put(const char (&s)[N]) { put(s, qsizetype(N - 1)); }
    void put(QByteArrayView s) { put(s.data(), s.size()); }
    // A character of the Basic Multilingual Plane from U+0080 on, not a surrogate, in UTF-8:
    // written at `at`, which moves past it; or at the end.
    static char* utf8(char* at, char16_t c) {
        if (c < 0x800) {
            *at++ = char(0xc0 | (c >> 6));
        } else {
            *at++ = char(0xe0 | (c >> 12));
            *at++ = char(0x80 | ((c >> 6) & 0x3f));
        }
        *at++ = char(0x80 | (c & 0x3f));
        return at;
    }
    void putUtf8(char16_t c) {
        char buf[3];
        put(buf, utf8(buf, c) - buf);
    }
    // `n` bytes at the end to fill.
    char* room(qsizetype n) {
        if (end_ - at_ < n)
            take(size(), n);
        char* p = at_;
        at_ += n;
        return p;
    }
    // Starts again from an empty text, in the same room.
    void clear() { at_ = out_.data(); }
    // Gives back the last `n` bytes taken.
    void unput(qsizetype n) { at_ -= n; }
    qsizetype size() const { return at_ - out_.constData(); }
    // The array ends where the text does; the builder goes on from there.
    void done() { out_.resize(size()); }

private:
    void take(qsizetype used, qsizetype more) {
        out_.resize(std::max(used + more, std::max<qsizetype>(out_.capacity(), used * 2)));
        at_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }
    QByteArray& out_;
    char* at_ = nullptr;
    char* end_ = nullptr;
};

} // namespace nm
