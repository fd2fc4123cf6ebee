#pragma once
// The statements that add, change and drop one column of a table, for the library (Jet SQL, run
// on SQLite) and the server dialects, from the types the structure editors offer. One type map
// serves adding and changing, so a changed column gets the type an added one would have. An
// attachment column comes with its companion "<field>kzm" varchar(20), which holds the file's
// extension: added with it, dropped with it. Names are bracketed (double-quoted on Oracle).

#include "library/records/AppComputations.h" // SqlDialect

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace zel::def {

// The structure editors' column types, in the order of their list.
enum class ColumnType { Text, Memo, DateTime, Integer, Float, Currency, Boolean, Blob, Attachment };

// "字符", "备注", "日期时间", "整数", "浮点", "货币", "逻辑", "大对象", "附件".
extern const std::array<QString, 9> ColumnTypeCaptions;
// The type of a caption of that list; nothing for any other text ("自动" among them).
std::optional<ColumnType> ColumnTypeFromCaption(const QString& caption);

// The column type as the dialect declares it; `size` is the length of a text column.
QString ColumnTypeSql(SqlDialect dialect, ColumnType type, int size);

// Why a name typed for a new table or field cannot be used (it holds "]", which no bracketed name
// can hold); empty when it can. `what` says what the name is ("字段名称", "数据表名").
QString UnusableNameMessage(const QString& name, const QString& what);

// The companion column of an attachment field: the trimmed name followed by "kzm".
QString CompanionColumn(const QString& field);

enum class ColumnChange { Add, Alter, Drop };

struct ColumnStatements {
    QStringList statements; // to run in order, in one transaction
    QString error;          // why there are none ("长度范围1-255" for a text size out of range)
};

// The statements of one change of the column `field` of `table`. A text column's size must lie in
// 1..255. Altering to an attachment adds the companion unless it exists already; dropping an
// attachment drops its companion too when it exists.
ColumnStatements BuildColumnStatements(SqlDialect dialect, ColumnChange change, ColumnType type, const QString& table,
                                       const QString& field, int size, bool companionExists = false);

} // namespace zel::def
