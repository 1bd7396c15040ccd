/*
 * Writes a report as a PDF while its pages arrive. addPage() copies what a page needs into a
 * PageJob and gives it object numbers on the caller's thread; encoder threads build and compress
 * the content streams, and one writer thread puts them in the file in page order. With no
 * encoders, the caller's thread does all of it. finish() joins the threads, then writes fonts,
 * pictures, page tree, outline and cross-reference table, and commits the file. The queues and
 * stop flags are shared under one mutex, while the file offsets belong to the writer until it is
 * joined.
 */
#include "platform/report/PdfDocumentSink.h"

#include "platform/report/PdfSyntax.h"

#include "platform/core/ByteBuilder.h"
#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/ReportFonts.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace nm {

namespace {

using namespace pdf;

// Finished pages that may wait for the writer: the memory of the run stays flat.
constexpr size_t kPending = 16;

struct TextJob {
    float x, baseline, size;
    int font;                 // the font's resource number
    const EmbeddedFont* data; // never moves while the sink lives
    QRgb color;
    QString text;
};
struct ImageJob {
    float x, y, w, h;
    int image; // index into the sink's pictures
};

// One page on its way: what the encoders need of it, then its compressed content stream.
struct PageJob {
    int contentsObject = 0, pageObject = 0; // object numbers
    std::vector<TextJob> texts;
    std::vector<LineShape> lines;
    std::vector<RectShape> rects;
    std::vector<ImageJob> images;
    std::vector<int> fonts, pictures; // used on the page
    QByteArray resources;             // its resource dictionary
    QByteArray stream;
    // Set by an encoder before `done`; the writer then leaves the page out and finish() raises the
    // text.
    QString failure;
    bool done = false;
};

// A picture as the PDF holds it: its pixels and its transparency, compressed.
struct EncodedImage {
    int width = 0, height = 0;
    QByteArray rgb, mask; // the mask is empty for an opaque picture
};

// The PNG `png` encoded, once a process: the same logo goes into every file of a split export.
// Null for data that is not a PNG.
std::shared_ptr<const EncodedImage> encodedImage(const QByteArray& png) {
    static std::mutex m;
    static QHash<QByteArray, std::shared_ptr<const EncodedImage>> made;
    {
        const std::lock_guard lock(m);
        auto it = made.constFind(png);
        if (it != made.constEnd())
            return *it;
    }
    // The lock is not held while decoding, so two threads may encode the same picture at once; the
    // later insert just replaces an equal result.
    QImage img;
    if (!img.loadFromData(png, "PNG"))
        return nullptr;
    auto e = std::make_shared<EncodedImage>();
    const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
    e->width = rgb.width();
    e->height = rgb.height();
    QByteArray raw;
    raw.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        raw.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    e->rgb = deflate(raw, 6);
    if (img.hasAlphaChannel()) {
        const QImage a = img.convertToFormat(QImage::Format_Alpha8);
        QByteArray mask;
        for (int y = 0; y < a.height(); ++y)
            mask.append(reinterpret_cast<const char*>(a.constScanLine(y)), a.width());
        e->mask = deflate(mask, 6);
    }
    const std::lock_guard lock(m);
    // Clearing the table takes nothing from a caller still using a picture, since each holds a
    // shared pointer.
    if (made.size() >= 16) // a report has a few pictures; a long-lived process sees a few reports
        made.clear();
    made.insert(png, e);
    return e;
}

} // namespace

struct PdfDocumentSink::Impl {
    QString path;
    PdfOptions options;
    // 0 means no threads at all: pages are encoded and written inside addPage().
    int encoders = 0;
    std::unique_ptr<AtomicFile> file;
    std::FILE* out = nullptr;
    double width = 0, height = 0;

