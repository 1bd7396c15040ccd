#include "platform/ui/BusyCursor.h"

#include <QGuiApplication>

namespace nm {

namespace {
bool gui() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

BusyCursor::BusyCursor() {
    // The busy cursor rather than the wait cursor: the progress window's Cancel stays usable.
    if (gui())
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

BusyCursor::~BusyCursor() {
    if (gui())
        QGuiApplication::restoreOverrideCursor();
}

CursorPause::CursorPause() {
    if (!gui())
        return;
    while (const QCursor* cursor = QGuiApplication::overrideCursor()) {
        lifted_.push_back(*cursor);
        QGuiApplication::restoreOverrideCursor();
    }
}

CursorPause::~CursorPause() {
    for (auto it = lifted_.rbegin(); it != lifted_.rend(); ++it)
        QGuiApplication::setOverrideCursor(*it);
}

} // namespace nm
