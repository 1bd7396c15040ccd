/*
 * Builds the XLSX package: a zip whose sheets are written while their rows arrive and whose shared
 * parts follow in close(). The zip takes one entry at a time, so one page sheet streams into it
 * and each side sheet is deflated into a temporary file that close() copies in. Both kinds write
 * through ThreadedOut, which moves the compression of big sheets off the caller's thread. Fonts,
 * borders, styles and images get ids as they are asked for, and sheets refer to them by these ids
 * before the parts themselves are written.
 */
#include "platform/report/XlsxWorkbook.h"

#include "platform/report/ExportFile.h"
#include "platform/report/StaleTemporaries.h"
#include "platform/report/XlsxXml.h"

#include <QFile>
#include <QHash>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <minizip/zip.h>
#include <mutex>
#include <thread>
#include <zlib.h>

namespace nm::xlsx {
namespace {

using namespace xml;

// Compression of the sheets as their rows arrive. The fastest level: the sheets' XML is
// repetitive, so it still shrinks about six times, and the book keeps up with the pages (at
// 10,000 contracts, level 6 made the book 30 % smaller and held the preparation back from 4.5 s
// to 7.9 s; level 4, 15 % and 5.5 s).
constexpr int kSheetLevel = 1;
// The spreadsheet's default font: a digit is 7 pixels wide with 5 of padding at 96 dpi.
constexpr double kDigitPx = 7, kPaddingPx = 5;

// A null result means no line; style() then writes the side as an empty element.
const char* borderName(uint8_t b) {
    switch (b) {
    case kThin:
        return "thin";
    case kMedium:
        return "medium";
    case kThick:
        return "thick";
    default:
        return nullptr;
    }
}

} // namespace

// Pixels of a column that is so many digits wide, padding included. From one character on the
// padding is fixed: 10 gives 70 + 5 = 75. Below one it shrinks along: 0.5 gives 6. Both rules give
// 12 at exactly 1.
int columnPixels(double chars) {
    if (chars <= 0)
        return 0;
    if (chars < 1)
        return int(std::lround(chars * (kDigitPx + kPaddingPx)));
    return int(std::lround(chars * kDigitPx)) + int(kPaddingPx);
}

struct Workbook::Impl {
    struct SheetEntry {
        QString name;
        int number = 0;
        bool side = false, drawing = false;
        QByteArray filterRef; // the autofilter's range, "A1:J20"
    };

    const ExportFile& file;
    zipFile zip = nullptr;
    QString title;
    std::vector<QByteArray> fonts, borders, xfs;
    // The maps find an entry's id by its finished XML, and the id is its position in the vector of
    // the same kind. The vectors may therefore only grow at the end: cells already written carry
    // these numbers.
    std::map<QByteArray, int> fontIds, borderIds, xfIds;
    std::map<QString, int> numberFormats; // code -> id
    std::vector<QByteArray> images;
    QHash<QByteArray, int> imageIds;
    std::vector<SheetEntry> sheets;
    // The sheet that owns the zip's open entry. Nothing else may touch the zip until
    // endStreaming() has finished it, since its thread may be writing there.
    std::unique_ptr<Sheet> streaming;
    std::vector<std::unique_ptr<Sheet>> side;
    bool entryOpen = false;

    Impl(const ExportFile& f, QString t) : file(f), title(std::move(t)) {}

    // An error of 0 means that the zip library failed without a system cause, which gets the
    // general message.
    [[noreturn]] void fail(int error) const {
        if (error != 0)
            file.fail(ExportFile::systemCause(error));
        file.fail(QStringLiteral("no se pudo escribir el libro comprimido"));
    }
    // Reads errno, so callers clear it before the zip call; a value left by an earlier call would
    // name the wrong cause.
    void check(int result) const {
        if (result != ZIP_OK)
            fail(errno);
    }

