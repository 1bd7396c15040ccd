#pragma once
// One file per group of the report (a contract of the settlement) in each format asked for, in
// the same pass as the other exports: a page where an outline entry begins starts a new group.
// Each file is written atomically; a failure leaves the files finished before it and no partial
// one.

#include "platform/report/PageSink.h"
#include "platform/report/StaleTemporaries.h"

#include <QSet>
#include <functional>
#include <memory>
#include <vector>

namespace nm {

class SplitSink final : public PageSink {
public:
    // The file's name without folder or extension, from the group's first page.
    using FileName = std::function<QString(const PreparedReport& report, const PreparedPage& page)>;
    // A sink that writes one group's file at `path`; `firstPage` is the report's page the group
    // begins with.
    using MakeSink = std::function<std::unique_ptr<PageSink>(const QString& path, int firstPage)>;
    struct Format {
        QString extension; // "pdf"
        MakeSink make;
        // Whether the sink is given the report's page numbers (a PDF, whose outline counts
        // from `firstPage`), else the file's own from 0.
        bool reportPageNumbers = false;
    };
    // PDF, RTF and XLSX by their extension.
    static Format format(const QString& extension);

    // With `threads` > 1 the groups are dealt out to that many writers, each on a thread of its
    // own with its own copy of its groups' pages: a file's cost (compressing its fonts) is paid
    // on several cores.
    SplitSink(const QString& folder, const FileName& name, const std::vector<Format>& formats,
              int threads = 1);
    ~SplitSink() override;
    void begin(const PreparedReport& report) override;
    void addPage(const PreparedReport& report, const PreparedPage& page, int index) override;
    void finish(const PreparedReport& report) override;
    void abandon() noexcept override;
    int filesWritten() const;

private:
    SplitSink(QString folder, FileName name, std::vector<Format> formats, int part, int parts);
    void close(const PreparedReport& report);

    QString folder_;
    FileName name_;
    std::vector<Format> formats_;
    std::vector<std::unique_ptr<PageSink>> current_; // the group's files, one per format
    int first_ = 0;                                  // the group's first page
    std::unique_ptr<FolderListing> listing_;
    QSet<QString> used_;
    size_t nextOutline_ = 0;
    int files_ = 0;
    int part_ = 0, parts_ = 1; // this writer takes the groups numbered part_ modulo parts_
    int groups_ = 0;
    bool skipping_ = false;
    std::vector<std::unique_ptr<SplitSink>> writers_; // with threads, the writers
    std::vector<std::unique_ptr<PageSink>> threads_;  // and their threads
    // With threads: the page that begins a group goes to every writer (each names every group),
    // the group's other pages to its own writer only.
    size_t dealtOutline_ = 0;
    int dealtGroups_ = 0;
    size_t owner_ = 0;
    bool dealing_ = false;
};

} // namespace nm
