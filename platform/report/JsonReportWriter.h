#pragma once
// The prepared report's JSON file written page by page while the report is prepared: the header
// first, each page on its own line as it comes, the tables that grow during preparation (fonts,
// images, outline) at the end. PreparedReport::fromJson reads it like the file toJson() gives.

#include "platform/report/PageSink.h"

#include <QJsonObject>
#include <QString>
#include <memory>

namespace nm {

// The parts of the file, shared with PreparedReport::toJson().
QJsonObject preparedHeaderJson(const PreparedReport& report); // format, version, name, page
// Fonts, images and the outline; without the outline where the caller writes it entry by entry.
QJsonObject preparedTablesJson(const PreparedReport& report, bool withOutline = true);
QJsonObject preparedOutlineJson(const OutlineEntry& entry);
QJsonObject preparedPageJson(const PreparedReport& report, const PreparedPage& page);
// The same page as compact JSON text appended to `out`, without building the object.
void appendPreparedPageJson(QByteArray& out, const PreparedReport& report,
                            const PreparedPage& page);
// `v` as QByteArray::number(v, 'g', QLocale::FloatingPointShortest) gives it, "null" when not
// finite.
void appendJsonNumber(QByteArray& out, double v);

class JsonReportSink final : public PageSink {
public:
    explicit JsonReportSink(QString path);
    ~JsonReportSink() override; // abandons an unfinished file
    void begin(const PreparedReport& report) override;
    void addPage(const PreparedReport& report, const PreparedPage& page, int index) override;
    void finish(const PreparedReport& report) override;
    void abandon() noexcept override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace nm
