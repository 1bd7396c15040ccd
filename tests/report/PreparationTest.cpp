// The walk of the tests' sample: groups, children, page breaks, growing bands, golden pages.
#include "SampleReport.h"

#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/TemplateLoader.h"
#include "platform/report/TextMeasurer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace nm;
using nm::test::SampleReport;

namespace {

struct Printed {
    int page;
    const PrintedObject* object;
};

std::vector<Printed> objectsOf(const PreparedReport& r, const QString& band) {
    std::vector<Printed> out;
    for (int p = 0; p < r.pageCount(); ++p)
        for (const auto& o : r.pages[p].objects)
            if (r.str(o.band) == band)
                out.push_back({p, &o});
    return out;
}

const PrintedObject* named(const PreparedReport& r, int page, const QString& name) {
    for (const auto& o : r.pages[page].objects)
        if (r.str(o.name) == name)
            return &o;
    return nullptr;
}

class Sample : public ::testing::Test {
protected:
    void SetUp() override { resetFormatSettings(); }
    SampleReport sample;
};

TEST_F(Sample, MatchesTheGoldenPages) {
    PreparedReport r = sample.engine.prepare();
    const QByteArray json = r.toJson();
    const QString path = QStringLiteral(NM_REPORT_GOLDEN_DIR "/sample.json");
    if (qEnvironmentVariableIsSet("NM_UPDATE_GOLDEN")) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly))
        << "run with NM_UPDATE_GOLDEN=1 to create " << path.toStdString();
    EXPECT_TRUE(json == f.readAll()) << "prepared pages differ from " << path.toStdString();
}

TEST_F(Sample, OneBlockPerEmployeeWithLinesEachOnItsOwnPages) {
    PreparedReport r = sample.engine.prepare();
    // Employee 1002 has no lines: nothing of it prints.
    auto headers = objectsOf(r, "GroupHeader1");
    std::vector<QString> ids;
    std::vector<int> pages;
    for (const auto& h : headers)
        if (r.str(h.object->name) == u"MmoCodigo") {
            ids.push_back(h.object->text);
            pages.push_back(h.page);
        }
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], "1001");
    EXPECT_EQ(ids[1], "1003");
    EXPECT_EQ(ids[2], "1004");
    // Each block starts a page; exactly one break between blocks: block 1 is one page, block 2
    // (long) two, block 3 one; the summary shares the last page.
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(r.pageCount(), 4);
    for (int p = 0; p < r.pageCount(); ++p) {
        EXPECT_NE(named(r, p, "MmoPagina"), nullptr) << "page header on page " << p + 1;
        EXPECT_EQ(named(r, p, "MmoPagina")->text, QStringLiteral("Página: %1").arg(p + 1));
        ASSERT_NE(named(r, p, "MmoPie"), nullptr) << "page footer on page " << p + 1;
        // The unanswered, null-declared variable prints empty.
        EXPECT_EQ(named(r, p, "MmoPie")->text, "Velnar: ");
    }
    // Groups once per master: one inner header and one inner footer per block.
    int inner = 0;
    for (const auto& o : objectsOf(r, "GroupHeader2"))
        inner += r.str(o.object->name) == u"Memo11";
    EXPECT_EQ(inner, 3);
    EXPECT_NE(named(r, 3, "MmoTotal"), nullptr);
}

