#pragma once
// The paper and its margins as a report prints them, in points: set from the template's page, and
// carried whole by the prepared report and its copies.

namespace nm {

struct PageGeometry {
    double pageWidth = 0, pageHeight = 0;
    double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    bool landscape = false;
};

} // namespace nm
