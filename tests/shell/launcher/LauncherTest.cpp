// The launcher and the main window's commands as a user drives them on a small library: navigator
// clicks that open the table window and the stand-ins of the services, refusals, external entries
// started on the desktop, the table commands forwarded to the open window, the tree opener, and
// the navigator tree edited by an administrator.

#include "shell/mainwindow/MainFixture.h"

#include "definition/TfrmTJWizard.h"
#include "library/core/Session.h"
#include "library/directory/NavigatorEditing.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/StandInWindow.h"
#include "recordform/TfrmMdiChildNew.h"
#include "shell/DesktopLaunch.h"
#include "shell/NavigatorModel.h"
#include "shell/NavigatorTree.h"
#include "shell/PortalView.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace zel;

using namespace shelltest;
using testsupport::Message;

namespace {

// The library of these tests: besides 人事管理 and 人员档案 (a shared table application), the
// record-form application 通讯录, the table application 机密档案 that only its owner sees, a web
// entry, a built-in tool, and the tables with a few records.
const QStringList libraryRows{
    "create table 人员档案 (编号 varchar(10), 姓名 varchar(20), 部门 varchar(20), 性别 varchar(2))",
    "insert into 人员档案 values ('0001', '王建国', '办公室', '男')",
    "insert into 人员档案 values ('0002', '李秀英', '人事科', '女')",
    "insert into 人员档案 values ('0003', '张三', '设备科', '男')",
    "create table 通讯录 (姓名 varchar(20), 部门 varchar(20))",
    "insert into 通讯录 values ('王建国', '办公室')",
    "create table 机密档案 (名称 varchar(20))",
    "update usys_system set sFilter='性别=''男''', DeptidName='部门' where AppTitle='人员档案'",
    "insert into usys_system(Parent,child,AppTitle,FirstTable,Flag,dispID,Owner,ShareFlag) "
    "values('1','3','通讯录','通讯录','0',2,'admin',true)",
    "insert into usys_system(Parent,child,AppTitle,FirstTable,Flag,dispID,Owner,ShareFlag) "
    "values('0','4','机密档案','机密档案','1',3,'other',false)",
    "insert into usys_system(Parent,child,AppTitle,ExeFileName,Flag,dispID,Owner,ShareFlag) "
    "values('1','5','单位网站','http://localhost/','2',4,'admin',true)",
    "insert into usys_system(Parent,child,AppTitle,Flag,dispID,Owner,ShareFlag) "
    "values('1','6','邮编大全','3',5,'admin',true)",
};

// What the desktop was asked to start while the object lives; with `refuse` it starts nothing.
class DesktopRecorder {
public:
    DesktopRecorder() : saved_(Desktop())
    {
        Desktop().openUrl = [this](const QUrl& url) {
            opened << url.toString();
            return !refuse;
        };
        Desktop().startDetached = [this](const QString& program, const QStringList&, const QString&) {
            started << program;
            return !refuse;
        };
    }
    ~DesktopRecorder() { Desktop() = saved_; }
    QStringList opened;
    QStringList started;
    bool refuse = false;

private:
    DesktopCalls saved_;
};

// Checks the caption of the next statistics wizard, takes the condition its caller handed over
// (or nothing when condition is null) and closes it.
void expectStatWizard(const QString& caption, bool* shown, QString* condition = nullptr)
{
    onModal([caption, shown, condition](QWidget* w) {
        // The statistics wizard is captioned with its application's title.
        auto* wizard = qobject_cast<zel::TfrmTJWizard*>(w);
        QVERIFY(wizard);
        QVERIFY(wizard->windowTitle().endsWith(caption));
        *shown = true;
        if (condition)
            *condition = wizard->CallerCondition;
        wizard->close();
    });
}

// Checks the caption of the next modal record form, whether it shows its design tool bar, and
// closes it.
void expectRecordForm(const QString& caption, bool* shown, bool* designToolbar = nullptr)
{
    onModal([caption, shown, designToolbar](QWidget* w) {
        auto* form = qobject_cast<TfrmMdiChildNew*>(w);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), caption);
        *shown = true;
        if (designToolbar)
            *designToolbar = form->Dock972 && !form->Dock972->isHidden();
        form->askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
        form->close();
    });
}

void deleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTreeWidgetItem* node(QTreeWidget* tree, const QString& title)
{
    const auto found = tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QString registryValue(const QString& sql)
{
    return LibraryConnection().scalar(sql).toString();
}

// The named commands of the main window that are enabled.
QStringList enabledOf(TfrmMain& main, const QStringList& names)
{
    QStringList on;
    for (const QString& name : names)
        if (main.action(name)->isEnabled())
            on << name;
    return on;
}

// Whether a command is in reach through the menu rows that show: their visible menus and
// submenus.
bool inReach(TfrmMain& main, QAction* command)
{
    std::function<bool(QMenu*)> search = [&](QMenu* menu) {
        emit menu->aboutToShow(); // a menu filled as it opens
        for (QAction* a : menu->actions()) {
            if (a == command && a->isVisible())
                return true;
            if (a->isVisible() && a->menu() && search(a->menu()))
                return true;
        }
        return false;
    };
    for (QMenuBar* bar : {main.MainMenu1, main.ActionMainMenuBar1}) {
        if (!bar->isVisibleTo(&main))
            continue;
        for (QAction* top : bar->actions())
            if (top->isVisible() && top->menu() && search(top->menu()))
                return true;
    }
    return false;
}

void writeScript(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class LauncherTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void navigatorClickOpensTableWindow();
    void tableWindowFillsTheClientArea_data();
    void tableWindowFillsTheClientArea();
    void tableCommandsActOnTheOpenWindow();
    void tableCommandsNeedTheWindow();
    void browsingUserCannotInsert();
    void menuSwitchKeepsExitAndView();
    void closeAllDataWindowsClosesTheTableWindow();
    void statisticsItemOpensWizard();
    void tableWindowStatisticsButton();
    void statisticsEntryOverAnotherTitle();
    void refusedWithoutPermission();
    void sharedFormCarriesNoPostStatement();
    void formRightsAreTheirOwnApplications();
    void builtinToolOpensItsWindow();
    void systemGroupOpensTheOrganisation();
    void externalEntriesStartOnTheDesktop();
    void failedDesktopStartsAreReported();
    void libreOfficeWithoutWindowIsReported();
    void executableDocumentIsRefused();
    void missingHelpFile();
    void noNewMessages();
    void newFormNeedsAnOpenedApplication();
    void newFormRegistersRowAndNode();
    void newGridTakesTableAndFieldsOnly();
    void libraryTableBecomesApplication();
    void newGridClosesTheOpenTableWindow();
    void mainToolBarAndMenus();
    void treeEditing();
    void treeOpenerRepointsInExternalSourceMode();
};

void LauncherTest::initTestCase()
{
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    zel::ui::standInCloseMs = 10;
}

void LauncherTest::cleanup()
{
    if (frmDBGrid)
        delete frmDBGrid;
    session().ExternalSourceMode = false;
}

void LauncherTest::navigatorClickOpensTableWindow()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    main.show();
    QVERIFY(session().LibraryReady);
    main.OutLookItemClick(QStringLiteral("人员档案"), 0);

    QVERIFY(frmDBGrid);
    QCOMPARE(frmDBGrid->windowTitle(), QStringLiteral("人员档案"));
    QVERIFY(main.OpenAsGrid);
    QVERIFY(main.SessionActive);
    QVERIFY(main.ActionToolBar2->isVisibleTo(&main));
    QVERIFY(main.action(QStringLiteral("EditMode"))->isEnabled());
    QVERIFY(!main.action(QStringLiteral("AddRecord"))->isEnabled()); // until the edit mode is on
    // The administrator sees every record: the stored filter "性别='男'" is his row filter.
    QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 2);
    // Over the main window, owned by it, so that dialogs are not hidden behind it.
    QCOMPARE(frmDBGrid->parentWidget(), &main);
    QVERIFY(frmDBGrid->isWindow());
    QCOMPARE(main.statusText(1), QStringLiteral("就绪"));

    // The same application again only brings the window forward.
    TfrmDBGrid* window = frmDBGrid;
    main.MenuItemClick(QStringLiteral("人员档案"), PictureTableWindow);
    QCOMPARE(frmDBGrid, window);
    QVERIFY(frmDBGrid->GridAlreadyOpen);
    QVERIFY(messages.isEmpty());
}

void LauncherTest::tableWindowFillsTheClientArea_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("roomy") << QSize(1280, 900);
    QTest::newRow("smaller than the window's own least size") << QSize(800, 520);
}

// The table window, frame included, covers the main window's client area exactly, however small
// the area, and goes along when the area changes; opening the same application again brings it
// back there.
void LauncherTest::tableWindowFillsTheClientArea()
{
    QFETCH(QSize, size);
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    main.resize(size);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.btnSize1Click(); // the navigator panel beside the client area
    auto area = [&main] {
        QWidget* client = main.mdiArea()->viewport();
        return QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
    };
    main.OutLookItemClick(QStringLiteral("人员档案"), 0);
    QVERIFY(frmDBGrid);
    QTRY_COMPARE(frmDBGrid->frameGeometry(), area());

    main.resize(size + QSize(60, 40));
    QTRY_COMPARE(frmDBGrid->frameGeometry(), area());
    main.btnSizeClick(); // the navigator panel hidden: a wider area
    QTRY_COMPARE(frmDBGrid->frameGeometry(), area());

    frmDBGrid->move(frmDBGrid->pos() + QPoint(50, 50));
    main.MenuItemClick(QStringLiteral("人员档案"), PictureTableWindow);
    QVERIFY(frmDBGrid->GridAlreadyOpen);
    QTRY_COMPARE(frmDBGrid->frameGeometry(), area());
}

void LauncherTest::tableCommandsActOnTheOpenWindow()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    // Without a window the commands do nothing.
    main.action(QStringLiteral("DataSetNext1"))->trigger();
    main.action(QStringLiteral("EditMode"))->trigger();
    QVERIFY(messages.isEmpty());
    main.action(QStringLiteral("EditMode"))->setChecked(false);

    main.OutLookItemClick(QStringLiteral("人员档案"), 0);
    QVERIFY(frmDBGrid);
    zel::db::DataSet* ds = frmDBGrid->DataSource1->dataSet();
    QCOMPARE(ds->recNo(), 1);
    main.action(QStringLiteral("DataSetNext1"))->trigger();
    QCOMPARE(ds->recNo(), 2);
    main.action(QStringLiteral("DataSetFirst1"))->trigger();
    QCOMPARE(ds->recNo(), 1);

    // The edit mode: the grid becomes editable and the record commands come on.
    QVERIFY(frmDBGrid->DBGrid1->isReadOnly());
    main.action(QStringLiteral("EditMode"))->trigger();
    QVERIFY(!frmDBGrid->DBGrid1->isReadOnly());
    QVERIFY(main.action(QStringLiteral("AddRecord"))->isEnabled());
    QVERIFY(frmDBGrid->item(QStringLiteral("EditMode"))->isChecked());

    // Closing the window: the grid colour is kept for the application, the commands go off.
    main.action(QStringLiteral("SetGrid5"))->setChecked(true);
    main.action(QStringLiteral("CloseForm"))->trigger();
    deleteClosedWindows();
    QVERIFY(!frmDBGrid);
    QVERIFY(!main.SessionActive);
    QVERIFY(!main.action(QStringLiteral("DataSetNext1"))->isEnabled());
    QVERIFY(!main.ActionToolBar2->isVisibleTo(&main));
    QCOMPARE(f.setting("人员档案", "GridColor"), QStringLiteral("1"));
}