TEST_F(Sample, ScriptStepsSetTextsAndHideBandsWithTheirChildren) {
    PreparedReport r = sample.engine.prepare();
    EXPECT_EQ(named(r, 0, "MmoTipoC")->text, "Fijo");
    EXPECT_EQ(named(r, 1, "MmoTipoC")->text, ""); // type "X"
    EXPECT_EQ(named(r, 3, "MmoTipoC")->text, "Sena");
    // 1004 has no bonus: Child2 hidden, and so its child Child3.
    EXPECT_EQ(named(r, 3, "MmoTituloPrima"), nullptr);
    EXPECT_EQ(named(r, 3, "Memo10"), nullptr);
    EXPECT_NE(named(r, 0, "Memo10"), nullptr);
    EXPECT_EQ(named(r, 0, "MmoAnticipo")->text, "$ 374.999,50");
    // Totals per employee, reset between employees.
    EXPECT_EQ(named(r, 0, "MmoTDev")->text, "$ 1.440.606,00");
    EXPECT_EQ(named(r, 0, "MmoTDed")->text, "$ 52.000,00");
    EXPECT_EQ(named(r, 0, "MmoPagoNeto")->text, "$ 1.388.606,00");
    EXPECT_EQ(named(r, 3, "MmoTDev")->text, "$ 386.667,00");
    EXPECT_EQ(named(r, 3, "MmoPagoNeto")->text, "$ 371.200,00");
    // Formats and dates.
    EXPECT_EQ(named(r, 0, "MmoSueldo")->text, "1.300.000,00");
    EXPECT_EQ(named(r, 0, "MmoIngreso")->text, "03/02/2020");
    EXPECT_EQ(named(r, 1, "MmoVence")->text, ""); // null date
    EXPECT_EQ(named(r, 0, "MmoDias")->text, "1.440");
    EXPECT_EQ(named(r, 0, "MmoFecha")->text, "Fecha: 15/03/2024");
    // The outline has one entry per block.
    ASSERT_EQ(r.outline.size(), 3u);
    EXPECT_EQ(r.outline[1].text, QStringLiteral("MUÑOZ GÓMEZ, MARÍA ÁNGELES"));
    EXPECT_EQ(r.outline[1].page, 1);
}

TEST_F(Sample, CountEqualsThePrintedLines) {
    PreparedReport r = sample.engine.prepare();
    int printed = 0;
    for (const auto& o : objectsOf(r, "DetailData1"))
        printed += r.str(o.object->name) == u"MmoConcepto";
    EXPECT_EQ(printed, 3 + 29 + 2);
    const PrintedObject* total = named(r, r.pageCount() - 1, "MmoTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text.toInt(), printed);
    // In a group footer the count covers its group.
    std::vector<QString> perGroup;
    for (const auto& o : objectsOf(r, "GroupFooter2"))
        perGroup.push_back(o.object->text);
    EXPECT_EQ(perGroup, (std::vector<QString>{"Líneas: 3", "Líneas: 29", "Líneas: 2"}));
}

TEST_F(Sample, LongTextGrowsItsBandAndMovesToTheNextPage) {
    PreparedReport r = sample.engine.prepare();
    const PrintedObject* longLine = nullptr;
    int page = -1;
    for (const auto& o : objectsOf(r, "DetailData1"))
        if (r.str(o.object->name) == u"MmoNomConc" && o.object->text.startsWith(u"Tramo 1 "))
            longLine = o.object, page = o.page;
    ASSERT_NE(longLine, nullptr);
    EXPECT_EQ(page, 2);                       // did not fit under the 28 lines of page 2
    EXPECT_GT(longLine->h, 5 * kPointsPerMm); // grew with its text
    // It sits right under the page header, and the footer follows on the same page.
    EXPECT_NEAR(longLine->y, named(r, 2, "LineHeader")->y + 1 * kPointsPerMm, 1.0);
    EXPECT_NE(named(r, 2, "MmoLineas"), nullptr);
    int runs = 0;
    for (const auto& t : r.pages[2].texts)
        runs += r.pages[2].objects[t.object].name == longLine->name;
    EXPECT_GT(runs, 5); // wrapped into lines, each a run of its own
}

TEST_F(Sample, BreakAskedAfterTheLastBlockStillLeavesNoEmptyPage) {
    sample.registros = 99; // the script keeps asking for a new page after every block
    PreparedReport r = sample.engine.prepare();
    // The summary takes the requested page; nothing else follows, and no page is blank.
    EXPECT_EQ(r.pageCount(), 5);
    EXPECT_NE(named(r, 4, "MmoTotal"), nullptr);
    for (const auto& p : r.pages)
        EXPECT_GT(p.objects.size(), 8u);
}

TEST_F(Sample, SaveAndLoadRoundTrip) {
    PreparedReport r = sample.engine.prepare();
    QByteArray json = r.toJson();
    PreparedReport back = PreparedReport::fromJson(json);
    EXPECT_EQ(back.pageCount(), r.pageCount());
    EXPECT_TRUE(back.toJson() == json);
    const PrintedObject* o = named(back, 0, "MmoSueldo");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->raw.type(), VarType::Double);
    EXPECT_DOUBLE_EQ(o->raw.toDouble(), 1300000.0);
    EXPECT_EQ(back.str(o->expression), "[QryEmpleado.\"sue_basi\"]");
    EXPECT_THROW(PreparedReport::fromJson("{\"format\":\"otro\"}"), Exception);
    EXPECT_THROW(PreparedReport::fromJson("no json"), Exception);
}

