// The title-keyed computations: wage tax brackets (nothing for a taxable amount of 0 or less),
// running balances with empty amounts, ratios, days in hospital, amounts in capitals and the
// month of the next-month birthday list across the year's end.

#include "library/records/AppComputations.h"

#include <QTest>

using namespace zel;

namespace {
// Takes text and not a double, so that a value such as 0.1 is exact from the start.
Amount a(const char* text)
{
    return Amount::fromText(QString::fromLatin1(text));
}
} // namespace

// The functions under test work on their arguments alone, so there is no fixture and no table
// here. Dates are handed in as well, which keeps the results independent of the day the tests run.
class AppComputationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows amount to 5 % up to 500, 10 % up to 2000, 15 % up to 5000 and 20 % above, each rate
    // on just the part inside its bracket. For 3000 that is 25 + 150 + 150 = 325.
    void wageTax_data()
    {
        QTest::addColumn<QString>("taxable");
        QTest::addColumn<QString>("tax");
        QTest::newRow("negative") << "-300"
                                  << "0";
        QTest::newRow("zero") << "0"
                              << "0";
        // 5 % of 0.01. The tax keeps the four places of an Amount and is not rounded to cents.
        QTest::newRow("a cent") << "0.01"
                                << "0.0005";
        QTest::newRow("first bracket top") << "500"
                                           << "25";
        QTest::newRow("second bracket start") << "500.01"
                                              << "25.001";
        QTest::newRow("second bracket top") << "2000"
                                            << "175";
        QTest::newRow("third bracket") << "3000"
                                       << "325";
        QTest::newRow("third bracket top") << "5000"
                                           << "625";
        QTest::newRow("fourth bracket") << "5000.5"
                                        << "625.1";
        // 625 for the first 5000 and 20 % of the other 95000, which is 19000: no higher rate sets
        // in up to this amount.
        QTest::newRow("large") << "100000"
                               << "19625";
    }
    void wageTax()
    {
        QFETCH(QString, taxable);
        QFETCH(QString, tax);
        QCOMPARE(WageTax(Amount::fromText(taxable)).toString(), tax);
    }

    void taxableAmount()
    {
        // 8000 less 0.1 + 0.2 + 700 of deductions less 1600: exact, no binary fraction.
        QCOMPARE(WageTaxableAmount(a("8000"), {a("0.1"), a("0.2"), a("700")}).toString(), QStringLiteral("5699.7"));
        // 1500 is less than the 1600 taken off, and the two calls together end in no tax, not in a
        // negative one.
        QCOMPARE(WageTax(WageTaxableAmount(a("1500"), {})).toString(), QStringLiteral("0"));
    }

    void balances()
    {
        // The first amount of a row is added, the second taken off, and an empty one counts as 0.
        // A row with both empty still gets a balance: 100.1, 100.1, then + 0.2 - 50 = 50.3, then -
        // 60.3 = -10.
        const QList<BalanceRow> rows{{a("100.1"), std::nullopt},
                                     {std::nullopt, std::nullopt},
                                     {a("0.2"), a("50")},
                                     {std::nullopt, a("60.3")}};
        QStringList texts;
        for (const Amount& b : RunningBalances(rows))
            texts << b.toString();
        QCOMPARE(texts, (QStringList{"100.1", "100.1", "50.3", "-10"}));
        QVERIFY(RunningBalances({}).isEmpty());
    }

    void ratios()
    {
        // The second argument is a percentage: 2.5 % of 200000 is 5000. FeeRatio answers in
        // percent too, 1250 of 5000 being 25.
        QCOMPARE(ContractAmount(200000, 2.5), 5000.0);
        QCOMPARE(FeeRatio(a("1250"), 5000).value(), 25.0);
        // A contract amount of 0 gives no value, which spares the caller a division by zero.
        QVERIFY(!FeeRatio(a("1250"), 0).has_value());
    }

    void hospitalDays()
    {
        // The first day is not counted: 28 and 29 February, 1 and 2 March make 4. 2020 is a leap
        // year; in 2021 the same dates would give 3.
        QCOMPARE(HospitalDays(QDate(2020, 2, 27), QDate(2020, 3, 2)).value(), qint64(4));
        QVERIFY(!HospitalDays(QDate(), QDate(2020, 3, 2)).has_value());
        QVERIFY(!HospitalDays(QDate(2020, 3, 2), QDate()).has_value());
        QCOMPARE(FileClassNumber(QStringLiteral("A1"), QStringLiteral("03"), QStringLiteral("12")),
                 QStringLiteral("A103-12"));
    }

    // 整 closes an amount without a fraction and is absent after 角 or 分. A skipped digit is written
    // as 零, as in 101, and an amount below one has no 圆 part. The 人民币 in front appears just for
    // zero.
    void capitals_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("words");
        QTest::newRow("whole") << "101"
                               << "壹佰零壹圆整";
        QTest::newRow("jiao") << "1010.5"
                              << "壹仟零壹拾圆伍角";
        QTest::newRow("fen only") << "0.05"
                                  << "伍分";
        QTest::newRow("zero") << "0"
                              << "人民币零圆整";
        // 1.049 is rounded to 1.05 before it is spelled; cutting it off would end in 肆分. The
        // missing 角 is written as 零.
        QTest::newRow("rounded to cents") << "1.049"
                                          << "壹圆零伍分";
    }
    void capitals()
    {
        QFETCH(QString, amount);
        QFETCH(QString, words);
        QCOMPARE(AmountInCapitals(Amount::fromText(amount)), words);
    }

    void masterRepost_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("tableWindow");
        QTest::addColumn<bool>("recordForm");
        QTest::newRow("合同信息") << "合同信息" << true << true;
        QTest::newRow("来访登记") << "来访登记" << true << true;
        QTest::newRow("案件办理") << "案件办理" << true << true;
        QTest::newRow("来信登记") << "来信登记" << true << true;
        // This title and the next give opposite answers for the two window kinds, so the result
        // cannot depend on the title alone.
        QTest::newRow("客户资料 only in the table window") << "客户资料" << true << false;
        QTest::newRow("礼品领用登记 only in the record form") << "礼品领用登记" << false << true;
        QTest::newRow("出库登记") << "出库登记" << false << false;
        QTest::newRow("no title") << "" << false << false;
    }
    void masterRepost()
    {
        QFETCH(QString, title);
        QFETCH(bool, tableWindow);
        QFETCH(bool, recordForm);
        QCOMPARE(RepostsMasterAfterDetail(DetailWindowKind::TableWindow, title), tableWindow);
        QCOMPARE(RepostsMasterAfterDetail(DetailWindowKind::RecordForm, title), recordForm);
    }

    void nextBirthdayMonth_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("month");
        // The day must not matter: there is no 31 February, yet the month after 31 January is 2.
        QTest::newRow("January") << QDate(2021, 1, 31) << 2;
        QTest::newRow("November") << QDate(2021, 11, 1) << 12;
        QTest::newRow("December looks at January") << QDate(2021, 12, 15) << 1;
    }
    void nextBirthdayMonth()
    {
        QFETCH(QDate, today);
        QFETCH(int, month);
        QCOMPARE(NextBirthdayMonth(today), month);
    }

    void birthdayCondition_data()
    {
        // The enums travel as int, and birthdayCondition() casts them back. QFETCH needs the very
        // type the column was added with.
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("condition");
        const QDate june(2021, 6, 9);
        const int jet = int(SqlDialect::Jet), server = int(SqlDialect::SqlServer), oracle = int(SqlDialect::Oracle);
        // For today and this month the condition asks the database clock, so the date handed in
        // does not show in the text. For next month the number is worked out here: June gives 7,
        // December 1.
        QTest::newRow("today, Jet") << int(BirthdayRange::Today) << jet << june
                                    << "month(生日)=month(now) and day(生日)=day(now)";
        QTest::newRow("today, SQL Server") << int(BirthdayRange::Today) << server << june
                                           << "month(生日)=month(getdate()) and day(生日)=day(getdate())";
        QTest::newRow("today, Oracle") << int(BirthdayRange::Today) << oracle << june
                                       << "extract(month from 生日)=extract(month from sysdate) and extract(day from "
                                          "生日)=extract(day from sysdate)";
        // The blank at the end belongs to the expected text, since the comparison is exact.
        QTest::newRow("this month, Oracle") << int(BirthdayRange::ThisMonth) << oracle << june
                                            << "extract(month from 生日)=extract(month from sysdate) ";
        QTest::newRow("next month") << int(BirthdayRange::NextMonth) << jet << june << "month(生日)=7";
        QTest::newRow("next month in December, SQL Server")
            << int(BirthdayRange::NextMonth) << server << QDate(2021, 12, 20) << "month(生日)=1";
        QTest::newRow("next month in December, Oracle")
            << int(BirthdayRange::NextMonth) << oracle << QDate(2021, 12, 1) << "extract(month from 生日)=1";
    }
    void birthdayCondition()
    {
        QFETCH(int, range);
        QFETCH(int, dialect);
        QFETCH(QDate, today);
        QFETCH(QString, condition);
        QCOMPARE(BirthdayListCondition(BirthdayRange(range), SqlDialect(dialect), QStringLiteral("生日"), today),
                 condition);
    }

    void weekBirthdays()
    {
        // The next week of the year's last week runs into January.
        const QString c = BirthdayListCondition(BirthdayRange::NextWeek, SqlDialect::Jet, QStringLiteral("生日"),
                                                QDate(2021, 12, 29));
        // Six times "or" joins seven conditions, one for each day of the week.
        QCOMPARE(c.count(QStringLiteral(" or ")), 6);
        // The day number is left open, and the blank before "=1" is part of the text as built.
        QVERIFY2(c.contains(QStringLiteral("(month(生日) =1 and day(生日)=")), qPrintable(c));
    }

    void students()
    {
        QCOMPARE(StudentKeyField(QStringLiteral("学生档案")), QStringLiteral("编号"));
        QCOMPARE(StudentKeyField(QStringLiteral("t_jcyerxx")), QStringLiteral("bh"));
        QCOMPARE(StudentKeyField(QStringLiteral("幼儿信息")), QStringLiteral("bh"));
        QVERIFY(!StudentListField(QStringLiteral("STATE")));
        QVERIFY(!StudentListField(QStringLiteral("当前状态")));
        QVERIFY(StudentListField(QStringLiteral("班级")));
        // The students' own class is not offered; blanks and repeats neither.
        QCOMPARE(ClassChoices({QStringLiteral("一班 "), QStringLiteral(""), QStringLiteral("二班"),
                               QStringLiteral("一班"), QStringLiteral("三班")},
                              QStringLiteral("二班")),
                 (QStringList{QStringLiteral("一班"), QStringLiteral("三班")}));
        // The one class on offer is the students' own, so nothing remains to choose.
        QCOMPARE(ClassChoices({QStringLiteral("一班")}, QStringLiteral("一班")), QStringList());
    }
};

QTEST_GUILESS_MAIN(AppComputationsTest)
#include "AppComputationsTest.moc"
