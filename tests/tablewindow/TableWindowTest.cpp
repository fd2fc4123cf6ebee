// The table window driven as the launcher and a user drive it: opening an application with its
// row filter, refusing a second one, a filter that fails, the status texts, the record tooltip,
// the font dialog, closing with a record being edited, re-pointing, and the navigator's open of a
// registered application.

#include "TableFixture.h"

#include "library/directory/CurrentApplication.h"

#include "dataview/TfrmFont.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/directory/OrgTree.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "support/ModalDialogs.h"
#include "tablewindow/RecordHint.h"
#include "tablewindow/TableWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace zel;

using testsupport::messages;
using testsupport::onModal;

namespace {

// Table titles hang on this one string: the window caption, the dictionary rows, the ini section
// and the registry row are all looked up by it. The refusal texts below spell it out literally, so
// a change here has to be made there too.
const QString App = QStringLiteral("人员档案");

// A table 人员 of four people in two departments, described in the dictionary.
class PeopleFixture : public TableFixture {
public:
    // Builds the table, its dictionary entries and the session before a test opens anything. It
    // leaves an administrator logged in, so a test about department limits has to change the
    // session after constructing the fixture.
    PeopleFixture()
    {
        exec(QStringLiteral("create table 人员 (ID int IDENTITY(1,1) PRIMARY KEY, 单位 varchar(16), 部门 varchar(16), "
                            "二级部门 varchar(16), 姓名 varchar(20), 电话 varchar(20), 工资 Currency, 备注 Text)"));
        const QVariant null;
        // The tests lean on the differences between these rows. 甲 and 丁 share department and
        // group, 乙 differs in the group and 丙 in the department. 甲 has an empty 备注 where the
        // others have null, and 乙 has no 电话.
        const QList<QVariantList> rows = {{"机构名称", "设备科", "维修组", "甲", "1", 100, ""},
                                          {"机构名称", "设备科", "检测组", "乙", null, 200, null},
                                          {"机构名称", "办公室", "", "丙", "3", 300, null},
                                          {"机构名称", "设备科", "维修组", "丁", "4", 400, null}};
        // ID is left to the identity column, so the records are numbered in list order, which the
        // expected name lists and positions such as 4/4 rely on.
        for (const QVariantList& r : rows)
            insert(QStringLiteral("人员"),
                   {{"单位", r[0]},
                    {"部门", r[1]},
                    {"二级部门", r[2]},
                    {"姓名", r[3]},
                    {"电话", r[4]},
                    {"工资", r[5]},
                    {"备注", r[6]}});
        // The title differs from the field name on purpose: a test can then tell a title taken
        // from the dictionary from the plain field name. 电话 gets no entry and so shows the other
        // case.
        dict(App, QStringLiteral("姓名"), {{"CField", "职工姓名"}});
        dict(App, QStringLiteral("工资"), {{"CField", "月工资"}, {"fvtSum", true}});
        session().UserLevel = 0;
        session().CurrentUserName = QStringLiteral("admin");
    }
};

} // namespace

// Qt Test runs each private slot as a test case, and a slot ending in _data supplies the rows for
// its namesake. The cases meet in the globals frmDBGrid, messages and session(), so a case that
// opens a window starts with its own PeopleFixture.
class TableWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensTheApplication();
    void userSeesOwnDepartmentOnly_data();
    void userSeesOwnDepartmentOnly();
    void secondApplicationIsRefused();
    void failingFilterShowsNothing_data();
    void failingFilterShowsNothing();
    void statusWithoutRecords();
    void recordTooltip();
    void exchangeButtonPopsUpItsMenu();
    void settingsButtonPopsUpLookMenu();
    void listMaintenanceHoldsItsCommands();
    void smallWindowShowsEveryStatusPanel();
    void longTooltipIsCut();
    void windowKeepsItsApplication();
    void fontDialogRoundTrip();
    void defaultFontIsInstalled();
    void closingWhileEditingAsks();
    void repointsAtAnotherTable();
    void externalSourceWindowIsMdiChild();
    void navigatorOpensRegisteredApplication();
};

