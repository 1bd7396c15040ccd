#pragma once
// One PDF file per group of the report (a contract of the settlement), in the same pass as the
// other exports: a page where an outline entry begins starts a new file. Each file is written
// atomically; a failure leaves the files finished before it and no partial one.

#include "platform/report/PdfExporter.h"

#include <QSet>
#include <functional>

namespace nm {

class PdfSplitSink final : public PageSink {
public:
    // The file's name without folder or extension, from the group's first page.
    using FileName = std::function<QString(const PreparedReport& report, const PreparedPage& page)>;

    PdfSplitSink(QString folder, FileName name, PdfOptions options = {});
    ~PdfSplitSink() override;
    void begin(const PreparedReport& report) override;
    void addPage(const PreparedReport& report, const PreparedPage& page, int index) override;
    void finish(const PreparedReport& report) override;
    void abandon() noexcept override;
    int filesWritten() const { return files_; }

private:
    QString folder_;
    FileName name_;
    PdfOptions options_;
    std::unique_ptr<PdfSink> current_;
    QSet<QString> used_;
    size_t nextOutline_ = 0;
    int files_ = 0;
};

} // namespace nm
