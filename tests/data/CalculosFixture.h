#pragma once
// Small payroll databases for the settlement figures, built by each test on SQLite (a file) or
// PostgreSQL (a throwaway database on the server of NMDULMO_PG_*), a request form of the tests'
// own, and the run that brings the data module to the state the report reads.

#include "data/DNmDulmo.h"
#include "data/FormaLiquidacion.h"
#include "platform/db/AppServer.h"
#include "platform/db/TClientDataSet.h"
#include "tests/support/BaseDePrueba.h"
#include "tests/support/FormaSinVentana.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace nm::prueba {

// Concept codes of the fixture company (1).
enum Concepto : int {
    kSueldo = 1,
    kPrima1 = 20,
    kPrima2 = 21,
    kVacaciones = 30,
    kCesantiasAnt = 40, // cod_cesa
    kCesantias = 41,    // cod_cesd
    kIntereses = 42,
    kSalud = 201
};

QString nombreMotor(Motor motor);
// False with the reason when the engine cannot be used here (PostgreSQL not configured).
bool motorDisponible(Motor motor, QString& motivo);

// A company with its payroll parameters, concept catalogue and one payroll period (June 2019);
// the test adds contracts, concept lines and book rows, then starts the data module on it.
class EmpresaCalculos : public BaseDePrueba {
public:
    // With demo > 0, the demo company of that many contracts instead of the fixture company.
    explicit EmpresaCalculos(Motor motor, int demo = 0);

    // An employee contract of parameter group 1. Dates as "YYYY-MM-DD", empty for null.
    void contrato(double codEmpl, const QString& nroCont, const QString& fecIngr,
                  const QString& fecDeja, const QString& rotTurn = QStringLiteral("N"));
    // One payroll line in nm_preno (tip_nomi 'D').
    void linea(double codEmpl, const QString& nroCont, int concepto, const QString& fecAcum,
               int numDias, double canAcum, double valAcum, const QString& actEsta = "A",
               const QString& fecFina = QString());
    void prima(double codEmpl, const QString& nroCont, const QString& fecPago,
               const QString& fecDesd, const QString& fecHast, double basLiqu,
               int codConc = kPrima1);
    void vacaciones(double codEmpl, const QString& nroCont, const QString& fecPago,
                    const QString& fecCau1, const QString& fecCau2, double ultSuel,
                    double proVari = 0);
    // A severance record; tipCesa 'D' definitive, tipRegi 'C' or 'T'.
    void cesantia(double codEmpl, const QString& nroCont, int rmtCesa, const QString& fecCesa,
                  const QString& tipCesa, const QString& tipRegi, const QString& fecDesd,
                  double valCesa, double valInte, double valPces = 0, double valPint = 0);
    void cuenta(double codEmpl, const QString& nroCont, const QString& tipEnti,
                const QString& nroCuen);
    void ausencia(double codEmpl, const QString& nroCont, const QString& fecInic,
                  const QString& fecFina, const QString& tipAuse);
    void ejecutar(const QString& sql);

    // The application server on this database (read-only, as the module connects).
    std::unique_ptr<AppServer> servidor();

private:
    void abrir(int demo);
    int registro_ = 0;
};

// The data module bound to a test form over a fixture, brought to the state in which the report
// asks for its values: company 1, the run's inputs, concept lines, working set on its first
// record.
class Corrida {
public:
    explicit Corrida(EmpresaCalculos& db);
    ~Corrida();

    // The contract the grid stands on when the run starts (the first listed row when not set).
    void seleccionar(double codEmpl, const QString& nroCont) {
        selEmpl_ = codEmpl;
        selCont_ = nroCont;
    }
    // Lists the contracts the condition selects (appended to the employee statement; empty for
    // all of company 1), with the grid on the first listed row, and runs the data steps of a run.
    void ejecutar(const QString& fecInicial, const QString& fecFinal, bool simulacion = false,
                  const QString& condicion = QString());
    // Moves the working set to a contract; fails the test when it is not there.
    void irA(double codEmpl, const QString& nroCont);
    Variant valor(const QString& nombre); // frxReport3GetValue, failing when unanswered
    Variant item(int32_t item);           // CalculaDetPrimVaca for the current record
    std::vector<QString> errores() const; // MSG_ERRO of every error row

    // The request form: every request counted, Consultar answerable by the test.
    FormaContada& forma() { return *forma_; }
    TDtmNmDulmo& dm() { return *dm_; }

private:
    std::unique_ptr<FormaContada> forma_;
    std::unique_ptr<TDtmNmDulmo> dm_;
    double selEmpl_ = 0;
    QString selCont_;
};

TDateTime fecha(const char* iso); // "YYYY-MM-DD"

// A test run on each engine: PostgreSQL is skipped when it is not configured, unless CI is set.
class PruebaMotor : public ::testing::TestWithParam<Motor> {
protected:
    void SetUp() override;
    std::unique_ptr<EmpresaCalculos> db;
};

std::string nombrePrueba(const ::testing::TestParamInfo<Motor>& info);

#define NM_EN_MOTORES(Suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Motores, Suite,                                                                            \
        ::testing::Values(::nm::prueba::Motor::SQLite, ::nm::prueba::Motor::PostgreSQL),           \
        ::nm::prueba::nombrePrueba)

} // namespace nm::prueba
