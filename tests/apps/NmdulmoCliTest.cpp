// nmdulmo as the operator and the scripts run it: help and version, the exit statuses, the
// Spanish option names and their English aliases, the checks made before any database work,
// the existing files init-db and demo-db keep, the progress lines when stderr is no terminal,
// and --estadisticas.

#include "demo/DemoData.h"
#include "tests/support/Programa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Result = nm::test::Ejecucion;

// Runs the binary whose path the build passes in the NMDULMO_BIN macro, which must expand to a
// string literal because QStringLiteral builds its data at compile time. The result carries the
// exit status in codigo and the two output streams, apart from each other, in out and err.
Result nmdulmo(const QStringList& args) {
    return nm::test::ejecutar(QStringLiteral(NMDULMO_BIN), args);
}

// A file that cannot be opened reads as empty, the same as one of 0 bytes, so a comparison with
// non-empty content fails for a missing file too instead of needing a check of its own.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture whose tests share one temporary folder and one demo database. The database is made once
// for the suite, so tests must leave demo.sqlite as it is and write their own files under other
// names; those that need a damaged, locked or WAL database work on a copy.
class NmdulmoCli : public ::testing::Test {
protected:
    // The folder has to exist first, because db() builds its path from dir_. The 30 matters to
    // other tests: the 29 employees and 29 contracts expected in the progress lines and in the
    // statistics come from this database.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        nm::DemoData::generate(db(), 30);
    }
    // Deleting the QTemporaryDir also removes the folder from disk with whatever the tests left in
    // it. The pointer goes back to null so that it does not dangle.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Usable only between SetUpTestSuite and TearDownTestSuite, since it dereferences dir_; the
    // same holds for path() and report().
    static QString db() { return dir_->filePath(QStringLiteral("demo.sqlite")); }
    static QString path(const QString& name) { return dir_->filePath(name); }
    // A report run of the whole demo company in 2019; `extra` adds or repeats options (the
    // later value of an option wins).
    static QStringList report(const QString& out, const QStringList& extra = {}) {
        // The extra options go last so that they override the ones set here. The case of the
        // missing database, for instance, passes a second --base after the demo's, and that second
        // one is the file looked for.
        return nm::test::corridaDemo2019(
            QStringLiteral("reporte"),
            QStringList{QStringLiteral("--base"), db(), QStringLiteral("--salida"), out} + extra);
    }

    static QTemporaryDir* dir_;
};

QTemporaryDir* NmdulmoCli::dir_ = nullptr;

TEST_F(NmdulmoCli, HelpAndVersionSucceedAndListTheExitStatuses) {
    const Result version = nmdulmo({QStringLiteral("--version")});
    EXPECT_EQ(version.codigo, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("nmdulmo "))) << version.out.toStdString();

    // The Spanish names, and the earlier English ones as aliases of the same command.
    const Result general = nmdulmo({QStringLiteral("--help")});
    // Pairs of current name and earlier alias. Adding a command with an alias means adding a pair
    // here, and the loop then checks its own help, the alias and its place in the general help.
    const std::pair<const char*, const char*> names[] = {
        {"reporte", "report"}, {"base-demo", "demo-db"}, {"crear-base", "init-db"}};
    for (const auto& [spanish, english] : names) {
        SCOPED_TRACE(spanish);
        const QString command = QString::fromUtf8(spanish);
        const Result help = nmdulmo({command, QStringLiteral("--help")});
        EXPECT_EQ(help.codigo, 0) << help.err.toStdString();
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Uso: nmdulmo ") + command));
        EXPECT_TRUE(help.out.contains(QStringLiteral("Códigos de salida:")));
        EXPECT_TRUE(help.out.contains(QStringLiteral("  2  uso incorrecto")));
        const QString alias = QString::fromUtf8(english);
        EXPECT_TRUE(help.out.contains(QStringLiteral("nombre anterior: nmdulmo ") + alias));
        // Compares the whole text, so the help asked for through the alias must open with the
        // Spanish name as well: demo-db --help starts with "Uso: nmdulmo base-demo".
        EXPECT_EQ(nmdulmo({alias, QStringLiteral("--help")}).out, help.out);
        EXPECT_EQ(nmdulmo({QStringLiteral("help"), alias}).out, help.out);
        // The two spaces before and the one after tie the match to an entry of the command list,
        // not to the name inside a longer word or a sentence.
        EXPECT_TRUE(general.out.contains(QStringLiteral("  ") + command + u' '));
        EXPECT_TRUE(general.out.contains(alias + QStringLiteral(" = ") + command));
    }
    // This command has no alias in the table above, so only its entry in the general list is
    // checked.
    EXPECT_TRUE(general.out.contains(QStringLiteral("  verificar ")));
    const Result help = nmdulmo({QStringLiteral("reporte"), QStringLiteral("--help")});
    for (const char* option : {"--base ARCHIVO", "--salida CARPETA", "--silencioso",
                               "--estadisticas", "--protocolo", "--out = --salida"})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(option))) << option;
    // The short -h has to give the same kind of help as --help; the last option looked for is the
    // English alias of --contratos.
    const Result demoHelp = nmdulmo({QStringLiteral("base-demo"), QStringLiteral("-h")});
    for (const char* option : {"--contratos N", "--semilla S", "--forzar", "--contracts = "})
        EXPECT_TRUE(demoHelp.out.contains(QString::fromUtf8(option))) << option;
}

