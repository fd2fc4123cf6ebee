/*
 * Computes totals and states from related tables and does housekeeping on the equipment and cadre
 * tables, working through LibraryConnection(). The money totals share one path: columnSums runs a
 * parameterised statement, amountAt turns each stored value into an Amount, and Amount adds whole
 * ten-thousandths with overflow checked. Case states come from row counts instead. Errors leave in
 * two ways: some functions let DbError and ConversionError pass to the caller, others turn them
 * into a zero, false or a skipped table, so check which kind a function is before changing its
 * error handling.
 */
#include "library/records/CustomerRules.h"

#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <cmath>

using zel::db::Connection;
using zel::db::DbError;
using zel::db::Params;
using zel::db::Statement;
using zel::db::StorageClass;

namespace zel {

namespace {

// Values beyond this many ten-thousandths are refused, so that sums of a few stay in range.
constexpr qint64 Limit = 999'999'999'999'999'999LL; // fourteen integer digits and four places

ConversionError notAnAmount(const QString& text)
{
    return ConversionError(QStringLiteral("'%1' 不是有效的金额").arg(text));
}

ConversionError outOfRange()
{
    return ConversionError(QStringLiteral("金额超出范围"));
}

// The value of a column of the current row as an amount; Null (and a blank text) adds nothing.
Amount amountAt(const Statement& st, int column)
{
    // The class is asked of the current row's value, so rows of one column can take different
    // branches, for example an integer 12 in one row and a text "12.5" in the next.
    switch (st.storageClass(column)) {
    case StorageClass::Null:
        return {};
    case StorageClass::Integer:
        return Amount::fromInteger(st.int64(column));
    case StorageClass::Real:
        return Amount::fromDouble(st.real(column));
    case StorageClass::Text:
        return Amount::fromText(QString::fromUtf8(st.utf8(column)));
    case StorageClass::Blob:
        // A blob leaves the switch and reaches the throw, while the other four cases return.
        break;
    }
    throw notAnAmount(QStringLiteral("<blob>"));
}

// The sums of the statement's columns over its rows.
QList<Amount> columnSums(const QString& sql, const Params& params)
{
    Statement st = LibraryConnection().prepare(sql, params);
    // The list starts with one zero for each column, so a query without rows gives zeros and not
    // an empty list.
    QList<Amount> sums(st.columnCount());
    while (st.step())
        for (int i = 0; i < sums.size(); ++i)
            sums[i] = sums[i] + amountAt(st, i);
    return sums;
}

Amount columnSum(const QString& sql, const Params& params)
{
    return columnSums(sql, params).value(0);
}

bool hasColumn(const QStringList& columns, const QString& name)
{
    return columns.contains(name, Qt::CaseInsensitive);
}

QStringList columnNames(Connection& c, const QString& table)
{
    QStringList names;
    for (const zel::db::ColumnInfo& info : c.columns(table))
        names << info.name;
    return names;
}

// The first of the names that the columns have, else empty.
QString firstPresent(const QStringList& columns, const QStringList& names)
{
    for (const QString& name : names)
        if (hasColumn(columns, name))
            return name;
    return {};
}

} // namespace

// Digits are gathered into one whole number and the point only switches how they are counted. For
// "3.14159" the units grow to 31415, the 9 sets roundUp, and the result is 31416 ten-thousandths.
Amount Amount::fromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    qsizetype i = 0;
    const bool negative = t.at(0) == u'-';
    if (t.at(0) == u'-' || t.at(0) == u'+')
        ++i;
    qint64 units = 0;
    int integerDigits = 0;
    int places = 0;
    bool point = false;
    bool digits = false;
    bool roundUp = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // Only the first point passes here; a second one falls through to the digit test and is
        // refused.
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        // Signs inside the text, thousands separators and exponents end here, so "1,200" and "1e3"
        // throw.
        if (c < u'0' || c > u'9')
            throw notAnAmount(text);
        const int d = c.unicode() - u'0';
        digits = true;
        if (!point) {
            // Leading zeros are not counted as integer digits: "0007" counts one.
            if (units != 0 || d != 0)
                ++integerDigits;
            // Fourteen integer digits and four places make at most eighteen digits, which fit in a
            // qint64, so the multiplications by 10 cannot overflow.
            if (integerDigits > 14)
                throw outOfRange();
            units = units * 10 + d;
        } else if (places < Places) {
            units = units * 10 + d;
            ++places;
        } else if (places == Places) {
            roundUp = d >= 5; // the first digit beyond the places decides
            // Moving places past Places makes later digits match no branch. They are still checked
            // to be digits but no longer change the value: 0.00004999 is decided by its 4 and
            // becomes 0.
            ++places;
        }
    }
    // Texts such as "-" or "." pass the loop without a digit and are refused here.
    if (!digits)
        throw notAnAmount(text);
    // Missing places are filled up so that units are ten-thousandths: "12.5" has 125 units and one
    // place, and three rounds make 125000.
    for (; places < Places; ++places)
        units *= 10;
    // Rounding is done on the magnitude before the sign is applied, which is what makes it go away
    // from zero: -0.00005 becomes -0.0001.
    if (roundUp)
        ++units;
    return Amount(negative ? -units : units);
}

