// Editing, index order and Locate of the client dataset.

#include "platform/db/TClientDataSet.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/db/DataSetImpl.h"

#include <algorithm>

namespace nm {

namespace {

// Position of `row` in `rows`, or -1.
int positionOf(const std::vector<int>& rows, int row) {
    // A linear search, so its cost grows with the number of rows.
    auto it = std::find(rows.begin(), rows.end(), row);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

} // namespace

const QString& TClientDataSet::IndexFieldNames() const {
    return d_->indexFieldNames;
}

// Re-sorts the rows and keeps the cursor on the same record. The row id is taken before sorting,
// because the position changes with the order, and is looked up again in the new view.
void TClientDataSet::SetIndexFieldNames(const QString& names) {
    Impl& d = *d_;
    const QString previous = d.indexFieldNames;
    d.indexFieldNames = names;
    if (!d.active)
        return; // checked against the fields when the dataset opens
    d.requireBrowse();
    const int current = d.currentRowId();
    try {
        d.sortOrder();
    } catch (...) {
        // With the earlier names back, sorting again brings `order` into line with them before the
        // error goes on to the caller.
        d.indexFieldNames = previous;
        d.sortOrder();
        throw;
    }
    d.indexes.clear();
    d.refreshVisible();
    d.cur = current < 0 ? (d.view().empty() ? -1 : 0) : positionOf(d.view(), current);
    d.notify(DataEvent::DataSetChanged);
}

// Nothing enters the stores yet: the new record lives in the buffers, one Null per store, until
// Post. editRow -1 says that no stored row is involved, and insertAt -1 stands for the end. cur is
// left alone, so Cancel returns to the row that was current.
void TClientDataSet::Append() {
    Impl& d = *d_;
    d.requireBrowse();
    d.buffer.assign(d.data.size(), Variant::null());
    d.calcBuffer.assign(d.calc.size(), Variant::null());
    d.insertAt = -1;
    d.editRow = -1;
    d.state = dsInsert;
    d.notify(DataEvent::StateChanged);
    if (AfterScroll)
        AfterScroll(*this);
}

void TClientDataSet::Insert() {
    Impl& d = *d_;
    d.requireBrowse();
    const int current = d.currentRowId();
    Append();
    // Append puts insertAt at -1, so the position is set after it. It is a position in `order`,
    // which Post inserts into, and not in the filtered view. Without a current row the record goes
    // to the end.
    d.insertAt = current < 0 ? -1 : positionOf(d.order, current);
}

// Copies the whole row into the buffers, so that Post can write every column back and Cancel only
// has to drop them. A call during an insert or edit does nothing, and one without a current row
// starts an insert.
void TClientDataSet::Edit() {
    Impl& d = *d_;
    d.requireActive("");
    if (d.state == dsEdit || d.state == dsInsert)
        return;
    const int row = d.currentRowId();
    if (row < 0) {
        Insert();
        return;
    }
    d.buffer.clear();
    for (const Column& c : d.data)
        d.buffer.push_back(c.get(row));
    d.calcBuffer.clear();
    for (const Column& c : d.calc)
        d.calcBuffer.push_back(c.get(row));
    d.editRow = row;
    d.state = dsEdit;
    d.notify(DataEvent::StateChanged);
}

// Required fields are checked before anything is written, so a failure leaves the mode and the
// buffers as they were. Then the row is stored and placed in `order`, the dataset returns to
// browsing and the view is rebuilt. Observers and events come last and see the finished state.
void TClientDataSet::Post() {
    Impl& d = *d_;
    d.requireActive("");
    if (d.state != dsEdit && d.state != dsInsert)
        d.fail(QStringLiteral("El conjunto de datos no está en modo de edición o inserción"));
    for (int i = 0; i < d.fields.Count(); ++i) {
        const TField& f = d.fields[i];
        if (!f.Calculated() && f.Required() &&
            d.buffer[static_cast<size_t>(f.slot_)].isEmptyOrNull())
            d.fail(Format("Se requiere un valor para el campo '%s'", {f.FieldName()}));
    }
    const bool inserted = d.state == dsInsert;
    int row = d.editRow;
    if (inserted) {
        // The next row id is the count of stored rows, including deleted ones, which keep their
        // place in the stores.
        row = d.rowsStored++;
        for (size_t s = 0; s < d.data.size(); ++s)
            d.data[s].append(d.buffer[s]);
        for (size_t s = 0; s < d.calc.size(); ++s)
            d.calc[s].append(d.calcBuffer[s]);
        d.calcDone.push_back(0);
    } else {
        for (size_t s = 0; s < d.data.size(); ++s)
            d.data[s].set(row, d.buffer[s]);
        for (size_t s = 0; s < d.calc.size(); ++s)
            d.calc[s].set(row, d.calcBuffer[s]);
        d.calcDone[static_cast<size_t>(row)] = 0;
        // The key may have changed, so the row leaves `order` and is placed again below. Left in,
        // it could break the sorting that the binary search relies on.
        if (!d.indexSlots.empty())
            d.order.erase(d.order.begin() + positionOf(d.order, row));
    }
    int placed = -1; // the row's position in `order` when known without a search
    // Without an index or a filter, view and `order` are the same list, so cur is already the
    // row's position.
    if (!inserted && d.indexSlots.empty() && !d.useVisible)
        placed = d.cur;
    if (inserted || !d.indexSlots.empty()) {
        // Without an index the record goes to insertAt or, failing that, to the end; with one,
        // insertAt is ignored. The search compares rows by id, so the new values must be in the
        // stores by now. With keys 1, 2, 2, 3 a new 2 gets position 3, after both equal ones.
        size_t pos = d.order.size();
        if (!d.indexSlots.empty()) {
            // Equal keys go after the ones there: insertion order.
            pos = static_cast<size_t>(
                std::upper_bound(d.order.begin(), d.order.end(), row,
                                 [&d](int a, int b) { return d.lessByIndex(a, b) < 0; }) -
                d.order.begin());
        } else if (d.insertAt >= 0 && d.insertAt <= static_cast<int>(d.order.size())) {
            pos = static_cast<size_t>(d.insertAt);
        }
        d.order.insert(d.order.begin() + static_cast<std::ptrdiff_t>(pos), row);
        placed = static_cast<int>(pos);
    }
    d.buffer.clear();
    d.calcBuffer.clear();
    d.editRow = -1;
    d.insertAt = -1;
    d.state = dsBrowse;
    d.indexes.clear();
    d.refreshVisible();
    const int n = static_cast<int>(d.view().size());
    // The filter may reject the posted row, and then its position is -1. The cursor stays near its
    // old place: with cur 4 and four rows left it becomes 3.
    const int at = d.useVisible ? positionOf(d.view(), row) : placed;
    d.cur = at >= 0 ? at : (n == 0 ? -1 : std::clamp(d.cur, 0, n - 1));
    d.bof = d.eof = n == 0;
    d.becameCurrent();
    d.notify(DataEvent::StateChanged);
    d.notify(DataEvent::DataSetChanged);
    if (AfterPost)
        AfterPost(*this);
    if (inserted && AfterScroll)
        AfterScroll(*this);
}

// Edit and Append write only to the buffers, so dropping these is enough to undo them; stores,
// order and cursor are unchanged.
void TClientDataSet::Cancel() {
    Impl& d = *d_;
    if (d.state != dsEdit && d.state != dsInsert)
        return;
    d.buffer.clear();
    d.calcBuffer.clear();
    d.editRow = -1;
    d.insertAt = -1;
    d.state = dsBrowse;
    d.notify(DataEvent::StateChanged);
    d.notify(DataEvent::DataSetChanged);
}

void TClientDataSet::Delete() {
    Impl& d = *d_;
    d.requireActive("");
    // A record being inserted is not in the stores yet, so deleting it amounts to cancelling.
    if (d.state == dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    const int row = d.currentRowId();
    if (row < 0)
        d.fail(QStringLiteral("No se puede realizar esta operación en un conjunto de datos vacío"));
    // The row stays in the stores, out of every order: row numbers elsewhere keep their meaning.
    d.order.erase(d.order.begin() + positionOf(d.order, row));
    d.indexes.clear();
    d.refreshVisible();
    const int n = static_cast<int>(d.view().size());
    // The following row moves up under the cursor. Deleting the last of three rows leaves cur at 2
    // with n at 2, so it becomes 1; deleting the only row gives -1.
    d.cur = std::min(d.cur, n - 1);
    d.bof = d.eof = n == 0;
    d.becameCurrent();
    d.notify(DataEvent::DataSetChanged);
    if (AfterScroll)
        AfterScroll(*this);
}

void TClientDataSet::EmptyDataSet() {
    Impl& d = *d_;
    d.requireActive("");
    Cancel();
    d.resetStores();
    // refreshVisible() is not called here, so the flag is worked out directly: the visible list is
    // used only for an expression that is switched on and not blank.
    d.useVisible = d.filtered && d.program && !d.program->isEmpty();
    d.cur = -1;
    d.bof = d.eof = true;
    d.notify(DataEvent::DataSetChanged);
}

void TClientDataSet::ReserveRecords(int count) {
    Impl& d = *d_;
    d.requireActive("");
    if (count <= 0)
        return;
    // Counted from rowsStored and not from RecordCount(), because deleted and filtered rows take
    // up room in the stores too.
    const int rows = d.rowsStored + count;
    for (Column& c : d.data)
        c.reserve(rows);
    for (Column& c : d.calc)
        c.reserve(rows);
    d.calcDone.reserve(static_cast<size_t>(rows));
    d.order.reserve(static_cast<size_t>(rows));
}

void TClientDataSet::CompactRecords() {
    Impl& d = *d_;
    d.requireActive("");
    for (Column& c : d.data)
        c.seal();
    for (Column& c : d.calc)
        c.seal();
    d.calcDone.shrink_to_fit();
    d.order.shrink_to_fit();
    d.visible.shrink_to_fit();
}

// ---------------------------------------------------------------- Locate

namespace {

// Null matches only a wanted Null or empty value. Text fields compare as text, booleans as
// booleans and the rest as doubles, so a wanted number need not have the field's exact type.
bool matches(const TField& field, const Variant& value, const Variant& wanted,
             TLocateOptions options) {
    if (wanted.isEmptyOrNull())
        return value.isEmptyOrNull();
    if (value.isEmptyOrNull())
        return false;
    const bool text = IsTextType(field.DataType()) || value.isString();
    if (!text) {
        // A partial key given as text is compared with the value's own text, so "12" finds both 12
        // and 125.
        if (wanted.isString() && (options & loPartialKey))
            return VarToStr(value).startsWith(wanted.toString(), (options & loCaseInsensitive)
                                                                     ? Qt::CaseInsensitive
                                                                     : Qt::CaseSensitive);
        if (field.DataType() == ftBoolean)
            return value.toBool() == wanted.toBool();
        return value.toDouble() == wanted.toDouble();
    }
    const QString have = value.toString();
    const QString want = VarToStr(wanted);
    const Qt::CaseSensitivity cs =
        (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (options & loPartialKey)
        return have.startsWith(want, cs);
    return have.compare(want, cs) == 0;
}

} // namespace

bool TClientDataSet::Locate(const QString& keyFields, const Variant& keyValues,
                            TLocateOptions options) {
    if (keyValues.isArray())
        return Locate(keyFields, keyValues.items(), options);
    return Locate(keyFields, std::vector<Variant>{keyValues}, options);
}

// Walks the view in order and stops at the first row where all keys match. Values come through
// rowValue, so calculated fields are computed as the search reaches them. The cursor and its flags
// change only on a match.
bool TClientDataSet::Locate(const QString& keyFields, const std::vector<Variant>& keyValues,
                            TLocateOptions options) {
    Impl& d = *d_;
    d.requireBrowse();
    const std::vector<TField*> keys = d.keyFields(keyFields);
    if (keys.empty() || keys.size() != keyValues.size())
        d.fail(
            Format("Locate: %d campos y %d valores en \"%s\"",
                   {static_cast<int>(keys.size()), static_cast<int>(keyValues.size()), keyFields}));
    const auto& rows = d.view();
    for (size_t i = 0; i < rows.size(); ++i) {
        bool all = true;
        for (size_t k = 0; k < keys.size() && all; ++k)
            all = matches(*keys[k], rowValue(static_cast<int>(i), keys[k]->Index()), keyValues[k],
                          options);
        if (all) {
            d.cur = static_cast<int>(i);
            d.bof = d.eof = false;
            d.scrolled();
            return true;
        }
    }
    return false;
}

} // namespace nm
