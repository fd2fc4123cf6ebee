// The reminder tabs' conditions per period, kind of tab and dialect, the weeks they name across
// the turn of the year, and the rows the library's date ranges select on a real table.

#include "../../LibraryFixture.h"

#include "library/query/ReminderConditions.h"
#include "platform/db/Connection.h"

#include <QTest>

using namespace zel;

// Test columns carry their values as QVariant, and these declarations make the three enums known
// to Qt's meta-type system for that. The macro belongs outside any namespace, hence the full
// names.
Q_DECLARE_METATYPE(zel::ReminderChoice)
Q_DECLARE_METATYPE(zel::ReminderMode)
Q_DECLARE_METATYPE(zel::ReminderDialect)

namespace {

using Choice = ReminderChoice;
using Mode = ReminderMode;
using Dialect = ReminderDialect;

// Expects exactly yyyy-MM-dd; any other text gives an invalid QDate rather than an error.
QDate day(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

// Compared character by character, so the uneven blanks around the operators are part of the
// expected text. The upper bound is exclusive: a time late on the last day is still inside, and
// the first moment of the next period is not.
const QString Range = QStringLiteral("f>=:HostD1 and f< :HostD2");

// The anniversary text of the days (month, day) in their order.
QString anniversaries(const QList<QPair<int, int>>& days)
{
    // The days {12, 28}, {1, 1} become "(month(f) =12 and day(f)=28) or (month(f) =1 and
    // day(f)=1)". The order of the list is kept, because the result is compared as text.
    QStringList terms;
    for (const auto& [m, d] : days)
        terms << QStringLiteral("(month(f) =%1 and day(f)=%2)").arg(m).arg(d);
    return terms.join(QStringLiteral(" or "));
}

} // namespace

// The first four slots check texts, modes and dates without a database; only the last one runs
// conditions against a table. Qt Test calls a _data slot before the test it belongs to.
class ReminderConditionsTest : public QObject {
    Q_OBJECT

private slots:
    void conditions_data();
    void conditions();
    void weeksHoldToday();
    void modes_data();
    void modes();
    void rangesSelectTheMonthsRows();
};

void ReminderConditionsTest::conditions_data()
{
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("text");
    // An empty list means that the condition must come without any parameters, not that the
    // parameters go unchecked.
    QTest::addColumn<QList<QDate>>("bound"); // HostD1, HostD2

    using L = QList<QDate>;
    // 14 December 2026 is a Monday, so it is the first day of its week and also lies in the month
    // whose successor falls in the next year.
    const QDate mon = day("2026-12-14");
    // Date ranges on the library: half-open, bound.
    QTest::newRow("jet today") << Choice::Today << Mode::DateRange << Dialect::Jet << mon << Range
                               << L{mon, day("2026-12-15")};
    QTest::newRow("jet this month, December") << Choice::ThisMonth << Mode::DateRange << Dialect::Jet << mon << Range
                                              << L{day("2026-12-01"), day("2027-01-01")};
    QTest::newRow("jet next month, December") << Choice::NextMonth << Mode::DateRange << Dialect::Jet << mon << Range
                                              << L{day("2027-01-01"), day("2027-02-01")};
    // The 31st is a deliberate choice: the bounds are the first days of December and January,
    // whatever the day of the month. Both the month and the year of the lower bound differ from
    // today's.
    QTest::newRow("jet last month, January") << Choice::LastMonth << Mode::DateRange << Dialect::Jet
                                             << day("2027-01-31") << Range << L{day("2026-12-01"), day("2027-01-01")};
    QTest::newRow("jet this week, Monday")
        << Choice::ThisWeek << Mode::DateRange << Dialect::Jet << mon << Range << L{mon, day("2026-12-21")};
    // Sunday closes the week and does not open the next one: 20 December still belongs to the week
    // from the 14th, and the bound is Monday the 21st.
    QTest::newRow("jet this week, Sunday") << Choice::ThisWeek << Mode::DateRange << Dialect::Jet << day("2026-12-20")
                                           << Range << L{mon, day("2026-12-21")};
    // 2 January 2027 is a Saturday, so its week began on 28 December. The two bounds lie in
    // different years, which a week number taken together with today's year would get wrong.
    QTest::newRow("jet this week across the year")
        << Choice::ThisWeek << Mode::DateRange << Dialect::Jet << day("2027-01-02") << Range
        << L{day("2026-12-28"), day("2027-01-04")};
    // 1 January 2027 is a Friday in the week from 28 December, so the week before it is 21 to 27
    // December, wholly in the old year.
    QTest::newRow("jet last week from the first days of January")
        << Choice::LastWeek << Mode::DateRange << Dialect::Jet << day("2027-01-01") << Range
        << L{day("2026-12-21"), day("2026-12-28")};
    QTest::newRow("jet next week from the last days of December")
        << Choice::NextWeek << Mode::DateRange << Dialect::Jet << day("2026-12-31") << Range
        << L{day("2027-01-04"), day("2027-01-11")};
    // A year starting on a Thursday (2026): its ISO week 1 starts on 29 December 2025.
    QTest::newRow("jet this week, early January of a Thursday year")
        << Choice::ThisWeek << Mode::DateRange << Dialect::Jet << day("2026-01-07") << Range
        << L{day("2026-01-05"), day("2026-01-12")};

    // SQL Server and Oracle: the weeks and today bound and half-open too, the months by the
    // server's date.
    QTest::newRow("sql server this week")
        << Choice::ThisWeek << Mode::DateRange << Dialect::SqlServer << mon << Range << L{mon, day("2026-12-21")};
    // The blanks, double and trailing ones included, belong to the expected text. Nothing is
    // bound, because the server's own date supplies year and month.
    QTest::newRow("sql server this month") << Choice::ThisMonth << Mode::DateRange << Dialect::SqlServer << mon
                                           << "Year(f)=Year(getdate())  and month(f)=month(getdate()) " << L{};
    // In December the next month is written as a fixed 01 with the year plus one, since month 12 +
    // 1 would match nothing. The date passed in selects this form, although the text itself reads
    // the server's clock.
    QTest::newRow("sql server next month, December") << Choice::NextMonth << Mode::DateRange << Dialect::SqlServer
                                                     << mon << "Year(f)=Year(getdate())+1 and month(f)=01" << L{};
    // The counterpart to December: 11 + 1 is still a valid month, so the year stays and the month
    // is calculated by the server.
    QTest::newRow("sql server next month, November")
        << Choice::NextMonth << Mode::DateRange << Dialect::SqlServer << day("2026-11-30")
        << "Year(f)=Year(getdate())  and month(f)=month(getdate())+1 " << L{};
    // January is the other turn of the year: the month is fixed at 12 and the year reduced by one,
    // as 1 - 1 would give month 0.
    QTest::newRow("sql server last month, January")
        << Choice::LastMonth << Mode::DateRange << Dialect::SqlServer << day("2027-01-05")
        << "Year(f)=Year(getdate())-1 and month(f)=12" << L{};
    // The day itself is bound on this dialect too, from the 14th up to but not including the 15th,
    // so no server function is involved.
    QTest::newRow("oracle today") << Choice::Today << Mode::DateRange << Dialect::Oracle << mon << Range
                                  << L{mon, day("2026-12-15")};
    QTest::newRow("oracle this month")
        << Choice::ThisMonth << Mode::DateRange << Dialect::Oracle << mon
        << "extract(year from f)=extract(year from sysdate) and extract(month from f)=extract(month from sysdate) "
        << L{};
    QTest::newRow("oracle next month, December")
        << Choice::NextMonth << Mode::DateRange << Dialect::Oracle << mon
        << "extract(year from f)=extract(year from sysdate)+1 and extract(month from f)=01" << L{};
    // March needs no change of year, so one is simply subtracted from the server's month: 3 - 1
    // selects February.
    QTest::newRow("oracle last month, March")
        << Choice::LastMonth << Mode::DateRange << Dialect::Oracle << day("2026-03-01")
        << "extract(year from f)=extract(year from sysdate) and extract(month from f)=extract(month from sysdate)-1 "
        << L{};

    // Anniversaries: month and day only; on the library with today's numbers.
    QTest::newRow("jet birthdays today") << Choice::Today << Mode::Anniversary << Dialect::Jet << mon
                                         << "month(f)=12 and day(f)=14" << L{};
    // An anniversary has no year to carry, so December is followed by plain month 1, calculated
    // here and not by the database.
    QTest::newRow("jet birthdays next month, December")
        << Choice::NextMonth << Mode::Anniversary << Dialect::Jet << mon << "month(f)=1" << L{};
    QTest::newRow("jet birthdays last month, January")
        << Choice::LastMonth << Mode::Anniversary << Dialect::Jet << day("2027-01-20") << "month(f)=12" << L{};
    QTest::newRow("jet birthdays this month")
        << Choice::ThisMonth << Mode::Anniversary << Dialect::Jet << mon << "month(f)=12" << L{};
    // The week from 28 December to 3 January falls into two months. Its days are grouped by month,
    // each group in parentheses, so that the or between them cannot pair a day with the wrong
    // month.
    QTest::newRow("jet birthdays this week across the year")
        << Choice::ThisWeek << Mode::Anniversary << Dialect::Jet << day("2027-01-02")
        << "(month(f)=12 and day(f) in (28,29,30,31)) or (month(f)=1 and day(f) in (1,2,3))" << L{};
    // A week within one month gives a single group, which keeps its parentheses.
    QTest::newRow("jet birthdays this week")
        << Choice::ThisWeek << Mode::Anniversary << Dialect::Jet << day("2026-12-16")
        << "(month(f)=12 and day(f) in (14,15,16,17,18,19,20))" << L{};
    // 27 December 2026 is a Sunday, so the next week starts the very next day and crosses the
    // year. Here each day gets its own term instead of a list per month.
    QTest::newRow("birthdays next week, Sunday, sql server")
        << Choice::NextWeek << Mode::Anniversary << Dialect::SqlServer << day("2026-12-27")
        << anniversaries({{12, 28}, {12, 29}, {12, 30}, {12, 31}, {1, 1}, {1, 2}, {1, 3}}) << L{};
    // Unlike the library's text with the numbers 12 and 14, this one asks the server for today's
    // month and day.
    QTest::newRow("sql server birthdays today") << Choice::Today << Mode::Anniversary << Dialect::SqlServer << mon
                                                << "month(f)=month(getdate()) and day(f)=day(getdate())" << L{};
    QTest::newRow("sql server birthdays next month, December")
        << Choice::NextMonth << Mode::Anniversary << Dialect::SqlServer << mon << "month(f)=1" << L{};
    // May needs no wrap, so the server's month is reduced by one. The blank before -1 is part of
    // the text and is missing in the date range's form.
    QTest::newRow("oracle birthdays last month, May")
        << Choice::LastMonth << Mode::Anniversary << Dialect::Oracle << day("2026-05-05")
        << "extract(month from f)=extract(month from sysdate) -1" << L{};
    QTest::newRow("oracle birthdays today")
        << Choice::Today << Mode::Anniversary << Dialect::Oracle << mon
        << "extract(month from f)=extract(month from sysdate) and extract(day from f)=extract(day from sysdate)" << L{};

    // A list ignores the period.
    QTest::newRow("list, this week") << Choice::ThisWeek << Mode::List << Dialect::Jet << mon << QString() << L{};
    // The text must be empty and no parameter bound, whichever choice or dialect is passed.
    QTest::newRow("list, last month, oracle")
        << Choice::LastMonth << Mode::List << Dialect::Oracle << mon << QString() << L{};
}

void ReminderConditionsTest::conditions()
{
    QFETCH(Choice, choice);
    QFETCH(Mode, mode);
    QFETCH(Dialect, dialect);
    QFETCH(QDate, today);
    QFETCH(QString, text);
    QFETCH(QList<QDate>, bound);
    const ReminderCondition c = ReminderConditionOf(choice, mode, dialect, QStringLiteral("f"), today);
    QCOMPARE(c.text, text);
    // Stays empty for conditions without dates, so the comparison below also fails when a
    // condition returns parameters it should not have. Otherwise the first date belongs to HostD1
    // and the second to HostD2.
    zel::db::Params params;
    if (!bound.isEmpty())
        params = {{QStringLiteral("HostD1"), bound[0]}, {QStringLiteral("HostD2"), bound[1]}};
    QCOMPARE(c.params, params);
}

// Over nine years, every day: "本周" is the Monday-to-Sunday week that holds the day, the others
// the weeks just before and after it.
void ReminderConditionsTest::weeksHoldToday()
{
    // The span holds the leap years 2020, 2024 and 2028 and every turn of the year between them,
    // so the weeks meet 29 February and years that start on different weekdays.
    for (QDate d = day("2020-01-01"); d <= day("2028-12-31"); d = d.addDays(1)) {
        const QList<QDate> week = ReminderWeekDays(Choice::ThisWeek, d);
        // Checked first because a failing QCOMPARE leaves the function, so first() and last()
        // below are not called on an empty list.
        QCOMPARE(week.size(), 7);
        // Qt counts Monday as 1 and Sunday as 7.
        QCOMPARE(week.first().dayOfWeek(), 1);
        QVERIFY2(week.contains(d), qPrintable(d.toString(Qt::ISODate)));
        // Comparing the first day of the last week and the last day of the next one shows that the
        // three weeks join without gap or overlap.
        QCOMPARE(ReminderWeekDays(Choice::LastWeek, d).first(), week.first().addDays(-7));
        QCOMPARE(ReminderWeekDays(Choice::NextWeek, d).last(), week.last().addDays(7));
    }
    // A month is no week: the function answers such a choice with an empty list.
    QVERIFY(ReminderWeekDays(Choice::ThisMonth, day("2026-12-14")).isEmpty());
}

void ReminderConditionsTest::modes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Mode>("mode");
    QTest::newRow("date field") << "合同到期"
                                << "到期日期" << Mode::DateRange;
    // The caption is recognised in spite of the blanks around it.
    QTest::newRow("birthday, padded") << "生日"
                                      << " 出生日期 " << Mode::Anniversary;
    QTest::newRow("list") << "设备列表"
                          << "购置日期" << Mode::List;
    // The list takes precedence: the same caption that makes an anniversary above has no effect
    // once the name marks a list.
    QTest::newRow("list over a birthday field") << "人员列表"
                                                << "出生日期" << Mode::List;
}

