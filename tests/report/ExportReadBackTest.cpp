// The XLSX and RTF exports as other programs read them: openpyxl for the cells, LibreOffice
// converting both to PDF for what a person sees (text, order, pages), and a disk that fills up.
#include "SampleReport.h"
#include "tests/support/Programa.h"

#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/PdfExporter.h"
#include "platform/report/RtfExporter.h"
#include "platform/report/XlsxExporter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace nm;

namespace {

using Result = test::Ejecucion;

Result run(const QString& program, const QStringList& args, int timeoutMs = 120000) {
    return test::ejecutar(program, args, timeoutMs);
}

XlsxDataSheet sampleData(); // below

// Debian's interpreter, which is where python3-openpyxl installs.
QString pythonWithOpenpyxl() {
    for (const QString& py : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
        if (run(py, {"-c", "import openpyxl"}).codigo == 0)
            return py;
    return {};
}

const char* const kReadCells = R"(
import datetime, json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = []
for row in ws.iter_rows():
    for c in row:
        sides = ''.join(s[0] for s in ('top', 'bottom', 'left', 'right')
                        if getattr(c.border, s).style)
        if c.value is None and not sides:
            continue
        v = c.value
        if isinstance(v, datetime.datetime):
            v = v.strftime('%d/%m/%Y')
        cells.append([c.coordinate, c.data_type, v, c.number_format, sides])
ps = ws.page_setup
print(json.dumps({'sheets': wb.sheetnames, 'paper': str(ps.paperSize),
                  'orientation': ps.orientation,
                  'fitToPage': bool(ws.sheet_properties.pageSetUpPr.fitToPage),
                  'fitToWidth': ps.fitToWidth, 'fitToHeight': ps.fitToHeight,
                  'breaks': len(ws.row_breaks.brk), 'cells': cells}))
)";

// Each page's text of a PDF.
QStringList pdfPages(const QString& pdf) {
    QStringList pages = run("pdftotext", {"-layout", pdf, "-"}).out.split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// How many horizontal rules each page of a PDF shows: rows of its picture at 50 dpi with a dark
// run two inches long at least (longer than anything in the logo), neighbouring rows counted once.
QList<int> rulesByPage(const QString& pdf, const QString& pictures) {
    run("pdftoppm", {"-gray", "-r", "50", pdf, pictures});
    QList<int> pages;
    for (int p = 1;; ++p) {
        const QImage image(QStringLiteral("%1-%2.pgm").arg(pictures).arg(p));
        if (image.isNull())
            return pages;
        int rules = 0;
        bool previous = false;
        for (int y = 0; y < image.height(); ++y) {
            int length = 0, longest = 0;
            for (int x = 0; x < image.width(); ++x) {
                length = qGray(image.pixel(x, y)) < 128 ? length + 1 : 0;
                longest = std::max(longest, length);
            }
            const bool rule = longest >= 100;
            rules += rule && !previous;
            previous = rule;
        }
        pages << rules;
    }
}

int pageOf(const QStringList& pages, const QString& s) {
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].contains(s))
            return i + 1;
    return 0;
}

class ExportReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        resetFormatSettings();
        ASSERT_TRUE(dir.isValid());
        report = sample.engine.prepare();
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // LibreOffice's PDF of an export, in a profile of its own.
    QString libreOfficePdf(const QString& file) {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            return {};
        const Result r =
            run(soffice,
                {"--headless", "--norestore", "-env:UserInstallation=file://" + dir.filePath("lo"),
                 "--convert-to", "pdf", "--outdir", dir.filePath("lo-pdf"), file});
        EXPECT_EQ(r.codigo, 0) << "LibreOffice did not finish converting " << file.toStdString();
        return dir.filePath("lo-pdf/" + QFileInfo(file).completeBaseName() + ".pdf");
    }

    QTemporaryDir dir;
    nm::test::SampleReport sample;
    PreparedReport report;
};

