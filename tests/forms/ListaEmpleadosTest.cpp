/*
 * Checks when the employee list is filled and when it is emptied: by a query by example, by the
 * host's condition, and by a choice of company. After each step the dataset's record count, the
 * total label and the Preview button have to agree. The expected size is contratosListables, so
 * the list is compared with a separate SQL count.
 */
#include "data/VariablesCorrida.h"
#include "demo/DemoData.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"
#include "suite/TVNDBQbe.h"
#include "suite/TVelnarDBgrid.h"
#include "tests/forms/Fixture.h"

#include <QLabel>
#include <QPushButton>

using namespace nm;
using nm::prueba::contratosListables;
using nm::prueba::FormaDemo;

namespace {

// Locate moves the current record when it finds a match, so callers must not rely on the position
// afterwards.
bool listaTieneCodigoCero(TClientDataSet& lista) {
    return lista.Locate(QStringLiteral("cod_empl"), Variant(0.0));
}

TEST_F(FormaDemo, WithoutAHostConditionTheListOpensEmptyUntilAQueryByExample) {
    abrir(QStringLiteral("1"));
    ASSERT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
    TClientDataSet& lista = *datos->QryEmpleado;
    EXPECT_TRUE(lista.Active());
    EXPECT_EQ(lista.RecordCount(), 0);
    EXPECT_EQ(forma->LblTotalEmpleados->text(), QStringLiteral("0"));
    EXPECT_FALSE(forma->BitBtnAcepta->isEnabled());

    // The condition is >= 0 while the expected count takes codes > 0, so the two agree only if
    // code zero is left out of the list.
    forma->VNDBQbe1->setPedirCondiciones([](TVNDBQbe&) {
        return std::optional<std::vector<CondicionQbe>>(
            {{QStringLiteral("cod_empl"), QbeOperador::MayorIgual, QStringLiteral("0")}});
    });
    forma->VNDBQbe1->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
    EXPECT_EQ(lista.RecordCount(), contratosListables());
    EXPECT_EQ(forma->LblTotalEmpleados->text(), QString::number(contratosListables()));
    EXPECT_TRUE(forma->BitBtnAcepta->isEnabled());
    EXPECT_FALSE(listaTieneCodigoCero(lista));

    // The grid shows the list with the catalogue's labels and display texts.
    DataSetModel& modelo = forma->DBGrdEmpleados->model();
    EXPECT_EQ(modelo.rowCount(), contratosListables());
    EXPECT_EQ(modelo.columnCount(), 22);
    EXPECT_EQ(modelo.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              lista.FieldByName(QStringLiteral("cod_empl")).DisplayLabel());
    // Places the dataset on a known employee; the next check reads that record's row in the grid
    // through currentRow and compares it with the field's own text.
    ASSERT_TRUE(lista.Locate(QStringLiteral("cod_empl"), Variant(DemoData::kNormal.codEmpl)));
    EXPECT_EQ(modelo.data(modelo.index(lista.currentRow(), 4), Qt::DisplayRole).toString(),
              lista.FieldByName(QStringLiteral("tip_cont")).DisplayText());

    // A choice of company empties it again.
    forma->cmbEmpresaChange();
    // The dataset was just filled, so zero records here is the effect of the company change.
    EXPECT_EQ(lista.RecordCount(), 0);
    EXPECT_EQ(forma->LblTotalEmpleados->text(), QStringLiteral("0"));
    EXPECT_FALSE(forma->BitBtnAcepta->isEnabled());
}

TEST_F(FormaDemo, TheHostConditionListsItsEmployeesOnceAndTheyCanBePreviewed) {
    // With the company preselected, the host's condition is applied while the form is being
    // created, with no click needed.
    abrir(QStringLiteral("1"), QStringLiteral("SQL a.cod_empl >= 0)"));
    ASSERT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
    TClientDataSet& lista = *datos->QryEmpleado;
    // The flag drops once the condition has been used.
    EXPECT_FALSE(datos->Corrida.gBoParamSql);
    EXPECT_EQ(lista.RecordCount(), contratosListables());
    EXPECT_EQ(forma->LblTotalEmpleados->text(), QString::number(contratosListables()));
    EXPECT_TRUE(forma->BitBtnAcepta->isEnabled());
    EXPECT_FALSE(listaTieneCodigoCero(lista));

    // Choosing the company again does not apply the condition a second time: the list is empty
    // rather than refilled.
    forma->cmbEmpresaChange();
    EXPECT_EQ(lista.RecordCount(), 0);
    EXPECT_EQ(forma->LblTotalEmpleados->text(), QStringLiteral("0"));
    EXPECT_FALSE(forma->BitBtnAcepta->isEnabled());
}

TEST_F(FormaDemo, AHostConditionThatOnlyFindsCodeZeroListsNothing) {
    // The condition includes code zero, which the list leaves out, so nothing remains. This is an
    // ordinary empty result, with no message.
    abrir(QStringLiteral("1"), QStringLiteral("SQL a.cod_empl <= 0)"));
    ASSERT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
    EXPECT_EQ(datos->QryEmpleado->RecordCount(), 0);
    EXPECT_EQ(forma->LblTotalEmpleados->text(), QStringLiteral("0"));
    EXPECT_FALSE(forma->BitBtnAcepta->isEnabled());
}

} // namespace
