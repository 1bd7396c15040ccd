// The catalogue as the server and the report rely on it, the employee list and its display
// texts and calculated names.

#include "tests/data/PruebaModulo.h"
#include "tests/support/Postgres.h"

#include "demo/DemoData.h"
#include "platform/core/Exception.h"

#include <QTemporaryDir>

namespace nm::prueba {
namespace {

// One expected parameter. The test compares it by position, so its place in the list counts as
// much as its name, data type and kind.
struct ParamEsperado {
    const char* nombre;
    FieldType tipo;
    ParamType clase;
};

// Expected definition of one query, checked without opening it. A null filtro expects Filtered()
// to be false as well as an empty filter text.
struct ConsultaEsperada {
    const char* nombre;
    const char* proveedor;
    const char* filtro; // nullptr: no filter
    std::vector<ParamEsperado> params;
};

// The module is built here without a form, so these checks read only what its constructor set up
// and need no database. Names are compared with their exact case, which differs between queries:
// CODEMPR, codempr and pcodempr are three different expectations.
TEST(Catalogo, ConsultasConProveedorFiltroYParametros) {
    TDtmNmDulmo dm;
    // QrySumCesan is left out of this table because only the names and the order of its parameters
    // are checked, after the loop.
    const std::vector<std::pair<TClientDataSet*, ConsultaEsperada>> casos = {
        {dm.QryEmpleado, {"QryEmpleado", "DtsPEmpleado", "cod_empl > 0", {}}},
        {dm.QryBiCargo,
         {"QryBiCargo",
          "DtsPBiCargo",
          "cod_empr > 0",
          {{"CODEMPR", ftSmallint, ptUnknown}, {"CODCARG", ftString, ptUnknown}}}},
        {dm.QryNmMdeja,
         {"QryNmMdeja",
          "DtsPNmMdeja",
          "cod_empr > 0",
          {{"CODEMPR", ftUnknown, ptUnknown}, {"CODMDEJ", ftString, ptUnknown}}}},
        {dm.QryGnEmpre,
         {"QryGnEmpre", "DtsGnEmpre", nullptr, {{"PSM_COD_EMPR", ftSmallint, ptInput}}}},
        {dm.QryEmpresa,
         {"QryEmpresa", "DtsPEmpresa", "cod_empr > 0", {{"CODEMPR", ftUnknown, ptUnknown}}}},
        {dm.QryNmParco,
         {"QryNmParco", "DtsPNmParco", "COD_EMPR > 0", {{"CODEMPR", ftUnknown, ptUnknown}}}},
        {dm.QryPrenoIngYEgr, {"QryPrenoIngYEgr", "DtsPPrenoIngYEgr", "cod_empl > 0", {}}},
        {dm.QryRegLiqu,
         {"QryRegLiqu",
          "DtsPRegLiqu",
          "cod_empr > 0",
          {{"codempr", ftSmallint, ptInput},
           {"codempl", ftFloat, ptInput},
           {"nrocont", ftString, ptInput},
           {"feccesa", ftDateTime, ptInput}}}},
        {dm.QryDLCesan,
         {"QryDLCesan",
          "DtsPDLCesan",
          nullptr,
          {{"pcodempr", ftSmallint, ptUnknown},
           {"pcodempl", ftFloat, ptUnknown},
           {"pnrocont", ftString, ptUnknown},
           {"pfecini", ftDateTime, ptUnknown},
           {"pfecfin", ftDateTime, ptUnknown}}}},
        {dm.QryFecReti,
         {"QryFecReti",
          "DtsPFecReti",
          nullptr,
          {{"pCodEmpr", ftUnknown, ptUnknown},
           {"pCodEmpl", ftUnknown, ptUnknown},
           {"pNroCont", ftUnknown, ptUnknown}}}},
        {dm.QryBasePrim,
         {"QryBasePrim",
          "DtsPBasePrim",
          nullptr,
          {{"CODEMPR", ftSmallint, ptUnknown},
           {"CODEMPL", ftFloat, ptUnknown},
           {"NROCONT", ftString, ptUnknown},
           {"FECPAGO", ftDateTime, ptUnknown}}}},
        {dm.QryBaseVaca,
         {"QryBaseVaca",
          "DtsPBaseVaca",
          nullptr,
          {{"CODEMPR", ftSmallint, ptInput},
           {"CODEMPL", ftFloat, ptInput},
           {"NROCONT", ftString, ptInput},
           {"FECPAGO", ftDateTime, ptInput}}}},
        {dm.QryLPrima,
         {"QryLPrima",
          "DtsPLPrima",
          nullptr,
          {{"pcodmepr", ftUnknown, ptUnknown},
           {"pcodempl", ftUnknown, ptUnknown},
           {"pnrocont", ftUnknown, ptUnknown},
           {"pfecIni", ftUnknown, ptUnknown}}}},
        {dm.QryLVacac,
         {"QryLVacac",
          "DtsPLVacac",
          nullptr,
          {{"pcodempr", ftUnknown, ptUnknown},
           {"pcodempl", ftUnknown, ptUnknown},
           {"pnrocont", ftUnknown, ptUnknown},
           {"pfecini", ftUnknown, ptUnknown}}}},
        {dm.QryGnNivel1,
         {"QryGnNivel1",
          "DtsPGnNivel1",
          nullptr,
          {{"cod_empr", ftUnknown, ptUnknown},
           {"cod_arbo", ftUnknown, ptUnknown},
           {"cod_nive", ftUnknown, ptUnknown}}}},
        {dm.QryCuenBan,
         {"QryCuenBan",
          "DtsPCuenBan",
          nullptr,
          {{"pcodempr", ftUnknown, ptUnknown},
           {"pcodempl", ftUnknown, ptUnknown},
           {"pnrocont", ftUnknown, ptUnknown}}}},
    };
    for (const auto& [ds, e] : casos) {
        SCOPED_TRACE(e.nombre);
        EXPECT_EQ(ds->Name(), QString::fromUtf8(e.nombre));
        EXPECT_EQ(ds->ProviderName(), QString::fromUtf8(e.proveedor));
        // Definitions are checked while the dataset is closed: a constructor that opened a query
        // would fail here.
        EXPECT_FALSE(ds->Active());
        // The flag and the text are checked apart, because a dataset can hold a filter text that
        // is switched off.
        EXPECT_EQ(ds->Filtered(), e.filtro != nullptr);
        EXPECT_EQ(ds->Filter(), e.filtro ? QString::fromUtf8(e.filtro) : QString());
        // This has to be an ASSERT: the loop below indexes e.params by the dataset's own count and
        // would read past its end if the dataset had more parameters.
        ASSERT_EQ(ds->Params().Count(), static_cast<int>(e.params.size()));
        for (int i = 0; i < ds->Params().Count(); ++i) {
            EXPECT_EQ(ds->Params()[i].Name(), QString::fromUtf8(e.params[i].nombre));
            EXPECT_EQ(ds->Params()[i].DataType(), e.params[i].tipo);
            EXPECT_EQ(ds->Params()[i].GetParamType(), e.params[i].clase);
        }
    }
    // Size is not part of the table, so the two contract-number parameters with a declared length
    // of 12 are checked by name here.
    EXPECT_EQ(dm.QryRegLiqu->ParamByName("nrocont").Size(), 12);
    EXPECT_EQ(dm.QryDLCesan->ParamByName("pnrocont").Size(), 12);
    // The seventeen totals parameters in the order of the statement.
    QStringList suma;
    for (int i = 0; i < dm.QrySumCesan->Params().Count(); ++i)
        suma << dm.QrySumCesan->Params()[i].Name();
    // Comparing one joined string checks count, names and order together. The order matters
    // because OrdenTotal::abrir fills this query's parameters by index, so a swapped pair would
    // put a date or a code into the wrong condition.
    EXPECT_EQ(suma.join(','), "CODEMPR1,FECHAST,CODEMPL1,NROCONT1,RMTCESA1,CODEMPR2,FECINIC,"
                              "FECFINA,CODEMPL2,NROCONT2,RMTCESA2,CODEMPR3,FECINIC1,FECFINA1,"
                              "CODEMPL3,NROCONT3,RMTCESA3");
}

// SQL() and CommandText() are two views of one statement, and the tests change the statement
// through SQL(). Trimming both sides ignores a trailing line break, which a list of lines may add.
TEST(Catalogo, SentenciaYCommandTextIguales) {
    TDtmNmDulmo dm;
    for (TClientDataSet* ds : {dm.QryEmpleado, dm.QryGnEmpre, dm.QrySumCesan, dm.QryCuenBan}) {
        EXPECT_EQ(ds->CommandText().trimmed(), ds->SQL().text().trimmed());
        // Two empty texts would also compare equal, so this keeps the check above from passing on
        // a query without a statement.
        EXPECT_FALSE(ds->CommandText().isEmpty());
    }
    // The "order by nro_cuen" is what makes the first row the lowest account number; OrdenTotal
    // expects 3330002 first although 4440001 is inserted before it.
    EXPECT_EQ(dm.QryCuenBan->CommandText().trimmed(),
              "select nro_cuen from nm_cuent where cod_empr = :pcodempr and cod_empl = :pcodempl "
              "and nro_cont = :pnrocont and tip_enti = 'BAN' order by nro_cuen");
    EXPECT_TRUE(dm.QryEmpleado->CommandText().startsWith(
        "select a.cod_empr, a.cod_empl, a.nom_empl , a.ape_empl, a.tip_docu , b.nro_cont,"));
    // The statement has to end inside its where clause, because pAbrirQuery appends lines such as
    // " AND a.cod_empr = 1" straight after it.
    EXPECT_TRUE(dm.QryEmpleado->CommandText().trimmed().endsWith(
        "and c.cod_empr = d.cod_empr and c.cod_pare = d.cod_pare"));
}

// Checks fields as declared by the module, before a query is opened, so types, lengths and labels
// do not depend on what a database engine reports for a column.
TEST(Catalogo, CamposDeclarados) {
    TDtmNmDulmo dm;
    // In the rows below largo is 0 for numbers, dates and the blob, and the declared length for
    // text. Where no label of its own is expected, etiqueta repeats the field name.
    struct Campo {
        TClientDataSet* ds;
        const char* nombre;
        FieldType tipo;
        int largo;
        const char* etiqueta;
        bool moneda;
    };
    // This is a sample, not the full field list. It includes pairs that are easy to confuse:
    // sue_basi and val_cesa are both ftFloat, yet only the first is a currency field, which
    // changes how its value is displayed.
    const std::vector<Campo> casos = {
        {dm.QryEmpleado, "cod_empl", ftFloat, 0, "Identificación", false},
        {dm.QryEmpleado, "nom_gpro", ftFixedChar, 40, "Nombre Grupo Prototipos", false},
        {dm.QryEmpleado, "rmt_nive", ftInteger, 0, "Dependencia", false},
        {dm.QryEmpleado, "fec_deja", ftDateTime, 0, "Fecha Dejación", false},
        {dm.QryEmpleado, "IND_ACTI", ftString, 1, "Indicador Actividad", false},
        {dm.QryEmpleado, "SUS_PATR", ftFixedChar, 1, "Sustitución Patronal", false},
        {dm.QryEmpleado, "DtfNombCargo", ftString, 40, "Nombre Cargo", false},
        {dm.QryGnEmpre, "BMP_REPO", ftBlob, 0, "BMP_REPO", false},
        {dm.QryRegLiqu, "sue_basi", ftFloat, 0, "sue_basi", true},
        {dm.QryRegLiqu, "val_cesa", ftFloat, 0, "val_cesa", false},
        {dm.QrySumCesan, "sum_pint", ftFloat, 0, "sum_pint", true},
        {dm.QryCuenBan, "nro_cuen", ftFixedChar, 20, "nro_cuen", false},
        {dm.CdsErrores, "MSG_ERRO", ftString, 100, "MSG_ERRO", false},
    };
    for (const Campo& c : casos) {
        SCOPED_TRACE(c.nombre);
        const TField& f = c.ds->FieldByName(c.nombre);
        EXPECT_EQ(f.FieldName(), QString::fromUtf8(c.nombre));
        EXPECT_EQ(f.DataType(), c.tipo);
        EXPECT_EQ(f.Size(), c.largo);
        EXPECT_EQ(f.DisplayLabel(), QString::fromUtf8(c.etiqueta));
        EXPECT_EQ(f.Currency(), c.moneda);
    }
    // The sample above would not notice a field added or dropped, so the total is fixed here.
    EXPECT_EQ(dm.QryEmpleado->FieldCount(), 50);
    EXPECT_TRUE(dm.QryEmpleado->FieldByName("DtfNmbEmpleado").Calculated());
    // FindField answers null for an unknown name, so it can test for absence: the totals query
    // must not expose the contract number.
    EXPECT_EQ(dm.QrySumCesan->FindField("nro_cont"), nullptr);
    EXPECT_EQ(dm.QryGnNivel1->FieldCount(), 1);
}

// The two in-memory datasets are usable as soon as the module exists, with no form and no server,
// so a run can write to them without opening them first.
TEST(Catalogo, LocalesAbiertosYVacios) {
    TDtmNmDulmo dm;
    for (TClientDataSet* ds : {dm.CdsLocal, dm.CdsErrores}) {
        EXPECT_TRUE(ds->Active());
        EXPECT_TRUE(ds->IsEmpty());
        EXPECT_TRUE(ds->IsLocal());
    }
    // The working set is kept in order of employee code, while the error rows have no index.
    EXPECT_EQ(dm.CdsLocal->IndexFieldNames(), "COD_EMPL");
    EXPECT_EQ(dm.CdsErrores->IndexFieldNames(), "");
    QStringList campos;
    for (int i = 0; i < dm.CdsLocal->FieldCount(); ++i)
        campos << dm.CdsLocal->Fields()[i].FieldName();
    // The whole field list is compared as one string, so adding, removing or moving a field of the
    // working set requires a change here too.
    EXPECT_EQ(campos.join(','),
              "RMT_EMPL,COD_EMPL,NRO_CONT,NOM_EMPL,APE_EMPL,tip_docu,tip_cont,cod_cenp,cod_ccos,"
              "for_pago,cod_tnom,cod_gpro,nom_gpro,rmt_nive,sue_basi,fec_suel,sue_ante,reg_cesa,"
              "fec_ingr,cod_carg,fec_deja,cod_mdej,cod_arbo,cod_niv1,cod_niv2,cod_niv3,cod_niv4,"
              "cod_niv5,cod_niv6,cod_niv7,fec_cesa,cod_pare,IND_ACTI,fec_anti,cod_esca,rot_turn,"
              "con_fij1,con_fij2,con_fij3,SUS_PATR,DtfNmbEmpleado,DtfNombCargo,DtfNombMdeja,"
              "fec_venc");
}

// A module built without a form can still be inspected, as the tests above do, but it cannot open
// the employee list.
TEST(Catalogo, SinFormaNoHayServidor) {
    TDtmNmDulmo dm;
    // The global pointer must refer to the module just built, since code that uses DtmNmDulmo
    // reaches the module through it.
    EXPECT_EQ(DtmNmDulmo, &dm);
    EXPECT_FALSE(dm.tieneForma());
    EXPECT_THROW(dm.pAbrirQuery(), Exception);
}

// ---- Employee list

class ListaEmpleados : public PruebaModulo {
protected:
    // Data goes in before crearModulo. Employees 1001 and 1002 have codes with a name in both
    // catalogues, 1003 has codes unknown to company 1, and 1004 has null codes.
    void SetUp() override {
        PruebaModulo::SetUp();
        base->empleado(1001, "1", "ANA MARIA", "ROJAS", "cod_carg='ANA', cod_mdej='RV'");
        base->empleado(1002, "1", "LUIS", "PEREZ", "cod_carg='ANA', cod_mdej='RV'");
        base->empleado(1003, "1", "SOFIA", "GOMEZ", "cod_carg='XX', cod_mdej='ZZ'");
        base->empleado(1004, "1", "PEDRO", "DIAZ", "cod_carg=NULL, cod_mdej=NULL");
        // Codes 0 and -5 are there to be rejected by the "cod_empl > 0" filter of QryEmpleado.
        base->empleado(0, "1", "CERO", "CERO");
        base->empleado(-5, "1", "NEGATIVO", "NEGATIVO");
        base->empresaBase(2);
        // Same code and contract number as in company 1, so a list that forgot the company
        // condition would show one row too many.
        base->empleado(1001, "1", "ANA MARIA", "ROJAS", QString(), 2);
        base->exec("INSERT INTO bi_cargo VALUES (1, 'ANA', 'ANALISTA')");
        // XX exists only in company 2. A name lookup by code alone would wrongly give employee
        // 1003 this job title.
        base->exec("INSERT INTO bi_cargo VALUES (2, 'XX', 'CARGO DE OTRA EMPRESA')");
        base->exec("INSERT INTO nm_mdeja VALUES (1, 'RV', 'RENUNCIA VOLUNTARIA')");
        crearModulo();
    }
};

// On a change of company without a host condition, pAbrirQuery adds a company line and then a
// condition on code -1, which gives an empty list. The form's tag decides whether the company line
// starts with AND (1) or WHERE (0).
TEST_F(ListaEmpleados, CambioDeEmpresaAbreLaListaVacia) {
    for (int tag : {1, 0}) {
        SCOPED_TRACE(tag);
        forma->tag = tag;
        forma->acepta = false;
        dm->QryEmpleado->Close();
        // pAbrirQuery appends to the statement already there, so the text goes back to the base
        // statement before each call; otherwise conditions of the previous pass would pile up.
        dm->QryEmpleado->SQL().setText(dm->Corrida.gStSqlEmpleado);
        try {
            dm->pAbrirQuery();
        } catch (const Exception&) {
            // Without a where clause of its own the base statement does not take " WHERE".
        }
        // The lines are added before the query is opened, so they can be checked even when opening
        // it threw for tag 0.
        const QStringList& lineas = dm->QryEmpleado->SQL().lines();
        // Guards the access to the second-last line below.
        ASSERT_GE(lineas.size(), 3);
        EXPECT_EQ(lineas[lineas.size() - 2], tag ? " AND a.cod_empr = 1" : " WHERE a.cod_empr = 1");
        // No employee of the fixture has code -1 (the negative one is -5), so the result is empty
        // whatever the company holds.
        EXPECT_EQ(lineas.last(), " AND a.cod_empl = -1 ");
        // Only tag 1 gives a statement that opens on this base text, so the row count and the
        // form's total are checked for that case alone.
        if (tag) {
            EXPECT_TRUE(dm->QryEmpleado->Active());
            EXPECT_EQ(dm->QryEmpleado->RecordCount(), 0);
            EXPECT_EQ(forma->totalEmpleados, "0");
        }
        // An empty list must leave acepta as it was set before the call, false.
        EXPECT_FALSE(forma->acepta);
    }
    // No company selected: nothing is added.
    forma->itemIndex = -1;
    forma->tag = 1;
    dm->QryEmpleado->Close();
    dm->QryEmpleado->SQL().setText(dm->Corrida.gStSqlEmpleado);
    dm->pAbrirQuery();
    // Equality with the base text shows that neither the company line nor the code -1 line was
    // added.
    EXPECT_EQ(dm->QryEmpleado->SQL().text(), dm->Corrida.gStSqlEmpleado);
}

// The expected 4 are employees 1001 to 1004 of company 1. Counting company 2's 1001 would give 5,
// and counting codes 0 and -5 would add two more.
TEST_F(ListaEmpleados, ConsultaPorEjemploLlenaLaLista) {
    listarTodos();
    // Codes 0 and -5 never appear, neither in the list nor in its count.
    EXPECT_EQ(dm->QryEmpleado->RecordCount(), 4);
    // The total shown on the form is a text of its own, so it is checked apart from the dataset's
    // count.
    EXPECT_EQ(forma->totalEmpleados, "4");
    EXPECT_TRUE(forma->acepta);
    dm->QryEmpleado->First();
    while (!dm->QryEmpleado->Eof()) {
        EXPECT_GT(dm->QryEmpleado->FieldByName("cod_empl").AsFloat(), 0);
        dm->QryEmpleado->Next();
    }
}

TEST_F(ListaEmpleados, CondicionDelAnfitrionSoloLaPrimeraVez) {
    Application().setCommandLine({"nmhost", "a", "b", "c", "SQLa.cod_empl <= 1002)"});
    // This flag makes the next pAbrirQuery use the argument. The call clears it, so the condition
    // works once.
    dm->Corrida.gBoParamSql = true;
    dm->QryEmpleado->Close();
    dm->QryEmpleado->SQL().setText(dm->Corrida.gStSqlEmpleado);
    dm->pAbrirQuery();
    EXPECT_FALSE(dm->Corrida.gBoParamSql);
    const QStringList& lineas = dm->QryEmpleado->SQL().lines();
    EXPECT_EQ(lineas[lineas.size() - 2], " AND (a.cod_empl <= 1002)");
    // With a host condition the company line comes last and the code -1 line is not added, so the
    // list has rows.
    EXPECT_EQ(lineas.last(), " AND a.cod_empr = 1");
    // 1001 and 1002 of company 1; not company 2's 1001, nor the codes 0 and -5.
    EXPECT_EQ(dm->QryEmpleado->RecordCount(), 2);
    EXPECT_EQ(forma->totalEmpleados, "2");
    EXPECT_TRUE(forma->acepta);

    // Cleared by hand so that the check after the second call shows what that call did, not what
    // the first one left behind.
    forma->acepta = false;
    dm->QryEmpleado->Close();
    dm->QryEmpleado->SQL().setText(dm->Corrida.gStSqlEmpleado);
    dm->pAbrirQuery();
    // The command line is still the same here. Only the cleared flag differs, so the second call
    // gives the empty list of an ordinary company change.
    EXPECT_EQ(dm->QryEmpleado->RecordCount(), 0);
    EXPECT_EQ(forma->totalEmpleados, "0");
    EXPECT_FALSE(forma->acepta);
}

// The full name joins first and last names with two spaces, as in "ANA MARIA  ROJAS". Job title
// and leaving reason are looked up by code within the selected company.
TEST_F(ListaEmpleados, NombresCalculados) {
    listarTodos();
    struct Caso {
        double cod;
        const char* nombre;
        const char* cargo; // nullptr: null
        const char* motivo;
    };
    const Caso casos[] = {
        {1001, "ANA MARIA  ROJAS", "ANALISTA", "RENUNCIA VOLUNTARIA"},
        {1002, "LUIS  PEREZ", "ANALISTA", "RENUNCIA VOLUNTARIA"},
        // Codes that the selected company lacks (XX belongs to company 2) and null codes.
        {1003, "SOFIA  GOMEZ", nullptr, nullptr},
        {1004, "PEDRO  DIAZ", nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cod);
        // Locate moves the current record, and the reads below depend on it. ASSERT stops the test
        // before another employee's values are compared.
        ASSERT_TRUE(dm->QryEmpleado->Locate("cod_empl", Variant(c.cod)));
        EXPECT_EQ(dm->QryEmpleado->FieldByName("DtfNmbEmpleado").AsString(), c.nombre);
        const TField& cargo = dm->QryEmpleado->FieldByName("DtfNombCargo");
        const TField& motivo = dm->QryEmpleado->FieldByName("DtfNombMdeja");
        // A failed lookup must leave the field null, not an empty text; AsString alone would not
        // show the difference.
        EXPECT_EQ(cargo.IsNull(), c.cargo == nullptr);
        EXPECT_EQ(motivo.IsNull(), c.motivo == nullptr);
        if (c.cargo) {
            EXPECT_EQ(cargo.AsString(), c.cargo);
        }
        if (c.motivo) {
            EXPECT_EQ(motivo.AsString(), c.motivo);
        }
    }
}

// Derives straight from PruebaModulo, so the employees of ListaEmpleados are not inserted and
// codes from 2001 belong to this test.
class TextosVisibles : public PruebaModulo {};

// One-letter codes are stored as they are and turned into words only in DisplayText. The test
// covers the employee list and the type of a severance record.
TEST_F(TextosVisibles, CodigosDeUnaLetra) {
    struct Caso {
        const char* tipCont; // SQL literal
        const char* tipDocu;
        const char* textoCont;
        const char* textoDocu;
    };
    // The lookup is case-sensitive: 'F' shows "Fijo" but 'f' shows nothing. Unknown codes, null
    // and an empty string also give an empty text instead of the raw code.
    const Caso casos[] = {
        {"'F'", "'C'", "Fijo", "C.C."}, {"'I'", "'E'", "Indefinido", "C.E."},
        {"'S'", "'N'", "SENA", "NIT"},  {"'f'", "'T'", "", "T.I."},
        {"'X'", "'c'", "", ""},         {"NULL", "NULL", "", ""},
        {"''", "''", "", ""},
    };
    // Incremented before use, so the first case gets employee 2001 and the seventh 2007.
    double cod = 2000;
    for (const Caso& c : casos)
        base->empleado(++cod, "1", "N", "A",
                       QStringLiteral("tip_cont=%1, tip_docu=%2").arg(c.tipCont, c.tipDocu));
    // Four records for the same contract and date that differ only in number and type, so a single
    // opening of QryRegLiqu returns them together.
    base->exec("INSERT INTO nm_cesan (cod_empr, rmt_cesa, cod_empl, nro_cont, fec_cesa, tip_cesa) "
               "VALUES (1, 1, 2001, '1', '2019-06-30', 'D'), (1, 2, 2001, '1', '2019-06-30', 'F'), "
               "(1, 3, 2001, '1', '2019-06-30', 'P'), (1, 4, 2001, '1', '2019-06-30', 'd')");
    crearModulo();
    listarTodos();
    // Back to the start, so the second loop pairs each case with the employee that the first loop
    // created for it.
    cod = 2000;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipCont);
        ASSERT_TRUE(dm->QryEmpleado->Locate("cod_empl", Variant(++cod)));
        EXPECT_EQ(dm->QryEmpleado->FieldByName("tip_cont").DisplayText(), c.textoCont);
        EXPECT_EQ(dm->QryEmpleado->FieldByName("tip_docu").DisplayText(), c.textoDocu);
    }
    // The stored code stays what it is.
    ASSERT_TRUE(dm->QryEmpleado->Locate("cod_empl", Variant(2001.0)));
    // AsString gives the stored "F" where DisplayText gives "Fijo"; code that compares codes has
    // to use the first.
    EXPECT_EQ(dm->QryEmpleado->FieldByName("tip_cont").AsString(), "F");

