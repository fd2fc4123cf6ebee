#pragma once
// Import of whole applications from one workbook whose sheets are named like applications: each
// chosen sheet's rows appended to its application's table, columns matched to fields by name,
// files named in BLOB columns loaded. Each table is one transaction together with the delete of
// its old rows, so a table either takes the whole sheet or stays as it was. Without widgets.

#include "platform/sources/ExternalTable.h"

#include <QStringList>
#include <functional>

namespace zel::db {
class Connection;
}

// The sheets of the workbook that are named like an application of the library, in sheet order.
QStringList WorkbookModuleTitles(zel::sources::ExternalSource& workbook, zel::db::Connection& library);

// The application's table (usys_system.FirstTable), or the title when it has none.
QString GetModuleTable(zel::db::Connection& library, const QString& title);

// The files that cells of BLOB columns name: read from inside the workbook's folder; outside it
// only when readOutside (asked once, before any file is read, with how many and the first)
// agrees. `read` gathers the files read.
struct WorkbookFiles {
    QString folder;
    std::function<bool(int count, const QString& first)> readOutside;
    bool outsideAllowed = false;
    QStringList read;
};

// Appends the sheet's rows to the table (after deleting its rows when asked), in one
// transaction; a row that shares no column with the table is left out. Throws zel::db::DbError
// (the table is then as it was).
int ImportSheet(zel::sources::ExternalTable& sheet, zel::db::Connection& library, const QString& table,
                bool deleteFirst, WorkbookFiles* files = nullptr);

// Imports the sheets of the titles; returns the titles whose import failed (their tables are
// unchanged) with the reason after a "：".
QStringList ImportCheckedModules(zel::sources::ExternalSource& workbook, zel::db::Connection& library,
                                 const QStringList& titles, bool deleteFirst,
                                 const std::function<void(int done)>& progress = {}, WorkbookFiles* files = nullptr);
