// The run's concept query: its text per driver and option, the concept-code check, and what it
// returns from both payroll tables on SQLite and PostgreSQL.

#include "tests/data/PruebaModulo.h"
#include "tests/support/Postgres.h"

#include "platform/core/Exception.h"

#include <algorithm>

namespace nm::prueba {
namespace {

// Each test sets the run's driver, simulation flag and reliquidation number, lets the data module
// build its concept query, and then compares either the statement text line by line or the rows it
// returns. Most tests go through sentencia, which keeps the text even when the open fails, so
// dialects that SQLite refuses can still be checked. The row tests load known lines into nm_preno
// and nm_acumu, read the result back as flat strings with filas and compare it in comprobarFilas.
// The severance-record query is checked too, since a successful run rewrites its text and leaves
// it closed.
class ConsultaConceptos : public PruebaModulo {
protected:
    // Builds the statement for the options; the open may fail where the driver's dialect is not
    // the database's, which does not matter for the text.
    QStringList sentencia(const QString& driver, bool simulacion, int16_t reliquidacion) {
        // All three options are set on every call, because they stay in the module and would
        // otherwise carry over from the previous case of a loop. They must be in place before the
        // run is prepared, which is when the text is built.
        dm->Corrida.gStDriverBD = driver;
        dm->Corrida.gBoRepSimu = simulacion;
        dm->gSmNroReli = reliquidacion;
        try {
            prepararCorrida("2019-06-01", "2019-06-30");
        } catch (const EDatabaseError&) {
        }
        // The text is set before the open, so it can be read here even after a refused open.
        // Callers that need rows have to check Active() themselves, since the error is swallowed
        // above.
        return dm->QryPrenoIngYEgr->SQL().lines();
    }

