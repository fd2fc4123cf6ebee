/*
 * Assembles the SQL of grouped statistics for three dialects, as text with bound values; nothing
 * is executed here. The setters store the statistic, the user's query, the department and the date
 * scope, and the statement methods combine them through sourceText, whereText and allParams. Text
 * and values must stay in step: a parameter marker that whereText writes needs its value from
 * allParams. groupedSelect is the common core of the plain result, the result with extra rows and
 * the work table, its flags choosing which clauses appear.
 */
#include "library/query/StatisticsSql.h"

#include <QRegularExpression>

using namespace zel;

namespace {

const QString StatDepartmentParam = QStringLiteral("dept");

bool statIsSelectText(const QString& text)
{
    // One opening bracket may precede the word, and a space, bracket, quote or star must follow
    // it, so a table called "Selected" is still taken as a name.
    static const QRegularExpression select(QStringLiteral("^\\s*\\(?\\s*select[\\s(\\[\"*]"),
                                           QRegularExpression::CaseInsensitiveOption);
    return select.match(text).hasMatch();
}

// Whether the bracket that opens the text is the one that closes it (not "(a) union (b)").
// Brackets inside quoted texts and names are not counted.
bool statClosesAtEnd(const QString& text)
{
    // In "(a) union (b)" the depth is back at 0 at the first ")", which is not the last character,
    // so the answer is false; in "(select (1))" that happens only at the end.
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A doubled quote inside a text closes it and opens it again at once, so 'it''s (' hides
        // its bracket correctly.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'[')
            quote = u']';
        else if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return i == text.size() - 1;
    }
    // Reached when the depth never returns to 0, as with an unclosed bracket.
    return false;
}

} // namespace

// Trimming makes a blank name count as missing in the later isEmpty tests. The second group
// matters only to the two kinds by year.
void StatisticsSql::setStatistic(StatKind kind, const QString& field, const QString& caption, const QString& group,
                                 const QString& group1)
{
    kind_ = kind;
    field_ = field.trimmed();
    caption_ = caption.trimmed();
    group_ = group.trimmed();
    group1_ = group1.trimmed();
    // Every kind but the count needs its group field; without one the count is what is asked.
    if (group_.isEmpty())
        kind_ = StatKind::Count;
}

void StatisticsSql::setQueryCondition(const QString& condition, const db::Params& params)
{
    query_ = condition.trimmed();
    // Values without a condition are dropped, because their markers would not occur in the
    // statement.
    queryParams_ = query_.isEmpty() ? db::Params() : params;
}

bool StatisticsSql::setDepartment(int userLevel, const QString& department, bool sourceHasColumn)
{
    // Levels 0 and 1 are not limited to a department. The member is overwritten on each call, so a
    // limit from an earlier call does not linger, and the result tells whether one now applies.
    const bool ordinary = userLevel != 0 && userLevel != 1;
    department_ = ordinary && sourceHasColumn ? department.trimmed() : QString();
    return !department_.isEmpty();
}

// Returns false for a scope it cannot use and then leaves the previous date condition in place, so
// the caller has to heed the result.
bool StatisticsSql::setDateScope(const QString& dateField, StatDateScope scope, int year, const QDate& from,
                                 const QDate& to, const QDate& today)
{
    QDate first;
    QDate next;
    switch (scope) {
    case StatDateScope::All:
        dateCondition_.clear();
        return true;
    case StatDateScope::ThisYear:
        // Replaces the year passed in, then shares the limits and the bounds of the Year case.
        year = today.year();
        [[fallthrough]];
    case StatDateScope::Year:
        if (year < 1900 || year > 2098)
            return false;
        first = QDate(year, 1, 1);
        next = QDate(year + 1, 1, 1);
        break;
    case StatDateScope::Range:
        if (!from.isValid() || !to.isValid() || to < from)
            return false;
        first = from;
        // The end is exclusive: a range from 1 to 31 March ends before 1 April, so a record of 31
        // March at 17:30 still counts.
        next = to.addDays(1);
        break;
    }
    // Tested only after the switch, since the scope All returns earlier and needs no date field.
    if (dateField.trimmed().isEmpty())
        return false;
    const QString d = name(dateField.trimmed());
    // On the library the year 2024 gives "[F] >= #2024-01-01# and [F] < #2025-01-01#". The text is
    // fixed here with the current dialect, unlike the other names, which are quoted when a
    // statement is built.
    dateCondition_ = d + QStringLiteral(" >= ") + dateLiteral(first) + QStringLiteral(" and ") + d
        + QStringLiteral(" < ") + dateLiteral(next);
    return true;
}