    dm->Corrida.gStTipNomi = "'D'";
    prepararCorrida("2019-01-01", "2019-12-31");
    dm->QryRegLiqu->ParamByName("codempr").SetAsSmallInt(1);
    dm->QryRegLiqu->ParamByName("codempl").SetAsFloat(2001);
    dm->QryRegLiqu->ParamByName("nrocont").SetAsString("1");
    dm->QryRegLiqu->ParamByName("feccesa").SetAsDateTime(fecha("2019-06-30"));
    // The rebuilt statement keeps only the definitive records.
    dm->QryRegLiqu->SQL().setText(
        dm->QryRegLiqu->SQL().text().replace("  and tip_cesa = 'D'\n", ""));
    // Opened only after the type condition is cut out of the text. If that line were worded
    // differently, replace would change nothing and only "Definitiva" would come back.
    dm->QryRegLiqu->Open();
    QStringList textos;
    for (dm->QryRegLiqu->First(); !dm->QryRegLiqu->Eof(); dm->QryRegLiqu->Next())
        textos << dm->QryRegLiqu->FieldByName("tip_cesa").DisplayText();
    // The string ends in a separator because the fourth type, 'd', has an empty text: four texts,
    // three separators.
    EXPECT_EQ(textos.join('|'), QString::fromUtf8("Definitiva|Fin de año|Parcial|"));
    dm->QryRegLiqu->Close();
    // With the dataset closed there is no current record, and the display text must be empty
    // rather than raise an error.
    EXPECT_EQ(dm->QryRegLiqu->FieldByName("tip_cesa").DisplayText(), "");
}

