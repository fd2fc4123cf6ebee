// The hourly-service orders: the expansion of an order over a month, the orders due on a day and
// in a month (orders that start during the day or on the month's last day), and the refill of the
// result tables, which keeps the last month when a run fails or another writer holds the library.

#include "../../LibraryFixture.h"
#include "../../SqlScript.h"
#include "ServiceTables.h"

#include "library/query/ServiceWorkload.h"
#include "platform/db/Connection.h"
#include "platform/db/NativeHandle.h"

#include <QTest>

using namespace zel;

using Days = QList<int>;

namespace {

// A text of ten characters is a plain date and becomes the start of that day; anything else must
// carry a time down to the seconds, or the result is invalid.
QDateTime at(const char* text)
{
    const QString s = QString::fromLatin1(text);
    return s.size() == 10 ? QDate::fromString(s, QStringLiteral("yyyy-MM-dd")).startOfDay()
                          : QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Weekday flags written Monday first: '1' the library's true (-1), 'T' a truth value, 'n' Null,
// 'x' a text that is no number, anything else 0.
std::array<QVariant, 7> flagsOf(const char* text)
{
    // Index 0 is Monday and 6 is Sunday. The loop reads seven characters without looking at the
    // length, so the text must have at least that many.
    std::array<QVariant, 7> flags;
    for (int i = 0; i < 7; ++i) {
        switch (text[i]) {
        case '1':
            flags[size_t(i)] = -1;
            break;
        case 'T':
            flags[size_t(i)] = true;
            break;
        case 'n':
            flags[size_t(i)] = QVariant();
            break;
        case 'x':
            flags[size_t(i)] = QStringLiteral("abc");
            break;
        default:
            flags[size_t(i)] = 0;
            break;
        }
    }
    return flags;
}

// Takes a copy, so an expected list can be written grouped by order and still be compared with
// sorted rows.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

struct ServiceLibrary : LibraryFixture {
    ServiceLibrary()
    {
        // The tables have to exist before the orders can be inserted.
        RunSqlScript(db(), QString::fromUtf8(ServiceTables));
        RunSqlScript(db(), QString::fromUtf8(ServiceOrders));
    }

    // The condition's text follows the table name directly, so it has to bring its own blank and
    // where.
    QStringList clients(const ServiceCondition& c)
    {
        QStringList names;
        db::Statement s = db().prepare(QStringLiteral("select 姓名 from 钟点服务") + c.text, c.params);
        // Keeps the part before the first blank, so "甲 starts Monday 09:00" becomes 甲. The names
        // are then sorted, because the statement asks for no order.
        while (s.step())
            names << s.value(0).toString().section(u' ', 0, 0);
        names.sort();
        return names;
    }

    // The rows of a result table, one text each, in the order written.
    QStringList rows(const QString& table)
    {
        QStringList out;
        db::Statement s = db().prepare(
            QStringLiteral("select 服务员姓名,年份,月份,工时,服务日期,服务对象姓名 from %1 order by ID").arg(table));
        // A daily row reads "李姐 2026-12 3h 01 丙". A monthly row has no service date, which leaves
        // its place empty and two blanks in a row, as in "李姐 2026-12 15h  丙".
        while (s.step())
            out << QStringLiteral("%1 %2-%3 %4h %5 %6")
                       .arg(s.value(0).toString())
                       .arg(s.value(1).toInt())
                       .arg(s.value(2).toInt())
                       .arg(s.value(3).toDouble())
                       .arg(s.value(4).toDate().toString(QStringLiteral("dd")),
                            s.value(5).toString().section(u' ', 0, 0));
        return out;
    }

    // Hands the text straight to SQLite, bypassing the connection's own execute. A failing
    // QCOMPARE leaves only this helper; the test that called it goes on.
    void raw(const char* sql)
    {
        QCOMPARE(sqlite3_exec(db::nativeHandle(db()), sql, nullptr, nullptr, nullptr), SQLITE_OK);
    }
};

} // namespace

// The slots go from the expansion of a single order in memory, through the conditions that pick
// orders from the library, to the refill that writes the results.
class ServiceWorkloadTest : public QObject {
    Q_OBJECT

private slots:
    void expandOrder_data();
    void expandOrder();
    void dueOnDay_data();
    void dueOnDay();
    void ordersOfMonth_data();
    void ordersOfMonth();
    void refillWritesTheMonth();
    void failedRefillKeepsTheLastMonth();
};

void ServiceWorkloadTest::expandOrder_data()
{
    QTest::addColumn<QDateTime>("effective");
    QTest::addColumn<QDateTime>("expiry");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QVariant>("hours");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<Days>("days");
    QTest::addColumn<double>("total");

    // The expected days are built here because whole stretches of a month are too long to write
    // out: the 10th to the 31st are 22 days, the other lists 20, 28 and 29.
    Days tenthOn, toTwentieth, wholeFebruary1900, wholeFebruary2024;
    for (int k = 10; k <= 31; ++k)
        tenthOn << k;
    for (int k = 1; k <= 20; ++k)
        toTwentieth << k;
    for (int k = 1; k <= 28; ++k)
        wholeFebruary1900 << k;
    // The copy is made before the 29th is added, so the list for 1900 keeps its 28 days. 1900 is
    // divisible by 100 but not by 400 and therefore no leap year.
    wholeFebruary2024 = wholeFebruary1900;
    wholeFebruary2024 << 29;

    const QDateTime open = at("2020-01-01"), later = at("2030-12-31");
    // The 10th counts although the order starts during that day. The 22 visits of 2 hours make 44;
    // without the first day they would be 42.
    QTest::newRow("from the 10th at 09:00")
        << at("2026-12-10 09:00:00") << later << "1111111" << QVariant(2) << 2026 << 12 << tenthOn << 44.0;
    QTest::newRow("to the 20th") << open << at("2026-12-20") << "1111111" << QVariant(1) << 2026 << 12 << toTwentieth
                                 << 20.0;
    // The expiry day counts as a whole, with or without a time of day: 20 visits in both cases.
    QTest::newRow("to the 20th at 18:00")
        << open << at("2026-12-20 18:00:00") << "1111111" << QVariant(1) << 2026 << 12 << toTwentieth << 20.0;
    // 1 December 2026 is a Tuesday, so the Sundays fall on the 6th, 13th, 20th and 27th. The flag
    // for Sunday is the last of the seven.
    QTest::newRow("starts on the 1st at 09:00")
        << at("2026-12-01 09:00:00") << later << "0000001" << QVariant(1) << 2026 << 12 << Days{6, 13, 20, 27} << 4.0;
    QTest::newRow("Mondays only") << open << later << "1000000" << QVariant(1.5) << 2026 << 12 << Days{7, 14, 21, 28}
                                  << 6.0;
    QTest::newRow("Mondays as a truth value")
        << open << later << "T000000" << QVariant(1) << 2026 << 12 << Days{7, 14, 21, 28} << 4.0;
    // Null and a text that is no number count as not set and raise no error, so the order has no
    // visits and its total is 0.
    QTest::newRow("unreadable flags are not set")
        << open << later << "nxx0000" << QVariant(1) << 2026 << 12 << Days{} << 0.0;
    QTest::newRow("no weekday gives 0") << open << later << "0000000" << QVariant(3) << 2026 << 12 << Days{} << 0.0;
    // The start is moved back to 1820, since an order from 2020 would not yet run in 1900 and
    // would give no days at all.
    QTest::newRow("February 1900 has 28 days")
        << open.addYears(-200) << later << "1111111" << QVariant(1) << 1900 << 2 << wholeFebruary1900 << 28.0;
    QTest::newRow("February 2024 has 29 days")
        << open << later << "1111111" << QVariant(1) << 2024 << 2 << wholeFebruary2024 << 29.0;
    // Rounded at each addition, 0.5 hours would add up to a whole number per visit.
    QTest::newRow("half hours add up exactly") << open << later << "1010100" << QVariant(0.5) << 2026 << 12
                                               << Days{2, 4, 7, 9, 11, 14, 16, 18, 21, 23, 25, 28, 30} << 6.5;
    // Added plainly, 23 tenths give 2.3000000000000007.
    QTest::newRow("tenths add up without noise")
        << open << later << "1111100" << QVariant(0.1) << 2026 << 12
        << Days{1, 2, 3, 4, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 28, 29, 30, 31} << 2.3;
    // An order outside the month yields no days, but its monthly row is still filled in, with 0
    // hours.
    QTest::newRow("starts after the month")
        << at("2027-01-05") << later << "1111111" << QVariant(1) << 2026 << 12 << Days{} << 0.0;
    QTest::newRow("ended before the month")
        << open << at("2026-11-20") << "1111111" << QVariant(1) << 2026 << 12 << Days{} << 0.0;
    // An invalid date sets no limit on its side, so only the weekdays restrict the visits.
    QTest::newRow("no dates: the whole month")
        << QDateTime() << QDateTime() << "0000001" << QVariant(1) << 2026 << 12 << Days{6, 13, 20, 27} << 4.0;
}

void ServiceWorkloadTest::expandOrder()
{
    QFETCH(QDateTime, effective);
    QFETCH(QDateTime, expiry);
    QFETCH(QString, flags);
    QFETCH(QVariant, hours);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(Days, days);
    QFETCH(double, total);

    ServiceOrder order;
    order.client = QStringLiteral("客户");
    order.effective = effective;
    order.expiry = expiry;
    order.serviceTime = QStringLiteral("09:00");
    // The Latin-1 bytes are a temporary that lives until the end of this statement, long enough
    // because flagsOf keeps no pointer to them.
    order.flags = flagsOf(flags.toLatin1().constData());
    order.worker = QStringLiteral("王姐");
    order.item = QStringLiteral("保洁");
    order.hours = hours;

    // Returns both results at once: a row per visit in days and the order's sum in month.
    const OrderMonth m = ExpandOrderMonth(order, year, month);
    Days got;
    for (const WorkloadRow& r : m.days) {
        got << r.date.day();
        QCOMPARE(r.date.year(), year);
        QCOMPARE(r.date.month(), month);
        QCOMPARE(r.hours, QVariant(hours.toDouble()));
        QCOMPARE(r.worker, order.worker);
    }
    QCOMPARE(got, days);
    // The comparison is exact on purpose: QCOMPARE treats nearly equal doubles as equal and would
    // let 2.3000000000000007 pass for 2.3. On failure all 17 digits are shown.
    QVERIFY2(m.month.hours.toDouble() == total, qPrintable(QString::number(m.month.hours.toDouble(), 'g', 17)));
    // The monthly row stands for no particular day, so its date must stay invalid.
    QVERIFY(!m.month.date.isValid());
    QCOMPARE(m.month.client, order.client);
    QCOMPARE(m.month.year, year);
    QCOMPARE(m.month.month, month);
}

void ServiceWorkloadTest::dueOnDay_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("clients");
    // 甲 starts at 09:00 and 乙 expires at midnight at the beginning of the same day. Both are due,
    // so the start and the expiry have to be compared by day, not by the moment.
    QTest::newRow("Monday 14th: the order starting at 09:00 and the one ending that day")
        << QDate(2026, 12, 14) << QStringList{QStringLiteral("乙"), QStringLiteral("甲")};
    // A week later 乙 has expired, and 丁, which serves on every weekday, has not started yet.
    QTest::newRow("Monday 21st") << QDate(2026, 12, 21) << QStringList{QStringLiteral("甲")};
    QTest::newRow("Tuesday 1st") << QDate(2026, 12, 1) << QStringList{QStringLiteral("丙"), QStringLiteral("戊")};
    QTest::newRow("Thursday 31st at its start") << QDate(2026, 12, 31) << QStringList{QStringLiteral("丁")};
    // 己 expires at 23:00 that evening and still counts. 丙 is valid on this day but serves on
    // Tuesdays only.
    QTest::newRow("Monday 30 November") << QDate(2026, 11, 30)
                                        << QStringList{QStringLiteral("乙"), QStringLiteral("己"),
                                                       QStringLiteral("戊")};
}

