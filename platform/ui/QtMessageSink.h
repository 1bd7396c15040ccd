#pragma once
// The module's messages as Qt message boxes, for the window of a widget application. The
// session installs it as the application object's box sink.

#include "platform/ui/Application.h"

#include <QString>

namespace nm {

// Modal Qt boxes, parented to the active window.
class QtMessageSink : public MessageSink {
public:
    void showMessage(const QString& text, const QString& title) override;
    void showError(const QString& text, const QString& title) override;
    bool askYesNo(const QString& text, const QString& title) override;
};

// The process's one box sink.
QtMessageSink& messageBoxes();

} // namespace nm
