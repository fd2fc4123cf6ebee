#pragma once
// The shown week of the work plan as an Excel workbook (xlsx): sheet "sheet1", the title merged
// across row 1 (size 18, bold, centred), below it the grid cell for cell (row r, column c of the
// grid at sheet row r + 2, column c + 1), trimmed, centred both ways, wrapped and framed by thin
// lines; the headers of Saturday and Sunday in blue and red; column A 10 wide, B to H 20.

#include <QList>
#include <QString>
#include <QStringList>

namespace zel {

// `cells` holds the grid's rows, each with the grid's columns (column 0 the row titles, then the
// shown days; row 0 the headers). Throws zel::office::OfficeError naming the file when it cannot
// be written.
void WriteWeekPlanWorkbook(const QString& path, const QString& title, const QList<QStringList>& cells);

} // namespace zel
