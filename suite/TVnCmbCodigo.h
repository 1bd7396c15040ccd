#pragma once
// A combo box whose entries carry a code: Items are the texts shown, Codigos the parallel codes.

#include <QComboBox>
#include <QStringList>

namespace nm {

class TVnCmbCodigo : public QComboBox {
    Q_OBJECT
public:
    explicit TVnCmbCodigo(QWidget* parent = nullptr);

    void clearEntries();
    void addEntry(const QString& codigo, const QString& texto);
    QStringList Items() const;
    const QStringList& Codigos() const { return codigos_; }
    int ItemIndex() const { return currentIndex(); }
    void setItemIndex(int index) { setCurrentIndex(index); }
    QString codigoSeleccionado() const; // empty when nothing is selected
    int indexOfCodigo(const QString& codigo) const;

private:
    QStringList codigos_;
};

} // namespace nm