    // The calling thread's: fonts and pictures as they are met, object numbers.
    std::vector<std::shared_ptr<const EmbeddedFont>> fonts;
    std::vector<int> fontObject;               // each font's Type0 object; four more follow it
    std::vector<std::vector<bool>> glyphsUsed; // each font's, when the fonts go in part
    QHash<QString, int> fontByFile;
    std::vector<int> fontOfReport;    // report font index -> fonts, -1 not yet
    std::vector<QByteArray> pictures; // PNG data
    std::vector<int> pictureObject;
    std::vector<int> pictureOfReport;
    int nextObject = 5;           // 1 catalog, 2 pages, 3 info, 4 outline
    std::vector<int> pageObjects; // page objects, in order
    // This file's outline entries: the report's from outlineFirst up to outlineSeen.
    size_t outlineFirst = 0, outlineSeen = 0;

    // Shared with the threads, under `m`.
    std::mutex m;
    // Each waits on its own: the encoders for a page, the writer for the next page in order,
    // the producer for room; a page wakes one thread, not all of them.
    std::condition_variable work, ready, room;
    // A page is put in both queues: it leaves toEncode when an encoder takes it and inOrder when
    // the writer does, so the length of inOrder is what limits the producer.
    std::deque<std::shared_ptr<PageJob>> toEncode, inOrder;
    bool finishing = false, stopping = false;
    std::atomic<int> writeErrno = 0; // set by the writer, read by the producer
    QString encodeFailure;
    std::vector<std::thread> encoderThreads;
    std::thread writer;

    // The writer's (and, once it is joined, the finishing thread's).
    std::vector<uint64_t> offsets;
    uint64_t pos = 0;
    int pages = 0;

    [[noreturn]] void fail(const QString& cause) const {
        throw Exception(QStringLiteral("No se pudo escribir el archivo '%1': %2").arg(path, cause));
    }

    // After the first failure the later writes do nothing, which lets the writer go on emptying
    // its queue; addPage() or finish() raises the stored error. EIO stands in when the library
    // reports a short write without setting errno.
    void write(const QByteArray& b) {
        if (writeErrno || !out)
            return;
        if (std::fwrite(b.constData(), 1, size_t(b.size()), out) != size_t(b.size()))
            writeErrno = errno ? errno : EIO;
        pos += uint64_t(b.size());
    }
    // The offset must be noted before the first byte of the object goes out. Objects may be
    // started in any order of number.
    void startObject(int n) {
        if (offsets.size() <= size_t(n))
            offsets.resize(size_t(n) + 1, 0);
        offsets[size_t(n)] = pos;
        write(QByteArray::number(n) + " 0 obj\n");
    }
    void streamObject(int n, const QByteArray& dict, const QByteArray& data) {
        startObject(n);
        // The length counts the data alone, not the line break before endstream.
        write("<<" + dict + " /Length " + QByteArray::number(data.size()) + ">>\nstream\n");
        write(data);
        write("\nendstream\nendobj\n");
    }
    void object(int n, const QByteArray& body) {
        startObject(n);
        write(body);
        write("\nendobj\n");
    }

