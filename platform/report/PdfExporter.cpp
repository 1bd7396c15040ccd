#include "platform/report/PdfExporter.h"

#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/ReportFonts.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <mutex>
#include <unordered_set>
#include <vector>

namespace nm {
namespace {

// One cairo face per TrueType file for the whole process: split exports open thousands of files
// with the same three or four fonts.
cairo_font_face_t* fontFace(const QString& file) {
    static std::mutex mutex; // PDF files may be written on threads of their own
    std::lock_guard lock(mutex);
    static FT_Library library = nullptr;
    static QHash<QString, cairo_font_face_t*> faces;
    if (auto it = faces.constFind(file); it != faces.constEnd())
        return *it;
    if (!library && FT_Init_FreeType(&library) != 0)
        throw Exception(QStringLiteral("No se pudo iniciar la lectura de fuentes para el PDF"));
    FT_Face face = nullptr;
    if (FT_New_Face(library, QFile::encodeName(file).constData(), 0, &face) != 0)
        throw Exception(QStringLiteral("No se pudo leer la fuente '%1'").arg(file));
    cairo_font_face_t* f = cairo_ft_font_face_create_for_ft_face(face, 0);
    static const cairo_user_data_key_t key{};
    if (cairo_font_face_status(f) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(f, &key, face, [](void* p) {
            FT_Done_Face(static_cast<FT_Face>(p));
        }) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(f);
        FT_Done_Face(face);
        throw Exception(QStringLiteral("No se pudo usar la fuente '%1' en el PDF").arg(file));
    }
    faces.insert(file, f);
    return f;
}

struct PngReader {
    const QByteArray& data;
    qsizetype pos = 0;
};

cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (r->pos + qsizetype(length) > r->data.size())
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data.constData() + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

// A picture without transparency as an RGB surface: cairo then need not look at its alpha
// channel again on every page that shows it.
cairo_surface_t* opaqueCopy(cairo_surface_t* s) {
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32)
        return s;
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x)
            if ((row[x] >> 24) != 0xff)
                return s;
    }
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    if (cairo_surface_status(rgb) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(rgb);
        return s;
    }
    cairo_surface_destroy(s);
    return rgb;
}

double channel(QRgb c, int shift) {
    return double((c >> shift) & 0xff) / 255.0;
}

// Joins, in place, the horizontal and vertical lines that lie on one line and meet or overlap
// (touching within a hundredth of a point), and drops the repeated ones. Slanted lines are kept
// as they are. The order of what is left does not matter: it is all one stroke of one colour.
void joinLines(std::vector<LineShape>& lines) {
    struct Span {
        int axis; // 0 horizontal, 1 vertical
        float at, from, to;
    };
    const auto straight = [](const LineShape& l) { return l.y1 == l.y2 || l.x1 == l.x2; };
    if (std::count_if(lines.begin(), lines.end(), straight) < 2)
        return;
    const LineShape style = lines.front();
    std::vector<Span> spans;
    spans.reserve(lines.size());
    size_t kept = 0;
    for (const LineShape& l : lines) {
        if (l.y1 == l.y2)
            spans.push_back({0, l.y1, std::min(l.x1, l.x2), std::max(l.x1, l.x2)});
        else if (l.x1 == l.x2)
            spans.push_back({1, l.x1, std::min(l.y1, l.y2), std::max(l.y1, l.y2)});
        else
            lines[kept++] = l;
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.axis != b.axis ? a.axis < b.axis : a.at != b.at ? a.at < b.at : a.from < b.from;
    });
    lines.resize(kept);
    auto add = [&](const Span& s) {
        LineShape l = style;
        if (s.axis == 0) {
            l.x1 = s.from, l.x2 = s.to, l.y1 = l.y2 = s.at;
        } else {
            l.y1 = s.from, l.y2 = s.to, l.x1 = l.x2 = s.at;
        }
        lines.push_back(l);
    };
    constexpr float touch = 0.01f;
    Span cur = spans.front();
    for (size_t i = 1; i < spans.size(); ++i) {
        const Span& s = spans[i];
        if (s.axis == cur.axis && s.at == cur.at && s.from <= cur.to + touch) {
            cur.to = std::max(cur.to, s.to);
            continue;
        }
        add(cur);
        cur = s;
    }
    add(cur);
}

} // namespace

