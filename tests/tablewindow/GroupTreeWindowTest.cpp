// The grouping tree and the calculated columns of the table window on a small staff table: the
// tree in its three-level and field-group modes with counts, node clicks that filter the
// window's dataset while the department filter stays in force (empty values, quotes and
// wildcards), the presets by department, by category and by year, the collapsed panel, the
// calculated columns with their titles and texts, and the field view dialog.

#include "TableFixture.h"

#include "dataview/TfrmGridField.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/directory/OrgTree.h"
#include "library/query/GroupTreeRules.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "support/ModalDialogs.h"
#include "support/TreeShape.h"
#include "tablewindow/GroupTreePanel.h"
#include "tablewindow/ImportWindow.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TableWindowSeams.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using zel::text::IniFile;

using namespace zel;

namespace {

// The title of the application and also the default section for setting(), so the settings written
// by a test belong to the window it opens.
const QString App = QStringLiteral("人员档案");

// The seven staff rows are shared by the expectations of the tests below. 性别 has two 男 (甲, 戊), two
// 女 (乙, 庚) and three empty or null values (丙, 丁, 己); 设备科 has three rows. Changing a row here
// changes the expected counts and names in many places.
class StaffFixture : public TableFixture {
public:
    StaffFixture()
    {
        exec(QStringLiteral("create table 人员 (ID int IDENTITY(1,1) PRIMARY KEY, 单位 varchar(16), 部门 varchar(16), "
                            "二级部门 varchar(16), 姓名 varchar(20), 性别 varchar(4), 入职日期 datetime, 单价 float, "
                            "数量 integer)"));
        // A default QVariant stands for a database null, which the rows keep apart from the empty
        // text that 丙 has in 性别.
        const QVariant null;
        // Several values are there for one edge case each: 15:30 on the last day of 2018 for the
        // date ranges, a null 数量 for the calculated column, an apostrophe in O'Brien, and a*b
        // beside axxb, which a wildcard comparison would mix up.
        const QList<QVariantList> rows = {{"机构名称", "设备科", "维修组", "甲", "男", "2018-03-01", 2.5, 4},
                                          {"机构名称", "设备科", "检测组", "乙", "女", "2018-12-31 15:30:00", 1.0,
                                           null},
                                          {"机构名称", "办公室", "", "丙", "", "2019-01-01", 3.0, 3},
                                          {"机构名称", "设备科", "维修组", "丁", null, "2019-06-30", 1.5, 2},
                                          {"机构名称", "O'Brien", "", "戊", "男", null, 0.0, 0},
                                          {"机构名称", "a*b", "", "己", null, null, 0.0, 0},
                                          {"机构名称", "axxb", "", "庚", "女", null, 0.0, 0}};
        for (const QVariantList& r : rows)
            insert(QStringLiteral("人员"),
                   {{"单位", r[0]},
                    {"部门", r[1]},
                    {"二级部门", r[2]},
                    {"姓名", r[3]},
                    {"性别", r[4]},
                    {"入职日期", r[5]},
                    {"单价", r[6]},
                    {"数量", r[7]}});
        // The field 部门 gets the caption 所在部门, so the tests see whether a setting or a node goes by
        // the caption or by the field name.
        dict(App, QStringLiteral("部门"), {{"CField", "所在部门"}});
        insert(QStringLiteral("usys_system"), {{"AppTitle", App}});
        session().UserLevel = 0;
        session().CurrentUserName = QStringLiteral("admin");
    }

    // The value is stored as text, so 1 becomes "1". A setting that the window reads while opening
    // has to be written before OpenApplication is called.
    static void setting(const QString& key, const QVariant& value, const QString& section = App)
    {
        IniFile ini(settings::viewFilePath());
        ini.writeString(section, key, value.toString());
    }

    // The user li of the 维修组 below 设备科, who sees that group's rows only.
    void departmentUser()
    {
        // The base method needs its class name here, because this method hides it and a plain call
        // would call itself without end.
        TableFixture::departmentUser();
        staff.deptField = QStringLiteral("部门");
    }

    // departmentUser() changes this context, so a test of the restricted user must open the window
    // with it. The other tests build a fresh one with app(App).
    AppContext staff = app(App); // the application of the window
};

// The tree as text: "a(b,c(d)),e".
QString shape(QTreeWidget* tree)
{
    // Starting at the invisible root brings all top-level nodes into the text, not just the first.
    return testsupport::treeShape(tree->invisibleRootItem());
}

// Clicks the item reached by texts from the top level, as the user does; Ctrl adds it.
bool click(const QStringList& path, bool control = false)
{
    // The search starts above the top level, so the path has to begin with 全部. Each text must
    // match the node exactly, count included: with counts shown, 男 does not find 男(2). A missing
    // node gives false and no click.
    QTreeWidgetItem* item = frmDBGrid->TreeView1->invisibleRootItem();
    for (const QString& text : path) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->text(0) == text)
                next = item->child(i);
        if (!next)
            return false;
        item = next;
    }
    QTreeWidget* tree = frmDBGrid->TreeView1;
    // scrollToItem opens closed parents and brings the item into view; without it the rectangle of
    // a hidden item would be empty and the click would miss.
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    // visualItemRect is in viewport coordinates, so the event goes to the viewport and not to the
    // tree widget itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, control ? Qt::ControlModifier : Qt::NoModifier, r.center());
    return true;
}

} // namespace

