/*
 * Carries a message number and its two parameters to an object through Qt's event queue.
 */
#include "platform/ui/PostedMessage.h"

#include <QCoreApplication>

namespace nm {

PostedMessageEvent::PostedMessageEvent(int message, qintptr wParam, QObject* lParam)
    : QEvent(eventType()), message_(message), wParam_(wParam), lParam_(lParam) {}

QEvent::Type PostedMessageEvent::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostMessage(QObject* target, int message, qintptr wParam, QObject* lParam) {
    // The event must come from new, because the queue takes ownership and deletes it after
    // delivery.
    QCoreApplication::postEvent(target, new PostedMessageEvent(message, wParam, lParam));
}

} // namespace nm
