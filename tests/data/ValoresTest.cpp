// The settlement report's value callback and the error report's: the names answered, their
// kinds, the bank account option, the server's days not worked, and each contract's own end date
// in simulation.

#include "tests/data/CalculosFixture.h"

#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "util/UtilVelnar.h"

namespace nm::prueba {
namespace {

constexpr double kEmpl = 4001;
const QString kCont = QStringLiteral("1");

// The database db comes from PruebaMotor. A test writes its rows first, calls correr, and only
// then asks the report's callback for values.
class Valores : public PruebaMotor {
protected:
    // A complete settlement on 2019-06-30: bonus, vacation and severance with their books, a bank
    // account, and 8 days of leave and suspension.
    void liquidacionCompleta(double empl, const QString& cont) {
        // By months of 30 days this contract lasts 345 days: 15 in July 2018, 150 from August to
        // December and 180 in 2019. That is the 345 expected of gSmDiaTrab and gInTiempoV.
        db->contrato(empl, cont, "2018-07-16", "2019-06-30");
        db->linea(empl, cont, kSueldo, "2019-06-30", 30, 30, 2500000);
        db->linea(empl, cont, kPrima1, "2019-06-30", 180, 180, 1250000);
        db->prima(empl, cont, "2019-06-30", "2019-01-01", "2019-06-30", 2500000);
        // The quantity fits the contract's length: 345 * 15 / 360 = 14.375 days, and 2500000 / 30
        // * 14.375 = 1197916.67.
        db->linea(empl, cont, kVacaciones, "2019-06-30", 0, 14.375, 1197916.67);
        // The two amounts add up to 2500000, the base expected of gDoVaBaseV; a callback that
        // answered only the first would give 2400000.
        db->vacaciones(empl, cont, "2019-06-30", "2018-07-16", "2019-06-30", 2400000, 100000);
        db->linea(empl, cont, kCesantias, "2019-06-30", 180, 180, 1250000);
        db->cesantia(empl, cont, 1, "2019-06-30", "D", "C", "2019-01-01", 1250000, 75000);
        // Written before the BAN account on purpose of the check: the report must answer
        // 0012345678, so taking the first account found would fail. The leading zeros also show
        // that the number stays a text.
        db->cuenta(empl, cont, "FCE", "99999999");
        db->cuenta(empl, cont, "BAN", "0012345678");
        db->ausencia(empl, cont, "2019-03-04", "2019-03-08", "L");
        db->ausencia(empl, cont, "2019-04-10", "2019-04-12", "S");
        db->ausencia(empl, cont, "2019-02-01", "2019-02-05", "I");
    }
    std::unique_ptr<Corrida> correr(bool simulacion = false) {
        auto c = std::make_unique<Corrida>(*db);
        // The range has to contain 2019-06-30, the date of the lines above, for the settlement to
        // enter the run.
        c->ejecutar("2019-06-01", "2019-07-31", simulacion);
        return c;
    }
};

TEST_P(Valores, NombresRespondidosConSuTipo) {
    liquidacionCompleta(kEmpl, kCont);
    auto c = correr();
    c->irA(kEmpl, kCont);
    // Where texto is set the answer is compared as text, otherwise as a number; dates fit the
    // number column because a date converts to its day count. The type is compared in both cases,
    // so a right value of another kind fails too.
    const struct {
        const char* nombre;
        VarType tipo;
        double numero; // for the numeric kinds; dates as day counts
        const char* texto;
    } casos[] = {
        {"gStCodUsua", VarType::String, 0, "ADMIN"},
        {"gDtFecDeja", VarType::Date, fecha("2019-06-30"), nullptr},
        {"gStCueBanc", VarType::String, 0, ""},
        {"gSmDiaTrab", VarType::SmallInt, 345, nullptr},
        {"gStNomNiv1", VarType::String, 0, "GERENCIA ADMINISTRATIVA"},
        {"gDtFecIniPriC", VarType::Date, fecha("2019-01-01"), nullptr},
        {"gDtFecFinPriC", VarType::Date, fecha("2019-06-30"), nullptr},
        {"gInTiempoC", VarType::Double, 180, nullptr},
        {"gDoAntiCeC", VarType::Byte, 0, nullptr},
        {"gDoCantidC", VarType::Double, 180, nullptr},
        {"gDoVaBaseC", VarType::Double, 2500000, nullptr},
        {"gDoVaLiquiC", VarType::Double, 1250000, nullptr},
        {"gBoImpPrima", VarType::Double, 1250000, nullptr},
        {"gDtFecIniPriV", VarType::Date, fecha("2018-07-16"), nullptr},
        {"gDtFecFinPriV", VarType::Date, fecha("2019-06-30"), nullptr},
        {"gInTiempoV", VarType::Double, 345, nullptr},
        {"gDoAntiCeV", VarType::Byte, 0, nullptr},
        {"gDoCantidV", VarType::Double, 14.375, nullptr},
        {"gDoVaBaseV", VarType::Double, 2500000, nullptr},
        {"gDoVaLiquiV", VarType::Double, 1197916.67, nullptr},
        {"gBoImpVacac", VarType::Double, 1197916.67, nullptr},
        {"gBoImprime", VarType::SmallInt, 1, nullptr},
        {"gTRegistros", VarType::Integer, 1, nullptr},
        {"gBoMosVaba", VarType::Byte, 0, nullptr},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const Variant v = c->valor(QLatin1String(caso.nombre));
        EXPECT_EQ(v.type(), caso.tipo) << Variant::typeName(v.type()).toStdString();
        // Trimmed because a text column of fixed width may come back padded with blanks.
        if (caso.texto)
            EXPECT_EQ(v.toString().trimmed(), QString::fromUtf8(caso.texto));
        else
            EXPECT_DOUBLE_EQ(v.toDouble(), caso.numero);
    }
    // Kept out of the table since its kind depends on the server's answer: a null count gives an
    // Integer, as DiasNoTrabajadosDelServidor shows.
    const Variant dias = c->valor("gDoDiaNoTra");
    EXPECT_DOUBLE_EQ(dias.toDouble(), 8);
    // Read after the values were asked, so an error row recorded by one of their calculations
    // would show. Bonus, vacation and severance have their book rows here, so none is due.
    EXPECT_TRUE(c->errores().empty());
}

TEST_P(Valores, NombresSinRespuesta) {
    liquidacionCompleta(kEmpl, kCont);
    auto c = correr();
    // Names are matched whole and by case: gStCueBan lacks the last letter of gStCueBanc, and
    // gstcodusua, GDTFECDEJA and gBoimprime differ from answered names only in case.
    for (const char* nombre : {"gStNomProg", "gStDateFormat", "gSmCodEmpr", "gStCueBan",
                               "gstcodusua", "GDTFECDEJA", "gBoimprime", "gDtFecDesdC", ""}) {
        // A mark that no answer would produce: returning false is not enough, the variable must
        // also come back as it went in.
        Variant v(QStringLiteral("sin tocar"));
        EXPECT_FALSE(c->dm().frxReport3GetValue(QLatin1String(nombre), v)) << nombre;
        EXPECT_EQ(v.toString(), QStringLiteral("sin tocar")) << nombre;
    }
    Variant v;
    EXPECT_TRUE(c->dm().frxRptErrorGetValue("gStCodUsua", v));
    EXPECT_EQ(v.type(), VarType::String);
    EXPECT_EQ(v.toString(), QStringLiteral("ADMIN"));
    // gDtFecDeja is answered by the settlement report's callback but not by this one; the two do
    // not share their list of names.
    for (const char* nombre :
         {"gStDateFormat", "gStNomProg", "gSmCodEmpr", "gDtFecDeja", "GSTCODUSUA"}) {
        Variant w(QStringLiteral("sin tocar"));
        EXPECT_FALSE(c->dm().frxRptErrorGetValue(QLatin1String(nombre), w)) << nombre;
        EXPECT_EQ(w.toString(), QStringLiteral("sin tocar"));
    }
}

TEST_P(Valores, CuentaBancariaSegunLaOpcion) {
    liquidacionCompleta(kEmpl, kCont);
    db->contrato(kEmpl, "2", "2019-01-01", "2019-06-30"); // no account
    db->linea(kEmpl, "2", kSueldo, "2019-06-30", 30, 30, 2500000);
    auto c = correr();
    c->irA(kEmpl, kCont);
    // With the option off the answer is an empty text and the account query is not even opened,
    // although the account exists.
    EXPECT_EQ(c->valor("gStCueBanc").toString(), QString());
    EXPECT_FALSE(c->dm().QryCuenBan->Active());

    c->forma().cuentaBancaria = true;
    EXPECT_EQ(c->valor("gStCueBanc").toString().trimmed(), QStringLiteral("0012345678"));
    // Taken after the first answer, which had to open the query; from here the same contract may
    // cost no further request.
    const long antes = c->forma().servidor.peticiones;
    EXPECT_EQ(c->valor("gStCueBanc").toString().trimmed(), QStringLiteral("0012345678"));
    EXPECT_EQ(c->forma().servidor.peticiones, antes); // the open query is reused
    // Reuse must end with the contract: number 2 has no account, and keeping the open query's row
    // would print the account of contract 1.
    c->irA(kEmpl, "2");
    EXPECT_EQ(c->valor("gStCueBanc").toString(), QString());
    EXPECT_EQ(c->valor("gStNomNiv1").type(), VarType::String);
}

TEST_P(Valores, DiasNoTrabajadosDelServidor) {
    liquidacionCompleta(kEmpl, kCont);
    auto c = correr();
    c->irA(kEmpl, kCont);
    ServidorContado& servidor = c->forma().servidor;

    // Unlike the bank account, this value is not kept: asking three times must reach the server
    // three times.
    const long llamadas = servidor.llamadas;
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(c->valor("gDoDiaNoTra").toDouble(), 8);
    EXPECT_EQ(servidor.llamadas, llamadas + 3);

    // The call carries two arguments: the first is the array of inputs, the second the place where
    // the server leaves its answer.
    ASSERT_EQ(servidor.ultimosArgumentos.size(), 2u);
    // A reference into the server's own record, so the checks on it come before the next value is
    // asked.
    const Variant& entrada = servidor.ultimosArgumentos[0];
    ASSERT_EQ(entrada.arrayCount(), 8);
    EXPECT_EQ(entrada.at(0).type(), VarType::Integer);
    EXPECT_EQ(entrada.at(0).toInt(), 1);
    EXPECT_EQ(entrada.at(1).type(), VarType::Boolean);
    // False for a real run; CadaContratoTieneSuFechaFinal expects true here under simulation.
    EXPECT_FALSE(entrada.at(1).toBool());
    EXPECT_EQ(entrada.at(2).toString(), c->dm().QryEmpleado->CommandText());
    EXPECT_EQ(entrada.at(3).type(), VarType::Double);
    EXPECT_EQ(entrada.at(3).toDouble(), kEmpl);
    EXPECT_EQ(entrada.at(4).toString(), kCont);
    EXPECT_EQ(entrada.at(5).type(), VarType::Date);
    // Elements 5 and 6 are the contract's own start and end, not the range 2019-06-01 to
    // 2019-07-31 of the run.
    EXPECT_EQ(entrada.at(5).toDate(), fecha("2018-07-16"));
    EXPECT_EQ(entrada.at(6).type(), VarType::Date);
    EXPECT_EQ(entrada.at(6).toDate(), fecha("2019-06-30"));
    // The company, so that the count never reaches another company's absences.
    EXPECT_EQ(entrada.at(7).type(), VarType::Integer);
    EXPECT_EQ(entrada.at(7).toInt(), 1);

    servidor.consultar = [](std::vector<Variant>& args) {
        // The answer is an array with the error text first and the count third. An empty text with
        // a null count must read as zero days, not as null.
        args[1] = Variant::fromArray({Variant(QString()), Variant::null(), Variant::null()});
        return Variant(true);
    };
    const Variant cero = c->valor("gDoDiaNoTra");
    EXPECT_EQ(cero.type(), VarType::Integer);
    EXPECT_EQ(cero.toInt(), 0);

    servidor.consultar = [](std::vector<Variant>& args) {
        // A count of 3 goes along with the failure to prove that it is ignored: when the server
        // returns false, the text is raised as an exception.
        args[1] = Variant::fromArray(
            {Variant(QStringLiteral("Ausencias no disponibles")), Variant::null(), Variant(3.0)});
        return Variant(false);
    };
    Variant v;
    try {
        c->dm().frxReport3GetValue("gDoDiaNoTra", v);
        // Reached only if nothing was raised; without it a callback that swallowed the failure
        // would pass.
        ADD_FAILURE() << "se esperaba la falla del servidor";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ausencias no disponibles"));
    }
}

TEST_P(Valores, ConteoYOpcionesDelReporte) {
    liquidacionCompleta(kEmpl, kCont);
    // The second contract has no leaving date, yet it is part of the run and counts in
    // gTRegistros.
    db->contrato(kEmpl, "2", "2019-01-01", "");
    db->linea(kEmpl, "2", kSueldo, "2019-06-30", 30, 30, 2500000);
    auto c = correr();
    EXPECT_EQ(c->valor("gTRegistros").toInt(), 2); // contracts, not employees
    c->forma().mostrarBase = true;
    const Variant mosVaba = c->valor("gBoMosVaba");
    EXPECT_EQ(mosVaba.type(), VarType::Byte);
    EXPECT_EQ(mosVaba.toInt(), 1);
    // Without a leaving date the end date is the zero date.
    c->irA(kEmpl, "2");
    const Variant fin = c->valor("gDtFecDeja");
    // The kind stays Date even without a value, so the report does not have to handle null.
    EXPECT_EQ(fin.type(), VarType::Date);
    EXPECT_EQ(fin.toDate(), 0);
}

// Simulation: two active contracts with simulation lines ending on different days.
class Simulacion : public Valores {
protected:
    void dosContratos() {
        // Each pair deduces to double and const char*, which gives the braced list a single type
        // to loop over.
        for (const auto& [empl, fin] : {std::pair{5001.0, "2019-12-31"}, {5002.0, "2019-11-30"}}) {
            db->contrato(empl, kCont, "2019-01-01", "");
            // Both contracts share the date 2019-07-31 and differ only in the last argument, the
            // end date that the tests expect back.
            db->linea(empl, kCont, kSueldo, "2019-07-31", 30, 30, 2500000, "T", fin);
            db->linea(empl, kCont, kCesantias, "2019-07-31", 180, 180, 1250000, "T", fin);
            db->cesantia(empl, kCont, 1, "2019-07-31", "D", "C", "2019-01-01", 1250000, 75000);
        }
    }
};

TEST_P(Simulacion, CadaContratoTieneSuFechaFinal) {
    dosContratos();
    Corrida c(*db);
    // One contract is selected, but the run takes both: 5002 must not inherit the end date of
    // 5001.
    c.seleccionar(5001, kCont);
    c.ejecutar("2019-07-01", "2019-07-31", true);
    // Days in months of 30 from 2019-01-01: twelve months give 360, with 31 December adding
    // nothing, and eleven give 330.
    const struct {
        double empl;
        const char* fin;
        int diasEmpresa;
    } casos[] = {{5001, "2019-12-31", 360}, {5002, "2019-11-30", 330}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.empl);
        c.irA(caso.empl, kCont);
        EXPECT_EQ(c.valor("gDtFecDeja").toDate(), fecha(caso.fin));
        EXPECT_EQ(c.valor("gSmDiaTrab").toInt(), caso.diasEmpresa);
        // Asked only for the request it sends, whose arguments are checked next.
        c.valor("gDoDiaNoTra");
        EXPECT_EQ(c.forma().servidor.ultimosArgumentos[0].at(6).toDate(), fecha(caso.fin));
        EXPECT_TRUE(c.forma().servidor.ultimosArgumentos[0].at(1).toBool());
        // QrySumCesan's parameters are looked at after gBoImprime was asked for this contract;
        // they must run to the contract's end and not to 2019-07-31, where the run ends.
        ASSERT_EQ(c.valor("gBoImprime").toInt(), 1);
        TClientDataSet& sumas = *c.dm().QrySumCesan;
        EXPECT_EQ(sumas.ParamByName("FECINIC1").Value().toDate(), fecha("2019-01-01"));
        EXPECT_EQ(sumas.ParamByName("FECFINA1").Value().toDate(), fecha(caso.fin));
    }
}

TEST_P(Simulacion, UnSoloContratoComoLaCorridaLoAbrio) {
    dosContratos();
    Corrida c(*db);
    c.ejecutar("2019-07-01", "2019-07-31", true, QStringLiteral("b.cod_empl = 5002"));
    // The run opened QryFecReti for the selected contract: the same values send nothing more.
    const TDateTime abierta = c.dm().QryFecReti->FieldByName("fec_acum").AsDateTime();
    EXPECT_EQ(abierta, fecha("2019-11-30"));
    // Counted after the run and before the values, so that a needless reopening of QryFecReti
    // would raise it.
    const long antes = c.forma().servidor.peticiones;
    EXPECT_EQ(c.valor("gDtFecDeja").toDate(), abierta);
    EXPECT_EQ(c.valor("gSmDiaTrab").toInt(), 330);
    EXPECT_EQ(c.forma().servidor.peticiones, antes);
}

NM_EN_MOTORES(Valores);
// Simulacion needs its own instantiation: the cases belong to the suite's name and are not taken
// over from Valores.
NM_EN_MOTORES(Simulacion);

} // namespace
} // namespace nm::prueba
