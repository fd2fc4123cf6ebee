// The title-keyed rules over a record: each title's derived fields from the record and from its
// related tables (exact sums), rules whose columns or tables are missing doing nothing, the
// 装备出库 stamp and the numbers of new records.

#include "../../LibraryFixture.h"

#include "library/records/TitleRules.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QTest>

using zel::db::Query;

using namespace zel;

// Checks the rules that a window's title selects for a record. Each run gets a new library with
// one wide table, 记录, and small related tables. A test appends a record, fills in the given
// fields, runs the rules for the title and reads the derived fields from the same record without
// posting it. A "form:" prefix in the data sends a title to the record form's rules instead of the
// grid's, so the differences between the two can be seen side by side. The date stamp and the
// numbering of new records are called directly, with the day passed in.
class TitleRulesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryFixture> lib;

    // The query points into lib's database and must be gone before cleanup resets lib. The tests
    // keep it in a local variable, which ends with the test function and so before cleanup.
    std::unique_ptr<Query> openRecord(const QString& table = QStringLiteral("记录"))
    {
        auto q = std::make_unique<Query>(&lib->db());
        q->setSql(QStringLiteral("select * from ") + table);
        q->open();
        return q;
    }

private Q_SLOTS:
    void init()
    {
        lib = std::make_unique<LibraryFixture>();
        // The amounts under one key test the sums: 0.1 + 0.2 is not exactly 0.3 in binary floating
        // point, and H1 has to come to 1250. H2, B2 and LF2 hold rows that would spoil a total if
        // the key were ignored.
        for (const char* sql :
             {"create table 记录 (id counter primary key, 使用情况 varchar(20), 出库时间 datetime, 分类号 varchar(10), "
              "目录号 varchar(10), 案卷号 varchar(10), 类别号 varchar(30), 投资概算 double, 监理费率 double, "
              "合同号 varchar(10), 合同金额 double, 完成收费比率 double, 入院时间 datetime, 出院时间 datetime, "
              "住院天数 integer, 合计 varchar(20), 大写 varchar(50), 出库单号 varchar(10), 数量 varchar(20), "
              "应发合计 double, 基本养老险 double, 补储保险 double, 失业保险 double, 住房公积 double, 基本医疗 double, "
              "大额医疗 double, 独子费 double, 代扣税 varchar(20), 合同编号 varchar(10), 缴纳费用 varchar(20), "
              "全宗号 varchar(10), 馆室代码 varchar(10), 柜号 varchar(10), 盒号 varchar(10), [件(卷)号] varchar(10), "
              "归档号 varchar(60), 案件编号 varchar(20), 来访人数 integer, 总来访人次 integer)",
              "create table 合同收费 (合同号 varchar(10), 收费 double)", "insert into 合同收费 values ('H1', 0.1)",
              "insert into 合同收费 values ('H1', 0.2)", "insert into 合同收费 values ('H1', 1249.7)",
              "insert into 合同收费 values ('H2', 99)",
              "create table 出库明细 (出库单号 varchar(10), 出库数量 integer, 金额 double)",
              "insert into 出库明细 values ('B1', 1, 0.1)", "insert into 出库明细 values ('B1', 2, 0.2)",
              "insert into 出库明细 values ('B2', 7, 7)",
              "create table 重访信息 (案件编号 varchar(20), 来访人次 integer)",
              "insert into 重访信息 values ('LF1', 1)", "insert into 重访信息 values ('LF1', 2)",
              "insert into 重访信息 values ('LF2', 9)"})
            lib->db().execute(QString::fromUtf8(sql));
    }
    void cleanup() { lib.reset(); }

    void computations_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("given");    // field=value;...
        QTest::addColumn<QString>("expected"); // field=text;... ("" for null)
        QTest::newRow("装备出库 in stock clears the time") << "装备出库"
                                                           << "使用情况=库存，未使用;出库时间=2020-01-02"
                                                           << "出库时间=";
        QTest::newRow("装备出库 in use keeps it") << "装备出库"
                                                  << "使用情况=在用;出库时间=2020-01-02"
                                                  << "使用情况=在用;出库时间=2020-01-02";
        // The parts are joined as 分类号, 目录号, a hyphen and 案卷号: A1, 03 and 12 give A103-12. The
        // leading zero stays because the parts are text.
        QTest::newRow("案卷内容") << "案卷内容"
                                  << "分类号=A1;目录号=03;案卷号=12"
                                  << "类别号=A103-12";
        // The amount is 200000 * 2.5 / 100 = 5000. The fees of H1 add up to 1250, which is 25 per
        // cent of it, and this replaces the 7 that was there.
        QTest::newRow("合同信息 exact fees") << "合同信息"
                                             << "投资概算=200000;监理费率=2.5;合同号=H1;完成收费比率=7"
                                             << "合同金额=5000;完成收费比率=25";
        // An amount of 0 cannot be divided by, so the ratio already in the record stays at 7.
        QTest::newRow("合同信息 amount 0 keeps the ratio") << "合同信息"
                                                           << "投资概算=0;监理费率=2.5;合同号=H1;完成收费比率=7"
                                                           << "合同金额=0;完成收费比率=7";
        // 2020 is a leap year, so 27 February to 2 March is 4 days: the day of admission is not
        // counted.
        QTest::newRow("住院档案 both dates") << "住院档案"
                                             << "入院时间=2020-02-27;出院时间=2020-03-02"
                                             << "住院天数=4";
        // Without a discharge date the number of days is unknown, so the old 9 is cleared, not
        // kept.
        QTest::newRow("住院档案 admitted only") << "住院档案"
                                                << "入院时间=2020-02-27;住院天数=9"
                                                << "住院天数=";
        QTest::newRow("礼品领用登记 exact totals") << "礼品领用登记"
                                                   << "出库单号=B1"
                                                   << "数量=3;合计=0.3";
        QTest::newRow("voucher in capitals") << "业务办理凭证"
                                             << "合计=101"
                                             << "大写=壹佰零壹圆整";
        // 2100 less 1600 leaves the 500 of the row's name, and 25 is 5 per cent of that.
        QTest::newRow("wage J 500") << "CR221工资表"
                                    << "应发合计=2100"
                                    << "代扣税=25";
        // The deductions come off first: 7000 - 0.5 - 398.5 - 1600 = 5001. That is just past 5000,
        // where the rate is 20 per cent less 375: 1000.2 - 375 = 625.2. The bracket below, 15 per
        // cent less 125, would give 625.15.
        QTest::newRow("wage J 5001 less deductions") << "CR221工资表"
                                                     << "应发合计=7000;基本养老险=0.5;独子费=398.5"
                                                     << "代扣税=625.2";
        // 1000 does not reach the 1600, so the tax is 0 and not negative, and the old 9 is
        // overwritten.
        QTest::newRow("wage below the allowance") << "CR221工资表"
                                                  << "应发合计=1000;代扣税=9"
                                                  << "代扣税=0";
        QTest::newRow("missing table leaves the field") << "客户资料"
                                                        << "合同编号=H1;缴纳费用=5"
                                                        << "缴纳费用=5";
        QTest::newRow("other title") << "人员档案"
                                     << "分类号=A1;目录号=03;案卷号=12"
                                     << "类别号=";
        // A record form runs the rules of its own applications ("form:" before the title).
        QTest::newRow("form 合同信息 decimal amount") << "form:合同信息"
                                                      << "投资概算=1234.5;监理费率=2.5;合同号=H3"
                                                      << "合同金额=30.8625;完成收费比率=0";
        QTest::newRow("form 合同信息 exact ratio") << "form:合同信息"
                                                   << "投资概算=50000;监理费率=2.5;合同号=H1"
                                                   << "合同金额=1250;完成收费比率=100";
        QTest::newRow("form 案卷录入") << "form:案卷录入"
                                       << "全宗号=Q1;馆室代码=02;柜号=3;盒号=15;件(卷)号=7"
                                       << "归档号=Q1-02-3-15-7";
        // Empty parts keep their hyphens, so the position of each part in 归档号 can still be told.
        QTest::newRow("form 案卷录入 a part empty") << "form:案卷录入"
                                                    << "全宗号=Q1;柜号=3"
                                                    << "归档号=Q1--3--";
        // After a revisit both windows count the visits alike.
        QTest::newRow("来访登记 visits") << "来访登记"
                                         << "来访人数=2;案件编号=LF1"
                                         << "总来访人次=5";
        QTest::newRow("form 来访登记 visits") << "form:来访登记"
                                              << "来访人数=2;案件编号=LF1"
                                              << "总来访人次=5";
        QTest::newRow("form 案件办理 visits") << "form:案件办理"
                                              << "来访人数=1;案件编号=LF2"
                                              << "总来访人次=10";
        // The same input as in the first row, but the form's rules have nothing for this title, so
        // the date stays.
        QTest::newRow("form leaves 装备出库 to the grid") << "form:装备出库"
                                                          << "使用情况=库存，未使用;出库时间=2020-01-02"
                                                          << "出库时间=2020-01-02";
    }
    void computations()
    {
        QFETCH(QString, title);
        QFETCH(QString, given);
        QFETCH(QString, expected);
        auto q = openRecord();
        q->append();
        for (const QString& pair : given.split(QLatin1Char(';'))) {
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            const QString value = pair.section(QLatin1Char('='), 1);
            // Dates are set as date values, not as text. The ending 院时间 covers both 入院时间 and 出院时间;
            // a new date field in the data needs a condition here.
            if (name == QStringLiteral("出库时间") || name.endsWith(QStringLiteral("院时间")))
                q->fieldByName(name)->setAsDateTime(QDateTime(QDate::fromString(value, Qt::ISODate), QTime(0, 0)));
            else
                q->fieldByName(name)->setAsString(value);
        }
        // mid(5) drops the five characters of "form:", leaving the bare title that the rules
        // compare.
        if (title.startsWith(QStringLiteral("form:")))
            RunFormTitleComputations(title.mid(5), *q);
        else
            RunTitleComputations(title, *q);
        for (const QString& pair : expected.split(QLatin1Char(';'))) {
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            const QString value = pair.section(QLatin1Char('='), 1);
            zel::db::Field* f = q->fieldByName(name);
            // A date is compared by its day in ISO form. A null date takes the other branch and
            // gives an empty text, which is how the data table writes a cleared field.
            const QString actual = f->type() == zel::db::FieldType::DateTime && !f->isNull()
                ? f->asDateTime().date().toString(Qt::ISODate)
                : f->asString();
            QCOMPARE(actual, value);
        }
    }

    void editStamp()
    {
        auto q = openRecord();
        q->append();
        const QDateTime now(QDate(2021, 3, 4), QTime(5, 6, 7));
        // Another title must leave the field alone, even though the record has a 出库时间. The stamp
        // is the moment passed in, down to the second.
        StampTitleEdit(QStringLiteral("设备管理"), *q, now);
        QVERIFY(q->fieldByName(QStringLiteral("出库时间"))->isNull());
        StampTitleEdit(QStringLiteral("装备出库"), *q, now);
        QCOMPARE(q->fieldByName(QStringLiteral("出库时间"))->asDateTime(), now);
    }

    void numbering()
    {
        lib->db().execute(QStringLiteral("create table 来信登记 (id counter primary key, 案件编号 varchar(20), "
                                         "登记日期 datetime, 应归还时间 datetime)"));
        const QDate today = QDate::currentDate();
        const QString mmdd = today.toString(QStringLiteral("MMdd"));
        // The stored number is made of LX, month and day, and a three-digit count. With 004
        // already used on that day, the next one is 005.
        lib->db().execute(QStringLiteral("insert into 来信登记 (案件编号, 登记日期) values (:n, :d)"),
                          {{QStringLiteral("n"), QStringLiteral("LX") + mmdd + QStringLiteral("004")},
                           {QStringLiteral("d"), today}});
        auto q = openRecord(QStringLiteral("来信登记"));
        q->append();
        // Only fields of the auto-number list are numbered.
        RunTitleNumbering(QStringLiteral("来信登记"), *q, {}, 7, today);
        QVERIFY(q->fieldByName(QStringLiteral("案件编号"))->isNull());
        RunTitleNumbering(QStringLiteral("来信登记"), *q, {QStringLiteral("案件编号")}, 7, today);
        QCOMPARE(q->fieldByName(QStringLiteral("案件编号"))->asString(),
                 QStringLiteral("LX") + mmdd + QStringLiteral("005"));
        // The rule goes by the title given, so the same record can serve here. The loan period is
        // 10 days: 25 December 2021 leads to 4 January 2022, across the end of the year.
        RunTitleNumbering(QStringLiteral("借阅登记"), *q, {QStringLiteral("应归还时间")}, 10, QDate(2021, 12, 25));
        QCOMPARE(q->fieldByName(QStringLiteral("应归还时间"))->asDateTime().date(), QDate(2022, 1, 4));
    }
};

QTEST_GUILESS_MAIN(TitleRulesTest)
#include "TitleRulesTest.moc"