// The demo company's list, with the host's condition at the first company change and empty after.
TEST(ListaEmpleadosDemo, ConYSinCondicionDelAnfitrion) {
    // Declared before the form and the module, so it is destroyed after them and the database file
    // is not removed while they still exist.
    QTemporaryDir dir;
    const QString ruta = dir.filePath("demo.db");
    DemoData::generate(ruta, 40);
    ConnectionParams p;
    p.protocol = "SQLITE";
    p.alias = ruta;
    FormaPrueba forma(p);
    TDtmNmDulmo dm(&forma);
    reiniciarVariables(dm.Corrida);
    Application().setTag(DemoData::kCompany);
    // Taken after reiniciarVariables and before the first pAbrirQuery, so it holds the base
    // statement without added conditions. The second call below starts again from it.
    dm.Corrida.gStSqlEmpleado = dm.QryEmpleado->SQL().text();
    // The doubled quote is SQL's way to write one quote inside a text, so the third contract
    // number is AB'000013. It checks that the host's condition reaches the statement with its
    // quoting intact.
    Application().setCommandLine(
        {"nmhost", "a", "b", "c", "SQLb.nro_cont in ('000001', '000012', 'AB''000013'))"});
    dm.Corrida.gBoParamSql = true;
    dm.pAbrirQuery();
    // 000012 belongs to the employee coded 0, never listed.
    EXPECT_EQ(dm.QryEmpleado->RecordCount(), 2);
    EXPECT_EQ(forma.totalEmpleados, "2");
    EXPECT_TRUE(forma.acepta);
    EXPECT_TRUE(dm.QryEmpleado->Locate("nro_cont", Variant(DemoData::kQuote.nroCont)));
    // The host asked for this contract by number, yet the filter on positive codes still keeps it
    // out: three numbers requested, two rows listed.
    EXPECT_FALSE(dm.QryEmpleado->Locate("nro_cont", Variant(DemoData::kCodeZero.nroCont)));

    forma.acepta = false;
    dm.QryEmpleado->Close();
    dm.QryEmpleado->SQL().setText(dm.Corrida.gStSqlEmpleado);
    dm.pAbrirQuery();
    EXPECT_EQ(dm.QryEmpleado->RecordCount(), 0);
    EXPECT_EQ(forma.totalEmpleados, "0");
    EXPECT_FALSE(forma.acepta);
    // The command line belongs to the application object, not to this test's module, so the
    // condition is dropped for whatever test runs next.
    Application().setCommandLine({"nmhost"});
}