// Usage errors are 2 and do nothing; failures are 1; the message says what is wrong.
TEST_F(NmdulmoCli, ExitStatusesOfWrongCommandLinesAndFailures) {
    // No test creates this folder beforehand, so a file found in it could only come from a run
    // that should have been refused.
    const QString out = path(QStringLiteral("nada"));
    // One command line, the exit status it must give and a piece of the message expected on
    // stderr. The message is UTF-8 and is converted before the comparison because it holds
    // accented letters.
    struct Case {
        QStringList args;
        int status;
        const char* message;
    };
    // Status 2 goes to lines that are wrong in themselves, status 1 to well-formed ones that fail
    // against the data: --empresa 9 is valid but not in the demo. 31/02/2019 is no date at all,
    // while 01/02/2020 is one but falls after the run's end, 31/12/2019. The bare --salida comes
    // last, so it has no value to take even though report() already gave one earlier.
    const Case cases[] = {
        {{}, 2, ""},
        {{QStringLiteral("liquidar")}, 2, "comando desconocido \"liquidar\""},
        {{QStringLiteral("--verbose")}, 2, "opción desconocida \"--verbose\""},
        {report(out, {QStringLiteral("--formato"), QStringLiteral("pdf")}), 2,
         "Opción desconocida: --formato"},
        {report(out, {QStringLiteral("--salida")}), 2, "Falta el valor de la opción"},
        {{QStringLiteral("report"), QStringLiteral("--base"), db()},
         2,
         "Falta la opción --empresa"},
        {report(out, {QStringLiteral("--formatos"), QStringLiteral(",")}), 2,
         "--formatos no nombra ningún formato"},
        {report(out, {QStringLiteral("--formatos"), QString()}), 2,
         "--formatos no nombra ningún formato"},
        {report(out, {QStringLiteral("--formatos"), QStringLiteral("pdf,doc")}), 2,
         "Formato desconocido: \"doc\""},
        {report(out, {QStringLiteral("--desde"), QStringLiteral("31/02/2019")}), 2,
         "La fecha inicial (--desde) no es válida: \"31/02/2019\""},
        {report(out, {QStringLiteral("--desde"), QStringLiteral("01/02/2020")}), 2,
         "La fecha inicial 01/02/2020 es posterior a la final 31/12/2019"},
        {report(out, {QStringLiteral("--reliquidacion"), QStringLiteral("abc")}), 2,
         "Número de Reliquidación No Válido"},
        {report(out, {QStringLiteral("--qbe"), QStringLiteral("cod_empl|~|1")}), 2,
         "Operador de consulta desconocido"},
        {report(out, {QStringLiteral("--condicion"), QStringLiteral("SQL a.cod_empl > 0)")}), 2,
         "--condicion y --qbe no se usan juntas"},
        {report(out, {QStringLiteral("--protocolo"), QStringLiteral("ORACLE")}), 2,
         "Protocolo desconocido"},
        {report(out, {QStringLiteral("--empresa"), QStringLiteral("9")}), 1,
         "La empresa 9 no está disponible"},
        {report(out, {QStringLiteral("--qbe"), QStringLiteral("cod_empl|=|1")}), 1,
         "No hay empleados para liquidar"},
        {report(out, {QStringLiteral("--base"), path(QStringLiteral("no-existe.sqlite"))}), 1,
         "No existe la base de datos"},
        // The host's extra parameters hold what the module reads (MOTOR=...), nothing else.
        {report(out, {QStringLiteral("--parametros"), QStringLiteral("basura")}), 2,
         "Parámetro desconocido en --parametros: \"basura\" (se espera MOTOR=MSSQL"},
        {report(out, {QStringLiteral("--parametros"), QStringLiteral("MOTOR=DB2")}), 2,
         "El motor de --parametros no es válido: \"DB2\""},
        {report(out, {QStringLiteral("--parametros"), QStringLiteral("MOTOR=ORACLE MOTOR=mssql")}),
         2, "--parametros nombra dos motores: ORACLE y MSSQL"},
        {report(out, {QStringLiteral("--parametros"), QStringLiteral("\"AND a.cod_empl > 0\"")}), 2,
         "La condición \"AND a.cod_empl > 0\" de --parametros no se usa en la línea de comandos; "
         "use --condicion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Result r = nmdulmo(c.args);
        EXPECT_EQ(r.codigo, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // A folder that does not exist lists no files, so this holds both when the run never
        // created it and when it was left empty.
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    }
    // Asking for a database that is not there creates none.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("no-existe.sqlite"))));
}

// A value the message repeats is cut to about 80 characters, whatever its length; the whole of
// a 100 KB value is not sent back.
TEST_F(NmdulmoCli, LongValuesAreCutInTheirMessages) {
    const QString out = path(QStringLiteral("nada"));
    const QString large(100000, u'x');
    // The long value goes into each place a message may quote: the whole query by example, its
    // operator, its column, a date, a format, the parameters, an option name and a command name. A
    // new message that repeats user input belongs in this list.
    const QStringList cases[] = {
        report(out, {QStringLiteral("--qbe"), large}),
        report(out, {QStringLiteral("--qbe"),
                     QStringLiteral("cod_empl|") + large + QStringLiteral("|1")}),
        report(out, {QStringLiteral("--qbe"), large + QStringLiteral("|=|1")}),
        report(out, {QStringLiteral("--desde"), large}),
        report(out, {QStringLiteral("--formatos"), large}),
        report(out, {QStringLiteral("--parametros"), large}),
        report(out, {QStringLiteral("--") + large}),
        {large},
    };
    for (const QStringList& args : cases) {
        const Result r = nmdulmo(args);
        // The trace is cut as well, so that a failure does not print the 100,000 characters in the
        // test log.
        SCOPED_TRACE(r.err.left(200).toStdString());
        EXPECT_EQ(r.codigo, 2);
        // Bounds the whole message, the fixed sentence and the cut value together, at under 400
        // UTF-16 units.
        EXPECT_LT(r.err.size(), 400);
        // The length told is that of the quoted value, with a dot for thousands; the last digit is
        // free because some values carry a few more characters, as "--" plus the x's makes
        // 100.002. In the operator case the whole argument has 100,011 characters, which the
        // pattern does not accept, so the message must quote a shorter part of it.
        EXPECT_TRUE(r.err.contains(
            QRegularExpression(QStringLiteral("x{70,79}… \\(100\\.00[0-9] caracteres\\)"))));
    }
    // Accepted as the host takes it: any letter case.
    const Result motor =
        nmdulmo(report(path(QStringLiteral("motor")),
                       {QStringLiteral("--parametros"), QStringLiteral("MOTOR=oracle"),
                        QStringLiteral("--silencioso")}));
    EXPECT_EQ(motor.codigo, 0) << motor.err.toStdString();
}

// A folder the run cannot write into is refused before the session starts, not after the
// settlement was computed.
TEST_F(NmdulmoCli, AnUnwritableOutputFolderIsRefusedBeforeAnyDatabaseWork) {
    // Opening for writing is enough to create the file, empty. It serves twice: given as the
    // output folder itself, and as the parent of a folder that cannot be made because its parent
    // is a file.
    QFile plain(path(QStringLiteral("archivo")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // /sys/kernel exists only on Linux with sysfs mounted; elsewhere the string stays empty and
    // the third case is left out.
    const QString unwritable = QFileInfo(QStringLiteral("/sys/kernel")).isDir()
                                   ? QStringLiteral("/sys/kernel")
                                   : QString();
    // A vector and not an array, since the number of cases depends on the system.
    std::vector<std::pair<QString, const char*>> cases = {
        {plain.fileName(), "no es una carpeta"},
        {plain.fileName() + QStringLiteral("/sub"), "No se pudo crear la carpeta"},
    };
    // sysfs takes no new files, not even from root.
    if (!unwritable.isEmpty())
        cases.push_back({unwritable, "No se puede escribir en la carpeta /sys/kernel"});
    for (const auto& [folder, message] : cases) {
        SCOPED_TRACE(folder.toStdString());
        const Result r = nmdulmo(report(folder));
        EXPECT_EQ(r.codigo, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(message))) << r.err.toStdString();
        // These are words of the progress lines, and the run is not given --silencioso, so their
        // absence shows that the employees were never listed.
        EXPECT_FALSE(r.err.contains(QStringLiteral("Listado"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("empleados"))) << r.err.toStdString();
    }
}

TEST_F(NmdulmoCli, InitAndDemoDbKeepAnExistingFileUnlessForced) {
    for (const QString& command : {QStringLiteral("init-db"), QStringLiteral("demo-db")}) {
        SCOPED_TRACE(command.toStdString());
        const QString target = path(command + QStringLiteral(".sqlite"));
        // SQLite is not involved yet: the target is set up by hand with text that is no database,
        // so that any change to it can be told byte by byte.
        QFile::remove(target);
        {
            // The inner block closes the file, which flushes the text to disk before the command
            // looks at it from another process.
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("una copia de la nomina");
        }
        const Result refused = nmdulmo({command, target});
        EXPECT_EQ(refused.codigo, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("ya existe; use --forzar")))
            << refused.err.toStdString();
        EXPECT_EQ(contents(target), QByteArray("una copia de la nomina"));

        // Both spellings replace it.
        for (const QString& force : {QStringLiteral("--forzar"), QStringLiteral("--force")}) {
            // The first pass replaces the plain text, the second the database that the first one
            // made, so forcing is tried on both kinds of file.
            const Result forced = nmdulmo({command, target, force});
            EXPECT_EQ(forced.codigo, 0) << forced.err.toStdString();
            // Every SQLite 3 file begins with these bytes, so this tells a real database from the
            // old text and also from an empty file.
            EXPECT_TRUE(contents(target).startsWith("SQLite format 3"));
        }
        // A folder is never replaced.
        const Result folder = nmdulmo({command, dir_->path(), QStringLiteral("--forzar")});
        // The folder is the fixture's own and holds demo.sqlite, so replacing it would also break
        // the tests that run after this one.
        EXPECT_EQ(folder.codigo, 1);
        EXPECT_TRUE(QFileInfo(dir_->path()).isDir());
    }
    // The Spanish names and the English ones give the same demo company.
    const QString a = path(QStringLiteral("a.sqlite")), b = path(QStringLiteral("b.sqlite"));
    // 21 and 7 are given explicitly in both calls, and the output is checked to name them, so the
    // two spellings are shown to be read and not passed over for defaults.
    const Result spanish =
        nmdulmo({QStringLiteral("base-demo"), a, QStringLiteral("--contratos"),
                 QStringLiteral("21"), QStringLiteral("--semilla"), QStringLiteral("7")});
    const Result english =
        nmdulmo({QStringLiteral("demo-db"), b, QStringLiteral("--contracts"), QStringLiteral("21"),
                 QStringLiteral("--seed"), QStringLiteral("7")});
    ASSERT_EQ(spanish.codigo, 0) << spanish.err.toStdString();
    ASSERT_EQ(english.codigo, 0) << english.err.toStdString();
    EXPECT_TRUE(spanish.out.contains(QStringLiteral("21 contratos, semilla 7")));
    // Figures with a decimal comma, as everywhere else.
    EXPECT_TRUE(spanish.out.contains(QRegularExpression(QStringLiteral("Tiempo: \\d+,\\d\\d s\n"))))
        << spanish.out.toStdString();
    EXPECT_TRUE(
        spanish.out.contains(QRegularExpression(QStringLiteral("Tamaño: \\d+,\\d [KM]B\n"))))
        << spanish.out.toStdString();
    // Takes what lies between the first "Tabla" and the first "Tiempo" after it, that is, the
    // printed table. The file name, the elapsed time and the rest outside it may differ between
    // two equal databases.
    EXPECT_EQ(
        spanish.out.section(QStringLiteral("Tabla"), 1).section(QStringLiteral("Tiempo"), 0, 0),
        english.out.section(QStringLiteral("Tabla"), 1).section(QStringLiteral("Tiempo"), 0, 0));
    // Both refused calls name c.sqlite, one for a count that is no number and one for 5, below the
    // minimum of 20; the single check at the end then covers the two.
    const Result badCount = nmdulmo({QStringLiteral("demo-db"), path(QStringLiteral("c.sqlite")),
                                     QStringLiteral("--contratos"), QStringLiteral("muchos")});
    EXPECT_EQ(badCount.codigo, 2);
    const Result tooFew = nmdulmo({QStringLiteral("demo-db"), path(QStringLiteral("c.sqlite")),
                                   QStringLiteral("--contratos"), QStringLiteral("5")});
    EXPECT_EQ(tooFew.codigo, 2);
    EXPECT_TRUE(tooFew.err.contains(QStringLiteral("entre 20 y 1000000")))
        << tooFew.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("c.sqlite"))));
}