// Each test builds its own StaffFixture, opens the window through OpenApplication and then works
// on the global frmDBGrid, which is checked first because a failed opening would leave nothing to
// test. Node clicks go through click() and their effect is read from the dataset with names().
class GroupTreeWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void treeModes_data();
    void treeModes();
    void nodeClickKeepsDepartmentFilter_data();
    void nodeClickKeepsDepartmentFilter();
    void emptyValueStaysInDepartment();
    void valuesSelectExactlyThemselves_data();
    void valuesSelectExactlyThemselves();
    void twoValuesOfOneField();
    void rangeEntryReadsTheTable();
    void departmentPreset();
    void categoryPreset();
    void yearAndMonthLevels();
    void groupSettingsPanel();
    void fieldChosenAboveTheTree();
    void treeFollowsPosts();
    void treeFollowsAnImport_data();
    void treeFollowsAnImport();
    void collapseAndRestore();
    void recordCountKeepsTheView_data();
    void recordCountKeepsTheView();
    void calculatedColumns();
    void fieldViewWritesSettings();
};

void GroupTreeWindowTest::treeModes_data()
{
    QTest::addColumn<bool>("threeLevels");
    QTest::addColumn<QStringList>("classFields");
    QTest::addColumn<QString>("groupText");
    QTest::addColumn<QString>("tree");
    // 设备科(3) is 检测组(1) plus 维修组(2). Departments whose rows have an empty 二级部门 get no child node.
    // The order ignores case, as O'Brien comes after axxb.
    QTest::newRow("three levels by caption")
        << true << QStringList{"所在部门", "二级部门", ""} << ""
        << "全部(a*b(1),axxb(1),O'Brien(1),办公室(1),设备科(3)(检测组(1),维修组(2)))";
    QTest::newRow("first level empty: the second leads") << true << QStringList{"", "所在部门", ""} << ""
                                                         << "全部(a*b(1),axxb(1),O'Brien(1),办公室(1),设备科(3))";
    // The field caption forms a level of its own and carries no count. The counts below it add up
    // to four of the seven rows, since the three empty or null values get no node.
    QTest::newRow("field groups") << false << QStringList{"", "", ""} << "性别"
                                  << "全部(性别(男(2),女(2)))";
}

void GroupTreeWindowTest::treeModes()
{
    QFETCH(bool, threeLevels);
    QFETCH(QStringList, classFields);
    QFETCH(QString, groupText);
    QFETCH(QString, tree);
    StaffFixture f;
    f.setting(QStringLiteral("RecordCount"), 1);
    f.setting(QStringLiteral("dept"), threeLevels ? 1 : 0);
    // The captions are stored under the three level keys in order, empty ones included, because
    // the gap at the first level is itself one of the cases.
    for (int i = 0; i < 3; ++i)
        f.setting(QString::fromLatin1(settings::ClassFieldKeys[i]), classFields[i]);
    if (!groupText.isEmpty())
        SaveGroupFields(App, groupText);
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    QCOMPARE(shape(frmDBGrid->TreeView1), tree);
    // isHidden reports the panel's own state, whereas isVisible would also depend on its parents
    // being shown.
    QVERIFY(!frmDBGrid->ScrollBox1->isHidden());
    // The tree's tag tells the modes apart: 0 for the three levels, 1 for the field groups.
    QCOMPARE(GroupTreePanel::of(*frmDBGrid).tree().tag, threeLevels ? 0 : 1);
}

void GroupTreeWindowTest::nodeClickKeepsDepartmentFilter_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QStringList>("expected");
    // The user sees 甲 and 丁 (维修组); 丙, 己 and 庚 of other departments have empty or null 性别.
    QTest::newRow("root: the department rows") << QStringList{"全部"} << QStringList{"甲", "丁"};
    // The table has two rows with 男, but 戊 belongs to another department, so the count in the node
    // is 1 for this user.
    QTest::newRow("a value") << QStringList{"全部", "男(1)"} << QStringList{"甲"};
}

