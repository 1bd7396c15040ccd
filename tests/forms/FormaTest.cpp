/*
 * Drives the request form the way a user does, with clicks, keys and focus changes, and checks
 * what reaches its edits, buttons, employee list and message recorder. Tests that depend on focus
 * use FormaActiva, which shows the form and waits for its window to become active; the others work
 * on a form that is not shown at first. Messages are read from the sink and opened date pickers
 * from selectores. Some messages are posted, so a test has to process events before it looks for
 * them.
 */
#include "data/VariablesCorrida.h"
#include "demo/DemoData.h"
#include "platform/core/Format.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"
#include "suite/TVNDBQbe.h"
#include "suite/TVelnarDBgrid.h"
#include "suite/TVnCmbCodigo.h"
#include "suite/TVnFecha.h"
#include "suite/Ugnproce.h"
#include "tests/forms/Fixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using namespace nm;
using nm::prueba::FormaDemo;

namespace {

// Writes the code as plain digits for a query condition. The default number format keeps six
// significant digits, so 10004231 would come out as 1.00042e+07.
QString codigo(const DemoContract& c) {
    return QString::number(c.codEmpl, 'f', 0);
}

// Focus and key events need an active window, so these tests start with abrirActiva instead of
// abrir. The two other helpers imitate gestures whose side effects a direct setter would not
// trigger.
class FormaActiva : public FormaDemo {
protected:
    void abrirActiva(const QString& empresa = QStringLiteral("1")) {
        abrir(empresa);
        forma->show();
        QApplication::setActiveWindow(forma.get());
        // A fatal assertion leaves just this helper: the test body goes on after a failure here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(forma.get()));
    }
    // Picks a company from the open list as a user does, also the one already selected.
    void elegirEmpresa(int index) {
        // The choice goes through the popup list and Return because setItemIndex counts as a
        // selection made by code and does not run the form's reaction.
        TVnCmbCodigo* combo = forma->cmbEmpresa;
        combo->showPopup();
        QAbstractItemView* lista = combo->view();
        lista->setCurrentIndex(combo->model()->index(index, 0));
        QTest::keyClick(lista, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Leaves the edit as a user does: Tab to the next control.
    void salir(QLineEdit* edit) {
        // The edit must really hold the focus first, otherwise Tab would cause no exit and the
        // checks after it would prove nothing.
        edit->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
};

TEST_F(FormaDemo, ControlsCaptionsPositionsAndTabOrder) {
    abrir();
    EXPECT_EQ(forma->windowTitle(),
              QStringLiteral("GESTION ADMON. DE REC. HUMANOS - Nómina - Reporte Definitivo"));
    EXPECT_EQ(forma->property("HelpContext").toInt(), 5604005);
    EXPECT_EQ(forma->Panel1->geometry(), QRect(16, 8, 633, 83));
    EXPECT_EQ(forma->EdtFecCesan->geometry(), QRect(10, 25, 80, 21));
    EXPECT_EQ(forma->EdtNroReli->y(), 55); // its left follows its caption (the fit tests)
    EXPECT_EQ(forma->DBGrdEmpleados->geometry(), QRect(16, 95, 633, 192));
    EXPECT_EQ(forma->PnlOkCancel->geometry(), QRect(80, 294, 455, 49));
    EXPECT_EQ(forma->BtnErrores->geometry(), QRect(353, 8, 83, 32));
    EXPECT_EQ(forma->LblFecCesan->text(), QStringLiteral("F&echa Pago Inicial"));
    EXPECT_EQ(forma->Label2->text(), QStringLiteral("Fecha &Pago Final"));
    EXPECT_EQ(forma->Label3->text(), QStringLiteral("Nro. Reliquidación:"));
    EXPECT_EQ(forma->VnFecCesan->toolTip(), QStringLiteral("Fecha Inicial"));
    EXPECT_TRUE(forma->ChBxMosVaba->isChecked());
    EXPECT_TRUE(forma->ChBxMosCuba->isChecked());
    EXPECT_FALSE(forma->ChBxRepSimu->isChecked());
    EXPECT_EQ(forma->ChBxRepSimu->text(), QStringLiteral("Reporte de Simulación"));
    EXPECT_EQ(forma->EdtSubt->text(), QStringLiteral("LIQUIDACION FINAL DE CONTRATO"));
    EXPECT_EQ(forma->BitBtnAcepta->text(), QStringLiteral("&Preliminar"));
    EXPECT_EQ(forma->BitBtnAcepta->toolTip(), QStringLiteral("Presentación Preliminar"));
    EXPECT_EQ(forma->BitBtnImprimir->text(), QStringLiteral("Imprimir"));
    EXPECT_EQ(forma->BtnErrores->text(), QStringLiteral("&Errores"));
    // Errors starts disabled; other tests enable it by hand to see which actions disable it again.
    EXPECT_FALSE(forma->BtnErrores->isEnabled());
    EXPECT_EQ(forma->VNDBQbe1->Tag, 1);
    // The query button works on the same dataset that the tests read as the employee list.
    EXPECT_EQ(forma->VNDBQbe1->Dataset(), datos->QryEmpleado);
    EXPECT_EQ(forma->NotasVelnar.nombre, QStringLiteral("FrmNmDulmo"));
    EXPECT_EQ(forma->NotasVelnar.titulo, QStringLiteral("Reporte Definitivo"));
    // The user comes from gStParUsu, which SetUp fills before the form is created.
    EXPECT_EQ(forma->CodiUsua(), QStringLiteral("ADMIN"));

    // Expected Tab order. It differs from a plain reading by field: the subtitle comes between the
    // check boxes and the final date.
    const QList<QWidget*> orden{forma->EdtFecCesan, forma->ChBxMosVaba, forma->ChBxMosCuba,
                                forma->EdtSubt,     forma->EdtFecFinal, forma->EdtNroReli,
                                forma->ChBxRepSimu};
    for (int i = 0; i + 1 < orden.size(); ++i) {
        // nextInFocusChain also returns widgets that take no focus, such as labels, so those are
        // skipped until the next one that Tab could reach.
        QWidget* siguiente = orden[i]->nextInFocusChain();
        while (siguiente->focusPolicy() == Qt::NoFocus)
            siguiente = siguiente->nextInFocusChain();
        EXPECT_EQ(siguiente, orden[i + 1]) << orden[i]->objectName().toStdString();
    }

    QMenu* archivo = forma->MnMnuPrincipal->actions().first()->menu();
    ASSERT_EQ(archivo, forma->Archivo1);
    QStringList textos;
    // Separators are written as "-" so that one comparison covers the texts, their order and the
    // place of the separator.
    for (QAction* a : archivo->actions())
        textos << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(textos, (QStringList{QStringLiteral("&Presentación Preliminar"),
                                   QStringLiteral("&Imprimir"), QStringLiteral("&Preparar Página"),
                                   QStringLiteral("-"), QStringLiteral("&Salir")}));
    EXPECT_EQ(archivo->title(), QStringLiteral("&Archivo"));
}

TEST_F(FormaDemo, CreationSavesTheStatementAndReadsTheHostParameter) {
    // The condition follows the prefix "SQL" in the host's fourth parameter. With no company
    // given, the flag gBoParamSql stays true, since the condition has not been used.
    abrir(QString(), QStringLiteral("SQL a.cod_empl > 0)"));
    EXPECT_EQ(gStNombProg, QStringLiteral("VNmDulmo"));
    EXPECT_EQ(gByParametro, 3);
    EXPECT_EQ(datos->Corrida.gChTipCesa, QLatin1Char('D'));
    EXPECT_TRUE(
        datos->Corrida.gStSqlEmpleado.startsWith(QStringLiteral("select a.cod_empr, a.cod_empl")));
    EXPECT_TRUE(
        datos->Corrida.gBoParamSql); // no company chosen yet: still waiting for its first use
    // Both are released by hand, form first, before the second abrir. That method replaces datos
    // before forma, so an old form would otherwise outlive the data module it was built on.
    forma.reset();
    datos.reset();
    abrir(QString(), QStringLiteral("sql a.cod_empl > 0)")); // "SQL" is case-sensitive
    EXPECT_FALSE(datos->Corrida.gBoParamSql);
}

TEST_F(FormaActiva, ChoosingACompanySetsTodayAndDisablesPreviewAndErrors) {
    // An empty company leaves the combo at -1 although it has one entry, so the pick below is a
    // real change of selection.
    abrirActiva(QString());
    ASSERT_EQ(forma->cmbEmpresa->count(), 1);
    EXPECT_EQ(forma->cmbEmpresa->ItemIndex(), -1);
    // Old dates and enabled buttons are planted here; without them the checks after the choice
    // could pass on values that were there from the start.
    forma->EdtFecCesan->setText(QStringLiteral("01/01/2019"));
    forma->EdtFecFinal->setText(QStringLiteral("31/01/2019"));
    forma->BitBtnAcepta->setEnabled(true);
    forma->BtnErrores->setEnabled(true);

    elegirEmpresa(0);
    EXPECT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
    // The company number is also published in the application's Tag.
    EXPECT_EQ(Application().Tag(), DemoData::kCompany);
    EXPECT_EQ(gStDriver, QStringLiteral("SQLITE"));
    EXPECT_EQ(datos->Corrida.gStDriverBD, QStringLiteral("SQLITE"));
    EXPECT_EQ(forma->VNDBQbe1->Empresa, QStringLiteral("1"));
    EXPECT_EQ(forma->EdtFecCesan->text(), DateToStr(Today()));
    EXPECT_EQ(forma->EdtFecFinal->text(), DateToStr(Today()));
    EXPECT_FALSE(forma->BitBtnAcepta->isEnabled());
    EXPECT_FALSE(forma->BtnErrores->isEnabled());
    EXPECT_TRUE(datos->QryGnEmpre->Active());
    EXPECT_TRUE(datos->QryNmParco->Active());
}

// Picking the selected company again resets the form: the list empties, both dates go back to
// today, Preview and Errors are disabled. A selection made by code runs nothing.
TEST_F(FormaActiva, ChoosingTheSelectedCompanyAgainResetsTheForm) {
    abrirActiva(); // the session's company, selected at creation
    ASSERT_EQ(forma->cmbEmpresa->ItemIndex(), 0);
    EXPECT_EQ(Application().Tag(), DemoData::kCompany);
    EXPECT_EQ(forma->EdtFecCesan->text(), DateToStr(Today()));
    // Answers the query by example with cod_empl > 0, which fills the list and enables Preview, so
    // that the reset has something to undo.
    forma->VNDBQbe1->setPedirCondiciones([](TVNDBQbe&) {
        return std::optional<std::vector<CondicionQbe>>(
            {{QStringLiteral("cod_empl"), QbeOperador::Mayor, QStringLiteral("0")}});
    });
    forma->VNDBQbe1->click();
    ASSERT_GT(datos->QryEmpleado->RecordCount(), 0);
    ASSERT_TRUE(forma->BitBtnAcepta->isEnabled());

    // Puts the form out of its reset state: two dates that are not today and an enabled Errors
    // button.
    auto desajustar = [this] {
        forma->EdtFecCesan->setText(QStringLiteral("01/01/2019"));
        forma->EdtFecFinal->setText(QStringLiteral("31/01/2019"));
        forma->BtnErrores->setEnabled(true);
    };
    desajustar();
    // Index 0 is selected already and is set by code, so the planted dates and the enabled button
    // must survive.
    forma->cmbEmpresa->setItemIndex(0);
    EXPECT_EQ(forma->EdtFecCesan->text(), QStringLiteral("01/01/2019"));
    EXPECT_TRUE(forma->BtnErrores->isEnabled());

    // Same index, now picked from the popup: the reset must run even though the selection does not
    // change.
    elegirEmpresa(0);
    EXPECT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
    EXPECT_EQ(datos->QryEmpleado->RecordCount(), 0);
    EXPECT_EQ(forma->LblTotalEmpleados->text(), QStringLiteral("0"));
    EXPECT_EQ(forma->EdtFecCesan->text(), DateToStr(Today()));
    EXPECT_EQ(forma->EdtFecFinal->text(), DateToStr(Today()));
    EXPECT_FALSE(forma->BitBtnAcepta->isEnabled());
    EXPECT_FALSE(forma->BtnErrores->isEnabled());
}

// The query button takes no focus: clicking it while a date edit has the focus runs no exit of
// that edit (no final-date picker, no message), and the click reaches the query by example.
TEST_F(FormaActiva, TheQueryButtonLeavesTheFocusInTheDateEdit) {
    abrirActiva();
    EXPECT_EQ(forma->VNDBQbe1->focusPolicy(), Qt::NoFocus);
    // Counts how often the button asks for conditions. The empty optional means that none were
    // given, so the test needs just the count.
    int pedidas = 0;
    forma->VNDBQbe1->setPedirCondiciones([&](TVNDBQbe&) {
        ++pedidas;
        return std::optional<std::vector<CondicionQbe>>();
    });
    // One valid and one impossible date, because an exit would act differently on each: the first
    // would open the final date's picker, the second would post a message. Neither may happen.
    for (const char* fecha : {"15/06/2019", "31/02/2019"}) {
        SCOPED_TRACE(fecha);
        pedidas = 0;
        selectores.clear();
        sink.clear();
        forma->EdtFecCesan->setText(QString::fromLatin1(fecha));
        forma->EdtFecCesan->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), forma->EdtFecCesan);
        QTest::mouseClick(forma->VNDBQbe1, Qt::LeftButton);
        // A message from a bad date is posted, not shown at once; without this call its absence
        // would prove nothing.
        QApplication::processEvents();
        EXPECT_EQ(pedidas, 1);
        EXPECT_TRUE(selectores.isEmpty()) << selectores.join(u',').toStdString();
        EXPECT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), forma->EdtFecCesan);
    }
}

