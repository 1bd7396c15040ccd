// The preview's buttons on the offscreen platform; its dialogs answered through PreviewHooks.
#include "SampleReport.h"

#include "platform/core/FormatSettings.h"
#include "platform/report/preview/PageView.h"
#include "platform/report/preview/PreviewDialog.h"
#include "platform/report/preview/PreviewHooks.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace nm;

namespace {

class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        resetFormatSettings();
        ASSERT_TRUE(dir.isValid());
        // What the preview remembers between runs goes to a folder of the test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        PreviewHooks& h = previewHooks();
        h.saveFileName = [this](QWidget*, const QString&, const QString&,
                                const QString& suggested) {
            suggestedPath = suggested;
            return nextPath;
        };
        h.openFileName = [this](QWidget*, const QString&, const QString&, const QString&) {
            return nextPath;
        };
        h.printDialog = [this](QWidget*, QPrinter& printer, const QString&) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath("impreso.pdf"));
            return true;
        };
        h.pageSetupDialog = [this](QWidget*, QPrinter&) {
            ++pageSetups;
            return true;
        };
        h.error = [this](QWidget*, const QString& m) { errors << m; };
        h.confirm = [this](QWidget*, const QString& q) {
            questions << q;
            return answer;
        };
        h.quickExportFolder = dir.path();
        dialog = std::make_unique<PreviewDialog>(sample.engine.prepare());
        dialog->resize(900, 700);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void TearDown() override { resetPreviewHooks(); }
    void trigger(const char* name) {
        QAction* a = dialog->action(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
        QCoreApplication::processEvents();
    }
    int page() const { return dialog->pageView()->currentPage(); }

    QTemporaryDir dir;
    QTemporaryDir settingsDir;
    nm::test::SampleReport sample;
    std::unique_ptr<PreviewDialog> dialog;
    QString nextPath;
    QString suggestedPath; // what the last file dialog proposed
    QStringList errors;
    QStringList questions;
    // Starts as No, so a test that expects a replacement has to say so.
    bool answer = false;
    int pageSetups = 0;
};

TEST_F(Preview, NavigatorZoomAndPaintingOnlyThePagesInView) {
    EXPECT_DOUBLE_EQ(dialog->pageView()->zoom(), 1.0); // opens at 100 %
    // repaint paints at once instead of queueing, so the count read next belongs to this paint.
    // The report has four pages, and a view that painted them all would break the upper limit of
    // two.
    dialog->pageView()->viewport()->repaint();
    EXPECT_GE(dialog->pageView()->lastPaintedPages(), 1);
    EXPECT_LE(dialog->pageView()->lastPaintedPages(), 2);
    trigger("actNext");
    EXPECT_EQ(page(), 1);
    trigger("actLast");
    EXPECT_EQ(page(), 3);
    EXPECT_EQ(dialog->pageBox()->value(), 4);
    trigger("actPrior");
    EXPECT_EQ(page(), 2);
    trigger("actFirst");
    EXPECT_EQ(page(), 0);
    // The box takes the page number as the user sees it, so 3 leads to index 2.
    dialog->pageBox()->setValue(3);
    EXPECT_EQ(page(), 2);
    trigger("actZoomIn");
    EXPECT_GT(dialog->pageView()->zoom(), 1.0);
    EXPECT_EQ(page(), 2); // zooming keeps the page
    // The first step down answers the step up made before; the second has to take the zoom below
    // 100 %.
    trigger("actZoomOut");
    trigger("actZoomOut");
    EXPECT_LT(dialog->pageView()->zoom(), 1.0);
    trigger("actZoom100");
    EXPECT_DOUBLE_EQ(dialog->pageView()->zoom(), 1.0);
}

