/*
 * Turns typed search texts and field types into condition texts, and tests values in memory for
 * searching and replacing. Typed text is first read by WholeNumberText, NumberText or DateText;
 * names are then bracketed, texts quoted and wildcards escaped before they enter a condition.
 * FindTest prepares a search once and is then asked value by value through FindNextPosition. The
 * query panel's layout and condition share tags and cell order, so they must change together.
 * NarrowedStatement adds a condition to a finished statement after locating its top-level clauses.
 */
#include "library/query/FindRules.h"

#include "library/core/Expression.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/query/Conditions.h"
#include "platform/db/FieldValues.h"
#include "platform/db/JetTokenizer.h"
#include "platform/text/GbkCodec.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

using zel::text::Gbk;

namespace zel {

namespace {

// In the Oracle dialect the name goes in as it is, without brackets.
QString bracket(const QString& name, bool oracle = false)
{
    return oracle ? name : BracketName(name);
}

// The date is written as year-month-day, between "#" for Jet and between single quotes otherwise.
QString dateLiteral(const QDate& date, bool jetDates)
{
    const QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QChar q = jetDates ? u'#' : u'\'';
    return q + text + q;
}

// An empty text is blank too; a tab or any other white space is not.
bool isBlank(const QString& s)
{
    for (QChar c : s)
        if (c != u' ')
            return false;
    return true;
}

} // namespace

// Not interchangeable with IsNumericForComparison: Date belongs here and Word does not, while
// there it is the other way round.
bool IsNumericForInput(FieldType t)
{
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Float || t == FieldType::Date
        || t == FieldType::LargeInt;
}

// Currency and BCD are left out, so callers deal with them themselves: FuzzyQueryCondition has a
// branch for BCD, and FindTest adds both.
bool IsNumericForComparison(FieldType t)
{
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Word || t == FieldType::Float
        || t == FieldType::LargeInt;
}

// Decides in QueryPanelLayout which fields get a pair of boxes for a range. SmallInt and LargeInt
// are not among them and get a single box.
bool IsNumberRangeType(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::Word || t == FieldType::Float || t == FieldType::Currency
        || t == FieldType::BCD;
}

bool IsTextFieldType(FieldType t)
{
    return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::WideString;
}

// Gives nothing for 12.5, 1e3, an empty text or a number beyond 64 bits.
std::optional<qint64> WholeNumberText(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

std::optional<double> NumberText(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    // Qt reads "inf" and "nan" as numbers; they are refused because neither can be written into a
    // condition or usefully compared.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<QDate> DateText(const QString& text)
{
    // Both patterns allow a rest after white space and ignore it, so "2024-03-01 08:30" gives 1
    // March 2024. Month first is read only with slashes and a four-digit year at the end:
    // "3/1/2024" is the same day.
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(\\s.*)?$"));
    static const QRegularExpression mdy(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})(\\s.*)?$"));
    const QString t = text.trimmed();
    QDate d;
    if (const auto m = ymd.match(t); m.hasMatch())
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    else if (const auto m2 = mdy.match(t); m2.hasMatch())
        d = QDate(m2.captured(3).toInt(), m2.captured(1).toInt(), m2.captured(2).toInt());
    // Digits in the right places can still be no date, as in 2024-02-30.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Each wildcard becomes a bracket class of its own, so it stands for itself: 50% turns into 50[%].
// A closing bracket needs no such treatment, because its opening partner is already escaped.
QString JetLikeEscape(const QString& text)
{
    static const QString wild = QStringLiteral("*?#[%_");
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        if (wild.contains(c))
            out += u'[' + QString(c) + u']';
        else
            out += c;
    }
    return out;
}

QString LikeContainsLiteral(const QString& text)
{
    // The text is escaped before the outer percent signs are added, which would otherwise lose
    // their meaning; quoting comes last and covers the whole pattern.
    return QuotedStr(u'%' + JetLikeEscape(text) + u'%');
}

QString LikeStartsLiteral(const QString& text)
{
    return QuotedStr(JetLikeEscape(text) + u'%');
}

// Both sides are bracketed because "and" binds tighter than "or": a=1 or b=2 joined with c=3 gives
// (a=1 or b=2) and (c=3). When one side is blank the other is returned unchanged.
QString AndFilter(const QString& rowFilter, const QString& condition)
{
    if (condition.trimmed().isEmpty())
        return rowFilter;
    if (rowFilter.trimmed().isEmpty())
        return condition;
    return u'(' + rowFilter + QStringLiteral(") and (") + condition + u')';
}

namespace {

// Whether the text can be part of how the library writes a number ("-12.5", "1E+20") or a
// date or time ("2024-03-01 08:30:00").
bool mayBeInNumberText(const QString& text)
{
    static const QString chars = QStringLiteral("0123456789.+-eE");
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return chars.contains(c); }))
        return true;
    // Pieces of the spelled-out values count as well, so "inf" may still be found in a number
    // column.
    const QString upper = text.toUpper();
    return QStringLiteral("-INFINITY").contains(upper) || QStringLiteral("NAN").contains(upper);
}

bool isDateOrTime(FieldType t)
{
    return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime;
}

// Boolean is in the list, so a search for letters can leave such a column out.
bool isWrittenAsNumber(FieldType t)
{
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Word || t == FieldType::LargeInt
        || t == FieldType::AutoInc || t == FieldType::Boolean || t == FieldType::Float || t == FieldType::Currency
        || t == FieldType::BCD;
}