TEST_F(FormaActiva, AValidInitialDateCopiesIntoTheFinalOneAndOpensItsPicker) {
    abrirActiva();
    forma->EdtFecCesan->setText(QStringLiteral("15/06/2019"));
    salir(forma->EdtFecCesan);
    EXPECT_EQ(forma->EdtFecFinal->text(), QStringLiteral("15/06/2019"));
    EXPECT_EQ(forma->VnFecCesan->Fecha, QStringLiteral("15/06/2019"));
    // The fixture's picker records the name and returns no date, so the final edit keeps the date
    // just copied into it.
    EXPECT_EQ(selectores, QStringList{QStringLiteral("VnFecFinal")});
    EXPECT_TRUE(sink.entries().empty());

    // A date picked for the final one lands in its edit, which takes the focus.
    TVnFecha::setSelector(
        [](TVnFecha&, const QDate&) { return std::optional<QDate>(QDate(2019, 7, 31)); });
    // The selector installed above returns 31/07/2019 for whichever button asks, and it no longer
    // records names in selectores.
    forma->VnFecFinal->click();
    EXPECT_EQ(forma->EdtFecFinal->text(), QStringLiteral("31/07/2019"));
    EXPECT_EQ(QApplication::focusWidget(), forma->EdtFecFinal);
    forma->VnFecCesan->click();
    EXPECT_EQ(forma->EdtFecCesan->text(), QStringLiteral("31/07/2019"));
    EXPECT_EQ(forma->EdtFecFinal->text(), QStringLiteral("31/07/2019"));
}

