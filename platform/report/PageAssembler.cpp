/*
 * Joins separately prepared pages into one growing report. The constructor copies the page
 * settings and begins the sinks; add() then attaches a page to the report's tables, renumbers it
 * and passes it on, in that order, because the sinks take pages as final. finish() closes the
 * sinks and moves the report out, so nothing can be added after it.
 */
#include "platform/report/PageAssembler.h"

namespace nm {

PageAssembler::PageAssembler(const ReportTemplate& tpl, std::vector<PageSink*> sinks,
                             bool keepPages, ReportEngine::PageProgress progress)
    : t_(tpl), renumberer_(tpl), sinks_(std::move(sinks)), keepPages_(keepPages),
      progress_(std::move(progress)) {
    const PageSettings& p = t_.page;
    out_.name = t_.name;
    out_.pageWidth = p.width;
    out_.pageHeight = p.height;
    out_.landscape = p.landscape;
    out_.marginLeft = p.marginLeft;
    out_.marginTop = p.marginTop;
    out_.marginRight = p.marginRight;
    out_.marginBottom = p.marginBottom;
    out_.intern(QString());
    try {
        for (PageSink* s : sinks_)
            s->begin(out_);
    } catch (...) {
        // A constructor that throws gets no destructor call, so sinks already begun are dropped
        // here.
        abandon();
        throw;
    }
}

PageAssembler::~PageAssembler() = default;

void PageAssembler::add(const DetachedPage& detached) {
    PreparedPage page = attachPage(out_, detached, !keepPages_);
    renumberer_.renumber(out_, page, pages_ + 1);
    for (OutlineEntry e : detached.outline) {
        // pages_ still counts the pages before this one: the first page is numbered 1 but its
        // outline entries say 0.
        e.page = pages_;
        out_.outline.push_back(std::move(e));
    }
    // One copy for every sink that keeps the page a while (each file's thread), and the report's
    // own where it keeps its pages.
    if (sinks_.empty()) {
        if (keepPages_)
            out_.pages.push_back(std::move(page));
    } else {
        auto shared = std::make_shared<const PreparedPage>(std::move(page));
        for (PageSink* s : sinks_)
            s->addSharedPage(out_, shared, pages_);
        if (keepPages_)
            out_.pages.push_back(*shared);
    }
    ++pages_;
    // As the preparation does: the page strings go two pages later.
    if (!keepPages_) {
        // Marks start at 0, 0: adding pages 1 and 2 only moves them, and adding page 3 drops what
        // page 1 brought.
        out_.dropPageStringsBefore(pageStringMarks_[0]);
        pageStringMarks_[0] = pageStringMarks_[1];
        pageStringMarks_[1] = out_.pageStringsEnd();
        out_.pageStringsShared = out_.pageStringsEnd();
    }
    if (progress_ && !progress_(out_, pages_))
        throw ReportCancelled(QStringLiteral("Reporte cancelado por el usuario"));
}

PreparedReport PageAssembler::finish() {
    try {
        finishSinks(sinks_, out_);
    } catch (...) {
        abandon();
        throw;
    }
    return std::move(out_);
}

void PageAssembler::abandon() noexcept {
    for (PageSink* s : sinks_)
        s->abandon();
    sinks_.clear();
}

} // namespace nm
