#pragma once
// What the data module reads and sets on the request form. The form implements it; tests give a
// small implementation of their own, so the data module and the calculations run without a window.

#include "data/Progreso.h"

#include <QString>
#include <memory>

namespace nm {

class RemoteServer;
class TClientDataSet;

class FormaLiquidacion {
public:
    virtual ~FormaLiquidacion() = default;

    // The connection every remote query of the data module is bound to, and the base form's
    // general-purpose query.
    virtual RemoteServer& DCOMCnction() = 0;
    virtual TClientDataSet& QryGeneral() = 0;

    // Company combo: the selected index (-1 for none) and the selected entry's code as text.
    virtual int empresaItemIndex() const = 0;
    virtual QString empresaCodigo() const = 0;

    virtual int qbeTag() const = 0;                          // VNDBQbe1.Tag
    virtual void setTotalEmpleados(const QString& text) = 0; // LblTotalEmpleados
    virtual void setAceptaEnabled(bool enabled) = 0;         // BitBtnAcepta
    virtual bool erroresEnabled() const = 0;                 // BtnErrores
    virtual void setErroresEnabled(bool enabled) = 0;
    virtual bool mostrarCuentaBancaria() const = 0; // ChBxMosCuba checked
    virtual bool gBoMosVaba() const = 0;            // form field set at each run
    virtual QString CodiUsua() const = 0;           // the session's user code

    // A progress window owned by the application, shown by Inicializar and freed with the pointer.
    virtual std::unique_ptr<Progreso> crearProgreso() = 0;
};

} // namespace nm
