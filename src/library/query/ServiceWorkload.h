#pragma once
// The hourly home-service orders (钟点服务): which orders are due on a day, the orders of a month,
// the expansion of an order over a month into one row per service day and one row for the month,
// and the refill of the two result tables (钟点服务统计, 钟点服务按月统计) from a month's orders.
//
// Order dates are date-times: an order may start or end at any time of its day. The day and
// month conditions are therefore half-open ranges over dates (starts before the next day,
// ends on or after the first day), so an order that starts at 09:00 on the day asked for, or on
// the month's last day, is found. A weekday flag counts as set when it is not 0 (the library's
// true is −1).

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <array>

namespace zel::db {
class Connection;
}

namespace zel {

// A statement's condition: the text, to be appended after the table's name, and the values
// bound to its parameters.
struct ServiceCondition {
    QString text;
    QList<QPair<QString, QVariant>> params;
};

// The columns of the orders as both windows list them.
QString ServiceOrderColumns();

// The orders due on a day: in force on that day (effective before the next day, expiring on
// or after the day) and with the day's weekday flag set.
ServiceCondition DispatchDayCondition(const QDate& day);

// The orders in force on at least one day of the month, by client's name. An invalid month
// (not 1..12) or year (not 1..9999) throws std::invalid_argument.
ServiceCondition MonthOrdersCondition(int year, int month);

// The columns of the weekday flags, Monday first (QDate::dayOfWeek() - 1 indexes it).
const std::array<QString, 7>& WeekdayFlagColumns();

// Whether a weekday flag is set: a truth value or a number other than 0 (a text that reads as
// one); anything else, Null included, is not set.
bool WeekdayFlagSet(const QVariant& flag);

// One order as the statistics read it.
struct ServiceOrder {
    QString client;                // 姓名
    QDateTime effective;           // 服务生效日期; invalid: none
    QDateTime expiry;              // 服务失效日期; invalid: none
    QString serviceTime;           // 服务时间
    std::array<QVariant, 7> flags; // 周一 .. 周日
    QString worker;                // 服务人员
    QString item;                  // 服务项目
    QVariant hours;                // 工时 per visit
};

// A row of a result table; the monthly row has no date.
struct WorkloadRow {
    QString worker;
    int year = 0;
    int month = 0;
    QVariant hours; // Null when the order's hours are missing or no number
    QDate date;     // 服务日期; invalid for the monthly row
    QString serviceTime;
    QString client;
    QString item;
};

struct OrderMonth {
    QList<WorkloadRow> days; // one per service day, in date order
    WorkloadRow month;       // its hours the exact sum of the days' hours (0 without days)
};

// The service days of an order in a month: every day from the order's first day in the month
// (its effective day, or the 1st when it took effect earlier) to its last (its expiry day, or the
// month's end when it expires later) whose weekday flag is set. An order without a date on one
// side is unbounded there. Throws std::invalid_argument for an invalid year or month.
OrderMonth ExpandOrderMonth(const ServiceOrder& order, int year, int month);

// Computes the month's workload: reads the orders of the month and empties and refills both
// result tables, all in one transaction. Another workstation's run waits for it (up to the
// connection's lock wait) instead of mixing rows with it; any failure leaves both tables as they
// were. Returns the number of orders. Throws zel::db::DbError; std::invalid_argument for an
// invalid year or month.
int RefillServiceWorkload(zel::db::Connection& db, int year, int month);

} // namespace zel
