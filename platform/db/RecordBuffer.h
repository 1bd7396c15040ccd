#pragma once
// A statement's rows kept for later in the datasets' compact form (a few bytes a value), and
// handed on to another RecordSink in the order they came: the same columns, and each value as a
// dataset of those columns would have stored it.

#include "platform/db/AppServer.h"
#include "platform/db/ColumnStore.h"

#include <vector>

namespace nm {

class RecordBuffer final : public RecordSink {
public:
    void columns(const std::vector<ColumnDesc>& columns) override;
    // Raises what storing the value in a dataset's field of its column raises.
    void row(const std::vector<Variant>& values) override;

    bool hasColumns() const { return known_; }
    const std::vector<ColumnDesc>& columnList() const { return columns_; }
    int rowCount() const { return rows_; }
    // The rows of a column, in the column's type.
    const Column& column(size_t index) const { return data_[index]; }

    // Hands every row to `sink` (the columns are the caller's to hand first), all at once where
    // the sink can take them so (RecordSink::rows), then lets them go.
    // The texts handed on are allocated by the calling thread, whichever thread filled the
    // buffer.
    void replay(RecordSink& sink);

private:
    bool known_ = false;
    int rows_ = 0;
    std::vector<ColumnDesc> columns_;
    std::vector<Column> data_;
};

} // namespace nm