    // Rows as "empl|cont|tip|conc|fec_acum|val|can", in the order received.
    QStringList filas() {
        QStringList out;
        TClientDataSet& q = *dm->QryPrenoIngYEgr;
        // Numbers go through AsFloat and dates through ISO text, so both engines give the same
        // string: a sum of 25 prints as "25" whatever scale the column has. The loop leaves the
        // query past its last record.
        for (q.First(); !q.Eof(); q.Next())
            out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                       .arg(q.FieldByName("cod_empl").AsFloat())
                       .arg(q.FieldByName("nro_cont").AsString(),
                            q.FieldByName("tip_conc").AsString())
                       .arg(q.FieldByName("cod_conc").AsInteger())
                       .arg(toQDate(q.FieldByName("fec_acum").AsDateTime()).toString(Qt::ISODate))
                       .arg(q.FieldByName("val_acum").AsFloat())
                       .arg(q.FieldByName("can_acum").AsFloat());
        return out;
    }
};

// The eight WHERE lines that both halves of the UNION share. They land at indexes 4 to 11 of the
// first half and 19 to 26 of the second, which puts the state filter at 10 and 25 and the obs_erva
// filter at 11 and 26.
QStringList ramaComun(const QString& empresa, const QString& estado, const QString& obs) {
    return {"where a.cod_empr = b.cod_empr",
            "  and a.cod_conc = b.cod_conc",
            "  and a.cod_empr = " + empresa,
            "  and a.tip_nomi in ('D')",
            "  and a.fec_acum >= :FECINIC",
            "  and a.fec_acum <= :FECFINA",
            estado,
            obs};
}

TEST_F(ConsultaConceptos, EjemploMssqlLineaPorLinea) {
    base->empresaBase(2);
    crearModulo();
    // The application tag and the QryEmpresa parameter both carry company 2, which the statement
    // must show as "a.cod_empr = 2".
    Application().setTag(2);
    dm->Corrida.gDtFecInicial = fecha("2019-06-01");
    dm->Corrida.gDtFecFinal = fecha("2019-06-30");
    dm->Corrida.gStDriverBD = "MSSQL";
    dm->gSmNroReli = 3;
    dm->QryEmpresa->Params()[0].SetValue(Variant(int32_t(2)));
    dm->QryEmpresa->Open();
    EXPECT_THROW(dm->ReconsultarQryPreno(), EDatabaseError); // SQLite has no convert(Float, ...)

    const QString obs = "  and a.obs_erva like '%RELIQUIDACION DEFINITIVA 03%'";
    // The comparison is exact, spaces included. The halves are not identical: only the first has a
    // space after "AS val_acum," and before the last parenthesis of convert, and only the second
    // groups by unqualified cod_empl, nro_cont, tip_conc and nom_conc.
    QStringList esperado;
    esperado << "select a.cod_empl, a.nro_cont, a.cod_conc, b.tip_conc, b.nom_conc,"
             << " a.num_dias, a.fec_acum, a.fec_fina AS fec_fina, sum(a.val_acum) AS val_acum, "
             << "convert(Float, sum(a.can_acum) ) as can_acum"
             << "from nm_preno a, nm_conce b" << ramaComun("2", " and a.act_esta not in('T')", obs)
             << "group by a.cod_empl, a.nro_cont, a.cod_conc, b.tip_conc"
             << "       , b.nom_conc, a.num_dias, a.fec_acum, a.fec_fina"
             << " UNION"
             << "select a.cod_empl, a.nro_cont, a.cod_conc, b.tip_conc, b.nom_conc,"
             << " a.num_dias, a.fec_acum, a.fec_fina AS fec_fina, sum(a.val_acum) AS val_acum,"
             << "convert(Float, sum(a.can_acum)) as can_acum"
             << "from nm_acumu a, nm_conce b" << ramaComun("2", " and a.act_esta not in('T')", obs)
             << "group by cod_empl, nro_cont, a.cod_conc, tip_conc, nom_conc, a.num_dias, "
                "a.fec_acum, a.fec_fina"
             << " ORDER BY cod_empl, nro_cont, tip_conc DESC, a.cod_conc";
    EXPECT_EQ(dm->QryPrenoIngYEgr->SQL().lines(), esperado);
    // Both markers are one parameter each, given once by name.
    ASSERT_EQ(dm->QryPrenoIngYEgr->Params().Count(), 2);
    EXPECT_EQ(dm->QryPrenoIngYEgr->ParamByName("FECINIC").AsDateTime(), fecha("2019-06-01"));
    EXPECT_EQ(dm->QryPrenoIngYEgr->ParamByName("FECFINA").AsDateTime(), fecha("2019-06-30"));
    // The failed open leaves the severance-record statement as it was.
    EXPECT_TRUE(dm->QryRegLiqu->SQL().text().isEmpty());
}

TEST_F(ConsultaConceptos, DialectoPorDriver) {
    crearModulo();
    // linea3a and linea3b are the third line of each half, the one with the quantity sum, at
    // indexes 2 and 17; orden is the closing ORDER BY at index 28.
    struct Caso {
        const char* driver;
        const char* linea3a;
        const char* linea3b;
        const char* orden;
    };
    const char* const calificado = " ORDER BY cod_empl, nro_cont, tip_conc DESC, a.cod_conc";
    const char* const simple = " ORDER BY cod_empl, nro_cont, tip_conc DESC, cod_conc";
    const Caso casos[] = {
        {"MSSQL", "convert(Float, sum(a.can_acum) ) as can_acum",
         "convert(Float, sum(a.can_acum)) as can_acum", calificado},
        {"SYBASE", "convert(Float, sum(a.can_acum) ) as can_acum",
         "convert(Float, sum(a.can_acum)) as can_acum", calificado},
        // The conversion asks for the exact name, the ordering ignores case.
        {"mssql", "sum(a.can_acum)  as can_acum", "sum(a.can_acum) as can_acum", calificado},
        {"ORACLE", "sum(a.can_acum)  as can_acum", "sum(a.can_acum) as can_acum", simple},
        {"POSTGRES", "sum(a.can_acum)  as can_acum", "sum(a.can_acum) as can_acum", simple},
        {"SQLITE", "sum(a.can_acum)  as can_acum", "sum(a.can_acum) as can_acum", calificado},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.driver);
        const QStringList l = sentencia(c.driver, false, -1);
        // Asserted rather than expected, because the fixed indexes below would run past the end of
        // a shorter statement.
        ASSERT_EQ(l.size(), 29);
        EXPECT_EQ(l[2], c.linea3a);
        EXPECT_EQ(l[17], c.linea3b);
        EXPECT_EQ(l[28], c.orden);
    }
    // SQLite refuses the plain ordering of the compound statement and takes the qualified one.
    sentencia("ORACLE", false, -1);
    EXPECT_FALSE(dm->QryPrenoIngYEgr->Active());
    sentencia("SQLITE", false, -1);
    EXPECT_TRUE(dm->QryPrenoIngYEgr->Active());
}

TEST_F(ConsultaConceptos, SimulacionYReliquidacion) {
    crearModulo();
    // Used for -1 and 0 alike: without a positive reliquidation number, lines marked as any
    // reliquidation are left out.
    const char* const noReli = "  and a.obs_erva not like '%RELIQUIDACION DEFINITIVA%'";
    const struct {
        bool simulacion;
        int16_t reli;
        const char* estado;
        const char* obs;
    } casos[] = {
        {false, -1, " and a.act_esta not in('T')", noReli},
        {false, 0, " and a.act_esta not in('T')", noReli},
        {true, 1, " and a.act_esta = 'T'", "  and a.obs_erva like '%RELIQUIDACION DEFINITIVA 01%'"},
        {false, 12, " and a.act_esta not in('T')",
         "  and a.obs_erva like '%RELIQUIDACION DEFINITIVA 12%'"},
        {true, 123, " and a.act_esta = 'T'",
         "  and a.obs_erva like '%RELIQUIDACION DEFINITIVA 123%'"},
    };
    // The number is padded to two digits but never cut, so 1 gives 01, 12 stays 12 and 123 stays
    // 123. The simulation flag changes only the act_esta filter, and both filters must appear in
    // each half, 15 lines apart.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.reli);
        const QStringList l = sentencia("SQLITE", c.simulacion, c.reli);
        EXPECT_EQ(l[10], c.estado);
        EXPECT_EQ(l[11], c.obs);
        EXPECT_EQ(l[25], c.estado);
        EXPECT_EQ(l[26], c.obs);
    }
}

