// The application server on one database at a time: connecting, the read snapshot's lock,
// SQLite's bound values and expression columns, and its errors.

#include "AppServerFixture.h"
#include "demo/DemoData.h"
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "platform/db/ParamMarkers.h"
#include "server/SqlAppServer.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace nm::test {
namespace {

// Sends one statement with the same two parameters to the SQLite demo and to PostgreSQL, then
// compares the two packets by position: row counts first, then column types, then each cell with
// sameValue. It holds only while both databases carry the same demo rows.
TEST(AppServerConnect, BothDatabasesGiveTheSameRows) {
    NM_CON_POSTGRES(pg);
    SqlAppServer lite(sqliteDemo());
    SqlAppServer postgres(pg.parametros());
    // The order by matters because rows are matched by index; without it each engine could return
    // the same rows in a different order and the cell comparison would fail.
    const QString statement = QStringLiteral(
        "select cod_empl, nro_cont, tip_cesa, fec_cesa, fec_desd, val_cesa, val_inte, act_hora "
        "from "
        "nm_cesan where cod_empr = :E and fec_cesa >= :D order by cod_empl, nro_cont, rmt_cesa");
    const std::vector<BoundParam> params = {
        {QStringLiteral("E"), ftSmallint, Variant(1)},
        {QStringLiteral("D"), ftDate, Variant::fromDate(EncodeDate(2019, 1, 1))}};
    const DataPacket a = lite.getRecords(QString(), statement, params, {});
    const DataPacket b = postgres.getRecords(QString(), statement, params, {});
    ASSERT_EQ(a.rows.size(), b.rows.size());
    // Two empty results would also have equal sizes, and the loops below would then compare no
    // cells.
    ASSERT_FALSE(a.rows.empty());
    for (size_t c = 0; c < a.columns.size(); ++c)
        EXPECT_EQ(a.columns[c].type, b.columns[c].type) << a.columns[c].name.toStdString();
    for (size_t r = 0; r < a.rows.size(); ++r)
        for (size_t c = 0; c < a.columns.size(); ++c)
            EXPECT_TRUE(a.rows[r][c].sameValue(b.rows[r][c]))
                << r << "," << c << ": " << VarToStr(a.rows[r][c]).toStdString() << " / "
                << VarToStr(b.rows[r][c]).toStdString();
}

// A read snapshot holds the SQLite file's read lock from the outermost begin to its end and no
// longer: the payroll's own programs can write again as soon as the run is over.
TEST(AppServerSnapshot, TheReadLockLastsFromTheOutermostBeginToItsEnd) {
    // The test inserts rows, so it works on its own copy in a temporary folder and leaves the demo
    // file as it was. For SQLite the alias is the path of the file, which is why changing it is
    // enough to redirect the server.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copia.sqlite"));
    ASSERT_TRUE(QFile::copy(sqliteDemo().alias, copy));
    ConnectionParams params = sqliteDemo();
    params.alias = copy;
    SqlAppServer server(params);
    const QString count = QStringLiteral("select count(*) as n from nm_mdeja");

    // A second connection under its own name plays the other program: SQLite makes it compete with
    // the server's connection for the file's lock.
    QSqlDatabase writer =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("escritor-prueba"));
    writer.setDatabaseName(copy);
    // With no busy timeout a blocked insert fails at once, so write() returns false straight away
    // instead of waiting for a lock that this same thread would have to release.
    writer.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    ASSERT_TRUE(writer.open());
    auto write = [&writer](const char* code) {
        QSqlQuery q(writer);
        return q.exec(QStringLiteral("insert into nm_mdeja (cod_empr, cod_mdej, nom_mdej) values "
                                     "(1, '%1', 'PRUEBA')")
                          .arg(QLatin1String(code)));
    };

    // This read is outside a snapshot, so it must leave no lock behind; the Z1 insert that follows
    // would fail if it did.
    const int before =
        server.getRecords(QString(), count, {}, {}).rows.at(0).at(0).toInt(); // no snapshot
    EXPECT_TRUE(write("Z1"));
    // Two nested begins need two ends: the first end below only leaves the inner level, and Z3
    // must still be refused after it.
    server.beginReadSnapshot();
    server.beginReadSnapshot();
    EXPECT_EQ(server.getRecords(QString(), count, {}, {}).rows.at(0).at(0).toInt(), before + 1);
    EXPECT_FALSE(write("Z2")); // the run's reads hold the lock
    server.endReadSnapshot();
    EXPECT_FALSE(write("Z3")); // still inside the outer snapshot
    // Still before + 1: Z1 is the only insert accepted so far, since Z2 and Z3 were refused.
    EXPECT_EQ(server.getRecords(QString(), count, {}, {}).rows.at(0).at(0).toInt(), before + 1);
    server.endReadSnapshot();
    EXPECT_TRUE(write("Z4"));
    // Z1 and Z4 are the two rows added to the starting count.
    EXPECT_EQ(server.getRecords(QString(), count, {}, {}).rows.at(0).at(0).toInt(), before + 2);
    server.endReadSnapshot(); // one end too many changes nothing
    EXPECT_TRUE(write("Z5"));
    writer.close();
    // Qt wants no QSqlDatabase handle left on a connection when it is removed, so the variable is
    // emptied first. The write lambda holds only a reference to it and does not count as another
    // handle.
    writer = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("escritor-prueba"));
}