bool mayBeInDateText(const QString& text)
{
    static const QString chars = QStringLiteral("0123456789-: ");
    return std::all_of(text.begin(), text.end(), [](QChar c) { return chars.contains(c); });
}

} // namespace

// Joins one term per field with "or", over all fields when chosen is negative. With "12" an
// integer field gives [a] =12 and a text field [a] like '%12%'. With "1.5" a Float field falls
// through to like, since only whole numbers are compared with "=". With "abc" and typedColumns
// set, number and date fields give no term.
QString FuzzyQueryCondition(const QList<FindField>& fields, int chosen, const QString& text, bool jetDates,
                            bool typedColumns)
{
    if (chosen >= fields.size())
        return QString();
    // An empty text can only mean "has no value" for one given field; over all fields it gives no
    // condition.
    if (text.isEmpty())
        return chosen < 0 ? QString() : bracket(fields.at(chosen).name) + QStringLiteral(" is null");
    const auto whole = WholeNumberText(text);
    const auto date = DateText(text);
    static const QStringList skipped = {QStringLiteral("书报费"), QStringLiteral("片组长津贴"),
                                        QStringLiteral("生活补贴")};
    QStringList terms;
    const int from = chosen < 0 ? 0 : chosen;
    const int to = chosen < 0 ? int(fields.size()) : chosen + 1;
    for (int i = from; i < to; ++i) {
        const FindField& f = fields.at(i);
        // Fields with these names are passed over even when one of them is the chosen field, which
        // then gives an empty condition.
        if (skipped.contains(f.name))
            continue;
        const QString name = bracket(f.name);
        if (f.type == FieldType::BCD) {
            if (!whole)
                break;
            terms << name + QStringLiteral(" =") + QString::number(*whole);
        } else if (IsNumericForComparison(f.type) && whole) {
            terms << name + QStringLiteral(" =") + QString::number(*whole);
        } else if ((f.type == FieldType::Date || f.type == FieldType::DateTime) && date) {
            terms << name + QStringLiteral(" =") + dateLiteral(*date, jetDates);
        } else if (typedColumns
                   && ((isDateOrTime(f.type) && !mayBeInDateText(text))
                       || (isWrittenAsNumber(f.type) && !mayBeInNumberText(text)))) {
            // No value of the column is written with the text: no term, and the server does
            // not write every value of the column as a text to look for it.
            continue;
        } else {
            terms << name + QStringLiteral(" like ") + LikeContainsLiteral(text);
        }
    }
    return terms.join(QStringLiteral(" or "));
}

QString FieldFilterCondition(const FindField& field, FindComparison comparison, const QString& value,
                             const QStringList& distinctValues)
{
    static const char* const ops[] = {"=", ">", ">=", "<", "<=", "<>", "="};
    // The comparison's numeric value is the index, so the array and the enumeration must keep the
    // same order.
    const QString op = QString::fromLatin1(ops[int(comparison)]);
    const QString name = bracket(field.name);
    // Without a value the chosen operator is applied to null, as in [a]=null or [a]<>null.
    if (value.isEmpty())
        return name + op + QStringLiteral("null");
    const bool numericType = field.type == FieldType::SmallInt || field.type == FieldType::Integer
        || field.type == FieldType::Float || field.type == FieldType::Date || field.type == FieldType::AutoInc
        || field.type == FieldType::LargeInt;
    // A fuzzy search has no meaning on these types and is written with "=". The list differs from
    // IsNumericForInput by AutoInc.
    if (comparison != FindComparison::Fuzzy || numericType)
        return name + op + QuotedStr(value);
    // The pattern means "starts with": ab becomes LIKE 'ab*'. It can be used only while the value
    // holds no wildcard itself.
    if (!value.contains(u'*') && !value.contains(u'%'))
        return name + QStringLiteral(" LIKE ") + QuotedStr(value + u'*');
    // A dataset LIKE pattern has no escape: name the values that start with the text instead.
    QStringList terms;
    for (const QString& v : distinctValues)
        if (v.startsWith(value, Qt::CaseInsensitive))
            terms << name + u'=' + QuotedStr(v);
    // No known value starts with the text. The two halves exclude each other, so the filter shows
    // no record; an empty condition would show all of them.
    if (terms.isEmpty())
        return name + QStringLiteral(" = null and ") + name + QStringLiteral(" <> null");
    return terms.join(QStringLiteral(" or "));
}

// Prepares values_, initials_ and blank_ as parallel lists; matches() uses one index for all
// three, so they must be filled together.
void PinyinIndex::setValues(const QStringList& values)
{
    values_ = values;
    initials_.clear();
    blank_.clear();
    initials_.reserve(values.size());
    blank_.reserve(values.size());
    // Values share many characters, so the initial of each one is looked up only once per call.
    QHash<QChar, QChar> cache;
    for (const QString& v : values) {
        // One place per character of the value, so position j of the typed text meets character j.
        // A character without an initial keeps "?", which no typed letter equals.
        QString ini(v.size(), u'?');
        for (qsizetype j = 0; j < v.size(); ++j) {
            const QChar c = v.at(j);
            auto it = cache.constFind(c);
            if (it == cache.constEnd()) {
                const QString p = PinyinInitial(QString(c)).toUpper();
                it = cache.insert(c, p.isEmpty() ? u'?' : p.at(0));
            }
            ini[j] = *it;
        }
        initials_ << ini;
        blank_ << isBlank(v);
    }
}

