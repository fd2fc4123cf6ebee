#pragma once
// What the table manager keeps apart from its window: its structure table and the Chinese names of
// the field types (the column statements are ColumnStatements.h).

#include "platform/db/DbTypes.h"

#include <QString>

// The table manager's structure table; errors ignored.
void CreateDbStruTable();
// Its name (USYS_DBStru).
QString DbStruTableName();

// The Chinese name of a field type; a type without a name leaves the text unchanged.
void FieldTypeName(zel::db::FieldType type, QString& text);
