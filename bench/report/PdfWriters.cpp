/*
 * Writes prepared reports to PDF in two ways behind one page interface: through libharu's C calls
 * and through a QPainter on a QPdfWriter. A caller takes a sink from one of the factory functions,
 * calls begin, then addPage in page order, then finish; abandon releases the document early and
 * also runs from the destructors. The libharu sink draws each shape itself and turns recorded
 * library errors into exceptions, while the Qt sink leaves the drawing to PainterRenderer.
 */
#include "bench/report/PdfWriters.h"

#include "platform/core/Exception.h"
#include "platform/report/PainterRenderer.h"
#include "platform/report/ReportFonts.h"
#include "platform/report/WinAnsi.h"

#include <QFile>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <hpdf.h>
#include <vector>

namespace nm::bench {
namespace {

// Keeps the first error, since later ones may just follow from it. It records instead of throwing
// because it is called from inside C code; check throws once control is back in C++.
void onError(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
    auto* s = static_cast<std::pair<HPDF_STATUS, HPDF_STATUS>*>(data);
    if (s->first == HPDF_OK)
        *s = {error, detail};
}

// Picks one 8-bit component and scales it to 0..1: for 0x336699 a shift of 8 gives 0x66, which is
// 102 / 255 = 0.4. Alpha is not used.
float channel(QRgb c, int shift) {
    return float((c >> shift) & 0xff) / 255.0f;
}

// The font and image handles belong to pdf_ and are valid until HPDF_Free, so one sink serves one
// document.
class HaruSink final : public PageSink {
public:
    explicit HaruSink(QString path) : path_(std::move(path)) {}
    ~HaruSink() override { abandon(); }

    void begin(const PreparedReport&) override {
        // libharu keeps the address of state_ for its error callback, so the sink must stay at the
        // same address while the document is open.
        pdf_ = HPDF_New(onError, &state_);
        if (!pdf_)
            throw Exception(QStringLiteral("libharu: sin memoria"));
        HPDF_SetCompressionMode(pdf_, HPDF_COMP_ALL);
        // More than 32,767 pages need an intermediate level of the page tree.
        HPDF_SetPagesConfiguration(pdf_, 1000);
        check();
    }

    void addPage(const PreparedReport& report, const PreparedPage& p, int) override {
        HPDF_Page page = HPDF_AddPage(pdf_);
        check();
        if (!page)
            throw Exception(QStringLiteral("libharu: no se pudo agregar la página"));
        // Report positions run down from the top, PDF positions up from the bottom. On a page 842
        // high, a rectangle at y 100 with height 20 is placed at 842 - 100 - 20 = 722.
        const float H = float(report.pageHeight);
        HPDF_Page_SetWidth(page, HPDF_REAL(report.pageWidth));
        HPDF_Page_SetHeight(page, HPDF_REAL(report.pageHeight));
        for (const RectShape& r : p.rects) {
            HPDF_Page_SetRGBFill(page, channel(r.fill, 16), channel(r.fill, 8), channel(r.fill, 0));
            HPDF_Page_Rectangle(page, r.x, H - r.y - r.h, r.w, r.h);
            HPDF_Page_Fill(page);
        }
        for (const ImageShape& im : p.images)
            HPDF_Page_DrawImage(page, image(report, im.image), im.x, H - im.y - im.h, im.w, im.h);
        // All runs share one text object, and it must be closed before the lines, because path
        // operators are not allowed inside it.
        if (!p.texts.empty()) {
            HPDF_Page_BeginText(page);
            int current = -1;
            for (const TextRun& t : p.texts) {
                // The font is set again just when it changes between runs; -1 matches no index, so
                // the first run sets it.
                if (t.font != current) {
                    HPDF_Page_SetFontAndSize(page, font(report, t.font),
                                             HPDF_REAL(report.fonts[t.font].size));
                    current = t.font;
                }
                HPDF_Page_SetRGBFill(page, channel(t.color, 16), channel(t.color, 8),
                                     channel(t.color, 0));
                HPDF_Page_TextOut(page, t.x, H - t.baseline, winAnsi(t.text).constData());
            }
            HPDF_Page_EndText(page);
        }
        for (const LineShape& l : p.lines) {
            HPDF_Page_SetLineWidth(page, l.width);
            HPDF_Page_SetRGBStroke(page, channel(l.color, 16), channel(l.color, 8),
                                   channel(l.color, 0));
            HPDF_Page_MoveTo(page, l.x1, H - l.y1);
            HPDF_Page_LineTo(page, l.x2, H - l.y2);
            HPDF_Page_Stroke(page);
        }
        // The drawing calls above are not checked one by one; the first failure among them stays
        // in state_ and is thrown here.
        check();
    }

