#pragma once
// The data sheet of an XLSX export: beside the picture of the pages, one row per printing of the
// bands a description names, with the values of its printed objects as typed cells (numbers as
// numbers, dates as dates) under a header row, with an autofilter and the header kept in view, so
// that a reader can filter and sum. The exporter knows no report: the description names the
// bands and objects, and the report's owner hands it over.

#include "platform/report/PreparedReport.h"
#include "platform/report/XlsxValues.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace nm {

struct XlsxDataColumn {
    QString header;
    double width = 12; // characters
    // An object whose latest printed value fills this column in every row that follows (the keys
    // of a group printed in its header); empty: the rows' own objects fill it.
    QString carried;
};

// Each printing of `band` makes a row: `objects` gives, per column, the object whose value fills
// it (empty: blank, or the carried value).
struct XlsxDataRows {
    QString band;
    QString label; // written in the description's label column
    QStringList objects;
};

struct XlsxDataSheet {
    QString name; // empty: no data sheet
    std::vector<XlsxDataColumn> columns;
    int labelColumn = -1; // the column that tells which kind of row it is
    std::vector<XlsxDataRows> rows;
    // Rows a sheet holds, its header included (the spreadsheet's limit); the rows after them go
    // to "<name> (2)" and so on, each with the header.
    int64_t rowsPerSheet = 1048576;
    bool isEmpty() const { return name.isEmpty() || rows.empty(); }
};

// Picks the data rows out of pages as they arrive, in the order printed.
class XlsxDataRowPicker {
public:
    explicit XlsxDataRowPicker(const XlsxDataSheet& description);
    // The rows `page` prints, each with one value per column (an empty text: a blank cell).
    std::vector<std::vector<xlsx::CellValue>> rows(const PreparedReport& report,
                                                   const PreparedPage& page);

private:
    const XlsxDataSheet& d_;
    QHash<QString, int> carried_;                // object -> column
    QHash<QString, int> bands_;                  // band -> index into d_.rows
    std::vector<QHash<QString, int>> objects_;   // per row kind: object -> column
    std::vector<xlsx::CellValue> carriedValues_; // per column
};

} // namespace nm
