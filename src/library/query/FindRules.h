#pragma once
// The rules behind finding and narrowing records, shared by the table window and the record
// forms: the conditions of the fuzzy query, the field filter, the pinyin filter, the query panel
// and the query dialog; the comparisons of "find next" and of the find and replace dialogs; the
// text replacement; and the statements of the duplicate check.
//
// Every value a user types is written into a condition through QuotedStr (a text), as a number
// the routine converted itself, or as a date literal the routine formatted itself; names go in
// brackets. A value with a quote, a bracket or a wildcard selects exactly itself.

#include "platform/db/DbTypes.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

using zel::db::FieldType;

namespace zel {

// ---- Field-type groups ----

// Small integer, integer, float, date, large integer: a non-empty text is taken as a number and
// the pinyin filter is not used.
bool IsNumericForInput(FieldType type);
// Small integer, integer, word, float, large integer: find-next compares numbers.
bool IsNumericForComparison(FieldType type);
// Integer, word, float, currency and BCD: number ranges in the query panel.
bool IsNumberRangeType(FieldType type);
bool IsTextFieldType(FieldType type); // string, fixed char, wide string

// ---- Texts a user types ----

// The text as a whole number, when it is one (blanks around it allowed).
std::optional<qint64> WholeNumberText(const QString& text);
// The text as a number, when it is one.
std::optional<double> NumberText(const QString& text);
// The text as a date: year-month-day with "-" or "/" (a time after a blank is ignored), or
// month/day/year.
std::optional<QDate> DateText(const QString& text);

// ---- LIKE patterns ----

// The text with each Jet LIKE wildcard ("*", "?", "#", "[", "%", "_") written as a one-character
// class ("[*]"), so that the pattern matches the text itself.
QString JetLikeEscape(const QString& text);
// Quoted LIKE patterns of SQL conditions: values containing the text, values starting with it.
QString LikeContainsLiteral(const QString& text);
QString LikeStartsLiteral(const QString& text);

// ---- Conditions ----

struct FindField {
    QString name;
    FieldType type = FieldType::String;
};

// "<rowFilter> and (<condition>)"; either part alone when the other is empty. The row filter
// (which may carry the department condition) is kept in parentheses as well.
QString AndFilter(const QString& rowFilter, const QString& condition);

// The statement narrowed by a condition: "where (<condition>)", or its own where clause kept in
// parentheses and "and (<condition>)" added, placed before a closing group by, having or order by.
// Keywords inside texts, bracketed names and parentheses are not taken for clauses; a union is
// wrapped whole ("select * from (<statement>) where ..."). Empty condition: the statement itself.
QString NarrowedStatement(const QString& statement, const QString& condition);

// The fuzzy query over the fields (chosen = -1: every field, "全部"; else the index of the one
// field) for the typed text, as SQL. Empty text: "[f] is null" for one field, nothing for all.
// Integer fields with a whole-number text compare with "=", date fields with a date text with
// "=" and a date literal of the dialect, BCD fields only with a whole number (a BCD field and a
// text that is no whole number end the scan), every other field is "[f] like '%text%'". The
// fields 书报费, 片组长津贴 and 生活补贴 are skipped. Terms are joined with " or ".
// typedColumns: the columns hold only values of their types (a library on a server), so a date,
// time or number field gets no "like" term for a text that cannot be part of how such a value
// is written (a name, for a date or an amount).
QString FuzzyQueryCondition(const QList<FindField>& fields, int chosen, const QString& text, bool jetDates,
                            bool typedColumns = false);

// The comparisons of the filter bar, in the order of its list.
enum class FindComparison { Equal, Greater, GreaterEqual, Less, LessEqual, NotEqual, Fuzzy };

// The field filter's condition as a dataset filter: "[f] = null" for an empty value, "[f] op
// 'v'" otherwise; 模糊 on a text field is "[f] LIKE 'v*'" (values starting with v). A value
// holding "*" or "%" cannot be written as a dataset LIKE pattern: the condition then names the
// values of the list (the field's distinct values) that start with it, or matches nothing.
QString FieldFilterCondition(const FindField& field, FindComparison comparison, const QString& value,
                             const QStringList& distinctValues);

// The values of one field with their pinyin initials worked out once, so that each keystroke of
// the pinyin filter only compares letters. matches() keeps the rules of FilterByPinyinInitials.
class PinyinIndex {
public:
    void setValues(const QStringList& values);
    const QStringList& values() const { return values_; }
    QStringList matches(const QString& typed) const;

private:
    QStringList values_;
    QList<QString> initials_; // per value: the upper-cased initial of each character
    QList<bool> blank_;
};

// The pinyin filter's dataset filter: "[f]='m1' or [f]='m2' ..." within the row filter (a blank
// value as "[f] = null or [f]=''"); the row filter alone when nothing matched. The dataset looks
// a long chain of equalities up in a set, so thousands of values filter quickly.
QString PinyinFilterCondition(const QString& field, const QStringList& matches, const QString& rowFilter);

// ---- Find next ----

// One comparison of "find next", prepared once for all records.
class FindTest {
public:
    // An empty text compares with 等于 whatever is chosen. Numbers (currency included) compare
    // as numbers, other values as texts in GBK byte order; a text that is no number for a number
    // field throws ConversionError.
    FindTest(FieldType type, FindComparison comparison, const QString& text);
    // The record's value (as the field gives it: a number, a text, a date or null).
    bool matches(const QVariant& value) const;

private:
    bool textMatches(const QString& value) const;
    FindComparison comparison_;
    bool numeric_ = false;
    bool emptyText_ = false;
    double number_ = 0;
    QString text_, upper_;
    QByteArray gbk_;
};

// The text of a field's value as find and replace read it: dates as yyyy-mm-dd (with the time
// when it has one), numbers as they read, null as empty.
QString FindValueText(const QVariant& value);

// The first position from `from` (inclusive) to count - 1 whose value matches; -1 when none.
int FindNextPosition(const FindTest& test, int from, int count, const std::function<QVariant(int)>& valueAt);

// ---- Find and replace dialogs ----

// The record search: fuzzy (包含) finds the text anywhere, letter case ignored; otherwise prefix
// (前方一致) finds values starting with the text; with neither only the whole value matches.
bool LocateMatches(const QString& value, const QString& text, bool fuzzy, bool prefix);
// The replace dialog: fuzzy finds the text anywhere in the value, otherwise only the whole value
// matches; letter case is ignored unless caseSensitive.
bool ReplaceMatches(const QString& value, const QString& text, bool fuzzy, bool caseSensitive);
// The new value: the target when wholeContent, else the first occurrence of source in current
// replaced by target (letter case ignored unless caseSensitive). Nothing when source does not
// occur and wholeContent is off: such a value is left as it is.
std::optional<QString> ReplacedValue(const QString& current, const QString& source, const QString& target,
                                     bool caseSensitive, bool wholeContent);

// ---- Query panel ----

struct QueryPanelSlot {
    QString field;
    int tag = 0; // 0 text, 1 number from, 2 number/date to, 3 date from, 4 date to
    int left = 140;
    int top = 8;
    bool browse = false; // a "选择" button after the edit
    QString label;       // the label's text, "" for the first edit's own caption
};

// The edits of the query panel for the fields, at most 51 slots: two text fields share a row
// (140 and 450), ranges take a row with the second edit at 450; row r has top 30 r + 8.
QList<QueryPanelSlot> QueryPanelLayout(const QList<FindField>& fields);

// The panel's condition from the cells and their texts (parallel), as SQL: ranges with >= and
// <=, a lower bound alone with =, dates as literals of the dialect, texts with like '%v%';
// joined with " and ". Names bare when oracle. A number or date that does not read as one
// throws ConversionError (library/core/TextUtils.h) naming it.
QString QueryPanelCondition(const QList<QueryPanelSlot>& cells, const QStringList& texts, bool jetDates, bool oracle);

// ---- Query dialog ----

// The comparisons of the query dialog: the first six for every field, 包含 and 匹配 for texts.
enum class QueryOperator { Equal, NotEqual, Greater, GreaterEqual, Less, LessEqual, Contains, StartsWith };
QStringList QueryOperatorCaptions(FieldType type);

// One condition line of the query dialog: prefix (empty for the first line, " Or " or " And "),
// then the field's term, the name in brackets or bare when oracle. A date field with a four-digit
// value and 等于 gives the whole year; other dates go through NormalizeDateText; an empty value is
// "is null". A value that is no number for a number field, or no date for a date field, throws
// ConversionError (for a date the message of a date typed into a grid cell).
QString BuildCondition(const FindField& field, QueryOperator op, const QString& value, bool first, bool orJoin,
                       bool jetDates, bool oracle, const QDate& today = QDate::currentDate());

// Why a condition typed (or changed) in the query dialog's 条件表达式 may not run for a user who is
// not an administrator; empty when it keeps to what the dialog itself builds: the given fields
// (bracketed, bare, or after "T."), texts, numbers and #dates#, comparisons, arithmetic and "&",
// And/Or/Not/Like/Is/Null/Between/In/Mod/True/False, and Jet's scalar functions. A subquery,
// any other name (another table, a column of no field), a statement separator, a comment or a
// parameter is refused, the message naming it.
QString TypedConditionRefusal(const QString& condition, const QStringList& fields);

// The sort clause "Order by Q T Q.Q name Q Desc,..." of the sort fields (descending when set).
QString QueryOrderClause(const QList<QPair<QString, bool>>& sortFields, const QString& quote);

// ---- Duplicate check ----

// The grouping statement over the fields (names, bracketed), with the unique rows too when asked.
QString DuplicateGroupSql(const QString& quotedTable, const QStringList& fields, bool includeUnique);
// The dataset filter selecting one group: per column the value quoted, or the null test.
QString DuplicateGroupFilter(const QList<FindField>& columns, const QList<QVariant>& values);
// The statement deleting every row of each group except the first in table order.
QString DuplicateSurplusDeleteSql(const QString& quotedTable, const QStringList& fields);

// ---- Field expression of the replace dialog ----

// The value of "字段A+字段B*1.05" on a record: the text is cut at "+", "-", "*" and "/" into
// operands (trimmed; a field name, letter case ignored, stands for the field's text). When every
// operand is a number, the expression is evaluated as arithmetic (library/core/Expression.h, usual
// precedence; division by zero gives an empty value); otherwise "+" joins texts, "-" removes the
// first occurrence of a text, and "*" or "/" give an empty value. fieldText returns nothing for a
// name that is no field.
QString FieldExpressionValue(const QString& text,
                             const std::function<std::optional<QString>(const QString& name)>& fieldText);

// ---- Pickers ----

// The record picker's search over its searchable fields: a whole-number field "[f] =v" when v
// is a whole number, a date field "[f] =" date literal when v is a date, else "[f] like '%v%'";
// joined with " or ". Empty for an empty v.
QString PickerSearchCondition(const QList<FindField>& fields, const QString& value, bool jetDates);
// The multi-pick result: the checked choices in list order joined with ",".
QString MultiChooseResult(const QStringList& choices, const QList<bool>& checked);

} // namespace zel
