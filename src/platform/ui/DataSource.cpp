/*
 * Turns five signals of the followed dataset into the single dataChange() and passes its request
 * for pending values on to the bound controls. setDataSet() cuts the connections to the old
 * dataset before it makes the new ones, then reports the switch. updateRecord() goes through the
 * dataset when there is one and comes back here as a signal.
 */
#include "platform/ui/DataSource.h"

#include "platform/db/DataSet.h"

#include <QMessageBox>
#include <QWidget>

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
        connect(dataSet, &DataSet::updateRecordRequested, this, &DataSource::updateRecordRequested);
        // A dataset deleted under the source: the controls show nothing.
        connect(dataSet, &QObject::destroyed, this, [this] {
            // The QPointer is already null when destroyed is sent, so listeners that ask dataSet()
            // now get nullptr.
            Q_EMIT dataSetChanged();
            Q_EMIT dataChange();
        });
    }
    Q_EMIT dataSetChanged();
    Q_EMIT dataChange();
}

void DataSource::updateRecord()
{
    if (dataSet_)
        dataSet_->updateRecord(); // sends updateRecordRequested, which comes here
    else
        Q_EMIT updateRecordRequested();
}

void DataSource::reportRefusal(const QString& message, QWidget* control) const
{
    if (showRefusal)
        showRefusal(message);
    else
        QMessageBox::warning(control ? control->window() : nullptr, QStringLiteral("系统提示"), message);
}
