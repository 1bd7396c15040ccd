#pragma once
// The band report engine: a template, the data sources of its dataset links, the value callback
// for names that are not fields, and C++ script handlers bound by event name. prepare() walks the
// data and gives the pages; renderers and the preview take it from there.

#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportCursor.h"
#include "platform/report/ReportScript.h"
#include "platform/report/ReportTemplate.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace nm {

class ReportEngine {
public:
    // Sets `value` and returns true for a name it answers; returns false to leave it unanswered.
    using ValueCallback = std::function<bool(const QString& name, Variant& value)>;
    using ScriptHandler = std::function<void(ReportScript&)>;

    ReportEngine() = default;
    explicit ReportEngine(ReportTemplate tpl) : template_(std::move(tpl)) {}

    void loadTemplate(const QString& pathOrResource); // raises nm::Exception
    void setTemplate(ReportTemplate tpl) { template_ = std::move(tpl); }
    const ReportTemplate& reportTemplate() const { return template_; }

    // The cursor is not owned and must outlive prepare(). Link names ignore case.
    void setDataset(const QString& link, ReportCursor* cursor);
    ReportCursor* dataset(const QString& link) const;
    void setValueCallback(ValueCallback callback) { callback_ = std::move(callback); }
    void bindEvent(const QString& eventName, ScriptHandler handler);
    // DATE and TIME read this instead of the clock (tests and golden files).
    void setFixedClock(std::optional<TDateTime> now) { clock_ = now; }

    // Runs the walk; a failure of the data, the callback or a handler raises and no pages result.
    PreparedReport prepare();

private:
    friend class Preparer;
    ReportTemplate template_;
    QHash<QString, ReportCursor*> datasets_; // lower-case link name
    ValueCallback callback_;
    QHash<QString, ScriptHandler> handlers_;
    std::optional<TDateTime> clock_;
};

} // namespace nm
