#pragma once
// Conditions built from the nodes of a classification tree (GroupTree.h): the WHERE text of the
// selected nodes, the dataset filter of one node, and the year, month, day and age-range
// conditions of date fields in each dialect (JetSqlMode, XBaseDateMode, NetworkMode; field names
// as ConditionFieldName writes them). Every value is quoted with QuotedStr or written as a number
// or a date the routine formats itself, so a value holding a quote or a wildcard selects exactly
// that value.

#include <QList>
#include <QString>

namespace zel {

struct GroupNode;
namespace db {
class DataSet;
}

// The number of days of a month (2016-02 has 29); 0 for a month that does not exist.
int MonthLength(int year, int month);

// The rows of a year ("2018") or a month ("2018-02") of a date field, up to the first day after
// the period, so a date-time on the period's last day is in:
//   Jet: ([f]>=#2018-01-01# and [f]<#2019-01-01#); other dialects the same with quoted dates;
//   xBase (date texts): (dtoc([f])>='2018-01-01' and dtoc([f])<='2018-12-31').
// A period that is neither form throws ConversionError (TextUtils.h).
void PeriodCondition(const QString& field, const QString& period, QString& text);

// The rows of a day ("2018-09-01"): ([f]>=#2018-09-01# and [f]<#2018-09-02#) in Jet, quoted dates
// in the other dialects, (f>=ctod('2018-09-01') and f<ctod('2018-09-02')) for xBase. A text that is
// no date throws ConversionError.
void DayCondition(const QString& field, const QString& date, QString& text);

// The age or year range of a value-list label (30岁以下, 60岁以上, 20-30岁, 5年以上) of a field of the
// application appTitle as a DateDiff condition, beginning with one blank: " DateDiff(\"yyyy\", [f],Now())<30" in Jet,
// " DateDiff(\"yyyy\", [f],getdate())<=30" in the network dialect; the column 出生年月 of the
// application 人员档案 (year and month as text) is read through cdate(...). Numbers that do not
// read count as 0.
void RangeCondition(const QString& appTitle, const QString& field, const QString& label, QString& text);

// A node text without its count suffix: when the tree shows counts a trailing "(digits)" or
// " (digits)" is removed ("设备(旧)(3)" gives "设备(旧)"); otherwise the text is unchanged.
void StripCountSuffix(const QString& text, bool counts, QString& result);

// The WHERE text (without "where") of the selected nodes of a tree of the application appTitle,
// in selection order; the dataset gives
// the field types (text values quoted, numbers bare). Nodes that stand for no value (the root,
// field nodes) are skipped. A value node below other value nodes stands for its whole path
// (([部门]='A' and [科室]='B')). Values of one field are joined by " or ", the fields by " and ":
// ([性别]='男' or [性别]='女') and ([政治面貌]='党员'); a single value gives [性别]='男'. An empty
// value selects the Null and empty rows, in brackets. Date nodes give PeriodCondition or
// DayCondition, range entries RangeCondition. Empty when nothing usable is selected and on any
// error (a field the dataset lacks); never throws.
void ConditionFromTree(const QString& appTitle, const QList<const GroupNode*>& selected,
                       const zel::db::DataSet* dataSet, QString& condition);

// The dataset filter (the ADO filter syntax of DataSet::setFilter) of a clicked node in the
// level mode: the root gives the row filter; a value node the row filter (in brackets) " and "
// the terms of its path, each field = its value ([部门]='A' and [科室]='B'), an empty value as
// ([f] is null or [f]=''), a date node its period as a date range. False, with the filter
// unchanged, for a node that sets no filter (a field node, a range entry). A field the dataset
// lacks throws zel::db::DbError, a date node whose date does not read ConversionError.
bool NodeFilter(const GroupNode& node, const QString& rowFilter, const zel::db::DataSet* dataSet, QString& filter);

} // namespace zel
