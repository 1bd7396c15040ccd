// The application server on both databases: bindings, types, read-only refusal, server errors,
// values that do not convert, and the days-not-worked method.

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

TEST_P(AppServerTest, ANameUsedTwiceGetsItsValueAtBothPlaces) {
    const DataPacket p = run(
        QStringLiteral("select cod_empl, nro_cont from nm_contr where cod_empr = :CODEMPR and "
                       "cod_empl = :CODEMPL and nro_cont = :NROCONT union all select cod_empl, "
                       "nro_cont from nm_cuent where cod_empr = :CODEMPR and cod_empl = :codempl "
                       "and nro_cont = :NROCONT and tip_enti = 'BAN'"),
        {{QStringLiteral("CODEMPR"), ftSmallint, Variant(1)},
         contractCode(DemoData::kTwoBankAccounts),
         contractNumber(DemoData::kTwoBankAccounts)});
    ASSERT_EQ(p.rows.size(), 3u); // the contract and its two bank accounts
    for (const auto& row : p.rows)
        EXPECT_EQ(row[1].toString(), QLatin1String(DemoData::kTwoBankAccounts.nroCont));
}

TEST_P(AppServerTest, TheServerBindsExactlyTheParametersTheDatasetFinds) {
    // A host condition with an array slice: ":1" is text of the statement, not a parameter.
    const QString statement = QStringLiteral(
        "select cod_empl from nm_contr where cod_empr = :CODEMPR and cod_empl = :CODEMPL "
        "AND (cod_empl = any((array[cod_empl, 0])[1:1]))");
    if (QLatin1String(GetParam()) == QLatin1String("SQLITE"))
        GTEST_SKIP() << "SQLite no tiene listas";
    std::vector<BoundParam> params;
    for (const QString& name : ParamNamesOf(statement))
        params.push_back(name == u"CODEMPR" ? BoundParam{name, ftSmallint, Variant(1)}
                                            : contractCode(DemoData::kQuote, "CODEMPL"));
    ASSERT_EQ(params.size(), 2u);
    const DataPacket p = run(statement, params);
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0][0].toDouble(), DemoData::kQuote.codEmpl);
}

TEST_P(AppServerTest, AColonInACommentIsNoParameterForTheDriverEither) {
    const QString statement = QStringLiteral(
        "select nro_cont from nm_contr -- :NOTA, :1\n where cod_empl = :CODEMPL /* :OTRA */ "
        "and nro_cont = :NROCONT");
    const DataPacket p =
        run(statement, {contractCode(DemoData::kQuote), contractNumber(DemoData::kQuote)});
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0][0].toString(), QString::fromUtf8(DemoData::kQuote.nroCont));
}

TEST_P(AppServerTest, AQuoteInAValueIsOnlyAValue) {
    const QString statement = QStringLiteral(
        "select nro_cont from nm_contr where cod_empl = :CODEMPL and nro_cont = :NROCONT");
    const DataPacket p =
        run(statement, {contractCode(DemoData::kQuote), contractNumber(DemoData::kQuote)});
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0][0].toString(), QStringLiteral("AB'000013"));
    EXPECT_TRUE(run(statement, {contractCode(DemoData::kQuote),
                                {QStringLiteral("NROCONT"), ftString,
                                 Variant(QStringLiteral("x' or '1'='1"))}})
                    .rows.empty());
}

TEST_P(AppServerTest, DateRangesIncludeBothEndsWhateverTheTimeOfDay) {
    const QString statement = QStringLiteral(
        "select count(*) as n from nm_acumu where cod_empl = :CODEMPL and nro_cont = :NROCONT "
        "and tip_nomi = 'D' and fec_acum >= :FECINIC and fec_acum <= :FECFINA");
    const std::vector<ColumnDesc> wanted = {{QStringLiteral("n"), ftInteger, 0}};
    auto count = [&](const BoundParam& from, const BoundParam& to) {
        return run(statement,
                   {contractCode(DemoData::kNormal), contractNumber(DemoData::kNormal), from, to},
                   wanted)
            .rows.at(0)
            .at(0)
            .toInt();
    };
    // The settlement of kNormal was paid on 2019-06-30: seven lines.
    EXPECT_EQ(count(date("FECINIC", 2019, 6, 30), date("FECFINA", 2019, 6, 30)), 7);
    EXPECT_EQ(count(date("FECINIC", 2019, 6, 30, 0.75), date("FECFINA", 2019, 6, 30, 0.25)), 7);
    EXPECT_EQ(count(date("FECINIC", 2019, 1, 1), date("FECFINA", 2019, 6, 29)), 0);
    EXPECT_EQ(count(date("FECINIC", 2019, 7, 1), date("FECFINA", 2019, 12, 31)), 0);
}

