#pragma once
// Window messages posted to a form: they are queued on the event loop and handled after the
// handler that posted them has returned, as the platform's PostMessage does.

#include <QEvent>
#include <QObject>
#include <QPointer>

namespace nm {

constexpr int WM_USER = 0x0400;

class PostedMessageEvent : public QEvent {
public:
    PostedMessageEvent(int message, qintptr wParam, QObject* lParam);
    static QEvent::Type eventType();

    int message() const { return message_; }
    qintptr wParam() const { return wParam_; }
    QObject* lParam() const { return lParam_.data(); } // null when the object went away

private:
    int message_;
    qintptr wParam_;
    QPointer<QObject> lParam_;
};

// Queues `message` for `target`; the target sees it as a PostedMessageEvent in event().
void PostMessage(QObject* target, int message, qintptr wParam, QObject* lParam);

} // namespace nm
