#include "platform/report/PdfDocumentSink.h"

#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/ReportFonts.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QImage>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>
#include <zlib.h>

namespace nm {

namespace {

// Finished pages that may wait for the writer: the memory of the run stays flat.
constexpr size_t kPendientes = 64;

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

// One TrueType file as the PDF embeds it: read once, then only read by every encoder.
struct Fuente {
    QByteArray bytes;
    QByteArray nombre; // PostScript name
    int unidades = 1000;
    std::vector<uint16_t> avances; // per glyph, font units
    std::vector<uint16_t> bmp;     // character -> glyph, U+0000..U+FFFF
    std::unordered_map<char32_t, uint16_t> resto;
    std::vector<char32_t> caracter; // glyph -> first character that maps to it (0: none)
    int ascenso = 0, descenso = 0, bbox[4] = {0, 0, 0, 0};
    bool italica = false;
    int objeto = 0; // the Type0 font's object; four more follow it

    explicit Fuente(const QString& archivo) {
        QFile f(archivo);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("No se pudo leer la fuente '%1'").arg(archivo));
        bytes = f.readAll();
        FT_Library lib = nullptr;
        FT_Face face = nullptr;
        if (FT_Init_FreeType(&lib) != 0 ||
            FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.constData()),
                               FT_Long(bytes.size()), 0, &face) != 0) {
            if (lib)
                FT_Done_FreeType(lib);
            throw Exception(QStringLiteral("No se pudo leer la fuente '%1'").arg(archivo));
        }
        const char* ps = FT_Get_Postscript_Name(face);
        nombre = ps ? QByteArray(ps) : QByteArray("LiberationSans");
        unidades = face->units_per_EM > 0 ? face->units_per_EM : 1000;
        avances.assign(size_t(face->num_glyphs), 0);
        for (FT_UInt g = 0; g < FT_UInt(face->num_glyphs); ++g) {
            FT_Fixed a = 0;
            if (FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &a) == 0)
                avances[g] = uint16_t(a);
        }
        bmp.assign(65536, 0);
        caracter.assign(size_t(face->num_glyphs), 0);
        FT_UInt g = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &g); g != 0; c = FT_Get_Next_Char(face, c, &g)) {
            if (c < 65536)
                bmp[c] = uint16_t(g);
            else
                resto.emplace(char32_t(c), uint16_t(g));
            if (g < caracter.size() && caracter[g] == 0)
                caracter[g] = char32_t(c);
        }
        ascenso = face->ascender;
        descenso = face->descender;
        bbox[0] = int(face->bbox.xMin);
        bbox[1] = int(face->bbox.yMin);
        bbox[2] = int(face->bbox.xMax);
        bbox[3] = int(face->bbox.yMax);
        italica = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    uint16_t glifo(char32_t c) const {
        if (c < 65536)
            return bmp[c];
        auto it = resto.find(c);
        return it == resto.end() ? 0 : it->second;
    }
    double mil(int unidadesFuente) const { return unidadesFuente * 1000.0 / unidades; }
};

struct Texto {
    float x, baseline, size;
    int fuente;          // the font's resource number
    const Fuente* datos; // never moves while the sink lives
    QRgb color;
    QString text;
};
struct Imagen {
    float x, y, w, h;
    int imagen; // index into the sink's pictures
};

// One page on its way: what the encoders need of it, then its compressed content stream.
struct Trabajo {
    int contenido = 0, pagina = 0; // object numbers
    std::vector<Texto> textos;
    std::vector<LineShape> lineas;
    std::vector<RectShape> rects;
    std::vector<Imagen> imagenes;
    std::vector<int> fuentes, figuras; // used on the page
    QByteArray recursos;               // its resource dictionary
    QByteArray flujo;
    QString fallo;
    bool listo = false;
};

} // namespace

struct PdfDocumentSink::Impl {
    QString path;
    PdfOptions options;
    int encoders = 0;
    std::unique_ptr<AtomicFile> file;
    std::FILE* out = nullptr;
    double width = 0, height = 0;

