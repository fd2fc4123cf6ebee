// The main window's life cycle and the opening of resource libraries, driven as a user drives
// them: the first activation with and without the default library, opening a file that is no
// library, a login that is not completed, the recent files, the new library, the sample library,
// the system commands, closing with the exit dialog and the clean-up, and the ways the program
// ends.

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/StandInWindow.h"
#include "shell/LibraryOpening.h"
#include "shell/Login.h"
#include "shell/Startup.h"
#include "shell/TfrmExit.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "tablewindow/TfrmDBGrid.h"

#include "shell/mainwindow/MainFixture.h"
#include "support/ModalDialogs.h"
#include "support/RecordedMessages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

using zel::text::IniFile;

using namespace zel;

namespace {

using testsupport::Message;
using testsupport::messages;
using testsupport::onModal;
using testsupport::recordMessage;

using namespace shelltest;

// The menus the window menu shows.
QStringList topMenus(const TfrmMain& main)
{
    // Hidden menus remain among the menu bar's actions, so they have to be filtered out to get
    // what the user sees.
    QStringList captions;
    for (QAction* a : main.MainMenu1->actions())
        if (a->isVisible())
            captions << a->text();
    return captions;
}

QStringList split(const QString& text)
{
    // Splitting an empty string would yield one empty entry. A data row with "" means no entries
    // at all, so that case is handled apart.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('|'));
}

// The state shared by every refused open: no library, no session, user level 3, and only the
// commands that open or create a library enabled. A failing check returns from this helper only,
// so the calling test marks the failure but goes on with its own next line.
void verifyNothingOpen(TfrmMain& main)
{
    QVERIFY(!session().LibraryReady);
    QVERIFY(!main.SessionActive);
    QCOMPARE(session().UserLevel, 3);
    QVERIFY(session().CurrentLibraryPath.isEmpty());
    QCOMPARE(main.windowTitle(), SystemCaption);
    QVERIFY(main.OpenDB->isEnabled());
    QVERIFY(main.CreateLib->isEnabled());
    QVERIFY(!main.CloseProject->isEnabled());
    QVERIFY(!main.Backupdb->isEnabled());
    QCOMPARE(main.mxOutlookBarPro->groupCount(), 0);
}

} // namespace

// Cases that need a window build their own MainFixture, which resets the global state, the hooks'
// answers and the recorded messages. They can thus run singly or in any order; the home folder set
// in initTestCase is the one thing they share.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void recentPaths_data();
    void recentPaths();
    void recentFilesInSettings();
    void titles_data();
    void titles();
    void sourceKinds_data();
    void sourceKinds();

    void firstActivation_data();
    void firstActivation();
    void desktopShortcutOnce();
    void openFailureLeavesNothingOpen_data();
    void openFailureLeavesNothingOpen();
    void loginNotCompleted_data();
    void loginNotCompleted();
    void externalSources();
    void reopenFromRecentMenuAndResourceTree();
    void closeProject();
    void confirmCloseProject();
    void newLibrary();
    void sampleLibraryNeedsNoUpgrade();
    void systemCommands_data();
    void systemCommands();

    void closeWithoutSessionAsks();
    void exitDialog_data();
    void exitDialog();
    void exitCleanUp();
    void programEnds_data();
    void programEnds();
};

void MainWindowTest::initTestCase()
{
    // The first activation writes the desktop launcher: keep it out of the real desktop.
    static QTemporaryDir home;
    // The folder is static so that it outlives this function and serves all the cases.
    qputenv("HOME", home.path().toUtf8());
    // A set XDG_CONFIG_HOME would take precedence over the .config folder below HOME, and the
    // redirection would then cover only part of the lookups.
    qunsetenv("XDG_CONFIG_HOME");
    zel::ui::standInCloseMs = 10;
}

// ---- Recent files and titles --------------------------------------------------------------------

void MainWindowTest::recentPaths_data()
{
    // Lists are written as one string with "|" between the paths and taken apart by split, so an
    // empty string stands for an empty list.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("after");
    QTest::newRow("first") << ""
                           << "/a.zel"
                           << "/a.zel";
    QTest::newRow("new file first") << "/a.zel|/b.zel"
                                    << "/c.zel"
                                    << "/c.zel|/a.zel|/b.zel";
    // The opened file leaves its old third place and goes to the front; the others keep their
    // order and the length stays 3.
    QTest::newRow("listed file moves up") << "/a.zel|/b.zel|/c.zel"
                                          << "/c.zel"
                                          << "/c.zel|/a.zel|/b.zel";
    // The entry found without regard to case is replaced by the spelling just opened: /B.zel goes
    // and /b.zel comes first.
    QTest::newRow("letter case ignored") << "/a.zel|/B.zel"
                                         << "/b.zel"
                                         << "/b.zel|/a.zel";
    // Blanks around a path do not make it another file: the three entries count as two, and with
    // the new one the result has three.
    QTest::newRow("blank-padded duplicates merged") << "/a.zel| /a.zel |/b.zel"
                                                    << "/c.zel"
                                                    << "/c.zel|/a.zel|/b.zel";

    QStringList twenty;
    for (int i = 1; i <= 20; ++i)
        twenty << QStringLiteral("/f%1.zel").arg(i);
    // The list holds twenty paths. With /new.zel in front, /f1.zel to /f19.zel fill the remaining
    // nineteen places and /f20.zel drops out.
    QTest::newRow("oldest dropped at the limit")
        << twenty.join(QLatin1Char('|')) << "/new.zel"
        << (QStringList{QStringLiteral("/new.zel")} + twenty.mid(0, 19)).join(QLatin1Char('|'));
    // The expected value is built as in the row above, yet nothing is lost here: /f20.zel is the
    // opened file itself and only moves from the last place to the first.
    QTest::newRow("listed file at the limit keeps all")
        << twenty.join(QLatin1Char('|')) << "/f20.zel"
        << (QStringList{QStringLiteral("/f20.zel")} + twenty.mid(0, 19)).join(QLatin1Char('|'));
}

void MainWindowTest::recentPaths()
{
    QFETCH(QString, before);
    QFETCH(QString, opened);
    QFETCH(QString, after);
    QCOMPARE(AddRecentPath(split(before), opened), split(after));

    // A duplicate keeps its number from being given to the next file.
    const QList<RecentFileItem> items = RecentFileItems(
        {QStringLiteral("/a"), QStringLiteral(" /a"), QStringLiteral("/b")});
    QCOMPARE(items, (QList<RecentFileItem>{{1, QStringLiteral("/a")}, {3, QStringLiteral("/b")}}));
    QCOMPARE(RecentFileCaption(items[1]), QStringLiteral("3. /b"));
    // Only the first ". " ends the number, so the one inside the file name stays. The blank at the
    // end of the caption is cut off.
    QCOMPARE(PathOfRecentCaption(QStringLiteral("12. /x/y. z.zel ")), QStringLiteral("/x/y. z.zel"));
}

