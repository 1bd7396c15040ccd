#pragma once
// The suite's client dataset: the platform's one with the company and audit-field properties
// that the form files set (0 and false everywhere in this module).

#include "platform/db/TClientDataSet.h"

namespace nm {

class SClientDataSet : public TClientDataSet {
public:
    using TClientDataSet::TClientDataSet;

    int Company = 0;
    bool SAuditFields = false;
};

} // namespace nm
