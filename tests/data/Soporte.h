#pragma once
// What the data module's tests share: a payroll database made by the test (SQLite file, or a
// throwaway PostgreSQL database), a request form without a window that records what the data
// module sets on it, and a progress window that records its calls.

#include "data/FormaLiquidacion.h"
#include "data/Progreso.h"
#include "data/VariablesCorrida.h"
#include "platform/db/TClientDataSet.h"
#include "platform/remote/SDCOMConnection.h"
#include "tests/support/BaseDePrueba.h"
#include "tests/support/FormaSinVentana.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace nm::prueba {

// A database with the payroll schema, writable by the test; the module reads it through a
// connection of its own.
class BaseDatos : public BaseDePrueba {
public:
    // SQLite: a new file in a temporary folder.
    explicit BaseDatos(Motor motor = Motor::SQLite);
    // PostgreSQL: a new database on the server of NMDULMO_PG_*; none without that server.
    static std::unique_ptr<BaseDatos> postgres();

    // The rows most tests need: company 1, parameter group 1, prototype group 1, the payroll
    // parameters (severance 40, severance 41 paid at settlement, interest 42) and concepts
    // 1 (earning) and 201, 202 (deductions), plus 40, 41, 42.
    void empresaBase(int empresa = 1);
    // An employee with one contract; `extra` overrides columns of nm_contr ("col=value, ...").
    void empleado(double cod, const QString& nro, const QString& nom, const QString& ape,
                  const QString& extra = QString(), int empresa = 1);
    // A payroll line of nm_preno or nm_acumu.
    void linea(const char* tabla, double cod, const QString& nro, int conc, const QString& fecAcum,
               double val, const QString& extra = QString(), int empresa = 1);

private:
    int registro_ = 0;
};

// A progress window that writes its calls into a log.
class ProgresoGrabador : public Progreso {
public:
    explicit ProgresoGrabador(QStringList& log) : log_(log) {}
    ~ProgresoGrabador() override { log_ << QStringLiteral("liberada"); }
    void Inicializar(int pInMaximo) override {
        log_ << QStringLiteral("Inicializar %1").arg(pInMaximo);
    }
    void Siguiente(const QString& pStMensage) override;
    bool gBoCancel() const override { return cancelado_; }
    void Finalizar() override { log_ << QStringLiteral("Finalizar"); }

    int cancelarEn = 0; // the n-th Siguiente stands for a cancel confirmed (1-based; 0 never)
    int fallarEn = 0;   // the n-th Siguiente raises

private:
    QStringList& log_;
    bool cancelado_ = false;
    int siguientes_ = 0;
};

// The request form as the data module sees it, on a real connection to the test's database, with
// a progress window that records its calls.
class FormaPrueba : public FormaConectada {
public:
    explicit FormaPrueba(const ConnectionParams& params);
    std::unique_ptr<Progreso> crearProgreso() override;

    long peticiones(); // statements the application server has run so far

    QStringList progreso;                           // the progress windows' log
    std::function<void(ProgresoGrabador&)> ajustar; // set-up of each new progress window
};

// Puts the run variables back to their state at load, with the settlement type and payroll types
// of a run.
void reiniciarVariables(VariablesCorrida& corrida);

} // namespace nm::prueba
