#pragma once
// What a script handler may do while the report is prepared. Handlers are C++ callables bound to
// the event names of the template (ReportEngine::bindEvent) and run at band and page events.

#include "platform/core/Variant.h"

#include <QString>

namespace nm {

class ReportScript {
public:
    virtual ~ReportScript() = default;

    // Memo texts; a text may hold [expressions] of its own. Raise nm::Exception for an unknown
    // view.
    virtual void setText(const QString& memo, const QString& text) = 0;
    virtual QString text(const QString& memo) const = 0;
    // Views and bands alike, by name. A hidden band is not printed, nor its child bands.
    virtual void setVisible(const QString& viewOrBand, bool visible) = 0;
    virtual bool isVisible(const QString& viewOrBand) const = 0;
    // An expression as the script writes it: <QryEmpleado."tip_cont">, <gBoImprime>, a sum of
    // references. Variables are asked of the value callback first, then the declared value.
    virtual Variant value(const QString& expression) = 0;
    // The script's own variables, alive for one preparation; a new name starts Empty.
    virtual Variant& var(const QString& name) = 0;
    // Asks for a new page before the next band that prints; asking twice before it, or with
    // nothing printed on the page, gives one break.
    virtual void newPage() = 0;
    virtual int pageNumber() const = 0;
    virtual QString currentBand() const = 0;
};

} // namespace nm