    // The calling thread's: fonts and pictures as they are met, object numbers.
    std::vector<std::unique_ptr<Fuente>> fuentes;
    QHash<QString, int> fuentePorArchivo;
    std::vector<int> fuenteDeReporte; // report font index -> fuentes, -1 not yet
    std::vector<QByteArray> figuras;  // PNG data
    std::vector<int> objetoFigura;
    std::vector<int> figuraDeReporte;
    int siguienteObjeto = 5;  // 1 catalog, 2 pages, 3 info, 4 outline
    std::vector<int> paginas; // page objects, in order
    std::vector<OutlineEntry> indice;
    size_t indiceVisto = 0;

    // Shared with the threads, under `m`.
    std::mutex m;
    std::condition_variable cambio;
    std::deque<std::shared_ptr<Trabajo>> porCodificar, enOrden;
    bool fin = false, parar = false;
    int writeErrno = 0;
    QString falloCodificacion;
    std::vector<std::thread> hilos;
    std::thread escritor;

    // The writer's (and, once it is joined, the finishing thread's).
    std::vector<uint64_t> offsets;
    uint64_t pos = 0;
    int pages = 0;

    [[noreturn]] void fail(const QString& cause) const {
        throw Exception(QStringLiteral("No se pudo escribir el archivo '%1': %2").arg(path, cause));
    }

    void write(const QByteArray& b) {
        if (writeErrno || !out)
            return;
        if (std::fwrite(b.constData(), 1, size_t(b.size()), out) != size_t(b.size()))
            writeErrno = errno ? errno : EIO;
        pos += uint64_t(b.size());
    }
    void startObject(int n) {
        if (offsets.size() <= size_t(n))
            offsets.resize(size_t(n) + 1, 0);
        offsets[size_t(n)] = pos;
        write(QByteArray::number(n) + " 0 obj\n");
    }
    void streamObject(int n, const QByteArray& dict, const QByteArray& data) {
        startObject(n);
        write("<<" + dict + " /Length " + QByteArray::number(data.size()) + ">>\nstream\n");
        write(data);
        write("\nendstream\nendobj\n");
    }
    void object(int n, const QByteArray& body) {
        startObject(n);
        write(body);
        write("\nendobj\n");
    }

    void encode(Trabajo& t) const {
        QByteArray s;
        s.reserve(16384);
        for (const RectShape& r : t.rects) {
            color(s, r.fill, " rg ");
            num(s, r.x), s += ' ', num(s, height - r.y - r.h), s += ' ';
            num(s, r.w), s += ' ', num(s, r.h), s += " re f\n";
        }
        for (const Imagen& im : t.imagenes) {
            s += "q ";
            num(s, im.w), s += " 0 0 ", num(s, im.h), s += ' ';
            num(s, im.x), s += ' ', num(s, height - im.y - im.h);
            s += " cm /Im" + QByteArray::number(im.imagen) + " Do Q\n";
        }
        if (!t.textos.empty()) {
            s += "BT\n";
            int fuente = -1;
            float size = -1;
            QRgb c = 0;
            bool conColor = false;
            for (const Texto& x : t.textos) {
                if (x.fuente != fuente || x.size != size) {
                    s += "/F" + QByteArray::number(x.fuente) + ' ';
                    num(s, x.size);
                    s += " Tf\n";
                    fuente = x.fuente;
                    size = x.size;
                }
                if (!conColor || x.color != c) {
                    color(s, x.color, " rg\n");
                    c = x.color;
                    conColor = true;
                }
                s += "1 0 0 1 ";
                num(s, x.x), s += ' ', num(s, height - x.baseline);
                s += " Tm (";
                const Fuente& f = *x.datos;
                // Two bytes a glyph in a literal string: half of what hex takes, for zlib too.
                auto byte = [&s](char b) {
                    if (b == '(' || b == ')' || b == '\\')
                        s += '\\';
                    if (b == '\r') {
                        s += "\\r";
                        return;
                    }
                    s += b;
                };
                const QString& texto = x.text;
                for (qsizetype i = 0; i < texto.size(); ++i) {
                    char32_t ch = texto[i].unicode();
                    if (QChar::isHighSurrogate(ch) && i + 1 < texto.size() &&
                        texto[i + 1].isLowSurrogate())
                        ch = QChar::surrogateToUcs4(char16_t(ch), texto[++i].unicode());
                    const uint16_t g = f.glifo(ch);
                    byte(char(g >> 8));
                    byte(char(g & 0xff));
                }
                s += ") Tj\n";
            }
            s += "ET\n";
        }
        // Lines of one width and colour as one path.
        for (size_t i = 0; i < t.lineas.size();) {
            const LineShape& l0 = t.lineas[i];
            num(s, l0.width), s += " w ";
            color(s, l0.color, " RG\n");
            size_t j = i;
            for (; j < t.lineas.size() && t.lineas[j].width == l0.width &&
                   t.lineas[j].color == l0.color;
                 ++j) {
                const LineShape& l = t.lineas[j];
                num(s, l.x1), s += ' ', num(s, height - l.y1), s += " m ";
                num(s, l.x2), s += ' ', num(s, height - l.y2), s += " l\n";
            }
            s += "S\n";
            i = j;
        }
        // Level 2: a fifth larger than level 6 for a third of its time, which is most of a page's.
        t.flujo = deflate(s, 2);
    }

