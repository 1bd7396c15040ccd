#include "platform/db/TDataSource.h"
#include "suite/TVNavegador.h"
#include "suite/TVelnarDBgrid.h"
#include "suite/TVnCmbCodigo.h"
#include "suite/TVnFecha.h"
#include "tests/suite/Demo.h"

#include <QCoreApplication>
#include <QToolButton>

using namespace nm;
using nm::prueba::ConDemo;

namespace {

TEST_F(ConDemo, GridShowsLabelsDisplayTextsAndPaintsRowsAndFocus) {
    lista.SQL().add(QStringLiteral(" order by a.cod_empl"));
    lista.Open();
    TDataSource fuente(&lista);
    TVelnarDBgrid grid;
    grid.setDataSource(&fuente);
    grid.setColumns(
        {QStringLiteral("cod_empl"), QStringLiteral("nom_empl"), QStringLiteral("fec_ingr")});
    grid.setColorFilaA(QColor(Qt::white));
    grid.setColorFilaB(QColor(Qt::lightGray));
    grid.setColorFoco(QColor(Qt::blue));
    DataSetModel& model = grid.model();
    ASSERT_EQ(model.rowCount(), lista.RecordCount());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Identificación"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Fecha Ingreso"));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole).toString(),
              lista.rowDisplayText(1, lista.FieldByName(QStringLiteral("fec_ingr")).Index()));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(model.data(model.index(1, 0), Qt::BackgroundRole).value<QColor>(),
              QColor(Qt::lightGray));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));

    // The focus follows the dataset at once; the view's current cell at the next pass of the
    // event loop, on the row the dataset is on by then. A row chosen in the view moves the
    // dataset.
    lista.Next();
    EXPECT_EQ(model.data(model.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::blue));
    lista.Next();
    lista.Prior();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), 1);
    grid.setCurrentIndex(model.index(3, 1));
    EXPECT_EQ(lista.RecNo(), 4);

    lista.Close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ConDemo, NavigatorMovesTheDataSourcesDataSet) {
    lista.Open();
    TDataSource fuente(&lista);
    TVNavegador navegador;
    navegador.setDataSource(&fuente);
    navegador.setVisibleButtons(TVNavegador::nbNext | TVNavegador::nbLast);
    navegador.setFlat(true);
    EXPECT_TRUE(navegador.boton(TVNavegador::nbFirst)->isHidden());
    navegador.boton(TVNavegador::nbNext)->click();
    EXPECT_EQ(lista.RecNo(), 2);
    navegador.boton(TVNavegador::nbLast)->click();
    EXPECT_EQ(lista.RecNo(), lista.RecordCount());
    navegador.boton(TVNavegador::nbFirst)->click();
    EXPECT_EQ(lista.RecNo(), 1);
}

TEST(TVnCmbCodigo, EntriesCarryTheirCodes) {
    TVnCmbCodigo combo;
    combo.addEntry(QStringLiteral("1"), QStringLiteral("1 - Uno"));
    combo.addEntry(QStringLiteral("7"), QStringLiteral("7 - Siete"));
    combo.setItemIndex(-1);
    EXPECT_EQ(combo.codigoSeleccionado(), QString());
    combo.setItemIndex(1);
    EXPECT_EQ(combo.Codigos().at(combo.ItemIndex()), QStringLiteral("7"));
    EXPECT_EQ(combo.Items(), (QStringList{QStringLiteral("1 - Uno"), QStringLiteral("7 - Siete")}));
    EXPECT_EQ(combo.indexOfCodigo(QStringLiteral(" 7 ")), 1);
}

TEST(TVnFecha, PickingStoresTheDateAndRaisesOnClickDismissingDoesNot) {
    TVnFecha boton;
    boton.Fecha = QStringLiteral("15/03/2019");
    QDate inicial;
    std::optional<QDate> respuesta = QDate(2019, 4, 30);
    TVnFecha::setSelector([&](TVnFecha&, const QDate& desde) {
        inicial = desde;
        return respuesta;
    });
    int clics = 0;
    boton.OnClick = [&] { ++clics; };
    boton.click();
    EXPECT_EQ(inicial, QDate(2019, 3, 15));
    EXPECT_EQ(boton.Fecha, QStringLiteral("30/04/2019"));
    EXPECT_EQ(clics, 1);
    respuesta.reset();
    boton.Click();
    EXPECT_EQ(boton.Fecha, QStringLiteral("30/04/2019"));
    EXPECT_EQ(clics, 1);
    TVnFecha::setSelector(nullptr);
}

} // namespace
