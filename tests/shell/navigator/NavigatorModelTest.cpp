// The navigator read from registry rows: kinds and pictures, submenus of record-form
// applications, who sees what (owner, shared, rights rows), the permitted titles, the restricted
// web mode, the "分组目录" group, children of hidden applications, and cycles in tree codes.
// Also the accelerator letters of the top-level menus.

#include "RegistryFixture.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "shell/NavigatorModel.h"

#include <QFile>
#include <QTest>

using namespace zel;

namespace {

// The parent name counts only when anyParent is false; passed alone, it is ignored. The first
// match wins, and the pointer leads into plan.menu, so it must not outlive the plan. Null means
// that no entry matches.
const NavigatorMenuEntry* findEntry(const NavigatorPlan& plan, const QString& caption,
                                    const QString& parentName = QString(), bool anyParent = true)
{
    for (const NavigatorMenuEntry& e : plan.menu) {
        if (e.caption == caption && (anyParent || e.parentName == parentName))
            return &e;
    }
    return nullptr;
}

// The items of a record-form submenu have an empty name, whereas entries read from registry rows
// are named "Menu" plus their code. The filter thus leaves out real children of the same parent.
// "通讯录/3/1" reads as caption, picture and kind.
QStringList subCaptions(const NavigatorPlan& plan, const QString& parentName)
{
    QStringList result;
    for (const NavigatorMenuEntry& e : plan.menu) {
        if (e.parentName == parentName && e.name.isEmpty())
            result << QStringLiteral("%1/%2/%3").arg(e.caption).arg(e.picture).arg(e.kind);
    }
    return result;
}

// Gives one string per header, such as "人事:人员档案"; a header without buttons ends at the colon.
QStringList headerCaptions(const NavigatorPlan& plan)
{
    QStringList result;
    for (const NavigatorHeader& h : plan.headers) {
        QStringList buttons;
        for (const NavigatorButton& b : h.buttons)
            buttons << b.caption;
        result << h.caption + QLatin1Char(':') + buttons.join(QLatin1Char(','));
    }
    return result;
}

} // namespace

// ReadNavigation returns the plan for menu and outlook bar and also fills
// session().PermittedModules; BuildNavigationTree, the web mode, is judged by that list alone. The
// session outlives the fixture each test makes for itself, so a test sets the user it needs before
// reading and empties the list before a second reading.
class NavigatorModelTest : public QObject {
    Q_OBJECT

private slots:
    void kindsAndPictures_data();
    void kindsAndPictures();
    void recordFormSubmenus();
    void visibility_data();
    void visibility();
    void webModeListsDirectories();
    void ungroupedApplicationsGetAGroup();
    void childrenOfHiddenApplication();
    void cycleInTreeCodes();
    void moduleRights();
    void iconIndex();
    void accelerators_data();
    void accelerators();
};

// The flag and the first table settle the kind; for Flag "2" the text in ExeFileName decides
// between web page, program and the file's own icon. These entries carry tag -1, the others 0.
void NavigatorModelTest::kindsAndPictures_data()
{
    QTest::addColumn<QString>("firstTable");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("exeFileName");
    QTest::addColumn<int>("picture");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("buttonKind");

    QTest::newRow("table window") << "人员档案"
                                  << "1"
                                  << "" << PictureTableWindow << true << 0 << "";
    QTest::newRow("tool") << ""
                          << "3"
                          << "" << PictureTool << true << 0 << "";
    // Flag "3" wins over the table: the entry stays a tool.
    QTest::newRow("tool with a table") << "某表"
                                       << "3"
                                       << "" << PictureTool << true << 0 << "";
    // Without a table there is nothing to open, so the entry is shown as a folder.
    QTest::newRow("no table, other flag") << ""
                                          << "1"
                                          << "" << PictureFolder << false << 0 << "";
    // An unknown flag costs the entry its picture, but with a table it can still be opened.
    QTest::newRow("unknown flag") << "某表"
                                  << "7"
                                  << "" << PictureNone << true << 0 << "";
    QTest::newRow("web address") << ""
                                 << "2"
                                 << "http://example.com/" << PictureWeb << true << -1 << "";
    QTest::newRow("www address") << ""
                                 << "2"
                                 << "WWW.example.com" << PictureWeb << true << -1 << "";
    // Blanks around the path and the letter case of the extension must not matter.
    QTest::newRow("page file") << ""
                               << "2"
                               << " doc\\readme.Html " << PictureWeb << true << -1 << "";
    QTest::newRow("mht page") << ""
                              << "2"
                              << "doc\\saved.mht" << PictureWeb << true << -1 << "";
    QTest::newRow("missing program") << ""
                                     << "2"
                                     << "nosuch.exe" << PictureProgram << true << -1 << "";
    // The path is stored with a backslash and the test creates tools/calc.sh, so the separator has
    // to be converted before the file can be found.
    QTest::newRow("existing program") << ""
                                      << "2"
                                      << "tools\\calc.sh" << PictureOfFile << true << -1 << "";
    // Only the last part of the path may supply the extension. A plain search for ".htm" would
    // take this program for a web page.
    QTest::newRow("dot in a folder name only") << ""
                                               << "2"
                                               << "a.htm\\prog" << PictureProgram << true << -1 << "";
}