void LauncherTest::tableCommandsNeedTheWindow()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    const QStringList windowCommands{"Action19", "StatList", "Relation", "N37",
                                     "Print",    "preview",  "SetGrid1", "SetGrid5"};
    const QStringList recordCommands{"AddRecord", "InsertRecord", "DelRecord", "Cancel"};
    QCOMPARE(enabledOf(main, windowCommands + recordCommands), QStringList());
    // 打印设置 stays: without a table window or the portal page in view it says why it prints nothing.
    main.WebPanel->hide();
    main.action(QStringLiteral("printset"))->trigger();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("没有可以打印的表格或网页：请先打开一个表格窗口，或显示门户网页。"));

    main.OutLookItemClick(QStringLiteral("人员档案"), 0);
    QVERIFY(frmDBGrid);
    QCOMPARE(enabledOf(main, windowCommands + recordCommands), windowCommands);
    main.action(QStringLiteral("EditMode"))->trigger();
    QCOMPARE(enabledOf(main, recordCommands), recordCommands);
    // The window's own switch (Ctrl+E) is the same edit mode.
    frmDBGrid->item(QStringLiteral("EditMode"))->trigger();
    QVERIFY(!main.action(QStringLiteral("EditMode"))->isChecked());
    QCOMPARE(enabledOf(main, recordCommands), QStringList());
    frmDBGrid->item(QStringLiteral("EditMode"))->trigger();
    QVERIFY(main.action(QStringLiteral("EditMode"))->isChecked());
    QCOMPARE(enabledOf(main, recordCommands), recordCommands);
    // The window closed in edit mode: the record commands go off with the table commands.
    main.action(QStringLiteral("CloseForm"))->trigger();
    deleteClosedWindows();
    QVERIFY(!frmDBGrid);
    QVERIFY(!main.action(QStringLiteral("EditMode"))->isChecked());
    QCOMPARE(enabledOf(main, windowCommands + recordCommands), QStringList());
}

void LauncherTest::browsingUserCannotInsert()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    // 李四 sees the shared application but neither owns it nor may change it.
    session().UserLevel = 2;
    session().CurrentUserName = session().LoggedInUser = QStringLiteral("lisi");
    main.OutLookItemClick(QStringLiteral("人员档案"), 0);
    QVERIFY(frmDBGrid);
    QVERIFY(!main.AppEditable);
    QCOMPARE(enabledOf(main, {"EditMode", "AddRecord", "InsertRecord"}), QStringList());
}

void LauncherTest::menuSwitchKeepsExitAndView()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    QAction* menuSwitch = main.action(QStringLiteral("UserMenu"));
    QAction* commandMenus = main.action(QStringLiteral("mnuSys"));
    QWidget* commandRow = main.ActionMainMenuBar1->parentWidget();
    auto inReachNow = [&](const char* when) {
        QVERIFY2(inReach(main, main.CloseApp), when);
        QVERIFY2(inReach(main, menuSwitch), when);
        QVERIFY2(inReach(main, commandMenus), when);
        QCOMPARE(commandMenus->isChecked(), !commandRow->isHidden());
    };
    inReachNow("after the login");
    // 菜单管理 switches between the window menu and the command menus, one row at a time.
    for (const char* when : {"first switch", "second switch", "third switch"}) {
        menuSwitch->trigger();
        QVERIFY(main.MainMenu1->isHidden() != commandRow->isHidden());
        inReachNow(when);
        if (QTest::currentTestFailed())
            return;
    }
    // "系统菜单" turned off while the window menu is hidden: the window menu comes back.
    QVERIFY(main.MainMenu1->isHidden());
    commandMenus->trigger();
    QVERIFY(commandRow->isHidden());
    QVERIFY(!main.MainMenu1->isHidden());
    inReachNow("command menus off");
    commandMenus->trigger();
    inReachNow("command menus on again");
    // A new navigator keeps the view menu in the window menu.
    loginAsAdmin();
    main.ReLoginExecute();
    menuSwitch->trigger();
    menuSwitch->trigger();
    inReachNow("after a new login");
}

void LauncherTest::closeAllDataWindowsClosesTheTableWindow()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    main.OutLookItemClick(QStringLiteral("人员档案"), 0);
    QVERIFY(frmDBGrid);
    // The re-login closes the data windows: the last user's records do not stay on screen.
    main.CloseAllDataWindows();
    deleteClosedWindows();
    QVERIFY(!frmDBGrid);
    QVERIFY(!main.ActionToolBar2->isVisibleTo(&main));
}

void LauncherTest::statisticsItemOpensWizard()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    // A management user of the personnel office.
    session().UserLevel = 1;
    session().CurrentUserGroup = QStringLiteral("人事科");
    bool shown = false;
    QString condition;
    expectStatWizard(QStringLiteral("数据统计"), &shown, &condition);
    main.MenuItemClick(QStringLiteral("人员档案统计"), PictureStatistics);
    QVERIFY(shown);
    QCOMPARE(CurAppTitle, QStringLiteral("人员档案"));
    // The row filter, and the user's department in the application's department column, quoted.
    QCOMPARE(condition, QStringLiteral("性别='男' and [部门]='人事科'"));

    // The administrator counts everything from the menu.
    session().UserLevel = 0;
    shown = false;
    condition = QStringLiteral("未变");
    expectStatWizard(QStringLiteral("数据统计"), &shown, &condition);
    main.MenuItemClick(QStringLiteral("人员档案统计"), PictureStatistics);
    QVERIFY(shown);
    QCOMPARE(condition, QString());
}