// Compares from the first character on, ignoring case. For the initials ZGS the texts zg and z?s
// match, but zs does not. Blank values are kept whatever was typed.
QStringList PinyinIndex::matches(const QString& typed) const
{
    const QString pattern = typed.toUpper();
    QStringList kept;
    for (qsizetype i = 0; i < values_.size(); ++i) {
        bool take = true;
        if (!blank_.at(i)) {
            const QString& ini = initials_.at(i);
            for (qsizetype j = 0; j < pattern.size() && take; ++j) {
                const QChar wanted = pattern.at(j);
                // A typed "?" or space accepts whatever stands at this place, even beyond the end
                // of the value.
                if (wanted == u'?' || wanted == u' ')
                    continue;
                take = j < ini.size() && ini.at(j) == wanted;
            }
        }
        if (take)
            kept << values_.at(i);
    }
    return kept;
}

QString PinyinFilterCondition(const QString& field, const QStringList& matches, const QString& rowFilter)
{
    // Without a match the row filter stays as it is, so the list is not narrowed.
    if (matches.isEmpty())
        return rowFilter;
    // A first letter may match tens of thousands of values: the text is written in one piece.
    const QString name = bracket(field);
    QString terms;
    qsizetype size = 0;
    for (const QString& m : matches)
        size += m.size() + name.size() + 8;
    terms.reserve(size + 32);
    bool blankDone = false;
    for (const QString& m : matches) {
        // Blank values of different lengths all lead to the same term for null or empty, so it is
        // written once.
        if (isBlank(m)) {
            if (blankDone)
                continue;
            blankDone = true;
        }
        if (!terms.isEmpty())
            terms += QLatin1String(" or ");
        terms += name;
        if (isBlank(m)) {
            terms += QLatin1String(" = null or ");
            terms += name;
            terms += QLatin1String("=''");
            continue;
        }
        terms += QLatin1String("='");
        // Quotes are doubled here, not through QuotedStr, so that most values are appended
        // straight to the reserved text.
        if (m.contains(u'\''))
            terms += QString(m).replace(u'\'', QLatin1String("''"));
        else
            terms += m;
        terms += u'\'';
    }
    return AndFilter(rowFilter, terms);
}

// ---- Find next ----

FindTest::FindTest(FieldType type, FindComparison comparison, const QString& text)
    : comparison_(comparison), text_(text), upper_(text.toUpper())
{
    emptyText_ = text.isEmpty();
    // For an empty text the comparison no longer matters: matches() then asks only whether the
    // value is empty.
    if (emptyText_)
        comparison_ = FindComparison::Equal;
    // Money compares as a number too: as text "1000" would sort below "250".
    const bool money = type == FieldType::Currency || type == FieldType::BCD;
    if (!emptyText_ && (IsNumericForComparison(type) || money)) {
        const auto n = NumberText(text);
        // Construction can therefore throw: "abc" on a number column is refused for every
        // comparison, the fuzzy one included.
        if (!n)
            throw ConversionError(QStringLiteral("'%1' 不是有效的数值").arg(text));
        numeric_ = true;
        number_ = *n;
    }
    // Encoded once here because textMatches() needs it for each value it orders.
    gbk_ = Gbk::encode(text);
}

QString FindValueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of midnight is left out, so a plain date kept as a date with time reads the same
        // as a date.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Double:
        // Fifteen digits hide the rounding noise of binary fractions: 0.1 + 0.2 is written as 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

// Fuzzy ignores case by comparing upper-case forms; equal and not equal compare exactly. The
// remaining four order the values by their encoded bytes.
bool FindTest::textMatches(const QString& value) const
{
    if (comparison_ == FindComparison::Fuzzy)
        return value.toUpper().contains(upper_);
    if (comparison_ == FindComparison::Equal)
        return value == text_;
    if (comparison_ == FindComparison::NotEqual)
        return value != text_;
    const int c = Gbk::encode(value).compare(gbk_); // byte order of code page 936, case-sensitive
    switch (comparison_) {
    case FindComparison::Greater:
        return c > 0;
    case FindComparison::GreaterEqual:
        return c >= 0;
    case FindComparison::Less:
        return c < 0;
    // Equal, not equal and fuzzy have returned above, so this is less or equal.
    default:
        return c <= 0;
    }
}

bool FindTest::matches(const QVariant& value) const
{
    // Null and a value that is written as an empty text both count as empty.
    if (emptyText_)
        return value.isNull() || FindValueText(value).isEmpty();
    if (numeric_) {
        // A fuzzy search looks at the digits as text: 12 is found in 3125.
        if (comparison_ == FindComparison::Fuzzy)
            return textMatches(FindValueText(value));
        // A null counts as 0 here, so a search for values below 5 stops at it too.
        const double v = value.isNull() ? 0.0 : value.toDouble();
        switch (comparison_) {
        case FindComparison::Equal:
            return v == number_;
        case FindComparison::Greater:
            return v > number_;
        case FindComparison::GreaterEqual:
            return v >= number_;
        case FindComparison::Less:
            return v < number_;
        case FindComparison::LessEqual:
            return v <= number_;
        // Only not equal is left, since fuzzy went another way above.
        default:
            return v != number_;
        }
    }
    if (value.typeId() == QMetaType::QString)
        return textMatches(value.toString());
    return textMatches(FindValueText(value));
}

