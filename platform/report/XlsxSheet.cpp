/*
 * Streams one worksheet's XML: the constructor writes the head, row() and the cell methods the
 * body, end() the tail. Cells wait in pending_ until the next row() or end(), when writeRow()
 * sorts them and lays them out. The text gathers in text_ and goes to out_ in pieces of about 256
 * KiB, so a long sheet is not held whole. Merges, page breaks and pictures are kept aside until
 * the rows are done.
 */
#include "platform/report/XlsxWorkbook.h"
#include "platform/report/XlsxXml.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace nm::xlsx {
namespace {

using namespace xml;

constexpr qsizetype kFlushAt = 256 * 1024;
constexpr double kDigitPx = 7;
// 914,400 units to the inch at 96 pixels to the inch: 914400 / 96 = 9525.
constexpr double kEmuPerPx = 9525;

} // namespace

Sheet::Sheet(const SheetSetup& setup, int number, bool selected, std::unique_ptr<Out> out)
    : setup_(setup), number_(number), out_(std::move(out)) {
    put(kXmlHead);
    put(QByteArray("<worksheet xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">");
    // The fit to width that end() writes in pageSetup takes effect only with this flag.
    if (setup_.printSetup && setup_.fitToWidth)
        put("<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>");
    put(selected ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
                 : "<sheetViews><sheetView workbookViewId=\"0\">");
    if (setup_.frozenRows > 0) {
        // cellName() counts rows from 0, so this is the first row below the frozen ones: one
        // frozen row gives A2.
        const QByteArray first = cellName(0, setup_.frozenRows);
        put("<pane ySplit=\"" + QByteArray::number(setup_.frozenRows) + "\" topLeftCell=\"" +
            first +
            "\" activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\" "
            "activeCell=\"" +
            first + "\" sqref=\"" + first + "\"/>");
    }
    put("</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>");
    if (!setup_.columnWidths.empty()) {
        put("<cols>");
        // A width of 10 characters is 75 pixels, and 75 / 7 * 256, cut to 2742, is stored as
        // 10.7109375.
        for (size_t c = 0; c < setup_.columnWidths.size(); ++c) {
            // Stored as the spreadsheet rounds it to whole pixels.
            const double stored =
                int(columnPixels(setup_.columnWidths[c]) / kDigitPx * 256.0) / 256.0;
            const QByteArray n = QByteArray::number(qulonglong(c) + 1);
            put("<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + num(stored) +
                "\" customWidth=\"1\"/>");
        }
        put("</cols>");
    }
    put("<sheetData>");
}

Sheet::~Sheet() = default;

void Sheet::put(const QByteArray& s) {
    text_.put(s);
    if (text_.size() >= kFlushAt)
        flush();
}

void Sheet::put(const char* s) {
    text_.put(QByteArrayView(s));
    if (text_.size() >= kFlushAt)
        flush();
}

void Sheet::flush() {
    if (text_.size() > 0)
        out_->write(buffer_.constData(), size_t(text_.size()));
    text_.clear();
}

// Rows count from 0 and are written in the order given; nothing sorts them. A negative height
// leaves the row at the default. The previous row's cells go out first, while currentRow_ still
// names that row.
void Sheet::row(int64_t r, double height) {
    writeRow();
    if (currentRow_ >= 0)
        text_.put("</row>");
    currentRow_ = r;
    char number[24];
    text_.put("<row r=\"");
    text_.put(number, std::to_chars(number, number + sizeof number, r + 1).ptr - number);
    text_.put('"');
    if (height >= 0) {
        text_.put(" ht=\"");
        text_.put(num(height));
        text_.put("\" customHeight=\"1\"");
    }
    text_.put('>');
    if (text_.size() >= kFlushAt)
        flush();
}

// Only queued here. The third field is the kind that writeRow() branches on: 0 blank, 1 number, 2
// text.
void Sheet::number(int col, double value, int style) {
    pending_.push_back({col, style, 1, value, {}});
}

void Sheet::text(int col, const QString& text, int style) {
    pending_.push_back({col, style, 2, 0, text});
}

void Sheet::blank(int col, int style) {
    pending_.push_back({col, style, 0, 0, {}});
}

void Sheet::writeRow() {
    // By column, in the order given within one: a row's few cells mostly come in order.
    for (size_t i = 1; i < pending_.size(); ++i)
        for (size_t j = i; j > 0 && pending_[j].col < pending_[j - 1].col; --j)
            std::swap(pending_[j], pending_[j - 1]);
    char rowNumber[24];
    const int rowLength = int(
        std::to_chars(rowNumber, rowNumber + sizeof rowNumber, currentRow_ + 1).ptr - rowNumber);
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Pending& c = pending_[i];
        // Columns 3, 1, 3 sort to 1, 3, 3, and the first 3 is skipped: the later call wins and no
        // cell appears twice in the row.
        if (i + 1 < pending_.size() && pending_[i + 1].col == c.col)
            continue; // written over
        lastCol_ = std::max(lastCol_, c.col);
        // Column letters are worked out once and kept for later rows. Gaps are filled too, so that
        // the index stays the column.
        if (int(columnNames_.size()) <= c.col)
            for (int k = int(columnNames_.size()); k <= c.col; ++k)
                columnNames_.push_back(cellName(k, -1));
        text_.put("<c r=\"");
        text_.put(columnNames_[size_t(c.col)]);
        text_.put(rowNumber, rowLength);
        // A cell without the attribute has style 0, so the default is left out.
        if (c.style > 0) {
            char style[16];
            text_.put("\" s=\"");
            text_.put(style, std::to_chars(style, style + sizeof style, c.style).ptr - style);
        }
        if (c.kind == 0) {
            text_.put("\"/>");
        } else if (c.kind == 1) {
            text_.put("\"><v>");
            text_.put(num(c.value));
            text_.put("</v></c>");
        } else {
            // Blanks at either end of the text may be dropped by a reader unless the element asks
            // to preserve them. The empty check has to precede front() and back().
            const bool keep =
                !c.text.isEmpty() && (c.text.front().isSpace() || c.text.back().isSpace());
            if (keep)
                text_.put("\" t=\"inlineStr\"><is><t xml:space=\"preserve\">");
            else
                text_.put("\" t=\"inlineStr\"><is><t>");
            putEscaped(text_, c.text, false);
            text_.put("</t></is></c>");
        }
    }
    pending_.clear();
    if (text_.size() >= kFlushAt)
        flush();
}

// Collected because mergeCells has to follow sheetData. The corners come row first, while
// cellName() takes the column first.
void Sheet::merge(int64_t firstRow, int firstCol, int64_t lastRow, int lastCol) {
    merges_ += "<mergeCell ref=\"" + cellName(firstCol, firstRow) + ':' +
               cellName(lastCol, lastRow) + "\"/>";
    ++mergeCount_;
}

// A break's id is the number, from 1, of the row above it, which equals the 0-based row below it:
// r = 40 breaks between rows 40 and 41.
void Sheet::pageBreakBefore(int64_t r) {
    breaks_ += "<brk id=\"" + QByteArray::number(qlonglong(r)) + "\" max=\"16383\" man=\"1\"/>";
    ++breakCount_;
}

void Sheet::picture(const PictureAnchor& a) {
    ++pictureCount_;
    if (int(imagesUsed_.size()) <= a.image)
        imagesUsed_.resize(size_t(a.image) + 1, 0);
    // Workbook writes a relationship for each image marked here, under the same id, image + 1,
    // that the picture embeds below.
    imagesUsed_[size_t(a.image)] = 1;
    auto emu = [](double px) {
        return QByteArray::number(qlonglong(std::llround(px * kEmuPerPx)));
    };
    const QByteArray id = QByteArray::number(pictureCount_ + 1);
    drawing_ += "<xdr:twoCellAnchor editAs=\"absolute\"><xdr:from><xdr:col>" +
                QByteArray::number(a.fromCol) + "</xdr:col><xdr:colOff>" + emu(a.fromColPx) +
                "</xdr:colOff><xdr:row>" + QByteArray::number(qlonglong(a.fromRow)) +
                "</xdr:row><xdr:rowOff>" + emu(a.fromRowPx) +
                "</xdr:rowOff></xdr:from><xdr:to>"
                "<xdr:col>" +
                QByteArray::number(a.toCol) + "</xdr:col><xdr:colOff>" + emu(a.toColPx) +
                "</xdr:colOff><xdr:row>" + QByteArray::number(qlonglong(a.toRow)) +
                "</xdr:row><xdr:rowOff>" + emu(a.toRowPx) +
                "</xdr:rowOff></xdr:to><xdr:pic>"
                "<xdr:nvPicPr><xdr:cNvPr id=\"" +
                id + "\" name=\"Picture " + QByteArray::number(pictureCount_) + "\" descr=\"" +
                escaped(a.description, true) +
                "\"/><xdr:cNvPicPr><a:picLocks "
                "noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip "
                "xmlns:r=\"" +
                kRelNs + "\" r:embed=\"rId" + QByteArray::number(a.image + 1) +
                "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm>"
                "<a:off x=\"" +
                emu(a.x) + "\" y=\"" + emu(a.y) + "\"/><a:ext cx=\"" + emu(a.width) + "\" cy=\"" +
                emu(a.height) +
                "\"/></a:xfrm><a:prstGeom "
                "prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/>"
                "</xdr:twoCellAnchor>";
}

// The elements after the rows stand in the order the format prescribes, so a new one has to go in
// its place. It must run once per sheet, which Workbook ensures with ended_.
void Sheet::end() {
    writeRow();
    if (currentRow_ >= 0)
        put("</row>");
    put("</sheetData>");
    if (setup_.autoFilter && lastCol_ >= 0) {
        // With lastCol_ 9 and currentRow_ 19 the range is A1:J20.
        filterRef_ = cellName(0, 0) + ':' + cellName(lastCol_, std::max<int64_t>(currentRow_, 0));
        put("<autoFilter ref=\"" + filterRef_ + "\"/>");
    }
    if (mergeCount_ > 0)
        put("<mergeCells count=\"" + QByteArray::number(mergeCount_) + "\">" + merges_ +
            "</mergeCells>");
    if (setup_.printSetup) {
        put("<pageMargins left=\"" + num(setup_.marginLeft) + "\" right=\"" +
            num(setup_.marginRight) + "\" top=\"" + num(setup_.marginTop) + "\" bottom=\"" +
            num(setup_.marginBottom) + "\" header=\"0.3\" footer=\"0.3\"/>");
        QByteArray page = "<pageSetup";
        if (setup_.paper > 0)
            page += " paperSize=\"" + QByteArray::number(setup_.paper) + '"';
        // A fitToHeight of 0 lets the pages run on downwards while the width fits one page. A
        // fixed scale would contradict that, so it is written only without the fit.
        if (setup_.fitToWidth)
            page += " fitToHeight=\"0\"";
        else if (setup_.scale > 0)
            page += " scale=\"" + QByteArray::number(setup_.scale) + '"';
        page += setup_.landscape ? " orientation=\"landscape\"/>" : " orientation=\"portrait\"/>";
        put(page);
    }
    if (breakCount_ > 0)
        put("<rowBreaks count=\"" + QByteArray::number(breakCount_) + "\" manualBreakCount=\"" +
            QByteArray::number(breakCount_) + "\">" + breaks_ + "</rowBreaks>");
    // Workbook::close() writes rId1 as the sheet's relationship to its drawing.
    if (pictureCount_ > 0)
        put("<drawing r:id=\"rId1\"/>");
    put("</worksheet>");
    // The rest of the buffer has to reach out_ before it closes. drawing_, imagesUsed_ and
    // filterRef_ are kept below, as Workbook reads them afterwards.
    flush();
    out_->close();
    merges_.clear();
    breaks_.clear();
}

} // namespace nm::xlsx
