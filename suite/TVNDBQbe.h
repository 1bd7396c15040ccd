#pragma once
// The query-by-example button: bound to a dataset, a click first raises OnClick (where the form
// restores the bound statement), then asks for conditions, adds them to the statement limited to
// the company in Empresa, and reopens the dataset. Tag 1 says the bound statement already has a
// WHERE clause.

#include "suite/ConsultaPorEjemplo.h"

#include <QPushButton>
#include <functional>
#include <optional>
#include <vector>

namespace nm {

class TClientDataSet;

class TVNDBQbe : public QPushButton {
    Q_OBJECT
public:
    explicit TVNDBQbe(QWidget* parent = nullptr);

    void SetDataset(TClientDataSet* dataSet); // not owned
    TClientDataSet* Dataset() const { return dataSet_; }
    void Inicializar(bool pBoAuditoria);
    // Opens the bound dataset as its statement stands, asking for nothing.
    void Vquery(const QString& condicion);

    // Adds the conditions (and the company) to the bound statement and reopens the dataset.
    void Consultar(const std::vector<CondicionQbe>& condiciones);
    // What a click does, without the event boundary.
    void Ejecutar();

    QString Empresa;
    int Tag = 0;
    bool PermiteFiltro = false;
    bool Refrescar = false;
    bool SQLUpperCase = false;
    bool auditoria() const { return auditoria_; }

    std::function<void()> OnClick;

    // Asks the user for conditions; nothing when the user cancels. The dialog by default; tests
    // and unattended runs put their own answer here.
    using PedirCondiciones = std::function<std::optional<std::vector<CondicionQbe>>(TVNDBQbe&)>;
    void setPedirCondiciones(PedirCondiciones pedir) { pedir_ = std::move(pedir); }

private:
    std::optional<std::vector<CondicionQbe>> dialogo();

    TClientDataSet* dataSet_ = nullptr;
    bool auditoria_ = false;
    PedirCondiciones pedir_;
};

} // namespace nm
