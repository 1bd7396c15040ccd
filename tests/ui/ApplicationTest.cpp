/*
 * Checks the application object's error guard, dialogs, command line and posted messages without
 * showing a window. The fixture installs a recording sink, so what would be shown to the user
 * becomes entries that a test can read. Application() keeps its settings between tests, so each
 * sink installed here is taken out again before it is destroyed. The posted-message tests use a
 * receiver that notes each delivery, and run the queue by hand with ProcessMessages.
 */
#include "platform/ui/Application.h"
#include "platform/core/Exception.h"
#include "platform/ui/MessageSinks.h"
#include "platform/ui/PostedMessage.h"

#include <QApplication>
#include <QObject>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace nm;

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application().setMessageSink(&sink);
        Application().setTitle(QStringLiteral("Nómina"));
    }
    // The sink is a member of the fixture, so the application must let go of it before the fixture
    // is destroyed.
    void TearDown() override { Application().setMessageSink(nullptr); }
    RecordingMessageSink sink;
};

TEST_F(ApplicationTest, GuardShowsEveryKindOfExceptionAndReportsIt) {
    EXPECT_TRUE(Application().guard([] {}));
    EXPECT_FALSE(
        Application().guard([] { throw EConvertError(QStringLiteral("'x' no es válido")); }));
    EXPECT_FALSE(Application().guard([] { throw std::runtime_error("fallo interno"); }));
    EXPECT_FALSE(Application().guard([] { throw 42; }));
    // Four guarded calls leave three entries, since the one that does not throw records nothing.
    ASSERT_EQ(sink.entries().size(), 3u);
    EXPECT_EQ(sink.entries()[0].kind, RecordingMessageSink::Kind::Error);
    EXPECT_EQ(sink.entries()[0].text, QStringLiteral("'x' no es válido"));
    EXPECT_EQ(sink.entries()[0].title, QStringLiteral("Nómina"));
    EXPECT_EQ(sink.entries()[1].text, QStringLiteral("fallo interno"));
    // The thrown int carries no text, so a fixed message stands in for it.
    EXPECT_EQ(sink.entries()[2].text, QStringLiteral("Error inesperado"));
}

TEST_F(ApplicationTest, QuestionsTakeTheQueuedAnswersAndDefaultToNo) {
    sink.queueAnswer(true);
    EXPECT_TRUE(AskYesNo(QStringLiteral("¿Seguro?")));
    // The single queued answer was used up by the first question, so this one gets the default.
    EXPECT_FALSE(AskYesNo(QStringLiteral("¿Seguro?")));
    ShowMessage(QStringLiteral("Hecho"));
    // Questions are recorded as well: two of them and the message make three entries, with the
    // message at index 2.
    ASSERT_EQ(sink.entries().size(), 3u);
    EXPECT_EQ(sink.entries()[2].kind, RecordingMessageSink::Kind::Message);
    EXPECT_EQ(sink.entries()[2].title, QStringLiteral("Nómina"));
}

TEST_F(ApplicationTest, CommandLineParametersByPosition) {
    Application().setCommandLine({QStringLiteral("host"), QStringLiteral("a"), QStringLiteral("b"),
                                  QStringLiteral("c"), QStringLiteral("SQL x)")});
    // Five strings count as four parameters, because position 0 is the program itself. Positions
    // outside 0 to 4 give an empty string rather than an error.
    EXPECT_EQ(Application().ParamCount(), 4);
    EXPECT_EQ(Application().ParamStr(0), QStringLiteral("host"));
    EXPECT_EQ(Application().ParamStr(4), QStringLiteral("SQL x)"));
    EXPECT_EQ(Application().ParamStr(5), QString());
    EXPECT_EQ(Application().ParamStr(-1), QString());
}

class Receptor : public QObject {
public:
    std::vector<std::pair<int, QObject*>> recibidos;
    // Notes the message number and its object, and returns true to mark the event as handled.
    // Other events go to QObject.
    bool event(QEvent* event) override {
        if (event->type() == PostedMessageEvent::eventType()) {
            auto* m = static_cast<PostedMessageEvent*>(event);
            recibidos.emplace_back(m->message(), m->lParam());
            return true;
        }
        return QObject::event(event);
    }
};

TEST_F(ApplicationTest, PostedMessagesArriveAfterThePosterInOrder) {
    Receptor receptor;
    QObject parametro;
    PostMessage(&receptor, WM_USER + 100, 0, &parametro);
    PostMessage(&receptor, WM_USER + 1, 0, nullptr);
    EXPECT_TRUE(receptor.recibidos.empty()); // queued, not sent
    Application().ProcessMessages();
    ASSERT_EQ(receptor.recibidos.size(), 2u);
    // WM_USER is 1024, so WM_USER + 100 arrives as 1124.
    EXPECT_EQ(receptor.recibidos[0].first, 1124);
    EXPECT_EQ(receptor.recibidos[0].second, &parametro);
    EXPECT_EQ(receptor.recibidos[1].first, WM_USER + 1);
}

TEST_F(ApplicationTest, APostedParameterThatWentAwayArrivesAsNull) {
    Receptor receptor;
    auto* parametro = new QObject;
    PostMessage(&receptor, 1124, 0, parametro);
    // Deleted while the message is still queued. The message must still be delivered, but with
    // null in place of the dangling pointer.
    delete parametro;
    Application().ProcessMessages();
    ASSERT_EQ(receptor.recibidos.size(), 1u);
    EXPECT_EQ(receptor.recibidos[0].second, nullptr);
}

// Without a sink of its own the application speaks through the box sink while a widget
// application runs, and through stderr when no box sink was installed.
TEST(ApplicationSinks, TheDefaultIsTheBoxSinkUnderAWidgetApplicationOnceInstalled) {
    // Starts with no sink of its own, so that the choice falls to the default. The checks compare
    // addresses only; nothing is shown.
    Application().setMessageSink(nullptr);
    RecordingMessageSink boxes;
    EXPECT_NE(&Application().messages(), static_cast<MessageSink*>(&boxes));
    Application().setBoxSink(&boxes);
    EXPECT_EQ(&Application().messages(), static_cast<MessageSink*>(&boxes));
    RecordingMessageSink own;
    // A sink set explicitly wins over the installed box sink.
    Application().setMessageSink(&own);
    EXPECT_EQ(&Application().messages(), static_cast<MessageSink*>(&own));
    // Both sinks are locals, so both pointers are cleared before the test ends. The last check
    // confirms that the box sink is no longer used.
    Application().setMessageSink(nullptr);
    Application().setBoxSink(nullptr);
    EXPECT_NE(&Application().messages(), static_cast<MessageSink*>(&boxes));
}

} // namespace