TEST_P(AppServerTest, ColumnsComeInTheDeclaredTypes) {
    const DataPacket p =
        run(QStringLiteral("SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM "
                           "GN_EMPRE WHERE (COD_EMPR = :PSM_COD_EMPR)"),
            {{QStringLiteral("PSM_COD_EMPR"), ftSmallint, Variant(1)}},
            {{QStringLiteral("COD_EMPR"), ftSmallint, 0},
             {QStringLiteral("INI_EMPR"), ftFixedChar, 10},
             {QStringLiteral("NOM_EMPR"), ftFixedChar, 80},
             {QStringLiteral("BMP_REPO"), ftBlob, 0},
             {QStringLiteral("NIT_EMPR"), ftFloat, 0},
             {QStringLiteral("PAI_EMPR"), ftSmallint, 0}});
    ASSERT_EQ(p.rows.size(), 1u);
    const auto& r = p.rows[0];
    EXPECT_EQ(r[0].type(), VarType::SmallInt);
    EXPECT_EQ(r[1].toString(), QStringLiteral("ANDINA    "));
    EXPECT_EQ(r[2].toString().size(), 80);
    EXPECT_EQ(r[3].type(), VarType::Blob);
    EXPECT_TRUE(r[3].toBlob().startsWith("\x89PNG"));
    EXPECT_EQ(r[4].type(), VarType::Double);
    EXPECT_EQ(r[4].toDouble(), 900123456.0);
    EXPECT_EQ(p.columns[1].type, ftFixedChar);

    const DataPacket c =
        run(QStringLiteral("select fec_ingr, fec_deja, sue_basi, cod_carg, cod_niv1 from nm_contr "
                           "where cod_empl = :CODEMPL and nro_cont = :NROCONT"),
            {contractCode(DemoData::kSimulation), contractNumber(DemoData::kSimulation)},
            {{QStringLiteral("fec_ingr"), ftDate, 0},
             {QStringLiteral("FEC_DEJA"), ftDate, 0},
             {QStringLiteral("sue_basi"), ftFloat, 0},
             {QStringLiteral("cod_carg"), ftString, 6},
             {QStringLiteral("cod_niv1"), ftInteger, 0}});
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.rows[0][0].type(), VarType::Date);
    EXPECT_EQ(c.rows[0][0].toDate(), EncodeDate(2017, 7, 1));
    EXPECT_TRUE(c.rows[0][1].isNull()); // still active
    EXPECT_EQ(c.rows[0][2].toDouble(), 4800000.0);
    EXPECT_EQ(c.rows[0][3].toString(), QStringLiteral("500"));
    EXPECT_EQ(c.rows[0][4].type(), VarType::Integer);
}

TEST_P(AppServerTest, UndeclaredColumnsKeepTheirKindsOnEveryDatabase) {
    const DataPacket p =
        run(conceptStatement(), {date("FECINIC", 2019, 8, 1), date("FECFINA", 2019, 9, 30)});
    ASSERT_EQ(p.columns.size(), 10u);
    EXPECT_EQ(p.columns[0].name.toLower(), QStringLiteral("cod_empl"));
    EXPECT_EQ(p.columns[6].type, ftDate);   // fec_acum
    EXPECT_EQ(p.columns[8].type, ftFloat);  // val_acum
    EXPECT_EQ(p.columns[4].type, ftString); // nom_conc
    int bonusRows = 0;
    for (const auto& row : p.rows) {
        EXPECT_EQ(row[6].type(), VarType::Date);
        if (row[0].toDouble() == DemoData::kTwoPayments.codEmpl &&
            row[2].toInt() == DemoData::kConBonificacion)
            ++bonusRows;
    }
    EXPECT_EQ(bonusRows, 2); // one concept paid in two payrolls of the range
}

TEST_P(AppServerTest, WritesAreRefused) {
    const QString count = QStringLiteral("select count(*) as n from nm_mdeja");
    const int before = run(count).rows.at(0).at(0).toInt();
    EXPECT_THROW(run(QStringLiteral("insert into nm_mdeja (cod_empr, cod_mdej, nom_mdej) values "
                                    "(1, 'ZZ', 'PRUEBA')")),
                 EDatabaseError);
    EXPECT_THROW(run(QStringLiteral("delete from nm_mdeja")), EDatabaseError);
    EXPECT_EQ(run(count).rows.at(0).at(0).toInt(), before);
}

