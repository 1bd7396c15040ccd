#pragma once
// A client dataset as a data source of the report engine: the walk moves the dataset itself, so
// its after-scroll handlers run as the engine goes (the working set filters the concept lines).

#include "platform/report/ReportCursor.h"

namespace nm {

class TClientDataSet;

class CursorDataSet : public ReportCursor {
public:
    explicit CursorDataSet(TClientDataSet& dataSet) : dataSet_(dataSet) {}

    void first() override;
    void next() override;
    bool eof() const override;
    int recordCount() const override;
    int recordNo() const override;
    bool hasField(const QString& name) const override;
    // A closed dataset answers Null for the fields it declares, as it has no current record.
    Variant fieldValue(const QString& name) const override;
    QString fieldText(const QString& name) const override;

    TClientDataSet& dataSet() const { return dataSet_; }

private:
    TClientDataSet& dataSet_;
};

} // namespace nm
