#pragma once
// Where prepared pages go while a report is prepared: pages are final once handed over, so an
// exporter writes each as it comes and nothing needs the whole report in memory. The report's
// shared tables (fonts, strings, images, outline) grow while preparation goes on; a sink reads
// them from `report` when it gets a page.

#include "platform/report/ExportProgress.h"
#include "platform/report/PreparedReport.h"

#include <memory>
#include <vector>

namespace nm {

class PageSink {
public:
    virtual ~PageSink() = default;
    // Before the first page: name, page size, margins and orientation are set.
    virtual void begin(const PreparedReport& report) = 0;
    // One finished page, `index` counted from 0. report.outline holds the entries up to it.
    virtual void addPage(const PreparedReport& report, const PreparedPage& page, int index) = 0;
    // The same page, shared with the other sinks: a sink that keeps pages for later (on a
    // thread of its own) keeps the pointer instead of a copy.
    virtual void addSharedPage(const PreparedReport& report,
                               const std::shared_ptr<const PreparedPage>& page, int index) {
        addPage(report, *page, index);
    }
    // What a sink works out of a page before writing it, apart from what it wrote before: when
    // the sink writes on a thread of its own (ThreadedSink) this runs on the preparing thread,
    // and addWorkedPage() then gets the result with the page. Null when there is nothing.
    virtual std::shared_ptr<const void> workAhead(const PreparedReport&, const PreparedPage&) {
        return nullptr;
    }
    virtual void addWorkedPage(const PreparedReport& report, const PreparedPage& page, int index,
                               // An override keeps the work it is given.
                               // NOLINTNEXTLINE(performance-unnecessary-value-param)
                               std::shared_ptr<const void>) {
        addPage(report, page, index);
    }
    // Whether the sink reads report.outline; one that does not is given none to keep.
    virtual bool readsOutline() const { return true; }
    // After the last page: writes what is left and puts the file in place. Raises nm::Exception
    // with the final file's name and the cause.
    virtual void finish(const PreparedReport& report) = 0;
    // Preparation or another sink failed: drops what was written and leaves no file.
    virtual void abandon() noexcept = 0;
};

// Finishes the sinks in order, taking each out of `sinks` as it goes. A sink that fails to finish
// is abandoned and its failure raised: the ones after it stay in `sinks`, unfinished, for the
// caller to abandon.
void finishSinks(std::vector<PageSink*>& sinks, const PreparedReport& report);

// A report whose pages were kept, written through a sink from its first page to its last; on a
// failure the sink is abandoned and the failure raised.
void writeKeptPages(PageSink& sink, const PreparedReport& report,
                    const ExportProgress& progress = {});

} // namespace nm
