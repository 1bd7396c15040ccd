// The connection stand-in: parameters, the factory the server layer installs, connecting on
// first use, and failures that name no password.

#include "demo/DemoData.h"
#include "platform/core/Exception.h"
#include "platform/remote/CountingAppServer.h"
#include "platform/remote/SDCOMConnection.h"
#include "server/SqlAppServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nm::test {
namespace {

TEST(ConnectionParams, ProtocolHostAndPort) {
    ConnectionParams p;
    EXPECT_EQ(p.normalizedProtocol(), QStringLiteral("SQLITE"));
    p.protocol = QStringLiteral(" psql ");
    EXPECT_EQ(p.normalizedProtocol(), QStringLiteral("PSQL"));
    p.server = QStringLiteral("db.empresa.local:6543");
    EXPECT_EQ(p.host(), QStringLiteral("db.empresa.local"));
    EXPECT_EQ(p.port(), 6543);
    p.server = QStringLiteral("db.empresa.local");
    EXPECT_EQ(p.port(), 0);
    for (const char* bad : {"host:", "host:abc", "host:70000", "host:0"}) {
        p.server = QString::fromLatin1(bad);
        EXPECT_THROW(p.port(), EDatabaseError) << bad;
    }
}

TEST(SDCOMConnection, WithoutAServerLayerItCannotConnect) {
    setAppServerFactory({});
    SDCOMConnection c;
    c.ServerName = QStringLiteral("VNmDulmo.VNmDulmoDmr");
    EXPECT_THROW(c.appServer(), EDatabaseError);
    EXPECT_FALSE(c.connected());
}

TEST(SDCOMConnection, ConnectsOnFirstUseAndAgainAfterNewParameters) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.sqlite"));
    DemoData::generate(path, DemoData::kSpecialContracts);
    registerSqlAppServer();

    SDCOMConnection c;
    ConnectionParams p;
    p.alias = path;
    c.setParams(p);
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(c.driverName(), QStringLiteral("SQLITE"));
    const DataPacket packet = c.appServer().getRecords(
        QStringLiteral("DtsPEmpresa"),
        QStringLiteral(
            "select cod_empr, cod_cesa, cod_intc from nm_parco where cod_empr = :CODEMPR"),
        {{QStringLiteral("CODEMPR"), ftUnknown, Variant(1)}}, {});
    EXPECT_TRUE(c.connected());
    ASSERT_EQ(packet.rows.size(), 1u);
    EXPECT_EQ(packet.rows[0][1].toInt(), DemoData::kConCesantiasAnt);

    // A mistyped file is refused and never created; the old connection is gone.
    p.alias = dir.filePath(QStringLiteral("otra.sqlite"));
    c.setParams(p);
    EXPECT_FALSE(c.connected());
    EXPECT_THROW(c.open(), EDatabaseError);
    EXPECT_FALSE(QFile::exists(p.alias));

    p.protocol = QStringLiteral("PSQL");
    c.setParams(p);
    EXPECT_EQ(c.driverName(), QStringLiteral("POSTGRES"));
}

TEST(SDCOMConnection, AFailedLoginNeverShowsThePassword) {
    registerSqlAppServer();
    SDCOMConnection c;
    ConnectionParams p;
    p.protocol = QStringLiteral("PSQL");
    p.server = QStringLiteral("127.0.0.1:1");
    p.alias = QStringLiteral("nmdulmo");
    p.user = QStringLiteral("nomina");
    p.password = QStringLiteral("NoDebeVerse-123");
    c.setParams(p);
    try {
        c.open();
        FAIL() << "se esperaba un error";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.message().contains(p.password)) << e.what();
    }
}

// Counting the requests must not change what the run reads: rows still stream to their receiver
// and a read snapshot still holds, so another session's change stays out of it.
TEST(CountingAppServer, CountsStreamedRowsAndKeepsTheReadSnapshot) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.sqlite"));
    DemoData::generate(path, DemoData::kSpecialContracts);
    ConnectionParams p;
    p.alias = path;
    auto counter = std::make_shared<RequestCounter>();
    CountingAppServer server(std::make_unique<SqlAppServer>(p), counter);

    struct Rows : RecordSink {
        std::vector<int> values;
        void columns(const std::vector<ColumnDesc>&) override {}
        void row(const std::vector<Variant>& v) override { values.push_back(v[0].toInt()); }
    };
    const QString tables = QStringLiteral("select count(*) from sqlite_master");
    auto count = [&] {
        Rows rows;
        server.streamRecords(QStringLiteral("DtsPTablas"), tables, {}, {}, rows);
        return rows.values.size() == 1 ? rows.values[0] : -1;
    };

    int before = 0, inside = 0;
    {
        ReadSnapshot snapshot(server);
        before = count();
        {
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("otra_sesion"));
            other.setDatabaseName(path);
            other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            ASSERT_TRUE(other.open());
            QSqlQuery(other).exec(QStringLiteral("create table otra_tabla (x integer)"));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("otra_sesion"));
        inside = count();
    }
    EXPECT_GT(before, 0);
    EXPECT_EQ(inside, before);

    const std::vector<RequestCount> kinds = counter->byKind();
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0].kind, QStringLiteral("DtsPTablas"));
    EXPECT_EQ(kinds[0].requests, 2);
    EXPECT_EQ(kinds[0].rows, 2);
    EXPECT_EQ(kinds[0].roundTrips, 2);

    // A batch counts each of its requests, and the round trips the server says it took (on
    // SQLite one a request).
    const std::vector<std::vector<BoundParam>> sets(
        3, {{QStringLiteral("E"), ftSmallint, Variant(1)}});
    const std::vector<DataPacket> packets = server.getRecordsMany(
        QStringLiteral("DtsPLote"),
        QStringLiteral("select cod_empr from gn_empre where cod_empr = :E"), sets, {});
    ASSERT_EQ(packets.size(), 3u);
    const RequestCount total = counter->total();
    EXPECT_EQ(total.requests, 5);
    EXPECT_EQ(total.rows, 5);
    EXPECT_EQ(total.roundTrips, 5);
    EXPECT_EQ(server.roundTrips(), 5);
}

} // namespace
} // namespace nm::test