    void encoderLoop() {
        for (;;) {
            std::shared_ptr<Trabajo> t;
            {
                std::unique_lock lock(m);
                cambio.wait(lock, [&] { return parar || fin || !porCodificar.empty(); });
                if (parar || porCodificar.empty())
                    return;
                t = std::move(porCodificar.front());
                porCodificar.pop_front();
            }
            try {
                encode(*t);
            } catch (const std::exception& e) {
                t->fallo = QString::fromUtf8(e.what());
            }
            const std::lock_guard lock(m);
            t->listo = true;
            cambio.notify_all();
        }
    }

    void writerLoop() {
        for (;;) {
            std::shared_ptr<Trabajo> t;
            {
                std::unique_lock lock(m);
                cambio.wait(lock, [&] {
                    return parar || (!enOrden.empty() && enOrden.front()->listo) ||
                           (fin && enOrden.empty());
                });
                if (parar || enOrden.empty())
                    return;
                t = std::move(enOrden.front());
                enOrden.pop_front();
                cambio.notify_all(); // room for another page
            }
            if (!t->fallo.isEmpty()) {
                const std::lock_guard lock(m);
                if (falloCodificacion.isEmpty())
                    falloCodificacion = t->fallo;
                continue;
            }
            streamObject(t->contenido, " /Filter /FlateDecode", t->flujo);
            QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
            num(page, width), page += ' ', num(page, height);
            page += "] /Resources " + t->recursos;
            page += " /Contents " + QByteArray::number(t->contenido) + " 0 R >>";
            object(t->pagina, page);
            ++pages;
        }
    }

    void stopThreads() noexcept {
        {
            const std::lock_guard lock(m);
            parar = true;
        }
        cambio.notify_all();
        for (std::thread& h : hilos)
            h.join();
        hilos.clear();
        if (escritor.joinable())
            escritor.join();
    }

    int fuente(const PreparedReport& report, int index) {
        if (fuenteDeReporte.size() <= size_t(index))
            fuenteDeReporte.resize(size_t(index) + 1, -1);
        int& slot = fuenteDeReporte[size_t(index)];
        if (slot < 0) {
            const QString archivo = ReportFonts::fontFile(report.fonts.at(size_t(index)));
            auto it = fuentePorArchivo.constFind(archivo);
            if (it == fuentePorArchivo.constEnd()) {
                auto f = std::make_unique<Fuente>(archivo);
                f->objeto = siguienteObjeto;
                siguienteObjeto += 5;
                fuentes.push_back(std::move(f));
                it = fuentePorArchivo.insert(archivo, int(fuentes.size()) - 1);
            }
            slot = *it;
        }
        return slot;
    }

    int figura(const PreparedReport& report, int index) {
        if (figuraDeReporte.size() <= size_t(index))
            figuraDeReporte.resize(size_t(index) + 1, -1);
        int& slot = figuraDeReporte[size_t(index)];
        if (slot < 0) {
            figuras.push_back(report.images.at(size_t(index)));
            objetoFigura.push_back(siguienteObjeto);
            siguienteObjeto += 2; // the picture and its mask
            slot = int(figuras.size()) - 1;
        }
        return slot;
    }