TEST_F(ExportReadBack, XlsxCellsAreNumbersDatesAndBordersOnLetterPaper) {
    const QString py = pythonWithOpenpyxl();
    if (py.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    XlsxExporter::exportTo(report, path("r.xlsx"));
    const Result r = run(py, {"-c", kReadCells, path("r.xlsx")});
    ASSERT_EQ(r.codigo, 0);
    const QJsonObject book = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(book["sheets"].toArray().first().toString(),
              QString::fromUtf8("Muestra de liquidación"));
    EXPECT_EQ(book["paper"].toString(), "1"); // Letter, as the template
    EXPECT_EQ(book["orientation"].toString(), "portrait");
    EXPECT_TRUE(book["fitToPage"].toBool());
    EXPECT_EQ(book["fitToHeight"].toInt(-1), 0); // one sheet wide, as many tall as the pages
    EXPECT_EQ(book["breaks"].toInt(), 3);

    struct Cell {
        QString type, format, sides;
        QJsonValue value;
    };
    QMultiMap<QString, Cell> byText; // numbers by their value, texts by themselves
    int bordered = 0;
    static const QRegularExpression amount(QStringLiteral("^(\\$ )?[\\d.]+,\\d+$"));
    for (const auto& v : book["cells"].toArray()) {
        const QJsonArray c = v.toArray();
        const Cell cell{c[1].toString(), c[3].toString(), c[4].toString(), c[2]};
        bordered += !cell.sides.isEmpty();
        const QString key =
            c[2].isDouble() ? QString::number(c[2].toDouble(), 'f', 2) : c[2].toString();
        byText.insert(key, cell);
        if (cell.type == u"s") {
            EXPECT_FALSE(amount.match(key).hasMatch()) << "amount as text: " << key.toStdString();
            EXPECT_EQ(key, key.trimmed()) << "trailing blanks: " << key.toStdString();
        }
    }
    const struct {
        const char* value;
        const char* type;
        const char* format;
    } expected[] = {
        {"1388606.00", "n", "[$-240A]\"$ \"#,##0.00"}, // net pay, a text the script builds
        {"1440606.00", "n", "[$-240A]\"$ \"#,##0.00"}, // a total
        {"1300000.00", "n", "[$-240A]#,##0.00"},       // the "%2.2n" monthly salary
        {"52000.00", "n", "[$-240A]\"$ \"#,##0.00"},   // the deductions' total
        {"30.00", "n", "[$-240A]0"},                   // a quantity printed as digits
        {"03/02/2020", "d", "[$-240A]dd/mm/yyyy"},     // a date
        {"1440.00", "n", "[$-240A]#,##0"},             // days, "%2.0n"
    };
    for (const auto& e : expected) {
        ASSERT_TRUE(byText.contains(e.value)) << e.value;
        const Cell c = byText.value(e.value);
        EXPECT_EQ(c.type.toStdString(), e.type) << e.value;
        // A value that reaches its box's edge across empty cells has its format fill the room
        // on the other side with blanks ("* "), and a section of its own for negatives.
        const QString shown = c.format.section(u';', 0, 0).remove(QStringLiteral("* "));
        EXPECT_EQ(shown.toStdString(), e.format) << e.value;
    }
    EXPECT_GT(bordered, 20); // the frames and signature lines
}

// What a person sees: LibreOffice opens both files in seconds and shows every page with its texts
// where the PDF has them, in the same order.
TEST_F(ExportReadBack, LibreOfficeShowsTheTextsOnTheirPagesInOrder) {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    PdfExporter::exportTo(report, path("r.pdf"));
    XlsxExporter::exportTo(report, path("r.xlsx"));
    RtfExporter::exportTo(report, path("rtf.rtf"));
    const QStringList reference = pdfPages(path("r.pdf"));
    ASSERT_EQ(reference.size(), 4);
    const char* texts[] = {"PEÑA NÚÑEZ, JOSÉ",
                           "Nombre del Trabajador",
                           "DETALLE DE PRESTACIONES",
                           "1.300.000,00",
                           "Total Dev.",
                           "$ 1.388.606,00",
                           "SÁNCHEZ, ÑANDÚ",
                           "Valor Deduccciones",
                           "Página: 4",
                           "COMPAÑÍA DE PRUEBAS ÁRBOL S.A.S."};
    for (const QString& file : {path("r.xlsx"), path("rtf.rtf")}) {
        SCOPED_TRACE(file.toStdString());
        const QString pdf = libreOfficePdf(file);
        const QStringList pages = pdfPages(pdf);
        EXPECT_EQ(pages.size(), 4);
        EXPECT_TRUE(run("pdfinfo", {pdf}).out.contains(QRegularExpression("612 x 792")));
        for (const char* t : texts) {
            const QString s = QString::fromUtf8(t);
            EXPECT_EQ(pageOf(pages, s), pageOf(reference, s)) << t;
        }
        // Every amount and date shows whole, as printed: none comes out as "###" for want of
        // room in its cell.
        static const QRegularExpression value(
            QStringLiteral("(\\$ )?\\d{1,3}(\\.\\d{3})*,\\d\\d|\\d\\d/\\d\\d/\\d{4}"));
        for (int p = 0; p < std::min(pages.size(), reference.size()); ++p) {
            EXPECT_FALSE(pages[p].contains(u'#')) << "page " << p + 1;
            for (auto it = value.globalMatch(reference[p]); it.hasNext();) {
                const QString v = it.next().captured();
                EXPECT_TRUE(pages[p].contains(v)) << v.toStdString() << " on page " << p + 1;
            }
        }
        // Every frame side and rule is drawn, on every page, and none twice apart.
        EXPECT_EQ(rulesByPage(pdf, pdf + ".rules"), rulesByPage(path("r.pdf"), path("r.rules")));
        // Top to bottom on the first page as in the report.
        const QString first = pages.value(0);
        qsizetype at = -1;
        for (const char* t :
             {"COMPAÑÍA DE PRUEBAS ÁRBOL S.A.S.", "PEÑA NÚÑEZ, JOSÉ", "DETALLE DE PRESTACIONES",
              "SUELDO BÁSICO", "Total Dev.", "Neto a Pagar", "El Empleador"}) {
            const qsizetype next = first.indexOf(QString::fromUtf8(t));
            EXPECT_GT(next, at) << t;
            at = std::max(at, next);
        }
    }
}

// A disk that fills up (a file size limit stands in for it): the export fails with the final
// file's name and the cause in Spanish, nothing of the library reaches the terminal, no file is
// left behind.
TEST_F(ExportReadBack, AFullDiskIsReportedInSpanishWithTheFileName) {
    const auto old = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    QTemporaryFile err;
    ASSERT_TRUE(err.open());
    // The third with a data sheet, whose rows wait in a temporary file of their own.
    for (const char* name : {"lleno.xlsx", "lleno.rtf", "datos.xlsx"}) {
        const QString target = path(name);
        QString message;
        fflush(stderr);
        const int stderrCopy = dup(STDERR_FILENO);
        dup2(err.handle(), STDERR_FILENO);
        rlimit small = saved;
        small.rlim_cur = 8 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        try {
            if (QString(name) == u"datos.xlsx") {
                XlsxExporter sink(target, sampleData());
                writeKeptPages(sink, report);
            } else if (QString(name).endsWith("xlsx")) {
                XlsxExporter::exportTo(report, target);
            } else {
                RtfExporter::exportTo(report, target);
            }
        } catch (const Exception& e) {
            message = e.message();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        fflush(stderr);
        dup2(stderrCopy, STDERR_FILENO);
        close(stderrCopy);
        EXPECT_EQ(message, QStringLiteral("No se pudo escribir el archivo '%1': el archivo excede "
                                          "el tamaño permitido")
                               .arg(target));
    }
    std::signal(SIGXFSZ, old);
    err.seek(0);
    EXPECT_EQ(err.readAll(), QByteArray()) << "the library printed on the terminal";
    QDir d(dir.path());
    EXPECT_TRUE(d.entryList(QDir::Files | QDir::Hidden).isEmpty())
        << d.entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

} // namespace

namespace {

// The exporters as sinks of a run that streams its pages: a run that fails midway leaves the
// earlier file as it was and nothing of its own (no temporary file, no picture beside it).
TEST_F(ExportReadBack, AnAbandonedSinkLeavesTheOldFileAndNothingElse) {
    for (const char* name : {"r.xlsx", "r.rtf"}) {
        const QString target = path(name);
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("anterior");
        old.close();
        std::unique_ptr<PageSink> sink;
        if (target.endsWith(u"xlsx"))
            sink = std::make_unique<XlsxExporter>(target);
        else
            sink = std::make_unique<RtfExporter>(target);
        sink->begin(report);
        sink->addPage(report, report.pages[0], 0);
        sink->addPage(report, report.pages[1], 1);
        sink->abandon();
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "anterior") << name;
        old.close();
        QFile::remove(target);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << name;
    }
}

} // namespace

namespace {

// The sample's data rows, named as in sample.xml: the contract's keys from its group header, a
// row per concept line and one per contract with its totals.
XlsxDataSheet sampleData() {
    XlsxDataSheet d;
    d.name = QStringLiteral("Datos");
    d.columns = {{"Código", 10, "MmoCodigo"},   {"Nombre", 30, "MmoNombre"},
                 {"Ingreso", 12, "MmoIngreso"}, {"Fila", 10, {}},
                 {"Concepto", 10, {}},          {"Descripción", 30, {}},
                 {"Cantidad", 10, {}},          {"Devengado", 14, {}},
                 {"Deducido", 14, {}},          {"Neto", 14, {}}};
    d.labelColumn = 3;
    d.rows = {{"DetailData1",
               "Concepto",
               {{},
                {},
                {},
                {},
                "MmoConcepto",
                "MmoNomConc",
                "MmoCantidad",
                "MmoDevengo",
                "MmoDeduc",
                {}}},
              {"GroupFooter1",
               "Total",
               {{}, {}, {}, {}, {}, {}, {}, "MmoTDev", "MmoTDed", "MmoPagoNeto"}}};
    return d;
}

// Per contract: its concept lines' sums and its totals row, as openpyxl reads them.
const char* const kReadData = R"(
import datetime, json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb['Datos']
rows = list(ws.iter_rows(values_only=True))
out = {'sheets': wb.sheetnames, 'header': list(rows[0]), 'freeze': ws.freeze_panes,
       'filter': ws.auto_filter.ref, 'contracts': {}}
for r in rows[1:]:
    c = out['contracts'].setdefault(str(r[0]), {'dev': 0, 'ded': 0, 'lines': 0})
    assert isinstance(r[0], (int, float)), r
    assert isinstance(r[2], datetime.datetime), r
    c['name'] = r[1]
    c['ingreso'] = r[2].strftime('%d/%m/%Y')
    if r[3] == 'Concepto':
        assert isinstance(r[4], (int, float)) and isinstance(r[6], (int, float)), r
        c['lines'] += 1
        c['dev'] += r[7] or 0
        c['ded'] += r[8] or 0
    else:
        c['totals'] = [r[7], r[8], r[9]]
print(json.dumps(out))
)";

// What the report prints as a contract's totals, by the contract's code.
QMap<QString, QStringList> printedTotals(const PreparedReport& report) {
    QMap<QString, QStringList> totals;
    QString code;
    for (const PreparedPage& page : report.pages)
        for (const PrintedObject& o : page.objects) {
            const QString& name = report.str(o.name);
            if (name == u"MmoCodigo")
                code = o.text.trimmed();
            else if (name == u"MmoTDev" || name == u"MmoTDed" || name == u"MmoPagoNeto")
                totals[code] << o.text.trimmed();
        }
    return totals;
}

double printedAmount(QString text) {
    return text.remove(QStringLiteral("$ ")).remove(u'.').replace(u',', u'.').toDouble();
}

// The data sheet as a clerk uses it: typed cells under a header row with a filter and the header
// kept in view, and each contract's concept lines add up to the totals its page prints.
TEST_F(ExportReadBack, XlsxDataSheetRowsAddUpToThePrintedTotals) {
    const QString py = pythonWithOpenpyxl();
    if (py.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    XlsxExporter sink(path("d.xlsx"), sampleData());
    writeKeptPages(sink, report);
    const Result r = run(py, {"-c", kReadData, path("d.xlsx")});
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
    const QJsonObject book = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(book["sheets"].toArray().last().toString(), "Datos");
    EXPECT_EQ(book["sheets"].toArray().size(), 2); // the pages' picture stays first
    EXPECT_EQ(book["header"].toArray().at(5).toString(), QString::fromUtf8("Descripción"));
    EXPECT_EQ(book["freeze"].toString(), "A2");
    EXPECT_TRUE(book["filter"].toString().startsWith("A1:J"))
        << book["filter"].toString().toStdString();

    const QMap<QString, QStringList> printed = printedTotals(report);
    const QJsonObject contracts = book["contracts"].toObject();
    ASSERT_EQ(contracts.size(), printed.size());
    int lines = 0;
    for (auto it = printed.begin(); it != printed.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject c = contracts[it.key()].toObject();
        ASSERT_FALSE(c.isEmpty());
        const QJsonArray t = c["totals"].toArray();
        ASSERT_EQ(t.size(), 3);
        ASSERT_EQ(it.value().size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(t[i].toDouble(), printedAmount(it.value()[i])) << i;
        EXPECT_NEAR(c["dev"].toDouble(), t[0].toDouble(), 0.005);
        EXPECT_NEAR(c["ded"].toDouble(), t[1].toDouble(), 0.005);
        lines += c["lines"].toInt();
    }
    EXPECT_GT(lines, 4);
    // A contract without concept lines still has its totals row.
    EXPECT_EQ(contracts["1002"].toObject()["lines"].toInt(), 0);
    EXPECT_EQ(contracts["1001"].toObject()["ingreso"].toString(), "03/02/2020");
}

// More rows than a sheet holds go on in "Datos (2)" and so on, each with its header and filter,
// and no row is lost or repeated.
TEST_F(ExportReadBack, XlsxDataRowsGoOnInTheNextSheetWhenOneIsFull) {
    const QString py = pythonWithOpenpyxl();
    if (py.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    XlsxDataSheet data = sampleData();
    XlsxExporter whole(path("uno.xlsx"), data);
    writeKeptPages(whole, report);
    data.rowsPerSheet = 6; // the header and five rows
    XlsxExporter split(path("varias.xlsx"), data);
    writeKeptPages(split, report);
    const char* const readSheets = R"(
import json, sys, openpyxl
out = []
for f in sys.argv[1:]:
    wb = openpyxl.load_workbook(f)
    sheets = [ws for ws in wb.worksheets if ws.title.startswith('Datos')]
    out.append({'names': [ws.title for ws in sheets],
                'headers': [ws['A1'].value for ws in sheets],
                'filters': [ws.auto_filter.ref for ws in sheets],
                'sizes': [ws.max_row for ws in sheets],
                'rows': [list(r) for ws in sheets
                         for r in ws.iter_rows(min_row=2, values_only=True)]})
print(json.dumps(out, default=str))
)";
    const Result r = run(py, {"-c", readSheets, path("uno.xlsx"), path("varias.xlsx")});
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
    const QJsonArray books = QJsonDocument::fromJson(r.out.toUtf8()).array();
    const QJsonObject one = books[0].toObject(), many = books[1].toObject();
    const int rows = one["rows"].toArray().size();
    ASSERT_GT(rows, 10);
    const QJsonArray names = many["names"].toArray();
    ASSERT_EQ(names.size(), (rows + 4) / 5);
    EXPECT_EQ(names[1].toString(), "Datos (2)");
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(many["headers"].toArray()[i].toString(), QString::fromUtf8("Código"));
        EXPECT_TRUE(many["filters"].toArray()[i].toString().startsWith("A1:J"));
        EXPECT_LE(many["sizes"].toArray()[i].toInt(), 6);
    }
    EXPECT_EQ(many["rows"].toArray(), one["rows"].toArray());
}

// LibreOffice takes the data sheet's amounts as numbers: a SUM over a column, added in a sheet
// of its own and recalculated on loading, comes out as the sum of the values.
TEST_F(ExportReadBack, LibreOfficeSumsTheDataSheetsColumns) {
    const QString py = pythonWithOpenpyxl();
    if (py.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "python3-openpyxl or LibreOffice (soffice) is not installed";
    XlsxExporter sink(path("d.xlsx"), sampleData());
    writeKeptPages(sink, report);
    const char* const addSums = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
s = wb.create_sheet('Suma', 0)
s['A1'] = '=SUMIF(Datos!D:D,"Concepto",Datos!H:H)'
s['B1'] = '=SUMIF(Datos!D:D,"Total",Datos!H:H)'
s['C1'] = '=SUM(Datos!I:I)'
s['D1'] = '=COUNT(Datos!A:A)'
wb.active = 0
wb.save(sys.argv[2])
total = sum(r[7] or 0 for r in wb['Datos'].iter_rows(min_row=2, values_only=True)
            if r[3] == 'Total')
print('%.2f %d' % (total, wb['Datos'].max_row - 1))
)";
    const Result expected = run(py, {"-c", addSums, path("d.xlsx"), path("suma.xlsx")});
    ASSERT_EQ(expected.codigo, 0) << expected.err.toStdString();
    const Result lo =
        run(QStandardPaths::findExecutable(QStringLiteral("soffice")),
            {"--headless", "--norestore", "-env:UserInstallation=file://" + dir.filePath("lo"),
             "--convert-to", "csv", "--outdir", dir.filePath("csv"), path("suma.xlsx")});
    ASSERT_EQ(lo.codigo, 0);
    QFile csv(dir.filePath("csv/suma.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList sums = QString::fromUtf8(csv.readAll()).trimmed().split(u',');
    ASSERT_EQ(sums.size(), 4) << sums.join(' ').toStdString();
    const double total = expected.out.split(u' ').value(0).toDouble();
    EXPECT_GT(total, 0);
    EXPECT_NEAR(sums[0].toDouble(), total, 0.005); // the lines add up to the totals
    EXPECT_NEAR(sums[1].toDouble(), total, 0.005);
    EXPECT_GT(sums[2].toDouble(), 0); // deductions summed too
    // Every data row's code is a number.
    EXPECT_EQ(sums[3].toInt(), expected.out.trimmed().split(u' ').value(1).toInt());
}

} // namespace
