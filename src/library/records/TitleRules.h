#pragma once
// The rules of applications with fixed titles over one record: the derived fields computed before
// a post, the stamp a record of 装备出库 gets when it is edited, and the numbers of new records.
// The tables and columns named belong to the users' applications: a rule whose columns are
// missing does nothing, and each rule ignores its own errors. The computations themselves are
// the pure functions of AppComputations.h; these read the fields, call them and write back.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zel::db {
class DataSet;
}

namespace zel {

// Before a post of a record of the application (its title): 装备出库, 案卷内容,
// 客户资料, 合同信息, 住院档案, 礼品领用登记, the vouchers with an amount in capitals, 来访登记,
// 案件办理, 来信登记 and CR221工资表. Totals from related tables are exact decimals.
void RunTitleComputations(const QString& title, zel::db::DataSet& record);

// Before a post in a record form: 客户资料, 礼品领用登记, 案卷内容, 合同信息, 来访登记, 案件办理 and
// 来信登记 as above, and
// 案卷录入 (归档号 joined from 全宗号, 馆室代码, 柜号, 盒号 and 件(卷)号 with "-").
void RunFormTitleComputations(const QString& title, zel::db::DataSet& record);

// A record of 装备出库 entering edit or insert state: 出库时间 := now.
void StampTitleEdit(const QString& title, zel::db::DataSet& record, const QDateTime& now);
// Whether StampTitleEdit changes anything for the title (so that a caller reads the clock only then).
bool TitleStampsEdits(const QString& title);

// The numbers a new record gets by the window's caption, for the fields of the auto-number list:
// 借阅登记 (应归还时间: today plus the loan days), 领用申请, 礼品领用登记/礼品领用审批 (numbers of the
// day), 设备故障事故 (the month's serial), 来访登记 and 来信登记 (the day's case numbers, "LF" and
// "LX", each looked up in its own table).
void RunTitleNumbering(const QString& caption, zel::db::DataSet& record, const QStringList& autoAddFields, int loanDays,
                       const QDate& today);
// Whether RunTitleNumbering numbers anything for the caption (so that a caller reads the loan days
// and the clock only then).
bool TitleNumbersRecords(const QString& caption);

} // namespace zel
