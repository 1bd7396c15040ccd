#include "suite/TVnCmbCodigo.h"

namespace nm {

TVnCmbCodigo::TVnCmbCodigo(QWidget* parent) : QComboBox(parent) {}

void TVnCmbCodigo::clearEntries() {
    clear();
    codigos_.clear();
}

void TVnCmbCodigo::addEntry(const QString& codigo, const QString& texto) {
    codigos_.append(codigo);
    addItem(texto);
}

QStringList TVnCmbCodigo::Items() const {
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items.append(itemText(i));
    return items;
}

QString TVnCmbCodigo::codigoSeleccionado() const {
    const int index = currentIndex();
    return index >= 0 && index < codigos_.size() ? codigos_.at(index) : QString();
}

int TVnCmbCodigo::indexOfCodigo(const QString& codigo) const {
    for (int i = 0; i < codigos_.size(); ++i)
        if (codigos_.at(i).trimmed() == codigo.trimmed())
            return i;
    return -1;
}

} // namespace nm
