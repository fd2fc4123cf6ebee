// The navigator order written by id (entries of the same title in other folders keep theirs),
// and the operation log's module tree, its filter of one application and its clearing.

#include "OfficeFixture.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "office/ModuleOrder.h"
#include "office/OperationLog.h"
#include "platform/db/Query.h"

#include <QTest>

using namespace zel;

// Checks the functions behind the order and log windows without opening either, so what they read
// and write is compared directly with the tables.
class OrderAndLogTest : public QObject {
    Q_OBJECT

private slots:
    void orderById();
    void logModules_data();
    void logModules();
    void logFilterAndClear();
};

void OrderAndLogTest::orderById()
{
    OfficeFixture f;
    // Folder 1 holds 设备台帐 (3) and 人员档案 (4); folder 2 holds another 设备台帐 (5) and 工资表 (6).
    QCOMPARE(SiblingModules(3), (QList<ModuleEntry>{{3, QStringLiteral("设备台帐")}, {4, QStringLiteral("人员档案")}}));
    // The position in the list becomes dispID, counted from 0: entry 4 gets 0 and entry 3 gets 1.
    SaveModuleOrder({4, 3});
    // Reads the four values in ID order, so the list below stands for entries 3, 4, 5, 6. The last
    // two keep 1 and 2, although entry 5 has the same title as entry 3.
    auto dispIds = [&] {
        QList<int> out;
        zel::db::Statement st = f.db().prepare(
            QStringLiteral("select dispID from usys_system where ID in (3,4,5,6) order by ID"));
        while (st.step())
            out << st.value(0).toInt();
        return out;
    };
    QCOMPARE(dispIds(), (QList<int>{1, 0, 1, 2}));
    // The result includes the entry asked about and is sorted by dispID, so 4 now comes first.
    QCOMPARE(SiblingModules(4), (QList<ModuleEntry>{{4, QStringLiteral("人员档案")}, {3, QStringLiteral("设备台帐")}}));
    // Only entry in its folder, or no such entry.
    f.run({"insert into usys_system (parent,child,AppTitle,Flag,dispID) values ('9','7','独自','1',1)"});
    // The seventh row gets ID 7 and counts as its own sibling.
    QCOMPARE(SiblingModules(7).size(), 1);
    QVERIFY(SiblingModules(999).isEmpty());
}

// Title and flag decide together: 设备统计 is hidden with flag 1 but shown with flag 0.
void OrderAndLogTest::logModules_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("shown");
    QTest::newRow("table window") << "设备台帐"
                                  << "1" << true;
    QTest::newRow("statistics table window") << "设备统计"
                                             << "1" << false;
    // The blank at the end of the title must not keep it from being hidden.
    QTest::newRow("list table window") << "人员列表 "
                                       << "1" << false;
    QTest::newRow("record form statistics") << "设备统计"
                                            << "0" << true;
    // This title is hidden even with flag 0, unlike the statistics row before it.
    QTest::newRow("信息统计") << "信息统计"
                              << "0" << false;
    QTest::newRow("web address") << "单位网站"
                                 << "2" << false;
    QTest::newRow("folder") << "目录一"
                            << "" << true;
}

void OrderAndLogTest::logModules()
{
    QFETCH(QString, title);
    QFETCH(QString, flag);
    QFETCH(bool, shown);
    QCOMPARE(LogModuleShown(title, flag), shown);
}

void OrderAndLogTest::logFilterAndClear()
{
    OfficeFixture f;
    // Makes zhang the owner of 工资表 alone. The doubled quote below is SQL's way to store the title
    // 张'三表.
    f.run({"update usys_system set Owner='zhang' where ID=6",
           "insert into usys_log (应用名称,类型,用户) values ('工资表','进入','zhang')",
           "insert into usys_log (应用名称,类型,用户) values ('张''三表','进入','li')",
           "insert into usys_log (应用名称,类型,用户) values ('工资表','退出','li')"});
    // Set before the calls, since both the module list and the query depend on the session: at
    // level 2 zhang gets one module and one of the three log rows.
    session().UserLevel = 2;
    session().CurrentUserName = QStringLiteral("zhang");
    QCOMPARE(LoadLogModules(), QStringList{QStringLiteral("工资表")});
    const LogQuery own = OperationLogQuery();
    zel::db::Query q(DModule->ADOConnection);
    q.setSql(own.sql);
    for (const auto& [name, value] : own.params)
        q.setParam(name, value);
    q.open();
    QCOMPARE(q.recordCount(), 1);

    session().UserLevel = 0;
    // Level 0 sees all six entries, folders included.
    QCOMPARE(LoadLogModules().size(), 6);
    const LogQuery all = OperationLogQuery();
    q.close();
    q.setSql(all.sql);
    // The values bound for zhang's query must not carry over to the new statement.
    q.clearParams();
    q.open();
    QCOMPARE(q.recordCount(), 3);
    // A title with a quote filters as a quoted text.
    q.setFilter(LogModuleFilter(QStringLiteral("张'三表")));
    q.setFiltered(true);
    QCOMPARE(q.recordCount(), 1);

    // Returns the number of rows removed, here those of zhang and li. An empty title, as in the
    // last call, clears what is left.
    QCOMPARE(ClearOperationLog(QStringLiteral("工资表")), 2);
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_log")), 1);
    QCOMPARE(ClearOperationLog(QString()), 1);
}

// No widget is created here, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(OrderAndLogTest)
#include "OrderAndLogTest.moc"
