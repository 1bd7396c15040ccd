#include "platform/report/ThreadedSink.h"

#include <algorithm>

namespace nm {

namespace {
// Pages waiting before a worker that has caught up is woken again.
constexpr size_t kWakeAfter = 4;
} // namespace

ThreadedSink::ThreadedSink(PageSink& sink, size_t queuedPages)
    : sink_(sink), capacity_(queuedPages ? queuedPages : 1) {}

ThreadedSink::~ThreadedSink() {
    abandon();
}

void ThreadedSink::takeNewEntries(const PreparedReport& report, Item& item) {
    item.fonts.assign(report.fonts.begin() + qsizetype(fonts_), report.fonts.end());
    item.images.assign(report.images.begin() + qsizetype(images_), report.images.end());
    item.strings = report.strings.mid(strings_);
    item.pageStringsFrom = std::max(pageStrings_, report.pageStringsFirst);
    item.pageStrings = report.pageStrings.mid(item.pageStringsFrom - report.pageStringsFirst);
    item.pageStringsFirst = report.pageStringsFirst;
    pageStrings_ = report.pageStringsEnd();
    if (sink_.readsOutline())
        item.outline.assign(report.outline.begin() + qsizetype(outline_), report.outline.end());
    fonts_ = report.fonts.size();
    images_ = report.images.size();
    strings_ = report.strings.size();
    outline_ = report.outline.size();
}

void ThreadedSink::apply(PreparedReport& copy, Item& item) {
    for (auto& f : item.fonts)
        copy.fonts.push_back(std::move(f));
    for (auto& i : item.images)
        copy.images.push_back(std::move(i));
    copy.strings += item.strings;
    // The copy lets go of page strings as the report did when the page was handed over.
    copy.dropPageStringsBefore(item.pageStringsFirst);
    if (copy.pageStrings.isEmpty())
        copy.pageStringsFirst = item.pageStringsFrom;
    copy.pageStrings += item.pageStrings;
    for (auto& o : item.outline)
        copy.outline.push_back(std::move(o));
}

void ThreadedSink::begin(const PreparedReport& report) {
    abandon();
    copy_ = PreparedReport();
    copy_.name = report.name;
    copy_.geometry() = report.geometry();
    fonts_ = images_ = outline_ = 0;
    strings_ = 0;
    pageStrings_ = 0;
    Item first;
    takeNewEntries(report, first);
    apply(copy_, first);
    sink_.begin(copy_);
    queue_.clear();
    ending_ = stopping_ = false;
    failure_ = nullptr;
    begun_ = true;
    worker_ = std::thread([this] { run(); });
}

void ThreadedSink::addPage(const PreparedReport& report, const PreparedPage& page, int index) {
    addSharedPage(report, std::make_shared<const PreparedPage>(page), index);
}

void ThreadedSink::addSharedPage(const PreparedReport& report,
                                 const std::shared_ptr<const PreparedPage>& page, int index) {
    Item item;
    item.page = page;
    item.index = index;
    item.ahead = sink_.workAhead(report, *page);
    takeNewEntries(report, item);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < capacity_ || failure_; });
    if (failure_) {
        lock.unlock();
        raiseFailure();
    }
    queue_.push_back(std::move(item));
    // A worker that has caught up is woken for a few pages at a time, not for each.
    if (workerWaits_ && queue_.size() >= std::min<size_t>(kWakeAfter, capacity_))
        changed_.notify_all();
}

void ThreadedSink::run() {
    for (;;) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            workerWaits_ = true;
            changed_.wait(lock, [&] { return !queue_.empty() || ending_ || stopping_; });
            workerWaits_ = false;
            if (stopping_ || queue_.empty())
                return;
            item = std::move(queue_.front());
            queue_.pop_front();
            changed_.notify_all();
        }
        try {
            apply(copy_, item);
            sink_.addWorkedPage(copy_, *item.page, item.index, std::move(item.ahead));
        } catch (...) {
            std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
            queue_.clear();
            changed_.notify_all();
            return;
        }
    }
}

void ThreadedSink::stop() noexcept {
    if (!worker_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    worker_.join();
}

void ThreadedSink::raiseFailure() {
    stop();
    std::exception_ptr failure = failure_;
    failure_ = nullptr;
    begun_ = false;
    sink_.abandon();
    std::rethrow_exception(failure);
}

void ThreadedSink::finish(const PreparedReport& report) {
    if (!begun_)
        return;
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
            changed_.notify_all();
        }
        worker_.join(); // the worker drains the queue first
    }
    if (failure_)
        raiseFailure();
    Item last;
    takeNewEntries(report, last);
    apply(copy_, last);
    sink_.finish(copy_); // on a failure, abandon() abandons the sink
    begun_ = false;
}

void ThreadedSink::abandon() noexcept {
    if (!begun_)
        return;
    begun_ = false;
    stop();
    queue_.clear();
    failure_ = nullptr;
    sink_.abandon();
}

} // namespace nm
