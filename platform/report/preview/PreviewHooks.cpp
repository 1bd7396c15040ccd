#include "platform/report/preview/PreviewHooks.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QTreeView>
#include <algorithm>

namespace nm {
namespace {

// The file list as Qt's model has it, but for the sizes and modification dates, written in the
// default locale (the module's) instead of the system's. Rows are the model's own, so sorting is
// too.
class LocaleDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int kSizeColumn = 1, kModifiedColumn = 3;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        if (index.column() == kModifiedColumn)
            return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
        if (index.column() == kSizeColumn && !files->isDir(file))
            return QLocale().formattedDataSize(files->size(file));
        return QIdentityProxyModel::data(index, role);
    }
    void sort(int column, Qt::SortOrder order) override {
        if (sourceModel() != nullptr)
            sourceModel()->sort(column, order);
    }
};

QString askFileName(QWidget* parent, const QString& caption, const QString& filter,
                    const QString& suggested, bool save) {
    QFileDialog d(parent, caption, suggested, filter);
    prepareFileDialog(d);
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The export settings ask for no overwrite prompt; the file is replaced atomically.
    if (save)
        d.setOption(QFileDialog::DontConfirmOverwrite);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return QString();
    return d.selectedFiles().constFirst();
}

// Qt's print dialog proposes its working folder as the output file when printing to a file, in
// a field that cuts a long path. The field (Qt's own "filename") gets the report's file and
// grows with what it holds, up to most of the screen.
void showWholeOutputFile(QPrintDialog& dialog, const QPrinter& printer, const QString& file) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (edit == nullptr)
        return;
    if (printer.outputFileName().isEmpty() && !file.isEmpty())
        edit->setText(QDir::toNativeSeparators(file));
    auto fit = [edit, &dialog] {
        const QScreen* screen = dialog.screen();
        const int most = screen != nullptr ? screen->availableGeometry().width() * 2 / 3 : 900;
        const int wanted = edit->fontMetrics().horizontalAdvance(edit->text()) +
                           edit->fontMetrics().averageCharWidth() * 4;
        edit->setMinimumWidth(std::min(wanted, most));
    };
    fit();
    QObject::connect(edit, &QLineEdit::textChanged, &dialog, fit);
}

PreviewHooks defaults() {
    PreviewHooks h;
    h.saveFileName = [](QWidget* p, const QString& caption, const QString& filter,
                        const QString& suggested) {
        return askFileName(p, caption, filter, suggested, true);
    };
    h.openFileName = [](QWidget* p, const QString& caption, const QString& filter,
                        const QString& suggested) {
        return askFileName(p, caption, filter, suggested, false);
    };
    h.printDialog = [](QWidget* p, QPrinter& printer, const QString& suggestedFile) {
        QPrintDialog d(&printer, p);
        showWholeOutputFile(d, printer, suggestedFile);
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

void prepareFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new LocaleDates(&dialog));
    // Size, type and date as wide as what they show; the name takes the rest.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // The places on the left with their names whole.
    if (auto* places = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar")))
        places->setMinimumWidth(places->sizeHintForColumn(0) + 2 * places->frameWidth() + 8);
}

namespace {
// Where the module keeps what it remembers between runs (~/.config/NmDulmo/nmdulmo.conf).
const QString kOrganization = QStringLiteral("NmDulmo");
const QString kSettings = QStringLiteral("nmdulmo");
const QString kExportFolderKey = QStringLiteral("exportar/carpeta");
} // namespace

QString rememberedExportFolder() {
    const QSettings settings(kOrganization, kSettings);
    const QString folder = settings.value(kExportFolderKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void rememberExportFolder(const QString& folder) {
    QSettings settings(kOrganization, kSettings);
    settings.setValue(kExportFolderKey, QDir(folder).absolutePath());
}

PreviewHooks& previewHooks() {
    static PreviewHooks hooks = defaults();
    return hooks;
}

void resetPreviewHooks() {
    previewHooks() = defaults();
}

} // namespace nm
