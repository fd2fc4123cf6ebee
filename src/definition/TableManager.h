#pragma once
// What the table manager keeps apart from its window: its structure table, the Chinese names of
// the field types and the column types it offers.

#include "platform/db/DbTypes.h"

#include <QString>
#include <array>

// The table manager's structure table; errors ignored.
void CreateDbStruTable();

// The Chinese name of a field type; a type without a name leaves the text unchanged.
void FieldTypeName(zel::db::FieldType type, QString& text);

// Column types offered by the table manager, by list position.
extern const std::array<QString, 9> ColumnTypeNames;