TEST_F(ConsultaConceptos, CodigosDeCesantiasEIntereses) {
    // One usable code is enough: the run is refused only when both are null or zero. The values
    // are spliced into the UPDATE as they stand, so "NULL" becomes an SQL null.
    const struct {
        const char* cesa;
        const char* intc;
        bool acepta;
    } casos[] = {
        {"NULL", "NULL", false}, {"0", "0", false},    {"0", "NULL", false},
        {"40", "NULL", true},    {"NULL", "42", true}, {"0", "42", true},
    };
    crearModulo();
    dm->Corrida.gStDriverBD = "SQLITE";
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.cesa) + "/" + c.intc);
        base->exec(
            QStringLiteral("UPDATE nm_parco SET cod_cesa = %1, cod_intc = %2").arg(c.cesa, c.intc));
        dm->QryPrenoIngYEgr->Close();
        // A marker text: if it is still there after a refusal, the codes were checked before the
        // query was touched.
        dm->QryPrenoIngYEgr->SQL().setText("select 1 as anterior");
        try {
            prepararCorrida("2019-06-01", "2019-06-30");
            // Reached only when nothing was thrown, so it catches a missing refusal; its
            // counterpart in the handler catches an undue one.
            EXPECT_TRUE(c.acepta);
            EXPECT_TRUE(dm->QryPrenoIngYEgr->Active());
            EXPECT_FALSE(dm->QryRegLiqu->Active());
            EXPECT_TRUE(dm->QryRegLiqu->SQL().text().startsWith("select *\nfrom nm_cesan\n"));
        } catch (const Exception& e) {
            EXPECT_FALSE(c.acepta);
            EXPECT_EQ(e.message(), "No Existe Código de Conceptos e Intereses Asociados");
            EXPECT_EQ(dm->QryPrenoIngYEgr->SQL().text().trimmed(), "select 1 as anterior");
        }
    }
    // A company without payroll parameters is refused as well.
    dm->QryEmpresa->Close();
    // The last case of the loop left company 1 with an accepted pair (0 and 42), so this refusal
    // comes from the change of company and not from leftover codes.
    dm->QryEmpresa->Params()[0].SetValue(Variant(int32_t(7)));
    dm->QryEmpresa->Open();
    EXPECT_THROW(dm->ReconsultarQryPreno(), Exception);
}

TEST_F(ConsultaConceptos, RegistroDeCesantiasReconstruido) {
    crearModulo();
    // The run has to succeed first, as a failed open of the concept query leaves this statement
    // unwritten.
    sentencia("SQLITE", false, -1);
    EXPECT_EQ(
        dm->QryRegLiqu->SQL().lines(),
        QStringList({"select *", "from nm_cesan", "where cod_empr = :codempr",
                     "  and cod_empl = :codempl", "  and nro_cont = :nrocont",
                     "  and fec_cesa = :feccesa", "  and tip_cesa = 'D'", "order by rmt_cesa"}));
    EXPECT_FALSE(dm->QryRegLiqu->Active());
    // The four markers are company, employee, contract and severance date; the type 'D' is a
    // literal in the text and takes no parameter.
    EXPECT_EQ(dm->QryRegLiqu->Params().Count(), 4);
    EXPECT_EQ(dm->QryRegLiqu->Params()[0].GetParamType(), ptInput);
}