TEST_F(Preview, FindAndOutlineGoToTheirPages) {
    // The sample holds this name in capitals, as "SÁNCHEZ, ÑANDÚ", so the search has to ignore
    // case for accented letters too.
    dialog->findEdit()->setText(QStringLiteral("ñandú"));
    trigger("actFind");
    EXPECT_EQ(page(), 3);
    EXPECT_TRUE(errors.isEmpty());
    dialog->findEdit()->setText(QStringLiteral("no aparece en ninguna parte"));
    trigger("actFind");
    EXPECT_EQ(dialog->statusText(),
              QStringLiteral("No se encontró \"no aparece en ninguna parte\""));
    EXPECT_TRUE(errors.isEmpty()); // said in the status line, no box to dismiss

    trigger("actOutline");
    QTreeWidget* tree = dialog->outlineTree();
    EXPECT_TRUE(tree->isVisible());
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    // Leaves the page found earlier, so that arriving at index 1 can only be the work of the
    // outline item.
    trigger("actFirst");
    // Emits the signal that a user's double click or Enter would cause; selecting the item from
    // code would not send it.
    emit tree->itemActivated(tree->topLevelItem(1), 0);
    EXPECT_EQ(page(), 1);
}

TEST_F(Preview, SaveLoadExportsQuickExportPrintAndPageSetup) {
    nextPath = dir.filePath("preparado.json");
    trigger("actSave");
    ASSERT_TRUE(QFileInfo::exists(nextPath));
    // Leaves text in the find field while another report is opened over the current one.
    dialog->findEdit()->setText(QStringLiteral("x"));
    trigger("actOpen");
    EXPECT_EQ(dialog->report().pageCount(), 4);

    for (auto [action, file] :
         {std::pair{"actExportPdf", "r.pdf"}, std::pair{"actExportXlsx", "r.xlsx"},
          std::pair{"actExportRtf", "r.rtf"}}) {
        nextPath = dir.filePath(QLatin1String(file));
        trigger(action);
        // The size limit tells a real document from an empty or barely started file; the content
        // is not examined.
        EXPECT_GT(QFileInfo(nextPath).size(), 1000) << file;
    }
    // A name typed without an extension gets the one of the chosen format, so the file is looked
    // for under ".rtf".
    nextPath = dir.filePath("sin_extension");
    trigger("actExportRtf");
    EXPECT_TRUE(QFileInfo::exists(nextPath + ".rtf"));

    trigger("actQuickExport");
    EXPECT_TRUE(QFileInfo(dialog->lastExport()).exists());
    EXPECT_TRUE(dialog->lastExport().endsWith(".pdf"));

    trigger("actPrint");
    EXPECT_GT(QFileInfo(dir.filePath("impreso.pdf")).size(), 1000);
    trigger("actPageSetup");
    EXPECT_EQ(pageSetups, 1);

    // Cancelled dialogs do nothing; failures are shown, never thrown through the event loop.
    nextPath.clear();
    // With an empty path this must add no error. The count of 1 checked after the next export
    // covers both: nothing from the cancelled one, one from the missing folder.
    trigger("actExportPdf");
    nextPath = dir.filePath("no/existe/r.pdf");
    trigger("actExportPdf");
    EXPECT_EQ(errors.size(), 1);
    nextPath = dir.filePath("r.rtf"); // not a prepared report
    trigger("actOpen");
    EXPECT_EQ(errors.size(), 2);
    // A failed open leaves the report that was already shown, still with its four pages.
    EXPECT_EQ(dialog->report().pageCount(), 4);
}

