// The data module's datasets: providers, statements, parameters, filters and fields, as the
// application server and the report expect them.

#include "data/DNmDulmo.h"

#include "platform/db/TClientDataSet.h"

#include <initializer_list>

namespace nm {

namespace {

// Bits rather than consecutive numbers, so that one field can carry several marks in
// Campo::marcas. A mark of 4 answers only to kCalculado: 4 & 1 and 4 & 2 are both zero. A further
// mark must take the next free power of two, 8.
enum : unsigned { kMoneda = 1u, kRequerido = 2u, kCalculado = 4u };

// One field of a dataset, written as a brace list in the tables below. The members are filled by
// position, so their order is part of every table: to give a mark without a label, the label's
// place must still be held by nullptr, as in {"sue_basi", ftFloat, 0, nullptr, kMoneda}.
struct Campo {
    const char* nombre;
    FieldType tipo;
    // Width in characters for the text types; the numeric, date and blob fields leave it at 0, and
    // definir hands that 0 on as it is.
    int largo = 0;
    // With nullptr, definir sets no label at all, which is not the same as setting an empty one.
    const char* etiqueta = nullptr;
    unsigned marcas = 0;
};

// One statement parameter. Only the name is compulsory, so {"pCodEmpr"} declares one with neither
// type nor direction. The positions are name, type, direction, width: a width therefore needs the
// direction written before it, as in {"pnrocont", ftString, ptUnknown, 12}.
struct Parametro {
    const char* nombre;
    FieldType tipo = ftUnknown;
    ParamType clase = ptUnknown;
    // A width of 0 means not given: definir then leaves the parameter's size alone.
    int largo = 0;
};

// Date fields are date-times, so a value may carry a time of day. Statements below that compare a
// date with "=" match only when the time part agrees as well.
constexpr FieldType kFecha = ftDateTime;

// Sets up one dataset from its tables: provider, parameters, statement, fields, then filter. An
// empty statement or a null filter means that step is skipped, so the same function serves server
// queries, queries whose statement is given later, and the local datasets. It only describes the
// dataset: it neither opens it nor gives a parameter a value.
void definir(TClientDataSet& q, const char* proveedor, const QString& sentencia, const char* filtro,
             std::initializer_list<Parametro> parametros, std::initializer_list<Campo> campos) {
    q.SetProviderName(QString::fromUtf8(proveedor));
    // Declared before the statement so that setting it keeps them.
    for (const Parametro& p : parametros) {
        // The parameter's name must match the ":NAME" mark in the statement. Nothing here compares
        // the two lists, so renaming one side means renaming the other by hand.
        TParam& param = q.Params().CreateParam(p.tipo, QString::fromUtf8(p.nombre), p.clase);
        if (p.largo > 0)
            param.SetSize(p.largo);
    }
    // Skipped for the datasets that get their statement later and for the local ones, which have
    // none.
    if (!sentencia.isEmpty())
        q.SQL().setText(sentencia);
    for (const Campo& c : campos) {
        const QString nombre = QString::fromUtf8(c.nombre);
        // A calculated field is created through its own call because it is no column of the
        // statement: its value has to be worked out on the client side. Marking a real column
        // kCalculado would cut it off from the data the provider sends.
        TField& f = (c.marcas & kCalculado) ? q.AddCalcField(nombre, c.tipo, c.largo)
                                            : q.AddField(nombre, c.tipo, c.largo);
        // The labels hold accented letters, "Código" for example, and are decoded as UTF-8, so
        // this source has to stay saved in that encoding.
        if (c.etiqueta != nullptr)
            f.SetDisplayLabel(QString::fromUtf8(c.etiqueta));
        // Both properties are written for each field, also when the mark is absent: a field
        // without marks is explicitly set to not currency and not required, whatever default it
        // was created with.
        f.SetCurrency((c.marcas & kMoneda) != 0);
        f.SetRequired((c.marcas & kRequerido) != 0);
    }
    if (filtro != nullptr) {
        // The text alone hides nothing; SetFiltered puts it in force. The filter works on the rows
        // the dataset already holds, on top of the statement's own conditions: "cod_empl > 0"
        // hides rows whose code is zero or negative.
        q.SetFilter(QString::fromUtf8(filtro));
        q.SetFiltered(true);
    }
}

// Inner join of employee, contract, prototype group and specific parameters. It gives one row per
// contract, so an employee with two contracts appears twice, and a contract whose group or
// parameter row is missing does not appear. It takes no parameters and restricts neither company
// nor employee by itself. The column ide_arbo carries no table prefix, so it must exist in just
// one of the four tables or the database will reject it as ambiguous.
const char* const kSqlEmpleado =
    "select a.cod_empr, a.cod_empl, a.nom_empl , a.ape_empl, a.tip_docu , b.nro_cont, "
    "b.tip_cont, b.cod_cenp , b.cod_ccos, b.for_pago, b.cod_tnom , b.cod_gpro, c.nom_gpro, "
    "b.rmt_nive , b.sue_basi, b.fec_suel, b.sue_ante, b.reg_cesa , b.fec_ingr, b.tip_sala, "
    "b.fec_venc , b.cod_carg, b.fec_deja, b.cod_mdej , b.cod_arbo, ide_arbo , b.cod_niv1, "
    "b.cod_niv2, b.cod_niv3 , b.cod_niv4, b.cod_niv5, b.cod_niv6 , b.cod_niv7, b.fec_cesa , "
    "d.cod_pare, d.dia_toma, d.num_peri , d.tip_pago, d.dia_peri, b.ind_acti , b.fec_anti, "
    "b.cod_esca , b.con_fij1, b.con_fij2, b.con_fij3 , b.rot_turn,b.SUS_PATR from bi_emple a, "
    "nm_contr b, nm_gprot c, nm_pares d where a.cod_empr = b.cod_empr and a.cod_empl = "
    "b.cod_empl and b.cod_empr = c.cod_empr and b.cod_gpro = c.cod_gpro and c.cod_empr = "
    "d.cod_empr and c.cod_pare = d.cod_pare";

// Three sums of nm_cesan for one contract: the 'T' rows with fec_cesa up to a date, and the 'C'
// rows whose fec_desd falls in either of two ranges, both ends included. The sums are not added
// together: a 'T' sum of 900,000 and a 'C' sum of 300,000 come back as two rows, 300,000 first. A
// branch without matching rows gives no row, because of its group by, and union merges branches
// whose rows are equal in all columns.
const char* const kSqlSumCesan =
    "select cod_empl, nro_cont , sum(val_cesa) AS sum_cesa , sum(val_inte) AS sum_inte , "
    "sum(val_pces) AS sum_pces , sum(val_pint) AS sum_pint from nm_cesan where cod_empr = "
    ":CODEMPR1 and tip_regi = 'T' and fec_cesa <= :FECHAST and cod_empl = :CODEMPL1 and "
    "nro_cont = :NROCONT1 and rmt_cesa <=:RMTCESA1 group by cod_empl,nro_cont union select "
    "cod_empl, nro_cont , sum(val_cesa) AS sum_cesa , sum(val_inte) AS sum_inte , sum(val_pces) "
    "AS sum_pces , sum(val_pint) AS sum_pint from nm_cesan where cod_empr = :CODEMPR2 and "
    "tip_regi = 'C' and fec_desd >= :FECINIC and fec_desd <= :FECFINA and cod_empl = :CODEMPL2 "
    "and nro_cont = :NROCONT2 and rmt_cesa <=:RMTCESA2 group by cod_empl, nro_cont union select "
    "cod_empl, nro_cont , sum(val_cesa) AS sum_cesa , sum(val_inte) AS sum_inte , sum(val_pces) "
    "AS sum_pces , sum(val_pint) AS sum_pint from nm_cesan where cod_empr = :CODEMPR3 and "
    "tip_regi = 'C' and fec_desd >= :FECINIC1 and fec_desd <= :FECFINA1 and cod_empl = "
    ":CODEMPL3 and nro_cont = :NROCONT3 and rmt_cesa <=:RMTCESA3 group by cod_empl, nro_cont "
    // The report prints the first row: every database gives the rows in ascending order of all
    // their columns, empty sums first, as SQLite returns a union.
    "order by cod_empl, nro_cont, sum_cesa nulls first, sum_inte nulls first, sum_pces nulls "
    "first, sum_pint nulls first";

} // namespace

// Creates and describes the datasets that have a provider. A dataset's field table and its
// statement go together: a column added to one has to be added to the other before code can read
// it as a declared field. No dataset is opened here, and binding the parameter values is left to
// the code that opens them.
void TDtmNmDulmo::crearCatalogo() {
    // ---- Employee selection
    QryEmpleado = nuevaConsulta(QStringLiteral("QryEmpleado"));
    // The field table follows the columns of kSqlEmpleado and adds three calculated ones at its
    // end, which the statement does not return. Codes such as cod_empl are ftFloat because
    // identification numbers can outgrow a 32-bit integer; a double holds whole numbers exactly up
    // to 2^53.
    definir(*QryEmpleado, "DtsPEmpleado", QString::fromUtf8(kSqlEmpleado), "cod_empl > 0", {},
            {
                {"cod_empr", ftSmallint, 0, "Código Empresa"},
                {"cod_empl", ftFloat, 0, "Identificación"},
                {"nom_empl", ftString, 40, "Nombres"},
                {"ape_empl", ftString, 40, "Apellidos"},
                {"tip_docu", ftString, 1, "Tipo de Documento"},
                {"nro_cont", ftString, 12, "Nro. Contrato"},
                {"tip_cont", ftString, 1, "Tipo de Contrato"},
                {"cod_cenp", ftSmallint, 0, "Centro de Pago"},
                {"cod_ccos", ftSmallint, 0, "Centro de Costo"},
                {"for_pago", ftString, 1, "Forma de Pago"},
                {"cod_tnom", ftSmallint, 0, "Tipo de Nómina"},
                {"cod_gpro", ftSmallint, 0, "Grupo de Prototipos"},
                {"nom_gpro", ftFixedChar, 40, "Nombre Grupo Prototipos"},
                {"rmt_nive", ftInteger, 0, "Dependencia"},
                {"sue_basi", ftFloat, 0, "Sueldo Básico"},
                {"fec_suel", kFecha, 0, "Fecha Sueldo"},
                {"sue_ante", ftFloat, 0, "Sueldo Anterior"},
                {"reg_cesa", ftString, 1, "Régimen de Cesantías"},
                {"fec_ingr", kFecha, 0, "Fecha Ingreso"},
                {"tip_sala", ftString, 1, "Tipo Salario"},
                {"fec_venc", kFecha, 0, "Fecha Vencimiento"},
                {"cod_carg", ftString, 6, "Cargo"},
                {"fec_deja", kFecha, 0, "Fecha Dejación"},
                {"cod_mdej", ftString, 5, "Motivo Dejación"},
                {"cod_arbo", ftSmallint, 0, "Arbol"},
                {"ide_arbo", ftString, 2, "Identificador Arbol"},
                {"cod_niv1", ftInteger, 0, "Nivel 1"},
                {"cod_niv2", ftInteger, 0, "Nivel 2"},
                {"cod_niv3", ftInteger, 0, "Nivel 3"},
                {"cod_niv4", ftInteger, 0, "Nivel 4"},
                {"cod_niv5", ftInteger, 0, "Nivel 5"},
                {"cod_niv6", ftInteger, 0, "Nivel 6"},
                {"cod_niv7", ftInteger, 0, "Nivel 7"},
                {"fec_cesa", kFecha, 0, "Fecha Cesantias"},
                {"cod_pare", ftSmallint, 0, "Parámetro Específico"},
                {"dia_toma", ftString, 1, "Días Tomados"},
                {"num_peri", ftSmallint, 0, "Número Períodos"},
                {"tip_pago", ftString, 1, "Tipo de pago"},
                {"dia_peri", ftSmallint, 0, "Días Período"},
                {"IND_ACTI", ftString, 1, "Indicador Actividad"},
                {"fec_anti", kFecha, 0, "Fecha Antiguedad"},
                {"cod_esca", ftFixedChar, 5, "Estado Cargo"},
                {"rot_turn", ftFixedChar, 1, "Sabatinos"},
                {"con_fij1", ftFloat, 0, "Concepto Fijo 1"},
                {"con_fij2", ftFloat, 0, "Concepto Fijo 2"},
                {"con_fij3", ftFloat, 0, "Concepto Fijo 3"},
                {"SUS_PATR", ftFixedChar, 1, "Sustitución Patronal"},
                {"DtfNmbEmpleado", ftString, 80, nullptr, kCalculado},
                {"DtfNombCargo", ftString, 40, "Nombre Cargo", kCalculado},
                {"DtfNombMdeja", ftString, 40, nullptr, kCalculado},
            });

    QryBiCargo = nuevaConsulta(QStringLiteral("QryBiCargo"));
    // Finds one post by company and code, giving at most one row if that pair is unique in the
    // table. The name is 40 characters wide, the same as DtfNombCargo in QryEmpleado and CdsLocal;
    // widening one calls for widening the others.
    definir(*QryBiCargo, "DtsPBiCargo",
            QStringLiteral("select cod_empr, cod_carg, nom_carg from bi_cargo where cod_empr = "
                           ":CODEMPR and cod_carg =:CODCARG"),
            "cod_empr > 0", {{"CODEMPR", ftSmallint}, {"CODCARG", ftString}},
            {{"cod_empr", ftSmallint}, {"cod_carg", ftString, 6}, {"nom_carg", ftString, 40}});

    QryNmMdeja = nuevaConsulta(QStringLiteral("QryNmMdeja"));
    // Same shape as QryBiCargo, for the leaving reason, with nom_mdej as wide as DtfNombMdeja. The
    // company parameter is declared without a type here, so code that binds it cannot count on the
    // smallint type QryBiCargo gives its own.
    definir(*QryNmMdeja, "DtsPNmMdeja",
            QStringLiteral("select cod_empr, cod_mdej, nom_mdej from nm_mdeja where cod_empr = "
                           ":CODEMPR and cod_mdej =:CODMDEJ"),
            "cod_empr > 0", {{"CODEMPR", ftUnknown}, {"CODMDEJ", ftString}},
            {{"cod_empr", ftSmallint}, {"cod_mdej", ftString, 5}, {"nom_mdej", ftString, 40}});

    // ---- Company and payroll parameters
    QryGnEmpre = nuevaConsulta(QStringLiteral("QryGnEmpre"));
    // BMP_REPO and PAI_EMPR are the two fields not marked required, so a reader must be ready for
    // a company that has neither. No filter is set: the equality on COD_EMPR already limits the
    // rows.
    definir(*QryGnEmpre, "DtsGnEmpre",
            QStringLiteral("SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM "
                           "GN_EMPRE WHERE (COD_EMPR = :PSM_COD_EMPR)"),
            nullptr, {{"PSM_COD_EMPR", ftSmallint, ptInput}},
            {
                {"COD_EMPR", ftSmallint, 0, nullptr, kRequerido},
                {"INI_EMPR", ftFixedChar, 10, nullptr, kRequerido},
                {"NOM_EMPR", ftFixedChar, 80, nullptr, kRequerido},
                {"BMP_REPO", ftBlob},
                {"NIT_EMPR", ftFloat, 0, nullptr, kRequerido},
                {"PAI_EMPR", ftSmallint},
            });

    QryEmpresa = nuevaConsulta(QStringLiteral("QryEmpresa"));
    // Reads the same table as QryNmParco but only two of its codes, both of which that query
    // returns too. A change to the type or meaning of cod_cesa or cod_intc has to be made in both
    // places.
    definir(*QryEmpresa, "DtsPEmpresa",
            QStringLiteral(
                "select cod_empr, cod_cesa, cod_intc from nm_parco where cod_empr = :CODEMPR"),
            "cod_empr > 0", {{"CODEMPR", ftUnknown}},
            {{"cod_empr", ftSmallint}, {"cod_cesa", ftSmallint}, {"cod_intc", ftSmallint}});

    QryNmParco = nuevaConsulta(QStringLiteral("QryNmParco"));
    // The payroll concept codes of one company, side by side in a single row. They are ftSmallint,
    // so a code above 32,767 would not fit.
    definir(*QryNmParco, "DtsPNmParco",
            QStringLiteral("select cod_empr, cod_cscg, cod_salu, cod_pens, cod_vacd, cod_pri1, "
                           "cod_pri2, cod_vacr, cod_cesd, cod_intc, cod_suel, cod_tran, cod_cesa "
                           "from nm_parco where cod_empr = :CODEMPR"),
            "COD_EMPR > 0", {{"CODEMPR", ftUnknown}},
            {{"COD_EMPR", ftSmallint},
             {"COD_CSCG", ftSmallint},
             {"cod_salu", ftSmallint},
             {"cod_pens", ftSmallint},
             {"cod_vacd", ftSmallint},
             {"cod_pri1", ftSmallint},
             {"cod_pri2", ftSmallint},
             {"cod_vacr", ftSmallint},
             {"cod_cesd", ftSmallint},
             {"cod_intc", ftSmallint},
             {"cod_suel", ftSmallint},
             {"cod_tran", ftSmallint},
             {"cod_cesa", ftSmallint}});

    // ---- Payroll concept lines: statement and parameters come with each run; fields from the
    // statement.
    QryPrenoIngYEgr = nuevaConsulta(QStringLiteral("QryPrenoIngYEgr"));
    // With no field table, the filter is the one fixed demand on the statements given later: each
    // has to return a column named cod_empl.
    definir(*QryPrenoIngYEgr, "DtsPPrenoIngYEgr", QString(), "cod_empl > 0", {}, {});

    // ---- Severance history
    QryRegLiqu = nuevaConsulta(QStringLiteral("QryRegLiqu"));
    // The statement comes later, but the parameters and fields are fixed here, so whatever text is
    // assigned must use the names codempr, codempl, nrocont and feccesa and return the columns
    // listed. The width of nrocont, 12, is that of the nro_cont field it is compared with. Of the
    // amounts, five carry the currency mark; val_cesa, val_inte and the others without it display
    // as plain numbers.
    definir(*QryRegLiqu, "DtsPRegLiqu", QString(), "cod_empr > 0",
            {{"codempr", ftSmallint, ptInput},
             {"codempl", ftFloat, ptInput},
             {"nrocont", ftString, ptInput, 12},
             {"feccesa", ftDateTime, ptInput}},
            {
                {"cod_empr", ftSmallint},
                {"rmt_cesa", ftInteger},
                {"cod_empl", ftFloat},
                {"nro_cont", ftString, 12},
                {"sec_empl", ftSmallint},
                {"per_liqu", ftSmallint},
                {"nro_reso", ftString, 12},
                {"fec_reso", kFecha},
                {"fec_desd", kFecha},
                {"fec_hast", kFecha},
                {"dia_trab", ftFloat},
                {"dia_notr", ftFloat},
                {"fec_cesa", kFecha},
                {"fec_inte", kFecha},
                {"sue_basi", ftFloat, 0, nullptr, kMoneda},
                {"sal_vari", ftFloat, 0, nullptr, kMoneda},
                {"bas_liqu", ftFloat, 0, nullptr, kMoneda},
                {"val_cesa", ftFloat},
                {"val_inte", ftFloat},
                {"por_inte", ftFloat},
                {"val_pces", ftFloat, 0, nullptr, kMoneda},
                {"val_pint", ftFloat, 0, nullptr, kMoneda},
                {"val_cuot", ftFloat},
                {"val_tota", ftFloat},
                {"val_paga", ftFloat},
                {"val_sces", ftFloat},
                {"val_sint", ftFloat},
                {"val_sald", ftFloat},
                {"tip_cesa", ftString, 1},
                {"tip_regi", ftString, 1},
                {"nro_auto", ftString, 10},
                {"fec_auto", kFecha},
                {"cod_mces", ftString, 1},
                {"cod_enti", ftSmallint},
                {"cod_sucu", ftSmallint},
                {"num_cheq", ftString, 12},
                {"act_usua", ftString, 8},
                {"act_hora", kFecha},
                {"act_esta", ftString, 1},
                {"cod_terc", ftFloat},
            });

    QrySumCesan = nuevaConsulta(QStringLiteral("QrySumCesan"));
    // Seventeen parameters, five for the first branch of kSqlSumCesan and six for each of the
    // other two. The numbered names repeat one idea per branch: company, employee, contract and
    // the rmt_cesa limit must be bound three times, and setting only CODEMPR1 leaves the second
    // and third branches without a company. The two date ranges are FECINIC to FECFINA and
    // FECINIC1 to FECFINA1.
    definir(*QrySumCesan, "DtsPSumCesan", QString::fromUtf8(kSqlSumCesan), "cod_empl > 0",
            {{"CODEMPR1"},
             {"FECHAST"},
             {"CODEMPL1"},
             {"NROCONT1"},
             {"RMTCESA1"},
             {"CODEMPR2"},
             {"FECINIC"},
             {"FECFINA"},
             {"CODEMPL2"},
             {"NROCONT2"},
             {"RMTCESA2"},
             {"CODEMPR3"},
             {"FECINIC1"},
             {"FECFINA1"},
             {"CODEMPL3"},
             {"NROCONT3"},
             {"RMTCESA3"}},
            {{"cod_empl", ftFloat},
             {"sum_cesa", ftFloat, 0, nullptr, kMoneda},
             {"sum_inte", ftFloat, 0, nullptr, kMoneda},
             {"sum_pces", ftFloat, 0, nullptr, kMoneda},
             {"sum_pint", ftFloat, 0, nullptr, kMoneda}});

    QryDLCesan = nuevaConsulta(QStringLiteral("QryDLCesan"));
    // The two dates are alternatives and not the ends of a range: with 30 June and 31 December, a
    // row of 30 September is not returned. Rows of the same fec_cesa are ordered by rmt_cesa,
    // which keeps the sequence stable from one run to the next.
    definir(*QryDLCesan, "DtsPDLCesan",
            QStringLiteral("select fec_desd, fec_hast, dia_Trab, dia_notr, sue_basi, sal_vari, "
                           "por_inte, val_inte, val_Cesa from nm_cesan where cod_empr = :pcodempr "
                           "and cod_empl = :pcodempl and nro_cont = :pnrocont and tip_cesa = 'D' "
                           "and (fec_cesa = :pfecini or fec_cesa = :pfecfin) "
                           "order by fec_cesa, rmt_cesa"),
            nullptr,
            {{"pcodempr", ftSmallint},
             {"pcodempl", ftFloat},
             {"pnrocont", ftString, ptUnknown, 12},
             {"pfecini", ftDateTime},
             {"pfecfin", ftDateTime}},
            {{"fec_desd", kFecha},
             {"fec_hast", kFecha},
             {"dia_Trab", ftFloat},
             {"dia_notr", ftFloat},
             {"sue_basi", ftFloat},
             {"sal_vari", ftFloat},
             {"por_inte", ftFloat},
             {"val_inte", ftFloat},
             {"val_Cesa", ftFloat}});

    QryFecReti = nuevaConsulta(QStringLiteral("QryFecReti"));
    // A max without group by gives exactly one row even when no payroll row matches, and fec_acum
    // is then null. Code reading it must test the field for null; testing the dataset for
    // emptiness would never detect the missing date.
    definir(*QryFecReti, "DtsPFecReti",
            QStringLiteral("select max(fec_fina) as fec_acum from nm_preno where cod_empr = "
                           ":pCodEmpr and tip_nomi = 'D' and cod_empl = :pCodEmpl and nro_cont = "
                           ":pNroCont and act_esta = 'T'"),
            nullptr, {{"pCodEmpr"}, {"pCodEmpl"}, {"pNroCont"}}, {{"fec_acum", kFecha}});

    // ---- Service bonus and vacations
    QryBasePrim = nuevaConsulta(QStringLiteral("QryBasePrim"));
    // Matches one exact pay date, where QryLPrima takes all dates from one onwards. A contract may
    // have several 'D' rows on that date, for instance under different concepts, so COD_CONC comes
    // with the base to tell them apart, and RMT_PRIM fixes their order.
    definir(*QryBasePrim, "DtsPBasePrim",
            QStringLiteral("SELECT BAS_LIQU, COD_CONC FROM NM_PRIMA WHERE COD_EMPR = :CODEMPR AND "
                           "COD_EMPL = :CODEMPL AND NRO_CONT = :NROCONT AND FEC_PAGO = :FECPAGO "
                           "AND TIP_LPRI = 'D' ORDER BY RMT_PRIM"),
            nullptr,
            {{"CODEMPR", ftSmallint},
             {"CODEMPL", ftFloat},
             {"NROCONT", ftString},
             {"FECPAGO", ftDateTime}},
            {{"BAS_LIQU", ftFloat}, {"cod_conc", ftSmallint}});

    QryBaseVaca = nuevaConsulta(QStringLiteral("QryBaseVaca"));
    // Grouping is by the sum and not by its parts: 1,000,000 + 200,000 and 1,100,000 + 100,000 are
    // both 1,200,000 and come back as a single row, placed by the lower RMT_VACA of the two. In
    // SQL a null in either column makes the whole sum null, so BASE can be null even when ULT_SUEL
    // has a value.
    definir(*QryBaseVaca, "DtsPBaseVaca",
            // The distinct bases in the order of the book's records; a DISTINCT select could
            // not be ordered by a column it does not return.
            QStringLiteral("SELECT (ULT_SUEL + PRO_VARI) AS BASE FROM NM_VACAC WHERE "
                           "COD_EMPR = :CODEMPR AND COD_EMPL = :CODEMPL AND NRO_CONT = :NROCONT "
                           "AND FEC_PAGO = :FECPAGO GROUP BY (ULT_SUEL + PRO_VARI) "
                           "ORDER BY MIN(RMT_VACA)"),
            nullptr,
            {{"CODEMPR", ftSmallint, ptInput},
             {"CODEMPL", ftFloat, ptInput},
             {"NROCONT", ftString, ptInput},
             {"FECPAGO", ftDateTime, ptInput}},
            {{"BASE", ftFloat}});

    QryLPrima = nuevaConsulta(QStringLiteral("QryLPrima"));
    // The pay date has a lower limit only, so rows paid after the run's own date are returned as
    // well if the book holds them. The company parameter is spelled pcodmepr in both the statement
    // and the table, and code that binds by name has to use that spelling.
    definir(
        *QryLPrima, "DtsPLPrima",
        QStringLiteral("select fec_desd, fec_hast, dia_labo, bas_liqu from nm_prima where "
                       "cod_empr = :pcodmepr and cod_empl = :pcodempl and nro_cont = "
                       ":pnrocont and fec_pago >= :pfecIni and tip_lpri = 'D' "
                       "order by fec_pago, rmt_prim"),
        nullptr, {{"pcodmepr"}, {"pcodempl"}, {"pnrocont"}, {"pfecIni"}},
        {{"fec_desd", kFecha}, {"fec_hast", kFecha}, {"dia_labo", ftFloat}, {"bas_liqu", ftFloat}});

    QryLVacac = nuevaConsulta(QStringLiteral("QryLVacac"));
    // Like QryLPrima, it takes the pay dates from pfecini onwards with no upper limit. The salary
    // and the variable average come in separate columns; their sum is what QryBaseVaca returns as
    // BASE, so a change in how the base is made up touches both queries.
    definir(
        *QryLVacac, "DtsPLVacac",
        QStringLiteral("select fec_cau1, fec_cau2, pro_vari, ult_suel from nm_vacac where "
                       "cod_empr = :pcodempr and cod_empl = :pcodempl and nro_cont = "
                       ":pnrocont and fec_pago >= :pfecini order by fec_pago, rmt_vaca"),
        nullptr, {{"pcodempr"}, {"pcodempl"}, {"pnrocont"}, {"pfecini"}},
        {{"fec_cau1", kFecha}, {"fec_cau2", kFecha}, {"pro_vari", ftFloat}, {"ult_suel", ftFloat}});

    // ---- Report lookups
    QryGnNivel1 = nuevaConsulta(QStringLiteral("QryGnNivel1"));
    // The level is fixed in the text: only num_nive = 1 of the 'BI' tree is searched, so cod_nive
    // must be a level 1 code. A code from another level would find nothing, or a level 1 entry
    // that happens to share the number.
    definir(*QryGnNivel1, "DtsPGnNivel1",
            QStringLiteral("select num_nive, cod_nive, nom_nive from gn_nivel where cod_empr = "
                           ":cod_empr and ide_arbo = 'BI' and num_nive = 1 and cod_arbo = "
                           ":cod_arbo and cod_nive = :cod_nive"),
            nullptr, {{"cod_empr"}, {"cod_arbo"}, {"cod_nive"}}, {{"nom_nive", ftFixedChar, 40}});

    QryCuenBan = nuevaConsulta(QStringLiteral("QryCuenBan"));
    // A contract may have more than one 'BAN' account; the ordering makes the first row the same
    // on each run. The numbers are text, so the order is alphabetical: "10" comes before "9".
    definir(*QryCuenBan, "DtsPCuenBan",
            QStringLiteral("select nro_cuen from nm_cuent where cod_empr = :pcodempr and "
                           "cod_empl = :pcodempl and nro_cont = :pnrocont and tip_enti = 'BAN' "
                           "order by nro_cuen"),
            nullptr, {{"pcodempr"}, {"pcodempl"}, {"pnrocont"}}, {{"nro_cuen", ftFixedChar, 20}});
}

// Creates the two datasets that live only in memory. They have no provider and no statement, so
// their columns come from the tables below alone, and their records are lost unless the program
// saves them elsewhere.
void TDtmNmDulmo::crearLocales() {
    CdsLocal = nuevaConsulta(QStringLiteral("CdsLocal"));
    // Largely the columns of QryEmpleado plus RMT_EMPL, but a separate list: a column added there
    // does not appear here by itself. The three Dtf fields, calculated there, are ordinary stored
    // fields here and keep what is written to them. tip_docu and tip_cont are wider than the
    // one-character codes of the query, 5 and 12, so they can hold longer text.
    definir(*CdsLocal, "", QString(), nullptr, {},
            {
                {"RMT_EMPL", ftFloat},
                {"COD_EMPL", ftFloat},
                {"NRO_CONT", ftString, 12},
                {"NOM_EMPL", ftString, 40},
                {"APE_EMPL", ftString, 40},
                {"tip_docu", ftString, 5},
                {"tip_cont", ftString, 12},
                {"cod_cenp", ftSmallint},
                {"cod_ccos", ftSmallint},
                {"for_pago", ftString, 1},
                {"cod_tnom", ftSmallint},
                {"cod_gpro", ftSmallint},
                {"nom_gpro", ftString, 40},
                {"rmt_nive", ftInteger},
                {"sue_basi", ftFloat},
                {"fec_suel", kFecha},
                {"sue_ante", ftFloat},
                {"reg_cesa", ftString, 1},
                {"fec_ingr", kFecha},
                {"cod_carg", ftString, 6},
                {"fec_deja", kFecha},
                {"cod_mdej", ftString, 5},
                {"cod_arbo", ftSmallint},
                {"cod_niv1", ftInteger},
                {"cod_niv2", ftInteger},
                {"cod_niv3", ftInteger},
                {"cod_niv4", ftInteger},
                {"cod_niv5", ftInteger},
                {"cod_niv6", ftInteger},
                {"cod_niv7", ftInteger},
                {"fec_cesa", kFecha},
                {"cod_pare", ftSmallint},
                {"IND_ACTI", ftString, 1},
                {"fec_anti", kFecha},
                {"cod_esca", ftString, 5},
                {"rot_turn", ftString, 1},
                {"con_fij1", ftFloat},
                {"con_fij2", ftFloat},
                {"con_fij3", ftFloat},
                {"SUS_PATR", ftString, 1},
                {"DtfNmbEmpleado", ftString, 80},
                {"DtfNombCargo", ftString, 40},
                {"DtfNombMdeja", ftString, 40},
                {"fec_venc", kFecha},
            });
    // Records are kept in order of COD_EMPL, whatever order they are added in, so the contracts of
    // one employee lie next to each other. The index says nothing about the order among those
    // contracts. Changing COD_EMPL in a record can move it while a loop is walking the set.
    CdsLocal->SetIndexFieldNames(QStringLiteral("COD_EMPL"));
    // Builds the empty dataset from the fields declared so far and leaves it open for records, so
    // it must come after definir: a field added later would not be part of the structure.
    CdsLocal->CreateDataSet();

    CdsErrores = nuevaConsulta(QStringLiteral("CdsErrores"));
    // A message has room for 100 characters, so longer text has to be shortened by the code that
    // writes it. Unlike CdsLocal, no index is set, so the records are not sorted by employee.
    definir(*CdsErrores, "", QString(), nullptr, {},
            {{"COD_EMPL", ftFloat}, {"MSG_ERRO", ftString, 100}});
    CdsErrores->CreateDataSet();
}

} // namespace nm
