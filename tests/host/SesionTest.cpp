/*
 * Runs the module's session from start to unload as a host would and checks what each stage leaves
 * in the process. A test hands IniciarSesion the fixture's arguments, reads the outcome through
 * formaSesion, datosSesion and the gSt globals, and TerminarSesion takes it down again, in the
 * test's body or in TearDown. The session and its globals belong to the whole process, so a test
 * that left them behind would change the next one. Messages go to a recording sink, which lets a
 * test assert that a start reported nothing.
 */
#include "host/Sesion.h"
#include "data/DNmDulmo.h"
#include "data/VariablesCorrida.h"
#include "forms/UNmDulmo.h"
#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageSinks.h"
#include "suite/Ugnproce.h"
#include "tests/support/DemoFixture.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace nm;

namespace {

class Sesion : public ::testing::Test {
protected:
    void SetUp() override { Application().setMessageSink(&sink); }
    // Ends the session while the sink is still installed, then takes the sink's pointer back,
    // since the sink dies with the fixture. TerminarSesion also has to accept that no session is
    // alive, as after the start that fails.
    void TearDown() override {
        TerminarSesion();
        Application().setMessageSink(nullptr);
    }
    // The values are placed by position, so their order must follow the members of
    // ArgumentosSesion. Only the extras and the version vary between tests; the password is a word
    // that can be searched for in an error message.
    ArgumentosSesion argumentos(const QString& extra, const QString& version) {
        return {QStringLiteral("SQLITE"),
                prueba::rutaDemo(),
                QStringLiteral("servidor"),
                QStringLiteral("ADMIN"),
                QStringLiteral("secreto"),
                QStringLiteral("1"),
                extra,
                version};
    }
    RecordingMessageSink sink;
};

TEST_F(Sesion, StartFillsTheGlobalsAndCreatesDataModuleThenForm) {
    // The extras split in two: the quoted entry that begins with AND becomes gStParHpv without its
    // quotes, and MOTOR=MSSQL stays in gSlParams. The version is cut at its semicolons into 5.1.0
    // and 2019-05-01; the third piece is not checked here.
    const uintptr_t ventana =
        IniciarSesion(77, argumentos(QStringLiteral(" \"AND b.cod_cenp = 1\" MOTOR=MSSQL"),
                                     QStringLiteral("5.1.0;2019-05-01;resto")));
    // Fatal on null, because the lines below call through this pointer.
    ASSERT_NE(formaSesion(), nullptr);
    EXPECT_EQ(ventana, static_cast<uintptr_t>(formaSesion()->winId()));
    EXPECT_EQ(DtmNmDulmo, datosSesion());
    EXPECT_EQ(FrmNmDulmo, formaSesion());
    EXPECT_EQ(gHandleTareas, 77);
    EXPECT_EQ(gStProtocolo, QStringLiteral("SQLITE"));
    EXPECT_EQ(gStAliasCnx, prueba::rutaDemo());
    EXPECT_EQ(gStParSrv, QStringLiteral("servidor"));
    EXPECT_EQ(gStParUsu, QStringLiteral("ADMIN"));
    EXPECT_EQ(gStParPas, QStringLiteral("secreto"));
    EXPECT_EQ(gStParEmp, QStringLiteral("1"));
    EXPECT_EQ(gStParHpv, QStringLiteral("AND b.cod_cenp = 1"));
    ASSERT_TRUE(gSlParams);
    EXPECT_EQ(gSlParams->lines(), QStringList{QStringLiteral("MOTOR=MSSQL")});
    EXPECT_EQ(gStServerGUID, QStringLiteral("{39AEDB10-36B6-4887-BD10-0D9202F0EFE1}"));
    EXPECT_EQ(gStServerName, QStringLiteral("VNmDulmo.VNmDulmoDmr"));
    EXPECT_EQ(gStServerGUIDNet, QStringLiteral("{8324D3F9-92DD-494F-B641-175208DFDEF7}"));
    EXPECT_EQ(gStServerNameNet, QStringLiteral("VNmDulmoBD.VNmDulmo"));
    EXPECT_EQ(gStPublicKeyToken, QStringLiteral("c41e7b09f3d5a862"));
    EXPECT_EQ(gStVersionCliente, QStringLiteral("5.1.0"));
    EXPECT_EQ(gStFechaCliente, QStringLiteral("2019-05-01"));
    EXPECT_EQ(Application().Tag(), 1); // the session's company was chosen at creation
    EXPECT_EQ(formaSesion()->DCOMCnction().ServerName, QStringLiteral("VNmDulmo.VNmDulmoDmr"));
    EXPECT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
    // What a run leaves in the run variables, for the unload to take away.
    datosSesion()->Corrida.gStTipNomi = QStringLiteral("'D'");
    datosSesion()->Corrida.gDtFecIniPeri = 43000;
    datosSesion()->Corrida.gBoRepSimu = true;

    TerminarSesion();
    EXPECT_EQ(formaSesion(), nullptr);
    EXPECT_EQ(datosSesion(), nullptr);
    EXPECT_EQ(FrmNmDulmo, nullptr);
    EXPECT_EQ(DtmNmDulmo, nullptr);
    EXPECT_TRUE(gStParPas.isEmpty());
    TerminarSesion(); // a second unload does nothing

    // The run variables went with the data module: the next session starts from the load state,
    // with only what its form's creation and company choice set.
    IniciarSesion(77, argumentos(QString(), QStringLiteral("5.1.0")));
    // Taken only after the new start: the data module that held the earlier run variables was
    // destroyed by the unload.
    const VariablesCorrida& corrida = datosSesion()->Corrida;
    EXPECT_TRUE(corrida.gStTipNomi.isEmpty());
    EXPECT_EQ(corrida.gDtFecIniPeri, 0);
    EXPECT_FALSE(corrida.gBoRepSimu);
    EXPECT_TRUE(corrida.gStSqlEmpleado.startsWith(QStringLiteral("select a.cod_empr, a.cod_empl")));
    EXPECT_EQ(corrida.gStDriverBD, QStringLiteral("SQLITE"));
}

TEST_F(Sesion, BlankExtrasAreNotParsedAndAVersionWithoutDateLeavesItEmpty) {
    IniciarSesion(1, argumentos(QStringLiteral("   "), QStringLiteral("5.1.0")));
    // Three blanks count as no extras: the list is not created, and gStParHpv keeps the text
    // exactly as it came, blanks included.
    EXPECT_FALSE(gSlParams);
    EXPECT_EQ(gStParHpv, QStringLiteral("   "));
    EXPECT_EQ(gStVersionCliente, QStringLiteral("5.1.0"));
    EXPECT_EQ(gStFechaCliente, QString());
    // A semicolon with nothing after it gives the same empty date as no semicolon at all.
    IniciarSesion(1, argumentos(QString(), QStringLiteral("5.1.0;"))); // replaces the first
    EXPECT_EQ(gStFechaCliente, QString());
}

TEST_F(Sesion, AStartThatFailsLeavesNothingAlive) {
    ArgumentosSesion malos = argumentos(QString(), QString());
    malos.alias = prueba::rutaDemo() + QStringLiteral(".no-existe");
    try {
        IniciarSesion(1, malos);
        // ADD_FAILURE throws nothing, so a start that wrongly succeeds is recorded and the checks
        // after the catch still run.
        ADD_FAILURE() << "the session started";
    } catch (const EDatabaseError& error) {
        EXPECT_FALSE(error.message().contains(QStringLiteral("secreto"))); // never the password
    }
    EXPECT_EQ(formaSesion(), nullptr);
    EXPECT_EQ(datosSesion(), nullptr);
    EXPECT_EQ(DtmNmDulmo, nullptr);
    EXPECT_TRUE(gStParPas.isEmpty());
}

// Qt's own boxes and dialogs speak Spanish while the module is loaded, whatever the process's
// locale (the tests run under C), and the host gets its own language back on unload.
TEST_F(Sesion, QtDialogsAreSpanishDuringTheSession) {
    // Builds a new box on each call, because the button texts are translated when the buttons are
    // created. The box is never shown, and the texts keep their & shortcut marks.
    auto yesText = [] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"),
                        QStringLiteral("Esta seguro de cancelar el proceso?"),
                        QMessageBox::Yes | QMessageBox::No);
        return box.button(QMessageBox::Yes)->text() + u'|' + box.button(QMessageBox::No)->text();
    };
    // Read before the start, so the last comparison needs no fixed wording for the host's
    // language.
    const QString before = yesText();
    IniciarSesion(1, argumentos(QString(), QString()));
    EXPECT_EQ(yesText(), QStringLiteral("&Sí|&No"));
    EXPECT_EQ(formaSesion()->locale(), QLocale(QLocale::Spanish, QLocale::Colombia));

    QCalendarWidget calendario; // a calendar opened by the module, parented or not
    EXPECT_EQ(calendario.locale().language(), QLocale::Spanish);
    EXPECT_EQ(calendario.locale().monthName(1), QStringLiteral("enero"));

    QFileDialog archivo(nullptr, QStringLiteral("Exportar"));
    // A native dialog has no Qt child widgets, so the search for the button box below needs Qt's
    // own dialog.
    archivo.setOption(QFileDialog::DontUseNativeDialog);
    archivo.setAcceptMode(QFileDialog::AcceptSave);
    auto* botones = archivo.findChild<QDialogButtonBox*>();
    ASSERT_NE(botones, nullptr);
    EXPECT_EQ(botones->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(archivo.labelText(QFileDialog::FileName), QStringLiteral("&Nombre de fichero:"));

    TerminarSesion();
    EXPECT_EQ(yesText(), before);
    EXPECT_NE(QLocale().language(), QLocale::Spanish);
}

} // namespace
