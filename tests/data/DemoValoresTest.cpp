// The report values of the demo company's contracts against the legal formulas its books follow:
// bonus = base x days / 360, vacations = base x days / 720, severance = base x days / 360 and
// its interest = severance x days x 12% / 360.

#include "tests/data/CalculosFixture.h"
#include "tests/support/Postgres.h"

#include "demo/DemoData.h"
#include "platform/db/TClientDataSet.h"
#include "util/UtilVelnar.h"

namespace nm::prueba {
namespace {

// Each test walks one run over a company built for the engine given as parameter: ir selects a
// contract, then numero and dia read the values the run computes for it, so a value read before
// any ir belongs to no chosen contract.
class DemoValores : public PruebaMotor {
protected:
    void SetUp() override {
        QString motivo;
        // The engine check comes before the database is built, so an engine that cannot be reached
        // is reported with its motive.
        if (!motorDisponible(GetParam(), motivo))
            NM_FALTA_SERVIDOR(motivo);
        db = std::make_unique<EmpresaCalculos>(GetParam(), 60);
        corrida = std::make_unique<Corrida>(*db);
        // The form option has to be set before ejecutar, because the run starts from the form as
        // it stands then.
        corrida->forma().cuentaBancaria = true;
        corrida->ejecutar("2019-01-01", "2019-12-31");
    }
    double numero(const char* nombre) { return corrida->valor(QLatin1String(nombre)).toDouble(); }
    TDateTime dia(const char* nombre) { return corrida->valor(QLatin1String(nombre)).toDate(); }
    void ir(const DemoContract& c) { corrida->irA(c.codEmpl, QLatin1String(c.nroCont)); }