// On a 1024 × 768 screen the page number, its "de N" and Close stay on screen, not in the
// toolbar's overflow, and the find field has room for a name.
TEST_F(Preview, PageCounterAndCloseStayInViewAt1024) {
    dialog->resize(1024, 768);
    // Lets the toolbars lay themselves out for the new width before they are measured.
    QCoreApplication::processEvents();
    auto* count = dialog->findChild<QLabel*>(QStringLiteral("pageCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text().trimmed(), QStringLiteral("de 4"));
    QWidget* close = nullptr;
    // widgetForAction gives null for a bar that does not hold the action, so the button is taken
    // from whichever bar has it.
    for (auto* bar : dialog->findChildren<QToolBar*>())
        if (QWidget* w = bar->widgetForAction(dialog->action(QStringLiteral("actClose"))))
            close = w;
    ASSERT_NE(close, nullptr);
    const QRect window = dialog->rect();
    for (QWidget* w :
         {static_cast<QWidget*>(dialog->pageBox()), static_cast<QWidget*>(count), close}) {
        EXPECT_TRUE(w->isVisible()) << w->metaObject()->className();
        // The widgets sit inside toolbars and have positions relative to their parents; mapping
        // them to the dialog makes them comparable with its rectangle.
        const QRect at(w->mapTo(dialog.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(window.contains(at)) << w->metaObject()->className();
        // A widget can be visible and still be squeezed until its text is cut, so its width is
        // held against its size hint.
        EXPECT_GE(w->width(), w->sizeHint().width()) << w->metaObject()->className();
    }
    EXPECT_GT(dialog->findEdit()->width(), 160);
    // Nothing else goes to an overflow either.
    for (auto* bar : dialog->findChildren<QToolBar*>()) {
        for (QAction* a : bar->actions()) {
            if (QWidget* w = bar->widgetForAction(a)) {
                // A toolbar hides the widgets that do not fit and offers them in its extension
                // menu, so being hidden here means being in the overflow.
                EXPECT_TRUE(w->isVisible()) << a->objectName().toStdString();
            }
        }
    }
}

// At 980 pixels the main bar runs out of room: what goes to its overflow is never the zoom.
TEST_F(Preview, ZoomStaysInViewAt980) {
    dialog->resize(980, 740);
    QCoreApplication::processEvents();
    const QRect window = dialog->rect();
    for (const char* name : {"actZoomOut", "actZoomIn"}) {
        QWidget* button = nullptr;
        for (auto* bar : dialog->findChildren<QToolBar*>())
            if (QWidget* w = bar->widgetForAction(dialog->action(QLatin1String(name))))
                button = w;
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
        EXPECT_TRUE(
            window.contains(QRect(button->mapTo(dialog.get(), QPoint(0, 0)), button->size())))
            << name;
    }
    EXPECT_TRUE(dialog->zoomBox()->isVisible());
}

// Export proposes the report's file name with the format's extension, in the folder of the last
// export; that folder is remembered for the next preview (the next run), and a folder that is
// gone falls back to the home folder.
TEST_F(Preview, ExportProposesTheNameAndRemembersTheFolder) {
    dialog->setExportName(QStringLiteral("liquidacion-1-20191231"));
    nextPath.clear(); // cancelled
    trigger("actExportXlsx");
    EXPECT_EQ(suggestedPath, QDir(QDir::homePath()).filePath("liquidacion-1-20191231.xlsx"));
    // Quick export writes that name too.
    trigger("actQuickExport");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("liquidacion-1-20191231.pdf")))
        << dialog->statusText().toStdString();

    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("liquidaciones")));
    const QString folder = dir.filePath(QStringLiteral("liquidaciones"));
    nextPath = QDir(folder).filePath(QStringLiteral("otro-nombre.pdf"));
    trigger("actExportPdf");
    ASSERT_TRUE(QFileInfo::exists(nextPath)) << dialog->statusText().toStdString();

    PreviewDialog next(sample.engine.prepare());
    next.setExportName(QStringLiteral("liquidacion-2-20200131"));
    next.action(QStringLiteral("actExportRtf"))->trigger();
    EXPECT_EQ(suggestedPath, QDir(folder).filePath("liquidacion-2-20200131.rtf"));
    // Without a name of its own, the report's.
    PreviewDialog unnamed(sample.engine.prepare());
    nextPath.clear();
    unnamed.action(QStringLiteral("actExportPdf"))->trigger();
    EXPECT_EQ(suggestedPath,
              QDir(folder).filePath(PreviewDialog::quickExportName(unnamed.report().name) +
                                    QStringLiteral(".pdf")));

    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(rememberedExportFolder(), QDir::homePath());
}

