// The statistics statements: texts per kind and dialect, the conditions joined at assembly, the
// date scopes as periods, the department rule and the work tables; and the library's statements
// run on a real library.

#include "../../LibraryFixture.h"

#include "library/query/StatisticsSql.h"
#include "platform/db/Connection.h"

#include <QTest>

using namespace zel;

// Checks the statements a StatisticsSql builder assembles, first as plain texts and then by
// running the Library dialect's ones on real rows. A test gives a builder its source, statistic
// and conditions and reads the finished statements from that same builder, so what it reads
// depends on the setters called before. The table-driven tests compare whole texts, so a moved
// blank or bracket in the assembly fails them. libraryRuns() keeps one builder through many steps
// and lets conditions pile up, so its expected rows follow from everything set above them, not
// only from the line before.
Q_DECLARE_METATYPE(zel::StatDialect)
Q_DECLARE_METATYPE(zel::StatKind)

namespace {

// A builder over 人员 with the conditions a case names ("" for none).
StatisticsSql statBuilder(StatDialect dialect, StatKind kind, const QString& source, const QString& caller,
                          const QString& query, int scopeYear)
{
    // The conditions are handed over even when empty; the expected texts show that an empty one
    // adds neither a "where" nor an "and".
    StatisticsSql b(dialect);
    b.setSource(source);
    switch (kind) {
    case StatKind::Count:
        b.setStatistic(kind, QStringLiteral("性别"), QStringLiteral("性 别"));
        break;
    case StatKind::Sum:
        // The summed field comes first and the group field fourth. The caption stays empty, and
        // the expected texts then name the group column without an AS.
        b.setStatistic(kind, QStringLiteral("工资"), QString(), QStringLiteral("部门"));
        break;
    case StatKind::ByYear:
    case StatKind::ByYearMonth:
        // Here the fourth argument is the date field. The same arguments serve both kinds; only
        // the kind decides whether the group is cut to the year or to the year and month.
        b.setStatistic(kind, QStringLiteral("工资"), QString(), QStringLiteral("入职"));
        break;
    }
    b.setCallerCondition(caller);
    b.setQueryCondition(query);
    // Year 0 stands for no date scope. A rejected year would show up as a missing date term in the
    // compared text.
    if (scopeYear)
        b.setDateScope(QStringLiteral("入职"), StatDateScope::Year, scopeYear);
    return b;
}

// Rows of a statement as "a|b" texts.
QStringList statRows(db::Connection& c, const StatStatement& s)
{
    // Rows stay in the order the statement delivers them, so comparing the list also checks its
    // ORDER BY.
    QStringList rows;
    // The parameters must go along with the text of the same statement: a bound department or
    // query value is only a placeholder in the sql.
    db::Statement st = c.prepare(s.sql, s.params);
    while (st.step()) {
        QStringList cols;
        // A null is written as the word "null", which keeps the group of empty fields apart from
        // an empty text: "null|0" is that group with a count of 0.
        for (int i = 0; i < st.columnCount(); ++i)
            cols << (st.isNull(i) ? QStringLiteral("null") : st.value(i).toString());
        rows << cols.join(u'|');
    }
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot with the one named like it plus
// "_data": statements() runs once for each row of statements_data(). QFETCH finds a value by its
// column name and type, so both slots must be changed together.
class TestStatisticsSql : public QObject {
    Q_OBJECT

private slots:
    // One row is a dialect, a kind and the conditions, followed by the three texts expected from
    // them. The values after the name must follow the order of the columns added here.
    void statements_data()
    {
        QTest::addColumn<StatDialect>("dialect");
        QTest::addColumn<StatKind>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("grouped");
        QTest::addColumn<QString>("unfilled");
        // The statement filling the work table, asked for with the tag "s1": Oracle's rows
        // therefore name TJTMP_S1, while SQL Server's #TJTmp carries no tag. It is empty for the
        // Library dialect, which has no work table.
        QTest::addColumn<QString>("work");

        const auto L = StatDialect::Library;
        const auto M = StatDialect::SqlServer;
        const auto O = StatDialect::Oracle;
        const QString t = QStringLiteral("人员");
        // A source that is itself a SELECT with its own where. It has to end up inside
        // parentheses, so that the statistic's conditions form a second, outer where.
        const QString sel = QStringLiteral("select * from 人员 where 在职=1");

        // Count: the caption (with a blank) in the dialect's quotes; no condition at all.
        QTest::newRow("library count")
            << L << StatKind::Count << t << ""
            << "" << 0 << "SELECT [性别] AS [性 别], count([性别]) AS 计数 FROM [人员] GROUP BY [性别] ORDER BY 1"
            << "SELECT count(*) FROM [人员] where [性别] is null"
            << "";
        // The work statement is the grouped one with INTO before FROM and without the ORDER BY;
        // the order is asked for when the work table is read.
        QTest::newRow("sql server count")
            << M << StatKind::Count << t << ""
            << "" << 0 << "SELECT [性别] AS [性 别], count([性别]) AS 计数 FROM [人员] GROUP BY [性别] ORDER BY 1"
            << "SELECT count(*) FROM [人员] where [性别] is null"
            << "SELECT [性别] AS [性 别], count([性别]) AS 计数 INTO #TJTmp FROM [人员] GROUP BY [性别]";
        // Double quotes replace the brackets around field, caption and table, while the fixed
        // caption 计数 stays bare in each dialect.
        QTest::newRow("oracle count")
            << O << StatKind::Count << t << ""
            << "" << 0
            << "SELECT \"性别\" AS \"性 别\", count(\"性别\") AS 计数 FROM \"人员\" GROUP BY \"性别\" ORDER BY 1"
            << "SELECT count(*) FROM \"人员\" where \"性别\" is null"
            << "CREATE TABLE TJTMP_S1 AS SELECT \"性别\" AS \"性 别\", count(\"性别\") AS 计数 FROM \"人员\" GROUP BY "
               "\"性别\"";

        // Sum by a group; a caller's "a or b" stays one term before the query's condition.
        QTest::newRow("library sum, caller and query")
            << L << StatKind::Sum << t << "a=1 or b=2"
            << "c=3" << 0
            << "SELECT [部门], sum([工资]) AS 求和 FROM [人员] where (a=1 or b=2) and (c=3) GROUP BY [部门] ORDER BY 1"
            << "SELECT count(*) FROM [人员] where (a=1 or b=2) and (c=3) and [工资] is null"
            << "";
        // A single condition gets its parentheses too, so a further "and" can follow whatever it
        // contains, as the unfilled count shows with its "is null" term.
        QTest::newRow("oracle sum, query only")
            << O << StatKind::Sum << t << ""
            << "c=3" << 0
            << "SELECT \"部门\", sum(\"工资\") AS 求和 FROM \"人员\" where (c=3) GROUP BY \"部门\" ORDER BY 1"
            << "SELECT count(*) FROM \"人员\" where (c=3) and \"工资\" is null"
            << "CREATE TABLE TJTMP_S1 AS SELECT \"部门\", sum(\"工资\") AS 求和 FROM \"人员\" where (c=3) GROUP BY "
               "\"部门\"";

        // By year: a date scope after a query, never "where … where".
        QTest::newRow("library year, query and scope")
            << L << StatKind::ByYear << t << ""
            << "c=3" << 2024
            << "SELECT Left([入职],4) AS 年度, sum([工资]) AS 求和 FROM [人员] where (c=3) and "
               "([入职] >= #2024-01-01# and [入职] < #2025-01-01#) GROUP BY Left([入职],4) ORDER BY 1"
            << "SELECT count(*) FROM [人员] where (c=3) and ([入职] >= #2024-01-01# and [入职] < #2025-01-01#) and "
               "[工资] is null"
            << "";
        // The scope alone opens the where. Its upper end is the first day of the next year and is
        // excluded, so a time late on 31 December 2024 still counts. This dialect writes the dates
        // as quoted texts, the Library between # signs.
        QTest::newRow("sql server year, scope only")
            << M << StatKind::ByYear << t << ""
            << "" << 2024
            << "SELECT ltrim(str(Year([入职]))) AS 年度, sum([工资]) AS 求和 FROM [人员] where ([入职] >= '2024-01-01' "
               "and [入职] < '2025-01-01') GROUP BY ltrim(str(Year([入职]))) ORDER BY 1"
            << "SELECT count(*) FROM [人员] where ([入职] >= '2024-01-01' and [入职] < '2025-01-01') and [工资] is null"
            << "SELECT ltrim(str(Year([入职]))) AS 年度, sum([工资]) AS 求和 INTO #TJTmp FROM [人员] where ([入职] >= "
               "'2024-01-01' and [入职] < '2025-01-01') GROUP BY ltrim(str(Year([入职])))";
        // With the query condition missing, the date scope follows the caller's directly and no
        // empty term is left between them. Oracle's dates carry the word DATE.
        QTest::newRow("oracle year")
            << O << StatKind::ByYear << t << "a=1"
            << "" << 2024
            << "SELECT to_char(\"入职\",'YYYY') AS 年度, sum(\"工资\") AS 求和 FROM \"人员\" where (a=1) and (\"入职\" "
               ">= "
               "DATE '2024-01-01' and \"入职\" < DATE '2025-01-01') GROUP BY to_char(\"入职\",'YYYY') ORDER BY 1"
            << "SELECT count(*) FROM \"人员\" where (a=1) and (\"入职\" >= DATE '2024-01-01' and \"入职\" < DATE "
               "'2025-01-01') and \"工资\" is null"
            << "CREATE TABLE TJTMP_S1 AS SELECT to_char(\"入职\",'YYYY') AS 年度, sum(\"工资\") AS 求和 FROM \"人员\" "
               "where (a=1) and (\"入职\" >= DATE '2024-01-01' and \"入职\" < DATE '2025-01-01') GROUP BY "
               "to_char(\"入职\",'YYYY')";

        // By year and month, from a SELECT source.
        QTest::newRow("library year-month, select source")
            << L << StatKind::ByYearMonth << sel << ""
            << "" << 0
            << "SELECT Left([入职],7) AS 年度月份, sum([工资]) AS 求和 FROM (select * from 人员 where 在职=1) "
               "AS S GROUP BY Left([入职],7) ORDER BY 1"
            << "SELECT count(*) FROM (select * from 人员 where 在职=1) AS S where [工资] is null"
            << "";
        // The caller's condition stands after the derived table and filters its rows; the where
        // inside the source is left as it was given.
        QTest::newRow("sql server year-month, select source")
            << M << StatKind::ByYearMonth << sel << "a=1"
            << "" << 0
            << "SELECT convert(char(7),[入职],120) AS 年度月份, sum([工资]) AS 求和 FROM (select * from 人员 where "
               "在职=1) AS S where (a=1) GROUP BY convert(char(7),[入职],120) ORDER BY 1"
            << "SELECT count(*) FROM (select * from 人员 where 在职=1) AS S where (a=1) and [工资] is null"
            << "SELECT convert(char(7),[入职],120) AS 年度月份, sum([工资]) AS 求和 INTO #TJTmp FROM (select * from "
               "人员 "
               "where 在职=1) AS S where (a=1) GROUP BY convert(char(7),[入职],120)";
        // The derived table is called S without an AS, because Oracle does not accept AS before a
        // table's alias. The other two dialects write it.
        QTest::newRow("oracle year-month, select source")
            << O << StatKind::ByYearMonth << sel << ""
            << "" << 0
            << "SELECT to_char(\"入职\",'YYYY-MM') AS 年度月份, sum(\"工资\") AS 求和 FROM (select * from 人员 where "
               "在职=1) S GROUP BY to_char(\"入职\",'YYYY-MM') ORDER BY 1"
            << "SELECT count(*) FROM (select * from 人员 where 在职=1) S where \"工资\" is null"
            << "CREATE TABLE TJTMP_S1 AS SELECT to_char(\"入职\",'YYYY-MM') AS 年度月份, sum(\"工资\") AS 求和 FROM "
               "(select * from 人员 where 在职=1) S GROUP BY to_char(\"入职\",'YYYY-MM')";
    }

    // The three texts are read from one const builder, so building one of them cannot disturb the
    // next.
    void statements()
    {
        QFETCH(StatDialect, dialect);
        QFETCH(StatKind, kind);
        QFETCH(QString, source);
        QFETCH(QString, caller);
        QFETCH(QString, query);
        QFETCH(int, year);
        QFETCH(QString, grouped);
        QFETCH(QString, unfilled);
        QFETCH(QString, work);
        const StatisticsSql b = statBuilder(dialect, kind, source, caller, query, year);
        QCOMPARE(b.grouped().sql, grouped);
        QCOMPARE(b.unfilledCount().sql, unfilled);
        // The tag must stay "s1", as the expected Oracle texts contain it in upper case.
        QCOMPARE(b.workTable(QStringLiteral("s1")).sql, work);
        // Nothing is bound here: the caller's and the query's conditions came without parameters,
        // and the dates of a scope are written into the text.
        QVERIFY(b.grouped().params.isEmpty());
    }

    // The year and the month grouped with a second group field.
    void secondGroupField()
    {
        // The second group field stands behind the sum in the select list, yet it must be in the
        // GROUP BY as well, since SQL Server refuses a plain column that is not grouped. ORDER BY
        // 1 sorts by the year alone.
        StatisticsSql b(StatDialect::SqlServer);
        b.setSource(QStringLiteral("人员"));
        b.setStatistic(StatKind::ByYear, QStringLiteral("工资"), QString(), QStringLiteral("入职"),
                       QStringLiteral("部门"));
        QCOMPARE(b.grouped().sql,
                 QStringLiteral(
                     "SELECT ltrim(str(Year([入职]))) AS 年度, sum([工资]) AS 求和, [部门] FROM [人员] GROUP BY "
                     "ltrim(str(Year([入职]))), [部门] ORDER BY 1"));
        // A sum without a group field is the count.
        b.setStatistic(StatKind::Sum, QStringLiteral("工资"), QStringLiteral("工资"));
        // The builder held a year statistic with two group fields before. The start of the text
        // shows that the new statistic replaces them, with the field itself now grouped and
        // counted.
        QVERIFY(b.grouped().sql.startsWith(QStringLiteral("SELECT [工资] AS [工资], count([工资]) AS 计数")));
    }

    // The scope travels as an int, which needs no metatype of its own, and dateScopes() casts it
    // back. A year of 0 or a null date marks a value the scope does not use.
    void dateScopes_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("condition"); // empty: rejected
        const QDate today(2024, 6, 15);
        Q_UNUSED(today);
        // The year comes from the day dateScopes() passes as today, 15 June 2024; the year
        // argument of 0 is ignored for this scope.
        QTest::newRow("this year") << int(StatDateScope::ThisYear) << 0 << QDate() << QDate()
                                   << "[D] >= #2024-01-01# and [D] < #2025-01-01#";
        QTest::newRow("given year") << int(StatDateScope::Year) << 1998 << QDate() << QDate()
                                    << "[D] >= #1998-01-01# and [D] < #1999-01-01#";
        // 2098 is the last year accepted although its upper end already lies in 2099; the limit
        // applies to the given year, not to the end computed from it.
        QTest::newRow("last year allowed")
            << int(StatDateScope::Year) << 2098 << QDate() << QDate() << "[D] >= #2098-01-01# and [D] < #2099-01-01#";
        QTest::newRow("year too small") << int(StatDateScope::Year) << 1899 << QDate() << QDate() << "";
        QTest::newRow("year too large") << int(StatDateScope::Year) << 2099 << QDate() << QDate() << "";
        // Both days of a range belong to it. The excluded end is the day after the last one: 29
        // February 2024 becomes "< 1 March", which takes in every time of the 29th.
        QTest::newRow("range to the next day") << int(StatDateScope::Range) << 0 << QDate(2024, 2, 1)
                                               << QDate(2024, 2, 29) << "[D] >= #2024-02-01# and [D] < #2024-03-01#";
        // The same day twice is a valid range of one day, and its end moves on into the next year.
        QTest::newRow("range of one day") << int(StatDateScope::Range) << 0 << QDate(2024, 12, 31)
                                          << QDate(2024, 12, 31) << "[D] >= #2024-12-31# and [D] < #2025-01-01#";
        // A last day before the first is rejected, not swapped.
        QTest::newRow("range backwards") << int(StatDateScope::Range) << 0 << QDate(2024, 3, 1) << QDate(2024, 2, 1)
                                         << "";
    }

    void dateScopes()
    {
        QFETCH(int, scope);
        QFETCH(int, year);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, condition);
        // The builder made without a dialect writes brackets and # dates, as the Library rows
        // above do, so the expected conditions are in that form.
        StatisticsSql b;
        b.setSource(QStringLiteral("T"));
        b.setStatistic(StatKind::Count, QStringLiteral("F"), QStringLiteral("F"));
        // A condition beside the scope makes sure that replacing or dropping the scope leaves the
        // rest of the where alone.
        b.setCallerCondition(QStringLiteral("x=1"));
        // The year 2000 is set first so that a rejected scope has something to leave in place; no
        // row of the table uses that year.
        QVERIFY(b.setDateScope(QStringLiteral("D"), StatDateScope::Year, 2000));
        const QString before = b.whereText();
        // Today is passed in, so the "this year" row gives the same text in whatever year the test
        // runs.
        const bool ok = b.setDateScope(QStringLiteral("D"), StatDateScope(scope), year, from, to, QDate(2024, 6, 15));
        QCOMPARE(ok, !condition.isEmpty());
        // A rejected scope leaves the one before; an accepted one replaces it.
        QCOMPARE(b.whereText(), ok ? QStringLiteral("where (x=1) and (") + condition + u')' : before);
        // The scope All succeeds without any dates and takes the date term away, after an accepted
        // scope as well as after a rejected one.
        QVERIFY(b.setDateScope(QStringLiteral("D"), StatDateScope::All));
        QCOMPARE(b.whereText(), QStringLiteral("where (x=1)"));
    }

