// The legal cross-check on a company whose every right answer is known: each true inconsistency
// of the books found once, and none of the normal cases flagged — a rotating-shift vacation
// (quantity x 360 / 15, whatever the book's dates), vacation days owed kept to two decimals, a
// leave that the settlement deducts, and the interest of a wrong severance (the severance's
// finding, not a second one).

#include "tests/data/CalculosFixture.h"

#include "data/Auditoria.h"

#include <map>

namespace nm::prueba {
namespace {

const QString kCont = QStringLiteral("000001");

class Auditoria : public PruebaMotor {
protected:
    void contrato(double e, const char* rotTurn = "N") {
        db->contrato(e, kCont, "2016-03-01", "2019-06-30", QString::fromLatin1(rotTurn));
        db->linea(e, kCont, kSueldo, "2019-06-30", 30, 30, 2500000);
    }
    void prima(double e, double dias, double base, double valor) {
        db->linea(e, kCont, kPrima1, "2019-06-30", int(dias), dias, valor);
        db->ejecutar(QStringLiteral("INSERT INTO nm_prima (cod_empr, cod_empl, nro_cont, rmt_prim, "
                                    "tip_lpri, fec_pago, fec_desd, fec_hast, dia_labo, bas_liqu, "
                                    "val_prim, cod_conc) VALUES (1, %1, '000001', 1, 'D', "
                                    "'2019-06-30', '2019-01-01', '2019-06-30', %2, %3, %4, %5)")
                         .arg(e)
                         .arg(dias)
                         .arg(base, 0, 'f', 2)
                         .arg(valor, 0, 'f', 2)
                         .arg(int(kPrima1)));
    }
    // Vacation days owed as the book keeps them; the line pays the same quantity.
    void vacaciones(double e, const char* desde, double diasVaca, double base, double valor) {
        db->linea(e, kCont, kVacaciones, "2019-06-30", 0, diasVaca, valor);
        db->ejecutar(QStringLiteral("INSERT INTO nm_vacac (cod_empr, cod_empl, nro_cont, rmt_vaca, "
                                    "fec_pago, fec_cau1, fec_cau2, ult_suel, pro_vari, dia_vaca, "
                                    "val_vaca) VALUES (1, %1, '000001', 1, '2019-06-30', '%2', "
                                    "'2019-06-30', %3, 0, %4, %5)")
                         .arg(e)
                         .arg(QString::fromLatin1(desde))
                         .arg(base, 0, 'f', 2)
                         .arg(diasVaca)
                         .arg(valor, 0, 'f', 2));
    }
    void cesantias(double e, double dias, double valor, double interes) {
        db->linea(e, kCont, kCesantias, "2019-06-30", int(dias), dias, valor);
        db->ejecutar(QStringLiteral("INSERT INTO nm_cesan (cod_empr, rmt_cesa, cod_empl, nro_cont, "
                                    "fec_desd, fec_hast, dia_trab, dia_notr, fec_cesa, sue_basi, "
                                    "sal_vari, bas_liqu, val_cesa, val_inte, por_inte, val_pces, "
                                    "val_pint, tip_cesa, tip_regi) VALUES (1, 1, %1, '000001', "
                                    "'2019-01-01', '2019-06-30', %2, 0, '2019-06-30', 2500000, 0, "
                                    "2500000, %3, %4, 12, 0, 0, 'D', 'C')")
                         .arg(e)
                         .arg(dias)
                         .arg(valor, 0, 'f', 2)
                         .arg(interes, 0, 'f', 2));
    }
};

TEST_P(Auditoria, CadaInconsistenciaUnaVezYNingunCasoNormal) {
    // Normal: the bonus of a half year.
    contrato(2001);
    prima(2001, 180, 2500000, 1250000);
    // Normal: a rotating-shift contract paid 7.5 days owed = 180 days of service, though the
    // book's dates span a year.
    contrato(2002, "S");
    vacaciones(2002, "2018-07-01", 7.5, 2000000, 500000);
    // Normal: 350 days give 14.5833 days owed, kept as 14.58: 222 pesos below the formula.
    contrato(2003);
    vacaciones(2003, "2018-07-11", 14.58, 2000000, 972000);
    // Normal, at the edge: 27 days give 1.125 days owed, kept as 1.13: 333 pesos above.
    contrato(2004);
    vacaciones(2004, "2019-06-04", 1.13, 2000000, 2000000.0 / 30 * 1.13);
    // Normal: a 10-day unpaid leave inside the period, deducted as the settlement deducts it.
    contrato(2005);
    db->ausencia(2005, kCont, "2019-03-01", "2019-03-10", "L");
    cesantias(2005, 170, 1180556, 66899);
    // Wrong: ten days too many; the interest follows the wrong severance and is right on it.
    contrato(2006);
    cesantias(2006, 190, 1319444, 83565);
    // Wrong: the severance is right, its interest is twice what it should be.
    contrato(2007);
    cesantias(2007, 180, 1250000, 150000);
    // Wrong: the bonus paid 50,000 too much.
    contrato(2008);
    prima(2008, 180, 2500000, 1300000);
    // Wrong: 7.54 days owed for 180 days of service (7.5).
    contrato(2009);
    vacaciones(2009, "2019-01-01", 7.54, 2000000, 2000000.0 / 30 * 7.54);
    // Wrong: a rotating-shift contract whose book pays 15 days owed for the 7.5 paid.
    contrato(2010, "S");
    db->linea(2010, kCont, kVacaciones, "2019-06-30", 0, 7.5, 500000);
    db->ejecutar("INSERT INTO nm_vacac (cod_empr, cod_empl, nro_cont, rmt_vaca, fec_pago, "
                 "fec_cau1, fec_cau2, ult_suel, pro_vari, dia_vaca, val_vaca) VALUES (1, 2010, "
                 "'000001', 1, '2019-06-30', '2018-07-01', '2019-06-30', 2000000, 0, 15, 1000000)");

    Corrida corrida(*db);
    corrida.ejecutar("2019-06-01", "2019-06-30");
    const ResultadoAuditoria r = AuditarLiquidacion(corrida.dm());
    QString todas;
    std::map<double, std::vector<DiferenciaLegal>> porContrato;
    for (const DiferenciaLegal& d : r.diferencias) {
        porContrato[d.codEmpl].push_back(d);
        todas += QStringLiteral("%1 %2: libro %3 (días %4), ley %5 (días %6), diferencia %7, "
                                "tolerancia %8\n")
                     .arg(d.codEmpl)
                     .arg(d.concepto)
                     .arg(d.valorLibro, 0, 'f', 0)
                     .arg(d.diasLibro)
                     .arg(d.valorLey, 0, 'f', 2)
                     .arg(d.diasLey)
                     .arg(d.diferencia(), 0, 'f', 2)
                     .arg(d.tolerancia, 0, 'f', 2);
    }
    SCOPED_TRACE(todas.toStdString());
    // Every figure was looked at: 6 bonus and vacation rows, 3 severance rows and their interest.
    EXPECT_EQ(r.cifras, 2 + 5 + 2 * 3);

    const struct {
        double empl;
        const char* concepto;
        double diferencia;
    } esperadas[] = {
        {2006, "Cesantías", 1319444 - 2500000.0 * 180 / 360},
        {2007, "Intereses de cesantías", 150000 - 75000},
        {2008, "Prima de servicios", 50000},
        {2009, "Vacaciones", 2000000.0 / 30 * 7.54 - 500000},
        {2010, "Vacaciones", 500000},
    };
    EXPECT_EQ(r.diferencias.size(), std::size(esperadas));
    for (const auto& e : esperadas) {
        SCOPED_TRACE(e.empl);
        ASSERT_EQ(porContrato[e.empl].size(), 1u);
        const DiferenciaLegal& d = porContrato[e.empl].front();
        EXPECT_EQ(d.concepto, QString::fromUtf8(e.concepto));
        EXPECT_NEAR(d.diferencia(), e.diferencia, 0.01);
        EXPECT_GT(std::fabs(d.diferencia()), d.tolerancia);
    }
    // The wrong severance shows the book's 190 days beside the 180 of the law.
    EXPECT_EQ(porContrato[2006].front().diasLibro, 190);
    EXPECT_EQ(porContrato[2006].front().diasLey, 180);
}

// The tolerances follow the book's precision: 0.005 of a day through each formula, half a peso.
TEST(AuditoriaTolerancia, LaPrecisionDelLibroPorLaFormula) {
    EXPECT_NEAR(ToleranciaVacaciones(2000000), 2000000.0 / 720 * 0.12 + 0.5, 1e-9);
    EXPECT_NEAR(ToleranciaVacaciones(2000000), 333.83, 0.01);
    EXPECT_NEAR(ToleranciaPrima(2500000), 2500000.0 / 360 * 0.005 + 0.5, 1e-9);
    EXPECT_NEAR(ToleranciaCesantias(2500000), ToleranciaPrima(2500000), 1e-9);
    EXPECT_NEAR(ToleranciaIntereses(1250000), 1250000 * 0.12 / 360 * 0.005 + 0.5, 1e-9);
}

} // namespace

NM_EN_MOTORES(Auditoria);

} // namespace nm::prueba
