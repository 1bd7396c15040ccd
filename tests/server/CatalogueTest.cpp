// Every statement of the module's query catalogue runs on the schema, on both databases, and
// returns each declared field; a complete settlement (kNormal) finds its rows.

#include "AppServerFixture.h"

namespace nm {
namespace {

// One catalogue entry. An empty provider marks a statement that has no provider name, and an empty
// fields list means there are no declared columns to look for. minRows is a lower bound, so an
// entry may return more rows without failing.
struct CatalogueQuery {
    const char* provider;
    const char* statement;
    std::vector<BoundParam> params;
    std::vector<ColumnDesc> fields;
    size_t minRows;
};

// Shorthand for a declared field. Text of no stated width is the default, so a number or date
// passes its type and a string of known width passes all three arguments.
ColumnDesc f(const char* name, FieldType type = ftString, int size = 0) {
    return {QString::fromLatin1(name), type, size};
}

// Shorthand for a bound parameter. The value comes before the type here, unlike the order inside
// BoundParam, so that the type can be left out; it is then ftUnknown. The entries below use both
// forms, so parameters reach the server with and without a declared type.
BoundParam p(const char* name, Variant value, FieldType type = ftUnknown) {
    return {QString::fromLatin1(name), type, std::move(value)};
}

// Builds the whole list anew on each call. The order matters at its end: the last two entries have
// no provider name, and LookupsOfTheCompleteSettlementGiveItsFigures reaches them by position, the
// period query second to last and the maximum last. New entries must go ahead of those two.
std::vector<CatalogueQuery> catalogue() {
    const DemoContract& c = DemoData::kNormal;
    const Variant empl(c.codEmpl);
    const Variant cont(QString::fromLatin1(c.nroCont));
    // The date kNormal's settlement is looked up by. Some statements compare it for equality with
    // fec_cesa or fec_pago, others use it as a bound, so it has to agree with the date the demo
    // data stores or those entries find no rows.
    const Variant pay = Variant::fromDate(EncodeDate(2019, 6, 30));
    // With pay as the upper end, this bounds fec_desd in the two 'C' branches of DtsPSumCesan,
    // which leaves accruals that start before 2019 to the 'T' branch.
    const Variant jan = Variant::fromDate(EncodeDate(2019, 1, 1));
    // The fields of DtsPEmpleado. Their order and letter case need not follow the select list for
    // the test's lookup, which goes by name and ignores case: IND_ACTI matches b.ind_acti, and
    // rot_turn stands before con_fij1 although the statement selects it after con_fij3.
    std::vector<ColumnDesc> employee = {
        f("cod_empr", ftSmallint),      f("cod_empl", ftFloat),
        f("nom_empl", ftString, 40),    f("ape_empl", ftString, 40),
        f("tip_docu", ftString, 1),     f("nro_cont", ftString, 12),
        f("tip_cont", ftString, 1),     f("cod_cenp", ftSmallint),
        f("cod_ccos", ftSmallint),      f("for_pago", ftString, 1),
        f("cod_tnom", ftSmallint),      f("cod_gpro", ftSmallint),
        f("nom_gpro", ftFixedChar, 40), f("rmt_nive", ftInteger),
        f("sue_basi", ftFloat),         f("fec_suel", ftDate),
        f("sue_ante", ftFloat),         f("reg_cesa", ftString, 1),
        f("fec_ingr", ftDate),          f("tip_sala", ftString, 1),
        f("fec_venc", ftDate),          f("cod_carg", ftString, 6),
        f("fec_deja", ftDate),          f("cod_mdej", ftString, 5),
        f("cod_arbo", ftSmallint),      f("ide_arbo", ftString, 2),
        f("fec_cesa", ftDate),          f("cod_pare", ftSmallint),
        f("dia_toma", ftString, 1),     f("num_peri", ftSmallint),
        f("tip_pago", ftString, 1),     f("dia_peri", ftSmallint),
        f("IND_ACTI", ftString, 1),     f("fec_anti", ftDate),
        f("cod_esca", ftFixedChar, 5),  f("rot_turn", ftFixedChar, 1),
        f("con_fij1", ftFloat),         f("con_fij2", ftFloat),
        f("con_fij3", ftFloat),         f("SUS_PATR", ftFixedChar, 1)};
    // Adds cod_niv1 to cod_niv7, which the statement selects one by one, as integers, unlike the
    // small integers cod_cenp and cod_ccos.
    for (int i = 1; i <= 7; ++i)
        employee.push_back({QStringLiteral("cod_niv%1").arg(i), ftInteger, 0});

    // The fields of DtsPRegLiqu. Its statement is a select *, so the text names no columns and
    // this list alone says which ones must come back.
    std::vector<ColumnDesc> severance;
    for (const char* n :
         {"cod_empr", "rmt_cesa", "cod_empl", "nro_cont", "sec_empl", "per_liqu", "nro_reso",
          "fec_reso", "fec_desd", "fec_hast", "dia_trab", "dia_notr", "fec_cesa", "fec_inte",
          "sue_basi", "sal_vari", "bas_liqu", "val_cesa", "val_inte", "por_inte", "val_pces",
          "val_pint", "val_cuot", "val_tota", "val_paga", "val_sces", "val_sint", "val_sald",
          "tip_cesa", "tip_regi", "nro_auto", "fec_auto", "cod_mces", "cod_enti", "cod_sucu",
          "num_cheq", "act_usua", "act_hora", "act_esta", "cod_terc"}) {
        const QString name = QString::fromLatin1(n);
        // The type follows from the name, and the first branch that matches decides, so the
        // exceptions must stand ahead of the prefix that would catch them. cod_empl and cod_terc
        // become ftFloat because they are tested before the cod_ prefix, which would give
        // ftSmallint. cod_mces is kept out of that prefix and stays a string, as do nro_cont and
        // tip_cesa, which no branch matches.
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
        else if (name.startsWith(QLatin1String("cod_")) && name != QLatin1String("cod_mces"))
            t = ftSmallint;
        else if (name == QLatin1String("sec_empl") || name == QLatin1String("per_liqu"))
            t = ftSmallint;
        // Every field gets size 0, strings included, so this list states no widths.
        severance.push_back({name, t, 0});
    }

    // Each entry gives provider, statement, parameters, fields and minimum row count. The
    // parameters stand in the order their markers appear in the text, and each name must equal its
    // marker without the colon, as with pcodmepr in DtsPLPrima. Where a statement needs one value
    // several times, as DtsPSumCesan does, each use has a numbered parameter of its own and the
    // value is bound again.
    return {
        {"DtsPEmpleado",
         "select a.cod_empr, a.cod_empl, a.nom_empl , a.ape_empl, a.tip_docu , b.nro_cont, "
         "b.tip_cont, b.cod_cenp , b.cod_ccos, b.for_pago, b.cod_tnom , b.cod_gpro, c.nom_gpro, "
         "b.rmt_nive , b.sue_basi, b.fec_suel, b.sue_ante, b.reg_cesa , b.fec_ingr, b.tip_sala, "
         "b.fec_venc , b.cod_carg, b.fec_deja, b.cod_mdej , b.cod_arbo, ide_arbo , b.cod_niv1, "
         "b.cod_niv2, b.cod_niv3 , b.cod_niv4, b.cod_niv5, b.cod_niv6 , b.cod_niv7, b.fec_cesa , "
         "d.cod_pare, d.dia_toma, d.num_peri , d.tip_pago, d.dia_peri, b.ind_acti , b.fec_anti, "
         "b.cod_esca , b.con_fij1, b.con_fij2, b.con_fij3 , b.rot_turn,b.SUS_PATR from bi_emple "
         "a, nm_contr b, nm_gprot c, nm_pares d where a.cod_empr = b.cod_empr and a.cod_empl = "
         "b.cod_empl and b.cod_empr = c.cod_empr and b.cod_gpro = c.cod_gpro and c.cod_empr = "
         "d.cod_empr and c.cod_pare = d.cod_pare\n AND a.cod_empr = 1\n AND a.cod_empl > 0 ",
         {},
         employee,
         150},
        {"DtsPBiCargo",
         "select cod_empr, cod_carg, nom_carg from bi_cargo where cod_empr = :CODEMPR and "
         "cod_carg =:CODCARG",
         {p("CODEMPR", Variant(1), ftSmallint), p("CODCARG", Variant("610"), ftString)},
         {f("cod_empr", ftSmallint), f("cod_carg", ftString, 6), f("nom_carg", ftString, 40)},
         1},
        {"DtsPNmMdeja",
         "select cod_empr, cod_mdej, nom_mdej from nm_mdeja where cod_empr = :CODEMPR and "
         "cod_mdej =:CODMDEJ",
         {p("CODEMPR", Variant(1)), p("CODMDEJ", Variant("01"), ftString)},
         {f("cod_empr", ftSmallint), f("cod_mdej", ftString, 5), f("nom_mdej", ftString, 40)},
         1},
        {"DtsPEmpresa",
         "select cod_empr, cod_cesa, cod_intc from nm_parco where cod_empr = :CODEMPR",
         {p("CODEMPR", Variant(1))},
         {f("cod_empr", ftSmallint), f("cod_cesa", ftSmallint), f("cod_intc", ftSmallint)},
         1},
        {"DtsPNmParco",
         "select cod_empr, cod_cscg, cod_salu, cod_pens, cod_vacd, cod_pri1, cod_pri2, cod_vacr, "
         "cod_cesd, cod_intc, cod_suel, cod_tran, cod_cesa from nm_parco where cod_empr = :CODEMPR",
         {p("CODEMPR", Variant(1))},
         {f("COD_EMPR", ftSmallint), f("COD_CSCG", ftSmallint), f("cod_salu", ftSmallint),
          f("cod_pens", ftSmallint), f("cod_vacd", ftSmallint), f("cod_pri1", ftSmallint),
          f("cod_pri2", ftSmallint), f("cod_vacr", ftSmallint), f("cod_cesd", ftSmallint),
          f("cod_intc", ftSmallint), f("cod_suel", ftSmallint), f("cod_tran", ftSmallint),
          f("cod_cesa", ftSmallint)},
         1},
        {"DtsPRegLiqu",
         "select *\nfrom nm_cesan\nwhere cod_empr = :codempr\n  and cod_empl = :codempl\n  and "
         "nro_cont = :nrocont\n  and fec_cesa = :feccesa\n  and tip_cesa = 'D'\norder by rmt_cesa",
         {p("codempr", Variant(1), ftSmallint), p("codempl", empl, ftFloat),
          p("nrocont", cont, ftString), p("feccesa", pay, ftDateTime)},
         severance,
         1},
        {"DtsPSumCesan",
         "select cod_empl, nro_cont , sum(val_cesa) AS sum_cesa , sum(val_inte) AS sum_inte , "
         "sum(val_pces) AS sum_pces , sum(val_pint) AS sum_pint from nm_cesan where cod_empr = "
         ":CODEMPR1 and tip_regi = 'T' and fec_cesa <= :FECHAST and cod_empl = :CODEMPL1 and "
         "nro_cont = :NROCONT1 and rmt_cesa <=:RMTCESA1 group by cod_empl,nro_cont union select "
         "cod_empl, nro_cont , sum(val_cesa) AS sum_cesa , sum(val_inte) AS sum_inte , "
         "sum(val_pces) AS sum_pces , sum(val_pint) AS sum_pint from nm_cesan where cod_empr = "
         ":CODEMPR2 and tip_regi = 'C' and fec_desd >= :FECINIC and fec_desd <= :FECFINA and "
         "cod_empl = :CODEMPL2 and nro_cont = :NROCONT2 and rmt_cesa <=:RMTCESA2 group by "
         "cod_empl, nro_cont union select cod_empl, nro_cont , sum(val_cesa) AS sum_cesa , "
         "sum(val_inte) AS sum_inte , sum(val_pces) AS sum_pces , sum(val_pint) AS sum_pint from "
         "nm_cesan where cod_empr = :CODEMPR3 and tip_regi = 'C' and fec_desd >= :FECINIC1 and "
         "fec_desd <= :FECFINA1 and cod_empl = :CODEMPL3 and nro_cont = :NROCONT3 and rmt_cesa "
         "<=:RMTCESA3 group by cod_empl, nro_cont order by cod_empl, nro_cont, sum_cesa nulls "
         "first, sum_inte nulls first, sum_pces nulls first, sum_pint nulls first",
         {p("CODEMPR1", Variant::fromSmallInt(1)), p("FECHAST", pay), p("CODEMPL1", empl),
          p("NROCONT1", cont), p("RMTCESA1", Variant(2)), p("CODEMPR2", Variant::fromSmallInt(1)),
          p("FECINIC", jan), p("FECFINA", pay), p("CODEMPL2", empl), p("NROCONT2", cont),
          p("RMTCESA2", Variant(2)), p("CODEMPR3", Variant::fromSmallInt(1)), p("FECINIC1", jan),
          p("FECFINA1", pay), p("CODEMPL3", empl), p("NROCONT3", cont), p("RMTCESA3", Variant(2))},
         {f("cod_empl", ftFloat), f("sum_cesa", ftFloat), f("sum_inte", ftFloat),
          f("sum_pces", ftFloat), f("sum_pint", ftFloat)},
         2},
        {"DtsPDLCesan",
         "select fec_desd, fec_hast, dia_Trab, dia_notr, sue_basi, sal_vari, por_inte, val_inte, "
         "val_Cesa from nm_cesan where cod_empr = :pcodempr and cod_empl = :pcodempl and nro_cont "
         "= :pnrocont and tip_cesa = 'D' and (fec_cesa = :pfecini or fec_cesa = :pfecfin) order by "
         "fec_cesa, rmt_cesa",
         {p("pcodempr", Variant(1), ftSmallint), p("pcodempl", empl, ftFloat),
          p("pnrocont", cont, ftString), p("pfecini", pay, ftDateTime),
          p("pfecfin", pay, ftDateTime)},
         {f("fec_desd", ftDate), f("fec_hast", ftDate), f("dia_Trab", ftFloat),
          f("dia_notr", ftFloat), f("sue_basi", ftFloat), f("sal_vari", ftFloat),
          f("por_inte", ftFloat), f("val_inte", ftFloat), f("val_Cesa", ftFloat)},
         1},
        {"DtsPFecReti",
         "select max(fec_fina) as fec_acum from nm_preno where cod_empr = :pCodEmpr and tip_nomi "
         "= 'D' and cod_empl = :pCodEmpl and nro_cont = :pNroCont and act_esta = 'T'",
         {p("pCodEmpr", Variant(1)), p("pCodEmpl", Variant(DemoData::kSimulation.codEmpl)),
          p("pNroCont", Variant(QString::fromLatin1(DemoData::kSimulation.nroCont)))},
         {f("fec_acum", ftDate)},
         1},
        {"DtsPBasePrim",
         "SELECT BAS_LIQU, COD_CONC FROM NM_PRIMA WHERE COD_EMPR = :CODEMPR AND COD_EMPL = "
         ":CODEMPL AND NRO_CONT = :NROCONT AND FEC_PAGO = :FECPAGO AND TIP_LPRI = 'D' ORDER BY "
         "RMT_PRIM",
         {p("CODEMPR", Variant(1), ftSmallint), p("CODEMPL", empl, ftFloat),
          p("NROCONT", cont, ftString), p("FECPAGO", pay, ftDateTime)},
         {f("BAS_LIQU", ftFloat), f("cod_conc", ftSmallint)},
         1},
        {"DtsPBaseVaca",
         "SELECT (ULT_SUEL + PRO_VARI) AS BASE FROM NM_VACAC WHERE COD_EMPR = :CODEMPR AND "
         "COD_EMPL = :CODEMPL AND NRO_CONT = :NROCONT AND FEC_PAGO = :FECPAGO GROUP BY (ULT_SUEL "
         "+ PRO_VARI) ORDER BY MIN(RMT_VACA)",
         {p("CODEMPR", Variant(1), ftSmallint), p("CODEMPL", empl, ftFloat),
          p("NROCONT", cont, ftString), p("FECPAGO", pay, ftDateTime)},
         {f("BASE", ftFloat)},
         1},
        {"DtsPLPrima",
         "select fec_desd, fec_hast, dia_labo, bas_liqu from nm_prima where cod_empr = :pcodmepr "
         "and cod_empl = :pcodempl and nro_cont = :pnrocont and fec_pago >= :pfecIni and tip_lpri "
         "= 'D' order by fec_pago, rmt_prim",
         {p("pcodmepr", Variant(1)), p("pcodempl", empl), p("pnrocont", cont), p("pfecIni", pay)},
         {f("fec_desd", ftDate), f("fec_hast", ftDate), f("dia_labo", ftFloat),
          f("bas_liqu", ftFloat)},
         1},
        {"DtsPLVacac",
         "select fec_cau1, fec_cau2, pro_vari, ult_suel from nm_vacac where cod_empr = :pcodempr "
         "and cod_empl = :pcodempl and nro_cont = :pnrocont and fec_pago >= :pfecini order by "
         "fec_pago, rmt_vaca",
         {p("pcodempr", Variant(1)), p("pcodempl", empl), p("pnrocont", cont), p("pfecini", pay)},
         {f("fec_cau1", ftDate), f("fec_cau2", ftDate), f("pro_vari", ftFloat),
          f("ult_suel", ftFloat)},
         1},
        {"DtsPGnNivel1",
         "select num_nive, cod_nive, nom_nive from gn_nivel where cod_empr = :cod_empr and "
         "ide_arbo = 'BI' and num_nive = 1 and cod_arbo = :cod_arbo and cod_nive = :cod_nive",
         {p("cod_empr", Variant(1)), p("cod_arbo", Variant(1)), p("cod_nive", Variant(6))},
         {f("nom_nive", ftFixedChar, 40)},
         1},
        {"DtsPCuenBan",
         "select nro_cuen from nm_cuent where cod_empr = :pcodempr and cod_empl = :pcodempl and "
         "nro_cont = :pnrocont and tip_enti = 'BAN' order by nro_cuen",
         {p("pcodempr", Variant(1)), p("pcodempl", empl), p("pnrocont", cont)},
         {f("nro_cuen", ftFixedChar, 20)},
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

// Sends each entry to the server with its own parameters and fields, then checks the packet that
// comes back. The checks are EXPECTs, so an entry with too few rows or a missing field does not
// keep the later ones from running.
TEST_P(AppServerTest, EveryCatalogueStatementRunsAndReturnsItsFields) {
    for (const CatalogueQuery& q : catalogue()) {
        // A failure is labelled with the provider name or, for the two entries where that is
        // empty, with the statement itself.
        SCOPED_TRACE(q.provider[0] ? q.provider : q.statement);
        const DataPacket packet = server_->getRecords(
            QString::fromLatin1(q.provider), QString::fromLatin1(q.statement), q.params, q.fields);
        // DtsPEmpleado lists the whole company and must give at least 150 rows, DtsPSumCesan needs
        // 2, and the other entries need 1.
        EXPECT_GE(packet.rows.size(), q.minRows);
        // The check goes one way: each declared field must be among the returned columns, while
        // extra columns are accepted, such as the nro_cont that DtsPSumCesan selects but does not
        // declare. The two entries without fields skip this loop.
        for (const ColumnDesc& want : q.fields) {
            const auto it = std::find_if(
                packet.columns.begin(), packet.columns.end(), [&](const ColumnDesc& c) {
                    // Case is ignored because the declared and selected spellings differ, for
                    // example COD_EMPR against cod_empr in DtsPNmParco, and because PostgreSQL
                    // folds unquoted names to lower case.
                    return c.name.compare(want.name, Qt::CaseInsensitive) == 0;
                });
            EXPECT_NE(it, packet.columns.end()) << want.name.toStdString();
        }
    }
}

// Checks values where the test above checks only presence. Cells are read by position in the
// select list, so reordering the columns of a statement moves the indexes used here.
TEST_P(AppServerTest, LookupsOfTheCompleteSettlementGiveItsFigures) {
    const auto all = catalogue();
    // Runs the first entry with the given provider name, passing the server an empty provider
    // along with the statement. A name that is not in the catalogue gives an empty packet, so
    // callers either assert the row count or read with at() before they use a cell.
    auto find = [&](const char* provider) {
        for (const CatalogueQuery& q : all)
            if (qstrcmp(q.provider, provider) == 0)
                return server_->getRecords(QString(), QString::fromLatin1(q.statement), q.params,
                                           q.fields);
        return DataPacket{};
    };
    // Both parameters are 30 June 2019, so a period qualifies only if it starts on or before that
    // day and ends on or after it. That is the month of June, from the 1st to the 30th.
    const DataPacket period =
        server_->getRecords(QString(), QString::fromLatin1(all[all.size() - 2].statement),
                            all[all.size() - 2].params, {});
    // This has to be an ASSERT, because the next lines index the first row directly.
    ASSERT_EQ(period.rows.size(), 1u);
    EXPECT_EQ(period.rows[0][0].toDate(), EncodeDate(2019, 6, 1));
    EXPECT_EQ(period.rows[0][1].toDate(), EncodeDate(2019, 6, 30));
    // The highest rmt_cesa of the contract is 2, the same number DtsPSumCesan is given as its
    // upper limit, so that limit cuts off none of the contract's rows.
    const DataPacket maximum = server_->getRecords(
        QString(), QString::fromLatin1(all.back().statement), all.back().params, {});
    EXPECT_EQ(maximum.rows.at(0).at(0).toInt(), 2);
    // The second and third branches of the union get the same values and so yield the same 'C'
    // row, which union merges into one. With the 'T' row that makes two rows, not three; a union
    // all would break this count.
    const DataPacket sums = find("DtsPSumCesan");
    ASSERT_EQ(sums.rows.size(), 2u); // 2018 transferred ('T') and 2019 accrued ('C')
    // Both dates of the or condition are bound to pay, so it selects just the settlement of that
    // day.
    const DataPacket book = find("DtsPDLCesan");
    ASSERT_EQ(book.rows.size(), 1u);
    // Columns 8 and 7 are val_Cesa and val_inte, the last two of the select list. The interest is
    // worked out on the severance amount, so the second figure depends on the first.
    EXPECT_EQ(book.rows[0][8].toDouble(), 1250000.0); // 2,500,000 x 180 / 360
    EXPECT_EQ(book.rows[0][7].toDouble(), 75000.0);   // 1,250,000 x 180 x 12% / 360
    // BASE is ULT_SUEL + PRO_VARI, and their sum is the same 2,500,000 that the severance figure
    // above starts from.
    EXPECT_EQ(find("DtsPBaseVaca").rows.at(0).at(0).toDouble(), 2500000.0);
    // This lookup uses the kSimulation contract, not kNormal. A max() without group by returns a
    // row even when nothing matches, so the date is what shows that a matching row was found.
    EXPECT_EQ(find("DtsPFecReti").rows.at(0).at(0).toDate(), EncodeDate(2019, 12, 31));
    // Index 2 is nom_nive: rows carry all three selected columns although the entry declares only
    // this one. The field is fixed-width text of 40, so padding blanks are trimmed before the
    // comparison.
    EXPECT_EQ(find("DtsPGnNivel1").rows.at(0).at(2).toString().trimmed(),
              QStringLiteral("TALENTO HUMANO"));
    // Column 1 is cod_empl, which the statement itself restricts to values above zero. The number
    // of employees is checked by the test above, not here.
    const DataPacket employees = find("DtsPEmpleado");
    for (const auto& row : employees.rows)
        EXPECT_GT(row[1].toDouble(), 0);
}

} // namespace
} // namespace nm