// A statistics entry named otherwise than its table ("车辆管理统计" over 车辆档案) counts the
// application over that table: the wizard gets the application, never the bare table.
void LauncherTest::statisticsEntryOverAnotherTitle()
{
    MainFixture f;
    QStringList rows = libraryRows;
    rows << "create table 车辆档案 (车牌号 varchar(10), 车型 varchar(10))"
         << "insert into 车辆档案 values ('京A0001', '轿车')"
         << "insert into usys_system(Parent,child,AppTitle,FirstTable,Flag,dispID,Owner,ShareFlag) "
            "values('1','7','车辆信息','车辆档案','1',6,'admin',true)"
         << "insert into usys_system(Parent,child,AppTitle,FirstTable,Flag,dispID,Owner,ShareFlag) "
            "values('1','8','车辆管理统计','车辆档案','1',7,'admin',true)"
         << "insert into usys_dict(TableName,EField,CField,CountFlag) values('车辆信息','车型','车型',true)";
    TfrmMain& main = f.createWithDefaultLibrary(rows);
    session().UserLevel = 0;
    QString app;
    QStringList fields;
    onModal([&](QWidget* w) {
        if (auto* wizard = qobject_cast<zel::TfrmTJWizard*>(w)) {
            app = wizard->AppName;
            fields = wizard->StatFields;
        }
        w->close();
    });
    ShowMessageHook = testsupport::recordMessage;
    testsupport::messages.clear();
    main.OpenModule(QStringLiteral("车辆管理统计"), QStringLiteral("1"));
    QCOMPARE(app, QStringLiteral("车辆信息"));
    QCOMPARE(fields, QStringList{QStringLiteral("车型")});
    QVERIFY2(testsupport::messages.isEmpty(), qPrintable(testsupport::messageTexts().join(u'\n')));
}

// The table window's "  统计  " counts under the window's row filter, and so does "图表统计".
void LauncherTest::tableWindowStatisticsButton()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    main.show();
    main.OutLookItemClick(QStringLiteral("人员档案"), 0);
    QVERIFY(frmDBGrid);
    const QString rowFilter = frmDBGrid->context().gridRowFilter;
    QVERIFY(!rowFilter.isEmpty());
    for (const QString& name : {QStringLiteral("btnStat1"), QStringLiteral("btnStat")}) {
        bool shown = false;
        QString condition;
        expectStatWizard(QStringLiteral("数据统计"), &shown, &condition);
        frmDBGrid->item(name)->trigger();
        QVERIFY2(shown, qPrintable(name));
        QCOMPARE(condition, rowFilter);
    }
}

// A shared application opened before a login is a record form of its own: the post statement
// of the application opened before does not go with it.
void LauncherTest::sharedFormCarriesNoPostStatement()
{
    MainFixture f;
    QStringList rows = libraryRows;
    rows << "update usys_system set DDLSQL='delete from 人员档案', DDLHint='已删除' where AppTitle='人员档案'";
    TfrmMain& main = f.createWithDefaultLibrary(rows);
    main.OutLookItemClick(QStringLiteral("人员档案"), 0);
    QVERIFY(frmDBGrid);
    QCOMPARE(frmDBGrid->context().ddlSql, QStringLiteral("delete from 人员档案"));
    main.CloseAllDataWindows();
    deleteClosedWindows();

    session().LibraryReady = false;
    if (!session().PermittedModules.contains(QStringLiteral("通讯录")))
        session().PermittedModules << QStringLiteral("通讯录");
    std::optional<AppContext> shown; // the application of the form that opened
    onModal([&shown](QWidget* w) {
        auto* form = qobject_cast<TfrmMdiChildNew*>(w);
        QVERIFY(form);
        shown = form->context();
        form->askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
        form->close();
    });
    main.OpenModule(QStringLiteral("通讯录"), QStringLiteral("0"));
    QVERIFY(shown);
    QCOMPARE(shown->title, QStringLiteral("通讯录"));
    QCOMPARE(shown->ddlSql, QString());
    QCOMPARE(shown->ddlHint, QString());
}

// An ordinary user without rights rows opens record forms from the menu, with other windows in
// between: each form has the rights of its own application (the shared 通讯录 every right, the
// unshared 值班记录 none), never those of the window opened before.
void LauncherTest::formRightsAreTheirOwnApplications()
{
    MainFixture f;
    QStringList rows = libraryRows;
    rows << "create table 值班记录 (日期 varchar(10), 值班人 varchar(20))"
         << "insert into 值班记录 values ('2024-05-06', '王建国')"
         << "insert into usys_system(Parent,child,AppTitle,FirstTable,Flag,dispID,Owner,ShareFlag) "
            "values('1','7','值班记录','值班记录','0',6,'admin',false)";
    TfrmMain& main = f.createWithDefaultLibrary(rows);
    session().UserLevel = 2;
    session().CurrentUserName = session().LoggedInUser = QStringLiteral("lisi");
    for (const char* title : {"通讯录", "值班记录", "人员档案", "邮编大全"})
        session().PermittedModules << QString::fromUtf8(title);

    auto formCommands = [&main](const QString& title) {
        QStringList shown;
        bool opened = false;
        onModal([&](QWidget* w) {
            auto* form = qobject_cast<TfrmMdiChildNew*>(w);
            QVERIFY(form);
            for (QAction* a : {form->btnAdd, form->btnModi, form->btnDel, form->btnSave})
                if (a->isVisible())
                    shown << a->objectName();
            opened = true;
            form->close();
        });
        main.MenuItemClick(title, PictureRecordForm);
        deleteClosedWindows();
        return opened ? shown : QStringList{QStringLiteral("not opened")};
    };
    const QStringList all{"btnAdd", "btnModi", "btnDel", "btnSave"};

    // An office tool first: it leaves no shared application behind.
    bool toolShown = false;
    onModal([&toolShown](QWidget* w) {
        toolShown = true;
        w->close();
    });
    main.OpenBuiltinTool(QStringLiteral("邮编大全"));
    QVERIFY(toolShown);
    messages.clear(); // this library has no postcode table for the tool to read
    QCOMPARE(formCommands(QStringLiteral("通讯录")), all);
    // A shared application's table window first: it lends nothing to an unshared form.
    main.OutLookItemClick(QStringLiteral("人员档案"), 0);
    QVERIFY(frmDBGrid);
    main.CloseAllDataWindows();
    deleteClosedWindows();
    QCOMPARE(formCommands(QStringLiteral("值班记录")), QStringList());
    QCOMPARE(formCommands(QStringLiteral("通讯录")), all);
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
}