void GroupTreeWindowTest::nodeClickKeepsDepartmentFilter()
{
    QFETCH(QStringList, path);
    QFETCH(QStringList, expected);
    StaffFixture f;
    // This has to come before OpenApplication, which gets the changed context f.staff.
    f.departmentUser();
    f.setting(QStringLiteral("RecordCount"), 1);
    f.setting(QStringLiteral("dept"), 1);
    f.setting(QStringLiteral("ClassField"), QStringLiteral("性别"));
    OpenApplication(f.staff, QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    QCOMPARE(f.names(), (QStringList{"甲", "丁"}));
    // A value is chosen first, so the root row has a filter to take back; without this click 甲 and
    // 丁 would be in the grid anyway and the check would prove nothing.
    QVERIFY(click({"全部", "男(1)"}));
    QVERIFY(click(path));
    QCOMPARE(f.names(), expected);
}

// A node of the empty value selects the null and empty rows of the window's own rows only: the
// row filter is not loosened by the "or" of the empty value.
void GroupTreeWindowTest::emptyValueStaysInDepartment()
{
    StaffFixture f;
    f.departmentUser();
    OpenApplication(f.staff, QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    // The node is made by hand, because the trees built from the table show no node for an empty
    // value.
    GroupTree tree;
    GroupNode* root = tree.addTopLevel(GroupNodeKind::Root, QStringLiteral("全部"));
    GroupNode* empty = root->addChild(GroupNodeKind::Value, QString());
    empty->field = QStringLiteral("性别");
    QString filter;
    // The filter is made once as for the three levels and once as for the field groups, and both
    // have to give the same row.
    for (bool levelMode : {true, false}) {
        // The window's row filter goes in beside the node, and the finished text comes back in
        // filter. The empty value needs an "or" of null and empty text, which must stay bracketed
        // against that row filter.
        QVERIFY(TreeClickFilter(frmDBGrid->context().title, levelMode, *empty, {empty},
                                frmDBGrid->context().gridRowFilter, frmDBGrid->ADOQuery, filter));
        frmDBGrid->ADOQuery->setFilter(filter);
        QCOMPARE(f.names(), QStringList{"丁"}); // 丙, 己 (other departments) stay out
    }
}

void GroupTreeWindowTest::valuesSelectExactlyThemselves_data()
{
    QTest::addColumn<bool>("threeLevels");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    for (bool levels : {true, false}) {
        const QByteArray mode = levels ? "levels: " : "field groups: ";
        // The apostrophe would end the quoted text of the filter early unless it is escaped.
        QTest::newRow(mode + "quote") << levels << "O'Brien(1)" << QStringList{"戊"};
        // Read as a pattern, a*b would also match axxb and bring in 庚, so 己 alone shows that the
        // star is taken literally.
        QTest::newRow(mode + "wildcard") << levels << "a*b(1)" << QStringList{"己"};
        QTest::newRow(mode + "plain") << levels << "axxb(1)" << QStringList{"庚"};
    }
}

void GroupTreeWindowTest::valuesSelectExactlyThemselves()
{
    QFETCH(bool, threeLevels);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    StaffFixture f;
    f.setting(QStringLiteral("RecordCount"), 1);
    f.setting(QStringLiteral("dept"), threeLevels ? 1 : 0);
    if (threeLevels)
        f.setting(QStringLiteral("ClassField"), QStringLiteral("所在部门"));
    else
        SaveGroupFields(App, QStringLiteral("所在部门"));
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    // The field groups have one more level, the field caption, between the root and the value. The
    // tree's text is printed on failure to show which nodes were there.
    QVERIFY2(click(threeLevels ? QStringList{"全部", value} : QStringList{"全部", "所在部门", value}),
             qPrintable(shape(frmDBGrid->TreeView1)));
    QCOMPARE(f.names(), expected);
}

// Values of one field selected with Ctrl are or-ed; the root gives the row filter back.
void GroupTreeWindowTest::twoValuesOfOneField()
{
    StaffFixture f;
    f.setting(QStringLiteral("RecordCount"), 1);
    // The field captions are separated by line breaks, and each becomes a group below the root.
    SaveGroupFields(App, QStringLiteral("性别\n所在部门"));
    // The row filter removes 乙 before the tree is counted, which is why the nodes below read 女(1)
    // and 设备科(2) and not 2 and 3.
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QStringLiteral("姓名<>'乙'"));
    QVERIFY(frmDBGrid);
    QVERIFY(click({"全部", "性别", "男(2)"}));
    QCOMPARE(f.names(), (QStringList{"甲", "戊"}));
    QVERIFY(click({"全部", "性别", "女(1)"}, true));
    QCOMPARE(f.names(), (QStringList{"甲", "戊", "庚"})); // 乙 stays out by the row filter
    // Values of different fields are joined with "and": of 甲 and 丁 in 设备科, 丁 has no 性别 and drops
    // out, which leaves 甲.
    QVERIFY(click({"全部", "所在部门", "设备科(2)"}, true));
    QCOMPARE(f.names(), (QStringList{"甲"}));
    // A plain click replaces the whole selection. Six rows remain, the seven of the table without
    // 乙, so the row filter is still in force.
    QVERIFY(click({"全部"}));
    QCOMPARE(f.names().size(), 6);
}

// An age range of a date field's value list is a condition the dataset's filter cannot read: the
// table is read with it, the row filter kept; another click puts the window's statement back.
void GroupTreeWindowTest::rangeEntryReadsTheTable()
{
    StaffFixture f;
    // The value list of the dictionary provides the nodes of this field in place of the stored
    // dates, one for each line of Range.
    f.dict(App, QStringLiteral("入职日期"), {{"IsDefine", 1}, {"Range", "5年以下\n5年以上"}});
    SaveGroupFields(App, QStringLiteral("入职日期\n性别"));
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QStringLiteral("姓名<>'乙'"));
    QVERIFY(frmDBGrid);
    // The statement is kept from before the first click, to be compared once the ranges have been
    // left.
    const QString statement = frmDBGrid->ADOQuery->sql();
    QVERIFY2(click({"全部", "入职日期", "5年以上"}), qPrintable(shape(frmDBGrid->TreeView1)));
    // 甲, 丙 and 丁 have dates old enough for this range. 乙 would fit too but stays out by the row
    // filter, and rows without a date match neither range.
    QCOMPARE(f.names(), (QStringList{"甲", "丙", "丁"}));
    QVERIFY(click({"全部", "入职日期", "5年以下"}));
    QCOMPARE(f.names(), QStringList());
    QVERIFY(click({"全部", "性别", "男"}));
    // 性别 can be filtered in the dataset again, so the window's own statement has to be back,
    // character for character, and not the one with the range.
    QCOMPARE(frmDBGrid->ADOQuery->sql(), statement);
    QCOMPARE(f.names(), (QStringList{"甲", "戊"}));
}

