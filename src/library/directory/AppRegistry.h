#pragma once
// The application registry usys_system: one row per navigator entry, arranged in a tree by codes
// (child is a row's own code, parent the code of its folder). New folders and program entries,
// ids and codes, renaming with the rows that carry the title, moving, deleting, ordering, and
// the lookups of parents, children, tables and owners. Everything runs on the library connection
// in its dialect; database errors throw zel::db::DbError unless said otherwise.

#include <QString>

namespace zel {

// Adds a folder "新目录" under the parent code with the next free tree code; returns its dispid,
// which is also its id in the Oracle dialect.
int InsertFolder(const QString& parent);

// Adds an external entry (flag "2", owner CurrentUserName, OrderID 0) for a program file,
// document or web address.
void InsertProgramEntry(const QString& file, const QString& title, const QString& parent, const QString& child);

// The greatest usys_system id plus 1 (1 for an empty registry), the greatest id itself (0), and
// the greatest usys_inform id plus 1.
int NextAppId();
int MaxSystemId();
int NextInformId();

// The code after the greatest tree code (IncrementCode of it; "1" for an empty registry), with
// "10" replaced by "A00001".
QString NextChildCode();

// A new title, and a new title with its program file, for the row of the id.
void RenameApplication(int id, const QString& title);
void RenameApplicationFile(int id, const QString& title, const QString& file);

// Renames the title in a table that carries it in TableName (usys_dict) or AppName (usys_dotab,
// usys_xlstab). The table must be a plain name; anything else throws.
void RenameTableNameRefs(const QString& table, const QString& oldTitle, const QString& newTitle);
void RenameAppNameRefs(const QString& table, const QString& oldTitle, const QString& newTitle);

// Makes the moved row a child of the target row. Throws, changing nothing, when the target row
// does not exist or when the move would put a row below itself (the target is the moved row or
// lies below it).
void MoveApplication(int targetId, int movedId);

// Deletes the row of the id; rows of other tables that refer to it are left alone.
void DeleteApplication(int id);

// The display position (DispId) of the rows with the title.
void SetAppOrder(const QString& title, int position);

// The parent code of the row of the id; empty when there is no such row.
QString GetAppParent(int id);

// The titles of the rows under the parent code in dispid order, each followed by CR LF.
QString GetChildAppTitles(const QString& parent);

// Stores the grouping text and whether the tree shows record counts.
void SetAppGroupText(int id, const QString& groupText, bool groupRecordCount);

// The table of the first row with the title; empty when it has none or there is no row.
QString GetAppFirstTable(const QString& title);

// Database and table of the application with this title: the first of its rows that has a
// table (else the last row). The database is "Control" for SQL Server; in the Jet dialect the
// row's alias when its table is external and none otherwise; else the row's alias.
void GetAppSource(const QString& title, QString& database, QString& table);

// Appends "AppName='<title>'" for each application of the owner to the filter, joined by " or ";
// titles are quoted. An owner without applications leaves the filter as it was.
void OwnerAppFilter(const QString& owner, QString& filter);

// An application id given as text (blanks around it allowed); anything but a whole number throws
// zel::db::DbError, so that it is refused before a query runs.
int AppIdNumber(const QString& text);

// The number of master/detail links of the application (id as text; a text that is no number
// throws).
int MasterDetailCount(const QString& appId);

// The insert statements of InsertFolder and InsertProgramEntry in the open library's dialect:
// the Oracle dialect writes the id itself.
QString InsertFolderSql();
QString InsertProgramEntrySql();

} // namespace zel
