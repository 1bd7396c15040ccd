// The form's texts on this platform's fonts: every caption and text whole, the controls where the
// form puts them, the grid's columns as wide as their texts; and the date calendars opening on
// the date just typed.
#include "suite/QbeDialog.h"
#include "suite/TVNDBQbe.h"
#include "suite/TVelnarDBgrid.h"
#include "suite/TVnFecha.h"
#include "tests/forms/Fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QTest>

using namespace nm;
using nm::prueba::FormaDemo;

namespace {

// Whether the edit shows `texto` whole: from its first character to its last the cursor moves
// the text's full width, which it does not when the edit has to scroll.
// Where the cursor is drawn; the edit scrolls its text when it paints.
int cursorX(QLineEdit* edit, int posicion) {
    edit->setCursorPosition(posicion);
    edit->repaint();
    return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
}

// Whether the edit shows `texto` whole: from its first character to its last the cursor moves
// the text's full width, which it does not when the edit has to scroll.
bool muestraEntero(QLineEdit* edit, const QString& texto) {
    edit->setText(texto);
    const int inicio = cursorX(edit, 0);
    const int fin = cursorX(edit, int(texto.size()));
    const bool entero = fin - inicio >= edit->fontMetrics().horizontalAdvance(texto) - 1 &&
                        cursorX(edit, 0) == inicio;
    return entero;
}

QRect enPanel(const QWidget* w) {
    return w->geometry();
}

TEST_F(FormaDemo, PanelTextsFitAndTheControlsKeepTheirPlaces) {
    abrir(QStringLiteral("1"));
    forma->resize(665, 497);
    forma->show();
    QCoreApplication::processEvents();
    const QRect interior = forma->Panel1->contentsRect();

    // Where the form puts them.
    struct Lugar {
        QWidget* control;
        QPoint esquina;
    };
    for (const Lugar& l :
         {Lugar{forma->ChBxMosVaba, {253, 4}}, Lugar{forma->ChBxMosCuba, {253, 21}},
          Lugar{forma->ChBxRepSimu, {253, 38}}, Lugar{forma->Label1, {405, 9}},
          Lugar{forma->EdtSubt, {404, 25}}, Lugar{forma->Label3, {6, 59}}})
        EXPECT_EQ(l.control->pos(), l.esquina) << l.control->objectName().toStdString();

    // The check boxes show their whole captions and stay clear of the subtitle.
    for (QCheckBox* box : {forma->ChBxMosVaba, forma->ChBxMosCuba, forma->ChBxRepSimu}) {
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
        EXPECT_LT(enPanel(box).right(), forma->EdtSubt->x()) << box->text().toStdString();
    }

    // The subtitle shows whole, also the longest the re-settlement number makes, inside the panel.
    for (const char* subtitulo :
         {"LIQUIDACION FINAL DE CONTRATO", "RELIQUIDACION FINAL DE CONTRATO 03",
          "RELIQUIDACION FINAL DE CONTRATO 12"})
        EXPECT_TRUE(muestraEntero(forma->EdtSubt, QLatin1String(subtitulo))) << subtitulo;
    EXPECT_TRUE(interior.contains(enPanel(forma->EdtSubt)));

    // "Nro. Reliquidación:" leaves room before its edit; the edit stays on its row and moves
    // only as far as the caption needs; the note after it does not run into it either.
    EXPECT_GE(forma->EdtNroReli->x() - enPanel(forma->Label3).right(), 3);
    EXPECT_EQ(forma->EdtNroReli->y(), 55);
    EXPECT_LE(forma->EdtNroReli->x(), 110);
    EXPECT_GT(forma->Label4->x(), enPanel(forma->EdtNroReli).right());
    EXPECT_GE(forma->Label4->width(), forma->Label4->sizeHint().width());
    EXPECT_TRUE(interior.contains(enPanel(forma->Label4)));
}

TEST_F(FormaDemo, GridColumnsAreAsWideAsTheirNamesAndTitles) {
    abrir(QStringLiteral("1"));
    forma->VNDBQbe1->setPedirCondiciones([](TVNDBQbe&) {
        return std::optional<std::vector<CondicionQbe>>(
            {{QStringLiteral("cod_empl"), QbeOperador::Mayor, QStringLiteral("0")}});
    });
    forma->VNDBQbe1->click();
    // Listed while hidden (as the command line lists), the grid is sized when it is shown.
    forma->show();
    TVelnarDBgrid& grid = *forma->DBGrdEmpleados;
    DataSetModel& modelo = grid.model();
    ASSERT_GT(modelo.rowCount(), 0);
    const QFontMetrics letra = grid.fontMetrics();
    const QFontMetrics titulo(grid.horizontalHeader()->font());
    for (int columna = 0; columna < modelo.columnCount(); ++columna) {
        const QString nombre = modelo.columns().at(columna);
        int masAncho = 0;
        for (int fila = 0; fila < modelo.rowCount(); ++fila)
            masAncho = std::max(
                masAncho, letra.horizontalAdvance(modelo.index(fila, columna).data().toString()));
        // A cell keeps a few pixels of margin each side of its text.
        EXPECT_GE(grid.columnWidth(columna), masAncho + 6) << nombre.toStdString();
        EXPECT_GE(grid.columnWidth(columna),
                  titulo.horizontalAdvance(
                      modelo.headerData(columna, Qt::Horizontal, Qt::DisplayRole).toString()))
            << nombre.toStdString();
    }
}

// The operator box has room for its longest operator whatever field was chosen first.
TEST_F(FormaDemo, QueryByExampleOperatorsShowWhole) {
    abrir(QStringLiteral("1"));
    QbeDialog dialogo(*datos->QryEmpleado);
    dialogo.show();
    QCoreApplication::processEvents();
    auto* campo = dialogo.findChild<QComboBox*>(QStringLiteral("CmbCampo"));
    auto* operador = dialogo.findChild<QComboBox*>(QStringLiteral("CmbOperador"));
    ASSERT_TRUE(campo && operador);
    campo->setCurrentIndex(campo->findData(QStringLiteral("cod_empl"))); // a number first
    QCoreApplication::processEvents();
    campo->setCurrentIndex(campo->findData(QStringLiteral("ape_empl"))); // then a text
    QCoreApplication::processEvents();
    ASSERT_GE(operador->findText(QStringLiteral("empieza por")), 0);
    QStyleOptionComboBox opcion;
    opcion.initFrom(operador);
    opcion.editable = false;
    const QRect texto = operador->style()->subControlRect(QStyle::CC_ComboBox, &opcion,
                                                          QStyle::SC_ComboBoxEditField, operador);
    for (int i = 0; i < operador->count(); ++i)
        EXPECT_GE(texto.width(), operador->fontMetrics().horizontalAdvance(operador->itemText(i)))
            << operador->itemText(i).toStdString();
}

// Each calendar opens on the date typed beside it, not on the one picked last.
TEST_F(FormaDemo, CalendarsOpenOnTheDateJustTyped) {
    abrir(QStringLiteral("1"));
    forma->show();
    QApplication::setActiveWindow(forma.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(forma.get()));
    std::vector<std::pair<QString, QDate>> abiertos;
    TVnFecha::setSelector([&abiertos](TVnFecha& boton, const QDate& inicial) {
        abiertos.emplace_back(boton.objectName(), inicial);
        return std::optional<QDate>();
    });
    forma->VnFecFinal->Fecha = QStringLiteral("01/01/2018"); // picked before
    forma->VnFecCesan->Fecha = QStringLiteral("01/01/2018");

    // Leaving the initial date opens the final one's calendar on it.
    forma->EdtFecCesan->setFocus();
    forma->EdtFecCesan->setText(QStringLiteral("15/06/2019"));
    QTest::keyClick(forma->EdtFecCesan, Qt::Key_Tab);
    ASSERT_EQ(abiertos.size(), 1u);
    EXPECT_EQ(abiertos[0].first, QStringLiteral("VnFecFinal"));
    EXPECT_EQ(abiertos[0].second, QDate(2019, 6, 15));

    // A date typed and the button pressed straight away, without leaving the edit.
    forma->EdtFecFinal->setFocus();
    forma->EdtFecFinal->setText(QStringLiteral("30/09/2019"));
    QTest::mouseClick(forma->VnFecFinal, Qt::LeftButton);
    forma->EdtFecCesan->setText(QStringLiteral("02/03/2019"));
    QTest::mouseClick(forma->VnFecCesan, Qt::LeftButton);
    ASSERT_EQ(abiertos.size(), 3u);
    EXPECT_EQ(abiertos[1].second, QDate(2019, 9, 30));
    EXPECT_EQ(abiertos[2].second, QDate(2019, 3, 2));

    // What is not a date leaves the calendar on the one picked last.
    forma->VnFecFinal->Fecha = QStringLiteral("01/01/2018");
    forma->EdtFecFinal->setText(QStringLiteral("31/02/2019"));
    QTest::mouseClick(forma->VnFecFinal, Qt::LeftButton);
    ASSERT_EQ(abiertos.size(), 4u);
    EXPECT_EQ(abiertos[3].second, QDate(2018, 1, 1));
}

} // namespace