    // Reads only the job and the page height, so several encoders can run it at once without the
    // lock. PDF measures from the bottom of the page: a rectangle at y 100, 20 high, on a page of
    // 792 is drawn at 792 - 100 - 20 = 672.
    void encode(PageJob& t) const {
        QByteArray s;
        s.reserve(16384);
        {
            ByteBuilder b(s);
            auto n = [&b](double v) {
                char text[32];
                b.put(text, numText(text, v));
            };
            auto rgb = [&](QRgb c, const char(&op)[5]) {
                n(qRed(c) / 255.0);
                b.put(' ');
                n(qGreen(c) / 255.0);
                b.put(' ');
                n(qBlue(c) / 255.0);
                b.put(op);
            };
            // Fills, pictures, texts, then lines: the order PainterRenderer paints in, so that the
            // same things cover each other.
            for (const RectShape& r : t.rects) {
                rgb(r.fill, " rg ");
                n(r.x), b.put(' '), n(height - r.y - r.h), b.put(' ');
                n(r.w), b.put(' '), n(r.h), b.put(" re f\n");
            }
            for (const ImageJob& im : t.images) {
                // An image is drawn in a unit square, and the matrix stretches it to its box. The
                // q and Q around it keep that matrix from reaching what follows.
                b.put("q ");
                n(im.w), b.put(" 0 0 "), n(im.h), b.put(' ');
                n(im.x), b.put(' '), n(height - im.y - im.h);
                b.put(" cm /Im"), n(im.image), b.put(" Do Q\n");
            }
            if (!t.texts.empty()) {
                b.put("BT\n");
                int font = -1;
                float size = -1;
                QRgb c = 0;
                // Black has the value 0, so the colour alone cannot tell that none was set yet.
                // The first text must set its own, because the fills above changed the same
                // colour.
                bool conColor = false;
                for (const TextJob& x : t.texts) {
                    if (x.font != font || x.size != size) {
                        b.put("/F"), n(x.font), b.put(' ');
                        n(x.size);
                        b.put(" Tf\n");
                        font = x.font;
                        size = x.size;
                    }
                    if (!conColor || x.color != c) {
                        rgb(x.color, " rg\n");
                        c = x.color;
                        conColor = true;
                    }
                    // Tm sets an absolute position, so a text does not depend on where the one
                    // before it ended.
                    b.put("1 0 0 1 ");
                    n(x.x), b.put(' '), n(height - x.baseline);
                    b.put(" Tm (");
                    const EmbeddedFont& f = *x.data;
                    // Two bytes a glyph in a literal string: half of what hex takes, for zlib too.
                    auto byte = [&b](char g) {
                        // Brackets and backslashes would end or change the string, and a reader
                        // takes a bare carriage return as a line feed. Glyph 0x0D28 is therefore
                        // written as \r\( instead of its two raw bytes.
                        if (g == '(' || g == ')' || g == '\\')
                            b.put('\\');
                        if (g == '\r') {
                            b.put("\\r");
                            return;
                        }
                        b.put(g);
                    };
                    f.forEachGlyph(x.text, [&](uint16_t g) {
                        byte(char(g >> 8));
                        byte(char(g & 0xff));
                    });
                    b.put(") Tj\n");
                }
                b.put("ET\n");
            }
            // Lines of one width and colour as one path.
            for (size_t i = 0; i < t.lines.size();) {
                const LineShape& l0 = t.lines[i];
                n(l0.width), b.put(" w ");
                rgb(l0.color, " RG\n");
                size_t j = i;
                // Only neighbours are joined, which keeps the drawing order: widths 1, 1, 2, 1 in
                // one colour make three paths.
                for (; j < t.lines.size() && t.lines[j].width == l0.width &&
                       t.lines[j].color == l0.color;
                     ++j) {
                    const LineShape& l = t.lines[j];
                    n(l.x1), b.put(' '), n(height - l.y1), b.put(" m ");
                    n(l.x2), b.put(' '), n(height - l.y2), b.put(" l\n");
                }
                b.put("S\n");
                i = j;
            }
        }
        // libdeflate's level 1: the file half a percent larger than at its level 2, and the run
        // about 4 % less CPU.
        t.stream = deflate(s, 1);
    }

    void encoderLoop() {
        for (;;) {
            std::shared_ptr<PageJob> t;
            {
                std::unique_lock lock(m);
                work.wait(lock, [&] { return stopping || finishing || !toEncode.empty(); });
                // `stopping` leaves at once and drops waiting pages; `finishing` leaves only when
                // none are waiting.
                if (stopping || toEncode.empty())
                    return;
                t = std::move(toEncode.front());
                toEncode.pop_front();
            }
            // An exception that left a thread function would end the process, so the failure
            // travels with the page.
            try {
                encode(*t);
            } catch (const std::exception& e) {
                t->failure = QString::fromUtf8(e.what());
            }
            bool next;
            {
                const std::lock_guard lock(m);
                t->done = true;
                // The writer can only use the page at the front, so others wake nobody. If page 3
                // is done before page 2, the writer wakes for 2 and then finds 3 ready without
                // waiting.
                next = !inOrder.empty() && inOrder.front() == t;
            }
            if (next)
                ready.notify_one();
        }
    }

