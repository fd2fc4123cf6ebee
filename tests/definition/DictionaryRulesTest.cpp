// The dictionary editor's rules: which registry rows the tree shows, the checks of defaults and
// ranges, and the dictionary rows written from an application's table.

#include "DictionaryFixture.h"

#include "definition/DictionaryRules.h"

#include <QTest>

// The tree, default and range rules are plain functions tested without a library. The tests that
// write dictionary rows each build their own DictionaryFixture, so no row passes from one test to
// the next.
class DictionaryRulesTest : public QObject {
    Q_OBJECT

private slots:
    void tree_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("shown");
        QTest::newRow("application") << "人员档案"
                                     << "0" << true;
        // Hidden by its title: the flag is "0", which shows other entries.
        QTest::newRow("information statistics") << "信息统计"
                                                << "0" << false;
        QTest::newRow("statistics entry") << "库存统计"
                                          << "1" << false;
        QTest::newRow("record form ending in 统计") << "库存统计"
                                                    << "0" << true;
        // Flag "1" hides an entry whose title ends in 统计. Here 统计 is followed by another
        // character, so the entry stays.
        QTest::newRow("table window") << "统计表"
                                      << "1" << true;
    }
    void tree()
    {
        QFETCH(QString, title);
        QFETCH(QString, flag);
        QFETCH(bool, shown);
        QCOMPARE(ShownInDictTree(title, flag), shown);
    }

    void defaults_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "日期"
                               << "" << true;
        // The keywords DATE and DATETIME are accepted in any mix of case, as this row and the next
        // show.
        QTest::newRow("DATE") << "日期"
                              << "date" << true;
        QTest::newRow("DATETIME") << "日期时间"
                                  << "DateTime" << true;
        QTest::newRow("a date") << "日期"
                                << "2024-05-01" << true;
        // YEAR is no default for a date, and alone none for a number either; as part of an
        // expression, YEAR+1, it is accepted for 整数.
        QTest::newRow("YEAR for a date") << "日期"
                                         << "YEAR" << false;
        // Well formed but not in the calendar: February 2024 has 29 days, so checking the pattern
        // alone would let it through.
        QTest::newRow("no date") << "日期"
                                 << "2024-02-30" << false;
        QTest::newRow("a time") << "时间"
                                << "12:30" << true;
        QTest::newRow("no time") << "时间"
                                 << "noon" << false;
        QTest::newRow("money") << "货币"
                               << "12.50" << true;
        QTest::newRow("no money") << "货币"
                                  << "abc" << false;
        QTest::newRow("expression") << "整数"
                                    << "YEAR+1" << true;
        QTest::newRow("YEAR for a number") << "整数"
                                           << "YEAR" << false;
        // The same text 1.5 is refused for 整数 and accepted for 浮点, so the check depends on the
        // type and not just on the text being a number.
        QTest::newRow("fraction for an integer") << "整数"
                                                 << "1.5" << false;
        QTest::newRow("fraction for a float") << "浮点"
                                              << "1.5" << true;
        QTest::newRow("auto number") << "自动"
                                     << "7" << true;
        QTest::newRow("text") << "字符"
                              << "anything" << true;
    }
    void defaults()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // The function returns the error text, and an empty one means valid. The wording is not
        // compared.
        QCOMPARE(DictDefaultValueError(type, text).isEmpty(), valid);
    }

    void ranges()
    {
        QVERIFY(DictRangeInOrder(QStringLiteral("9"), QStringLiteral("10"))); // compared as numbers
        QVERIFY(!DictRangeInOrder(QStringLiteral("10"), QStringLiteral("9")));
        // An empty lower bound sets no limit, so there is no order to break.
        QVERIFY(DictRangeInOrder(QString(), QStringLiteral("9")));
    }

    void createAndRegenerate()
    {
        DictionaryFixture lib;
        // The title leads to the table through the registry: 人员档案 names 人员, whose five columns
        // give five rows.
        const DictWriteCount made = WriteModuleDict(lib.db(), QStringLiteral("人员档案"), DictWrite::Create);
        QCOMPARE(made.added, 5);
        QCOMPARE(lib.rows(QStringLiteral("人员档案")),
                 (QStringList{"编号/编号/字符/10", "姓名/姓名/字符/20", "年龄/年龄/整数/", "工资/工资/货币/",
                              "出生日期/出生日期/日期时间/"}));
        // Creating again adds nothing twice.
        QCOMPARE(WriteModuleDict(lib.db(), QStringLiteral("人员档案"), DictWrite::Create).added, 0);

        // The table changes: a caption given is kept, a dropped column's row goes, a new one comes.
        lib.db().execute(QStringLiteral("update usys_dict set CField='员工编号', FieldSize=99 where EField='编号'"));
        // The table is changed behind the dictionary's back: one column goes and one comes, so the
        // dictionary rows no longer match until they are regenerated.
        lib.db().execute(QStringLiteral("alter table 人员 drop column 年龄"));
        lib.db().execute(QStringLiteral("alter table 人员 add 爱好 varchar(30)"));
        // The counts cover 年龄 removed and 爱好 added. 编号 is in neither, although its row is
        // corrected: the size goes from 99 back to the table's 10, while the caption 员工编号 stays.
        const DictWriteCount again = WriteModuleDict(lib.db(), QStringLiteral("人员档案"), DictWrite::Regenerate);
        QCOMPARE(again.removed, 1);
        QCOMPARE(again.added, 1);
        // rows() sorts by id, so the kept rows in their old places and 爱好 at the end show that the
        // existing rows were not deleted and written again.
        QCOMPARE(lib.rows(QStringLiteral("人员档案")),
                 (QStringList{"编号/员工编号/字符/10", "姓名/姓名/字符/20", "工资/工资/货币/",
                              "出生日期/出生日期/日期时间/", "爱好/爱好/字符/30"}));
        const QVariant kind = lib.db().scalar(QStringLiteral("select IsDefine from usys_dict where EField='爱好'"));
        QCOMPARE(kind.toInt(), 1);
    }

    // The list is split at commas and its items trimmed, as the space before FULLNAME shows.
    // Searching the whole text for a column name would wrongly find NAME.
    void fieldListByWholeItems()
    {
        DictionaryFixture lib;
        lib.db().execute(QStringLiteral("alter table 人员 add FULLNAME varchar(20)"));
        lib.db().execute(QStringLiteral("alter table 人员 add NAME varchar(20)"));
        lib.db().execute(
            QStringLiteral("update usys_system set FirstFieldList='编号, FULLNAME' where AppTitle='人员档案'"));
        WriteModuleDict(lib.db(), QStringLiteral("人员档案"), DictWrite::Create);
        // NAME only occurs inside FULLNAME: it is not a field of the application.
        QCOMPARE(lib.rows(QStringLiteral("人员档案")), (QStringList{"编号/编号/字符/10", "FULLNAME/FULLNAME/字符/20"}));

        // "*" names every column.
        lib.db().execute(QStringLiteral("update usys_system set FirstFieldList=' * ' where AppTitle='人员档案'"));
        WriteModuleDict(lib.db(), QStringLiteral("人员档案"), DictWrite::Regenerate);
        // Five columns from the fixture and the two added here. Create had written two of them, so
        // Regenerate has to supply the other five.
        QCOMPARE(lib.rows(QStringLiteral("人员档案")).size(), 7);
    }

    // A folder has a registry row but no table, so there is nothing to write and the count is 0,
    // not an error. 库存统计 is registered twice, both times with the table 库存, so either row gives
    // the same answer.
    void titleWithoutTable()
    {
        DictionaryFixture lib;
        QCOMPARE(WriteModuleDict(lib.db(), QStringLiteral("人事管理"), DictWrite::Regenerate).added, 0);
        QCOMPARE(DictTableOfTitle(lib.db(), QStringLiteral("库存统计")), QStringLiteral("库存"));
        QVERIFY(DictTableOfTitle(lib.db(), QStringLiteral("人事管理")).isEmpty());
    }
};

// These rules show no window, so the tests run with a core application.
QTEST_GUILESS_MAIN(DictionaryRulesTest)
#include "DictionaryRulesTest.moc"