    // The restriction needs all three: a level of 2, a department that is not empty and a source
    // having the column. Each later row breaks one of them and expects the caller's condition
    // alone. The quote in the name would break a text it was pasted into.
    void department_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("department");
        QTest::addColumn<bool>("hasColumn");
        QTest::addColumn<QString>("where");
        QTest::newRow("ordinary user") << 2 << "销售'部" << true << "where (a=1 or b=2) and ([部门]=:dept)";
        QTest::newRow("administrator") << 0 << "销售'部" << true << "where (a=1 or b=2)";
        QTest::newRow("level 1") << 1 << "销售'部" << true << "where (a=1 or b=2)";
        QTest::newRow("no department") << 2 << "" << true << "where (a=1 or b=2)";
        QTest::newRow("source without the column") << 2 << "销售'部" << false << "where (a=1 or b=2)";
    }

    // The department is added to the caller's condition, never in its place, and bound.
    void department()
    {
        QFETCH(int, level);
        QFETCH(QString, department);
        QFETCH(bool, hasColumn);
        QFETCH(QString, where);
        StatisticsSql b;
        b.setSource(QStringLiteral("人员"));
        b.setStatistic(StatKind::Count, QStringLiteral("性别"), QStringLiteral("性别"));
        b.setCallerCondition(QStringLiteral("a=1 or b=2"));
        // The return value says whether the restriction was added, so it must agree with the
        // placeholder in the expected where.
        QCOMPARE(b.setDepartment(level, department, hasColumn), where.contains(QLatin1String(":dept")));
        QCOMPARE(b.whereText(), where);
        // Each statement that reads the source has to carry the restriction and its value, the
        // list of a field's values too.
        for (const StatStatement& s : {b.grouped(), b.unfilledCount(), b.fieldValues(QStringLiteral("出生日期"))}) {
            QVERIFY(!s.sql.contains(QLatin1String("销售")));
            // The parameter is named without the colon of its placeholder and holds the department
            // as given, quote included. Without a restriction there must be no stray parameter.
            if (where.contains(QLatin1String(":dept")))
                QCOMPARE(s.params, db::Params({{QStringLiteral("dept"), department}}));
            else
                QVERIFY(s.params.isEmpty());
        }
    }

    void workTables()
    {
        StatisticsSql lib(StatDialect::Library);
        // The Library dialect answers with empty texts, for the name as for the drop, so an empty
        // text means there is no work table.
        QVERIFY(lib.workTableName().isEmpty());
        QVERIFY(lib.dropWorkTable().isEmpty());
        StatisticsSql ms(StatDialect::SqlServer);
        // The work table is filled without an order, so reading it is where the rows get sorted by
        // their first column.
        QCOMPARE(ms.readWorkTable(), QStringLiteral("SELECT * FROM #TJTmp ORDER BY 1"));
        QCOMPARE(ms.dropWorkTable(), QStringLiteral("DROP TABLE #TJTmp"));
        StatisticsSql ora(StatDialect::Oracle);
        // The connection's tag keeps two users apart; nothing else of it reaches the text.
        QCOMPARE(ora.workTableName(QStringLiteral("s12; drop \"x\"")), QStringLiteral("TJTMP_S12DROPX"));
        // The name is cut to 30 characters, the length older Oracle releases allow: 6 for "TJTMP_"
        // and 24 of the 40 given.
        QCOMPARE(ora.workTableName(QString(40, u'a')).size(), 30);
        // PURGE removes the table at once; Oracle would otherwise keep a dropped one in its
        // recycle bin.
        QCOMPARE(ora.dropWorkTable(QStringLiteral("7")), QStringLiteral("DROP TABLE TJTMP_7 PURGE"));
    }

    void names()
    {
        // The closing quote character is the one that could end a name early. SQL Server and
        // Oracle double it; the Library dialect drops it, so there "a]b" and "ab" give the same
        // name.
        QCOMPARE(StatisticsSql(StatDialect::SqlServer).name(QStringLiteral("a]b")), QStringLiteral("[a]]b]"));
        QCOMPARE(StatisticsSql(StatDialect::Oracle).name(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
        QCOMPARE(StatisticsSql(StatDialect::Library).name(QStringLiteral("a]b")), QStringLiteral("[ab]"));
        StatisticsSql b;
        // Blanks around the source and a closing semicolon go, since neither may stand inside a
        // derived table. Parentheses already enclosing the whole SELECT are kept and not doubled.
        b.setSource(QStringLiteral("  (SELECT a FROM t);  "));
        QCOMPARE(b.sourceText(), QStringLiteral("(SELECT a FROM t) AS S"));
        // The text begins with "(" and ends with ")", but these two do not belong together. Taking
        // them for an outer pair would leave the union bare, so a new pair is put around it.
        b.setSource(QStringLiteral("(select a from t) union (select a from u)"));
        QCOMPARE(b.sourceText(), QStringLiteral("((select a from t) union (select a from u)) AS S"));
        b.setSource(QStringLiteral("selection")); // a table whose name begins with "select"
        QCOMPARE(b.sourceText(), QStringLiteral("[selection]"));
    }

    // The library's statements on a real library file.
    void libraryRuns()
    {
        LibraryFixture lib;
        db::Connection& c = lib.db();
        c.execute(QStringLiteral("create table 人员 (姓名 varchar(20), 性别 varchar(4), 部门 varchar(20), 工资 double, "
                                 "入职 datetime)"));
        // A table of the library's own that bears the work table's name. Its one value, 7, is read
        // again at the end to show that no statistic replaced or emptied it.
        c.execute(QStringLiteral("create table TJTmp (x integer)"));
        c.execute(QStringLiteral("insert into TJTmp (x) values (7)"));
        // One person as inserted; a null sex becomes a database null, not an empty text.
        struct Row {
            const char* name;
            const char* sex;
            const char* dept;
            double pay;
            QDateTime hired;
        };
        // The five rows are chosen for their edges: two without a sex, one department with a quote
        // in its name, one date late on 31 December 2024 and one at midnight of 1 January 2025.
        // The sums expected below are added up from these pay values.
        const QList<Row> rows = {
            {"甲", "男", "销售'部", 100, QDateTime(QDate(2023, 3, 5), QTime(9, 0))},
            {"乙", "女", "销售'部", 200, QDateTime(QDate(2024, 1, 10), QTime(0, 0))},
            {"丙", "男", "研发部", 300, QDateTime(QDate(2024, 12, 31), QTime(18, 30))},
            {"丁", nullptr, "研发部", 400, QDateTime(QDate(2024, 10, 2), QTime(8, 0))},
            {"戊", nullptr, "研发部", 500, QDateTime(QDate(2025, 1, 1), QTime(0, 0))},
        };
        for (const Row& r : rows)
            c.execute(QStringLiteral("insert into 人员 (姓名, 性别, 部门, 工资, 入职) values (:n, :s, :d, :p, :h)"),
                      {{QStringLiteral("n"), QString::fromUtf8(r.name)},
                       {QStringLiteral("s"), r.sex ? QVariant(QString::fromUtf8(r.sex)) : QVariant()},
                       {QStringLiteral("d"), QString::fromUtf8(r.dept)},
                       {QStringLiteral("p"), r.pay},
                       {QStringLiteral("h"), r.hired}});
        // Taken after the test's own tables exist, so any difference at the end comes from the
        // statistics.
        const QStringList tablesBefore = c.tableNames();

        StatisticsSql b;
        b.setSource(QStringLiteral("人员"));
        b.setStatistic(StatKind::Count, QStringLiteral("性别"), QStringLiteral("性 别"));
        // In the library's text order (by reading: nan before nü).
        QCOMPARE(statRows(c, b.grouped()), QStringList({"null|0", "男|2", "女|1"}));
        // The group of nulls counts 0 above because count(field) skips nulls. This separate
        // count(*) is what finds the two rows, 丁 and 戊.
        QCOMPARE(c.scalar(b.unfilledCount().sql, b.unfilledCount().params).toInt(), 2);

        b.setStatistic(StatKind::Sum, QStringLiteral("工资"), QString(), QStringLiteral("部门"));
        // 100 + 200 for the first department, 300 + 400 + 500 for the second.
        QCOMPARE(statRows(c, b.grouped()), QStringList({"销售'部|300", "研发部|1200"}));

        b.setStatistic(StatKind::ByYear, QStringLiteral("工资"), QString(), QStringLiteral("入职"));
        // 2024 adds up 200 + 300 + 400. Cutting the first 4 characters off the date field works on
        // the stored datetime, not only on texts.
        QCOMPARE(statRows(c, b.grouped()), QStringList({"2023|100", "2024|900", "2025|500"}));

        b.setStatistic(StatKind::ByYearMonth, QStringLiteral("工资"), QString(), QStringLiteral("入职"));
        // Only months that occur get a row, so there are gaps between them.
        QCOMPARE(statRows(c, b.grouped()),
                 QStringList({"2023-03|100", "2024-01|200", "2024-10|400", "2024-12|300", "2025-01|500"}));

        // The year 2024 holds the evening of 31 December and not New Year's midnight; with a
        // query condition and the department of an ordinary user, all bound.
        QVERIFY(b.setDateScope(QStringLiteral("入职"), StatDateScope::ThisYear, 0, {}, {}, QDate(2024, 5, 1)));
        // Setting a statistic anew keeps the date scope, which is why 2023 and 2025 are missing
        // from the next result.
        b.setStatistic(StatKind::ByYear, QStringLiteral("工资"), QString(), QStringLiteral("入职"));
        QCOMPARE(statRows(c, b.grouped()), QStringList({"2024|900"}));
        // Without its parentheses the "or" would let 戊 in, whose pay is above 150 but whose date
        // is outside 2024. With them 乙, 丙 and 丁 remain.
        b.setCallerCondition(QStringLiteral("工资 > 150 or 工资 < 0"));
        b.setQueryCondition(QStringLiteral("姓名 <> :who"), {{QStringLiteral("who"), QStringLiteral("丁")}});
        // 丁 is taken out by name, which leaves 200 + 300.
        QCOMPARE(statRows(c, b.grouped()), QStringList({"2024|500"}));
        b.setStatistic(StatKind::Count, QStringLiteral("性别"), QStringLiteral("性别"));
        // In 2024 only 丁 had no sex, and the query condition excludes that row.
        QCOMPARE(c.scalar(b.unfilledCount().sql, b.unfilledCount().params).toInt(), 0);
        // The column is looked up in the real table, as the builder only takes the caller's word
        // for it. Of this department 甲 falls outside the year, so just 乙 remains.
        QVERIFY(b.setDepartment(2, QStringLiteral("销售'部"),
                                c.columnExists(QStringLiteral("人员"), QStringLiteral("部门"))));
        QCOMPARE(statRows(c, b.grouped()), QStringList({"女|1"}));
        QCOMPARE(statRows(c, b.fieldValues(QStringLiteral("姓名"))), QStringList({"乙"}));

        // A SELECT as source, with the date scope over the whole of 2024 and a blank caption.
        StatisticsSql s;
        // The department stands in the source's own text here, doing the filtering before the
        // outer conditions apply.
        s.setSource(QStringLiteral("select * from 人员 where 部门='研发部'"));
        s.setStatistic(StatKind::Count, QStringLiteral("性别"), QStringLiteral("性 别"));
        QVERIFY(
            s.setDateScope(QStringLiteral("入职"), StatDateScope::Range, 0, QDate(2024, 1, 1), QDate(2024, 12, 31)));
        // The source yields 丙, 丁 and 戊, and the range drops 戊. 丙 on the evening of 31 December
        // still counts, and 丁 is the one unfilled row.
        QCOMPARE(statRows(c, s.grouped()), QStringList({"null|0", "男|1"}));
        QCOMPARE(c.scalar(s.unfilledCount().sql, s.unfilledCount().params).toInt(), 1);

        // What the window shows: the group of empty values left out, the extra rows (bound)
        // after the grouped ones; a range statistic's rows without any table.
        StatisticsSql r;
        // A fresh builder without conditions, so all five rows take part again.
        r.setSource(QStringLiteral("人员"));
        r.setStatistic(StatKind::Count, QStringLiteral("性别"), QStringLiteral("性 别"));
        QCOMPARE(statRows(c, r.result()), QStringList({"男|2", "女|1"}));
        // Extra rows keep the order they are given in and are not sorted among the groups. A label
        // with a quote comes back unchanged, and a value of 0 still gets its row.
        QCOMPARE(statRows(c, r.result({{QStringLiteral("未填"), 2}, {QStringLiteral("中'性"), 0}})),
                 QStringList({"男|2", "女|1", "未填|2", "中'性|0"}));
        r.setStatistic(StatKind::Sum, QStringLiteral("工资"), QString(), QStringLiteral("性别"));
        // 100 + 300 and 200; the 900 of the two rows without a sex is left out with their group.
        QCOMPARE(statRows(c, r.result({{QStringLiteral("未填"), 2}})), QStringList({"男|400", "女|200"}));
        // The labels and numbers come from the caller alone. A label that looks like a condition
        // must come back as plain text.
        QCOMPARE(statRows(c,
                          r.rowsResult(QStringLiteral("入职分类"),
                                       {{QStringLiteral("1-5年"), 3}, {QStringLiteral("x' or 1=1"), 0}})),
                 QStringList({"1-5年|3", "x' or 1=1|0"}));
        // An empty list has to end in no rows when its statement is run, not in a single row of
        // nulls.
        QCOMPARE(statRows(c, r.rowsResult(QStringLiteral("入职分类"), {})), QStringList());

        // Nothing was written to the library: the schema and its own TJTmp are as they were.
        QCOMPARE(c.tableNames(), tablesBefore);
        // The table names alone would not reveal a TJTmp that was dropped and made again; the
        // value does.
        QCOMPARE(c.scalar(QStringLiteral("select x from TJTmp")).toInt(), 7);
    }
};

// The main function runs the tests without a GUI application. The .moc include after it is needed
// because a class with Q_OBJECT is defined in a .cpp.
QTEST_GUILESS_MAIN(TestStatisticsSql)
#include "StatisticsSqlTest.moc"