    void writerLoop() {
        for (;;) {
            std::shared_ptr<PageJob> t;
            {
                std::unique_lock lock(m);
                ready.wait(lock, [&] {
                    return stopping || (!inOrder.empty() && inOrder.front()->done) ||
                           (finishing && inOrder.empty());
                });
                if (stopping || inOrder.empty())
                    return;
                // Taken out under the lock but written outside it, so encoders and producer go on
                // during the disk write.
                t = std::move(inOrder.front());
                inOrder.pop_front();
                room.notify_one();
            }
            // A failed page does not stop the loop: the queue must go on emptying or the producer
            // would wait for room forever. The first failure is the one kept.
            if (!t->failure.isEmpty()) {
                const std::lock_guard lock(m);
                if (encodeFailure.isEmpty())
                    encodeFailure = t->failure;
                continue;
            }
            writePage(*t);
        }
    }

    // The page names its parent, fonts and pictures by object number before they are in the file;
    // PDF allows this because references are resolved through the cross-reference table.
    void writePage(const PageJob& t) {
        streamObject(t.contentsObject, " /Filter /FlateDecode", t.stream);
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        num(page, width), page += ' ', num(page, height);
        page += "] /Resources " + t.resources;
        page += " /Contents " + QByteArray::number(t.contentsObject) + " 0 R >>";
        object(t.pageObject, page);
        ++pages;
    }

    // The flag changes under the lock so that a thread about to wait cannot miss it. A second call
    // finds no thread to join, so it can follow finish() or an earlier abandon().
    void stopThreads() noexcept {
        {
            const std::lock_guard lock(m);
            stopping = true;
        }
        work.notify_all();
        ready.notify_all();
        room.notify_all();
        for (std::thread& h : encoderThreads)
            h.join();
        encoderThreads.clear();
        if (writer.joinable())
            writer.join();
    }

    // Gives the font's position in `fonts`. The report's index is tried first and the font file
    // second, so a file is loaded and numbered only when first met. glyphsUsed grows in step with
    // `fonts`, but only for a small file.
    int font(const PreparedReport& report, int index) {
        if (fontOfReport.size() <= size_t(index))
            fontOfReport.resize(size_t(index) + 1, -1);
        int& slot = fontOfReport[size_t(index)];
        if (slot < 0) {
            const QString file = ReportFonts::fontFile(report.fonts.at(size_t(index)));
            auto it = fontByFile.constFind(file);
            if (it == fontByFile.constEnd()) {
                fonts.push_back(EmbeddedFont::shared(file));
                fontObject.push_back(nextObject);
                nextObject += 5;
                if (options.smallFile)
                    glyphsUsed.emplace_back(fonts.back()->advances.size(), false);
                it = fontByFile.insert(file, int(fonts.size()) - 1);
            }
            slot = *it;
        }
        return slot;
    }

    // The mask's number is reserved before the picture is decoded. For an opaque picture it stays
    // unused and the cross-reference table marks it free.
    int picture(const PreparedReport& report, int index) {
        if (pictureOfReport.size() <= size_t(index))
            pictureOfReport.resize(size_t(index) + 1, -1);
        int& slot = pictureOfReport[size_t(index)];
        if (slot < 0) {
            pictures.push_back(report.images.at(size_t(index)));
            pictureObject.push_back(nextObject);
            nextObject += 2; // the picture and its mask
            slot = int(pictures.size()) - 1;
        }
        return slot;
    }

    // Must follow the last page: with smallFile, a font is asked for only the glyphs marked in
    // glyphsUsed, and that list grows until then.
    void writeFonts() {
        for (size_t i = 0; i < fonts.size(); ++i)
            for (const PdfObject& o :
                 fonts[i]->objects(fontObject[i], options.smallFile ? &glyphsUsed[i] : nullptr))
                if (o.isStream)
                    streamObject(o.number, o.dict, o.stream);
                else
                    object(o.number, o.dict);
    }

