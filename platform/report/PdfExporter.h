#pragma once
// PDF export of a prepared report through cairo's PDF surface, which writes each page to the file
// as it is added (a document of any length in bounded memory): the Liberation TrueType files
// embedded (subsets of the glyphs used), an outline entry per outline entry of the report, the
// document's title, author and creation date; the file is written atomically.

#include "platform/report/ExportProgress.h"
#include "platform/report/PageSink.h"
#include "platform/report/PreparedReport.h"

#include <QString>
#include <memory>

namespace nm {

struct PdfOptions {
    QString author = QStringLiteral("VNmDulmo");
    QString creator = QStringLiteral("VNmDulmo");
    QString title; // the report's name when empty
    QString subject;
    // The report's page that is this file's first (a file of one group of a split export): page
    // numbers and outline entries count from it.
    int firstPage = 0;
    // The PDF writer of whole runs (PdfDocumentSink) for a small file, one of many: it writes
    // on the caller's thread, and embeds of each font only the glyphs the file shows.
    bool smallFile = false;
};

// Writes the pages it is given into one PDF file.
class PdfSink final : public PageSink {
public:
    explicit PdfSink(QString path, PdfOptions options = {});
    ~PdfSink() override; // abandons an unfinished file
    void begin(const PreparedReport& report) override;
    void addPage(const PreparedReport& report, const PreparedPage& page, int index) override;
    // The page's texts as glyphs, in runs of one font and colour.
    std::shared_ptr<const void> workAhead(const PreparedReport& report,
                                          const PreparedPage& page) override;
    void addWorkedPage(const PreparedReport& report, const PreparedPage& page, int index,
                       std::shared_ptr<const void> ahead) override;
    void finish(const PreparedReport& report) override;
    void abandon() noexcept override;
    int pagesWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

class PdfExporter {
public:
    // Raises nm::Exception when the file cannot be written; no file is left behind then.
    static void exportTo(const PreparedReport& report, const QString& path,
                         const PdfOptions& options = {}, const ExportProgress& progress = {});
};

} // namespace nm
