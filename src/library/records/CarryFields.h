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

} // namespace zel
