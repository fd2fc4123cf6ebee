// The statistics window's rules: range texts read and values counted into them (inclusive
// bounds, "yyyymm" values, values that are no dates), the mark-style labels, the unused values of
// a value list and the years of the year box.

#include "definition/StatisticsRules.h"

#include <QTest>

using namespace zel;

// QTest::addColumn and QFETCH pass each cell through the meta-type system by its type. The macro
// specialises a Qt template, so it stands at global scope.
Q_DECLARE_METATYPE(zel::StatRangeKind)

class StatisticsRulesTest : public QObject {
    Q_OBJECT

private slots:
    // A one-sided range keeps its number in lower and leaves upper at 0, whether the text says
    // above or below, so kind must be read before the bounds. A part that is no number gives 0
    // while the kind is still recognised.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<StatRangeKind>("kind");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        QTest::newRow("ages between") << "18-35岁" << StatRangeKind::Between << 18 << 35;
        QTest::newRow("years between") << "1-5年" << StatRangeKind::Between << 1 << 5;
        QTest::newRow("plain between") << "36-60" << StatRangeKind::Between << 36 << 60;
        QTest::newRow("at least") << "60岁以上" << StatRangeKind::AtLeast << 60 << 0;
        QTest::newRow("at least years") << "10年以上" << StatRangeKind::AtLeast << 10 << 0;
        QTest::newRow("at most") << "30岁以下" << StatRangeKind::AtMost << 30 << 0;
        QTest::newRow("at most bare") << "30以下" << StatRangeKind::AtMost << 30 << 0;
        QTest::newRow("blanks") << " 18 - 35岁 " << StatRangeKind::Between << 18 << 35;
        // The lower part is read first: "约" is no number, so the 35 after the dash is not kept
        // either. In the next row the lower part is good, and 18 stays although the upper part
        // fails.
        QTest::newRow("bad lower keeps no upper") << "约-35岁" << StatRangeKind::Between << 0 << 0;
        QTest::newRow("bad upper") << "18-老年" << StatRangeKind::Between << 18 << 0;
        QTest::newRow("bad at least") << "老年以上" << StatRangeKind::AtLeast << 0 << 0;
        // Ten bytes from the marker on go: a longer tail stays and makes it no number.
        QTest::newRow("long tail") << "60岁以上的人员名单" << StatRangeKind::AtLeast << 0 << 0;
        // The cut ends inside a Chinese character: half of it is left.
        QTest::newRow("cut through a character") << "5以上以上以上" << StatRangeKind::AtLeast << 0 << 0;
        QTest::newRow("no range") << "青年" << StatRangeKind::None << 0 << 0;
        QTest::newRow("empty") << "" << StatRangeKind::None << 0 << 0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(StatRangeKind, kind);
        QFETCH(int, lower);
        QFETCH(int, upper);
        const StatRange r = ParseStatRange(text);
        QCOMPARE(r.kind, kind);
        QCOMPARE(r.lower, lower);
        QCOMPARE(r.upper, upper);
    }

    // One count per range, in the order of the list in count(). The ranges overlap, so one value
    // may raise several counts and the sum may exceed the number of values.
    void count_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<qint64>>("counts"); // 18-35岁, 36-60岁, 60岁以上, 30岁以下
        // Today is 1 June 2024: born 1 June 1964 is 60 (the anniversary is today, not passed),
        // born 31 May 1964 is 61.
        QTest::newRow("bound 60 in both") << QStringList{"1964-06-01"} << QList<qint64>{0, 1, 1, 0};
        QTest::newRow("61 above only") << QStringList{"1963-06-01"} << QList<qint64>{0, 0, 1, 0};
        QTest::newRow("anniversary passed") << QStringList{"1964-05-31 08:00:00"} << QList<qint64>{0, 0, 1, 0};
        // Turning 18 today gives the age 18: inside the inclusive lower bound of 18-35岁 and also
        // under 30岁以下.
        QTest::newRow("lower bound 18") << QStringList{"2006-06-01"} << QList<qint64>{1, 0, 0, 1};
        // January has passed by 1 June, so the age is 2024 - 1990 + 1 = 35: still in 18-35岁 by its
        // inclusive upper bound, and too old for 30岁以下.
        QTest::newRow("yyyymm") << QStringList{"199001"} << QList<qint64>{1, 0, 0, 0};
        QTest::newRow("slashes") << QStringList{"1990/1/5"} << QList<qint64>{1, 0, 0, 0};
        // None of these may fall into 30岁以下, which has no lower bound and would take in a bad
        // value read as age 0.
        QTest::newRow("no dates") << QStringList{"", "  ", "abc", "19900", "1990-13-01", "19a001"}
                                  << QList<qint64>{0, 0, 0, 0};
        // The ages are 35, 45, 75 and, for 200801, 16 + 1 = 17: one for each range. The blank
        // value adds to none.
        QTest::newRow("several") << QStringList{"1990-01-01", "1980-01-01", "", "1950-01-01", "200801"}
                                 << QList<qint64>{1, 1, 1, 1};
    }
    void count()
    {
        QFETCH(QStringList, values);
        QFETCH(QList<qint64>, counts);
        const QStringList ranges{"18-35岁", "36-60岁", "60岁以上", "30岁以下"};
        // The day is passed in, so the expected ages do not move with the clock.
        QCOMPARE(CountStatRanges(ranges, values, QDate(2024, 6, 1)), counts);
    }

    void labels_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        QTest::newRow("值") << 0 << "25";
        QTest::newRow("标签") << 1 << "男";
        QTest::newRow("百分比") << 2 << "33.33%";
        QTest::newRow("值与标签") << 3 << "男 25";
        QTest::newRow("标签与百分比") << 4 << "男 33.33%";
        QTest::newRow("总数与百分比") << 5 << "33.33% / 75";
        QTest::newRow("总数标签与百分比") << 6 << "男 33.33% / 75";
        // A style outside 0 to 6 falls back to the label alone, as style 1 does.
        QTest::newRow("unknown") << 9 << "男";
    }
    void labels()
    {
        QFETCH(int, style);
        QFETCH(QString, text);
        // The share is a fraction: 25 / 75 = 0.3333..., shown times 100 with two decimals as
        // 33.33%. The total 75 appears only in styles 5 and 6.
        QCOMPARE(StatMarkLabel(style, 25, QStringLiteral("男"), 25.0 / 75, 75), text);
        QCOMPARE(StatMarkStyleNames().size(), 7);
        QCOMPARE(StatMarkStyleNames().last(), QStringLiteral("总数标签与百分比"));
    }
    // Trailing zeros are dropped, so 0.5 becomes 50% and not 50.00%, and a value keeps its
    // decimals without digit grouping.
    void labelNumbers()
    {
        QCOMPARE(StatMarkLabel(2, 1, QString(), 0.5, 2), QStringLiteral("50%"));
        QCOMPARE(StatMarkLabel(0, 1234.5, QString(), 1, 1234.5), QStringLiteral("1234.5"));
        QCOMPARE(StatMarkLabel(2, 0, QString(), 0, 0), QStringLiteral("0%"));
    }

    // The list is split at both kinds of line end, its entries trimmed and blank lines dropped.
    // The "更多选择..." entry is not offered as a value, and a used value goes at both places where it
    // is listed.
    void unusedValues()
    {
        const QString list = QStringLiteral("更多选择...\r\n男\r\n\r\n女\r\n 未知 \n男\n其他");
        QCOMPARE(StatUnusedValues(list, {QStringLiteral("男"), QStringLiteral("其他")}),
                 QStringList({QStringLiteral("女"), QStringLiteral("未知")}));
        QCOMPARE(StatUnusedValues(QString(), {}), QStringList());
    }

    void years()
    {
        const QStringList y = StatYearItems(2026);
        QCOMPARE(y.first(), QStringLiteral("1998"));
        QCOMPARE(y.last(), QStringLiteral("2026"));
        // Both end years count: 2026 - 1998 + 1 = 29.
        QCOMPARE(y.size(), 29);
    }
};

QTEST_GUILESS_MAIN(StatisticsRulesTest)
#include "StatisticsRulesTest.moc"