TEST_F(FormaActiva, ABadDatePostsTheMessageAndKeepsTheFocus) {
    abrirActiva();
    // Kept to show that an invalid initial date is not copied into the final one.
    const QString final = forma->EdtFecFinal->text();
    forma->EdtFecCesan->setText(QStringLiteral("31/02/2019"));
    salir(forma->EdtFecCesan);
    EXPECT_TRUE(sink.entries().empty()); // posted: shown after the exit has finished
    EXPECT_EQ(forma->EdtFecFinal->text(), final);
    EXPECT_TRUE(selectores.isEmpty());
    // Delivers the posted message, which also brings the focus back to the faulty edit.
    QApplication::processEvents();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(
        sink.entries()[0].text,
        QStringLiteral("La Fecha de Liquidación de Cesantías no tiene un formato válido de fecha"));
    EXPECT_EQ(QApplication::focusWidget(), forma->EdtFecCesan);
    // The whole text is left selected, so the user's next key replaces it.
    EXPECT_EQ(forma->EdtFecCesan->selectedText(), QStringLiteral("31/02/2019"));

    forma->EdtFecCesan->setText(QStringLiteral("15/06/2019"));
    // The initial date is valid now, so leaving it causes no complaint. The sink is cleared
    // afterwards so that the single entry counted below belongs to the final date.
    forma->EdtFecFinal->setFocus();
    QApplication::processEvents();
    sink.clear();
    forma->EdtFecFinal->setText(QStringLiteral("hoy"));
    // The focus is already in this edit, so Tab alone causes the exit.
    QTest::keyClick(forma->EdtFecFinal, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text,
              QStringLiteral("La Fecha de Pago Final no tiene un formato válido de fecha"));
    EXPECT_EQ(QApplication::focusWidget(), forma->EdtFecFinal);
}