void MainWindowTest::recentFilesInSettings()
{
    MainFixture f;
    // The list as an earlier run left it: a library below the program folder, one elsewhere, and
    // a key after a gap.
    f.setting("OpenFile", "RecentFile0", QStringLiteral("data\\人事.zel"));
    // Index 5 leaves a gap after 0 and 1. Reading must go on past the gap, or the late file would
    // be lost when the list is written back.
    f.setting("OpenFile", "RecentFile1", QStringLiteral("/srv/other.zel"));
    f.setting("OpenFile", "RecentFile5", QStringLiteral("/srv/late.zel"));
    TfrmMain& main = f.create();

    // Opening a file before the menu was ever shown extends that list, it does not replace it.
    main.AddRecentFile(f.programFile(QStringLiteral("new.zel")));
    // Paths below the program folder are stored relative to it and with backslashes, others in
    // full. The list is also renumbered without gaps, so the entry from key 5 ends up under key 3.
    QCOMPARE(f.setting("OpenFile", "RecentFile0"), QStringLiteral("new.zel"));
    QCOMPARE(f.setting("OpenFile", "RecentFile1"), QStringLiteral("data\\人事.zel"));
    QCOMPARE(f.setting("OpenFile", "RecentFile2"), QStringLiteral("/srv/other.zel"));
    QCOMPARE(f.setting("OpenFile", "RecentFile3"), QStringLiteral("/srv/late.zel"));
    // The old key has to go, otherwise the next reading would find the late file twice.
    QVERIFY(f.setting("OpenFile", "RecentFile5").isEmpty());

    QStringList captions;
    for (QAction* a : main.OpenFile->actions())
        captions << a->text();
    // The menu shows what the settings file stores in short form as full paths with forward
    // slashes, numbered from 1 while the keys count from 0.
    QCOMPARE(captions,
             (QStringList{QStringLiteral("1. ") + f.programFile(QStringLiteral("new.zel")),
                          QStringLiteral("2. ") + f.programFile(QStringLiteral("data/人事.zel")),
                          QStringLiteral("3. /srv/other.zel"), QStringLiteral("4. /srv/late.zel")}));

    // Reopening a listed file moves it up; the list does not grow.
    main.AddRecentFile(QStringLiteral("/srv/other.zel"));
    // The order is now other, new, 人事, late: the reopened file came from the third place, and the
    // two before it each moved down by one.
    QCOMPARE(f.setting("OpenFile", "RecentFile0"), QStringLiteral("/srv/other.zel"));
    QCOMPARE(f.setting("OpenFile", "RecentFile1"), QStringLiteral("new.zel"));
    QCOMPARE(main.OpenFile->actions().size(), 4);

    // The resource-file tree shows the same files in the same order, by kind; a file listed
    // twice in the settings file shows once.
    f.setting("OpenFile", "RecentFile4", QStringLiteral(" /srv/late.zel "));
    main.FillResourceFileTree(main.TreeView3);
    QTreeWidgetItem* root = main.TreeView3->topLevelItem(0);
    QCOMPARE(main.TreeView3->topLevelItemCount(), 1);
    QCOMPARE(root->text(0), QStringLiteral("全部"));
    QCOMPARE(root->childCount(), 4);
    QStringList files;
    for (int i = 0; i < root->childCount(); ++i) {
        files << root->child(i)->text(0);
        // The item's data is 1 for a .zel file, the number that sourceKinds expects for a library
        // both as kind and as picture.
        QCOMPARE(root->child(i)->data(0, Qt::UserRole).toInt(), 1);
    }
    QCOMPARE(files,
             (QStringList{QStringLiteral("/srv/other.zel"), f.programFile(QStringLiteral("new.zel")),
                          f.programFile(QStringLiteral("data/人事.zel")), QStringLiteral("/srv/late.zel")}));
}

void MainWindowTest::titles_data()
{
    // The program folder is /opt/zel/ in every row. The default library, data/vobn.zel below it or
    // a relative vobn.zel, shows the system title alone; any other file adds "-" and its path, so
    // that the user can tell libraries apart.
    QTest::addColumn<QString>("systemTitle");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("default below the program folder") << "人事系统"
                                                      << "/opt/zel/data/vobn.zel"
                                                      << "人事系统";
    QTest::newRow("default relative") << "人事系统"
                                      << "data/vobn.zel"
                                      << "人事系统";
    // The settings file keeps relative paths with backslashes, so this spelling must be recognised
    // as the default library too.
    QTest::newRow("default stored form") << "人事系统"
                                         << "data\\vobn.zel"
                                         << "人事系统";
    QTest::newRow("working folder") << "人事系统"
                                    << "vobn.zel"
                                    << "人事系统";
    QTest::newRow("other library") << "人事系统"
                                   << "/srv/人事.zel"
                                   << "人事系统-/srv/人事.zel";
    // The name alone does not make a default library; the folder has to fit as well.
    QTest::newRow("default name elsewhere") << "人事系统"
                                            << "/srv/data/vobn.zel"
                                            << "人事系统-/srv/data/vobn.zel";
    // Without a system title the file name without its extension takes its place, with its letter
    // case kept: Hr.Zel gives "Hr".
    QTest::newRow("no title") << ""
                              << "/srv/Hr.Zel"
                              << "Hr-/srv/Hr.Zel";
    // A title of blanks counts as no title, and the default library again goes without its path.
    QTest::newRow("no title, default") << " "
                                       << "vobn.zel"
                                       << "vobn";
}

void MainWindowTest::titles()
{
    QFETCH(QString, systemTitle);
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(LibraryTitle(systemTitle, path, QStringLiteral("/opt/zel/")), title);
}

void MainWindowTest::sourceKinds_data()
{
    // The two numbers are kept apart because a file may have a picture without being openable by
    // its extension: kind -1 means that no source kind fits, while the picture then falls back to
    // 2, or to 5 for csv.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("image");
    QTest::newRow("library") << "/srv/a.zel" << 1 << 1;
    QTest::newRow("library, upper case") << "C:\\DATA\\A.ZEL" << 1 << 1;
    QTest::newRow("access") << "a.Mdb" << 2 << 2;
    QTest::newRow("dbase") << "a.dbf" << 3 << 3;
    QTest::newRow("paradox") << "a.DB" << 4 << 4;
    QTest::newRow("excel") << "a.xls" << 5 << 5;
    QTest::newRow("csv: no kind, the excel picture") << "a.csv" << -1 << 5;
    QTest::newRow("data link: no kind") << "a.dsn" << -1 << 2;
    QTest::newRow("other extension") << "a.txt" << -1 << 2;
    QTest::newRow("no extension") << "zel" << -1 << 2;
    // The backslash counts as a folder separator on this platform too, so ".zel" belongs to the
    // folder here and the file has no extension.
    QTest::newRow("dot in a folder name only") << "d.zel\\file" << -1 << 2;
    QTest::newRow("last extension counts") << "a.zel.bak" << -1 << 2;
}

