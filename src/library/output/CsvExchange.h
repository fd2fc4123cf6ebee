#pragma once
// The program's CSV files (GBK, lines ended by CR LF): a dataset's records written out and read
// back in.
//
// Line 1 holds the fields' display names, each further line one record in field order. A value
// holding a comma, a quote, a line break or blanks at either end is quoted (quotes inside it
// doubled), so every value reads back as it was: a memo keeps its line breaks. Older files wrote
// a memo's line breaks as "#": an unquoted "#" read into a memo field still becomes CR LF, and a
// memo holding "#" is therefore always written quoted.

#include "platform/db/DataSet.h"

#include <QString>

#include <functional>

namespace zel {

// Writes the dataset's records into the file (replaced only when the whole file was written).
// Blob and picture fields are written as empty values, memos as their plain text. A dataset
// without records writes no file and gives false without a message. A failed write is shown
// and gives false. Characters GBK cannot hold are written as "?" with a warning.
bool ExportCsv(zel::db::DataSet* dataSet, const QString& fileName);

// Told how far an import has come (characters of the file's text read, of all); false cancels.
using CsvProgress = std::function<bool(qint64 done, qint64 total)>;

// Appends the file's records to the dataset. Titles are matched exactly to the fields' display
// names (up to 1023 columns); values under titles without a field, and values beyond the
// titles, are dropped; an empty line appends an empty record; a value a field refuses is left
// out. With one record-rules engine attached to the dataset (and not standing aside), every
// record is posted through it: its defaults, numbers and checks apply. The import runs as one
// transaction: a record that cannot be added or posted undoes the whole import, which is shown
// with the reason; a cancel through progress undoes it silently. A file that is not GBK text (a
// UTF-8 file, or bytes that are no GBK character) is refused with a message that says so, and
// nothing of it is imported. When no title matches: "导入的数据和当前表数据结构不同，导入失败！".
// False when nothing was imported. The records written in batches are not kept in the
// dataset's rows meanwhile: at the end the dataset reads the table anew, a large one as
// openAsync() does (the first and the last rows at once, the rest behind), and the last record
// is current when it is among the rows read.
bool ImportCsv(const QString& fileName, zel::db::DataSet* dataSet, const CsvProgress& progress = {});

// Takes the next value off the front of a line: the line is trimmed; a value starting with '"'
// runs to the closing quote (a doubled quote inside it is one quote) and the rest up to and
// including the next "," is dropped; otherwise the value is the trimmed text up to the next ","
// which goes with it. Without a further "," the value is the whole rest and the line becomes
// empty.
void CsvNextValue(QString& line, QString& value);

} // namespace zel