    void writeImages() {
        for (size_t i = 0; i < pictures.size(); ++i) {
            const std::shared_ptr<const EncodedImage> img = encodedImage(pictures[i]);
            if (!img)
                fail(QStringLiteral("la imagen %1 del reporte no es un PNG válido").arg(i));
            const int n = pictureObject[i];
            QByteArray dict = " /Type /XObject /Subtype /Image /Width " +
                              QByteArray::number(img->width) + " /Height " +
                              QByteArray::number(img->height) +
                              " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode";
            if (!img->mask.isEmpty()) {
                streamObject(n + 1,
                             " /Type /XObject /Subtype /Image /Width " +
                                 QByteArray::number(img->width) + " /Height " +
                                 QByteArray::number(img->height) +
                                 " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter "
                                 "/FlateDecode",
                             img->mask);
                dict += " /SMask " + QByteArray::number(n + 1) + " 0 R";
            }
            streamObject(n, dict, img->rgb);
        }
    }

    QByteArray pdfDate() const {
        const QDateTime now = QDateTime::currentDateTime();
        // The sign is written apart because the division would lose it for offsets under an hour.
        // Adding 100 and cutting the first digit pads to two: -210 minutes gives 3 and 30, then
        // 103 and 130, and so -03'30'.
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
    // A count of 0 or less asks for a choice by processor, from 1 to 4; hardware_concurrency() may
    // answer 0 when it does not know, and the clamp makes that 1.
    d_->encoders = d_->options.smallFile ? 0
                   : encoders > 0        ? encoders
                                  : std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
}

PdfDocumentSink::~PdfDocumentSink() {
    // Joins threads still running when the sink was never finished: destroying a std::thread that
    // can still be joined ends the process.
    abandon();
}

int PdfDocumentSink::pagesWritten() const {
    return d_->pages;
}

void PdfDocumentSink::begin(const PreparedReport& report) {
    Impl& d = *d_;
    d.file = std::make_unique<AtomicFile>(d.path);
    d.out = openWritten(*d.file);
    d.width = report.pageWidth;
    d.height = report.pageHeight;
    // The bytes above 127 in the second line mark the file as binary for programs that would treat
    // it as text. Written before the threads start, so the writer finds `pos` already past the
    // header.
    d.write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    // Outline entries of pages before this file's first belong to other files.
    d.outlineFirst = d.outlineSeen =
        size_t(std::lower_bound(report.outline.begin(), report.outline.end(), d.options.firstPage,
                                [](const OutlineEntry& e, int page) { return e.page < page; }) -
               report.outline.begin());
    if (d.encoders == 0)
        return; // a small file: each page is written as it comes, on the caller's thread
    for (int i = 0; i < d.encoders; ++i)
        d.encoderThreads.emplace_back([&d] { d.encoderLoop(); });
    d.writer = std::thread([&d] { d.writerLoop(); });
}

void PdfDocumentSink::addPage(const PreparedReport& report, const PreparedPage& p, int index) {
    Impl& d = *d_;
    if (!d.out)
        throw Exception(QStringLiteral("El PDF '%1' no se empezó").arg(d.path));
    // The job holds its own copies of texts, lines and rectangles because an encoder may reach it
    // after the caller has let the page go or changed the report's tables.
    auto t = std::make_shared<PageJob>();
    t->texts.reserve(p.texts.size());
    for (const TextRun& r : p.texts) {
        // Skipped before the font lookup, so an empty text brings no font into the file.
        if (r.text.isEmpty())
            continue;
        const int f = d.font(report, r.font);
        t->texts.push_back({r.x, r.baseline, float(report.fonts[size_t(r.font)].size), f,
                            d.fonts[size_t(f)].get(), r.color, r.text});
        if (d.options.smallFile) {
            std::vector<bool>& used = d.glyphsUsed[size_t(f)];
            d.fonts[size_t(f)]->forEachGlyph(r.text, [&](uint16_t g) {
                // A glyph number beyond the font's own table has no slot to mark.
                if (g < used.size())
                    used[g] = true;
            });
        }
        if (std::find(t->fonts.begin(), t->fonts.end(), f) == t->fonts.end())
            t->fonts.push_back(f);
    }
    for (const ImageShape& im : p.images) {
        // Pictures without area are left out before picture() would number them and add them to
        // the file.
        if (im.w <= 0 || im.h <= 0)
            continue;
        const int f = d.picture(report, im.image);
        t->images.push_back({im.x, im.y, im.w, im.h, f});
        if (std::find(t->pictures.begin(), t->pictures.end(), f) == t->pictures.end())
            t->pictures.push_back(f);
    }
    t->lines = p.lines;
    t->rects = p.rects;
    t->resources = "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
    if (!t->fonts.empty()) {
        t->resources += " /Font <<";
        for (int f : t->fonts)
            t->resources += " /F" + QByteArray::number(f) + ' ' +
                            QByteArray::number(d.fontObject[size_t(f)]) + " 0 R";
        t->resources += " >>";
    }
    if (!t->pictures.empty()) {
        t->resources += " /XObject <<";
        for (int i : t->pictures)
            t->resources += " /Im" + QByteArray::number(i) + ' ' +
                            QByteArray::number(d.pictureObject[size_t(i)]) + " 0 R";
        t->resources += " >>";
    }
    t->resources += " >>";
    // Numbers are given here, in page order, however the encoders finish. On a first page with one
    // font and no picture, the font takes 5 to 9, the contents 10 and the page 11.
    t->contentsObject = d.nextObject++;
    t->pageObject = d.nextObject++;
    d.pageObjects.push_back(t->pageObject);
    while (d.outlineSeen < report.outline.size() && report.outline[d.outlineSeen].page <= index)
        ++d.outlineSeen;

    if (d.encoders == 0) {
        d.encode(*t);
        d.writePage(*t);
        // Without threads a disk error is raised on the page that met it; with them it shows on a
        // later page or in finish().
        if (d.writeErrno)
            d.fail(fileErrorCause(d.writeErrno));
        return;
    }
    std::unique_lock lock(d.m);
    // With 16 pages waiting, the next stays here until the writer takes one. The error is checked
    // after the wait, since it may have come up meanwhile.
    d.room.wait(lock, [&] { return d.inOrder.size() < kPending || d.stopping; });
    if (d.writeErrno)
        d.fail(fileErrorCause(d.writeErrno));
    // Both queues are filled under one lock, so an encoder cannot finish a page that the writer's
    // queue does not hold yet.
    d.inOrder.push_back(t);
    d.toEncode.push_back(std::move(t));
    // Unlocked before the notice, so the encoder it wakes does not run straight into a held mutex.
    lock.unlock();
    d.work.notify_one();
}

void PdfDocumentSink::finish(const PreparedReport& report) {
    Impl& d = *d_;
    if (!d.out)
        return;
    {
        const std::lock_guard lock(d.m);
        // Lets the encoders empty their queue and the writer write what is left. Once they are
        // joined, the offsets and the file belong to this thread.
        d.finishing = true;
    }
    d.work.notify_all();
    d.ready.notify_all();
    for (std::thread& h : d.encoderThreads)
        h.join();
    d.encoderThreads.clear();
    if (d.writer.joinable())
        d.writer.join();
    // Raised before the closing objects are written, so a file that lacks a page is not put in
    // place.
    if (!d.encodeFailure.isEmpty())
        d.fail(d.encodeFailure);
    // The entries of this file's pages; those after them belong to other files.
    const int pagesHere = int(d.pageObjects.size());
    while (d.outlineSeen < report.outline.size() &&
           report.outline[d.outlineSeen].page < d.options.firstPage + pagesHere)
        ++d.outlineSeen;

    d.writeFonts();
    d.writeImages();
    QByteArray kids = "<< /Type /Pages /Count " +
                      QByteArray::number(qulonglong(d.pageObjects.size())) + " /Kids [";
    kids.reserve(qsizetype(d.pageObjects.size()) * 12 + 64);
    for (int p : d.pageObjects)
        kids += QByteArray::number(p) + " 0 R ";
    kids += "] >>";
    d.object(2, kids);
    // Gives back the page list's memory, which grows with the report, before the rest is written.
    kids = QByteArray();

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
    const int first = d.nextObject;
    const int n = int(d.outlineSeen - d.outlineFirst);
    int written = 0;
    for (int i = 0; i < n; ++i) {
        const OutlineEntry& e = report.outline[d.outlineFirst + size_t(i)];
        const int page = e.page - d.options.firstPage;
        if (page < 0 || size_t(page) >= d.pageObjects.size())
            continue;
        QByteArray item = "<< /Title " + utf16Hex(e.text) + " /Parent 4 0 R";
        if (i > 0)
            item += " /Prev " + QByteArray::number(first + i - 1) + " 0 R";
        if (i + 1 < n)
            item += " /Next " + QByteArray::number(first + i + 1) + " 0 R";
        item += " /Dest [" + QByteArray::number(d.pageObjects[size_t(page)]) + " 0 R /XYZ 0 ";
        num(item, d.height - std::max(0.f, e.y));
        item += " null] >>";
        d.object(first + i, item);
        ++written;
    }
    d.nextObject += n;
    // A skipped entry would leave a gap in the chain of links, so the outline is given only when
    // all n were written; otherwise an empty one takes its place.
    if (written == n && n > 0)
        d.object(4, "<< /Type /Outlines /First " + QByteArray::number(first) + " 0 R /Last " +
                        QByteArray::number(first + n - 1) + " 0 R /Count " + QByteArray::number(n) +
                        " >>");
    else
        d.object(4, "<< /Type /Outlines /Count 0 >>");
    d.object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R" +
                    QByteArray(n > 0 ? " /PageMode /UseOutlines" : "") + " >>");

