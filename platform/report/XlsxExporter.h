#pragma once
// XLSX export page by page as pages arrive, each page's rows compressed into the file as they
// are written: each page becomes a block of rows in a cell grid taken from the printed objects'
// positions, with a page break after it.
// Printed numbers and dates are numeric cells with the number format that shows them as printed,
// frames and rules are cell borders, and the sheet prints one page per sheet of paper.

#include "platform/report/ExportProgress.h"
#include "platform/report/PageSink.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/XlsxDataSheet.h"

#include <QString>
#include <memory>

namespace nm {

class XlsxExporter : public PageSink {
public:
    // With a description of data rows (XlsxDataSheet.h), a data sheet follows the pages' sheets.
    explicit XlsxExporter(const QString& path, XlsxDataSheet data = {});
    ~XlsxExporter() override;

    void begin(const PreparedReport& report) override;
    void addPage(const PreparedReport& report, const PreparedPage& page, int index) override;
    void finish(const PreparedReport& report) override;
    void abandon() noexcept override;
    bool readsOutline() const override { return false; }

    // The whole of a prepared report. Raises nm::Exception when the file cannot be written; no
    // file is left behind then.
    static void exportTo(const PreparedReport& report, const QString& path,
                         const ExportProgress& progress = {});

private:
    struct State;
    QString path_;
    XlsxDataSheet data_;
    std::unique_ptr<State> d_;
};

} // namespace nm
