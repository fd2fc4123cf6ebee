#pragma once
// A grid as it is printed and exported: its visible columns with their titles, every row of its
// dataset, as pages or as a table of texts.

#include "platform/ui/GridExportFormats.h"
#include "platform/ui/GridPrintLayout.h"

#include <QList>
#include <memory>

namespace zel::db {
class DataSet;
class Field;
} // namespace zel::db
namespace zel::ui {
class DataGrid;
struct GridColumn;
} // namespace zel::ui

struct GridColumnRef {
    int index;
    zel::db::Field* field;
};

// Printing, exporting and merging see every row: the rows a progressive open has not read yet
// are read first.
zel::db::DataSet* WholeDataSet(zel::db::DataSet* ds);
// The grid's visible columns.
QList<GridColumnRef> PrintedColumns(zel::ui::DataGrid& grid);
// A column's printed title: of "upper|lower", the lower one.
QString PrintedColumnTitle(const zel::ui::GridColumn& c);

// The pages of a grid's visible columns and rows.
std::unique_ptr<GridPrintLayout> MakeGridPrintLayout(zel::ui::DataGrid& grid, const GridPrintTexts& texts);
// A grid's visible columns and rows as text.
GridExportTable GridExportTableOf(zel::ui::DataGrid& grid);
