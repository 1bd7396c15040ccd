#pragma once
// The legal cross-check's findings as pages: a small list report appended after the settlement's
// last page, with an index entry of its own.

#include "data/Auditoria.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportEngine.h"

#include <memory>
#include <vector>

namespace nm {

class CursorDataSet;
class TClientDataSet;
class TDtmNmDulmo;

class ApendiceAuditoria {
public:
    static const QString kPlantilla; // ":/nmdulmo/liquidacion/auditoria.xml"

    explicit ApendiceAuditoria(TDtmNmDulmo& datos);
    ~ApendiceAuditoria();
    ApendiceAuditoria(const ApendiceAuditoria&) = delete;
    ApendiceAuditoria& operator=(const ApendiceAuditoria&) = delete;

    PreparedReport preparar(const ResultadoAuditoria& resultado);

private:
    std::unique_ptr<TClientDataSet> filas_;
    std::unique_ptr<CursorDataSet> cursorFilas_, cursorEmpresa_;
    ReportEngine engine_;
    int cifras_ = 0;
};

// Appends the pages of `origen` after those of `destino`: strings, fonts and pictures are taken
// into the destination's tables, page indexes of the outline moved along.
void agregarPaginas(PreparedReport& destino, const PreparedReport& origen);
// One page of `origen` with its indexes translated into `destino`'s tables.
PreparedPage trasladarPagina(PreparedReport& destino, const PreparedReport& origen,
                             const PreparedPage& pagina);

} // namespace nm
