#pragma once
// The file formats the table window's export writes, and the writers of its text formats. The
// format is the one the user chose in the save dialog: a workbook (xlsx), the program's CSV,
// tab-separated text, a web page or an RTF table; the file name gets that format's extension.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum class GridExportFormat { Xlsx, Csv, Text, Html, Rtf };

struct GridExportChoice {
    GridExportFormat format;
    QString filter; // the save dialog's filter entry
    QString suffix; // with the dot
};

// The formats offered, in the order of the save dialog's filter.
const QList<GridExportChoice>& GridExportChoices();
// The save dialog's filter text: the entries joined by ";;".
QString GridExportFilter();
// The format of a filter entry; the extension of the name when the entry is none of them; xlsx
// when neither tells.
GridExportFormat GridExportFormatOf(const QString& selectedFilter, const QString& fileName);
// The file name with the format's extension: a name ending in another known extension gets it
// replaced, any other name gets it appended.
QString GridExportFileName(const QString& fileName, GridExportFormat format);

// A grid's rows as text.
struct GridExportTable {
    QStringList titles;
    int rowCount = 0;
    std::function<QString(int row, int column)> cell;
};

// Writes the table as tab-separated GBK text (CR LF lines; tabs and line breaks in a value
// become blanks), an HTML page (UTF-8) or an RTF table. The file is replaced only when the whole
// file was written. False, with the reason in *error, when it could not be written.
bool WriteGridExport(const GridExportTable& table, GridExportFormat format, const QString& fileName, QString* error);