TEST_F(Sample, TemplateLoadsFromAQtResourceAsFromItsPath) {
    ReportTemplate fromResource = TemplateLoader::loadFile(":/report-tests/sample.xml");
    ReportTemplate fromPath = TemplateLoader::loadFile(SampleReport::templatePath());
    ASSERT_EQ(fromResource.bands.size(), fromPath.bands.size());
    EXPECT_EQ(fromResource.bands.size(), 12u);
    EXPECT_EQ(fromResource.page.width, 215.9 * kPointsPerMm);
    EXPECT_EQ(fromResource.variable("gStNomProg")->value.type(), VarType::Null);
    EXPECT_EQ(fromResource.variable("gTRegistros")->category, " Reporte");
}

TEST_F(Sample, FailureOfTheCallbackEndsThePreparation) {
    sample.engine.setValueCallback([](const QString& name, Variant&) -> bool {
        if (name == u"gTRegistros")
            throw Exception(QStringLiteral("El servidor no respondió"));
        return false;
    });
    EXPECT_THROW(sample.engine.prepare(), Exception);
}

// A master and its detail band on one dataset (the error listing): the master prints once, the
// detail goes through every row, and the summary counts them; no rows leave only the frame.
TEST(SharedCursor, MasterOnceDetailEveryRowAndTheCount) {
    const char* xml =
        "<report name='errores'><datasets><dataset name='CdsErrores'/></datasets><bands>"
        "<band name='PageHeader1' kind='pageHeader' height='10'><memo name='T' x='0' y='0' "
        "w='80' h='5'>Nómina - Reporte de Errores</memo></band>"
        "<band name='MasterData1' kind='masterData' height='4' dataset='CdsErrores'/>"
        "<band name='DetailData1' kind='detailData' height='5' grows='true' dataset='CdsErrores' "
        "master='MasterData1'><memo name='C' x='0' y='0' w='29' h='5'>[CdsErrores.\"COD_EMPL\"]"
        "</memo><memo name='M' x='30' y='0' w='165' h='5' grows='true'>"
        "[CdsErrores.\"MSG_ERRO\"]</memo></band>"
        "<band name='ReportSummary1' kind='reportSummary' height='6'><memo name='N' x='129' "
        "y='0' w='30' h='5' bold='true'>[COUNT(DetailData1,1)]</memo></band>"
        "<band name='PageFooter1' kind='pageFooter' height='4'><memo name='P' x='0' y='0' "
        "w='50' h='4'>Página [PAGE#]</memo></band></bands></report>";
    ReportEngine engine(TemplateLoader::loadXml(xml));
    MemoryCursor errors({"COD_EMPL", "MSG_ERRO"});
    engine.setDataset("CdsErrores", &errors);
    for (int i = 0; i < 3; ++i)
        errors.addRow({Variant(double(10 + i)), Variant(QStringLiteral("Sin nómina %1").arg(i))});
    errors.addRow({Variant(10.0), Variant("Sin nómina 0")}); // the same problem twice
    PreparedReport r = engine.prepare();
    ASSERT_EQ(r.pageCount(), 1);
    std::vector<QString> listed;
    int masters = 0;
    for (const auto& o : r.pages[0].objects) {
        if (r.str(o.name) == u"M")
            listed.push_back(o.text);
        masters += r.str(o.band) == u"MasterData1";
    }
    EXPECT_EQ(listed, (std::vector<QString>{"Sin nómina 0", "Sin nómina 1", "Sin nómina 2",
                                            "Sin nómina 0"}));
    EXPECT_EQ(masters, 0); // the master band has no views: a blank strip
    EXPECT_EQ(named(r, 0, "N")->text, "4");

    errors.clearRows();
    PreparedReport empty = engine.prepare();
    ASSERT_EQ(empty.pageCount(), 1);
    EXPECT_EQ(named(empty, 0, "N")->text, "0");
    EXPECT_NE(named(empty, 0, "T"), nullptr);
    EXPECT_EQ(named(empty, 0, "P")->text, "Página 1");
}