void GroupTreeWindowTest::departmentPreset()
{
    StaffFixture f;
    // The preset takes its nodes from this table and not from the staff rows, so O'Brien, a*b and
    // axxb will not appear in the tree.
    f.exec(
        QStringLiteral("create table 部门信息 (ID int IDENTITY(1,1) PRIMARY KEY, 单位 varchar(16), 部门 varchar(16), "
                       "二级部门 varchar(16))"));
    f.insert(QStringLiteral("部门信息"), {{"单位", "机构名称"}, {"部门", "设备科"}, {"二级部门", "维修组"}});
    f.insert(QStringLiteral("部门信息"), {{"单位", "机构名称"}, {"部门", "办公室"}, {"二级部门", ""}});
    const QString title = QStringLiteral("员工档案");
    OpenApplication(TableFixture::app(title), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    QAction* bm = frmDBGrid->item(QStringLiteral("mnuBm"));
    QVERIFY(bm->isVisible());
    // The window has found the department table on opening; the command then puts it into the
    // context together with the fields of the three levels.
    QCOMPARE(frmDBGrid->DeptGroupTable, QStringLiteral("部门信息"));
    bm->trigger();
    QCOMPARE(frmDBGrid->context().groupPresetTable, QStringLiteral("部门信息"));
    QCOMPARE(frmDBGrid->context().groupPresetFields, QStringLiteral("单位,部门,二级部门"));
    QVERIFY(!frmDBGrid->ScrollBox1->isHidden());
    // The empty 二级部门 of 办公室 gives no node, so that department ends at the second level.
    QCOMPARE(shape(frmDBGrid->TreeView1), QStringLiteral("全部(机构名称(办公室,设备科(维修组)))"));
    // A node above the last level filters by its own path alone. 乙 is therefore included, although
    // 检测组 has no node in this tree.
    QVERIFY(click({"全部", "机构名称", "设备科"}));
    QCOMPARE(f.names(), (QStringList{"甲", "乙", "丁"}));
    QVERIFY(click({"全部", "机构名称", "设备科", "维修组"}));
    QCOMPARE(f.names(), (QStringList{"甲", "丁"}));
}

void GroupTreeWindowTest::categoryPreset()
{
    StaffFixture f;
    f.exec(QStringLiteral("create table 设备 (ID int IDENTITY(1,1) PRIMARY KEY, 名称 varchar(16), 类别 varchar(16), "
                          "二级分类 varchar(16))"));
    f.exec(QStringLiteral(
        "create table 设备分类 (ID int IDENTITY(1,1) PRIMARY KEY, 类别 varchar(16), 二级分类 varchar(16))"));
    f.insert(QStringLiteral("设备分类"), {{"类别", "仪器"}, {"二级分类", "量具"}});
    f.insert(QStringLiteral("设备"), {{"名称", "卡尺"}, {"类别", "仪器"}, {"二级分类", "量具"}});
    // 机床 is missing from 设备分类, so it gets no node even though a record uses it.
    f.insert(QStringLiteral("设备"), {{"名称", "车床"}, {"类别", "机床"}, {"二级分类", ""}});
    const QString title = QStringLiteral("设备管理");
    OpenApplication(TableFixture::app(title), QStringLiteral("设备"), QString());
    QVERIFY(frmDBGrid);
    QAction* fl = frmDBGrid->item(QStringLiteral("mnuFl"));
    QVERIFY(fl->isVisible());
    fl->trigger();
    QCOMPARE(frmDBGrid->context().groupPresetTable, QStringLiteral("设备分类"));
    QCOMPARE(shape(frmDBGrid->TreeView1), QStringLiteral("全部(仪器(量具))"));
    // The node filters by 类别 and 二级分类 together, which leaves 卡尺 as the one record.
    QVERIFY(click({"全部", "仪器", "量具"}));
    QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 1);
    QCOMPARE(frmDBGrid->ADOQuery->fieldByName(QStringLiteral("名称"))->asString(), QStringLiteral("卡尺"));
}