void TableWindowTest::opensTheApplication()
{
    PeopleFixture f;
    AppContext app = TableFixture::app(App);
    app.reportTitle = QStringLiteral("人员名册");
    // The result is true when a new window was opened. For an application that is refused or
    // merely brought forward it is false, and GridAlreadyOpen tells that a window was there
    // before.
    QVERIFY(OpenApplication(app, QStringLiteral("人员"), QString()));
    QVERIFY(frmDBGrid);
    QVERIFY(!frmDBGrid->GridAlreadyOpen);
    QCOMPARE(frmDBGrid->windowTitle(), App);
    QVERIFY(frmDBGrid->SetupDone);
    QVERIFY(frmDBGrid->GridWindowActive);
    QCOMPARE(frmDBGrid->context().title, App);
    QCOMPARE(f.names(), QStringList({"甲", "乙", "丙", "丁"}));
    // Without a library opener the window builds its own columns, titled by the dictionary.
    zel::ui::DataGrid* grid = frmDBGrid->DBGrid1;
    const int name = grid->findColumn(QStringLiteral("姓名"));
    QVERIFY(name >= 0);
    QCOMPARE(grid->gridColumn(name).title, QStringLiteral("职工姓名"));
    // findColumn answers -1 for a field without a column; the key ID is in the table but is not
    // shown.
    QCOMPARE(grid->findColumn(QStringLiteral("ID")), -1);
    QCOMPARE(grid->footerRowCount(), 1);
    QCOMPARE(grid->gridColumn(0).footers.at(0).text, QStringLiteral("合计"));
    // The footer row is not part of the model, so the count is that of the four records.
    QCOMPARE(grid->model()->rowCount(), 4);
    // Panel 2 holds the current record and the record count; the same pair follows the hint text
    // in RecordNumber.
    QCOMPARE(frmDBGrid->statusText(2), QStringLiteral("1/4"));
    QCOMPARE(frmDBGrid->RecordNumber->text(), QStringLiteral("记录数:1/4"));
    QCOMPARE(frmDBGrid->statusText(4), QStringLiteral("只读|浏览|Ctrl+E 切换编辑模式"));
    QCOMPARE(frmDBGrid->statusText(7), QStringLiteral("人员名册"));
    QCOMPARE(frmDBGrid->PrintHeaderText, QStringLiteral("人员名册"));
    QVERIFY(frmDBGrid->item(QStringLiteral("btnDel"))->isEnabled());
    // Deleting needs a current record, while saving needs a pending change, and a freshly opened
    // window has none.
    QVERIFY(!frmDBGrid->item(QStringLiteral("btnSave"))->isEnabled());
    QVERIFY(frmDBGrid->windowFlags() & Qt::WindowStaysOnTopHint);
    // The equipment applications' batch commands are not offered here.
    for (const char* name : {"SBTJ", "bfbatch", "jcbatch", "jcbtn", "ghbatch", "ghbtn", "btnZBCRK"})
        QVERIFY2(!frmDBGrid->item(QString::fromLatin1(name))->isVisible(), name);
    QVERIFY(frmDBGrid->StatusPanels[5]->isHidden()); // no X11 keyboard to read here
    QCOMPARE(frmDBGrid->statusText(0), QStringLiteral("就绪"));
    // The moves build on each other: N84 goes to the last record (4/4), N81 one back (3/4) and N82
    // to the first (1/4). Changing their order changes the expected texts.
    frmDBGrid->N84Click();
    QCOMPARE(frmDBGrid->statusText(2), QStringLiteral("4/4"));
    frmDBGrid->N81Click();
    QCOMPARE(frmDBGrid->statusText(2), QStringLiteral("3/4"));
    frmDBGrid->N82Click();
    QCOMPARE(frmDBGrid->statusText(2), QStringLiteral("1/4"));
    // Checked at the end, so that a message raised by any step above fails the test.
    QVERIFY(messages.isEmpty());
}

void TableWindowTest::userSeesOwnDepartmentOnly_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QStringList>("expected");
    // 乙 is in the same department but in 检测组, so the limit reaches down to the group and leaves 甲
    // and 丁.
    QTest::newRow("user: own department") << 2 << "" << QStringList{"甲", "丁"};
    QTest::newRow("user: department and extra filter") << 2 << "姓名<>'丁'" << QStringList{"甲"};
    // The or has to stay inside the department limit. 丙 matches the extra filter but belongs to
    // 办公室, so 甲 alone is left.
    QTest::newRow("user: an or in the extra filter") << 2 << "姓名='丙' or 姓名='甲'" << QStringList{"甲"};
    // At level 0 the department limit does not apply: 乙 and 丙 appear although they are outside
    // 维修组.
    QTest::newRow("administrator: extra filter alone") << 0 << "姓名<>'丁'" << QStringList{"甲", "乙", "丙"};
}

