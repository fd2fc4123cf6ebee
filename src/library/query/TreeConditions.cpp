/*
 * Writes the condition text that selects the records behind nodes of a classification tree.
 * ConditionFromTree and NodeFilter both climb from a node to its topmost value node and let
 * nodeTerm write one term per level; the first then merges the terms of many nodes by field, the
 * second puts one node's terms after the row filter. Date texts are read by readPeriod into a
 * first day and an exclusive end, from which the date conditions are written. The dialect is taken
 * from session() at the time of the call, so finished text does not follow a later change of its
 * modes. Unreadable dates throw ConversionError, which ConditionFromTree turns into an empty
 * condition and NodeFilter passes on.
 */
#include "library/query/TreeConditions.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/query/Conditions.h"
#include "library/query/GroupTree.h"
#include "platform/db/DataSet.h"
#include "platform/db/FieldValues.h"
#include "platform/text/DelphiFormat.h"

#include <QDate>
#include <QRegularExpression>
#include <optional>
#include <vector>

using zel::db::FieldType;

namespace zel {

namespace {

const QString DateText = QStringLiteral("yyyy-MM-dd");

// A date in a condition of the dialect: #d# (Jet) or 'd'.
QString dateLiteral(const QDate& d)
{
    return DateLiteral(d);
}

// The first and the first-after days of a node's date text: "yyyy", "yyyy-MM" or "yyyy-MM-dd".
struct Period {
    QDate first;
    QDate after;
    int parts = 0; // 1 year, 2 month, 3 day
};

std::optional<Period> readPeriod(const QString& text)
{
    // Month and day may have one digit, so "2018-2" reads as February 2018. The pattern covers the
    // whole text: a value with a time of day, such as "2018-02-01 08:30", is no period and has to
    // be read another way.
    static const QRegularExpression shape(QStringLiteral("^\\s*(\\d{4})(?:-(\\d{1,2})(?:-(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    Period p;
    if (!m.hasCaptured(2) || m.captured(2).isEmpty()) {
        p.first = QDate(year, 1, 1);
        p.after = p.first.addYears(1);
        p.parts = 1;
    } else if (!m.hasCaptured(3) || m.captured(3).isEmpty()) {
        p.first = QDate(year, m.captured(2).toInt(), 1);
        p.after = p.first.addMonths(1);
        p.parts = 2;
    } else {
        p.first = QDate(year, m.captured(2).toInt(), m.captured(3).toInt());
        p.after = p.first.addDays(1);
        p.parts = 3;
    }
    // The pattern lets impossible numbers through, such as month 13 or 2018-02-30; QDate marks
    // them invalid, and they count as unreadable instead of giving a condition with empty dates.
    if (!p.first.isValid())
        return std::nullopt;
    return p;
}

// The bounds say how precise the text must be, counted as in Period::parts: 1 to 2 takes a year or
// a month, 3 to 3 only a full day. A readable date of the wrong precision throws just like an
// unreadable one.
Period periodOrThrow(const QString& text, int minParts, int maxParts)
{
    const std::optional<Period> p = readPeriod(text);
    if (!p || p->parts < minParts || p->parts > maxParts)
        throw ConversionError(QStringLiteral("'%1' 不是有效的日期").arg(text));
    return *p;
}

bool isTextType(FieldType t)
{
    // Unknown counts as text, so without a dataset values are quoted and an empty value also
    // matches ''.
    switch (t) {
    case FieldType::Unknown:
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return true;
    default:
        return false;
    }
}

// A value as a literal for a field of the type: a number bare in a numeric field, else quoted.
QString valueLiteral(const QString& value, FieldType type)
{
    // The whole number is tried first because a double holds only about 15 to 17 digits:
    // 9007199254740993 would come back as another number. The text is rewritten from the number,
    // so "007" becomes 7. A value that reads as neither goes on to the quoted form.
    if (zel::db::isNumericType(type)) {
        bool ok = false;
        const QString v = value.trimmed();
        const qint64 i = v.toLongLong(&ok);
        if (ok)
            return QString::number(i);
        const double d = v.toDouble(&ok);
        if (ok)
            return zel::text::jetNumberText(d);
    }
    return QuotedStr(value);
}

// The type of a field in the dataset; Unknown without a dataset. A field the dataset lacks throws.
FieldType fieldType(const zel::db::DataSet* dataSet, const QString& field)
{
    if (!dataSet)
        return FieldType::Unknown;
    return dataSet->fieldByName(field)->type();
}

// The term of one node for its own field, in SQL (forFilter false) or in a dataset filter; a range
// entry is read for the application appTitle.
QString nodeTerm(const QString& appTitle, const GroupNode& node, const zel::db::DataSet* dataSet, bool forFilter)
{
    const QString f = ConditionFieldName(node.field);
    QString text;
    switch (node.kind) {
    // The range text is the same for SQL and for a filter; NodeFilter turns away paths with a
    // range entry before they get here.
    case GroupNodeKind::Range:
        RangeCondition(appTitle, node.field, node.value, text);
        return text;
    case GroupNodeKind::Date: {
        // A filter is evaluated by the dataset and not by the database, so its dates stand between
        // # signs whatever the session's dialect. All three precisions share this branch:
        // "2018-02" gives >=#2018-02-01# and <#2018-03-01#.
        if (forFilter) {
            const Period p = periodOrThrow(node.value, 1, 3);
            return QStringLiteral("(%1>=#%2# and %1<#%3#)")
                .arg(f, p.first.toString(DateText), p.after.toString(DateText));
        }
        // An unreadable value yields an empty Period with parts 0 and so goes to PeriodCondition,
        // which throws ConversionError for it.
        if (readPeriod(node.value).value_or(Period{}).parts == 3)
            DayCondition(node.field, node.value, text);
        else
            PeriodCondition(node.field, node.value, text);
        return text;
    }
    default:
        break;
    }
    const FieldType type = fieldType(dataSet, node.field);
    // Only text fields are also compared with ''; for numeric, date and other types an empty value
    // means Null alone.
    if (node.value.trimmed().isEmpty()) {
        if (isTextType(type))
            return QStringLiteral("(%1 is null or %1='')").arg(f);
        return f + QStringLiteral(" is null");
    }
    if (zel::db::isDateType(type) && !forFilter) {
        // A value of a date field below another level: its day, or its exact date-time.
        const std::optional<Period> p = readPeriod(node.value);
        if (p && p->parts == 3) {
            DayCondition(node.field, node.value, text);
            return text;
        }
        // The value was not a full day, so it is matched by equality: "2018-09-01 08:30:00"
        // selects that second only. Without a valid time the stamp is the bare date.
        const std::optional<zel::db::DateTimeText> dt = zel::db::parseDateTimeText(node.value);
        if (!dt || !dt->date.isValid())
            throw ConversionError(QStringLiteral("'%1' 不是有效的日期").arg(node.value));
        const QString stamp = dt->date.toString(DateText)
            + (dt->time.isValid() ? QLatin1Char(' ') + dt->time.toString(QStringLiteral("HH:mm:ss")) : QString());
        return f + QLatin1Char('=')
            + (session().JetSqlMode ? QLatin1Char('#') + stamp + QLatin1Char('#') : QuotedStr(stamp));
    }
    return f + QLatin1Char('=') + valueLiteral(node.value, type);
}

// The terms of a node and of the value nodes above it, top first.
QStringList pathTerms(const QString& appTitle, const GroupNode& node, const zel::db::DataSet* dataSet, bool forFilter)
{
    // The climb collects the path from the node upwards and ends at the first ancestor that is no
    // value node; the loop below reads it backwards so that the top level comes first. The
    // pointers only borrow the tree's nodes.
    std::vector<const GroupNode*> path;
    for (const GroupNode* n = &node; n && n->isValueNode(); n = n->parent)
        path.push_back(n);
    QStringList terms;
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        terms << nodeTerm(appTitle, **it, dataSet, forFilter);
    return terms;
}

} // namespace

int MonthLength(int year, int month)
{
    const QDate first(year, month, 1);
    return first.isValid() ? first.daysInMonth() : 0;
}

void PeriodCondition(const QString& field, const QString& period, QString& text)
{
    const Period p = periodOrThrow(period, 1, 2);
    const QString f = ConditionFieldName(field);
    // The comparison of texts includes its upper end, so the exclusive end is moved back one day:
    // "2018-02" ends at '2018-02-28'. Comparing texts gives date order only while dtoc writes
    // year, month and day in the form used here.
    if (session().XBaseDateMode) {
        // xBase compares the date texts, from the first to the last day.
        text = QStringLiteral("(dtoc(%1)>='%2' and dtoc(%1)<='%3')")
                   .arg(f, p.first.toString(DateText), p.after.addDays(-1).toString(DateText));
        return;
    }
    text = QStringLiteral("(%1>=%2 and %1<%3)").arg(f, dateLiteral(p.first), dateLiteral(p.after));
}

void DayCondition(const QString& field, const QString& date, QString& text)
{
    const Period p = periodOrThrow(date, 3, 3);
    const QString f = ConditionFieldName(field);
    // Unlike the xBase form of a period, this one compares dates through ctod, so the end stays
    // exclusive and is the following day.
    if (session().XBaseDateMode) {
        text = QStringLiteral("(%1>=ctod('%2') and %1<ctod('%3'))")
                   .arg(f, p.first.toString(DateText), p.after.toString(DateText));
        return;
    }
    text = QStringLiteral("(%1>=%2 and %1<%3)").arg(f, dateLiteral(p.first), dateLiteral(p.after));
}

// Reads the label into a kind and one or two numbers, then writes them in one of three forms:
// network, the year-and-month text column, or Jet. A hyphen is looked for first, so a label that
// has one is a range even if it also contains 以下 or 以上.
void RangeCondition(const QString& appTitle, const QString& field, const QString& label, QString& text)
{
    enum class Kind { Below, Above, Between };
    Kind kind = Kind::Between;
    QString low = label;
    // Returns the label up to the first marker in the list that occurs. The markers with a unit
    // must come before the bare one: cutting "30岁以下" at 以下 would leave "30岁", which does not read
    // as a number and would count as 0.
    auto before = [&label](std::initializer_list<const char*> markers) {
        for (const char* m : markers) {
            const qsizetype at = label.indexOf(QString::fromUtf8(m));
            if (at >= 0)
                return label.left(at);
        }
        return label;
    };
    if (label.contains(QLatin1Char('-'))) {
        low = label.left(label.indexOf(QLatin1Char('-')));
    } else if (label.contains(QStringLiteral("以下"))) {
        kind = Kind::Below;
        low = before({"岁以下", "年以下", "以下"});
    } else if (label.contains(QStringLiteral("以上"))) {
        kind = Kind::Above;
        low = before({"岁以上", "年以上", "以上"});
    }
    bool ok = false;
    const int n = low.trimmed().toInt(&ok);
    int m = 0;
    // For "20-30岁" the low part is "20" and the high part "30岁" is cut at its unit, giving 20 and
    // 30. A label without hyphen or marker also comes here: "30" gives 30 to 30, while "30岁" does
    // not read as a low number and leaves both at 0.
    if (ok && kind == Kind::Between) {
        QString high = label.mid(label.indexOf(QLatin1Char('-')) + 1);
        qsizetype unit = high.indexOf(QStringLiteral("岁"));
        if (unit < 0)
            unit = high.indexOf(QStringLiteral("年"));
        if (unit >= 0)
            high = high.left(unit);
        m = high.trimmed().toInt();
    }
    const QString f = ConditionFieldName(field);
    const QString N = QString::number(n);
    const QString M = QString::number(m);
    // DateDiff with "yyyy" counts the turns of the year and not full years: from 31 December to
    // the next day is already 1. Both limits are inclusive in this dialect.
    if (session().NetworkMode) {
        const QString years = QStringLiteral(" DateDiff(\"yyyy\", %1,getdate())").arg(f);
        if (kind == Kind::Below)
            text = years + QStringLiteral("<=") + N;
        else if (kind == Kind::Above)
            text = years + QStringLiteral(">=") + N;
        else
            text = years + QStringLiteral(">=") + N + QStringLiteral(" and ") + years + QStringLiteral("<=") + M;
        return;
    }
    if (field == QStringLiteral("出生年月") && appTitle == QStringLiteral("人员档案")) {
        // The fragment already holds the end of the DateDiff call, its second date and closing
        // bracket, so each use below only puts the opening in front. A text such as "1990-05"
        // becomes the first day of that month.
        const QString born = QStringLiteral("cdate(left(出生年月,4)+'-'+right(出生年月,2)+'-01'),Now())");
        if (kind == Kind::Below)
            text = QStringLiteral(" DateDiff(\"yyyy\", ") + born + QStringLiteral("<=") + N;
        else if (kind == Kind::Above)
            text = QStringLiteral(" DateDiff(\"yyyy\", ") + born + QStringLiteral(">=") + N;
        else
            text = QStringLiteral(" DateDiff(\"yyyy\",") + born + QStringLiteral(">=") + N
                + QStringLiteral(" and  DateDiff(\"yyyy\",") + born + QStringLiteral("<=") + M;
        return;
    }
    // In Jet the limits differ by kind: 以下 excludes N, a range includes both ends, and 以上 counts
    // days, so 60 needs more than 60 × 365 = 21900 days.
    const QString years = QStringLiteral(" DateDiff(\"yyyy\", %1,Now())").arg(f);
    if (kind == Kind::Below)
        text = years + QStringLiteral("<") + N;
    else if (kind == Kind::Above)
        text = QStringLiteral(" DateDiff(\"d\", %1,Now()) /365 >").arg(f) + N;
    else
        text = years + QStringLiteral(">=") + N + QStringLiteral(" and ") + years + QStringLiteral("<=") + M;
}

void StripCountSuffix(const QString& text, bool counts, QString& result)
{
    if (!counts) {
        result = text;
        return;
    }
    // Only the last bracketed number goes, so a value that itself ends in a number keeps it:
    // "A(2)(5)" gives "A(2)".
    static const QRegularExpression count(QStringLiteral(" ?\\(\\d+\\)$"));
    QString s = text;
    const QRegularExpressionMatch m = count.match(s);
    if (m.hasMatch())
        s.truncate(m.capturedStart());
    result = s;
}

void ConditionFromTree(const QString& appTitle, const QList<const GroupNode*>& selected,
                       const zel::db::DataSet* dataSet, QString& condition)
{
    // Cleared before anything else, so a selection without value nodes does not leave the caller's
    // earlier text standing.
    condition.clear();
    try {
        QStringList columns;
        QStringList conditions;
        for (const GroupNode* node : selected) {
            if (!node || !node->isValueNode())
                continue;
            const QStringList terms = pathTerms(appTitle, *node, dataSet, false);
            // A path of several levels is bracketed to stay one unit among the alternatives. A
            // single range term may hold a bare " and ", which still joins correctly because "and"
            // binds tighter than "or".
            const QString term = terms.size() == 1
                ? terms.front()
                : QLatin1Char('(') + terms.join(QStringLiteral(" and ")) + QLatin1Char(')');
            qsizetype at = -1;
            // Nodes are grouped by their own field, ignoring case, and not by the fields above
            // them. A field keeps the place of its first selected node.
            for (qsizetype i = 0; i < columns.size() && at < 0; ++i)
                if (columns[i].compare(node->field, Qt::CaseInsensitive) == 0)
                    at = i;
            if (at < 0) {
                columns << node->field;
                conditions << term;
            } else {
                conditions[at] += QStringLiteral(" or ") + term;
            }
        }
        if (conditions.isEmpty())
            return;
        // With several fields each group needs brackets, since its " or " would otherwise be split
        // by the " and " between groups. One field alone needs none.
        QString result = conditions.size() > 1 ? QLatin1Char('(') + conditions.front() + QLatin1Char(')')
                                               : conditions.front();
        for (qsizetype i = 1; i < conditions.size(); ++i)
            result += QStringLiteral(" and (") + conditions[i] + QLatin1Char(')');
        condition = result;
    } catch (const std::exception&) {
        condition.clear(); // a field the dataset lacks, a date that does not read
    }
}

bool NodeFilter(const GroupNode& node, const QString& rowFilter, const zel::db::DataSet* dataSet, QString& filter)
{
    if (node.kind == GroupNodeKind::Root) {
        filter = rowFilter;
        return true;
    }
    if (!node.isValueNode())
        return false;
    // The whole path is checked, because a value node below a range entry would bring the range's
    // term into the filter.
    for (const GroupNode* n = &node; n && n->isValueNode(); n = n->parent)
        if (n->kind == GroupNodeKind::Range)
            return false;
    // No range entry is on the path: the application does not count.
    const QString terms = pathTerms(QString(), node, dataSet, true).join(QStringLiteral(" and "));
    const QString base = rowFilter.trimmed();
    // The row filter may contain "or", so it is bracketed before the terms are added. The terms
    // are built before this assignment; if one throws, the caller's filter is still unchanged.
    filter = base.isEmpty() ? terms : QLatin1Char('(') + base + QStringLiteral(") and ") + terms;
    return true;
}

} // namespace zel