// Piped, the run tells a few plain lines, phase by phase, and ends with the errors it recorded
// and where their report is; silent, it tells that last line only.
TEST_F(NmdulmoCli, PlainProgressLinesAndTheLastLineNamesTheErrorReport) {
    const QString out = path(QStringLiteral("corrida"));
    const Result r =
        nmdulmo(report(out, {QStringLiteral("--formatos"), QStringLiteral("pdf,json")}));
    // The status is 0 although the last line speaks of errors: those recorded in the error report
    // do not make the run a failure.
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
    // The output ends with a newline, which would give an empty last element; dropping empty parts
    // makes lines.last() the last line with text.
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_LE(lines.size(), 25) << r.err.toStdString();
    // A carriage return is what redraws a line in place on a terminal; in a pipe or a log it must
    // not appear.
    EXPECT_FALSE(r.err.contains(u'\r'));
    // Each entry is the start of some line, in any order. The counts follow from the database made
    // in SetUpTestSuite and change if that does.
    for (const char* phase :
         {"Listado: 29 empleados en ", "Conjunto de trabajo: 29 de 29 contratos en ",
          "Preparación: ", "liquidacion.pdf: ", "liquidacion.json: ", "errores.pdf: "}) {
        EXPECT_TRUE(
            std::any_of(lines.cbegin(), lines.cend(),
                        [&](const QString& l) { return l.startsWith(QString::fromUtf8(phase)); }))
            << phase << "\n"
            << r.err.toStdString();
    }
    // The settlement's files were written while the pages were prepared: their lines say so,
    // and that their phase only closed them.
    const QString pdfLine = *std::find_if(lines.cbegin(), lines.cend(), [](const QString& l) {
        return l.startsWith(QStringLiteral("liquidacion.pdf: "));
    });
    EXPECT_TRUE(pdfLine.startsWith(QStringLiteral("liquidacion.pdf: cerrado en ")))
        << pdfLine.toStdString();
    EXPECT_TRUE(pdfLine.contains(QStringLiteral("(escrito durante la preparación; ")))
        << pdfLine.toStdString();
    const QString last = lines.isEmpty() ? QString() : lines.last();
    // Built from the folder exactly as it was passed in --salida, because the message is compared
    // with this text and not with a resolved path.
    const QString errores = QDir(out).filePath(QStringLiteral("errores.pdf"));
    EXPECT_TRUE(
        last.startsWith(QStringLiteral("Reporte Terminado con Errores. Por Favor Verifique: ")))
        << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral(" errores; el reporte de errores está en ") + errores))
        << last.toStdString();
    // Said once, at the end.
    EXPECT_EQ(r.err.count(QStringLiteral("Reporte Terminado con Errores")), 1);
    // QFileInfo gives size 0 for a file that does not exist, so this checks both that the report
    // named is there and that it has content.
    EXPECT_TRUE(QFileInfo(errores).size() > 0);

    const QString callada = path(QStringLiteral("callada"));
    const Result quiet = nmdulmo(report(callada, {QStringLiteral("--silencioso")}));
    ASSERT_EQ(quiet.codigo, 0) << quiet.err.toStdString();
    // Exactly one newline means one finished line, with no blank or partial line around it.
    EXPECT_EQ(quiet.err.count(u'\n'), 1) << quiet.err.toStdString();
    EXPECT_TRUE(quiet.err.startsWith(QStringLiteral("Reporte Terminado con Errores")));
    EXPECT_TRUE(quiet.err.contains(QDir(callada).filePath(QStringLiteral("errores.pdf"))));
}

