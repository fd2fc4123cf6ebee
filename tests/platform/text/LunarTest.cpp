// Lunar dates: the table holds the published entries, every new-year day and leap month of 1900-2100
// agrees with the list checked against a second calendar (LunarNewYears.inc, written by
// scripts/gen-lunar-table), conversions walk through leap months and back into the previous year,
// and days outside the range or invalid give no date.

#include "platform/text/Lunar.h"

#include <QDate>
#include <QTest>

using namespace zel::text;

// Checks the conversion from solar to lunar dates at three levels: raw table entries, single
// decoded years, and whole dates with their printed text. Years passed to the library and stored
// in LunarDate are Gregorian years minus 1911, so the tests shift them on the way in and the
// failure text shifts them back. The data slots fill rows that the slot of the same name fetches
// by column name, which needs std::optional<LunarDate> to be a metatype. The last test walks 201
// years in one loop, using SolarToLunar and LoadLunarYear against the included list.
Q_DECLARE_METATYPE(std::optional<LunarDate>)

namespace zel::text {
// For the failure messages of QCOMPARE.
char* toString(const std::optional<LunarDate>& date)
{
    // The stored year gets its 1911 back and a leap month keeps its minus sign: year 122, month
    // -11, day 11 prints as 2033/-11/11.
    return date ? QTest::toString(QStringLiteral("%1/%2/%3").arg(date->year + 1911).arg(date->month).arg(date->day))
                : QTest::toString(QStringLiteral("none"));
}
} // namespace zel::text

class LunarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void publishedEntries_data();
    void publishedEntries();
    void decodedYear();
    void conversions_data();
    void conversions();
    void texts_data();
    void texts();
    void newYearsAndLeapMonths();
};

void LunarTest::publishedEntries_data()
{
    QTest::addColumn<int>("gregorianYear");
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("1912") << 1912 << QByteArray("132637048");
    QTest::newRow("1914") << 1914 << QByteArray("053365225");
    QTest::newRow("2000") << 2000 << QByteArray("133222035");
    QTest::newRow("2001") << 2001 << QByteArray("043477123");
    QTest::newRow("2004") << 2004 << QByteArray("021877121");
    QTest::newRow("2011") << 2011 << QByteArray("132890033");
}

void LunarTest::publishedEntries()
{
    QFETCH(int, gregorianYear);
    QFETCH(QByteArray, entry);
    // The table starts at LunarFirstYear, so that year has index 0. Subtracting it is needed
    // because years before 1912 are zero or negative in this count.
    QCOMPARE(QByteArray(LunarYearTable[gregorianYear - 1911 - LunarFirstYear]), entry);
}

void LunarTest::decodedYear()
{
    // 1912: no leap month, 2637 = 0b101001001101, new year on 18 February (day 49).
    const std::optional<LunarYear> y1912 = LoadLunarYear(1);
    QVERIFY(y1912);
    // Element 0 is a filler so that month numbers index the array directly. The highest of the
    // twelve bits is month 1; a set bit means 30 days, a clear one 29.
    const std::array<int, 13> sizes{0, 30, 29, 30, 29, 29, 30, 29, 29, 30, 30, 29, 30};
    QCOMPARE(y1912->monthDays, sizes);
    // 13 stands for no leap month, one past the last real month number.
    QCOMPARE(y1912->leapMonth, 13);
    QCOMPARE(y1912->leapMonthDays, 0);
    // The offset counts days after 1 January, so 48 is 31 days of January plus 17, which lands on
    // 18 February.
    QCOMPARE(y1912->newYearOffset, 48);

    // 1914: a leap month of 30 days after month 5; 2001: of 29 days after month 4.
    const std::optional<LunarYear> y1914 = LoadLunarYear(3);
    QVERIFY(y1914);
    QCOMPARE(y1914->leapMonth, 5);
    QCOMPARE(y1914->leapMonthDays, 30);
    QCOMPARE(y1914->newYearOffset, 25);
    const std::optional<LunarYear> y2001 = LoadLunarYear(90);
    QVERIFY(y2001);
    QCOMPARE(y2001->leapMonth, 4);
    QCOMPARE(y2001->leapMonthDays, 29);

    QVERIFY(LoadLunarYear(LunarFirstYear));
    QVERIFY(LoadLunarYear(LunarLastYear));
    // Both end years load, and the years just outside them must give an empty optional.
    QVERIFY(!LoadLunarYear(LunarFirstYear - 1));
    QVERIFY(!LoadLunarYear(LunarLastYear + 1));
}