void MainWindowTest::sourceKinds()
{
    QFETCH(QString, path);
    QFETCH(int, kind);
    QFETCH(int, image);
    QCOMPARE(SourceKindOfFile(path), kind);
    QCOMPARE(ResourceFileImage(path), image);
}

// ---- Opening --------------------------------------------------------------------------------------

void MainWindowTest::firstActivation_data()
{
    // The rows fix the order of choice at start-up: a library named as the first parameter, then
    // data/vobn.zel, then vobn.zel in the working folder. With none of them, or with the start-up
    // open switched off, no library is opened.
    QTest::addColumn<QString>("files"); // libraries in the working folder
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<bool>("startOpen");
    QTest::addColumn<QString>("opened"); // empty: nothing opened
    QTest::addColumn<QString>("title");
    // Both default places are filled, so the row shows that the data folder wins.
    QTest::newRow("data folder") << "data/vobn.zel|vobn.zel"
                                 << "" << true << "data/vobn.zel"
                                 << "测试系统";
    QTest::newRow("working folder") << "vobn.zel"
                                    << "" << true << "vobn.zel"
                                    << "测试系统";
    // The extension is accepted in any letter case. The title carries the file name because this
    // is not the default library.
    QTest::newRow("first parameter, mixed case") << "hr.ZeL|data/vobn.zel"
                                                 << "hr.ZeL" << true << "hr.ZeL"
                                                 << "测试系统-hr.ZeL";
    // A parameter that is no library is passed over without a message, and the default library
    // opens as if it had not been given.
    QTest::newRow("first parameter of another kind") << "data/vobn.zel"
                                                     << "web.txt" << true << "data/vobn.zel"
                                                     << "测试系统";
    QTest::newRow("no default library") << ""
                                        << "" << true << ""
                                        << "";
    QTest::newRow("start-up open off") << "data/vobn.zel"
                                       << "" << false << ""
                                       << "";
}

void MainWindowTest::firstActivation()
{
    QFETCH(QString, files);
    QFETCH(QString, arguments);
    QFETCH(bool, startOpen);
    QFETCH(QString, opened);
    QFETCH(QString, title);

    MainFixture f;
    for (const QString& file : split(files))
        MainFixture::makeLibrary(f.work.filePath(file));
    // The setting is written only to switch the start-up open off; the other rows rely on its
    // being on when the key is absent.
    if (!startOpen)
        f.setting("Control", "StartOpen", QStringLiteral("0"));
    TfrmMain& main = f.create(split(arguments));
    QCOMPARE(session().UserLevel, 0); // nobody has logged in, nothing has been decided yet

    bool loginShown = false;
    // The answer is queued only when a login is due, since one left waiting would be used up by a
    // dialog of a later case.
    if (!opened.isEmpty())
        loginAsAdmin(&loginShown);
    main.FormActivate();

    if (opened.isEmpty()) {
        QVERIFY(!loginShown);
        QVERIFY(!session().LibraryReady);
        QCOMPARE(session().UserLevel, 3);
        QVERIFY(main.Panel_DB->isVisibleTo(&main));
        // Looking for a default library and finding none still counts as done, but an activation
        // with the start-up open switched off does not set the flag.
        QCOMPARE(main.StartupOpenDone, startOpen);
        QCOMPARE(main.windowTitle(), SystemCaption);
        return;
    }

    QVERIFY(loginShown);
    QVERIFY(session().LibraryReady);
    QVERIFY(main.SessionActive);
    QVERIFY(main.StartupOpenDone);
    // Level 0 is also the value before any login, as checked above, so it is the user name in the
    // next check that proves the login took place.
    QCOMPARE(session().UserLevel, 0);
    QCOMPARE(session().LoggedInUser, QStringLiteral("admin"));
    // The path is kept as it was found, relative to the working folder, which the fixture has made
    // the current one.
    QCOMPARE(session().CurrentLibraryPath, opened);
    QCOMPARE(DModule->ADOConnection->fileName(), opened);
    QCOMPARE(main.windowTitle(), title);
    QCOMPARE(main.statusText(4), QStringLiteral("测试系统"));
    // The leading blanks are part of the text and differ by route: five after a login, eight after
    // creating a library in newLibrary, nine after confirmCloseProject. Changing one of them
    // breaks the matching case.
    QCOMPARE(main.statusText(2), QStringLiteral("     admin"));
    QCOMPARE(main.LibraryHint, QStringLiteral("数据库文件：") + opened);
    QVERIFY(!main.Panel_DB->isVisibleTo(&main));
    QVERIFY(main.Table1->isActive());

    // The navigator: the file menu, then the directory; the outlook bar with the application and
    // the system group.
    QCOMPARE(topMenus(main).value(0), QStringLiteral("文件(&F)"));
    QVERIFY(topMenus(main).contains(QStringLiteral("人事管理")));
    QVERIFY(session().PermittedModules.contains(QStringLiteral("人员档案")));
    QCOMPARE(main.mxOutlookBarPro->groupCaption(0), QStringLiteral("人事管理"));
    QCOMPARE(main.mxOutlookBarPro->buttonCaption(0, 0), QStringLiteral("人员档案"));
    // The system group comes last, after the groups of the directory, so it is addressed from the
    // end.
    QCOMPARE(main.mxOutlookBarPro->groupCaption(main.mxOutlookBarPro->groupCount() - 1), QStringLiteral("系统管理"));
    QVERIFY(main.CloseProject->isEnabled());
    QVERIFY(!main.CreateLib->isEnabled());
    QVERIFY(main.Backupdb->isEnabled());

    // Later activations open nothing more.
    UnexpectedDialogs dialogs;
    main.FormActivate();
    // The watcher polls every 5 ms, so this wait leaves room for a dialog opened through a posted
    // event. One opened inside FormActivate would be closed by the watcher during the call.
    QTest::qWait(50);
    QCOMPARE(dialogs.count, 0);
}

