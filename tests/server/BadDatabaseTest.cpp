// What a bad database file or a statement the engine refuses is reported as: the module's own
// sentence on the first line (what went wrong, what to do), the engine's words after it.

#include "Backends.h"
#include "platform/core/Exception.h"
#include "server/SqlAppServer.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace nm::test {
namespace {

// Reads the demo into memory, so the tests damage or lock copies in their own folders and the file
// shared by the run stays intact.
QByteArray demoBytes() {
    QFile f(sqliteDemo().alias);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// ASSERT_TRUE needs a function that returns void, and it leaves only this helper, not the test
// that called it.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The first failure of opening `path` and reading every table of the demo.
QString firstFailure(const QString& path) {
    ConnectionParams p;
    p.alias = path;
    try {
        SqlAppServer server(p);
        // Damage shows only when the pages it lies in are read, so the tables are read whole and
        // not just counted. The first error ends the loop.
        for (const char* table : {"gn_empre", "nm_contr", "nm_acumu", "nm_preno", "nm_cesan",
                                  "nm_ausen", "nm_perio", "nm_vacac", "nm_prima"})
            server.getRecords(QStringLiteral("DtsPPrueba"),
                              QStringLiteral("select * from %1").arg(QString::fromLatin1(table)),
                              {}, {});
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    // An empty text means that the file opened and each table was read. The test of the locked
    // file relies on this.
    return QString();
}

TEST(BadDatabases, EachIsReportedForWhatItIs) {
    QTemporaryDir dir;
    const QByteArray demo = demoBytes();
    // Makes sure that the cut at 40960 bytes really removes something.
    ASSERT_GT(demo.size(), 100000);
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* firstLine; // the start of the message's first line; %1 is the file
        bool detail;
    };
    // The cuts fall on multiples of 4096, SQLite's default page size, so whole pages are missing.
    // For a file of 1000000 bytes, half is 500000, the division gives 122, and 122 * 4096 = 499712
    // bytes are kept.
    const Case cases[] = {
        {"0 bytes", [](const QString& f) { write(f, QByteArray()); },
         "El archivo \"%1\" no es una base de datos: está vacío (0 bytes)", false},
        {"no SQLite",
         [](const QString& f) {
             // 29 bytes repeated 40 times make 1160, more than the 100 bytes of an SQLite header,
             // so the content is rejected for what it says and not for being too short.
             write(f, QByteArray("esto no es una base de datos\n").repeated(40));
         },
         "El archivo \"%1\" no es una base de datos SQLite", true},
        {"truncada al comienzo", [&](const QString& f) { write(f, demo.left(40960)); },
         "La base de datos \"%1\" está dañada o incompleta", true},
        {"truncada a la mitad",
         [&](const QString& f) { write(f, demo.left(demo.size() / 2 / 4096 * 4096)); },
         "La base de datos \"%1\" está dañada o incompleta", true},
        {"dañada en sus datos",
         [&](const QString& f) {
             QByteArray bytes = demo;
             // The first third stays as it was, so the file still opens as a database and the
             // damage is met only while rows are read. That is why this message names the dataset
             // and not the file.
             for (qsizetype i = bytes.size() / 3; i < bytes.size() - 4096; ++i)
                 bytes[i] = char(0x5a);
             write(f, bytes);
         },
         "Error de base de datos en DtsPPrueba: la base de datos está dañada", true},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("caso%1.sqlite").arg(++k));
        c.make(file);
        const QString message = firstFailure(file);
        QString first = QString::fromUtf8(c.firstLine);
        // The last case has no place for the file name, and Qt prints a warning when arg finds
        // nothing to replace.
        if (first.contains(QLatin1String("%1")))
            first = first.arg(file);
        EXPECT_TRUE(message.section(u'\n', 0, 0).startsWith(first)) << message.toStdString();
        // Compared in both directions: the empty file must be reported without any words from the
        // engine, the others with them.
        EXPECT_EQ(message.section(u'\n', 1).startsWith(QStringLiteral("Detalle del motor: ")),
                  c.detail)
            << message.toStdString();
    }
}

TEST(BadDatabases, ALockedFileIsReportedAsLocked) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bloqueada.sqlite"));
    write(file, demoBytes());
    QString message;
    {
        // The lock is held by a separate named connection, so firstFailure meets it as another
        // program would. The inner block matters too: the database and query objects must be gone
        // before removeDatabase, or Qt warns that the connection is still in use.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bloqueo"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("begin exclusive")));
        message = firstFailure(file);
        q.exec(QStringLiteral("rollback"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bloqueo"));
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("La base de datos \"%1\" está bloqueada por otro programa").arg(file)))
        << message.toStdString();
    // Once the lock is released the same file reads without error, so the report was about the
    // lock and not about the copy.
    EXPECT_EQ(firstFailure(file), QString());
}

// What the engine refuses in a statement: the condition's faults, and what a condition must
// never do (load an extension, attach another file).
TEST(BadDatabases, RefusedStatementsSayWhyInSpanish) {
    SqlAppServer server(sqliteDemo());
    // Two ways of being too complex: 300 nested parentheses, and a chain of 1200 ors that looks
    // flat but that the parser nests one level deeper with each term.
    const QString deep = QString(300, u'(') + QStringLiteral("1") + QString(300, u')');
    QString chain = QStringLiteral("cod_empr = 0");
    for (int i = 0; i < 1200; ++i)
        chain += QStringLiteral(" or cod_empr = %1").arg(i);
    const QString prefix = QStringLiteral("Error de base de datos en DtsPPrueba: ");
    struct Case {
        QString statement;
        QString sentence;
    } cases[] = {
        {QStringLiteral("select load_extension('/tmp/nmdulmo-no-existe.so') as x"),
         QStringLiteral("la consulta usa una función u orden que el módulo no permite")},
        {QStringLiteral("select cod_empr from gn_empre where load_extension('libm') is null"),
         QStringLiteral("la consulta usa una función u orden que el módulo no permite")},
        {QStringLiteral("attach database '/tmp/otra.sqlite' as otra"),
         QStringLiteral("la consulta usa una función u orden que el módulo no permite")},
        {QStringLiteral("select cod_empr from gn_empre where cod_empr > AND 0"),
         QStringLiteral("la consulta tiene un error de sintaxis")},
        {QStringLiteral("select cod_empr from gn_empre where cod_empr > ") + deep,
         QStringLiteral("la consulta es demasiado compleja")},
        {QStringLiteral("select cod_empr from gn_empre where ") + chain,
         QStringLiteral("la consulta es demasiado compleja")},
        {QStringLiteral("select * from no_existe"),
         QStringLiteral("la consulta nombra una tabla, una columna o una función que la base de "
                        "datos no tiene")},
        {QStringLiteral("delete from gn_empre"),
         QStringLiteral("la sentencia intenta modificar la base de datos y el módulo solo lee")},
    };
    // One server handles all the cases in turn, so each refusal also has to leave it ready for the
    // next statement.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement.left(80).toStdString());
        QString message;
        try {
            server.getRecords(QStringLiteral("DtsPPrueba"), c.statement, {}, {});
        } catch (const EDatabaseError& e) {
            message = e.message();
        }
        // If a statement were accepted, the message would be empty and this check would fail.
        EXPECT_TRUE(message.startsWith(prefix + c.sentence)) << message.toStdString();
        EXPECT_TRUE(message.section(u'\n', 1).startsWith(QStringLiteral("Detalle del motor: ")))
            << message.toStdString();
    }
    // The company row is still there after the refused delete, and the connection still answers
    // after all the refusals.
    EXPECT_EQ(
        server.getRecords(QString(), QStringLiteral("select count(*) as n from gn_empre"), {}, {})
            .rows.at(0)
            .at(0)
            .toInt(),
        1);
}

} // namespace
} // namespace nm::test
