#pragma once
// A sink that keeps the pages it is given and hands the whole report to `done` when it finishes:
// for an export that still needs every page at once.

#include "platform/report/PageSink.h"

#include <functional>

namespace nm {

class CollectingSink final : public PageSink {
public:
    explicit CollectingSink(std::function<void(const PreparedReport&)> done)
        : done_(std::move(done)) {}
    void begin(const PreparedReport&) override { pages_.clear(); }
    void addPage(const PreparedReport&, const PreparedPage& page, int) override {
        pages_.push_back(page);
    }
    void finish(const PreparedReport& report) override {
        PreparedReport whole = report; // its tables; the pages were dropped by the preparation
        whole.pages = std::move(pages_);
        pages_.clear();
        done_(whole);
    }
    void abandon() noexcept override { pages_.clear(); }

private:
    std::function<void(const PreparedReport&)> done_;
    std::vector<PreparedPage> pages_;
};

} // namespace nm