Amount Amount::fromInteger(qint64 value)
{
    // The check comes before the multiplication so that the product cannot overflow; the bound is
    // fourteen nines.
    if (value > Limit / Scale || value < -(Limit / Scale))
        throw outOfRange();
    return Amount(value * Scale);
}

Amount Amount::fromDouble(double value)
{
    // Scaling before rounding removes binary noise: 0.1 + 0.2 scales to just about 3000 and rounds
    // to exactly 3000 units.
    const double scaled = std::round(value * Scale);
    // NaN and infinity are caught first, and the range is tested before the cast because
    // converting a double that does not fit in a qint64 is undefined.
    if (!std::isfinite(scaled) || std::fabs(scaled) > double(Limit))
        throw outOfRange();
    return Amount(qint64(scaled));
}

QString Amount::toString() const
{
    const qint64 magnitude = units_ < 0 ? -units_ : units_;
    QString text = QString::number(magnitude / Scale);
    qint64 fraction = magnitude % Scale;
    if (fraction != 0) {
        // The fraction is padded before trailing zeros are cut, or its leading zeros would be
        // lost: for -120500 units it is 500, then "0500", then "05", giving "-12.05".
        QString places = QString::number(fraction).rightJustified(Places, u'0');
        while (places.endsWith(u'0'))
            places.chop(1);
        text += QLatin1Char('.') + places;
    }
    // The sign comes from the units and not from the integer part, which is 0 for an amount such
    // as -0.5.
    return units_ < 0 ? QLatin1Char('-') + text : text;
}

Amount Amount::operator+(Amount other) const
{
    qint64 sum = 0;
    // The builtin reports overflow without performing a signed overflow, which would be undefined.
    // Only the range of qint64 is checked here, not Limit, so a sum may be larger than a value the
    // from functions accept.
    if (__builtin_add_overflow(units_, other.units_, &sum))
        throw outOfRange();
    return Amount(sum);
}

Amount Amount::operator-(Amount other) const
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(units_, other.units_, &difference))
        throw outOfRange();
    return Amount(difference);
}

Amount ContractFeeTotal(const QString& contractNumber)
{
    return columnSum(QStringLiteral("select 收费 from 合同收费 where 合同号=:htid"),
                     {{QStringLiteral("htid"), contractNumber}});
}

Amount ServiceBalance(const QString& contractNumber)
{
    const QList<Amount> sums = columnSums(QStringLiteral(
                                              "select 预交工资, 支付工资 from 服务纪录表 where 合同编号=:htid"),
                                          {{QStringLiteral("htid"), contractNumber}});
    // The positions follow the select list: 0 is 预交工资, 1 is 支付工资. Rows of 500 with Null and 200
    // with 300 give 700 less 300, so 400.
    return sums.value(0) - sums.value(1);
}

Amount OutboundTotal(const QString& column, const QString& billNumber)
{
    // A column name cannot be bound as a parameter, so it is bracketed into the text, while the
    // bill number is bound.
    return columnSum(QStringLiteral("select ") + BracketName(column)
                         + QStringLiteral(" from 出库明细 where 出库单号=:id"),
                     {{QStringLiteral("id"), billNumber}});
}

std::optional<Amount> GiftStock(const QString& giftName)
{
    Statement st = LibraryConnection().prepare(QStringLiteral("select 库存总数 from 可用库存信息 where 礼品名称=:name"),
                                               {{QStringLiteral("name"), giftName}});
    std::optional<Amount> stock;
    // The first row turns the empty optional into an amount, even when its value is Null. This
    // keeps a stock of 0 apart from a gift that has no row.
    while (st.step())
        stock = stock.value_or(Amount()) + amountAt(st, 0);
    return stock;
}

Amount VisitTotal(const QString& caseNumber)
{
    // A caller cannot tell a failed read or an unreadable value from a case without visits: all
    // give 0.
    try {
        return columnSum(QStringLiteral("select 来访人次 from 重访信息 where 案件编号=:ajbh"),
                         {{QStringLiteral("ajbh"), caseNumber}});
    } catch (const DbError&) {
        return {};
    } catch (const ConversionError&) {
        return {};
    }
}

