// The find bars of an open table window: the fuzzy query, the field filter, the pinyin filter and
// the query panel keep the department condition of a user other than an administrator.

#include "TableFixture.h"

#include "library/OrgTree.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "tablewindow/FindBars.h"
#include "tablewindow/TableWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace {

const QString App = QStringLiteral("人员档案");

class People : public TableFixture {
public:
    People()
    {
        exec(QStringLiteral("create table 人员 (ID int IDENTITY(1,1) PRIMARY KEY, 单位 varchar(16), 部门 varchar(16), "
                            "二级部门 varchar(16), 姓名 varchar(20), 工资 Currency)"));
        const QList<QVariantList> rows = {{"机构名称", "设备科", "维修组", "张甲", 100},
                                          {"机构名称", "设备科", "检测组", "张乙", 200},
                                          {"机构名称", "办公室", "", "张丙", 300},
                                          {"机构名称", "设备科", "维修组", "李丁", 400}};
        for (const QVariantList& r : rows)
            insert(QStringLiteral("人员"),
                   {{"单位", r[0]}, {"部门", r[1]}, {"二级部门", r[2]}, {"姓名", r[3]}, {"工资", r[4]}});
        departmentUser();
        CurAppTitle = App;
        CurAppTable = QStringLiteral("人员");
        CurAppDeptField = QStringLiteral("部门");
    }

};

} // namespace

class FindBarsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void departmentStaysInEveryFilter()
    {
        People f;
        OpenApplication(QStringLiteral("人员"), App, QString());
        QVERIFY(frmDBGrid);
        const QStringList own = {"张甲", "李丁"};
        QCOMPARE(f.names(), own);
        TfrmDBGrid& w = *frmDBGrid;
        auto* value1 = w.findChild<QLineEdit*>(QStringLiteral("edtValue1"));
        auto* find = w.findChild<QPushButton*>(QStringLiteral("btnFind"));
        QVERIFY(value1 && find);

        // fuzzy query over every field: 张丙 is outside the department
        w.FieldComboBox1->setCurrentIndex(0);
        value1->setText(QStringLiteral("张"));
        find->click();
        QCOMPARE(f.names(), QStringList{"张甲"});
        // a quote or a wildcard is looked for as itself
        value1->setText(QStringLiteral("%'"));
        find->click();
        QCOMPARE(f.names(), QStringList());
        w.findChild<QPushButton*>(QStringLiteral("btnFindCancel"))->click();
        QCOMPARE(f.names(), own);

        // pinyin filter on 姓名: "z" keeps 张甲 only, deleting the text restores the department
        w.FieldComboBox1->setCurrentIndex(int(w.ComboFieldNames.indexOf(QStringLiteral("姓名"))) + 1);
        value1->clear();
        value1->setFocus();
        QTest::keyClick(value1, Qt::Key_Z);
        QCOMPARE(f.names(), QStringList{"张甲"});
        QTest::keyClick(value1, Qt::Key_Backspace);
        QCOMPARE(f.names(), own);

        // field filter 模糊 on 姓名
        w.FieldComboBox->setCurrentIndex(int(w.ComboFieldNames.indexOf(QStringLiteral("姓名"))));
        w.combComp->setCurrentIndex(6);
        w.edtValue->setText(QStringLiteral("张"));
        auto* filter = w.findChild<QPushButton*>(QStringLiteral("btnFilter"));
        filter->click();
        QCOMPARE(f.names(), QStringList{"张甲"});
        filter->click();
        QCOMPARE(f.names(), own);

        // the query panel
        w.mnuQueryClick();
        QVERIFY(w.QueryScrollBox->isVisible() || !w.isVisible());
        for (QLineEdit* e : w.QueryScrollBox->findChildren<QLineEdit*>())
            if (e->toolTip() == QStringLiteral("二级部门"))
                e->setText(QStringLiteral("检测组"));
        w.QueryScrollBox->findChild<QPushButton*>(QStringLiteral("btnRetive"))->click();
        QCOMPARE(f.names(), QStringList());
    }

    void findNextWraps()
    {
        People f;
        UserLevel = 0;
        OpenApplication(QStringLiteral("人员"), App, QString());
        TfrmDBGrid& w = *frmDBGrid;
        w.FieldComboBox->setCurrentIndex(int(w.ComboFieldNames.indexOf(QStringLiteral("工资"))));
        w.combComp->setCurrentIndex(1); // 大于, compared as numbers: 1000 is not below 250
        w.edtValue->setText(QStringLiteral("250"));
        auto* find = w.findChild<QPushButton*>(QStringLiteral("SpeedButton5"));
        find->click();
        QCOMPARE(w.ADOQuery->recNo(), 3);
        find->click();
        QCOMPARE(w.ADOQuery->recNo(), 4);
        find->click(); // past the end: from the first record again
        QCOMPARE(w.ADOQuery->recNo(), 3);
        testsupport::messages.clear();
        w.edtValue->setText(QStringLiteral("1000"));
        find->click();
        QCOMPARE(testsupport::messages.size(), 1);
        QCOMPARE(testsupport::messages.at(0).text, QStringLiteral("对不起，没找到你指定的记录!"));
    }
};

QTEST_MAIN(FindBarsTest)
#include "FindBarsTest.moc"