struct PdfSink::Impl {
    QString path;
    PdfOptions options;
    std::unique_ptr<AtomicFile> file;
    std::FILE* out = nullptr;
    int writeErrno = 0;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    cairo_font_options_t* fontOptions = nullptr;
    std::vector<cairo_scaled_font_t*> fonts, aheadFonts;
    cairo_font_options_t* aheadOptions = nullptr;
    std::vector<cairo_surface_t*> images;
    // Glyphs of a text in a font, placed from the origin: labels and figures come back on
    // every page, and turning them into glyphs again is a tenth of a page's cost.
    struct Shaped {
        QByteArray utf8;
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        cairo_text_cluster_flags_t flags = cairo_text_cluster_flags_t(0);
        bool ok = false;
    };
    struct ShapeKey {
        int font;
        QString text;
        size_t hash;
        bool operator==(const ShapeKey& o) const { return font == o.font && text == o.text; }
    };
    friend size_t qHash(const ShapeKey& k, size_t) { return k.hash; }
    QHash<ShapeKey, Shaped> shaped;
    std::unordered_set<size_t> seen; // texts shaped once, by their key's hash
    Shaped once;
    std::vector<LineShape> run; // a page's lines of one width and colour, being joined
    size_t nextOutline = 0;
    int pages = 0;
    bool begun = false;

    ~Impl() { release(); }

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* d = static_cast<Impl*>(closure);
        if (!d->out || d->writeErrno)
            return CAIRO_STATUS_WRITE_ERROR;
        if (std::fwrite(data, 1, length, d->out) != length) {
            d->writeErrno = errno ? errno : EIO;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }

    [[noreturn]] void fail(const QString& cause) const {
        throw Exception(QStringLiteral("No se pudo escribir el archivo '%1': %2").arg(path, cause));
    }

    void check() const {
        cairo_status_t s = cr ? cairo_status(cr) : CAIRO_STATUS_SUCCESS;
        if (s == CAIRO_STATUS_SUCCESS && surface)
            s = cairo_surface_status(surface);
        if (writeErrno)
            fail(fileErrorCause(writeErrno));
        if (s == CAIRO_STATUS_NO_MEMORY)
            fail(QStringLiteral("no hay memoria suficiente"));
        if (s != CAIRO_STATUS_SUCCESS)
            fail(QStringLiteral("error interno del generador de PDF (%1)")
                     .arg(QString::fromUtf8(cairo_status_to_string(s))));
    }

    // A text seen for the first time is shaped without being kept: most names and figures are
    // printed once, and keeping them would only churn the cache.
    const Shaped& shape(int fontIndex, cairo_scaled_font_t* font, const QString& text) {
        const ShapeKey key{fontIndex, text, qHash(text, size_t(fontIndex) * 0x9e3779b97f4a7c15u)};
        if (auto it = shaped.constFind(key); it != shaped.constEnd())
            return *it;
        if (seen.size() >= 65536)
            seen.clear();
        if (seen.insert(key.hash).second) {
            shapeInto(once, font, text);
            return once;
        }
        if (shaped.size() >= 8192)
            shaped.clear();
        Shaped sh;
        shapeInto(sh, font, text);
        return *shaped.emplace(key, std::move(sh));
    }

    static void shapeInto(Shaped& sh, cairo_scaled_font_t* font, const QString& text) {
        sh.utf8 = text.toUtf8();
        cairo_glyph_t* g = nullptr;
        cairo_text_cluster_t* c = nullptr;
        int ng = 0, nc = 0;
        sh.flags = cairo_text_cluster_flags_t(0);
        sh.ok =
            cairo_scaled_font_text_to_glyphs(font, 0, 0, sh.utf8.constData(), int(sh.utf8.size()),
                                             &g, &ng, &c, &nc, &sh.flags) == CAIRO_STATUS_SUCCESS;
        sh.glyphs.clear();
        sh.clusters.clear();
        if (sh.ok) {
            sh.glyphs.assign(g, g + ng);
            sh.clusters.assign(c, c + nc);
        }
        cairo_glyph_free(g);
        cairo_text_cluster_free(c);
    }