    // With `raw` the data arrives already deflated and is stored as it is. The last argument asks
    // for zip64, without which an entry could not pass 4 GiB.
    void openEntry(const char* name, bool raw, int level) {
        zip_fileinfo info{};
        // A fixed date, 1 January 1980, the earliest a zip can record; the month stays 0, which is
        // January.
        info.tmz_date.tm_year = 1980;
        info.tmz_date.tm_mday = 1;
        errno = 0;
        check(zipOpenNewFileInZip4_64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      level, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                      Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, 1));
        entryOpen = true;
    }
    void writeEntry(const char* data, size_t size) {
        errno = 0;
        while (size > 0) {
            // The library takes the length as an unsigned int, so larger data goes in steps of 1
            // GiB: 2.5 GiB takes three.
            const unsigned chunk = unsigned(std::min<size_t>(size, 1u << 30));
            check(zipWriteInFileInZip(zip, data, chunk));
            data += chunk;
            size -= chunk;
        }
    }
    void closeEntry() {
        errno = 0;
        entryOpen = false;
        check(zipCloseFileInZip(zip));
    }
    // Finishes a sheet once; later calls return at once, so close() can go over side sheets that
    // were ended early. The flag is set first, so a sheet whose end failed is not ended again.
    // What close() needs of the sheet is copied to its entry, because a streamed sheet is gone by
    // then. Sheet numbers start at 1, hence the - 1.
    void end(Sheet& s) {
        if (s.ended_)
            return;
        s.ended_ = true;
        s.end();
        sheets[size_t(s.number_ - 1)].filterRef = s.filterRef_;
        sheets[size_t(s.number_ - 1)].drawing = s.pictureCount_ > 0;
    }
    // Writes a whole entry, so no other may be open: the streaming sheet has to be ended first.
    void addFile(const char* name, const QByteArray& data) {
        openEntry(name, false, Z_DEFAULT_COMPRESSION);
        writeEntry(data.constData(), size_t(data.size()));
        closeEntry();
    }
};

namespace {

// Writes into the entry that addSheet() has opened, and closes it. Under ThreadedOut the writes
// may come from the worker thread, while close() comes from the caller's.
struct ZipOut final : Sheet::Out {
    Workbook::Impl& book;
    explicit ZipOut(Workbook::Impl& b) : book(b) {}
    void write(const char* data, size_t size) override { book.writeEntry(data, size); }
    void close() override { book.closeEntry(); }
};

// What a sheet writes before its thread starts: a contract's own workbook needs no thread.
constexpr size_t kInline = size_t(1) << 20;

// Another output's writes on a thread of its own once the sheet is past its first megabyte: a
// big sheet's XML is laid out on the caller's thread while the previous pieces are compressed,
// and a small one (a contract's own workbook) is written as it comes. A few pieces wait at most;
// a failure of the output is raised on the caller's thread at its next write or at close. While
// the thread runs the output is the thread's alone.
class ThreadedOut final : public Sheet::Out {
public:
    // `inlineBytes`: written on the caller's thread before the thread starts.
    explicit ThreadedOut(std::unique_ptr<Sheet::Out> inner, size_t inlineBytes = kInline)
        : inner_(std::move(inner)), inline_(inlineBytes) {}
    ~ThreadedOut() override { stop(); } // abandoned: what waits is dropped
    // Use it only after close(), when the thread has been joined and the output is the caller's
    // again.
    Sheet::Out& inner() { return *inner_; }
    void write(const char* data, size_t size) override {
        // A joinable thread is one that has started; from then on each piece goes through the
        // queue, which keeps them in order.
        if (!thread_.joinable()) {
            // With pieces of 256 KiB three are written here, and the fourth, which would reach 1
            // MiB, starts the thread. A limit of 0 starts it at the first write.
            if (written_ + size < inline_) {
                written_ += size;
                inner_->write(data, size);
                return;
            }
            thread_ = std::thread([this] { run(); });
        }
        std::unique_lock lock(m_);
        // Holds the caller back while eight pieces wait, which bounds the memory. A failure has to
        // end the wait too, because the thread is gone and will make no more room.
        room_.wait(lock, [&] { return pieces_.size() < kPieces || failure_; });
        if (failure_)
            std::rethrow_exception(failure_);
        // A copy, since the sheet reuses its buffer as soon as this returns.
        pieces_.emplace_back(data, qsizetype(size));
        lock.unlock();
        work_.notify_one();
    }
    // Lets the thread write what is queued, then joins it, so failure_ can be read without the
    // lock. The inner output is closed on the caller's thread, and only if no write failed.
    void close() override {
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(m_);
                closing_ = true;
            }
            work_.notify_one();
            thread_.join();
        }
        if (failure_)
            std::rethrow_exception(failure_);
        inner_->close();
    }