// Inside a run's read snapshot the requests may share a transaction (ODBC): a refused write and
// a failed statement still leave nothing behind, and the lookups after them answer.
TEST_P(AppServerTest, InsideASnapshotARefusedRequestLeavesNoTraceAndTheNextOnesAnswer) {
    const QString count = QStringLiteral("select count(*) as n from nm_mdeja");
    const int before = run(count).rows.at(0).at(0).toInt();
    server_->beginReadSnapshot();
    EXPECT_EQ(run(count).rows.at(0).at(0).toInt(), before);
    EXPECT_THROW(run(QStringLiteral("insert into nm_mdeja (cod_empr, cod_mdej, nom_mdej) values "
                                    "(1, 'ZZ', 'PRUEBA')")),
                 EDatabaseError);
    EXPECT_EQ(run(count).rows.at(0).at(0).toInt(), before);
    EXPECT_THROW(run(QStringLiteral("select no_existe from nm_contr")), EDatabaseError);
    for (int i = 0; i < 3; ++i) // the same statement again and again
        EXPECT_EQ(run(count).rows.at(0).at(0).toInt(), before) << i;
    server_->endReadSnapshot();
    EXPECT_EQ(run(count).rows.at(0).at(0).toInt(), before);
}

TEST_P(AppServerTest, AServerErrorCarriesTheServersText) {
    try {
        run(QStringLiteral("select no_existe from nm_contr"));
        FAIL() << "se esperaba un error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_existe"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("DtsPPrueba"))) << e.what();
    }
    // The connection stays usable.
    EXPECT_EQ(run(QStringLiteral("select count(*) as n from gn_empre")).rows.size(), 1u);
}

TEST_P(AppServerTest, ValuesThatDoNotConvertAreRefusedBeforeTheServerIsAsked) {
    const QString statement = QStringLiteral("select cod_empl from nm_contr where cod_empl = :P");
    const BoundParam bad[] = {
        {QStringLiteral("P"), ftDate, Variant(QStringLiteral("no es fecha"))},
        {QStringLiteral("P"), ftInteger, Variant(QStringLiteral("doce"))},
        {QStringLiteral("P"), ftFloat, Variant(QStringLiteral("1,2,3"))},
        {QStringLiteral("P"), ftSmallint, Variant(100000)},
        {QStringLiteral("P"), ftUnknown, Variant::fromArray({Variant(1)})},
    };
    const long before = server_->requestCount();
    for (size_t i = 0; i < std::size(bad); ++i)
        EXPECT_THROW(run(statement, {bad[i]}), EConvertError) << "caso " << i;
    EXPECT_THROW(run(statement, {}), EDatabaseError); // no value for P
    EXPECT_EQ(server_->requestCount(), before);
    // Null and Empty bind SQL NULL: no row equals it.
    EXPECT_TRUE(run(statement, {{QStringLiteral("P"), ftFloat, Variant::null()}}).rows.empty());
    EXPECT_TRUE(run(statement, {{QStringLiteral("P"), ftFloat, Variant()}}).rows.empty());
}

Variant consultar(SqlAppServer& server, std::vector<Variant> in, std::vector<Variant>& args) {
    args = {Variant::fromArray(std::move(in)), Variant()};
    return server.invoke(QStringLiteral("Consultar"), args);
}

std::vector<Variant> daysRequest(const DemoContract& c, TDateTime from, TDateTime to,
                                 const QString& selection = QStringLiteral(
                                     "select ... from bi_emple a, nm_contr b where a.cod_empr = "
                                     "b.cod_empr AND a.cod_empr = 1")) {
    return {Variant(1),
            Variant(false),
            Variant(selection),
            Variant(c.codEmpl),
            Variant(QString::fromLatin1(c.nroCont)),
            Variant::fromDate(from),
            Variant::fromDate(to)};
}

