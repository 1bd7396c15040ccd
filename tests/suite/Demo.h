/*
 * Gives each test a new connection and an unopened dataset over the generated SQLite file. SetUp
 * points the connection at the file, which the first call to rutaDemo in the process generates,
 * then ties the dataset to that connection and declares its fields, filter and query. Nothing is
 * read here, so a test can still change the dataset before it opens it.
 */
#pragma once
// A small demo payroll database (company 1) shared by the suite's tests, and a dataset on it with
// the employee list's join, so that conditions name columns of several tables.

#include "demo/DemoData.h"
#include "platform/db/TClientDataSet.h"
#include "platform/remote/SDCOMConnection.h"
#include "tests/support/DemoFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nm::prueba {

// Both key columns are in the join, as an employee code is matched within its company. An employee
// with two contracts gives two rows.
inline const char* kSqlLista =
    "select a.cod_empr, a.cod_empl, a.nom_empl, b.nro_cont, b.fec_ingr, b.cod_cenp "
    "from bi_emple a, nm_contr b where a.cod_empr = b.cod_empr and a.cod_empl = b.cod_empl";

class ConDemo : public ::testing::Test {
protected:
    void SetUp() override {
        ConnectionParams params;
        params.protocol = QStringLiteral("SQLITE");
        params.alias = rutaDemo();
        conexion.setParams(params);
        lista.SetProviderName(QStringLiteral("DtsPEmpleado"));
        lista.SetRemoteServer(&conexion);
        lista.AddField(QStringLiteral("cod_empr"), ftSmallint)
            .SetDisplayLabel(QStringLiteral("Empresa"));
        lista.AddField(QStringLiteral("cod_empl"), ftFloat)
            .SetDisplayLabel(QStringLiteral("Identificación"));
        lista.AddField(QStringLiteral("nom_empl"), ftString, 40)
            .SetDisplayLabel(QStringLiteral("Nombres"));
        lista.AddField(QStringLiteral("nro_cont"), ftString, 12)
            .SetDisplayLabel(QStringLiteral("Nro. Contrato"));
        lista.AddField(QStringLiteral("fec_ingr"), ftDate)
            .SetDisplayLabel(QStringLiteral("Fecha Ingreso"));
        lista.AddField(QStringLiteral("cod_cenp"), ftSmallint)
            .SetDisplayLabel(QStringLiteral("Centro de Pago"));
        lista.SetFilter(QStringLiteral("cod_empl > 0"));
        lista.SetFiltered(true);
        lista.SQL().setText(QString::fromUtf8(kSqlLista));
    }

    // Declared before the dataset that receives its address: members are destroyed in reverse
    // order, so the dataset goes first.
    SDCOMConnection conexion;
    TClientDataSet lista{QStringLiteral("QryLista")};
};

} // namespace nm::prueba
