#pragma once
// The band report engine: a template, the data sources of its dataset links, the value callback
// for names that are not fields, and C++ script handlers bound by event name. prepare() walks the
// data and gives the pages; renderers and the preview take it from there.

#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/report/PageSink.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportCursor.h"
#include "platform/report/ReportScript.h"
#include "platform/report/ReportTemplate.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nm {

// A preparation stopped by its progress callback; the sinks were abandoned.
class ReportCancelled : public Exception {
public:
    using Exception::Exception;
};

struct PreparationCache;

class ReportEngine {
public:
    // Sets `value` and returns true for a name it answers; returns false to leave it unanswered.
    using ValueCallback = std::function<bool(const QString& name, Variant& value)>;
    using ScriptHandler = std::function<void(ReportScript&)>;
    // After each finished page, with the pages prepared so far (report.outline tells how many
    // groups); returning false cancels the preparation (ReportCancelled is raised).
    using PageProgress = std::function<bool(const PreparedReport& report, int pages)>;

    ReportEngine();
    explicit ReportEngine(ReportTemplate tpl);
    ~ReportEngine();
    ReportEngine(ReportEngine&&) noexcept;
    ReportEngine& operator=(ReportEngine&&) noexcept;

    void loadTemplate(const QString& pathOrResource); // raises nm::Exception
    void setTemplate(ReportTemplate tpl);
    const ReportTemplate& reportTemplate() const { return template_; }

    // The cursor is not owned and must outlive prepare(). Link names ignore case.
    void setDataset(const QString& link, ReportCursor* cursor);
    ReportCursor* dataset(const QString& link) const;
    void setValueCallback(ValueCallback callback) { callback_ = std::move(callback); }
    void bindEvent(const QString& eventName, ScriptHandler handler);
    // DATE and TIME read this instead of the clock (tests and golden files).
    void setFixedClock(std::optional<TDateTime> now) { clock_ = now; }
    std::optional<TDateTime> fixedClock() const { return clock_; }

    // Runs the walk; a failure of the data, the callback or a handler raises and no pages result.
    PreparedReport prepare();
    // The same walk, handing every page to each sink as soon as it is finished. The pages stay in
    // the result only with keepPages; its tables (fonts, strings, images, outline) always do. A
    // failure of the walk or of a sink abandons every sink and raises.
    PreparedReport prepare(const std::vector<PageSink*>& sinks, bool keepPages,
                           const PageProgress& progress = {});

private:
    friend class Preparer;
    ReportTemplate template_;
    QHash<QString, ReportCursor*> datasets_; // lower-case link name
    ValueCallback callback_;
    QHash<QString, ScriptHandler> handlers_;
    std::optional<TDateTime> clock_;
    // What preparing works out of the template alone (compiled texts and expressions, measured
    // texts, decoded pictures), kept for the next preparation: a run's worker prepares its runs
    // of contracts one after another with one engine. A new template starts it over.
    std::unique_ptr<PreparationCache> cache_;
};

} // namespace nm
