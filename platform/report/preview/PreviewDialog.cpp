#include "platform/report/preview/PreviewDialog.h"

#include "platform/core/Exception.h"
#include "platform/report/PainterRenderer.h"
#include "platform/report/PdfExporter.h"
#include "platform/report/RtfExporter.h"
#include "platform/report/XlsxExporter.h"
#include "platform/report/preview/PageView.h"
#include "platform/report/preview/PreviewHooks.h"
#include "platform/ui/BusyCursor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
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
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace nm {
namespace {

const QString kPageWidth = QStringLiteral("Ancho de página");
const QString kWholePage = QStringLiteral("Página completa");
const QString kTwoPages = QStringLiteral("Dos páginas");

} // namespace

PreviewDialog::PreviewDialog(PreparedReport report, QWidget* parent) : QDialog(parent) {
    setWindowTitle(report.name.isEmpty() ? QStringLiteral("Vista previa") : report.name);
    resize(980, 760);
    build();
    setReport(std::move(report));
}

PreviewDialog::~PreviewDialog() = default;

void PreviewDialog::showModal(PreparedReport report, QWidget* parent, const QString& exportName) {
    // A busy cursor of the step that prepared the report must not stay over the preview, where
    // the user works; it comes back when the preview closes.
    const CursorPause normalCursor;
    PreviewDialog d(std::move(report), parent);
    d.setExportName(exportName);
    d.setWindowState(Qt::WindowMaximized);
    d.exec();
}

void PreviewDialog::setExportName(const QString& name) {
    exportName_ = name.trimmed().isEmpty() ? QString() : quickExportName(name);
    if (printer_)
        printer_->setDocName(exportName());
}

QString PreviewDialog::exportName() const {
    return exportName_.isEmpty() ? quickExportName(report_.name) : exportName_;
}

QString PreviewDialog::exportFolder() const {
    return lastExport_.isEmpty() ? rememberedExportFolder() : QFileInfo(lastExport_).absolutePath();
}

QAction* PreviewDialog::action(const QString& name) const {
    return findChild<QAction*>(name);
}

QString PreviewDialog::statusText() const {
    return status_->text();
}

void PreviewDialog::setStatus(const QString& text, bool warning) {
    status_->setText(text);
    status_->setStyleSheet(warning ? QStringLiteral("color: #b00000;") : QString());
}

QPrinter& PreviewDialog::printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPageSize size(QSizeF(report_.pageWidth, report_.pageHeight), QPageSize::Point);
        printer_->setPageLayout(
            QPageLayout(size, report_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        printer_->setDocName(exportName()); // the print job's name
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
    layout->setSpacing(0);
    auto* bars = new QHBoxLayout;
    bars->setSpacing(0);
    layout->addLayout(bars);
    // What does not fit goes to the main bar's overflow; the zoom and navigator bars keep their
    // size, so "−", the zoom and "+" never end up behind the overflow's "››".
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("mainBar"));
    auto* zoomBar = new QToolBar(this);
    zoomBar->setObjectName(QStringLiteral("zoomBar"));
    zoomBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    navBar_ = new QToolBar(this);
    navBar_->setObjectName(QStringLiteral("navigatorBar"));
    navBar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    bars->addWidget(bar, 1);
    bars->addWidget(zoomBar);
    bars->addWidget(navBar_);

    auto make = [this](const char* name, const QString& text, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, slot] { guarded(slot); });
        return a;
    };
    auto add = [&](QToolBar* to, const char* name, const QString& text, auto slot) {
        QAction* a = make(name, text, slot);
        to->addAction(a);
        return a;
    };
    add(bar, "actPrint", QStringLiteral("Imprimir"), [this] {
        if (previewHooks().printDialog(
                this, printer(),
                QDir(exportFolder()).filePath(exportName() + QStringLiteral(".pdf"))))
            PainterRenderer::print(report_, printer(), printer().fromPage(), printer().toPage());
    });
    add(bar, "actPageSetup", QStringLiteral("Configurar página"),
        [this] { previewHooks().pageSetupDialog(this, printer()); });
    add(bar, "actOpen", QStringLiteral("Abrir"), [this] {
        QString path = previewHooks().openFileName(this, QStringLiteral("Abrir reporte preparado"),
                                                   QStringLiteral("Reporte preparado (*.json)"),
                                                   exportFolder());
        if (!path.isEmpty())
            setReport(PreparedReport::load(path));
    });
    add(bar, "actSave", QStringLiteral("Guardar"), [this] {
        QString path = previewHooks().saveFileName(
            this, QStringLiteral("Guardar reporte preparado"),
            QStringLiteral("Reporte preparado (*.json)"),
            QDir(exportFolder()).filePath(exportName() + QStringLiteral(".json")));
        if (path.isEmpty())
            return;
        report_.save(path);
        setStatus(QStringLiteral("Reporte preparado guardado en %1")
                      .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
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
    add(bar, "actQuickExport", QStringLiteral("Exportación rápida"), [this] {
        quickExport();
    })->setToolTip(QStringLiteral("Exportar a PDF en la carpeta de la última exportación"));
    zoomBar->addSeparator();
    buildZoom(zoomBar);

    add(navBar_, "actFirst", QStringLiteral("|<"), [this] {
        goToPage(0);
    })->setToolTip(QStringLiteral("Primera página"));
    add(navBar_, "actPrior", QStringLiteral("<"), [this] {
        goToPage(view_->currentPage() - view_->columns());
    })->setToolTip(QStringLiteral("Página anterior"));
    pageBox_ = new QSpinBox(navBar_);
    pageBox_->setObjectName(QStringLiteral("pageBox"));
    pageBox_->setKeyboardTracking(false);
    pageBox_->setToolTip(QStringLiteral("Página"));
    navBar_->addWidget(pageBox_);
    pageCount_ = new QLabel(navBar_);
    pageCount_->setObjectName(QStringLiteral("pageCount"));
    navBar_->addWidget(pageCount_);
    add(navBar_, "actNext", QStringLiteral(">"), [this] {
        goToPage(view_->currentPage() + view_->columns());
    })->setToolTip(QStringLiteral("Página siguiente"));
    add(navBar_, "actLast", QStringLiteral(">|"), [this] {
        goToPage(report_.pageCount() - 1);
    })->setToolTip(QStringLiteral("Última página"));
    navBar_->addSeparator();
    add(navBar_, "actClose", QStringLiteral("Cerrar"), [this] { accept(); });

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

    // The outline, find, and the messages of find and export, in a bar under the pages.
    auto* findBar = new QToolBar(this);
    findBar->setObjectName(QStringLiteral("findBar"));
    QAction* outlineAct = add(findBar, "actOutline", QStringLiteral("Índice"),
                              [this] { outline_->setVisible(!outline_->isVisible()); });
    outlineAct->setCheckable(true);
    outlineAct->setToolTip(QStringLiteral("Mostrar u ocultar el índice del reporte"));
    findBar->addSeparator();
    auto* findLabel = new QLabel(QStringLiteral("&Buscar: "), findBar);
    findBar->addWidget(findLabel);
    findEdit_ = new QLineEdit(findBar);
    findLabel->setBuddy(findEdit_);
    findEdit_->setObjectName(QStringLiteral("findEdit"));
    findEdit_->setPlaceholderText(QStringLiteral("Texto a buscar"));
    findEdit_->setClearButtonEnabled(true);
    findEdit_->setMinimumWidth(findEdit_->fontMetrics().averageCharWidth() * 30);
    findBar->addWidget(findEdit_);
    QAction* findPrev =
        add(findBar, "actFindPrevious", QStringLiteral("Anterior"), [this] { findPrevious(); });
    findPrev->setToolTip(QStringLiteral("Buscar hacia atrás (Mayús+F3)"));
    findPrev->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    QAction* find = add(findBar, "actFind", QStringLiteral("Siguiente"), [this] { findNext(); });
    find->setToolTip(QStringLiteral("Buscar siguiente (F3)"));
    find->setShortcut(QKeySequence(Qt::Key_F3));
    connect(findEdit_, &QLineEdit::returnPressed, find, &QAction::trigger);
    auto* toFind = new QAction(this); // Ctrl+F goes to the field
    toFind->setObjectName(QStringLiteral("actFocusFind"));
    toFind->setShortcut(QKeySequence::Find);
    addAction(toFind);
    connect(toFind, &QAction::triggered, this, [this] {
        findEdit_->setFocus(Qt::ShortcutFocusReason);
        findEdit_->selectAll();
    });
    connect(findEdit_, &QLineEdit::textChanged, this, [this] {
        findPage_ = view_->currentPage();
        findRun_ = -1;
        setStatus(QString());
    });
    findBar->addSeparator();
    status_ = new QLabel(findBar);
    status_->setObjectName(QStringLiteral("statusText"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse); // a path can be copied
    status_->setContentsMargins(6, 0, 6, 0);
    status_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    findBar->addWidget(status_);
    layout->addWidget(findBar);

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
    connect(view_, &PageView::zoomChanged, this, [this] { showZoom(); });
}

void PreviewDialog::buildZoom(QToolBar* bar) {
    auto make = [this](const char* name, const QString& text, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, slot] { guarded(slot); });
        return a;
    };
    QAction* out = make("actZoomOut", QStringLiteral("−"), [this] {
        view_->setPagesPerRow(1, PageView::Fit::None);
        view_->setZoom(view_->zoom() / 1.25);
    });
    out->setToolTip(QStringLiteral("Alejar"));
    out->setShortcut(QKeySequence::ZoomOut);
    bar->addAction(out);

    zoomBox_ = new QComboBox(bar);
    zoomBox_->setObjectName(QStringLiteral("zoomBox"));
    zoomBox_->setEditable(true);
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    zoomBox_->setToolTip(QStringLiteral("Zoom"));
    for (int percent : {25, 50, 75, 100, 125, 150, 200, 300, 400})
        zoomBox_->addItem(QStringLiteral("%1 %").arg(percent), percent);
    zoomBox_->addItem(kPageWidth);
    zoomBox_->addItem(kWholePage);
    zoomBox_->addItem(kTwoPages);
    zoomBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bar->addWidget(zoomBox_);
    connect(zoomBox_, &QComboBox::activated, this, [this](int index) {
        guarded([this, index] { applyZoomText(zoomBox_->itemText(index)); });
    });
    connect(zoomBox_->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { guarded([this] { applyZoomText(zoomBox_->lineEdit()->text()); }); });

    QAction* in = make("actZoomIn", QStringLiteral("+"), [this] {
        view_->setPagesPerRow(1, PageView::Fit::None);
        view_->setZoom(view_->zoom() * 1.25);
    });
    in->setToolTip(QStringLiteral("Acercar"));
    in->setShortcut(QKeySequence::ZoomIn);
    bar->addAction(in);

    // The presets, also as actions (shortcuts, tests).
    addAction(make("actZoom100", QStringLiteral("100 %"), [this] {
        view_->setPagesPerRow(1, PageView::Fit::None);
        view_->setZoom(1.0);
    }));
    addAction(make("actPageWidth", kPageWidth,
                   [this] { view_->setPagesPerRow(1, PageView::Fit::PageWidth); }));
    addAction(make("actWholePage", kWholePage,
                   [this] { view_->setPagesPerRow(1, PageView::Fit::WholePage); }));
    addAction(make("actTwoPages", kTwoPages,
                   [this] { view_->setPagesPerRow(2, PageView::Fit::WholePage); }));
}

void PreviewDialog::applyZoomText(const QString& text) {
    const QString t = text.trimmed();
    if (t == kPageWidth)
        action(QStringLiteral("actPageWidth"))->trigger();
    else if (t == kWholePage)
        action(QStringLiteral("actWholePage"))->trigger();
    else if (t == kTwoPages)
        action(QStringLiteral("actTwoPages"))->trigger();
    else {
        QString digits = t;
        digits.remove(u'%');
        bool ok = false;
        const double percent = digits.trimmed().replace(u',', u'.').toDouble(&ok);
        if (ok && percent > 0) {
            view_->setPagesPerRow(1, PageView::Fit::None);
            view_->setZoom(percent / 100.0);
        }
    }
    showZoom();
}

void PreviewDialog::showZoom() {
    const QString text = view_->columns() == 2                      ? kTwoPages
                         : view_->fit() == PageView::Fit::PageWidth ? kPageWidth
                         : view_->fit() == PageView::Fit::WholePage
                             ? kWholePage
                             : QStringLiteral("%1 %").arg(std::lround(view_->zoom() * 100));
    const QSignalBlocker block(zoomBox_);
    zoomBox_->setEditText(text);
}

void PreviewDialog::setReport(PreparedReport report) {
    report_ = std::move(report);
    printer_.reset();
    view_->setReport(&report_);
    pageCount_->setText(QStringLiteral(" de %1 ").arg(report_.pageCount()));
    pageBox_->setRange(1, std::max(1, report_.pageCount()));
    // Room for the largest page number, so the box does not grow while paging.
    pageBox_->setMinimumWidth(pageBox_->sizeHint().width());
    fillOutline();
    findPage_ = 0;
    findRun_ = -1;
    updateNavigator();
    showZoom();
    setStatus(QString());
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
    return find(true);
}

bool PreviewDialog::findPrevious() {
    return find(false);
}

bool PreviewDialog::find(bool forward) {
    const QString needle = findEdit_->text();
    if (needle.isEmpty() || report_.pages.empty())
        return false;
    // Every text run of the report in one sequence; the search goes round it once from the
    // current hit (or from the start of the page in view when there is none yet).
    std::vector<qsizetype> first(report_.pages.size() + 1, 0);
    for (size_t p = 0; p < report_.pages.size(); ++p)
        first[p + 1] = first[p] + qsizetype(report_.pages[p].texts.size());
    const qsizetype total = first.back();
    if (total == 0) {
        setStatus(QStringLiteral("No se encontró \"%1\"").arg(needle), true);
        return false;
    }
    const int page = std::clamp(findPage_, 0, report_.pageCount() - 1);
    // With no hit yet, forwards starts at the page's first run, backwards before it.
    const qsizetype at =
        findRun_ >= 0 ? first[page] + findRun_ : (forward ? first[page] - 1 : first[page]);
    for (qsizetype k = 1; k <= total; ++k) {
        const qsizetype raw = forward ? at + k : at - k;
        const qsizetype i = ((raw % total) + total) % total;
        const int p = int(std::upper_bound(first.begin(), first.end(), i) - first.begin()) - 1;
        const int run = int(i - first[p]);
        if (!report_.pages[p].texts[run].text.contains(needle, Qt::CaseInsensitive))
            continue;
        showHit(p, run);
        if (raw >= total)
            setStatus(QStringLiteral("Se llegó al final del reporte; se siguió buscando desde el "
                                     "principio"));
        else if (raw < 0)
            setStatus(QStringLiteral("Se llegó al principio del reporte; se siguió buscando desde "
                                     "el final"));
        else
            setStatus(QStringLiteral("\"%1\" en la página %2").arg(needle).arg(p + 1));
        return true;
    }
    setStatus(QStringLiteral("No se encontró \"%1\"").arg(needle), true);
    return false;
}

void PreviewDialog::showHit(int page, int run) {
    findPage_ = page;
    findRun_ = run;
    const TextRun& t = report_.pages[page].texts[run];
    const PreparedFont& f = report_.fonts[t.font];
    QRectF hit(t.x - 1, t.baseline - f.size, t.width + 2, f.size * 1.25);
    view_->setHighlight(page, hit);
    view_->showPage(page, view_->columns() == 1 ? std::max(0.0, hit.top() - 72) : 0.0);
    updateNavigator();
}

QString PreviewDialog::quickExportName(const QString& reportName) {
    QString name;
    for (QChar c : reportName.trimmed()) {
        // What no common file system takes; letters with accents and spaces stay as they read.
        if (c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c))
            name += u'_';
        else
            name += c;
    }
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("reporte") : name;
}

