#pragma once
// Private to the dataset: its state. Rows are physical row numbers in the column stores; `order`
// lists the live rows in index order and `visible` the rows that pass the filter.

#include "platform/db/ColumnStore.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/TClientDataSet.h"

#include <QHash>
#include <map>

namespace nm {

// Rows of one set of fields grouped by the hash of their values; a lookup gives candidates
// which the filter then checks exactly. Kept flat: the distinct hashes in ascending order, and
// the rows of each, in the dataset's order, one after the other.
struct HashIndex {
    std::vector<uint64_t> keys;
    std::vector<uint32_t> starts; // rows of keys[i]: rows[starts[i]] up to rows[starts[i + 1]]
    std::vector<int> rows;
};

struct TClientDataSet::Impl : public FilterSource {
    explicit Impl(TClientDataSet& owner) : q(owner), fields(owner) {}

    TClientDataSet& q;
    QString name, provider;
    nm::RemoteServer* remote = nullptr;
    TStringList sql;
    QString commandText;
    bool syncing = false;
    TParams params;
    TFields fields;
    TFieldDefs fieldDefs;
    bool declaredFields = false;
    bool staleColumns = false; // the statement changed while open: its columns go at Close
    bool local = false;
    bool active = false;
    TDataSetState state = dsInactive;

    // Stores: one column per data field slot and per calculated field slot.
    std::vector<Column> data;
    std::vector<Column> calc;
    std::vector<uint8_t> calcDone;
    int rowsStored = 0;
    std::vector<int> order;

    // Filter
    QString filterText;
    bool filtered = false;
    std::unique_ptr<FilterExpression> program;
    bool programBound = false;
    bool useVisible = false;
    std::vector<int> visible;
    std::map<std::vector<int>, HashIndex> indexes;

    // Cursor
    int cur = -1;
    bool eof = true, bof = true;
    int contextRow = -1; // row read by fields while calculating or answering a view

    // Editing
    std::vector<Variant> buffer;     // data fields of the record being edited or inserted
    std::vector<Variant> calcBuffer; // its calculated fields
    int editRow = -1;
    int insertAt = -1; // position in `order` for Insert; -1 appends

    QString indexFieldNames;
    std::vector<int> indexSlots;

    std::vector<std::pair<int, Observer>> observers;
    int nextObserver = 1;

    // --- helpers (TClientDataSet.cpp)
    const std::vector<int>& view() const { return useVisible ? visible : order; }
    int currentRowId() const;
    FilterScalar value(int slot, int row) const override;
    void notify(DataEvent event, TField* field = nullptr);
    void requireActive(const char* what) const;
    void requireBrowse();
    [[noreturn]] void fail(const QString& message) const;
    void bindFilter();
    void refreshVisible();
    void resetStores();
    void statementChanged();
    void dropServerColumns();
    void computeCalc(int row);
    void becameCurrent();
    void scrolled();
    void activate();
    void sortOrder();
    int lessByIndex(int a, int b) const;
    std::vector<TField*> keyFields(const QString& names) const;
};

} // namespace nm