    const uint64_t xref = d.pos;
    const int objects = d.nextObject;
    // Numbers reserved but not written, such as an opaque picture's mask, get offset 0 and are
    // listed as free.
    d.offsets.resize(size_t(objects), 0);
    // The table goes out a piece at a time: at a hundred thousand pages it is megabytes.
    QByteArray table = "xref\n0 " + QByteArray::number(objects) + "\n0000000000 65535 f \n";
    for (int i = 1; i < objects; ++i) {
        // Adding 10^10 and dropping the leading 1 pads to ten digits: 1234 becomes 0000001234.
        // With the rest, an entry is exactly 20 bytes, the fixed size by which readers find an
        // object's line.
        table += QByteArray::number(qulonglong(d.offsets[size_t(i)]) + 10000000000ULL).mid(1) +
                 (d.offsets[size_t(i)] ? " 00000 n \n" : " 00000 f \n");
        if (table.size() >= 65536) {
            d.write(table);
            table.clear();
        }
    }
    d.write(table);
    d.write("trailer\n<< /Size " + QByteArray::number(objects) +
            " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + QByteArray::number(qulonglong(xref)) +
            "\n%%EOF\n");
    // Closing can fail too, because the last buffered bytes may reach the disk only then. An
    // earlier write error is preferred, being the first cause.
    const int closed = closeWritten(d.out);
    const int failedWrite = d.writeErrno;
    const int err = failedWrite ? failedWrite : closed;
    if (err)
        d.fail(fileErrorCause(err));
    // Reached only when writing and closing both succeeded; an open OutputCommit may still hold
    // the file back from its target.
    d.file->commit();
    d.file.reset();
}

void PdfDocumentSink::abandon() noexcept {
    Impl& d = *d_;
    // The threads stop first because the writer may be using `out`. The file is then closed before
    // its AtomicFile goes, and clearing the pointer keeps a second call from closing it again.
    d.stopThreads();
    if (d.out) {
        std::fclose(d.out);
        d.out = nullptr;
    }
    d.file.reset();
}

} // namespace nm
