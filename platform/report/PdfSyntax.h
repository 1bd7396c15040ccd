#pragma once
// Private to the PDF writer: the few pieces of PDF syntax it writes (numbers, colours, compressed
// streams, UTF-16 texts) and a TrueType file as it embeds it, whole or only the glyphs a file
// shows (widths, the Unicode map).

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace nm::pdf {

// A number with at most three decimals, no trailing zeros.
void num(QByteArray& out, double v);
// The same into `out`; returns its length.
int numText(char (&out)[32], double v);
// "r g b" and the operator.
void color(QByteArray& out, QRgb c, const char* op);
// zlib at `level`; raises nm::Exception when out of memory.
QByteArray deflate(const QByteArray& data, int level);
// <FEFF...>: a text string in UTF-16BE.
QByteArray utf16Hex(const QString& text);

struct PdfObject {
    int number = 0;
    QByteArray dict;   // the dictionary, or the whole object when not a stream
    QByteArray stream; // its data
    bool isStream = false;
};

// One TrueType file as the PDF embeds it: read once, then only read by every encoder.
struct EmbeddedFont {
    // The five objects from `object` on: Type0 font, CID font, descriptor, file, Unicode map.
    // `used`, when given, are the glyphs the document shows: the file embedded keeps only those
    // (under their own numbers), and the widths and the Unicode map list only them.
    std::vector<PdfObject> objects(int object, const std::vector<bool>* used = nullptr) const;
    // The font of `file`, read once a process and then shared by every writer; raises
    // nm::Exception.
    static std::shared_ptr<const EmbeddedFont> shared(const QString& file);
    QByteArray bytes;
    QByteArray psName; // PostScript name
    int unitsPerEm = 1000;
    std::vector<uint16_t> advances; // per glyph, font units
    std::vector<uint16_t> bmp;      // character -> glyph, U+0000..U+FFFF
    std::unordered_map<char32_t, uint16_t> astral;
    std::vector<char32_t> charOfGlyph; // glyph -> first character that maps to it (0: none)
    int ascender = 0, descender = 0, bbox[4] = {0, 0, 0, 0};
    bool italic = false;

    explicit EmbeddedFont(const QString& file); // raises nm::Exception
    ~EmbeddedFont();
    EmbeddedFont(const EmbeddedFont&) = delete;
    EmbeddedFont& operator=(const EmbeddedFont&) = delete;
    uint16_t glyph(char32_t c) const {
        if (c < 65536)
            return bmp[c];
        auto it = astral.find(c);
        return it == astral.end() ? 0 : it->second;
    }
    double perMille(int unidadesFuente) const { return unidadesFuente * 1000.0 / unitsPerEm; }
    // `f(glyph)` for each character of `text`, a surrogate pair as one character.
    template <typename F> void forEachGlyph(const QString& text, F&& f) const {
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t ch = text[i].unicode();
            if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ch = QChar::surrogateToUcs4(char16_t(ch), text[++i].unicode());
            f(glyph(ch));
        }
    }

private:
    struct Part;
    Part part(const std::vector<bool>* used) const;
    const Part& latin() const; // the printable ASCII and Latin-1 characters' glyphs, made once
    std::vector<PdfObject> objects(int object, const Part& part) const;
    mutable std::once_flag latinOnce_;
    mutable std::unique_ptr<const Part> latin_;
};

} // namespace nm::pdf
