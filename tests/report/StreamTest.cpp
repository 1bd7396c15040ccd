// Pages streamed to sinks while the report is prepared: the same pages as a collected run, the
// PDF and JSON files they make, the outline and metadata read back, very long documents, failing
// writes, cancelling, one file per group.
#include "SampleReport.h"
#include "tests/support/Programa.h"

#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/JsonReportWriter.h"
#include "platform/report/PdfExporter.h"
#include "platform/report/SplitSink.h"
#include "platform/report/ThreadedSink.h"
#include "platform/report/XlsxExporter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <tuple>

using namespace nm;

namespace {

QString run(const QString& program, const QStringList& args) {
    return test::ejecutar(program, args, 120000).out;
}

// The outline's titles of a PDF, in order, as pdftohtml reads them.
QStringList outlineOf(const QString& pdf) {
    QXmlStreamReader x(
        run(QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-i"),
                                          QStringLiteral("-q"), QStringLiteral("-stdout"), pdf}));
    QStringList titles;
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"item")
            titles << x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    return titles;
}

// Records what it is given.
class Recorder : public PageSink {
public:
    void begin(const PreparedReport&) override { ++begun; }
    void addPage(const PreparedReport& r, const PreparedPage& p, int index) override {
        if (index == failAt)
            throw Exception(QStringLiteral("falla en la página %1").arg(index));
        indexes.push_back(index);
        pages.push_back(preparedPageJson(r, p));
    }
    void finish(const PreparedReport&) override { ++finished; }
    void abandon() noexcept override { ++abandoned; }
    int begun = 0, finished = 0, abandoned = 0, failAt = -1;
    std::vector<int> indexes;
    std::vector<QJsonObject> pages;
};

