#include "platform/ui/DataGrid.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/text/IniFile.h"

#include <QAbstractTableModel>

namespace zel::ui {

// Provisional model: every declared column (or every visible field) as text.
class DataGridModel : public QAbstractTableModel {
public:
    zel::db::DataSet* ds = nullptr;
    std::vector<GridColumn> columns;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !ds || !ds->isActive() ? 0 : ds->recordCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(columns.size());
    }
    zel::db::Field* field(int column) const
    {
        return ds && column >= 0 && column < int(columns.size())
                   ? ds->findField(columns[size_t(column)].fieldName)
                   : nullptr;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        zel::db::Field* f = field(index.column());
        return f ? f->displayTextAt(index.row()) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < int(columns.size()))
            return columns[size_t(section)].title;
        return {};
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
};

struct DataGrid::Private {
    DataGridModel model;
    int footerRows = 0;
    bool readOnly = false;
};

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), d(std::make_unique<Private>())
{
    setModel(&d->model);
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataSet(zel::db::DataSet* dataSet)
{
    d->model.ds = dataSet;
    d->model.reset();
}

zel::db::DataSet* DataGrid::dataSet() const { return d->model.ds; }

void DataGrid::setColumns(std::vector<GridColumn> columns)
{
    d->model.columns = std::move(columns);
    d->model.reset();
}

void DataGrid::addColumn(GridColumn column)
{
    d->model.columns.push_back(std::move(column));
    d->model.reset();
}

void DataGrid::clearColumns() { setColumns({}); }
int DataGrid::gridColumnCount() const { return int(d->model.columns.size()); }
const GridColumn& DataGrid::gridColumn(int index) const { return d->model.columns.at(size_t(index)); }

int DataGrid::findColumn(const QString& fieldName) const
{
    for (size_t i = 0; i < d->model.columns.size(); ++i)
        if (d->model.columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

zel::db::Field* DataGrid::columnField(int index) const { return d->model.field(index); }
void DataGrid::setFooterRowCount(int rows) { d->footerRows = rows; }
int DataGrid::footerRowCount() const { return d->footerRows; }
QString DataGrid::footerText(int, int) const { return {}; }
void DataGrid::setReadOnly(bool readOnly) { d->readOnly = readOnly; }
bool DataGrid::isReadOnly() const { return d->readOnly; }
void DataGrid::setTitleFont(const QFont& font) { horizontalHeader()->setFont(font); }
void DataGrid::setTitleTextColor(const QColor&) {}
void DataGrid::setTextColor(const QColor&) {}
void DataGrid::setGridLines(bool rowLines, bool columnLines) { setShowGrid(rowLines || columnLines); }
void DataGrid::setAlternateRowColor(const QColor& color) { setAlternatingRowColors(color.isValid()); }
QList<zel::db::Bookmark> DataGrid::selectedBookmarks() const { return {}; }
void DataGrid::saveLayout(zel::text::IniFile&, const QString&) const {}
void DataGrid::restoreLayout(const zel::text::IniFile&, const QString&) {}
DataGridModel* DataGrid::gridModel() const { return &d->model; }

} // namespace zel::ui