    // Declared in the derived class, so it is destroyed before the inherited db it was built on.
    std::unique_ptr<Corrida> corrida;
};

// Amounts are rounded to whole pesos in the books.
constexpr double kPeso = 1.0;
// The 2019 transport aid, part of the severance base of salaries up to two minimum wages.
constexpr double kAuxilioTransporte = 97032;

// Reads the current row of the book, so the caller must already be on the right contract. The
// caller also decides whether the transport aid counts; nothing here checks the salary limit.
double baseCesantia(TClientDataSet& libro, bool auxilio) {
    return libro.FieldByName("sue_basi").AsFloat() + libro.FieldByName("sal_vari").AsFloat() +
           (auxilio ? kAuxilioTransporte : 0);
}

TEST_P(DemoValores, LiquidacionCompletaSigueLasFormulas) {
    ir(DemoData::kNormal);
    EXPECT_EQ(dia("gDtFecDeja"), fecha("2019-06-30"));
    // Months count as 30 days and both ends are included: March 2016 to June 2019 is 40 months,
    // hence 1200.
    EXPECT_EQ(numero("gSmDiaTrab"), DiasEntreFechas("C", fecha("2016-03-01"), fecha("2019-06-30")));
    EXPECT_EQ(numero("gSmDiaTrab"), 1200);
    EXPECT_FALSE(corrida->valor("gStCueBanc").toString().trimmed().isEmpty());
    EXPECT_FALSE(corrida->valor("gStNomNiv1").toString().trimmed().isEmpty());

    EXPECT_EQ(dia("gDtFecIniPriC"), fecha("2019-01-01"));
    EXPECT_EQ(dia("gDtFecFinPriC"), fecha("2019-06-30"));
    EXPECT_EQ(numero("gInTiempoC"), 180);
    EXPECT_NEAR(numero("gDoVaLiquiC"), numero("gDoVaBaseC") * numero("gInTiempoC") / 360, kPeso);

    EXPECT_EQ(dia("gDtFecIniPriV"), fecha("2019-03-01"));
    EXPECT_EQ(dia("gDtFecFinPriV"), fecha("2019-06-30"));
    EXPECT_EQ(numero("gInTiempoV"), 120);
    // Fifteen days of vacation per 360 worked: 120 x 15 / 360 = 5 days.
    EXPECT_DOUBLE_EQ(numero("gDoCantidV"), numero("gInTiempoV") * 15 / 360);
    // Dividing by 720 is the same rule in money: 120 / 720 of a monthly base is a sixth of it,
    // which equals 5 of its 30 days.
    EXPECT_NEAR(numero("gDoVaLiquiV"), numero("gDoVaBaseV") * numero("gInTiempoV") / 720, kPeso);

    // A fatal check, since the severance row below is only worth reading when the flag is 1.
    ASSERT_EQ(numero("gBoImprime"), 1);
    TClientDataSet& libro = *corrida->dm().QryDLCesan;
    const double dias = libro.FieldByName("dia_Trab").AsFloat();
    const double cesantia = libro.FieldByName("val_Cesa").AsFloat();
    EXPECT_EQ(dias, 180);
    EXPECT_NEAR(cesantia, baseCesantia(libro, false) * dias / 360, kPeso);
    // Interest is computed on the severance stored in the book, not on the recomputed one. With
    // 180 days it is 6% of that amount.
    EXPECT_NEAR(libro.FieldByName("val_inte").AsFloat(), cesantia * dias * 0.12 / 360, kPeso);
    EXPECT_TRUE(corrida->dm().QryRegLiqu->Active());
    EXPECT_TRUE(corrida->dm().QrySumCesan->Active());
}

TEST_P(DemoValores, CasosEspeciales) {
    ir(DemoData::kTwoBonusRows);
    EXPECT_EQ(dia("gDtFecIniPriC"), fecha("2019-01-01"));
    EXPECT_EQ(dia("gDtFecFinPriC"), fecha("2019-06-30"));
    EXPECT_EQ(numero("gInTiempoC"), 180);

    ir(DemoData::kRotTurn);
    // For this contract the time follows from the quantity: 7.5 x 360 / 15 = 180 days, delivered
    // as an integer type.
    EXPECT_DOUBLE_EQ(numero("gDoCantidV"), 7.5);
    EXPECT_EQ(corrida->valor("gInTiempoV").type(), VarType::Int64);
    EXPECT_EQ(numero("gInTiempoV"), 180);

    // Leave and suspension count, the other absence does not; the book's days worked leave them
    // out, and its severance follows the formula on those days.
    ir(DemoData::kAbsences);
    EXPECT_EQ(numero("gDoDiaNoTra"), 8);
    ASSERT_EQ(numero("gBoImprime"), 1);
    TClientDataSet& libro = *corrida->dm().QryDLCesan;
    const double dias = libro.FieldByName("dia_Trab").AsFloat();
    // Nine months of 30 days give 270, less the 8 days not worked, so the book must hold 262.
    EXPECT_EQ(dias, DiasEntreFechas("C", fecha("2019-01-01"), fecha("2019-09-30")) - 8);
    EXPECT_EQ(libro.FieldByName("dia_notr").AsFloat(), 8);
    EXPECT_NEAR(libro.FieldByName("val_Cesa").AsFloat(), baseCesantia(libro, true) * dias / 360,
                kPeso);

    ir(DemoData::kNoBankAccount);
    EXPECT_EQ(corrida->valor("gStCueBanc").toString(), QString());

    ir(DemoData::kCesaOnly);
    EXPECT_EQ(numero("gBoImprime"), 0);

    // Earlier contracts of this test may have logged messages, so the new ones are counted from
    // here.
    const int antes = corrida->dm().CdsErrores->RecordCount();
    ir(DemoData::kBonusNoBook);
    // The paid amount comes from the payroll lines and survives without a book row, while the base
    // falls to 0.
    EXPECT_EQ(numero("gDoVaBaseC"), 0);
    EXPECT_GT(numero("gDoVaLiquiC"), 0);
    ir(DemoData::kSeveranceNoBook);
    EXPECT_EQ(numero("gBoImprime"), 0);
    const auto errores = corrida->errores();
    // Fatal, because the next checks index the two new messages; the bonus one comes first, as its
    // contract was visited first.
    ASSERT_EQ(static_cast<int>(errores.size()), antes + 2);
    EXPECT_TRUE(errores[antes].contains(QStringLiteral(" sin dato en libro primas fecha pago ")));
    EXPECT_TRUE(
        errores[antes + 1].contains(QStringLiteral(" sin dato en libro cesantias fecha pago ")));
}

NM_EN_MOTORES(DemoValores);

} // namespace
} // namespace nm::prueba