void LauncherTest::refusedWithoutPermission()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    session().UserLevel = 2;
    session().PermittedModules.removeAll(QStringLiteral("机密档案"));
    main.OpenModule(QStringLiteral("机密档案"), QStringLiteral("1"));
    QVERIFY(!frmDBGrid);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("当前用户无权限操作【机密档案】,请与管理员联系！"));
    QCOMPARE(messages[0].caption, QStringLiteral("系统提示"));

    messages.clear();
    main.OpenModule(QStringLiteral("用户管理"), QString());
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("当前用户无权限操作【用户管理】,其权限只有管理员可用！"));
}

void LauncherTest::builtinToolOpensItsWindow()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    bool shown = false;
    onModal([&shown](QWidget* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("邮政编码区号查询系统"));
        shown = true;
        w->close();
    });
    main.OutLookItemClick(QStringLiteral("邮编大全"), 0);
    QVERIFY(shown);
}

// 系统管理 ▸ 组织机构 in the outlook bar opens the organisation window, not the user manager.
void LauncherTest::systemGroupOpensTheOrganisation()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    zel::ui::OutlookBar* bar = main.mxOutlookBarPro;
    const int group = bar->groupCount() - 1;
    QCOMPARE(bar->groupCaption(group), QStringLiteral("系统管理"));
    int button = -1;
    for (int b = 0; b < bar->buttonCount(group); ++b)
        if (bar->buttonCaption(group, b) == QStringLiteral("组织机构"))
            button = b;
    QVERIFY(button >= 0);
    QString opened;
    onModal([&opened](QWidget* w) {
        opened = w->windowTitle();
        w->close();
    });
    emit bar->buttonClicked(group, button);
    QCOMPARE(opened, QStringLiteral("组织机构及用户管理"));
}

void LauncherTest::externalEntriesStartOnTheDesktop()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    DesktopRecorder desktop;
    main.OutLookItemClick(QStringLiteral("单位网站"), -1);
    main.MenuItemClick(QStringLiteral("单位网站"), PictureWeb);
    main.OpenModule(QStringLiteral("单位网站"), QString());
    QCOMPARE(desktop.opened, (QStringList{"http://localhost/", "http://localhost/", "http://localhost/"}));
    QVERIFY(desktop.started.isEmpty());
    QVERIFY(messages.isEmpty());
}

void LauncherTest::failedDesktopStartsAreReported()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    DesktopRecorder desktop;
    desktop.refuse = true;
    main.OutLookItemClick(QStringLiteral("单位网站"), -1);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text,
             QStringLiteral("没能打开“http://localhost/”。\n已试过：交给桌面的默认浏览器打开，"
                            "但桌面没有设定浏览器，或浏览器没有启动。"));
    QCOMPARE(messages[0].caption, QStringLiteral("系统提示"));

    messages.clear();
    main.action(QStringLiteral("Computer"))->trigger(); // 我的电脑: the root folder
    QCOMPARE(desktop.opened.last(), QStringLiteral("file:///"));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text,
             QStringLiteral("没能打开文件夹“/”。\n已试过：交给桌面的文件管理器打开，"
                            "但桌面没有设定文件管理器，或它没有启动。"));

    messages.clear();
    DesktopProgram editor;
    editor.program = QStringLiteral("/usr/bin/gedit");
    editor.arguments = QStringList{QStringLiteral("a.txt")};
    QVERIFY(!StartDesktopProgram(editor));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("没能启动程序。\n已试过：启动“/usr/bin/gedit a.txt”，但它没有启动。"));
}

void LauncherTest::libreOfficeWithoutWindowIsReported()
{
    QTemporaryDir dir;
    ShowMessageHook = testsupport::recordMessage;
    messages.clear();
    const QString ran = dir.filePath(QStringLiteral("ran"));
    DesktopProgram office;
    office.program = dir.filePath(QStringLiteral("soffice"));
    office.arguments = QStringList{QStringLiteral("--writer")};
    writeScript(office.program,
                "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\necho 'Failed to open display' >&2\nexit 1\n");
    const QString failure = QStringLiteral("启动Microsoft Word失败!");
    const QString tried = failure + QStringLiteral("\n已试过：启动“") + office.program
        + QStringLiteral(" --writer”。\n");

    // A LibreOffice without a desktop plug-in shows no window: it is not started.
    QVERIFY(!StartDesktopProgram(office, failure));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].text.startsWith(tried), qPrintable(messages[0].text));
    QVERIFY(messages[0].text.contains(QStringLiteral("不带界面")));
    QVERIFY(!QFile::exists(ran));

    // With one it starts; ending with a failure as it starts is told, with what it said.
    messages.clear();
    QFile plugin(dir.filePath(QStringLiteral("libvclplug_genlo.so")));
    QVERIFY(plugin.open(QIODevice::WriteOnly));
    plugin.close();
    QVERIFY(StartDesktopProgram(office, failure));
    QTRY_COMPARE(messages.size(), 1);
    QVERIFY2(messages[0].text.startsWith(tried), qPrintable(messages[0].text));
    QVERIFY(messages[0].text.contains(QStringLiteral("退出码 1")));
    QVERIFY(messages[0].text.contains(QStringLiteral("Failed to open display")));
    QVERIFY(QFile::exists(ran));

    // Handed over to a LibreOffice already running, it ends with success at once: nothing to tell.
    messages.clear();
    QFile::remove(ran);
    writeScript(office.program, "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\nexit 0\n");
    QVERIFY(StartDesktopProgram(office, failure));
    QTRY_VERIFY(QFile::exists(ran));
    QTest::qWait(200);
    QVERIFY(messages.isEmpty());
}

void LauncherTest::executableDocumentIsRefused()
{
    QTemporaryDir dir;
    DesktopRecorder desktop;
    ShowMessageHook = testsupport::recordMessage;
    messages.clear();
    const QString program = dir.filePath(QStringLiteral("手册.doc"));
    QFile f(program);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nrm -rf ~\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!OpenDocumentPath(program));
    QVERIFY(desktop.opened.isEmpty());
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].text.contains(QStringLiteral("是可执行程序")));

    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(OpenDocumentPath(program));
    QCOMPARE(desktop.opened, QStringList{QUrl::fromLocalFile(program).toString()});
}