    void writeFonts() {
        for (const auto& fp : fuentes) {
            const Fuente& f = *fp;
            const int n = f.objeto;
            object(n, "<< /Type /Font /Subtype /Type0 /BaseFont /" + f.nombre +
                          " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(n + 1) +
                          " 0 R] /ToUnicode " + QByteArray::number(n + 4) + " 0 R >>");
            QByteArray w = "[0 [";
            for (uint16_t a : f.avances) {
                num(w, f.mil(a));
                w += ' ';
            }
            w += "]]";
            object(n + 1, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + f.nombre +
                              " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                              "/Supplement 0 >> /FontDescriptor " +
                              QByteArray::number(n + 2) + " 0 R /CIDToGIDMap /Identity /W " + w +
                              " >>");
            QByteArray d = "<< /Type /FontDescriptor /FontName /" + f.nombre + " /Flags " +
                           QByteArray(f.italica ? "96" : "32") + " /FontBBox [";
            for (int i = 0; i < 4; ++i) {
                num(d, f.mil(f.bbox[i]));
                d += i < 3 ? " " : "]";
            }
            d += " /ItalicAngle " + QByteArray(f.italica ? "-12" : "0") + " /Ascent ";
            num(d, f.mil(f.ascenso));
            d += " /Descent ";
            num(d, f.mil(f.descenso));
            d += " /CapHeight ";
            num(d, f.mil(f.ascenso));
            d += " /StemV 80 /FontFile2 " + QByteArray::number(n + 3) + " 0 R >>";
            object(n + 2, d);
            streamObject(n + 3,
                         " /Filter /FlateDecode /Length1 " + QByteArray::number(f.bytes.size()),
                         deflate(f.bytes, 6));
            QByteArray cmap =
                "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
            std::vector<std::pair<uint16_t, char32_t>> pares;
            for (size_t g = 1; g < f.caracter.size(); ++g)
                if (f.caracter[g] != 0)
                    pares.emplace_back(uint16_t(g), f.caracter[g]);
            for (size_t i = 0; i < pares.size(); i += 100) {
                const size_t n2 = std::min<size_t>(100, pares.size() - i);
                cmap += QByteArray::number(qulonglong(n2)) + " beginbfchar\n";
                for (size_t k = i; k < i + n2; ++k) {
                    const QString u = QString::fromUcs4(&pares[k].second, 1);
                    QByteArray hex =
                        "<" + QByteArray::number(pares[k].first | 0x10000, 16).mid(1).toUpper() +
                        "> <";
                    for (QChar c : u)
                        hex += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
                    cmap += hex + ">\n";
                }
                cmap += "endbfchar\n";
            }
            cmap += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
            streamObject(n + 4, " /Filter /FlateDecode", deflate(cmap, 6));
        }
    }

    void writeImages() {
        for (size_t i = 0; i < figuras.size(); ++i) {
            QImage img;
            if (!img.loadFromData(figuras[i], "PNG"))
                fail(QStringLiteral("la imagen %1 del reporte no es un PNG válido").arg(i));
            const int n = objetoFigura[i];
            const bool alfa = img.hasAlphaChannel();
            const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
            QByteArray raw;
            raw.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
            for (int y = 0; y < rgb.height(); ++y)
                raw.append(reinterpret_cast<const char*>(rgb.constScanLine(y)),
                           qsizetype(rgb.width()) * 3);
            QByteArray dict = " /Type /XObject /Subtype /Image /Width " +
                              QByteArray::number(rgb.width()) + " /Height " +
                              QByteArray::number(rgb.height()) +
                              " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode";
            if (alfa) {
                const QImage a = img.convertToFormat(QImage::Format_Alpha8);
                QByteArray mask;
                for (int y = 0; y < a.height(); ++y)
                    mask.append(reinterpret_cast<const char*>(a.constScanLine(y)), a.width());
                streamObject(n + 1,
                             " /Type /XObject /Subtype /Image /Width " +
                                 QByteArray::number(a.width()) + " /Height " +
                                 QByteArray::number(a.height()) +
                                 " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter "
                                 "/FlateDecode",
                             deflate(mask, 6));
                dict += " /SMask " + QByteArray::number(n + 1) + " 0 R";
            }
            streamObject(n, dict, deflate(raw, 6));
        }
    }