TEST_F(NmdulmoCli, StatisticsCountContractsPagesRequestsAndPhases) {
    // The English names of the options still work (scripts written before the Spanish ones).
    const QStringList args = nm::test::corridaDemo2019(
        QStringLiteral("report"), {QStringLiteral("--db"), db(), QStringLiteral("--out"),
                                   path(QStringLiteral("estadisticas")), QStringLiteral("--stats"),
                                   QStringLiteral("--silencioso")});
    const Result r = nmdulmo(args);
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
    // The statistics go to stdout, apart from the progress on stderr, and --silencioso does not
    // take them away.
    const QString& s = r.out;
    EXPECT_TRUE(s.startsWith(QStringLiteral("Estadísticas de la corrida\n"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QRegularExpression(QStringLiteral("Empleados listados +29\n"))))
        << s.toStdString();
    EXPECT_TRUE(s.contains(QRegularExpression(QStringLiteral("Contratos liquidados +[1-9]"))));
    EXPECT_TRUE(s.contains(QRegularExpression(QStringLiteral("Páginas \\(liquidación\\) +[1-9]"))));
    // Requests: every kind the run sends, the listing and the days-not-worked method among them.
    const QRegularExpression total(QStringLiteral("Peticiones a la base +([0-9.]+) \\("));
    const auto m = total.match(s);
    ASSERT_TRUE(m.hasMatch()) << s.toStdString();
    // The figure has dots for thousands, as in 1.234, which toInt() cannot read and would turn
    // into 0; they are taken out first.
    EXPECT_GT(m.captured(1).remove(u'.').toInt(), 30);
    // The newline and two spaces anchor the match to a row of the table, and a first digit from 1
    // to 9 rules out a count of zero.
    EXPECT_TRUE(s.contains(QRegularExpression(QStringLiteral("\n  DtsPEmpleado +[1-9]"))));
    EXPECT_TRUE(s.contains(QRegularExpression(QStringLiteral("\n  Consultar +[1-9]"))));
    // Round trips beside the requests: one a request when nothing is batched.
    const auto trips =
        QRegularExpression(QStringLiteral("Viajes de ida y vuelta +([0-9.]+)\n")).match(s);
    ASSERT_TRUE(trips.hasMatch()) << s.toStdString();
    // Compared as printed text, dots included, so the two figures must have the same format as
    // well as the same value.
    EXPECT_EQ(trips.captured(1), m.captured(1));
    EXPECT_TRUE(
        s.contains(QRegularExpression(QStringLiteral("Viajes por contrato +[0-9]+,[0-9]{2}\n"))));
    EXPECT_TRUE(s.contains(QRegularExpression(QStringLiteral("peticiones +viajes +filas"))));
    // A phase name is escaped because the dot in liquidacion.pdf would otherwise match any
    // character. Each row gives its seconds with three decimals after a comma.
    for (const char* phase : {"Listado", "Conceptos", "Conjunto de trabajo", "Preparación",
                              "liquidacion.pdf", "errores.pdf", "Total"})
        EXPECT_TRUE(s.contains(QRegularExpression(
            QStringLiteral("\n  ") + QRegularExpression::escape(QString::fromUtf8(phase)) +
            QStringLiteral(" +[0-9]+,[0-9]{3} s"))))
            << phase << "\n"
            << s.toStdString();
}

// Bad databases and refused conditions, through the real command: exit status 1, and the first
// line of the message is the module's sentence (what went wrong, what to do); the engine's words
// follow as a detail.
TEST_F(NmdulmoCli, BadDatabasesAndRefusedConditionsAreReportedForWhatTheyAre) {
    QFile demo(db());
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QByteArray bytes = demo.readAll();
    // Writes one of the bad databases and returns its path; the file is closed on return, before a
    // run reads it. It uses EXPECT and not ASSERT because a fatal assertion returns without a
    // value, which a lambda that returns a QString cannot do.
    auto file = [&](const char* name, const QByteArray& content) {
        const QString f = path(QString::fromLatin1(name));
        QFile out(f);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        return f;
    };
    const QString empty = file("vacia.sqlite", QByteArray());
    // 40 lines of 24 bytes make 960, longer than the 100-byte SQLite header, so it is the content
    // that gives it away and not its being too short.
    const QString text = file("texto.sqlite", QByteArray("no es una base de datos\n").repeated(40));
    // The first 40,960 bytes keep the header, so the file still passes for SQLite, but the pages
    // that should follow are gone.
    const QString cut = file("truncada.sqlite", bytes.left(40960));
    // A whole, sound copy: the lock taken further down must not fall on demo.sqlite, which the
    // condition cases read while it is held.
    const QString locked = file("bloqueada.sqlite", bytes);
    const QString out = path(QStringLiteral("salida-mala"));
    // The whole company in 2019, with no query by example (a condition may replace it).
    auto on = [&](const QString& base, const QStringList& extra = {}) {
        // Leaves out the query by example because --condicion cannot be used with one. The extra
        // options come last, so the server case can set its protocol after the file options.
        return QStringList{QStringLiteral("report"), QStringLiteral("--base"), base} +
               nm::test::empresaDemo2019() +
               QStringList{QStringLiteral("--salida"), out, QStringLiteral("--silencioso")} + extra;
    };
    // Each condition passed here closes one parenthesis more than it opens, the same form as the
    // --condicion value in the test of wrong command lines; keep it when adding a case, so that
    // only the intended error is met.
    auto condition = [&](const QString& sql) {
        return on(db(), {QStringLiteral("--condicion"), QStringLiteral("SQL ") + sql});
    };
    // firstLine is the start of the message after the command's name, and detail tells whether a
    // line with the engine's own words must follow it.
    struct Case {
        const char* name;
        QStringList args;
        QString firstLine;
        bool detail;
    };
    // The empty file has no detail because SQLite takes 0 bytes for a valid empty database and
    // raises no error to quote. The load_extension condition is correct SQL, so it can only be
    // refused for the function; the nested one is also balanced, with 300 parentheses on each side
    // of the 0. Port 1 on the local machine normally has no listener, so the connection is refused
    // at once.
    const Case cases[] = {
        {"0 bytes", on(empty),
         QStringLiteral("El archivo \"%1\" no es una base de datos: está vacío (0 bytes)")
             .arg(empty),
         false},
        {"no SQLite", on(text),
         QStringLiteral("El archivo \"%1\" no es una base de datos SQLite").arg(text), true},
        {"truncada", on(cut),
         QStringLiteral("La base de datos \"%1\" está dañada o incompleta").arg(cut), true},
        {"bloqueada", on(locked),
         QStringLiteral("La base de datos \"%1\" está bloqueada por otro programa").arg(locked),
         true},
        {"load_extension",
         condition(QStringLiteral("a.cod_empl > 0 and load_extension('x') is null)")),
         QStringLiteral(
             "Error de base de datos en DtsPEmpleado: la consulta usa una función u orden "
             "que el módulo no permite"),
         true},
        {"sintaxis", condition(QStringLiteral("a.cod_empl > AND 0)")),
         QStringLiteral("Error de base de datos en DtsPEmpleado: la consulta tiene un error de "
                        "sintaxis"),
         true},
        {"demasiado anidada",
         condition(QStringLiteral("a.cod_empl > ") + QString(300, u'(') + u'0' +
                   QString(300, u')') + u')'),
         QStringLiteral(
             "Error de base de datos en DtsPEmpleado: la consulta es demasiado compleja"),
         true},
        {"servidor apagado",
         on(QStringLiteral("nmdulmo"), {QStringLiteral("--protocolo"), QStringLiteral("PSQL"),
                                        QStringLiteral("--servidor"), QStringLiteral("127.0.0.1:1"),
                                        QStringLiteral("--usuario"), QStringLiteral("postgres")}),
         QStringLiteral("No se pudo conectar con la base de datos \"nmdulmo\" en 127.0.0.1:1: el "
                        "servidor no responde o no acepta conexiones"),
         true},
    };
    // Another program holds the file's exclusive lock, as a writer about to commit does.
    QSqlDatabase holder =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bloqueo"));
    holder.setDatabaseName(locked);
    ASSERT_TRUE(holder.open());
    // The transaction belongs to the connection and not to this temporary query, so the lock lasts
    // through the loop until the rollback. The runs are other processes and therefore meet it.
    ASSERT_TRUE(QSqlQuery(holder).exec(QStringLiteral("begin exclusive")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = nmdulmo(c.args);
        EXPECT_EQ(r.codigo, 1) << r.err.toStdString();
        // split() gives at least one element, even for empty output, so lines[0] can be read
        // without a check.
        const QStringList lines = r.err.trimmed().split(u'\n');
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("nmdulmo report: ") + c.firstLine))
            << r.err.toStdString();
        // Compared both ways: a missing detail fails where one is expected, and so does an
        // unexpected one for the empty file.
        EXPECT_EQ(lines.size() > 1 && lines[1].startsWith(QStringLiteral("Detalle del motor: ")),
                  c.detail)
            << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/liquidacion.pdf")));
    }
    QSqlQuery(holder).exec(QStringLiteral("rollback"));
    holder.close();
    // Qt wants no QSqlDatabase object left on a connection when it is removed by name, so the
    // handle is emptied first.
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bloqueo"));
}

