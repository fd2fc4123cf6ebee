#pragma once
// The export of a grid's rows into a file in the format the user chose: the save dialog
// "数据导出" with the formats offered, and the writing of the grid's own dataset (a workbook or
// the program's CSV) or of its visible columns (text, web page, RTF). After a file that was
// written, "<file>文件已生成!打开吗？" (caption "系统提示！") offers to open it.

#include "platform/ui/GridExportFormats.h"

#include <QString>

class QWidget;
namespace zel::db {
class Field;
}
namespace zel::ui {
class DataGrid;
}

// The save dialog (SaveDialog1) starting with the suggested name; false when cancelled. The
// format is the filter entry chosen (the name's extension when none is).
bool ChooseGridExportFile(QWidget* parent, const QString& suggestedName, QString& fileName, GridExportFormat& format);

// The grid's visible columns over the rows the user selected, when more than one is selected;
// over every row otherwise.
GridExportTable GridExportSelectionOf(zel::ui::DataGrid& grid);

// The title of a field's column in an exported workbook: its grid column's title as printed,
// else its grid title in the application's dictionary.
QString GridExportTitle(zel::ui::DataGrid& grid, const QString& appTitle, const zel::db::Field& field);

// Writes the grid into the file in the format, its extension made to match: the workbook (one
// sheet of that name, its columns titled by GridExportTitle) and the CSV from the grid's dataset, the others from the grid's visible
// columns, only the selected rows when selectionAlone and more than one row is selected. Then
// asks whether to open the file. False after a message when nothing was written; *written gets
// the name written.
bool ExportGridToFile(zel::ui::DataGrid& grid, const QString& fileName, GridExportFormat format,
                      const QString& sheetName, bool selectionAlone = false, QString* written = nullptr);