// Printing to a file, Qt's print dialog proposes the report's file and shows its whole path.
TEST(PreviewPrintDialog, ProposesTheFileAndShowsItsWholePath) {
    resetPreviewHooks();
    // Longer than the field Qt gives it (a third of this), shorter than the offscreen screen.
    const QString file =
        QStringLiteral("/home/usuaria/Documentos/Liquidaciones 2019/liquidacion-1-20191231.pdf");
    QString shown;
    int shownWidth = 0, needed = 0, tries = 0;
    std::function<void()> look = [&] {
        auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) {
            if (++tries < 100)
                QTimer::singleShot(50, look);
            return;
        }
        QCoreApplication::processEvents();
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("filename"))) {
            shown = edit->text();
            shownWidth = edit->width();
            needed = edit->fontMetrics().horizontalAdvance(shown);
        }
        d->reject();
    };
    QTimer::singleShot(0, look);
    QPrinter printer;
    EXPECT_FALSE(previewHooks().printDialog(nullptr, printer, file));
    EXPECT_EQ(shown, file);
    EXPECT_GT(shownWidth, needed);
}

TEST_F(Preview, ZoomPresetsWithPercentageWholePageAndTwoPages) {
    QComboBox* zoom = dialog->zoomBox();
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("100 %"));
    for (const char* preset :
         {"50 %", "200 %", "Ancho de página", "Página completa", "Dos páginas"})
        EXPECT_GE(zoom->findText(QString::fromUtf8(preset)), 0) << preset;

    PageView* view = dialog->pageView();
    // Taken once, before any zoom change, and used as the area that the page rectangles must fit
    // in.
    const QRect inView = view->viewport()->rect();
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("Página completa")));
    // Changing the index from code does not send activated, which Qt keeps for the user's choice,
    // so the test sends it.
    emit zoom->activated(zoom->currentIndex());
    QCoreApplication::processEvents();
    EXPECT_TRUE(inView.contains(view->pageRect(0))) << view->zoom();
    EXPECT_LT(view->zoom(), 1.0);

    zoom->setCurrentIndex(zoom->findText(QStringLiteral("Dos páginas")));
    emit zoom->activated(zoom->currentIndex());
    QCoreApplication::processEvents();
    // Equal tops and a second page that starts to the right of the first prove one row of two, not
    // two pages stacked and small enough to fit.
    EXPECT_EQ(view->pageRect(0).top(), view->pageRect(1).top());
    EXPECT_GT(view->pageRect(1).left(), view->pageRect(0).right());
    EXPECT_TRUE(inView.contains(view->pageRect(0)));
    EXPECT_TRUE(inView.contains(view->pageRect(1)));
    trigger("actNext"); // a row of two pages at a time
    // The view was on index 0, so the next row begins at index 2.
    EXPECT_EQ(page(), 2);

    // A percentage typed in the box, with or without the sign.
    for (auto [typed, expected] : {std::pair{"150", 1.5}, std::pair{"75 %", 0.75}}) {
        zoom->lineEdit()->setText(QLatin1String(typed));
        // setText does not end the edit; this signal stands for Enter or leaving the field.
        emit zoom->lineEdit()->editingFinished();
        EXPECT_DOUBLE_EQ(view->zoom(), expected) << typed;
        // Typing a percentage also leaves the two-page layout chosen above and returns to one
        // column.
        EXPECT_EQ(view->columns(), 1);
    }
    EXPECT_EQ(zoom->currentText(), QStringLiteral("75 %"));
}

