// nmdulmo report end to end: a demo database, the command, the files it leaves, and the text of
// the PDF as pdftotext reads it.

#include "demo/DemoData.h"
#include "platform/report/PreparedReport.h"
#include "tests/support/Postgres.h"
#include "tests/support/Programa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

#ifdef NMDULMO_BIN

using Salida = nm::test::Ejecucion;

// The tests below start the program through this helper, so they judge a run by its exit status
// (codigo), its standard output (out), its standard error (err) and the files it leaves.
Salida nmdulmo(const QStringList& args) {
    return nm::test::ejecutar(QStringLiteral(NMDULMO_BIN), args, 120000);
}

// The "-" makes pdftotext print the text instead of writing a .txt beside the PDF, so reading a
// folder's PDFs adds no file to it. Just the output is returned: if the tool fails, the text comes
// back empty or short and the caller's contains() checks fail. Page ends stay in the text as form
// feeds, which SeparateWritesOnePdfPerContract counts.
QString textoPdf(const QString& ruta) {
    return nm::test::ejecutar(QStringLiteral("pdftotext"), {ruta, QStringLiteral("-")}, 60000).out;
}

TEST(NmdulmoReport, WritesTheSettlementAndTheErrorReportIntoTheFolder) {
    // Without the tool textoPdf would have no text to give, and the content checks would fail for
    // a reason that has nothing to do with the report, so the test is skipped before a database is
    // built.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    // The database and the output folder both live under dir, and QTemporaryDir deletes its tree
    // when it goes out of scope.
    const QString db = dir.filePath(QStringLiteral("demo.sqlite"));
    nm::DemoData::generate(db, 30);
    // The folder is named here but not created; the run has to make it.
    const QString out = dir.filePath(QStringLiteral("salida"));

    const Salida s = nmdulmo(nm::test::corridaDemo2019(
        QStringLiteral("report"),
        {QStringLiteral("--db"), db, QStringLiteral("--out"), out, QStringLiteral("--formatos"),
         QStringLiteral("pdf,xlsx,rtf,json")}));
    // The demo data yields error rows, yet the status is still 0: errors in the data are told by
    // the message on stderr, checked next, and by the errores files, not by the exit status.
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    EXPECT_TRUE(
        s.err.contains(QStringLiteral("Reporte Terminado con Errores. Por Favor Verifique")))
        << s.err.toStdString();
    // QFileInfo::size() is 0 for a file that does not exist, so one comparison catches both a
    // missing and an empty export. Four formats for each of two reports, liquidacion and errores,
    // give the eight files counted after the loop.
    for (const char* archivo : {"liquidacion.pdf", "liquidacion.xlsx", "liquidacion.rtf",
                                "liquidacion.json", "errores.pdf", "errores.json"})
        EXPECT_GT(QFileInfo(QDir(out).filePath(QString::fromLatin1(archivo))).size(), 0) << archivo;
    // Nothing but the exports: no temporary file stays behind.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 8);

    const QString texto = textoPdf(QDir(out).filePath(QStringLiteral("liquidacion.pdf")));
    EXPECT_TRUE(texto.contains(QStringLiteral("LIQUIDACIÓN FINAL DE CONTRATO")));
    EXPECT_TRUE(texto.contains(QStringLiteral("MARIA FERNANDA HURTADO BETANCUR")))
        << texto.left(400).toStdString();
    // The triple "c" is how the report prints this label. The match is letter for letter, so
    // changing the spelling here alone breaks the test.
    EXPECT_TRUE(texto.contains(QStringLiteral("Valor Deduccciones")));
    const QString errores = textoPdf(QDir(out).filePath(QStringLiteral("errores.pdf")));
    EXPECT_TRUE(errores.contains(QStringLiteral("Total Registros Detalle")));
}

