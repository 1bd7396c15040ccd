// The service-bonus and vacation detail, items 1 to 12, on small fixture databases.

#include "tests/data/CalculosFixture.h"

#include "platform/core/Format.h"
#include "platform/db/TClientDataSet.h"

namespace nm::prueba {
namespace {

constexpr double kEmpl = 1001;
const QString kCont = QStringLiteral("1");

// A test first adds the contract, its lines and its book rows, and then calls correr, which runs
// over what is in the database at that moment and selects the contract. Rows added later would not
// be part of the setup that the run reads at its start.
class PrimVaca : public PruebaMotor {
protected:
    // A contract hired 2018-07-16 that left on 2019-06-30, with its salary line.
    void contrato(const QString& rotTurn = QStringLiteral("N")) {
        db->contrato(kEmpl, kCont, "2018-07-16", "2019-06-30", rotTurn);
        db->linea(kEmpl, kCont, kSueldo, "2019-06-30", 30, 30, 2500000);
    }
    std::unique_ptr<Corrida> correr() {
        auto c = std::make_unique<Corrida>(*db);
        c->ejecutar("2019-06-01", "2019-07-31");
        c->irA(kEmpl, kCont);
        return c;
    }
};

// The type is checked as well as the value, because an empty date must still arrive as a date
// holding 0 and not as a plain number.
void esFecha(const Variant& v, TDateTime esperada) {
    EXPECT_EQ(v.type(), VarType::Date);
    EXPECT_EQ(v.toDate(), esperada);
}

void esNumero(const Variant& v, double esperado) {
    EXPECT_EQ(v.type(), VarType::Double);
    EXPECT_DOUBLE_EQ(v.toDouble(), esperado);
}

TEST_P(PrimVaca, SinLineasDePrimaNadaSeConsulta) {
    contrato();
    auto c = correr();
    // Taken after the run has finished, so that only requests caused by reading items can change
    // the count.
    const long antes = c->forma().servidor.peticiones;
    esFecha(c->item(1), 0);
    esFecha(c->item(2), 0);
    for (int item : {3, 4, 5, 6})
        esNumero(c->item(item), 0);
    EXPECT_EQ(c->forma().servidor.peticiones, antes);
    EXPECT_FALSE(c->dm().QryLPrima->Active());
    EXPECT_FALSE(c->dm().QryBasePrim->Active());
    EXPECT_TRUE(c->errores().empty());
}

TEST_P(PrimVaca, LineasSinLibroSumanDiasYAnotanLaBase) {
    contrato();
    // Two lines of different concepts: the days add up to 150 + 30 = 180 and the amounts to
    // 1041666.67 + 208333.33 = 1250000.
    db->linea(kEmpl, kCont, kPrima1, "2019-06-30", 150, 150, 1041666.67);
    db->linea(kEmpl, kCont, kPrima2, "2019-06-30", 30, 30, 208333.33);
    auto c = correr();
    esFecha(c->item(1), 0);
    esFecha(c->item(2), 0);
    // With no book row to give a period, the time falls back to the days of the lines.
    esNumero(c->item(3), 180);
    esNumero(c->item(4), 180);
    esNumero(c->item(6), 1250000);
    // Asking for the base is what logs the missing book row. It happens once although there are
    // two lines, and the message names concept 20.
    esNumero(c->item(5), 0);
    ASSERT_EQ(c->errores().size(), 1u);
    EXPECT_EQ(c->errores()[0], QStringLiteral("El Empleado tiene vr pagado concepto 20 sin dato "
                                              "en libro primas fecha pago 30/06/2019"));
}

TEST_P(PrimVaca, PeriodoDeDosFilasDelLibro) {
    contrato();
    db->linea(kEmpl, kCont, kPrima1, "2019-06-30", 180, 180, 1250000);
    db->prima(kEmpl, kCont, "2019-06-30", "2019-01-01", "2019-03-31", 2400000);
    db->prima(kEmpl, kCont, "2019-06-30", "2019-04-01", "2019-06-30", 2600000);
    auto c = correr();
    // The period spans both rows, from the earliest start to the latest end, which makes six
    // months of 30 days.
    esFecha(c->item(1), fecha("2019-01-01"));
    esFecha(c->item(2), fecha("2019-06-30"));
    esNumero(c->item(3), 180);
    // The base is the first row of the concept, whichever the book returns first.
    const double base = c->item(5).toDouble();
    EXPECT_TRUE(base == 2400000 || base == 2600000) << base;
    EXPECT_TRUE(c->errores().empty());
    // Reading the items must leave the lines dataset on its first record.
    EXPECT_EQ(c->dm().QryPrenoIngYEgr->RecNo(), 1);
}

TEST_P(PrimVaca, TiempoDeVacacionesPorTurnoRotativo) {
    // With the flag "S" the time is the quantity x 360 / 15, rounded half to even: 0.1875 gives
    // 4.5 and becomes 4, while 0.0625 gives 1.5 and becomes 2. Any other flag here, lowercase "s"
    // included, takes the 360 days of the book's period as a double.
    const struct {
        const char* rotTurn;
        double cantidad;
        VarType tipo;
        double dias;
    } casos[] = {{"S", 7.5, VarType::Int64, 180},
                 {"S", 0.1875, VarType::Int64, 4}, // 4.5 to the even neighbour
                 {"S", 0.0625, VarType::Int64, 2}, // 1.5 to the even neighbour
                 {"N", 7.5, VarType::Double, 360},
                 {"s", 7.5, VarType::Double, 360}};
    double empl = 2000;
    for (const auto& caso : casos) {
        ++empl;
        db->contrato(empl, kCont, "2018-07-16", "2019-07-15", QString::fromLatin1(caso.rotTurn));
        db->linea(empl, kCont, kVacaciones, "2019-07-15", 0, caso.cantidad, 1000000);
        db->vacaciones(empl, kCont, "2019-07-15", "2018-07-16", "2019-07-15", 2500000);
    }
    // One run serves all cases, so it is created only after every contract has been inserted.
    Corrida c(*db);
    c.ejecutar("2019-06-01", "2019-07-31");
    // The counter restarts so that the second loop meets the same employee numbers, 2001 onwards,
    // in the same order as the table.
    empl = 2000;
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.rotTurn) + " " + std::to_string(caso.cantidad));
        c.irA(++empl, kCont);
        const Variant v = c.item(9);
        EXPECT_EQ(v.type(), caso.tipo);
        EXPECT_DOUBLE_EQ(v.toDouble(), caso.dias);
        esFecha(c.item(7), fecha("2018-07-16"));
        esFecha(c.item(8), fecha("2019-07-15"));
        esNumero(c.item(10), caso.cantidad);
        esNumero(c.item(11), 2500000);
        esNumero(c.item(12), 1000000);
    }
}