void LunarTest::conversions_data()
{
    QTest::addColumn<int>("year"); // Gregorian
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<std::optional<LunarDate>>("expected"); // lunar year as Gregorian year - 1911

    const auto lunar = [](int year, int month, int day) {
        return std::optional<LunarDate>(LunarDate{year - 1911, month, day});
    };
    const std::optional<LunarDate> none;
    QTest::newRow("1912 new year") << 1912 << 2 << 18 << lunar(1912, 1, 1);
    // Lunar 1911 is stored as year 0, so 0 is an ordinary year here and cannot serve as a mark for
    // no date.
    QTest::newRow("day before 1912 new year") << 1912 << 2 << 17 << lunar(1911, 12, 30);
    QTest::newRow("2001 new year") << 2001 << 1 << 24 << lunar(2001, 1, 1);
    QTest::newRow("day before 2001 new year") << 2001 << 1 << 23 << lunar(2000, 12, 29);
    // A negative month is the leap month that follows the regular month of that number: 2001 runs
    // 4, -4, 5.
    QTest::newRow("leap month first day") << 2001 << 5 << 23 << lunar(2001, -4, 1);
    QTest::newRow("leap month last day") << 2001 << 6 << 20 << lunar(2001, -4, 29);
    QTest::newRow("after the leap month") << 2001 << 6 << 21 << lunar(2001, 5, 1);
    QTest::newRow("leap month before new year, first day") << 2033 << 12 << 22 << lunar(2033, -11, 1);
    // The leap month began on 22 December, so 31 December is its day 10 and 1 January its day 11,
    // still in lunar 2033.
    QTest::newRow("leap month before new year, next year") << 2034 << 1 << 1 << lunar(2033, -11, 11);
    QTest::newRow("leap month before new year, last day") << 2034 << 1 << 19 << lunar(2033, -11, 29);
    QTest::newRow("month after leap month, next year") << 2034 << 1 << 20 << lunar(2033, 12, 1);
    QTest::newRow("2027 new year") << 2027 << 2 << 6 << lunar(2027, 1, 1);
    QTest::newRow("day before 2027 new year") << 2027 << 2 << 5 << lunar(2026, 12, 29);
    QTest::newRow("last day of 2027's first month") << 2027 << 3 << 7 << lunar(2027, 1, 30);
    QTest::newRow("2030 new year") << 2030 << 2 << 3 << lunar(2030, 1, 1);
    QTest::newRow("1987 leap sixth month") << 1987 << 7 << 26 << lunar(1987, -6, 1);
    QTest::newRow("new moon before midnight in Beijing mean time") << 1906 << 4 << 23 << lunar(1906, 4, 1);
    // New year 2000 was 5 February; 24 days later is lunar day 25.
    QTest::newRow("29 February") << 2000 << 2 << 29 << lunar(2000, 1, 25);
    QTest::newRow("first day") << 1900 << 1 << 1 << lunar(1899, 12, 1);
    QTest::newRow("1900 new year") << 1900 << 1 << 31 << lunar(1900, 1, 1);
    QTest::newRow("last day") << 2100 << 12 << 31 << lunar(2100, 12, 1);

    QTest::newRow("before the range") << 1899 << 12 << 31 << none;
    QTest::newRow("after the range") << 2101 << 1 << 1 << none;
    QTest::newRow("29 February of a common year") << 2001 << 2 << 29 << none;
    // 1900 is divisible by 100 but not by 400, so it has no 29 February, while 2000 has one.
    QTest::newRow("29 February 1900") << 1900 << 2 << 29 << none;
    QTest::newRow("30 February of a leap year") << 2000 << 2 << 30 << none;
    QTest::newRow("31 April") << 2001 << 4 << 31 << none;
    QTest::newRow("day 0") << 2001 << 3 << 0 << none;
    QTest::newRow("month 0") << 2001 << 0 << 10 << none;
    QTest::newRow("month 13") << 2001 << 13 << 1 << none;
}

void LunarTest::conversions()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(std::optional<LunarDate>, expected);
    QCOMPARE(SolarToLunar(year - 1911, month, day), expected);
}

void LunarTest::texts_data()
{
    QTest::addColumn<std::optional<LunarDate>>("date");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("text");
    QTest::newRow("leap month") << SolarToLunar(2034 - 1911, 1, 1) << QStringLiteral("阴历:")
                                << QStringLiteral("阴历:2033年闰11月11日");
    QTest::newRow("regular month, no prefix")
        << SolarToLunar(2001 - 1911, 1, 24) << QString() << QStringLiteral("2001年1月1日");
    QTest::newRow("before 1912") << SolarToLunar(1900 - 1911, 1, 1) << QString() << QStringLiteral("1899年12月1日");
    // Without a date the prefix is dropped too, so the result is empty and not a bare label.
    QTest::newRow("no date") << SolarToLunar(2101 - 1911, 1, 1) << QStringLiteral("阴历:") << QString();
}

void LunarTest::texts()
{
    QFETCH(std::optional<LunarDate>, date);
    QFETCH(QString, prefix);
    QFETCH(QString, text);
    QCOMPARE(LunarDateText(date, prefix), text);
}

void LunarTest::newYearsAndLeapMonths()
{
    struct Expected {
        int year, month, day, leapMonth;
    };
    static constexpr Expected published[] = {
#include "LunarNewYears.inc"
    };
    // 1900 to 2100 inclusive is 201 years; a shortened list would otherwise pass unnoticed.
    QCOMPARE(std::size(published), size_t(201));
    for (const Expected& e : published) {
        const QString year = QString::number(e.year);
        const QDate newYear(e.year, e.month, e.day);
        const QDate eve = newYear.addDays(-1);
        QCOMPARE(SolarToLunar(e.year - 1911, e.month, e.day), std::optional<LunarDate>(LunarDate{e.year - 1911, 1, 1}));
        const std::optional<LunarDate> before = SolarToLunar(eve.year() - 1911, eve.month(), eve.day());
        // The eve must fall in month 12 of the previous lunar year. The absolute value also
        // accepts a leap twelfth month, and testing the optional first guards the dereferences
        // after it.
        QVERIFY2(before && before->year == e.year - 1911 - 1 && std::abs(before->month) == 12, qPrintable(year));
        const std::optional<LunarYear> y = LoadLunarYear(e.year - 1911);
        QVERIFY(y);
        // The list writes 0 for no leap month where the decoded year has 13, so the two are mapped
        // before comparing. The year is passed as the message because the loop has no row names.
        QVERIFY2(y->leapMonth == (e.leapMonth ? e.leapMonth : 13), qPrintable(year));
    }
}

QTEST_GUILESS_MAIN(LunarTest)
#include "LunarTest.moc"
