#pragma once
// The table window's printing, export and template output: the grid printer of the window
// (its texts, fonts and the grid it prints), the preview and printing of that grid, the print
// setup, the export of the grid that last had the focus in the format chosen, and the Word and
// Excel template menus. InstallGridOutput fills the window's seams and commands.

#include "dataview/GridPages.h"
#include "platform/ui/GridExportFormats.h"
#include "platform/ui/GridPrintLayout.h"

#include <QPointer>
#include <memory>

class TfrmDBGrid;
namespace zel {
class TemplateRecordSource;
}
namespace zel::ui {
class DataGrid;
}

// The grid printer of a window (PrintDBGridEh1).
struct WindowPrinter {
    GridPrintTexts texts;
    QPointer<zel::ui::DataGrid> grid; // the grid printed; DBGrid1 until a detail grid is previewed
    QString exportGridName;           // the grid that last received the focus (ExportGridName)
    bool headerSet = false;           // a print command or the setup has set the header
};

// The window's printer, made on first use, footer "第 &[page] 页". Until a print command or
// the print setup sets its header, the header centre text and font follow the window's print
// header, which the window's set-up fills after the printer may already exist.
WindowPrinter& GridPrinterOf(TfrmDBGrid& window);

// Shows the preview of the window's printer (modal).
void PreviewWindowGrid(TfrmDBGrid& window);
// The grid of the window that the export takes: the one named by ExportGridName, DBGrid1 when
// that names none.
zel::ui::DataGrid* ExportGridOf(TfrmDBGrid& window);
// Writes the grid into the file in the format (its extension made to match); the workbook and
// CSV through the dataset exports, the others from the grid's columns. False after a message.
bool ExportGridFile(TfrmDBGrid& window, zel::ui::DataGrid& grid, const QString& fileName, GridExportFormat format,
                    QString* written = nullptr);
// DataExportClick: the save dialog (SaveDialog1), then the export in the format chosen.
void DataExportClick(TfrmDBGrid& window);

// The window's records for the template outputs (detail grids GRID1..GRID8 as its tables).
std::unique_ptr<zel::TemplateRecordSource> WindowRecordSource(TfrmDBGrid& window);
// Builds the Word and Excel template menus under mnuDataToDoc and mnuDataToxls.
void LoadTemplateMenus(TfrmDBGrid& window);

void InstallGridOutput();