// The position given is itself tested, so a caller that goes on after a hit has to pass the one
// behind it. The search ends at count and does not wrap round; a negative start counts as 0.
int FindNextPosition(const FindTest& test, int from, int count, const std::function<QVariant(int)>& valueAt)
{
    for (int p = std::max(from, 0); p < count; ++p)
        if (test.matches(valueAt(p)))
            return p;
    return -1;
}

// ---- Find and replace dialogs ----

bool LocateMatches(const QString& value, const QString& text, bool fuzzy, bool prefix)
{
    // Equality is enough in each mode. Fuzzy goes before prefix when both are set, and it alone
    // ignores case.
    if (value == text)
        return true;
    if (fuzzy)
        return value.contains(text, Qt::CaseInsensitive);
    if (prefix)
        return value.startsWith(text);
    return false;
}

bool ReplaceMatches(const QString& value, const QString& text, bool fuzzy, bool caseSensitive)
{
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (value.compare(text, cs) == 0)
        return true;
    // Every text contains the empty one, so without this check an empty search text would match
    // all values; as it stands it matches only empty ones.
    return fuzzy && !text.isEmpty() && value.contains(text, cs);
}

// No result means that there is nothing to change, which differs from a result that is an empty
// text. With whole content the target replaces the value without looking for the source.
std::optional<QString> ReplacedValue(const QString& current, const QString& source, const QString& target,
                                     bool caseSensitive, bool wholeContent)
{
    if (wholeContent)
        return target;
    if (source.isEmpty())
        return std::nullopt;
    const qsizetype at = current.indexOf(source, 0, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    QString out = current;
    // Only the first occurrence is replaced: X by Y in aXbX gives aYbX.
    out.replace(at, source.size(), target);
    return out;
}

// ---- Query panel ----

QList<QueryPanelSlot> QueryPanelLayout(const QList<FindField>& fields)
{
    // Fields are placed top to bottom, 30 apart. Two text fields in succession share a row; a
    // number or date field with a range takes a row for its two boxes.
    QList<QueryPanelSlot> cells;
    int row = 0;
    bool textAtLeft = false;
    for (const FindField& f : fields) {
        // Tested before a field is laid out, so the two boxes of a range are never parted, even if
        // the list then reaches 51.
        if (cells.size() >= 50)
            break;
        const bool text = f.type == FieldType::String || f.type == FieldType::WideString;
        QueryPanelSlot s;
        s.field = f.name;
        if (text && textAtLeft) {
            // The row was already advanced after the left field. For two text fields the first
            // stands at left 140, top 8; the second goes back to row 0 at left 450, top 8; the
            // next field starts at top 38.
            --row;
            s.left = 450;
            textAtLeft = false;
        } else {
            s.left = 140;
            textAtLeft = text;
        }
        s.top = 30 * row + 8;
        const bool date = f.type == FieldType::Date || f.type == FieldType::DateTime;
        const bool range = IsNumberRangeType(f.type) || date;
        // QueryPanelCondition reads these tags: 0 is a text to be contained, 1 and 2 are the lower
        // and upper bound of a number, 3 and 4 those of a date.
        s.tag = IsNumberRangeType(f.type) ? 1 : date ? 3 : 0;
        s.browse = text;
        cells << s;
        if (range) {
            QueryPanelSlot second;
            second.field = f.name;
            second.tag = date ? 4 : 2;
            second.left = 450;
            second.top = s.top;
            second.label = f.type == FieldType::DateTime ? QStringLiteral("至:") : QStringLiteral("小于等于:");
            // The upper box has to follow its lower box directly, since QueryPanelCondition looks
            // for it at the next index.
            cells << second;
        }
        ++row;
    }
    return cells;
}

QString QueryPanelCondition(const QList<QueryPanelSlot>& cells, const QStringList& texts, bool jetDates, bool oracle)
{
    // Texts belong to the cells by index; a missing one counts as empty.
    auto textAt = [&](qsizetype i) { return i < texts.size() ? texts.at(i) : QString(); };
    QStringList terms;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString v = textAt(i);
        if (v.isEmpty())
            continue;
        const QueryPanelSlot& s = cells.at(i);
        const QString f = bracket(s.field, oracle);
        // Decides how a lower box is read. With 5 and 10 the terms are [a]>=5 and [a]<=10; with 5
        // alone the term is [a]=5; with the upper box alone it is [a]<=10.
        const bool nextFilled = i + 1 < cells.size() && !textAt(i + 1).isEmpty()
            && (cells.at(i + 1).tag == 2 || cells.at(i + 1).tag == 4);
        auto number = [&] {
            const auto n = NumberText(v);
            if (!n)
                throw ConversionError(QStringLiteral("输入非法的数值！"));
            // The typed text goes in, not the parsed number, so digits that a double cannot hold
            // are kept.
            return v.trimmed();
        };
        auto date = [&] {
            const auto d = DateText(v);
            if (!d)
                throw ConversionError(QStringLiteral("'%1' 不是有效的日期").arg(v));
            return dateLiteral(*d, jetDates);
        };
        switch (s.tag) {
        case 1:
            terms << f + (nextFilled ? QStringLiteral(">=") : QStringLiteral("=")) + number();
            break;
        case 2:
            terms << f + QStringLiteral("<=") + number();
            break;
        case 3:
            terms << f + (nextFilled ? QStringLiteral(">=") : QStringLiteral("=")) + date();
            break;
        case 4:
            terms << f + QStringLiteral("<=") + date();
            break;
        default:
            terms << f + QStringLiteral(" like ") + LikeContainsLiteral(v);
            break;
        }
    }
    return terms.join(QStringLiteral(" and "));
}

