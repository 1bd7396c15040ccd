/*
 * Writes numbers, colours and texts as PDF syntax and turns one TrueType file into the five PDF
 * objects that embed it. The constructor of EmbeddedFont reads metrics and character maps through
 * FreeType once; after that the font is only read, so writers on several threads can share it. For
 * a document, objects() picks the whole font, the shared Latin subset or a subset of its own,
 * part() builds the compressed pieces, and the private objects() wraps them in numbered
 * dictionaries. State kept between calls is the font map behind a mutex, each font's Latin part
 * behind a once flag, and the compressors of each thread.
 */
#include "platform/report/PdfSyntax.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <hb-subset.h>
#include <libdeflate.h>
#include <mutex>

namespace nm::pdf {

// The text is not null-terminated, so callers must use the length returned. Rounding comes first:
// -0.0004 gives k = 0 and prints "0", without a sign.
int numText(char (&buf)[32], double v) {
    // Three decimals: a thousandth of a point, far below what any device shows.
    const double thousandths = std::round(v * 1000.0);
    // Below this bound the cast to long long cannot overflow, and a double still holds every whole
    // number exactly.
    if (std::fabs(thousandths) < 1e15) {
        // In whole thousandths, as the fixed form below prints them.
        long long k = static_cast<long long>(thousandths);
        char* at = buf;
        if (k < 0) {
            *at++ = '-';
            k = -k;
        }
        at = std::to_chars(at, buf + sizeof buf, k / 1000).ptr;
        // Digits are written only while something is left: 1.05 is k = 1050, so fraction 50 writes
        // '0', then '5', and stops at "1.05". A whole number gets no point.
        if (int fraction = int(k % 1000)) {
            *at++ = '.';
            *at++ = char('0' + fraction / 100);
            fraction %= 100;
            if (fraction) {
                *at++ = char('0' + fraction / 10);
                if (fraction % 10)
                    *at++ = char('0' + fraction % 10);
            }
        }
        return int(at - buf);
    }
    const double r = thousandths / 1000.0;
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 3);
    if (ec != std::errc())
        end = buf;
    // The fixed form has three decimals, so this loop stops at the point at the latest and cannot
    // eat zeros of the whole part.
    while (end > buf && end[-1] == '0')
        --end;
    if (end > buf && end[-1] == '.')
        --end;
    return int(end - buf);
}

void num(QByteArray& out, double v) {
    char buf[32];
    out.append(buf, numText(buf, v));
}

// The operator follows the third number directly, so `op` must bring its own leading space.
// Channels go from 0..255 to 0..1: 128 becomes 0.502. Alpha is ignored.
void color(QByteArray& out, QRgb c, const char* op) {
    num(out, qRed(c) / 255.0);
    out += ' ';
    num(out, qGreen(c) / 255.0);
    out += ' ';
    num(out, qBlue(c) / 255.0);
    out += op;
}

QByteArray deflate(const QByteArray& data, int level) {
    // libdeflate compresses a whole buffer at once, about twice as fast as zlib at the same
    // level; each thread keeps a compressor of each level it uses.
    struct Compresor {
        libdeflate_compressor* c = nullptr;
        ~Compresor() { libdeflate_free_compressor(c); }
    };
    // A compressor holds working memory and cannot serve two threads at once, hence one set per
    // thread, freed when the thread ends. The 13 slots are levels 0 to 12; a level outside that
    // range is clamped, and a slot is filled at its first use.
    thread_local std::array<Compresor, 13> compresores;
    Compresor& k = compresores[size_t(std::clamp(level, 0, 12))];
    if (!k.c)
        k.c = libdeflate_alloc_compressor(std::clamp(level, 0, 12));
    if (!k.c)
        throw Exception(QStringLiteral("no hay memoria suficiente para comprimir el PDF"));
    // Room for the worst case, so data that does not compress still fits; the real size is cut to
    // below.
    QByteArray out(qsizetype(libdeflate_zlib_compress_bound(k.c, size_t(data.size()))),
                   Qt::Uninitialized);
    const size_t size = libdeflate_zlib_compress(k.c, data.constData(), size_t(data.size()),
                                                 out.data(), size_t(out.size()));
    if (size == 0)
        throw Exception(QStringLiteral("no hay memoria suficiente para comprimir el PDF"));
    out.truncate(qsizetype(size));
    return out;
}

