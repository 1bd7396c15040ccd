#pragma once
// Pages of one report prepared apart from each other (a run split among workers) each number
// their pages from 1. Once a page's place in the whole report is known, the texts that print the
// page number are laid out again for that number, exactly as the layout would have placed them.

#include "platform/report/Expression.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/TextMeasurer.h"

#include <QHash>

namespace nm {

class PageRenumberer {
public:
    // The template the pages were prepared from; it must outlive the renumberer.
    explicit PageRenumberer(const ReportTemplate& tpl);

    // Gives the page the 1-based number `pageNumber`. `report` holds the page's tables. Raises
    // nm::Exception for a page-number text that does not print on one line, or that reads
    // anything but literals and the page number.
    void renumber(const PreparedReport& report, PreparedPage& page, int pageNumber);

private:
    const ViewDef& view(const QString& band, const QString& name) const;
    const TextTemplate& compiled(const QString& text);

    const ReportTemplate& t_;
    TextMeasurer measurer_;
    QHash<QString, TextTemplate> texts_;
};

} // namespace nm