// Quotes a name so that its own closing character cannot end it early: a]b becomes [a]]b] on SQL
// Server and [ab] on the library, and a"b becomes "a""b" on Oracle. Oracle compares quoted names
// by case, so the name must be spelled as it is stored.
QString StatisticsSql::name(const QString& n) const
{
    if (dialect_ == StatDialect::Oracle) {
        QString q = n;
        q.replace(u'"', QStringLiteral("\"\""));
        return u'"' + q + u'"';
    }
    QString q = n;
    if (dialect_ == StatDialect::SqlServer)
        q.replace(u']', QStringLiteral("]]"));
    else
        q.remove(u']'); // a library name cannot hold "]"; dropping it keeps the bracket closed
    return u'[' + q + u']';
}

QString StatisticsSql::dateLiteral(const QDate& date) const
{
    const QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    switch (dialect_) {
    case StatDialect::Library:
        return u'#' + text + u'#';
    case StatDialect::SqlServer:
        return u'\'' + text + u'\'';
    case StatDialect::Oracle:
        // A typed literal, so Oracle reads it independently of the session's date format.
        return QStringLiteral("DATE '") + text + u'\'';
    }
    return text;
}

QString StatisticsSql::sourceText() const
{
    const QString s = source_.trimmed();
    if (statIsSelectText(s)) {
        // A derived table may not contain a closing semicolon. "(select * from t);" loses the
        // semicolon, then its own brackets, and comes out as "(select * from t) AS S".
        QString inner = s;
        while (inner.endsWith(u';'))
            inner = inner.chopped(1).trimmed();
        // A SELECT already in brackets keeps them once.
        if (inner.startsWith(u'(') && inner.endsWith(u')') && statClosesAtEnd(inner))
            inner = inner.mid(1, inner.size() - 2).trimmed();
        // Oracle names a derived table without AS.
        return u'(' + inner + (dialect_ == StatDialect::Oracle ? QStringLiteral(") S") : QStringLiteral(") AS S"));
    }
    return name(s);
}

QString StatisticsSql::whereText(const QString& extra) const
{
    // Each part gets its own brackets, so an "or" inside one cannot swallow the others: "where
    // (a=1 or b=2) and ([部门]=:dept)". No values are supplied for caller_, so it has to be free of
    // parameters.
    QStringList parts;
    if (!caller_.isEmpty())
        parts << caller_;
    if (!department_.isEmpty())
        parts << name(QStringLiteral("部门")) + QStringLiteral("=:") + StatDepartmentParam;
    if (!query_.isEmpty())
        parts << query_;
    if (!dateCondition_.isEmpty())
        parts << dateCondition_;
    QString where;
    for (const QString& p : parts)
        where += (where.isEmpty() ? QStringLiteral("where (") : QStringLiteral(" and (")) + p + u')';
    // Joined without brackets, so extra must be a single comparison or hold together under "and",
    // as the null tests passed here do.
    if (!extra.isEmpty())
        where += (where.isEmpty() ? QStringLiteral("where ") : QStringLiteral(" and ")) + extra;
    return where;
}

db::Params StatisticsSql::allParams() const
{
    // Department first, then the query's values, in the order of their markers in whereText. The
    // date condition carries literals and needs none.
    db::Params params;
    if (!department_.isEmpty())
        params.append({StatDepartmentParam, department_});
    params += queryParams_;
    return params;
}

