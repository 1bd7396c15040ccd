#pragma once
// The client dataset: rows fetched from the application server (or built locally), typed fields,
// statement parameters, local filter, navigation, Locate, local editing with an index order, and
// events. Rows are stored by column; no object exists per row.

#include "platform/core/TStringList.h"
#include "platform/core/Variant.h"
#include "platform/db/AppServer.h"
#include "platform/db/DataSetTypes.h"
#include "platform/db/FieldType.h"
#include "platform/db/TField.h"
#include "platform/db/TFieldDefs.h"
#include "platform/db/TFields.h"
#include "platform/db/TParams.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace nm {

class TClientDataSet {
public:
    explicit TClientDataSet(const QString& name = QString());
    virtual ~TClientDataSet();
    TClientDataSet(const TClientDataSet&) = delete;
    TClientDataSet& operator=(const TClientDataSet&) = delete;

    // --- identity and connection
    const QString& Name() const; // the component name, used in messages
    void SetName(const QString& name);
    const QString& ProviderName() const;
    void SetProviderName(const QString& name);
    nm::RemoteServer* RemoteServer() const;
    void SetRemoteServer(nm::RemoteServer* server); // not owned

    // --- statement and parameters
    // SQL and CommandText hold the same statement: changing either changes the other. When the
    // dataset declares no parameters, every change recreates them from the ':NAME' markers.
    TStringList& SQL();
    const TStringList& SQL() const;
    const QString& CommandText() const;
    void SetCommandText(const QString& text);
    TParams& Params();
    const TParams& Params() const;
    TParam& ParamByName(const QString& name) const; // EDatabaseError when absent

    // --- fields
    // Declared fields (only these are visible once any is declared); the dataset must be
    // closed. Without declared fields, opening takes the columns the server returns.
    TField& AddField(const QString& name, FieldType dataType, int size = 0);
    TField& AddCalcField(const QString& name, FieldType dataType, int size = 0);
    TFields& Fields() const;
    int FieldCount() const;
    TField& FieldByName(const QString& name) const; // EDatabaseError "Campo '<x>' no encontrado"
    TField* FindField(const QString& name) const;   // nullptr when absent
    TFieldDefs& FieldDefs();

    // --- opening
    // Open: a remote dataset sends its SQL text, its parameters and its declared fields to
    // RemoteServer()->appServer().getRecords(ProviderName(), ...); a local dataset reopens with the
    // records it had when closed. Fires AfterOpen, then AfterScroll when there are rows.
    void Open();
    // What Open() would send to the application server now, without sending it: for answering
    // a remote dataset's requests ahead, many at a time. Nothing is checked.
    struct OpenRequest {
        QString provider, statement;
        std::vector<BoundParam> params;
        std::vector<ColumnDesc> wanted;
    };
    OpenRequest RequestForOpen() const;
    void Close(); // a remote dataset drops its rows; a local one keeps them for the next Open
    bool Active() const;
    void SetActive(bool active);
    TDataSetState State() const;
    // Makes a local dataset (no provider) from the declared fields, or else from FieldDefs(),
    // open and empty.
    void CreateDataSet();
    bool IsLocal() const;

    // --- navigation (over the rows that pass the filter, in index order)
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const; // 0 when closed
    bool IsEmpty() const;
    int RecNo() const; // 1-based; 0 when there is no current record
    void SetRecNo(int recNo);
    // Keys "a;b;c" with one value each (a single value, or an Array variant / a list for several
    // keys). Moves to the first passing row that matches; false (cursor unchanged) when none.
    bool Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options = 0);
    bool Locate(const QString& keyFields, const std::vector<Variant>& keyValues,
                TLocateOptions options = 0);

    // --- local filter
    // The expression is compiled when set: EDatabaseError naming it when it is not valid. Field
    // names are checked when set on an open dataset, else when it opens (EDatabaseError naming
    // the field). Changing the filter or Filtered on an open dataset moves to the first
    // passing row.
    const QString& Filter() const;
    void SetFilter(const QString& expression);
    bool Filtered() const;
    void SetFiltered(bool filtered);

    // --- editing (local datasets, and the local copy of remote rows; nothing goes back)
    // Fields "A;B": rows kept in ascending order of those fields, equal keys in insertion order.
    const QString& IndexFieldNames() const;
    void SetIndexFieldNames(const QString& names);
    void Append(); // a blank record at the end: AfterScroll fires with it
    void Insert(); // a blank record at the current position
    void Edit();
    void Post(); // an appended or inserted record becomes current: AfterScroll fires again
    void Cancel();
    void Delete();
    void EmptyDataSet();
    // Room for `count` more records, taken at once, before appending them in bulk; then, once
    // the bulk is in, the room nobody used and the lookups only appending needs are given back.
    // Neither changes the records or the cursor.
    void ReserveRecords(int count);
    void CompactRecords();

    // --- events
    std::function<void(TClientDataSet&)> AfterOpen;
    std::function<void(TClientDataSet&)> AfterClose;
    std::function<void(TClientDataSet&)> AfterScroll;
    std::function<void(TClientDataSet&)> AfterPost;
    // Sets the calculated fields of the row being calculated, whenever a row becomes current
    // and when a view asks for a row not calculated yet. Reads go to that row.
    std::function<void(TClientDataSet&)> OnCalcFields;

    // --- observers (data sources, grid models)
    using Observer = std::function<void(DataEvent, TField*)>;
    int addObserver(Observer observer); // returns an id for removeObserver
    void removeObserver(int id);

    // --- read-only row access for views; rows are the passing rows, 0-based, in index order
    int rowCount() const;
    int currentRow() const;                     // -1 when there is no current record
    void moveToRow(int row);                    // moves the cursor (AfterScroll fires)
    Variant rowValue(int row, int field) const; // Null for a row out of range
    QString rowDisplayText(int row, int field) const;

private:
    friend class TField;
    Variant fieldValue(const TField& field) const;
    void setFieldValue(TField& field, const Variant& value);

    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace nm
