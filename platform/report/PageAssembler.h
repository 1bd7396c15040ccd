#pragma once
// Puts pages prepared apart (each numbered from 1 by its own preparation) into one report, in
// the order given: every page gets its place, its page number and its outline entries, then goes
// to the sinks as the preparation would have handed it over; the report keeps the pages or lets
// them go as the preparation does.

#include "platform/report/DetachedPage.h"
#include "platform/report/PageRenumberer.h"
#include "platform/report/PageSink.h"
#include "platform/report/ReportEngine.h"

#include <vector>

namespace nm {

class PageAssembler {
public:
    // Begins every sink with the report's page settings, as a preparation of `tpl` does.
    PageAssembler(const ReportTemplate& tpl, std::vector<PageSink*> sinks, bool keepPages,
                  ReportEngine::PageProgress progress = {});
    ~PageAssembler();
    PageAssembler(const PageAssembler&) = delete;
    PageAssembler& operator=(const PageAssembler&) = delete;

    // The next page of the report. Raises ReportCancelled when the progress says stop, and what
    // a sink raises; the caller then abandons.
    void add(const DetachedPage& page);
    int pageCount() const { return pages_; }
    // Finishes every sink and returns the report (its pages only when kept).
    PreparedReport finish();
    // Drops what the sinks wrote; safe to call more than once.
    void abandon() noexcept;

private:
    const ReportTemplate& t_;
    PageRenumberer renumberer_;
    std::vector<PageSink*> sinks_;
    bool keepPages_;
    ReportEngine::PageProgress progress_;
    PreparedReport out_;
    int pages_ = 0;
    int pageStringMarks_[2] = {0, 0};
};

} // namespace nm