// One contract with rows in the three blocks of the severance totals, two vacation bases, two
// bonus rows and two bank accounts: each statement whose first row the report prints or uses
// gives the same rows in the same order on SQLite and PostgreSQL, the order SQLite gives a
// union (ascending, empty sums first) or a distinct select (the book's order).
class OrdenTotal : public PruebaModulo {
protected:
    // Called once per engine, so both databases get the same rows in the same insertion order and
    // a difference in the results can only come from the engines.
    void poblar() {
        base->empleado(5000, "1", "ANA", "ORDEN");
        const char* const cesan[] = {
            // rmt, tip_cesa, tip_regi, fec_desd, fec_cesa, val_cesa (null: empty sum), inte,
            // pces, pint. The first block is the year-end record, the second and third the
            // consignments of each window; the third has no severance value.
            "1, 'F', 'T', '2018-01-01', '2019-02-14', 900, 90, 30, 3",
            "2, 'D', 'C', '2019-01-01', '2019-03-31', 500, 50, 20, 2",
            "3, 'D', 'C', '2019-05-01', '2019-06-30', null, 70, 10, 1",
        };
        for (const char* c : cesan)
            base->exec(QStringLiteral("INSERT INTO nm_cesan (rmt_cesa, tip_cesa, tip_regi, "
                                      "fec_desd, fec_cesa, val_cesa, val_inte, val_pces, "
                                      "val_pint, cod_empr, cod_empl, nro_cont) VALUES (%1, 1, "
                                      "5000, '1')")
                           .arg(QLatin1String(c)));
        // The base 3000 appears twice, in records 1 and 3, to exercise the distinct select. It
        // also comes before 1500, so sorting by amount would give a different first row from the
        // order of recording.
        for (const char* v : {"1, 3000", "2, 1500", "3, 3000", "4, 2000"})
            base->exec(QStringLiteral("INSERT INTO nm_vacac (rmt_vaca, ult_suel, pro_vari, "
                                      "fec_pago, cod_empr, cod_empl, nro_cont) VALUES (%1, 0, "
                                      "'2019-06-30', 1, 5000, '1')")
                           .arg(QLatin1String(v)));
        // The larger base is recorded first, so ascending order by amount would put 1000 ahead of
        // the expected 2000.
        for (const char* b : {"1, 2000", "2, 1000"})
            base->exec(QStringLiteral("INSERT INTO nm_prima (rmt_prim, bas_liqu, cod_conc, "
                                      "tip_lpri, fec_pago, fec_desd, fec_hast, dia_labo, "
                                      "cod_empr, cod_empl, nro_cont) VALUES (%1, 20, 'D', "
                                      "'2019-06-30', '2019-01-01', '2019-06-30', 180, 1, 5000, "
                                      "'1')")
                           .arg(QLatin1String(b)));
        // Inserted in descending order, so returning rows as they were inserted would put the
        // wrong account first.
        for (const char* c : {"'4440001'", "'3330002'"})
            base->exec(QStringLiteral("INSERT INTO nm_cuent (cod_empr, cod_empl, nro_cont, "
                                      "tip_enti, nro_cuen, cod_enti) VALUES (1, 5000, '1', 'BAN', "
                                      "%1, 7)")
                           .arg(QLatin1String(c)));
    }

