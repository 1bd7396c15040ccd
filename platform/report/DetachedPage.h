#pragma once
// A prepared page lifted out of its report together with the strings, fonts and pictures it
// refers to, so that it can be handed to another thread and put into another report there: the
// way pages prepared apart (a run split among workers) come together into one report.

#include "platform/report/PreparedReport.h"

#include <vector>

namespace nm {

struct DetachedPage {
    PreparedPage page; // string, font and picture indexes point into the tables below
    QStringList strings;
    std::vector<char> pageString; // per string: it was one of the report's page strings
    std::vector<PreparedFont> fonts;
    std::vector<QByteArray> images;
    std::vector<OutlineEntry> outline; // the entries that point at this page (its page unused)
};

// Copies `page` out of `report`; the result refers to nothing of `report`.
DetachedPage detachPage(const PreparedReport& report, const PreparedPage& page);

// The page with its indexes into `report`, whose tables take what they lack. A string that was a
// page string becomes one of `report` too when `pageStrings` is set, else an ordinary string.
PreparedPage attachPage(PreparedReport& report, const DetachedPage& detached, bool pageStrings);

} // namespace nm