    // The fonts of workAhead(), which may run on another thread than the drawing: cairo hands
    // out the same fonts to both.
    cairo_scaled_font_t* aheadFont(const PreparedReport& report, int index) {
        if (!aheadOptions) {
            aheadOptions = cairo_font_options_create();
            cairo_font_options_set_hint_style(aheadOptions, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_hint_metrics(aheadOptions, CAIRO_HINT_METRICS_OFF);
        }
        return scaledFont(report, index, aheadFonts, aheadOptions);
    }
    cairo_scaled_font_t* font(const PreparedReport& report, int index) {
        return scaledFont(report, index, fonts, fontOptions);
    }

    cairo_scaled_font_t* scaledFont(const PreparedReport& report, int index,
                                    std::vector<cairo_scaled_font_t*>& fonts,
                                    const cairo_font_options_t* fontOptions) {
        if (size_t(index) >= fonts.size())
            fonts.resize(report.fonts.size(), nullptr);
        if (!fonts[index]) {
            const PreparedFont& pf = report.fonts[index];
            cairo_matrix_t size, identity;
            cairo_matrix_init_scale(&size, pf.size, pf.size);
            cairo_matrix_init_identity(&identity);
            fonts[index] = cairo_scaled_font_create(fontFace(ReportFonts::fontFile(pf)), &size,
                                                    &identity, fontOptions);
            if (cairo_scaled_font_status(fonts[index]) != CAIRO_STATUS_SUCCESS)
                fail(QStringLiteral("no se pudo usar la fuente %1").arg(pf.family));
        }
        return fonts[index];
    }

    cairo_surface_t* image(const PreparedReport& report, int index) {
        if (size_t(index) >= images.size())
            images.resize(report.images.size(), nullptr);
        if (!images[index]) {
            PngReader reader{report.images[index]};
            cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPng, &reader);
            images[index] = s;
            if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
                fail(QStringLiteral("la imagen %1 del reporte no es un PNG válido").arg(index));
            images[index] = s = opaqueCopy(s);
            // The same picture on every page is written to the file once.
            const QByteArray id = "nmreport-image-" + QByteArray::number(index);
            char* copy = static_cast<char*>(std::malloc(size_t(id.size())));
            std::memcpy(copy, id.constData(), size_t(id.size()));
            cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_UNIQUE_ID,
                                        reinterpret_cast<unsigned char*>(copy),
                                        (unsigned long)id.size(), std::free, copy);
        }
        return images[index];
    }

    template <typename T>
    static void destroyAll(std::vector<T*>& objects, void (*destroy)(T*)) noexcept {
        for (T* o : objects)
            if (o)
                destroy(o);
        objects.clear();
    }

    void release() noexcept {
        if (cr)
            cairo_destroy(cr);
        cr = nullptr;
        destroyAll(fonts, cairo_scaled_font_destroy);
        destroyAll(aheadFonts, cairo_scaled_font_destroy);
        if (aheadOptions)
            cairo_font_options_destroy(aheadOptions);
        aheadOptions = nullptr;
        shaped.clear();
        seen.clear();
        destroyAll(images, cairo_surface_destroy);
        if (surface)
            cairo_surface_destroy(surface);
        surface = nullptr;
        if (fontOptions)
            cairo_font_options_destroy(fontOptions);
        fontOptions = nullptr;
        if (out)
            std::fclose(out);
        out = nullptr;
    }
};

PdfSink::PdfSink(QString path, PdfOptions options) : d_(std::make_unique<Impl>()) {
    d_->path = std::move(path);
    d_->options = std::move(options);
}

PdfSink::~PdfSink() {
    abandon();
}

int PdfSink::pagesWritten() const {
    return d_->pages;
}

