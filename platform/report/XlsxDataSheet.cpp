/*
 * Turns a page's printed objects into rows of typed cells. The constructor indexes the description
 * by name, and rows() then walks the objects, filling one row per run of a described band. Carried
 * values outlive each call, so pages must arrive in print order.
 */
#include "platform/report/XlsxDataSheet.h"

namespace nm {

// Keeps a reference, so the description must outlive the picker.
XlsxDataRowPicker::XlsxDataRowPicker(const XlsxDataSheet& description)
    : d_(description), carriedValues_(description.columns.size()) {
    for (size_t c = 0; c < d_.columns.size(); ++c)
        if (!d_.columns[c].carried.isEmpty())
            carried_.insert(d_.columns[c].carried, int(c));
    objects_.resize(d_.rows.size());
    for (size_t k = 0; k < d_.rows.size(); ++k) {
        // A band listed twice keeps its last index, since insert replaces.
        bands_.insert(d_.rows[k].band, int(k));
        const QStringList& objects = d_.rows[k].objects;
        for (qsizetype c = 0; c < objects.size() && c < qsizetype(d_.columns.size()); ++c)
            if (!objects[c].isEmpty())
                objects_[k].insert(objects[c], int(c));
    }
}

std::vector<std::vector<xlsx::CellValue>> XlsxDataRowPicker::rows(const PreparedReport& report,
                                                                  const PreparedPage& page) {
    std::vector<std::vector<xlsx::CellValue>> out;
    // A band's printing is the run of its objects on the page with one record number.
    int kind = -1, band = -1, record = 0;
    std::vector<xlsx::CellValue> current;
    auto close = [&] {
        if (kind < 0)
            return;
        // Filled at close, so a carried object printed anywhere in the run still counts; a numeric
        // zero is not blank and stays.
        for (size_t c = 0; c < current.size(); ++c)
            if (!current[c].number && current[c].text.isEmpty())
                current[c] = carriedValues_[c];
        if (d_.labelColumn >= 0 && d_.labelColumn < int(current.size()))
            current[size_t(d_.labelColumn)] = xlsx::CellValue{false, 0, {}, d_.rows[kind].label};
        out.push_back(std::move(current));
        current.clear();
        kind = -1;
    };
    for (const PrintedObject& o : page.objects) {
        // Records 1, 1, 2 of one band give two rows.
        if (o.band != band || o.record != record) {
            close();
            band = o.band;
            record = o.record;
            kind = bands_.value(report.str(o.band), -1);
            if (kind >= 0)
                current.assign(d_.columns.size(), xlsx::CellValue{});
        }
        if (o.kind != PrintedObject::Memo)
            continue;
        const QString& name = report.str(o.name);
        // Runs even when the band makes no row (kind is -1), as with a group header.
        if (const int c = carried_.value(name, -1); c >= 0)
            carriedValues_[size_t(c)] = xlsx::cellValue(o, report);
        if (kind >= 0)
            if (const int c = objects_[size_t(kind)].value(name, -1); c >= 0)
                current[size_t(c)] = xlsx::cellValue(o, report);
    }
    // No later object ends the page's last run.
    close();
    return out;
}

} // namespace nm
