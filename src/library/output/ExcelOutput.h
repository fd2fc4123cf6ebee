#pragma once
// A dataset's rows to Excel workbooks, written directly (xlsx): a new workbook shown to the
// user, a workbook saved under a chosen name with its pictures and files written beside it, an
// empty import template with the field names, and the row of an Excel template definition.
//
// "A new workbook" is a file in the program's temporary folder handed to the desktop's program
// (OpenDocumentHook). Failures are shown (ShowMessageBox) and give false; nothing is reported as
// done after a failure.

#include "platform/db/DataSet.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zel {

// The field names whose columns get the text format "@", so that long digit strings stay exact.
bool IsTextFormattedColumn(const QString& fieldName);

namespace office {
class XlsxWriter;
}
// Row 1 of the current sheet: the field names (or the titles the function gives), the
// auto-increment field left out (its entry in the result is -1); the result gives each field's
// column. With textColumns the columns of IsTextFormattedColumn get the text format.
QList<int> WriteXlsxTitleRow(zel::office::XlsxWriter& w, const zel::db::DataSet& ds, bool textColumns,
                             const std::function<QString(const zel::db::Field&)>& title = {});

// A new workbook "sheet1": row 1 the field names, then one row per record from the first, the
// listed fields left out (names compared without regard to letter case), blob and picture
// fields empty but in their column. With a skip list (even an empty one) every value is written
// as text; without one numbers and dates are written as such. The current record stays
// current. The workbook is shown; the file name and the title only name the temporary file.
bool ExportDataSourceToExcel(zel::db::DataSet* dataSet, const QString& fileName, const QString& title,
                             const QStringList* skipList = nullptr);

// Writes the dataset's records into a workbook saved as the file (its name ending in ".xlsx":
// another extension is replaced, as the file holds an xlsx workbook), one sheet of the given
// name, row 1 the field names (or the column titles the function gives) without the
// auto-increment field. Columns of IsTextFormattedColumn are text; yes/no values are written as
// shown (是/否). A blob field's value is written into the "download" folder below the program
// folder under a name made safe from the trimmed 姓名, the field name and the record number
// (the extension from the field "<field>kzm", else that of the picture the bytes hold, else
// ".bmp"); the cell gets the relative path "download\<name>". Pictures that could not be written
// are listed in a warning, their cells left empty. Then asks "<file>文件已生成!打开吗？" and
// shows the workbook on Yes. False, after a message, when the workbook could not be written;
// *writtenFile gets the name written.
bool ExportDatasetToExcel(const QString& sheetName, const QString& fileName, zel::db::DataSet* dataSet,
                          QString* writtenFile = nullptr,
                          const std::function<QString(const zel::db::Field&)>& columnTitle = {});

// A new workbook whose first row holds the dataset's field names (without the auto-increment
// field), shown to the user as the template of an import. The title is not used.
bool OpenExcelImportTemplate(const QString& title, zel::db::DataSet* dataSet);

// The Excel template with that id of the application appTitle ("usys_xlstab"): its file name,
// sheet name and first row. The template id, or 0 when there is none (the values then empty
// and 0). Errors leave the values read so far.
int GetExcelTemplate(const QString& appTitle, int templateId, QString& fileName, QString& sheetName, int& firstRow);

} // namespace zel
