/*
 * Exercises the progress window without a real process behind it. Inicializar sets the maximum and
 * shows the window, Siguiente advances by one, Estado sets the position directly and Finalizar
 * hides the window. Cancelling asks a question through the message sink, whose answers the tests
 * queue beforehand.
 */
#include "forms/Uprogres.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageSinks.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Each test gets its own window and recorder. The title set here serves as the default caption and
// as the title of the cancel question.
class Progreso : public ::testing::Test {
protected:
    void SetUp() override {
        Application().setMessageSink(&sink);
        Application().setTitle(QStringLiteral("Velnar Nómina"));
    }
    void TearDown() override { Application().setMessageSink(nullptr); }
    RecordingMessageSink sink;
    TFrmProgress ventana;
};

TEST_F(Progreso, LabelShowsPositionAndMaximumWithItsTrailingBlank) {
    ventana.Inicializar(10);
    EXPECT_TRUE(ventana.isVisible());
    EXPECT_EQ(ventana.lblMensaje->text(), QStringLiteral("Procesando Información ..."));
    EXPECT_EQ(ventana.LblRelacion->text(), QStringLiteral("0/10 "));
    EXPECT_EQ(ventana.ProgressBarMax(), 10);

    // The text is trimmed and the negative maximum becomes 0, so the label reads 0/0.
    ventana.Inicializar(QStringLiteral("  Copiando  "), -4);
    EXPECT_EQ(ventana.lblMensaje->text(), QStringLiteral("Copiando"));
    EXPECT_EQ(ventana.ProgressBarMax(), 0);
    EXPECT_EQ(ventana.LblRelacion->text(), QStringLiteral("0/0 "));

    ventana.Inicializar(2);
    // Only the outer blanks are trimmed; the padding inside the brackets stays, which keeps the
    // codes aligned.
    ventana.Siguiente(QStringLiteral(" [       10004231] MARIA  "));
    EXPECT_EQ(ventana.lblSubMensaje->text(), QStringLiteral("[       10004231] MARIA"));
    EXPECT_EQ(ventana.LblRelacion->text(), QStringLiteral("1/2 "));
    ventana.Siguiente(QStringLiteral("b"));
    EXPECT_EQ(ventana.LblRelacion->text(), QStringLiteral("2/2 "));
    ventana.Siguiente(QStringLiteral("c")); // past the maximum: the maximum twice
    // The position itself runs on to 3 while the label stops at 2/2.
    EXPECT_EQ(ventana.ProgressBarPosition(), 3);
    EXPECT_EQ(ventana.LblRelacion->text(), QStringLiteral("2/2 "));
    // Estado may also move backwards, here from 3 to 1, and keeps the maximum of 2.
    ventana.Estado(QStringLiteral("d"), 1);
    EXPECT_EQ(ventana.LblRelacion->text(), QStringLiteral("1/2 "));
    ventana.Estado(QStringLiteral("e"), 5, 10);
    EXPECT_EQ(ventana.ProgressBarMax(), 10);
    EXPECT_EQ(ventana.ProgressBarPosition(), 50);
    ventana.Finalizar();
    EXPECT_FALSE(ventana.isVisible());
}

TEST_F(Progreso, CaptionIsTheProcessNameOrTheApplicationsTitle) {
    // No process name is given, so the caption falls back to the application's title.
    ventana.Inicializar(3);
    EXPECT_EQ(ventana.windowTitle(), QStringLiteral("Velnar Nómina"));
    ventana.Finalizar();
    ventana.Inicializar(QStringLiteral(" Liquidación "), QStringLiteral("Paso"), 3);
    EXPECT_EQ(ventana.TituloProgreso(), QStringLiteral("Liquidación"));
    EXPECT_EQ(ventana.windowTitle(), QStringLiteral("Liquidación"));
}

TEST_F(Progreso, CancelAnsweredNoChangesNothingYesHidesForGood) {
    ventana.Inicializar(5);
    ventana.Siguiente(QStringLiteral("uno"));
    // The answer is queued before the click because the question is asked while the click is being
    // handled.
    sink.queueAnswer(false);
    ventana.BtnCancel->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].kind, RecordingMessageSink::Kind::Question);
    EXPECT_EQ(sink.entries()[0].text, QStringLiteral("Esta seguro de cancelar el proceso?"));
    EXPECT_EQ(sink.entries()[0].title, QStringLiteral("Velnar Nómina"));
    EXPECT_FALSE(ventana.gBoCancel());
    EXPECT_TRUE(ventana.isVisible());

    sink.queueAnswer(true);
    ventana.BtnCancel->click();
    EXPECT_TRUE(ventana.gBoCancel());
    EXPECT_FALSE(ventana.isVisible());
    // The caller's loop may take another step before it looks at gBoCancel, so that step must
    // neither show the window nor clear the flag.
    ventana.Siguiente(QStringLiteral("dos")); // the caller's next step does not show it again
    EXPECT_FALSE(ventana.isVisible());
    EXPECT_TRUE(ventana.gBoCancel());

    ventana.Inicializar(5); // a new loop starts uncancelled
    EXPECT_FALSE(ventana.gBoCancel());
}

} // namespace
