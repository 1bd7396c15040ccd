#pragma once
// Private to the run on several threads: what one worker gets and gives back, and the worker
// itself, which lives on its own thread with a connection, data module and report engine of its
// own (nothing of it is touched by another thread).

#include "data/VariablesCorrida.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/AppServer.h"
#include "platform/remote/ConnectionParams.h"
#include "platform/report/DetachedPage.h"
#include "platform/report/ReportTemplate.h"

#include <atomic>
#include <exception>
#include <memory>
#include <vector>

namespace nm {

// What every worker starts from: the run as the request form set it up.
struct ContextoCorrida {
    ConnectionParams conexion;
    QString instantanea; // the request form's read snapshot, for the workers to join
    VariablesCorrida corrida;
    int16_t nroReli = -1;
    int32_t registros = 0; // the working set's contracts, the report's gTRegistros
    TDateTime ahora = 0;   // the DATE and TIME every page prints
    ReportTemplate plantilla;
    std::vector<ColumnDesc> columnasLineas; // the concept lines' columns
    QString sqlEmpleado, sqlRegLiqu;
    bool cuentaBancaria = false, mostrarBase = false, netoEnLetras = false;
    QString usuario, empresaCodigo;
    int empresaIndice = -1, qbeTag = 0;
};

// A run of consecutive contracts of the working set.
struct Tramo {
    int indice = 0;
    int primerRegistro = 0; // record number of its first contract in CdsLocal (0-based)
    int gruposAntes = 0;    // employees printed before it
    std::vector<std::vector<Variant>> contratos; // CdsLocal's fields, in field order
    std::vector<std::vector<Variant>> lineas;    // their concept lines, contract by contract
};

struct TramoHecho {
    std::vector<DetachedPage> paginas;
    std::vector<std::pair<double, QString>> errores; // the rows it added to CdsErrores
    bool conErrores = false;                         // it enabled the Errors button
    std::exception_ptr fallo;
};

class TrabajadorCorrida {
public:
    // Connects and joins the snapshot; raises as a connection does.
    explicit TrabajadorCorrida(const ContextoCorrida& contexto);
    ~TrabajadorCorrida();
    TrabajadorCorrida(const TrabajadorCorrida&) = delete;
    TrabajadorCorrida& operator=(const TrabajadorCorrida&) = delete;

    // Prepares the run's contracts; a failure comes back in `fallo`. Stops soon after `cancelar`
    // is set.
    std::unique_ptr<TramoHecho> preparar(const Tramo& tramo, const std::atomic<bool>& cancelar);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace nm
