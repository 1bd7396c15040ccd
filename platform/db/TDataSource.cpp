/*
 * Passes the events of one attached dataset on to the views. SetDataSet moves a single observer
 * registration from the old dataset to the new one, and its lambda feeds onEvent, which calls the
 * two handlers first and the numbered listeners after them. The lambda holds this, so the
 * destructor detaches before the object goes away.
 */
#include "platform/db/TDataSource.h"

#include "platform/db/TClientDataSet.h"

#include <algorithm>

namespace nm {

TDataSource::~TDataSource() {
    SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TClientDataSet* dataSet) {
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->removeObserver(observerId_);
    dataSet_ = dataSet;
    observerId_ = -1;
    if (dataSet_)
        observerId_ = dataSet_->addObserver(
            [this](DataEvent event, TField* field) { onEvent(event, field); });
}

int TDataSource::addListener(Listener listener) {
    const int id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void TDataSource::removeListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const auto& p) { return p.first == id; }),
                     listeners_.end());
}

void TDataSource::onEvent(DataEvent event, TField* field) {
    // Forgetting the pointer here keeps a later SetDataSet or the destructor from calling
    // removeObserver on a dataset that is gone. Listeners still receive the event below.
    if (event == DataEvent::Destroyed) {
        dataSet_ = nullptr;
        observerId_ = -1;
    }
    switch (event) {
    case DataEvent::Opened:
    case DataEvent::Scrolled:
    case DataEvent::DataSetChanged:
    case DataEvent::RecordChanged:
        if (OnDataChange)
            OnDataChange(*this, event == DataEvent::RecordChanged ? field : nullptr);
        break;
    default:
        break;
    }
    if (event == DataEvent::Opened || event == DataEvent::Closed ||
        event == DataEvent::StateChanged) {
        if (OnStateChange)
            OnStateChange(*this);
    }
    // Listeners may add or remove listeners while being called, which would invalidate iterators
    // into listeners_. One removed during the round is still called in it.
    const auto copy = listeners_;
    for (const auto& [id, fn] : copy)
        if (fn)
            fn(event, field);
}

} // namespace nm
