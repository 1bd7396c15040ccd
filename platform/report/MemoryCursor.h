#pragma once
// An in-memory table that a report reads through the ReportCursor interface: tools, benchmarks and
// tests feed the engine with it.

#include "platform/report/ReportCursor.h"

#include <QHash>
#include <QStringList>
#include <vector>

namespace nm {

class MemoryCursor : public ReportCursor {
public:
    MemoryCursor() = default;
    explicit MemoryCursor(const QStringList& fields);

    void setFields(const QStringList& fields);
    void addRow(std::vector<Variant> values); // one value per field, in field order
    void clearRows();
    int fieldCount() const { return int(fields_.size()); }

    void first() override { pos_ = 0; }
    void next() override;
    bool eof() const override { return pos_ >= int(rows_.size()); }
    int recordCount() const override { return int(rows_.size()); }
    int recordNo() const override { return pos_; }
    bool hasField(const QString& name) const override;
    Variant fieldValue(const QString& name) const override;

private:
    QStringList fields_;
    QHash<QString, int> index_; // lower-case name -> column
    std::vector<std::vector<Variant>> rows_;
    int pos_ = 0;
};

} // namespace nm
