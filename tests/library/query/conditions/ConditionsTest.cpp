// Condition texts and their dates: week ranges (at the edges of the year), the next day, the
// anniversary condition, row-filter macros, date criteria, terms read back into a record, the
// parameters of a post-save statement, the column and dictionary probes and distinct values.

#include "../../LibraryFixture.h"
#include "../../SqlScript.h"

#include "library/core/Session.h"
#include "library/query/Conditions.h"
#include "library/store/SystemTables.h"
#include "platform/db/Query.h"

#include <QTest>

using namespace zel;

using DayList = QList<QPair<int, int>>;

namespace {

// A text that does not fit yyyy-MM-dd gives an invalid QDate and no error, so a mistyped row shows
// up as a failed comparison with a null date.
QDate day(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

// The (month, day) pairs of an anniversary condition, in order.
DayList daysOf(const QString& condition)
{
    DayList days;
    // The pattern is strict about spacing and about the field name f: "(month(f) =5 and
    // day(f)=13)" yields the pair 5, 13. A term written in another way is skipped without a sign,
    // which is why anniversary() also counts the " or " words.
    static const QRegularExpression term(QStringLiteral("\\(month\\(f\\) =(\\d+) and day\\(f\\)=(\\d+)\\)"));
    for (const QRegularExpressionMatch& m : term.globalMatch(condition))
        days << qMakePair(m.captured(1).toInt(), m.captured(2).toInt());
    return days;
}

} // namespace

// Each pair of slots works through Qt Test's data tables: the slot ending in _data declares typed
// columns and adds rows, and the slot of the same name runs once per row and fetches the columns
// by name. A column renamed or retyped on one side must be changed on the other as well.
class TestConditions : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each of its data rows, so a user
    // name or network mode set in the session by one test does not reach the next.
    void init() { ResetGlobalState(); }

