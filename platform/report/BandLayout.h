#pragma once
// One band laid out before it is placed: its printed objects and primitives relative to the band's
// top, and its height after growing. The preparation measures with it, then places or splits.

#include "platform/report/PreparedReport.h"

#include <vector>

namespace nm {

struct BandImage {
    float height = 0;
    bool usesPage = false; // re-laid out when it moves to another page
    bool hasContent = false;
    PreparedPage items;
    std::vector<float> textTops, textBottoms; // per text run, for splitting at line boundaries
};

} // namespace nm
