#pragma once
// The fields of carry mode (QtCore): which fields can be carried, which of them the stored
// setting "CarryFieldList" ticks, and the setting of the ticked ones.
#include <QStringList>

namespace zel::db {
class DataSet;
}

namespace zel {

// The dataset's fields in field order, without auto-increment and calculated fields and without
// "SHAREMEMO" and "USERID" (letter case ignored).
QStringList CarryableFields(const zel::db::DataSet& dataSet);
// The names of the stored setting (split at ",") that are fields of the list, in order; the first
// name that is not a field ends the list.
QStringList CarriedFromSetting(const QString& setting, const QStringList& fields);
// The setting of the ticked names: joined with ",", no trailing comma, empty for none.
QString CarrySetting(const QStringList& ticked);

// How "添加" or "插入" starts its one new record.
enum class NewRecordStart {
    Carry,      // appended, taking over the ticked fields of the current record
    CopyAppend, // appended, copying the current record
    CopyInsert, // inserted at the current position, copying the current record
    Append,     // an empty record appended
    Insert,     // an empty record inserted at the current position
};
// Carry mode (its check box ticked) comes first and always appends, also for "插入"; then copy
// mode (the check mark of the copy item); otherwise an empty record.
NewRecordStart DecideNewRecordStart(bool carryMode, bool copyMode, bool insertCommand);

} // namespace zel
