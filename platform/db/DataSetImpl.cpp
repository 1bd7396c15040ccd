/*
 * Keeps track of which stored rows a dataset shows, in what order, and which is current. Opening
 * sorts the row numbers in order, binds the filter's field names to column slots, fills visible
 * with the matching rows and computes the calculated fields of the first one before telling
 * observers and handlers. Filters made only of equalities are answered from hash indexes kept per
 * set of fields, others by testing each row. The rows themselves do not move: sorting and
 * filtering handle row numbers, so the indexes hold only while order and the data stay as they
 * were.
 */
#include "platform/db/DataSetImpl.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"

#include <algorithm>
#include <cstring>

namespace nm {

// ---------------------------------------------------------------- Impl helpers

int TClientDataSet::Impl::currentRowId() const {
    if (!active)
        return -1;
    // While calculated fields are being made, the row in hand takes the place of the cursor, so a
    // handler reading fields sees that row.
    if (contextRow >= 0)
        return contextRow;
    const auto& v = view();
    if (cur < 0 || cur >= static_cast<int>(v.size()))
        return -1;
    return v[static_cast<size_t>(cur)];
}

// What the filter expression reads for a field. Integers become doubles, so beyond 2^53
// neighbouring values may look equal. A null leaves the scalar as constructed.
FilterScalar TClientDataSet::Impl::value(int slot, int row) const {
    const Column& c = data[static_cast<size_t>(slot)];
    FilterScalar s;
    if (c.isNull(row))
        return s;
    switch (c.storage()) {
    case Storage::Int:
        s.kind = FilterScalar::Number;
        s.number = static_cast<double>(c.intAt(row));
        break;
    case Storage::Real:
        s.kind = FilterScalar::Number;
        s.number = c.realAt(row);
        break;
    case Storage::Text:
        s.kind = FilterScalar::Text;
        s.text = c.textAt(row);
        break;
    case Storage::Bytes:
    case Storage::Any: {
        const Variant v = c.get(row);
        // A Boolean held as a Variant is compared by its text, while one in an ftBoolean column is
        // stored as an integer and arrives as 1 or 0.
        if (v.isNumeric() && v.type() != VarType::Boolean) {
            s.kind = FilterScalar::Number;
            s.number = v.toDouble();
        } else {
            s.kind = FilterScalar::Text;
            s.text = VarToStr(v);
        }
        break;
    }
    }
    return s;
}

void TClientDataSet::Impl::notify(DataEvent event, TField* field) {
    if (observers.empty())
        return;
    // Since the copy is what runs, an observer detached by another during the round is still
    // called this once.
    const auto copy = observers; // an observer may detach itself while being told
    for (const auto& [id, fn] : copy)
        if (fn)
            fn(event, field);
}

void TClientDataSet::Impl::fail(const QString& message) const {
    if (name.isEmpty())
        throw EDatabaseError(message);
    throw EDatabaseError(name + QStringLiteral(": ") + message);
}

void TClientDataSet::Impl::requireActive(const char*) const {
    if (!active)
        fail(QStringLiteral("No se puede realizar esta operación en un conjunto de datos cerrado"));
}

// A pending edit or insert is posted first, so the caller goes on from a settled row.
void TClientDataSet::Impl::requireBrowse() {
    requireActive("");
    if (state == dsEdit || state == dsInsert)
        q.Post();
}

void TClientDataSet::Impl::bindFilter() {
    if (!program)
        return;
    program->bind([this](const QString& fieldName) {
        TField* f = fields.FindField(fieldName);
        if (!f)
            fail(Format("Campo '%s' no encontrado en el filtro \"%s\"", {fieldName, filterText}));
        // Filters read stored columns through value(), and calculated values are kept apart in
        // calc.
        if (f->Calculated())
            fail(Format("El filtro \"%s\" no puede usar el campo calculado '%s'",
                        {filterText, fieldName}));
        return f->slot_;
    });
    programBound = true;
}

namespace {

// A filter's rows kept as room for the next filter's, at most (a contract's lines are a few
// dozen; the whole of a large query is megabytes).
constexpr size_t kVisibleKept = 4096;

// Depends on the order of the parts, so a search must mix its values in the same field order the
// index was built with.
uint64_t mix(uint64_t h, uint64_t part) {
    return h ^ (part + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// Integer and real columns and filter literals all pass through double, so 5 and 5.0 give the same
// key.
uint64_t numberHash(double d) {
    if (d == 0)
        d = 0; // -0 and 0 are one key
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits * 0xff51afd7ed558ccdULL;
}

} // namespace

void TClientDataSet::Impl::refreshVisible() {
    // The rows of a filter that took most of them are not kept as room for the next one.
    if (visible.capacity() > kVisibleKept)
        visible = std::vector<int>();
    else
        visible.clear();
    useVisible = filtered && program && !program->isEmpty();
    if (!useVisible)
        return;
    std::vector<FilterExpression::Equality> eqs;
    bool indexable = program->equalities(eqs);
    // Hashes match only like with like: a number literal against a text column would be hashed by
    // a different function and not be found, so such a filter tests every row instead.
    for (const auto& e : eqs) {
        const Storage s = data[static_cast<size_t>(e.slot)].storage();
        const bool numeric = s == Storage::Int || s == Storage::Real;
        if (!(numeric && e.literal.kind == FilterScalar::Number) &&
            !(s == Storage::Text && e.literal.kind == FilterScalar::Text))
            indexable = false;
    }
    if (!indexable) {
        for (int row : order)
            if (program->evaluate(*this, row))
                visible.push_back(row);
        return;
    }
    // Conjunction of equalities: answered from a hash index built once per set of fields, so
    // switching between values costs the rows of that value only.
    std::vector<int> keySlots;
    keySlots.reserve(eqs.size());
    for (const auto& e : eqs)
        keySlots.push_back(e.slot);
    // The key is the list of slots in sequence, so the same fields in another sequence get an
    // index of their own.
    auto found = indexes.find(keySlots);
    if (found == indexes.end()) {
        std::vector<std::pair<uint64_t, int>> hashed;
        hashed.reserve(order.size());
        for (int row : order) {
            uint64_t h = 0;
            bool isNull = false;
            for (int slot : keySlots) {
                const Column& c = data[static_cast<size_t>(slot)];
                // A row with a null in any key field stays out of the index, so no filter answered
                // from it shows that row.
                if (c.isNull(row)) {
                    isNull = true;
                    break;
                }
                switch (c.storage()) {
                case Storage::Int:
                    h = mix(h, numberHash(static_cast<double>(c.intAt(row))));
                    break;
                case Storage::Real:
                    h = mix(h, numberHash(c.realAt(row)));
                    break;
                default:
                    h = mix(h, qHash(c.textAt(row)));
                    break;
                }
            }
            if (!isNull)
                hashed.emplace_back(h, row);
        }
        // Stable, so rows with the same hash keep their sequence from order and the filtered view
        // comes out sorted.
        std::stable_sort(hashed.begin(), hashed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        HashIndex idx;
        idx.rows.reserve(hashed.size());
        // Groups the rows by hash. Hashes 5, 5, 9 give keys 5, 9 and starts 0, 2, 3: the rows of
        // key k run from starts[k] up to, not including, starts[k + 1].
        for (size_t i = 0; i < hashed.size(); ++i) {
            if (i == 0 || hashed[i].first != hashed[i - 1].first) {
                idx.keys.push_back(hashed[i].first);
                idx.starts.push_back(static_cast<uint32_t>(i));
            }
            idx.rows.push_back(hashed[i].second);
        }
        // The closing entry gives the last key an end like the others.
        idx.starts.push_back(static_cast<uint32_t>(hashed.size()));
        idx.keys.shrink_to_fit();
        idx.starts.shrink_to_fit();
        // Kept for later filters on the same fields until activate() or resetStores() clears it.
        found = indexes.emplace(keySlots, std::move(idx)).first;
    }
    uint64_t h = 0;
    for (const auto& e : eqs)
        h = mix(h, e.literal.kind == FilterScalar::Number ? numberHash(e.literal.number)
                                                          : qHash(e.literal.text));
    const HashIndex& idx = found->second;
    const auto key = std::lower_bound(idx.keys.begin(), idx.keys.end(), h);
    if (key == idx.keys.end() || *key != h)
        return;
    const size_t k = static_cast<size_t>(key - idx.keys.begin());
    // Different values can share a hash, so each candidate is still tested against the filter
    // itself.
    for (uint32_t i = idx.starts[k]; i < idx.starts[k + 1]; ++i)
        if (program->evaluate(*this, idx.rows[i]))
            visible.push_back(idx.rows[i]);
}

// The columns stay in place, only emptied, so the fields' slots remain valid. Everything holding
// row numbers is cleared with them.
void TClientDataSet::Impl::resetStores() {
    for (Column& c : data)
        c.clear();
    for (Column& c : calc)
        c.clear();
    calcDone.clear();
    rowsStored = 0;
    order.clear();
    visible.clear();
    indexes.clear();
}

void TClientDataSet::Impl::computeCalc(int row) {
    if (row < 0 || calc.empty())
        return;
    // Emptied first, so a field the handler does not set ends up null instead of keeping its
    // former value.
    for (Column& c : calc)
        c.set(row, Variant::null());
    // Marked before the handler runs, and also when there is none, in which case the nulls are the
    // result.
    calcDone[static_cast<size_t>(row)] = 1;
    if (!q.OnCalcFields)
        return;
    const TDataSetState savedState = state;
    const int savedContext = contextRow;
    state = dsCalcFields;
    contextRow = row;
    try {
        q.OnCalcFields(q);
    } catch (...) {
        state = savedState;
        contextRow = savedContext;
        throw;
    }
    state = savedState;
    contextRow = savedContext;
}

void TClientDataSet::Impl::becameCurrent() {
    if (state == dsBrowse)
        computeCalc(currentRowId());
}

void TClientDataSet::Impl::scrolled() {
    // Comes first so that observers and AfterScroll find the calculated fields ready.
    becameCurrent();
    notify(DataEvent::Scrolled);
    if (q.AfterScroll)
        q.AfterScroll(q);
}

std::vector<TField*> TClientDataSet::Impl::keyFields(const QString& names) const {
    std::vector<TField*> out;
    // The sequence of names is kept, as it sets their priority in a sort; "A; B;;" gives A and B.
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString n = part.trimmed();
        if (n.isEmpty())
            continue;
        TField* f = fields.FindField(n);
        if (!f)
            fail(Format("Campo '%s' no encontrado", {n}));
        out.push_back(f);
    }
    return out;
}

// Despite a name that suggests a yes or no, returns negative, zero or positive; the first field
// that differs decides.
int TClientDataSet::Impl::lessByIndex(int a, int b) const {
    for (int slot : indexSlots) {
        const int c = data[static_cast<size_t>(slot)].compare(a, b);
        if (c != 0)
            return c;
    }
    return 0;
}

void TClientDataSet::Impl::sortOrder() {
    indexSlots.clear();
    for (TField* f : keyFields(indexFieldNames)) {
        if (f->Calculated())
            fail(Format("El índice no puede usar el campo calculado '%s'", {f->FieldName()}));
        indexSlots.push_back(f->slot_);
    }
    // With no index fields the order is left as it stands, and rows equal in all of them keep
    // their previous sequence.
    if (!indexSlots.empty())
        std::stable_sort(order.begin(), order.end(),
                         [this](int a, int b) { return lessByIndex(a, b) < 0; });
}

void TClientDataSet::Impl::activate() {
    indexes.clear();
    // Sorting precedes the filter because visible is filled in the sequence of order. Sorting or
    // binding may throw, which happens before the dataset is marked active.
    sortOrder();
    bindFilter();
    // Set before becameCurrent(), which would get -1 from currentRowId() and compute nothing while
    // inactive.
    active = true;
    state = dsBrowse;
    refreshVisible();
    const bool empty = view().empty();
    cur = empty ? -1 : 0;
    bof = true;
    eof = empty;
    try {
        becameCurrent();
    } catch (...) {
        // The first record could not be made (its calculated fields failed): not open.
        active = false;
        state = dsInactive;
        cur = -1;
        eof = bof = true;
        useVisible = false;
        visible.clear();
        // A local dataset keeps its rows after a failed opening; any other drops them.
        if (!local)
            resetStores();
        throw;
    }
    // Outside the try block: an exception from an observer or handler leaves the dataset open.
    // AfterScroll is called directly, as the first row is already computed.
    notify(DataEvent::Opened);
    if (q.AfterOpen)
        q.AfterOpen(q);
    if (!empty && q.AfterScroll)
        q.AfterScroll(q);
}

} // namespace nm
