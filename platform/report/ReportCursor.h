#pragma once
// What the report engine needs of a data source: a forward walk over records and field values by
// name (names without regard to case). Client datasets implement it through an adapter; tests and
// tools use MemoryCursor.

#include "platform/core/Variant.h"

#include <QString>

namespace nm {

class ReportCursor {
public:
    virtual ~ReportCursor() = default;

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual int recordCount() const = 0;
    // The current record's number (0-based); the prepared report tags printed objects with it.
    virtual int recordNo() const = 0;

    virtual bool hasField(const QString& name) const = 0;
    // Raises nm::Exception when the field does not exist; Null when the cursor is at its end.
    virtual Variant fieldValue(const QString& name) const = 0;
    // The field's display text as the data source shows it; by default VarToStr of the value.
    virtual QString fieldText(const QString& name) const { return VarToStr(fieldValue(name)); }
};

} // namespace nm