void LauncherTest::missingHelpFile()
{
    MainFixture f;
    TfrmMain& main = f.create();
    DesktopRecorder desktop;
    main.action(QStringLiteral("HelpDoc"))->trigger();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text,
             QStringLiteral("帮助文件\"") + ProgramDir + QStringLiteral("泽尔用户手册.doc\"不存在！"));
    QVERIFY(desktop.opened.isEmpty());

    QFile help(f.programFile(QStringLiteral("泽尔用户手册.doc")));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    main.action(QStringLiteral("HelpDoc"))->trigger();
    QCOMPARE(desktop.opened.size(), 1);
}

void LauncherTest::noNewMessages()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    main.InfoViewExecute();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("没有发现新消息!"));
}

void LauncherTest::newFormNeedsAnOpenedApplication()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    const QString before = registryValue(QStringLiteral("select count(*) from usys_system"));
    main.NewFormExecute();
    main.NewGridExecute();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(registryValue(QStringLiteral("select count(*) from usys_system")), before);
}

void LauncherTest::newFormRegistersRowAndNode()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    main.OutLookItemClick(QStringLiteral("人员档案"), 0);
    main.CloseFormExecute();
    deleteClosedWindows();
    main.btnTreeClick();
    main.TreeView1->setCurrentItem(node(main.TreeView1, QStringLiteral("人员档案")));

    bool shown = false;
    bool designToolbar = false;
    expectRecordForm(QStringLiteral("创建数据窗口"), &shown, &designToolbar);
    main.NewFormExecute();
    QVERIFY(shown);
    QVERIFY(designToolbar);
    QVERIFY(!ShowDesignToolbar);
    QTreeWidgetItem* created = node(main.TreeView1, QStringLiteral("创建数据窗口"));
    QVERIFY(created);
    QCOMPARE(created->parent(), node(main.TreeView1, QStringLiteral("人事管理")));
    const int id = NavigatorTree::nodeId(created);
    RegistryNode row;
    QVERIFY(ReadRegistryNode(id, row));
    QCOMPARE(row.flag, QStringLiteral("0"));
    QCOMPARE(row.firstTable, QStringLiteral("人员档案"));
    QCOMPARE(row.parent, QStringLiteral("1"));
    QVERIFY(session().PermittedModules.contains(QStringLiteral("创建数据窗口")));
    QVERIFY(main.NavigatorChanged);

    // Opened again, the new application shows its own form: no second application is made.
    const QString rows = registryValue(QStringLiteral("select count(*) from usys_system"));
    shown = false;
    expectRecordForm(QStringLiteral("创建数据窗口"), &shown, &designToolbar);
    main.OpenDataWindow(QStringLiteral("创建数据窗口"));
    QVERIFY(shown);
    QVERIFY(!designToolbar);
    QCOMPARE(registryValue(QStringLiteral("select count(*) from usys_system")), rows);

    // A new table application over the same table, under the same title until it is renamed.
    main.TreeView1->setCurrentItem(created);
    main.NewGridExecute();
    QVERIFY(frmDBGrid);
    QCOMPARE(frmDBGrid->windowTitle(), QStringLiteral("创建数据窗口"));
    QTreeWidgetItem* grid = main.TreeView1->currentItem();
    QVERIFY(grid != created);
    QCOMPARE(NavigatorTree::nodePicture(grid), int(PictureTableWindow));
    QCOMPARE(grid->parent(), created->parent());
    // Renaming works on the node's row alone: the record form of the same title keeps it.
    grid->setText(0, QStringLiteral("新表格"));
    QVERIFY(messages.isEmpty());
    QVERIFY(ReadRegistryNode(NavigatorTree::nodeId(grid), row));
    QCOMPARE(row.title, QStringLiteral("新表格"));
    QCOMPARE(row.flag, QStringLiteral("1"));
    QVERIFY(ReadRegistryNode(id, row));
    QCOMPARE(row.title, QStringLiteral("创建数据窗口"));
}

// A new table application takes the table and fields of the application opened last, and nothing
// else of it: the window opens as the new registry row says, without the other's post statement,
// row filter or record hint.
void LauncherTest::newGridTakesTableAndFieldsOnly()
{
    MainFixture f;
    QStringList rows = libraryRows;
    rows << "update usys_system set DDLSQL='delete from 人员档案', RecordHints='人数', FirstFieldlist='姓名,性别' "
            "where AppTitle='人员档案'";
    TfrmMain& main = f.createWithDefaultLibrary(rows);
    main.OutLookItemClick(QStringLiteral("人员档案"), 0);
    QVERIFY(frmDBGrid);
    QCOMPARE(frmDBGrid->context().ddlSql, QStringLiteral("delete from 人员档案"));
    main.btnTreeClick();
    main.NewGridExecute(); // the open window closes first
    QTRY_VERIFY(frmDBGrid && frmDBGrid->windowTitle() == QStringLiteral("创建数据窗口"));
    const AppContext& app = frmDBGrid->context();
    QCOMPARE(app.fieldList, QStringLiteral("姓名,性别"));
    QCOMPARE(app.openedTable, QStringLiteral("人员档案"));
    QVERIFY(app.ddlSql.isEmpty());
    QVERIFY(app.appRowFilter.isEmpty());
    QCOMPARE(app.recordHints, QStringLiteral("记录数"));
    QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 3); // every row, not only those of 性别='男'
    QVERIFY(messages.isEmpty());
}