void MainWindowTest::desktopShortcutOnce()
{
    MainFixture f;
    // The fixture sets this to 1, which keeps the launcher from being written in the other cases;
    // here it has to be due.
    f.setting("Control", "Link", QStringLiteral("0"));
    // With the start-up open off, the activation brings no login dialog that would need an answer.
    f.setting("Control", "StartOpen", QStringLiteral("0"));
    TfrmMain& main = f.create();
    const QString launcher = QDir::homePath() + QStringLiteral("/Desktop/泽尔装备管理系统2018.desktop");
    QFile::remove(launcher);

    main.FormActivate();
    QVERIFY(QFileInfo(launcher).isFile());
    QCOMPARE(f.setting("Control", "Link"), QStringLiteral("1"));

    // A launcher the user has deleted must stay deleted. The setting remembers that it was made
    // once, and the second activation goes by that and not by the file.
    QFile::remove(launcher);
    main.FormActivate();
    QVERIFY(!QFileInfo::exists(launcher));
}

void MainWindowTest::openFailureLeavesNothingOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause"); // what the message says after its first line
    QTest::newRow("missing file") << "missing"
                                  << "不存在。";
    QTest::newRow("database without system tables") << "plain"
                                                    << "不是资源库文件（没有资源库的系统表）。";
    QTest::newRow("not a database") << "text"
                                    << "不是资源库文件。";
}

void MainWindowTest::openFailureLeavesNothingOpen()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    MainFixture f;
    const QString previous = f.work.filePath(QStringLiteral("previous.zel"));
    MainFixture::makeLibrary(previous);
    TfrmMain& main = f.create();
    main.CloseLibrary(); // nothing open, as after a cancelled login: the connection stays
    // The connection is put on a good library so that the end of the case can show that the failed
    // open left it there, or brought it back. The path in the session is cleared afterwards
    // because no library counts as open.
    DModule->ADOConnection->open(LibraryConnectionString(previous));
    session().CurrentLibraryPath.clear();

    const QString file = f.work.filePath(QStringLiteral("chosen.zel"));
    QByteArray contents;
    // This makes a sound database with a single table of its own, so that only the check for the
    // system tables can refuse it. The "text" kind fails earlier, as no database at all, and for
    // "missing" nothing is created.
    if (kind == QLatin1String("plain")) {
        zel::db::Connection c;
        c.open(LibraryConnectionString(file), true);
        c.execute(QStringLiteral("create table 人员 (姓名 varchar(10))"));
        c.close();
    } else if (kind == QLatin1String("text")) {
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a library");
    }
    QFile read(file);
    // The bytes are taken before the attempt, for the comparison at the end. The absent file
    // cannot be opened here, and contents stays empty.
    if (read.open(QIODevice::ReadOnly))
        contents = read.readAll();
    read.close();

    // A login dialog would mean that the file had been accepted as a library. The watcher counts
    // and closes it, so the case fails on the count and does not hang.
    UnexpectedDialogs login;
    dialogAnswer = file;
    main.OpenDB->trigger();
    QTest::qWait(30);

    QCOMPARE(dialogCount, 1);
    QCOMPARE(login.count, 0);
    QCOMPARE(messages.size(), 1);
    // The message names the file and the cause.
    QCOMPARE(messages[0].text,
             QStringLiteral("打开资源库文件失败!\n文件“%1”").arg(QDir::toNativeSeparators(file)) + cause);
    QCOMPARE(messages[0].icon, MessageIcon::Error);
    verifyNothingOpen(main);
    QVERIFY(!session().ExternalSourceMode);
    QCOMPARE(main.statusText(1), QStringLiteral("打开资源库文件失败!"));
    // The file is as it was, the connection still on the previous library, no recent file.
    QCOMPARE(DModule->ADOConnection->fileName(), previous);
    if (read.open(QIODevice::ReadOnly))
        QCOMPARE(read.readAll(), contents);
    QVERIFY(f.setting("OpenFile", "RecentFile0").isEmpty());
}

void MainWindowTest::loginNotCompleted_data()
{
    QTest::addColumn<bool>("cancel"); // else a wrong password with one attempt allowed
    QTest::newRow("cancelled") << true;
    QTest::newRow("attempts used up") << false;
}

void MainWindowTest::loginNotCompleted()
{
    QFETCH(bool, cancel);
    MainFixture f;
    MainFixture::makeLibrary(f.work.filePath(QStringLiteral("data/vobn.zel")));
    // With one attempt allowed, a single wrong password ends the login; with more, the dialog
    // would stay open and wait for a second answer.
    f.setting("Control", "LoginCount", QStringLiteral("1"));
    TfrmMain& main = f.create();

    QString connecting;
    onModal([&](QWidget* w) {
        auto* form = qobject_cast<TfrmLogin*>(w);
        QVERIFY(form);
        // The status text is read while the login dialog is up, because it is replaced once the
        // attempt is over.
        connecting = main.statusText(1);
        if (cancel) {
            form->btnCancel->click();
        } else {
            form->Password->setText(QStringLiteral("wrong"));
            form->btnOk->click();
        }
    });
    main.FormActivate();

    QCOMPARE(connecting, QStringLiteral("正在连接系统，请稍等!"));
    QVERIFY(!session().LibraryReady);
    QVERIFY(!main.SessionActive);
    QCOMPARE(session().UserLevel, 3);
    QVERIFY(session().CurrentLibraryPath.isEmpty());
    QVERIFY(main.OpenDB->isEnabled());
    QVERIFY(!main.CloseProject->isEnabled());
    // The attempt is over: no "connecting" left in the status bar, nobody logged in.
    QCOMPARE(main.statusText(1), QStringLiteral("就绪"));
    QCOMPARE(main.statusText(2), QStringLiteral("     用户未登录"));
    // UserCancel is not set here, so giving up the login leaves the program running with nothing
    // open. The rows of programEnds that set it to 1 cover the other outcome.
    QVERIFY(main.isVisible());
}

