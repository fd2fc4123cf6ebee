/*
 * Builds condition texts for statements and filters, and reads such texts back into fields and
 * values. Filters are cut into terms by splitAtAnd and each term is taken apart by readTerm, which
 * both FillFieldsFromFilter and SplitFieldValue rest on. The anniversary condition takes its days
 * from the week routines, where GetWeekDateRange and WeekOfDate share one numbering and must be
 * changed together. The probing routines turn database errors into false, while GetDistinctValues
 * lets them through.
 */
#include "library/query/Conditions.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/SqlText.h"
#include "library/core/StatementText.h"
#include "library/directory/Dictionary.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QRegularExpression>
#include <algorithm>

using zel::db::Connection;
using zel::db::DbError;
using zel::db::Params;

namespace zel {

namespace {

// Letters of any script count, Chinese ones included, so "and" directly beside such a letter is
// part of a name and does not split a filter.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The parts of a filter between the words "and" outside quoted values and brackets, trimmed.
QStringList splitAtAnd(const QString& filter)
{
    // For [a]='x and y' and ([b]=1 and [c]=2) the result is two terms: the first "and" lies in a
    // quoted value, the last one at bracket depth 1. An empty filter gives one empty term.
    QStringList terms;
    QChar quote;
    int depth = 0;
    qsizetype start = 0;
    const qsizetype n = filter.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = filter[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar(); // a doubled quote closes and opens again
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('#')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            // A stray closing bracket must not push the depth below 0, or no later "and" would be
            // seen at depth 0.
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && i + 3 <= n && filter.mid(i, 3).compare(QLatin1String("and"), Qt::CaseInsensitive) == 0
                   && (i == 0 || !isNameChar(filter[i - 1])) && (i + 3 == n || !isNameChar(filter[i + 3]))) {
            terms << filter.mid(start, i - start).trimmed();
            start = i + 3;
            // Together with the loop's own step this passes the three letters of the word.
            i += 2;
        }
    }
    terms << filter.mid(start).trimmed();
    return terms;
}

// The position of the first character outside quoted values that is one of the set, or -1.
qsizetype findOutsideQuotes(const QString& text, QStringView set)
{
    // Follows the same quote rule as splitAtAnd, with "#" opening a date literal, so an operator
    // inside a value is not taken for the term's own.
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('#')) {
            quote = c;
        } else if (set.contains(c)) {
            return i;
        }
    }
    return -1;
}

// A term "field = value" read apart; false when the term is no single comparison of that form.
struct Term {
    QString field;
    QString value;
    // Tells the text 'null' from the bare word null; it is set for date literals too.
    bool quoted = false;
};

bool readTerm(const QString& text, Term& term)
{
    // The brackets come off only when the first closing one is also the last character. In (a=1)
    // or (b=2) the first one closes earlier, so the text stays whole and is refused further down.
    QString t = text.trimmed();
    // One pair of brackets around the whole term, as the tree conditions write it.
    while (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))
           && findOutsideQuotes(t.mid(1), u")") == t.size() - 2)
        t = t.mid(1, t.size() - 2).trimmed();
    // The first operator character decides: in a>=5 the ">" is met before the "=", so the term is
    // refused, as are <> and !=. Position 0 would leave no field name.
    const qsizetype eq = findOutsideQuotes(t, u"=<>!");
    if (eq <= 0 || t[eq] != QLatin1Char('='))
        return false;
    QString field = t.left(eq).trimmed();
    if (field.startsWith(QLatin1Char('[')))
        field.remove(0, 1);
    if (field.endsWith(QLatin1Char(']')))
        field.chop(1);
    QString value = t.mid(eq + 1).trimmed();
    term.quoted = false;
    if (value.size() >= 2 && (value[0] == QLatin1Char('\'') || value[0] == QLatin1Char('"'))) {
        const QChar q = value[0];
        if (!value.endsWith(q))
            return false;
        const QString inner = value.mid(1, value.size() - 2);
        QString unescaped;
        // A text such as 'a' or [b]='c' also begins and ends with a quote; the single quote after
        // the a gives it away.
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == q) {
                // Inside a quoted value a quote stands only doubled.
                if (i + 1 >= inner.size() || inner[i + 1] != q)
                    return false;
                ++i;
            }
            unescaped += inner[i];
        }
        value = unescaped;
        term.quoted = true;
    } else if (value.size() >= 2 && value.startsWith(QLatin1Char('#')) && value.endsWith(QLatin1Char('#'))) {
        value = value.mid(1, value.size() - 2);
        term.quoted = true;
    } else if (findOutsideQuotes(value, u" =<>()") >= 0) {
        return false; // an "or" of values or any other expression
    }
    if (field.isEmpty())
        return false;
    term.field = field;
    term.value = value;
    return true;
}

