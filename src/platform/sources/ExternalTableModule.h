#pragma once
// Shows an external table to SQL on a library connection, so that a Query or Table opens it
// like any library table ("select * from [设备管理]"): a temporary SQLite virtual table over the
// table's reader. Nothing is copied; the dataset reads the rows straight from the file. Rows
// posted by the dataset go to the table's own writer (dBase, Paradox, ODBC), and a read-only
// table refuses them with its reason.

#include "platform/sources/ExternalTable.h"

#include <memory>

namespace zel::db {
class Connection;
class Query;
} // namespace zel::db

namespace zel::sources {

// Creates the temporary table "name" over the external table; an earlier one of that name is
// replaced. Throws SourceError (the connection must be open).
void attachExternalTable(zel::db::Connection& connection, const QString& name, std::shared_ptr<ExternalTable> table);
// Drops the temporary table; nothing happens when there is none.
void detachExternalTable(zel::db::Connection& connection, const QString& name);

// The external table attached under the name on the connection, or null.
std::shared_ptr<ExternalTable> attachedExternalTable(zel::db::Connection& connection, const QString& name);

// Opens the query with its rows read straight from the table's reader into the dataset, when
// its statement is a plain "select * from <name>" of a table attached on its connection, without
// parameters; its fields, editing and refresh stay those of the statement. False, with nothing
// done, for any other statement. Throws DbError like DataSet::open().
bool openFromAttachedTable(zel::db::Query& query);

} // namespace zel::sources