// 按年 and 按月 rebuild the date level and are kept in the view settings; a year node selects
// up to the first day after the year, so a time on its last day is in.
void GroupTreeWindowTest::yearAndMonthLevels()
{
    StaffFixture f;
    f.setting(QStringLiteral("dept"), 1);
    f.setting(QStringLiteral("ClassField"), QStringLiteral("入职日期"));
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    GroupTreePanel& panel = GroupTreePanel::of(*frmDBGrid);
    QVERIFY(panel.mnuYear->isVisible());
    panel.mnuYear->trigger();
    // The choice is written as soon as the command runs; a newly opened file already reads 1, and
    // the default of -1 would show that nothing was stored.
    QCOMPARE(IniFile(settings::viewFilePath()).readInteger(App, QStringLiteral("GroupYMD"), -1), 1);
    QVERIFY(panel.mnuYear->isChecked() && !panel.mnuDay->isChecked());
    // The three rows without a date get no node.
    QCOMPARE(shape(frmDBGrid->TreeView1), QStringLiteral("全部(2018,2019)"));
    QVERIFY(click({"全部", "2018"}));
    QCOMPARE(f.names(), (QStringList{"甲", "乙"}));
    panel.mnuMonth->trigger();
    QCOMPARE(shape(frmDBGrid->TreeView1), QStringLiteral("全部(2018-03,2018-12,2019-01,2019-06)"));
    QVERIFY(click({"全部", "2018-12"}));
    // A month needs the same open end as a year: comparing with 2018-12-31 at midnight would lose
    // 乙, whose time is 15:30 on that day.
    QCOMPARE(f.names(), (QStringList{"乙"}));
}

// The group settings store the captions (a repeated one dropped) and the field-group list, and
// the tree follows them.
void GroupTreeWindowTest::groupSettingsPanel()
{
    StaffFixture f;
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    frmDBGrid->ShowGroupPanel(App);
    GroupTreePanel& panel = GroupTreePanel::of(*frmDBGrid);
    QVERIFY(panel.GroupPanel->isVisible());
    panel.chkGroupSet->setChecked(true);
    panel.group1->setCurrentText(QStringLiteral("所在部门"));
    // The second level repeats the first on purpose; it is stored empty, while 二级部门 keeps its own
    // key as the third.
    panel.group2->setCurrentText(QStringLiteral("所在部门"));
    panel.group3->setCurrentText(QStringLiteral("二级部门"));
    panel.GroupPanel->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    // The file is opened after the click on OK, so the checks see what was really written.
    const IniFile ini(settings::viewFilePath());
    QCOMPARE(ini.readString(App, QStringLiteral("ClassField")), QStringLiteral("所在部门"));
    QCOMPARE(ini.readString(App, QStringLiteral("ClassField1")), QString());
    QCOMPARE(ini.readString(App, QStringLiteral("ClassField2")), QStringLiteral("二级部门"));
    QVERIFY(ini.readBool(App, QStringLiteral("ClassDisplay"), false));
    QVERIFY(!panel.GroupPanel->isVisible());
    // Reading the settings closes the gap at the second level, so 二级部门 stands directly below the
    // department. There are no counts, as RecordCount was not set.
    QCOMPARE(shape(frmDBGrid->TreeView1), QStringLiteral("全部(a*b,axxb,O'Brien,办公室,设备科(检测组,维修组))"));
}

