// Atomic exports and what killed runs leave: their temporaries go at the next export of the
// same file, and nothing else does, least of all a temporary that a live run is writing.
#include "platform/report/AtomicFile.h"
#include "platform/report/ExportFile.h"
#include "platform/report/JsonReportWriter.h"
#include "platform/report/PdfExporter.h"
#include "platform/report/StaleTemporaries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using namespace nm;

namespace {

void crear(const QString& ruta, int antiguedadSegundos = 3600) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << ruta.toStdString();
    f.write("parcial");
    f.close();
    const utimbuf cuando{std::time(nullptr) - antiguedadSegundos,
                         std::time(nullptr) - antiguedadSegundos};
    ASSERT_EQ(::utime(QFile::encodeName(ruta).constData(), &cuando), 0);
}

QStringList ocultos(const QDir& dir) {
    QStringList nombres =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    nombres.sort();
    return nombres;
}

TEST(Temporales, TheLeftoversOfDeadRunsGoAndEverythingElseStays) {
    for (const bool unaLista : {false, true}) {
        SCOPED_TRACE(unaLista ? "con la carpeta listada una vez" : "");
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QString destino = dir.filePath(QStringLiteral("liquidacion.pdf"));
        crear(dir.filePath(QStringLiteral(".liquidacion.pdf.Ab12Cd")));
        crear(dir.filePath(QStringLiteral(".liquidacion.pdf.qwErty")));
        // Held by a live writer (its lock), and one that was created a moment ago.
        crear(dir.filePath(QStringLiteral(".liquidacion.pdf.Vivo01")));
        const int vivo = ::open(
            QFile::encodeName(dir.filePath(QStringLiteral(".liquidacion.pdf.Vivo01"))), O_RDONLY);
        ASSERT_GE(vivo, 0);
        ASSERT_EQ(::flock(vivo, LOCK_EX), 0);
        crear(dir.filePath(QStringLiteral(".liquidacion.pdf.Nuevo1")), 0);
        // Not temporaries of this export.
        const QStringList ajenos{
            QStringLiteral(".liquidacion.pdf.Ab12C"),  QStringLiteral(".liquidacion.pdf.Ab12Cd7"),
            QStringLiteral(".liquidacion.pdf.Ab-2Cd"), QStringLiteral(".errores.pdf.Ab12Cd"),
            QStringLiteral("liquidacion.pdf.Ab12Cd"),  QStringLiteral(".liquidacion.xlsx.Ab12Cd")};
        for (const QString& nombre : ajenos)
            crear(dir.filePath(nombre));
        crear(tmp.path() + QStringLiteral("/otro.txt"));
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("otro.txt")),
                                dir.filePath(QStringLiteral(".liquidacion.pdf.Enlace"))));
        ASSERT_TRUE(dir.mkdir(QStringLiteral(".liquidacion.pdf.Carpet")));

        // A split export lists the folder once for all its files: the same leftovers go.
        std::optional<FolderListing> listado;
        if (unaLista)
            listado.emplace(tmp.path());
        writeAtomically(destino, QByteArray("completo"));

        QFile hecho(destino);
        ASSERT_TRUE(hecho.open(QIODevice::ReadOnly));
        EXPECT_EQ(hecho.readAll(), QByteArray("completo"));
        QStringList quedan = ajenos;
        quedan << QStringLiteral(".liquidacion.pdf.Vivo01")
               << QStringLiteral(".liquidacion.pdf.Nuevo1")
               << QStringLiteral(".liquidacion.pdf.Enlace")
               << QStringLiteral(".liquidacion.pdf.Carpet") << QStringLiteral("liquidacion.pdf")
               << QStringLiteral("otro.txt");
        quedan.sort();
        EXPECT_EQ(ocultos(dir).join(u' ').toStdString(), quedan.join(u' ').toStdString());
        ::close(vivo);
    }
}

TEST(Temporales, AStreamedExportRemovesItsLeftoversAndHoldsItsOwn) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QString destino = dir.filePath(QStringLiteral("liquidacion.rtf"));
    crear(dir.filePath(QStringLiteral(".liquidacion.rtf.Ab12Cd")));
    crear(dir.filePath(QStringLiteral(".liquidacion.rtf.Vivo01")));
    const int vivo = ::open(
        QFile::encodeName(dir.filePath(QStringLiteral(".liquidacion.rtf.Vivo01"))), O_RDONLY);
    ASSERT_GE(vivo, 0);
    ASSERT_EQ(::flock(vivo, LOCK_EX), 0);
    {
        ExportFile archivo(destino);
        QFile f(archivo.tempPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1}");
        f.close();
        // While this run writes, its temporary is locked: another run leaves it alone.
        const int otro = ::open(QFile::encodeName(archivo.tempPath()), O_RDONLY);
        ASSERT_GE(otro, 0);
        EXPECT_NE(::flock(otro, LOCK_EX | LOCK_NB), 0);
        ::close(otro);
        archivo.commit();
    }
    EXPECT_EQ(ocultos(dir), (QStringList{QStringLiteral(".liquidacion.rtf.Vivo01"),
                                         QStringLiteral("liquidacion.rtf")}));
    ::close(vivo);
}

// The page sinks (PDF through cairo, JSON) write their temporaries through AtomicFile: the
// leftovers of dead runs go when the export begins and its own is locked until the rename.
TEST(Temporales, PageSinksRemoveLeftoversAndHoldTheirTemporaryWhileWriting) {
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
        const QString viejo = QStringLiteral(".") + nombre + QStringLiteral(".Ab12Cd");
        crear(dir.filePath(viejo));
        const std::unique_ptr<PageSink> sink = c.make(dir.filePath(nombre));
        sink->begin(r);
        sink->addPage(r, page, 0);
        const QStringList mientras = ocultos(dir);
        ASSERT_EQ(mientras.size(), 1) << mientras.join(u' ').toStdString();
        EXPECT_NE(mientras.first(), viejo);
        ASSERT_TRUE(mientras.first().startsWith(QStringLiteral(".") + nombre + QLatin1Char('.')));
        const int otro = ::open(QFile::encodeName(dir.filePath(mientras.first())), O_RDONLY);
        ASSERT_GE(otro, 0);
        EXPECT_NE(::flock(otro, LOCK_EX | LOCK_NB), 0);
        ::close(otro);
        sink->finish(r);
        EXPECT_EQ(ocultos(dir), QStringList{nombre});
    }
}

TEST(Temporales, AKilledRunsTemporaryGoesOnlyOnceThatRunIsDead) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QString destino = dir.filePath(QStringLiteral("liquidacion.xlsx"));
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        // The other run: it reserves its temporary, says which, and works until it is killed.
        ::close(tubo[0]);
        writeAtomically(destino, [&](const QString& temporal) {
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
    // However old its file looks, a live run keeps it.
    const utimbuf antes{std::time(nullptr) - 3600, std::time(nullptr) - 3600};
    ASSERT_EQ(::utime(QFile::encodeName(suyo).constData(), &antes), 0);
    writeAtomically(destino, QByteArray("primera"));
    EXPECT_TRUE(QFile::exists(suyo));

    ::kill(hijo, SIGKILL);
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFSIGNALED(estado));
    EXPECT_TRUE(QFile::exists(suyo)); // what a killed run leaves
    writeAtomically(destino, QByteArray("segunda"));
    EXPECT_FALSE(QFile::exists(suyo));
    EXPECT_EQ(ocultos(dir), QStringList{QStringLiteral("liquidacion.xlsx")});
}

} // namespace
