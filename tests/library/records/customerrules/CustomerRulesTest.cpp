// Customer-table rules: exact money totals (also for sums that binary fractions get wrong, and
// 0 for no rows), case statuses, loans filled from the equipment register, scrapping, and the
// purge of departed cadres by name and unit together.

#include "../../LibraryFixture.h"

#include "library/core/TextUtils.h"
#include "library/records/CustomerRules.h"
#include "platform/db/Connection.h"

#include <QTest>

using zel::db::Connection;
using zel::db::DbError;

using namespace zel;

namespace {

// Cuts the script at each semicolon and runs the pieces in order, so a quoted value in a script
// must not hold a semicolon itself. Blank pieces are skipped, which lets the "visits, no table"
// row pass "" and create nothing.
void runScript(Connection& db, const QString& script)
{
    for (const QString& statement : script.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!statement.trimmed().isEmpty())
            db.execute(statement);
}

// The rows of a query as "a|b" lines, in the query's order.
QStringList rows(Connection& db, const QString& sql)
{
    QStringList lines;
    zel::db::Statement st = db.prepare(sql);
    while (st.step()) {
        QStringList values;
        // A NULL becomes an empty text here, so 赵六 without a unit reads "赵六|"; NULL and an empty
        // string look the same in the result.
        for (int i = 0; i < st.columnCount(); ++i)
            values << st.value(i).toString();
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

} // namespace

// The rules under test take no connection, yet they must find the tables a test creates through
// lib->db(), so the fixture has to exist before a rule is called. A test creates just the tables
// it needs, and several check what a rule does when one is absent.
class TestCustomerRules : public QObject {
    Q_OBJECT

private:
    // Replaced for each test function and each data row, since QTest runs init and cleanup around
    // both. The create table statements rely on it: totals() creates 合同收费 anew for five rows in
    // turn.
    std::unique_ptr<LibraryFixture> lib;

private slots:
    void init() { lib = std::make_unique<LibraryFixture>(); }
    void cleanup() { lib.reset(); }

    // units counts ten-thousandths, so "12" is 120000 units and "-.05" is -500. shown has no
    // trailing zeros, no point on a whole number and a 0 before a leading point.
    void amountText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << "12" << qint64(120000) << "12";
        QTest::newRow("tenth") << "0.1" << qint64(1000) << "0.1";
        QTest::newRow("negative, no leading digit") << "-.05" << qint64(-500) << "-0.05";
        QTest::newRow("blanks and sign") << " +7.250 " << qint64(72500) << "7.25";
        QTest::newRow("fifth place rounds up") << "3.14159" << qint64(31416) << "3.1416";
        QTest::newRow("fifth place rounds down") << "2.71824" << qint64(27182) << "2.7182";
        // Minus half a unit becomes -1. Rounding half up or half to even would give 0, so this row
        // fixes the direction for negative amounts.
        QTest::newRow("half away from zero") << "-0.00005" << qint64(-1) << "-0.0001";
        QTest::newRow("blank is zero") << "  " << qint64(0) << "0";
        QTest::newRow("fourteen integer digits")
            << "99999999999999.9999" << qint64(999999999999999999LL) << "99999999999999.9999";
    }
    void amountText()
    {
        QFETCH(QString, text);
        QFETCH(qint64, units);
        QFETCH(QString, shown);
        const Amount a = Amount::fromText(text);
        QCOMPARE(a.units(), units);
        QCOMPARE(a.toString(), shown);
    }

    void amountRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "12a";
        QTest::newRow("two points") << "1.2.3";
        QTest::newRow("point alone") << ".";
        QTest::newRow("sign alone") << "-";
        // This would be 10^18 units, which still fits in a qint64. It is refused all the same, so
        // the bound on text is fourteen integer digits and not the storage range.
        QTest::newRow("fifteen integer digits") << "100000000000000";
    }
    void amountRefusals()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(ConversionError, Amount::fromText(text));
    }

    void amountOverflow()
    {
        // 999999999999990000 units. Nine of them come to 8999999999999910000, under the qint64
        // limit of 9223372036854775807; the tenth takes the sum past it, where a plain signed
        // addition would be undefined.
        const Amount big = Amount::fromText(QStringLiteral("99999999999999"));
        QVERIFY_THROWS_EXCEPTION(ConversionError, big + big + big + big + big + big + big + big + big + big);
        // Converting a double this far outside qint64 to an integer is undefined in C++, so the
        // range has to be tested on the double, before the conversion.
        QVERIFY_THROWS_EXCEPTION(ConversionError, Amount::fromDouble(1e300));
    }

    // Each total over its table; the values are stored as the column type makes them (a
    // currency or float column keeps binary fractions, a text column the digits).
    void totals_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // %1 is the column type, %2 and %3 are the two fees of H1, written as SQL so that text
        // values bring their own quotes. The 1000 of H2 would show up in the total if the contract
        // number were ignored.
        const QString fees = QStringLiteral("create table 合同收费 (合同号 varchar(10), 收费 %1);"
                                            "insert into 合同收费 values ('H1', %2);"
                                            "insert into 合同收费 values ('H1', %3);"
                                            "insert into 合同收费 values ('H2', 1000)");
        // Added as doubles the two fees give 0.30000000000000004; the total has to be exactly 0.3.
        QTest::newRow("fees, currency 0.1 + 0.2") << fees.arg("currency", "0.1", "0.2") << "ContractFeeTotal"
                                                  << "H1"
                                                  << "0.3";
        // In doubles 0.1 + 0.7 comes out just under 0.8, so cutting off digits instead of rounding
        // would lose a unit.
        QTest::newRow("fees, float 0.1 + 0.7") << fees.arg("float", "0.1", "0.7") << "ContractFeeTotal"
                                               << "H1"
                                               << "0.8";
        QTest::newRow("fees, text column") << fees.arg("varchar(20)", "'1234567.89'", "'0.11'") << "ContractFeeTotal"
                                           << "H1"
                                           << "1234568";
        // 70000 does not fit in 16 bits, and the NULL fee beside it counts as nothing instead of
        // making the total NULL.
        QTest::newRow("fees, above 16 bits") << fees.arg("integer", "70000", "NULL") << "ContractFeeTotal"
                                             << "H1"
                                             << "70000";
        QTest::newRow("fees, no rows") << fees.arg("currency", "1", "2") << "ContractFeeTotal"
                                       << "H9"
                                       << "0";

        // For C1 预交工资 adds up to 150.15 and 支付工资 to 30.03, which leaves 120.12. The NULL in the
        // second row must count as 0, or the 50.05 beside it could be lost.
        const QString service = QStringLiteral(
            "create table 服务纪录表 (合同编号 varchar(10), 预交工资 currency, 支付工资 currency);"
            "insert into 服务纪录表 values ('C1', 100.1, 30.03);"
            "insert into 服务纪录表 values ('C1', 50.05, NULL);"
            "insert into 服务纪录表 values ('C2', 9, 1)");
        QTest::newRow("balance") << service << "ServiceBalance"
                                 << "C1"
                                 << "120.12";
        QTest::newRow("balance, no rows") << service << "ServiceBalance"
                                          << "C9"
                                          << "0";
        // The contract's one 支付工资 is NULL, so an SQL sum of it is NULL too; subtracting that
        // unguarded would turn 0.3 into NULL.
        QTest::newRow("balance, nothing paid out")
            << "create table 服务纪录表 (合同编号 varchar(10), 预交工资 currency, 支付工资 currency);"
               "insert into 服务纪录表 values ('C1', 0.3, NULL)"
            << "ServiceBalance"
            << "C1"
            << "0.3";

        // One table serves two totals over D1: 金额 gives 19.99 + 0.01 = 20 and 出库数量 gives 2 + 3 =
        // 5. D2 has 5 in both columns and must stay out.
        const QString outbound = QStringLiteral(
            "create table 出库明细 (出库单号 varchar(10), 出库数量 integer, 金额 currency);"
            "insert into 出库明细 values ('D1', 2, 19.99);"
            "insert into 出库明细 values ('D1', 3, 0.01);"
            "insert into 出库明细 values ('D2', 5, 5)");
        QTest::newRow("outbound amount") << outbound << "OutboundTotal:金额"
                                         << "D1"
                                         << "20";
        QTest::newRow("outbound quantity") << outbound << "OutboundTotal:出库数量"
                                           << "D1"
                                           << "5";
        QTest::newRow("outbound, no rows") << outbound << "OutboundTotal:金额"
                                           << "D9"
                                           << "0";

        const QString visits = QStringLiteral("create table 重访信息 (案件编号 varchar(10), 来访人次 integer);"
                                              "insert into 重访信息 values ('LF0305001', 3);"
                                              "insert into 重访信息 values ('LF0305001', 2)");
        QTest::newRow("visits") << visits << "VisitTotal"
                                << "LF0305001"
                                << "5";
        QTest::newRow("visits, no rows") << visits << "VisitTotal"
                                         << "LF0305009"
                                         << "0";
        QTest::newRow("visits, no table") << ""
                                          << "VisitTotal"
                                          << "LF0305001"
                                          << "0";
        // '三' holds no digits; VisitTotal gives 0 for it and lets no ConversionError out to the
        // caller.
        QTest::newRow("visits, a value that is no number")
            << "create table 重访信息 (案件编号 varchar(10), 来访人次 varchar(5));"
               "insert into 重访信息 values ('A', '三')"
            << "VisitTotal"
            << "A"
            << "0";
    }
    void totals()
    {
        QFETCH(QString, schema);
        QFETCH(QString, routine);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        runScript(lib->db(), schema);

        // A routine name that matches no branch leaves total as constructed, so a data row for
        // another function needs a branch of its own below.
        Amount total;
        if (routine == "ContractFeeTotal")
            total = ContractFeeTotal(key);
        else if (routine == "ServiceBalance")
            total = ServiceBalance(key);
        else if (routine.startsWith("OutboundTotal:"))
            total = OutboundTotal(routine.section(':', 1), key);
        else if (routine == "VisitTotal")
            total = VisitTotal(key);
        QCOMPARE(total.toString(), expected);
        QCOMPARE(total, Amount::fromText(expected));
    }

    // These three pass the error on, so that a missing table is not taken for a total of 0.
    // VisitTotal differs: it answers 0, as the "visits, no table" row shows.
    void totalsRaiseOnAMissingTable()
    {
        QVERIFY_THROWS_EXCEPTION(DbError, ContractFeeTotal(QStringLiteral("H1")));
        QVERIFY_THROWS_EXCEPTION(DbError, ServiceBalance(QStringLiteral("C1")));
        QVERIFY_THROWS_EXCEPTION(DbError, OutboundTotal(QStringLiteral("金额"), QStringLiteral("D1")));
    }

    // The rows rank the states: 失败 decides over 办理中, 办理中 over 已办结, and a case without rows counts
    // as 办理中. revisited is 是 for the cases with two rows and 否 for one row or none.
    void caseStatus_data()
    {
        QTest::addColumn<QStringList>("states"); // 是否完结 of the case's rows
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("revisited");
        QTest::newRow("failed wins") << QStringList{"办理中", "失败"} << "失败"
                                     << "是";
        QTest::newRow("in progress") << QStringList{"已办结", "办理中"} << "办理中"
                                     << "是";
        QTest::newRow("finished") << QStringList{"已办结"} << "已办结"
                                  << "否";
        QTest::newRow("no rows") << QStringList{} << "办理中"
                                 << "否";
    }
    void caseStatus()
    {
        QFETCH(QStringList, states);
        QFETCH(QString, status);
        QFETCH(QString, revisited);
        lib->db().execute(QStringLiteral("create table 案件办理过程 (案件编号 varchar(12), 是否完结 varchar(6))"));
        // A failed row of another case. If the case number were ignored, each status would turn
        // into 失败 and the case with a single row would count as revisited.
        lib->db().execute(QStringLiteral("insert into 案件办理过程 values ('LF0305002', '失败')"));
        for (const QString& s : states)
            lib->db().execute(QStringLiteral("insert into 案件办理过程 values ('LF0305001', :s)"), {{"s", s}});
        QCOMPARE(CaseStatus(QStringLiteral("案件办理过程"), QStringLiteral("LF0305001")), status);
        QCOMPARE(CaseRevisited(QStringLiteral("案件办理过程"), QStringLiteral("LF0305001")), revisited);
    }

    void purgeDepartedCadresByPair()
    {
        // 赵六 has a NULL unit both here and in the cadre tables. NULL = NULL is not true in SQL, so
        // this pair matches nothing and his row stays.
        runScript(lib->db(),
                  QStringLiteral("create table 干部信息 (姓名 varchar(10), 单位名称 varchar(20));"
                                 "create table 干部信息_县处 (姓名 varchar(10), 单位名称 varchar(20));"
                                 "create table 干部离职 (姓名 varchar(10), 单位名称 varchar(20));"
                                 "insert into 干部离职 values ('张三', '乙单位');"
                                 "insert into 干部离职 values ('李四', '丙单位');"
                                 "insert into 干部离职 values ('赵六', NULL)"));
        // Both cadre tables get the same five rows, so one expected list serves for both. Only 张三
        // of 乙单位 matches a departed pair in name and unit; 李四 left 丙单位, not 甲单位, and stays.
        for (const QString table : {"干部信息", "干部信息_县处"})
            runScript(lib->db(),
                      QStringLiteral("insert into %1 values ('张三', '丙单位');"
                                     "insert into %1 values ('张三', '乙单位');"
                                     "insert into %1 values ('李四', '甲单位');"
                                     "insert into %1 values ('王五', '丙单位');"
                                     "insert into %1 values ('赵六', NULL)")
                          .arg(table));

        PurgeDepartedCadres(QStringLiteral("人员档案")); // another table: nothing happens
        QCOMPARE(lib->db().scalar(QStringLiteral("select count(*) from 干部信息")).toInt(), 5);

        PurgeDepartedCadres(QStringLiteral("干部离职"));
        // 张三 of 丙单位 stays: his name and his unit are both departed, but not as one pair.
        const QStringList kept{"李四|甲单位", "王五|丙单位", "张三|丙单位", "赵六|"}; // in pinyin order
        QCOMPARE(rows(lib->db(), QStringLiteral("select 姓名, 单位名称 from 干部信息 order by 姓名, 单位名称")), kept);
        QCOMPARE(rows(lib->db(), QStringLiteral("select 姓名, 单位名称 from 干部信息_县处 order by 姓名, 单位名称")),
                 kept);
    }

    void purgeSkipsAMissingTable()
    {
        // 干部信息 is not created here. The purge must pass over it and still reach 干部信息_县处, where the
        // count falls from 1 to 0.
        runScript(lib->db(),
                  QStringLiteral("create table 干部离职 (姓名 varchar(10), 单位名称 varchar(20));"
                                 "create table 干部信息_县处 (姓名 varchar(10), 单位名称 varchar(20));"
                                 "insert into 干部离职 values ('张三', '乙单位');"
                                 "insert into 干部信息_县处 values ('张三', '乙单位')"));
        PurgeDepartedCadres(QStringLiteral("干部离职"));
        QCOMPARE(lib->db().scalar(QStringLiteral("select count(*) from 干部信息_县处")).toInt(), 0);
    }

    void fillLoanFromEquipment()
    {
        // The register names its columns 设备名称 and 设备分类, the loans 名称 and 类别.
        runScript(lib->db(),
                  QStringLiteral(
                      "create table 设备管理 (编号 varchar(10), 设备名称 varchar(20), 设备分类 varchar(10), 型号 "
                      "varchar(10), "
                      "生产厂家 varchar(10));"
                      "create table 设备借出 (编号 varchar(10), 名称 varchar(20), 类别 varchar(10), 型号 varchar(10), "
                      "出厂编号 varchar(10), 借用人 varchar(10));"
                      "insert into 设备管理 values ('SB-1', '示波器', '仪器', 'DS1102', '普源');"
                      "insert into 设备管理 values ('SB-2', '投影仪', '办公', 'CB-X05', '爱普生');"
                      "insert into 设备借出 (编号, 借用人) values ('SB-1', '张三');"
                      "insert into 设备借出 (编号, 借用人) values ('SB-9', '李四');"
                      "insert into 设备借出 (编号, 名称, 借用人) values ('SB-2', '旧名称', '王五')"));
        // Loans are matched by 编号. SB-9 is not in the register and stays as it was; SB-2 already
        // has a 名称 and is left alone as a whole, its empty 类别 and 型号 included.
        FillLoanFromEquipment();
        // 出厂编号 stays empty for SB-1: the register has 生产厂家 but no column of that name, and 普源 must
        // not land there.
        QCOMPARE(rows(lib->db(),
                      QStringLiteral("select 编号, 名称, 类别, 型号, 出厂编号, 借用人 from 设备借出 order by 编号")),
                 (QStringList{"SB-1|示波器|仪器|DS1102||张三", "SB-2|旧名称||||王五", "SB-9|||||李四"}));
    }

    void scrapping()
    {
        // SB-1 and SB-3 are approved, SB-2 is not. Its 不同意 contains 同意, so approval has to be
        // tested on the whole value; a search for the word inside would scrap SB-2 as well.
        runScript(
            lib->db(),
            QStringLiteral(
                "create table 设备管理 (编号 varchar(10), 名称 varchar(20));"
                "create table 设备报废申请 (编号 varchar(10), 名称 varchar(20), 单价 currency, 审批日期 datetime, "
                "二级部门 varchar(10), 同意报废 varchar(4));"
                "create table 设备报废 (编号 varchar(10), 名称 varchar(20), 单价 currency, 报废时间 datetime, "
                "二级部门 varchar(10), 备注 varchar(20));"
                "insert into 设备管理 values ('SB-1', '示波器');"
                "insert into 设备管理 values ('SB-2', '投影仪');"
                "insert into 设备管理 values ('SB-3', '万用表');"
                "insert into 设备报废申请 values ('SB-1', '示波器', 3580.5, #2018-06-20#, '维修组', '同意');"
                "insert into 设备报废申请 values ('SB-2', '投影仪', 2899, #2018-06-21#, '', '不同意');"
                "insert into 设备报废申请 values ('SB-3', '万用表', 458, #2018-06-22#, '', '同意');"
                // archived before, and a row without a number that must not hide the others
                "insert into 设备报废 (编号, 名称) values ('SB-3', '万用表');"
                "insert into 设备报废 (编号, 名称) values (NULL, '无编号')"));

        QVERIFY(DeleteScrappedEquipment());
        QCOMPARE(rows(lib->db(), QStringLiteral("select 编号 from 设备管理")), QStringList{"SB-2"});

        QVERIFY(ArchiveScrapRequests());
        // With nothing left to copy the call still returns true, so the result does not tell
        // whether rows were added.
        QVERIFY(ArchiveScrapRequests()); // nothing twice
        QCOMPARE(rows(lib->db(),
                      QStringLiteral("select 编号, 名称, 单价, 报废时间, 二级部门 from 设备报废 "
                                     "where 编号='SB-1'")),
                 QStringList{"SB-1|示波器|3580.5|2018-06-20|维修组"});
        // SB-3 and the row without a number were there before, and SB-1 makes three. In SQL a
        // plain "not in" over a list that holds a NULL is not true for any value, and would have
        // copied nothing.
        QCOMPARE(lib->db().scalar(QStringLiteral("select count(*) from 设备报废")).toInt(), 3);
    }

    // On a database without the tables both steps answer false instead of raising DbError.
    void scrappingWithoutTables()
    {
        QVERIFY(!DeleteScrappedEquipment());
        QVERIFY(!ArchiveScrapRequests());
    }
};

QTEST_GUILESS_MAIN(TestCustomerRules)
#include "CustomerRulesTest.moc"
