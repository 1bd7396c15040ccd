#pragma once
// The modal preview of a prepared report: pages at 100 %, zoom presets (percentages, page width,
// whole page, two pages), navigator, find with wrap-around, outline, print, page setup, save and
// load of the prepared report, export to PDF, XLSX and RTF, quick export. Toolbar actions carry
// object names ("actPrint", "actExportPdf", ...) for tests and shortcuts. The navigator and Close
// sit in a toolbar of their own that never shrinks, so they stay in view on narrow screens.

#include "platform/report/PreparedReport.h"

#include <QDialog>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QSpinBox;
class QToolBar;
class QTreeWidget;

namespace nm {

class PageView;

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreviewDialog(PreparedReport report, QWidget* parent = nullptr);
    ~PreviewDialog() override;

    // Opens the preview modally and returns when the user closes it. `exportName` is the file
    // name (without its extension) that export and print to file propose.
    static void showModal(PreparedReport report, QWidget* parent = nullptr,
                          const QString& exportName = {});

    // The file name export proposes and quick export writes, without its extension: the one
    // set, or else the report's name made fit for a file (quickExportName).
    void setExportName(const QString& name);
    QString exportName() const;
    // The folder export's file dialog starts in: this preview's last export's, else the one
    // remembered from earlier runs.
    QString exportFolder() const;

    const PreparedReport& report() const { return report_; }
    PageView* pageView() const { return view_; }
    QAction* action(const QString& objectName) const;
    QLineEdit* findEdit() const { return findEdit_; }
    QSpinBox* pageBox() const { return pageBox_; }
    QComboBox* zoomBox() const { return zoomBox_; }
    QTreeWidget* outlineTree() const { return outline_; }
    QToolBar* navigatorBar() const { return navBar_; }
    QPrinter& printer();
    QString lastExport() const { return lastExport_; }
    QString statusText() const; // the last message of find or export

    // The quick export's file name: the report's name as it reads, less what a file name
    // cannot hold.
    static QString quickExportName(const QString& reportName);

    void goToPage(int page); // 0-based
    // From the current hit on, forwards or backwards, going round the report's end once; false
    // when the text is nowhere.
    bool findNext();
    bool findPrevious();

private:
    void build();
    void buildZoom(QToolBar* bar);
    void fillOutline();
    void setReport(PreparedReport report);
    void guarded(const std::function<void()>& step); // no exception crosses the event loop
    bool exportAs(const QString& kind, const QString& path);
    void exportAsk(const QString& kind);
    void quickExport();
    void updateNavigator();
    void showZoom();
    void applyZoomText(const QString& text);
    bool find(bool forward);
    void showHit(int page, int run);
    void setStatus(const QString& text, bool warning = false);

    PreparedReport report_;
    PageView* view_ = nullptr;
    QToolBar* navBar_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageCount_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QLabel* status_ = nullptr;
    QTreeWidget* outline_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    int findPage_ = 0, findRun_ = -1;
    QString lastExport_;
    QString exportName_;
};

} // namespace nm