void NavigatorModelTest::kindsAndPictures()
{
    QFETCH(QString, firstTable);
    QFETCH(QString, flag);
    QFETCH(QString, exeFileName);
    QFETCH(int, picture);
    QFETCH(bool, opens);
    QFETCH(int, tag);
    QFETCH(QString, buttonKind);

    RegistryFixture lib;
    // Relative program paths are looked up below the library's folder. An empty file is enough, as
    // only its existence decides.
    QDir(lib.dir.path()).mkpath(QStringLiteral("tools"));
    QFile program(lib.dir.filePath(QStringLiteral("tools/calc.sh")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();

    session().UserLevel = 0;
    lib.folder("0", "1", "目录");
    lib.app("1", "2", "应用", firstTable, flag, {{"ExeFileName", exeFileName}});

    const NavigatorPlan plan = ReadNavigation();
    const NavigatorMenuEntry* e = findEntry(plan, "应用");
    QVERIFY(e);
    // Menu names are built from tree codes: code "2" below "1" gives Menu2 under Menu1.
    QCOMPARE(e->name, QStringLiteral("Menu2"));
    QCOMPARE(e->parentName, QStringLiteral("Menu1"));
    QCOMPARE(e->picture, picture);
    QCOMPARE(e->opens, opens);
    QVERIFY(!e->submenu);
    QCOMPARE(e->kind, QString());
    // Both paths go through canonicalFilePath(), so a temporary folder reached by a symbolic link
    // still compares equal.
    if (picture == PictureOfFile)
        QCOMPARE(QFileInfo(e->iconFile).canonicalFilePath(), QFileInfo(program).canonicalFilePath());

    QCOMPARE(plan.headers.size(), 1);
    QCOMPARE(plan.headers[0].buttons.size(), 1);
    QCOMPARE(plan.headers[0].buttons[0].tag, tag);
    QCOMPARE(plan.headers[0].buttons[0].kind, buttonKind);
    // ReadNavigation puts applications into the permitted titles, not the directory above them.
    QCOMPARE(session().PermittedModules, QStringList{"应用"});
}

// A record-form application becomes a submenu whose items depend on its flag and on its rows in
// usys_dict.
void NavigatorModelTest::recordFormSubmenus()
{
    RegistryFixture lib;
    session().UserLevel = 0;
    lib.folder("0", "1", "人事");
    lib.app("1", "2", "通讯录", "通讯录", "0");
    lib.app("1", "3", "考勤", "考勤", "5");
    lib.app("1", "4", "空表单", "空表单", "0");
    // One row with a lookup table, one with a value list and one with the count flag: together
    // they bring 通讯录 three items beyond the two that 空表单 has without any dictionary row.
    lib.insert("usys_dict", {{"TableName", "通讯录"}, {"EField", "部门"}, {"FromTable", "部门表"}});
    lib.insert("usys_dict", {{"TableName", "通讯录"}, {"EField", "性别"}, {"Range", "男\r\n女"}});
    lib.insert("usys_dict", {{"TableName", "通讯录"}, {"EField", "年龄"}, {"CountFlag", true}});
    lib.insert("usys_dict", {{"TableName", "考勤"}, {"EField", "备注"}, {"Range", "  "}, {"FromTable", ""}});

    const NavigatorPlan plan = ReadNavigation();

    // The caption alone is ambiguous, since the submenu holds items called 通讯录 too. The parent
    // Menu1 picks out the head.
    const NavigatorMenuEntry* head = findEntry(plan, "通讯录", "Menu1", false);
    QVERIFY(head);
    QVERIFY(head->submenu);
    QVERIFY(!head->opens);
    QCOMPARE(head->picture, PictureFolder);
    QCOMPARE(subCaptions(plan, "Menu2"),
             (QStringList{"通讯录/3/1", "通讯录/1/5", "通讯录代码表/7/3", "通讯录列表/6/4", "通讯录统计/5/2"}));
    // Flag "5": no table-window item; a blank value list and an empty lookup table count for nothing.
    QCOMPARE(subCaptions(plan, "Menu3"), QStringList{"考勤/1/5"});
    QCOMPARE(subCaptions(plan, "Menu4"), (QStringList{"空表单/3/1", "空表单/1/5"}));

    // The outlook bar opens a record-form application as its table window; Flag "5" follows its flag.
    QCOMPARE(plan.headers[0].buttons[0].kind, QStringLiteral("1"));
    QCOMPARE(plan.headers[0].buttons[1].kind, QString());
    // Each title is listed once, however many submenu items its application has.
    QCOMPARE(session().PermittedModules, (QStringList{"通讯录", "考勤", "空表单"}));
}

// The two readings differ in the owner test: the menu compares Owner with the display name, the
// web mode with the login id. Rights rows go by the login id in both, and such a row outranks the
// share flag.
void NavigatorModelTest::visibility_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QVariant>("shareFlag");
    QTest::addColumn<QString>("rightsUser"); // empty: no rights row
    QTest::addColumn<bool>("browse");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("shownInWebMode");

    // The display name is "owner", the login id "login1".
    QTest::newRow("owner in other letter case") << "OWNER" << QVariant(false) << "" << false << false << true << false;
    QTest::newRow("owner who is the login id") << "LOGIN1" << QVariant(false) << "" << false << false << false << true;
    QTest::newRow("shared, no rights row") << "admin" << QVariant(true) << "" << false << false << true << true;
    QTest::newRow("shared, stored as 1") << "admin" << QVariant(1) << "" << false << false << true << true;
    // The row exists but grants nothing, and that hides a shared application; without the row it
    // would be shown.
    QTest::newRow("shared, row denies") << "admin" << QVariant(true) << "login1" << false << false << false << false;
    QTest::newRow("not shared, no row") << "admin" << QVariant(false) << "" << false << false << false << false;
    QTest::newRow("null share flag") << "admin" << QVariant() << "" << false << false << false << false;
    QTest::newRow("row gives browse") << "admin" << QVariant(false) << "login1" << true << false << true << true;
    // Update without browse is enough to show the entry.
    QTest::newRow("row gives update") << "admin" << QVariant(false) << "login1" << false << true << true << true;
    QTest::newRow("row of the display name") << "admin" << QVariant(false) << "owner" << true << true << false << false;
}

void NavigatorModelTest::visibility()
{
    QFETCH(QString, owner);
    QFETCH(QVariant, shareFlag);
    QFETCH(QString, rightsUser);
    QFETCH(bool, browse);
    QFETCH(bool, update);
    QFETCH(bool, shown);
    QFETCH(bool, shownInWebMode);

    RegistryFixture lib;
    session().UserLevel = 2;
    session().CurrentUserName = QStringLiteral("owner");
    session().LoggedInUser = QStringLiteral("login1");
    lib.folder("0", "1", "目录");
    const int id = lib.app("1", "2", "应用", "应用表", "1", {{"Owner", owner}, {"ShareFlag", shareFlag}});
    // No row and a row with both rights false are different cases, so an empty user name must not
    // insert anything.
    if (!rightsUser.isEmpty())
        lib.rights(id, rightsUser, browse, update);

    const NavigatorPlan plan = ReadNavigation();
    QCOMPARE(session().PermittedModules.contains("应用"), shown);
    QCOMPARE(findEntry(plan, "应用") != nullptr, shown);
    QCOMPARE(plan.headers.size(), 1); // the directory is always shown
    QCOMPARE(plan.headers[0].buttons.size(), shown ? 1 : 0);

    // The list still holds the result of the first reading. Without clearing it, the row with
    // "OWNER" would find "应用" left over from the menu and fail, because the web mode must not show
    // it.
    session().PermittedModules.clear();
    BuildNavigationTree("0");
    QCOMPARE(session().PermittedModules.contains("应用"), shownInWebMode);

    // The administrator sees everything.
    session().PermittedModules.clear();
    // Level 0 skips owner, share flag and rights rows, so the entry appears even for the data rows
    // that hide it from level 2.
    session().UserLevel = 0;
    ReadNavigation();
    QCOMPARE(session().PermittedModules, QStringList{"应用"});
}

// Unlike ReadNavigation, the web mode lists directories among the permitted titles, each one
// followed by its own contents.
void NavigatorModelTest::webModeListsDirectories()
{
    RegistryFixture lib;
    session().UserLevel = 0;
    lib.folder("0", "1", "人事");
    lib.app("1", "2", "人员档案", "人员档案", "1");
    lib.folder("1", "3", "子目录");
    lib.app("3", "4", "网站", "", "2", {{"ExeFileName", "http://x"}});
    BuildNavigationTree("0");
    QCOMPARE(session().PermittedModules, (QStringList{"人事", "人员档案", "子目录", "网站"}));

    // An ordinary user: a directory counts like any row (here: shared).
    session().PermittedModules.clear();
    session().UserLevel = 2;
    session().LoggedInUser = QStringLiteral("u");
    // 人事 stays unshared and is missing from the result, yet 子目录 below it is listed: a directory
    // the user may not see does not end the descent.
    lib.db().execute("update usys_system set ShareFlag=true where AppTitle='子目录' or AppTitle='网站'");
    BuildNavigationTree("0");
    QCOMPARE(session().PermittedModules, (QStringList{"子目录", "网站"}));
}

// Buttons need a header to sit in, so applications directly under "0" are gathered in a group of
// their own, which comes first and is the open one.
void NavigatorModelTest::ungroupedApplicationsGetAGroup()
{
    RegistryFixture lib;
    session().UserLevel = 0;
    lib.app("0", "1", "独立应用", "表一", "1");
    lib.app("0", "2", "第二个", "表二", "1");
    lib.folder("0", "3", "人事");
    lib.app("3", "4", "人员档案", "人员档案", "1");

    const NavigatorPlan plan = ReadNavigation();
    QCOMPARE(headerCaptions(plan), (QStringList{"分组目录:独立应用,第二个", "人事:人员档案"}));
    QVERIFY(plan.headers[0].open);
    QVERIFY(!plan.headers[1].open);
    // Top-level applications are top-level menu items.
    QCOMPARE(findEntry(plan, "独立应用")->parentName, QString());
    QCOMPARE(findEntry(plan, "人事")->parentName, QString());
    // A top-level directory has no picture in the menu, although its header in the outlook bar
    // shows the folder.
    QCOMPARE(findEntry(plan, "人事")->picture, PictureNone);
}

// Hiding an application does not hide what lies below it. Entry 2 is left out, but its children 3
// and 6 are still visited and judged on their own.
void NavigatorModelTest::childrenOfHiddenApplication()
{
    RegistryFixture lib;
    session().UserLevel = 2;
    session().CurrentUserName = session().LoggedInUser = QStringLiteral("u");
    lib.folder("0", "1", "目录");
    lib.app("1", "2", "隐藏应用", "表", "1", {{"ShareFlag", false}});
    lib.app("2", "3", "其子应用", "表", "1", {{"ShareFlag", true}});
    lib.app("1", "4", "可见应用", "表", "1", {{"ShareFlag", true}});
    lib.app("4", "5", "可见之子", "表", "1", {{"ShareFlag", true}});
    lib.folder("2", "6", "隐藏应用下的目录");

    const NavigatorPlan plan = ReadNavigation();
    QVERIFY(!findEntry(plan, "隐藏应用"));
    // A parent name of Menu2 would point to a menu that was never made, so these entries move up
    // to the top level.
    QCOMPARE(findEntry(plan, "其子应用")->parentName, QString());
    QCOMPARE(findEntry(plan, "隐藏应用下的目录")->parentName, QString());
    QCOMPARE(findEntry(plan, "可见之子")->parentName, QStringLiteral("Menu4"));
    QCOMPARE(session().PermittedModules, (QStringList{"其子应用", "可见应用", "可见之子"}));
    // Buttons go into the last group made so far.
    QCOMPARE(headerCaptions(plan), (QStringList{"目录:其子应用", "隐藏应用下的目录:可见应用,可见之子"}));
}

// Codes are free text in the registry, so an entry can carry the code of one of its own ancestors.
// The walk must list such an entry once and not descend from it again, or it would never end.
void NavigatorModelTest::cycleInTreeCodes()
{
    RegistryFixture lib;
    session().UserLevel = 0;
    lib.folder("0", "1", "甲");
    lib.folder("1", "2", "乙");
    lib.app("2", "1", "回到甲", "表", "1");   // its code is the code of 甲
    lib.app("2", "0", "回到顶层", "表", "1"); // its code is the root's
    lib.app("2", "x", "自身", "表", "1");
    // Compared character by character, "X " would pass for a new code; case and trailing blanks
    // have to be ignored to see that it is "x" again.
    lib.app("x", "X ", "自环", "表", "1"); // the code of its parent, in other case and with a trailing blank

    const NavigatorPlan plan = ReadNavigation();
    QCOMPARE(session().PermittedModules, (QStringList{"回到甲", "回到顶层", "自身", "自环"}));
    // Only the directories 甲 and 乙 make headers; meeting the code "1" a second time adds none.
    QCOMPARE(plan.headers.size(), 2);

    session().PermittedModules.clear();
    BuildNavigationTree("0");
    QCOMPARE(session().PermittedModules, (QStringList{"甲", "乙", "回到甲", "回到顶层", "自身", "自环"}));
}

void NavigatorModelTest::moduleRights()
{
    RegistryFixture lib;
    session().LoggedInUser = QStringLiteral("login1");
    lib.insert("usys_displist",
               {{"Appid", 7},
                {"UserID", "login1"},
                {"addRight", true},
                {"deleteRight", false},
                {"browseRight", true},
                {"updateRight", QVariant()},
                {"printRight", true},
                {"exportRight", false}});

    TAppRights rights;
    // These three start as true because the row denies Delete and Export and holds null for
    // Update. The check below thus proves that they are overwritten and that null counts as no
    // right.
    rights.Update = rights.Delete = rights.Export = true;
    QVERIFY(ReadModuleRights("7", rights));
    QVERIFY(rights.Add && !rights.Delete && rights.Browse && !rights.Update && rights.Print && !rights.Export);

    // No row: the record stays as it was.
    TAppRights unchanged;
    unchanged.Browse = unchanged.Update = true;
    // The return value tells "no row" apart from "row without rights", and callers can keep their
    // preset rights in the first case.
    QVERIFY(!ReadModuleRights("8", unchanged));
    QVERIFY(unchanged.Browse && unchanged.Update && !unchanged.Add);

    // A missing table is created and counts as no row.
    lib.db().execute("drop table usys_displist");
    // Module 7 had a row before the table was dropped; the table made anew is empty, so the answer
    // is now the same as for module 8.
    QVERIFY(!ReadModuleRights("7", unchanged));
    QVERIFY(unchanged.Browse && unchanged.Update);
    QVERIFY(lib.db().tableExists("usys_displist"));
}

// The second argument of ReadIconIndex is a fallback for a title without a row. A row without an
// index of its own gives 0 instead, and the plan then takes the picture of the entry's kind.
void NavigatorModelTest::iconIndex()
{
    RegistryFixture lib;
    lib.app("0", "1", "有图", "表", "1", {{"IconIndex", 12}});
    lib.app("0", "2", "无图", "表", "1");
    QCOMPARE(ReadIconIndex("有图", 5), 12);
    QCOMPARE(ReadIconIndex("无图", 5), 0);
    QCOMPARE(ReadIconIndex("没有此应用", 5), 5);
    // Turns an id into the entry's tree code; an unknown id gives an empty string.
    QCOMPARE(ChildCodeOfId(lib.db().scalar("select id from usys_system where AppTitle='无图'").toInt()),
             QStringLiteral("2"));
    QCOMPARE(ChildCodeOfId(9999), QString());

    // Headers and buttons take the stored index, else the picture of their kind: a folder for a
    // header, the table window for a table application; also a title that finds no row (leading
    // blanks are not ignored).
    session().UserLevel = 0;
    lib.folder("0", "3", "目录一");
    lib.folder("0", "4", "目录二");
    lib.folder("0", "5", "目录三");
    // The header shows the title without its blank, and the search for the icon uses that trimmed
    // title. It does not match the stored " 目录三", so the folder picture has to step in.
    lib.db().execute("update usys_system set AppTitle=' 目录三' where child='5'");
    const NavigatorPlan plan = ReadNavigation();
    QCOMPARE(headerCaptions(plan), (QStringList{"分组目录:有图,无图", "目录一:", "目录二:", "目录三:"}));
    QCOMPARE(plan.headers[0].buttons[0].picture, 12);
    QCOMPARE(plan.headers[0].buttons[1].picture, PictureTableWindow);
    QCOMPARE(plan.headers[1].picture, PictureFolder);
    QCOMPARE(plan.headers[3].picture, PictureFolder);

    // An old registry without the column: 1.
    lib.db().execute("alter table usys_system drop column IconIndex");
    QCOMPARE(ReadIconIndex("有图", 5), 1);
}

// Item 0 is the file menu and keeps its own letter, so a count of n leaves n - 1 letters to give.
void NavigatorModelTest::accelerators_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("letters"); // the accelerators of items 1, 2, ... in order

    QTest::newRow("two items") << 2 << "W";
    // While no letter is skipped, the row ends at W: nine letters run from O to W, and a single
    // one is W itself.
    QTest::newRow("ten items") << 10 << "OPQRSTUVW";
    // Each skipped letter pushes the end one further. Here E, F and H are left out, so the row
    // starts at D and ends at Z, three past W.
    QTest::newRow("E and F skipped") << 21 << "DGIJKLMNOPQRSTUVWXYZ";
    QTest::newRow("F is the file menu's letter") << 19 << "GIJKLMNOPQRSTUVWXY";
    // A is the earliest start. After Z come the next two character codes, [ and \, and then digits
    // from 1.
    QTest::newRow("thirty items") << 30 << "ABCDGIJKLMNOPQRSTUVWXYZ[\\1234";
}

void NavigatorModelTest::accelerators()
{
    QFETCH(int, count);
    QFETCH(QString, letters);

    // The first caption already has its accelerator and must come back unchanged.
    QStringList captions{"文件(&F)"};
    for (int i = 1; i < count; ++i)
        captions << QStringLiteral("菜单%1").arg(i);
    const QStringList result = AcceleratedMenuCaptions(captions);
    QCOMPARE(result.size(), count);
    QCOMPARE(result[0], QStringLiteral("文件(&F)"));
    QString given;
    for (int i = 1; i < count; ++i) {
        // The expected form is "菜单1(&W)". Cutting off this prefix and the closing bracket leaves
        // the bare accelerator, and the loop joins them in item order.
        const QString prefix = QStringLiteral("菜单%1(&").arg(i);
        QVERIFY2(result[i].startsWith(prefix) && result[i].endsWith(u')'), qPrintable(result[i]));
        given += result[i].mid(prefix.size()).chopped(1);
    }
    QCOMPARE(given, letters);
}

// There is no GUI application here, so the plan has to consist of plain data: picture numbers and
// icon file paths, not loaded icons or widgets.
QTEST_GUILESS_MAIN(NavigatorModelTest)
#include "NavigatorModelTest.moc"
