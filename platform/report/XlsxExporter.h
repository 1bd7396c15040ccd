#pragma once
// XLSX export through libxlsxwriter: each page becomes a block of rows in a cell grid derived from
// the printed objects' positions; numbers stay numbers with their display formats, page headers
// and footers stay in every block, and a page break follows each block.

#include "platform/report/ExportProgress.h"
#include "platform/report/PreparedReport.h"

#include <QString>

namespace nm {

class XlsxExporter {
public:
    // Raises nm::Exception when the file cannot be written; no file is left behind then.
    static void exportTo(const PreparedReport& report, const QString& path,
                         const ExportProgress& progress = {});
};

} // namespace nm
