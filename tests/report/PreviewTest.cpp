// The preview's buttons on the offscreen platform; its dialogs answered through PreviewHooks.
#include "SampleReport.h"

#include "platform/core/FormatSettings.h"
#include "platform/report/preview/PageView.h"
#include "platform/report/preview/PreviewDialog.h"
#include "platform/report/preview/PreviewHooks.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace nm;

namespace {

class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        resetFormatSettings();
        ASSERT_TRUE(dir.isValid());
        PreviewHooks& h = previewHooks();
        h.saveFileName = [this](QWidget*, const QString&, const QString&) { return nextPath; };
        h.openFileName = [this](QWidget*, const QString&, const QString&) { return nextPath; };
        h.printDialog = [this](QWidget*, QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath("impreso.pdf"));
            return true;
        };
        h.pageSetupDialog = [this](QWidget*, QPrinter&) {
            ++pageSetups;
            return true;
        };
        h.error = [this](QWidget*, const QString& m) { errors << m; };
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
    nm::test::SampleReport sample;
    std::unique_ptr<PreviewDialog> dialog;
    QString nextPath;
    QStringList errors;
    int pageSetups = 0;
};

TEST_F(Preview, NavigatorZoomAndPaintingOnlyThePagesInView) {
    EXPECT_DOUBLE_EQ(dialog->pageView()->zoom(), 1.0); // opens at 100 %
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
    dialog->pageBox()->setValue(3);
    EXPECT_EQ(page(), 2);
    trigger("actZoomIn");
    EXPECT_GT(dialog->pageView()->zoom(), 1.0);
    EXPECT_EQ(page(), 2); // zooming keeps the page
    trigger("actZoomOut");
    trigger("actZoomOut");
    EXPECT_LT(dialog->pageView()->zoom(), 1.0);
    trigger("actZoom100");
    EXPECT_DOUBLE_EQ(dialog->pageView()->zoom(), 1.0);
}

TEST_F(Preview, FindAndOutlineGoToTheirPages) {
    dialog->findEdit()->setText(QStringLiteral("ñandú"));
    trigger("actFind");
    EXPECT_EQ(page(), 3);
    EXPECT_TRUE(errors.isEmpty());
    dialog->findEdit()->setText(QStringLiteral("no aparece en ninguna parte"));
    trigger("actFind");
    EXPECT_EQ(errors.size(), 1);

    trigger("actOutline");
    QTreeWidget* tree = dialog->outlineTree();
    EXPECT_TRUE(tree->isVisible());
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    trigger("actFirst");
    emit tree->itemActivated(tree->topLevelItem(1), 0);
    EXPECT_EQ(page(), 1);
}

TEST_F(Preview, SaveLoadExportsQuickExportPrintAndPageSetup) {
    nextPath = dir.filePath("preparado.json");
    trigger("actSave");
    ASSERT_TRUE(QFileInfo::exists(nextPath));
    dialog->findEdit()->setText(QStringLiteral("x"));
    trigger("actOpen");
    EXPECT_EQ(dialog->report().pageCount(), 4);

    for (auto [action, file] :
         {std::pair{"actExportPdf", "r.pdf"}, std::pair{"actExportXlsx", "r.xlsx"},
          std::pair{"actExportRtf", "r.rtf"}}) {
        nextPath = dir.filePath(QLatin1String(file));
        trigger(action);
        EXPECT_GT(QFileInfo(nextPath).size(), 1000) << file;
    }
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
    trigger("actExportPdf");
    nextPath = dir.filePath("no/existe/r.pdf");
    trigger("actExportPdf");
    EXPECT_EQ(errors.size(), 1);
    nextPath = dir.filePath("r.rtf"); // not a prepared report
    trigger("actOpen");
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(dialog->report().pageCount(), 4);
}

} // namespace