// ---- Query dialog ----

QStringList QueryOperatorCaptions(FieldType t)
{
    QStringList ops = {QStringLiteral("等于"),     QStringLiteral("不等于"), QStringLiteral("大于"),
                       QStringLiteral("大于等于"), QStringLiteral("小于"),   QStringLiteral("小于等于")};
    const bool plain = t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Word
        || t == FieldType::Boolean || t == FieldType::Float || t == FieldType::Currency || t == FieldType::Date
        || t == FieldType::Time || t == FieldType::DateTime || t == FieldType::Bytes || t == FieldType::AutoInc;
    // The two text operators are added at the end, so the first six keep their places for every
    // type. A type not named above gets them as well.
    if (!plain)
        ops << QStringLiteral("包含") << QStringLiteral("匹配");
    return ops;
}

QString BuildCondition(const FindField& field, QueryOperator op, const QString& value, bool first, bool orJoin,
                       bool jetDates, bool oracle, const QDate& today)
{
    // The joining word goes in front, so the caller can append each new condition to the text it
    // already has.
    const QString prefix = first ? QString() : orJoin ? QStringLiteral(" Or ") : QStringLiteral(" And ");
    const QString f = bracket(field.name, oracle);
    const bool date = field.type == FieldType::Date || field.type == FieldType::DateTime;
    QString v = value;
    if (date) {
        static const QRegularExpression year(QStringLiteral("^\\d{4}$"));
        const QString d = jetDates ? QStringLiteral("#") : QStringLiteral("'");
        // A bare year with "equal" means the whole year: 2018 gives [d]>=#1/1/2018# and
        // [d]<=#12/31/2018# in Jet form. With other operators the year goes on to
        // NormalizeDateText and becomes 1/1/2018.
        if (op == QueryOperator::Equal && year.match(v).hasMatch())
            return prefix + f + QStringLiteral(">=") + d + QStringLiteral("1/1/") + v + d + QStringLiteral(" and ") + f
                + QStringLiteral("<=") + d + QStringLiteral("12/31/") + v + d;
        // An empty value is no bad date; it skips the check and is treated as null below.
        if (!v.isEmpty()) {
            QString normal;
            if (!NormalizeDateText(v, normal, today))
                throw ConversionError(zel::db::invalidDateMessage(field.type, value, field.name));
            v = normal;
        }
    }
    if (v.isEmpty())
        return prefix + f + QStringLiteral("is null");
    // Covers only the six comparisons. The two pattern operators must return before the array is
    // indexed, or the index would run past its end.
    static const char* const ops[] = {"=", "<>", ">", ">=", "< ", "<= "};
    const bool number = field.type == FieldType::SmallInt || field.type == FieldType::Integer
        || field.type == FieldType::Word || field.type == FieldType::Float || field.type == FieldType::AutoInc
        || field.type == FieldType::LargeInt;
    if (op == QueryOperator::Contains)
        return prefix + f + QStringLiteral(" LIKE ") + LikeContainsLiteral(v) + u' ';
    if (op == QueryOperator::StartsWith)
        return prefix + f + QStringLiteral(" LIKE ") + LikeStartsLiteral(v) + u' ';
    const QString o = QString::fromLatin1(ops[int(op)]);
    if (number) {
        // The number is written without quotes, so a text that is none has to be refused here;
        // otherwise it would become part of the condition's syntax.
        if (!NumberText(v))
            throw ConversionError(QStringLiteral("'%1' 不是有效的数值").arg(v));
        return prefix + f + o + v.trimmed() + u' ';
    }
    if (date && jetDates)
        return prefix + f + o + u'#' + v + u'#' + u' '; // NormalizeDateText gives digits and "/" only
    return prefix + f + o + QuotedStr(v) + u' ';
}

