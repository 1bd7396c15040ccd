#include "platform/report/PdfExporter.h"

#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/ReportFonts.h"
#include "platform/report/WinAnsi.h"

#include <QFile>
#include <hpdf.h>
#include <vector>

namespace nm {
namespace {

struct ErrorState {
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = 0;
};

void onError(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
    auto* s = static_cast<ErrorState*>(data);
    if (s->error == HPDF_OK) {
        s->error = error;
        s->detail = detail;
    }
}

class Doc {
public:
    Doc() : pdf_(HPDF_New(onError, &state_)) {
        if (!pdf_)
            throw Exception(QStringLiteral("No se pudo iniciar la exportación a PDF"));
    }
    ~Doc() { HPDF_Free(pdf_); }
    HPDF_Doc get() const { return pdf_; }
    void check(const char* step) const {
        if (state_.error != HPDF_OK)
            throw Exception(QStringLiteral("Error al exportar a PDF (%1: 0x%2/%3)")
                                .arg(QLatin1String(step))
                                .arg(state_.error, 4, 16, QLatin1Char('0'))
                                .arg(state_.detail));
    }

private:
    ErrorState state_;
    HPDF_Doc pdf_;
};

float channel(QRgb c, int shift) {
    return float((c >> shift) & 0xff) / 255.0f;
}

} // namespace

void PdfExporter::exportTo(const PreparedReport& report, const QString& path,
                           const PdfOptions& options, const ExportProgress& progress) {
    Doc doc;
    HPDF_Doc pdf = doc.get();
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetInfoAttr(pdf, HPDF_INFO_AUTHOR, winAnsi(options.author).constData());
    HPDF_SetInfoAttr(pdf, HPDF_INFO_CREATOR, winAnsi(options.creator).constData());
    HPDF_SetInfoAttr(pdf, HPDF_INFO_PRODUCER, "VNmDulmo");
    const QString title = options.title.isEmpty() ? report.name : options.title;
    if (!title.isEmpty())
        HPDF_SetInfoAttr(pdf, HPDF_INFO_TITLE, winAnsi(title).constData());
    if (!options.subject.isEmpty())
        HPDF_SetInfoAttr(pdf, HPDF_INFO_SUBJECT, winAnsi(options.subject).constData());
    doc.check("documento");

    // One embedded font per TrueType file, shared by every size.
    std::vector<HPDF_Font> fonts(report.fonts.size(), nullptr);
    QHash<QString, HPDF_Font> byFile;
    auto font = [&](int index) {
        if (!fonts[index]) {
            QString file = ReportFonts::fontFile(report.fonts[index]);
            HPDF_Font f = byFile.value(file, nullptr);
            if (!f) {
                const char* name =
                    HPDF_LoadTTFontFromFile(pdf, QFile::encodeName(file).constData(), HPDF_TRUE);
                doc.check("fuente");
                f = HPDF_GetFont(pdf, name, "WinAnsiEncoding");
                doc.check("fuente");
                byFile.insert(file, f);
            }
            fonts[index] = f;
        }
        return fonts[index];
    };
    std::vector<HPDF_Image> images(report.images.size(), nullptr);
    auto image = [&](int index) {
        if (!images[index]) {
            const QByteArray& png = report.images[index];
            images[index] = HPDF_LoadPngImageFromMem(
                pdf, reinterpret_cast<const HPDF_BYTE*>(png.constData()), HPDF_UINT(png.size()));
            doc.check("imagen");
        }
        return images[index];
    };

    const float H = float(report.pageHeight);
    for (const PreparedPage& p : report.pages) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, HPDF_REAL(report.pageWidth));
        HPDF_Page_SetHeight(page, HPDF_REAL(report.pageHeight));
        QRgb fill = 0;
        bool fillSet = false;
        auto setFill = [&](QRgb c) {
            if (!fillSet || c != fill) {
                HPDF_Page_SetRGBFill(page, channel(c, 16), channel(c, 8), channel(c, 0));
                fill = c;
                fillSet = true;
            }
        };
        for (const RectShape& r : p.rects) {
            setFill(r.fill);
            HPDF_Page_Rectangle(page, r.x, H - r.y - r.h, r.w, r.h);
            HPDF_Page_Fill(page);
        }
        for (const ImageShape& im : p.images)
            HPDF_Page_DrawImage(page, image(im.image), im.x, H - im.y - im.h, im.w, im.h);
        if (!p.texts.empty()) {
            HPDF_Page_BeginText(page);
            int current = -1;
            for (const TextRun& t : p.texts) {
                if (t.font != current) {
                    HPDF_Page_SetFontAndSize(page, font(t.font),
                                             HPDF_REAL(report.fonts[t.font].size));
                    current = t.font;
                }
                setFill(t.color);
                HPDF_Page_TextOut(page, t.x, H - t.baseline, winAnsi(t.text).constData());
            }
            HPDF_Page_EndText(page);
        }
        float width = -1;
        QRgb stroke = 0;
        bool strokeSet = false;
        for (const LineShape& l : p.lines) {
            if (l.width != width) {
                HPDF_Page_SetLineWidth(page, l.width);
                width = l.width;
            }
            if (!strokeSet || l.color != stroke) {
                HPDF_Page_SetRGBStroke(page, channel(l.color, 16), channel(l.color, 8),
                                       channel(l.color, 0));
                stroke = l.color;
                strokeSet = true;
            }
            HPDF_Page_MoveTo(page, l.x1, H - l.y1);
            HPDF_Page_LineTo(page, l.x2, H - l.y2);
            HPDF_Page_Stroke(page);
        }
        doc.check("página");
        if (progress)
            progress(int(&p - report.pages.data()) + 1, report.pageCount());
    }
    writeAtomically(path, [&](const QString& temp) {
        HPDF_SaveToFile(pdf, QFile::encodeName(temp).constData());
        doc.check("guardar");
    });
}

} // namespace nm