TEST_P(PrimVaca, VacacionesSinLibro) {
    contrato(QStringLiteral("S"));
    db->linea(kEmpl, kCont, kVacaciones, "2019-06-30", 0, 7.5, 625000);
    auto c = correr();
    // Item 9 has nothing to report without a book row, also for rotating shifts.
    const Variant tiempo = c->item(9);
    // The type separates this result from a computed time: 7.5 on a rotating shift would otherwise
    // give 180 as Int64.
    EXPECT_EQ(tiempo.type(), VarType::SmallInt);
    EXPECT_EQ(tiempo.toInt(), 0);
    esFecha(c->item(7), 0);
    esNumero(c->item(11), 0);
    ASSERT_EQ(c->errores().size(), 1u);
    EXPECT_EQ(c->errores()[0], QStringLiteral(" El Empleado tiene vr pagado concepto 30 sin dato "
                                              "en libro vacaciones fecha pago 30/06/2019"));
}

TEST_P(PrimVaca, GanaLaFechaDeLaUltimaLinea) {
    contrato();
    // The concept lines come ordered by concept: the cod_pri2 line is the later one.
    db->linea(kEmpl, kCont, kPrima1, "2019-06-15", 165, 165, 1100000);
    db->linea(kEmpl, kCont, kPrima2, "2019-07-15", 15, 15, 100000);
    db->prima(kEmpl, kCont, "2019-06-15", "2019-01-01", "2019-06-14", 2400000);
    db->prima(kEmpl, kCont, "2019-07-15", "2019-06-15", "2019-07-14", 2600000);
    auto c = correr();
    // The second line was paid on 2019-07-15, so its book row supplies the period and the base.
    // The time is that row's 30 days, not the 165 + 15 of the lines.
    esFecha(c->item(1), fecha("2019-06-15"));
    esFecha(c->item(2), fecha("2019-07-14"));
    esNumero(c->item(3), 30);
    esNumero(c->item(5), 2600000);
    EXPECT_TRUE(c->errores().empty());
}

