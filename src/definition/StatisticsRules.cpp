/*
 * Reads the range texts of a date field and finds how many stored dates each one holds, by two
 * routes. CountStatRanges turns each value into a date and counts its years in memory, while
 * StatRangePeriods turns each range into date limits that a statement can count by. Both start
 * from ParseStatRange and return one entry per range text in the same order, so a change to how
 * years or bounds are treated has to be made in both. The remaining functions build chart labels
 * and choice lists; nothing here keeps state between calls.
 */
#include "definition/StatisticsRules.h"

#include "library/records/IdCards.h"

#include <algorithm>

#include <QLocale>
#include <QRegularExpression>

using namespace zel;

namespace {

// Bytes of a character in the stored text: one for ASCII, two for the rest (GBK).
int statTextBytes(QChar c)
{
    return c.unicode() < 0x80 ? 1 : 2;
}

// The text with ten bytes removed from the marker's first character on. A cut through the middle
// of a character leaves half of it, which makes the rest no number.
QString statCutAt(const QString& text, qsizetype at, bool* broken)
{
    // The count starts at the marker itself. In "18-35岁" the five bytes from "-" on are all there
    // is, which leaves "18". A "-" followed by five Chinese characters reaches 11 bytes, so the
    // tenth falls inside the last one and the text counts as broken.
    int removed = 0;
    qsizetype end = at;
    while (end < text.size() && removed < 10)
        removed += statTextBytes(text[end++]);
    *broken = removed > 10;
    return text.left(at) + text.mid(end);
}

// The text cut at the first of the markers that occurs; the whole text when none does.
QString statCutAtFirst(const QString& text, const QStringList& markers, bool* broken)
{
    *broken = false;
    // The order of the list decides, not the position in the text, so callers put the longer
    // markers first: cutting "30岁以下" at "以下" would leave "30岁", which is no number.
    for (const QString& m : markers) {
        const qsizetype at = text.indexOf(m);
        if (at >= 0)
            return statCutAt(text, at, broken);
    }
    return text;
}

bool statWholeNumber(const QString& text, bool broken, int* out)
{
    // On failure `out` keeps its value; the callers rely on this for the bounds that stay 0.
    if (broken)
        return false;
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (ok)
        *out = n;
    return ok;
}

QString statNumberText(double value)
{
    return QLocale::c().toString(value, 'g', 15);
}

QString statPercentText(double share)
{
    // Two decimals, then trailing zeros go: 0.125 gives "12.50" and ends as "12.5%". For a share
    // of 1 the point stops the loop at "100.", so the zeros of the whole part survive.
    QString t = QString::number(share * 100, 'f', 2);
    if (t.contains(u'.')) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.'))
            t.chop(1);
    }
    return t + u'%';
}

} // namespace

StatRange zel::ParseStatRange(const QString& text)
{
    StatRange r;
    bool broken = false;
    QString lower;
    // The "-" is tested first, so "18-35岁以下" is read as a range between two bounds and not as an
    // upper limit.
    if (text.contains(u'-')) {
        r.kind = StatRangeKind::Between;
        lower = statCutAt(text, text.indexOf(u'-'), &broken);
    } else if (text.contains(QStringLiteral("以下"))) {
        r.kind = StatRangeKind::AtMost;
        lower = statCutAtFirst(text, {QStringLiteral("岁以下"), QStringLiteral("年以下"), QStringLiteral("以下")},
                               &broken);
    } else if (text.contains(QStringLiteral("以上"))) {
        r.kind = StatRangeKind::AtLeast;
        lower = statCutAtFirst(text, {QStringLiteral("岁以上"), QStringLiteral("年以上"), QStringLiteral("以上")},
                               &broken);
    } else {
        return r;
    }
    // The kind stays set although the bound is unreadable: a Between range then has 0 for both
    // bounds and holds 0 years only.
    if (!statWholeNumber(lower, broken, &r.lower))
        return r; // neither bound
    if (r.kind == StatRangeKind::Between) {
        const QString after = text.mid(text.indexOf(u'-') + 1);
        const QString upper = statCutAtFirst(after, {QStringLiteral("岁"), QStringLiteral("年")}, &broken);
        // The result is not needed: an unreadable upper bound stays 0 while the lower one is kept.
        // "18-" thus becomes 18 to 0, which holds nothing.
        statWholeNumber(upper, broken, &r.upper);
    }
    return r;
}

