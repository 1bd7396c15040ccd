#pragma once
// TDtmNmDulmo: the data module of the final contract settlement. It owns every dataset of the
// module (server queries, the working set CdsLocal, the error list CdsErrores, the employee grid's
// data source), lists the employees, builds the run's concept query and working set, answers the
// lookups and calculations behind the report, and reaches the request form only through
// FormaLiquidacion.
//
// Life: created before the request form (the form's create handler binds its query-by-example
// button to QryEmpleado), then bound to the form with setForma() as the first thing the form does,
// which points every remote query at the form's DCOMCnction. A data module built with the form at
// hand may take it in the constructor instead. Nothing reaches the server before the binding.

#include "data/VariablesCorrida.h"
#include "platform/core/TDateTime.h"
#include "platform/core/TStringList.h"
#include "platform/core/Variant.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace nm {

class FormaLiquidacion;
struct Prestacion;
class TClientDataSet;
class TDataSource;
class TField;

class TDtmNmDulmo {
public:
    // Creates every dataset closed (CdsLocal and CdsErrores open and empty). With a form, binds
    // to it at once (see setForma). The first data module created becomes DtmNmDulmo.
    explicit TDtmNmDulmo(FormaLiquidacion* forma = nullptr);
    ~TDtmNmDulmo();
    TDtmNmDulmo(const TDtmNmDulmo&) = delete;
    TDtmNmDulmo& operator=(const TDtmNmDulmo&) = delete;

    // Binds the remote queries to the form's connection and keeps the form for the list's count
    // label, the Preview and Errors buttons, the options and the progress window. May be called
    // again (a new form); the datasets are closed first.
    void setForma(FormaLiquidacion& forma);
    bool tieneForma() const { return forma_ != nullptr; }
    // The bound form; raises Exception when the data module has none yet.
    FormaLiquidacion& Forma() const;

    // ---- Datasets (owned by the data module; never null) ----
    // Employee selection
    TClientDataSet* QryEmpleado;
    TDataSource* DtsEmpleado;
    TClientDataSet* QryBiCargo;
    TClientDataSet* QryNmMdeja;
    // Company and payroll parameters
    TClientDataSet* QryGnEmpre;
    TClientDataSet* QryEmpresa;
    TClientDataSet* QryNmParco;
    // Payroll concept lines
    TClientDataSet* QryPrenoIngYEgr;
    // Severance history
    TClientDataSet* QryRegLiqu;
    TClientDataSet* QrySumCesan;
    TClientDataSet* QryDLCesan;
    TClientDataSet* QryFecReti;
    // Service bonus and vacations
    TClientDataSet* QryBasePrim;
    TClientDataSet* QryBaseVaca;
    TClientDataSet* QryLPrima;
    TClientDataSet* QryLVacac;
    // Report lookups
    TClientDataSet* QryGnNivel1;
    TClientDataSet* QryCuenBan;
    // Local datasets: the working set (ordered by COD_EMPL) and the error list
    TClientDataSet* CdsLocal;
    TClientDataSet* CdsErrores;

    // The run's inputs, set by the request form and the run, kept from one run to the next.
    VariablesCorrida Corrida;
    // Re-settlement number of the run; -1 for a normal settlement.
    int16_t gSmNroReli = -1;
    // What the report reads as gTRegistros when CdsLocal holds only part of the run (the
    // contracts one worker prepares); -1: CdsLocal's own count.
    int32_t registrosCorrida = -1;

    // ---- Employee list ----
    // Appends the company's condition (or, once after start-up, the host's condition) to the
    // statement the form put back into QryEmpleado, and opens it.
    void pAbrirQuery();
    void QryEmpleadoAfterOpen(TClientDataSet& DataSet);
    void DtsEmpleadoDataChange(TField* Field);

