/*
 * Compares column lists position by position, so a different order or letter case in names counts
 * as a difference.
 */
#include "server/RowDelivery.h"

namespace nm {

bool sameColumns(const std::vector<ColumnDesc>& a, const std::vector<ColumnDesc>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].size != b[i].size || a[i].name != b[i].name)
            return false;
    return true;
}

} // namespace nm