// A table made by 数据库管理 and in no application yet: "数据表" lists the library's tables, one
// opens as it stands, and 表格应用 makes it an application; without a table open, the message says
// that way.
void LauncherTest::libraryTableBecomesApplication()
{
    MainFixture f;
    QStringList rows = libraryRows;
    rows << QStringLiteral("create table 车辆档案 (车牌号 varchar(10), 品牌 varchar(20))")
         << QStringLiteral("insert into 车辆档案 values ('湘A12345', '红旗')");
    TfrmMain& main = f.createWithDefaultLibrary(rows);
    main.NewGridExecute();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().text.contains(QStringLiteral("“数据表”")), qPrintable(messages.first().text));
    messages.clear();

    main.usys_DataTable->trigger();
    QVERIFY(main.TreeView2->isVisible() || main.TreeView2->isVisibleTo(&main));
    QTreeWidgetItem* root = main.TreeView2->topLevelItem(0);
    QVERIFY(root);
    QCOMPARE(root->text(0), QStringLiteral("数据表"));
    QStringList tables;
    for (int i = 0; i < root->childCount(); ++i)
        tables << root->child(i)->text(0);
    QVERIFY(tables.contains(QStringLiteral("车辆档案")));
    QVERIFY(!tables.contains(QStringLiteral("usys_system"), Qt::CaseInsensitive));
    main.TreeView2Click(root->child(int(tables.indexOf(QStringLiteral("车辆档案")))));
    QVERIFY(frmDBGrid);
    QCOMPARE(frmDBGrid->windowTitle(), QStringLiteral("车辆档案"));
    QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 1);
    QVERIFY(messages.isEmpty());
    // The window shows the table itself: its statistics count the table, not an application.
    QString counted;
    onModal([&counted](QWidget* w) {
        auto* wizard = qobject_cast<zel::TfrmTJWizard*>(w);
        QVERIFY(wizard);
        if (wizard->DirectSource)
            counted = wizard->AppName;
        wizard->close();
    });
    frmDBGrid->item(QStringLiteral("btnStat"))->trigger();
    QCOMPARE(counted, QStringLiteral("车辆档案"));
    messages.clear();

    // Another panel in front releases "数据表": one press brings the tables back.
    main.ToolButton1Click();
    QVERIFY(!main.TreeView2->isVisibleTo(&main));
    QVERIFY(!main.usys_DataTable->isChecked());
    main.usys_DataTable->trigger();
    QVERIFY(main.TreeView2->isVisibleTo(&main));

    main.CloseFormExecute();
    deleteClosedWindows();
    main.btnTreeClick();
    QVERIFY(!main.usys_DataTable->isChecked());
    main.NewGridExecute();
    QVERIFY(frmDBGrid);
    QCOMPARE(frmDBGrid->windowTitle(), QStringLiteral("创建数据窗口"));
    QCOMPARE(registryValue(QStringLiteral("select FirstTable from usys_system where AppTitle='创建数据窗口'")),
             QStringLiteral("车辆档案"));
}

// 表格应用 while the table's window is open: the window closes and the new application opens in
// its place; a close the user cancels keeps the window and registers nothing.
void LauncherTest::newGridClosesTheOpenTableWindow()
{
    MainFixture f;
    QStringList rows = libraryRows;
    rows << QStringLiteral("create table 车辆档案 (车牌号 varchar(10), 品牌 varchar(20))")
         << QStringLiteral("insert into 车辆档案 values ('湘A12345', '红旗')");
    TfrmMain& main = f.createWithDefaultLibrary(rows);
    main.usys_DataTable->trigger();
    QTreeWidgetItem* root = main.TreeView2->topLevelItem(0);
    QVERIFY(root);
    QTreeWidgetItem* table = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == QStringLiteral("车辆档案"))
            table = root->child(i);
    QVERIFY(table);
    const QString newRows = QStringLiteral("select count(*) from usys_system where AppTitle='创建数据窗口'");

    // Cancelled: the record being edited keeps its window, and no application is made.
    main.TreeView2Click(table);
    QPointer<TfrmDBGrid> first = frmDBGrid;
    QVERIFY(first);
    first->ADOQuery->edit();
    first->ADOQuery->fieldByName(QStringLiteral("品牌"))->setAsString(QStringLiteral("解放"));
    QString question;
    answerBox(QMessageBox::Cancel, &question);
    main.NewGridExecute();
    QCOMPARE(question, QStringLiteral("数据正在编辑，保存吗?"));
    deleteClosedWindows();
    QCoreApplication::processEvents();
    QCOMPARE(frmDBGrid, first.data());
    QVERIFY(first->isVisible());
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().text.contains(QStringLiteral("【车辆档案】没有关闭")), qPrintable(messages.first().text));
    QCOMPARE(registryValue(newRows), QStringLiteral("0"));
    messages.clear();

    // Closed: the edit is saved as answered, and the new application opens in a new window.
    answerBox(QMessageBox::Yes);
    main.NewGridExecute();
    deleteClosedWindows();
    QCoreApplication::processEvents();
    QVERIFY(!first);
    QVERIFY(frmDBGrid);
    QCOMPARE(frmDBGrid->windowTitle(), QStringLiteral("创建数据窗口"));
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    QCOMPARE(registryValue(newRows), QStringLiteral("1"));
    QCOMPARE(registryValue(QStringLiteral("select FirstTable from usys_system where AppTitle='创建数据窗口'")),
             QStringLiteral("车辆档案"));
    QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 1);
    QCOMPARE(registryValue(QStringLiteral("select 品牌 from 车辆档案")), QStringLiteral("解放"));
}

// The main tool bar's buttons of the dictionary, the menu switch and the navigator panel, and the
// places of "数据表" and "可选值" in the command menus.
void LauncherTest::mainToolBarAndMenus()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    const std::pair<const char*, const char*> buttons[] = {{"btnDict", "Dictonary"},
                                                           {"btnMenu", "UserMenu"},
                                                           {"btnWindowList", "ResourceList"}};
    for (const auto& [button, command] : buttons) {
        auto* b = main.CoolBar2->findChild<QToolButton*>(QString::fromLatin1(button));
        QVERIFY2(b, button);
        QCOMPARE(b->defaultAction()->objectName(), QString::fromLatin1(command));
    }
    QVERIFY(main.action(QStringLiteral("Dictonary"))->isEnabled()); // an administrator's
    auto menuOf = [&](const QString& caption) -> QMenu* {
        for (QAction* top : main.ActionMainMenuBar1->actions())
            if (top->text() == caption)
                return top->menu();
        return nullptr;
    };
    QVERIFY(menuOf(QStringLiteral("系统(&S)"))->actions().contains(main.usys_DataTable));
    QAction* selectItem = main.action(QStringLiteral("SelectItem"));
    QVERIFY(menuOf(QStringLiteral("表格(&G)"))->actions().contains(selectItem));
    QVERIFY(selectItem->menu()->actions().contains(main.action(QStringLiteral("N37"))));
    QVERIFY(main.ActionToolBar2->actions().contains(selectItem));
}