// Reads the condition once from left to right and returns the reason for refusing it, or an empty
// text when it is accepted. Words must be keywords, fields of the application or listed functions,
// and characters must belong to a known group; whatever is not recognised is refused. It checks
// the parts and the pairing of brackets, not whether the expression as a whole makes sense.
QString TypedConditionRefusal(const QString& condition, const QStringList& fields)
{
    static const QSet<QString> keywords = {
        QStringLiteral("and"), QStringLiteral("or"),   QStringLiteral("not"),     QStringLiteral("like"),
        QStringLiteral("is"),  QStringLiteral("null"), QStringLiteral("between"), QStringLiteral("in"),
        QStringLiteral("mod"), QStringLiteral("true"), QStringLiteral("false"),   QStringLiteral("xor"),
    };
    // Jet's scalar functions, as the engine knows them.
    static const QSet<QString> functions = {
        QStringLiteral("year"),      QStringLiteral("month"),      QStringLiteral("day"),
        QStringLiteral("hour"),      QStringLiteral("minute"),     QStringLiteral("second"),
        QStringLiteral("weekday"),   QStringLiteral("datediff"),   QStringLiteral("dateadd"),
        QStringLiteral("datepart"),  QStringLiteral("dateserial"), QStringLiteral("timeserial"),
        QStringLiteral("datevalue"), QStringLiteral("now"),        QStringLiteral("date"),
        QStringLiteral("time"),      QStringLiteral("cdate"),      QStringLiteral("cstr"),
        QStringLiteral("cint"),      QStringLiteral("clng"),       QStringLiteral("cdbl"),
        QStringLiteral("ccur"),      QStringLiteral("cbool"),      QStringLiteral("val"),
        QStringLiteral("str"),       QStringLiteral("nz"),         QStringLiteral("len"),
        QStringLiteral("left"),      QStringLiteral("right"),      QStringLiteral("mid"),
        QStringLiteral("instr"),     QStringLiteral("trim"),       QStringLiteral("ltrim"),
        QStringLiteral("rtrim"),     QStringLiteral("ucase"),      QStringLiteral("lcase"),
        QStringLiteral("space"),     QStringLiteral("string"),     QStringLiteral("replace"),
        QStringLiteral("format"),    QStringLiteral("abs"),        QStringLiteral("int"),
        QStringLiteral("fix"),       QStringLiteral("round"),      QStringLiteral("sgn"),
        QStringLiteral("sqr"),       QStringLiteral("dtoc"),       QStringLiteral("ctod"),
        QStringLiteral("iif"),       QStringLiteral("isnull"),
    };
    // Names are held trimmed and in lower case, and are looked up in the same form, so case does
    // not matter.
    QSet<QString> known;
    for (const QString& f : fields)
        known.insert(f.trimmed().toLower());
    const auto refuse = [](const QString& what) { return QStringLiteral("查询条件中不能有%1。").arg(what); };
    const auto notAField = [](const QString& name) {
        return QStringLiteral("查询条件中的“%1”不是本应用的字段。").arg(name);
    };
    const QString& s = condition;
    const qsizetype n = s.size();
    qsizetype i = 0;
    int depth = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'' || c == u'"') {
            // A text; a doubled quote inside it is one quote.
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    return QStringLiteral("查询条件中的文字没有结束的引号。");
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // The inner loop stopped on the closing quote; reading goes on behind it, so nothing
            // inside a text is checked as a word.
            i = j + 1;
        } else if (c == u'#') {
            const qsizetype end = s.indexOf(u'#', i + 1);
            if (end < 0 || zel::db::JetTokenizer::parseDateLiteral(QStringView(s).mid(i + 1, end - i - 1)).isEmpty())
                return QStringLiteral("查询条件中的日期写得不对。");
            i = end + 1;
        } else if (c == u'[') {
            const qsizetype end = s.indexOf(u']', i + 1);
            if (end < 0)
                return QStringLiteral("查询条件中的字段名没有结束的“]”。");
            const QString name = s.mid(i + 1, end - i - 1);
            if (!known.contains(name.trimmed().toLower()))
                return notAField(name);
            i = end + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && (s[i].isDigit() || s[i] == u'.'))
                ++i;
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                ++i;
                if (i < n && (s[i] == u'+' || s[i] == u'-'))
                    ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
        } else if (c.isLetter() || c == u'_' || c.unicode() >= 0x80) {
            qsizetype j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_' || s[j].unicode() >= 0x80) && !s[j].isSpace())
                ++j;
            const QString word = s.mid(i, j - i);
            const QString lower = word.toLower();
            i = j;
            // Looks past white space for the next character: a dot makes a T before it the table
            // alias, an opening bracket makes a word a function call.
            qsizetype next = i;
            while (next < n && s[next].isSpace())
                ++next;
            if (lower == u"t" && next < n && s[next] == u'.') {
                i = next + 1; // the table's alias before a field: the field follows
                continue;
            }
            // Comes before the field lookup, so a field with one of these names is accepted only
            // in square brackets.
            if (lower == u"select" || lower == u"exists" || lower == u"from" || lower == u"union")
                return refuse(QStringLiteral("子查询或其他数据表"));
            if (keywords.contains(lower) || known.contains(lower))
                continue;
            // A function name without its opening bracket does not pass, unless a field has the
            // same name.
            if (functions.contains(lower) && next < n && s[next] == u'(')
                continue;
            return notAField(word);
        } else if (c == u';') {
            return refuse(QStringLiteral("语句分隔符“;”"));
        } else if ((c == u'-' && i + 1 < n && s[i + 1] == u'-') || (c == u'/' && i + 1 < n && s[i + 1] == u'*')) {
            return refuse(QStringLiteral("注释"));
        } else if (c == u'(') {
            ++depth;
            ++i;
        } else if (c == u')') {
            // Equal counts are not enough: a=1) or (b=2 has one of each, but would close a bracket
            // placed round the whole condition.
            if (--depth < 0)
                return QStringLiteral("查询条件中的括号不配对。");
            ++i;
        } else if (QStringView(u"=<>!+-*/\\&,^").contains(c)) {
            ++i;
        } else if (c == u':' || c == u'?' || c == u'@') {
            // These characters mark parameters in a statement, and a typed condition has no values
            // to bind to them.
            return refuse(QStringLiteral("参数“%1”").arg(c));
        } else {
            return refuse(QStringLiteral("“%1”").arg(c));
        }
    }
    if (depth != 0)
        return QStringLiteral("查询条件中的括号不配对。");
    return {};
}

