#include "platform/report/PageSink.h"

namespace nm {

void writeKeptPages(PageSink& sink, const PreparedReport& report, const ExportProgress& progress) {
    try {
        sink.begin(report);
        for (int i = 0; i < report.pageCount(); ++i) {
            sink.addPage(report, report.pages[size_t(i)], i);
            if (progress)
                progress(i + 1, report.pageCount());
        }
        sink.finish(report);
    } catch (...) {
        sink.abandon();
        throw;
    }
}

void finishSinks(std::vector<PageSink*>& sinks, const PreparedReport& report) {
    while (!sinks.empty()) {
        PageSink* s = sinks.front();
        sinks.erase(sinks.begin());
        try {
            s->finish(report);
        } catch (...) {
            s->abandon();
            throw;
        }
    }
}

} // namespace nm