void LauncherTest::treeEditing()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    main.btnTreeClick();
    QVERIFY(main.navigatorTreeShown());
    QTreeWidget* tree = main.TreeView1;
    QVERIFY(node(tree, QStringLiteral("人员档案")));
    QCOMPARE(node(tree, QStringLiteral("人员档案"))->parent(), node(tree, QStringLiteral("人事管理")));
    QVERIFY(main.PopupMenuCenter->actions().contains(main.action(QStringLiteral("RenameNode"))));

    // A main folder and a sub folder below it.
    main.mkMDIRExecute();
    QTreeWidgetItem* top = tree->currentItem();
    QCOMPARE(top->text(0), QStringLiteral("新目录"));
    main.mkCDIRExecute();
    QTreeWidgetItem* sub = tree->currentItem();
    QCOMPARE(sub->parent(), top);
    QCOMPARE(
        registryValue(QStringLiteral("select Parent from usys_system where id=%1").arg(NavigatorTree::nodeId(sub))),
        registryValue(QStringLiteral("select child from usys_system where id=%1").arg(NavigatorTree::nodeId(top))));

    // Renaming in place: a title in use is refused and the node keeps its name.
    tree->setCurrentItem(top);
    top->setText(0, QStringLiteral("人员档案"));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("应用已经存在,修改错误!"));
    QCOMPARE(top->text(0), QStringLiteral("新目录"));
    top->setText(0, QStringLiteral("资料"));
    QCOMPARE(registryValue(
                 QStringLiteral("select AppTitle from usys_system where id=%1").arg(NavigatorTree::nodeId(top))),
             QStringLiteral("资料"));

    // A folder never moves into its own subtree, and never onto an application: no question.
    {
        UnexpectedDialogs dialogs;
        QVERIFY(!main.TreeView1DragDrop(top, sub));
        QVERIFY(!main.TreeView1DragDrop(top, top));
        QVERIFY(!main.TreeView1DragDrop(sub, node(tree, QStringLiteral("人员档案"))));
        QCOMPARE(dialogs.count, 0);
    }
    // An application moves into a folder after the question.
    QTreeWidgetItem* app = node(tree, QStringLiteral("通讯录"));
    QString question;
    answerBox(QMessageBox::Yes, &question);
    QVERIFY(main.TreeView1DragDrop(app, sub));
    QCOMPARE(question, QStringLiteral("是否确认要移动该节点?"));
    QCOMPARE(app->parent(), sub);
    QCOMPARE(registryValue(QStringLiteral("select Parent from usys_system where AppTitle='通讯录'")),
             registryValue(
                 QStringLiteral("select child from usys_system where id=%1").arg(NavigatorTree::nodeId(sub))));

    // A folder with entries is not deleted; an application is, after its question.
    messages.clear();
    tree->setCurrentItem(top);
    main.deleteNodeExecute();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("该结点包含子结点，请先删除其子结点后，再对其进行删除！"));
    tree->setCurrentItem(app);
    answerBox(QMessageBox::No, &question);
    main.deleteNodeExecute();
    QCOMPARE(question, QStringLiteral("是否确定要删除数据窗体:[通讯录]?"));
    QVERIFY(node(tree, QStringLiteral("通讯录")));
    answerBox(QMessageBox::Yes);
    main.deleteNodeExecute();
    QVERIFY(!node(tree, QStringLiteral("通讯录")));
    QCOMPARE(registryValue(QStringLiteral("select count(*) from usys_system where AppTitle='通讯录'")),
             QStringLiteral("0"));

    // Back to the outlook bar: the navigator is rebuilt with the changes.
    QVERIFY(main.NavigatorChanged);
    main.btnTreeClick();
    QVERIFY(!main.navigatorTreeShown());
    QVERIFY(!main.NavigatorChanged);
    QStringList groups;
    for (int g = 0; g < main.mxOutlookBarPro->groupCount(); ++g)
        groups << main.mxOutlookBarPro->groupCaption(g);
    QVERIFY(groups.contains(QStringLiteral("资料")));
}

void LauncherTest::treeOpenerRepointsInExternalSourceMode()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(
        libraryRows + QStringList{"update usys_system set Flag='1' where AppTitle='通讯录'"});
    main.btnTreeClick();
    session().ExternalSourceMode = true;
    QTreeWidget* tree = main.TreeView1;

    tree->setCurrentItem(node(tree, QStringLiteral("人员档案")));
    main.OpenModuleFromTree();
    QVERIFY(frmDBGrid);
    QVERIFY(frmDBGrid->isMdiChild());
    TfrmDBGrid* window = frmDBGrid;
    QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 2); // the stored filter 性别='男'

    // Another table application: the open window shows it instead of a second window opening.
    tree->setCurrentItem(node(tree, QStringLiteral("通讯录")));
    main.OpenModuleFromTree();
    QCOMPARE(frmDBGrid, window);
    QCOMPARE(frmDBGrid->windowTitle(), QStringLiteral("通讯录"));
    QCOMPARE(frmDBGrid->ADOTable1->tableName(), QStringLiteral("通讯录"));
    QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 1);
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    QVERIFY(!main.action(QStringLiteral("EditMode"))->isChecked());

    // Its own node again changes nothing.
    main.OpenModuleFromTree();
    QVERIFY(frmDBGrid->GridWindowActive);
    QCOMPARE(frmDBGrid, window);
    QVERIFY(messages.isEmpty());
}

QTEST_MAIN(LauncherTest)
#include "LauncherTest.moc"
