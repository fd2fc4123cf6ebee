#pragma once
// Condition texts and the dates they are built from: the macros of an application's row filter,
// the anniversary condition of a week, date criteria, the terms of a filter read back into a
// new record, the parameters of an application's post-save statement, and the week and next-day
// routines that the week plan and the reminders use too.
//
// Values written into a condition go through QuotedStr and names through ConditionFieldName
// (library/core/SqlText.h): a value can only ever select itself.

#include "library/core/FilterMacros.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace zel::db {
class DataSet;
}

namespace zel {

// A field as conditions name it: in brackets ([单价]) for the library, SQL Server and xBase, as it
// is in the Oracle dialect and with PlainFieldNames.
QString ConditionFieldName(const QString& field);

// Birthdays and other anniversaries in a week: 0 the week of today, 1 the next, and so on. The
// seven days are the first day of that week (as GetWeekDateRange numbers the weeks of the day's
// year), the five days after it and the week's last day; each gives
// "(month(<field>) =<m> and day(<field>)=<n>)", joined by " or ". The year is not compared.
void AnniversaryCondition(const QString& field, int weekOffset, QString& condition,
                          const QDate& today = QDate::currentDate());
// The same condition over the days given, in their order.
void AnniversaryCondition(const QString& field, const QList<QDate>& days, QString& condition);

// A query criterion typed as a date, as month/day/year ("9/1/2018"): a text of four characters
// is a year ("2018" gives "1/1/2018"), one of five to seven characters a year and month
// ("2018-9" gives "9/1/2018"); otherwise year-month-day with "-" or "/" between. A four-digit
// year stays as typed; a two-digit year is widened to the year within 50 years of today's year
// ("18-09-01" gives "9/1/2018"). A text that is no date gives "01/01/00" and false.
bool NormalizeDateText(const QString& text, QString& result, const QDate& today = QDate::currentDate());

// Sets the fields of the dataset's current (new) record from the first three terms of a filter:
// terms are the parts between the words "and" (any case, outside quoted values), each
// "[<field>]=<value>", optionally in brackets. A quoted value is read back with its doubled
// quotes undone ('O''Brien' gives O'Brien), a date #2018-01-31# as its text; a value "null" and a
// term that is not a single field = value (an "or" of values) are skipped. Any error (an unknown
// field, a value the field does not take) ends the routine silently with the fields set so far.
void FillFieldsFromFilter(const QString& filter, zel::db::DataSet* dataSet);

// The field and the value of one term: [性别]='男' gives 性别 and 男; a quoted value loses its
// quotes and gets its doubled quotes undone, an unquoted value is taken as it is (trimmed).
void SplitFieldValue(const QString& term, QString& field, QString& value);

// The parameter names of a statement, in order, added to the list: after each ":" the run of
// letters, digits and "_" that follows ("update t set a=:x where b=:y;" gives x and y).
void SqlParamNames(const QString& sql, QStringList& names);

// Runs a statement on the library connection with the i-th name bound to the i-th value (as a
// text; a missing value binds as empty). Returns false when the statement fails. A name that is
// not a parameter of the statement throws zel::db::DbError.
bool ExecParamSql(const QString& sql, const QStringList& names, const QStringList& values);

// Whether the column of the table can be used in a condition: its probe statement
// ("select count(*) from <table> where <column> is not null" in the network and Oracle dialects,
// "<>null" otherwise) runs. Never throws.
bool ColumnUsable(const QString& table, const QString& column);

// Whether an application has a field with a lookup table / a field with a value list in the
// dictionary. False when there is none and on any error.
bool HasLookupFields(const QString& title);
bool HasValueLists(const QString& title);

// The distinct values of a field of a table, appended to the list as texts (untrimmed, a Null as
// an empty text) in the statement's order. Database errors throw zel::db::DbError.
void GetDistinctValues(const QString& table, const QString& field, QStringList& list);

// The first and the last day of a week of a year. Week 1 holds 1 January and runs to the first
// Sunday (it may be shorter than seven days); every later week runs Monday to Sunday, week n
// starting on the day of the year 7 n - d - 5, d being the weekday of 1 January (Monday 1 ..
// Sunday 7). The last week may end in January of the next year. A week below 1 counts as week 1.
void GetWeekDateRange(int year, int week, QDate& first, QDate& last);

// The number of the week (as GetWeekDateRange counts them in the day's year) that holds the day.
int WeekOfDate(const QDate& day);

// The day after the date: 31 December gives 1 January of the next year.
QDate NextDay(const QDate& date);

} // namespace zel
