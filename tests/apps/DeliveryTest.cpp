// What nmdulmo leaves on disk when things go wrong: a run delivers every file it was asked for or
// none, an interrupted or killed run leaves no temporaries behind (the next run in the folder
// clears a killed one's, whatever it writes itself, and a run beside it keeps its own), and a
// database replaced with --forzar takes nothing of the old file's journal or WAL.

#include "demo/DemoData.h"
#include "tests/support/Programa.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Result = nm::test::Ejecucion;

Result nmdulmo(const QStringList& args) {
    return nm::test::ejecutar(QStringLiteral(NMDULMO_BIN), args);
}

// Every entry of a folder, hidden ones too, sorted.
QStringList listing(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QStringList hidden(const QString& folder) {
    QStringList names;
    for (const QString& n : listing(folder))
        if (n.startsWith(u'.'))
            names << n;
    return names;
}

class Delivery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        nm::DemoData::generate(small(), 30);
        // A run long enough to be interrupted while it writes.
        nm::DemoData::generate(large(), 5000);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString small() { return dir_->filePath(QStringLiteral("pequena.sqlite")); }
    static QString large() { return dir_->filePath(QStringLiteral("grande.sqlite")); }
    static QString path(const QString& name) { return dir_->filePath(name); }
    static QStringList report(const QString& db, const QString& out, const QString& formats,
                              const QStringList& extra = {}) {
        return nm::test::corridaDemo2019(QStringLiteral("report"),
                                         QStringList{QStringLiteral("--base"), db,
                                                     QStringLiteral("--salida"), out,
                                                     QStringLiteral("--formatos"), formats} +
                                             extra);
    }
    // Starts the large run and returns once its first temporary is in `out`.
    static void startLargeRun(QProcess& run, const QString& out, const QString& formats) {
        QDir().mkpath(out);
        run.start(QStringLiteral(NMDULMO_BIN), report(large(), out, formats));
        ASSERT_TRUE(run.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        // Until every format's temporary is there: the exports begin one after another.
        const QStringList wanted = formats.split(u',');
        for (;;) {
            const QStringList h = hidden(out);
            if (std::all_of(wanted.cbegin(), wanted.cend(), [&h](const QString& f) {
                    return std::any_of(h.cbegin(), h.cend(), [&f](const QString& n) {
                        return n.startsWith(QStringLiteral(".liquidacion.") + f + u'.');
                    });
                }))
                return;
            ASSERT_EQ(run.state(), QProcess::Running) << run.readAllStandardError().toStdString();
            ASSERT_LT(waited.elapsed(), 300000);
            QThread::msleep(20);
        }
    }

    static QTemporaryDir* dir_;
};

QTemporaryDir* Delivery::dir_ = nullptr;

// One output that cannot be written, in each format's place: nothing is delivered and the
// message names that file. The settlement's and the error report's are found before the run
// starts; a contract's PDF of --separar only when the files are put in place, after all of them
// were written.
TEST_F(Delivery, OneUnwritableOutputAndTheRunDeliversNone) {
    struct Case {
        QString blocked; // made a folder, relative to the output folder
        bool split;
    };
    std::vector<Case> cases;
    for (const char* base : {"liquidacion", "errores"})
        for (const char* format : {"pdf", "xlsx", "rtf", "json"})
            cases.push_back(
                {QStringLiteral("%1.%2").arg(QLatin1String(base), QLatin1String(format)), false});
    const Result probe =
        nmdulmo(report(small(), path(QStringLiteral("contratos")), QStringLiteral("json"),
                       {QStringLiteral("--separar"), path(QStringLiteral("contratos/uno"))}));
    ASSERT_EQ(probe.codigo, 0) << probe.err.toStdString();
    const QStringList split = QDir(path(QStringLiteral("contratos/uno"))).entryList(QDir::Files);
    ASSERT_GT(split.size(), 10);
    cases.push_back({QStringLiteral("uno/") + split[split.size() / 2], true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked.toStdString());
        QTemporaryDir out;
        ASSERT_TRUE(QDir(out.path()).mkpath(c.blocked + QStringLiteral("/dentro")));
        const QStringList extra =
            c.split ? QStringList{QStringLiteral("--separar"), out.filePath(QStringLiteral("uno"))}
                    : QStringList{};
        const Result r =
            nmdulmo(report(small(), out.path(), QStringLiteral("pdf,xlsx,rtf,json"), extra));
        EXPECT_EQ(r.codigo, 1) << r.err.toStdString();
        const QString first = r.err.section(u'\n', c.split ? -2 : 0, c.split ? -2 : 0);
        EXPECT_TRUE(first.startsWith(
            QStringLiteral("nmdulmo report: No se pudo escribir el archivo '%1': es una carpeta. "
                           "No se entregó ninguno de los archivos de la corrida")
                .arg(out.filePath(c.blocked))))
            << r.err.toStdString();
        // Only the folder that was in the way.
        EXPECT_EQ(listing(out.path()), QStringList{c.blocked.section(u'/', 0, 0)});
        if (c.split) {
            EXPECT_EQ(listing(out.filePath(QStringLiteral("uno"))),
                      QStringList{c.blocked.section(u'/', 1)});
        }
    }
}

// Ctrl-C and kill while the exports are being written: the run says so, ends with 128 + the
// signal, and leaves the folder as it found it.
TEST_F(Delivery, AnInterruptedRunSaysSoAndLeavesNothing) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const QString out = path(QStringLiteral("interrumpida-%1").arg(signal));
        QProcess run;
        startLargeRun(run, out, QStringLiteral("pdf,xlsx,rtf,json"));
        ASSERT_FALSE(hidden(out).isEmpty());
        ASSERT_EQ(::kill(pid_t(run.processId()), signal), 0);
        ASSERT_TRUE(run.waitForFinished(120000));
        const QString err = QString::fromUtf8(run.readAllStandardError());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 128 + signal) << err.toStdString();
        EXPECT_TRUE(err.trimmed().endsWith(
            QStringLiteral("nmdulmo report: Corrida interrumpida (%1); no se entregó ningún "
                           "archivo")
                .arg(signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"))))
            << err.toStdString();
        EXPECT_EQ(listing(out), QStringList{});
    }
}

// kill -9 leaves the temporaries; the next run in the folder removes them all, though it writes
// another format.
TEST_F(Delivery, AKilledRunsLeftoversGoAtTheNextRunInTheFolder) {
    const QString out = path(QStringLiteral("matada"));
    QProcess run;
    startLargeRun(run, out, QStringLiteral("pdf,xlsx,rtf,json"));
    run.kill();
    ASSERT_TRUE(run.waitForFinished(60000));
    const QStringList left = hidden(out);
    EXPECT_GE(left.size(), 4) << left.join(u' ').toStdString();

    const Result next = nmdulmo(report(small(), out, QStringLiteral("pdf")));
    ASSERT_EQ(next.codigo, 0) << next.err.toStdString();
    EXPECT_EQ(listing(out),
              (QStringList{QStringLiteral("errores.pdf"), QStringLiteral("liquidacion.pdf")}));
}

// Two runs in one folder: the one that starts later clears nothing of the one still writing.
TEST_F(Delivery, ARunBesideAnotherKeepsItsTemporaries) {
    const QString out = path(QStringLiteral("dos"));
    QProcess first;
    startLargeRun(first, out, QStringLiteral("pdf,rtf,json"));
    const Result second = nmdulmo(report(small(), out, QStringLiteral("xlsx")));
    ASSERT_EQ(second.codigo, 0) << second.err.toStdString();
    // The first is still writing (a run of 5,000 contracts against one of 30): its temporaries
    // are all there.
    ASSERT_EQ(first.state(), QProcess::Running);
    EXPECT_GE(hidden(out).size(), 3) << hidden(out).join(u' ').toStdString();
    ASSERT_TRUE(first.waitForFinished(300000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(listing(out).join(u' '),
              QStringLiteral("errores.json errores.pdf errores.rtf errores.xlsx liquidacion.json "
                             "liquidacion.pdf liquidacion.rtf liquidacion.xlsx"));
}

// Another process works on `db` (in a child: an open connection, and for `how` a transaction
// or a WAL write) and is left running until killed.
pid_t otherProcess(const QString& db, const char* how) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        sqlite3* c = nullptr;
        if (sqlite3_open(QFile::encodeName(db).constData(), &c) != SQLITE_OK)
            ::_exit(2);
        // A small cache makes the delete spill into the file, so the journal is hot.
        sqlite3_exec(c, "pragma cache_size = 10", nullptr, nullptr, nullptr);
        const QByteArray work = how;
        const char* sql = work == "journal" ? "begin; delete from nm_acumu;"
                          : work == "wal"   ? "pragma journal_mode = wal; delete from nm_acumu;"
                                            : "select count(*) from nm_acumu;";
        if (sqlite3_exec(c, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            ::_exit(3);
        if (::write(pipeFds[1], "x", 1) != 1)
            ::_exit(4);
        for (;;)
            ::pause();
    }
    ::close(pipeFds[1]);
    char ready = 0;
    if (child < 0 || ::read(pipeFds[0], &ready, 1) != 1) {
        ::close(pipeFds[0]);
        return -1;
    }
    ::close(pipeFds[0]);
    return child;
}

void endProcess(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

QString integrity(const QString& db) {
    sqlite3* c = nullptr;
    QString result;
    if (sqlite3_open_v2(QFile::encodeName(db).constData(), &c, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK)
        sqlite3_exec(
            c, "pragma integrity_check",
            [](void* out, int, char** values, char**) {
                *static_cast<QString*>(out) += QString::fromUtf8(values[0]) + u'\n';
                return 0;
            },
            &result, nullptr);
    sqlite3_close(c);
    return result.trimmed();
}

// A hot journal or a WAL left beside the old file by a killed process: the new file, once SQLite
// opens it, is whole and empty. A file another process has open is not replaced.
TEST_F(Delivery, AReplacedDatabaseTakesNothingOfTheOldFile) {
    const QString old = path(QStringLiteral("vieja.sqlite"));
    nm::DemoData::generate(old, 200);
    struct Case {
        const char* left; // what the killed process leaves
        const char* command;
    };
    for (const Case& c :
         {Case{"journal", "init-db"}, Case{"wal", "init-db"}, Case{"journal", "demo-db"}}) {
        SCOPED_TRACE(std::string(c.left) + " " + c.command);
        const QString db = path(QStringLiteral("copia.sqlite"));
        for (const char* s : {"", "-journal", "-wal", "-shm"})
            QFile::remove(db + QLatin1String(s));
        ASSERT_TRUE(QFile::copy(old, db));
        const pid_t other = otherProcess(db, c.left);
        ASSERT_GT(other, 0);
        endProcess(other);
        ASSERT_TRUE(
            QFileInfo::exists(db + (c.left == std::string("wal") ? QStringLiteral("-wal")
                                                                 : QStringLiteral("-journal"))));

        QStringList args{QString::fromLatin1(c.command), db, QStringLiteral("--forzar")};
        if (c.command == std::string("demo-db"))
            args << QStringLiteral("--contratos") << QStringLiteral("20");
        const Result r = nmdulmo(args);
        ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
        for (const char* s : {"-journal", "-wal", "-shm"})
            EXPECT_FALSE(QFileInfo::exists(db + QLatin1String(s))) << s;
        const qint64 size = QFileInfo(db).size();
        EXPECT_EQ(integrity(db), QStringLiteral("ok"));
        EXPECT_EQ(QFileInfo(db).size(), size);
    }

    // In use by another process, idle or in a transaction: refused, the old file stays.
    for (const char* how : {"idle", "journal"}) {
        SCOPED_TRACE(how);
        const QString db = path(QStringLiteral("en-uso.sqlite"));
        for (const char* s : {"", "-journal", "-wal", "-shm"})
            QFile::remove(db + QLatin1String(s));
        ASSERT_TRUE(QFile::copy(old, db));
        const pid_t other = otherProcess(db, how);
        ASSERT_GT(other, 0);
        const Result r = nmdulmo({QStringLiteral("init-db"), db, QStringLiteral("--forzar")});
        endProcess(other);
        EXPECT_EQ(r.codigo, 1);
        EXPECT_TRUE(r.err.startsWith(
            QStringLiteral("nmdulmo init-db: La base de datos %1 está en uso por otro programa")
                .arg(db)))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("ciérrelo y vuelva a intentar")));
        EXPECT_EQ(QFileInfo(db).size(), QFileInfo(old).size());
    }

    // A journal whose database is gone would be applied to the new one: refused.
    const QString gone = path(QStringLiteral("borrada.sqlite"));
    ASSERT_TRUE(QFile::copy(old, gone));
    const pid_t other = otherProcess(gone, "journal");
    ASSERT_GT(other, 0);
    endProcess(other);
    ASSERT_TRUE(QFile::remove(gone));
    const Result r = nmdulmo({QStringLiteral("init-db"), gone});
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("bórrelos o muévalos"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(gone));
}

} // namespace
