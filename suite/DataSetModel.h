#pragma once
// A table model over a client dataset, through its data source: one row per visible record, the
// chosen fields as columns with their display labels as titles and their display texts as cells,
// rows painted in alternating colours and the dataset's current record in the focus colour.

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

namespace nm {

class TDataSource;
class TClientDataSet;

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;

    void setDataSource(TDataSource* dataSource); // not owned; followed until it goes away
    TDataSource* dataSource() const { return dataSource_; }
    TClientDataSet* dataSet() const;
    void setColumns(const QStringList& fieldNames); // empty: every visible field
    const QStringList& columns() const { return columns_; }

    QColor colorFilaA = QColor(Qt::white);
    QColor colorFilaB = QColor(0xF0, 0xF0, 0xF0);
    QColor colorFoco = QColor(0xC0, 0xDC, 0xF0);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void currentRowChanged(int row); // the dataset moved to another record

private:
    void onEvent(int event);
    void refreshFieldIndexes();
    void detach();

    TDataSource* dataSource_ = nullptr;
    int listenerId_ = -1;
    QStringList columns_;
    std::vector<int> fieldIndexes_; // dataset field index per column; -1 when missing
};

} // namespace nm
