// The navigator built into a menu bar and an outlook bar: items and groups from the registry,
// clicks that reach the launcher with caption and picture or tag, rebuilding, the look from the
// settings file, the web mode and the accelerators.

#include "RegistryFixture.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "platform/text/IniFile.h"
#include "platform/ui/OutlookBar.h"
#include "shell/Navigator.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using zel::ui::OutlookBar;

using namespace zel;

namespace {

// Returns the captions in list order, mnemonics such as "(&F)" included, so one comparison checks
// number, order and text.
QStringList texts(const QList<QAction*>& actions)
{
    QStringList result;
    for (const QAction* a : actions)
        result << a->text();
    return result;
}

// Walks the groups by index, so comparing the result also fixes their order.
QStringList groupCaptions(const OutlookBar& bar)
{
    QStringList result;
    for (int g = 0; g < bar.groupCount(); ++g)
        result << bar.groupCaption(g);
    return result;
}

// Gives the first button with this exact caption, or -1 when the group has none. Of two buttons
// with the same caption the second cannot be reached this way.
int buttonIndex(const OutlookBar& bar, int group, const QString& caption)
{
    for (int b = 0; b < bar.buttonCount(group); ++b) {
        if (bar.buttonCaption(group, b) == caption)
            return b;
    }
    return -1;
}

// The widgets of a main window and a record of the launcher's calls.
struct Window {
    QMenuBar menuBar;
    OutlookBar outlook;
    QTreeWidget tree;
    QMenu fileMenu{QStringLiteral("文件(&F)")};
    QMenu helpMenu{QStringLiteral("帮助(&H)")};
    // Owned here; targets.settingsIni gets the bare pointer, so the file object must live as long
    // as the builds that read it.
    std::unique_ptr<zel::text::IniFile> ini;
    QStringList opened; // "caption|picture" of a menu item, "caption|tag" of an outlook button
    int systemHeaders = 0;
    int classicMenu = 0;
    // Holds pointers to the members above and callbacks that capture this, so a Window has to stay
    // where it was constructed.
    NavigatorTargets targets;

    explicit Window(const QString& iniFile) : ini(std::make_unique<zel::text::IniFile>(iniFile))
    {
        // The bar gets a size and is shown because clickButton aims at real button rectangles.
        outlook.resize(220, 700);
        outlook.show();
        targets.menuBar = &menuBar;
        targets.outlookBar = &outlook;
        targets.tree = &tree;
        targets.fileMenu = &fileMenu;
        targets.helpMenu = &helpMenu;
        targets.settingsIni = ini.get();
        targets.menuItemClick = [this](const QString& caption, int picture) {
            opened << caption + u'|' + QString::number(picture);
        };
        targets.outlookItemClick = [this](const QString& caption, int tag) {
            opened << caption + u'|' + QString::number(tag);
        };
        // Plays the launcher's part: it adds a group of its own with a button that carries its own
        // data. The count shows how often a build asked for it.
        targets.addSystemHeader = [this] {
            ++systemHeaders;
            const int g = outlook.addGroup(QStringLiteral("系统管理"));
            outlook.addButton(g, QStringLiteral("重新登录"), 19, 0, QStringLiteral("own data"));
        };
        targets.useClassicMenu = [this] { ++classicMenu; };
    }

    // Opens the group before asking for the button's rectangle, then clicks its centre in the
    // viewport. A missing caption fails the test, but QVERIFY2 returns from this helper alone, so
    // the calling test still runs on.
    void clickButton(int group, const QString& caption)
    {
        outlook.setActiveGroup(group);
        const int b = buttonIndex(outlook, group, caption);
        QVERIFY2(b >= 0, qPrintable(caption));
        QTest::mouseClick(outlook.viewport(), Qt::LeftButton, {}, outlook.buttonRect(group, b).center());
    }
};

// Two levels: parent "0" is the top, with one application and the folder "2", and three
// applications with the flags 1, 0 and 2 lie below that folder. The order of the calls becomes the
// display order that the tests expect.
void buildRegistry(RegistryFixture& lib)
{
    lib.app("0", "1", "独立应用", "表一", "1");
    lib.folder("0", "2", "人事");
    lib.app("2", "3", "人员档案", "人员档案", "1");
    lib.app("2", "4", "通讯录", "通讯录", "0");
    lib.app("2", "5", "网站", "", "2", {{"ExeFileName", "http://localhost/"}});
    // The dictionary row with CountFlag belongs to 通讯录, the application whose submenu is expected
    // to offer 通讯录统计.
    lib.insert("usys_dict", {{"TableName", "通讯录"}, {"EField", "年龄"}, {"CountFlag", true}});
}

} // namespace

