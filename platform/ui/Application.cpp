/*
 * Routes messages, errors and questions to the sink in force at the moment of each call, and reads
 * the command line from a replaced list or from Qt. A sink set by setMessageSink wins, then the
 * box sink under a running widget application, then stderr. The exception handlers and both free
 * functions go through messages(), so changing the sink redirects them together.
 */
#include "platform/ui/Application.h"

#include "platform/core/Exception.h"
#include "platform/ui/MessageSinks.h"

#include <QCoreApplication>

namespace nm {

TApplication& TApplication::instance() {
    static TApplication application;
    return application;
}

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents();
}

MessageSink& TApplication::messages() {
    if (sink_ != nullptr)
        return *sink_;
    // Boxes only where a widget application can show them; the command line gets stderr.
    static StderrMessageSink console;
    // The class is tested by its name, so this file needs no widget header.
    if (boxSink_ != nullptr && QCoreApplication::instance() != nullptr &&
        QCoreApplication::instance()->inherits("QApplication"))
        return *boxSink_;
    return console;
}

// The pointer is only borrowed: the sink must stay alive until another one, or nullptr, is set
// here.
void TApplication::setMessageSink(MessageSink* sink) {
    sink_ = sink;
}

void TApplication::setBoxSink(MessageSink* sink) {
    boxSink_ = sink;
}

QString TApplication::ParamStr(int index) const {
    const QStringList arguments =
        argumentsSet_ ? arguments_
                      : (QCoreApplication::instance() != nullptr ? QCoreApplication::arguments()
                                                                 : QStringList());
    if (index < 0 || index >= arguments.size())
        return QString();
    return arguments.at(index);
}

int TApplication::ParamCount() const {
    const int count =
        argumentsSet_
            ? arguments_.size()
            : (QCoreApplication::instance() != nullptr ? QCoreApplication::arguments().size() : 0);
    // The program itself is not counted: a program with two arguments gives 3 - 1 = 2, and an
    // empty list gives 0 rather than -1.
    return count > 0 ? count - 1 : 0;
}

void TApplication::setCommandLine(const QStringList& arguments) {
    arguments_ = arguments;
    // The flag, not the list's content, marks the replacement, so an empty list also hides Qt's
    // arguments.
    argumentsSet_ = true;
}

bool TApplication::guard(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const Exception& error) {
        messages().showError(error.message(), title_);
    } catch (const std::exception& error) {
        showException(error);
    } catch (...) {
        // Reached by thrown values that carry no readable text, such as an int, hence the fixed
        // message.
        messages().showError(QStringLiteral("Error inesperado"), title_);
    }
    return false;
}

void TApplication::showException(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        messages().showError(own->message(), title_);
    else
        messages().showError(QString::fromUtf8(error.what()), title_);
}

void ShowMessage(const QString& text) {
    Application().messages().showMessage(text, Application().Title());
}

bool AskYesNo(const QString& text) {
    return Application().messages().askYesNo(text, Application().Title());
}

} // namespace nm
