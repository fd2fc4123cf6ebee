#include "platform/ui/DataSource.h"

#include "platform/db/DataSet.h"

zel::db::DataSet* DataSource::dataSet() const
{
    return dataSet_.data();
}

void DataSource::setDataSet(zel::db::DataSet* dataSet)
{
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    if (dataSet) {
        using zel::db::DataSet;
        connect(dataSet, &DataSet::dataChanged, this, &DataSource::dataChange);
        connect(dataSet, &DataSet::recordChanged, this, &DataSource::dataChange);
        connect(dataSet, &DataSet::stateChanged, this, &DataSource::dataChange);
        connect(dataSet, &DataSet::scrolled, this, &DataSource::dataChange);
        connect(dataSet, &DataSet::layoutChanged, this, &DataSource::dataChange);
    }
    Q_EMIT dataChange();
}
