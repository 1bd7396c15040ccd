/*
 * Collects query conditions from the user and keeps them in a list for the caller to read; the
 * dataset is consulted but never changed. Choosing a field refills the operators, and adding a
 * condition tests the value with the same conversion that later builds the SQL parameters. The
 * stored conditions and the visible list hold the same entries in the same order, which removal by
 * row depends on.
 */
#include "suite/QbeDialog.h"

#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace nm {

// The dataset is held by reference and consulted at each change of field and each addition, so it
// must outlive the dialog.
QbeDialog::QbeDialog(TClientDataSet& dataSet, QWidget* parent)
    : QDialog(parent), dataSet_(dataSet) {
    setObjectName(QStringLiteral("QbeDialog"));
    setWindowTitle(QStringLiteral("Consulta por Ejemplo"));

    cmbCampo_ = new QComboBox(this);
    cmbCampo_->setObjectName(QStringLiteral("CmbCampo"));
    const QHash<QString, QString> columnas = columnasDelSelect(dataSet.SQL().text());
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField& campo = dataSet.Fields()[i];
        // The same fields that agregarCondiciones would refuse are left out here: calculated ones
        // and those with no column in the select list.
        if (campo.Calculated() || !columnas.contains(campo.FieldName().toLower()))
            continue;
        // The label is what the user sees; the field name travels as item data, because lookups
        // need the name.
        cmbCampo_->addItem(campo.DisplayLabel(), campo.FieldName());
    }
    cmbOperador_ = new QComboBox(this);
    cmbOperador_->setObjectName(QStringLiteral("CmbOperador"));
    // Its operators change with the field: room for the longest of any field from the start.
    qsizetype operadorMasLargo = 0;
    for (QbeOperador operador :
         {QbeOperador::Igual, QbeOperador::Distinto, QbeOperador::Menor, QbeOperador::MenorIgual,
          QbeOperador::Mayor, QbeOperador::MayorIgual, QbeOperador::Contiene,
          QbeOperador::EmpiezaPor})
        operadorMasLargo = std::max(operadorMasLargo, textoOperador(operador).size());
    // The longest text is "empieza por", at 11 characters. The size policy set next makes the box
    // follow this minimum instead of its current items.
    cmbOperador_->setMinimumContentsLength(int(operadorMasLargo));
    cmbOperador_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    edtValor_ = new QLineEdit(this);
    edtValor_->setObjectName(QStringLiteral("EdtValor"));
    auto* btnAgregar = new QPushButton(QStringLiteral("&Agregar"), this);
    btnAgregar->setObjectName(QStringLiteral("BtnAgregar"));
    lstCondiciones_ = new QListWidget(this);
    lstCondiciones_->setObjectName(QStringLiteral("LstCondiciones"));
    auto* btnQuitar = new QPushButton(QStringLiteral("&Quitar"), this);
    btnQuitar->setObjectName(QStringLiteral("BtnQuitar"));
    auto* btnAceptar = new QPushButton(QStringLiteral("A&ceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    // Enter in the value box triggers this button, and accept then adds the pending value.
    btnAceptar->setDefault(true);
    auto* btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("BtnCancelar"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Campo"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Operador"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Valor"), this), 0, 2);
    grid->addWidget(cmbCampo_, 1, 0);
    grid->addWidget(cmbOperador_, 1, 1);
    grid->addWidget(edtValor_, 1, 2);
    grid->addWidget(btnAgregar, 1, 3);
    grid->addWidget(lstCondiciones_, 2, 0, 1, 3);
    grid->addWidget(btnQuitar, 2, 3, Qt::AlignTop);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(btnAceptar);
    botones->addWidget(btnCancelar);
    grid->addLayout(botones, 3, 0, 1, 4);

    connect(cmbCampo_, &QComboBox::currentIndexChanged, this, [this] { campoCambiado(); });
    connect(btnAgregar, &QPushButton::clicked, this, [this] { agregar(); });
    connect(btnQuitar, &QPushButton::clicked, this, [this] { quitar(); });
    connect(btnAceptar, &QPushButton::clicked, this, &QbeDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QbeDialog::reject);
    // The fields were added before the signal was connected, so the operators of the first one
    // have to be filled in by hand.
    campoCambiado();
}

// Clearing comes first, so with no field selected the operator box stays empty and agregar has
// nothing to add. The enumeration value is kept as item data and read back from there, not from
// the text.
void QbeDialog::campoCambiado() {
    cmbOperador_->clear();
    TField* campo = dataSet_.FindField(cmbCampo_->currentData().toString());
    if (campo == nullptr)
        return;
    for (QbeOperador operador : operadoresPara(campo->DataType()))
        cmbOperador_->addItem(textoOperador(operador), static_cast<int>(operador));
}

bool QbeDialog::agregar() {
    TField* campo = dataSet_.FindField(cmbCampo_->currentData().toString());
    if (campo == nullptr || cmbOperador_->currentIndex() < 0)
        return false;
    CondicionQbe condicion{campo->FieldName(),
                           static_cast<QbeOperador>(cmbOperador_->currentData().toInt()),
                           edtValor_->text()};
    try {
        // Called only for its checks, and the result is dropped. The condition keeps the typed
        // text, which agregarCondiciones converts again when it builds the statement.
        valorParaCampo(*campo, condicion.operador, condicion.valor);
    } catch (const Exception& error) {
        Application().messages().showError(error.message(), Application().Title());
        // The refused text stays selected, so typing replaces it.
        edtValor_->setFocus();
        edtValor_->selectAll();
        return false;
    }
    // Both lists must grow together, since quitar uses the row of one as the index in the other.
    condiciones_.push_back(condicion);
    lstCondiciones_->addItem(
        QStringLiteral("%1 %2 %3")
            .arg(cmbCampo_->currentText(), textoOperador(condicion.operador), condicion.valor));
    // Emptying the box marks the value as used; otherwise accept would add the same condition a
    // second time.
    edtValor_->clear();
    return true;
}

void QbeDialog::quitar() {
    const int fila = lstCondiciones_->currentRow();
    // With no row selected the current row is -1 and nothing is removed.
    if (fila < 0 || fila >= static_cast<int>(condiciones_.size()))
        return;
    condiciones_.erase(condiciones_.begin() + fila);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete lstCondiciones_->takeItem(fila);
}

// An empty value box means there is nothing pending. A pending value that is refused keeps the
// dialog open, with the error already shown by agregar.
void QbeDialog::accept() {
    if (!edtValor_->text().isEmpty() && !agregar())
        return;
    QDialog::accept();
}

} // namespace nm
