// A read snapshot shared between sessions: a follower that joins the exporter's token reads the
// exporter's data, not a writer's later commit; a token whose snapshot has ended, or that is not
// the database's, is refused.

#include "Backends.h"
#include "demo/DemoData.h"
#include "platform/core/Exception.h"
#include "server/SqlAppServer.h"
#include "tests/support/Postgres.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nm::test {
namespace {

int count(SqlAppServer& server, const QString& table) {
    return server
        .getRecords(QStringLiteral("DtsPPrueba"),
                    QStringLiteral("select count(*) as n from %1").arg(table), {}, {})
        .rows.at(0)
        .at(0)
        .toInt();
}

QString refusal(SqlAppServer& server, const QString& token) {
    try {
        server.joinReadSnapshot(token);
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QString();
}

TEST(SharedSnapshot, PostgresFollowersReadTheExportersData) {
    NM_CON_POSTGRES(pg);
    const QString table =
        QStringLiteral("nm_prueba_instantanea_%1").arg(QCoreApplication::applicationPid());
    {
        QSqlDatabase writer = pg.conexionQt(QStringLiteral("escritor-instantanea"));
        ASSERT_TRUE(writer.open());
        QSqlQuery q(writer);
        q.exec(QStringLiteral("drop table if exists %1").arg(table));
        ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (x integer)").arg(table)));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into %1 values (1)").arg(table)));

        SqlAppServer leader(pg.parametros());
        leader.beginReadSnapshot();
        const QString token = leader.exportReadSnapshot();
        EXPECT_TRUE(token.startsWith(QStringLiteral("postgres:"))) << token.toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("insert into %1 values (2)").arg(table)));

        SqlAppServer follower(pg.parametros()), fresh(pg.parametros());
        follower.joinReadSnapshot(token);
        EXPECT_EQ(count(follower, table), 1);
        EXPECT_EQ(count(leader, table), 1);
        EXPECT_EQ(count(fresh, table), 2);
        follower.endReadSnapshot();
        EXPECT_EQ(count(follower, table), 2);

        // Only the form pg_export_snapshot gives reaches the server.
        EXPECT_TRUE(refusal(follower, QStringLiteral("postgres:1-2'; drop table x; --"))
                        .startsWith(QStringLiteral("La instantánea de lectura")));
        EXPECT_TRUE(refusal(follower, QStringLiteral("sqlite:abc:1"))
                        .startsWith(QStringLiteral("La instantánea de lectura")));
        leader.endReadSnapshot();

        SqlAppServer late(pg.parametros());
        EXPECT_TRUE(refusal(late, token)
                        .startsWith(QStringLiteral(
                            "La instantánea de lectura compartida ya no está disponible")));
        EXPECT_EQ(count(late, table), 2);
        q.exec(QStringLiteral("drop table %1").arg(table));
        writer.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("escritor-instantanea"));
}

// Rollback-journal mode: while the exporter holds its lock no writer commits, and a follower
// that joins takes its own lock at once; once the file has changed the token is refused. WAL
// mode: nothing to share (this SQLite has no sqlite3_snapshot_open).
TEST(SharedSnapshot, SqliteFollowersJoinWhileTheExporterHoldsTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.sqlite"));
    DemoData::generate(path, DemoData::kSpecialContracts);
    ConnectionParams p;
    p.alias = path;
    {
        QSqlDatabase writer =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("escritor"));
        writer.setDatabaseName(path);
        writer.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        ASSERT_TRUE(writer.open());
        QSqlQuery q(writer);
        ASSERT_TRUE(q.exec(QStringLiteral("create table prueba (x integer)")));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into prueba values (1)")));

        SqlAppServer leader(p);
        leader.beginReadSnapshot();
        const QString token = leader.exportReadSnapshot();
        EXPECT_TRUE(token.startsWith(QStringLiteral("sqlite:"))) << token.toStdString();
        SqlAppServer follower(p);
        follower.joinReadSnapshot(token);
        EXPECT_EQ(count(follower, QStringLiteral("prueba")), 1);
        // No writer commits while the snapshot is held. A writer that waits keeps others from
        // beginning to read: followers join right after the export.
        EXPECT_FALSE(q.exec(QStringLiteral("insert into prueba values (2)")));
        q = QSqlQuery();
        writer.close();
        ASSERT_TRUE(writer.open());
        q = QSqlQuery(writer);
        EXPECT_EQ(count(follower, QStringLiteral("prueba")), 1);
        follower.endReadSnapshot();
        leader.endReadSnapshot();

        ASSERT_TRUE(q.exec(QStringLiteral("insert into prueba values (2)")));
        SqlAppServer late(p);
        EXPECT_TRUE(refusal(late, token)
                        .startsWith(QStringLiteral(
                            "La instantánea de lectura compartida ya no está disponible")));
        EXPECT_TRUE(refusal(late, QStringLiteral("sqlite:0123456789abcdef:1"))
                        .startsWith(QStringLiteral("La instantánea de lectura")));
        EXPECT_EQ(count(late, QStringLiteral("prueba")), 2);

        ASSERT_TRUE(q.exec(QStringLiteral("pragma journal_mode=wal")));
        q = QSqlQuery();
        writer.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("escritor"));
    SqlAppServer wal(p);
    wal.beginReadSnapshot();
    EXPECT_EQ(wal.exportReadSnapshot(), QString());
    wal.endReadSnapshot();
}

TEST(SharedSnapshot, OdbcSharesNoSnapshot) {
    NM_CON_ODBC(odbc);
    SqlAppServer server(odbc);
    server.beginReadSnapshot();
    EXPECT_EQ(server.exportReadSnapshot(), QString());
    server.endReadSnapshot();
}

} // namespace
} // namespace nm::test