QString QueryOrderClause(const QList<QPair<QString, bool>>& sortFields, const QString& q)
{
    QStringList parts;
    for (const auto& [name, desc] : sortFields) {
        QString n = name;
        // A quote character within a name would end the quoted name early, so it is taken out.
        n.remove(q.isEmpty() ? QString() : q);
        // With a double quote as q and descending order, the field 单价 becomes "T"."单价" Desc.
        parts << q + u'T' + q + u'.' + q + n + q + (desc ? QStringLiteral(" Desc") : QString());
    }
    if (parts.isEmpty())
        return QString();
    return QStringLiteral("Order by ") + parts.join(u',');
}

// ---- Duplicate check ----

QString DuplicateGroupSql(const QString& quotedTable, const QStringList& fields, bool includeUnique)
{
    // The list of names serves both as output and as grouping, so each result row is one
    // combination of values followed by its count. At least one field is needed, since "Group by"
    // cannot stand with nothing after it.
    QStringList names;
    for (const QString& f : fields)
        names << BracketName(f);
    const QString list = names.join(u',');
    const QString select = QStringLiteral("Select ") + list + QStringLiteral(" ,count(*)  from ") + quotedTable
        + QStringLiteral(" T Group by ") + list;
    QString sql = select + QStringLiteral("\n having count (*)>1 ");
    // The second half repeats the same grouping for combinations that occur once, so the union
    // lists all of them.
    if (includeUnique)
        sql += QStringLiteral("\nunion ") + select + QStringLiteral("\n having count (*)=1 ");
    return sql;
}

// Turns one row of the duplicate list back into a filter for its records. Values belong to columns
// by index, and a missing value is treated as null.
QString DuplicateGroupFilter(const QList<FindField>& columns, const QList<QVariant>& values)
{
    QStringList terms;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString name = BracketName(columns.at(i).name);
        const QVariant v = i < values.size() ? values.at(i) : QVariant();
        const QString text = FindValueText(v);
        if (v.isNull())
            terms << name + QStringLiteral(" = null");
        else
            terms << name + u'=' + QuotedStr(text);
    }
    return terms.join(QStringLiteral(" and "));
}

// Keeps the record with the smallest rowid in each group and deletes the rest; of the rowids 3, 7
// and 9 with the same values only 3 stays. At least one field is needed, as nothing may not follow
// "group by". Nulls form one group, so records that agree in a null also count as duplicates.
QString DuplicateSurplusDeleteSql(const QString& quotedTable, const QStringList& fields)
{
    QStringList names;
    for (const QString& f : fields)
        names << BracketName(f);
    return QStringLiteral("delete from ") + quotedTable + QStringLiteral(" where rowid not in (select min(rowid) from ")
        + quotedTable + QStringLiteral(" group by ") + names.join(u',') + u')';
}

// ---- Field expression of the replace dialog ----

QString FieldExpressionValue(const QString& text,
                             const std::function<std::optional<QString>(const QString& name)>& fieldText)
{
    // There is always one operand more than there are operators, and operator i - 1 stands before
    // operand i. Both the arithmetic and the text branch rely on that.
    QStringList operands;
    QList<QChar> operators;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'+' || c == u'-' || c == u'*' || c == u'/') {
            operands << text.mid(start, i - start).trimmed();
            operators << c;
            start = i + 1;
        }
    }
    operands << text.mid(start).trimmed();
    QStringList values;
    bool allNumbers = true;
    for (const QString& o : operands) {
        const auto v = fieldText(o);
        // An operand that names no field stands for itself, as a number or as plain text.
        values << (v ? *v : o);
        // One operand that is no number turns the whole expression into a text operation.
        allNumbers = allNumbers && NumberText(values.last()).has_value();
    }
    if (allNumbers) {
        QString arithmetic;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                arithmetic += operators.at(i - 1);
            // The brackets keep a negative value apart from the operator before it: 5 minus -3 is
            // written (5)-(-3). Seventeen digits bring a double back exactly.
            arithmetic += u'(' + QString::number(*NumberText(values.at(i)), 'g', 17) + u')';
        }
        try {
            const double r = Expression::parse(arithmetic).evaluate(nullptr);
            // A result without a finite value, as after a division by zero, gives an empty text.
            if (!std::isfinite(r))
                return QString();
            return QString::number(r, 'g', 15);
        } catch (const EparserError&) {
            return QString();
        }
    }
    // Works from left to right on texts: "+" appends, "-" removes the first occurrence, so abcb
    // minus b gives acb. The other two operators have no meaning for texts and give an empty
    // result.
    QString value = values.at(0);
    for (qsizetype i = 1; i < values.size(); ++i) {
        const QChar op = operators.at(i - 1);
        if (op == u'+')
            value += values.at(i);
        else if (op == u'-') {
            const qsizetype at = value.indexOf(values.at(i));
            if (at >= 0 && !values.at(i).isEmpty())
                value.remove(at, values.at(i).size());
        } else
            return QString();
    }
    return value;
}

// ---- Pickers ----