private:
    static constexpr size_t kPieces = 8;
    void run() {
        for (;;) {
            QByteArray piece;
            {
                std::unique_lock lock(m_);
                work_.wait(lock, [&] { return !pieces_.empty() || closing_ || stopping_; });
                // stopping_ leaves at once and drops the queue; closing_ leaves only when the
                // queue is empty.
                if (stopping_ || pieces_.empty())
                    return;
                piece = std::move(pieces_.front());
                pieces_.pop_front();
            }
            // The lock is released by now, so the caller can queue more while this piece is
            // compressed.
            room_.notify_one();
            try {
                inner_->write(piece.constData(), size_t(piece.size()));
            } catch (...) {
                // An exception that left the thread's function would end the program, so it is
                // kept for the caller. Clearing the queue and waking room_ frees a caller that
                // waits in write().
                const std::lock_guard lock(m_);
                failure_ = std::current_exception();
                pieces_.clear();
                room_.notify_all();
                return;
            }
        }
    }
    // Also called after close() or when no thread was started; then there is nothing to join.
    void stop() noexcept {
        {
            const std::lock_guard lock(m_);
            stopping_ = true;
        }
        work_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

    std::unique_ptr<Sheet::Out> inner_;
    size_t inline_;
    size_t written_ = 0; // before the thread starts
    std::mutex m_;
    std::condition_variable work_, room_;
    std::deque<QByteArray> pieces_;
    bool closing_ = false, stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

// Raw deflate into a temporary file, with what the book's entry needs to take it as it is.
struct DeflateOut final : Sheet::Out {
    Workbook::Impl& book;
    // Beside the export as its own temporaries are, so that a dead run's leftover is found.
    LockedTemporary reserved;
    // Has to be declared after `reserved`, whose path it is built with.
    QFile temp;
    z_stream z{};
    // Checksum and length of the data before compression. The zip entry records both, and they
    // can't be taken from the deflated bytes.
    uLong crc = crc32(0, nullptr, 0);
    uint64_t size = 0;
    // True while the deflate stream exists, so that it is released once, by close() or by the
    // destructor.
    bool open = false;
    std::vector<unsigned char> chunk = std::vector<unsigned char>(256 * 1024);

    DeflateOut(Workbook::Impl& b, const QString& target)
        : book(b), reserved(target), temp(reserved.path()) {
        errno = 0;
        if (!temp.open(QIODevice::ReadWrite | QIODevice::Truncate))
            book.fail(errno);
        // Negative window bits give deflate data without a zlib header, the form a zip entry
        // holds.
        if (deflateInit2(&z, kSheetLevel, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            book.fail(ENOMEM);
        open = true;
    }
    ~DeflateOut() override {
        if (open)
            deflateEnd(&z);
        temp.close();
        QFile::remove(reserved.path());
    }
    // Runs deflate until it leaves room in the chunk, for a full chunk may mean that more output
    // waits. 600 KiB of output takes three rounds of 256, 256 and 88 KiB. On return the input has
    // been used up, so write() may let go of the caller's data.
    void pump(int flush) {
        do {
            z.next_out = chunk.data();
            z.avail_out = uInt(chunk.size());
            deflate(&z, flush);
            const qint64 n = qint64(chunk.size() - z.avail_out);
            errno = 0;
            if (n > 0 && temp.write(reinterpret_cast<const char*>(chunk.data()), n) != n)
                book.fail(errno);
        } while (z.avail_out == 0);
    }
    void write(const char* data, size_t n) override {
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), n);
        size += n;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = uInt(n);
        pump(Z_NO_FLUSH);
    }
    void close() override {
        // Deflate holds back data between writes; finishing the stream brings out the rest.
        // Flushing the file afterwards makes a full disk show here rather than in copyInto().
        pump(Z_FINISH);
        deflateEnd(&z);
        open = false;
        errno = 0;
        if (!temp.flush())
            book.fail(errno);
    }
    // Into the book's entry, still compressed.
    void copyInto(const char* name) {
        // Needs close() to have run, so that the stream is complete and `chunk` is free to serve
        // as the read buffer. The entry is raw: compressing again would spoil it.
        book.openEntry(name, true, kSheetLevel);
        temp.seek(0);
        for (;;) {
            const qint64 n = temp.read(reinterpret_cast<char*>(chunk.data()), qint64(chunk.size()));
            if (n < 0)
                book.fail(EIO);
            if (n == 0)
                break;
            book.writeEntry(reinterpret_cast<const char*>(chunk.data()), size_t(n));
        }
        // A raw entry has to be told its uncompressed size and checksum when it closes, as the
        // library saw only compressed bytes.
        errno = 0;
        book.entryOpen = false;
        book.check(zipCloseFileInZipRaw64(book.zip, size, crc));
    }
};

} // namespace

