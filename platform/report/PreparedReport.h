#pragma once
// A prepared report: pages of plain positioned primitives (text runs, lines, rectangles, images)
// in points from the page's top left, each tagged with the printed object it belongs to; every
// object records its band, view name, expression, record, raw value and printed text. Renderers
// only draw it; save/load give its JSON file form.

#include "platform/core/Variant.h"
#include "platform/report/PageGeometry.h"

#include <QByteArray>
#include <QHash>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace nm {

struct PreparedFont {
    QString family; // the resolved family that every renderer uses ("Liberation Sans")
    double size = 8;
    bool bold = false, italic = false;
    bool operator==(const PreparedFont&) const = default;
};

// One line of text, placed: (x, baseline) is where its first glyph starts.
struct TextRun {
    float x = 0, baseline = 0, width = 0;
    int32_t font = 0;
    QRgb color = 0xff000000;
    int32_t object = -1;
    QString text;
};
struct LineShape {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 0.5f;
    QRgb color = 0xff000000;
    int32_t object = -1;
};
struct RectShape {
    float x = 0, y = 0, w = 0, h = 0;
    QRgb fill = 0xffffffff;
    int32_t object = -1;
};
struct ImageShape {
    float x = 0, y = 0, w = 0, h = 0;
    int32_t image = 0; // index into PreparedReport::images
    int32_t object = -1;
};

// A printed view. Strings are indexes into PreparedReport::strings to keep pages small.
struct PrintedObject {
    enum Kind : uint8_t { Memo, Picture, Line } kind = Memo;
    uint8_t hAlign = 0;   // HAlign of the memo, for exporters that place text in cells
    uint8_t format = 0;   // DisplayFormat::Kind
    uint8_t bandKind = 0; // BandKind: exporters keep page headers and footers apart
    // The text prints the page number: a page prepared apart from the pages before it is
    // numbered again once its place is known (PageRenumberer). Not part of the file form.
    bool usesPage = false;
    int32_t band = 0, name = 0, expression = 0, formatPattern = 0;
    int32_t record = -1; // record number of the band's dataset; -1 outside data bands
    int32_t font = 0;
    float x = 0, y = 0, w = 0, h = 0;
    Variant raw;
    QString text;
};

struct PreparedPage {
    std::vector<PrintedObject> objects;
    std::vector<RectShape> rects;
    std::vector<ImageShape> images;
    std::vector<TextRun> texts;
    std::vector<LineShape> lines;
};

struct OutlineEntry {
    QString text;
    int page = 0;
    float y = 0;
};

class PreparedReport : public PageGeometry {
public:
    PageGeometry& geometry() { return *this; }
    const PageGeometry& geometry() const { return *this; }

    QString name;
    std::vector<PreparedFont> fonts;
    std::vector<QByteArray> images; // PNG data
    QStringList strings;
    std::vector<PreparedPage> pages;
    std::vector<OutlineEntry> outline;

    // Texts that only the pages being prepared print (texts set by script steps) when the pages
    // stream and are not kept: numbered from kPageStringBase on, so that the oldest can go while
    // the run goes on instead of piling up with the report. pageStringsFirst is the number of
    // the first one still held.
    static constexpr int kPageStringBase = 1 << 30;
    QStringList pageStrings;
    int pageStringsFirst = 0;
    // A page string numbered below this is not handed out again (the text gets a new number),
    // so that what a page refers to is never older than the page before it.
    int pageStringsShared = 0;

    int pageCount() const { return int(pages.size()); }
    int intern(const QString& s);
    int internPageString(const QString& s);
    int pageStringsEnd() const { return pageStringsFirst + int(pageStrings.size()); }
    void dropPageStringsBefore(int number); // lets the page strings numbered below it go
    int fontIndex(const PreparedFont& f);
    int imageIndex(const QByteArray& png); // the same picture on many pages is stored once
    const QString& str(int index) const {
        return index >= kPageStringBase ? pageStrings[index - kPageStringBase - pageStringsFirst]
                                        : strings[index];
    }

    QByteArray toJson() const;
    static PreparedReport fromJson(const QByteArray& json); // raises nm::Exception
    void save(const QString& path) const;                   // written atomically
    static PreparedReport load(const QString& path);

    // Rough heap use of the pages, for the benchmark.
    size_t approximateBytes() const;

private:
    QHash<QString, int> stringIndex_;
    QHash<QString, int> pageStringIndex_; // text -> number
    QHash<QByteArray, int> imageIndex_;
};

} // namespace nm