// Both edits hold invalid text. Leaving the initial date posts its message and returns the focus
// to it, which makes the final date lose the focus in turn. That second exit must stay silent, or
// each edit would keep calling the focus back from the other.
TEST_F(FormaActiva, TwoBadDatesDoNotHandTheFocusToEachOtherForEver) {
    abrirActiva();
    forma->EdtFecFinal->setText(QStringLiteral("xx"));
    forma->EdtFecCesan->setText(QStringLiteral("yy"));
    forma->EdtFecCesan->setFocus();
    forma->EdtFecFinal->setFocus(); // leaves the initial date for the final one
    // Each round could post a further message or focus change, so several rounds are run to let a
    // loop show itself.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // One message, for the edit the user left first, and the focus rests there.
    EXPECT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), forma->EdtFecCesan);
}

TEST_F(FormaActiva, ReSettlementNumberSetsTheSubtitle) {
    abrirActiva();
    struct Caso {
        const char* numero;
        const char* subtitulo;
    };
    // The rows run in order on one form and depend on each other. "3" is padded to 03, while 123
    // loses its blanks but keeps its three digits. "0" and "-2" change nothing, so the subtitle
    // still shows 123 from the row before. Blank text restores the plain heading, and "1" then
    // shows that a number works again after it.
    const Caso casos[] = {{"3", "RELIQUIDACION FINAL DE CONTRATO 03"},
                          {"12", "RELIQUIDACION FINAL DE CONTRATO 12"},
                          {" 123 ", "RELIQUIDACION FINAL DE CONTRATO 123"},
                          {"0", "RELIQUIDACION FINAL DE CONTRATO 123"},
                          {"-2", "RELIQUIDACION FINAL DE CONTRATO 123"},
                          {"  ", "LIQUIDACION FINAL DE CONTRATO"},
                          {"1", "RELIQUIDACION FINAL DE CONTRATO 01"}};
    for (const Caso& caso : casos) {
        forma->EdtNroReli->setText(QString::fromUtf8(caso.numero));
        salir(forma->EdtNroReli);
        EXPECT_EQ(forma->EdtSubt->text(), QString::fromUtf8(caso.subtitulo)) << caso.numero;
    }
    EXPECT_TRUE(sink.entries().empty());
    // Text that is no number gives an error, and the subtitle keeps the 01 set by the last row of
    // the table.
    forma->EdtNroReli->setText(QStringLiteral("tres"));
    salir(forma->EdtNroReli);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].kind, RecordingMessageSink::Kind::Error);
    EXPECT_EQ(sink.entries()[0].text, QStringLiteral("'tres' no es un valor entero válido"));
    EXPECT_EQ(forma->EdtSubt->text(), QStringLiteral("RELIQUIDACION FINAL DE CONTRATO 01"));
}

