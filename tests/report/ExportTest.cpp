// Every export of the sample, read back: PDF through pdftotext, XLSX cells, RTF text.
#include "SampleReport.h"
#include "tests/support/Programa.h"

#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/PainterRenderer.h"
#include "platform/report/PdfDocumentSink.h"
#include "platform/report/PdfExporter.h"
#include "platform/report/PdfSyntax.h"
#include "platform/report/RtfExporter.h"
#include "platform/report/XlsxExporter.h"
#include "platform/report/XlsxValues.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace nm;

namespace {

QString run(const QString& program, const QStringList& args) {
    return test::ejecutar(program, args, 60000).out;
}

// Cell texts and numbers of the first sheet, by cell reference.
QMap<QString, QString> xlsxCells(const QString& path) {
    QStringList shared;
    QXmlStreamReader ss(run("unzip", {"-p", path, "xl/sharedStrings.xml"}));
    while (!ss.atEnd())
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == u"si")
            shared << ss.readElementText(QXmlStreamReader::IncludeChildElements);
    QMap<QString, QString> cells;
    QXmlStreamReader x(run("unzip", {"-p", path, "xl/worksheets/sheet1.xml"}));
    QString ref, type;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            type = x.attributes().value("t").toString();
        } else if (x.name() == u"v") {
            QString v = x.readElementText();
            cells[ref] = type == u"s" ? shared.value(v.toInt()) : QStringLiteral("#") + v;
        } else if (x.name() == u"is") { // inline text, as streamed sheets write it
            cells[ref] = x.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    return cells;
}

// The text of an RTF file: control words dropped, pictures skipped, escapes decoded.
QString rtfText(const QByteArray& rtf) {
    QString out;
    int skipDepth = -1, depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            continue;
        }
        if (c == '}') {
            if (depth-- == skipDepth)
                skipDepth = -1;
            continue;
        }
        if (c == '\\') {
            const char n = i + 1 < rtf.size() ? rtf[i + 1] : 0;
            if (n == '\\' || n == '{' || n == '}') {
                if (skipDepth < 0)
                    out += QChar(n);
                ++i;
                continue;
            }
            if (n == '\'') { // the code-page fallback of a \u: already written
                i += 3;
                continue;
            }
            qsizetype j = i + 1;
            while (j < rtf.size() && std::isalpha(uchar(rtf[j])))
                ++j;
            QByteArray word = rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(uchar(rtf[k]))))
                ++k;
            while (k < rtf.size() && std::isdigit(uchar(rtf[k])))
                ++k;
            const int num = rtf.mid(j, k - j).toInt();
            if (k < rtf.size() && rtf[k] == ' ')
                ++k;
            if (word == "pict" || word == "fonttbl" || word == "colortbl" || word == "info" ||
                (word.isEmpty() && n == '*'))
                skipDepth = skipDepth < 0 ? depth : skipDepth;
            if (skipDepth < 0 && word == "u")
                out += QChar(char16_t(num));
            if (skipDepth < 0 && word == "par")
                out += u'\n';
            i = k - 1;
            if (word.isEmpty() && n == '*')
                i = j;
            continue;
        }
        if (skipDepth < 0 && c != '\n' && c != '\r')
            out += QChar(c);
    }
    return out;
}