void TableWindowTest::userSeesOwnDepartmentOnly()
{
    QFETCH(int, level);
    QFETCH(QString, extra);
    QFETCH(QStringList, expected);
    PeopleFixture f;
    f.departmentUser();
    // Assigned after departmentUser(), so that the level of the data row is the one in force when
    // the window opens.
    session().UserLevel = level;
    AppContext app = TableFixture::app(App);
    app.deptField = QStringLiteral("部门");
    OpenApplication(app, QStringLiteral("人员"), extra);
    QVERIFY(frmDBGrid);
    QCOMPARE(f.names(), expected);
    if (level != 0) {
        // simplified() reduces each run of blanks to one, so the spacing of the built filter does
        // not matter. The expected text is the same for every user row, because deptRowFilter
        // holds the department part without the extra filter.
        QCOMPARE(frmDBGrid->context().deptRowFilter.simplified(),
                 QStringLiteral("(单位='机构名称' and 部门='设备科' and 二级部门='维修组' )"));
        QVERIFY(!session().DeptFilterActive);
    }
}

void TableWindowTest::secondApplicationIsRefused()
{
    PeopleFixture f;
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    TfrmDBGrid* first = frmDBGrid;
    first->ADOQuery->last();

    // This fixture has no table 设备. The single message expected below therefore also shows that
    // the refusal comes before any attempt to read the new table.
    AppContext other = TableFixture::app(QStringLiteral("设备管理"), 2);
    other.fieldList = QStringLiteral("编号");
    QVERIFY(!OpenApplication(other, QStringLiteral("设备"), QString()));
    QVERIFY(frmDBGrid->GridAlreadyOpen);
    QCOMPARE(frmDBGrid, first);
    QCOMPARE(messages.size(), 1);
    // The text names the application that is open, not the one asked for.
    QCOMPARE(messages[0].text, QStringLiteral("请先关闭当前已经打开的应用【人员档案】，再进入新的应用!"));
    QCOMPARE(messages[0].icon, MessageIcon::Information);
    QCOMPARE(frmDBGrid->windowTitle(), App);
    QCOMPARE(f.names().size(), 4);
    QCOMPARE(frmDBGrid->context().title, App);

    // The same application again only brings the window forward.
    messages.clear();
    // The message list was emptied just before, as the earlier refusal would otherwise still be in
    // it and hide whether this call adds one.
    QVERIFY(!OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString()));
    QVERIFY(frmDBGrid->GridAlreadyOpen);
    QVERIFY(messages.isEmpty());
}

void TableWindowTest::failingFilterShowsNothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("filter");
    QTest::newRow("unknown field") << "人员"
                                   << "不存在='x'";
    QTest::newRow("syntax") << "人员"
                            << "姓名 = = 'x'";
    QTest::newRow("wrong value type") << "人员"
                                      << "工资 > 'abc'";
    // The filter is empty here, so the failure comes from the table alone.
    QTest::newRow("missing table") << "没有的表"
                                   << "";
}

// A failed opening still leaves a window, with a closed query and an empty grid. That sets it
// apart from a filter that matches nothing, where the query stays active and no message appears.
void TableWindowTest::failingFilterShowsNothing()
{
    QFETCH(QString, table);
    QFETCH(QString, filter);
    PeopleFixture f;
    OpenApplication(TableFixture::app(App), table, filter);
    QVERIFY(frmDBGrid);
    QVERIFY(!frmDBGrid->ADOQuery->isActive());
    QCOMPARE(frmDBGrid->DBGrid1->model()->rowCount(), 0);
    // The failing filter stays on the query exactly as it was given.
    QCOMPARE(frmDBGrid->ADOQuery->filter(), filter);
    QCOMPARE(messages.size(), 1);
    // Only the fixed opening of the message is compared; the rest may differ from one data row to
    // the next.
    QVERIFY(messages[0].text.startsWith(QStringLiteral("打开数据失败，表格中不显示任何记录")));
    QCOMPARE(messages[0].icon, MessageIcon::Error);
    QCOMPARE(frmDBGrid->statusText(2), QStringLiteral("0"));
    QVERIFY(!frmDBGrid->item(QStringLiteral("btnDel"))->isEnabled());
}