// The day of the year (1-based, may lie outside the year) as a date.
QDate dayOfYear(int year, int day)
{
    // A day of 0 or less falls in the year before, one past the end in the next year;
    // GetWeekDateRange relies on this.
    return QDate(year, 1, 1).addDays(day - 1);
}

} // namespace

QString ConditionFieldName(const QString& field)
{
    return session().PlainFieldNames || session().OracleMode ? field
                                                             : BracketName(field); // Oracle cannot read brackets
}

void AnniversaryCondition(const QString& field, int weekOffset, QString& condition, const QDate& today)
{
    // The week is counted in the year of the shifted day, so an offset that crosses New Year uses
    // the new year's numbering.
    const QDate day = today.addDays(7LL * weekOffset);
    QDate first;
    QDate last;
    GetWeekDateRange(day.year(), WeekOfDate(day), first, last);
    // In a full week these are Monday, the five days to Saturday, and Sunday from
    // GetWeekDateRange.
    QList<QDate> days{first};
    for (int i = 0; i < 5; ++i)
        days << NextDay(days.last());
    days << last;
    AnniversaryCondition(field, days, condition);
}

// With no days the condition is an empty text. Month and day are compared separately, since the
// year of the stored date must not matter.
void AnniversaryCondition(const QString& field, const QList<QDate>& days, QString& condition)
{
    QStringList terms;
    for (const QDate& d : days)
        terms << QStringLiteral("(month(%1) =%2 and day(%1)=%3)").arg(field).arg(d.month()).arg(d.day());
    condition = terms.join(QStringLiteral(" or "));
}

bool NormalizeDateText(const QString& text, QString& result, const QDate& today)
{
    // Set before any check, so each failing return leaves this placeholder in the result.
    result = QStringLiteral("01/01/00");
    QString s = text.trimmed();
    if (s.size() == 4)
        s += QStringLiteral("-01-01");
    else if (s.size() >= 5 && s.size() <= 7)
        s += QStringLiteral("-01");
    static const QRegularExpression date(QStringLiteral("^(\\d{1,4})[-/](\\d{1,2})[-/](\\d{1,2})$"));
    const QRegularExpressionMatch m = date.match(s);
    if (!m.hasMatch())
        return false;
    int year = m.captured(1).toInt();
    if (m.captured(1).size() <= 2) {
        // The year ending in these digits that lies within 50 years of today's year.
        const int base = today.year() - 50;
        // With today in 2024 the base is 1974: 80 becomes 1980 and stays, while 18 becomes 1918,
        // lies below the base and is raised to 2018.
        year += base / 100 * 100;
        if (year < base)
            year += 100;
    }
    const QDate d(year, m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks digits only; a day such as 30 February is caught here.
    if (!d.isValid())
        return false;
    result = QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year(), 4, 10, QLatin1Char('0'));
    return true;
}

void FillFieldsFromFilter(const QString& filter, zel::db::DataSet* dataSet)
{
    if (!dataSet)
        return;
    try {
        int used = 0;
        for (const QString& part : splitAtAnd(filter)) {
            if (used == 3)
                break;
            if (part.isEmpty())
                continue;
            // Every term that is not empty counts towards the three, also one that is skipped
            // below because it cannot be read or is null.
            ++used;
            Term term;
            if (!readTerm(part, term))
                continue;
            if (!term.quoted && term.value.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                continue;
            dataSet->fieldByName(term.field)->setValue(term.value);
        }
    } catch (const DbError&) {
        // The record keeps the fields set so far; the user fills in the rest.
    } catch (const zel::db::Abort&) {
        // A field's change handler refused the value: the same.
    }
}

// Unlike readTerm this always gives an answer: a term without "=" becomes the field as a whole,
// with an empty value.
void SplitFieldValue(const QString& term, QString& field, QString& value)
{
    Term t;
    if (readTerm(term, t)) {
        field = t.field;
        value = t.value;
        return;
    }
    // Not a plain comparison: the text before the first "=" and the text after it.
    const qsizetype eq = term.indexOf(QLatin1Char('='));
    field = (eq < 0 ? term : term.left(eq)).trimmed();
    if (field.startsWith(QLatin1Char('[')))
        field.remove(0, 1);
    if (field.endsWith(QLatin1Char(']')))
        field.chop(1);
    value = eq < 0 ? QString() : term.mid(eq + 1).trimmed();
}

// A name used twice is listed twice, and a colon with no name character after it adds nothing.
void SqlParamNames(const QString& sql, QStringList& names)
{
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (sql[i] != QLatin1Char(':'))
            continue;
        qsizetype end = i + 1;
        while (end < n && isNameChar(sql[end]))
            ++end;
        if (end > i + 1)
            names << sql.mid(i + 1, end - i - 1);
        // The next step of the loop lands on the character that ended the name, so in :a:b the
        // second colon is still seen.
        i = end - 1;
    }
}