// A WAL database on a read-only file system (a tmpfs remounted read-only in a mount namespace of
// the test's own; skipped where the system allows none).
TEST_F(NmdulmoCli, AWalDatabaseOnAReadOnlyFileSystemIsReportedAsSuch) {
    const QString wal = path(QStringLiteral("wal.sqlite"));
    // QFile::copy does not overwrite, so a leftover from an earlier repetition would make it fail.
    QFile::remove(wal);
    ASSERT_TRUE(QFile::copy(db(), wal));
    {
        // The block ends the life of this handle before removeDatabase is called on its name.
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wal"));
        c.setDatabaseName(wal);
        ASSERT_TRUE(c.open());
        // WAL mode is stored in the file itself, so it survives the close and the later copy.
        // Closing the last connection folds the log back into the database, and that is why the
        // script can copy this one file alone.
        ASSERT_TRUE(QSqlQuery(c).exec(QStringLiteral("pragma journal_mode=wal")));
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wal"));
    // $1 is the database, $2 the program and $3 the output folder, which lies outside the
    // read-only mount. The copy has to come before the remount. With set -e a refused mount stops
    // the script before it prints "montado", so that word on stderr proves the mount worked; exec
    // then makes the program's exit status the script's own.
    const QString script = QStringLiteral(
        "set -e; d=$(mktemp -d); mount -t tmpfs -o size=8m tmpfs \"$d\"; cp \"$1\" "
        "\"$d/w.sqlite\"; "
        "mount -o remount,ro \"$d\"; echo montado >&2; exec \"$2\" report --base \"$d/w.sqlite\" "
        "--empresa 1 --desde 01/01/2019 --hasta 31/12/2019 --salida \"$3\" --silencioso");
    // -r maps the user to root inside a new user namespace, which lets an ordinary user mount
    // there, and -m keeps the mount out of the rest of the system. The extra "sh" after the script
    // fills $0, so the paths start at $1.
    const Result r =
        nm::test::ejecutar(QStringLiteral("unshare"),
                           {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                            script, QStringLiteral("sh"), wal, QStringLiteral(NMDULMO_BIN),
                            path(QStringLiteral("salida-wal"))});
    if (!r.err.startsWith(QStringLiteral("montado")))
        GTEST_SKIP() << "no se pudo montar un sistema de archivos de solo lectura: "
                     << r.err.toStdString();
    EXPECT_EQ(r.codigo, 1);
    const QStringList lines = r.err.trimmed().split(u'\n');
    // The first line is the script's "montado", so the program's message is lines[1] and the
    // engine's detail lines[2]; fewer than three would make those indexes invalid.
    ASSERT_GE(lines.size(), 3) << r.err.toStdString();
    EXPECT_TRUE(
        lines[1].contains(QStringLiteral("está en modo WAL y no se puede leer desde una "
                                         "carpeta o un sistema de archivos de solo lectura")))
        << r.err.toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Detalle del motor: "))) << r.err.toStdString();
}

} // namespace
