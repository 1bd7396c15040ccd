#pragma once
// The data grid: a table view on a dataset model that paints rows in the alternating colours
// ColorFilaA and ColorFilaB and the focused (current) record in ColorFoco; clicking a row makes
// it the dataset's current record, and the view follows the dataset's moves. Each reload sizes
// the columns to their titles and texts.

#include "suite/DataSetModel.h"

#include <QTableView>

namespace nm {

class TVelnarDBgrid : public QTableView {
    Q_OBJECT
public:
    explicit TVelnarDBgrid(QWidget* parent = nullptr);

    void setDataSource(TDataSource* dataSource);
    void setColumns(const QStringList& fieldNames);
    DataSetModel& model() const { return *model_; }

    QColor ColorFilaA() const { return model_->colorFilaA; }
    QColor ColorFilaB() const { return model_->colorFilaB; }
    QColor ColorFoco() const { return model_->colorFoco; }
    void setColorFilaA(const QColor& color);
    void setColorFilaB(const QColor& color);
    void setColorFoco(const QColor& color);

    void ajustarColumnas(); // widths to the titles and the texts now shown

protected:
    void showEvent(QShowEvent* event) override;

private:
    void seguirDataSet(int row);
    void alcanzarDataSet(int row);
    void filaElegida(const QModelIndex& current);

    DataSetModel* model_;
    bool siguiendo_ = false;
    bool seguimientoPendiente_ = false;
    bool ajustePendiente_ = false; // sized when shown
    int filaPendiente_ = -1;
};

} // namespace nm
