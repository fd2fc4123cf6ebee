#pragma once
// Changes of the navigator's entries in the application registry usys_system, addressed by id:
// renaming an entry with the rows that carry an application's title (in one transaction), the
// registration of new table-window and record-form applications, the ids of new folders and
// program entries, and the order of the entries of a folder. Database errors throw
// zel::db::DbError.

#include <QList>
#include <QString>

namespace zel {

// One registry row as the navigator tree shows it.
struct RegistryNode {
    int id = 0;
    QString parent; // the folder's tree code
    QString child;  // the row's own tree code
    QString title;  // trimmed
    QString firstTable;
    QString flag; // trimmed
    QString exeFileName;
};

// Every row of the registry in display order (dispid, then id).
QList<RegistryNode> ReadRegistryNodes();
// The row of the id; false when there is none.
bool ReadRegistryNode(int id, RegistryNode& node);

enum class RenameResult {
    Renamed,
    Unchanged, // the title is the one the row has
    Duplicate, // another row has the title already
};

// Renames the row of the id. For an application (a row with a table or a flag) the dictionary
// rows (usys_dict.TableName) and the Word and Excel template rows (usys_dotab.AppName,
// usys_xlstab.AppName) of the old title get the new title in the same transaction; a table the
// library does not have is skipped. A folder changes only its own row. An empty title, or a row
// that does not exist, throws; a failure changes nothing.
RenameResult RenameNavigatorEntry(int id, const QString& newTitle);

// A new folder "新目录" below the parent code (InsertFolder); returns its id.
int InsertFolderEntry(const QString& parent);
// A new program or web entry (InsertProgramEntry); returns its id.
int InsertProgramEntryId(const QString& file, const QString& title, const QString& parent, const QString& child);

// The values of a new table-window application "创建数据窗口" (Flag "1") over the table and field
// list of the application opened last.
struct NewGridEntry {
    QString table;
    QString fieldList;
    QString userName;
    bool shareFlag = false;
    bool shortCut = false;
    bool extTable = false;
    QString parent; // the folder's tree code
};
// Registers it and returns its id: FirstTable, AppTitle "创建数据窗口", FirstFieldlist, Flag "1",
// OrderID 0, UserName, DispID (the next id), shareflag, ShortCut, countflag, ExtTable,
// GroupRecn and GroupCoding false, Parent and a new child code.
int InsertGridEntry(const NewGridEntry& entry);

// The values of a new record-form application (Flag "0").
struct NewFormEntry {
    QString table;
    QString title;
    QString fieldList;
    QString owner; // also the creator and the user name
    QString description;
    bool shareFlag = false;
    int pageCount = 1;
    int formStyle = 0;
    bool shortCut = false;
    bool extTable = false;
    QString pageField;   // stored only with more than one page
    QString pageCaption; // likewise
    QString parent;
};
// Registers it with today's date and a new child code and display position; returns its id.
int InsertFormEntry(const NewFormEntry& entry);

// The table name a new record-form application stores: for a table outside the library only the
// file name, without everything from its first "." unless it begins with "dbo."; for a table in
// the library the program folder in front of it (compared in upper case) is removed.
QString NewFormTableName(const QString& table, bool inLibrary, const QString& programDir);

// The rows below a parent code in display order: id and title.
struct ChildEntry {
    int id = 0;
    QString title;
    bool operator==(const ChildEntry&) const = default;
};
QList<ChildEntry> ChildEntries(const QString& parent);

// Gives the row of the id the display position (DispId); rows of the same title elsewhere keep
// theirs.
void SetEntryOrder(int id, int position);
// Writes the positions 0, 1, ... of the ids in that order, in one transaction.
void SetEntriesOrder(const QList<int>& ids);

} // namespace zel