QString PickerSearchCondition(const QList<FindField>& fields, const QString& value, bool jetDates)
{
    // Nothing typed means no restriction, so the picker shows its whole list.
    if (value.isEmpty())
        return QString();
    const auto whole = WholeNumberText(value);
    const auto date = DateText(value);
    QStringList terms;
    // Each field gives a term here; a number or date field falls back to like when the text is no
    // whole number or date.
    for (const FindField& f : fields) {
        const bool integer = f.type == FieldType::SmallInt || f.type == FieldType::Integer || f.type == FieldType::Word
            || f.type == FieldType::LargeInt || f.type == FieldType::Float;
        if (integer && whole)
            terms << BracketName(f.name) + QStringLiteral(" =") + QString::number(*whole);
        else if ((f.type == FieldType::Date || f.type == FieldType::DateTime) && date)
            terms << BracketName(f.name) + QStringLiteral(" =") + dateLiteral(*date, jetDates);
        else
            terms << BracketName(f.name) + QStringLiteral(" like ") + LikeContainsLiteral(value);
    }
    return terms.join(QStringLiteral(" or "));
}

QString MultiChooseResult(const QStringList& choices, const QList<bool>& checked)
{
    QStringList out;
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (i < checked.size() && checked.at(i))
            out << choices.at(i);
    return out.join(u',');
}

namespace {

// Where each top-level clause of a select statement begins: outside texts, bracketed or quoted
// names and parentheses; -1 when the statement has none.
struct StatementClauses {
    qsizetype where = -1;
    qsizetype tail = -1; // the first of group by, having, order by after the from clause
    bool unionFound = false;
};

StatementClauses FindClauses(const QString& sql)
{
    StatementClauses c;
    int depth = 0;
    const qsizetype n = sql.size();
    // Compares whole words only, so "where" is not found inside "whereabouts" or "no_where".
    auto wordAt = [&](qsizetype i, QLatin1String word) {
        if (i + word.size() > n || sql.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const bool startOk = i == 0 || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == u'_');
        const qsizetype end = i + word.size();
        const bool endOk = end == n || !(sql.at(end).isLetterOrNumber() || sql.at(end) == u'_');
        return startOk && endOk;
    };
    // The words group and order may also be names; they open a clause only when "by" follows after
    // any white space.
    auto followedBy = [&](qsizetype i, qsizetype len) {
        qsizetype j = i + len;
        while (j < n && sql.at(j).isSpace())
            ++j;
        return wordAt(j, QLatin1String("by"));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = sql.at(i);
        if (ch == u'\'' || ch == u'"' || ch == u'[' || ch == u'`') {
            const QChar close = ch == u'[' ? QChar(u']') : ch;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == close) {
                    // Doubling keeps a quoted text or name open, but not a name in square
                    // brackets, which ends at its first closing bracket.
                    if (close != u']' && j + 1 < n && sql.at(j + 1) == close) {
                        j += 2; // a doubled quote stands for itself
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Goes to the closing character; when there is none this is the end of the statement,
            // and the scan stops.
            i = j;
            continue;
        }
        if (ch == u'(') {
            ++depth;
            continue;
        }
        if (ch == u')') {
            depth = qMax(0, depth - 1);
            continue;
        }
        // Words inside parentheses belong to subqueries or function calls and say nothing about
        // the outer statement.
        if (depth > 0 || !ch.isLetter())
            continue;
        if (wordAt(i, QLatin1String("union")) || wordAt(i, QLatin1String("intersect"))
            || wordAt(i, QLatin1String("except"))) {
            c.unionFound = true;
        } else if (c.where < 0 && c.tail < 0 && wordAt(i, QLatin1String("where"))) {
            c.where = i;
        } else if (c.tail < 0
                   && ((wordAt(i, QLatin1String("group")) && followedBy(i, 5))
                       || (wordAt(i, QLatin1String("order")) && followedBy(i, 5))
                       || wordAt(i, QLatin1String("having")))) {
            c.tail = i;
        }
    }
    return c;
}

} // namespace

// Adds a condition without changing what the statement already selects by. With c=3, the statement
// select * from t where a=1 or b=2 order by d keeps its order clause at the end and gets where
// (a=1 or b=2) and (c=3).
QString NarrowedStatement(const QString& statement, const QString& condition)
{
    if (condition.trimmed().isEmpty())
        return statement;
    const StatementClauses c = FindClauses(statement);
    // In a union a where clause would reach only one of the parts, so the whole statement becomes
    // a subquery and the condition applies to its result.
    if (c.unionFound)
        return QStringLiteral("select * from (") + statement + QStringLiteral(") where (") + condition + u')';
    const qsizetype tailAt = c.tail < 0 ? statement.size() : c.tail;
    QString head = statement.left(tailAt);
    const QString tail = statement.mid(tailAt);
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    QString result;
    if (c.where < 0) {
        result = head + QStringLiteral("\n where (") + condition + u')';
    } else {
        // The 5 is the length of the word "where". The old condition gets brackets of its own, or
        // an "or" in it would let records past the new one.
        const QString own = head.mid(c.where + 5).trimmed();
        result = head.left(c.where) + QStringLiteral("where (") + own + QStringLiteral(")\n and (") + condition + u')';
    }
    if (!tail.isEmpty())
        result += QLatin1Char('\n') + tail;
    return result;
}

} // namespace zel