    // ---- Display texts and calculated fields ----
    void QryEmpleadotip_contGetText(TField& Sender, QString& Text, bool DisplayText);
    void QryRegLiqutip_cesaGetText(TField& Sender, QString& Text, bool DisplayText);
    void QryEmpleadotip_docuGetText(TField& Sender, QString& Text, bool DisplayText);
    void QryEmpleadoCalcFields(TClientDataSet& DataSet);

    // ---- The run's data ----
    // Rebuilds and opens the concept query of the run's date range and rebuilds QryRegLiqu's
    // statement (left closed). Raises when the company has no severance nor interest concept.
    void ReconsultarQryPreno();
    // ReconsultarQryPreno's parts: the concept query rebuilt (left closed), then, once it is
    // open, QryRegLiqu's statement.
    void PrepararQryPreno();
    void ArmarQryRegLiqu();
    // The concept query's statement; a non-empty `condicion` (a line such as
    // "  and a.cod_empl >= :CODDESD") is added to the conditions of both branches.
    TStringList SqlConceptos(const QString& condicion) const;
    // The payroll period of group pSmCodPare that contains Corrida.gDtFecInicial; the two dates are
    // written only when a period is found.
    void CalcularFechasPeriodo(int16_t pSmCodPare, TDateTime& pDtFecInic, TDateTime& pDtFecFina);
    // Highest severance record number of the contract; 0 without records.
    int32_t MaximoRmtCesa(double pExCodEmpl, const QString& pStNroCont);
    // fec_acum of the concept's line among the visible concept lines (the cursor stays on it);
    // the zero date when there is none.
    TDateTime FechaAcum(int16_t pSmConce, double pExCodEmpl, const QString& pStNroCont);
    // Builds the working set and the error list from the listed employees; a failure is raised
    // again as "Error al Inicializar Datos." + CR + its message.
    void CopiarEmpleadosTemporal();
    // Keeps the concept lines filtered to the working set's current contract.
    void CdsLocalAfterScroll(TClientDataSet& DataSet);

    // The concept lines' filter for one contract, the contract number quoted as the filter
    // language requires.
    static QString filtroContrato(double pExCodEmpl, const QString& pStNroCont);

    // ---- Settlement figures and report values (implemented with the calculations) ----
    // Items 1..12 bonus and vacation detail, 13 severance detail; any other item gives 0.
    Variant CalculaDetPrimVaca(int32_t pItem, double pExCodEmpl, const QString& pStNroCont,
                               const QString& pStRotTurn);
    // The report engine's value callbacks; false when the name is not theirs.
    bool frxReport3GetValue(const QString& name, Variant& value);
    bool frxRptErrorGetValue(const QString& name, Variant& value);

private:
    // Appends an error row (COD_EMPL, MSG_ERRO cut to its 100 characters) to CdsErrores.
    void agregarError(double pExCodEmpl, const QString& pStMsgErro);

    // Pieces of CalculaDetPrimVaca, for the calculations' own files: `figura` 0 to 5 of the
    // bonus's or the vacation's six (DNmDulmoPrimVaca.cpp).
    Variant detallePrestacion(const Prestacion& prestacion, int figura, double pExCodEmpl,
                              const QString& pStNroCont, const QString& pStRotTurn);
    Variant detalleCesantias(double pExCodEmpl, const QString& pStNroCont);

    void crearCatalogo();
    void crearLocales();
    void conectarEventos();
    TClientDataSet* nuevaConsulta(const QString& name);

    // The position and leaving-reason names the listing's rows showed, by field and code: each
    // code is asked of the server once per listing, not once per run of rows that share it.
    QHash<QString, std::optional<QString>> nombresListado_;

    FormaLiquidacion* forma_ = nullptr;
    std::vector<std::unique_ptr<TClientDataSet>> datasets_;
    std::unique_ptr<TDataSource> dtsEmpleado_;
};

// The application's data module, one of the module's three objects; null when none exists.
extern TDtmNmDulmo* DtmNmDulmo;

} // namespace nm