    // Every row of the query, its fields' display texts joined by '|'.
    static QStringList filas(TClientDataSet& q) {
        QStringList filas;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList campos;
            // Display texts include the currency format and turn null into an empty text, so the
            // comparison covers what would be printed, not only the stored values.
            for (int i = 0; i < q.FieldCount(); ++i)
                campos << q.Fields()[i].DisplayText();
            filas << campos.join(QLatin1Char('|'));
        }
        return filas;
    }

    // Fills the parameters by position, so the values must follow the order in which the query
    // declares them. It closes the query first, so the rows come from a fresh opening with these
    // values.
    static void abrir(TClientDataSet& q, const std::vector<Variant>& valores) {
        q.Close();
        for (size_t i = 0; i < valores.size(); ++i)
            q.Params()[static_cast<int>(i)].SetValue(valores[i]);
        q.Open();
    }

    // The rows of each statement, by query name.
    std::vector<std::pair<QString, QStringList>> leer() {
        // Company, employee code and contract number are passed as a small integer, a float and a
        // text, and these three values are reused in all the queries read below.
        const Variant empr = Variant::fromSmallInt(1), empl(5000.0), cont(QStringLiteral("1"));
        auto dia = [](const char* iso) { return Variant::fromDate(fecha(iso)); };
        std::vector<std::pair<QString, QStringList>> r;
        auto leerUna = [&](TClientDataSet& q, const std::vector<Variant>& valores) {
            abrir(q, valores);
            r.emplace_back(q.Name(), filas(q));
        };
        // Seventeen values in three blocks of 5, 6 and 6: one closing date for the first block,
        // then the windows January to March and April to June. Records 2 and 3, dated 2019-03-31
        // and 2019-06-30, fall in one window each.
        leerUna(*dm->QrySumCesan,
                {empr, dia("2019-06-30"), empl, cont, Variant(3), empr, dia("2019-01-01"),
                 dia("2019-03-31"), empl, cont, Variant(3), empr, dia("2019-04-01"),
                 dia("2019-06-30"), empl, cont, Variant(3)});
        leerUna(*dm->QryDLCesan, {empr, empl, cont, dia("2019-06-30"), dia("2019-03-31")});
        leerUna(*dm->QryBaseVaca, {empr, empl, cont, dia("2019-06-30")});
        leerUna(*dm->QryBasePrim, {empr, empl, cont, dia("2019-06-30")});
        leerUna(*dm->QryLPrima, {empr, empl, cont, dia("2019-01-01")});
        leerUna(*dm->QryLVacac, {empr, empl, cont, dia("2019-01-01")});
        leerUna(*dm->QryCuenBan, {empr, empl, cont});
        return r;
    }
};

