// Atomic exports and what killed runs leave: a dead run's temporaries go at the next export in
// the folder, whatever their format or age; a live run's stay; nothing else with a similar name
// is touched. A run's files are delivered together or not at all (OutputCommit).
#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/ExportFile.h"
#include "platform/report/JsonReportWriter.h"
#include "platform/report/OutputCommit.h"
#include "platform/report/PdfExporter.h"
#include "platform/report/StaleTemporaries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace nm;

namespace {

void crear(const QString& ruta, const QByteArray& contenido = "parcial") {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << ruta.toStdString();
    f.write(contenido);
}

QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no está)");
}

QStringList todos(const QDir& dir) {
    QStringList nombres =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    nombres.sort();
    return nombres;
}

TEST(Temporales, TheLeftoversOfDeadRunsGoWhateverTheirFormatAndEverythingElseStays) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    // A run killed a moment ago: its lock file is there, nobody holds it.
    crear(dir.filePath(QStringLiteral(".nmdulmo-Muert1.lock")), {});
    const QStringList muertos{QStringLiteral(".liquidacion.pdf.Muert1-Ab12Cd"),
                              QStringLiteral(".errores.rtf.Muert1-qwErty"),
                              QStringLiteral(".liquidacion.xlsx.Muert1-Zz9yX8"),
                              QStringLiteral(".liquidacion.xlsx.Muert1-Zz9yX8.0.png"),
                              // One whose lock file a sweep removed already.
                              QStringLiteral(".liquidacion.json.Idoooo-Ab12Cd")};
    for (const QString& nombre : muertos)
        crear(dir.filePath(nombre));
    // A live run: its lock is held (here by this test, through its own descriptor).
    crear(dir.filePath(QStringLiteral(".nmdulmo-Vivo01.lock")), {});
    const int vivo =
        ::open(QFile::encodeName(dir.filePath(QStringLiteral(".nmdulmo-Vivo01.lock"))), O_RDONLY);
    ASSERT_GE(vivo, 0);
    ASSERT_EQ(::flock(vivo, LOCK_EX), 0);
    QStringList quedan{
        QStringLiteral(".nmdulmo-Vivo01.lock"), QStringLiteral(".liquidacion.pdf.Vivo01-Ab12Cd"),
        QStringLiteral(".liquidacion.xlsx.Vivo01-Ab12Cd.3.png"),
        // Not this module's temporaries.
        QStringLiteral(".liquidacion.pdf.Ab12Cd"), QStringLiteral(".liquidacion.pdf.Muert1-Ab12C"),
        QStringLiteral("liquidacion.pdf.Muert1-Ab12Cd"),
        QStringLiteral(".liquidacion.pdf.Muert1-Ab12Cd.png"),
        QStringLiteral(".nmdulmo-Muert1.lock.bak"), QStringLiteral("otro.txt")};
    for (const QString& nombre : quedan)
        if (nombre != u".nmdulmo-Vivo01.lock")
            crear(dir.filePath(nombre));
    // Only regular files go: a link or a folder with the name stays.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("otro.txt")),
                            dir.filePath(QStringLiteral(".liquidacion.pdf.Muert1-Enlace"))));
    ASSERT_TRUE(dir.mkdir(QStringLiteral(".liquidacion.pdf.Muert1-Carpet")));
    quedan << QStringLiteral(".liquidacion.pdf.Muert1-Enlace")
           << QStringLiteral(".liquidacion.pdf.Muert1-Carpet");

    EXPECT_EQ(removeStaleTemporaries(tmp.path()), muertos.size());
    quedan.sort();
    EXPECT_EQ(todos(dir).join(u' ').toStdString(), quedan.join(u' ').toStdString());

    // The first export in the folder sweeps it too, and leaves only its file.
    crear(dir.filePath(QStringLiteral(".liquidacion.rtf.Muert1-Ab12Cd")));
    writeAtomically(dir.filePath(QStringLiteral("liquidacion.pdf")), QByteArray("completo"));
    EXPECT_EQ(leer(dir.filePath(QStringLiteral("liquidacion.pdf"))), QByteArray("completo"));
    quedan << QStringLiteral("liquidacion.pdf");
    quedan.sort();
    EXPECT_EQ(todos(dir).join(u' ').toStdString(), quedan.join(u' ').toStdString());
    ::close(vivo);
}

