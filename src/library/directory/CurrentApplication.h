#pragma once
// The launcher's copy of an application's registry row (usys_system) into the current-application
// variables before its table window opens, with the application's row filter and grouping fields.

#include <QString>

namespace zel {

// The row filter of an application from its stored sFilter: empty for a user of level 0 to 2 when
// the filter is "USERID=USERNAME" (any case), else the filter with its macros expanded.
QString ApplicationRowFilter(const QString& sFilter);

// Writes the first three lines of the grouping field text into [<CurAppTitle>] ClassField,
// ClassField1 and ClassField2 of "ini\zel.ini"; a missing line keeps its key, a blank text changes
// nothing. Errors are ignored.
void ApplyGroupFields(const QString& groupField);

// Finds the registry row of a table-window application by its title (a row with a table first,
// preferring the flag of the kind: "1" for kinds "1" and "6", else "0"), and copies it into the
// current-application variables: CurAppTitle, CurAppID, CurAppIDText, CurAppTable,
// CurAppFieldList, the page settings, CurAppHasForm, CurAppShareFlag, CurAppRowFilter, then the
// optional columns (post-save statement and hint, query fields, query and update mode, record
// and group hints, department column, report title), stopping at the first one the registry
// lacks (those left are empty, not the previous application's). Kind "6" forces the query mode. Clears CurAppFormStyle
// and writes the grouping fields. Gives the row's table in firstTable; false,
// changing nothing, when there is no row of that title. Database errors throw zel::db::DbError.
bool LoadTableApplication(const QString& title, const QString& kind, QString& firstTable);

} // namespace zel
