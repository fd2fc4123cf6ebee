/*
 * Computes the weeks of the work plan from dates alone, formats their texts and decides how an
 * edited day is saved. The week functions rest on the Monday of the week that holds 1 January:
 * numbers are whole weeks counted from it, so numbering and its reverse agree. Nothing is stored
 * between calls.
 */
#include "library/query/WeekPlan.h"

#include "library/core/TextUtils.h"

using namespace zel;

namespace zel {

namespace {

QDate mondayOfWeekPlanDay(const QDate& day)
{
    // Qt numbers Monday 1 to Sunday 7, so a Monday stays and a Sunday goes back six days.
    return day.addDays(1 - day.dayOfWeek());
}

QDate firstPlanMonday(int year)
{
    return mondayOfWeekPlanDay(QDate(year, 1, 1));
}

} // namespace

const std::array<QString, 8>& PlanWeekDayNames()
{
    return WeekDayNames();
}

QString PlanWeekDayName(const QDate& day)
{
    // Moves Qt's Sunday, 7, to index 1 and Saturday, 6, to index 7.
    return day.isValid() ? PlanWeekDayNames()[size_t(day.dayOfWeek() % 7 + 1)] : QString();
}

QDate PlanWeekMonday(const PlanWeek& week)
{
    return firstPlanMonday(week.year).addDays(7 * qint64(week.number - 1));
}

int PlanWeekCount(int year)
{
    return int(firstPlanMonday(year).daysTo(mondayOfWeekPlanDay(QDate(year, 12, 31))) / 7) + 1;
}

PlanWeek PlanWeekOf(const QDate& day)
{
    const int year = day.year();
    return {year, int(firstPlanMonday(year).daysTo(mondayOfWeekPlanDay(day)) / 7) + 1};
}

PlanWeek PlanWeekStep(const PlanWeek& week, int delta)
{
    const int number = week.number + delta;
    if (number >= 1 && number <= PlanWeekCount(week.year))
        return {week.year, number};
    // Outside the year's list the step goes by date. From week 53 of 2024 (Monday 2024-12-30) one
    // step gives 2025-01-06, week 2 of 2025; week 1 is passed over because it has the same seven
    // days.
    return PlanWeekOf(PlanWeekMonday(week).addDays(7 * qint64(delta)));
}

std::array<QDate, 7> PlanWeekDays(const PlanWeek& week)
{
    std::array<QDate, 7> days;
    const QDate monday = PlanWeekMonday(week);
    for (int i = 0; i < 7; ++i)
        days[size_t(i)] = monday.addDays(i);
    return days;
}

QString PlanWeekItemText(int number)
{
    return QStringLiteral("第%1周").arg(number);
}

QString PlanDayHeader(const QDate& day, bool withDate)
{
    const QString name = PlanWeekDayName(day);
    return withDate ? name + u'\n' + day.toString(QStringLiteral("yyyy-MM-dd")) : name;
}

QString PlanWeekTitle(const PlanWeek& week, const QDate& first, const QDate& last)
{
    const QString format = QStringLiteral("MM月dd日");
    return QStringLiteral("%1年%2一周工作安排(%3-%4)")
        .arg(week.year)
        .arg(PlanWeekItemText(week.number), first.toString(format), last.toString(format));
}

QString PlanTodayText(const QDate& today)
{
    return today.toString(QStringLiteral("yyyy年MM月dd日")) + QStringLiteral("   ") + PlanWeekDayName(today);
}

PlanDayAction DecidePlanDay(const PlanDayTexts& shown, const PlanDayTexts& edited, int rows, bool firstHasNote)
{
    // Must come first and compares exactly: with the later tests alone, an untouched empty column
    // would delete or clear an existing row.
    if (edited == shown)
        return PlanDayAction::None;
    const bool empty = edited.morning.trimmed().isEmpty() && edited.afternoon.trimmed().isEmpty();
    if (rows == 0)
        return empty ? PlanDayAction::None : PlanDayAction::Insert;
    if (!empty)
        return PlanDayAction::Update;
    return firstHasNote ? PlanDayAction::Clear : PlanDayAction::Delete;
}

} // namespace zel
