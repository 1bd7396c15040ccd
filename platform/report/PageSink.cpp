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

} // namespace nm