class Export : public ::testing::Test {
protected:
    void SetUp() override {
        resetFormatSettings();
        ASSERT_TRUE(dir.isValid());
        report = sample.engine.prepare();
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
    nm::test::SampleReport sample;
    PreparedReport report;
};

// The PDF writers: cairo's (the preview's export), the one that draws pages on several threads
// (the settlement's file), and the latter for a small file (one per contract: one thread, fonts in
// part).
enum class Pdf { Cairo, Document, SmallFile };
const char* nombre(Pdf w) {
    return w == Pdf::Cairo ? "PdfSink" : w == Pdf::Document ? "PdfDocumentSink" : "archivo pequeño";
}
void writePdf(Pdf writer, const PreparedReport& report, const QString& path) {
    if (writer == Pdf::Cairo) {
        PdfExporter::exportTo(report, path);
        return;
    }
    PdfOptions options;
    options.smallFile = writer == Pdf::SmallFile;
    PdfDocumentSink sink(path, 3, options);
    writeKeptPages(sink, report);
}
void writePdf(bool document, const PreparedReport& report, const QString& path) {
    writePdf(document ? Pdf::Document : Pdf::Cairo, report, path);
}

TEST_F(Export, PdfTextKeepsAccentsAndEveryPage) {
    for (const Pdf writer : {Pdf::Cairo, Pdf::Document, Pdf::SmallFile}) {
        SCOPED_TRACE(nombre(writer));
        writePdf(writer, report, path("r.pdf"));
        const QString text = run("pdftotext", {"-layout", path("r.pdf"), "-"});
        for (const char* s : {"LIQUIDACIÓN FINAL DE CONTRATO", "PEÑA NÚÑEZ, JOSÉ", "SÁNCHEZ, ÑANDÚ",
                              "COMPAÑÍA DE PRUEBAS ÁRBOL S.A.S.", "Página: 4", "Valor Deduccciones",
                              "$ 1.388.606,00", "cesantías, vacaciones"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
        EXPECT_EQ(text.count(u'\f'), 4);
        const QString info = run("pdfinfo", {path("r.pdf")});
        EXPECT_TRUE(info.contains(QRegularExpression("Author:\\s+VNmDulmo"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+4")));
        EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792")));
        const QString fonts = run("pdffonts", {path("r.pdf")});
        EXPECT_TRUE(fonts.contains("LiberationSans")) << fonts.toStdString();
        EXPECT_FALSE(fonts.contains(QRegularExpression("TrueType\\s+WinAnsi\\s+no")))
            << "not embedded";
    }
}

// Runs are placed at preparation from the font's design advances; the PDF's own glyph widths must
// end each run where the preparation said, or right-aligned amounts would drift.
TEST_F(Export, PdfWordsSitWhereThePreparationPlacedThem) {
    for (const Pdf writer : {Pdf::Cairo, Pdf::Document, Pdf::SmallFile}) {
        SCOPED_TRACE(nombre(writer));
        writePdf(writer, report, path("r.pdf"));
        const QString xml = run("pdftotext", {"-bbox", "-f", "1", "-l", "1", path("r.pdf"), "-"});
        QRegularExpression word(
            "<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"[^>]*>([^<]+)</word>");
        QMultiMap<QString, std::pair<double, double>> boxes;
        for (auto it = word.globalMatch(xml); it.hasNext();) {
            auto m = it.next();
            boxes.insert(m.captured(3), {m.captured(1).toDouble(), m.captured(2).toDouble()});
        }
        int checked = 0;
        for (const auto& t : report.pages[0].texts) {
            if (t.text.contains(u' ') || t.text.contains(u'&') || t.text.contains(u'<'))
                continue;
            bool found = false;
            for (auto [x1, x2] : boxes.values(t.text))
                found = found || (std::abs(x1 - t.x) < 0.3 && std::abs(x2 - (t.x + t.width)) < 0.3);
            EXPECT_TRUE(found) << t.text.toStdString() << " at " << t.x << ".." << t.x + t.width;
            ++checked;
        }
        EXPECT_GT(checked, 10);
    }
}

// A small file embeds of each font only the glyphs it shows: those of the Latin-1 letters and
// signs, made once for every file, or just the file's own when a text goes beyond them. Either
// way its text extracts as written, and it is a small part of the whole fonts' file.
TEST_F(Export, PdfSmallFileEmbedsPartOfEachFont) {
    writePdf(Pdf::Document, report, path("entero.pdf"));
    writePdf(Pdf::SmallFile, report, path("latino.pdf"));
    PreparedReport otro = report;
    const QString fuera = QStringLiteral("Œuvre ğ €");
    otro.pages[1].texts[0].text = fuera;
    writePdf(Pdf::SmallFile, otro, path("propio.pdf"));
    const qint64 entero = QFileInfo(path("entero.pdf")).size();
    for (const char* f : {"latino.pdf", "propio.pdf"}) {
        SCOPED_TRACE(f);
        const QString fonts = run("pdffonts", {path(f)});
        EXPECT_TRUE(fonts.contains(QRegularExpression("[A-Z]{6}\\+LiberationSans\\S*\\s+CID "
                                                      "TrueType\\s+Identity-H\\s+yes yes yes")))
            << fonts.toStdString();
        EXPECT_LT(QFileInfo(path(f)).size() * 4, entero);
        EXPECT_TRUE(
            run("qpdf", {"--check", path(f)}).contains("No syntax or stream encoding errors"));
        const QString text = run("pdftotext", {"-layout", path(f), "-"});
        EXPECT_TRUE(text.contains(QString::fromUtf8("PEÑA NÚÑEZ, JOSÉ"))) << text.toStdString();
    }
    EXPECT_TRUE(run("pdftotext", {path("propio.pdf"), "-"}).contains(fuera));
    // Glyphs beyond Latin-1 make a subset of their own: another name than the shared one.
    EXPECT_NE(run("pdffonts", {path("propio.pdf")}).section(u'\n', 2, 2).left(7).toStdString(),
              run("pdffonts", {path("latino.pdf")}).section(u'\n', 2, 2).left(7).toStdString());
}

// The threaded writer's file passes qpdf's structure check, keeps the outline, and goes away when
// the sink is abandoned; an unwritable place is said in Spanish, naming the file.
TEST_F(Export, PdfDocumentIsSoundAndAllOrNothing) {
    writePdf(true, report, path("r.pdf"));
    const test::Ejecucion check = test::ejecutar("qpdf", {"--check", path("r.pdf")}, 60000);
    EXPECT_EQ(check.codigo, 0) << check.out.toStdString() << check.err.toStdString();
    const QString outline = run("qpdf", {"--json", "--json-key=outlines", path("r.pdf")});
    EXPECT_EQ(outline.count("\"title\""), int(report.outline.size())) << outline.toStdString();
    EXPECT_TRUE(outline.contains(QStringLiteral("MUÑOZ GÓMEZ, MARÍA ÁNGELES")));

    {
        PdfDocumentSink sink(path("a.pdf"));
        sink.begin(report);
        sink.addPage(report, report.pages[0], 0);
        sink.abandon();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"*a.pdf*"}, QDir::Files | QDir::Hidden).isEmpty());

    PdfDocumentSink sink(path("no-existe/r.pdf"));
    try {
        writeKeptPages(sink, report);
        ADD_FAILURE() << "an unwritable file was reported as written";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no-existe/r.pdf")))
            << e.message().toStdString();
    }
}

TEST_F(Export, XlsxKeepsTextsAndNumbersAsNumbers) {
    XlsxExporter::exportTo(report, path("r.xlsx"));
    const auto cells = xlsxCells(path("r.xlsx"));
    QStringList texts = cells.values();
    EXPECT_TRUE(texts.contains("PEÑA NÚÑEZ, JOSÉ"));
    EXPECT_TRUE(texts.contains("LIQUIDACIÓN FINAL DE CONTRATO"));
    EXPECT_TRUE(texts.contains("#1388606"));                    // a script-set amount too
    EXPECT_TRUE(texts.contains("#1300000"));                    // "%2.2n" number as a number
    EXPECT_GE(texts.count("LIQUIDACIÓN FINAL DE CONTRATO"), 4); // page header on every page
    const QString sheet = run("unzip", {"-p", path("r.xlsx"), "xl/worksheets/sheet1.xml"});
    EXPECT_EQ(sheet.count("<brk "), 3); // a break after each page but the last
    const QString styles = run("unzip", {"-p", path("r.xlsx"), "xl/styles.xml"});
    EXPECT_TRUE(styles.contains("#,##0.00"));
}

TEST_F(Export, RtfHoldsTheTextsAndWritesThePageHeaderOnce) {
    // A date in the header holds page numbers too; only the page number is the page's.
    for (auto& p : report.pages)
        for (auto& t : p.texts)
            if (t.text.startsWith(u"Fecha:"))
                t.text = QStringLiteral("Fecha: 1/3/2024");
    RtfExporter::exportTo(report, path("r.rtf"));
    QFile f(path("r.rtf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(rtf.contains("{\\author VNmDulmo}"));
    // Every page has the same header: one section, its header and footer once, the logo once.
    EXPECT_EQ(rtf.count("\\sectd"), 1);
    EXPECT_EQ(rtf.count("{\\header "), 1);
    EXPECT_EQ(rtf.count("{\\footer "), 1);
    EXPECT_EQ(rtf.count("{\\pict"), 1);
    // Each page after the first begins with a page break; the flow of lines holds no table.
    EXPECT_EQ(rtf.count("\\pagebb"), 3);
    EXPECT_EQ(rtf.count("\\trowd"), 0);
    // The page number is a field, in the format of the text around it.
    EXPECT_TRUE(QString::fromLatin1(rtf).contains(QRegularExpression(
        QStringLiteral(R"(\{\\field\{\\\*\\fldinst PAGE\}\{\\fldrslt[^ {}]* 1\}\})"))));
    const QString text = rtfText(rtf);
    for (const char* s :
         {"LIQUIDACIÓN FINAL DE CONTRATO", "PEÑA NÚÑEZ, JOSÉ", "SÁNCHEZ, ÑANDÚ", "$ 371.200,00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
}

TEST_F(Export, EveryExportReportsItsProgressPageByPage) {
    std::vector<int> pdf, xlsx, rtf;
    PdfExporter::exportTo(report, path("p.pdf"), {},
                          [&](int d, int t) { pdf.push_back(d * 10 + t); });
    XlsxExporter::exportTo(report, path("p.xlsx"),
                           [&](int d, int t) { xlsx.push_back(d * 10 + t); });
    RtfExporter::exportTo(report, path("p.rtf"), [&](int d, int t) { rtf.push_back(d * 10 + t); });
    const std::vector<int> expected{14, 24, 34, 44};
    EXPECT_EQ(pdf, expected);
    EXPECT_EQ(xlsx, expected);
    EXPECT_EQ(rtf, expected);
}

TEST_F(Export, FailedExportLeavesNoFileAndAGoodOneReplacesTheOld) {
    const QString missing = path("no/existe/r.pdf");
    EXPECT_THROW(PdfExporter::exportTo(report, missing), Exception);
    EXPECT_FALSE(QFile::exists(missing));
    // A font that cannot be found fails the export before anything replaces the old file.
    QFile old(path("r.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("anterior");
    old.close();
    qputenv("NM_REPORT_FONT_DIR", "/no/hay/fuentes");
    EXPECT_THROW(PdfExporter::exportTo(report, path("r.pdf")), Exception);
    qunsetenv("NM_REPORT_FONT_DIR");
    QFile again(path("r.pdf"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "anterior");
    again.close();
    const mode_t mask = ::umask(022);
    PdfExporter::exportTo(report, path("r.pdf"));
    ::umask(mask);
    EXPECT_GT(QFileInfo(path("r.pdf")).size(), 1000);
    EXPECT_TRUE(QFileInfo(path("r.pdf")).permissions() & QFileDevice::ReadGroup);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temp left
}

// The PDF draws the frames of cells side by side as one line each: what it draws must still be
// every line it was given, no more (a gap stays open, a slanted line stays slanted).
TEST_F(Export, PdfLinesLookTheSameJoinedAsGiven) {
    PreparedPage page;
    auto line = [&](float x1, float y1, float x2, float y2) {
        LineShape l;
        l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.width = 1;
        page.lines.push_back(l);
    };
    line(100, 100, 200, 100); // touching, overlapping, repeated and reversed on one line
    line(200, 100, 300, 100);
    line(150, 100, 250, 100);
    line(300, 100, 200, 100);
    line(100, 150, 200, 150); // a gap of 10 points that stays
    line(210, 150, 300, 150);
    line(400, 100, 400, 300); // a vertical one, twice and continued
    line(400, 100, 400, 300);
    line(400, 250, 400, 400);
    line(100, 300, 300, 500); // slanted
    report.pages.assign(1, page);
    report.outline.clear();
    PdfExporter::exportTo(report, path("lines.pdf"));
    run("pdftoppm", {"-r", "72", "-gray", "-singlefile", path("lines.pdf"), path("lines")});
    QImage img(path("lines.pgm"));
    ASSERT_FALSE(img.isNull());
    auto dark = [&](int x, int y) {
        int n = 0; // the line may fall on either pixel row or column next to its centre
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                n += qGray(img.pixel(x + dx, y + dy)) < 160;
        return n > 0;
    };
    for (int x = 102; x <= 298; x += 4)
        EXPECT_TRUE(dark(x, 100)) << x;
    EXPECT_FALSE(dark(310, 100));
    EXPECT_TRUE(dark(150, 150));
    EXPECT_TRUE(dark(250, 150));
    EXPECT_FALSE(dark(205, 150)) << "the gap was closed";
    for (int y = 102; y <= 398; y += 4)
        EXPECT_TRUE(dark(400, y)) << y;
    EXPECT_FALSE(dark(400, 410));
    EXPECT_TRUE(dark(200, 400)) << "the slanted line";
    EXPECT_FALSE(dark(200, 300));
}

TEST_F(Export, PainterDrawsTheSameRunsAsThePdf) {
    QImage img = PainterRenderer::pageImage(report, 0, 72);
    ASSERT_EQ(img.width(), 612);
    // The title's run lies where the preparation put it: dark pixels inside its box.
    for (const auto& t : report.pages[0].texts) {
        if (t.text != u"LIQUIDACIÓN FINAL DE CONTRATO")
            continue;
        int dark = 0;
        for (int x = int(t.x); x < int(t.x + t.width); ++x)
            for (int y = int(t.baseline - 7); y <= int(t.baseline); ++y)
                dark += qGray(img.pixel(x, y)) < 128;
        EXPECT_GT(dark, 50);
    }
}

} // namespace

// Printed amounts are read back as numbers by a small parser; it takes what the pattern below
// takes, and gives the same value and format.
TEST(XlsxValues, PrintedNumbersAreWhatThePatternReads) {
    const QRegularExpression pattern(QStringLiteral("^(\\$ ?)?(-)?(\\d{1,3}(?:\\.\\d{3})+|\\d+)"
                                                    "(?:,(\\d+))?$"));
    QStringList texts = {
        "2.500.000,00", "$ 5.491.667,00", "$5",       "$ -1.000", "-$ 1",       "180", "000001",
        "10,458333333", "1.2345",         "1234.567", "1.23",     "12.345.678", "1,",  ",5",
        "$ ",           "$  1",           " 1.000 ",  "1..000",   "1.000.",     "-",   "",
        "١٢٣",          "1 000",          "1.000,5,5"};
    uint32_t seed = 11;
    const QString alphabet = QStringLiteral("0123456789.,$ -");
    for (int i = 0; i < 20000; ++i) {
        QString t;
        for (int k = int((seed = seed * 1103515245u + 12345u) >> 28); k > 0; --k)
            t += alphabet[int((seed = seed * 1103515245u + 12345u) >> 16) % alphabet.size()];
        texts << t;
    }
    for (const QString& text : texts) {
        for (bool needsSeparator : {false, true}) {
            const auto ours = xlsx::printedNumber(text, needsSeparator);
            const auto m = pattern.match(text.trimmed());
            bool expected = m.hasMatch();
            double value = 0;
            if (expected) {
                const bool grouped = m.captured(3).contains(u'.');
                if (needsSeparator && m.capturedLength(1) == 0 && !grouped &&
                    m.captured(4).isEmpty())
                    expected = false;
                QString plain = m.captured(3).remove(u'.');
                if (!m.captured(4).isEmpty())
                    plain += u'.' + m.captured(4);
                bool ok = false;
                value = plain.toDouble(&ok);
                expected = expected && ok && std::isfinite(value);
                if (m.capturedLength(2) > 0)
                    value = -value;
            }
            ASSERT_EQ(ours.has_value(), expected) << text.toStdString() << needsSeparator;
            if (ours) {
                EXPECT_EQ(ours->value, value) << text.toStdString();
            }
        }
    }
    EXPECT_EQ(xlsx::printedNumber(QStringLiteral("$ 5.491.667,00"), true)->format,
              QStringLiteral("\"$ \"#,##0.00"));
    EXPECT_EQ(xlsx::printedNumber(QStringLiteral("180"), false)->format, QStringLiteral("0"));
    EXPECT_EQ(xlsx::printedNumber(QStringLiteral("1,5"), false)->format, QStringLiteral("#,##0.0"));
}

// Page content numbers are written from whole thousandths: the same text as Qt's fixed form
// with three decimals, its trailing zeros taken off.
TEST(PdfSyntax, NumbersAreTheFixedFormWithoutTrailingZeros) {
    auto reference = [](double v) {
        const double r = std::round(v * 1000.0) / 1000.0;
        QByteArray text = QByteArray::number(r == 0 ? 0.0 : r, 'f', 3);
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
        return text;
    };
    std::vector<double> values = {
        0,   -0.0,    0.0004, -0.0004,           0.0005, -0.0006, 1.05, 1.005, 1.1, -1.5,
        612, 791.999, 1e11,   999999999999.9994, 1e12,   -1e14,   1e20};
    uint64_t seed = 5;
    for (int i = 0; i < 50000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const double unit = double(seed >> 11) / double(1ull << 53);
        values.push_back((unit - 0.5) * std::pow(10.0, int(seed % 13)));
    }
    for (double v : values) {
        QByteArray ours;
        pdf::num(ours, v);
        ASSERT_EQ(ours, reference(v)) << v;
    }
}
