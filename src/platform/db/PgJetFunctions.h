#pragma once
// The schema "zel" on a PostgreSQL server: the Jet functions that translated statements call
// (zel.left, zel.year, ...), as a script of CREATE OR REPLACE statements that can run again.

#include <QByteArray>

namespace zel::db {

// The script, UTF-8 (kept in PgJetFunctions.sql).
QByteArray pgJetFunctionsSql();

} // namespace zel::db