QByteArray utf16Hex(const QString& text) {
    QByteArray out = "<FEFF";
    // The added 0x10000 forces five hex digits and mid(1) drops the first, which keeps leading
    // zeros: 'A' is 0x41, then 10041, then 0041. A character beyond U+FFFF comes out as its two
    // surrogates.
    for (QChar c : text)
        out += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    return out + '>';
}

EmbeddedFont::EmbeddedFont(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se pudo leer la fuente '%1'").arg(file));
    // FreeType reads the face straight from this buffer without copying it, so `bytes` must stay
    // unchanged until FT_Done_Face. It is kept afterwards for embedding.
    bytes = f.readAll();
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0 ||
        FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.constData()),
                           FT_Long(bytes.size()), 0, &face) != 0) {
        if (lib)
            FT_Done_FreeType(lib);
        throw Exception(QStringLiteral("No se pudo leer la fuente '%1'").arg(file));
    }
    const char* ps = FT_Get_Postscript_Name(face);
    psName = ps ? QByteArray(ps) : QByteArray("LiberationSans");
    // The fallback keeps perMille() from dividing by zero.
    unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    advances.assign(size_t(face->num_glyphs), 0);
    for (FT_UInt g = 0; g < FT_UInt(face->num_glyphs); ++g) {
        FT_Fixed a = 0;
        // FT_LOAD_NO_SCALE gives the advance in font units, with no size set on the face. A glyph
        // whose advance cannot be read keeps 0.
        if (FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &a) == 0)
            advances[g] = uint16_t(a);
    }
    // One entry for each 16-bit character lets glyph() index without a check; characters the font
    // lacks stay at glyph 0.
    bmp.assign(65536, 0);
    charOfGlyph.assign(size_t(face->num_glyphs), 0);
    FT_UInt g = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &g); g != 0; c = FT_Get_Next_Char(face, c, &g)) {
        if (c < 65536)
            bmp[c] = uint16_t(g);
        else
            astral.emplace(char32_t(c), uint16_t(g));
        // Characters arrive in ascending order and the first one wins: if U+0020 and U+00A0 share
        // a glyph, text copied from the PDF yields U+0020.
        if (g < charOfGlyph.size() && charOfGlyph[g] == 0)
            charOfGlyph[g] = char32_t(c);
    }
    ascender = face->ascender;
    descender = face->descender;
    bbox[0] = int(face->bbox.xMin);
    bbox[1] = int(face->bbox.yMin);
    bbox[2] = int(face->bbox.xMax);
    bbox[3] = int(face->bbox.yMax);
    italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

std::shared_ptr<const EmbeddedFont> EmbeddedFont::shared(const QString& file) {
    static std::mutex m;
    static QHash<QString, std::shared_ptr<const EmbeddedFont>> read;
    // Held while the file is read too, so two threads asking for the same font do not both load
    // it. If the constructor throws, nothing is inserted and the next call tries again.
    const std::lock_guard lock(m);
    auto it = read.constFind(file);
    if (it != read.constEnd())
        return *it;
    auto font = std::make_shared<const EmbeddedFont>(file);
    read.insert(file, font);
    return font;
}