// A band taller than a whole page is split at line boundaries; one line taller than a page is
// clipped. Neither loops.
TEST(TallBand, SplitsAtLineBoundariesAndEnds) {
    const char* xml =
        "<report name='alto'><datasets><dataset name='D'/></datasets><bands>"
        "<band name='H' kind='pageHeader' height='10'><memo name='T' x='0' y='0' w='50' h='5'>"
        "Página [PAGE#]</memo></band>"
        "<band name='M' kind='masterData' height='5' grows='true' dataset='D'>"
        "<memo name='L' x='0' y='0' w='190' h='5' grows='true' frame='LR'>[D.\"t\"]</memo></band>"
        "<band name='F' kind='pageFooter' height='5'/>"
        "</bands></report>";
    ReportEngine engine(TemplateLoader::loadXml(xml));
    MemoryCursor d({"t"});
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("línea %1\n").arg(i);
    d.addRow({Variant(text)});
    d.addRow({Variant("después")});
    engine.setDataset("D", &d);
    PreparedReport r = engine.prepare();
    ASSERT_GE(r.pageCount(), 4);
    int runs = 0;
    std::vector<QString> seen;
    for (const auto& p : r.pages) {
        for (const auto& t : p.texts) {
            if (t.text.startsWith(u"línea")) {
                ++runs;
                seen.push_back(t.text);
                // Every line lies inside the body of its page.
                EXPECT_GE(t.baseline, r.marginTop + 10 * kPointsPerMm);
                EXPECT_LE(t.baseline, r.pageHeight - r.marginBottom - 5 * kPointsPerMm);
            }
        }
    }
    EXPECT_EQ(runs, 300); // no line lost nor doubled at the cuts
    EXPECT_EQ(seen.front(), "línea 0");
    EXPECT_EQ(seen.back(), "línea 299");
    EXPECT_EQ(r.pages.back().texts.back().text, "después");

    // A single line far taller than a page.
    ReportTemplate huge = TemplateLoader::loadXml(xml);
    huge.bands[1].views[0].font.size = 900;
    engine.setTemplate(huge);
    d.clearRows();
    d.addRow({Variant("X")});
    PreparedReport clipped = engine.prepare();
    EXPECT_LE(clipped.pageCount(), 3);
}

} // namespace

// The one-line shortcut gives the layout's own lines and widths, to the last bit: Spanish
// letters, figures, trailing blanks, texts that fit their box and texts that must wrap.
TEST(TextMeasurer, TheOneLineShortcutMeasuresAsTheLayout) {
    TextMeasurer quick, layout(false);
    const PreparedFont fonts[] = {{QStringLiteral("Liberation Sans"), 8, false, false},
                                  {QStringLiteral("Liberation Sans"), 10, true, false},
                                  {QStringLiteral("Liberation Serif"), 9, false, true}};
    const QString texts[] = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("$ 1.250.000,00"),
        QStringLiteral("JUAN CARLOS  PATIÑO CARDONA  "),
        QStringLiteral("Días en la Empresa :"),
        QStringLiteral("Indemnización, cesantías y vacaciones ¿pagadas? ¡sí! 100% «ñ»"),
        QStringLiteral("ffi fl fi AV To Wa"),
        QStringLiteral("dos\nlíneas"),
        QStringLiteral("Ελληνικά"),
    };
    for (const PreparedFont& f : fonts)
        for (const QString& t : texts)
            for (float width : {0.f, 40.f, 500.f})
                for (bool wrap : {false, true}) {
                    const MeasuredText& a = quick.measure(t, f, width, wrap);
                    const MeasuredText& b = layout.measure(t, f, width, wrap);
                    ASSERT_EQ(a.lines.size(), b.lines.size()) << t.toStdString() << " " << width;
                    for (size_t i = 0; i < a.lines.size(); ++i) {
                        EXPECT_EQ(a.lines[i].text, b.lines[i].text) << t.toStdString();
                        EXPECT_EQ(a.lines[i].width, b.lines[i].width)
                            << t.toStdString() << " " << width << " " << wrap;
                    }
                    EXPECT_EQ(a.ascent, b.ascent);
                    EXPECT_EQ(a.lineHeight, b.lineHeight);
                }
}
