#pragma once
// The settlement's PDF written with its pages' drawing spread over threads: each page's content
// stream is built and compressed by a small pool of encoders while one writer puts the finished
// pages into the file in order, so a long report is written at the pace it is prepared and in
// bounded memory. The Liberation TrueType files are embedded whole (the settlement uses two or
// three of them), with widths and a Unicode map so that text extracts cleanly; the outline, the
// title, author and creation date as the cairo export writes them; the file is written
// atomically. A small file (PdfOptions::smallFile, one of a contract's among thousands) is
// written on the caller's thread with only the glyphs it shows of each font.

#include "platform/report/PageSink.h"
#include "platform/report/PdfExporter.h"

#include <memory>

namespace nm {

class PdfDocumentSink final : public PageSink {
public:
    // `encoders`: threads that build pages; 0 takes one per processor, at most 4.
    explicit PdfDocumentSink(QString path, int encoders = 0, PdfOptions options = {});
    ~PdfDocumentSink() override; // abandons an unfinished file
    void begin(const PreparedReport& report) override;
    void addPage(const PreparedReport& report, const PreparedPage& page, int index) override;
    void finish(const PreparedReport& report) override;
    void abandon() noexcept override;
    int pagesWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace nm