    QByteArray pdfDate() const {
        const QDateTime now = QDateTime::currentDateTime();
        const int off = now.offsetFromUtc() / 60;
        return "(D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
               (off < 0 ? "-" : "+") + QByteArray::number(std::abs(off) / 60 + 100).mid(1) + "'" +
               QByteArray::number(std::abs(off) % 60 + 100).mid(1) + "')";
    }
};

PdfDocumentSink::PdfDocumentSink(QString path, int encoders, PdfOptions options)
    : d_(std::make_unique<Impl>()) {
    d_->path = std::move(path);
    d_->options = std::move(options);
    d_->encoders =
        encoders > 0 ? encoders : std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
}

PdfDocumentSink::~PdfDocumentSink() {
    abandon();
}

int PdfDocumentSink::pagesWritten() const {
    return d_->pages;
}

void PdfDocumentSink::begin(const PreparedReport& report) {
    Impl& d = *d_;
    d.file = std::make_unique<AtomicFile>(d.path);
    d.out = std::fopen(QFile::encodeName(d.file->tempPath()).constData(), "wb");
    if (!d.out)
        d.fail(fileErrorCause(errno));
    std::setvbuf(d.out, nullptr, _IOFBF, 1 << 20);
    d.width = report.pageWidth;
    d.height = report.pageHeight;
    d.write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    for (int i = 0; i < d.encoders; ++i)
        d.hilos.emplace_back([&d] { d.encoderLoop(); });
    d.escritor = std::thread([&d] { d.writerLoop(); });
}

void PdfDocumentSink::addPage(const PreparedReport& report, const PreparedPage& p, int) {
    Impl& d = *d_;
    if (!d.out)
        throw Exception(QStringLiteral("El PDF '%1' no se empezó").arg(d.path));
    auto t = std::make_shared<Trabajo>();
    t->textos.reserve(p.texts.size());
    for (const TextRun& r : p.texts) {
        if (r.text.isEmpty())
            continue;
        const int f = d.fuente(report, r.font);
        t->textos.push_back({r.x, r.baseline, float(report.fonts[size_t(r.font)].size), f,
                             d.fuentes[size_t(f)].get(), r.color, r.text});
        if (std::find(t->fuentes.begin(), t->fuentes.end(), f) == t->fuentes.end())
            t->fuentes.push_back(f);
    }
    for (const ImageShape& im : p.images) {
        if (im.w <= 0 || im.h <= 0)
            continue;
        const int f = d.figura(report, im.image);
        t->imagenes.push_back({im.x, im.y, im.w, im.h, f});
        if (std::find(t->figuras.begin(), t->figuras.end(), f) == t->figuras.end())
            t->figuras.push_back(f);
    }
    t->lineas = p.lines;
    t->rects = p.rects;
    t->recursos = "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
    if (!t->fuentes.empty()) {
        t->recursos += " /Font <<";
        for (int f : t->fuentes)
            t->recursos += " /F" + QByteArray::number(f) + ' ' +
                           QByteArray::number(d.fuentes[size_t(f)]->objeto) + " 0 R";
        t->recursos += " >>";
    }
    if (!t->figuras.empty()) {
        t->recursos += " /XObject <<";
        for (int i : t->figuras)
            t->recursos += " /Im" + QByteArray::number(i) + ' ' +
                           QByteArray::number(d.objetoFigura[size_t(i)]) + " 0 R";
        t->recursos += " >>";
    }
    t->recursos += " >>";
    t->contenido = d.siguienteObjeto++;
    t->pagina = d.siguienteObjeto++;
    d.paginas.push_back(t->pagina);
    for (; d.indiceVisto < report.outline.size(); ++d.indiceVisto)
        d.indice.push_back(report.outline[d.indiceVisto]);

    std::unique_lock lock(d.m);
    d.cambio.wait(lock, [&] { return d.enOrden.size() < kPendientes || d.parar; });
    if (d.writeErrno)
        d.fail(fileErrorCause(d.writeErrno));
    d.enOrden.push_back(t);
    d.porCodificar.push_back(std::move(t));
    d.cambio.notify_all();
}