class Stream : public ::testing::Test {
protected:
    void SetUp() override {
        resetFormatSettings();
        ASSERT_TRUE(dir.isValid());
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
    test::SampleReport sample;
};

TEST_F(Stream, SinksGetThePagesOfACollectedRunAndNothingIsKept) {
    const PreparedReport whole = sample.engine.prepare();
    Recorder rec;
    std::vector<int> progress;
    const PreparedReport streamed =
        sample.engine.prepare({&rec}, false, [&](const PreparedReport&, int pages) {
            progress.push_back(pages);
            return true;
        });
    EXPECT_EQ(streamed.pageCount(), 0);
    EXPECT_EQ(streamed.outline.size(), whole.outline.size());
    EXPECT_EQ(rec.begun, 1);
    EXPECT_EQ(rec.finished, 1);
    EXPECT_EQ(rec.abandoned, 0);
    EXPECT_EQ(rec.indexes, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(rec.pages.size(), whole.pages.size());
    for (size_t i = 0; i < rec.pages.size(); ++i)
        EXPECT_EQ(rec.pages[i], preparedPageJson(whole, whole.pages[i])) << "page " << i;
}

// Texts set by script steps (each contract's totals) are let go as the pages stream, on the
// preparation's side and on a threaded sink's, and the pages stay those of a collected run.
TEST_F(Stream, TextsSetByScriptStepsDoNotPileUpWhilePagesStream) {
    for (int i = 0; i < 400; ++i) {
        sample.employees.addRow({Variant(2000.0 + i), Variant(QStringLiteral("EMPLEADO %1").arg(i)),
                                 Variant("I"), Variant::fromDate(EncodeDate(2021, 5, 1)),
                                 Variant::null(), Variant(1000000.0 + 17 * i),
                                 Variant(int32_t(700)), Variant::null(), Variant::null(),
                                 Variant(0.0)});
        sample.allLines.addRow({Variant(2000.0 + i), Variant(int32_t(1)), Variant("SUELDO BÁSICO"),
                                Variant(30.0), Variant("I"), Variant(1000000.0 + 17 * i)});
    }
    const PreparedReport whole = sample.engine.prepare();
    ASSERT_GT(whole.pageCount(), 400);

    // Tracks the most page strings a report held while its pages went by.
    class Watcher : public Recorder {
    public:
        void addPage(const PreparedReport& r, const PreparedPage& p, int index) override {
            Recorder::addPage(r, p, index);
            most = std::max(most, int(r.pageStrings.size()));
        }
        int most = 0;
    };
    Watcher direct, behind;
    ThreadedSink threaded(behind, 8);
    const PreparedReport streamed = sample.engine.prepare({&direct, &threaded}, false);
    EXPECT_LT(streamed.strings.size(), whole.strings.size() / 4);
    EXPECT_LT(direct.most, 60);
    EXPECT_LT(behind.most, 60);
    ASSERT_EQ(direct.pages.size(), whole.pages.size());
    ASSERT_EQ(behind.pages.size(), whole.pages.size());
    for (size_t i = 0; i < whole.pages.size(); ++i) {
        const QJsonObject expected = preparedPageJson(whole, whole.pages[i]);
        EXPECT_EQ(direct.pages[i], expected) << "page " << i;
        EXPECT_EQ(behind.pages[i], expected) << "page " << i;
    }
}

// On a thread of its own a sink gets the same pages, with the report's tables as they stood; its
// failure stops the preparation with its own message.
TEST_F(Stream, AThreadedSinkGetsTheSamePagesAndReportsItsFailure) {
    const PreparedReport whole = sample.engine.prepare();
    Recorder rec;
    ThreadedSink threaded(rec, 1);
    sample.engine.prepare({&threaded}, false);
    EXPECT_EQ(rec.finished, 1);
    ASSERT_EQ(rec.pages.size(), whole.pages.size());
    for (size_t i = 0; i < rec.pages.size(); ++i)
        EXPECT_EQ(rec.pages[i], preparedPageJson(whole, whole.pages[i])) << "page " << i;

    Recorder failing;
    failing.failAt = 1;
    ThreadedSink threadedFailing(failing, 1);
    JsonReportSink json(path("r.json"));
    ThreadedSink threadedJson(json);
    try {
        sample.engine.prepare({&threadedJson, &threadedFailing}, false);
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("falla en la página 1"));
    }
    EXPECT_EQ(failing.finished, 0);
    EXPECT_EQ(failing.abandoned, 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(Stream, CancellingStopsThePreparationAndLeavesNoFile) {
    PdfSink pdf(path("r.pdf"));
    JsonReportSink json(path("r.json"));
    Recorder rec;
    int calls = 0;
    EXPECT_THROW(sample.engine.prepare({&pdf, &json, &rec}, false,
                                       [&](const PreparedReport&, int pages) {
                                           ++calls;
                                           return pages < 2;
                                       }),
                 ReportCancelled);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rec.indexes.size(), 2u);
    EXPECT_EQ(rec.finished, 0);
    EXPECT_EQ(rec.abandoned, 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(Stream, StreamedJsonLoadsAsTheCollectedReport) {
    const PreparedReport whole = sample.engine.prepare();
    JsonReportSink json(path("r.json"));
    sample.engine.prepare({&json}, false);
    const PreparedReport back = PreparedReport::load(path("r.json"));
    EXPECT_EQ(back.pageCount(), 4);
    EXPECT_TRUE(back.toJson() == PreparedReport::fromJson(whole.toJson()).toJson());
    // Saving goes through the same writer.
    whole.save(path("s.json"));
    EXPECT_TRUE(PreparedReport::load(path("s.json")).toJson() == back.toJson());
}

// The page text written straight into bytes parses as the page's QJsonObject, for texts that need
// escaping and for every kind of raw value.
TEST(StreamJson, APageWrittenAsTextParsesAsItsObject) {
    PreparedReport r;
    r.fonts.push_back({QStringLiteral("Liberation Sans"), 8, false, false});
    const int name = r.intern(QStringLiteral("Memo \"1\" \\ x"));
    PreparedPage p;
    const Variant raws[] = {Variant(),
                            Variant::null(),
                            Variant(true),
                            Variant(QStringLiteral("a\"b\\c\nd\te\x01 ñ €")),
                            Variant::fromInt64(9007199254740993LL),
                            Variant::fromDate(45000.25),
                            Variant::fromCurrency(1234.5678),
                            Variant::fromBlob(QByteArray("\0\xff", 2)),
                            Variant(int32_t(-7)),
                            Variant(0.1 + 0.2)};
    for (const Variant& v : raws) {
        PrintedObject o;
        o.name = o.band = o.expression = name;
        o.raw = v;
        o.text = v.isEmptyOrNull() ? QStringLiteral("\r\n\x1f") : VarToStr(v);
        o.x = 1.005f;
        o.format = 1;
        p.objects.push_back(o);
    }
    p.texts.push_back({1.25f, 2.5f, 3, 0, 0xff102030, 0, QStringLiteral("\"x\"\n")});
    p.texts.push_back(
        {0, 0, 0, 0, 0xff000000, 0, QString::fromUtf8("\xF0\x9F\x98\x80 \xC3\xB1\x7f")});
    p.rects.push_back({0, 0, 1e30f, 2, 0xffffffff, 1});
    p.images.push_back({1, 2, 3, 4, 0, -1});
    p.lines.push_back({1, 2, 3, 4, 0.5f, 0xff000000, 2});
    QByteArray text;
    appendPreparedPageJson(text, r, p);
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    ASSERT_EQ(err.error, QJsonParseError::NoError)
        << err.errorString().toStdString() << text.constData();
    EXPECT_EQ(doc.object(), preparedPageJson(r, p)) << text.constData();
}

// The page's numbers are written as the document's own writer writes them.
TEST(StreamJson, NumbersAreTheShortestFormQtWrites) {
    std::vector<double> values = {0,
                                  -0.0,
                                  1,
                                  10,
                                  100000,
                                  1e6,
                                  0.0001,
                                  0.00012,
                                  1e-5,
                                  28.35,
                                  -555.31,
                                  1e15,
                                  1.5e16,
                                  1e21,
                                  1e100,
                                  1e-100,
                                  5e-324,
                                  1e308,
                                  -1e308,
                                  0.1 + 0.2,
                                  123456789012345678.0,
                                  99999999999999.99,
                                  2.5e-7,
                                  12345,
                                  123456,
                                  1234500000};
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v); // any magnitude
        values.push_back(std::round(double(int64_t(bits % 2000000000) - 1000000000)) / 100);
        values.push_back(double(bits % 100000) * std::pow(10.0, int(bits >> 56) % 30 - 15));
    }
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        QByteArray ours;
        appendJsonNumber(ours, v);
        ASSERT_EQ(ours, QByteArray::number(v, 'g', QLocale::FloatingPointShortest))
            << std::bit_cast<uint64_t>(v);
    }
    QByteArray nan;
    appendJsonNumber(nan, std::nan(""));
    EXPECT_EQ(nan, "null");
}

TEST_F(Stream, PdfHasAnOutlineEntryPerGroupTitleAuthorAndDate) {
    PdfSink pdf(path("r.pdf"));
    const PreparedReport r = sample.engine.prepare({&pdf}, false);
    QStringList expected;
    for (const OutlineEntry& e : r.outline)
        expected << e.text;
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(outlineOf(path("r.pdf")), expected);
    const QString info = run(QStringLiteral("pdfinfo"), {path("r.pdf")});
    EXPECT_TRUE(
        info.contains(QRegularExpression("Title:\\s+" + QRegularExpression::escape(r.name))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Author:\\s+VNmDulmo")));
    // Today's date and time as the PDF states it (a wrong offset text once gave another day).
    const QString iso =
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates"), path("r.pdf")});
    const QRegularExpressionMatch date =
        QRegularExpression(QStringLiteral("CreationDate:\\s+(\\S+)")).match(iso);
    ASSERT_TRUE(date.hasMatch()) << iso.toStdString();
    const QDateTime created = QDateTime::fromString(date.captured(1), Qt::ISODate);
    ASSERT_TRUE(created.isValid()) << date.captured(1).toStdString();
    EXPECT_LT(std::abs(created.secsTo(QDateTime::currentDateTime())), 600)
        << date.captured(1).toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+4")));
}

// On its own thread the PDF gets each page's glyphs worked out on the preparing thread: the file
// reads as the one written directly, page for page.
TEST_F(Stream, PdfWrittenOnItsOwnThreadReadsAsTheDirectOne) {
    PdfSink direct(path("direct.pdf")), behind(path("behind.pdf"));
    ThreadedSink threaded(behind, 2);
    sample.engine.prepare({&direct, &threaded}, false);
    const QString a = run(QStringLiteral("pdftotext"),
                          {QStringLiteral("-layout"), path("direct.pdf"), QStringLiteral("-")});
    const QString b = run(QStringLiteral("pdftotext"),
                          {QStringLiteral("-layout"), path("behind.pdf"), QStringLiteral("-")});
    EXPECT_EQ(a.count(u'\f'), direct.pagesWritten());
    EXPECT_GT(direct.pagesWritten(), 1);
    EXPECT_TRUE(a.contains(QStringLiteral("LIQUIDACIÓN FINAL DE CONTRATO")));
    EXPECT_EQ(a, b);
}

// A page tree of one level holds at most 32,767 pages in some writers.
TEST_F(Stream, PdfOfMoreThan32767Pages) {
    PreparedReport r;
    r.name = QStringLiteral("largo");
    r.pageWidth = 612;
    r.pageHeight = 792;
    r.fonts.push_back({QStringLiteral("Liberation Sans"), 8, false, false});
    constexpr int kPages = 33000;
    PdfSink pdf(path("largo.pdf"));
    pdf.begin(r);
    for (int i = 0; i < kPages; ++i) {
        PreparedPage p;
        p.texts.push_back({72, 72, 30, 0, 0xff000000, -1, QString::number(i + 1)});
        pdf.addPage(r, p, i);
    }
    pdf.finish(r);
    const QString info = run(QStringLiteral("pdfinfo"), {path("largo.pdf")});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+33000"))) << info.toStdString();
    const QString last = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-f"), QStringLiteral("33000"), QStringLiteral("-l"),
                              QStringLiteral("33000"), path("largo.pdf"), QStringLiteral("-")});
    EXPECT_EQ(last.trimmed(), QStringLiteral("33000"));
}

// A write that fails midway (here the file-size limit, as a full disk would) is the module's
// message naming the final file and the cause; no file and no temporary one stay.
TEST_F(Stream, FailedWritesNameTheFileAndTheCause) {
    const PreparedReport whole = sample.engine.prepare();
    // Enough pages for the workbook's sheet to be compressed on a thread of its own, which is
    // where its write fails.
    PreparedReport big = whole;
    for (int i = 0; i < 300; ++i)
        for (const PreparedPage& p : whole.pages)
            big.pages.push_back(p);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const std::tuple<const char*, rlim_t, std::function<void(const QString&)>> casos[] = {
        {"r.pdf", 2000, [&](const QString& p) { PdfExporter::exportTo(whole, p); }},
        {"r.json", 2000, [&](const QString& p) { whole.save(p); }},
        {"r.xlsx", 400000, [&](const QString& p) { XlsxExporter::exportTo(big, p); }},
    };
    for (const auto& [nombre, limite, escribir] : casos) {
        const QString ruta = path(nombre);
        QString mensaje;
        rlimit small = saved;
        small.rlim_cur = limite;
        setrlimit(RLIMIT_FSIZE, &small);
        try {
            escribir(ruta);
        } catch (const Exception& e) {
            mensaje = e.message();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(mensaje, QStringLiteral("No se pudo escribir el archivo '%1': el archivo excede "
                                          "el tamaño permitido")
                               .arg(ruta))
            << nombre;
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << nombre;
    }
    std::signal(SIGXFSZ, previous);
}

// On one thread and dealt out to writers on three (each group's first page goes to every writer,
// its other pages only to its own): the same files.
TEST_F(Stream, SplitWritesOneFilePerGroupInEachFormat) {
    for (const int hilos : {1, 3}) {
        SCOPED_TRACE(hilos);
        const QString carpeta = dir.filePath(QStringLiteral("uno-%1").arg(hilos));
        PdfSink whole(path("todo.pdf"));
        // A separator in the name stays inside the folder.
        SplitSink split(
            carpeta,
            [&](const PreparedReport& r, const PreparedPage&) {
                return QStringLiteral("../g%1/x").arg(r.outline.size());
            },
            {SplitSink::format(QStringLiteral("pdf")), SplitSink::format(QStringLiteral("rtf")),
             SplitSink::format(QStringLiteral("xlsx"))},
            hilos);
        QDir().mkpath(carpeta);
        const PreparedReport r = sample.engine.prepare({&whole, &split}, false);
        EXPECT_EQ(split.filesWritten(), int(r.outline.size()));
        QStringList files = QDir(carpeta).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(files.size(), 3 * int(r.outline.size())) << files.join(u' ').toStdString();
        int pages = 0, rtfPages = 0;
        for (size_t i = 0; i < r.outline.size(); ++i) {
            const OutlineEntry& e = r.outline[i];
            const QString file = QDir(carpeta).filePath(QStringLiteral("___g%1_x").arg(i + 1));
            ASSERT_TRUE(QFile::exists(file + ".pdf")) << file.toStdString();
            EXPECT_EQ(outlineOf(file + ".pdf"), QStringList{e.text});
            const QString text =
                run(QStringLiteral("pdftotext"), {file + ".pdf", QStringLiteral("-")});
            EXPECT_TRUE(text.contains(e.text)) << e.text.toStdString();
            pages += int(text.count(u'\f'));
            // The group's pages in the RTF and the XLSX too, read back.
            QFile rtf(file + ".rtf");
            ASSERT_TRUE(rtf.open(QIODevice::ReadOnly)) << file.toStdString();
            const QByteArray rtfText = rtf.readAll();
            EXPECT_TRUE(rtfText.startsWith("{\\rtf1"));
            rtfPages += 1 + int(rtfText.count("\\pagebb")) + int(rtfText.count("\\sect\n"));
            const QString strings =
                run(QStringLiteral("unzip"), {QStringLiteral("-p"), file + ".xlsx",
                                              QStringLiteral("xl/worksheets/sheet1.xml")});
            EXPECT_TRUE(strings.contains(e.text.toHtmlEscaped())) << e.text.toStdString();
            for (size_t j = 0; j < r.outline.size(); ++j) {
                if (j != i) { // and only that group's
                    EXPECT_FALSE(strings.contains(r.outline[j].text.toHtmlEscaped()));
                }
            }
        }
        EXPECT_EQ(pages, 4);
        EXPECT_EQ(rtfPages, 4);
    }
}

} // namespace