// Another process that writes in the same folder keeps its temporary, of whatever format, as long
// as it lives; once it is killed, the next export in the folder (of another format) removes it.
TEST(Temporales, AnotherRunsTemporaryStaysWhileItLivesAndGoesOnceItIsKilled) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        ::close(tubo[0]);
        writeAtomically(dir.filePath(QStringLiteral("liquidacion.xlsx")),
                        [&](const QString& temporal) {
                            const QByteArray ruta = QFile::encodeName(temporal);
                            if (::write(tubo[1], ruta.constData(), ruta.size()) != ruta.size())
                                ::_exit(2);
                            ::close(tubo[1]);
                            for (;;)
                                ::pause();
                        });
        ::_exit(3);
    }
    ::close(tubo[1]);
    char buffer[4096];
    const ssize_t leidos = ::read(tubo[0], buffer, sizeof buffer);
    ::close(tubo[0]);
    ASSERT_GT(leidos, 0);
    const QString suyo = QFile::decodeName(QByteArray(buffer, static_cast<int>(leidos)));

    writeAtomically(dir.filePath(QStringLiteral("liquidacion.pdf")), QByteArray("primera"));
    EXPECT_TRUE(QFile::exists(suyo));
    {
        // A streamed export of a third format, while the other run lives.
        ExportFile rtf(dir.filePath(QStringLiteral("liquidacion.rtf")));
        crear(rtf.tempPath(), "{\\rtf1}");
        EXPECT_TRUE(QFile::exists(suyo));
        rtf.commit();
    }

    ::kill(hijo, SIGKILL);
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFSIGNALED(estado));
    EXPECT_TRUE(QFile::exists(suyo)); // what a killed run leaves
    writeAtomically(dir.filePath(QStringLiteral("liquidacion.json")), QByteArray("{}"));
    EXPECT_FALSE(QFile::exists(suyo));
    EXPECT_EQ(todos(dir),
              (QStringList{QStringLiteral("liquidacion.json"), QStringLiteral("liquidacion.pdf"),
                           QStringLiteral("liquidacion.rtf")}));
}

// A split export writes thousands of files into one folder: while a FolderListing lives, the
// folder is swept once, when it begins, under one lock file, and not again for each file.
TEST(Temporales, AFolderListingSweepsOnceAndWritesEveryFileUnderOneLock) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    crear(dir.filePath(QStringLiteral(".nmdulmo-Muert1.lock")), {});
    crear(dir.filePath(QStringLiteral(".a.pdf.Muert1-Ab12Cd")));
    crear(dir.filePath(QStringLiteral(".nmdulmo-Vivo01.lock")), {});
    crear(dir.filePath(QStringLiteral(".b.pdf.Vivo01-Ab12Cd")));
    const int vivo =
        ::open(QFile::encodeName(dir.filePath(QStringLiteral(".nmdulmo-Vivo01.lock"))), O_RDONLY);
    ASSERT_GE(vivo, 0);
    ASSERT_EQ(::flock(vivo, LOCK_EX), 0);
    const auto locks = [&] {
        return dir.entryList({QStringLiteral(".nmdulmo-*.lock")}, QDir::Files | QDir::Hidden);
    };
    const QString tarde = dir.filePath(QStringLiteral(".c.pdf.Muert2-Ab12Cd"));
    {
        FolderListing listado(tmp.path());
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".a.pdf.Muert1-Ab12Cd"))));
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral(".b.pdf.Vivo01-Ab12Cd"))));
        const QStringList nuestro = locks();
        ASSERT_EQ(nuestro.size(), 2); // the live run's and ours
        const QString id =
            (nuestro.first() == u".nmdulmo-Vivo01.lock" ? nuestro.last() : nuestro.first())
                .mid(9, 6);
        // A dead run's leftover that turns up meanwhile waits for the next sweep.
        crear(tarde);
        for (const char* nombre : {"1.pdf", "2.rtf", "3.xlsx"}) {
            QString temporal;
            writeAtomically(dir.filePath(QString::fromLatin1(nombre)), [&](const QString& t) {
                temporal = t;
                crear(t, "hecho");
            });
            EXPECT_TRUE(temporal.contains(u'.' + id + u'-')) << temporal.toStdString();
            EXPECT_EQ(leer(dir.filePath(QString::fromLatin1(nombre))), QByteArray("hecho"));
        }
        EXPECT_EQ(locks(), nuestro);
        EXPECT_TRUE(QFile::exists(tarde));
    }
    EXPECT_EQ(locks(), QStringList{QStringLiteral(".nmdulmo-Vivo01.lock")});
    writeAtomically(dir.filePath(QStringLiteral("4.json")), QByteArray("{}"));
    EXPECT_FALSE(QFile::exists(tarde));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral(".b.pdf.Vivo01-Ab12Cd"))));
    ::close(vivo);
}

