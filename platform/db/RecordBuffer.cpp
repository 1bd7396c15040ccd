/*
 * Keeps a statement's rows as typed columns, converting each value as it arrives, and replays them
 * once into another sink, as whole columns where it accepts them and otherwise row by row.
 */
#include "platform/db/RecordBuffer.h"

namespace nm {

void RecordBuffer::columns(const std::vector<ColumnDesc>& columns) {
    columns_ = columns;
    data_.clear();
    data_.reserve(columns.size());
    for (const ColumnDesc& c : columns)
        data_.emplace_back(c.type);
    rows_ = 0;
    known_ = true;
}

void RecordBuffer::row(const std::vector<Variant>& values) {
    static const Variant missing;
    for (size_t c = 0; c < data_.size(); ++c)
        data_[c].appendConverted(c < values.size() ? values[c] : missing, columns_[c].size,
                                 columns_[c].name);
    ++rows_;
}

void RecordBuffer::replay(RecordSink& sink) {
    for (Column& c : data_) {
        c.seal();
        c.copyTextsHere();
    }
    if (!sink.rows(*this)) {
        std::vector<Variant> values(data_.size());
        for (int r = 0; r < rows_; ++r) {
            for (size_t c = 0; c < data_.size(); ++c)
                values[c] = data_[c].get(r);
            sink.row(values);
        }
    }
    // The column descriptions stay after the rows go, so columnList() still answers while column()
    // has nothing to index.
    data_.clear();
    data_.shrink_to_fit();
    rows_ = 0;
}

} // namespace nm