// The engines disagree by default: ascending order puts nulls first in SQLite and last in
// PostgreSQL, and a distinct select promises no order at all. The statements must therefore fix
// the order themselves, or the first row would depend on the engine.
TEST_F(OrdenTotal, LasMismasFilasEnElMismoOrdenEnSqliteYPostgres) {
    poblar();
    crearModulo();
    const auto sqlite = leer();
    const auto primera = [&](const char* nombre) {
        for (const auto& [q, f] : sqlite)
            if (q == QLatin1String(nombre))
                return f.value(0);
        // An unknown query name and a query without rows both give an empty text, so either one
        // fails the expectations below.
        return QString();
    };
    // The first rows SQLite has always given: the empty severance sum, the base first recorded,
    // the book's first bonus row, the lowest account number.
    EXPECT_EQ(primera("QrySumCesan"), QStringLiteral("5000||$ 70,00|$ 10,00|$ 1,00"));
    EXPECT_EQ(primera("QryBaseVaca"), QStringLiteral("3000"));
    EXPECT_TRUE(primera("QryBasePrim").startsWith(QStringLiteral("2000|")));
    // The field is declared as fixed-length text of 20, so padding is trimmed before comparing.
    EXPECT_EQ(primera("QryCuenBan").trimmed(), QStringLiteral("3330002"));

    // The module goes first because it is bound to the form, and both go before the database they
    // work on is replaced. The SQLite rows survive as they were copied into texts.
    dm.reset();
    forma.reset();
    base = BaseDatos::postgres();
    // Without a server the comparison cannot run, but the SQLite expectations above have already
    // been checked.
    if (!base)
        NM_FALTA_SERVIDOR(sinPostgres());
    base->empresaBase();
    poblar();
    crearModulo();
    const auto postgres = leer();
    // The loop below indexes both results by the same position, so their sizes must match first.
    ASSERT_EQ(postgres.size(), sqlite.size());
    for (size_t i = 0; i < sqlite.size(); ++i) {
        SCOPED_TRACE(sqlite[i].first.toStdString());
        // Joining the rows with line breaks lets one comparison cover their number, order and
        // content, and a failure prints both lists in full.
        EXPECT_EQ(postgres[i].second.join(QLatin1Char('\n')).toStdString(),
                  sqlite[i].second.join(QLatin1Char('\n')).toStdString());
    }
}

} // namespace
} // namespace nm::prueba