TEST_P(PrimVaca, CadaPeticionAnotaSuError) {
    contrato();
    db->linea(kEmpl, kCont, kPrima1, "2019-06-30", 180, 180, 1250000);
    db->linea(kEmpl, kCont, kVacaciones, "2019-06-30", 0, 7.5, 625000);
    auto c = correr();
    // Messages are not merged: three requests for item 5 and one for item 11 must leave four.
    for (int i = 0; i < 3; ++i)
        c->item(5);
    c->item(11);
    const auto errores = c->errores();
    ASSERT_EQ(errores.size(), 4u);
    EXPECT_EQ(errores[0], errores[1]);
    EXPECT_EQ(errores[1], errores[2]);
    EXPECT_TRUE(errores[3].startsWith(QStringLiteral(" El Empleado")));
    TClientDataSet& e = *c->dm().CdsErrores;
    // Every error row has to carry the employee's code, not only the text.
    for (e.First(); !e.Eof(); e.Next())
        EXPECT_EQ(e.FieldByName("COD_EMPL").AsFloat(), kEmpl);
}

TEST_P(PrimVaca, LosLibrosSeReusanYLasBasesNo) {
    contrato();
    db->linea(kEmpl, kCont, kPrima1, "2019-06-30", 180, 180, 1250000);
    db->prima(kEmpl, kCont, "2019-06-30", "2019-01-01", "2019-06-30", 2500000);
    auto c = correr();
    // A reference to the live counter, so each later check sees the requests made up to then.
    long& peticiones = c->forma().servidor.peticiones;
    const long inicio = peticiones;
    c->item(1);
    // The first item opens the bonus book, and items 2 and 3 are answered from the same rows
    // without another request.
    EXPECT_EQ(peticiones, inicio + 1);
    c->item(2);
    c->item(3);
    EXPECT_EQ(peticiones, inicio + 1);
    esNumero(c->item(5), 2500000);
    esNumero(c->item(5), 2500000);
    // One request for the book plus one for each of the two base reads makes 3.
    EXPECT_EQ(peticiones, inicio + 3);
}

TEST_P(PrimVaca, ItemsFueraDeRango) {
    contrato();
    db->linea(kEmpl, kCont, kPrima1, "2019-06-30", 180, 180, 1250000);
    auto c = correr();
    // The bonus line has no book row, so an item number wrongly treated as a bonus item could show
    // up as a request or an error.
    const long antes = c->forma().servidor.peticiones;
    for (int item : {0, 14, -1}) {
        const Variant v = c->item(item);
        EXPECT_EQ(v.type(), VarType::SmallInt);
        EXPECT_EQ(v.toInt(), 0);
    }
    EXPECT_EQ(c->forma().servidor.peticiones, antes);
    EXPECT_TRUE(c->errores().empty());
}

NM_EN_MOTORES(PrimVaca);

} // namespace
} // namespace nm::prueba