QString CaseStatus(const QString& table, const QString& caseNumber)
{
    Connection& c = LibraryConnection();
    const QString rows = QStringLiteral("select count(*) from ") + BracketName(table)
        + QStringLiteral(" where 案件编号=:ajbh");
    const auto count = [&](const QString& state) {
        // An empty state stands for no condition on 是否完结, so all rows of the case are counted.
        if (state.isEmpty())
            return c.scalar(rows, {{QStringLiteral("ajbh"), caseNumber}}).toLongLong();
        return c
            .scalar(rows + QStringLiteral(" and 是否完结=:sfwj"),
                    {{QStringLiteral("ajbh"), caseNumber}, {QStringLiteral("sfwj"), state}})
            .toLongLong();
    };
    // The order of the list is the precedence: a case with both a failed row and an open row is
    // "失败". The first hit returns, so the later counts do not run.
    for (const QString& state : {QStringLiteral("失败"), QStringLiteral("办理中")})
        if (count(state) > 0)
            return state;
    // A row found here has neither of the two states; one with a Null in 是否完结 counts as done as
    // well.
    return count(QString()) > 0 ? QStringLiteral("已办结") : QStringLiteral("办理中");
}

QString CaseRevisited(const QString& table, const QString& caseNumber)
{
    const qint64 rows = LibraryConnection()
                            .scalar(QStringLiteral("select count(*) from ") + BracketName(table)
                                        + QStringLiteral(" where 案件编号=:ajbh"),
                                    {{QStringLiteral("ajbh"), caseNumber}})
                            .toLongLong();
    return rows > 1 ? QStringLiteral("是") : QStringLiteral("否");
}

// Works in two phases: the pairs of columns to copy are settled from the columns the tables really
// have, then each loan without a name is looked up and filled inside one transaction.
void FillLoanFromEquipment()
{
    Connection& c = LibraryConnection();
    const QString loans = QStringLiteral("设备借出");
    const QString register_ = QStringLiteral("设备管理");
    const QStringList loanColumns = columnNames(c, loans);
    const QStringList registerColumns = columnNames(c, register_);
    if (loanColumns.isEmpty() || registerColumns.isEmpty())
        return; // one of the tables is missing

    // The fallback name is only assumed here; whether the loan table has it is tested before
    // anything is read.
    const QString loanKey = hasColumn(loanColumns, QStringLiteral("设备编号")) ? QStringLiteral("设备编号")
                                                                               : QStringLiteral("编号");
    const QString loanName = hasColumn(loanColumns, QStringLiteral("设备名称")) ? QStringLiteral("设备名称")
                                                                                : QStringLiteral("名称");
    // The loan's own column name is tried first, so a register that has both number columns is
    // matched on the one with the same name.
    const QString registerKey = firstPresent(registerColumns,
                                             {loanKey, QStringLiteral("设备编号"), QStringLiteral("编号")});
    const QString registerName = firstPresent(registerColumns,
                                              {loanName, QStringLiteral("设备名称"), QStringLiteral("名称")});
    if (!hasColumn(loanColumns, loanKey) || !hasColumn(loanColumns, loanName) || registerKey.isEmpty())
        return;

    // Loan column <- register column.
    QList<QPair<QString, QString>> copied;
    if (!registerName.isEmpty())
        copied.append({loanName, registerName});
    const QString loanClass = firstPresent(loanColumns, {QStringLiteral("设备分类"), QStringLiteral("类别")});
    const QString registerClass = firstPresent(registerColumns,
                                               {loanClass, QStringLiteral("设备分类"), QStringLiteral("类别")});
    if (!loanClass.isEmpty() && !registerClass.isEmpty())
        copied.append({loanClass, registerClass});
    for (const QString& column : {QStringLiteral("型号"), QStringLiteral("出厂编号"), QStringLiteral("生产厂家")})
        if (hasColumn(loanColumns, column) && hasColumn(registerColumns, column))
            copied.append({column, column});

    zel::db::Transaction work(c);
    zel::db::Query rows(&c);
    rows.setSql(QStringLiteral("select * from ") + BracketName(loans) + QStringLiteral(" where ")
                + BracketName(loanName) + QStringLiteral(" is null"));
    rows.open();
    const QString lookup = QStringLiteral("select * from ") + BracketName(register_) + QStringLiteral(" where ")
        + BracketName(registerKey) + QStringLiteral("=:bh");
    for (rows.first(); !rows.eof(); rows.next()) {
        const QVariant key = rows.fieldByName(loanKey)->value();
        if (key.isNull())
            continue;
        // Where several register rows share the number, only the first one returned is used.
        Statement equipment = c.prepare(lookup, {{QStringLiteral("bh"), key}});
        if (!equipment.step())
            continue; // not in the register
        // The values are taken out of the lookup before it is released, because the loan row is
        // written only after that. values[i] belongs to copied[i], so both lists must keep the
        // same order.
        QList<QVariant> values;
        for (const auto& [to, from] : copied)
            values.append(equipment.value(from));
        equipment = Statement();
        rows.edit();
        for (qsizetype i = 0; i < copied.size(); ++i)
            rows.fieldByName(copied[i].first)->setValue(values[i]);
        rows.post();
    }
    work.commit();
}

