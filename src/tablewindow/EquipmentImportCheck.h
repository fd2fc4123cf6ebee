#pragma once
// Validation of an equipment stock-in sheet before anything is written: categories and brands
// must be known, quantities at most 300.

#include "platform/sources/ExternalTable.h"

#include <QStringList>

namespace zel::db {
class Connection;
}

// The department condition of the lookups from the user's department chain: "部门='d1'", with
// 二级部门 and 三级部门 for longer chains (values quoted); empty without a chain (the lookups
// then have no department clause) or with more than three entries.
QString EquipmentDeptCondition(const QStringList& chain);

// Whether the table has a row whose column holds the value (bound), within the department
// condition when it is not empty. False on any error.
bool RecordExists(zel::db::Connection& connection, const QString& deptCondition, const QString& table,
                  const QString& column, const QString& value);

// Checks every row of the sheet; errors lists the file name, then "行号:" n and the failing
// values of each bad row; missing columns are reported in missingColumns. Returns the number of
// errors (-1 when the check itself failed).
int CheckEquipmentImport(zel::sources::ExternalTable& sheet, zel::db::Connection& connection,
                         const QString& deptCondition, const QString& fileName, QStringList& errors,
                         QStringList& missingColumns);
