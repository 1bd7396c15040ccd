#pragma once
// Field definitions: the structure a local dataset is created from (CreateDataSet).

#include "platform/db/FieldType.h"

#include <QString>
#include <vector>

namespace nm {

struct TFieldDef {
    QString name;
    FieldType dataType = ftUnknown;
    int size = 0; // characters of a text field; 0 when not limited
    bool required = false;
};

class TFieldDefs {
public:
    TFieldDef& Add(const QString& name, FieldType dataType, int size = 0, bool required = false);
    int Count() const { return static_cast<int>(defs_.size()); }
    const TFieldDef& operator[](int index) const; // raises EDatabaseError when out of range
    int IndexOf(const QString& name) const;       // case-insensitive; -1 when absent
    void Clear() { defs_.clear(); }

private:
    std::vector<TFieldDef> defs_;
};

} // namespace nm