bool DeleteScrappedEquipment()
{
    try {
        // Only the register rows are deleted; the requests stay, so ArchiveScrapRequests can still
        // copy them afterwards.
        LibraryConnection().execute(
            QStringLiteral("delete from 设备管理 where 编号 in (select 编号 from 设备报废申请 where 同意报废='同意')"));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// Builds one insert statement from the columns present in both tables and runs it for each request
// that is still to be archived, all in one transaction.
bool ArchiveScrapRequests()
{
    // Request column -> archive column.
    static const QList<QPair<QString, QString>> Columns{
        {QStringLiteral("编号"), QStringLiteral("编号")},
        {QStringLiteral("类别"), QStringLiteral("类别")},
        {QStringLiteral("名称"), QStringLiteral("名称")},
        {QStringLiteral("品牌"), QStringLiteral("品牌")},
        {QStringLiteral("型号"), QStringLiteral("型号")},
        {QStringLiteral("购买日期"), QStringLiteral("购买日期")},
        {QStringLiteral("单价"), QStringLiteral("单价")},
        {QStringLiteral("密级"), QStringLiteral("密级")},
        {QStringLiteral("部门"), QStringLiteral("部门")},
        {QStringLiteral("使用情况"), QStringLiteral("使用情况")},
        {QStringLiteral("审批日期"), QStringLiteral("报废时间")},
        {QStringLiteral("登记人"), QStringLiteral("登记人")},
        {QStringLiteral("备注"), QStringLiteral("备注")},
        {QStringLiteral("二级部门"), QStringLiteral("二级部门")},
        {QStringLiteral("三级部门"), QStringLiteral("三级部门")},
    };
    try {
        Connection& c = LibraryConnection();
        const QStringList archiveColumns = columnNames(c, QStringLiteral("设备报废"));
        if (archiveColumns.isEmpty())
            return false;
        zel::db::Query requests(&c);
        // An archived row without a number must not hide every request (NOT IN with a Null).
        requests.setSql(QStringLiteral(
            "SELECT * FROM 设备报废申请 WHERE (编号 NOT IN (SELECT 编号 FROM 设备报废 WHERE 编号 IS NOT NULL)) "
            "AND (同意报废 = '同意')"));
        requests.open();

        // targets and sources grow together, so position i of both and the parameter :vi mean one
        // column. If the archive lacks 品牌, the next column, 型号, takes :v3.
        QStringList targets;
        QList<zel::db::Field*> sources;
        for (const auto& [from, to] : Columns) {
            zel::db::Field* source = requests.findField(from);
            if (source && hasColumn(archiveColumns, to)) {
                targets << BracketName(to);
                sources << source;
            }
        }
        // Without a common column there is nothing to copy, which counts as success.
        if (targets.isEmpty())
            return true;
        QStringList names;
        for (int i = 0; i < targets.size(); ++i)
            names << QStringLiteral(":v%1").arg(i);
        const QString insert = QStringLiteral("insert into 设备报废 (") + targets.join(QStringLiteral(", "))
            + QStringLiteral(") values (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');

        zel::db::Transaction work(c);
        for (requests.first(); !requests.eof(); requests.next()) {
            Params values;
            // The Field pointers are kept for the whole loop and give the value of the row
            // requests stands on, so requests must stay open until the loop ends.
            for (int i = 0; i < sources.size(); ++i)
                values.append({QStringLiteral("v%1").arg(i), sources[i]->value()});
            // Without this inner try, one refused row would reach the outer catch and skip the
            // commit for the rows already copied.
            try {
                c.execute(insert, values);
            } catch (const DbError&) {
                // This request stays out of the archive and is tried again next time.
            }
        }
        work.commit();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void PurgeDepartedCadres(const QString& table)
{
    if (table.trimmed() != QStringLiteral("干部离职"))
        return;
    for (const QString& cadres : {QStringLiteral("干部信息"), QStringLiteral("干部信息_县处")}) {
        // The try is inside the loop so that a failure on the first table does not keep the second
        // from being purged.
        try {
            const QString t = BracketName(cadres);
            // Both columns are compared within one row d. With departed rows (P, unit 1) and (Q,
            // unit 2), a cadre P of unit 2 stays. A Null name or unit equals nothing, so such a
            // cadre stays too.
            LibraryConnection().execute(QStringLiteral("delete from ") + t
                                        + QStringLiteral(" where exists (select 1 from 干部离职 d where d.姓名 = ") + t
                                        + QStringLiteral(".姓名 and d.单位名称 = ") + t + QStringLiteral(".单位名称)"));
        } catch (const DbError&) {
            // No such table in this library.
        }
    }
}

} // namespace zel