    // Week 1 runs from 1 January to the first Sunday, and later weeks run from Monday to Sunday.
    // The last week is not cut at 31 December but goes on to its Sunday in the next year.
    void weekRange_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("week");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // 2021 starts on a Friday: week 1 is three days long.
        QTest::newRow("short first week") << 2021 << 1 << day("2021-01-01") << day("2021-01-03");
        QTest::newRow("second week on Monday") << 2021 << 2 << day("2021-01-04") << day("2021-01-10");
        // Week 2 of 2021 starts on 4 January, so week 53 starts 51 * 7 = 357 days later, on 27
        // December.
        QTest::newRow("last week into next year") << 2021 << 53 << day("2021-12-27") << day("2022-01-02");
        // 2018 starts on a Monday: a full first week.
        QTest::newRow("full first week") << 2018 << 1 << day("2018-01-01") << day("2018-01-07");
        QTest::newRow("after a full first week") << 2018 << 2 << day("2018-01-08") << day("2018-01-14");
        // A common year has 52 * 7 + 1 days, so when it starts on a Monday its last day opens a
        // week 53 of its own.
        QTest::newRow("week of year end") << 2018 << 53 << day("2018-12-31") << day("2019-01-06");
        // 2017 starts on a Sunday: week 1 is that Sunday alone.
        QTest::newRow("one-day first week") << 2017 << 1 << day("2017-01-01") << day("2017-01-01");
        QTest::newRow("after a one-day week") << 2017 << 2 << day("2017-01-02") << day("2017-01-08");
        // Week 9 holds 29 February in 2020 and so ends on 1 March; the row below takes the same
        // week number in a common year, where it ends with the month.
        QTest::newRow("across February, leap year") << 2020 << 9 << day("2020-02-24") << day("2020-03-01");
        QTest::newRow("across February, common year") << 2021 << 9 << day("2021-02-22") << day("2021-02-28");
        QTest::newRow("week 0 is week 1") << 2021 << 0 << day("2021-01-01") << day("2021-01-03");
    }
    void weekRange()
    {
        QFETCH(int, year);
        QFETCH(int, week);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QDate f;
        QDate l;
        GetWeekDateRange(year, week, f, l);
        QCOMPARE(f, first);
        QCOMPARE(l, last);
        // The row for week 0 is left out, since its days belong to week 1 and would not map back
        // to 0. The loop also stops at the end of the year: WeekOfDate is given no year, and 1
        // January 2022 lies both in week 53 of 2021 and in week 1 of 2022.
        if (week >= 1) {
            // Every day of the week maps back to it.
            for (QDate d = f; d <= l && d.year() == year; d = d.addDays(1))
                QCOMPARE(WeekOfDate(d), week);
        }
    }

    void weeksCoverTheYear()
    {
        // Consecutive weeks follow each other without gap or overlap, from 1 January to 31 December.
        for (int year : {2017, 2018, 2020, 2021, 2024}) {
            // Holds the first day that no week has covered yet. The loop ends once this day lies
            // in the next year, so the number of weeks is not fixed in advance and the last week
            // may run past 31 December.
            QDate expected(year, 1, 1);
            for (int week = 1; expected.year() == year; ++week) {
                QDate f;
                QDate l;
                GetWeekDateRange(year, week, f, l);
                QCOMPARE(f, expected);
                // Equality is allowed because week 1 of 2017 is a single day. A range that ran
                // backwards would keep the loop from moving forward.
                QVERIFY(l >= f);
                // Holds for the first and last week too: a week may start late, as on Friday 1
                // January 2021, but it ends on a Sunday.
                QCOMPARE(l.dayOfWeek(), 7);
                expected = l.addDays(1);
            }
        }
    }

    void nextDay_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("next");
        QTest::newRow("year end") << day("2021-12-31") << day("2022-01-01");
        QTest::newRow("month end") << day("2021-04-30") << day("2021-05-01");
        QTest::newRow("February, common year") << day("2021-02-28") << day("2021-03-01");
        // 2020 has a 29 February, so the 28th is followed by it, where the same day of 2021 above
        // goes straight to 1 March.
        QTest::newRow("February, leap year") << day("2020-02-28") << day("2020-02-29");
        QTest::newRow("leap day") << day("2020-02-29") << day("2020-03-01");
    }
    void nextDay()
    {
        QFETCH(QDate, date);
        QFETCH(QDate, next);
        QCOMPARE(NextDay(date), next);
    }

    // The offset counts weeks from the one that holds today. The expected pairs carry no year, as
    // the condition compares month and day alone and so finds the anniversary of a date from
    // whatever year.
    void anniversary_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("offset");
        QTest::addColumn<DayList>("days");
        using D = DayList;
        QTest::newRow("Wednesday, this week")
            << day("2024-05-15") << 0 << D{{5, 13}, {5, 14}, {5, 15}, {5, 16}, {5, 17}, {5, 18}, {5, 19}};
        QTest::newRow("Wednesday, next week")
            << day("2024-05-15") << 1 << D{{5, 20}, {5, 21}, {5, 22}, {5, 23}, {5, 24}, {5, 25}, {5, 26}};
        QTest::newRow("across months") << day("2024-07-31") << 0
                                       << D{{7, 29}, {7, 30}, {7, 31}, {8, 1}, {8, 2}, {8, 3}, {8, 4}};
        // A short first week: the six days from 1 January reach into the next week, then its Sunday.
        QTest::newRow("short first week")
            << day("2021-01-02") << 0 << D{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 3}};
        QTest::newRow("last week of the year")
            << day("2021-12-31") << 0 << D{{12, 27}, {12, 28}, {12, 29}, {12, 30}, {12, 31}, {1, 1}, {1, 2}};
        // Week 53 of 2021 already takes in 1 and 2 January, so the week after it starts on 3
        // January, which is week 2 of 2022 and not week 1.
        QTest::newRow("next week in the next year")
            << day("2021-12-29") << 1 << D{{1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}};
    }
    void anniversary()
    {
        QFETCH(QDate, today);
        QFETCH(int, offset);
        QFETCH(DayList, days);
        QString condition;
        // Today is handed in, so the rows give the same result on whatever day the tests run.
        AnniversaryCondition(QStringLiteral("f"), offset, condition, today);
        // Order and repeats count in this comparison: the short first week is expected to name 3
        // January twice.
        QCOMPARE(daysOf(condition), days);
        // Seven terms need six joining words. This catches an extra term that daysOf() could not
        // read and therefore left out of its list.
        QCOMPARE(condition.count(QStringLiteral(" or ")), 6);
    }

    void macros_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expanded");
        // ExpandMacros takes no date, so the expected text has to be built from the current date
        // as well.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QTest::newRow("user and date") << "张三"
                                       << "部门=UserName and 日期<=&Now"
                                       << "部门='张三' and 日期<=" + today;
        // The user name put in is not searched again. If it were, the macro word inside 'UserName'
        // would be replaced once more and the quotes would pile up.
        QTest::newRow("name holding the macro is put in once") << "UserName"
                                                               << "a=UserName or b=UserName"
                                                               << "a='UserName' or b='UserName'";
        // The name becomes a quoted text in a condition, so its own quote is doubled; a single one
        // would end the text after the O.
        QTest::newRow("quote in the name") << "O'Neil"
                                           << "经办人=UserName"
                                           << "经办人='O''Neil'";
        QTest::newRow("other letter case only") << "张三"
                                                << "a=username and d=&NOW"
                                                << "a=username and d=&NOW";
        // The exact spelling further on makes the lower-case one before it expand too, while in
        // the row above, where no exact spelling occurs, the text stays as it is.
        QTest::newRow("first occurrence in any case") << "张三"
                                                      << "a=username and b=UserName"
                                                      << "a='张三' and b='张三'";
        QTest::newRow("nothing to expand") << "张三"
                                           << ""
                                           << "";
    }
    void macros()
    {
        QFETCH(QString, user);
        QFETCH(QString, text);
        QFETCH(QString, expanded);
        // ExpandMacros reads the user from the session and not from an argument, so the name has
        // to be set before the call.
        session().CurrentUserName = user;
        QString result;
        ExpandMacros(text, result);
        QCOMPARE(result, expanded);
    }

    // The normalized form is month/day/year without leading zeros, and a missing month or day
    // counts as 1. The text 01/01/00 marks a refusal; no row expects it for a real date.
    void dateText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("year") << "2018"
                              << "1/1/2018";
        QTest::newRow("year and month") << "2018-9"
                                        << "9/1/2018";
        QTest::newRow("year and two-digit month") << "2018-09"
                                                  << "9/1/2018";
        QTest::newRow("full date") << "2018-09-18"
                                   << "9/18/2018";
        QTest::newRow("slashes") << "2018/9/18"
                                 << "9/18/2018";
        QTest::newRow("four-digit year after 2020 stays") << "2021-03-05"
                                                          << "3/5/2021";
        QTest::newRow("future four-digit year stays") << "2030-5-1"
                                                      << "5/1/2030";
        // The hundred-year window is for two-digit years. 1921 lies outside it and still stays
        // 1921.
        QTest::newRow("old four-digit year stays") << "1921-5-1"
                                                   << "5/1/1921";
        QTest::newRow("two-digit year, recent") << "18-09-01"
                                                << "9/1/2018";
        QTest::newRow("two-digit year, decades ago") << "80-01-02"
                                                     << "1/2/1980";
        // The window follows the reference date in dateText(), 1 June 2025: it reaches from 1975,
        // fifty years back, to 2074. So 75 is read as 1975, and 74 in the next row as 2074.
        QTest::newRow("two-digit year, window's start") << "75-01-01"
                                                        << "1/1/1975";
        QTest::newRow("two-digit year, window's end") << "74-01-01"
                                                      << "1/1/2074";
        QTest::newRow("leap day") << "2020-02-29"
                                  << "2/29/2020";
        QTest::newRow("no leap day") << "2021-02-29"
                                     << "01/01/00";
        QTest::newRow("month 13") << "2018-13-01"
                                  << "01/01/00";
        QTest::newRow("words") << "abcd"
                               << "01/01/00";
        QTest::newRow("empty") << ""
                               << "01/01/00";
        // The whole text has to be a date; a valid date with something after it is refused and not
        // cut.
        QTest::newRow("time appended") << "2018-09-18 10:00"
                                       << "01/01/00";
    }
    void dateText()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QString result;
        // The result flag and the text must agree: false goes with 01/01/00, true with every other
        // text. The fixed reference date keeps the two-digit rows from shifting as the years pass.
        QCOMPARE(NormalizeDateText(text, result, day("2025-06-01")), normalized != u"01/01/00");
        QCOMPARE(result, normalized);
    }

    void splitFieldValue_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("quoted") << "[性别]='男'"
                                << "性别"
                                << "男";
        QTest::newRow("doubled quote") << "[姓名]='O''Brien'"
                                       << "姓名"
                                       << "O'Brien";
        // Blanks around the name and the value are dropped, but the one between the quotes is part
        // of the value.
        QTest::newRow("blanks around") << " [a] = 'x y' "
                                       << "a"
                                       << "x y";
        QTest::newRow("without brackets") << "a='1'"
                                          << "a"
                                          << "1";
        QTest::newRow("number") << "[n]=12"
                                << "n"
                                << "12";
        QTest::newRow("in brackets") << "([性别]='男')"
                                     << "性别"
                                     << "男";
        // The split falls on the first equals sign, so a later one stays in the value.
        QTest::newRow("equals sign in the value") << "[式]='a=b'"
                                                  << "式"
                                                  << "a=b";
    }
    void splitFieldValue()
    {
        QFETCH(QString, term);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QString f;
        QString v;
        SplitFieldValue(term, f, v);
        QCOMPARE(f, field);
        QCOMPARE(v, value);
    }

    void paramNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("set and where") << "update t set a=:x where b=:y" << QStringList{"x", "y"};
        QTest::newRow("list in brackets") << "insert into t (a, b) values (:a,:b)" << QStringList{"a", "b"};
        QTest::newRow("semicolon and bracket end a name") << "update t set a=(:库存);" << QStringList{"库存"};
        // A line break ends a name as a blank does; otherwise the first name would run on into the
        // word where.
        QTest::newRow("where without a blank") << "update t set a=:x\nwhere b=:编号" << QStringList{"x", "编号"};
        QTest::newRow("none") << "delete from t" << QStringList{};
    }
    void paramNames()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        // The entry already in the list shows that SqlParamNames appends and does not clear what
        // the caller passed.
        QStringList list{"kept"};
        SqlParamNames(sql, list);
        QCOMPARE(list, QStringList{"kept"} + names);
    }

    void fillFieldsFromFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("values"); // a, b, c, d after the fill ("-" for Null)
        // Three terms at most are read back, so d stays Null although its term is well formed.
        QTest::newRow("first three terms")
            << "[a]='1' and [b]='2' and [c]='3' and [d]='4'" << QStringList{"1", "2", "3", "-"};
        // Splitting on the bare letters "and" would cut both the quoted text and the word sandy;
        // neither may end a term.
        QTest::newRow("and inside a value and a word")
            << "[a]='Brand and Co' and [b]='sandy'" << QStringList{"Brand and Co", "sandy", "-", "-"};
        QTest::newRow("doubled quote") << "[a]='O''Brien'" << QStringList{"O'Brien", "-", "-", "-"};
        QTest::newRow("tree condition") << "([a]='男') and ([b]='党员')" << QStringList{"男", "党员", "-", "-"};
        // A group of alternatives gives no single value for a. It is passed over, and reading goes
        // on with the term after it.
        QTest::newRow("alternatives are skipped")
            << "([a]='男' or [a]='女') and ([b]='党员')" << QStringList{"-", "党员", "-", "-"};
        QTest::newRow("null is skipped") << "[a]=null and [b]='2'" << QStringList{"-", "2", "-", "-"};
        QTest::newRow("upper-case AND") << "[a]='1' AND [b]='2'" << QStringList{"1", "2", "-", "-"};
        // Unlike an alternative or a null, a field the query lacks stops the reading: b and c stay
        // Null although c exists and its term is valid.
        QTest::newRow("unknown field ends it") << "[a]='1' and [zz]='2' and [c]='3'" << QStringList{"1", "-", "-", "-"};
        QTest::newRow("number into a number field") << "[n]=12 and [a]='x'" << QStringList{"x", "-", "-", "-"};
    }
    void fillFieldsFromFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, values);
        LibraryFixture lib;
        RunSqlScript(lib.db(),
                     QStringLiteral(
                         "create table t (a varchar(20), b varchar(20), c varchar(20), d varchar(20), n integer);"));
        zel::db::Query q(&lib.db());
        q.setSql(QStringLiteral("select * from t"));
        q.open();
        // The table is empty, so the fill goes into a newly appended record whose fields start as
        // Null; the record is not posted here.
        q.append();
        FillFieldsFromFilter(filter, &q);
        QStringList got;
        for (const char* f : {"a", "b", "c", "d"}) {
            const zel::db::Field* field = q.fieldByName(QString::fromLatin1(f));
            // Null gets a mark of its own, because asString() alone would not tell a field left
            // unfilled from one filled with an empty text.
            got << (field->isNull() ? QStringLiteral("-") : field->asString());
        }
        QCOMPARE(got, values);
        // The number field is not in the list of values compared above, so the one row that fills
        // it is checked separately.
        if (filter.startsWith(QStringLiteral("[n]")))
            QCOMPARE(q.fieldByName(QStringLiteral("n"))->asInteger(), 12);
    }

    void execParamSql()
    {
        LibraryFixture lib;
        RunSqlScript(lib.db(),
                     QStringLiteral("create table t (a varchar(20), b varchar(20));\n"
                                    "insert into t values ('1', 'x');\n"
                                    "insert into t values ('2', 'y');"));
        // Names and values pair up by position. The values are bound and not written into the
        // statement, so O'Brien is passed with a single quote.
        QVERIFY(ExecParamSql(QStringLiteral("update t set a=:新值 where b=:键"), {"新值", "键"}, {"O'Brien", "x"}));
        QCOMPARE(lib.db().scalar(QStringLiteral("select a from t where b='x'")).toString(), QStringLiteral("O'Brien"));
        // The second row shows that the parameter of the where clause took effect and the update
        // did not touch the whole table.
        QCOMPARE(lib.db().scalar(QStringLiteral("select a from t where b='y'")).toString(), QStringLiteral("2"));
        // A statement that fails reports false; a name the statement lacks reaches the caller.
        QVERIFY(!ExecParamSql(QStringLiteral("update 无表 set a=:x"), {"x"}, {"1"}));
        QVERIFY_THROWS_EXCEPTION(zel::db::DbError, ExecParamSql(QStringLiteral("update t set a=:x"), {"y"}, {"1"}));
    }

    void probesAndDistinctValues()
    {
        LibraryFixture lib;
        // The script below inserts into usys_dict without creating it, so the system tables have
        // to come first.
        CreateSystemTables();
        RunSqlScript(lib.db(),
                     QStringLiteral("create table t (a varchar(20), [b c] integer);\n"
                                    "insert into t values ('x', 1);\n"
                                    "insert into t values ('', 2);\n"
                                    "insert into t values (null, 2);\n"
                                    "insert into t values ('x', 3);\n"
                                    "insert into usys_dict (TableName, EField, Range) values ('甲', 'a', '男');\n"
                                    "insert into usys_dict (TableName, EField, FromTable) values ('乙', '', '表');\n"
                                    "insert into usys_dict (TableName, EField, FromTable) values ('丙', 'a', '表');"));
        QVERIFY(ColumnUsable(QStringLiteral("t"), QStringLiteral("a")));
        QVERIFY(ColumnUsable(QStringLiteral("t"), QStringLiteral("b c")));
        // A missing column, and in the next line a missing table, is an answer of false and not an
        // exception, so callers can probe without a try block.
        QVERIFY(!ColumnUsable(QStringLiteral("t"), QStringLiteral("部门")));
        QVERIFY(!ColumnUsable(QStringLiteral("无表"), QStringLiteral("a")));
        // The probe has to give the same answer in network mode. The flag is put back at once so
        // that the checks below run in the mode they started in.
        session().NetworkMode = true;
        QVERIFY(ColumnUsable(QStringLiteral("t"), QStringLiteral("a")));
        session().NetworkMode = false;

        // The three dictionary rows differ in what they fill: 甲 has a Range and counts as a value
        // list, 乙 has a FromTable but an empty EField, 丙 has both FromTable and EField and counts
        // as a lookup.
        QVERIFY(HasValueLists(QStringLiteral("甲")));
        QVERIFY(!HasValueLists(QStringLiteral("乙")));
        QVERIFY(!HasLookupFields(QStringLiteral("乙"))); // a lookup row without a field
        QVERIFY(HasLookupFields(QStringLiteral("丙")));

        QStringList values{"kept"};
        GetDistinctValues(QStringLiteral("t"), QStringLiteral("a"), values);
        QCOMPARE(values.size(), 4); // kept, x, '' and Null (as "")
        QVERIFY(values.contains(QStringLiteral("x")));
        // A null QString compares equal to an empty one, so this counts both the entry for '' and
        // the one for Null. The column's two x rows gave one entry.
        QCOMPARE(values.count(QString()), 2);
        QStringList numbers;
        GetDistinctValues(QStringLiteral("t"), QStringLiteral("b c"), numbers);
        // The select promises no order for distinct values, so they are sorted before the
        // comparison; the repeated 2 must have gone.
        numbers.sort();
        QCOMPARE(numbers, (QStringList{"1", "2", "3"}));
        // Reading values from a missing table throws, where ColumnUsable() answers the same case
        // with false.
        QVERIFY_THROWS_EXCEPTION(zel::db::DbError,
                                 GetDistinctValues(QStringLiteral("无表"), QStringLiteral("a"), values));

        // With the dictionary table gone both probes must answer false and let no database error
        // through; the same two names gave true above.
        lib.db().execute(QStringLiteral("drop table usys_dict"));
        QVERIFY(!HasValueLists(QStringLiteral("甲")));
        QVERIFY(!HasLookupFields(QStringLiteral("丙")));
    }
};

// The tests run under a QCoreApplication and need no display. The moc file is included below
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestConditions)
#include "ConditionsTest.moc"