TEST(NmdulmoReport, BadInputFailsWithAMessageAndWritesNothing) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.sqlite"));
    nm::DemoData::generate(db, 20);
    const QString out = dir.filePath(QStringLiteral("salida"));
    // The options shared by the cases. --desde is left out on purpose, since each case brings its
    // own, valid or not; a new case has to supply it too, or it will stop on the missing option
    // instead of on the fault it means to show.
    const QStringList base{
        QStringLiteral("report"),     QStringLiteral("--db"),  db,
        QStringLiteral("--empresa"),  QStringLiteral("1"),     QStringLiteral("--hasta"),
        QStringLiteral("31/12/2019"), QStringLiteral("--out"), out};
    // Usage errors (2) and failures (1).
    struct Caso {
        // Appended after base, so an option may appear twice: with "--empresa 9" the run gets
        // company 1 first and 9 later, and the expected message names 9.
        QStringList extra;
        int codigo;
        // A fragment of the expected message, held as UTF-8 bytes because some have accents; it is
        // read back with fromUtf8, not fromLatin1.
        const char* mensaje;
    };
    // Status 2 is for values that cannot be accepted as written: 31 February is no date, "abc" is
    // no number, "doc" is no known format. Status 1 is for well-formed requests that cannot be
    // met: a company that is not available, or a selection that matches no employee.
    const Caso casos[] = {
        {QStringList{QStringLiteral("--desde"), QStringLiteral("31/02/2019")}, 2, "fecha"},
        {QStringList{QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
                     QStringLiteral("--reliquidacion"), QStringLiteral("abc")},
         2, "Número de Reliquidación No Válido"},
        {QStringList{QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
                     QStringLiteral("--empresa"), QStringLiteral("9")},
         1, "La empresa 9 no está disponible"},
        {QStringList{QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
                     QStringLiteral("--formatos"), QStringLiteral("doc")},
         2, "Formato desconocido"},
        {QStringList{QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
                     QStringLiteral("--qbe"), QStringLiteral("cod_empl|=|1")},
         1, "No hay empleados para liquidar"},
    };
    for (const auto& [extra, codigo, mensaje] : casos) {
        SCOPED_TRACE(mensaje);
        const Salida s = nmdulmo(base + extra);
        EXPECT_EQ(s.codigo, codigo);
        EXPECT_TRUE(s.err.contains(QString::fromUtf8(mensaje))) << s.err.toStdString();
        // The cases share one output folder, so a file left by one also fails those after it. A
        // folder that was never created lists as empty and passes too.
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    }
}