// The page sinks (PDF through cairo, JSON) write under this run's name until the rename, and
// leave nothing else behind.
TEST(Temporales, PageSinksWriteUnderTheRunsNameUntilTheRename) {
    struct Case {
        const char* file;
        std::function<std::unique_ptr<PageSink>(const QString&)> make;
    };
    const Case cases[] = {
        {"liquidacion.pdf", [](const QString& p) { return std::make_unique<PdfSink>(p); }},
        {"liquidacion.json", [](const QString& p) { return std::make_unique<JsonReportSink>(p); }},
    };
    PreparedReport r;
    r.name = QStringLiteral("temporales");
    r.pageWidth = 612;
    r.pageHeight = 792;
    r.fonts.push_back({QStringLiteral("Liberation Sans"), 8, false, false});
    PreparedPage page;
    page.texts.push_back({72, 72, 30, 0, 0xff000000, -1, QStringLiteral("1")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QString nombre = QString::fromLatin1(c.file);
        const std::unique_ptr<PageSink> sink = c.make(dir.filePath(nombre));
        sink->begin(r);
        sink->addPage(r, page, 0);
        const QStringList mientras = todos(dir);
        ASSERT_EQ(mientras.size(), 2) << mientras.join(u' ').toStdString();
        // ".liquidacion.pdf.<id>-XXXXXX", then ".nmdulmo-<id>.lock".
        const QString temporal = mientras.first(), lock = mientras.last();
        ASSERT_TRUE(lock.startsWith(QStringLiteral(".nmdulmo-"))) << lock.toStdString();
        EXPECT_EQ(temporal, QStringLiteral(".") + nombre + QLatin1Char('.') + lock.mid(9, 6) +
                                u'-' + temporal.right(6));
        // The lock is held while the export writes.
        const int otro = ::open(QFile::encodeName(dir.filePath(lock)), O_RDONLY);
        ASSERT_GE(otro, 0);
        EXPECT_NE(::flock(otro, LOCK_EX | LOCK_NB), 0);
        ::close(otro);
        sink->finish(r);
        EXPECT_EQ(todos(dir), QStringList{nombre});
    }
}

// Three files of one run, the first two replacing earlier ones: delivered together, or, when one
// cannot be placed, none (the earlier files stay as they were) and the message names it.
TEST(Entrega, ARunDeliversAllItsFilesOrNone) {
    enum class Falla { Ninguna, CarpetaEnElSegundo, TemporalDelTerceroPerdido };
    for (const Falla falla :
         {Falla::Ninguna, Falla::CarpetaEnElSegundo, Falla::TemporalDelTerceroPerdido}) {
        SCOPED_TRACE(int(falla));
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QString a = dir.filePath(QStringLiteral("liquidacion.pdf"));
        const QString b = dir.filePath(QStringLiteral("liquidacion.rtf"));
        const QString c = dir.filePath(QStringLiteral("errores.pdf"));
        crear(a, "a anterior");
        crear(b, "b anterior");
        QString fallido;
        {
            OutputCommit entrega;
            writeAtomically(a, QByteArray("a nuevo"));
            {
                ExportFile rtf(b);
                crear(rtf.tempPath(), "b nuevo");
                rtf.commit();
            }
            writeAtomically(c, QByteArray("c nuevo"));
            // Nothing is in place before the commit.
            EXPECT_EQ(leer(a), QByteArray("a anterior"));
            EXPECT_FALSE(QFile::exists(c));
            EXPECT_EQ(OutputCommit::size(c), 7);
            EXPECT_EQ(entrega.targets().size(), 3u);
            if (falla == Falla::CarpetaEnElSegundo) {
                ASSERT_TRUE(QFile::remove(b));
                ASSERT_TRUE(dir.mkpath(QStringLiteral("liquidacion.rtf/dentro")));
                fallido = b;
            } else if (falla == Falla::TemporalDelTerceroPerdido) {
                // Found only at its rename, after the other two are in place.
                for (const QString& n : todos(dir)) {
                    if (n.startsWith(QStringLiteral(".errores.pdf."))) {
                        ASSERT_TRUE(QFile::remove(dir.filePath(n)));
                    }
                }
                fallido = c;
            }
            try {
                entrega.commit();
                EXPECT_TRUE(fallido.isEmpty());
            } catch (const Exception& e) {
                EXPECT_FALSE(fallido.isEmpty());
                EXPECT_TRUE(e.message().startsWith(
                    QStringLiteral("No se pudo escribir el archivo '%1': ").arg(fallido)))
                    << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QStringLiteral("No se entregó ninguno")));
            }
        }
        if (falla == Falla::Ninguna) {
            EXPECT_EQ(leer(a), QByteArray("a nuevo"));
            EXPECT_EQ(leer(b), QByteArray("b nuevo"));
            EXPECT_EQ(leer(c), QByteArray("c nuevo"));
        } else {
            EXPECT_EQ(leer(a), QByteArray("a anterior"));
            if (falla == Falla::TemporalDelTerceroPerdido) {
                EXPECT_EQ(leer(b), QByteArray("b anterior"));
            }
            EXPECT_FALSE(QFile::exists(c));
        }
        // No temporary, backup or lock is left.
        for (const QString& n : todos(dir))
            EXPECT_FALSE(n.startsWith(u'.')) << n.toStdString();
    }
}

} // namespace