void PreviewDialog::quickExport() {
    const QString folder = lastExport_.isEmpty() ? previewHooks().quickExportFolder
                                                 : QFileInfo(lastExport_).absolutePath();
    const QString path = QDir(folder).filePath(exportName() + QStringLiteral(".pdf"));
    if (QFileInfo::exists(path) &&
        !previewHooks().confirm(
            this, QStringLiteral("El archivo \"%1\" ya existe en %2.\n¿Desea reemplazarlo?")
                      .arg(QFileInfo(path).fileName(),
                           QDir::toNativeSeparators(QFileInfo(path).absolutePath())))) {
        setStatus(QStringLiteral("No se exportó: el archivo ya existe"));
        return;
    }
    exportAs(QStringLiteral("pdf"), path);
}

bool PreviewDialog::exportAs(const QString& kind, const QString& path) {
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
    lastExport_ = QFileInfo(path).absoluteFilePath();
    setStatus(QStringLiteral("Exportado a %1").arg(QDir::toNativeSeparators(lastExport_)));
    return true;
}

void PreviewDialog::exportAsk(const QString& kind) {
    static const QHash<QString, QString> filters{
        {QStringLiteral("pdf"), QStringLiteral("Archivo PDF (*.pdf)")},
        {QStringLiteral("xlsx"), QStringLiteral("Hoja de cálculo (*.xlsx)")},
        {QStringLiteral("rtf"), QStringLiteral("Documento RTF (*.rtf)")}};
    // A name to accept as it is: the report's, in the folder of the last export (also of an
    // earlier run), with the extension of the chosen format.
    QString path =
        previewHooks().saveFileName(this, QStringLiteral("Exportar"), filters.value(kind),
                                    QDir(exportFolder()).filePath(exportName() + u'.' + kind));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + kind;
    if (exportAs(kind, path))
        rememberExportFolder(QFileInfo(path).absolutePath());
}

} // namespace nm