// The PostgreSQL demo database that tools/pg.sh starts, reached directly and through its ODBC data
// source: the same settlement, figure for figure, when MOTOR names the dialect that server
// understands; the default dialect's conversion is refused by it and the run fails, writing
// nothing.
TEST(NmdulmoReport, ThroughOdbcTheSettlementIsTheOneOfTheDirectConnection) {
    // These two macros provide entorno and origen, from which the test takes the server, database,
    // user and data source name.
    NM_CON_POSTGRES(entorno);
    NM_CON_ODBC(origen);
    const QString servidor = entorno.parametros().server;
    const QString& dsn = origen.alias;
    const QString& user = entorno.usuario;
    QTemporaryDir dir;
    // What the settlement runs have in common. They differ just in how they connect and in the
    // output folder, so a difference in the files comes from the connection.
    const QStringList corrida = nm::test::corridaDemo2019(
        QStringLiteral("report"),
        {QStringLiteral("--user"), user, QStringLiteral("--formatos"), QStringLiteral("json")});
    // Returns the file with the clock cut out: "Fecha: 05/03/2020" becomes "Fecha" and "Hora:
    // 10:15:30" becomes "Hora", because the replacement keeps the captured label alone. A file
    // that cannot be opened gives an empty string, which the size check before the comparison
    // turns into a failure.
    auto leer = [](const QString& ruta) {
        QFile f(ruta);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        // The header's clock is the only thing two runs may print differently.
        return QString::fromUtf8(f.readAll())
            .replace(QRegularExpression(QStringLiteral("(Fecha|Hora): [0-9/:]+")),
                     QStringLiteral("\\1"));
    };

    const QString directa = dir.filePath(QStringLiteral("directa"));
    const Salida pg =
        nmdulmo(corrida + QStringList{QStringLiteral("--protocol"), QStringLiteral("PSQL"),
                                      QStringLiteral("--server"), servidor, QStringLiteral("--db"),
                                      entorno.base, QStringLiteral("--out"), directa});
    // An ASSERT, since without the direct run's files there is nothing to compare the ODBC run
    // with.
    ASSERT_EQ(pg.codigo, 0) << pg.err.toStdString();

    const QString odbc = dir.filePath(QStringLiteral("odbc"));
    // Over ODBC the data source name goes in --db and no --server is passed. The last run of this
    // test repeats these options without MOTOR, so that setting is what decides between success
    // and refusal.
    const Salida o = nmdulmo(
        corrida + QStringList{QStringLiteral("--protocol"), QStringLiteral("ODBC"),
                              QStringLiteral("--db"), dsn, QStringLiteral("--parametros"),
                              QStringLiteral("MOTOR=ORACLE"), QStringLiteral("--out"), odbc});
    ASSERT_EQ(o.codigo, 0) << o.err.toStdString();
    for (const char* archivo : {"liquidacion.json", "errores.json"}) {
        SCOPED_TRACE(archivo);
        const QString a = leer(QDir(directa).filePath(QString::fromLatin1(archivo)));
        const QString b = leer(QDir(odbc).filePath(QString::fromLatin1(archivo)));
        // Needed before the equality check: two unreadable files would both come back empty and
        // count as equal.
        ASSERT_GT(a.size(), 1000);
        // the whole prepared report, every printed text and value
        EXPECT_TRUE(a == b) << nm::test::diferencia(a.toUtf8(), b.toUtf8());
    }

    // The check before a run finds the same on both connections.
    const QStringList verificar =
        nm::test::corridaDemo2019(QStringLiteral("verificar"), {QStringLiteral("--user"), user});
    const Salida vd =
        nmdulmo(verificar + QStringList{QStringLiteral("--protocol"), QStringLiteral("PSQL"),
                                        QStringLiteral("--server"), servidor,
                                        QStringLiteral("--db"), entorno.base});
    const Salida vo =
        nmdulmo(verificar + QStringList{QStringLiteral("--protocol"), QStringLiteral("ODBC"),
                                        QStringLiteral("--db"), dsn, QStringLiteral("--parametros"),
                                        QStringLiteral("MOTOR=ORACLE")});
    // Status 3 means that findings were listed. It is the expected end on both connections, as the
    // demo data has some.
    EXPECT_EQ(vd.codigo, 3) << vd.err.toStdString();
    EXPECT_EQ(vo.codigo, 3) << vo.err.toStdString();
    // Guards the comparison that follows, which two empty listings would also pass.
    EXPECT_FALSE(vd.out.isEmpty());
    EXPECT_TRUE(vd.out == vo.out) << vo.out.left(400).toStdString();

    const QString mssql = dir.filePath(QStringLiteral("mssql"));
    const Salida m =
        nmdulmo(corrida + QStringList{QStringLiteral("--protocol"), QStringLiteral("ODBC"),
                                      QStringLiteral("--db"), dsn, QStringLiteral("--out"), mssql});
    EXPECT_EQ(m.codigo, 1);
    // Status 1 alone could come from many causes; the name in the message ties the failure to this
    // conversion.
    EXPECT_TRUE(m.err.contains(QStringLiteral("DtsPPrenoIngYEgr"))) << m.err.toStdString();
    EXPECT_TRUE(QDir(mssql).entryList(QDir::Files).isEmpty());
}