Workbook::Workbook(const QString& path, const ExportFile& file, const QString& title)
    : d_(std::make_unique<Impl>(file, title)) {
    const QByteArray name = QFile::encodeName(path);
    errno = 0;
    d_->zip = zipOpen64(name.constData(), APPEND_STATUS_CREATE);
    if (!d_->zip)
        d_->fail(errno);
    // The defaults are registered before a caller can add anything, so that they get id 0. Sheet
    // leaves out style 0, and the base style in close() refers to font 0 and border 0.
    font(Font{});
    // Has to match, character for character, what style() builds for four sides without a line;
    // otherwise such styles would get a second, equal border.
    d_->borders.push_back("<border><left/><right/><top/><bottom/><diagonal/></border>");
    d_->borderIds.emplace(d_->borders.back(), 0);
    style(Style{});
}

// Also the way out when close() did not run or failed. The sheets go first: dropping them joins
// their threads, one of which may be writing to the zip, and removes the side sheets' temporary
// files. Errors of zipClose are ignored here.
Workbook::~Workbook() {
    d_->streaming.reset();
    d_->side.clear();
    if (d_->zip)
        zipClose(d_->zip, nullptr);
}

int Workbook::font(const Font& f) {
    QByteArray x = "<font>";
    if (f.bold)
        x += "<b/>";
    if (f.italic)
        x += "<i/>";
    x += "<sz val=\"" + num(f.size) + "\"/><name val=\"" + escaped(f.family, true) +
         "\"/><family val=\"2\"/></font>";
    // Tries to add the font under the next free id. If the same XML is there already, the map
    // stays as it is and its old id is returned.
    auto [it, added] = d_->fontIds.emplace(x, int(d_->fonts.size()));
    if (added)
        d_->fonts.push_back(x);
    return it->second;
}

int Workbook::style(const Style& s) {
    QByteArray border = "<border>";
    // The format wants the sides in this order.
    for (auto [side, b] : {std::pair{"left", s.left}, std::pair{"right", s.right},
                           std::pair{"top", s.top}, std::pair{"bottom", s.bottom}}) {
        if (const char* n = borderName(b))
            border +=
                QByteArray("<") + side + " style=\"" + n + "\"><color auto=\"1\"/></" + side + '>';
        else
            border += QByteArray("<") + side + "/>";
    }
    border += "<diagonal/></border>";
    auto [b, newBorder] = d_->borderIds.emplace(border, int(d_->borders.size()));
    if (newBorder)
        d_->borders.push_back(border);
    int format = 0;
    // Ids below 164 belong to the built-in formats, so the first own code gets 164 and the second
    // 165. A known code keeps its id, and 0 stays for no format.
    if (!s.numberFormat.isEmpty())
        format = d_->numberFormats.emplace(s.numberFormat, 164 + int(d_->numberFormats.size()))
                     .first->second;
    QByteArray xf = "<xf numFmtId=\"" + QByteArray::number(format) + "\" fontId=\"" +
                    QByteArray::number(s.font) + "\" fillId=\"0\" borderId=\"" +
                    QByteArray::number(b->second) + "\" xfId=\"0\"";
    if (format)
        xf += " applyNumberFormat=\"1\"";
    if (s.font)
        xf += " applyFont=\"1\"";
    if (b->second)
        xf += " applyBorder=\"1\"";
    // Indexed by the alignment values themselves, so the order here has to follow theirs.
    static const char* const hNames[] = {nullptr, "left", "center", "right", "centerContinuous"};
    static const char* const vNames[] = {nullptr, "top", "center"};
    QByteArray align;
    if (s.hAlign != kGeneral)
        align += QByteArray(" horizontal=\"") + hNames[s.hAlign] + '"';
    if (s.vAlign != kBottom)
        align += QByteArray(" vertical=\"") + vNames[s.vAlign] + '"';
    if (s.wrap)
        align += " wrapText=\"1\"";
    if (s.shrink)
        align += " shrinkToFit=\"1\"";
    if (align.isEmpty())
        xf += "/>";
    else
        xf += " applyAlignment=\"1\"><alignment" + align + "/></xf>";
    auto [it, added] = d_->xfIds.emplace(xf, int(d_->xfs.size()));
    if (added)
        d_->xfs.push_back(xf);
    return it->second;
}

