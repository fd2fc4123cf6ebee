#pragma once
// The rules of the weekly work plan: which seven days a week of the list shows, the list's
// weeks of a year, the texts above the grid and in its headers, and what saving a day does to
// the table 一周工作安排.
//
// A plan week runs Monday to Sunday. Week 1 of a year is the week that holds 1 January (it may
// start in December of the year before); week n starts 7 (n - 1) days after week 1's Monday; the
// last week of the year is the one that holds 31 December (week 54 in a leap year that starts on a
// Sunday). A week at the turn of the year is the last week of one year and week 1 of the next.

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

namespace zel {

// The weekday names: [1] "星期日" .. [7] "星期六"; [0] is empty.
const std::array<QString, 8>& PlanWeekDayNames();
// The name of the day's weekday from the list above.
QString PlanWeekDayName(const QDate& day);

struct PlanWeek {
    int year = 0;
    int number = 0; // 1 .. PlanWeekCount(year)
    bool operator==(const PlanWeek&) const = default;
};

// The Monday of the week of the year.
QDate PlanWeekMonday(const PlanWeek& week);
// The number of weeks in the year's list: the number of the week that holds 31 December.
int PlanWeekCount(int year);
// The week that holds the day, numbered in the day's own year. PlanWeekOf(today) is "本周".
PlanWeek PlanWeekOf(const QDate& day);
// The week `delta` weeks later (earlier when negative): numbered in the same year while that
// year's list holds it, else in the year of its Monday ("下周" from the last week of December
// goes on into January's weeks, "上周" from week 1 back into December's).
PlanWeek PlanWeekStep(const PlanWeek& week, int delta);
// Monday .. Sunday of the week.
std::array<QDate, 7> PlanWeekDays(const PlanWeek& week);

// The list item of a week: "第<n>周".
QString PlanWeekItemText(int number);
// The header of a day column: the weekday name, with dates a line break and the date (yyyy-MM-dd).
QString PlanDayHeader(const QDate& day, bool withDate);
// The text above the grid: "<year>年第<n>周一周工作安排(<MM月dd日 of first>-<MM月dd日 of last>)",
// the year being the week's list year.
QString PlanWeekTitle(const PlanWeek& week, const QDate& first, const QDate& last);
// The status bar's date: "YYYY年MM月DD日", three blanks and the weekday name.
QString PlanTodayText(const QDate& today);

// What saving a day column does to the plan's rows of that day.
enum class PlanDayAction {
    None,   // nothing: the column is as loaded, or empty with no row
    Insert, // a new row with the date and both texts
    Update, // the first row of the day gets both texts
    Clear,  // the first row keeps its note, its two texts are emptied
    Delete, // the first row of the day is deleted
};
struct PlanDayTexts {
    QString morning;
    QString afternoon;
    bool operator==(const PlanDayTexts&) const = default;
};
// The decision for a column: `shown` as it was loaded, `edited` as it is now, `rows` the day's
// rows in the table at saving, `firstHasNote` whether the first of them keeps a note. A column
// left as loaded is not written (a day with two rows shows empty cells; they must not delete
// it); a cleared column deletes its row, or empties the texts of a row that keeps a note.
PlanDayAction DecidePlanDay(const PlanDayTexts& shown, const PlanDayTexts& edited, int rows, bool firstHasNote);

} // namespace zel