// verificar with report's selection: one line per finding on stdout (employee, contract,
// message), the count of each kind on stderr, the error report's files in --salida, status 3
// when something was found; nothing in the database changes. A bad command line is status 2, an
// empty listing 1.
TEST(NmdulmoVerificar, ListsTheFindingsAndWritesThemAsTheErrorReport) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.sqlite"));
    nm::DemoData::generate(db, 30);
    // The database file's bytes before the run, compared at the end with those after it. If the
    // file could not be read this is empty, and the comparison fails instead of passing unnoticed.
    const QByteArray antes = [&] {
        QFile f(db);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString out = dir.filePath(QStringLiteral("salida"));
    // --desde is missing here on purpose: the successful run adds it, and the usage error further
    // down is this list run as it stands.
    const QStringList base{
        QStringLiteral("verificar"),  QStringLiteral("--db"),  db,
        QStringLiteral("--empresa"),  QStringLiteral("1"),     QStringLiteral("--hasta"),
        QStringLiteral("31/12/2019"), QStringLiteral("--qbe"), QStringLiteral("cod_empl|>|0")};
    const Salida s =
        nmdulmo(base + QStringList{QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
                                   QStringLiteral("--out"), out, QStringLiteral("--formatos"),
                                   QStringLiteral("json,pdf")});
    ASSERT_EQ(s.codigo, 3) << s.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline, so the number of lines is the
    // number of findings that stderr must report.
    const QStringList lineas = s.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lineas.isEmpty());
    // Exactly three fields means two tabs per line; a tab inside a message would break the count.
    for (const QString& l : lineas)
        EXPECT_EQ(l.split(QLatin1Char('\t')).size(), 3) << l.toStdString();
    // The employee code is a floating-point number, so it is formatted with 'f' and no decimals to
    // print as a plain integer, without a fraction or an exponent. The contract code keeps its
    // leading zeros.
    EXPECT_TRUE(lineas.contains(QStringLiteral("%1\t000002\tNo tiene datos de nómina en el rango "
                                               "seleccionado")
                                    .arg(QString::number(nm::DemoData::kNoLines.codEmpl, 'f', 0))))
        << s.out.toStdString();
    EXPECT_TRUE(s.err.contains(QStringLiteral("hallazgos: %1").arg(lineas.size())))
        << s.err.toStdString();
    EXPECT_TRUE(s.err.contains(QStringLiteral("  Sin datos en el rango: "))) << s.err.toStdString();
    EXPECT_GT(QFileInfo(QDir(out).filePath(QStringLiteral("verificacion.pdf"))).size(), 0);
    QFile json(QDir(out).filePath(QStringLiteral("verificacion.json")));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    // In the file the finding is one phrase that begins with the contract, whereas on stdout the
    // contract and the message are separate fields.
    EXPECT_TRUE(QString::fromUtf8(json.readAll())
                    .contains(QStringLiteral("Contrato 000002: No tiene datos de nómina")));
    QFile despues(db);
    ASSERT_TRUE(despues.open(QIODevice::ReadOnly));
    // Compared byte by byte, so even a write that leaves the same rows would show.
    EXPECT_TRUE(despues.readAll() == antes);

    const Salida mala = nmdulmo(base); // a usage error
    EXPECT_EQ(mala.codigo, 2);
    EXPECT_TRUE(mala.err.contains(QStringLiteral("Falta la opción --desde")))
        << mala.err.toStdString();
    // base already carries a --qbe; this adds a second one that matches nobody, so the list of
    // employees is empty and the status is 1, not 3.
    const Salida vacia =
        nmdulmo(base + QStringList{QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
                                   QStringLiteral("--qbe"), QStringLiteral("cod_empl|=|1")});
    EXPECT_EQ(vacia.codigo, 1);
    EXPECT_TRUE(vacia.err.contains(QStringLiteral("No hay empleados listados para verificar")))
        << vacia.err.toStdString();
}

