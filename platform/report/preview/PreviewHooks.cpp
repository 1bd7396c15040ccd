#include "platform/report/preview/PreviewHooks.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace nm {
namespace {

PreviewHooks defaults() {
    PreviewHooks h;
    h.saveFileName = [](QWidget* p, const QString& caption, const QString& filter) {
        // The export settings ask for no overwrite prompt; the file is replaced atomically.
        return QFileDialog::getSaveFileName(p, caption, QString(), filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    h.openFileName = [](QWidget* p, const QString& caption, const QString& filter) {
        return QFileDialog::getOpenFileName(p, caption, QString(), filter);
    };
    h.printDialog = [](QWidget* p, QPrinter& printer) {
        QPrintDialog d(&printer, p);
        return d.exec() == QDialog::Accepted;
    };
    h.pageSetupDialog = [](QWidget* p, QPrinter& printer) {
        QPageSetupDialog d(&printer, p);
        return d.exec() == QDialog::Accepted;
    };
    h.error = [](QWidget* p, const QString& message) {
        QMessageBox::critical(p, QStringLiteral("Vista previa"), message);
    };
    h.confirm = [](QWidget* p, const QString& question) {
        return QMessageBox::question(p, QStringLiteral("Vista previa"), question,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    h.quickExportFolder = QDir::homePath();
    return h;
}

} // namespace

PreviewHooks& previewHooks() {
    static PreviewHooks hooks = defaults();
    return hooks;
}

void resetPreviewHooks() {
    previewHooks() = defaults();
}

} // namespace nm