// An `into` name makes the statement fill a table; withoutEmptyGroup drops the Null group, part
// puts a constant 0 in front for sorting within a union, and withAll adds a count of whole
// records.
QString StatisticsSql::groupedSelect(const QString& into, bool withoutEmptyGroup, bool part, bool withAll) const
{
    const QString f = name(field_);
    const QString g = name(group_);
    const QString g1 = group1_.isEmpty() ? QString() : name(group1_);
    QString columns;
    QString groupBy;
    QString firstGroup; // the expression of the first column
    switch (kind_) {
    case StatKind::Count:
        // count(F) skips Nulls, so the group of empty values shows 0 here; zel_all, when asked
        // for, gives its real size.
        columns = f + QStringLiteral(" AS ") + name(caption_.isEmpty() ? field_ : caption_) + QStringLiteral(", count(")
            + f + QStringLiteral(") AS 计数");
        groupBy = f;
        firstGroup = f;
        break;
    case StatKind::Sum:
        columns = g + QStringLiteral(", sum(") + f + QStringLiteral(") AS 求和");
        groupBy = g;
        firstGroup = g;
        break;
    case StatKind::ByYear:
    case StatKind::ByYearMonth: {
        const bool month = kind_ == StatKind::ByYearMonth;
        QString label;
        switch (dialect_) {
        case StatDialect::Library:
            // The library keeps a date as its text "yyyy-mm-dd[ hh:nn:ss]": the leading characters
            // are the year or the month, read without converting every date.
            label = month ? QStringLiteral("Left(%1,7)") : QStringLiteral("Left(%1,4)");
            break;
        case StatDialect::SqlServer:
            label = month ? QStringLiteral("convert(char(7),%1,120)") : QStringLiteral("ltrim(str(Year(%1)))");
            // Style 120 writes yyyy-mm-dd and char(7) cuts it to "2024-05". str() pads the year
            // with blanks on the left, which ltrim removes.
            break;
        case StatDialect::Oracle:
            label = month ? QStringLiteral("to_char(%1,'YYYY-MM')") : QStringLiteral("to_char(%1,'YYYY')");
            break;
        }
        label = label.arg(g);
        columns = label + (month ? QStringLiteral(" AS 年度月份") : QStringLiteral(" AS 年度"))
            + QStringLiteral(", sum(") + f + QStringLiteral(") AS 求和");
        // The expression is repeated because SQL Server accepts no column alias in GROUP BY.
        groupBy = label;
        firstGroup = label;
        if (!g1.isEmpty()) {
            columns += QStringLiteral(", ") + g1;
            groupBy += QStringLiteral(", ") + g1;
        }
        break;
    }
    }
    QString sql;
    // Oracle creates a table from a query with a leading CREATE TABLE ... AS, while the other
    // dialects take INTO after the column list.
    if (dialect_ == StatDialect::Oracle && !into.isEmpty())
        sql = QStringLiteral("CREATE TABLE ") + into + QStringLiteral(" AS ");
    if (withAll)
        columns += QStringLiteral(", count(*) AS zel_all");
    sql += QStringLiteral("SELECT ") + (part ? QStringLiteral("0 AS zel_part, ") : QString()) + columns;
    if (dialect_ != StatDialect::Oracle && !into.isEmpty())
        sql += QStringLiteral(" INTO ") + into;
    sql += QStringLiteral(" FROM ") + sourceText();
    const QString where = whereText();
    if (!where.isEmpty())
        sql += u' ' + where;
    sql += QStringLiteral(" GROUP BY ") + groupBy;
    if (withoutEmptyGroup)
        sql += QStringLiteral(" HAVING ") + firstGroup + QStringLiteral(" IS NOT NULL");
    // A member of a union cannot have its own ORDER BY, and a filled table keeps no order; result
    // and readWorkTable sort those cases themselves.
    if (into.isEmpty() && !part)
        sql += QStringLiteral(" ORDER BY 1");
    return sql;
}

StatStatement StatisticsSql::grouped() const
{
    return {groupedSelect(QString()), allParams()};
}