namespace {

// The TrueType file with only the glyphs `used` (and glyph 0), each under its own number, without
// hinting or layout tables: a PDF viewer draws glyphs by number and needs neither. Empty when
// HarfBuzz cannot make it.
QByteArray subsetOf(const QByteArray& bytes, const std::vector<bool>& used) {
    // The blob only points into `bytes`, which must outlive the face made from it. The face takes
    // its own reference, so the blob can be released right after.
    hb_blob_t* blob = hb_blob_create(bytes.constData(), static_cast<unsigned>(bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    QByteArray out;
    if (hb_subset_input_t* input = hb_subset_input_create_or_fail()) {
        hb_set_t* glyphs = hb_subset_input_glyph_set(input);
        hb_set_add(glyphs, 0);
        for (size_t g = 1; g < used.size(); ++g)
            if (used[g])
                hb_set_add(glyphs, hb_codepoint_t(g));
        hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (hb_tag_t t :
             {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
              HB_TAG('k', 'e', 'r', 'n'), HB_TAG('h', 'd', 'm', 'x'), HB_TAG('V', 'D', 'M', 'X'),
              HB_TAG('L', 'T', 'S', 'H'), HB_TAG('g', 'a', 's', 'p')})
            hb_set_add(drop, t);
        // Page text, widths and the Unicode map all name glyphs by their original numbers; without
        // RETAIN_GIDS the subset would be renumbered and show the wrong ones.
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
        if (hb_face_t* subset = hb_subset_or_fail(face, input)) {
            hb_blob_t* made = hb_face_reference_blob(subset);
            unsigned length = 0;
            const char* data = hb_blob_get_data(made, &length);
            // The data belongs to `made`, so it is copied before the blob is destroyed.
            if (data != nullptr && length > 0)
                out = QByteArray(data, qsizetype(length));
            hb_blob_destroy(made);
            hb_face_destroy(subset);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(face);
    return out;
}

// Six capital letters from the glyphs kept, before the name of a font embedded in part.
QByteArray subsetTag(const std::vector<bool>& used) {
    // The hash depends only on which glyphs are kept, so equal subsets get equal tags. Its base-26
    // digits become letters, lowest first: 28 would give "CBAAAA+".
    uint32_t h = 2166136261u;
    for (size_t g = 0; g < used.size(); ++g)
        if (used[g])
            h = (h ^ uint32_t(g)) * 16777619u;
    QByteArray tag(6, 'A');
    for (char& c : tag) {
        c = char('A' + h % 26);
        h /= 26;
    }
    return tag + '+';
}

} // namespace

// What of a font goes into a file: its name, widths, font file and Unicode map, compressed.
struct EmbeddedFont::Part {
    std::vector<bool> glyphs; // those kept; empty: every glyph
    QByteArray name, widths, file, cmap;
    qsizetype fileLength = 0;
};

// If the subset cannot be made, the whole font takes its place and `used` is cleared, so that
// name, widths and map all describe the file really embedded. `glyphs` then stays empty.
EmbeddedFont::Part EmbeddedFont::part(const std::vector<bool>* used) const {
    Part p;
    QByteArray file;
    if (used != nullptr)
        file = subsetOf(bytes, *used);
    if (file.isEmpty()) {
        file = bytes;
        used = nullptr; // the whole font, as when no glyphs are given
    } else {
        p.glyphs = *used;
    }
    // Captures `used` by value, so it must come after the fallback above may have cleared it.
    auto shows = [used](size_t g) { return used == nullptr || (g < used->size() && (*used)[g]); };
    p.name = (used != nullptr ? subsetTag(*used) : QByteArray()) + psName;
    QByteArray& w = p.widths;
    w = "[";
    if (used == nullptr) {
        w += "0 [";
        for (uint16_t a : advances) {
            num(w, perMille(a));
            w += ' ';
        }
        w += "]";
    } else {
        // Runs of consecutive glyphs shown: "first [widths]".
        for (size_t g = 0; g < advances.size();) {
            if (!shows(g)) {
                ++g;
                continue;
            }
            w += QByteArray::number(qulonglong(g)) + " [";
            for (; g < advances.size() && shows(g); ++g) {
                num(w, perMille(advances[g]));
                w += ' ';
            }
            w += "] ";
        }
    }
    w += "]";
    p.fileLength = file.size();
    p.file = deflate(file, 6);
    QByteArray cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    std::vector<std::pair<uint16_t, char32_t>> pairs;
    for (size_t g = 1; g < charOfGlyph.size(); ++g)
        if (charOfGlyph[g] != 0 && shows(g))
            pairs.emplace_back(uint16_t(g), charOfGlyph[g]);
    // A bfchar block may hold at most 100 entries, so 250 pairs make blocks of 100, 100 and 50.
    for (size_t i = 0; i < pairs.size(); i += 100) {
        const size_t n2 = std::min<size_t>(100, pairs.size() - i);
        cmap += QByteArray::number(qulonglong(n2)) + " beginbfchar\n";
        for (size_t k = i; k < i + n2; ++k) {
            const QString u = QString::fromUcs4(&pairs[k].second, 1);
            QByteArray hex =
                "<" + QByteArray::number(pairs[k].first | 0x10000, 16).mid(1).toUpper() + "> <";
            // One UTF-16 unit gives four hex digits, a surrogate pair eight: U+1F600 becomes
            // D83DDE00.
            for (QChar c : u)
                hex += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
            cmap += hex + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    p.cmap = deflate(cmap, 6);
    return p;
}

const EmbeddedFont::Part& EmbeddedFont::latin() const {
    // Writers on several threads may ask at once; one builds the part and the others wait. The
    // reference returned is valid as long as the font.
    std::call_once(latinOnce_, [this] {
        std::vector<bool> glyphs(advances.size(), false);
        for (char32_t c = 0x20; c <= 0xFF; ++c)
            if (c < 0x7F || c >= 0xA0)
                if (const uint16_t g = glyph(c); g < glyphs.size())
                    glyphs[g] = true;
        latin_ = std::make_unique<const Part>(part(&glyphs));
    });
    return *latin_;
}

// Defined here because deleting `latin_` needs the complete type Part, which the header only
// declares.
EmbeddedFont::~EmbeddedFont() = default;

std::vector<PdfObject> EmbeddedFont::objects(int object, const std::vector<bool>* used) const {
    if (used == nullptr)
        return objects(object, part(nullptr));
    // Most files show only the Latin-1 letters, digits and signs: those files all embed the
    // same subset, made once a process.
    const Part& l = latin();
    // An empty list means the Latin part fell back to the whole font, so the document tries its
    // own subset. Otherwise a single shown glyph outside the Latin set is enough to need one;
    // glyph 0 is skipped, being in every subset.
    bool covered = !l.glyphs.empty();
    for (size_t g = 1; covered && g < used->size(); ++g)
        covered = !(*used)[g] || (g < l.glyphs.size() && l.glyphs[g]);
    return covered ? objects(object, l) : objects(object, part(used));
}

std::vector<PdfObject> EmbeddedFont::objects(int object, const Part& p) const {
    std::vector<PdfObject> out;
    auto add = [&out](int number, const QByteArray& body) {
        out.push_back({number, body, {}, false});
    };
    // The entries of a stream come without the enclosing << >> and without /Length, which are left
    // to whatever writes the object.
    auto addStream = [&out](int number, const QByteArray& dict, const QByteArray& data) {
        out.push_back({number, dict, data, true});
    };
    // The caller must keep five consecutive numbers free: with 10, the font is 10 and refers to 11
    // and 14, 11 refers to 12, and 12 to 13.
    const int n = object;
    add(n, "<< /Type /Font /Subtype /Type0 /BaseFont /" + p.name +
               " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(n + 1) +
               " 0 R] /ToUnicode " + QByteArray::number(n + 4) + " 0 R >>");
    // Identity-H above and the Identity map here make each two-byte code in the page text the
    // glyph number itself.
    add(n + 1, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + p.name +
                   " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                   "/Supplement 0 >> /FontDescriptor " +
                   QByteArray::number(n + 2) + " 0 R /CIDToGIDMap /Identity /W " + p.widths +
                   " >>");
    QByteArray d = "<< /Type /FontDescriptor /FontName /" + p.name + " /Flags " +
                   QByteArray(italic ? "96" : "32") + " /FontBBox [";
    for (int i = 0; i < 4; ++i) {
        num(d, perMille(bbox[i]));
        d += i < 3 ? " " : "]";
    }
    d += " /ItalicAngle " + QByteArray(italic ? "-12" : "0") + " /Ascent ";
    num(d, perMille(ascender));
    d += " /Descent ";
    num(d, perMille(descender));
    d += " /CapHeight ";
    num(d, perMille(ascender));
    d += " /StemV 80 /FontFile2 " + QByteArray::number(n + 3) + " 0 R >>";
    add(n + 2, d);
    addStream(n + 3, " /Filter /FlateDecode /Length1 " + QByteArray::number(p.fileLength), p.file);
    addStream(n + 4, " /Filter /FlateDecode", p.cmap);
    return out;
}

} // namespace nm::pdf
