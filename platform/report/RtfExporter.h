#pragma once
// RTF export of a prepared report, page by page as pages arrive. Each page is its lines of text as
// paragraphs of exact height, each text at a tab stop where the report places it, with the frames
// and rules as paragraph borders; the page header and footer are the section's text header and
// footer, written once for as long as they stay the same (the page number is a field), so a
// picture in them is stored once.

#include "platform/report/ExportProgress.h"
#include "platform/report/PageSink.h"
#include "platform/report/PreparedReport.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace nm {

class RtfExporter : public PageSink {
public:
    explicit RtfExporter(const QString& path);
    ~RtfExporter() override;

    void begin(const PreparedReport& report) override;
    void addPage(const PreparedReport& report, const PreparedPage& page, int index) override;
    void finish(const PreparedReport& report) override;
    void abandon() noexcept override;
    bool readsOutline() const override { return false; }

    static QByteArray toRtf(const PreparedReport& report);
    // The whole of a prepared report. Raises nm::Exception when the file cannot be written; no
    // file is left behind then.
    static void exportTo(const PreparedReport& report, const QString& path,
                         const ExportProgress& progress = {});

    class Writer;

private:
    QString path_;
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace nm