void MainWindowTest::externalSources()
{
    // The environment variable takes precedence over the folder compiled in. Without the fixtures
    // the case is skipped and not failed.
    QString fixtures = qEnvironmentVariable("ZEL_SHARED_FIXTURES");
    if (fixtures.isEmpty())
        fixtures = QStringLiteral(ZEL_SHARED_FIXTURES);
    fixtures += QStringLiteral("/import/");
    if (!QDir(fixtures).exists())
        QSKIP("the shared fixtures are not beside the repository");
    MainFixture f;
    TfrmMain& main = f.create();
    main.CloseLibrary();

    // A file that does not open: its message, and nothing open.
    const QString broken = f.work.filePath(QStringLiteral("book.xls"));
    QFile out(broken);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("not a workbook");
    out.close();
    dialogAnswer = broken;
    dialogFilter = 5;
    // No kind is passed in, so it has to come from the choice made in the dialog; the filter 5 and
    // the extension .xls both stand for Excel.
    main.OpenSourceOfKind(SourceKindNone);
    QCOMPARE(dialogCount, 1);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].icon == MessageIcon::Error);
    QCOMPARE(main.SourceKind, SourceKindNone);
    verifyNothingOpen(main);
    QVERIFY(!session().ExternalSourceMode);
    // An Excel source sets the opening quote to "[", as checked further down. Left over from a
    // failed open, it would end up around the table names of the next source.
    QVERIFY(session().TableQuoteOpen.isEmpty());

    // A dBase folder: its tables listed, one shown in the table window with its Chinese text.
    dialogAnswer = fixtures + QStringLiteral("设备管理.dbf");
    // The dialog still answers with filter 5 from the step before, so this also shows that the
    // kind passed in prevails over the filter.
    main.OpenSourceOfKind(3);
    QVERIFY(session().LibraryReady);
    QVERIFY(session().ExternalSourceMode);
    QVERIFY(main.CloseProject->isEnabled());
    QTreeWidgetItem* root = main.TreeView2->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("外部数据表"));
    QTreeWidgetItem* table = nullptr;
    // The table is looked up by its name, so the case depends neither on the order of the list nor
    // on the other files in the fixture folder.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == QStringLiteral("设备管理"))
            table = root->child(i);
    QVERIFY(table);
    main.TreeView2Click(table);
    QVERIFY(frmDBGrid);
    QVERIFY(frmDBGrid->isMdiChild());
    QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 12);
    QVERIFY(frmDBGrid->DBGrid1->findColumn(QStringLiteral("设备名称")) >= 0);
    QVERIFY(!frmDBGrid->ADOQuery->fieldByName(QStringLiteral("设备名称"))->asString().isEmpty());

    // An Excel workbook in its place: its sheets, table names in brackets.
    messages.clear();
    main.CloseLibrary();
    // Deleting the table window makes the next click create a new one, so the row count below
    // cannot come from the dBase table.
    delete frmDBGrid;
    dialogAnswer = fixtures + QStringLiteral("多表.xls");
    main.OpenSourceOfKind(5);
    QVERIFY(messages.isEmpty());
    QCOMPARE(session().TableQuoteOpen, QStringLiteral("["));
    QCOMPARE(main.TreeView2->topLevelItem(0)->childCount(), 3);
    main.TreeView2Click(main.TreeView2->topLevelItem(0)->child(0));
    QVERIFY(frmDBGrid);
    QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 8);
    // Another sheet re-points the same window.
    TfrmDBGrid* window = frmDBGrid;
    main.TreeView2Click(main.TreeView2->topLevelItem(0)->child(1));
    // The same window object now shows 6 rows where it had 8: a click on another sheet changes its
    // query and does not open a second window.
    QCOMPARE(frmDBGrid, window);
    QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 6);
    main.CloseLibrary();
    delete frmDBGrid;
    QVERIFY(!session().ExternalSourceMode);
    QVERIFY(!DModule->ADOConnection->isOpen());
}

void MainWindowTest::reopenFromRecentMenuAndResourceTree()
{
    MainFixture f;
    const QString library = f.work.filePath(QStringLiteral("hr.zel"));
    MainFixture::makeLibrary(library);
    f.setting("OpenFile", "RecentFile0", library);
    f.setting("OpenFile", "RecentFile1", f.work.filePath(QStringLiteral("notes.txt")));
    f.setting("Login", "UserName", QStringLiteral("admin")); // the login proposes it
    TfrmMain& main = f.create();
    main.CloseLibrary();
    // The fixture wrote the list straight into the settings file, so the menu has to be loaded
    // from there before its actions can be used.
    main.LoadRecentFiles();
    QCOMPARE(main.OpenFile->actions().size(), 2);

    // A recent file of no known kind is refused; nothing is left behind for the next open.
    main.OpenFile->actions().at(1)->trigger();
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].text.contains(QStringLiteral("notes.txt")));
    QVERIFY(!session().LibraryReady);

    // A recent library opens without the file dialog.
    bool loginShown = false;
    // The answer must be queued before the trigger, which does not return until the login dialog
    // is closed.
    loginAsAdmin(&loginShown);
    main.OpenFile->actions().at(0)->trigger();
    QVERIFY(loginShown);
    QVERIFY(session().LibraryReady);
    QCOMPARE(session().CurrentLibraryPath, library);
    QCOMPARE(dialogCount, 0);
    QCOMPARE(main.SourceKind, SourceKindNone);
    // Opening from the list works by presetting the kind and skipping the file dialog. Either
    // value left set would make the next ordinary open go without its dialog or with the wrong
    // kind.
    QVERIFY(!main.SkipOpenDialog);

    // The same from the resource-file tree; the navigator comes back after it.
    main.CloseLibrary();
    // This button brings up the resource-file tree, filled from the same two recent files as the
    // menu.
    main.ToolButton1->trigger();
    QCOMPARE(main.TreeView3->topLevelItem(0)->childCount(), 2);
    QTreeWidgetItem* item = main.TreeView3->topLevelItem(0)->child(0);
    QCOMPARE(item->text(0), library);
    loginShown = false;
    loginAsAdmin(&loginShown);
    main.TreeView3Click(item);
    QVERIFY(loginShown);
    QVERIFY(session().LibraryReady);
    QCOMPARE(dialogCount, 0);
    QCOMPARE(main.SourceKind, SourceKindNone);
    QVERIFY(!main.SkipOpenDialog);
    QVERIFY(main.TreeView3->isHidden());

    // A file of another kind in the tree is tried by its picture's kind and refused.
    main.CloseLibrary();
    messages.clear();
    // For .txt the kind is -1 but the picture is 2, so the tree tries the file as an Access
    // database. It fails there with a message that names the file.
    main.TreeView3Click(main.TreeView3->topLevelItem(0)->child(1));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].text.contains(QStringLiteral("notes.txt")));
    QVERIFY(!session().LibraryReady);
    QCOMPARE(main.SourceKind, SourceKindNone);
    QVERIFY(!main.SkipOpenDialog);
    QCOMPARE(dialogCount, 0);
}