void TableWindowTest::statusWithoutRecords()
{
    PeopleFixture f;
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QStringLiteral("姓名='无此人'"));
    // An active query with no records is a valid result: the count reads 0 without a slash, and
    // the commands that need a record are disabled.
    QVERIFY(frmDBGrid->ADOQuery->isActive());
    QCOMPARE(frmDBGrid->statusText(2), QStringLiteral("0"));
    QCOMPARE(frmDBGrid->RecordNumber->text(), QStringLiteral("记录数:0"));
    for (const char* button : {"btnDel", "btnModi", "btnPrint"})
        QVERIFY2(!frmDBGrid->item(QString::fromLatin1(button))->isEnabled(), button);
    QVERIFY(messages.isEmpty());
}

// A click on 数据交换 itself, not only on its arrow, offers the import and export commands.
void TableWindowTest::exchangeButtonPopsUpItsMenu()
{
    PeopleFixture f;
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    // The tool bar creates the button for the action itself, so it has to be asked for the widget.
    // The cast gives null if the widget is not a tool button.
    auto* button = qobject_cast<QToolButton*>(
        frmDBGrid->ToolBar2->widgetForAction(frmDBGrid->item(QStringLiteral("btnExchange"))));
    QVERIFY(button);
    QWidget* popup = nullptr;
    // Queued before the click, because a tool button's menu holds the caller until it closes. The
    // timer fires inside the menu's event loop, notes the popup and closes it so that the click
    // can return.
    QTimer::singleShot(0, frmDBGrid, [&popup] {
        popup = QApplication::activePopupWidget();
        if (popup)
            popup->close();
    });
    // Four pixels from the left edge hits the button's face, well away from the arrow at its
    // right.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    QCOMPARE(popup, static_cast<QWidget*>(frmDBGrid->PopupMenuDataExchange));
}

// 设置 offers the grid-line, tool-bar text and font settings.
void TableWindowTest::settingsButtonPopsUpLookMenu()
{
    PeopleFixture f;
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    QStringList captions;
    QTimer::singleShot(0, frmDBGrid, [&captions] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // Hidden actions and separators are skipped, so the list holds what a user can read,
            // in menu order.
            for (QAction* a : menu->actions())
                if (a->isVisible() && !a->isSeparator())
                    captions << a->text();
            menu->close();
        }
    });
    frmDBGrid->item(QStringLiteral("ToolButton2"))->trigger();
    // trigger() may return before the timer has run; this keeps processing events until the
    // captions have arrived.
    QTRY_VERIFY(!captions.isEmpty());
    QCOMPARE(captions,
             QStringList({"水平/垂直网格线", "水平网格线", "垂直网格线", "空网格线", "显示工具栏文字", "内容设置...",
                          "标题设置..."}));
}

// 列表维护 in the 表格 menu opens onto the upkeep of the lookup tables and the value lists.
void TableWindowTest::listMaintenanceHoldsItsCommands()
{
    PeopleFixture f;
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    QAction* lists = frmDBGrid->item(QStringLiteral("mnudbCombobox"));
    QVERIFY(lists && lists->menu());
    // Comparing the action pointers pins both the order and the absence of further entries.
    QCOMPARE(lists->menu()->actions(),
             (QList<QAction*>{frmDBGrid->item(QStringLiteral("Code")), frmDBGrid->item(QStringLiteral("Code1"))}));
    QCOMPARE(lists->menu()->actions().at(1)->text(), QStringLiteral("代码维护"));
}

// In a window narrower than the panels' designed widths every panel of the status bar is still
// shown whole, inside the bar.
void TableWindowTest::smallWindowShowsEveryStatusPanel()
{
    PeopleFixture f;
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    frmDBGrid->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmDBGrid));
    // As the main window fits the window into a small client area.
    frmDBGrid->setMinimumSize(1, 1);
    frmDBGrid->resize(560, 400);
    // The new size can reach the status bar after resize() has returned, so the width is awaited.
    // The events processed next let the panels settle before they are measured.
    QTRY_COMPARE(frmDBGrid->StatusBar->width(), 560);
    QCoreApplication::processEvents();
    for (QLabel* panel : frmDBGrid->StatusPanels) {
        if (panel->isHidden()) // Num and Caps where the lock keys cannot be read
            continue;
        const QString name = panel->objectName();
        // QRect::right() is left + width - 1: a panel ending flush with the 560 pixel bar has
        // right() 559 and passes, one pixel more fails.
        QVERIFY2(panel->geometry().right() < frmDBGrid->StatusBar->width(), qPrintable(name));
        // Being inside the bar is not enough; the panel must also be wide enough for its whole
        // text.
        QVERIFY2(panel->width() >= panel->fontMetrics().horizontalAdvance(panel->text()), qPrintable(name));
    }
}

