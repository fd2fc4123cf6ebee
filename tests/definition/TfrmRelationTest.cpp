// The master/detail relation dialog: the numbers of new detail rows, the rows' rules and the
// field lists of the master and detail tables.

#include "../library/LibraryFixture.h"

#include "definition/TfrmRelation.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/DbControls.h"
#include "support/RecordedMessages.h"

#include <QStatusBar>
#include <QTest>

using namespace zel;
using zel::db::DataSet;

namespace {

class RelationFixture : public LibraryFixture {
public:
    RelationFixture()
    {
        CreateSystemTables();
        ShowMessageHook = testsupport::recordMessage;
        testsupport::messages.clear();
        AskYesNoHook = [this](const QString& text, const QString&, MessageIcon) {
            asked << text;
            return answer;
        };
        db().execute(QStringLiteral("create table 设备 (编号 varchar(10), 名称 varchar(20))"));
        db().execute(QStringLiteral("create table 维修 (ID int IDENTITY(1,1) PRIMARY KEY, 设备编号 varchar(10), "
                                    "内容 varchar(40))"));
        db().execute(QStringLiteral("insert into usys_system (ID, AppTitle, FirstTable, Flag) "
                                    "values (7, '设备登记', '设备', '0')"));
    }
    ~RelationFixture() { AskYesNoHook = nullptr; }
    QStringList asked;
    bool answer = true;
};

QStringList items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace

class TfrmRelationTest : public QObject {
    Q_OBJECT

private slots:
    // A new row takes the smallest number no row holds: after a delete the gap is filled, and
    // no two rows share a number.
    void nextDetailId_data()
    {
        QTest::addColumn<QList<int>>("used");
        QTest::addColumn<int>("next");
        QTest::newRow("none") << QList<int>{} << 1;
        QTest::newRow("three") << QList<int>{1, 2, 3} << 4;
        QTest::newRow("2 deleted of three") << QList<int>{1, 3} << 2;
        QTest::newRow("ten") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 0;
    }
    void nextDetailId()
    {
        QFETCH(QList<int>, used);
        QFETCH(int, next);
        QCOMPARE(NextDetailId(used), next);
    }

    void rowsOfTheApplication()
    {
        RelationFixture lib;
        TfrmRelation dialog(7, QStringLiteral("设备登记"));
        QCOMPARE(items(dialog.MField1), (QStringList{QStringLiteral("编号"), QStringLiteral("名称")}));
        QVERIFY(items(dialog.SecondTable).contains(QStringLiteral("维修")));
        QVERIFY(!items(dialog.SecondTable).contains(QStringLiteral("usys_mastdetail"), Qt::CaseInsensitive));
        DataSet& rows = *dialog.Table1;

        // Both names are required.
        rows.append();
        QCOMPARE(rows.fieldByName(QStringLiteral("ID"))->asInteger(), 7);
        QCOMPARE(rows.fieldByName(QStringLiteral("DetailId"))->asInteger(), 1);
        rows.post();
        QCOMPARE(rows.state(), DataSet::State::Insert);
        QCOMPARE(testsupport::messages.last().text, QStringLiteral("输入子表名称！"));
        rows.fieldByName(QStringLiteral("SecondTable"))->setAsString(QStringLiteral("维修"));
        rows.post();
        QCOMPARE(testsupport::messages.last().text, QStringLiteral("输入子表标题！"));

        // Choosing the detail table names the tab after it and lists its fields.
        rows.fieldByName(QStringLiteral("DetailTitle"))->setAsString(QStringLiteral("typed"));
        Q_EMIT dialog.SecondTable->textActivated(QStringLiteral("维修"));
        QCOMPARE(rows.fieldByName(QStringLiteral("DetailTitle"))->asString(), QStringLiteral("维修"));
        QVERIFY(items(dialog.DField1).contains(QStringLiteral("设备编号")));
        rows.fieldByName(QStringLiteral("MField1"))->setAsString(QStringLiteral("编号"));
        rows.fieldByName(QStringLiteral("DField1"))->setAsString(QStringLiteral("设备编号"));
        rows.post();
        QCOMPARE(rows.state(), DataSet::State::Browse);
        QCOMPARE(dialog.StatusBar1->currentMessage(), QStringLiteral("[设备登记]子表个数：1"));

        // Ten rows at most.
        for (int n = 2; n <= 10; ++n) {
            rows.append();
            rows.fieldByName(QStringLiteral("SecondTable"))->setAsString(QStringLiteral("维修"));
            rows.fieldByName(QStringLiteral("DetailTitle"))->setAsString(QStringLiteral("维修%1").arg(n));
            rows.post();
        }
        QCOMPARE(rows.recordCount(), 10);
        rows.append();
        QCOMPARE(rows.state(), DataSet::State::Browse);
        QCOMPARE(testsupport::messages.last().text, QStringLiteral("子表个数定义只能是10个"));

        // A delete is asked about; the freed number is taken again.
        QVERIFY(rows.locate(QStringLiteral("DetailId"), {2}));
        lib.answer = false;
        rows.remove();
        QCOMPARE(rows.recordCount(), 10);
        lib.answer = true;
        rows.remove();
        QCOMPARE(lib.asked, (QStringList{QStringLiteral("确定要删除这条数据吗?"), QStringLiteral("确定要删除这条数据吗?")}));
        rows.append();
        QCOMPARE(rows.fieldByName(QStringLiteral("DetailId"))->asInteger(), 2);
        rows.cancel();
        QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from usys_mastdetail where ID=7")).toInt(), 9);
    }

    // An application without a table of its own lists the fields of the table named like it.
    void masterNamedLikeTheApplication()
    {
        RelationFixture lib;
        lib.db().execute(QStringLiteral("insert into usys_system (ID, AppTitle, FirstTable, Flag) "
                                        "values (8, '维修', '', '0')"));
        TfrmRelation dialog(8, QStringLiteral("维修"));
        QCOMPARE(dialog.MasterTable, QStringLiteral("维修"));
        QVERIFY(items(dialog.MField1).contains(QStringLiteral("内容")));
    }
};

QTEST_MAIN(TfrmRelationTest)
#include "TfrmRelationTest.moc"
