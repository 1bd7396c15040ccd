#pragma once
// The data module on a database of the test's own, bound to a recording request form.

#include "data/DNmDulmo.h"
#include "data/VariablesCorrida.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"
#include "tests/data/Soporte.h"

#include <gtest/gtest.h>

namespace nm::prueba {

class PruebaModulo : public ::testing::Test {
protected:
    void SetUp() override {
        Application().setTag(1);
        Application().setCommandLine({QStringLiteral("nmhost")});
        base = std::make_unique<BaseDatos>();
        base->empresaBase();
    }
    void TearDown() override {
        dm.reset();
        forma.reset();
        base.reset();
    }

    // Creates the form and the data module on the database as the test left it.
    void crearModulo() {
        forma = std::make_unique<FormaPrueba>(base->parametros());
        dm = std::make_unique<TDtmNmDulmo>();
        dm->setForma(*forma);
        reiniciarVariables(dm->Corrida);
        dm->Corrida.gStDriverBD = base->driver();
        dm->Corrida.gStSqlEmpleado = dm->QryEmpleado->SQL().text();
    }

    // The company's whole list, as a query by example without conditions leaves it.
    void listarTodos() {
        dm->QryEmpleado->Close();
        dm->QryEmpleado->SQL().setText(dm->Corrida.gStSqlEmpleado);
        dm->QryEmpleado->SQL().add(QStringLiteral(" AND a.cod_empr = 1"));
        dm->QryEmpleado->Open();
    }

    // Opens the run's company parameters and concept lines for the range.
    void prepararCorrida(const QString& desde, const QString& hasta) {
        dm->Corrida.gDtFecInicial = fromQDate(QDate::fromString(desde, Qt::ISODate));
        dm->Corrida.gDtFecFinal = fromQDate(QDate::fromString(hasta, Qt::ISODate));
        dm->QryEmpresa->Close();
        dm->QryEmpresa->Params()[0].SetValue(Variant(int32_t(1)));
        dm->QryEmpresa->Open();
        dm->ReconsultarQryPreno();
    }

    std::unique_ptr<BaseDatos> base;
    std::unique_ptr<FormaPrueba> forma;
    std::unique_ptr<TDtmNmDulmo> dm;
};

inline TDateTime fecha(const char* iso) {
    return fromQDate(QDate::fromString(QString::fromUtf8(iso), Qt::ISODate));
}

} // namespace nm::prueba
