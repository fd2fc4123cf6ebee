// The table window as a DataWindow: the main window's record, find, query and print commands on
// the dataset shown in the grid.

#include "tablewindow/TfrmDBGrid.h"

#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"

#include <QAction>

using zel::db::DataSet;

using namespace zel;

DataSet* TfrmDBGrid::dataSet() const
{
    return DataSource1 ? DataSource1->dataSet() : nullptr;
}

QString TfrmDBGrid::tableName() const
{
    return ADOTable1->tableName();
}

void TfrmDBGrid::firstRecord()
{
    N82Click();
}

void TfrmDBGrid::priorRecord()
{
    N81Click();
}

void TfrmDBGrid::nextRecord()
{
    N83Click();
}

void TfrmDBGrid::lastRecord()
{
    N84Click();
}

void TfrmDBGrid::addRecord()
{
    if (DataSet* ds = dataSet())
        ds->append();
}

void TfrmDBGrid::insertRecord()
{
    if (DataSet* ds = dataSet())
        ds->insert();
}

void TfrmDBGrid::deleteRecord()
{
    if (DataSet* ds = dataSet())
        ds->remove();
}

void TfrmDBGrid::cancelRecord()
{
    if (DataSet* ds = dataSet())
        ds->cancel();
}

void TfrmDBGrid::refreshRecords()
{
    if (DataSet* ds = dataSet())
        ds->refresh();
}

void TfrmDBGrid::setEditMode(bool on)
{
    DBGrid1->setReadOnly(!on);
    if (QAction* own = item(QStringLiteral("EditMode")))
        own->setChecked(on);
}

void TfrmDBGrid::findRecord()
{
    ShowLocateDialog();
}

void TfrmDBGrid::replaceValues()
{
    ShowReplaceDialog();
}

void TfrmDBGrid::queryRecords()
{
    FreeCalcFields();
    if (DataSource1->dataSet() == ADOQuery1) {
        ADOQuery1->close();
        DataSource1->setDataSet(ADOQuery);
        DBGrid1->setDataSet(ADOQuery);
    } else if (ShowQueryDialog()) {
        try {
            DataSource1->setDataSet(ADOQuery1);
            if (!ADOQuery1->isActive())
                ADOQuery1->open();
            DBGrid1->setDataSet(ADOQuery1);
        } catch (const zel::db::DbError&) {
            // A query result that cannot be opened leaves the grid on the table's records.
            DataSource1->setDataSet(ADOQuery);
            DBGrid1->setDataSet(ADOQuery);
        }
    }
    RebuildCalcFields();
}

void TfrmDBGrid::printRecords(bool preview)
{
    PrintGrid(preview);
}
