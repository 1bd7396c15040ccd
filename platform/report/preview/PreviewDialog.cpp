#include "platform/report/preview/PreviewDialog.h"

#include "platform/core/Exception.h"
#include "platform/report/PainterRenderer.h"
#include "platform/report/PdfExporter.h"
#include "platform/report/RtfExporter.h"
#include "platform/report/XlsxExporter.h"
#include "platform/report/preview/PageView.h"
#include "platform/report/preview/PreviewHooks.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace nm {

PreviewDialog::PreviewDialog(PreparedReport report, QWidget* parent) : QDialog(parent) {
    setWindowTitle(report.name.isEmpty() ? QStringLiteral("Vista previa") : report.name);
    resize(980, 760);
    build();
    setReport(std::move(report));
}

PreviewDialog::~PreviewDialog() = default;

void PreviewDialog::showModal(PreparedReport report, QWidget* parent) {
    PreviewDialog d(std::move(report), parent);
    d.setWindowState(Qt::WindowMaximized);
    d.exec();
}

QAction* PreviewDialog::action(const QString& name) const {
    return findChild<QAction*>(name);
}

QPrinter& PreviewDialog::printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPageSize size(QSizeF(report_.pageWidth, report_.pageHeight), QPageSize::Point);
        printer_->setPageLayout(
            QPageLayout(size, report_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    }
    return *printer_;
}

void PreviewDialog::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const Exception& e) {
        previewHooks().error(this, e.message());
    } catch (const std::exception& e) {
        previewHooks().error(this, QString::fromLocal8Bit(e.what()));
    }
}

void PreviewDialog::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    auto add = [&](const char* name, const QString& text, auto slot) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, slot] { guarded(slot); });
        return a;
    };
    add("actPrint", QStringLiteral("Imprimir"), [this] {
        if (previewHooks().printDialog(this, printer()))
            PainterRenderer::print(report_, printer(), printer().fromPage(), printer().toPage());
    });
    add("actOpen", QStringLiteral("Abrir"), [this] {
        QString path = previewHooks().openFileName(this, QStringLiteral("Abrir reporte preparado"),
                                                   QStringLiteral("Reporte preparado (*.json)"));
        if (!path.isEmpty())
            setReport(PreparedReport::load(path));
    });
    add("actSave", QStringLiteral("Guardar"), [this] {
        QString path =
            previewHooks().saveFileName(this, QStringLiteral("Guardar reporte preparado"),
                                        QStringLiteral("Reporte preparado (*.json)"));
        if (!path.isEmpty())
            report_.save(path);
    });
    auto* exportButton = new QToolButton(bar);
    exportButton->setText(QStringLiteral("Exportar"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(exportButton);
    for (auto [name, text, kind] : {std::tuple{"actExportPdf", "Archivo PDF", "pdf"},
                                    std::tuple{"actExportXlsx", "Hoja de cálculo XLSX", "xlsx"},
                                    std::tuple{"actExportRtf", "Documento RTF", "rtf"}}) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QLatin1String(name));
        const QString k = QLatin1String(kind);
        connect(a, &QAction::triggered, this, [this, k] { guarded([this, k] { exportAsk(k); }); });
    }
    exportButton->setMenu(menu);
    bar->addWidget(exportButton);
    add("actQuickExport", QStringLiteral("Exportación rápida"), [this] {
        QString folder = lastExport_.isEmpty() ? previewHooks().quickExportFolder
                                               : QFileInfo(lastExport_).absolutePath();
        QString base = report_.name.isEmpty() ? QStringLiteral("reporte") : report_.name;
        base.replace(QRegularExpression(QStringLiteral("[^\\w\\-]+")), QStringLiteral("_"));
        exportAs(QStringLiteral("pdf"), QDir(folder).filePath(base + QStringLiteral(".pdf")));
    });
    bar->addSeparator();
    add("actZoom100", QStringLiteral("100 %"), [this] { view_->setZoom(1.0); });
    add("actZoomIn", QStringLiteral("Acercar"), [this] { view_->setZoom(view_->zoom() * 1.25); });
    add("actZoomOut", QStringLiteral("Alejar"), [this] { view_->setZoom(view_->zoom() / 1.25); });
    add("actPageWidth", QStringLiteral("Ancho de página"), [this] {
        view_->setZoom(double(view_->viewport()->width() - 24) /
                       (report_.pageWidth * view_->logicalDpiX() / 72.0));
    });
    bar->addSeparator();
    findEdit_ = new QLineEdit(bar);
    findEdit_->setObjectName(QStringLiteral("findEdit"));
    findEdit_->setPlaceholderText(QStringLiteral("Buscar"));
    findEdit_->setMaximumWidth(160);
    bar->addWidget(findEdit_);
    QAction* find = add("actFind", QStringLiteral("Buscar"), [this] {
        if (!findNext())
            previewHooks().error(this,
                                 QStringLiteral("No se encontró \"%1\"").arg(findEdit_->text()));
    });
    connect(findEdit_, &QLineEdit::returnPressed, find, &QAction::trigger);
    connect(findEdit_, &QLineEdit::textChanged, this, [this] {
        findPage_ = view_->currentPage();
        findRun_ = -1;
    });
    QAction* outlineAct = add("actOutline", QStringLiteral("Índice"),
                              [this] { outline_->setVisible(!outline_->isVisible()); });
    outlineAct->setCheckable(true);
    add("actPageSetup", QStringLiteral("Configurar página"),
        [this] { previewHooks().pageSetupDialog(this, printer()); });
    bar->addSeparator();
    add("actFirst", QStringLiteral("|<"), [this] { goToPage(0); });
    add("actPrior", QStringLiteral("<"), [this] { goToPage(view_->currentPage() - 1); });
    pageBox_ = new QSpinBox(bar);
    pageBox_->setObjectName(QStringLiteral("pageBox"));
    pageBox_->setKeyboardTracking(false);
    bar->addWidget(pageBox_);
    auto* of = new QLabel(bar);
    of->setObjectName(QStringLiteral("pageCount"));
    bar->addWidget(of);
    add("actNext", QStringLiteral(">"), [this] { goToPage(view_->currentPage() + 1); });
    add("actLast", QStringLiteral(">|"), [this] { goToPage(report_.pageCount() - 1); });
    add("actClose", QStringLiteral("Cerrar"), [this] { accept(); });

    auto* split = new QSplitter(this);
    outline_ = new QTreeWidget(split);
    outline_->setObjectName(QStringLiteral("outline"));
    outline_->setHeaderHidden(true);
    outline_->setVisible(false);
    view_ = new PageView(split);
    split->addWidget(outline_);
    split->addWidget(view_);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    connect(outline_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        view_->showPage(item->data(0, Qt::UserRole).toInt(),
                        item->data(0, Qt::UserRole + 1).toDouble());
    });
    connect(outline_, &QTreeWidget::itemClicked, outline_, &QTreeWidget::itemActivated);
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != view_->currentPage())
            view_->showPage(v - 1);
    });
    connect(view_, &PageView::currentPageChanged, this, [this] { updateNavigator(); });
}

