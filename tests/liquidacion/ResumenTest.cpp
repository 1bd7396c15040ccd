// The batch summary and the net pay in words end to end: nmdulmo report on a demo company with
// --resumen and --valor-en-letras; resumen.csv read back and set beside the prepared report's
// own figures, contract by contract and in total.

#include "demo/DemoData.h"
#include "liquidacion/ResumenLiquidacion.h"
#include "liquidacion/ValorEnLetras.h"
#include "platform/report/PreparedReport.h"
#include "tests/support/Programa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace nm {
namespace {

#ifdef NMDULMO_BIN

// One contract's values as the report prints them, gathered by contratosDelReporte and compared
// with one line of the CSV.
struct Contrato {
    QString empleado, contrato, nombre, fecha, cuenta;
    // Whole centavos, so sums and comparisons are exact and need no tolerance.
    int64_t dev = 0, ded = 0, neto = 0;
    // Kept untrimmed, unlike the other texts, because the expected line begins with two spaces.
    QString letras;
};

// The settlement's figures as the prepared report holds them, per contract in page order.
std::vector<Contrato> contratosDelReporte(const PreparedReport& r) {
    // Lives outside the page loop, so a contract may run over several pages: objects go to the
    // last contract opened until the next Memo9 in GroupHeader1 opens another.
    std::vector<Contrato> lista;
    for (const PreparedPage& p : r.pages)
        for (const PrintedObject& o : p.objects) {
            // Band and object names are stored in the report's own string table, so they have to
            // be resolved through the same report that holds the page.
            const QString& banda = r.str(o.band);
            const QString& nombre = r.str(o.name);
            if (banda == u"GroupHeader1" && nombre == u"Memo9")
                lista.push_back({});
            // Objects printed before the first group header belong to no contract, and back() on
            // an empty vector is undefined.
            if (lista.empty())
                continue;
            // Taken afresh for each object, since push_back may move the elements and leave an
            // older reference dangling.
            Contrato& c = lista.back();
            if (nombre == u"Memo9")
                c.nombre = o.text.simplified();
            else if (nombre == u"Memo21")
                c.empleado = o.text.trimmed();
            else if (nombre == u"Memo23")
                c.contrato = o.text.trimmed();
            else if (nombre == u"MmoFecDeja")
                c.fecha = o.text.trimmed();
            else if (nombre == u"MmoCueBanc")
                c.cuenta = o.text.trimmed();
            else if (nombre == u"MmoTDev")
                c.dev = centavosImpresos(o.text);
            else if (nombre == u"MmoTDed")
                c.ded = centavosImpresos(o.text);
            else if (nombre == u"MmoPagoNeto")
                c.neto = centavosImpresos(o.text);
            else if (nombre == u"MmoNetoLetras")
                c.letras = o.text;
        }
    return lista;
}

// Turns a CSV amount into centavos: "1000,50" gives 1000 * 100 + 50 = 100050, and "-999,50" gives
// -99900 - 50 = -99950. The cell must have two decimals and no thousands separators.
int64_t centavosCsv(const QString& celda) {
    const QStringList partes = celda.split(u',');
    EXPECT_EQ(partes.size(), 2) << celda.toStdString();
    const int64_t pesos = partes[0].toLongLong();
    const int64_t c = partes.value(1).toLongLong();
    // The sign is read from the text, because "-0,50" has whole part 0, which carries no sign; the
    // cents are then subtracted and the result is -50.
    return celda.startsWith(u'-') ? pesos * 100 - c : pesos * 100 + c;
}

TEST(Resumen, TheCsvHoldsEveryContractOfTheReportAndItsTotals) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.sqlite"));
    DemoData::generate(db, 30);
    const QString out = dir.filePath(QStringLiteral("salida"));
    const test::Ejecucion s = test::ejecutar(
        QStringLiteral(NMDULMO_BIN),
        {QStringLiteral("report"), QStringLiteral("--db"), db, QStringLiteral("--empresa"),
         QStringLiteral("1"), QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
         QStringLiteral("--hasta"), QStringLiteral("31/12/2019"), QStringLiteral("--qbe"),
         QStringLiteral("cod_empl|>|0"), QStringLiteral("--out"), out, QStringLiteral("--formatos"),
         QStringLiteral("json"), QStringLiteral("--resumen"), QStringLiteral("--valor-en-letras"),
         QStringLiteral("--silencioso")},
        120000);
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();

    const PreparedReport r =
        PreparedReport::load(QDir(out).filePath(QStringLiteral("liquidacion.json")));
    const std::vector<Contrato> reporte = contratosDelReporte(r);
    // Without a minimum, a report whose objects were not recognised would leave the list empty and
    // the loop below would check nothing.
    ASSERT_GT(reporte.size(), 20u);