// On SQLite the server binds, reads and reports errors itself: each kind of value reaches the
// database in the form it always had (SQLite's own kind and literal for it).
TEST(AppServerSqlite, BoundValuesReachTheDatabaseInTheirUsualForm) {
    SqlAppServer server(sqliteDemo());
    const QString p = QStringLiteral("P");
    // Here kind is the expected answer of typeof and literal that of quote. For example,
    // 2019-06-30 plus 0.75 (18:00) bound as ftDateTime arrives as the text '2019-06-30', without
    // its time, and the year 812 is padded to four digits.
    struct Case {
        BoundParam param;
        const char* kind;
        const char* literal;
    } cases[] = {
        {{p, ftInteger, Variant(7)}, "integer", "7"},
        {{p, ftSmallint, Variant(QStringLiteral("12"))}, "integer", "12"},
        {{p, ftFloat, Variant(2.5)}, "real", "2.5"},
        {{p, ftString, Variant(QStringLiteral("año"))}, "text", "'año'"},
        {{p, ftString, Variant(QString())}, "null", "NULL"},
        {{p, ftString, Variant(QStringLiteral(""))}, "text", "''"},
        {{p, ftDateTime, Variant::fromDate(EncodeDate(2019, 6, 30) + 0.75)},
         "text",
         "'2019-06-30'"},
        {{p, ftDate, Variant::fromDate(EncodeDate(812, 2, 3))}, "text", "'0812-02-03'"},
        {{p, ftBoolean, Variant(true)}, "integer", "1"},
        {{p, ftBlob, Variant::fromBlob(QByteArray("\x00\xff", 2))}, "blob", "X'00FF'"},
        {{p, ftBlob, Variant::fromBlob(QByteArray())}, "null", "NULL"},
        {{p, ftUnknown, Variant::null()}, "null", "NULL"},
        {{p, ftUnknown, Variant(QStringLiteral("x"))}, "text", "'x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases) + ": " + c.literal);
        // SQLite itself reports what it received, so the check does not depend on how the server
        // reads a column back. The single parameter P fills both markers.
        const DataPacket r = server.getRecords(
            QString(), QStringLiteral("select typeof(:P) as kind, quote(:P) as literal"), {c.param},
            {});
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0][0].toString().toStdString(), c.kind);
        EXPECT_EQ(r.rows[0][1].toString().toStdString(), c.literal);
    }
}

// Columns with no declared type take the kind of their first value, whatever the rows before it
// held; texts beyond ASCII, empty blobs and quoted names read as everywhere else.
TEST(AppServerSqlite, ExpressionColumnsOfEveryKind) {
    SqlAppServer server(sqliteDemo());
    // Sorting by the seventh column puts the row of nulls first, so the types of the first five
    // columns can only come from the second row.
    const DataPacket r = server.getRecords(
        QString(),
        QStringLiteral("select null as i, null as f, null as s, null as b, null as e, null as n, "
                       "1 as \"Orden\" union all select 42, 2.5, 'Peña', x'00ff', x'', null, 2 "
                       "order by 7"),
        {}, {});
    ASSERT_EQ(r.columns.size(), 7u);
    // The sixth column is null in both rows and falls back to ftString; x'' is a value, not a
    // null, so its column is still ftBlob.
    const FieldType types[] = {ftLargeint, ftFloat, ftString, ftBlob, ftBlob, ftString, ftLargeint};
    for (size_t c = 0; c < 7; ++c)
        EXPECT_EQ(r.columns[c].type, types[c]) << c;
    EXPECT_EQ(r.columns[6].name, QStringLiteral("Orden"));
    ASSERT_EQ(r.rows.size(), 2u);
    for (size_t c = 0; c < 6; ++c)
        EXPECT_TRUE(r.rows[0][c].isNull()) << c;
    const auto& v = r.rows[1];
    EXPECT_EQ(v[0].type(), VarType::Int64);
    EXPECT_EQ(v[0].toInt64(), 42);
    EXPECT_EQ(v[1].toDouble(), 2.5);
    EXPECT_EQ(v[2].toString(), QStringLiteral("Peña"));
    // The length is given because the first byte is zero; built from the literal alone, the array
    // would end there.
    EXPECT_EQ(v[3].toBlob(), QByteArray("\x00\xff", 2));
    EXPECT_EQ(v[4].type(), VarType::Blob);
    EXPECT_TRUE(v[4].toBlob().isEmpty());
    EXPECT_TRUE(v[5].isNull());
}