// Qt Test calls init and cleanup around each test function and each data row, so a test may change
// the registry, even drop its table, without touching the next one. The session is global and
// outlives the fixture, which is why init sets the user level again.
class NavigatorWidgetTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        lib = std::make_unique<RegistryFixture>();
        buildRegistry(*lib);
        session().UserLevel = 0;
    }
    // Destroys the library before the next init. The assignment there alone would construct the
    // new fixture while the old one still existed.
    void cleanup() { lib.reset(); }

    void buildFillsMenusAndOutlook();
    void rebuildReplacesEverything();
    void lookFromSettings_data();
    void lookFromSettings();
    void webModeFillsOnlyPermittedTitles();
    void acceleratorsAndHelpMenu();

private:
    std::unique_ptr<RegistryFixture> lib;
};

void NavigatorWidgetTest::buildFillsMenusAndOutlook()
{
    Window w(lib->dir.filePath("zel2000.ini"));
    // A leftover node that the build has to clear. The tree owns it, so nothing here deletes it.
    new QTreeWidgetItem(&w.tree, QStringList{"旧节点"});

    QVERIFY(BuildNavigation(w.targets));
    QCOMPARE(w.tree.topLevelItemCount(), 0);
    QCOMPARE(texts(w.menuBar.actions()), (QStringList{"文件(&F)", "独立应用", "人事"}));
    // The bar must show the caller's own File menu, not a copy with the same caption.
    QCOMPARE(w.menuBar.actions().at(0), w.fileMenu.menuAction());

    QMenu* folder = w.menuBar.actions().at(2)->menu();
    QVERIFY(folder);
    QCOMPARE(texts(folder->actions()), (QStringList{"人员档案", "通讯录", "网站"}));
    // 通讯录 has flag "0" and becomes a submenu. Its first two items share a caption, so the test
    // tells them apart by position here and by picture below.
    QMenu* form = folder->actions().at(1)->menu();
    QVERIFY(form);
    QCOMPARE(texts(form->actions()), (QStringList{"通讯录", "通讯录", "通讯录统计"}));
    QVERIFY(!folder->actions().at(0)->icon().isNull());

    // Group 0 holds the application that lies directly under the root, group 1 is the folder, and
    // the launcher's own group comes last.
    QCOMPARE(groupCaptions(w.outlook), (QStringList{"分组目录", "人事", "系统管理"}));
    QCOMPARE(w.outlook.activeGroup(), 0);
    QCOMPARE(w.systemHeaders, 1);
    QCOMPARE(w.outlook.buttonTag(1, buttonIndex(w.outlook, 1, "网站")), -1);
    // The folder 人事 is not in the list here; in web mode it is.
    QCOMPARE(session().PermittedModules, (QStringList{"独立应用", "人员档案", "通讯录", "网站"}));

    // Menu clicks give the item's picture: the submenu items name their window by it.
    w.menuBar.actions().at(1)->trigger();
    form->actions().at(0)->trigger();
    form->actions().at(1)->trigger();
    form->actions().at(2)->trigger();
    folder->actions().at(2)->trigger();
    QCOMPARE(w.opened, (QStringList{"独立应用|3", "通讯录|3", "通讯录|1", "通讯录统计|5", "网站|8"}));

    // Outlook clicks give the button's tag (-1 for an external entry); the system group's buttons
    // are not the navigator's.
    w.opened.clear();
    w.clickButton(1, "通讯录");
    w.clickButton(1, "网站");
    w.clickButton(0, "独立应用");
    w.clickButton(2, "重新登录");
    // Four clicks leave three records, because 重新登录 belongs to the launcher's group and must not
    // reach outlookItemClick.
    QCOMPARE(w.opened, (QStringList{"通讯录|0", "网站|-1", "独立应用|0"}));
}

void NavigatorWidgetTest::rebuildReplacesEverything()
{
    Window w(lib->dir.filePath("zel2000.ini"));
    QVERIFY(BuildNavigation(w.targets));
    // A rebuild started from a navigator click, as the editing commands do.
    QAction* first = w.menuBar.actions().at(1);
    // The rebuild runs inside the triggered signal of an action it replaces. Destroying that
    // action on the spot would pull it away from under its own signal, so the old items have to
    // outlive the click.
    QObject::connect(first, &QAction::triggered, &w.menuBar, [&w] { BuildNavigation(w.targets); });
    first->trigger();
    // No event loop runs here, so objects released with deleteLater would still be there when the
    // children are counted. This call destroys them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(texts(w.menuBar.actions()), (QStringList{"文件(&F)", "独立应用", "人事"}));
    // A second hit would be a widget left over from the first build.
    QCOMPARE(w.menuBar.findChildren<QWidget*>("MainMenu1").size(), 1);
    QCOMPARE(groupCaptions(w.outlook), (QStringList{"分组目录", "人事", "系统管理"}));
    QCOMPARE(w.outlook.activeGroup(), 0);

    // One click, one call: the connections of the first build are gone.
    w.opened.clear();
    w.clickButton(1, "人员档案");
    w.menuBar.actions().at(2)->menu()->actions().at(0)->trigger();
    // Two clicks, two records: tag 0 from the outlook button, picture 3 from the menu item. A
    // connection that survived the rebuild would add a third.
    QCOMPARE(w.opened, (QStringList{"人员档案|0", "人员档案|3"}));

    // A registry that cannot be read: the old navigator is gone all the same.
    lib->db().execute("drop table usys_system");
    QVERIFY(!BuildNavigation(w.targets));
    // Even after a failed build the File menu and the launcher's system group are present; what
    // came from the registry is not.
    QCOMPARE(texts(w.menuBar.actions()), QStringList{"文件(&F)"});
    QCOMPARE(groupCaptions(w.outlook), QStringList{"系统管理"});
}

