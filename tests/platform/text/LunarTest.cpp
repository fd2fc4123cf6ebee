// Lunar dates: the table holds the published entries, conversions agree with ICU's Chinese
// calendar on every day from 1900 to 2100 (new years, leap months, the walk back into the
// previous year through its leap month), and days outside that range or invalid give no date.

#include "platform/text/Lunar.h"

#include <QDate>
#include <QTest>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

using namespace zel::text;

Q_DECLARE_METATYPE(std::optional<LunarDate>)

namespace zel::text {
// For the failure messages of QCOMPARE.
char* toString(const std::optional<LunarDate>& date)
{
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
    void everyDayAgreesWithIcu();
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
    QCOMPARE(QByteArray(LunarYearTable[gregorianYear - 1911 - LunarFirstYear]), entry);
}

void LunarTest::decodedYear()
{
    // 1912: no leap month, 2637 = 0b101001001101, new year on 18 February (day 49).
    const std::optional<LunarYear> y1912 = LoadLunarYear(1);
    QVERIFY(y1912);
    const std::array<int, 13> sizes{0, 30, 29, 30, 29, 29, 30, 29, 29, 30, 30, 29, 30};
    QCOMPARE(y1912->monthDays, sizes);
    QCOMPARE(y1912->leapMonth, 13);
    QCOMPARE(y1912->leapMonthDays, 0);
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
    QVERIFY(!LoadLunarYear(LunarFirstYear - 1));
    QVERIFY(!LoadLunarYear(LunarLastYear + 1));
}

void LunarTest::conversions_data()
{
    QTest::addColumn<int>("year"); // Gregorian
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<std::optional<LunarDate>>("expected"); // lunar year as Gregorian year - 1911

    const auto lunar = [](int year, int month, int day) { return std::optional<LunarDate>(LunarDate{year - 1911, month, day}); };
    const std::optional<LunarDate> none;
    QTest::newRow("1912 new year") << 1912 << 2 << 18 << lunar(1912, 1, 1);
    QTest::newRow("day before 1912 new year") << 1912 << 2 << 17 << lunar(1911, 12, 30);
    QTest::newRow("2001 new year") << 2001 << 1 << 24 << lunar(2001, 1, 1);
    QTest::newRow("day before 2001 new year") << 2001 << 1 << 23 << lunar(2000, 12, 29);
    QTest::newRow("leap month first day") << 2001 << 5 << 23 << lunar(2001, -4, 1);
    QTest::newRow("leap month last day") << 2001 << 6 << 20 << lunar(2001, -4, 29);
    QTest::newRow("after the leap month") << 2001 << 6 << 21 << lunar(2001, 5, 1);
    QTest::newRow("leap month before new year, first day") << 2033 << 12 << 22 << lunar(2033, -11, 1);
    QTest::newRow("leap month before new year, next year") << 2034 << 1 << 1 << lunar(2033, -11, 11);
    QTest::newRow("leap month before new year, last day") << 2034 << 1 << 19 << lunar(2033, -11, 29);
    QTest::newRow("month after leap month, next year") << 2034 << 1 << 20 << lunar(2033, 12, 1);
    QTest::newRow("29 February") << 2000 << 2 << 29 << lunar(2000, 1, 25);
    QTest::newRow("first day") << 1900 << 1 << 1 << lunar(1899, 12, 1);
    QTest::newRow("1900 new year") << 1900 << 1 << 31 << lunar(1900, 1, 1);
    QTest::newRow("last day") << 2100 << 12 << 31 << lunar(2100, 12, 1);

    QTest::newRow("before the range") << 1899 << 12 << 31 << none;
    QTest::newRow("after the range") << 2101 << 1 << 1 << none;
    QTest::newRow("29 February of a common year") << 2001 << 2 << 29 << none;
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
    QTest::newRow("regular month, no prefix") << SolarToLunar(2001 - 1911, 1, 24) << QString()
                                              << QStringLiteral("2001年1月1日");
    QTest::newRow("before 1912") << SolarToLunar(1900 - 1911, 1, 1) << QString() << QStringLiteral("1899年12月1日");
    QTest::newRow("no date") << SolarToLunar(2101 - 1911, 1, 1) << QStringLiteral("阴历:") << QString();
}

void LunarTest::texts()
{
    QFETCH(std::optional<LunarDate>, date);
    QFETCH(QString, prefix);
    QFETCH(QString, text);
    QCOMPARE(LunarDateText(date, prefix), text);
}

void LunarTest::everyDayAgreesWithIcu()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> chinese(icu::Calendar::createInstance(
        icu::TimeZone::getGMT()->clone(), icu::Locale("zh_CN@calendar=chinese"), status));
    icu::GregorianCalendar gregorian(icu::TimeZone::getGMT()->clone(), status);
    QVERIFY(U_SUCCESS(status));

    int days = 0;
    for (QDate d(1900, 1, 1); d <= QDate(2100, 12, 31); d = d.addDays(1), ++days) {
        gregorian.clear();
        gregorian.set(d.year(), d.month() - 1, d.day(), 12, 0, 0);
        chinese->setTime(gregorian.getTime(status), status);
        const int month = chinese->get(UCAL_MONTH, status) + 1;
        const LunarDate icuDate{chinese->get(UCAL_EXTENDED_YEAR, status) - 2637 - 1911,
                                chinese->get(UCAL_IS_LEAP_MONTH, status) ? -month : month,
                                chinese->get(UCAL_DATE, status)};
        QVERIFY(U_SUCCESS(status));
        const std::optional<LunarDate> ours = SolarToLunar(d.year() - 1911, d.month(), d.day());
        if (ours != icuDate)
            QFAIL(qPrintable(QStringLiteral("%1: %2, ICU %3")
                                 .arg(d.toString(Qt::ISODate), LunarDateText(ours), LunarDateText(icuDate))));
    }
    QCOMPARE(days, 73414);
}

QTEST_GUILESS_MAIN(LunarTest)
#include "LunarTest.moc"
