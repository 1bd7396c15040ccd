#pragma once
// The query-by-example dialog: the user picks a field, an operator and a value, adds as many
// conditions as needed, and accepts. A value that does not fit its field is refused at once.

#include "suite/ConsultaPorEjemplo.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace nm {

class TClientDataSet;

class QbeDialog : public QDialog {
    Q_OBJECT
public:
    QbeDialog(TClientDataSet& dataSet, QWidget* parent = nullptr);

    const std::vector<CondicionQbe>& condiciones() const { return condiciones_; }
    // Adds the condition the three inputs state; false (with the reason shown) when it is not
    // valid.
    bool agregar();

    void accept() override; // a value still in the input is added first

private:
    void campoCambiado();
    void quitar();

    TClientDataSet& dataSet_;
    QComboBox* cmbCampo_;
    QComboBox* cmbOperador_;
    QLineEdit* edtValor_;
    QListWidget* lstCondiciones_;
    std::vector<CondicionQbe> condiciones_;
};

} // namespace nm
