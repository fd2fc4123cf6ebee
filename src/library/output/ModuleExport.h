#pragma once
// The tables of chosen applications of the open library written into one workbook, one sheet
// per application in the order given (the layout the all-applications import reads back):
// row 1 the field names without the auto-increment field, then one row per record; pictures
// and files of blob fields written into the "download" folder below the program folder and
// referenced from their cells. The empty-template mode writes row 1 only.

#include <QString>
#include <QStringList>
#include <functional>

namespace zel {

// The applications offered for export: the titles of usys_system with a Flag other than empty,
// "2" and "3", without 邮编大全, 航班查询 and 生日提醒, query and update modes, statistics
// (Flag "1" with "统计" in the title) and lists over "-4" tables.
QStringList LoadExportModules();

struct ModuleExportOptions {
    bool emptyTemplate = false;                           // row 1 only
    bool withFiles = true;                                // blob fields into the download folder
    std::function<void(const QString&)> status;           // status panel 0
    std::function<void(int value, int maximum)> progress; // the progress bar
};

// Writes the workbook into the file. Applications without a table leave a default sheet
// "Sheet<j>"; an application whose table cannot be opened gets the sheet title + j, empty. At
// least three sheets, as a new workbook has. Pictures or files that could not be written are
// listed in a warning, their cells empty. False, after a message, when the workbook could not
// be written.
bool ExportModulesToExcel(const QStringList& titles, const QString& fileName, const ModuleExportOptions& options);

} // namespace zel