void MainWindowTest::closeProject()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary();
    QVERIFY(session().LibraryReady);

    // Kept open on "No".
    QString question;
    // Each answer is queued just before the command that asks, because the trigger blocks until
    // its message box is closed.
    answerBox(QMessageBox::No, &question);
    main.CloseProject->trigger();
    QCOMPARE(question, QStringLiteral("是否关闭【泽尔装备管理系统2018】,打开数据库管理工具吗?"));
    QVERIFY(session().LibraryReady);

    answerBox(QMessageBox::Yes);
    main.CloseProject->trigger();
    QVERIFY(!session().LibraryReady);
    QVERIFY(!main.SessionActive);
    QCOMPARE(session().UserLevel, 3);
    QVERIFY(session().CurrentUserName.isEmpty());
    // Closing the project turns the window into the database tool and changes its caption, whereas
    // a failed open leaves the system's caption, as verifyNothingOpen checks.
    QCOMPARE(main.windowTitle(), ToolCaption);
    QCOMPARE(topMenus(main), QStringList{QStringLiteral("文件(&F)")});
    QCOMPARE(main.mxOutlookBarPro->groupCount(), 0);
    QVERIFY(!main.CloseProject->isEnabled());
    QVERIFY(main.OpenDB->isEnabled());
    QVERIFY(main.CreateLib->isEnabled());
    QVERIFY(!main.lock->isEnabled());
    QVERIFY(!main.ReLogin->isEnabled());
    // The shared applications stay permitted while nobody is logged in.
    QCOMPARE(session().PermittedModules, QStringList{QStringLiteral("人员档案")});
    // With nothing open there is nothing to confirm.
    QVERIFY(main.ConfirmCloseProject());
}

void MainWindowTest::confirmCloseProject()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary();
    QVERIFY(session().LibraryReady);

    QString question;
    answerBox(QMessageBox::No, &question);
    QVERIFY(!main.ConfirmCloseProject());
    QCOMPARE(question, QStringLiteral("确认要关闭当前项目吗?"));
    QVERIFY(session().LibraryReady);
    QVERIFY(DModule->ADOConnection->isOpen());

    answerBox(QMessageBox::Yes);
    QVERIFY(main.ConfirmCloseProject());
    QVERIFY(!session().LibraryReady);
    QCOMPARE(session().UserLevel, 3);
    QVERIFY(!main.CloseProject->isEnabled());
    // The connection is really closed after "Yes", while after "No" it was still open; the caller
    // may then go on to open another file.
    QVERIFY(!DModule->ADOConnection->isOpen());
    QCOMPARE(main.statusText(2), QStringLiteral("         用户未登录"));
}

void MainWindowTest::newLibrary()
{
    MainFixture f;
    TfrmMain& main = f.create();
    main.CloseLibrary();
    // As after "关闭": the tool's title.
    main.setWindowTitle(ToolCaption);
    main.setStatusText(4, ToolCaption);
    // The name is given without an extension, and the program is expected to append .zel to it.
    dialogAnswer = f.work.filePath(QStringLiteral("新库"));

    main.CreateLib->trigger();

    const QString file = f.work.filePath(QStringLiteral("新库.zel"));
    QCOMPARE(session().CurrentLibraryPath, file);
    QCOMPARE(DModule->ADOConnection->fileName(), file);
    QVERIFY(session().LibraryReady);
    QVERIFY(main.SessionActive);
    QCOMPARE(session().UserLevel, 0);
    // A new library has its creator logged in directly as "Admin". No login dialog appears, which
    // is why no answer is queued before the command.
    QCOMPARE(session().CurrentUserName, QStringLiteral("Admin"));
    QCOMPARE(main.statusText(2), QStringLiteral("        Admin"));
    QVERIFY(main.CloseProject->isEnabled());
    QVERIFY(!main.CreateLib->isEnabled());
    QVERIFY(!main.OpenDB->isEnabled());
    QVERIFY(main.Backupdb->isEnabled());
    QVERIFY(main.Table1->isActive());
    // The directory of a new library is empty, so the system group is the only one.
    QCOMPARE(main.mxOutlookBarPro->groupCount(), 1);
    QCOMPARE(main.mxOutlookBarPro->groupCaption(0), QStringLiteral("系统管理"));
    // The title stays as it was.
    QCOMPARE(main.windowTitle(), ToolCaption);
    QCOMPARE(main.statusText(4), ToolCaption);
}

void MainWindowTest::sampleLibraryNeedsNoUpgrade()
{
    // The sample library as the program folder's layout script builds it.
    MainFixture f;
    // The link puts zelsql into the working folder, the same folder that is handed to the layout
    // script as its target.
    QVERIFY(QFile::link(QDir(qEnvironmentVariable("ZEL_BIN_DIR")).filePath(QStringLiteral("zelsql")),
                        f.work.filePath(QStringLiteral("zelsql"))));
    QProcess layout;
    layout.start(QStringLiteral("bash"),
                 {QStringLiteral(ZEL_SOURCE_DIR "/scripts/layout.sh"), QStringLiteral(ZEL_SOURCE_DIR), f.work.path()});
    QVERIFY(layout.waitForFinished(60000));
    // The script's error output becomes the failure message, as the exit code alone would not tell
    // which step went wrong.
    QVERIFY2(layout.exitCode() == 0, layout.readAllStandardError().constData());

    TfrmMain& main = f.create();
    loginAsAdmin();
    // The sample library defines reminders: the reminder window opens after the login.
    QString opened;
    // This second answer is queued behind the login's, in the order in which the two dialogs
    // appear during the one activation below.
    testsupport::onModal([&](QWidget* w) {
        opened = w->objectName();
        w->close();
    });
    main.FormActivate();
    QCOMPARE(opened, QStringLiteral("frmEvent"));
    QVERIFY(session().LibraryReady);
    QCOMPARE(session().UserLevel, 0);

    // The messages are cleared so that the count covers the upgrade command alone and nothing the
    // opening may have recorded.
    messages.clear();
    main.UpdateSystemDB->trigger();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("本数据库系统不需要进行升级！"));
}

void MainWindowTest::systemCommands_data()
{
    // The first column is the object name by which the action is found in the main window. The
    // last one tells whether the command blocks until its window is closed.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("modal");
    QTest::newRow("users") << "UserManage"
                           << "用户管理" << true;
    QTest::newRow("online users") << "Online"
                                  << "在线用户" << true;
    QTest::newRow("operation log") << "log"
                                   << "系统操作日志" << true;
    QTest::newRow("publish") << "Publish"
                             << "消息发送" << true;
    QTest::newRow("history") << "History"
                             << "系统信息" << false;
}

void MainWindowTest::systemCommands()
{
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(bool, modal);
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary();
    QVERIFY(session().LibraryReady);
    QCOMPARE(session().UserLevel, 0);
    auto* command = main.findChild<QAction*>(action);
    QVERIFY(command);
    QVERIFY(command->isEnabled());

    // The window stays until the user closes it.
    auto check = [&](QWidget* w) {
        QCOMPARE(w->windowTitle(), caption);
        QTest::qWait(200);
        QVERIFY(w->isVisible());
        w->close();
    };
    bool shown = false;
    if (modal) {
        onModal([&](QWidget* w) {
            // The checks run inside the callback, so without this flag a command that opened
            // nothing would pass unnoticed.
            shown = true;
            check(w);
        });
        command->trigger();
    } else {
        command->trigger();
        QVERIFY(!QApplication::activeModalWidget());
        // A window that is not modal cannot be had from activeModalWidget, so it is looked up by
        // caption among the visible top-level windows, and again after closing to see that it is
        // gone.
        const auto windows = [&] {
            QList<QWidget*> found;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == caption)
                    found << w;
            return found;
        };
        QCOMPARE(windows().size(), 1);
        shown = true;
        check(windows().first());
        QVERIFY(windows().isEmpty());
    }
    QVERIFY(shown);
    QVERIFY(!QApplication::activeModalWidget());
}