void PreviewDialog::setReport(PreparedReport report) {
    report_ = std::move(report);
    printer_.reset();
    view_->setReport(&report_);
    if (auto* count = findChild<QLabel*>(QStringLiteral("pageCount")))
        count->setText(QStringLiteral(" de %1 ").arg(report_.pageCount()));
    pageBox_->setRange(1, std::max(1, report_.pageCount()));
    fillOutline();
    findPage_ = 0;
    findRun_ = -1;
    updateNavigator();
}

void PreviewDialog::fillOutline() {
    outline_->clear();
    for (const auto& e : report_.outline) {
        auto* item = new QTreeWidgetItem(outline_, {e.text});
        item->setData(0, Qt::UserRole, e.page);
        item->setData(0, Qt::UserRole + 1, double(e.y));
    }
    if (report_.outline.empty())
        for (int p = 0; p < report_.pageCount(); ++p) {
            auto* item = new QTreeWidgetItem(outline_, {QStringLiteral("Página %1").arg(p + 1)});
            item->setData(0, Qt::UserRole, p);
            item->setData(0, Qt::UserRole + 1, 0.0);
        }
}

void PreviewDialog::updateNavigator() {
    const QSignalBlocker block(pageBox_);
    pageBox_->setValue(view_->currentPage() + 1);
}

void PreviewDialog::goToPage(int page) {
    view_->showPage(std::clamp(page, 0, std::max(0, report_.pageCount() - 1)));
    updateNavigator();
}

bool PreviewDialog::findNext() {
    const QString needle = findEdit_->text();
    if (needle.isEmpty() || report_.pages.empty())
        return false;
    for (int p = findPage_; p < report_.pageCount(); ++p) {
        const auto& texts = report_.pages[p].texts;
        for (int i = p == findPage_ ? findRun_ + 1 : 0; i < int(texts.size()); ++i) {
            if (!texts[i].text.contains(needle, Qt::CaseInsensitive))
                continue;
            findPage_ = p;
            findRun_ = i;
            const PreparedFont& f = report_.fonts[texts[i].font];
            QRectF hit(texts[i].x - 1, texts[i].baseline - f.size, texts[i].width + 2,
                       f.size * 1.25);
            view_->setHighlight(p, hit);
            view_->showPage(p, std::max(0.0, hit.top() - 72));
            updateNavigator();
            return true;
        }
    }
    return false;
}

void PreviewDialog::exportAs(const QString& kind, const QString& path) {
    // A progress window for exports that take a while; it only shows after a moment.
    QProgressDialog progress(QStringLiteral("Exportando %1...").arg(QFileInfo(path).fileName()),
                             QString(), 0, std::max(1, report_.pageCount()), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(800);
    auto step = [&progress](int done, int) { progress.setValue(done); };
    if (kind == u"pdf")
        PdfExporter::exportTo(report_, path, {}, step);
    else if (kind == u"xlsx")
        XlsxExporter::exportTo(report_, path, step);
    else
        RtfExporter::exportTo(report_, path, step);
    lastExport_ = path;
}

void PreviewDialog::exportAsk(const QString& kind) {
    static const QHash<QString, QString> filters{
        {QStringLiteral("pdf"), QStringLiteral("Archivo PDF (*.pdf)")},
        {QStringLiteral("xlsx"), QStringLiteral("Hoja de cálculo (*.xlsx)")},
        {QStringLiteral("rtf"), QStringLiteral("Documento RTF (*.rtf)")}};
    QString path =
        previewHooks().saveFileName(this, QStringLiteral("Exportar"), filters.value(kind));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + kind;
    exportAs(kind, path);
}

} // namespace nm
