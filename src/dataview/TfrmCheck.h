#pragma once
// The duplicate check "数据查重" of a table.

#include <QString>

namespace zel::db {
class DataSet;
}

namespace zel {

// The duplicate check of a table, its fields captioned and its heading named for the application
// title; a user who may only read (readOnly) deletes nothing.
void ShowDuplicateCheck(const QString& table, zel::db::DataSet* dataSet, bool readOnly, const QString& title);

} // namespace zel
