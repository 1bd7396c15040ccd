#pragma once
// How the backends hand a statement's rows over: the columns in the requesting dataset's types
// (worked out once per prepared statement and set of wanted fields), then each row converted.

#include "platform/db/AppServer.h"
#include "server/ValueMapping.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

namespace nm {

struct ColumnType {
    FieldType type = ftUnknown;
    int size = 0;
};

// The columns a statement returns for one set of wanted fields, before the columns typed by
// their values are.
struct ColumnShape {
    bool known = false;
    std::vector<ColumnDesc> wanted;
    std::vector<ColumnDesc> columns;
};

bool sameColumns(const std::vector<ColumnDesc>& a, const std::vector<ColumnDesc>& b);

// The columns of a statement for `wanted`, kept in `shape`: the wanted type of a column, else
// (SQLite) the schema's declared type from `declared`, else the one `described` gives with the
// names.
template <typename Described>
const std::vector<ColumnDesc>& columnsOf(ColumnShape& shape, const std::vector<ColumnDesc>& wanted,
                                         const QHash<QString, ColumnType>* declared,
                                         Described&& described) {
    // A prepared statement's columns do not change: they are worked out once for each set of
    // wanted fields.
    if (shape.known && sameColumns(shape.wanted, wanted))
        return shape.columns;
    std::vector<ColumnDesc> columns = described();
    for (ColumnDesc& col : columns) {
        const ColumnDesc* want = nullptr;
        for (const ColumnDesc& w : wanted) {
            if (w.name.compare(col.name, Qt::CaseInsensitive) == 0) {
                want = &w;
                break;
            }
        }
        if (want) {
            col.type = want->type;
            col.size = want->size;
        } else if (declared) {
            const auto found = declared->constFind(col.name.toLower());
            col.type = found != declared->constEnd() ? found->type : ftUnknown;
            col.size = found != declared->constEnd() ? found->size : 0;
        }
    }
    shape.wanted = wanted;
    shape.columns = std::move(columns);
    shape.known = true;
    return shape.columns;
}

// Hands the rows of an executed statement to `sink`. Columns with no known type (expressions on
// SQLite) take the kind of their first value: rows are held back only until each of them has
// shown one. `cursor.next()` moves to the next row (false at the end; it raises a read error),
// `cursor.value(i)` gives a column of the current row.
template <typename Cursor>
void deliverRows(std::vector<ColumnDesc> columns, Cursor& cursor, RecordSink& sink) {
    const int count = static_cast<int>(columns.size());
    std::vector<int> untyped;
    for (int i = 0; i < count; ++i)
        if (columns[i].type == ftUnknown)
            untyped.push_back(i);
    std::vector<std::vector<QVariant>> held;
    std::vector<Variant> out(static_cast<size_t>(count));
    bool started = false;
    auto convert = [&](auto&& valueAt) {
        for (int i = 0; i < count; ++i) {
            const ColumnDesc& col = columns[i];
            out[static_cast<size_t>(i)] = fromColumnValue(col.name, col.type, col.size, valueAt(i));
        }
        sink.row(out);
    };
    auto start = [&] {
        for (int i : untyped)
            columns[i].type = ftString;
        untyped.clear();
        sink.columns(columns);
        started = true;
        for (const auto& row : held)
            convert([&row](int i) -> const QVariant& { return row[static_cast<size_t>(i)]; });
        held.clear();
    };
    if (untyped.empty())
        start();
    while (cursor.next()) {
        if (started) {
            convert([&cursor](int i) { return cursor.value(i); });
            continue;
        }
        std::vector<QVariant> row(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            row[static_cast<size_t>(i)] = cursor.value(i);
        for (auto it = untyped.begin(); it != untyped.end();) {
            const QVariant& v = row[static_cast<size_t>(*it)];
            if (v.isNull()) {
                ++it;
                continue;
            }
            columns[*it].type = fieldTypeOf(static_cast<QMetaType::Type>(v.typeId()));
            it = untyped.erase(it);
        }
        held.push_back(std::move(row));
        if (untyped.empty())
            start();
    }
    if (!started)
        start();
}

// A sink that keeps the whole result as a packet.
struct PacketSink : RecordSink {
    DataPacket packet;
    void columns(const std::vector<ColumnDesc>& columns) override { packet.columns = columns; }
    void row(const std::vector<Variant>& values) override { packet.rows.push_back(values); }
};

} // namespace nm
