#pragma once
// The preview's modal questions (file names, print and page-setup dialogs, messages) go through
// these replaceable functions: Qt's dialogs by default, a script in tests so nothing blocks.

#include <QString>
#include <functional>

class QFileDialog;
class QPrinter;
class QWidget;

namespace nm {

struct PreviewHooks {
    // An empty name means the user cancelled. `suggested` is where the dialog starts: a folder,
    // or a folder and a file name.
    std::function<QString(QWidget*parent, const QString&caption, const QString&filter,
                          const QString&suggested)>
        saveFileName, openFileName;
    // Qt's print dialog; printing to a file, it proposes `suggestedFile` (when the printer has
    // none yet) and is wide enough to show the whole path.
    std::function<bool(QWidget* parent, QPrinter& printer, const QString& suggestedFile)>
        printDialog;
    std::function<bool(QWidget* parent, QPrinter& printer)> pageSetupDialog;
    std::function<void(QWidget* parent, const QString& message)> error;
    // A Yes/No question (replacing a file); true for Yes.
    std::function<bool(QWidget* parent, const QString& question)> confirm;
    // Where quick export writes when no folder was used yet.
    QString quickExportFolder;
};

// Makes a file dialog Qt's own rather than the desktop's, so it speaks the module's language,
// with its file dates in the module's locale too (Qt writes them in the system's).
void prepareFileDialog(QFileDialog& dialog);

// The folder of the last export chosen in the file dialog, kept between runs (QSettings), or
// the home folder when there is none or it is gone.
QString rememberedExportFolder();
void rememberExportFolder(const QString& folder);

PreviewHooks& previewHooks(); // process-wide
void resetPreviewHooks();     // back to Qt's dialogs

} // namespace nm
