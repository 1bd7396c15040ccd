#pragma once
// The application object: owner of the module's objects, keeper of the selected company's code
// (Tag) and title, the message pump, and the message and question boxes, which go through a
// replaceable sink (Qt boxes in the GUI, stderr in the command line, a recorder in tests). The
// object itself needs no widgets: the boxes come from platform/ui's widget library (QtMessageSink).

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

namespace nm {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(const QString& text, const QString& title) = 0;
    virtual void showError(const QString& text, const QString& title) = 0;
    virtual bool askYesNo(const QString& text, const QString& title) = 0; // true for Yes
};

class TApplication {
public:
    static TApplication& instance();

    int Tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const QString& Title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }

    // Lets pending window messages through (a no-op without a Qt application).
    void ProcessMessages();

    MessageSink& messages();
    void setMessageSink(MessageSink* sink); // nullptr restores the default sink
    // The default sink while a widget application runs (message boxes); without it, or without a
    // widget application, the default is the standard error stream.
    void setBoxSink(MessageSink* sink);

    // The host process's command line; ParamStr(0) is the program. Replaceable for tests.
    QString ParamStr(int index) const;
    int ParamCount() const; // number of parameters after the program
    void setCommandLine(const QStringList& arguments);

    // The event boundary: runs `handler`, and shows any exception it raises instead of letting it
    // cross the event loop. Returns false when an exception was shown.
    bool guard(const std::function<void()>& handler);
    void showException(const std::exception& error);

private:
    TApplication() = default;
    int tag_ = 0;
    QString title_;
    MessageSink* sink_ = nullptr;
    MessageSink* boxSink_ = nullptr;
    QStringList arguments_;
    bool argumentsSet_ = false;
};

inline TApplication& Application() {
    return TApplication::instance();
}

// The platform's plain message box and Yes/No question, titled with the application's title.
void ShowMessage(const QString& text);
bool AskYesNo(const QString& text);

} // namespace nm