    QFile f(QDir(out).filePath(QStringLiteral("resumen.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "sin marca de orden de bytes";
    // The three bytes of the mark are dropped first, or they would become part of the first header
    // cell and spoil its comparison.
    QStringList lineas = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // Text that ends in CRLF splits into one extra empty piece. It has to be removed before the
    // lines are counted and before last() is taken as the total.
    ASSERT_EQ(lineas.takeLast(), QString()); // the last line ends like the others
    // One line per contract, plus the header and the total.
    ASSERT_EQ(lineas.size(), qsizetype(reporte.size()) + 2);
    EXPECT_EQ(lineas.first(), QStringLiteral("Empleado;Contrato;Nombre;Fecha de retiro;Total "
                                             "devengado;Total deducido;Neto a pagar;Cuenta "
                                             "bancaria;Filas de error"));
    int64_t dev = 0, ded = 0, neto = 0;
    int errores = 0;
    for (size_t i = 0; i < reporte.size(); ++i) {
        const Contrato& c = reporte[i];
        const QStringList celdas = lineas[qsizetype(i) + 1].split(u';');
        SCOPED_TRACE(lineas[qsizetype(i) + 1].toStdString());
        ASSERT_EQ(celdas.size(), 9);
        EXPECT_EQ(celdas[0], c.empleado);
        EXPECT_EQ(celdas[1], c.contrato);
        EXPECT_EQ(celdas[2], c.nombre);
        EXPECT_EQ(celdas[3], c.fecha);
        EXPECT_EQ(centavosCsv(celdas[4]), c.dev);
        EXPECT_EQ(centavosCsv(celdas[5]), c.ded);
        EXPECT_EQ(centavosCsv(celdas[6]), c.neto);
        // Checks the report against itself: earnings less deductions must be the printed net pay.
        EXPECT_EQ(c.dev - c.ded, c.neto);
        EXPECT_EQ(celdas[7], c.cuenta);
        // An employee's error rows stand on each of its contracts, once in the total.
        if (i == 0 || reporte[i - 1].empleado != c.empleado)
            errores += celdas[8].toInt();
        // The sums are built from the report's figures, not from the CSV cells, so the total line
        // is checked against an independent source.
        dev += c.dev;
        ded += c.ded;
        neto += c.neto;
        // The net pay in words, under every contract's "Neto a Pagar".
        EXPECT_EQ(c.letras, QStringLiteral("  SON: ") + ValorEnLetras(double(c.neto) / 100));
    }
    const QStringList total = lineas.last().split(u';');
    ASSERT_EQ(total.size(), 9);
    EXPECT_EQ(total[0], QStringLiteral("Total"));
    // The total line puts the number of contracts in the name column.
    EXPECT_EQ(total[2], QStringLiteral("%1 contratos").arg(reporte.size()));
    EXPECT_EQ(centavosCsv(total[4]), dev);
    EXPECT_EQ(centavosCsv(total[5]), ded);
    EXPECT_EQ(centavosCsv(total[6]), neto);
    EXPECT_EQ(total[8].toInt(), errores);
    // The demo's missing books give error rows to settled contracts.
    EXPECT_GT(errores, 0);

    // The totals on standard output too.
    const QLocale co(QLocale::Spanish, QLocale::Colombia);
    // The expected amounts are written in the Colombian format, with a point for thousands and a
    // comma for decimals, unlike the CSV cells, which have no thousands separator.
    EXPECT_TRUE(s.out.contains(QStringLiteral("Resumen: %1 contratos; devengado $ %2")
                                   .arg(reporte.size())
                                   .arg(co.toString(double(dev) / 100, 'f', 2))))
        << s.out.toStdString();
    EXPECT_TRUE(s.out.contains(
        QStringLiteral("neto a pagar $ %1").arg(co.toString(double(neto) / 100, 'f', 2))))
        << s.out.toStdString();
    // Nothing but the exports.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << QDir(out).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
}

#endif

// A cell that a spreadsheet would take for a formula or split: kept as text.
TEST(Resumen, TextCellsAreQuotedAndNeverFormulas) {
    ResumenLiquidacion r(QString(), {});
    PreparedReport rep;
    // begin comes before addPage, and both get the same rep, whose string table holds the names
    // that the page refers to.
    r.begin(rep);
    PreparedPage p;
    // Adds one printed object to the page, interning its band and name in rep the way a real
    // prepared report stores them.
    auto memo = [&](const char* banda, const char* nombre, const QString& texto, Variant raw) {
        PrintedObject o;
        o.band = rep.intern(QString::fromLatin1(banda));
        o.name = rep.intern(QString::fromLatin1(nombre));
        o.text = texto;
        o.raw = std::move(raw);
        p.objects.push_back(o);
    };
    // Expected in the CSV as "'=HYPERLINK(""x"")": an apostrophe in front so it is not taken for a
    // formula, the inner quotes doubled, and the whole cell quoted.
    memo("GroupHeader1", "Memo9", QStringLiteral("=HYPERLINK(\"x\")"), Variant());
    memo("GroupHeader1", "Memo21", QStringLiteral("7"), Variant(7.0));
    // Unquoted, the semicolon would split this code into two cells and shift the rest of the line.
    memo("GroupHeader1", "Memo23", QStringLiteral("A;B"), Variant());
    memo("GroupFooter1", "MmoTDev", QStringLiteral("$ 1.000,50"), Variant());
    memo("GroupFooter1", "MmoTDed", QStringLiteral("$ 2.000,00"), Variant());
    // The three amounts agree: 1000,50 - 2000,00 = -999,50. The result starts with a minus sign,
    // yet it must come out as a plain number, without the apostrophe given to text.
    memo("GroupFooter1", "MmoPagoNeto", QStringLiteral("-$ 999,50"), Variant());
    r.addPage(rep, p, 0);
    ASSERT_EQ(r.filas().size(), 1u);
    const QString csv = QString::fromUtf8(r.csv());
    // The cells follow the CSV's column order, not the order in which the objects were added. The
    // retirement date and bank account were not on the page and stay empty, while the count of
    // error rows is written as 0.
    EXPECT_TRUE(csv.contains(QStringLiteral("7;\"A;B\";\"'=HYPERLINK(\"\"x\"\")\";;1000,50;2000,00;"
                                            "-999,50;;0\r\n")))
        << csv.toStdString();
}

} // namespace
} // namespace nm
