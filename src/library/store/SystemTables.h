#pragma once
// The system tables of a resource library: which tables they are, their creation in the three dialects (the full set
// for a new library, one table at a time as a fallback, and the recreation of the registry and
// the dictionary when a system library is applied), the column upgrades of older libraries and the
// system title.

#include "platform/db/DbTypes.h"

#include <QString>
#include <QStringList>
#include <array>

namespace zel::db {
class Connection;
}

namespace zel {

// The system tables, in the order the program knows them by (their positions are used).
extern const std::array<QString, 26> SystemTableNames;

// Whether the table is one of SystemTableNames (compared without regard to letter case).
bool IsSystemTableName(const QString& table);

// Creates every system table of a new library and its "admin" user, in one transaction: the
// first failing statement stops the sequence, leaves the library as it was and throws.
void CreateSystemTables();
// The statements CreateSystemTables runs, in order (SQL Server's dialect, which the library's
// translation takes too), for a server database that gets the system tables.
QStringList SystemTableStatements();

// One creator per table, each run after opening that table failed. A table that exists is left
// as it is; otherwise it is created (the users table with its one "admin" row). Errors throw,
// except in CreateUsersTable, which ignores them (the login that follows reads the table).
void CreateUsersTable();
void CreateDispListTable();
void CreateDictTable();
void CreateDotabTable();
void CreateDotab1Table();
void CreateXlsTable();
void CreateXls1Table();
void CreateDispFieldTable();
void CreateMastDetailTable();
void CreateLogTable();
void CreateInformTable();
void CreateInform1Table();

// Password protection of a table of the fallback creators; there is nothing to protect on this
// platform, so it does nothing.
void ProtectParadoxTable(const QString& table, const QString& password);

// Drop (ignoring the error) and recreate the registry and the dictionary on a connection.
void RecreateSystemTable(zel::db::Connection& connection);
void RecreateDictTable(zel::db::Connection& connection);

// Add the columns that older libraries lack; true when at least one column was added, false
// when every column was there already (or no library is open). A column that could not be added
// (a locked library, a missing table) throws zel::db::DbError; the columns added before stay.
bool UpgradeDictTable();
bool UpgradeSystemTable();
// Adds the user state (every existing user becomes "正常") and the display name; errors ignored
// (a column that exists is the usual case; the caller's users query that follows reports others).
void UpgradeUsersTable();

// The grouping field of an application, adding the column when the registry lacks it; false when
// it could not be stored.
bool SetAppGroupField(const QString& appId, const QString& field);
// The print title of an application; false when the update failed.
bool SetAppReportTitle(const QString& appId, const QString& title);

// The system title in USYS_SETUP, replaced in one transaction; false, with the stored title
// unchanged, when it could not be written (or no library is open).
bool SetSystemTitle(const QString& title);
// The trimmed stored title, or "泽尔装备管理系统2018" when there is none. Throws when the
// library has no USYS_SETUP table.
QString GetSystemTitle();

} // namespace zel
