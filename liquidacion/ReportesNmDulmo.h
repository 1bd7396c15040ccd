#pragma once
// The module's two reports on a data module: frxReport3 (the settlement, over the working set)
// and frxRptError (the error list). Each prepare call runs the template anew against the
// datasets as they stand, with the data module's value callbacks and the templates' script steps.

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportEngine.h"

#include <QString>
#include <memory>
#include <vector>

namespace nm {

class CursorDataSet;
class TClientDataSet;
class TDtmNmDulmo;

class ReportesNmDulmo {
public:
    // The templates built into the library.
    static const QString kPlantillaLiquidacion; // ":/nmdulmo/liquidacion/liquidacion.xml"
    static const QString kPlantillaErrores;     // ":/nmdulmo/liquidacion/errores.xml"

    // Empty paths take the built-in templates; a path overrides one (raises when it is invalid).
    explicit ReportesNmDulmo(TDtmNmDulmo& datos, const QString& plantillaLiquidacion = QString(),
                             const QString& plantillaErrores = QString());
    ~ReportesNmDulmo();
    ReportesNmDulmo(const ReportesNmDulmo&) = delete;
    ReportesNmDulmo& operator=(const ReportesNmDulmo&) = delete;

    // Walks CdsLocal from its first record (it must be open). A failure of the data, the value
    // callback or a step raises, and nothing is prepared.
    PreparedReport prepararLiquidacion();
    // The same walk, every page handed to the sinks as soon as it is prepared; the pages are kept
    // in the result only with conservarPaginas. `progreso` may cancel (ReportCancelled).
    PreparedReport prepararLiquidacion(const std::vector<PageSink*>& salidas, bool conservarPaginas,
                                       const ReportEngine::PageProgress& progreso);
    // The file name of a contract's own PDF, "<cod_empl>-<nro_cont>", from the first page of its
    // group in the settlement; empty when the page does not show them.
    static QString archivoContrato(const PreparedReport& report, const PreparedPage& page);
    // Lists CdsErrores as it stands.
    PreparedReport prepararErrores();

    // Whether the settlement prints the net pay in words under "Neto a Pagar" (off by default:
    // the report stays as the suite prints it).
    void setNetoEnLetras(bool enLetras) { netoEnLetras_ = enLetras; }
    bool netoEnLetras() const { return netoEnLetras_; }

    ReportEngine& frxReport3() { return frxReport3_; }
    ReportEngine& frxRptError() { return frxRptError_; }

private:
    CursorDataSet& cursor(TClientDataSet& dataSet);

    TDtmNmDulmo& datos_;
    std::vector<std::unique_ptr<CursorDataSet>> cursores_;
    ReportEngine frxReport3_;
    ReportEngine frxRptError_;
    bool netoEnLetras_ = false;
};

// The settlement template's script steps, bound to its event names. `impresosAntes`: the
// employees printed before the first record, for a preparation of part of the run.
void enlazarScriptLiquidacion(ReportEngine& engine, int impresosAntes = 0);

} // namespace nm
