#include "suite/TVelnarDBgrid.h"

#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"

#include <QHeaderView>

namespace nm {

TVelnarDBgrid::TVelnarDBgrid(QWidget* parent) : QTableView(parent), model_(new DataSetModel(this)) {
    setModel(model_);
    // The focus colour marks the current record; a selection highlight would hide it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->hide();
    connect(model_, &DataSetModel::currentRowChanged, this, &TVelnarDBgrid::seguirDataSet);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { filaElegida(current); });
}

void TVelnarDBgrid::setDataSource(TDataSource* dataSource) {
    model_->setDataSource(dataSource);
}

void TVelnarDBgrid::setColumns(const QStringList& fieldNames) {
    model_->setColumns(fieldNames);
}

void TVelnarDBgrid::setColorFilaA(const QColor& color) {
    model_->colorFilaA = color;
    viewport()->update();
}

void TVelnarDBgrid::setColorFilaB(const QColor& color) {
    model_->colorFilaB = color;
    viewport()->update();
}

void TVelnarDBgrid::setColorFoco(const QColor& color) {
    model_->colorFoco = color;
    viewport()->update();
}

void TVelnarDBgrid::seguirDataSet(int row) {
    if (siguiendo_)
        return;
    siguiendo_ = true;
    if (row >= 0 && row < model_->rowCount()) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        selectionModel()->setCurrentIndex(model_->index(row, column),
                                          QItemSelectionModel::NoUpdate);
        scrollTo(model_->index(row, column));
    }
    siguiendo_ = false;
}

void TVelnarDBgrid::filaElegida(const QModelIndex& current) {
    if (siguiendo_ || !current.isValid())
        return;
    TClientDataSet* ds = model_->dataSet();
    if (ds == nullptr || !ds->Active() || ds->currentRow() == current.row())
        return;
    siguiendo_ = true;
    Application().guard([ds, &current] { ds->moveToRow(current.row()); });
    siguiendo_ = false;
}

} // namespace nm