void TableWindowTest::recordTooltip()
{
    PeopleFixture f;
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    const QString first = frmDBGrid->DBGrid1->toolTip();
    // The tooltip is there as soon as the window opens. Its labels are the dictionary titles, with
    // the field name standing in where there is no entry, as for 电话.
    QVERIFY2(first.contains(QStringLiteral("【职工姓名】甲")), qPrintable(first));
    QVERIFY(first.contains(QStringLiteral("【电话】1")));
    // Splitting into lines and looking for an exact match proves that nothing follows the label.
    QVERIFY(first.split(QLatin1Char('\n')).contains(QStringLiteral("【备注】"))); // an empty text has its line
    // N83 moves to the next record, and the tooltip has to follow it.
    frmDBGrid->N83Click();
    const QString second = frmDBGrid->DBGrid1->toolTip();
    QVERIFY(second.contains(QStringLiteral("【职工姓名】乙")));
    QVERIFY(!second.contains(QStringLiteral("【电话】"))); // a null value has none
    QVERIFY(!second.contains(QStringLiteral("【备注】")));
}

void TableWindowTest::longTooltipIsCut()
{
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("【备注】") + QString(60, QChar(0x6587));
    const QString cut = LimitHintLines(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    const QStringList out = cut.split(QLatin1Char('\n'));
    // Forty lines of 64 characters reach this count only by being folded. Sixty lines of text are
    // kept, and the row of dots makes the sixty-first.
    QCOMPARE(out.size(), 61);
    QCOMPARE(out.last(), QStringLiteral("......"));
    // A short text gets no dots; its line ends become single line feeds and the last one is
    // dropped.
    QCOMPARE(LimitHintLines(QStringLiteral("a\r\nb\r\n")), QStringLiteral("a\nb"));
}

void TableWindowTest::windowKeepsItsApplication()
{
    PeopleFixture f;
    AppContext app = TableFixture::app(App);
    app.recordHints = QStringLiteral("人数");
    OpenApplication(app, QStringLiteral("人员"), QString());
    // A record form opened later describes its own application.
    TableFixture::currentApp(QStringLiteral("别的应用"), 9);
    // Moving to another record makes the window write its count again, which must use its own hint
    // text although the launcher's variables now describe another application.
    frmDBGrid->N84Click();
    QCOMPARE(frmDBGrid->RecordNumber->text(), QStringLiteral("人数:4/4"));
    // Rebuilding the columns looks the titles up again, so they too must come from the window's
    // own application.
    frmDBGrid->BuildGridColumns(frmDBGrid->windowTitle());
    QCOMPARE(frmDBGrid->DBGrid1->gridColumn(frmDBGrid->DBGrid1->findColumn(QStringLiteral("工资"))).title,
             QStringLiteral("月工资"));
    // The window works from its own application and leaves the launcher's variables alone.
    QCOMPARE(CurAppTitle, QStringLiteral("别的应用"));
    QCOMPARE(CurAppIDText, QStringLiteral("9"));
}

void TableWindowTest::fontDialogRoundTrip()
{
    PeopleFixture f;
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    bool shown = false;
    // The handler is set up before the click because the dialog blocks until it is closed. A
    // failed check inside it leaves only the lambda, so the flag shown is checked outside as well.
    onModal([&shown](QWidget* w) {
        auto* dialog = qobject_cast<TfrmFont*>(w);
        QVERIFY(dialog);
        shown = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("字体设置"));
        QCOMPARE(dialog->btnOk->text(), QStringLiteral("确认"));
        // The colour box speaks Chinese; the default text colour is the first entry.
        QCOMPARE(dialog->FontColor->itemText(0), QStringLiteral("窗口文字"));
        for (int i = 0; i < dialog->FontColor->count(); ++i)
            QVERIFY2(!dialog->FontColor->itemText(i).contains(QRegularExpression(QStringLiteral("[a-z]"))),
                     qPrintable(dialog->FontColor->itemText(i)));
        const auto style = dialog->FontStyleList->findItems(QStringLiteral("加粗 倾斜"), Qt::MatchExactly);
        QCOMPARE(style.size(), 1);
        dialog->FontStyleList->setCurrentItem(style[0]);
        // visualItemRect() is in viewport coordinates, so the click goes to the viewport. Making
        // the item current first scrolls it into view.
        QTest::mouseClick(dialog->FontStyleList->viewport(), Qt::LeftButton, {},
                          dialog->FontStyleList->visualItemRect(style[0]).center());
        dialog->FontSize->setText(QStringLiteral("12"));
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
    });
    frmDBGrid->ContentFontClick();
    QVERIFY(shown);
    const QFont font = frmDBGrid->DBGrid1->font();
    QVERIFY(font.bold());
    QVERIFY(font.italic());
    QCOMPARE(font.pointSize(), 12);
    const zel::text::IniFile ini(settings::viewFilePath());
    // The section is the title followed by Grid, here 人员档案Grid. The title font has keys of its
    // own, which setting the content font must not create.
    QCOMPARE(ini.readString(App + QStringLiteral("Grid"), QStringLiteral("FontStyle")), QStringLiteral("加粗 倾斜"));
    QVERIFY(!ini.valueExists(App + QStringLiteral("Grid"), QStringLiteral("TitleFontStyle")));

    QString reopened;
    // The second visit shows that the stored style comes back into the dialog, and that cancelling
    // leaves the grid's font as it was.
    onModal([&reopened](QWidget* w) {
        auto* dialog = qobject_cast<TfrmFont*>(w);
        QVERIFY(dialog);
        reopened = dialog->FontStyle->text();
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
    frmDBGrid->ContentFontClick();
    QCOMPARE(reopened, QStringLiteral("加粗 倾斜"));
    QVERIFY(frmDBGrid->DBGrid1->font().bold());
}

void TableWindowTest::defaultFontIsInstalled()
{
    // A setting without any values falls back to the application's font family at 8 points, not
    // bold.
    const QFont f = GridFontFromSetting(GridFontSetting{}, QFont());
    QCOMPARE(f.family(), QApplication::font().family());
    QCOMPARE(f.pointSize(), 8);
    QVERIFY(!f.bold());
}

void TableWindowTest::closingWhileEditingAsks()
{
    PeopleFixture f;
    AppContext app = TableFixture::app(App);
    app.fieldList = QStringLiteral("*");
    OpenApplication(app, QStringLiteral("人员"), QString());
    zel::db::DataSet* ds = frmDBGrid->ADOQuery;
    ds->edit();
    ds->fieldByName(QStringLiteral("姓名"))->setAsString(QStringLiteral("甲乙"));

    QString question;
    onModal([&question](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        question = box->text();
        box->button(QMessageBox::Cancel)->click();
    });
    // Cancel makes close() return false, and the window, the edit state and the typed value have
    // to survive it.
    QVERIFY(!frmDBGrid->close());
    QCOMPARE(question, QStringLiteral("数据正在编辑，保存吗?"));
    QVERIFY(frmDBGrid);
    QCOMPARE(ds->state(), zel::db::DataSet::State::Edit);
    QVERIFY(frmDBGrid->GridWindowActive);

    onModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    QVERIFY(frmDBGrid->close());
    // The closed window is removed by a deferred delete, which would otherwise wait for an event
    // loop. Sending the event here lets frmDBGrid become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!frmDBGrid);
    // The database is asked directly, since the window is gone and the value has to be in the
    // table itself.
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 人员 where 姓名='甲乙'")).toInt(), 1);
}

void TableWindowTest::repointsAtAnotherTable()
{
    PeopleFixture f;
    f.exec(QStringLiteral("create table 设备 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(10), 名称 varchar(20))"));
    f.insert(QStringLiteral("设备"), {{"编号", "S1"}, {"名称", "台式机"}});
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    // Re-pointing reuses the window: caption, records, columns and context all have to change
    // together, with nothing of 人员 left behind.
    frmDBGrid->RepointApplication(TableFixture::app(QStringLiteral("设备"), 2), QStringLiteral("设备"),
                                  QStringLiteral("编号='S1'"));
    QCOMPARE(frmDBGrid->windowTitle(), QStringLiteral("设备"));
    QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 1);
    QVERIFY(frmDBGrid->DBGrid1->findColumn(QStringLiteral("名称")) >= 0);
    QCOMPARE(frmDBGrid->DBGrid1->findColumn(QStringLiteral("姓名")), -1);
    QCOMPARE(frmDBGrid->context().openedTable, QStringLiteral("设备"));
    QCOMPARE(frmDBGrid->context().recordHints, QStringLiteral("记录数"));
}

void TableWindowTest::externalSourceWindowIsMdiChild()
{
    PeopleFixture f;
    QMdiArea area;
    // The host keeps a bare pointer to a local object. It is cleared straight after the opening,
    // before any check can leave the function, so that no later window is placed in a destroyed
    // area.
    GridHost().mdiArea = &area;
    session().ExternalSourceMode = true;
    OpenApplication(TableFixture::app(QStringLiteral("人员")), QStringLiteral("人员"), QString());
    GridHost().mdiArea = nullptr;
    QVERIFY(frmDBGrid);
    QVERIFY(frmDBGrid->isMdiChild());
    QCOMPARE(area.subWindowList().size(), 1);
    QVERIFY(frmDBGrid->CoolBar->isHidden());
    QCOMPARE(f.names().size(), 4);
    // Without system tables the titles are the field names.
    zel::ui::DataGrid* grid = frmDBGrid->DBGrid1;
    // The dictionary does have 职工姓名 for this field, so the plain name shows that it is not
    // consulted in this mode.
    QCOMPARE(grid->gridColumn(grid->findColumn(QStringLiteral("姓名"))).title, QStringLiteral("姓名"));
    // Another activation of the same table keeps the records (and a record being edited).
    frmDBGrid->ADOQuery->last();
    frmDBGrid->FormActivate();
    // Reloading the table would put the position back to the first record; 4 shows that it was
    // left alone.
    QCOMPARE(frmDBGrid->ADOQuery->recNo(), 4);

    frmDBGrid->closewindowClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!frmDBGrid);
    // The MDI frame has to go together with the window, leaving no empty subwindow in the area.
    QVERIFY(area.subWindowList().isEmpty());
}