void PdfDocumentSink::finish(const PreparedReport& report) {
    Impl& d = *d_;
    if (!d.out)
        return;
    {
        const std::lock_guard lock(d.m);
        d.fin = true;
    }
    d.cambio.notify_all();
    for (std::thread& h : d.hilos)
        h.join();
    d.hilos.clear();
    d.escritor.join();
    if (!d.falloCodificacion.isEmpty())
        d.fail(d.falloCodificacion);
    for (; d.indiceVisto < report.outline.size(); ++d.indiceVisto)
        d.indice.push_back(report.outline[d.indiceVisto]);

    d.writeFonts();
    d.writeImages();
    QByteArray kids =
        "<< /Type /Pages /Count " + QByteArray::number(qulonglong(d.paginas.size())) + " /Kids [";
    for (int p : d.paginas)
        kids += QByteArray::number(p) + " 0 R ";
    kids += "] >>";
    d.object(2, kids);

    const QString title = d.options.title.isEmpty() ? report.name : d.options.title;
    QByteArray info =
        "<< /Producer " + utf16Hex(QStringLiteral("NmDulmo")) + " /CreationDate " + d.pdfDate();
    if (!title.isEmpty())
        info += " /Title " + utf16Hex(title);
    if (!d.options.author.isEmpty())
        info += " /Author " + utf16Hex(d.options.author);
    if (!d.options.creator.isEmpty())
        info += " /Creator " + utf16Hex(d.options.creator);
    if (!d.options.subject.isEmpty())
        info += " /Subject " + utf16Hex(d.options.subject);
    d.object(3, info + " >>");

    // The outline: one level, an entry per group, each at its place on its page.
    const int primero = d.siguienteObjeto;
    const int n = int(d.indice.size());
    int escritos = 0;
    for (int i = 0; i < n; ++i) {
        const OutlineEntry& e = d.indice[size_t(i)];
        if (e.page < 0 || size_t(e.page) >= d.paginas.size())
            continue;
        QByteArray item = "<< /Title " + utf16Hex(e.text) + " /Parent 4 0 R";
        if (i > 0)
            item += " /Prev " + QByteArray::number(primero + i - 1) + " 0 R";
        if (i + 1 < n)
            item += " /Next " + QByteArray::number(primero + i + 1) + " 0 R";
        item += " /Dest [" + QByteArray::number(d.paginas[size_t(e.page)]) + " 0 R /XYZ 0 ";
        num(item, d.height - std::max(0.f, e.y));
        item += " null] >>";
        d.object(primero + i, item);
        ++escritos;
    }
    d.siguienteObjeto += n;
    if (escritos == n && n > 0)
        d.object(4, "<< /Type /Outlines /First " + QByteArray::number(primero) + " 0 R /Last " +
                        QByteArray::number(primero + n - 1) + " 0 R /Count " +
                        QByteArray::number(n) + " >>");
    else
        d.object(4, "<< /Type /Outlines /Count 0 >>");
    d.object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R" +
                    QByteArray(n > 0 ? " /PageMode /UseOutlines" : "") + " >>");

    const uint64_t xref = d.pos;
    const int objetos = d.siguienteObjeto;
    d.offsets.resize(size_t(objetos), 0);
    QByteArray tabla = "xref\n0 " + QByteArray::number(objetos) + "\n0000000000 65535 f \n";
    for (int i = 1; i < objetos; ++i)
        tabla += QByteArray::number(qulonglong(d.offsets[size_t(i)]) + 10000000000ULL).mid(1) +
                 (d.offsets[size_t(i)] ? " 00000 n \n" : " 00000 f \n");
    d.write(tabla);
    d.write("trailer\n<< /Size " + QByteArray::number(objetos) +
            " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + QByteArray::number(qulonglong(xref)) +
            "\n%%EOF\n");
    std::FILE* out = d.out;
    d.out = nullptr;
    int err = d.writeErrno;
    if (std::fflush(out) != 0 && !err)
        err = errno;
    if (std::fclose(out) != 0 && !err)
        err = errno;
    if (err)
        d.fail(fileErrorCause(err));
    d.file->commit();
    d.file.reset();
}

void PdfDocumentSink::abandon() noexcept {
    Impl& d = *d_;
    d.stopThreads();
    if (d.out) {
        std::fclose(d.out);
        d.out = nullptr;
    }
    d.file.reset();
}

} // namespace nm