void ReminderConditionsTest::modes()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(Mode, mode);
    QCOMPARE(ReminderModeOf(name, caption), mode);
}

// On the library the bound ranges select what the year and month functions select, dates and
// date-times alike, and a date-time late on Sunday still belongs to its week.
void ReminderConditionsTest::rangesSelectTheMonthsRows()
{
    LibraryFixture lib;
    zel::db::Connection& db = lib.db();
    db.execute(QStringLiteral("create table t (id integer, f datetime)"));
    const QStringList values{"2026-11-30 23:59:59", "2026-12-01",          "2026-12-14", "2026-12-20 23:00:00",
                             "2026-12-21",          "2026-12-31 23:59:00", "2027-01-01", "2025-12-15"};
    // The id is the index in the list, from 0 to 7, and the expected texts below refer to it. The
    // times just before midnight and the row from December 2025 are there to catch wrong bounds
    // and a missing year.
    for (int i = 0; i < values.size(); ++i)
        db.execute(QStringLiteral("insert into t (id, f) values (:i, :f)"),
                   {{QStringLiteral("i"), i},
                    {QStringLiteral("f"),
                     QDateTime::fromString(values[i], Qt::ISODate).isValid()
                         ? QVariant(QDateTime::fromString(values[i], Qt::ISODate))
                         : QVariant(day(qPrintable(values[i])))}});
    // Runs a condition and joins the ids found, for example "2,3". The condition's text must not
    // be empty, since it follows the where directly.
    auto ids = [&](const ReminderCondition& c) {
        QStringList found;
        zel::db::Statement st = db.prepare(QStringLiteral("select id from t where ") + c.text
                                               + QStringLiteral(" order by id"),
                                           c.params);
        while (st.step())
            found << QString::number(st.int64(0));
        return found.join(QLatin1Char(','));
    };
    const QDate today = day("2026-12-14");
    // From December, January and November the three month choices reach over the turn of the year
    // in both directions.
    for (const QDate& d : {today, day("2027-01-10"), day("2026-11-02")}) {
        for (Choice choice : {Choice::ThisMonth, Choice::NextMonth, Choice::LastMonth}) {
            QDate first(d.year(), d.month(), 1);
            // Counting from the first of the month keeps addMonths from shortening the day, as it
            // would from a 31st.
            first = first.addMonths(choice == Choice::NextMonth ? 1 : choice == Choice::LastMonth ? -1 : 0);
            // The reference result: the same month chosen by the year and month functions, with no
            // parameters. Both conditions must select the same ids, even where the month holds no
            // row.
            const QString byFunctions = ids(
                {QStringLiteral("Year(f)=%1 and month(f)=%2").arg(first.year()).arg(first.month()), {}});
            QCOMPARE(ids(ReminderConditionOf(choice, Mode::DateRange, Dialect::Jet, QStringLiteral("f"), d)),
                     byFunctions);
        }
    }
    // Id 0 lies one second before the month, id 6 is exactly the exclusive upper bound, and id 7
    // is in December of another year.
    QCOMPARE(ids(ReminderConditionOf(Choice::ThisMonth, Mode::DateRange, Dialect::Jet, QStringLiteral("f"), today)),
             QStringLiteral("1,2,3,4,5"));
    // Id 3, Sunday at 23:00, is inside the range from the 14th; id 4, on Monday the 21st, is the
    // excluded bound.
    QCOMPARE(ids(ReminderConditionOf(Choice::ThisWeek, Mode::DateRange, Dialect::Jet, QStringLiteral("f"), today)),
             QStringLiteral("2,3"));
    QCOMPARE(ids(ReminderConditionOf(Choice::Today, Mode::DateRange, Dialect::Jet, QStringLiteral("f"), today)),
             QStringLiteral("2"));
    // Birthdays in the week of 14 December, of any year, and in the week across the year.
    QCOMPARE(ids(ReminderConditionOf(Choice::ThisWeek, Mode::Anniversary, Dialect::Jet, QStringLiteral("f"), today)),
             QStringLiteral("2,3,7"));
    // The week after 24 December runs from 28 December to 3 January, so id 5 (31 December) and id
    // 6 (1 January) come from different month groups of one condition.
    QCOMPARE(ids(ReminderConditionOf(Choice::NextWeek, Mode::Anniversary, Dialect::Jet, QStringLiteral("f"),
                                     day("2026-12-24"))),
             QStringLiteral("5,6"));
}

QTEST_GUILESS_MAIN(ReminderConditionsTest)
#include "ReminderConditionsTest.moc"
