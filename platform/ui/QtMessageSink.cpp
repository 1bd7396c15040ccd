#include "platform/ui/QtMessageSink.h"

#include "platform/ui/BusyCursor.h"

#include <QApplication>
#include <QMessageBox>

namespace nm {

// A box shown during a long step waits for the user: no busy cursor over it.
void QtMessageSink::showMessage(const QString& text, const QString& title) {
    const CursorPause pause;
    QMessageBox::information(QApplication::activeWindow(), title, text);
}

void QtMessageSink::showError(const QString& text, const QString& title) {
    const CursorPause pause;
    QMessageBox::critical(QApplication::activeWindow(), title, text);
}

bool QtMessageSink::askYesNo(const QString& text, const QString& title) {
    const CursorPause pause;
    return QMessageBox::question(QApplication::activeWindow(), title, text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QtMessageSink& messageBoxes() {
    static QtMessageSink boxes;
    return boxes;
}

} // namespace nm
