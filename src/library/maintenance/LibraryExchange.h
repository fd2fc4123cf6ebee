#pragma once
// The library file as a whole: whether a file can serve as a library, online backups of a
// library file, restoring a backup over the open library, and the exchange of the application
// registry and the data dictionary through a system-library file (".zeb").

#include <QString>

namespace zel::db {
class Connection;
class DataSet;
} // namespace zel::db

namespace zel {

// True when the file opens with the library connection string and has the table usys_system.
bool CanOpenLibraryFile(const QString& file);

// Copies a library file into target with SQLite's online backup (a consistent copy also while
// another connection writes), through a temporary file in the target's folder renamed at the
// end; an existing target is not replaced. Throws zel::db::DbError with the reason.
void BackupLibraryFile(const QString& source, const QString& target);

// Puts the backup in place of the open library (LibraryFilePath): the file must be a library;
// the library's connection is closed, the backup copied into a temporary file of the library's
// folder and renamed over the library, and the connection opened again. On any failure the old
// library stays and is connected again; error says why. True when the backup is in place.
bool RestoreLibrary(const QString& backup, QString& error);

// The system-library file of the open library: LibraryFilePath with its first ".zel" removed
// and ".zeb" appended.
QString SystemLibraryFileName();

// Writes the registry (usys_system) and/or the dictionary (USYS_DICT) of the open library into
// its system-library file, ids included, so that an update keeps the ids that rights,
// master/detail and template rows refer to. The file is written in full or not at all. Shows
// the outcome; true when the file was written.
bool ExportSystemLibrary(bool withApplications, bool withDictionary);

// Replaces the library's registry and/or dictionary with those of a system-library file chosen
// in the file dialog ("更新系统文件"). The new tables are built inside one transaction that is
// committed only when every row was copied; on failure the library keeps its tables. Shows the
// outcome; true when the update ran. The file may also be given (no dialog then).
bool UpdateFromSystemLibrary(bool replaceApplications, bool replaceDictionary, const QString& file = QString());

// Appends every row of the source to the target, each column of the target but "ID" taking
// the source's column of the same name (a missing column or a refused value is skipped).
void CopyRowsExceptId(zel::db::DataSet& source, zel::db::DataSet& target);

// Copies every row of a table from one connection to another, ids included, with bound values.
// Throws zel::db::DbError.
void CopyTableRows(zel::db::Connection& from, zel::db::Connection& to, const QString& table);

} // namespace zel