TEST_F(FormaActiva, SubtitleIsTypedInUpperCase) {
    abrirActiva();
    forma->EdtSubt->setFocus();
    // With the default subtitle selected, the first key replaces it, so the edit ends up holding
    // just the three typed letters.
    forma->EdtSubt->selectAll();
    QTest::keyClicks(forma->EdtSubt, QStringLiteral("a"));
    // keyClicks stops at non-ASCII text: the tilde letter goes as a key event of its own.
    QTest::sendKeyEvent(QTest::Click, forma->EdtSubt, Qt::Key_unknown, QStringLiteral("ñ"),
                        Qt::NoModifier);
    QTest::keyClicks(forma->EdtSubt, QStringLiteral("o"));
    EXPECT_EQ(forma->EdtSubt->text(), QStringLiteral("AÑO"));
}

TEST_F(FormaDemo, SimulationSwitchAndTheRunHooks) {
    abrir(QStringLiteral("1"));
    // The box starts unchecked: the first click turns simulation on and the second turns it off,
    // and the run variables follow at once.
    forma->ChBxRepSimu->click();
    EXPECT_TRUE(datos->Corrida.gBoRepSimu);
    forma->ChBxRepSimu->click();
    EXPECT_FALSE(datos->Corrida.gBoRepSimu);

    int corridas = 0;
    int errores = 0;
    // The hooks are replaced by counters, so this test sees which controls start a run without
    // looking at any report.
    forma->alProcesar = [&](TFrmNmDulmo&) { ++corridas; };
    forma->alVerErrores = [&](TFrmNmDulmo&) { ++errores; };
    // Qt ignores click() on a disabled button, and no query has enabled Preview here.
    forma->BitBtnAcepta->setEnabled(true);
    forma->BitBtnAcepta->click();
    forma->BitBtnImprimir->click();
    forma->PresentacionPreliminar1->trigger();
    forma->Imprimir1->trigger();
    // Page setup must not start a run. The expected 4 is made up of the two buttons and the two
    // menu entries, Preview and Print.
    forma->PrepararPagina1->trigger();
    forma->BtnErrores->setEnabled(true);
    forma->BtnErrores->click();
    EXPECT_EQ(corridas, 4);
    EXPECT_EQ(errores, 1);
    // Shown first, since a form that was hidden all along would also pass the check on Salir.
    forma->show();
    forma->Salir1->trigger();
    EXPECT_FALSE(forma->isVisible());
}