// One PDF per contract in the same pass, named by its codes; the whole PDF's outline lists the
// contracts; the streamed JSON holds every page.
TEST(NmdulmoReport, SeparateWritesOnePdfPerContract) {
    // pdfinfo and pdftotext, also used here, come in the same poppler-utils package, so looking
    // for one tool stands for the three.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftohtml")).isEmpty())
        GTEST_SKIP() << "pdftohtml (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.sqlite"));
    nm::DemoData::generate(db, 20);
    const QString out = dir.filePath(QStringLiteral("salida"));
    const QString uno = dir.filePath(QStringLiteral("contratos"));
    const Salida s = nmdulmo(nm::test::corridaDemo2019(
        QStringLiteral("report"),
        {QStringLiteral("--db"), db, QStringLiteral("--out"), out, QStringLiteral("--formatos"),
         QStringLiteral("pdf,json"), QStringLiteral("--separar"), uno}));
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QDir(out).filePath(QStringLiteral("liquidacion.pdf"))});
    info.waitForFinished(60000);
    // The page count comes from an outside tool, for example "Pages:   42" gives 42. It is the
    // figure that both the separate PDFs and the JSON must match.
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                           .match(QString::fromUtf8(info.readAllStandardOutput()));
    ASSERT_TRUE(pages.hasMatch());
    const int paginas = pages.captured(1).toInt();

    // Hidden files are listed too, so a leftover temporary file shows up and fails the name
    // pattern below.
    const QStringList archivos = QDir(uno).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_GT(archivos.size(), 10) << archivos.join(u' ').toStdString();
    // The name is digits, a hyphen, then letters, digits, "_" or "-": "12-000002.pdf" passes,
    // "12.pdf" does not.
    for (const QString& a : archivos)
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d+-[A-Za-z0-9_-]+\\.pdf$")).match(a).hasMatch())
            << a.toStdString();

    // Outline of the whole file: one entry per contract; each contract's file holds its name.
    QProcess p;
    // With -xml pdftohtml also writes the PDF's outline, as item elements that carry a page number
    // and a title; -i leaves out the images and -stdout avoids an output file.
    p.start(QStringLiteral("pdftohtml"),
            {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-q"),
             QStringLiteral("-stdout"), QDir(out).filePath(QStringLiteral("liquidacion.pdf"))});
    p.waitForFinished(60000);
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    QStringList nombres;
    for (auto it = QRegularExpression(QStringLiteral("<item page=\"\\d+\">([^<]+)</item>"))
                       .globalMatch(xml);
         it.hasNext();)
        nombres << it.next().captured(1).simplified();
    EXPECT_EQ(nombres.size(), archivos.size()) << xml.left(600).toStdString();
    // "name — contrato N": the entries of two contracts of one employee differ.
    QStringList entradas = nombres;
    // Done on a copy, because nombres must keep its full length and its repeated names for the
    // steps below.
    entradas.removeDuplicates();
    EXPECT_EQ(entradas.size(), nombres.size()) << nombres.join(u'|').toStdString();
    // Iterates by reference to cut each entry down to the name: "ANA — contrato 2" becomes "ANA".
    // This has to come after the uniqueness check, since two contracts of one employee become
    // equal strings here.
    for (QString& n : nombres) {
        EXPECT_TRUE(n.contains(QStringLiteral(" — contrato "))) << n.toStdString();
        n = n.section(QStringLiteral(" — contrato "), 0, 0);
    }
    int paginasSeparadas = 0;
    QStringList nombresSeparados;
    for (const QString& a : archivos) {
        // simplified() turns line breaks and runs of spaces into single spaces, as was done to the
        // outline names, so a name can be found even if the layout splits it.
        const QString texto = textoPdf(QDir(uno).filePath(a)).simplified();
        // The PDF is read again without simplified(), which would treat the form feeds as white
        // space and remove them. pdftotext ends each page with one, so their count is the number
        // of pages.
        paginasSeparadas += int(textoPdf(QDir(uno).filePath(a)).count(u'\f'));
        // The part of the file name before the first hyphen, "12" in "12-000002.pdf", must also be
        // printed inside that file.
        const QString codigo = a.section(u'-', 0, 0);
        EXPECT_TRUE(texto.contains(codigo)) << a.toStdString();
        for (const QString& n : nombres)
            if (texto.contains(n))
                nombresSeparados << n;
    }
    EXPECT_EQ(paginasSeparadas, paginas);
    // Two employees of the demo share a name.
    nombresSeparados.removeDuplicates();
    // Files are visited in file-name order and outline entries come in page order, so both lists
    // are sorted and freed of repeats before they are compared as one joined string.
    nombresSeparados.sort();
    nombres.removeDuplicates();
    nombres.sort();
    EXPECT_EQ(nombresSeparados.join(u'|').toStdString(), nombres.join(u'|').toStdString());

    // Loading the file through PreparedReport also shows that the JSON can be read back as a whole
    // report, not merely that it exists.
    const nm::PreparedReport json =
        nm::PreparedReport::load(QDir(out).filePath(QStringLiteral("liquidacion.json")));
    EXPECT_EQ(json.pageCount(), paginas);
    EXPECT_EQ(int(json.outline.size()), archivos.size());
}

#endif

} // namespace