void TableWindowTest::navigatorOpensRegisteredApplication()
{
    PeopleFixture f;
    // The returned ID is kept because the window's appIdText must match it later.
    const int id = f.insert(QStringLiteral("usys_system"),
                            {{"AppTitle", App},
                             {"FirstTable", "人员"},
                             {"FirstFieldlist", "姓名,工资"},
                             {"Flag", "1"},
                             {"RecordHints", "人数"},
                             {"ReportTitle", "名册"},
                             {"sFilter", "工资>=200"}});
    session().LibraryReady = true;
    // As the launcher opens a navigator entry: the application read from its registry row.
    auto open = [](const QString& title) {
        const std::optional<ApplicationRow> row = ReadApplication(title, QStringLiteral("1"));
        // Without a registry row the application gets the id 0 and an empty table name, and the
        // opening is expected to fail, as the last check does with an unknown title.
        return OpenTableApplication(row ? row->app : TableFixture::app(title, 0), row ? row->firstTable : QString());
    };

    // Level 0 is not enough here: the title must be among the permitted modules, and no window may
    // be created without it.
    QVERIFY(!open(App));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("当前用户无权限操作【人员档案】,请与管理员联系！"));
    QVERIFY(!frmDBGrid);

    messages.clear();
    session().PermittedModules << App;
    QVERIFY(open(App));
    QVERIFY(frmDBGrid);
    QCOMPARE(frmDBGrid->context().appIdText, QString::number(id));
    QCOMPARE(frmDBGrid->context().fieldList, QStringLiteral("姓名,工资"));
    // The registered filter 工资>=200 drops 甲 with 100. The field list then gives two columns, and
    // the position reads 1/3.
    QCOMPARE(f.names(), QStringList({"乙", "丙", "丁"}));
    QCOMPARE(frmDBGrid->DBGrid1->gridColumnCount(), 2);
    QCOMPARE(frmDBGrid->DBGrid1->gridColumn(0).title, QStringLiteral("职工姓名"));
    QCOMPARE(frmDBGrid->RecordNumber->text(), QStringLiteral("人数:1/3"));
    QCOMPARE(frmDBGrid->statusText(7), QStringLiteral("名册"));
    QVERIFY(messages.isEmpty());

    QVERIFY(!open(App)); // already open: brought forward
    QVERIFY(frmDBGrid->GridAlreadyOpen);
    QVERIFY(!open(QStringLiteral("没有的应用")));
}

// Supplies main() with a QApplication, which the widgets need. The moc output has to be included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TableWindowTest)
#include "TableWindowTest.moc"
