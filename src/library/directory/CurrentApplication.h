#pragma once
// The reader of an application's registry row (usys_system): what the launcher and the window
// openers know of an application before its window opens, with its row filter and grouping fields.

#include "library/directory/AppContext.h"

#include <QString>
#include <optional>

namespace zel::db {
class DataSet;
}

namespace zel {

// The row filter of an application from its stored sFilter: empty for a user of level 0 to 2 when
// the filter is "USERID=USERNAME" (any case), else the filter with its macros expanded.
QString ApplicationRowFilter(const QString& sFilter);

// Writes the first three lines of the grouping field text into [<title>] ClassField, ClassField1
// and ClassField2 of "ini\zel.ini"; a missing line keeps its key, a blank text changes nothing.
// Errors are ignored.
void ApplyGroupFields(const QString& title, const QString& groupField);

// An application as its registry row gives it.
struct ApplicationRow {
    AppContext app;
    QString flag;          // Flag, trimmed: "0" record form, "1" table window, "2" program, "3" tool
    QString firstTable;    // FirstTable, trimmed, as stored (app.appTable is without "dbo.")
    QString groupFields;   // GroupField: the text ApplyGroupFields writes
    bool extTable = true;  // ExtTable; true when the registry lacks the column
    QString databaseAlias; // DatabasAlias, trimmed: the application's own database, if any
};

// Reads the current row of a dataset over usys_system as the launcher opens the application in
// the kind's window ("1" table window, "6" table window in query mode, else the record form).
// The title is the title given, not the row's. The application: ID, the table, the field list,
// the page settings (a record form has at least one page), the form style (0 for a table
// window), the short-cut flag, hasForm (Flag "0"), shareFlag, the row filter
// (ApplicationRowFilter of sFilter), then the optional columns (post-save statement and hint,
// query fields, query and update mode, record and group hints, department column, report title)
// in that order, stopping at the first one the registry lacks: those left are empty. Kind "6"
// forces the query mode. Writes nothing. Database errors throw zel::db::DbError.
ApplicationRow ReadApplicationRow(const zel::db::DataSet& row, const QString& title, const QString& kind);

// Finds the registry row of an application by its title (a row with a table first, preferring the
// flag of the kind: "1" for kinds "1" and "6", else "0"; then a row with a table and flag "1";
// then the first row of the title) and reads it (ReadApplicationRow). Nothing when there is no row
// of that title. Database errors throw zel::db::DbError.
std::optional<ApplicationRow> ReadApplication(const QString& title, const QString& kind);

} // namespace zel