// Find goes from hit to hit, round the end of the report and back, says when it went round,
// and never calls a text that is there "not found".
TEST_F(Preview, FindWrapsAroundBothWaysAndSaysSo) {
    const QString needle = QStringLiteral("Sueldo Mes");
    // The expected path is worked out from the prepared report itself, so a change in the sample's
    // paging does not break the test. A page appears once for each text run that holds the needle,
    // as a search stops at each of them.
    std::vector<int> hits; // the page of every run that holds it, in order
    for (int p = 0; p < dialog->report().pageCount(); ++p)
        for (const auto& t : dialog->report().pages[p].texts)
            if (t.text.contains(needle, Qt::CaseInsensitive))
                hits.push_back(p);
    // With a single hit, going round would land on the same place, and hits.size() - 2 below would
    // be out of range.
    ASSERT_GE(hits.size(), 2u);

    // Searching in lower case checks that case is ignored, as in the list of hits.
    dialog->findEdit()->setText(needle.toLower());
    // The first search lands on the first hit itself, so after the loop the current hit is the
    // last one.
    for (int hit : hits) {
        ASSERT_TRUE(dialog->findNext());
        EXPECT_EQ(page(), hit);
        EXPECT_FALSE(dialog->statusText().contains(QStringLiteral("No se encontró")));
    }
    ASSERT_TRUE(dialog->findNext()); // past the last hit: round to the first
    EXPECT_EQ(page(), hits.front());
    EXPECT_TRUE(dialog->statusText().contains(QStringLiteral("desde el principio")))
        << dialog->statusText().toStdString();
    ASSERT_TRUE(dialog->findPrevious()); // before the first: round to the last
    EXPECT_EQ(page(), hits.back());
    EXPECT_TRUE(dialog->statusText().contains(QStringLiteral("desde el final")));
    trigger("actFindPrevious");
    // The previous step went round to the last hit, so one more step back gives the one before it.
    EXPECT_EQ(page(), hits[hits.size() - 2]);
    EXPECT_TRUE(errors.isEmpty());
}

// Goes through a first export, a refused and an accepted replacement, then the naming rules.
// Slash, colon and quotes become one underscore each, so 01/2019: gives 01_2019_, while accents
// and inner spaces stay. Outer spaces and a final dot are dropped, and an empty title gives
// "reporte".
TEST_F(Preview, QuickExportKeepsTheNameAsksBeforeReplacingAndSaysWhere) {
    trigger("actQuickExport");
    const QString path = dir.filePath(QStringLiteral("Muestra de liquidación.pdf"));
    EXPECT_EQ(dialog->lastExport(), path);
    ASSERT_GT(QFileInfo(path).size(), 1000);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(dialog->statusText().contains(QDir::toNativeSeparators(path)))
        << dialog->statusText().toStdString();

    // Replacing it is asked; No leaves the file as it was.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Eight bytes, so the file's size alone tells whether it was replaced: still 8 after No,
        // over 1000 after Yes. The inner block closes the file before the next export.
        f.write("anterior");
    }
    answer = false;
    trigger("actQuickExport");
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("Muestra de liquidación.pdf")));
    EXPECT_EQ(QFileInfo(path).size(), 8);
    answer = true;
    trigger("actQuickExport");
    // The list keeps growing through the test, so 2 means one question for each of the two later
    // exports.
    EXPECT_EQ(questions.size(), 2);
    EXPECT_GT(QFileInfo(path).size(), 1000);
    EXPECT_TRUE(errors.isEmpty());

    // Only what a file name cannot hold is replaced.
    for (auto [title, name] :
         {std::pair{"LIQUIDACIÓN FINAL DE CONTRATO", "LIQUIDACIÓN FINAL DE CONTRATO"},
          std::pair{"Nómina 01/2019: \"año\"", "Nómina 01_2019_ _año_"},
          std::pair{"  Reporte de errores. ", "Reporte de errores"}, std::pair{"", "reporte"},
          std::pair{"?*", "__"}})
        EXPECT_EQ(PreviewDialog::quickExportName(QString::fromUtf8(title)), QString::fromUtf8(name))
            << title;
}