// A field chosen above the tree adds its values below the root.
void GroupTreeWindowTest::fieldChosenAboveTheTree()
{
    StaffFixture f;
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    frmDBGrid->ClassCombox->setCurrentText(QStringLiteral("性别"));
    GroupTreePanel& panel = GroupTreePanel::of(*frmDBGrid);
    // setCurrentText does not send activated, the signal Qt keeps for a choice by the user, so the
    // handler is called directly.
    panel.ClassComboxChange();
    QCOMPARE(panel.GroupField1, QStringLiteral("性别"));
    QCOMPARE(shape(frmDBGrid->TreeView1), QStringLiteral("全部(男,女)"));
    QVERIFY(!frmDBGrid->ScrollBox1->isHidden());
    // The new nodes must filter as well as show: 女 gives 乙 and 庚.
    QVERIFY(click({"全部", "女"}));
    QCOMPARE(f.names(), (QStringList{"乙", "庚"}));
}

// The window of 人员 with its tree by department and AutoRefresh on.
void openRefreshingByDepartment(StaffFixture& f)
{
    // All three settings come before OpenApplication, so the window already opens with the tree
    // and the automatic refresh.
    f.setting(QStringLiteral("dept"), 1);
    f.setting(QStringLiteral("ClassField"), QStringLiteral("所在部门"));
    f.setting(QStringLiteral("AutoRefresh"), 1);
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
}

// With AutoRefresh the tree follows a posted record.
void GroupTreeWindowTest::treeFollowsPosts()
{
    StaffFixture f;
    openRefreshingByDepartment(f);
    QVERIFY(frmDBGrid);
    zel::db::DataSet* ds = frmDBGrid->ADOQuery;
    ds->append();
    ds->fieldByName(QStringLiteral("部门"))->setAsString(QStringLiteral("财务科"));
    ds->fieldByName(QStringLiteral("姓名"))->setAsString(QStringLiteral("辛"));
    // The refresh is expected from the post itself; the test does not call for a rebuild.
    ds->post();
    // No row of the fixture has 财务科, so finding it proves that the tree was built again after the
    // post.
    QVERIFY2(shape(frmDBGrid->TreeView1).contains(QStringLiteral("财务科")), qPrintable(shape(frmDBGrid->TreeView1)));
}

void GroupTreeWindowTest::treeFollowsAnImport_data()
{
    QTest::addColumn<bool>("windowCommand");
    QTest::newRow("the window's import") << true;
    QTest::newRow("the main window's append") << false;
}

// An import refreshes the tree once, at its end, with every imported row in it, whichever command
// started it: not once for every row it posts.
void GroupTreeWindowTest::treeFollowsAnImport()
{
    QFETCH(bool, windowCommand);
    StaffFixture f;
    openRefreshingByDepartment(f);
    QVERIFY(frmDBGrid);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.csv"));
    {
        // The inner block closes the file before the import opens it; otherwise part of the text
        // could still sit in the buffer.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The department appears under its field name and under its caption, with the same value
        // in both columns.
        QString text = QStringLiteral("姓名,部门,所在部门\r\n");
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("人%1,审计科,审计科\r\n").arg(i);
        out.write(zel::text::Gbk::encode(text));
    }
    // The hook answers in place of the file dialog, and the path is captured by value. No check
    // stands between here and the line that clears the hook, because a failed one would leave the
    // test at once and the hook would reach the next test.
    ChooseImportFileHook = [file](TfrmDBGrid&) { return file; };
    zel::db::Connection& connection = *frmDBGrid->ADOQuery->connection();
    const int rows = frmDBGrid->ADOQuery->recordCount();
    const qint64 before = connection.statementsRun();
    // The window's command is fetched by name from the table of grid commands, while the other row
    // calls ImportData directly; both have to keep the same rule.
    if (windowCommand)
        GridCommands().value(QStringLiteral("DataInput"))(*frmDBGrid);
    else
        frmDBGrid->ImportData(true);
    // The difference covers the import alone. With up to 300 statements for the 300 rows, the
    // limit of 600 leaves room for the reading and one rebuild, but not for a rebuild with each
    // row.
    const qint64 statements = connection.statementsRun() - before;
    ChooseImportFileHook = {};
    // The mark must be taken back at the end, whichever way the import was started.
    QVERIFY(!frmDBGrid->ImportInProgress);
    QCOMPARE(frmDBGrid->ADOQuery->recordCount(), rows + 300);
    // A row is written by a statement of its own when the record rules post it; a tree built
    // again for every row would run at least as many more.
    QVERIFY2(statements < 2 * 300, qPrintable(QString::number(statements)));
    QVERIFY2(shape(frmDBGrid->TreeView1).contains(QStringLiteral("审计科")), qPrintable(shape(frmDBGrid->TreeView1)));
}

