#include "platform/report/ReportEngine.h"

#include "platform/report/Preparer.h"
#include "platform/report/TemplateLoader.h"

namespace nm {

ReportEngine::ReportEngine() = default;
ReportEngine::ReportEngine(ReportTemplate tpl) : template_(std::move(tpl)) {}
ReportEngine::~ReportEngine() = default;
ReportEngine::ReportEngine(ReportEngine&&) noexcept = default;
ReportEngine& ReportEngine::operator=(ReportEngine&&) noexcept = default;

void ReportEngine::loadTemplate(const QString& pathOrResource) {
    template_ = TemplateLoader::loadFile(pathOrResource);
    cache_.reset();
}

void ReportEngine::setTemplate(ReportTemplate tpl) {
    template_ = std::move(tpl);
    cache_.reset();
}

void ReportEngine::setDataset(const QString& link, ReportCursor* cursor) {
    datasets_.insert(link.toLower(), cursor);
}

ReportCursor* ReportEngine::dataset(const QString& link) const {
    return datasets_.value(link.toLower(), nullptr);
}

void ReportEngine::bindEvent(const QString& eventName, ScriptHandler handler) {
    handlers_.emplace(eventName, std::move(handler));
}

PreparedReport ReportEngine::prepare() {
    Preparer p(*this, {}, true, {});
    return p.run();
}

PreparedReport ReportEngine::prepare(const std::vector<PageSink*>& sinks, bool keepPages,
                                     const PageProgress& progress) {
    Preparer p(*this, sinks, keepPages, progress);
    return p.run();
}

} // namespace nm
