/*
 * Takes a grid from the save dialog to a written file. ExportGridToFile waits until the dataset is
 * fully read, then branches by format: workbook and CSV are made from the dataset, the other
 * formats from a table of titles and a cell function built over the grid's columns. That table can
 * be narrowed to the selected rows by GridExportSelectionOf. GridExportTitle serves the workbook
 * branch as a callback that titles its columns.
 */
#include "dataview/GridExport.h"

#include "dataview/GridPages.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/directory/Dictionary.h"
#include "library/output/CsvExchange.h"
#include "library/output/ExcelOutput.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DataGrid.h"

#include <QFileDialog>
#include <algorithm>

using namespace zel;
using zel::db::DataSet;

bool ChooseGridExportFile(QWidget* parent, const QString& suggestedName, QString& fileName, GridExportFormat& format)
{
    QFileDialog dialog(parent, QStringLiteral("数据导出"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(GridExportFilter());
    dialog.selectFile(suggestedName);
    // On cancel both output arguments keep the values the caller gave them.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().constFirst();
    format = GridExportFormatOf(dialog.selectedNameFilter(), fileName);
    return true;
}

GridExportTable GridExportSelectionOf(zel::ui::DataGrid& grid)
{
    GridExportTable t = GridExportTableOf(grid);
    const DataSet* ds = grid.dataSet();
    const QList<zel::db::Bookmark> marks = grid.selectedBookmarks();
    if (!ds || !ds->isActive() || marks.size() < 2)
        return t;
    // Bookmarks that no longer resolve to a position are dropped. The rest are sorted and made
    // unique, so rows come out in dataset order and not in the order of selection: positions 7, 2,
    // 2 become 2, 7.
    std::vector<int> positions;
    for (zel::db::Bookmark b : marks) {
        const int p = ds->bookmarkPosition(b);
        if (p >= 0)
            positions.push_back(p);
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    t.rowCount = int(positions.size());
    // The new function keeps a copy of the whole-table one and translates the row: with positions
    // 2 and 7, export row 1 reads dataset row 7. The positions are captured by value because the
    // function outlives this call.
    t.cell = [all = t.cell, positions](int row, int column) { return all(positions[size_t(row)], column); };
    return t;
}

QString GridExportTitle(zel::ui::DataGrid& grid, const QString& appTitle, const zel::db::Field& field)
{
    // Fields are matched by address, so the field has to be the very object the grid column refers
    // to and not another one of the same name.
    for (int i = 0; i < grid.gridColumnCount(); ++i) {
        if (grid.columnField(i) == &field)
            return PrintedColumnTitle(grid.gridColumn(i));
    }
    QString title = field.name();
    try {
        GridTitleOfField(appTitle, field.name(), title);
    } catch (const zel::db::DbError&) {
        // No dictionary to ask (an external source): the field's name.
    }
    // For a two-level title "upper|lower" the part after the last bar is kept, as
    // PrintedColumnTitle does; a title without a bar stays whole.
    return title.section(QLatin1Char('|'), -1);
}

bool ExportGridToFile(zel::ui::DataGrid& grid, const QString& fileName, GridExportFormat format,
                      const QString& sheetName, bool selectionAlone, QString* written)
{
    const QString file = GridExportFileName(fileName, format);
    // Set before anything is written, so the caller gets the adjusted name even when the export
    // then fails.
    if (written)
        *written = file;
    DataSet* ds = WholeDataSet(grid.dataSet());
    if (!ds || !ds->isActive()) {
        ShowMessageBox(QStringLiteral("当前表格没有打开的数据，无法导出。"), MessageIcon::Warning);
        return false;
    }
    switch (format) {
    case GridExportFormat::Xlsx: {
        // The workbook asks about opening itself, once it is written.
        ds->disableControls();
        bool ok = false;
        try {
            ok = ExportDatasetToExcel(sheetName, file, ds, written, [&grid, &sheetName](const zel::db::Field& f) {
                return GridExportTitle(grid, sheetName, f);
            });
        } catch (...) {
            // The controls have to be enabled again on this way out too, or the disabling would
            // outlast the failed export. The exception then goes on to the caller.
            ds->enableControls();
            throw;
        }
        ds->enableControls();
        // Returning here skips the question at the end, which would otherwise be asked a second
        // time.
        return ok;
    }
    case GridExportFormat::Csv:
        if (ds->isEmpty()) {
            ShowMessageBox(QStringLiteral("当前的数据记录为空!"), MessageIcon::Warning);
            return false;
        }
        if (!ExportCsv(ds, file))
            return false;
        break;
    default: {
        QString error;
        // The selection matters in this branch alone; workbook and CSV take the dataset whatever
        // selectionAlone says.
        const GridExportTable table = selectionAlone ? GridExportSelectionOf(grid) : GridExportTableOf(grid);
        if (!WriteGridExport(table, format, file, &error)) {
            ShowMessageBox(error, MessageIcon::Warning);
            return false;
        }
        break;
    }
    }
    if (AskYesNo(QStringLiteral("%1文件已生成!打开吗？").arg(file), MessageIcon::Information,
                 QStringLiteral("系统提示！")))
        OpenDocument(file);
    return true;
}
