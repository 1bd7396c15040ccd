#pragma once
// The modal preview of a prepared report: pages at 100 %, zoom, navigator, find, outline, print,
// page setup, save and load of the prepared report, export to PDF, XLSX and RTF, quick export.
// Toolbar actions carry object names ("actPrint", "actExportPdf", ...) for tests and shortcuts.

#include "platform/report/PreparedReport.h"

#include <QDialog>
#include <memory>

class QAction;
class QLineEdit;
class QPrinter;
class QSpinBox;
class QTreeWidget;

namespace nm {

class PageView;

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreviewDialog(PreparedReport report, QWidget* parent = nullptr);
    ~PreviewDialog() override;

    // Opens the preview modally and returns when the user closes it.
    static void showModal(PreparedReport report, QWidget* parent = nullptr);

    const PreparedReport& report() const { return report_; }
    PageView* pageView() const { return view_; }
    QAction* action(const QString& objectName) const;
    QLineEdit* findEdit() const { return findEdit_; }
    QSpinBox* pageBox() const { return pageBox_; }
    QTreeWidget* outlineTree() const { return outline_; }
    QPrinter& printer();
    QString lastExport() const { return lastExport_; }

    void goToPage(int page); // 0-based
    bool findNext();         // from the current hit on; false when nothing more is found

private:
    void build();
    void fillOutline();
    void setReport(PreparedReport report);
    void guarded(const std::function<void()>& step); // no exception crosses the event loop
    void exportAs(const QString& kind, const QString& path);
    void exportAsk(const QString& kind);
    void updateNavigator();

    PreparedReport report_;
    PageView* view_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QTreeWidget* outline_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    int findPage_ = 0, findRun_ = -1;
    QString lastExport_;
};

} // namespace nm
