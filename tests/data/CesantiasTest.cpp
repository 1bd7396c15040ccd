// The severance detail, item 13: which pay dates are looked up in the book, the error rows, and
// the datasets opened for the report.

#include "tests/data/CalculosFixture.h"

#include "data/VariablesCorrida.h"
#include "platform/db/TClientDataSet.h"

namespace nm::prueba {
namespace {

// Runs item 13 against a database that the tests fill through db before they build a Corrida. A
// test adds contracts, pay lines and book rows, calls ejecutar with a date range, moves to a
// contract with irA where there are several, and asks for the item. The answer is 1 or 0, and
// asking also changes datasets shared through the data module: the book lookup, the totals, the
// contract's record and the error list. The order insert, run, select, ask therefore matters, and
// the datasets are read after the request.
const QString kCont = QStringLiteral("1");

class Cesantias : public PruebaMotor {};

// Starts from First, so the result does not depend on where the cursor was, and leaves the cursor
// at the end. Codes are compared as doubles with ==, which is exact for whole numbers of this
// size.
int erroresDe(Corrida& c, double codEmpl) {
    int n = 0;
    TClientDataSet& e = *c.dm().CdsErrores;
    for (e.First(); !e.Eof(); e.Next())
        n += e.FieldByName("COD_EMPL").AsFloat() == codEmpl ? 1 : 0;
    return n;
}

TEST_P(Cesantias, CasosDeLasFechasDePago) {
    const struct {
        const char* caso;
        const char* cesa;  // pay date of cod_cesa, "" for no line
        const char* cesd;  // pay date of cod_cesd
        const char* libro; // severance date of the 'D' book row, "" for none
        int resultado;
        const char* fechaError; // date named by the error row, "" for none
    } casos[] = {
        {"solo cesd con libro", "", "2019-06-30", "2019-06-30", 1, ""},
        {"solo cesd sin libro", "", "2019-06-30", "", 0, "30/06/2019"},
        {"dos fechas, libro en la segunda", "2019-06-30", "2019-07-15", "2019-07-15", 1, ""},
        {"dos fechas, libro en la primera", "2019-06-30", "2019-07-15", "2019-06-30", 1, ""},
        {"dos fechas sin libro", "2019-06-30", "2019-07-15", "", 0, "30/06/2019"},
        {"solo cesa", "2019-06-30", "", "2019-06-30", 0, ""},
        {"misma fecha con libro", "2019-06-30", "2019-06-30", "2019-06-30", 1, ""},
        {"misma fecha sin libro", "2019-06-30", "2019-06-30", "", 0, "30/06/2019"},
        {"sin cesantias", "", "", "2019-06-30", 0, ""},
        {"libro de otra fecha", "", "2019-06-30", "2019-05-31", 0, "30/06/2019"},
    };
    // A case's employee code comes from its position in the table: the first case is 3001, the
    // tenth 3010. Both loops must therefore walk the cases in the same order and start from 3000.
    double empl = 3000;
    for (const auto& caso : casos) {
        ++empl;
        db->contrato(empl, kCont, "2016-03-01", "2019-07-15");
        db->linea(empl, kCont, kSueldo, "2019-06-30", 30, 30, 2500000);
        if (*caso.cesa)
            db->linea(empl, kCont, kCesantiasAnt, caso.cesa, 0, 0, 2500000);
        if (*caso.cesd)
            db->linea(empl, kCont, kCesantias, caso.cesd, 195, 195, 1354166.67);
        if (*caso.libro)
            db->cesantia(empl, kCont, 1, caso.libro, "D", "C", "2019-01-01", 1354166.67, 88020.83);
    }
    Corrida c(*db);
    // The range holds both pay dates of the table, 2019-06-30 and 2019-07-15, so a 0 cannot be put
    // down to a date outside the run.
    c.ejecutar("2019-06-01", "2019-07-31");
    empl = 3000;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        c.irA(++empl, kCont);
        // The answer must be the same on a second request. The error count of 2 expected below
        // comes from these two passes.
        for (int vez = 0; vez < 2; ++vez) {
            const Variant v = c.item(13);
            EXPECT_EQ(v.type(), VarType::SmallInt);
            EXPECT_EQ(v.toInt(), caso.resultado);
        }
        TClientDataSet& libro = *c.dm().QryDLCesan;
        // The cases share this dataset, so a row found for one contract must not linger for the
        // next: 3001 finds its row, then 3002 must see none.
        EXPECT_EQ(libro.Active() && !libro.IsEmpty(), caso.resultado == 1);
        // Every request that meets a missing book row records it again.
        EXPECT_EQ(erroresDe(c, empl), *caso.fechaError ? 2 : 0);
        if (*caso.fechaError) {
            const auto errores = c.errores();
            // With two pay dates and no book row the message names the date of cod_cesa:
            // 2019-06-30 and 2019-07-15 give 30/06/2019.
            EXPECT_EQ(errores.back(), QStringLiteral(" El Empleado tiene vr pagado concepto 41 sin "
                                                     "dato en libro cesantias fecha pago ") +
                                          QLatin1String(caso.fechaError));
        }
    }
}

TEST_P(Cesantias, ConDosFechasElLibroSeBuscaEnAmbas) {
    const double empl = 3100;
    db->contrato(empl, kCont, "2016-03-01", "2019-07-15");
    db->linea(empl, kCont, kCesantiasAnt, "2019-06-30", 0, 0, 2500000);
    db->linea(empl, kCont, kCesantias, "2019-07-15", 195, 195, 1354166.67);
    db->cesantia(empl, kCont, 1, "2019-07-15", "D", "C", "2019-01-01", 1354166.67, 88020.83);
    Corrida c(*db);
    c.ejecutar("2019-06-01", "2019-07-31");
    EXPECT_EQ(c.item(13).toInt(), 1);
    const TParams& p = c.dm().QryDLCesan->Params();
    // The book row matches the second date alone, yet one query carries both: the cod_cesa date at
    // index 3 and the cod_cesd date at index 4.
    EXPECT_EQ(p[3].Value().toDate(), fecha("2019-06-30"));
    EXPECT_EQ(p[4].Value().toDate(), fecha("2019-07-15"));
}

TEST_P(Cesantias, AbreTotalesYRegistroDelContrato) {
    const double empl = 3200;
    db->contrato(empl, kCont, "2016-03-01", "2019-06-30");
    db->linea(empl, kCont, kCesantias, "2019-06-30", 180, 180, 1250000);
    db->cesantia(empl, kCont, 1, "2018-12-31", "F", "T", "2018-01-01", 2300000, 276000, 0, 0);
    db->cesantia(empl, kCont, 2, "2019-06-30", "D", "C", "2019-01-01", 1250000, 75000, 300000,
                 20000);
    Corrida c(*db);
    c.ejecutar("2019-06-30", "2019-07-31");
    // Stops the test on a miss, because the totals and the contract's record read below belong to
    // a successful lookup.
    ASSERT_EQ(c.item(13).toInt(), 1);

    TClientDataSet& libro = *c.dm().QryDLCesan;
    ASSERT_EQ(libro.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(libro.FieldByName("val_Cesa").AsFloat(), 1250000);

    TClientDataSet& sumas = *c.dm().QrySumCesan;
    ASSERT_TRUE(sumas.Active());
    EXPECT_EQ(sumas.ParamByName("FECINIC").Value().toDate(), fecha("2019-01-01"));
    EXPECT_EQ(sumas.ParamByName("FECFINA").Value().toDate(), fecha("2019-06-30"));
    // The run goes on to 2019-07-31, but the period end expected here is 2019-06-30, the day the
    // contract ends.
    EXPECT_EQ(sumas.ParamByName("FECHAST").Value().toDate(), c.dm().Corrida.gDtFecFinPeri);
    EXPECT_EQ(c.dm().Corrida.gDtFecFinPeri, fecha("2019-06-30"));
    // Outside simulation the third block is the year of the leaving date.
    EXPECT_EQ(sumas.ParamByName("FECINIC1").Value().toDate(), fecha("2019-01-01"));
    EXPECT_EQ(sumas.ParamByName("FECFINA1").Value().toDate(), fecha("2019-06-30"));
    for (const char* n : {"RMTCESA1", "RMTCESA2", "RMTCESA3"})
        EXPECT_EQ(sumas.ParamByName(n).Value().toInt(), 2) << n;
    // The 'T' record and the settlement's 'C' record (the second and third blocks coincide).
    ASSERT_EQ(sumas.RecordCount(), 2);
    double pces = 0;
    for (sumas.First(); !sumas.Eof(); sumas.Next())
        pces += sumas.FieldByName("sum_pces").AsFloat();
    // The 'T' record adds 0 and the 'C' record 300000.
    EXPECT_DOUBLE_EQ(pces, 300000);

    TClientDataSet& registro = *c.dm().QryRegLiqu;
    ASSERT_TRUE(registro.Active());
    ASSERT_EQ(registro.RecordCount(), 1);
    // Record 2 is the 'D' row of the settlement; record 1, the 'F' row of 2018, must not be
    // picked.
    EXPECT_EQ(registro.FieldByName("rmt_cesa").AsInteger(), 2);
    EXPECT_DOUBLE_EQ(registro.FieldByName("val_pces").AsFloat(), 300000);
}

TEST_P(Cesantias, SinLibroNoTocaLosTotalesDelContratoAnterior) {
    db->contrato(3301, kCont, "2016-03-01", "2019-06-30");
    db->linea(3301, kCont, kCesantias, "2019-06-30", 180, 180, 1250000);
    db->cesantia(3301, kCont, 1, "2019-06-30", "D", "C", "2019-01-01", 1250000, 75000);
    db->contrato(3302, kCont, "2016-03-01", "2019-06-30");
    db->linea(3302, kCont, kCesantias, "2019-06-30", 180, 180, 1250000);
    Corrida c(*db);
    c.ejecutar("2019-06-30", "2019-07-31");
    // 3301 has to go first: its hit opens the totals, which gives the miss of 3302 something to
    // leave alone.
    c.irA(3301, kCont);
    ASSERT_EQ(c.item(13).toInt(), 1);
    c.irA(3302, kCont);
    EXPECT_EQ(c.item(13).toInt(), 0);
    EXPECT_TRUE(c.dm().QrySumCesan->Active());
    // Still the code of 3301, so a caller that gets 0 must not read these totals as those of the
    // current contract.
    EXPECT_EQ(c.dm().QrySumCesan->ParamByName("CODEMPL1").Value().toDouble(), 3301);
}

NM_EN_MOTORES(Cesantias);

} // namespace
} // namespace nm::prueba