void ServiceWorkloadTest::dueOnDay()
{
    QFETCH(QDate, day);
    QFETCH(QStringList, clients);
    ServiceLibrary lib;
    // clients() returns its names in QString order, which follows the character codes, so the
    // expected names must be sorted the same way.
    clients.sort();
    QCOMPARE(lib.clients(DispatchDayCondition(day)), clients);
}

void ServiceWorkloadTest::ordersOfMonth_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QStringList>("clients");
    // 丁 starts on the last day at 09:00, 戊 ends on the first day; 己 ended the evening before.
    QTest::newRow("December") << 2026 << 12
                              << QStringList{QStringLiteral("丁"), QStringLiteral("丙"), QStringLiteral("乙"),
                                             QStringLiteral("戊"), QStringLiteral("甲")};
    QTest::newRow("November") << 2026 << 11
                              << QStringList{QStringLiteral("丙"), QStringLiteral("乙"), QStringLiteral("己"),
                                             QStringLiteral("戊")};
    // 乙 expired in December and drops out, 庚 starts on the first day of the month and comes in.
    QTest::newRow("January") << 2027 << 1
                             << QStringList{QStringLiteral("丁"), QStringLiteral("丙"), QStringLiteral("庚"),
                                            QStringLiteral("甲")};
}

void ServiceWorkloadTest::ordersOfMonth()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QStringList, clients);
    ServiceLibrary lib;
    clients.sort();
    QCOMPARE(lib.clients(MonthOrdersCondition(year, month)), clients);
    // A month outside 1 to 12 is refused with an exception instead of running over into the next
    // year.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MonthOrdersCondition(2026, 13));
}

