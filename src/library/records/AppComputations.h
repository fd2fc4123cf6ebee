#pragma once
// Computations that applications with fixed titles make when a record is posted or a button is
// pressed: the wage tax, running balances, contract ratios, days in hospital, the file number of
// 案卷内容, the amount in capitals and the month of the next-month birthday list. Pure functions:
// the table window and the record forms read the fields, call these and write the results.

#include "library/records/CustomerRules.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zel {

// The taxable amount of CR221工资表: 应发合计 less the deductions (基本养老险, 补储保险, 失业保险,
// 住房公积, 基本医疗, 大额医疗, 独子费) less the allowance of 1600. Exact.
Amount WageTaxableAmount(Amount gross, const QList<Amount>& deductions);

// The income tax 代扣税 of a taxable amount J: J <= 0 gives 0; J <= 500: 5 %; J <= 2000: 10 % less
// 25; J <= 5000: 15 % less 125; above: 20 % less 375. Rounded half away from zero to the
// amount's four places.
Amount WageTax(Amount taxable);

// One bookkeeping row: its receipt and payment (null counts 0).
struct BalanceRow {
    std::optional<Amount> received; // 收款金额
    std::optional<Amount> paid;     // 支付金额
};

// 库存余额 of each row in order: the previous balance (none for the first) plus the receipt less
// the payment.
QList<Amount> RunningBalances(const QList<BalanceRow>& rows);

// 合同金额 := 投资概算 × 监理费率 ÷ 100.
double ContractAmount(double investment, double feeRatePercent);
// 完成收费比率 := fees ÷ 合同金额 × 100; none when the contract amount is 0.
std::optional<double> FeeRatio(Amount fees, double contractAmount);

// 住院天数: days from admission to discharge; none when either date is missing.
std::optional<qint64> HospitalDays(const QDate& admitted, const QDate& discharged);

// 类别号 of 案卷内容: 分类号 + 目录号 + "-" + 案卷号.
QString FileClassNumber(const QString& category, const QString& catalogue, const QString& file);

// 大写: the amount (as a decimal with two places) in capitals, through MoneyInWords.
QString AmountInCapitals(Amount amount);

// The month the next-month birthday list looks at: the month after today's, January in December.
int NextBirthdayMonth(const QDate& today);

// The windows that post a master record again after its detail changed; each has its own list
// of applications.
enum class DetailWindowKind { TableWindow, RecordForm };

// The applications whose master record is posted again after a detail row is posted (and, in a
// record form, deleted), so that the master's computations see the detail rows: the table
// window's 合同信息 (its fee ratio sums the detail fees), 客户资料, 来访登记, 案件办理 and 来信登记;
// the record form's 合同信息, 礼品领用登记, 来访登记, 来信登记 and 案件办理.
const QStringList& MasterRepostTitles(DetailWindowKind window);
bool RepostsMasterAfterDetail(DetailWindowKind window, const QString& title);

// The SQL dialect of the library the conditions are written for.
enum class SqlDialect { Jet, SqlServer, Oracle };

// The items of the birthday list, in the order of its radio group.
enum class BirthdayRange { Today, ThisWeek, NextWeek, ThisMonth, NextMonth };

// The condition of the birthday list over the date field. Today and this month compare with the
// database's date; the weeks list their seven days (AnniversaryCondition); next month names the
// month after today's, January in December.
QString BirthdayListCondition(BirthdayRange range, SqlDialect dialect, const QString& field, const QDate& today);

// The key column of a student table: "bh" for T_JCYERXX and 幼儿信息 (any case), else "编号".
QString StudentKeyField(const QString& table);
// Whether a field is shown in the student list (all but 当前状态 and state, any case).
bool StudentListField(const QString& field);
// The classes a student may be moved to: the class names in their order, trimmed, without blanks,
// repeats and the class the students are in now.
QStringList ClassChoices(const QStringList& classes, const QString& currentClass);

} // namespace zel
