#pragma once
// Cell values shared by the workbook readers (xls and xlsx): which number formats show dates,
// and a date serial number as a date.

#include <QString>
#include <QVariant>

namespace zel::sources {

// Whether a format code shows a date or a time ("yyyy-mm-dd", "h:mm", "[h]:mm").
bool isDateFormatCode(const QString& code);
// Whether a built-in number format (by its number) shows a date or a time.
bool isBuiltInDateFormat(int id);
// A serial number of a cell with a date format: a QDate for a whole day, a QDateTime otherwise
// (rounded to the second); the number itself when it is no date. Excel's fictitious 29 February
// 1900 is skipped.
QVariant serialToDate(double serial, bool date1904);

} // namespace zel::sources
