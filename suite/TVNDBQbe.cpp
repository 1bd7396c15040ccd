#include "suite/TVNDBQbe.h"

#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"
#include "suite/QbeDialog.h"

#include <QStyle>

namespace nm {

TVNDBQbe::TVNDBQbe(QWidget* parent) : QPushButton(parent) {
    setText(QStringLiteral("&Consultar"));
    setToolTip(QStringLiteral("Consulta por Ejemplo"));
    setFlat(true);
    setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // A speed button, as the date pickers are: a click must not take the focus from an edit,
    // whose exit handler would run first (and open a picker or post a message).
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this,
            [this] { Application().guard([this] { Ejecutar(); }); });
}

void TVNDBQbe::SetDataset(TClientDataSet* dataSet) {
    dataSet_ = dataSet;
}

void TVNDBQbe::Inicializar(bool pBoAuditoria) {
    auditoria_ = pBoAuditoria;
    setEnabled(dataSet_ != nullptr);
}

void TVNDBQbe::Vquery(const QString& condicion) {
    if (dataSet_ == nullptr)
        throw Exception(QStringLiteral("La consulta por ejemplo no tiene un conjunto de datos"));
    dataSet_->Close();
    if (!condicion.trimmed().isEmpty())
        dataSet_->SQL().add(condicion);
    dataSet_->Open();
}

void TVNDBQbe::Consultar(const std::vector<CondicionQbe>& condiciones) {
    if (dataSet_ == nullptr)
        throw Exception(QStringLiteral("La consulta por ejemplo no tiene un conjunto de datos"));
    std::vector<CondicionQbe> aplicadas = condiciones;
    if (SQLUpperCase) {
        // The suite keeps its texts in upper case: a search typed in lower case still finds them.
        for (CondicionQbe& condicion : aplicadas) {
            const TField* campo = dataSet_->FindField(condicion.campo);
            if (campo != nullptr && esCampoTexto(campo->DataType()))
                condicion.valor = condicion.valor.toUpper();
        }
    }
    // Validated before the list closes: a refused value leaves it as it was.
    agregarCondiciones(*dataSet_, aplicadas, Empresa, Tag != 0);
    dataSet_->Close();
    dataSet_->Open();
}

void TVNDBQbe::Ejecutar() {
    if (OnClick)
        OnClick();
    if (dataSet_ == nullptr)
        return;
    const std::optional<std::vector<CondicionQbe>> condiciones = pedir_ ? pedir_(*this) : dialogo();
    if (condiciones)
        Consultar(*condiciones);
}

std::optional<std::vector<CondicionQbe>> TVNDBQbe::dialogo() {
    QbeDialog dialogo(*dataSet_, window());
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialogo.condiciones();
}

} // namespace nm
