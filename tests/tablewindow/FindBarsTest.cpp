// The find bars of an open table window: the fuzzy query, the field filter, the pinyin filter and
// the query panel keep the department condition of a user other than an administrator; find next
// wraps; a grid value taken into the filter bar; the tree menu's commands and the dragged group
// settings panel.

#include "TableFixture.h"

#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/directory/OrgTree.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "support/DoubleClick.h"
#include "tablewindow/FindBars.h"
#include "tablewindow/GroupTreePanel.h"
#include "tablewindow/TableWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

using namespace zel;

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
    }

    // The application of the window: its table and department column.
    static AppContext people()
    {
        AppContext a = app(App);
        a.appTable = QStringLiteral("人员");
        a.deptField = QStringLiteral("部门");
        return a;
    }

    // Grouping by 部门 and 二级部门, with or without record counts.
    static void groupByDepartment(bool counts)
    {
        zel::text::IniFile ini(settings::viewFilePath());
        ini.writeString(App, QStringLiteral("dept"), QStringLiteral("1"));
        ini.writeString(App, QStringLiteral("ClassField"), QStringLiteral("部门"));
        ini.writeString(App, QStringLiteral("ClassField1"), QStringLiteral("二级部门"));
        ini.writeBool(App, QStringLiteral("RecordCount"), counts);
    }
};

// Every item of the tree, depth first.
QList<QTreeWidgetItem*> treeItems(QTreeWidget* tree)
{
    QList<QTreeWidgetItem*> out;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i) {
            out << item->child(i);
            walk(item->child(i));
        }
    };
    walk(tree->invisibleRootItem());
    return out;
}

QStringList treeTexts(QTreeWidget* tree)
{
    QStringList out;
    for (QTreeWidgetItem* item : treeItems(tree))
        out << item->text(0);
    return out;
}

} // namespace

class FindBarsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void departmentStaysInEveryFilter()
    {
        People f;
        OpenApplication(People::people(), QStringLiteral("人员"), QString());
        QVERIFY(frmDBGrid);
        TfrmDBGrid& w = *frmDBGrid;
        const QStringList own = {"张甲", "李丁"};
        QCOMPARE(f.names(), own);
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
        session().UserLevel = 0;
        OpenApplication(People::people(), QStringLiteral("人员"), QString());
        QVERIFY(frmDBGrid);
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

    // Find next while the window still reads the rows: the rows not read yet are searched too.
    void findNextReadsTheRestFirst()
    {
        People f;
        {
            zel::db::Transaction t(f.db());
            for (int i = 0; i < 3000; ++i)
                f.insert(QStringLiteral("人员"),
                         {{"部门", QStringLiteral("设备科")},
                          {"姓名", i == 1800 ? QStringLiteral("目标") : QStringLiteral("员工%1").arg(i)}});
            t.commit();
        }
        session().UserLevel = 0;
        OpenApplication(People::people(), QStringLiteral("人员"), QString());
        QVERIFY(frmDBGrid);
        TfrmDBGrid& w = *frmDBGrid;
        QVERIFY(w.ADOQuery->isLoading());
        w.FieldComboBox->setCurrentIndex(int(w.ComboFieldNames.indexOf(QStringLiteral("姓名"))));
        w.combComp->setCurrentIndex(0); // 等于
        w.edtValue->setText(QStringLiteral("目标"));
        testsupport::messages.clear();
        w.findChild<QPushButton*>(QStringLiteral("SpeedButton5"))->click();
        QCOMPARE(testsupport::messages.size(), 0);
        QCOMPARE(w.ADOQuery->fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("目标"));
    }

    // With 取表格值 ticked and the filter bar shown, a double-click on a cell takes its field and
    // text into the bar; otherwise, and for an external source's table, the bar is left alone.
    void gridValueIntoFilterBar_data()
    {
        QTest::addColumn<bool>("barShown");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("external");
        QTest::newRow("taken") << true << true << false;
        QTest::newRow("not ticked") << true << false << false;
        QTest::newRow("bar hidden") << false << true << false;
        QTest::newRow("external source") << true << true << true;
    }
    void gridValueIntoFilterBar()
    {
        QFETCH(bool, barShown);
        QFETCH(bool, ticked);
        QFETCH(bool, external);
        People f;
        session().UserLevel = 0;
        OpenApplication(People::people(), QStringLiteral("人员"), QString());
        QVERIFY(frmDBGrid);
        TfrmDBGrid& w = *frmDBGrid;
        w.FieldComboBox->setCurrentIndex(0);
        const QString before = w.FieldComboBox->currentText();
        if (barShown)
            w.mnuFilterClick();
        QCOMPARE(w.FindPanel->isVisible(), barShown);
        w.findChild<QCheckBox*>(QStringLiteral("chkFilterGrid"))->setChecked(ticked);
        zel::ui::DataGrid* grid = w.DBGrid1;
        const QModelIndex cell = grid->model()->index(1, grid->findColumn(QStringLiteral("姓名")));
        grid->scrollTo(cell);
        session().ExternalSourceMode = external;
        testsupport::doubleClick(grid->viewport(), grid->visualRect(cell).center());
        session().ExternalSourceMode = false;
        const bool taken = barShown && ticked && !external;
        QCOMPARE(w.FieldComboBox->currentText(), taken ? QStringLiteral("姓名") : before);
        QCOMPARE(w.edtValue->text(), taken ? QStringLiteral("张乙") : QString());
    }

    // The tree menu: 折叠 and 展开 the whole tree, 显示记录数 and 刷新 rebuild the shown tree,
    // 输出到文件 writes it as indented text and opens the file.
    void treeMenu()
    {
        People f;
        session().UserLevel = 0;
        f.groupByDepartment(false);
        OpenApplication(People::people(), QStringLiteral("人员"), QString());
        QVERIFY(frmDBGrid);
        TfrmDBGrid& w = *frmDBGrid;
        QVERIFY(!w.ScrollBox1->isHidden());
        for (const char* name : {"N39", "N41", "mnuRecord", "N44", "mnuRefresh"})
            QVERIFY2(w.PopupMenu->actions().contains(w.item(QString::fromLatin1(name))), name);
        auto parents = [&] {
            QList<QTreeWidgetItem*> out;
            for (QTreeWidgetItem* item : treeItems(w.TreeView1))
                if (item->childCount() > 0)
                    out << item;
            return out;
        };
        QVERIFY(parents().size() >= 2);
        w.item(QStringLiteral("N41"))->trigger();
        for (QTreeWidgetItem* item : parents())
            QVERIFY(item->isExpanded());
        w.item(QStringLiteral("N39"))->trigger();
        for (QTreeWidgetItem* item : parents())
            QVERIFY(!item->isExpanded());

        // the record counts: the shown tree is built again, and the choice is kept
        QVERIFY(!treeTexts(w.TreeView1).contains(QStringLiteral("设备科(3)")));
        w.item(QStringLiteral("mnuRecord"))->trigger();
        QVERIFY2(treeTexts(w.TreeView1).contains(QStringLiteral("设备科(3)")),
                 qPrintable(treeTexts(w.TreeView1).join(u',')));
        QVERIFY(zel::text::IniFile(settings::viewFilePath()).readBool(App, QStringLiteral("RecordCount"), false));

        // 刷新 reads the table again
        f.insert(QStringLiteral("人员"), {{"单位", "机构名称"}, {"部门", "财务科"}, {"姓名", "王戊"}});
        w.item(QStringLiteral("mnuRefresh"))->trigger();
        QVERIFY2(treeTexts(w.TreeView1).contains(QStringLiteral("财务科(1)")),
                 qPrintable(treeTexts(w.TreeView1).join(u',')));

        QString opened;
        OpenDocumentHook = [&](const QString& file) {
            opened = file;
            return true;
        };
        w.item(QStringLiteral("N44"))->trigger();
        OpenDocumentHook = nullptr;
        QCOMPARE(opened, ProgramDir + QStringLiteral("temp.txt"));
        QFile file(opened);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = zel::text::Gbk::decode(file.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), w.TreeView1->topLevelItem(0)->text(0));
        QVERIFY(lines.contains(QStringLiteral("\t财务科(1)")));
        QVERIFY(lines.contains(QStringLiteral("\t\t维修组(2)")));
    }

    // The group settings panel follows the mouse pressed on its title bar, inside the window.
    void groupPanelDrags()
    {
        People f;
        session().UserLevel = 0;
        OpenApplication(People::people(), QStringLiteral("人员"), QString());
        QVERIFY(frmDBGrid);
        TfrmDBGrid& w = *frmDBGrid;
        w.resize(900, 600);
        w.ShowGroupPanel(App);
        GroupTreePanel& tree = GroupTreePanel::of(w);
        QFrame* panel = tree.GroupPanel;
        QVERIFY(panel->isVisible());
        QCOMPARE(tree.Panel1->toolTip(), QStringLiteral("点击拖 动"));
        auto* title = tree.Panel1->findChild<QLabel*>();
        const QPoint start = panel->pos();
        QTest::mousePress(title, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(title, QPoint(45, 35));
        QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(45, 35));
        QCOMPARE(panel->pos(), start + QPoint(40, 30));
        // after the release the mouse no longer moves it
        QTest::mouseMove(title, QPoint(80, 80));
        QCOMPARE(panel->pos(), start + QPoint(40, 30));
        // far out: it stops at the edges of the area
        QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseMove(panel, QPoint(5000, 5000));
        QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(5000, 5000));
        const QWidget* area = panel->parentWidget();
        QCOMPARE(panel->pos(), QPoint(area->width() - panel->width(), area->height() - panel->height()));
    }
};

QTEST_MAIN(FindBarsTest)
#include "FindBarsTest.moc"