// The names are checked before the try block, so a name the statement lacks throws, while a
// failure of the statement itself gives false. Case does not matter when names are compared.
bool ExecParamSql(const QString& sql, const QStringList& names, const QStringList& values)
{
    QStringList declared;
    SqlParamNames(sql, declared);
    Params params;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = names[i].trimmed();
        bool known = false;
        for (const QString& d : declared)
            known = known || d.compare(name, Qt::CaseInsensitive) == 0;
        if (!known)
            throw DbError(QStringLiteral("参数 '%1' 不是语句的参数").arg(name));
        params.append({name, i < values.size() ? values[i] : QString()});
    }
    try {
        LibraryConnection().execute(sql, params);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool ColumnUsable(const QString& table, const QString& column)
{
    const QString test = (session().OracleMode || session().NetworkMode) ? QStringLiteral(" is not null")
                                                                         : QStringLiteral(" <>null");
    try {
        // What counts is that the statement runs; the number it returns is dropped.
        LibraryConnection().scalar(QStringLiteral("select count(*) from ") + ConditionFieldName(table)
                                   + QStringLiteral(" where ") + ConditionFieldName(column) + test);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool HasLookupFields(const QString& title)
{
    try {
        LibraryQuery q(QStringLiteral("Select FromTable,EField from  usys_dict "
                                      "where TableName=:AppTitleStr and FromTable<>:FromTable"),
                       {{QStringLiteral("AppTitleStr"), title}, {QStringLiteral("FromTable"), QString()}});
        // One row with a filled EField is enough; rows where it is blank do not count.
        for (q.first(); !q.eof(); q.next())
            if (!q.trimmed(QStringLiteral("EField")).isEmpty())
                return true;
    } catch (const DbError&) {
        // No dictionary to read: the window offers no lookups.
    }
    return false;
}

bool HasValueLists(const QString& title)
{
    try {
        return AppHasValueLists(title);
    } catch (const DbError&) {
        return false; // no dictionary to read: the window offers no value lists
    }
}

void GetDistinctValues(const QString& table, const QString& field, QStringList& list)
{
    zel::db::Statement st = LibraryConnection().prepare(QStringLiteral("select distinct ") + ConditionFieldName(field)
                                                        + QStringLiteral(" from ") + ConditionFieldName(table));
    while (st.step())
        list << StatementText(st, 0);
}

void GetWeekDateRange(int year, int week, QDate& first, QDate& last)
{
    const int d = QDate(year, 1, 1).dayOfWeek(); // Monday 1 .. Sunday 7
    // For 2021, 1 January is a Friday, so d is 5. Week 1 gives s = -3 and ends on day 3, Sunday 3
    // January; week 2 gives s = 4 and runs from Monday 4 to Sunday 10 January.
    const int s = 7 * std::max(week, 1) - d - 5;
    first = week < 2 ? QDate(year, 1, 1) : dayOfYear(year, s);
    last = dayOfYear(year, s + 6);
}

int WeekOfDate(const QDate& day)
{
    // In 2021 d is 5: 3 January gives (3 + 5 + 5) / 7 = 1 and 4 January gives 14 / 7 = 2, which
    // agrees with GetWeekDateRange.
    const int d = QDate(day.year(), 1, 1).dayOfWeek();
    // Week n (n >= 2) starts on the day of the year 7 n - d - 5; week 1 ends the day before week 2.
    return std::max(1, (day.dayOfYear() + d + 5) / 7);
}

QDate NextDay(const QDate& date)
{
    return date.addDays(1);
}

} // namespace zel