void GroupTreeWindowTest::collapseAndRestore()
{
    StaffFixture f;
    f.setting(QStringLiteral("dept"), 1);
    f.setting(QStringLiteral("ClassField"), QStringLiteral("部门"));
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    // The window is made 900 wide so that the sizes 230 and 670 fit and the splitter does not have
    // to scale them.
    frmDBGrid->resize(900, 600);
    GroupTreePanel& panel = GroupTreePanel::of(*frmDBGrid);
    frmDBGrid->Splitter1->setSizes({230, 670});
    frmDBGrid->btnSize->click(); // the window's button
    QVERIFY(frmDBGrid->ScrollBox1->isHidden());
    QVERIFY(!panel.btnSize1->isHidden());
    // The width is remembered on collapsing, so that the next button can give it back.
    QCOMPARE(panel.TreePanelWidth, 230);
    panel.btnGroup->trigger(); // restores
    QVERIFY(!frmDBGrid->ScrollBox1->isHidden());
    QVERIFY(panel.btnSize1->isHidden());
    QCOMPARE(frmDBGrid->Splitter1->sizes().value(0), 230);
    panel.btnSizeClick();
    // A remembered width of 5 is too small to be used, so the panel opens at 180, the same limit
    // and default that RestoredTreeWidth keeps.
    panel.TreePanelWidth = 5;
    panel.btnSize1Click();
    QCOMPARE(frmDBGrid->Splitter1->sizes().value(0), 180);
}

// 显示记录数 and 刷新 build the tree again with the nodes the user had open and chosen: the tree
// goes on showing what the grid is filtered by, and choosing them again does not filter anew.
void GroupTreeWindowTest::recordCountKeepsTheView_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("chosen");
    // This command adds the counts, so 维修组 becomes 维修组(2). The chosen node therefore has to be
    // found again by something other than its shown text.
    QTest::newRow("显示记录数") << "mnuRecord"
                                << "维修组(2)";
    QTest::newRow("刷新") << "mnuRefresh"
                          << "维修组";
}

void GroupTreeWindowTest::recordCountKeepsTheView()
{
    QFETCH(QString, command);
    QFETCH(QString, chosen);
    StaffFixture f;
    f.setting(QStringLiteral("dept"), 1);
    f.setting(QStringLiteral("ClassField"), QStringLiteral("所在部门"));
    f.setting(QStringLiteral("ClassField1"), QStringLiteral("二级部门"));
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    QTreeWidget* tree = frmDBGrid->TreeView1;
    const QList<QTreeWidgetItem*> found = tree->findItems(QStringLiteral("设备科"),
                                                          Qt::MatchExactly | Qt::MatchRecursive);
    // The exact name must occur once in the whole tree, otherwise the wrong node might be opened
    // below.
    QCOMPARE(found.size(), 1);
    found.first()->setExpanded(true);
    QVERIFY(click({"全部", "设备科", "维修组"}));
    QCOMPARE(f.names(), (QStringList{"甲", "丁"}));
    frmDBGrid->ADOQuery->next(); // the grid's own place, which choosing the node again would reset

    frmDBGrid->item(command)->trigger();
    // The item is asked for anew, because pointers taken before the command may belong to nodes
    // that the rebuild has replaced.
    QTreeWidgetItem* current = tree->currentItem();
    QVERIFY(current);
    QCOMPARE(current->text(0), chosen);
    QVERIFY(current->isSelected());
    QCOMPARE(tree->selectedItems().size(), 1);
    QVERIFY(current->parent()->isExpanded());
    // Still on the second record: filtering again would have gone back to the first.
    QCOMPARE(frmDBGrid->ADOQuery->recNo(), 2);
    QCOMPARE(f.names(), (QStringList{"甲", "丁"}));
}