TEST_F(FormaDemo, EveryQueryByExampleStartsFromTheSavedStatement) {
    abrir(QStringLiteral("1"));
    const QString guardada = datos->Corrida.gStSqlEmpleado;
    // Captured by reference, so the one callback below supplies a new value each time buscado is
    // reassigned.
    QString buscado = codigo(DemoData::kNormal);
    forma->VNDBQbe1->setPedirCondiciones([&](TVNDBQbe&) {
        return std::optional<std::vector<CondicionQbe>>(
            {{QStringLiteral("cod_empl"), QbeOperador::Igual, buscado}});
    });
    forma->VNDBQbe1->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
    EXPECT_EQ(datos->QryEmpleado->RecordCount(), 1);
    EXPECT_EQ(forma->LblTotalEmpleados->text(), QStringLiteral("1"));
    EXPECT_TRUE(forma->BitBtnAcepta->isEnabled());

    // Enabled by hand to show that a new query disables it.
    forma->BtnErrores->setEnabled(true);
    buscado = codigo(DemoData::kNoLines);
    forma->VNDBQbe1->click();
    EXPECT_FALSE(forma->BtnErrores->isEnabled());
    // Were the second condition added to the first, the list would need two different codes in one
    // row and come back empty.
    ASSERT_EQ(datos->QryEmpleado->RecordCount(), 1); // not narrowed by the first one
    EXPECT_EQ(datos->QryEmpleado->FieldByName(QStringLiteral("cod_empl")).AsFloat(),
              DemoData::kNoLines.codEmpl);
    const QString sql = datos->QryEmpleado->SQL().text();
    // The saved text comes first and unchanged, with the conditions appended after it. The next
    // check expects two parameters, not the three or more that piled-up conditions would leave.
    EXPECT_TRUE(sql.startsWith(guardada));
    EXPECT_EQ(sql.count(QStringLiteral(":QBE")), 2); // the condition and the company
    // Since the statement begins with the saved one, this also shows that the saved text does not
    // carry this condition.
    EXPECT_FALSE(sql.contains(QStringLiteral("cod_empl = -1")));

    // A value that does not fit: refused in Spanish, the list is not reopened.
    buscado = QStringLiteral("doce");
    forma->VNDBQbe1->click();
    // The sink was empty up to here, so the one entry comes from this refused value.
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_TRUE(
        sink.entries()[0].text.startsWith(QStringLiteral("El valor \"doce\" no es válido")));
    // Preview is disabled although one employee is still listed: a refused query leaves nothing
    // approved to run.
    EXPECT_FALSE(forma->BitBtnAcepta->isEnabled());
    EXPECT_EQ(datos->QryEmpleado->RecordCount(), 1); // the list stays as it was
}

} // namespace
