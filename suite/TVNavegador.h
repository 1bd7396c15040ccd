#pragma once
// The navigator bar: first, prior, next and last record of the data source's dataset.

#include <QFlags>
#include <QWidget>

class QToolButton;

namespace nm {

class TDataSource;

class TVNavegador : public QWidget {
    Q_OBJECT
public:
    enum Boton { nbFirst = 1, nbPrior = 2, nbNext = 4, nbLast = 8 };
    Q_DECLARE_FLAGS(Botones, Boton)

    explicit TVNavegador(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return dataSource_; }
    void setDataSource(TDataSource* dataSource) { dataSource_ = dataSource; } // not owned
    Botones VisibleButtons() const { return visibles_; }
    void setVisibleButtons(Botones botones);
    bool Flat() const { return flat_; }
    void setFlat(bool flat);

    QToolButton* boton(Boton boton) const;

private:
    void mover(Boton boton);

    TDataSource* dataSource_ = nullptr;
    Botones visibles_ = Botones(nbFirst | nbPrior | nbNext | nbLast);
    bool flat_ = false;
    QToolButton* botones_[4];
};

} // namespace nm

Q_DECLARE_OPERATORS_FOR_FLAGS(nm::TVNavegador::Botones)