// CalcFieldCount 3 with the first column titled, the second not stored and the third without
// a caption: 金额 (width 70), 计算2 (empty), 计算3 (the record number).
void GroupTreeWindowTest::calculatedColumns()
{
    StaffFixture f;
    f.setting(QStringLiteral("CalcFieldCount"), 3);
    f.setting(QStringLiteral("CalcField0"), QStringLiteral("金额:单价*数量"));
    f.setting(QStringLiteral("CalcField2"), QStringLiteral("序号"));
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    zel::ui::DataGrid* grid = frmDBGrid->DBGrid1;
    const int amount = grid->findColumn(QStringLiteral("CalcField0"));
    // findColumn gives a negative index for a missing column, which must not reach gridColumn.
    QVERIFY(amount >= 0);
    QCOMPARE(grid->gridColumn(amount).title, QStringLiteral("金额"));
    QCOMPARE(grid->gridColumn(amount).width, 70);
    // The stored count alone makes the column, even without an expression. Its title is the index
    // plus one, so CalcField1 is 计算2.
    QCOMPARE(grid->gridColumn(grid->findColumn(QStringLiteral("CalcField1"))).title, QStringLiteral("计算2"));
    QCOMPARE(grid->gridColumn(grid->findColumn(QStringLiteral("CalcField2"))).title, QStringLiteral("计算3"));

    zel::db::DataSet* ds = frmDBGrid->ADOQuery;
    zel::db::Field* calc = ds->fieldByName(QStringLiteral("CalcField0"));
    // displayTextAt works out the text for a given row without moving the dataset, as the grid
    // needs while drawing. The second row gives 1.0 * 0, and zero is shown as empty.
    QCOMPARE(calc->displayTextAt(0), QStringLiteral("10")); // 2.5 * 4
    QCOMPARE(calc->displayTextAt(1), QString());            // 数量 null reads 0
    QCOMPARE(calc->displayTextAt(2), QStringLiteral("9"));
    QCOMPARE(ds->fieldByName(QStringLiteral("CalcField1"))->displayTextAt(0), QString());
    // 序号 stands for the record number and is not calculated from fields; having no colon, it also
    // leaves the column with its default title.
    zel::db::Field* number = ds->fieldByName(QStringLiteral("CalcField2"));
    ds->first();
    QCOMPARE(number->displayText(), QStringLiteral("1"));
    QCOMPARE(number->displayTextAt(2), QStringLiteral("3")); // each drawn row its own number
    ds->next();
    ds->next();
    QCOMPARE(number->displayText(), QStringLiteral("3"));
    // While a record is being edited the number is empty, and cancel brings the dataset back to
    // browsing for the steps below.
    ds->edit();
    QCOMPARE(number->displayText(), QString());
    ds->cancel();

    // Freed fields show nothing; rebuilt ones come back.
    frmDBGrid->FreeCalcFields();
    // The old pointer is still used here, so freeing the calculated fields must not delete the
    // field object. After the rebuild the field is looked up by name again, as it may be a new
    // one.
    QCOMPARE(calc->displayTextAt(0), QString());
    frmDBGrid->RebuildCalcFields();
    QCOMPARE(ds->fieldByName(QStringLiteral("CalcField0"))->displayTextAt(0), QStringLiteral("10"));
}

void GroupTreeWindowTest::fieldViewWritesSettings()
{
    StaffFixture f;
    f.setting(QStringLiteral("CalcFieldCount"), 2);
    // This column has no colon and will be dropped on saving, which moves 金额 from CalcField1 to
    // CalcField0.
    f.setting(QStringLiteral("CalcField0"), QStringLiteral("单价*2"));
    f.setting(QStringLiteral("CalcField1"), QStringLiteral("金额:单价*数量"));
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    bool seen = false;
    // The handler has to be set up first, because ShowGridFieldView does not return until the
    // dialog is closed. It may hold the local variables by reference, as it runs during that call.
    testsupport::onModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TfrmGridField*>(w);
        // Another kind of window is ignored; seen then stays false and the test fails after the
        // call.
        if (!dialog)
            return;
        seen = dialog->windowTitle() == QStringLiteral("自定义视图");
        QListWidget* list = dialog->FieldListBox;
        QStringList captions;
        for (int i = 0; i < list->count(); ++i)
            captions << list->item(i)->text();
        // With no stored list the fields keep the order of the table, so 单位 is first once ID is
        // left out, and 部门 appears by its caption.
        if (captions.first() != QStringLiteral("单位") || !captions.contains(QStringLiteral("所在部门"))
            || captions.contains(QStringLiteral("ID")))
            seen = false;
        // 姓名 (row 3) to the top, 单位 unchecked.
        list->setCurrentRow(3);
        // The rows before 姓名 are 单位, 部门 and 二级部门, so three steps up take it from row 3 to row 0.
        for (int i = 0; i < 3; ++i)
            dialog->btnUp->click();
        // The selection moves along with the entry, and the button turns itself off at the top.
        if (dialog->btnUp->isEnabled() || list->currentRow() != 0)
            seen = false;
        // 单位 is now in row 1, since 姓名 has been moved above it.
        list->item(1)->setCheckState(Qt::Unchecked);
        dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    // The result 1 tells that the dialog was closed with OK.
    QCOMPARE(frmDBGrid->ShowGridFieldView(), 1);
    QVERIFY(seen);
    const IniFile ini(settings::viewFilePath());
    // The list follows the order in the dialog and holds field names, so it has 部门 and not 所在部门;
    // the unchecked 单位 is missing.
    QCOMPARE(ini.readString(App, QStringLiteral("FieldList")),
             QStringLiteral("姓名,部门,二级部门,性别,入职日期,单价,数量"));
    QCOMPARE(ini.readInteger(App, QStringLiteral("CalcFieldCount"), -1), 1);
    QCOMPARE(ini.readString(App, QStringLiteral("CalcField0")), QStringLiteral("金额:单价*数量"));
}

// These tests open real widgets, so they need a full QApplication.
QTEST_MAIN(GroupTreeWindowTest)
#include "GroupTreeWindowTest.moc"
