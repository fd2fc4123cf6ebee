#pragma once
// The rules of the statistics window that need no window: the age ranges of a date field (their
// texts read and the values counted into them), the chart's label texts of the mark styles, the
// unused values of a value list, and the years offered for a year scope.

#include "library/query/StatisticsSql.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace zel {

enum class StatRangeKind {
    None,    // the text names no range; nothing counts into it
    Between, // "18-35岁": lower ≤ years ≤ upper
    AtMost,  // "30岁以下": years ≤ lower
    AtLeast, // "60岁以上": years ≥ lower
};

struct StatRange {
    StatRangeKind kind = StatRangeKind::None;
    int lower = 0;
    int upper = 0;
};

// Reads a range text. A text with "-" is a range between its lower bound (the text cut at "-")
// and its upper bound (the text after the first "-", cut at "岁", else "年"); else one with
// "以下" is at most, one with "以上" at least the number before "岁以下"/"年以下"/"以下" (or the
// same with "以上"). Cutting removes ten bytes of the stored (GBK) text from the marker on, so a
// marker followed by more text may leave the rest. A bound that is no whole number is 0, and a
// lower bound that is none leaves the upper one 0 too.
StatRange ParseStatRange(const QString& text);

// The date a stored value stands for: a six-character "yyyymm" is the first day of that month;
// otherwise a date or date-time text ("yyyy-MM-dd", "yyyy/M/d", with or without a time). An empty
// value or one that is no date gives an invalid date.
QDate StatValueDate(const QString& value);

// Whether the years fall into the range; bounds are inclusive.
bool StatRangeHolds(const StatRange& range, int years);

// The number of values in each range (the ranges' texts in order); empty values and values that
// are no dates are skipped; a value counts in every range that holds it.
QList<qint64> CountStatRanges(const QStringList& rangeTexts, const QStringList& values, const QDate& today);

// The dates of a date field that each range holds, today being `today`: the same dates that
// CountStatRanges counts into it, as periods that a statement can count on the stored dates.
QList<StatPeriod> StatRangePeriods(const QStringList& rangeTexts, const QDate& today);

// The mark styles of the chart, in the order of the style box.
QStringList StatMarkStyleNames();
// The label of a bar or a slice in the given mark style (0 value, 1 label, 2 percent, 3 label and
// value, 4 label and percent, 5 percent and total, 6 label, percent and total); `share` is the
// value's part of the total (0..1). An unknown style gives the label.
QString StatMarkLabel(int style, double value, const QString& label, double share, double total);

// The entries of a value list (one a line) that are not among the values, in the list's order
// and each once: no empty line and no "更多选择...".
QStringList StatUnusedValues(const QString& valueList, const QStringList& values);

// The years of the year box: 1998 to this year.
QStringList StatYearItems(int thisYear);

} // namespace zel
