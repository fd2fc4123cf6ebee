#pragma once
// The link between the table window's controls and the dataset they show: the window switches
// it between the table's dataset and a query result, and it reports every change of the current
// record, its values or the dataset's state as one signal.

#include <QObject>
#include <QPointer>

namespace zel::db {
class DataSet;
}

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr) : QObject(parent) {}

    zel::db::DataSet* dataSet() const;
    // Follows another dataset (or none); reports a change.
    void setDataSet(zel::db::DataSet* dataSet);

Q_SIGNALS:
    // The current record moved, its values or the rows changed, the dataset opened, closed or
    // changed its state.
    void dataChange();

private:
    QPointer<zel::db::DataSet> dataSet_;
};