// Equal PNG bytes share one image. The index counts from 0, while the file name and the
// relationship id use index + 1.
int Workbook::image(const QByteArray& png) {
    auto it = d_->imageIds.constFind(png);
    if (it != d_->imageIds.constEnd())
        return it.value();
    d_->images.push_back(png);
    d_->imageIds.insert(png, int(d_->images.size()) - 1);
    return int(d_->images.size()) - 1;
}

namespace {

// Image numbers are the workbook's, so a sheet that uses the first and third gets rId1 and rId3,
// with no rId2. That keeps the ids equal to those its pictures embed.
QByteArray drawingRels(const std::vector<char>& used) {
    QByteArray x = QByteArray(kXmlHead) + "<Relationships xmlns=\"" + kPackageRelNs + "\">";
    for (size_t i = 0; i < used.size(); ++i)
        if (used[i])
            x += "<Relationship Id=\"rId" + QByteArray::number(qulonglong(i) + 1) + "\" Type=\"" +
                 kRelNs + "/image\" Target=\"../media/image" +
                 QByteArray::number(qulonglong(i) + 1) + ".png\"/>";
    return x + "</Relationships>";
}

} // namespace

// Ends the page sheet and then writes its drawing and the drawing's relationships, which have to
// wait until the sheet's own entry is closed. The sheet is destroyed at the end, so references
// from addSheet() are no longer valid.
void Workbook::endStreaming() {
    Impl& d = *d_;
    if (d.streaming) {
        Sheet& s = *d.streaming;
        d.end(s);
        if (d.sheets[size_t(s.number_ - 1)].drawing) {
            const QByteArray n = QByteArray::number(s.number_);
            d.addFile("xl/drawings/drawing" + n + ".xml",
                      QByteArray(kXmlHead) +
                          "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
                          "spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/"
                          "drawingml/2006/main\">" +
                          s.drawing_ + "</xdr:wsDr>");
            d.addFile("xl/drawings/_rels/drawing" + n + ".xml.rels", drawingRels(s.imagesUsed_));
        }
        d.streaming.reset();
    }
}

Sheet& Workbook::addSheet(const SheetSetup& setup) {
    Impl& d = *d_;
    endStreaming();
    d.sheets.push_back({setup.name, int(d.sheets.size()) + 1, false, false, {}});
    const int number = d.sheets.back().number;
    // Opened before the sheet exists, because its first flush already writes into the entry.
    d.openEntry(("xl/worksheets/sheet" + QByteArray::number(number) + ".xml").constData(), false,
                kSheetLevel);
    // The new entry is left out and side sheets don't count, so the first page sheet is the
    // selected tab even if a side sheet was added before it.
    const bool first = std::none_of(d.sheets.begin(), d.sheets.end() - 1,
                                    [](const Impl::SheetEntry& e) { return !e.side; });
    // A book's next page sheet follows a full one: it is big from the start.
    d.streaming.reset(
        new Sheet(setup, number, first,
                  std::make_unique<ThreadedOut>(std::make_unique<ZipOut>(d), first ? kInline : 0)));
    return *d.streaming;
}

// May be filled alongside the page sheet, since it writes to its own temporary file and leaves the
// zip alone. The sheet stays until close(), and the reference stays valid when others are added,
// because the vector holds pointers.
Sheet& Workbook::addSideSheet(const SheetSetup& setup) {
    Impl& d = *d_;
    d.sheets.push_back({setup.name, int(d.sheets.size()) + 1, true, false, {}});
    const int number = d.sheets.back().number;
    d.side.emplace_back(
        new Sheet(setup, number, false,
                  std::make_unique<ThreadedOut>(std::make_unique<DeflateOut>(d, d.file.target()))));
    return *d.side.back();
}

// Finishes the sheet's compression early; its data still waits in the temporary file until close()
// copies it.
void Workbook::endSideSheet(Sheet& sheet) {
    d_->end(sheet);
}