// The default file dialog is Qt's own, in the module's language, and writes its file dates in
// the default locale (the module's while it runs), not in the process's system locale.
TEST(PreviewFileDialog, DatesInTheModulesLocale) {
    resetPreviewHooks();
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("liquidación.pdf"));
    for (auto [name, size] : {std::pair{"liquidación.pdf", 1}, std::pair{"mayor.pdf", 5000}}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    QString shown;
    QStringList bySize; // the first row after sorting by size, both ways
    bool qtOwn = false;
    int tries = 0;
    std::function<void()> look = [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) {
            if (++tries < 100)
                QTimer::singleShot(50, look);
            return;
        }
        qtOwn = d->testOption(QFileDialog::DontUseNativeDialog) || d->findChild<QTreeView*>();
        if (d->directory().absolutePath() != QDir(dir.path()).absolutePath())
            d->setDirectory(dir.path());
        auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        QAbstractItemModel* model = view ? view->model() : nullptr;
        const QModelIndex root = view ? view->rootIndex() : QModelIndex();
        for (int r = 0; model && r < model->rowCount(root); ++r)
            if (model->index(r, 0, root).data().toString() == QFileInfo(file).fileName())
                shown = model->index(r, 3, root).data().toString();
        if (shown.isEmpty() && ++tries < 100) {
            QTimer::singleShot(50, look);
            return;
        }
        if (view != nullptr) { // sorting still goes through Qt's own model
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                view->sortByColumn(1, order);
                bySize << model->index(0, 0, view->rootIndex()).data().toString();
            }
        }
        d->reject();
    };
    QTimer::singleShot(0, look);
    EXPECT_TRUE(previewHooks()
                    .saveFileName(nullptr, QStringLiteral("Exportar"),
                                  QStringLiteral("Archivo PDF (*.pdf)"), dir.path())
                    .isEmpty());
    const QDateTime modified = QFileInfo(file).lastModified();
    EXPECT_TRUE(qtOwn);
    EXPECT_EQ(bySize,
              (QStringList{QStringLiteral("liquidación.pdf"), QStringLiteral("mayor.pdf")}));
    EXPECT_EQ(shown, QLocale().toString(modified, QLocale::ShortFormat));
    if (QLocale::system().name() != QLocale().name()) { // the tests run under C
        EXPECT_NE(shown, QLocale::system().toString(modified, QLocale::ShortFormat));
    }
    QLocale::setDefault(before);
}

// The busy cursor of the step that prepared the report leaves while the preview is open, where
// the user works, and is back when it closes.
TEST(PreviewCursor, BusyCursorLiftedWhileThePreviewIsOpen) {
    resetPreviewHooks();
    nm::test::SampleReport sample;
    // Stands for the preparing step, which leaves its busy cursor set when it calls the preview.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    // Both start at the failing value, so the test cannot pass if the dialog is not found.
    bool open = false, busyWhileOpen = true;
    int tries = 0;
    std::function<void()> look = [&] {
        auto* d = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) {
            if (++tries < 100)
                QTimer::singleShot(50, look);
            return;
        }
        open = true;
        busyWhileOpen = QGuiApplication::overrideCursor() != nullptr;
        // Closes through the preview's own action, which lets showModal return.
        d->action(QStringLiteral("actClose"))->trigger();
    };
    // Queued first because showModal does not return until the dialog closes.
    QTimer::singleShot(0, look);
    PreviewDialog::showModal(sample.engine.prepare());
    EXPECT_TRUE(open);
    EXPECT_FALSE(busyWhileOpen);
    // An ASSERT, since the next line dereferences the cursor.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // Override cursors form a stack. Removing the one set here must empty it, which shows that the
    // preview left none of its own behind.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
