/*
 * Keeps a table of records in memory, filled from a server or created locally, and gives it a
 * cursor, a filter and observers. Open() sends the statement and its parameters, stores the
 * arriving rows by column, lists them in `order` and hands over to activate(). Values are
 * addressed in two steps: the cursor and the views count positions in view(), whose entries are
 * row numbers in the stores, and a field's slot_ picks the column. While a record is edited or
 * inserted, its values are read from and written to buffers instead.
 */
#include "platform/db/TClientDataSet.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/db/DataSetImpl.h"
#include "platform/db/ParamMarkers.h"
#include "platform/db/RecordBuffer.h"

#include <algorithm>
#include <cstring>

namespace nm {

// ---------------------------------------------------------------- identity and statement

TClientDataSet::TClientDataSet(const QString& name) : d_(std::make_unique<Impl>(*this)) {
    d_->name = name;
    // Edits made through SQL() arrive here. SetCommandText() raises `syncing` while it replaces
    // the list, since it does the same steps itself and they would otherwise run twice.
    d_->sql.setOnChange([this] {
        if (d_->syncing)
            return;
        d_->commandText = d_->sql.text();
        if (!d_->params.Declared())
            d_->params.CreateFromNames(ParamNamesOf(d_->commandText));
        d_->statementChanged();
    });
}

TClientDataSet::~TClientDataSet() {
    // Observers are told while the dataset is still whole. The change handler holds `this`, so it
    // is taken off before the members are destroyed.
    d_->notify(DataEvent::Destroyed);
    d_->sql.setOnChange({});
}

const QString& TClientDataSet::Name() const {
    return d_->name;
}
void TClientDataSet::SetName(const QString& name) {
    d_->name = name;
}
const QString& TClientDataSet::ProviderName() const {
    return d_->provider;
}
void TClientDataSet::SetProviderName(const QString& name) {
    d_->provider = name;
}
nm::RemoteServer* TClientDataSet::RemoteServer() const {
    return d_->remote;
}
void TClientDataSet::SetRemoteServer(nm::RemoteServer* server) {
    d_->remote = server;
}

TStringList& TClientDataSet::SQL() {
    return d_->sql;
}
const TStringList& TClientDataSet::SQL() const {
    return d_->sql;
}
const QString& TClientDataSet::CommandText() const {
    return d_->commandText;
}

void TClientDataSet::SetCommandText(const QString& text) {
    d_->syncing = true;
    d_->sql.setText(text);
    d_->syncing = false;
    d_->commandText = text;
    if (!d_->params.Declared())
        d_->params.CreateFromNames(ParamNamesOf(text));
    d_->statementChanged();
}

// Columns taken from the server belong to the statement that returned them: another statement
// has no fields until it opens. Declared fields are the dataset's own and stay.
void TClientDataSet::Impl::statementChanged() {
    if (declaredFields || local || fields.Count() == 0)
        return;
    if (active) {
        staleColumns = true;
        return;
    }
    dropServerColumns();
    notify(DataEvent::DataSetChanged);
}

void TClientDataSet::Impl::dropServerColumns() {
    staleColumns = false;
    fields.clear();
    data.clear();
    calc.clear();
}

TParams& TClientDataSet::Params() {
    return d_->params;
}
const TParams& TClientDataSet::Params() const {
    return d_->params;
}
TParam& TClientDataSet::ParamByName(const QString& name) const {
    return d_->params.ParamByName(name);
}

// ---------------------------------------------------------------- fields

namespace {

// The result serves as the next free slot of that kind. Data and calculated fields are numbered
// apart: adding data A, calculated B and data C gives slots 0, 0 and 1.
int countKind(const TFields& fields, FieldKind kind) {
    int n = 0;
    for (int i = 0; i < fields.Count(); ++i)
        if (fields[i].Kind() == kind)
            ++n;
    return n;
}

} // namespace

TField& TClientDataSet::AddField(const QString& name, FieldType dataType, int size) {
    if (d_->active)
        d_->fail(QStringLiteral("No se pueden declarar campos con el conjunto de datos abierto"));
    if (!d_->declaredFields)
        d_->fields.clear(); // columns taken from an earlier packet give way to declared fields
    auto f = std::make_unique<TField>(*this, name, dataType, size, FieldKind::Data);
    f->slot_ = countKind(d_->fields, FieldKind::Data);
    TField& added = d_->fields.add(std::move(f));
    d_->declaredFields = true;
    // A new structure: rows kept from an earlier local dataset no longer fit it.
    d_->local = false;
    // No new columns are made here: CreateDataSet() or the column step of Open() builds them from
    // the finished field list.
    d_->resetStores();
    d_->data.clear();
    d_->calc.clear();
    return added;
}

TField& TClientDataSet::AddCalcField(const QString& name, FieldType dataType, int size) {
    if (d_->active)
        d_->fail(QStringLiteral("No se pueden declarar campos con el conjunto de datos abierto"));
    if (!d_->declaredFields)
        d_->fields.clear();
    auto f = std::make_unique<TField>(*this, name, dataType, size, FieldKind::Calculated);
    f->slot_ = countKind(d_->fields, FieldKind::Calculated);
    TField& added = d_->fields.add(std::move(f));
    d_->declaredFields = true;
    return added;
}

TFields& TClientDataSet::Fields() const {
    return d_->fields;
}
int TClientDataSet::FieldCount() const {
    return d_->fields.Count();
}
TField& TClientDataSet::FieldByName(const QString& name) const {
    return d_->fields.FieldByName(name);
}
TField* TClientDataSet::FindField(const QString& name) const {
    return d_->fields.FindField(name);
}
TFieldDefs& TClientDataSet::FieldDefs() {
    return d_->fieldDefs;
}

// Looks for the value in a fixed order: the row in contextRow, then the buffers while editing or
// inserting, then the stored row under the cursor. contextRow comes first so that another row can
// be read in the middle of an edit. With contextRow set, a calculated value is taken as stored,
// without a look at calcDone, so code that sets it to show a row must have that row computed
// first.
Variant TClientDataSet::fieldValue(const TField& field) const {
    const Impl& d = *d_;
    const auto slot = static_cast<size_t>(field.slot_);
    if (!d.active)
        return Variant::null();
    if (field.Calculated()) {
        if (d.contextRow >= 0)
            return d.calc[slot].get(d.contextRow);
        if (d.state == dsInsert || d.state == dsEdit)
            return d.calcBuffer[slot];
        const int row = d.currentRowId();
        if (row < 0)
            return Variant::null();
        if (!d.calcDone[static_cast<size_t>(row)])
            d_->computeCalc(row);
        return d.calc[slot].get(row);
    }
    if (d.contextRow >= 0)
        return d.data[slot].get(d.contextRow);
    if (d.state == dsInsert || d.state == dsEdit)
        return d.buffer[slot];
    const int row = d.currentRowId();
    return row < 0 ? Variant::null() : d.data[slot].get(row);
}

// While calculating, only calculated fields can be written; they go straight to the store, with no
// event. While editing or inserting, both kinds go to the buffers and observers are told. The
// value is normalised first, so when that raises the old value stays.
void TClientDataSet::setFieldValue(TField& field, const Variant& value) {
    Impl& d = *d_;
    const auto slot = static_cast<size_t>(field.slot_);
    if (field.Calculated() && d.state == dsCalcFields && d.contextRow >= 0) {
        d.calc[slot].set(d.contextRow, NormaliseForField(value, field.DataType(), field.Size(),
                                                         field.FieldName()));
        return;
    }
    if (d.active && (d.state == dsInsert || d.state == dsEdit)) {
        Variant v = NormaliseForField(value, field.DataType(), field.Size(), field.FieldName());
        (field.Calculated() ? d.calcBuffer[slot] : d.buffer[slot]) = std::move(v);
        d.notify(DataEvent::RecordChanged, &field);
        return;
    }
    d.fail(QStringLiteral("El conjunto de datos no está en modo de edición o inserción"));
}

// ---------------------------------------------------------------- opening

namespace {

// Hands the server's columns and rows to the code that stores them.
struct StoreSink : RecordSink {
    std::function<void(const std::vector<ColumnDesc>&)> onColumns;
    std::function<void(const std::vector<Variant>&)> onRow;
    std::function<bool(const RecordBuffer&)> onRows;
    void columns(const std::vector<ColumnDesc>& columns) override { onColumns(columns); }
    void row(const std::vector<Variant>& values) override { onRow(values); }
    bool rows(const RecordBuffer& buffer) override { return onRows(buffer); }
};

} // namespace

TClientDataSet::OpenRequest TClientDataSet::RequestForOpen() const {
    const Impl& d = *d_;
    OpenRequest r{d.provider, d.sql.text(), {}, {}};
    for (int i = 0; i < d.params.Count(); ++i) {
        const TParam& p = d.params[i];
        r.params.push_back({p.Name(), p.BoundType(), p.Value()});
    }
    if (d.declaredFields)
        for (int i = 0; i < d.fields.Count(); ++i)
            if (!d.fields[i].Calculated())
                r.wanted.push_back(
                    {d.fields[i].FieldName(), d.fields[i].DataType(), d.fields[i].Size()});
    return r;
}

// Runs in three stages: the sink's column handler settles the fields and stores, its row handlers
// append the data, and after the stream ends the row list is built and activate() takes over.
// `active` stays false while rows arrive, so a failed stream leaves the dataset closed and Open()
// can be tried again.
void TClientDataSet::Open() {
    Impl& d = *d_;
    if (d.active)
        return;
    // Rows of a local dataset outlive Close(), so reopening needs no server.
    if (d.local) {
        d.activate();
        return;
    }
    if (!d.remote || d.provider.isEmpty())
        d.fail(QStringLiteral("Falta el proveedor de datos o el paquete de datos"));

    const OpenRequest request = RequestForOpen();

    // The rows go straight into the column stores as the server reads them.
    std::vector<int> source;           // packet column feeding each data slot
    std::vector<const TField*> bySlot; // the data field of each slot
    int rowCount = 0;
    bool stores = false;
    StoreSink sink;
    sink.onColumns = [&](const std::vector<ColumnDesc>& columns) {
        // Which packet column feeds each data field.
        if (d.declaredFields) {
            // Declared fields are matched by name, in any case and any order. Fields NAME and ID
            // against a packet of ID, NAME, CITY give source {1, 0}, and CITY is not stored.
            for (int i = 0; i < d.fields.Count(); ++i) {
                const TField& f = d.fields[i];
                if (f.Calculated())
                    continue;
                int found = -1;
                for (size_t c = 0; c < columns.size(); ++c)
                    if (columns[c].name.compare(f.FieldName(), Qt::CaseInsensitive) == 0) {
                        found = static_cast<int>(c);
                        break;
                    }
                if (found < 0)
                    d.fail(Format("Campo '%s' no encontrado", {f.FieldName()}));
                source.push_back(found);
            }
        } else {
            // Fields follow the packet; a field object of the same name is kept, so that
            // handlers and pointers taken earlier stay good.
            std::vector<std::unique_ptr<TField>> old;
            // The list is emptied first and then rebuilt in packet order. Fields left in `old`,
            // which the packet no longer has, are destroyed at the end of this block, so pointers
            // to them go bad then.
            while (d.fields.Count() > 0)
                old.push_back(d.fields.take(0));
            for (size_t c = 0; c < columns.size(); ++c) {
                const ColumnDesc& col = columns[c];
                std::unique_ptr<TField> f;
                for (auto& o : old)
                    if (o && o->FieldName().compare(col.name, Qt::CaseInsensitive) == 0) {
                        f = std::move(o);
                        break;
                    }
                if (!f)
                    f = std::make_unique<TField>(*this, col.name, col.type, col.size,
                                                 FieldKind::Data);
                f->name_ = col.name;
                f->dataType_ = col.type;
                f->size_ = col.size;
                f->slot_ = static_cast<int>(c);
                if (d.fields.FindField(col.name))
                    d.fail(Format("Nombre de campo duplicado: '%s'", {col.name}));
                d.fields.add(std::move(f));
                source.push_back(static_cast<int>(c));
            }
        }
        d.data.clear();
        d.calc.clear();
        for (int i = 0; i < d.fields.Count(); ++i) {
            const TField& f = d.fields[i];
            (f.Calculated() ? d.calc : d.data).emplace_back(f.DataType());
        }
        bySlot.assign(d.data.size(), nullptr);
        for (int i = 0; i < d.fields.Count(); ++i)
            if (!d.fields[i].Calculated())
                bySlot[static_cast<size_t>(d.fields[i].slot_)] = &d.fields[i];
        // Set last: it tells the error path that there are stores to reset, and onRows that
        // `source` and bySlot are ready.
        stores = true;
    };
    sink.onRow = [&](const std::vector<Variant>& row) {
        static const Variant missing;
        // For each slot, source[slot] says where the value lies in the packet. A row shorter than
        // the column list gets an empty Variant for what is missing.
        for (size_t slot = 0; slot < d.data.size(); ++slot) {
            const TField& f = *bySlot[slot];
            const auto src = static_cast<size_t>(source[slot]);
            try {
                d.data[slot].appendConverted(src < row.size() ? row[src] : missing, f.Size(),
                                             f.FieldName());
            } catch (const Exception& e) {
                // rowCount counts finished rows, so a bad value in the first row is reported as
                // row 1. The columns may now differ in length, which the outer catch settles by
                // resetting the stores.
                d.fail(Format("valor no válido para el campo '%s' en la fila %d: %s",
                              {f.FieldName(), rowCount + 1, e.message()}));
            }
        }
        ++rowCount;
    };
    // A buffer of the statement's own columns (the fields follow them) is taken column by column.
    sink.onRows = [&](const RecordBuffer& buffer) {
        if (d.declaredFields || !stores)
            return false;
        // Every column is checked before the first one is appended. A refusal after that would
        // leave rows behind, and RecordBuffer::replay() would then send them again through onRow.
        for (size_t slot = 0; slot < d.data.size(); ++slot) {
            const auto src = static_cast<size_t>(source[slot]);
            if (src >= buffer.columnList().size() ||
                buffer.column(src).type() != d.data[slot].type() ||
                buffer.columnList()[src].size != bySlot[slot]->Size())
                return false;
        }
        for (size_t slot = 0; slot < d.data.size(); ++slot)
            d.data[slot].appendColumn(buffer.column(static_cast<size_t>(source[slot])));
        rowCount += buffer.rowCount();
        return true;
    };
    try {
        d.remote->appServer().streamRecords(request.provider, request.statement, request.params,
                                            request.wanted, sink);
    } catch (...) {
        if (stores)
            d.resetStores();
        throw;
    }
    // Calculated columns get one null per row so that row numbers fit them as well; calcDone at 0
    // has the values computed when they are first read.
    for (Column& c : d.calc) {
        c.reserve(rowCount);
        for (int r = 0; r < rowCount; ++r)
            c.append(Variant::null());
    }
    for (Column& c : d.data)
        c.seal();
    d.calcDone.assign(static_cast<size_t>(rowCount), 0);
    d.rowsStored = rowCount;
    d.order.resize(static_cast<size_t>(rowCount));
    for (int r = 0; r < rowCount; ++r)
        d.order[static_cast<size_t>(r)] = r;
    try {
        d.activate();
    } catch (...) {
        // If activate() raises with the dataset already active, it stays open with its rows;
        // otherwise the rows are dropped.
        if (!d.active)
            d.resetStores();
        throw;
    }
}

// A pending edit is thrown away, not posted. The filter, the parameters and the observers stay for
// the next opening, and so do the rows of a local dataset. The event and AfterClose come last,
// when the state is already that of a closed dataset.
void TClientDataSet::Close() {
    Impl& d = *d_;
    if (!d.active)
        return;
    d.buffer.clear();
    d.calcBuffer.clear();
    d.active = false;
    d.state = dsInactive;
    d.cur = -1;
    d.eof = d.bof = true;
    d.useVisible = false;
    d.visible.clear();
    d.indexes.clear();
    if (!d.local)
        d.resetStores();
    if (d.staleColumns)
        d.dropServerColumns();
    d.notify(DataEvent::Closed);
    if (AfterClose)
        AfterClose(*this);
}

bool TClientDataSet::Active() const {
    return d_->active;
}
void TClientDataSet::SetActive(bool active) {
    active ? Open() : Close();
}
TDataSetState TClientDataSet::State() const {
    return d_->state;
}
bool TClientDataSet::IsLocal() const {
    return d_->local;
}

// Closes first, so a missing definition raises with the dataset already closed. Field definitions
// are used only when no fields were declared. Setting `local` makes Close() keep the rows and
// Open() skip the server.
void TClientDataSet::CreateDataSet() {
    Impl& d = *d_;
    Close();
    if (!d.declaredFields) {
        if (d.fieldDefs.Count() == 0)
            d.fail(QStringLiteral("No hay definiciones de campos para crear el conjunto de datos"));
        d.fields.clear();
        for (int i = 0; i < d.fieldDefs.Count(); ++i) {
            const TFieldDef& def = d.fieldDefs[i];
            auto f =
                std::make_unique<TField>(*this, def.name, def.dataType, def.size, FieldKind::Data);
            f->slot_ = i;
            f->required_ = def.required;
            d.fields.add(std::move(f));
        }
    }
    d.data.clear();
    d.calc.clear();
    for (int i = 0; i < d.fields.Count(); ++i) {
        const TField& f = d.fields[i];
        (f.Calculated() ? d.calc : d.data).emplace_back(f.DataType());
    }
    d.resetStores();
    d.local = true;
    d.activate();
}

// ---------------------------------------------------------------- navigation

void TClientDataSet::First() {
    Impl& d = *d_;
    d.requireBrowse();
    const bool empty = d.view().empty();
    d.cur = empty ? -1 : 0;
    d.bof = true;
    d.eof = empty;
    d.scrolled();
}

// Eof is reached only by a step beyond the last record, which stays current. With three records
// from First(), two calls reach position 2 and the third sets eof, so a loop until Eof() meets the
// last record too.
void TClientDataSet::Next() {
    Impl& d = *d_;
    d.requireBrowse();
    if (!d.eof) {
        if (d.cur + 1 < static_cast<int>(d.view().size())) {
            ++d.cur;
            d.bof = false;
        } else {
            d.eof = true;
        }
    }
    d.scrolled();
}

void TClientDataSet::Prior() {
    Impl& d = *d_;
    d.requireBrowse();
    if (!d.bof) {
        if (d.cur > 0) {
            --d.cur;
            d.eof = false;
        } else {
            d.bof = true;
        }
    }
    d.scrolled();
}

void TClientDataSet::Last() {
    Impl& d = *d_;
    d.requireBrowse();
    const int n = static_cast<int>(d.view().size());
    d.cur = n - 1;
    d.eof = true;
    d.bof = n == 0;
    d.scrolled();
}

bool TClientDataSet::Eof() const {
    return !d_->active || d_->eof;
}
bool TClientDataSet::Bof() const {
    return !d_->active || d_->bof;
}
int TClientDataSet::RecordCount() const {
    return d_->active ? static_cast<int>(d_->view().size()) : 0;
}
bool TClientDataSet::IsEmpty() const {
    return RecordCount() == 0;
}
int TClientDataSet::RecNo() const {
    return d_->active && d_->cur >= 0 && d_->state != dsInsert ? d_->cur + 1 : 0;
}

void TClientDataSet::SetRecNo(int recNo) {
    Impl& d = *d_;
    d.requireBrowse();
    const int n = static_cast<int>(d.view().size());
    if (n == 0)
        return;
    // Numbers out of range go to the nearest end: with five records, 9 gives position 4 and 0
    // gives position 0. The return above is needed because clamp() is undefined when its lower
    // bound exceeds the upper one.
    d.cur = std::clamp(recNo, 1, n) - 1;
    d.bof = d.eof = false;
    d.scrolled();
}

// ---------------------------------------------------------------- filter

const QString& TClientDataSet::Filter() const {
    return d_->filterText;
}

void TClientDataSet::SetFilter(const QString& expression) {
    Impl& d = *d_;
    // Compiled before anything is touched, so a syntax error leaves the old filter in force. After
    // the swap `compiled` holds the old program, and if a field name cannot be bound the second
    // swap puts it back. On a closed dataset no binding is tried here, so a wrong name does not
    // show in this call.
    std::unique_ptr<FilterExpression> compiled = FilterExpression::compile(expression);
    std::swap(d.program, compiled);
    const QString previous = d.filterText;
    d.filterText = expression;
    if (d.active) {
        try {
            d.bindFilter();
        } catch (...) {
            std::swap(d.program, compiled);
            d.filterText = previous;
            throw;
        }
    }
    // With Filtered off only the program changes; the rows shown and the cursor stay.
    if (d.active && d.filtered) {
        d.refreshVisible();
        d.notify(DataEvent::DataSetChanged);
        First();
    }
}

bool TClientDataSet::Filtered() const {
    return d_->filtered;
}

void TClientDataSet::SetFiltered(bool filtered) {
    Impl& d = *d_;
    if (d.filtered == filtered)
        return;
    d.filtered = filtered;
    if (d.active) {
        d.refreshVisible();
        d.notify(DataEvent::DataSetChanged);
        First();
    }
}

// ---------------------------------------------------------------- observers and views

int TClientDataSet::addObserver(Observer observer) {
    const int id = d_->nextObserver++;
    d_->observers.emplace_back(id, std::move(observer));
    return id;
}

void TClientDataSet::removeObserver(int id) {
    auto& o = d_->observers;
    o.erase(std::remove_if(o.begin(), o.end(), [id](const auto& p) { return p.first == id; }),
            o.end());
}

int TClientDataSet::rowCount() const {
    return RecordCount();
}

int TClientDataSet::currentRow() const {
    return d_->active && d_->cur >= 0 && d_->cur < RecordCount() ? d_->cur : -1;
}

// SetRecNo() would clamp a wrong row to the nearest record, so such a row is ignored here instead.
// Views count from 0, RecNo from 1.
void TClientDataSet::moveToRow(int row) {
    if (row >= 0 && row < RecordCount())
        SetRecNo(row + 1);
}

Variant TClientDataSet::rowValue(int row, int field) const {
    Impl& d = *d_;
    if (!d.active || row < 0 || row >= RecordCount() || field < 0 || field >= d.fields.Count())
        return Variant::null();
    const TField& f = d.fields[field];
    // The record being edited is answered from the buffers, so views see values not yet posted.
    if ((d.state == dsEdit || d.state == dsInsert) && row == d.cur)
        return fieldValue(f);
    // Turns a position into a store row: with a view of {4, 2, 7}, position 1 is row 2.
    const int id = d.view()[static_cast<size_t>(row)];
    if (f.Calculated()) {
        if (!d.calcDone[static_cast<size_t>(id)])
            d.computeCalc(id);
        return d.calc[static_cast<size_t>(f.slot_)].get(id);
    }
    return d.data[static_cast<size_t>(f.slot_)].get(id);
}

QString TClientDataSet::rowDisplayText(int row, int field) const {
    Impl& d = *d_;
    if (!d.active || row < 0 || row >= RecordCount() || field < 0 || field >= d.fields.Count())
        return QString();
    TField& f = d.fields[field];
    if (!f.OnGetText)
        return TField::FormatValue(rowValue(row, field), f.DataType(), f.Currency());
    // contextRow is not set for this record, because it would make fields read the stored row and
    // pass over the edit buffers.
    if ((d.state == dsEdit || d.state == dsInsert) && row == d.cur)
        return f.DisplayText();
    const int id = d.view()[static_cast<size_t>(row)];
    // Must come before contextRow is set, as fieldValue() then takes calculated values unchecked.
    if (!d.calc.empty() && !d.calcDone[static_cast<size_t>(id)])
        d.computeCalc(id);
    // Put back on both ways out: left behind, it would make later field reads answer from this row
    // instead of the cursor's. The earlier value is saved because a handler may itself ask for
    // another row's text.
    const int saved = d.contextRow;
    d.contextRow = id;
    try {
        QString text = f.DisplayText();
        d.contextRow = saved;
        return text;
    } catch (...) {
        d.contextRow = saved;
        throw;
    }
}

} // namespace nm
