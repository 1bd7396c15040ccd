// The payroll period of the initial date, the last severance record, and a concept's date.

#include "tests/data/PruebaModulo.h"

namespace nm::prueba {
namespace {

// Tests insert their rows first, then call crearModulo, and only then set values in Corrida,
// because crearModulo resets all of its fields.
class Periodos : public PruebaModulo {};

TEST_F(Periodos, PeriodoQueContieneLaFechaInicial) {
    // The single-day row of cod_pare 4 also contains 2019-06-15, so the result is right only if
    // the query filters by cod_pare as well as by date.
    base->exec("INSERT INTO nm_perio (cod_empr, cod_pare, fec_desd, fec_hast) VALUES "
               "(9, 3, '2019-06-01', '2019-06-30'), (9, 3, '2019-07-01', '2019-07-31'), "
               "(9, 4, '2019-06-15', '2019-06-15')");
    crearModulo();
    // The company in the query comes from the application tag. SetUp leaves it at 1, so it must be
    // changed before the call.
    Application().setTag(9);
    dm->Corrida.gDtFecInicial = fecha("2019-06-15");
    dm->CalcularFechasPeriodo(3, dm->Corrida.gDtFecIniPeri, dm->Corrida.gDtFecFinPeri);
    // The text is compared exactly, double spaces included, so a change of layout in the query
    // fails here too.
    EXPECT_EQ(forma->general.CommandText(),
              "SELECT FEC_DESD, FEC_HAST FROM NM_PERIO  WHERE COD_EMPR = 9  AND COD_PARE = 3  AND "
              "FEC_DESD <= :FECDESD  AND FEC_HAST >= :FECHAST");
    // Both parameters carry the same initial date: the period must start on or before it and end
    // on or after it.
    EXPECT_EQ(forma->general.ParamByName("FECDESD").AsDateTime(), fecha("2019-06-15"));
    EXPECT_EQ(forma->general.ParamByName("FECHAST").AsDateTime(), fecha("2019-06-15"));
    EXPECT_EQ(dm->Corrida.gDtFecIniPeri, fecha("2019-06-01"));
    EXPECT_EQ(dm->Corrida.gDtFecFinPeri, fecha("2019-06-30"));

    // The boundary days belong to the period.
    dm->Corrida.gDtFecInicial = fecha("2019-07-31");
    // 2019-07-31 equals FEC_HAST of the second row, so a strict comparison would find no period.
    dm->CalcularFechasPeriodo(3, dm->Corrida.gDtFecIniPeri, dm->Corrida.gDtFecFinPeri);
    EXPECT_EQ(dm->Corrida.gDtFecIniPeri, fecha("2019-07-01"));
    EXPECT_EQ(dm->Corrida.gDtFecFinPeri, fecha("2019-07-31"));

    // No period: the previous values stay.
    dm->Corrida.gDtFecInicial = fecha("2019-08-15");
    dm->CalcularFechasPeriodo(3, dm->Corrida.gDtFecIniPeri, dm->Corrida.gDtFecFinPeri);
    EXPECT_EQ(dm->Corrida.gDtFecIniPeri, fecha("2019-07-01"));
    EXPECT_EQ(dm->Corrida.gDtFecFinPeri, fecha("2019-07-31"));
}

TEST_F(Periodos, SinPeriodoLaPrimeraVezQuedanEnCero) {
    crearModulo();
    // No nm_perio row exists here, and crearModulo has just reset Corrida, so the untouched dates
    // are still 0.
    dm->Corrida.gDtFecInicial = fecha("2019-06-15");
    dm->CalcularFechasPeriodo(1, dm->Corrida.gDtFecIniPeri, dm->Corrida.gDtFecFinPeri);
    EXPECT_EQ(dm->Corrida.gDtFecIniPeri, 0);
    EXPECT_EQ(dm->Corrida.gDtFecFinPeri, 0);
}

TEST_F(Periodos, MaximoRegistroDeCesantias) {
    // The rows with 9 and 12 are decoys for contract 1 of company 1: dropping the contract filter
    // would return 9, and dropping the company filter 12. The highest number that really belongs
    // to it is 3.
    base->exec("INSERT INTO nm_cesan (cod_empr, rmt_cesa, cod_empl, nro_cont, fec_cesa, tip_cesa) "
               "VALUES (1, 1, 1001, '1', '2018-12-31', 'F'), (1, 3, 1001, '1', '2019-06-30', 'D'), "
               "(1, 2, 1001, '1', '2019-01-31', 'P'), (1, 9, 1001, '2', '2019-06-30', 'D'), "
               "(2, 12, 1001, '1', '2019-06-30', 'D')");
    crearModulo();
    EXPECT_EQ(dm->MaximoRmtCesa(1001, "1"), 3);
    EXPECT_EQ(dm->MaximoRmtCesa(1001, "2"), 9);
    // An employee without records gives 0 instead of an error.
    EXPECT_EQ(dm->MaximoRmtCesa(1002, "1"), 0);
    // The parameters still hold the last call, and their types are part of what is checked: the
    // employee code travels as a double, the contract number as text.
    EXPECT_EQ(forma->general.ParamByName("codempr").Value().type(), VarType::Integer);
    EXPECT_EQ(forma->general.ParamByName("codempl").Value().type(), VarType::Double);
    EXPECT_EQ(forma->general.ParamByName("nrocont").Value().type(), VarType::String);
}

TEST_F(Periodos, FechaAcumSoloDelContratoFiltrado) {
    base->empleado(1001, "1", "ANA", "ROJAS");
    base->empleado(1002, "1", "LUIS", "PEREZ");
    base->linea("nm_preno", 1001, "1", 1, "2019-06-30", 100);
    base->linea("nm_preno", 1001, "1", 41, "2019-06-30", 500);
    base->linea("nm_preno", 1002, "1", 1, "2019-06-30", 100);
    base->linea("nm_preno", 1002, "1", 40, "2019-01-31", 300);
    crearModulo();
    // The lines must be opened for the range before the filter is set and searched.
    prepararCorrida("2019-01-01", "2019-12-31");
    TClientDataSet& lineas = *dm->QryPrenoIngYEgr;
    lineas.SetFilter(TDtmNmDulmo::filtroContrato(1001, "1"));

    // The date found is that of the concept's line among the rows the filter shows.
    EXPECT_EQ(dm->FechaAcum(41, 1001, "1"), fecha("2019-06-30"));
    EXPECT_EQ(lineas.FieldByName("cod_conc").AsInteger(), 41); // the cursor stays on the line
    // Concept 40 exists, but for the other contract, which the filter hides.
    EXPECT_EQ(dm->FechaAcum(40, 1002, "1"), 0);
    EXPECT_EQ(dm->FechaAcum(40, 1001, "1"), 0);
    // The two failed searches must not move the cursor off the line found before.
    EXPECT_EQ(lineas.FieldByName("cod_conc").AsInteger(), 41);
    // The same request that gave 0 now finds its line, so the filter decides the result, not only
    // the contract passed in.
    lineas.SetFilter(TDtmNmDulmo::filtroContrato(1002, "1"));
    EXPECT_EQ(dm->FechaAcum(40, 1002, "1"), fecha("2019-01-31"));
}

} // namespace
} // namespace nm::prueba