void Workbook::close() {
    Impl& d = *d_;
    endStreaming();
    for (auto& s : d.side) {
        d.end(*s);
        // The casts rely on addSideSheet(), which builds each side sheet's output as a ThreadedOut
        // around a DeflateOut. end() has closed it, so the thread no longer uses the inner one.
        static_cast<DeflateOut&>(static_cast<ThreadedOut&>(*s->out_).inner())
            .copyInto(
                ("xl/worksheets/sheet" + QByteArray::number(s->number_) + ".xml").constData());
    }
    d.side.clear();

    // The book's order: the streamed sheets, then the side ones.
    std::vector<const Impl::SheetEntry*> order;
    // Files keep the number in which sheets were added, while ids follow the tabs. Page, side,
    // page gives the order 1, 3, 2: the side sheet is in sheet2.xml but has sheetId 3. Don't mix
    // `n` and `id` below.
    for (const auto& e : d.sheets)
        if (!e.side)
            order.push_back(&e);
    for (const auto& e : d.sheets)
        if (e.side)
            order.push_back(&e);

    QByteArray types = QByteArray(kXmlHead) +
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                       "content-types\"><Default Extension=\"png\" ContentType=\"image/png\"/>"
                       "<Default Extension=\"rels\" ContentType=\"application/"
                       "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                       "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
                       "ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                       "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                       "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-package.core-properties+xml\"/><Override "
                       "PartName=\"/docProps/app.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.extended-properties+xml\"/>";
    QByteArray book = QByteArray(kXmlHead) + "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" +
                      kRelNs + "\"><bookViews><workbookView/></bookViews><sheets>";
    QByteArray bookRels = QByteArray(kXmlHead) + "<Relationships xmlns=\"" + kPackageRelNs + "\">";
    QByteArray names, titles;
    for (size_t i = 0; i < order.size(); ++i) {
        const auto& e = *order[i];
        const QByteArray n = QByteArray::number(e.number),
                         id = QByteArray::number(qulonglong(i) + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        book += "<sheet name=\"" + escaped(e.name, true) + "\" sheetId=\"" + id + "\" r:id=\"rId" +
                id + "\"/>";
        bookRels += "<Relationship Id=\"rId" + id + "\" Type=\"" + kRelNs +
                    "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        titles += "<vt:lpstr>" + escaped(e.name, false) + "</vt:lpstr>";
        if (e.drawing) {
            types += "<Override PartName=\"/xl/drawings/drawing" + n +
                     ".xml\" "
                     "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>";
            // Each package part finds its relationships by name; this one resolves the rId1 in the
            // sheet's drawing element.
            d.addFile("xl/worksheets/_rels/sheet" + n + ".xml.rels",
                      QByteArray(kXmlHead) + "<Relationships xmlns=\"" + kPackageRelNs +
                          "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs +
                          "/drawing\" Target=\"../drawings/drawing" + n +
                          ".xml\"/></Relationships>");
        }
        // Spreadsheets keep a sheet's filter range under this hidden name as well. localSheetId is
        // the tab's position from 0, not its sheetId.
        if (!e.filterRef.isEmpty()) {
            const QByteArray ref = e.filterRef;
            const int colon = ref.indexOf(':');
            // Puts a dollar sign before the letters and the digits: J20 becomes $J$20.
            auto absolute = [](const QByteArray& cell) {
                int k = 0;
                while (k < cell.size() && cell[k] >= 'A' && cell[k] <= 'Z')
                    ++k;
                return '$' + cell.left(k) + '$' + cell.mid(k);
            };
            // In a reference the sheet's name stands between apostrophes, so those within it are
            // doubled.
            QString quoted = e.name;
            quoted.replace(u'\'', QStringLiteral("''"));
            names += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" +
                     QByteArray::number(qulonglong(i)) + "\" hidden=\"1\">" +
                     escaped(u'\'' + quoted + u'\'', false) + '!' + absolute(ref.left(colon)) +
                     ':' + absolute(ref.mid(colon + 1)) + "</definedName>";
        }
    }
    book += "</sheets>";
    if (!names.isEmpty())
        book += "<definedNames>" + names + "</definedNames>";
    book += "<calcPr fullCalcOnLoad=\"1\"/></workbook>";
    // The sheets take rId1 to rIdN, so the styles get the next: rId4 in a book of three.
    const QByteArray styles = QByteArray::number(qulonglong(order.size()) + 1);
    bookRels += "<Relationship Id=\"rId" + styles + "\" Type=\"" + kRelNs +
                "/styles\" Target=\"styles.xml\"/></Relationships>";
    types += "</Types>";

    QByteArray st = QByteArray(kXmlHead) + "<styleSheet xmlns=\"" + kMainNs + "\">";
    // Has to be the first element of the style sheet. The map runs by code rather than by id,
    // which does no harm as each format states its id.
    if (!d.numberFormats.empty()) {
        st += "<numFmts count=\"" + QByteArray::number(qulonglong(d.numberFormats.size())) + "\">";
        for (const auto& [code, id] : d.numberFormats)
            st += "<numFmt numFmtId=\"" + QByteArray::number(id) + "\" formatCode=\"" +
                  escaped(code, true) + "\"/>";
        st += "</numFmts>";
    }
    // Fonts, borders and styles are found by position, so they are written in the order of their
    // ids.
    auto list = [](const char* tag, const std::vector<QByteArray>& items) {
        QByteArray x = QByteArray("<") + tag + " count=\"" +
                       QByteArray::number(qulonglong(items.size())) + "\">";
        for (const QByteArray& i : items)
            x += i;
        return x + "</" + tag + '>';
    };
    // Readers expect the first two fills to be these, even though the cells use only fill 0.
    st += list("fonts", d.fonts) +
          "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
          "patternType=\"gray125\"/></fill></fills>" +
          list("borders", d.borders) +
          "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
          "</cellStyleXfs>" +
          list("cellXfs", d.xfs) +
          "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
          "</cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\"/></styleSheet>";

    // Images are shared by the sheets, so they are written once, when all the sheets are done.
    for (size_t i = 0; i < d.images.size(); ++i)
        d.addFile("xl/media/image" + QByteArray::number(qulonglong(i) + 1) + ".png", d.images[i]);
    d.addFile("xl/styles.xml", st);
    d.addFile("xl/workbook.xml", book);
    d.addFile("xl/_rels/workbook.xml.rels", bookRels);
    d.addFile("_rels/.rels",
              QByteArray(kXmlHead) + "<Relationships xmlns=\"" + kPackageRelNs +
                  "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs +
                  "/officeDocument\" Target=\"xl/workbook.xml\"/><Relationship Id=\"rId2\" "
                  "Type=\"" +
                  kPackageRelNs +
                  "/metadata/core-properties\" "
                  "Target=\"docProps/core.xml\"/><Relationship Id=\"rId3\" Type=\"" +
                  kRelNs + "/extended-properties\" Target=\"docProps/app.xml\"/></Relationships>");
    d.addFile("docProps/core.xml",
              QByteArray(kXmlHead) +
                  "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/"
                  "metadata/core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                  "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>" +
                  escaped(d.title, false) +
                  "</dc:title><dc:creator>VNmDulmo</dc:creator><cp:lastModifiedBy>VNmDulmo"
                  "</cp:lastModifiedBy></cp:coreProperties>");
    // LibreOffice takes the rows' heights as Excel's only in a book that says it comes from
    // Excel; the pages' blocks are sized for that.
    d.addFile("docProps/app.xml",
              QByteArray(kXmlHead) +
                  "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "extended-properties\" xmlns:vt=\"http://schemas.openxmlformats.org/"
                  "officeDocument/2006/docPropsVTypes\"><Application>Microsoft Excel</Application>"
                  "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>"
                  "Worksheets</vt:lpstr></vt:variant><vt:variant><vt:i4>" +
                  QByteArray::number(qulonglong(order.size())) +
                  "</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector "
                  "size=\"" +
                  QByteArray::number(qulonglong(order.size())) + "\" baseType=\"lpstr\">" + titles +
                  "</vt:vector></TitlesOfParts><Company>VNmDulmo</Company></Properties>");
    d.addFile("[Content_Types].xml", types);
    errno = 0;
    const int result = zipClose(d.zip, nullptr);
    // Cleared before the check, which may throw: the handle is gone either way, and the destructor
    // must not close it again.
    d.zip = nullptr;
    d.check(result);
}

} // namespace nm::xlsx
