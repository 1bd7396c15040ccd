/*
 * Presents a client dataset to Qt views by listening to its data source and translating each data
 * event into model signals. Opening, closing and wholesale changes reset the model, while moving
 * to another record or editing one only repaints cells. Cells and titles are read from the dataset
 * on demand, through a list that maps each model column to a field index. That list has to be
 * rebuilt whenever the source, the chosen columns or the dataset's fields change.
 */
#include "suite/DataSetModel.h"

#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"

namespace nm {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// The listener captures this model, so it must be removed before the model goes away.
DataSetModel::~DataSetModel() {
    detach();
}

// Can be called repeatedly: after the first call there is neither a source nor a listener id left
// to act on.
void DataSetModel::detach() {
    if (dataSource_ != nullptr && listenerId_ >= 0)
        dataSource_->removeListener(listenerId_);
    listenerId_ = -1;
    dataSource_ = nullptr;
}

void DataSetModel::setDataSource(TDataSource* dataSource) {
    beginResetModel();
    // The old source must be left before the pointer is replaced, since the listener id is only
    // meaningful to the source that gave it.
    detach();
    dataSource_ = dataSource;
    if (dataSource_ != nullptr)
        listenerId_ = dataSource_->addListener(
            [this](DataEvent event, TField*) { onEvent(static_cast<int>(event)); });
    refreshFieldIndexes();
    endResetModel();
}

// Asked of the source each time instead of being kept, so a source given another dataset is
// followed.
TClientDataSet* DataSetModel::dataSet() const {
    return dataSource_ != nullptr ? dataSource_->DataSet() : nullptr;
}

void DataSetModel::setColumns(const QStringList& fieldNames) {
    beginResetModel();
    columns_ = fieldNames;
    refreshFieldIndexes();
    endResetModel();
}

void DataSetModel::refreshFieldIndexes() {
    fieldIndexes_.clear();
    TClientDataSet* ds = dataSet();
    if (ds == nullptr)
        return;
    if (columns_.isEmpty()) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields()[i].Visible())
                fieldIndexes_.push_back(i);
        return;
    }
    for (const QString& name : columns_) {
        TField* field = ds->FindField(name);
        // A name that is not found still takes a place, so positions match columns_. Names whose
        // second is unknown may give {3, -1}: column 1 remains, with blank cells.
        fieldIndexes_.push_back(field != nullptr ? field->Index() : -1);
    }
}

void DataSetModel::onEvent(int event) {
    switch (static_cast<DataEvent>(event)) {
    case DataEvent::Destroyed:
        beginResetModel();
        // The source is going away, so the listener is forgotten rather than removed; a later
        // detach then does nothing.
        listenerId_ = -1;
        dataSource_ = nullptr;
        fieldIndexes_.clear();
        endResetModel();
        break;
    case DataEvent::Opened:
    case DataEvent::Closed:
    case DataEvent::DataSetChanged:
        beginResetModel();
        refreshFieldIndexes();
        endResetModel();
        emit currentRowChanged(dataSet() != nullptr ? dataSet()->currentRow() : -1);
        break;
    case DataEvent::Scrolled:
        // Only the background changes when the current record moves. The previous row is not
        // remembered, so all rows are announced, and an empty table has no valid corner to name.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                             {Qt::BackgroundRole});
        emit currentRowChanged(dataSet() != nullptr ? dataSet()->currentRow() : -1);
        break;
    case DataEvent::RecordChanged: {
        const int row = dataSet() != nullptr ? dataSet()->currentRow() : -1;
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        break;
    }
    case DataEvent::StateChanged:
        break;
    }
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    TClientDataSet* ds = dataSet();
    return ds != nullptr && ds->Active() ? ds->rowCount() : 0;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // Chosen columns are counted even while no dataset is there to resolve them, which is why data
    // and headerData check against the size of fieldIndexes_ themselves.
    return columns_.isEmpty() ? static_cast<int>(fieldIndexes_.size())
                              : static_cast<int>(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    TClientDataSet* ds = dataSet();
    if (ds == nullptr || !index.isValid() ||
        index.column() >= static_cast<int>(fieldIndexes_.size()))
        return QVariant();
    const int field = fieldIndexes_[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        if (field < 0)
            return QVariant();
        // A view paints outside every handler: a lookup failing behind a display text must not
        // escape into the event loop, so the cell stays blank.
        try {
            return ds->rowDisplayText(index.row(), field);
        } catch (...) {
            return QVariant();
        }
    case Qt::BackgroundRole:
        // Tested before the alternating colours so that the current record stands out on odd and
        // even rows alike.
        if (index.row() == ds->currentRow())
            return colorFoco;
        return index.row() % 2 == 0 ? colorFilaA : colorFilaB;
    case Qt::TextAlignmentRole: {
        if (field < 0)
            return QVariant();
        switch (ds->Fields()[field].DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftLargeint:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QVariant();
    TClientDataSet* ds = dataSet();
    if (section < 0 || section >= static_cast<int>(fieldIndexes_.size()))
        return QVariant();
    const int field = fieldIndexes_[static_cast<size_t>(section)];
    // A column whose field was not found shows the requested name as its title.
    if (ds == nullptr || field < 0)
        return columns_.value(section);
    return ds->Fields()[field].DisplayLabel();
}

} // namespace nm