StatStatement StatisticsSql::countedGroups() const
{
    // The extra count column is asked for only with the count, where the Null group would
    // otherwise read 0.
    return {groupedSelect(QString(), false, false, kind_ == StatKind::Count), allParams()};
}

// " UNION ALL SELECT :zel_labelN, :zel_countN" for the rows from `from` on, each with its part
// number first when asked; their values are bound.
QString StatisticsSql::extraRowsSelect(const QList<StatExtraRow>& rows, qsizetype from, db::Params& params,
                                       bool part) const
{
    // The index in the names keeps the parameters apart, and part numbers start at 1, above the 0
    // of the grouped rows. Values are appended to the caller's params, so those may be copied only
    // after this call.
    QString sql;
    for (qsizetype i = from; i < rows.size(); ++i) {
        const QString label = QStringLiteral("zel_label") + QString::number(i);
        const QString count = QStringLiteral("zel_count") + QString::number(i);
        sql += QStringLiteral(" UNION ALL SELECT ") + (part ? QString::number(i + 1) + QStringLiteral(", ") : QString())
            + u':' + label + QStringLiteral(", :") + count;
        if (dialect_ == StatDialect::Oracle)
            sql += QStringLiteral(" FROM dual");
        params.append({label, rows[i].label});
        params.append({count, rows[i].count});
    }
    return sql;
}

StatStatement StatisticsSql::result(const QList<StatExtraRow>& extraRows) const
{
    db::Params params = allParams();
    // Extra rows are used by the count alone; the other kinds ignore them.
    if (kind_ != StatKind::Count || extraRows.isEmpty())
        return {groupedSelect(QString(), true), params};
    // The extra rows follow the grouped ones: a part number orders them and is left out.
    const QString first = name(caption_.isEmpty() ? field_ : caption_);
    const QString inner = groupedSelect(QString(), true, true) + extraRowsSelect(extraRows, 0, params, true);
    // With two extra rows the parts are 0 for the groups, then 1 and 2: groups sort by their
    // label, the extras keep their list order. zel_part is used for sorting without being
    // selected.
    return {QStringLiteral("SELECT ") + first + QStringLiteral(", 计数 FROM (") + inner
                + (dialect_ == StatDialect::Oracle ? QStringLiteral(") R") : QStringLiteral(") AS R"))
                + QStringLiteral(" ORDER BY zel_part, 1"),
            params};
}

StatStatement StatisticsSql::rowsResult(const QString& labelColumn, const QList<StatExtraRow>& rows) const
{
    // The first row names the columns; the others follow in their order. Without a range the
    // columns come without a row.
    const QList<StatExtraRow> all = rows.isEmpty() ? QList<StatExtraRow>{StatExtraRow{}} : rows;
    db::Params params{{QStringLiteral("zel_label0"), all[0].label}, {QStringLiteral("zel_count0"), all[0].count}};
    QString sql = QStringLiteral("SELECT :zel_label0 AS ") + name(labelColumn)
        + QStringLiteral(", :zel_count0 AS 计数");
    if (dialect_ == StatDialect::Oracle)
        sql += QStringLiteral(" FROM dual");
    // The default row put into `all` only supplies values to bind; this condition keeps it out of
    // the result.
    if (rows.isEmpty())
        sql += QStringLiteral(" WHERE 1=0");
    // Members in braces are evaluated from left to right, so the call has added its values before
    // params is copied.
    return {sql + extraRowsSelect(all, 1, params, false), params};
}

