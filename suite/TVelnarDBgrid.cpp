#include "suite/TVelnarDBgrid.h"

#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"

#include <QHeaderView>
#include <algorithm>

namespace nm {

TVelnarDBgrid::TVelnarDBgrid(QWidget* parent) : QTableView(parent), model_(new DataSetModel(this)) {
    setModel(model_);
    // The focus colour marks the current record; a selection highlight would hide it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->hide();
    connect(model_, &DataSetModel::currentRowChanged, this, &TVelnarDBgrid::seguirDataSet);
    // The texts of a few hundred rows are enough to size a column.
    verticalHeader()->setResizeContentsPrecision(300);
    connect(model_, &QAbstractItemModel::modelReset, this, &TVelnarDBgrid::ajustarColumnas);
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

void TVelnarDBgrid::ajustarColumnas() {
    // A grid no one sees (the command line's form) is sized when it is shown: measuring the rows'
    // texts takes longer than listing them.
    ajustePendiente_ = !isVisible();
    if (ajustePendiente_)
        return;
    // As wide as the title and the widest text of the first rows, up to a limit for long texts.
    QHeaderView* titulos = horizontalHeader();
    const int limite = fontMetrics().averageCharWidth() * 36;
    for (int columna = 0; columna < model_->columnCount(); ++columna)
        titulos->resizeSection(columna, std::max(titulos->sectionSizeHint(columna),
                                                 std::min(sizeHintForColumn(columna), limite)));
}

void TVelnarDBgrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    if (ajustePendiente_)
        ajustarColumnas();
}

// A loop over the dataset moves its cursor thousands of times between two repaints: the view
// catches up once, at the next pass of the event loop, on the row the cursor is on by then.
void TVelnarDBgrid::seguirDataSet(int row) {
    filaPendiente_ = row;
    if (seguimientoPendiente_)
        return;
    seguimientoPendiente_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            seguimientoPendiente_ = false;
            alcanzarDataSet(filaPendiente_);
        },
        Qt::QueuedConnection);
}

void TVelnarDBgrid::alcanzarDataSet(int row) {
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
