#pragma once
// Runs a sink on a thread of its own, so that writing a file goes on while the next pages are
// prepared. Each page is kept (a copy, or the one copy all the files' threads share) with what
// the report's tables gained since the page before (fonts, pictures, strings, outline entries):
// the sink reads a copy of the report that only its thread touches. A failure of the sink is
// raised by the next call.

#include "platform/report/PageSink.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace nm {

class ThreadedSink final : public PageSink {
public:
    explicit ThreadedSink(PageSink& sink, size_t queuedPages = 32);
    ~ThreadedSink() override; // abandons an unfinished sink
    ThreadedSink(const ThreadedSink&) = delete;
    ThreadedSink& operator=(const ThreadedSink&) = delete;

    void begin(const PreparedReport& report) override;
    void addPage(const PreparedReport& report, const PreparedPage& page, int index) override;
    void addSharedPage(const PreparedReport& report,
                       const std::shared_ptr<const PreparedPage>& page, int index) override;
    void finish(const PreparedReport& report) override;
    void abandon() noexcept override;
    bool readsOutline() const override { return sink_.readsOutline(); }

private:
    struct Item {
        std::shared_ptr<const PreparedPage> page;
        int index = 0;
        std::shared_ptr<const void> ahead;
        std::vector<PreparedFont> fonts;
        std::vector<QByteArray> images;
        QStringList strings;
        QStringList pageStrings; // numbered from pageStringsFrom on
        int pageStringsFrom = 0;
        int pageStringsFirst = 0; // the first the report still held
        std::vector<OutlineEntry> outline;
    };
    void takeNewEntries(const PreparedReport& report, Item& item);
    static void apply(PreparedReport& copy, Item& item);
    void run();
    void stop() noexcept;
    void raiseFailure();

    PageSink& sink_;
    size_t capacity_;
    PreparedReport copy_; // only the worker touches it while it runs
    size_t fonts_ = 0, images_ = 0, outline_ = 0;
    qsizetype strings_ = 0;
    int pageStrings_ = 0; // page strings taken so far
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    bool begun_ = false, ending_ = false, stopping_ = false;
    bool workerWaits_ = false; // for pages, with the queue empty
    std::exception_ptr failure_;
};

} // namespace nm