// What SQLite refuses comes back with the module's sentence first and SQLite's words after it
// (a marker shows as Qt's driver named it), and the same text can be sent again; an error while
// reading rows is the statement's, not a lost connection. A comment after the one statement is
// no second statement. More texts than the server keeps prepared are prepared again.
TEST(AppServerSqlite, ErrorsKeepTheirWordsAndTheServerGoesOn) {
    // Each case runs twice, and after each attempt a good statement must return its row on the
    // same server, which shows that a failure spoils neither the connection nor later statements.
    const ConnectionParams params = sqliteDemo();
    SqlAppServer server(params);
    const std::vector<BoundParam> e = {{QStringLiteral("E"), ftSmallint, Variant(1)}};
    const QString prefix = QStringLiteral("Error de base de datos en DtsPPrueba: ");
    const QString detail = QStringLiteral("\nDetalle del motor: ");
    // A null message means that the statement must succeed. In the last case E is 1, so abs
    // receives -9223372036854775808, whose positive counterpart does not fit in 64 bits; the
    // statement is valid and fails only when its row is computed.
    struct Case {
        const char* statement;
        QString message;
    } cases[] = {
        {"select cod_empr from gn_empre where cod_empr = :E :E",
         prefix +
             QStringLiteral("la consulta tiene un error de sintaxis; revise la condición o la "
                            "consulta por ejemplo") +
             detail + QStringLiteral("near \":1\": syntax error")},
        {"select cod_empr from gn_empre where cod_empr = :E; -- fin", QString()},
        {"select cod_empr from gn_empre where cod_empr = :E and cod_empr = ?",
         prefix +
             QStringLiteral("la consulta tiene marcadores de parámetro sin nombre (\"?\"); use "
                            "marcadores con nombre (:NOMBRE)") +
             detail + QStringLiteral("Parameter count mismatch")},
        {"select cod_empr, abs(-9223372036854775807 - cod_empr) as n from gn_empre where "
         "cod_empr = :E",
         prefix +
             QStringLiteral("el motor de base de datos no pudo calcular un valor de la consulta "
                            "(desbordamiento o conversión no válida); revise la condición") +
             detail + QStringLiteral("integer overflow")},
    };
    const QString good = QStringLiteral("select cod_empr from gn_empre where cod_empr = :E");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Declared inside the loop so that it starts empty on each attempt and stays so when
            // nothing is thrown.
            QString message;
            try {
                server.getRecords(QStringLiteral("DtsPPrueba"), QString::fromUtf8(c.statement), e,
                                  {});
            } catch (const EDatabaseError& error) {
                message = error.message();
            }
            EXPECT_EQ(message.toStdString(), c.message.toStdString());
            EXPECT_EQ(server.getRecords(QString(), good, e, {}).rows.size(), 1u);
        }
    }
    // The first 70 rounds send 70 different texts and the last ten repeat the first ten: k = 73
    // sends "cod_empr + 3" again and expects 4. The number is written into the text, not bound,
    // because a bound value would leave one single statement.
    for (int k = 0; k < 80; ++k) {
        const QString text = QStringLiteral("select cod_empr + %1 as n from gn_empre where "
                                            "cod_empr = :E")
                                 .arg(k % 70);
        EXPECT_EQ(server.getRecords(QString(), text, e, {}).rows.at(0).at(0).toInt(), 1 + k % 70);
    }
}

// By default SQLite creates a missing file when it opens it, so a mistyped path would give an
// empty database instead of an error. The file is removed first in case an earlier run left one.
TEST(AppServerConnect, AMissingFileIsAnErrorAndIsNeverCreated) {
    ConnectionParams p;
    p.alias = QDir::temp().filePath(QStringLiteral("nmdulmo-no-existe.sqlite"));
    QFile::remove(p.alias);
    EXPECT_THROW(SqlAppServer{p}, EDatabaseError);
    EXPECT_FALSE(QFile::exists(p.alias));
}

// SQLite can open such a file without complaint and notice only when it first reads it, so the
// constructor has to get as far as reading for the error to appear here and not at the first
// query.
TEST(AppServerConnect, AFileThatIsNoDatabaseIsAnError) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("esto no es una base de datos, solo texto suficiente para parecer un archivo");
    // Closing flushes the text to disk; the file itself stays until the QTemporaryFile is
    // destroyed.
    file.close();
    ConnectionParams p;
    p.alias = file.fileName();
    EXPECT_THROW(SqlAppServer{p}, EDatabaseError);
}

// Port 1 on the local machine normally has no listener, so the connection is refused quickly and
// without a network.
TEST(AppServerConnect, AServerThatIsDownIsAnErrorThatHidesThePassword) {
    ConnectionParams p;
    p.protocol = QStringLiteral("psql");
    p.server = QStringLiteral("127.0.0.1:1");
    p.alias = QStringLiteral("nmdulmo");
    p.user = QStringLiteral("postgres");
    p.password = QStringLiteral("Clave-Secreta-77");
    try {
        SqlAppServer server(p);
        // Without this line a constructor that did not throw would let the test pass with nothing
        // checked.
        FAIL() << "se esperaba un error de conexión";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.message().contains(p.password));
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se pudo conectar"))) << e.what();
    }
    // An unknown protocol must give the same exception type as a failed connection, so callers can
    // catch both in one place.
    p.protocol = QStringLiteral("DBASE");
    EXPECT_THROW(SqlAppServer{p}, EDatabaseError);
}

} // namespace
} // namespace nm::test
