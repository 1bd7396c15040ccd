// Every statement of the module's query catalogue, read from the data module itself, runs on the
// schema, on every database, and returns each declared field; a complete settlement (kNormal)
// finds its rows.

#include "AppServerFixture.h"
#include "data/DNmDulmo.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"

namespace nm::test {
namespace {

struct CatalogueQuery {
    const char* provider;
    // Null for the module's catalogue statements: those, with their declared fields and
    // parameters, are read from the data module itself (fromModule). Only the statements the
    // module builds while it runs are written here.
    const char* statement;
    std::vector<BoundParam> params;
    std::vector<ColumnDesc> fields;
    size_t minRows;
    QString text = {}; // the statement as it is sent
};

BoundParam p(const char* name, Variant value, FieldType type = ftUnknown) {
    return {QString::fromLatin1(name), type, std::move(value)};
}

std::vector<CatalogueQuery> catalogue() {
    const DemoContract& c = DemoData::kNormal;
    const Variant empl(c.codEmpl);
    const Variant cont(QString::fromLatin1(c.nroCont));
    const Variant pay = Variant::fromDate(EncodeDate(2019, 6, 30));
    const Variant jan = Variant::fromDate(EncodeDate(2019, 1, 1));
    std::vector<ColumnDesc> severance;
    for (const char* n :
         {"cod_empr", "rmt_cesa", "cod_empl", "nro_cont", "sec_empl", "per_liqu", "nro_reso",
          "fec_reso", "fec_desd", "fec_hast", "dia_trab", "dia_notr", "fec_cesa", "fec_inte",
          "sue_basi", "sal_vari", "bas_liqu", "val_cesa", "val_inte", "por_inte", "val_pces",
          "val_pint", "val_cuot", "val_tota", "val_paga", "val_sces", "val_sint", "val_sald",
          "tip_cesa", "tip_regi", "nro_auto", "fec_auto", "cod_mces", "cod_enti", "cod_sucu",
          "num_cheq", "act_usua", "act_hora", "act_esta", "cod_terc"}) {
        const QString name = QString::fromLatin1(n);
        FieldType t = ftString;
        if (name.startsWith(QLatin1String("fec_")) || name == QLatin1String("act_hora"))
            t = ftDate;
        else if (name.startsWith(QLatin1String("val_")) || name.startsWith(QLatin1String("dia_")) ||
                 name == QLatin1String("sue_basi") || name == QLatin1String("sal_vari") ||
                 name == QLatin1String("bas_liqu") || name == QLatin1String("por_inte") ||
                 name == QLatin1String("cod_empl") || name == QLatin1String("cod_terc"))
            t = ftFloat;
        else if (name == QLatin1String("rmt_cesa"))
            t = ftInteger;
        else if ((name.startsWith(QLatin1String("cod_")) && name != QLatin1String("cod_mces")) ||
                 name == QLatin1String("sec_empl") || name == QLatin1String("per_liqu"))
            t = ftSmallint;
        severance.push_back({name, t, 0});
    }

    return {
        {"DtsPEmpleado", nullptr, {}, {}, 150},
        {"DtsPBiCargo",
         nullptr,
         {p("CODEMPR", Variant(1), ftSmallint), p("CODCARG", Variant("610"), ftString)},
         {},
         1},
        {"DtsPNmMdeja",
         nullptr,
         {p("CODEMPR", Variant(1)), p("CODMDEJ", Variant("01"), ftString)},
         {},
         1},
        {"DtsPEmpresa", nullptr, {p("CODEMPR", Variant(1))}, {}, 1},
        {"DtsPNmParco", nullptr, {p("CODEMPR", Variant(1))}, {}, 1},
        {"DtsPRegLiqu",
         "select *\nfrom nm_cesan\nwhere cod_empr = :codempr\n  and cod_empl = :codempl\n  and "
         "nro_cont = :nrocont\n  and fec_cesa = :feccesa\n  and tip_cesa = 'D'\norder by rmt_cesa",
         {p("codempr", Variant(1), ftSmallint), p("codempl", empl, ftFloat),
          p("nrocont", cont, ftString), p("feccesa", pay, ftDateTime)},
         severance,
         1},
        {"DtsPSumCesan",
         nullptr,
         {p("CODEMPR1", Variant::fromSmallInt(1)), p("FECHAST", pay), p("CODEMPL1", empl),
          p("NROCONT1", cont), p("RMTCESA1", Variant(2)), p("CODEMPR2", Variant::fromSmallInt(1)),
          p("FECINIC", jan), p("FECFINA", pay), p("CODEMPL2", empl), p("NROCONT2", cont),
          p("RMTCESA2", Variant(2)), p("CODEMPR3", Variant::fromSmallInt(1)), p("FECINIC1", jan),
          p("FECFINA1", pay), p("CODEMPL3", empl), p("NROCONT3", cont), p("RMTCESA3", Variant(2))},
         {},
         2},
        {"DtsPDLCesan",
         nullptr,
         {p("pcodempr", Variant(1), ftSmallint), p("pcodempl", empl, ftFloat),
          p("pnrocont", cont, ftString), p("pfecini", pay, ftDateTime),
          p("pfecfin", pay, ftDateTime)},
         {},
         1},
        {"DtsPFecReti",
         nullptr,
         {p("pCodEmpr", Variant(1)), p("pCodEmpl", Variant(DemoData::kSimulation.codEmpl)),
          p("pNroCont", Variant(QString::fromLatin1(DemoData::kSimulation.nroCont)))},
         {},
         1},
        {"DtsPBasePrim",
         nullptr,
         {p("CODEMPR", Variant(1), ftSmallint), p("CODEMPL", empl, ftFloat),
          p("NROCONT", cont, ftString), p("FECPAGO", pay, ftDateTime)},
         {},
         1},
        {"DtsPBaseVaca",
         nullptr,
         {p("CODEMPR", Variant(1), ftSmallint), p("CODEMPL", empl, ftFloat),
          p("NROCONT", cont, ftString), p("FECPAGO", pay, ftDateTime)},
         {},
         1},
        {"DtsPLPrima",
         nullptr,
         {p("pcodmepr", Variant(1)), p("pcodempl", empl), p("pnrocont", cont), p("pfecIni", pay)},
         {},
         1},
        {"DtsPLVacac",
         nullptr,
         {p("pcodempr", Variant(1)), p("pcodempl", empl), p("pnrocont", cont), p("pfecini", pay)},
         {},
         1},
        {"DtsPGnNivel1",
         nullptr,
         {p("cod_empr", Variant(1)), p("cod_arbo", Variant(1)), p("cod_nive", Variant(6))},
         {},
         1},
        {"DtsPCuenBan",
         nullptr,
         {p("pcodempr", Variant(1)), p("pcodempl", empl), p("pnrocont", cont)},
         {},
         1},
        {"",
         "SELECT FEC_DESD, FEC_HAST FROM NM_PERIO  WHERE COD_EMPR = 1  AND COD_PARE = 1  AND "
         "FEC_DESD <= :FECDESD  AND FEC_HAST >= :FECHAST",
         {p("FECDESD", pay, ftDate), p("FECHAST", pay, ftDate)},
         {},
         1},
        {"",
         "select max(rmt_cesa) as maximo from nm_cesan where cod_empr = :codempr  and cod_empl "
         "= :codempl  and nro_cont = :nrocont",
         {p("codempr", Variant(1)), p("codempl", empl), p("nrocont", cont)},
         {},
         1},
    };
}

// The module's own statements: each entry without a statement takes the one its data module
// declares for the provider, with the declared fields; the test only gives the parameters'
// values, which must be the module's parameters, in its order.
std::vector<CatalogueQuery> fromModule() {
    std::vector<CatalogueQuery> list = catalogue();
    TDtmNmDulmo dm;
    const TClientDataSet* const queries[] = {
        dm.QryEmpleado, dm.QryBiCargo, dm.QryNmMdeja,  dm.QryGnEmpre,
        dm.QryEmpresa,  dm.QryNmParco, dm.QryRegLiqu,  dm.QrySumCesan,
        dm.QryDLCesan,  dm.QryFecReti, dm.QryBasePrim, dm.QryBaseVaca,
        dm.QryLPrima,   dm.QryLVacac,  dm.QryGnNivel1, dm.QryCuenBan};
    for (CatalogueQuery& q : list) {
        if (q.statement != nullptr) {
            q.text = QString::fromLatin1(q.statement);
            continue;
        }
        const TClientDataSet* found = nullptr;
        for (const TClientDataSet* ds : queries)
            if (ds->ProviderName() == QLatin1String(q.provider))
                found = ds;
        if (found == nullptr) {
            ADD_FAILURE() << "the module has no query for " << q.provider;
            continue;
        }
        q.text = found->CommandText();
        // The employee list: the module appends the company and the query by example's condition.
        if (found == dm.QryEmpleado)
            q.text += QStringLiteral("\n AND a.cod_empr = 1\n AND a.cod_empl > 0 ");
        for (int i = 0; i < found->FieldCount(); ++i) {
            const TField& field = found->Fields()[i];
            if (!field.Calculated())
                q.fields.push_back({field.FieldName(), field.DataType(), field.Size()});
        }
        QStringList declared, given;
        for (int i = 0; i < found->Params().Count(); ++i)
            declared << found->Params()[i].Name();
        for (BoundParam& b : q.params) {
            given << b.name;
            for (int i = 0; i < found->Params().Count(); ++i)
                if (found->Params()[i].Name() == b.name && b.dataType == ftUnknown)
                    b.dataType = found->Params()[i].DataType();
        }
        EXPECT_EQ(declared, given) << q.provider;
    }
    return list;
}

TEST_P(AppServerTest, EveryCatalogueStatementRunsAndReturnsItsFields) {
    for (const CatalogueQuery& q : fromModule()) {
        SCOPED_TRACE(q.provider[0] ? q.provider : q.statement);
        const DataPacket packet =
            server_->getRecords(QString::fromLatin1(q.provider), q.text, q.params, q.fields);
        EXPECT_GE(packet.rows.size(), q.minRows);
        for (const ColumnDesc& want : q.fields) {
            const auto it = std::find_if(
                packet.columns.begin(), packet.columns.end(), [&](const ColumnDesc& c) {
                    return c.name.compare(want.name, Qt::CaseInsensitive) == 0;
                });
            EXPECT_NE(it, packet.columns.end()) << want.name.toStdString();
        }
    }
}

TEST_P(AppServerTest, LookupsOfTheCompleteSettlementGiveItsFigures) {
    const auto all = fromModule();
    auto find = [&](const char* provider) {
        for (const CatalogueQuery& q : all)
            if (qstrcmp(q.provider, provider) == 0)
                return server_->getRecords(QString(), q.text, q.params, q.fields);
        return DataPacket{};
    };
    const DataPacket period =
        server_->getRecords(QString(), all[all.size() - 2].text, all[all.size() - 2].params, {});
    ASSERT_EQ(period.rows.size(), 1u);
    EXPECT_EQ(period.rows[0][0].toDate(), EncodeDate(2019, 6, 1));
    EXPECT_EQ(period.rows[0][1].toDate(), EncodeDate(2019, 6, 30));
    const DataPacket maximum =
        server_->getRecords(QString(), all.back().text, all.back().params, {});
    EXPECT_EQ(maximum.rows.at(0).at(0).toInt(), 2);
    const DataPacket sums = find("DtsPSumCesan");
    ASSERT_EQ(sums.rows.size(), 2u); // 2018 transferred ('T') and 2019 accrued ('C')
    const DataPacket book = find("DtsPDLCesan");
    ASSERT_EQ(book.rows.size(), 1u);
    EXPECT_EQ(book.rows[0][8].toDouble(), 1250000.0); // 2,500,000 x 180 / 360
    EXPECT_EQ(book.rows[0][7].toDouble(), 75000.0);   // 1,250,000 x 180 x 12% / 360
    EXPECT_EQ(find("DtsPBaseVaca").rows.at(0).at(0).toDouble(), 2500000.0);
    EXPECT_EQ(find("DtsPFecReti").rows.at(0).at(0).toDate(), EncodeDate(2019, 12, 31));
    EXPECT_EQ(find("DtsPGnNivel1").rows.at(0).at(2).toString().trimmed(),
              QStringLiteral("TALENTO HUMANO"));
    const DataPacket employees = find("DtsPEmpleado");
    for (const auto& row : employees.rows)
        EXPECT_GT(row[1].toDouble(), 0);
}

} // namespace
} // namespace nm::test