void PdfSink::begin(const PreparedReport& report) {
    Impl& d = *d_;
    d.file = std::make_unique<AtomicFile>(d.path);
    d.out = openWritten(*d.file);
    d.surface =
        cairo_pdf_surface_create_for_stream(Impl::write, &d, report.pageWidth, report.pageHeight);
    d.cr = cairo_create(d.surface);
    d.check();
    // Runs were placed from the fonts' design advances: no hinting may move a glyph.
    d.fontOptions = cairo_font_options_create();
    cairo_font_options_set_hint_style(d.fontOptions, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(d.fontOptions, CAIRO_HINT_METRICS_OFF);
    const QString title = d.options.title.isEmpty() ? report.name : d.options.title;
    auto meta = [&](cairo_pdf_metadata_t key, const QString& value) {
        if (!value.isEmpty())
            cairo_pdf_surface_set_metadata(d.surface, key, value.toUtf8().constData());
    };
    meta(CAIRO_PDF_METADATA_TITLE, title);
    meta(CAIRO_PDF_METADATA_AUTHOR, d.options.author);
    meta(CAIRO_PDF_METADATA_CREATOR, d.options.creator);
    meta(CAIRO_PDF_METADATA_SUBJECT, d.options.subject);
    // cairo takes ISO 8601 with the offset: 2026-12-24T09:30:00-05:00.
    const QDateTime now = QDateTime::currentDateTime();
    const int off = now.offsetFromUtc() / 60;
    meta(CAIRO_PDF_METADATA_CREATE_DATE, now.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
                                             QStringLiteral("%1%2:%3")
                                                 .arg(QLatin1Char(off < 0 ? '-' : '+'))
                                                 .arg(std::abs(off) / 60, 2, 10, QLatin1Char('0'))
                                                 .arg(std::abs(off) % 60, 2, 10, QLatin1Char('0')));
    // Outline entries of pages before this file's first belong to other files.
    d.nextOutline =
        size_t(std::lower_bound(report.outline.begin(), report.outline.end(), d.options.firstPage,
                                [](const OutlineEntry& e, int page) { return e.page < page; }) -
               report.outline.begin());
    d.begun = true;
    d.check();
}

namespace {

// A page's texts as cairo takes them: runs of one font and colour, each glyph at the place
// cairo_show_text would give it and with the text it stands for.
struct PageText {
    struct Run {
        int font = 0;
        QRgb color = 0;
        size_t glyphs = 0, clusters = 0; // counts, taken in turn from the arrays below
        qsizetype utf8 = 0;
        cairo_text_cluster_flags_t flags = cairo_text_cluster_flags_t(0);
        bool shaped = true; // else drawn as text from (x, y)
        double x = 0, y = 0;
    };
    std::vector<Run> runs;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    QByteArray utf8;
};

} // namespace

std::shared_ptr<const void> PdfSink::workAhead(const PreparedReport& report,
                                               const PreparedPage& p) {
    Impl& d = *d_;
    auto text = std::make_shared<PageText>();
    PageText& out = *text;
    PageText::Run* open = nullptr; // the run texts of the same font and colour join
    for (const TextRun& t : p.texts) {
        if (t.text.isEmpty())
            continue;
        const auto& sh = d.shape(t.font, d.aheadFont(report, t.font), t.text);
        const bool alone = !sh.ok || sh.flags != 0; // a backward run keeps an operation of its own
        if (alone || !open || open->font != t.font || open->color != t.color) {
            out.runs.push_back({t.font, t.color, 0, 0, 0, sh.flags, sh.ok, t.x, t.baseline});
            open = alone ? nullptr : &out.runs.back();
        }
        PageText::Run& run = out.runs.back();
        out.utf8 += sh.utf8;
        run.utf8 += sh.utf8.size();
        if (!sh.ok)
            continue;
        const size_t first = out.glyphs.size();
        out.glyphs.insert(out.glyphs.end(), sh.glyphs.begin(), sh.glyphs.end());
        for (size_t i = first; i < out.glyphs.size(); ++i) {
            out.glyphs[i].x += t.x;
            out.glyphs[i].y += t.baseline;
        }
        out.clusters.insert(out.clusters.end(), sh.clusters.begin(), sh.clusters.end());
        run.glyphs += sh.glyphs.size();
        run.clusters += sh.clusters.size();
    }
    return text;
}

void PdfSink::addPage(const PreparedReport& report, const PreparedPage& p, int index) {
    addWorkedPage(report, p, index, workAhead(report, p));
}

void PdfSink::addWorkedPage(const PreparedReport& report, const PreparedPage& p, int index,
                            std::shared_ptr<const void> ahead) {
    Impl& d = *d_;
    cairo_t* cr = d.cr;
    QRgb source = 0;
    bool sourceSet = false;
    auto setSource = [&](QRgb c) {
        if (!sourceSet || c != source) {
            cairo_set_source_rgb(cr, channel(c, 16), channel(c, 8), channel(c, 0));
            source = c;
            sourceSet = true;
        }
    };
    for (const RectShape& r : p.rects) {
        setSource(r.fill);
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        cairo_fill(cr);
    }
    for (const ImageShape& im : p.images) {
        cairo_surface_t* s = d.image(report, im.image);
        const int iw = cairo_image_surface_get_width(s), ih = cairo_image_surface_get_height(s);
        if (iw <= 0 || ih <= 0 || im.w <= 0 || im.h <= 0)
            continue;
        cairo_save(cr);
        cairo_translate(cr, im.x, im.y);
        cairo_scale(cr, im.w / iw, im.h / ih);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        sourceSet = false;
    }
    if (!ahead)
        ahead = workAhead(report, p);
    const auto& text = *static_cast<const PageText*>(ahead.get());
    int current = -1;
    const cairo_glyph_t* g = text.glyphs.data();
    const cairo_text_cluster_t* c = text.clusters.data();
    const char* u = text.utf8.constData();
    for (const PageText::Run& run : text.runs) {
        if (run.font != current) {
            cairo_set_scaled_font(cr, d.font(report, run.font));
            current = run.font;
        }
        setSource(run.color);
        if (run.shaped) {
            cairo_show_text_glyphs(cr, u, int(run.utf8), g, int(run.glyphs), c, int(run.clusters),
                                   run.flags);
        } else {
            const QByteArray one(u, run.utf8);
            cairo_move_to(cr, run.x, run.y);
            cairo_show_text(cr, one.constData()); // leaves its failure to the surface's check
        }
        g += run.glyphs;
        c += run.clusters;
        u += run.utf8;
    }
    // Lines of one width and colour go as one path: one drawing operation instead of one each,
    // which is most of what cairo spends on a page. Within such a run, the frames of cells side
    // by side meet or overlap on a common line: each line is drawn once, joined to its
    // neighbours, which looks the same with butt ends and leaves cairo fewer numbers to write.
    auto strokeRun = [&] {
        std::vector<LineShape>& run = d.run;
        if (run.empty())
            return;
        joinLines(run);
        for (const LineShape& l : run) {
            cairo_move_to(cr, l.x1, l.y1);
            cairo_line_to(cr, l.x2, l.y2);
        }
        cairo_stroke(cr);
        run.clear();
    };
    double width = -1;
    for (const LineShape& l : p.lines) {
        if (l.width != width || !sourceSet || l.color != source) {
            strokeRun();
            cairo_set_line_width(cr, l.width);
            width = l.width;
            setSource(l.color);
        }
        d.run.push_back(l);
    }
    strokeRun();
    cairo_show_page(cr);
    ++d.pages;
    while (d.nextOutline < report.outline.size() && report.outline[d.nextOutline].page <= index) {
        const OutlineEntry& e = report.outline[d.nextOutline++];
        const QByteArray link =
            "page=" + QByteArray::number(std::max(0, e.page - d.options.firstPage) + 1) +
            " pos=[0 " + QByteArray::number(std::max(0.f, e.y), 'f', 2) + "]";
        cairo_pdf_surface_add_outline(d.surface, CAIRO_PDF_OUTLINE_ROOT,
                                      e.text.toUtf8().constData(), link.constData(),
                                      cairo_pdf_outline_flags_t(0));
    }
    d.check();
}

void PdfSink::finish(const PreparedReport&) {
    Impl& d = *d_;
    if (!d.begun)
        return;
    cairo_destroy(d.cr);
    d.cr = nullptr;
    cairo_surface_finish(d.surface);
    d.check();
    cairo_surface_destroy(d.surface);
    d.surface = nullptr;
    if (const int err = closeWritten(d.out))
        d.fail(fileErrorCause(err));
    d.file->commit();
    d.file.reset();
    d.begun = false;
}

void PdfSink::abandon() noexcept {
    Impl& d = *d_;
    // Closing the file first keeps cairo from writing the rest of the document on its way out.
    if (d.out) {
        std::fclose(d.out);
        d.out = nullptr;
    }
    d.release();
    d.file.reset();
    d.begun = false;
}

void PdfExporter::exportTo(const PreparedReport& report, const QString& path,
                           const PdfOptions& options, const ExportProgress& progress) {
    PdfSink sink(path, options);
    writeKeptPages(sink, report, progress);
}

} // namespace nm
