#pragma once
// Library files: a new resource library, the backups of the open library (into a chosen file or
// into the program's "backup" folder) and the date of the last automatic backup, kept in the
// library's usys_backup table. A backup is due when that date is more than 30 days ago.
//
// The library has no widgets: the routines that ask for a file name go through FileDialogHook,
// which the shell points at its file dialog (and tests at a stand-in).

#include <QDateTime>
#include <QString>

namespace zel {

// What a routine asks the file dialog for. The filter is written "描述|*.ext|描述|*.ext".
struct FileDialogRequest {
    bool save = false;
    QString title;
    QString filter;
    QString folder;      // start folder
    QString fileName;    // proposed name (save dialogs)
    int filterIndex = 1; // in: the filter shown first; out: the filter chosen (1-based)
};

// Returns the chosen file, or an empty text when the dialog was cancelled.
using FileDialogFn = QString (*)(FileDialogRequest& request);
// Never null; until the shell sets it, every dialog counts as cancelled.
extern FileDialogFn FileDialogHook;

// The name of a backup of a library: its file name without folder, with the first occurrence of
// its extension removed, followed by the time as "YYMMDDHHMM" and the extension:
// "data/vobn.zel" at 14:05 on 3 March 2019 gives "vobn1903031405.zel".
QString BackupFileName(const QString& libraryPath, const QDateTime& when);

// The file of the open library: CurrentLibraryPath as it is when absolute; a relative one is
// taken in the current folder when the file is there, else below the program folder.
QString LibraryFilePath();

// Creates a new, empty library file; false when the file exists or cannot be created.
bool CreateJetDatabase(const QString& file, const QString& password);

// The new-library command's file: asks for a name ("新建资源库", filter "系统库文件|*.zel", the
// program folder), adds ".zel" unless the name has that extension, refuses an existing file,
// creates it and gives it every system table and the "admin" user on a connection of its own.
// Only a complete file is connected on DModule->ADOConnection, which until then stays on the
// library it had; CurrentLibraryPath names the new file and LibraryReady is set. A file that
// could not be completed is deleted again and the database error is thrown to the caller. When
// the complete file cannot be connected, the library it had is connected again; when that fails
// too, LibraryReady is cleared before the error of the new file is thrown.
// False, with a message, when the name was refused or the file could not be created; false
// without one when the dialog was cancelled.
bool NewLibraryFile();

// Copies the open library into a file the user chooses ("库文件备份", proposed name the backup
// name). An existing target is refused with "数据库文件<file>已经存在！". True only when the copy
// was made ("数据库文件<file>备份成功！"); a copy that failed is reported.
bool BackupLibraryAs();

// Copies the open library into "<program folder>backup/<backup name>", creating the folder.
// A bare CurrentLibraryPath (no folder) is made absolute against the program folder first. An
// existing target is reported and not overwritten. True only when the copy was made; a copy
// that failed is reported. Throws FileError("Cannot create backup") when the folder cannot be
// created.
bool BackupLibraryToFolder();

// The dialect state of an open library file: Jet SQL, no server, system tables present.
void SetLibraryFileDialect();

// "Create Table usys_backup (backupdate datetime)"; true when it ran.
bool CreateBackupTable();

// True when the date of the first usys_backup row is more than 30 days before now, or when the
// table holds no date (it is created when missing). False when the table cannot be read.
bool BackupIsDue(const QDateTime& now = QDateTime::currentDateTime());

// Writes now into the first usys_backup row (adding one to an empty table); false on any error.
bool StampBackupDate(const QDateTime& now = QDateTime::currentDateTime());

} // namespace zel
