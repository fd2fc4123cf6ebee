#pragma once
// The small pickers a data window uses for a field: a record of a lookup table, several values
// of a list, a department, a calculated field; the code-table window and the query-field dialog.
// Each opener shows its dialog modally and returns the choice.

#include <QString>
#include <QStringList>

namespace zel::db {
class Query;
}

namespace zel {

// TfrmDisplayRecord "选择": true after 选中; the query (whose SQL selects the candidates) stays
// open on the chosen row. The department condition of a user other than the administrator (for
// the application appTitle) is kept in the opening and in every search.
bool ShowRecordPicker(const QString& appTitle, const QString& table, const QString& second, zel::db::Query* query);

// TfrmMutiChoose "选择窗口": the checked choices joined with ","; "无" on 取消.
void ShowMultiChoose(const QStringList& choices, const QStringList& chosen, QString& result);

// TfrmChooseDept "可供选择单位": the chosen department and its ancestors, joined with ",".
void ShowChooseDept(const QString& userName, QString& result);

// TfrmCalc "计算字段": true on 确定 with the name, formula and round flag written back.
bool ShowCalcFieldDialog(QString& name, QString& formula, bool& round);

// TfrmCode "<title>-代码表维护" (dataview/TfrmCode.h): one page per lookup table of the application,
// under the user's rights on it; 1 after 关闭.
int ShowCodeTableWindow(const QString& title, const QString& second);

// TfrmQueryFiled "查询字段": the application's query fields; 1 after 确定, with the fields chosen
// (comma-separated) in `chosen`.
int ShowQueryFieldSet(const QString& title, const QString& idText, const QStringList& fieldNames, QString& chosen);

} // namespace zel