QDate zel::StatValueDate(const QString& value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return {};
    // "202403" becomes 2024-03-01, and "202413" gives an invalid date. Leaving here loses no other
    // form, since the shortest full date, such as "2024-3-1", has eight characters.
    if (v.size() == 6) {
        bool ok = false;
        v.toInt(&ok);
        return ok
            ? QDate::fromString(v.left(4) + u'-' + v.right(2) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"))
            : QDate();
    }
    static const QRegularExpression dateText(
        QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T]\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?$"));
    const QRegularExpressionMatch m = dateText.match(v);
    if (!m.hasMatch())
        return {};
    // The time part is checked for its form and then dropped. The pattern lets through days that
    // do not exist, such as 2024-02-30; QDate makes those invalid, and callers test isValid().
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

bool zel::StatRangeHolds(const StatRange& range, int years)
{
    switch (range.kind) {
    case StatRangeKind::Between:
        return range.lower <= years && years <= range.upper;
    case StatRangeKind::AtMost:
        return years <= range.lower;
    case StatRangeKind::AtLeast:
        return years >= range.lower;
    case StatRangeKind::None:
        return false;
    }
    return false;
}

QList<qint64> zel::CountStatRanges(const QStringList& rangeTexts, const QStringList& values, const QDate& today)
{
    // Parsed once, before the values. A text that names no range still takes its place, so that
    // counts[i] belongs to rangeTexts[i].
    QList<StatRange> ranges;
    for (const QString& t : rangeTexts)
        ranges << ParseStatRange(t);
    QList<qint64> counts(ranges.size(), 0);
    for (const QString& v : values) {
        const QDate d = StatValueDate(v);
        if (!d.isValid())
            continue;
        const int years = YearsBetween(d, today);
        for (qsizetype i = 0; i < ranges.size(); ++i)
            if (StatRangeHolds(ranges[i], years))
                ++counts[i];
    }
    return counts;
}

namespace {

// The first date whose years to today are below n: the day of this year's month and day, n − 1
// years back (1 March for 29 February in a year without it). Dates before it count n or more.
QDate statYearsBelowFrom(const QDate& today, int n)
{
    // Absurd ranges ("99999岁以上") stay within the dates a library stores.
    const int year = std::clamp(today.year() - n + 1, 1, 9999);
    // With today 2024-06-15 and n = 18 this is 2007-06-15. With today 2024-02-29 and n = 2 the day
    // does not exist in 2023, so 2023-03-01 is taken. The result has to match the way YearsBetween
    // counts, or the two counting routes differ.
    const QDate d(year, today.month(), today.day());
    return d.isValid() ? d : QDate(year, 3, 1);
}

} // namespace

QList<zel::StatPeriod> zel::StatRangePeriods(const QStringList& rangeTexts, const QDate& today)
{
    QList<StatPeriod> periods;
    for (const QString& t : rangeTexts) {
        const StatRange r = ParseStatRange(t);
        StatPeriod p;
        switch (r.kind) {
        case StatRangeKind::Between:
            // lower ≤ years ≤ upper: before the first date below `lower`, from the first below upper + 1.
            p.from = statYearsBelowFrom(today, r.upper + 1);
            // `before` is exclusive and `from` inclusive. For "18-35岁" on 2024-06-15 the period
            // runs from 1989-06-15 up to, but not including, 2007-06-15.
            p.before = statYearsBelowFrom(today, r.lower);
            // Reversed bounds, or an upper bound that could not be read, hold no date.
            p.never = r.upper < r.lower;
            break;
        case StatRangeKind::AtMost:
            // At most 30 years means fewer than 31, hence the + 1: on 2024-06-15 "30岁以下" starts at
            // 1994-06-15 and has no end.
            p.from = statYearsBelowFrom(today, r.lower + 1);
            break;
        case StatRangeKind::AtLeast:
            p.before = statYearsBelowFrom(today, r.lower);
            break;
        case StatRangeKind::None:
            p.never = true;
            break;
        }
        periods << p;
    }
    return periods;
}

// A name's position is the style number that StatMarkLabel switches on, so the two must be
// reordered together.
QStringList zel::StatMarkStyleNames()
{
    return {QStringLiteral("值"),
            QStringLiteral("标签"),
            QStringLiteral("百分比"),
            QStringLiteral("值与标签"),
            QStringLiteral("标签与百分比"),
            QStringLiteral("总数与百分比"),
            QStringLiteral("总数标签与百分比")};
}

QString zel::StatMarkLabel(int style, double value, const QString& label, double share, double total)
{
    const QString percent = statPercentText(share);
    // A share of 0.25 in a total of 80 reads "25% / 80".
    const QString ofTotal = percent + QStringLiteral(" / ") + statNumberText(total);
    switch (style) {
    case 0:
        return statNumberText(value);
    case 1:
        return label;
    case 2:
        return percent;
    case 3:
        return label + u' ' + statNumberText(value);
    case 4:
        return label + u' ' + percent;
    case 5:
        return ofTotal;
    case 6:
        return label + u' ' + ofTotal;
    default:
        return label;
    }
}

QStringList zel::StatUnusedValues(const QString& valueList, const QStringList& values)
{
    QStringList out;
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    for (const QString& line : valueList.split(lineBreak)) {
        // Only the list's line is trimmed; the comparison with `values` is exact, including case
        // and blanks.
        const QString v = line.trimmed();
        if (v.isEmpty() || v == QStringLiteral("更多选择...") || values.contains(v) || out.contains(v))
            continue;
        out << v;
    }
    return out;
}

QStringList zel::StatYearItems(int thisYear)
{
    QStringList out;
    // Both ends are included; a year before 1998 gives an empty list.
    for (int y = 1998; y <= thisYear; ++y)
        out << QString::number(y);
    return out;
}