TEST_P(AppServerTest, ConsultarCountsCommercialDaysOfLeavesAndSuspensions) {
    std::vector<Variant> args;
    const TDateTime hire = EncodeDate(2015, 6, 1);
    struct Case {
        TDateTime from, to;
        int days;
    } cases[] = {
        {hire, EncodeDate(2019, 9, 30), 8}, // 'L' 5 days, 'S' 3 days, 'I' not counted
        {hire, EncodeDate(2019, 4, 10), 6}, // the suspension cut at the end date
        {EncodeDate(2019, 3, 6), EncodeDate(2019, 3, 31), 3}, // the leave cut at the start
        {hire, 0, 0},                                         // no end date
    };
    for (const Case& c : cases) {
        const Variant ok =
            consultar(*server_, daysRequest(DemoData::kAbsences, c.from, c.to), args);
        ASSERT_TRUE(ok.toBool());
        ASSERT_TRUE(args[1].isArray());
        EXPECT_EQ(args[1].at(2).toInt(), c.days);
        EXPECT_TRUE(args[1].at(1).isNull());
    }
    EXPECT_TRUE(
        consultar(*server_, daysRequest(DemoData::kNormal, hire, EncodeDate(2019, 6, 30)), args)
            .toBool());
    EXPECT_EQ(args[1].at(2).toInt(), 0);
    // Another company's selection finds nothing; the selection text itself is never run.
    consultar(*server_,
              daysRequest(DemoData::kAbsences, hire, EncodeDate(2019, 9, 30),
                          QStringLiteral("delete from nm_contr where a.cod_empr = 2")),
              args);
    EXPECT_EQ(args[1].at(2).toInt(), 0);
}

TEST_P(AppServerTest, AMalformedConsultarAnswersFalseWithAMessage) {
    const TDateTime d = EncodeDate(2019, 1, 1);
    std::vector<Variant> good = daysRequest(DemoData::kAbsences, d, d);
    std::vector<std::vector<Variant>> bad;
    bad.push_back({});
    bad.push_back({Variant(2)});
    bad.push_back({good.begin(), good.begin() + 5});
    auto with = [&](int index, Variant v) {
        std::vector<Variant> r = good;
        r[index] = std::move(v);
        return r;
    };
    bad.push_back(with(0, Variant(QStringLiteral("uno"))));
    bad.push_back(with(3, Variant::null()));
    bad.push_back(with(4, Variant(12)));
    bad.push_back(with(5, Variant(QStringLiteral("ayer"))));
    bad.push_back(with(6, Variant::null()));
    for (auto& in : bad) {
        std::vector<Variant> args;
        EXPECT_FALSE(consultar(*server_, in, args).toBool());
        ASSERT_TRUE(args[1].isArray());
        EXPECT_TRUE(args[1].at(0).toString().startsWith(QStringLiteral("Consultar:")));
    }
    std::vector<Variant> notArray = {Variant(1), Variant()};
    EXPECT_FALSE(server_->invoke(QStringLiteral("Consultar"), notArray).toBool());
    std::vector<Variant> none;
    EXPECT_THROW(server_->invoke(QStringLiteral("Borrar"), none), EDatabaseError);
}

TEST_P(AppServerTest, ALostConnectionIsReportedAndTheNextRequestConnectsAgain) {
    if (server_->driverName() == QLatin1String("SQLITE"))
        GTEST_SKIP() << "SQLite no tiene conexión que perder";
    try {
        run(QStringLiteral("select pg_terminate_backend(pg_backend_pid())"));
        ADD_FAILURE() << "se esperaba un error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Se perdió la conexión"))) << e.what();
    }
    EXPECT_EQ(run(QStringLiteral("select count(*) as n from gn_empre")).rows.at(0).at(0).toInt(),
              1);
}

// Rows handed over as they are read give what the whole packet gives, also for a column typed
// by its first value when the first rows hold none; a receiver that stops the read leaves the
// statement ready for the next request.
TEST_P(AppServerTest, StreamedRowsAreThePacketsRows) {
    const QString statement = QStringLiteral(
        "select cod_empl, case when cod_empl < :DESDE then null else cod_empl * 2 end as doble "
        "from nm_contr where cod_empr = 1 order by cod_empl, nro_cont limit 6");
    const DataPacket all = run(statement, {{QStringLiteral("DESDE"), ftFloat, Variant(0.0)}});
    ASSERT_EQ(all.rows.size(), 6u);
    const double desde = all.rows[2][0].toDouble(); // the first two rows get a null
    const std::vector<BoundParam> params = {{QStringLiteral("DESDE"), ftFloat, Variant(desde)}};
    const DataPacket packet = run(statement, params);

    struct Receiver : RecordSink {
        std::vector<ColumnDesc> cols;
        std::vector<std::vector<Variant>> rows;
        size_t stopAt = 0;
        void columns(const std::vector<ColumnDesc>& c) override {
            EXPECT_TRUE(rows.empty());
            cols = c;
        }
        void row(const std::vector<Variant>& values) override {
            rows.push_back(values);
            if (stopAt > 0 && rows.size() == stopAt)
                throw EDatabaseError(QStringLiteral("basta"));
        }
    } received;
    server_->streamRecords(QStringLiteral("DtsPPrueba"), statement, params, {}, received);
    ASSERT_EQ(received.cols.size(), 2u);
    EXPECT_NE(received.cols[1].type, ftString); // typed by the third row's number
    EXPECT_NE(received.cols[1].type, ftUnknown);
    EXPECT_EQ(received.cols[1].type, packet.columns[1].type);
    ASSERT_EQ(received.rows.size(), packet.rows.size());
    EXPECT_TRUE(received.rows[0][1].isNull());
    EXPECT_TRUE(received.rows[1][1].isNull());
    for (size_t r = 0; r < packet.rows.size(); ++r)
        for (size_t c = 0; c < 2; ++c) {
            const Variant& a = received.rows[r][c];
            const Variant& b = packet.rows[r][c];
            EXPECT_EQ(a.type(), b.type()) << r << "," << c;
            EXPECT_TRUE(a.isNull() ? b.isNull() : a.sameValue(b)) << r << "," << c;
        }

    Receiver stopping;
    stopping.stopAt = 3;
    EXPECT_THROW(
        server_->streamRecords(QStringLiteral("DtsPPrueba"), statement, params, {}, stopping),
        EDatabaseError);
    EXPECT_EQ(run(statement, params).rows.size(), 6u);
}

