#pragma once
// Small types shared by datasets and the views that follow them.

namespace nm {

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

enum TLocateOption : unsigned { loCaseInsensitive = 1u, loPartialKey = 2u };
using TLocateOptions = unsigned; // a combination of TLocateOption

// What a dataset tells its observers (data sources, grid models).
enum class DataEvent {
    Opened,         // rows are there (also a local dataset created or reopened)
    Closed,         // no rows until the next open
    Scrolled,       // another record is current
    DataSetChanged, // rows or their order or visibility changed (filter, post, delete, empty)
    RecordChanged,  // a field of the current record changed (the field is passed)
    StateChanged,   // browse, edit, insert
    Destroyed       // the dataset is going away; drop every pointer to it
};

} // namespace nm
