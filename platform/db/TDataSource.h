#pragma once
// Links views to a dataset: reports data changes (open, scroll, refresh, edits) and state changes.

#include "platform/db/DataSetTypes.h"

#include <functional>
#include <vector>

namespace nm {

class TClientDataSet;
class TField;

class TDataSource {
public:
    TDataSource() = default;
    explicit TDataSource(TClientDataSet* dataSet) { SetDataSet(dataSet); }
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TClientDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TClientDataSet* dataSet); // not owned; nullptr detaches

    // Fired when the dataset opens, scrolls, changes its rows or a field of the current record
    // (the field is passed then, otherwise nullptr).
    std::function<void(TDataSource&, TField*)> OnDataChange;
    // Fired when the dataset opens, closes or changes between browse, edit and insert.
    std::function<void(TDataSource&)> OnStateChange;

    // Further listeners (grid models) get every event of the dataset.
    using Listener = std::function<void(DataEvent, TField*)>;
    int addListener(Listener listener);
    void removeListener(int id);

private:
    void onEvent(DataEvent event, TField* field);
    TClientDataSet* dataSet_ = nullptr;
    int observerId_ = -1;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
};

} // namespace nm