StatStatement StatisticsSql::periodCounts(const QString& dateField, const QList<StatPeriod>& periods) const
{
    db::Params params = allParams();
    const QString d = name(dateField);
    // A date is stored as its text "yyyy-mm-dd[ hh:nn:ss]", so a day before a bound sorts before it
    // with its time; the guards keep out empty and other texts (they sort before "0" or after "9").
    params.append({QStringLiteral("zel_lowest"), QStringLiteral("0")});
    // ":" is the character directly after "9", so a text beginning with a digit lies between the
    // two guards.
    params.append({QStringLiteral("zel_highest"), QStringLiteral(":")});
    QStringList sums;
    for (qsizetype i = 0; i < periods.size(); ++i) {
        const StatPeriod& p = periods[i];
        // The column is still written, so that r0, r1 and so on keep matching the indexes of the
        // periods.
        if (p.never) {
            sums << QStringLiteral("0 AS r") + QString::number(i);
            continue;
        }
        QString condition = d + QStringLiteral(" >= :zel_lowest and ") + d + QStringLiteral(" < :zel_highest");
        // An invalid date on either side leaves the period open there.
        if (p.from.isValid()) {
            const QString from = QStringLiteral("zel_from") + QString::number(i);
            condition += QStringLiteral(" and ") + d + QStringLiteral(" >= :") + from;
            params.append({from, p.from});
        }
        if (p.before.isValid()) {
            const QString before = QStringLiteral("zel_before") + QString::number(i);
            condition += QStringLiteral(" and ") + d + QStringLiteral(" < :") + before;
            params.append({before, p.before});
        }
        // Counts all periods in one pass over the source, one column each. Over no records sum
        // yields Null rather than 0.
        sums << QStringLiteral("sum(iif(") + condition + QStringLiteral(", 1, 0)) AS r") + QString::number(i);
    }
    if (sums.isEmpty())
        sums << QStringLiteral("0 AS r0");
    QString sql = QStringLiteral("SELECT ") + sums.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + sourceText();
    const QString where = whereText(d + QStringLiteral(" is not null"));
    sql += u' ' + where;
    return {sql, params};
}

StatStatement StatisticsSql::unfilledCount() const
{
    // count(*) is needed, as count of the field itself would be 0 for these records.
    return {QStringLiteral("SELECT count(*) FROM ") + sourceText() + u' '
                + whereText(name(field_) + QStringLiteral(" is null")),
            allParams()};
}

StatStatement StatisticsSql::fieldValues(const QString& field) const
{
    // One value per record, with duplicates and Nulls, in no promised order.
    QString sql = QStringLiteral("SELECT ") + name(field) + QStringLiteral(" FROM ") + sourceText();
    const QString where = whereText();
    if (!where.isEmpty())
        sql += u' ' + where;
    return {sql, allParams()};
}

QString StatisticsSql::workTableName(const QString& ownTag) const
{
    switch (dialect_) {
    case StatDialect::Library:
        return {};
    case StatDialect::SqlServer:
        // A # table belongs to its connection, so it needs no tag, but filling, reading and
        // dropping must share that connection.
        return QStringLiteral("#TJTmp");
    case StatDialect::Oracle: {
        // An Oracle work table is an ordinary one visible to other sessions, hence the tag. "pc-01
        // a" becomes TJTMP_PC01A; at most 24 characters of the tag fit, and keeping to ASCII makes
        // characters equal bytes.
        QString tag;
        for (QChar c : ownTag)
            if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')
                tag += c.toUpper();
        return (QStringLiteral("TJTMP_") + tag).left(30); // Oracle names have at most 30 bytes
    }
    }
    return {};
}

StatStatement StatisticsSql::workTable(const QString& ownTag) const
{
    if (dialect_ == StatDialect::Library)
        return {};
    // readWorkTable and dropWorkTable must get the same tag, since the table's name is worked out
    // afresh from it each time.
    return {groupedSelect(workTableName(ownTag)), allParams()};
}

QString StatisticsSql::readWorkTable(const QString& ownTag) const
{
    if (dialect_ == StatDialect::Library)
        return {};
    return QStringLiteral("SELECT * FROM ") + workTableName(ownTag) + QStringLiteral(" ORDER BY 1");
}

QString StatisticsSql::dropWorkTable(const QString& ownTag) const
{
    switch (dialect_) {
    case StatDialect::Library:
        return {};
    case StatDialect::SqlServer:
        return QStringLiteral("DROP TABLE #TJTmp");
    case StatDialect::Oracle:
        // PURGE removes the table outright instead of leaving it in Oracle's recycle bin.
        return QStringLiteral("DROP TABLE ") + workTableName(ownTag) + QStringLiteral(" PURGE");
    }
    return {};
}