void ServiceWorkloadTest::refillWritesTheMonth()
{
    ServiceLibrary lib;
    // A leftover row of another month. It is missing from the expected rows, so a refill has to
    // clear the table and not just the month it writes.
    lib.db().execute(QStringLiteral("insert into 钟点服务统计 (服务员姓名,年份,月份,工时) values ('旧',2026,11,9)"));
    // The result is the number of orders in the month, here five, not the twelve daily rows they
    // produce.
    QCOMPARE(RefillServiceWorkload(lib.db(), 2026, 12), 5);
    QStringList daily = lib.rows(QStringLiteral("钟点服务统计"));
    daily.sort();
    QStringList monthly = lib.rows(QStringLiteral("钟点服务按月统计"));
    monthly.sort();
    QCOMPARE(daily,
             sorted(QStringList{QStringLiteral("李姐 2026-12 1h 31 丁"), QStringLiteral("李姐 2026-12 3h 01 丙"),
                                QStringLiteral("李姐 2026-12 3h 08 丙"), QStringLiteral("李姐 2026-12 3h 15 丙"),
                                QStringLiteral("李姐 2026-12 3h 22 丙"), QStringLiteral("李姐 2026-12 3h 29 丙"),
                                QStringLiteral("王姐 2026-12 1.5h 07 乙"), QStringLiteral("王姐 2026-12 1.5h 14 乙"),
                                QStringLiteral("张姐 2026-12 1h 01 戊"), QStringLiteral("王姐 2026-12 2h 14 甲"),
                                QStringLiteral("王姐 2026-12 2h 21 甲"), QStringLiteral("王姐 2026-12 2h 28 甲")}));
    // Each row sums the daily rows of its order: 丙 has five Tuesdays of 3 hours, which makes 15, 甲
    // three Mondays of 2, which makes 6, and 乙 two of 1.5, which makes 3.
    QCOMPARE(monthly,
             sorted(QStringList{QStringLiteral("李姐 2026-12 1h  丁"), QStringLiteral("李姐 2026-12 15h  丙"),
                                QStringLiteral("王姐 2026-12 3h  乙"), QStringLiteral("张姐 2026-12 1h  戊"),
                                QStringLiteral("王姐 2026-12 6h  甲")}));
    QVERIFY(!lib.db().inTransaction());
}

