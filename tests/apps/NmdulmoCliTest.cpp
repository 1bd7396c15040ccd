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
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Result = nm::test::Ejecucion;

Result nmdulmo(const QStringList& args) {
    return nm::test::ejecutar(QStringLiteral(NMDULMO_BIN), args);
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class NmdulmoCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        nm::DemoData::generate(db(), 30);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString db() { return dir_->filePath(QStringLiteral("demo.sqlite")); }
    static QString path(const QString& name) { return dir_->filePath(name); }
    // A report run of the whole demo company in 2019; `extra` adds or repeats options (the
    // later value of an option wins).
    static QStringList report(const QString& out, const QStringList& extra = {}) {
        return nm::test::corridaDemo2019(
            QStringLiteral("report"),
            QStringList{QStringLiteral("--base"), db(), QStringLiteral("--salida"), out} + extra);
    }

    static QTemporaryDir* dir_;
};

QTemporaryDir* NmdulmoCli::dir_ = nullptr;

TEST_F(NmdulmoCli, HelpAndVersionSucceedAndListTheExitStatuses) {
    const Result version = nmdulmo({QStringLiteral("--version")});
    EXPECT_EQ(version.codigo, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("nmdulmo "))) << version.out.toStdString();

    for (const QString& command :
         {QStringLiteral("report"), QStringLiteral("demo-db"), QStringLiteral("init-db")}) {
        SCOPED_TRACE(command.toStdString());
        const Result help = nmdulmo({command, QStringLiteral("--help")});
        EXPECT_EQ(help.codigo, 0) << help.err.toStdString();
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Uso: nmdulmo ") + command));
        EXPECT_TRUE(help.out.contains(QStringLiteral("Códigos de salida:")));
        EXPECT_TRUE(help.out.contains(QStringLiteral("  2  uso incorrecto")));
    }
    const Result help = nmdulmo({QStringLiteral("report"), QStringLiteral("--help")});
    for (const char* option : {"--base ARCHIVO", "--salida CARPETA", "--silencioso",
                               "--estadisticas", "--protocolo", "--out = --salida"})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(option))) << option;
    const Result demoHelp = nmdulmo({QStringLiteral("demo-db"), QStringLiteral("-h")});
    for (const char* option : {"--contratos N", "--semilla S", "--forzar", "--contracts = "})
        EXPECT_TRUE(demoHelp.out.contains(QString::fromUtf8(option))) << option;
}

// Usage errors are 2 and do nothing; failures are 1; the message says what is wrong.
TEST_F(NmdulmoCli, ExitStatusesOfWrongCommandLinesAndFailures) {
    const QString out = path(QStringLiteral("nada"));
    struct Case {
        QStringList args;
        int status;
        const char* message;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Result r = nmdulmo(c.args);
        EXPECT_EQ(r.codigo, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    }
    // Asking for a database that is not there creates none.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("no-existe.sqlite"))));
}

// A folder the run cannot write into is refused before the session starts, not after the
// settlement was computed.
TEST_F(NmdulmoCli, AnUnwritableOutputFolderIsRefusedBeforeAnyDatabaseWork) {
    QFile plain(path(QStringLiteral("archivo")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString unwritable = QFileInfo(QStringLiteral("/sys/kernel")).isDir()
                                   ? QStringLiteral("/sys/kernel")
                                   : QString();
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
        EXPECT_FALSE(r.err.contains(QStringLiteral("Listado"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("empleados"))) << r.err.toStdString();
    }
}

TEST_F(NmdulmoCli, InitAndDemoDbKeepAnExistingFileUnlessForced) {
    for (const QString& command : {QStringLiteral("init-db"), QStringLiteral("demo-db")}) {
        SCOPED_TRACE(command.toStdString());
        const QString target = path(command + QStringLiteral(".sqlite"));
        QFile::remove(target);
        {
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
            const Result forced = nmdulmo({command, target, force});
            EXPECT_EQ(forced.codigo, 0) << forced.err.toStdString();
            EXPECT_TRUE(contents(target).startsWith("SQLite format 3"));
        }
        // A folder is never replaced.
        const Result folder = nmdulmo({command, dir_->path(), QStringLiteral("--forzar")});
        EXPECT_EQ(folder.codigo, 1);
        EXPECT_TRUE(QFileInfo(dir_->path()).isDir());
    }
    // The Spanish names and the English ones give the same demo company.
    const QString a = path(QStringLiteral("a.sqlite")), b = path(QStringLiteral("b.sqlite"));
    const Result spanish =
        nmdulmo({QStringLiteral("demo-db"), a, QStringLiteral("--contratos"), QStringLiteral("21"),
                 QStringLiteral("--semilla"), QStringLiteral("7")});
    const Result english =
        nmdulmo({QStringLiteral("demo-db"), b, QStringLiteral("--contracts"), QStringLiteral("21"),
                 QStringLiteral("--seed"), QStringLiteral("7")});
    ASSERT_EQ(spanish.codigo, 0) << spanish.err.toStdString();
    ASSERT_EQ(english.codigo, 0) << english.err.toStdString();
    EXPECT_TRUE(spanish.out.contains(QStringLiteral("21 contratos, semilla 7")));
    EXPECT_EQ(
        spanish.out.section(QStringLiteral("Tabla"), 1).section(QStringLiteral("Tiempo"), 0, 0),
        english.out.section(QStringLiteral("Tabla"), 1).section(QStringLiteral("Tiempo"), 0, 0));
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
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_LE(lines.size(), 25) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(u'\r'));
    for (const char* phase :
         {"Listado: 29 empleados en ", "Conjunto de trabajo: 29 de 29 contratos en ",
          "Preparación: ", "liquidacion.pdf: ", "liquidacion.json: ", "errores.pdf: "}) {
        EXPECT_TRUE(
            std::any_of(lines.cbegin(), lines.cend(),
                        [&](const QString& l) { return l.startsWith(QString::fromUtf8(phase)); }))
            << phase << "\n"
            << r.err.toStdString();
    }
    const QString last = lines.isEmpty() ? QString() : lines.last();
    const QString errores = QDir(out).filePath(QStringLiteral("errores.pdf"));
    EXPECT_TRUE(
        last.startsWith(QStringLiteral("Reporte Terminado con Errores. Por Favor Verifique: ")))
        << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral(" errores; el reporte de errores está en ") + errores))
        << last.toStdString();
    // Said once, at the end.
    EXPECT_EQ(r.err.count(QStringLiteral("Reporte Terminado con Errores")), 1);
    EXPECT_TRUE(QFileInfo(errores).size() > 0);

    const QString callada = path(QStringLiteral("callada"));
    const Result quiet = nmdulmo(report(callada, {QStringLiteral("--silencioso")}));
    ASSERT_EQ(quiet.codigo, 0) << quiet.err.toStdString();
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
    EXPECT_GT(m.captured(1).remove(u'.').toInt(), 30);
    EXPECT_TRUE(s.contains(QRegularExpression(QStringLiteral("\n  DtsPEmpleado +[1-9]"))));
    EXPECT_TRUE(s.contains(QRegularExpression(QStringLiteral("\n  Consultar +[1-9]"))));
    for (const char* phase : {"Listado", "Conceptos", "Conjunto de trabajo", "Preparación",
                              "liquidacion.pdf", "errores.pdf", "Total"})
        EXPECT_TRUE(s.contains(QRegularExpression(
            QStringLiteral("\n  ") + QRegularExpression::escape(QString::fromUtf8(phase)) +
            QStringLiteral(" +[0-9]+,[0-9]{3} s"))))
            << phase << "\n"
            << s.toStdString();
}

} // namespace
