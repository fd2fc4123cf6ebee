/*
 * Turns hourly service orders into dated workload rows and replaces the two result tables with
 * them. RefillServiceWorkload drives the path: MonthOrdersCondition selects the orders, the rows
 * are read by position into ServiceOrder, ExpandOrderMonth makes day rows and one month row of
 * each order, and one insert text serves both tables. The column order in ServiceOrderColumns and
 * the Monday-first order of the weekday flags are shared between the functions, so a change to
 * either has to be carried through.
 */
#include "library/query/ServiceWorkload.h"

#include "platform/db/Connection.h"
#include "platform/text/Lunar.h"

#include <cmath>
#include <stdexcept>

using namespace zel;

namespace {

// Guards the QDate arithmetic of the callers: QDate(2024, 13, 1) would be invalid, and so would
// the month bounds derived from it.
void checkServiceMonth(int year, int month)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        throw std::invalid_argument("year or month out of range");
}

// A plain date becomes the start of its day, so both column types compare alike. Null and other
// types give an invalid date-time, which ExpandOrderMonth takes as no bound on that side.
QDateTime serviceDateTime(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    return {};
}

QString serviceText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

namespace zel {

QString ServiceOrderColumns()
{
    // RefillServiceWorkload reads these by position: 0 client, 1 to 3 dates and time, 4 to 10 the
    // flags, 11 worker, 13 item, with its own 工时 following as 14. Moving or inserting a column
    // shifts those numbers.
    return QStringLiteral(
        "姓名,服务生效日期,服务失效日期,服务时间,周一,周二,周三,周四,周五,周六,周日,服务人员,服务地址,服务项目");
}

const std::array<QString, 7>& WeekdayFlagColumns()
{
    static const std::array<QString, 7> columns{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                                QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                                QStringLiteral("周日")};
    return columns;
}

ServiceCondition DispatchDayCondition(const QDate& day)
{
    ServiceCondition c;
    // For Wednesday 2024-05-15 dayOfWeek() is 3, so index 2 picks 周三, D1 is 2024-05-16 and D2
    // 2024-05-15. The day must be valid, as an invalid QDate has dayOfWeek() 0 and no flag column.
    c.text = QStringLiteral(" where 服务生效日期<:D1 and 服务失效日期>=:D2 and %1<>0")
                 .arg(WeekdayFlagColumns()[day.dayOfWeek() - 1]);
    c.params = {{QStringLiteral("D1"), day.addDays(1)}, {QStringLiteral("D2"), day}};
    return c;
}

ServiceCondition MonthOrdersCondition(int year, int month)
{
    checkServiceMonth(year, month);
    const QDate first(year, month, 1);
    ServiceCondition c;
    c.text = QStringLiteral(" where 服务生效日期<:D2 and 服务失效日期>=:D1 order by 姓名");
    // February 2024 binds D1 = 2024-02-01 and D2 = 2024-03-01; for December addMonths carries D2
    // into the next year.
    c.params = {{QStringLiteral("D2"), first.addMonths(1)}, {QStringLiteral("D1"), first}};
    return c;
}

bool WeekdayFlagSet(const QVariant& flag)
{
    if (flag.isNull())
        return false;
    switch (flag.metaType().id()) {
    case QMetaType::Bool:
        return flag.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return flag.toDouble() != 0.0;
    case QMetaType::QString: {
        bool ok = false;
        // " -1 " reads as −1 and is set; "0", an empty text and words such as "true" are not.
        const double v = flag.toString().trimmed().toDouble(&ok);
        return ok && v != 0.0;
    }
    default:
        return false;
    }
}

OrderMonth ExpandOrderMonth(const ServiceOrder& order, int year, int month)
{
    checkServiceMonth(year, month);
    const QDate first(year, month, 1);
    const int days = zel::text::GregorianMonthDays(year, month);
    const QDate last(year, month, days);

    // The order's first and last day in the month; an order outside the month has none.
    int from = 1;
    // The range starts as the whole month and the dates only narrow it. In April, an order from
    // the 10th at 09:00 to the 20th gives 10..20; one starting in May gives from = 31, and one
    // that expired in March gives to = 0, so the loop below does not run.
    int to = days;
    if (order.effective.isValid()) {
        const QDate d = order.effective.date();
        if (d > last)
            from = days + 1;
        else if (d > first)
            from = d.day();
    }
    if (order.expiry.isValid()) {
        const QDate d = order.expiry.date();
        if (d < first)
            to = 0;
        else if (d < last)
            to = d.day();
    }

    bool numeric = false;
    // numeric stays false for Null or unreadable hours. The visits are then still listed, with
    // Null hours, and add nothing to the month's total.
    const double perVisit = order.hours.isNull() ? 0.0 : order.hours.toDouble(&numeric);
    const QVariant hours = numeric ? QVariant(perVisit) : QVariant();

    OrderMonth out;
    WorkloadRow row;
    row.worker = order.worker;
    row.year = year;
    row.month = month;
    row.serviceTime = order.serviceTime;
    row.client = order.client;
    row.item = order.item;

    double total = 0.0;
    for (int k = from; k <= to; ++k) {
        const QDate date(year, month, k);
        if (!WeekdayFlagSet(order.flags[date.dayOfWeek() - 1]))
            continue;
        if (numeric)
            total += perVisit;
        WorkloadRow day = row;
        day.date = date;
        day.hours = hours;
        out.days.append(day);
    }
    // The template row never received a date, so the monthly row's date stays invalid and is
    // written as Null.
    out.month = row;
    // The exact sum; only the binary noise of adding fractions (0.1 + 0.2) is taken off.
    out.month.hours = std::round(total * 1e6) / 1e6;
    return out;
}

int RefillServiceWorkload(zel::db::Connection& db, int year, int month)
{
    // Built before the transaction begins, so an invalid month throws before anything is locked or
    // deleted.
    const ServiceCondition condition = MonthOrdersCondition(year, month);
    // BEGIN IMMEDIATE: a second run waits here until this one has committed.
    zel::db::Transaction work(db);

    QList<ServiceOrder> orders;
    {
        // The inner block ends the reading statement before the tables are rewritten; the orders
        // are held in memory by then.
        zel::db::Statement s = db.prepare(
            QStringLiteral("select %1,工时 from 钟点服务%2").arg(ServiceOrderColumns(), condition.text),
            condition.params);
        while (s.step()) {
            ServiceOrder o;
            o.client = serviceText(s.value(0));
            o.effective = serviceDateTime(s.value(1));
            o.expiry = serviceDateTime(s.value(2));
            o.serviceTime = serviceText(s.value(3));
            for (int i = 0; i < 7; ++i)
                o.flags[size_t(i)] = s.value(4 + i);
            o.worker = serviceText(s.value(11));
            o.item = serviceText(s.value(13));
            o.hours = s.value(14);
            orders.append(o);
        }
    }

    // No condition here: the tables hold the month computed last, not a history of months.
    db.execute(QStringLiteral("delete from 钟点服务统计"));
    db.execute(QStringLiteral("delete from 钟点服务按月统计"));
    const QString insert = QStringLiteral(
        "insert into %1 (服务员姓名,年份,月份,工时,服务日期,服务时间,服务对象姓名,服务项目) "
        "values (:W,:Y,:M,:H,:D,:T,:C,:I)");
    const QString daily = insert.arg(QStringLiteral("钟点服务统计"));
    const QString monthly = insert.arg(QStringLiteral("钟点服务按月统计"));
    auto write = [&db](const QString& sql, const WorkloadRow& r) {
        db.execute(sql,
                   {{QStringLiteral("W"), r.worker},
                    {QStringLiteral("Y"), r.year},
                    {QStringLiteral("M"), r.month},
                    {QStringLiteral("H"), r.hours},
                    {QStringLiteral("D"), r.date.isValid() ? QVariant(r.date) : QVariant()},
                    {QStringLiteral("T"), r.serviceTime},
                    {QStringLiteral("C"), r.client},
                    {QStringLiteral("I"), r.item}});
    };
    for (const ServiceOrder& order : orders) {
        const OrderMonth m = ExpandOrderMonth(order, year, month);
        for (const WorkloadRow& r : m.days)
            write(daily, r);
        // Written even for an order without a service day in the month, with 0 hours, so the
        // monthly table has one row per order read.
        write(monthly, m.month);
    }
    work.commit();
    return int(orders.size());
}

} // namespace zel
