/*
 * Fills derived fields, an edit stamp and numbers in the current record of a DataSet, choosing the
 * work by comparing the window's title or caption with fixed texts. A step reads its inputs by
 * column name, hands them to a calculation or numbering function and writes the result back to the
 * same record; posting is left to the caller. Steps run inside rule(), so one that throws ends
 * there while the next still runs. The form entry point passes most of its titles on to
 * RunTitleComputations. Numbering differs in that it touches a field only when the caller's
 * auto-number list names it.
 */
#include "library/records/TitleRules.h"

#include "library/core/TextUtils.h"
#include "library/records/AppComputations.h"
#include "library/records/CustomerRules.h"
#include "library/records/Numbering.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

using zel::db::DataSet;
using zel::db::Field;
using zel::db::FieldType;

namespace zel {

namespace {

// Asked for every record of a pass: the titles are compared in place, not made into strings.
bool is(const QString& title, std::initializer_list<const char*> titles)
{
    // The match is exact: letter case, blanks and full-width punctuation all count.
    for (const char* t : titles)
        if (QAnyStringView::equal(title, QUtf8StringView(t)))
            return true;
    return false;
}

// One rule: its errors (a missing column, a value that is no number, a failing lookup) end it
// and nothing else.
template <typename F>
void rule(F&& f)
{
    // Nothing is rolled back: a field written before the throw keeps its new value, so within one
    // rule the order of the writes decides what a failure leaves behind.
    try {
        f();
    } catch (...) {
    }
}

Field& field(DataSet& ds, const char* name)
{
    return *ds.fieldByName(QString::fromUtf8(name)); // throws for a missing column
}

Amount amountOf(const Field& f)
{
    // A Float field already holds a double; other types are parsed from their text, so a decimal
    // kept as text does not pass through binary rounding.
    if (f.type() == FieldType::Float)
        return Amount::fromDouble(f.asFloat());
    return Amount::fromText(f.asString());
}

void setAmount(Field& f, const Amount& a)
{
    // Written as text, so the exact decimal is not turned into a double on its way to the field.
    f.setAsString(a.toString());
}

} // namespace

void RunTitleComputations(const QString& title, DataSet& ds)
{
    // The tests are independent ifs, not an else chain; a title that needs several results has
    // several rules under one test.
    if (title == QStringLiteral("装备出库"))
        rule([&] {
            // StampTitleEdit sets 出库时间 when the record is edited; here it is emptied again if the
            // item is still unused. Other states leave the time alone.
            if (field(ds, "使用情况").asString() == QStringLiteral("库存，未使用"))
                field(ds, "出库时间").setValue(QVariant());
        });
    if (title == QStringLiteral("案卷内容"))
        rule([&] {
            field(ds, "类别号")
                .setAsString(FileClassNumber(field(ds, "分类号").asString(), field(ds, "目录号").asString(),
                                             field(ds, "案卷号").asString()));
        });
    if (title == QStringLiteral("客户资料"))
        rule([&] { setAmount(field(ds, "缴纳费用"), ServiceBalance(field(ds, "合同编号").asString())); });
    if (title == QStringLiteral("合同信息"))
        rule([&] {
            // The amount is stored first and then read back for the ratio, so both fields rest on
            // the value the field really holds. When FeeRatio gives no value, the old ratio stays.
            Field& amount = field(ds, "合同金额");
            const double value = ContractAmount(field(ds, "投资概算").asFloat(), field(ds, "监理费率").asFloat());
            amount.setAsFloat(value);
            if (const std::optional<double> ratio = FeeRatio(ContractFeeTotal(field(ds, "合同号").asString()),
                                                             amount.asFloat()))
                field(ds, "完成收费比率").setAsFloat(*ratio);
        });
    if (title == QStringLiteral("住院档案"))
        rule([&] {
            // Times of day are dropped, so the stay is counted between calendar dates. Without a
            // result the field is emptied, so no earlier count remains.
            const QDate in = field(ds, "入院时间").asDateTime().date();
            const QDate out = field(ds, "出院时间").asDateTime().date();
            Field& days = field(ds, "住院天数");
            if (const std::optional<qint64> n = HospitalDays(in, out))
                days.setAsInteger(*n);
            else
                days.setValue(QVariant());
        });
    if (title == QStringLiteral("礼品领用登记"))
        rule([&] {
            const QString bill = field(ds, "出库单号").asString();
            setAmount(field(ds, "数量"), OutboundTotal(QStringLiteral("出库数量"), bill));
            setAmount(field(ds, "合计"), OutboundTotal(QStringLiteral("金额"), bill));
        });
    if (is(title, {"业务办理凭证", "合同解除清算凭证", "钟点服务派工单"}))
        rule([&] { field(ds, "大写").setAsString(AmountInCapitals(amountOf(field(ds, "合计")))); });
    if (is(title, {"来访登记", "案件办理"})) {
        rule([&] {
            // The visitors entered in this record are added to the total found for the case
            // number. The three results for these titles are separate rules, so a failing total
            // does not hold back the two states.
            const Amount visitors = amountOf(field(ds, "来访人数"));
            setAmount(field(ds, "总来访人次"), visitors + VisitTotal(field(ds, "案件编号").asString()));
        });
        rule([&] {
            field(ds, "是否完结")
                .setAsString(CaseStatus(QStringLiteral("案件办理过程"), field(ds, "案件编号").asString()));
        });
        rule([&] {
            field(ds, "是否重访")
                .setAsString(CaseRevisited(QStringLiteral("重访信息"), field(ds, "案件编号").asString()));
        });
    }
    if (title == QStringLiteral("来信登记"))
        rule([&] {
            field(ds, "是否完结")
                .setAsString(CaseStatus(QStringLiteral("信件办理过程"), field(ds, "案件编号").asString()));
        });
    if (title == QStringLiteral("CR221工资表"))
        rule([&] {
            // All seven deductions must be readable: one missing column throws before the tax is
            // written, and 代扣税 keeps its old value.
            QList<Amount> deductions;
            for (const char* name :
                 {"基本养老险", "补储保险", "失业保险", "住房公积", "基本医疗", "大额医疗", "独子费"})
                deductions << amountOf(field(ds, name));
            setAmount(field(ds, "代扣税"), WageTax(WageTaxableAmount(amountOf(field(ds, "应发合计")), deductions)));
        });
}

// Titles outside this list and 案卷录入, such as 住院档案 or CR221工资表, get nothing computed here.
void RunFormTitleComputations(const QString& title, DataSet& ds)
{
    // The case applications' totals and states are the table window's own computations, so that
    // both windows store the same record (the form saves the master again after a detail row).
    if (is(title, {"客户资料", "礼品领用登记", "案卷内容", "合同信息", "来访登记", "案件办理", "来信登记"}))
        RunTitleComputations(title, ds);
    if (title == QStringLiteral("案卷录入"))
        rule([&] {
            // The order of the names is the order in the number. An empty part keeps its place:
            // "A", "", "3", "4", "5" gives "A--3-4-5".
            QStringList parts;
            for (const char* name : {"全宗号", "馆室代码", "柜号", "盒号", "件(卷)号"})
                parts << field(ds, name).asString();
            field(ds, "归档号").setAsString(parts.join(QLatin1Char('-')));
        });
}

void StampTitleEdit(const QString& title, DataSet& ds, const QDateTime& now)
{
    if (TitleStampsEdits(title))
        rule([&] { field(ds, "出库时间").setAsDateTime(now); });
}

// The one test for stamping; StampTitleEdit asks it too, so a title added here is stamped without
// another change.
bool TitleStampsEdits(const QString& title)
{
    return title == QStringLiteral("装备出库");
}

// Must list the same captions as the branches of RunTitleNumbering; a caption missing here would
// make a caller that asks first skip its numbering.
bool TitleNumbersRecords(const QString& caption)
{
    return is(caption,
              {"借阅登记", "领用申请", "礼品领用登记", "礼品领用审批", "设备故障事故", "来访登记", "来信登记"});
}

void RunTitleNumbering(const QString& caption, DataSet& ds, const QStringList& autoAddFields, int loanDays,
                       const QDate& today)
{
    // Gives null both for a field outside the auto-number list and for a column the record lacks,
    // so the branches below need one test. The list is matched without regard to letter case.
    auto numbered = [&](const char* name) -> Field* {
        const QString n = QString::fromUtf8(name);
        return autoAddFields.contains(n, Qt::CaseInsensitive) ? ds.findField(n) : nullptr;
    };
    // Without a connection nothing is filled, not even the return date, which needs no lookup.
    zel::db::Connection* c = ds.connection();
    if (!c)
        return;
    if (caption == QStringLiteral("借阅登记")) {
        // The date is stored at midnight: 30 March 2024 with 3 loan days gives 2 April 2024,
        // 00:00.
        if (Field* f = numbered("应归还时间"))
            rule([&] { f->setAsDateTime(QDateTime(today.addDays(loanDays), QTime(0, 0))); });
    } else if (caption == QStringLiteral("领用申请")) {
        if (Field* f = numbered("申请编号"))
            rule(
                [&] { f->setAsString(NextDayNumber(*c, QStringLiteral("申请编号"), QStringLiteral("涉密物品领用"))); });
    } else if (is(caption, {"礼品领用登记", "礼品领用审批"})) {
        // Both captions take their number from 出库主表, so they share one series.
        if (Field* f = numbered("出库单号"))
            rule([&] { f->setAsString(NextDayNumber(*c, QStringLiteral("出库单号"), QStringLiteral("出库主表"))); });
    } else if (caption == QStringLiteral("设备故障事故")) {
        if (Field* f = numbered("序号"))
            rule([&] { f->setAsString(NextMonthlySerial(*c, QStringLiteral("设备故障事故"))); });
    } else if (is(caption, {"来访登记", "来信登记"})) {
        // The caption serves as the table name as well, so it must stay equal to the table's name.
        // The last number found is raised by IncrementCode.
        const bool visit = caption == QStringLiteral("来访登记");
        if (Field* f = numbered("案件编号"))
            rule([&] {
                f->setAsString(
                    IncrementCode(LastCaseNumber(*c, visit ? QStringLiteral("LF") : QStringLiteral("LX"), caption)));
            });
    }
}

} // namespace zel