    void finish(const PreparedReport&) override {
        // The document is held in memory until this call writes it. If saving fails, check throws
        // and the destructor frees the document.
        HPDF_SaveToFile(pdf_, QFile::encodeName(path_).constData());
        check();
        abandon();
    }

    void abandon() noexcept override {
        if (pdf_)
            HPDF_Free(pdf_);
        // Cleared so that a second call, such as the destructor's after finish, does nothing.
        pdf_ = nullptr;
    }

private:
    void check() const {
        if (state_.first != HPDF_OK)
            throw Exception(QStringLiteral("libharu: error 0x%1/%2")
                                .arg(state_.first, 4, 16, QLatin1Char('0'))
                                .arg(state_.second));
    }
    // Two caches: by report index, and by font file. Two report fonts that differ in size but use
    // the same file share one embedded font, since the size is given when the font is selected.
    HPDF_Font font(const PreparedReport& report, int index) {
        if (size_t(index) >= fonts_.size())
            fonts_.resize(report.fonts.size(), nullptr);
        if (!fonts_[index]) {
            const QString file = ReportFonts::fontFile(report.fonts[index]);
            HPDF_Font f = byFile_.value(file, nullptr);
            if (!f) {
                const char* name =
                    HPDF_LoadTTFontFromFile(pdf_, QFile::encodeName(file).constData(), HPDF_TRUE);
                // Checked before the name is used, because a failed load leaves no valid name to
                // look up.
                check();
                f = HPDF_GetFont(pdf_, name, "WinAnsiEncoding");
                check();
                byFile_.insert(file, f);
            }
            fonts_[index] = f;
        }
        return fonts_[index];
    }
    // Each PNG is decoded into the document on first use, and later pages refer to the same image.
    HPDF_Image image(const PreparedReport& report, int index) {
        if (size_t(index) >= images_.size())
            images_.resize(report.images.size(), nullptr);
        if (!images_[index]) {
            const QByteArray& png = report.images[index];
            images_[index] = HPDF_LoadPngImageFromMem(
                pdf_, reinterpret_cast<const HPDF_BYTE*>(png.constData()), HPDF_UINT(png.size()));
            check();
        }
        return images_[index];
    }

    QString path_;
    std::pair<HPDF_STATUS, HPDF_STATUS> state_{HPDF_OK, 0};
    HPDF_Doc pdf_ = nullptr;
    std::vector<HPDF_Font> fonts_;
    QHash<QString, HPDF_Font> byFile_;
    std::vector<HPDF_Image> images_;
};

class QtSink final : public PageSink {
public:
    explicit QtSink(QString path) : path_(std::move(path)) {}
    ~QtSink() override { abandon(); }
    void begin(const PreparedReport& report) override {
        writer_ = std::make_unique<QPdfWriter>(path_);
        // 720 units per inch make one point 10 device units.
        writer_->setResolution(720);
        // ExactMatch keeps the report's own size instead of snapping to a nearby standard one.
        // Size and margins are set before the painter begins, so they hold from the first page.
        writer_->setPageSize(QPageSize(QSizeF(report.pageWidth, report.pageHeight),
                                       QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer_->setPageMargins(QMarginsF(0, 0, 0, 0));
        writer_->setTitle(report.name);
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(writer_.get()))
            throw Exception(QStringLiteral("QPdfWriter: no se pudo abrir %1").arg(path_));
        scale_ = PainterRenderer::deviceScale(*painter_);
    }
    void addPage(const PreparedReport& report, const PreparedPage& page, int index) override {
        // The painter's begin has already opened the first page; calling newPage for index 0 would
        // leave a blank one in front.
        if (index > 0)
            writer_->newPage();
        // Without save and restore the scale would multiply from page to page.
        painter_->save();
        painter_->scale(scale_, scale_);
        PainterRenderer::drawPage(*painter_, report, page);
        painter_->restore();
    }
    void finish(const PreparedReport&) override {
        painter_->end();
        abandon();
    }
    void abandon() noexcept override {
        // The painter goes first because it draws on the writer.
        painter_.reset();
        writer_.reset();
    }

private:
    QString path_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    double scale_ = 1;
};

} // namespace

// Nothing is created until begin, and the file is written in finish.
std::unique_ptr<PageSink> haruPdfSink(const QString& path) {
    return std::make_unique<HaruSink>(path);
}

std::unique_ptr<PageSink> qtPdfSink(const QString& path) {
    return std::make_unique<QtSink>(path);
}

} // namespace nm::bench
