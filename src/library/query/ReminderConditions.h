#pragma once
// The conditions of the reminder window's tabs: for a period chosen in its radio group, the
// condition text over a tab's date field and the values it binds, by the kind of tab and the SQL
// dialect of the source.
//
// On the library (Jet dialect) every date-range period is a half-open range over bound dates
// (first day <= F < the day after the period), so a date-time late on the last day still counts
// and an index on the field can serve the selection. SQL Server and Oracle sources compare the
// year and month with the server's date for the months.

#include "platform/db/DbTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace zel {

// The periods of the radio group, in its order.
enum class ReminderChoice { Today, ThisWeek, LastWeek, NextWeek, ThisMonth, NextMonth, LastMonth };

// A tab's kind: records whose date lies in the period, anniversaries (month and day only, the
// year ignored) or every record of the table (no date condition; the period is ignored).
enum class ReminderMode { DateRange, Anniversary, List };

// The dialect of the source the condition is written for.
enum class ReminderDialect { Jet, SqlServer, Oracle };

// The radio items: "今天", "本周  ", "上周  ", "下周  ", "本月  ", "下月", "上月".
const QStringList& ReminderChoiceTexts();

// The kind of a tab: a list when its name contains "列表", anniversaries when its date field's
// caption (trimmed) is "出生日期", else date ranges.
ReminderMode ReminderModeOf(const QString& tabName, const QString& fieldCaption);

// The seven days of the week a choice names: "本周  " the Monday-to-Sunday week holding today,
// "上周  " and "下周  " the weeks before and after it, across the turn of the year as well.
// Empty for a choice that is no week.
QList<QDate> ReminderWeekDays(ReminderChoice choice, const QDate& today);

struct ReminderCondition {
    QString text;           // the condition without "where"; empty: none
    zel::db::Params params; // HostD1 and HostD2 when the text has them
};

// The condition over the date field (written as the source reads it: ConditionFieldName) for the
// choice. Date ranges bind HostD1 (first day) and HostD2 (the day after the last) as dates; on
// SQL Server and Oracle the months compare with the server's date instead. Anniversaries compare
// month and day: with the server's date on SQL Server and Oracle, with today's numbers written in
// on the library; a week lists its seven days (AnniversaryCondition on SQL Server and Oracle; on the
// library the days of each month in one list, as "(month(F)=12 and day(F) in (28,29,30,31)) or
// (month(F)=1 and day(F) in (1,2,3))"). A list has no condition.
ReminderCondition ReminderConditionOf(ReminderChoice choice, ReminderMode mode, ReminderDialect dialect,
                                      const QString& field, const QDate& today);

} // namespace zel
