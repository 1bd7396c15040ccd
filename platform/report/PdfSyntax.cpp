#include "platform/report/PdfSyntax.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <charconv>
#include <cmath>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <zlib.h>

namespace nm::pdf {

void num(QByteArray& out, double v) {
    char buf[32];
    // Three decimals: a thousandth of a point, far below what any device shows.
    const double r = std::round(v * 1000.0) / 1000.0;
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, r == 0 ? 0.0 : r, std::chars_format::fixed, 3);
    if (ec != std::errc())
        end = buf;
    while (end > buf && end[-1] == '0')
        --end;
    if (end > buf && end[-1] == '.')
        --end;
    out.append(buf, end - buf);
}

void color(QByteArray& out, QRgb c, const char* op) {
    num(out, qRed(c) / 255.0);
    out += ' ';
    num(out, qGreen(c) / 255.0);
    out += ' ';
    num(out, qBlue(c) / 255.0);
    out += op;
}

QByteArray deflate(const QByteArray& data, int level) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                  level) != Z_OK)
        throw Exception(QStringLiteral("no hay memoria suficiente para comprimir el PDF"));
    out.truncate(qsizetype(size));
    return out;
}

QByteArray utf16Hex(const QString& text) {
    QByteArray out = "<FEFF";
    for (QChar c : text)
        out += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    return out + '>';
}

EmbeddedFont::EmbeddedFont(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se pudo leer la font '%1'").arg(file));
    bytes = f.readAll();
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0 ||
        FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.constData()),
                           FT_Long(bytes.size()), 0, &face) != 0) {
        if (lib)
            FT_Done_FreeType(lib);
        throw Exception(QStringLiteral("No se pudo leer la font '%1'").arg(file));
    }
    const char* ps = FT_Get_Postscript_Name(face);
    psName = ps ? QByteArray(ps) : QByteArray("LiberationSans");
    unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    advances.assign(size_t(face->num_glyphs), 0);
    for (FT_UInt g = 0; g < FT_UInt(face->num_glyphs); ++g) {
        FT_Fixed a = 0;
        if (FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &a) == 0)
            advances[g] = uint16_t(a);
    }
    bmp.assign(65536, 0);
    charOfGlyph.assign(size_t(face->num_glyphs), 0);
    FT_UInt g = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &g); g != 0; c = FT_Get_Next_Char(face, c, &g)) {
        if (c < 65536)
            bmp[c] = uint16_t(g);
        else
            astral.emplace(char32_t(c), uint16_t(g));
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

std::vector<PdfObject> EmbeddedFont::objects() const {
    std::vector<PdfObject> out;
    auto add = [&out](int number, const QByteArray& body) {
        out.push_back({number, body, {}, false});
    };
    auto addStream = [&out](int number, const QByteArray& dict, const QByteArray& data) {
        out.push_back({number, dict, data, true});
    };
    const int n = object;
    add(n, "<< /Type /Font /Subtype /Type0 /BaseFont /" + psName +
               " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(n + 1) +
               " 0 R] /ToUnicode " + QByteArray::number(n + 4) + " 0 R >>");
    QByteArray w = "[0 [";
    for (uint16_t a : advances) {
        num(w, perMille(a));
        w += ' ';
    }
    w += "]]";
    add(n + 1, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + psName +
                   " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                   "/Supplement 0 >> /FontDescriptor " +
                   QByteArray::number(n + 2) + " 0 R /CIDToGIDMap /Identity /W " + w + " >>");
    QByteArray d = "<< /Type /FontDescriptor /FontName /" + psName + " /Flags " +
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
    addStream(n + 3, " /Filter /FlateDecode /Length1 " + QByteArray::number(bytes.size()),
              deflate(bytes, 6));
    QByteArray cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    std::vector<std::pair<uint16_t, char32_t>> pairs;
    for (size_t g = 1; g < charOfGlyph.size(); ++g)
        if (charOfGlyph[g] != 0)
            pairs.emplace_back(uint16_t(g), charOfGlyph[g]);
    for (size_t i = 0; i < pairs.size(); i += 100) {
        const size_t n2 = std::min<size_t>(100, pairs.size() - i);
        cmap += QByteArray::number(qulonglong(n2)) + " beginbfchar\n";
        for (size_t k = i; k < i + n2; ++k) {
            const QString u = QString::fromUcs4(&pairs[k].second, 1);
            QByteArray hex =
                "<" + QByteArray::number(pairs[k].first | 0x10000, 16).mid(1).toUpper() + "> <";
            for (QChar c : u)
                hex += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
            cmap += hex + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    addStream(n + 4, " /Filter /FlateDecode", deflate(cmap, 6));
    return out;
}

} // namespace nm::pdf