// Everything written on stderr (Qt's warnings, libpq's notices) while `f` runs.
template <typename F> std::string stderrOf(F f) {
    std::fflush(stderr);
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    const int saved = dup(2);
    dup2(file.handle(), 2);
    f();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    file.seek(0);
    return file.readAll().toStdString();
}

TEST_P(AppServerTest, AServerGoneMidwayGivesOneSpanishMessageAndNothingOnTheTerminal) {
    if (server_->driverName() == QLatin1String("SQLITE"))
        GTEST_SKIP() << "SQLite no tiene servidor que se detenga";
    // The session is ended from another one, on PostgreSQL itself (also under ODBC).
    NM_CON_POSTGRES(pg);
    // A few statements prepared on the session, as a run leaves them.
    for (const char* table : {"gn_empre", "nm_contr", "nm_cesan"})
        run(QStringLiteral("select count(*) from %1 where cod_empr = :E").arg(table),
            {{QStringLiteral("E"), ftSmallint, Variant(1)}});
    const int pid = run(QStringLiteral("select pg_backend_pid()")).rows.at(0).at(0).toInt();
    SqlAppServer other(pg.parametros());
    other.getRecords(QString(), QStringLiteral("select pg_terminate_backend(:P)"),
                     {{QStringLiteral("P"), ftInteger, Variant(pid)}}, {});
    QString message;
    const std::string printed = stderrOf([&] {
        try {
            run(QStringLiteral("select count(*) from gn_empre"));
        } catch (const EDatabaseError& e) {
            message = e.message();
        }
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(message.section(u'\n', 0, 0).toStdString(),
              QStringLiteral("Se perdió la conexión con el servidor de base de datos (%1): "
                             "el servidor no responde o se detuvo; verifique que esté en marcha y "
                             "vuelva a ejecutar")
                  .arg(params_.server.isEmpty()
                           ? params_.alias
                           : params_.alias + QStringLiteral(" en ") + params_.server)
                  .toStdString());
    EXPECT_TRUE(message.section(u'\n', 1).startsWith(QStringLiteral("Detalle del motor: ")))
        << message.toStdString();
    EXPECT_EQ(run(QStringLiteral("select count(*) as n from gn_empre")).rows.at(0).at(0).toInt(),
              1);
}

TEST_P(AppServerTest, SeveralStatementsInOneAreRefusedBeforeReachingTheDatabase) {
    for (const char* statement :
         {"select 1 as n; select 2 as n", "select cod_empr from gn_empre where (cod_empr > 0); "
                                          "delete from gn_empre where (1=1)"}) {
        SCOPED_TRACE(statement);
        QString message;
        try {
            run(QString::fromUtf8(statement));
        } catch (const EDatabaseError& e) {
            message = e.message();
        }
        EXPECT_EQ(message.toStdString(), "La consulta de DtsPPrueba contiene más de una sentencia "
                                         "(separadas por \";\"); solo se admite una");
    }
    EXPECT_EQ(run(QStringLiteral("select count(*) as n from gn_empre;")).rows.at(0).at(0).toInt(),
              1);
}

INSTANTIATE_TEST_SUITE_P(Databases, AppServerTest, ::testing::Values("SQLITE", "PSQL", "ODBC"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace nm::test