void ServiceWorkloadTest::failedRefillKeepsTheLastMonth()
{
    ServiceLibrary lib;
    // A run that succeeds comes first, so that both tables hold rows which a later failure could
    // destroy.
    RefillServiceWorkload(lib.db(), 2026, 12);
    const QStringList daily = lib.rows(QStringLiteral("钟点服务统计"));
    const QStringList monthly = lib.rows(QStringLiteral("钟点服务按月统计"));

    // A monthly row that the library refuses halfway through the next run.
    lib.raw("CREATE TRIGGER refuse_month BEFORE INSERT ON 钟点服务按月统计 WHEN NEW.服务对象姓名 LIKE '甲%' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // 甲 has Mondays in January 2027, so this run reaches the row the trigger refuses. Both tables
    // must then show December unchanged, which needs the clearing and all inserts to be undone
    // together.
    QVERIFY_THROWS_EXCEPTION(db::DbError, RefillServiceWorkload(lib.db(), 2027, 1));
    QCOMPARE(lib.rows(QStringLiteral("钟点服务统计")), daily);
    QCOMPARE(lib.rows(QStringLiteral("钟点服务按月统计")), monthly);
    // An open transaction left behind by the failed run would get in the way of the next one on
    // this connection.
    QVERIFY(!lib.db().inTransaction());
    // Without this the runs below would be refused by the trigger, and the second failure would no
    // longer prove anything about the lock.
    lib.raw("DROP TRIGGER refuse_month");

    // Another workstation writing: the run waits for it and, when the wait ends, writes nothing.
    {
        LibraryLock other(lib);
        // If the lock had not been obtained, the refill would simply succeed and the next check
        // would fail for a misleading reason.
        QVERIFY(other.locked());
        QVERIFY_THROWS_EXCEPTION(db::DbError, RefillServiceWorkload(lib.db(), 2027, 1));
    }
    QCOMPARE(lib.rows(QStringLiteral("钟点服务统计")), daily);
    QCOMPARE(lib.rows(QStringLiteral("钟点服务按月统计")), monthly);

    // The other writer's lock ended with the block above, so the same call now goes through, which
    // also shows that the two failures left the connection usable.
    RefillServiceWorkload(lib.db(), 2027, 1);
    // The month is written without a leading zero, so January reads 2027-1.
    QVERIFY(lib.rows(QStringLiteral("钟点服务按月统计")).first().contains(QStringLiteral("2027-1")));
}

// The moc file is needed here because the test class is defined in this source. Qt Test creates
// the application object before it runs the slots.
QTEST_MAIN(ServiceWorkloadTest)
#include "ServiceWorkloadTest.moc"
