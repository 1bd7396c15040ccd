#pragma once
// A workbook written as it goes: a sheet's XML is compressed into the file while its rows arrive,
// so closing the book only adds its small parts (styles, workbook, the pictures' anchors). One
// sheet streams into the file at a time; a sheet filled alongside it (`addSideSheet`) is compressed
// into a temporary file of its own and copied into the book, still compressed, when it closes.
// Rows are written in order; within a row, cells in any order, a later one taking the place of an
// earlier one in the same column.

#include "platform/core/ByteBuilder.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace nm {
class ExportFile;
}

namespace nm::xlsx {

enum Border : uint8_t { kNoBorder, kThin, kMedium, kThick };
enum Horizontal : uint8_t { kGeneral, kLeft, kCenter, kRight, kCenterAcross };
enum Vertical : uint8_t { kBottom, kTop, kMiddle };

struct Font {
    QString family = QStringLiteral("Calibri");
    double size = 11;
    bool bold = false, italic = false;
};

struct Style {
    int font = 0; // from Workbook::font(); 0 is the book's default
    uint8_t hAlign = kGeneral, vAlign = kBottom;
    bool wrap = false, shrink = false;
    QString numberFormat; // empty: general
    uint8_t top = kNoBorder, bottom = kNoBorder, left = kNoBorder, right = kNoBorder;
};

struct SheetSetup {
    QString name;
    std::vector<double> columnWidths; // in characters of the default font
    bool printSetup = false;          // the fields below apply
    int paper = 0;                    // the spreadsheet's paper code; 0: the printer's own
    bool landscape = false;
    bool fitToWidth = false; // as wide as one sheet of paper, as tall as it takes
    int scale = 0;           // percent, without fitToWidth; 0: the reader's own
    double marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0; // inches
    int frozenRows = 0;      // rows kept in view on top
    bool autoFilter = false; // on the first row, over the columns written
};

// Where a picture sits: its top left and bottom right corners as a cell and an offset in pixels
// (96 dpi), and its box from the sheet's top left.
struct PictureAnchor {
    int image = 0; // from Workbook::image()
    int fromCol = 0, toCol = 0;
    int64_t fromRow = 0, toRow = 0;
    double fromColPx = 0, fromRowPx = 0, toColPx = 0, toRowPx = 0;
    double x = 0, y = 0, width = 0, height = 0;
    QString description;
};

// The pixels a column of `chars` characters takes, as the spreadsheet rounds it.
int columnPixels(double chars);

class Workbook;

class Sheet {
public:
    // Where a sheet's XML goes: straight into the book's open entry, or compressed into a
    // temporary file until the book closes.
    struct Out {
        virtual ~Out() = default;
        virtual void write(const char* data, size_t size) = 0;
        virtual void close() = 0;
    };
    ~Sheet();
    void row(int64_t r, double height = -1); // points; -1: the default height
    void number(int col, double value, int style);
    void text(int col, const QString& text, int style);
    void blank(int col, int style);
    void merge(int64_t firstRow, int firstCol, int64_t lastRow, int lastCol);
    void pageBreakBefore(int64_t r);
    void picture(const PictureAnchor& anchor);

private:
    friend class Workbook;
    Sheet(const SheetSetup& setup, int number, bool selected, std::unique_ptr<Out> out);
    struct Pending {
        int col = 0, style = 0;
        uint8_t kind = 0; // 0 blank, 1 number, 2 text
        double value = 0;
        QString text;
    };
    void writeRow();
    void put(const QByteArray& s);
    void put(const char* s);
    void flush();
    void end(); // the sheet's closing parts; its data goes to the book

    SheetSetup setup_;
    int number_;
    std::unique_ptr<Out> out_;
    QByteArray buffer_;
    ByteBuilder text_{buffer_}; // into buffer_
    int64_t currentRow_ = -1;
    int lastCol_ = -1;
    std::vector<Pending> pending_; // the row's cells, in any order until it ends
    std::vector<QByteArray> columnNames_;
    QByteArray merges_, breaks_, drawing_, filterRef_;
    int mergeCount_ = 0, breakCount_ = 0, pictureCount_ = 0;
    bool ended_ = false;
    std::vector<char> imagesUsed_;
};

class Workbook {
public:
    // Writes to `path`; failures are raised through `file` with the cause.
    Workbook(const QString& path, const ExportFile& file, const QString& title);
    ~Workbook(); // a book not closed is left unfinished; the caller drops the file
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    int font(const Font& f);
    int style(const Style& s);
    int image(const QByteArray& png); // stored once however often it is placed
    // A new sheet streaming into the book; the one streaming before it ends.
    Sheet& addSheet(const SheetSetup& setup);
    // A sheet filled alongside the streaming ones, placed after them in the book.
    Sheet& addSideSheet(const SheetSetup& setup);
    // A side sheet that takes no more rows: its compression ends now, its copy waits for close().
    void endSideSheet(Sheet& sheet);
    void close();

    struct Impl; // open to the sheets' outputs

private:
    friend class Sheet;
    void endStreaming();
    std::unique_ptr<Impl> d_;
};

} // namespace nm::xlsx