void NavigatorWidgetTest::lookFromSettings_data()
{
    QTest::addColumn<QString>("style"); // empty: not stored
    QTest::addColumn<QString>("color");
    QTest::addColumn<int>("look");
    // An invalid QColor means that the bar has no navigator colour of its own.
    QTest::addColumn<QColor>("navigatorColor");

    QTest::newRow("defaults") << ""
                              << "" << 8 << QColor(0xC0, 0xC0, 0xC0);
    // The number holds blue, green and red from the high byte down, so $FF0000 is pure blue.
    QTest::newRow("explorer XP") << "9"
                                 << "$FF0000" << 9 << QColor(0, 0, 0xFF);
    // Style 3 falls back to look 8, the default. The colour is still used: decimal 255 is $0000FF,
    // so the low byte gives pure red.
    QTest::newRow("unknown style") << "3"
                                   << "255" << 8 << QColor(0xFF, 0, 0);
    // Looks 2 and 5 ignore the stored colour. The build must also remove the green set beforehand,
    // or the comparison with the invalid colour fails.
    QTest::newRow("Outlook keeps its colours") << "2"
                                               << "255" << 2 << QColor();
    QTest::newRow("Office 2000 keeps its colours") << "5"
                                                   << "255" << 5 << QColor();
}

void NavigatorWidgetTest::lookFromSettings()
{
    QFETCH(QString, style);
    QFETCH(QString, color);
    QFETCH(int, look);
    QFETCH(QColor, navigatorColor);

    Window w(lib->dir.filePath("zel2000.ini"));
    if (!style.isEmpty())
        w.ini->writeString("Outlook", "style", style);
    if (!color.isEmpty())
        w.ini->writeString("Control", "color", color);
    w.outlook.setNavigatorColor(Qt::green); // left from an earlier build

    QVERIFY(BuildNavigation(w.targets));
    QCOMPARE(int(w.outlook.look()), look);
    QCOMPARE(w.outlook.navigatorColor(), navigatorColor);
}

void NavigatorWidgetTest::webModeFillsOnlyPermittedTitles()
{
    Window w(lib->dir.filePath("zel2000.ini"));
    new QTreeWidgetItem(&w.tree, QStringList{"旧节点"});
    // A global switch, read by the build, so it has to be set before the call.
    FullUIMode = false;
    QVERIFY(BuildNavigation(w.targets));
    QCOMPARE(w.tree.topLevelItemCount(), 0);
    // Not even the File menu is put on the bar in this mode, yet the build reports success and
    // still empties the tree.
    QVERIFY(w.menuBar.actions().isEmpty());
    QCOMPARE(w.outlook.groupCount(), 0);
    QCOMPARE(w.systemHeaders, 0);
    // Five titles, the folder 人事 among them; the full build lists four, without it.
    QCOMPARE(session().PermittedModules, (QStringList{"独立应用", "人事", "人员档案", "通讯录", "网站"}));
}

void NavigatorWidgetTest::acceleratorsAndHelpMenu()
{
    Window w(lib->dir.filePath("zel2000.ini"));
    QVERIFY(BuildNavigation(w.targets));
    QCOMPARE(w.classicMenu, 0);

    // The same window is built twice: first without the setting, then with it, so the classic menu
    // call must come from the second build.
    w.ini->writeString("Control", "menu", "1");
    QVERIFY(BuildNavigation(w.targets));
    // The letters run on from V in menu order, the File menu keeps its own F, and the Help menu is
    // appended last.
    const QStringList expected{"文件(&F)", "独立应用(&V)", "人事(&W)", "帮助(&H)"};
    QCOMPARE(texts(w.menuBar.actions()), expected);
    QCOMPARE(w.classicMenu, 1);

    // Called again (the settings dialog does): nothing doubles.
    AssignMenuAccelerators(w.targets);
    // A second pass that did not notice the marks would give captions such as "独立应用(&V)(&V)" or a
    // second Help menu.
    QCOMPARE(texts(w.menuBar.actions()), expected);
}

QTEST_MAIN(NavigatorWidgetTest)
#include "NavigatorWidgetTest.moc"