// Lines of two contracts around June 2019.
void poblar(BaseDatos& b) {
    b.empleado(1000, "2", "ANA", "ROJAS");
    b.empleado(1001, "1", "LUIS", "PEREZ");
    b.linea("nm_preno", 1001, "1", 1, "2019-06-01", 100); // both ends of the range count
    b.linea("nm_preno", 1001, "1", 1, "2019-06-30", 200); // the same concept in a second payroll
    // One day before the range in one table and, on the next line, one day after it in the other;
    // neither may appear.
    b.linea("nm_preno", 1001, "1", 1, "2019-05-31", 1);
    b.linea("nm_acumu", 1001, "1", 1, "2019-07-01", 1);
    b.linea("nm_acumu", 1001, "1", 201, "2019-06-01", 50);
    // Excluded under every option, because the query takes only tip_nomi 'D'.
    b.linea("nm_preno", 1001, "1", 202, "2019-06-15", 7, "tip_nomi='N'");
    // Seen only in a simulation, which asks for act_esta = 'T'; normal runs exclude that state.
    b.linea("nm_preno", 1001, "1", 41, "2019-06-15", 999, "act_esta='T'");
    // Seen only for reliquidation 1. The mark sits in the middle of the note, so the pattern needs
    // its wildcard on both sides.
    b.linea("nm_preno", 1001, "1", 42, "2019-06-20", 88,
            "obs_erva='PAGO RELIQUIDACION DEFINITIVA 01 JUNIO'");
    // This line and the next agree in every grouping column, so they come back as one row: 10 + 15
    // = 25 in value and 2 + 3 = 5 in quantity. The two nm_preno lines of concept 1 above differ in
    // date and stay separate.
    b.linea("nm_acumu", 1001, "1", 40, "2019-06-10", 10, "can_acum=2");
    b.linea("nm_acumu", 1001, "1", 40, "2019-06-10", 15, "can_acum=3");
    b.linea("nm_acumu", 1000, "2", 1, "2019-06-15", 300);
}

void comprobarFilas(ConsultaConceptos& t, QStringList filas, bool simulacion, int16_t reli) {
    (void)t;
    // Stays empty for reliquidation 2, which no line carries. The simulation branch is tested
    // first and ignores reli, so it holds only for a simulation without a reliquidation number.
    QStringList esperado;
    if (simulacion)
        esperado << "1001|1|I|41|2019-06-15|999|1";
    else if (reli == 1)
        esperado << "1001|1|I|42|2019-06-20|88|1";
    else if (reli <= 0)
        esperado << "1000|2|I|1|2019-06-15|300|1"
                 << "1001|1|I|1|2019-06-01|100|1"
                 << "1001|1|I|1|2019-06-30|200|1"
                 << "1001|1|I|40|2019-06-10|25|5"
                 << "1001|1|D|201|2019-06-01|50|1";
    // The order holds up to the lines of one concept, which may come in either order.
    auto clave = [](const QString& fila) { return fila.section('|', 0, 3); };
    QStringList claves, clavesEsperadas;
    for (const QString& f : filas)
        claves << clave(f);
    for (const QString& f : esperado)
        clavesEsperadas << clave(f);
    // The received order is checked on employee, contract, type and concept, for example
    // "1001|1|I|40". Type sorts descending, so the deduction 201 comes after the earnings. This
    // must precede the sorting below, which destroys the order.
    EXPECT_EQ(claves, clavesEsperadas);
    filas.sort();
    esperado.sort();
    EXPECT_EQ(filas, esperado);
}

// The range's lines from both payroll tables for each option, on every database.
class LineasDelRango : public ConsultaConceptos, public ::testing::WithParamInterface<Motor> {};

TEST_P(LineasDelRango, DeAmbasTablasPorOpcion) {
    if (GetParam() == Motor::PostgreSQL) {
        NM_CON_POSTGRES(pg);
        // The base is replaced before it is filled and before the module is created, so that lines
        // and module are on the same database.
        base = BaseDatos::postgres();
        ASSERT_TRUE(base);
        base->empresaBase();
    }
    poblar(*base);
    crearModulo();
    for (auto [simulacion, reli] : {std::pair{false, int16_t(-1)},
                                    {true, int16_t(-1)},
                                    {false, int16_t(1)},
                                    {false, int16_t(2)}}) {
        SCOPED_TRACE(reli);
        // The base's own driver name picks a dialect it accepts, so here the open must succeed;
        // the assertion that follows exposes an error that sentencia swallowed.
        sentencia(base->driver(), simulacion, reli);
        ASSERT_TRUE(dm->QryPrenoIngYEgr->Active());
        comprobarFilas(*this, filas(), simulacion, reli);
    }
}

INSTANTIATE_TEST_SUITE_P(Motores, LineasDelRango,
                         ::testing::Values(Motor::SQLite, Motor::PostgreSQL),
                         [](const ::testing::TestParamInfo<Motor>& info) {
                             return info.param == Motor::SQLite ? "SQLite" : "PostgreSQL";
                         });

} // namespace
} // namespace nm::prueba