// ---- Closing ------------------------------------------------------------------------------------

void MainWindowTest::closeWithoutSessionAsks()
{
    MainFixture f;
    TfrmMain& main = f.create();
    QString text;
    QString caption;
    answerBox(QMessageBox::No, &text, &caption);
    QVERIFY(!main.FormCloseQuery());
    QCOMPARE(text, QStringLiteral("您确认要退出吗?"));
    // The blank at the end belongs to the caption and is compared too.
    QCOMPARE(caption, QStringLiteral("退出提示 "));
    QVERIFY(!main.ClosingConfirmed);

    answerBox(QMessageBox::Yes);
    QVERIFY(main.FormCloseQuery());
    QVERIFY(main.ClosingConfirmed);
}

void MainWindowTest::exitDialog_data()
{
    // The rows lie on both sides of the backup limit: 31 days call for a copy, 29 do not, and a
    // library never backed up does. The first row expects a copy although the user cancels, so the
    // backup does not depend on the button chosen.
    QTest::addColumn<QString>("lastBackup"); // days ago; empty: never
    QTest::addColumn<bool>("folderBlocked");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("copied");
    QTest::newRow("never backed up, cancel") << "" << false << "BitBtn3" << false << true;
    QTest::newRow("old backup, exit") << "31" << false << "BitBtn1" << true << true;
    QTest::newRow("recent backup, exit") << "29" << false << "BitBtn1" << true << false;
    QTest::newRow("backup folder cannot be made") << "" << true << "BitBtn3" << false << false;
}

