#include "dataview/GridPages.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DataGrid.h"

#include <QHeaderView>
#include <QPointer>

using zel::db::DataSet;
using zel::db::Field;
using zel::db::FieldType;
using zel::ui::DataGrid;

namespace {

bool isNumber(FieldType t)
{
    switch (t) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Currency:
        return true;
    default:
        return false;
    }
}

} // namespace

DataSet* WholeDataSet(DataSet* ds)
{
    if (ds && ds->isActive())
        ds->waitForLoaded();
    return ds;
}

QList<GridColumnRef> PrintedColumns(DataGrid& grid)
{
    QList<GridColumnRef> out;
    for (int i = 0; i < grid.gridColumnCount(); ++i) {
        const zel::ui::GridColumn& c = grid.gridColumn(i);
        if (!c.visible)
            continue;
        out << GridColumnRef{i, grid.columnField(i)};
    }
    return out;
}

QString PrintedColumnTitle(const zel::ui::GridColumn& c)
{
    // "upper|lower": the lower title names the column.
    return c.title.section(QLatin1Char('|'), -1);
}

std::unique_ptr<GridPrintLayout> MakeGridPrintLayout(DataGrid& grid, const GridPrintTexts& texts)
{
    QList<GridPrintColumn> columns;
    const QList<GridColumnRef> refs = PrintedColumns(grid);
    for (const GridColumnRef& r : refs) {
        const zel::ui::GridColumn& c = grid.gridColumn(r.index);
        GridPrintColumn pc;
        pc.title = PrintedColumnTitle(c);
        pc.width = c.width > 0 ? c.width : grid.horizontalHeader()->sectionSize(r.index);
        if (pc.width <= 0)
            pc.width = 80;
        pc.alignment = c.alignment                   ? c.alignment
            : (r.field && isNumber(r.field->type())) ? Qt::AlignRight
                                                     : Qt::AlignLeft;
        columns << pc;
    }
    // While a progressive open reads on, the pages are laid out for the count the engine gives
    // and a page waits for the rest only when it needs rows not read yet, so the first page shows
    // at once. Footer rows are measured over every row: with them the rest is read first.
    DataSet* ds = grid.dataSet();
    int rows = -1;
    if (ds && ds->isActive() && ds->isLoading() && grid.footerRowCount() == 0)
        rows = ds->finalRecordCount();
    if (rows < 0) {
        WholeDataSet(ds);
        rows = ds && ds->isActive() ? ds->recordCount() : 0;
    }
    QFont body = grid.font();
    QFont title = grid.horizontalHeader()->font();
    auto cell = [refs, reading = QPointer<DataSet>(ds)](int row, int column) -> QString {
        if (reading && reading->isLoading() && row >= reading->settledRecordCount()) {
            try {
                WholeDataSet(reading);
            } catch (const zel::db::DbError&) {
                // The reading failed and closed the dataset, which says so itself.
            }
        }
        // The table may have lost rows since they were counted.
        if (!reading || row >= reading->recordCount())
            return QString();
        Field* f = refs.value(column).field;
        return f ? f->displayTextAt(row) : QString();
    };
    auto layout = std::make_unique<GridPrintLayout>(texts, columns, rows, cell, body, title);
    // The footer rows as the grid shows them, over every row read above: labels to the left,
    // values to the right.
    grid.updateFooters();
    if (grid.footerRowCount() > 0) {
        QPointer<DataGrid> shown(&grid);
        auto text = [shown, refs](int row, int column) -> QString {
            return shown && column < refs.size() ? shown->footerText(row, refs.at(column).index) : QString();
        };
        auto alignment = [shown, refs](int row, int column) -> Qt::Alignment {
            if (!shown || column >= refs.size())
                return Qt::AlignLeft;
            const std::vector<zel::ui::FooterCell>& cells = shown->gridColumn(refs.at(column).index).footers;
            const bool label = row < int(cells.size()) && cells[size_t(row)].kind == zel::ui::FooterKind::Static;
            return label ? Qt::AlignLeft : Qt::AlignRight;
        };
        layout->setFooterRows(grid.footerRowCount(), text, alignment);
    }
    return layout;
}

GridExportTable GridExportTableOf(DataGrid& grid)
{
    GridExportTable t;
    const QList<GridColumnRef> refs = PrintedColumns(grid);
    for (const GridColumnRef& r : refs)
        t.titles << PrintedColumnTitle(grid.gridColumn(r.index));
    DataSet* ds = WholeDataSet(grid.dataSet());
    t.rowCount = ds && ds->isActive() ? ds->recordCount() : 0;
    t.cell = [refs](int row, int column) -> QString {
        Field* f = refs.value(column).field;
        return f ? f->displayTextAt(row) : QString();
    };
    return t;
}