namespace nm::test {
namespace {

// Two packets are the same: the same columns (names, types, sizes) and the same values of the
// same kinds.
void expectSamePackets(const DataPacket& a, const DataPacket& b) {
    ASSERT_EQ(a.columns.size(), b.columns.size());
    for (size_t c = 0; c < a.columns.size(); ++c) {
        EXPECT_EQ(a.columns[c].name, b.columns[c].name);
        EXPECT_EQ(a.columns[c].type, b.columns[c].type) << a.columns[c].name.toStdString();
        EXPECT_EQ(a.columns[c].size, b.columns[c].size) << a.columns[c].name.toStdString();
    }
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (size_t r = 0; r < a.rows.size(); ++r)
        for (size_t c = 0; c < a.columns.size(); ++c) {
            const Variant& x = a.rows[r][c];
            const Variant& y = b.rows[r][c];
            EXPECT_EQ(x.type(), y.type()) << r << "," << c;
            EXPECT_TRUE(x.isNull() ? y.isNull() : x.sameValue(y)) << r << "," << c;
        }
}

// The per-contract lookups of the catalogue, over every contract of the company and three pay
// dates: a batch gives exactly the packets of the requests one by one, in one round trip on
// PostgreSQL. Parameters named after the contract take each contract's values; the dates, each
// pay date.
TEST_P(AppServerTest, ABatchOfCatalogueLookupsGivesThePacketsOfTheRequestsOneByOne) {
    const DataPacket contracts =
        run(QStringLiteral("select cod_empl, nro_cont from nm_contr where cod_empr = 1 "
                           "order by cod_empl, nro_cont"));
    ASSERT_GT(contracts.rows.size(), 20u);
    const TDateTime payDates[] = {EncodeDate(2019, 3, 31), EncodeDate(2019, 6, 30),
                                  EncodeDate(2019, 12, 31)};
    const char* const perContract[] = {"DtsPLPrima",  "DtsPLVacac",  "DtsPBasePrim", "DtsPBaseVaca",
                                       "DtsPCuenBan", "DtsPDLCesan", "DtsPSumCesan", "DtsPGnNivel1",
                                       "DtsPRegLiqu", "DtsPFecReti"};
    size_t compared = 0;
    std::vector<RecordsBatch> all;
    std::vector<std::vector<DataPacket>> each;
    for (const CatalogueQuery& q : fromModule()) {
        if (std::none_of(std::begin(perContract), std::end(perContract),
                         [&](const char* p) { return qstrcmp(p, q.provider) == 0; }))
            continue;
        SCOPED_TRACE(q.provider);
        std::vector<std::vector<BoundParam>> sets;
        for (const auto& row : contracts.rows)
            for (const TDateTime pay : payDates) {
                std::vector<BoundParam> params = q.params;
                for (BoundParam& b : params) {
                    const QString n = b.name.toLower();
                    if (n.contains(QLatin1String("codempl")))
                        b.value = row[0];
                    else if (n.contains(QLatin1String("nrocont")))
                        b.value = row[1];
                    else if (n.startsWith(QLatin1String("fec")) ||
                             n.startsWith(QLatin1String("pfec")))
                        b.value = Variant::fromDate(pay);
                }
                sets.push_back(std::move(params));
            }
        const QString provider = QString::fromLatin1(q.provider);
        const long long before = server_->roundTrips();
        const std::vector<DataPacket> batch =
            server_->getRecordsMany(provider, q.text, sets, q.fields);
        const long long trips = server_->roundTrips() - before;
        ASSERT_EQ(batch.size(), sets.size());
        const long long expectedTrips = server_->driverName() == QLatin1String("POSTGRES")
                                            ? 1
                                            : static_cast<long long>(sets.size());
        EXPECT_EQ(trips, expectedTrips);
        size_t rows = 0;
        for (size_t k = 0; k < sets.size(); ++k) {
            SCOPED_TRACE(k);
            expectSamePackets(batch[k], server_->getRecords(provider, q.text, sets[k], q.fields));
            rows += batch[k].rows.size();
            ++compared;
        }
        EXPECT_GT(rows, 0u);
        all.push_back({provider, q.text, sets, q.fields});
        each.push_back(batch);
    }
    EXPECT_EQ(compared, std::size(perContract) * contracts.rows.size() * std::size(payDates));

    // Every statement's batch at once: the same packets, in one round trip on PostgreSQL.
    {
        const long long before = server_->roundTrips();
        const std::vector<std::vector<DataPacket>> together = server_->getRecordsBatches(all);
        const long long trips = server_->roundTrips() - before;
        EXPECT_EQ(trips, server_->driverName() == QLatin1String("POSTGRES")
                             ? 1
                             : static_cast<long long>(compared));
        ASSERT_EQ(together.size(), all.size());
        for (size_t b = 0; b < all.size(); ++b) {
            SCOPED_TRACE(all[b].provider.toStdString());
            ASSERT_EQ(together[b].size(), each[b].size());
            for (size_t k = 0; k < each[b].size(); ++k)
                expectSamePackets(together[b][k], each[b][k]);
        }
    }

    // A statement the database refuses gives the batch the request's own failure.
    const QString bad = QStringLiteral("select cod_empl from nm_contr where cod_empl = :E and "
                                       "no_existe = 1");
    const std::vector<std::vector<BoundParam>> two(
        2, {{QStringLiteral("E"), ftFloat, contracts.rows[0][0]}});
    QString one, many;
    try {
        run(bad, two[0]);
    } catch (const EDatabaseError& e) {
        one = e.message();
    }
    try {
        server_->getRecordsMany(QStringLiteral("DtsPPrueba"), bad, two, {});
    } catch (const EDatabaseError& e) {
        many = e.message();
    }
    EXPECT_FALSE(one.isEmpty());
    EXPECT_EQ(many.section(u'\n', 0, 0).toStdString(), one.section(u'\n', 0, 0).toStdString());
    // Among other statements, new and known, the same failure; the session goes on, and so do
    // the statements the failed call brought.
    const QString fresh = QStringLiteral("select cod_empl from nm_contr where cod_empl = :E and "
                                         "cod_empr = 1");
    const std::vector<RecordsBatch> mixed{{QStringLiteral("DtsPNuevo"), fresh, two, {}},
                                          all.front(),
                                          {QStringLiteral("DtsPPrueba"), bad, two, {}},
                                          {QStringLiteral("DtsPNuevo"), fresh, two, {}}};
    QString inMixed;
    try {
        server_->getRecordsBatches(mixed);
    } catch (const EDatabaseError& e) {
        inMixed = e.message();
    }
    EXPECT_EQ(inMixed.section(u'\n', 0, 0).toStdString(), one.section(u'\n', 0, 0).toStdString());
    const std::vector<std::vector<DataPacket>> after =
        server_->getRecordsBatches({mixed[0], mixed[1], mixed[0]});
    ASSERT_EQ(after.size(), 3u);
    ASSERT_EQ(after[0].size(), 2u);
    EXPECT_EQ(after[0][0].rows.size(), 1u);
    expectSamePackets(after[2][1], after[0][1]);
    for (size_t k = 0; k < each.front().size(); ++k)
        expectSamePackets(after[1][k], each.front()[k]);
    EXPECT_EQ(run(QStringLiteral("select count(*) as n from gn_empre")).rows.at(0).at(0).toInt(),
              1);
}

// Consultar for every contract at once gives each contract's days and messages, the malformed
// calls refused as one by one.
TEST_P(AppServerTest, ConsultarManyGivesTheResultsOfEachCall) {
    const DataPacket contracts =
        run(QStringLiteral("select cod_empl, nro_cont, fec_ingr from nm_contr where cod_empr = 1 "
                           "order by cod_empl, nro_cont"));
    std::vector<std::vector<Variant>> argSets;
    for (const auto& row : contracts.rows)
        argSets.push_back(
            {Variant::fromArray({Variant(1), Variant(false), Variant(QString()), row[0], row[1],
                                 row[2], Variant::fromDate(EncodeDate(2019, 12, 31)), Variant(1)}),
             Variant()});
    argSets.push_back({Variant(1), Variant()}); // not an array
    std::vector<std::vector<Variant>> single = argSets;
    std::vector<Variant> expected;
    for (auto& args : single)
        expected.push_back(server_->invoke(QStringLiteral("Consultar"), args));
    const long long before = server_->roundTrips();
    const std::vector<Variant> results = server_->invokeMany(QStringLiteral("Consultar"), argSets);
    if (server_->driverName() == QLatin1String("POSTGRES")) {
        EXPECT_EQ(server_->roundTrips() - before, 1);
    }
    ASSERT_EQ(results.size(), expected.size());
    int withDays = 0;
    for (size_t k = 0; k < results.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(results[k].toBool(), expected[k].toBool());
        ASSERT_TRUE(argSets[k][1].isArray());
        EXPECT_EQ(argSets[k][1].at(0).toString(), single[k][1].at(0).toString());
        EXPECT_TRUE(argSets[k][1].at(2).isNull()
                        ? single[k][1].at(2).isNull()
                        : argSets[k][1].at(2).sameValue(single[k][1].at(2)));
        if (results[k].toBool() && argSets[k][1].at(2).toInt() > 0)
            ++withDays;
    }
    EXPECT_GT(withDays, 0);
    EXPECT_FALSE(results.back().toBool());
}

} // namespace
} // namespace nm::test