void MainWindowTest::exitDialog()
{
    QFETCH(QString, lastBackup);
    QFETCH(bool, folderBlocked);
    QFETCH(QString, button);
    QFETCH(bool, closes);
    QFETCH(bool, copied);

    MainFixture f;
    const QString library = f.work.filePath(QStringLiteral("hr.zel"));
    MainFixture::makeLibrary(library);
    TfrmMain& main = f.create();
    // The library is opened by hand and the session flag is set further down. That is enough to
    // get the exit dialog in place of the plain question of closeWithoutSessionAsks, and it needs
    // no login.
    DModule->ADOConnection->open(LibraryConnectionString(library));
    session().CurrentLibraryPath = library;
    // For the "never" rows the empty text converts to 0 days, but the stamp is then not used:
    // neither the backup table nor a date is written for them.
    const QDateTime stamp = QDateTime::currentDateTime().addDays(-lastBackup.toInt());
    if (!lastBackup.isEmpty()) {
        QVERIFY(CreateBackupTable());
        QVERIFY(StampBackupDate(stamp));
    }
    if (folderBlocked) {
        // A plain file with the folder's name keeps the backup folder from being created. Listing
        // it as a folder later yields nothing, which matches the expected count of 0.
        QFile blocker(f.programFile(QStringLiteral("backup")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    main.SessionActive = true;
    main.UpdateSessionActions();

    QString title;
    onModal([&](QWidget* w) {
        auto* form = qobject_cast<TfrmExit*>(w);
        QVERIFY(form);
        title = form->windowTitle();
        QCOMPARE(form->Label1->text(), QStringLiteral("确定要退出本系统吗？请您选择："));
        form->findChild<QPushButton*>(button)->click();
    });
    QCOMPARE(main.FormCloseQuery(), closes);
    QCOMPARE(title, QStringLiteral("退出提醒"));

    const QStringList backups = QDir(f.programFile(QStringLiteral("backup"))).entryList(QDir::Files);
    QCOMPARE(backups.size(), copied ? 1 : 0);
    const QVariant date = DModule->ADOConnection->scalar(QStringLiteral("select backupdate from usys_backup"));
    if (copied) {
        // The date is stamped after the copy was made.
        QVERIFY(date.toDateTime().secsTo(QDateTime::currentDateTime()) < 120);
    } else if (lastBackup.isEmpty()) {
        QVERIFY(!date.isValid() || date.isNull());
    } else {
        // The ISO text carries whole seconds, so fractions that the database may not keep do not
        // matter. The earlier date must be unchanged when no copy was made.
        QCOMPARE(date.toDateTime().toString(Qt::ISODate), stamp.toString(Qt::ISODate));
    }
    if (folderBlocked) {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QStringLiteral("Cannot create backup"));
    }
}

void MainWindowTest::exitCleanUp()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary();
    QVERIFY(session().LibraryReady);
    const QString library = f.work.filePath(QStringLiteral("data/vobn.zel"));

    // Rows written and removed leave free pages that compaction gives back.
    zel::db::Connection& c = *DModule->ADOConnection;
    c.execute(QStringLiteral("create table 草稿 (内容 memo)"));
    // About 400,000 characters are written and then deleted, enough for the file to become
    // measurably smaller after compaction.
    for (int i = 0; i < 200; ++i)
        c.execute(QStringLiteral("insert into 草稿 (内容) values (:v)"),
                  {{QStringLiteral("v"), QString(2000, QLatin1Char('x'))}});
    c.execute(QStringLiteral("delete from 草稿"));
    const qint64 before = QFileInfo(library).size();

    // A folder "temp" of the working folder is none of the program's business.
    QDir(f.work.path()).mkpath(QStringLiteral("temp"));
    QFile keep(f.work.filePath(QStringLiteral("temp/keep.txt")));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    const QString programTemp = zel::sys::programTempDir();
    QVERIFY(QFileInfo(programTemp).isDir());

    // The click hides the outlook bar, and FormClose then stores that state, read back below as
    // "0". The click has to come first for the setting to show it.
    main.btnSizeClick();
    // FormClose is called directly, without the question before it, so this case covers only the
    // clean-up: settings saved, connection closed, program's temporary folder removed, library
    // compacted.
    main.FormClose();

    QVERIFY(QFileInfo(f.work.filePath(QStringLiteral("temp/keep.txt"))).isFile());
    QVERIFY(!QFileInfo::exists(programTemp));
    QVERIFY(!DModule->ADOConnection->isOpen());
    QCOMPARE(f.setting("Outlook", "visible"), QStringLiteral("0"));
    QVERIFY(QFileInfo(library).size() < before);
}

// ---- The end of the program ----------------------------------------------------------------------

void MainWindowTest::programEnds_data()
{
    QTest::addColumn<QString>("script"); // steps, each run once the one before has returned
    QTest::addColumn<QString>("states"); // the window after each step that the program survives
    QTest::addColumn<bool>("ends");      // the last step ends the program
    QTest::addColumn<bool>("closed");    // through the main window's close
    // Traced: the login gives "ready", the re-login gives "ready" again, and the third step ends
    // the program, so no third state is noted. The run reports code 0 and the window's closed
    // signal.
    QTest::newRow("re-login, then the exit dialog") << "login|relogin|exit dialog"
                                                    << "ready|ready" << true << true;
    // The last step does not end the program here, so it adds a state of its own: the abandoned
    // re-login has closed the library, "none", and the loop is left by the test.
    QTest::newRow("re-login, then re-login cancelled") << "login|relogin|relogin cancelled"
                                                       << "ready|ready|none" << false << false;
    QTest::newRow("login cancelled, then the close question") << "login cancelled|close question"
                                                              << "none" << true << true;
    // The first step only writes the setting, and "none" is the state after it. Giving up the
    // login then ends the program without passing through the window's close.
    QTest::newRow("login cancelled, cancel ends the program") << "userCancel|login cancelled"
                                                              << "none" << true << false;
    QTest::newRow("attempts used up, cancel ends the program") << "userCancel|login failed"
                                                               << "none" << true << false;
}

namespace {

bool endRequested = false;      // the program was told to end in the current case
void (*endProgram)() = nullptr; // the hook that ends it

void noteEnd()
{
    // The flag is set before the real hook runs, so that a step whose timer fires during the
    // ending already sees it.
    endRequested = true;
    endProgram();
}

} // namespace

void MainWindowTest::programEnds()
{
    QFETCH(QString, script);
    QFETCH(QString, states);
    QFETCH(bool, ends);
    QFETCH(bool, closed);

    MainFixture f;
    MainFixture::makeLibrary(f.work.filePath(QStringLiteral("data/vobn.zel")));
    f.setting("Control", "LoginCount", QStringLiteral("1"));
    SetUpApplication();
    // The fixture has set this hook already. It is set again after SetUpApplication so that
    // messages are recorded in this case whatever that call puts in place.
    ShowMessageHook = recordMessage;
    TfrmMain& main = f.create();
    EndProgramWith(main);
    bool closeSignalled = false;
    connect(&main, &TfrmMain::closed, this, [&] { closeSignalled = true; });
    // The end can come while a routine of the program still runs (the login that the window's
    // own activation opened) and processes events, so a step's timer may fire before the event
    // loop returns: no step runs and no state is seen once the program was told to end.
    endRequested = false;
    // The hook is taken over only now, after the set-up calls, so that noteEnd passes the request
    // on to the one the program really uses.
    endProgram = TerminateApplicationHook;
    TerminateApplicationHook = noteEnd;
    struct RestoreHook {
        // A destructor restores the hook on every way out, including the early return of a failed
        // check; noteEnd must not stay installed for other cases.
        ~RestoreHook() { TerminateApplicationHook = endProgram; }
    } restoreHook;
    // Shown as the program shows it; the steps run the activations themselves.
    main.setAttribute(Qt::WA_ShowWithoutActivating);
    main.show();

    auto answerLogin = [](bool rightPassword, bool cancel) {
        onModal([=](QWidget* w) {
            auto* form = qobject_cast<TfrmLogin*>(w);
            QVERIFY(form);
            // The right password for "admin" is the empty one. When the dialog is cancelled the
            // text does not matter.
            form->Password->setText(rightPassword ? QString() : QStringLiteral("wrong"));
            (cancel ? form->btnCancel : form->btnOk)->click();
        });
    };
    QObject scope; // the context of the steps' timers: none outlives this case
    const QStringList steps = script.split(QLatin1Char('|'));
    int done = 0;
    QStringList seen;
    // Runs one step per call and then schedules itself again. A step may block in a dialog, and
    // since the timer is set only after it has returned, the steps do not overlap.
    std::function<void()> next = [&] {
        if (endRequested || closeSignalled)
            return;
        // The state belongs to the step before, so there is none to note on the first call.
        // "hidden" is tested first because a hidden window matters more than what the library is
        // doing.
        if (done > 0)
            seen << (!main.isVisible()            ? QStringLiteral("hidden")
                         : session().LibraryReady ? QStringLiteral("ready")
                                                  : QStringLiteral("none"));
        if (done == int(steps.size())) {
            // Code 2 tells a program that survived all its steps from one that ended itself with
            // 0; the watchdog uses 3.
            QCoreApplication::exit(2); // the program still runs: the test leaves the loop
            return;
        }
        const QString step = steps.at(done++);
        if (step == QLatin1String("userCancel")) {
            f.setting("Control", "UserCancel", QStringLiteral("1"));
        } else if (step.startsWith(QLatin1String("login"))) {
            // "relogin" does not begin with "login", so it goes to the next branch. Of the three
            // names handled here, "login" uses the right password, "login cancelled" presses
            // Cancel and "login failed" sends a wrong password.
            answerLogin(step == QLatin1String("login"), step == QLatin1String("login cancelled"));
            main.FormActivate();
        } else if (step.startsWith(QLatin1String("relogin"))) {
            answerLogin(true, step == QLatin1String("relogin cancelled"));
            main.ReLogin->trigger();
        } else if (step == QLatin1String("exit dialog")) {
            onModal([](QWidget* w) {
                auto* form = qobject_cast<TfrmExit*>(w);
                QVERIFY(form);
                form->BitBtn1->click();
            });
            main.CloseApp->trigger();
        } else if (step == QLatin1String("close question")) {
            answerBox(QMessageBox::Yes);
            main.CloseApp->trigger();
        }
        // With scope as its context, a timer still pending when the case ends is dropped and
        // cannot call into local variables that are gone.
        QTimer::singleShot(20, &scope, next);
    };
    QTimer::singleShot(0, &scope, next);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    // Without this limit a dialog that nobody answers would keep the loop running forever.
    watchdog.start(30000);

    const int code = QApplication::exec();

    // A single-shot timer is no longer active once it has fired, so this separates a run that hung
    // from one that gave a wrong result.
    QVERIFY(watchdog.isActive());
    // The count shows that the program did not end before its last step was started.
    QCOMPARE(done, int(steps.size()));
    QCOMPARE(seen.join(QLatin1Char('|')), states);
    QCOMPARE(code, ends ? 0 : 2);
    QCOMPARE(closeSignalled, closed);
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
