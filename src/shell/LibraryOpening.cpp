/*
 * Opens a system library or another data source for the main window, closes it again, and keeps
 * the recent-file list and the titles in step. The chooser, the recent menu and the resource tree
 * go through openSource into OpenDBExecute, which branches by source kind to OpenSystemLibrary or
 * OpenExternalFile. Library files and server libraries are checked separately and then meet in
 * LogIntoOpenedLibrary for login and title. They share session(), the one ADOConnection of DModule
 * and the member OpenLibFileName. CloseLibrary resets the session and the window but leaves that
 * connection open, so a caller that wants it closed does so itself. The recent list lives in the
 * actions of the OpenFile menu, and the settings file is written from there.
 */
#include "shell/LibraryOpening.h"
#include "shell/BackupWindows.h"
#include "shell/ExternalSourceSession.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Rights.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/LibraryFile.h"
#include "platform/sys/Paths.h"
#include "platform/text/IniFile.h"
#include "platform/ui/OutlookBar.h"
#include "shell/NavigatorTree.h"
#include "shell/TfrmMain.h"

#include <cstdio>
#include <optional>

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using zel::db::Connection;
using zel::db::DbError;

using namespace zel;

// ---- Rules --------------------------------------------------------------------------------------

namespace {

struct KindInfo {
    const char* filter;
    const char* name;
};
// The position is the kind less one, so entry 0 is kind 1 and entry 5 is kind 6. A new kind needs
// its entry at the matching place, together with SourceKindLast and CombinedSourceFilter.
const KindInfo Kinds[SourceKindLast] = {
    {"系统库文件|*.zel", "系统库文件(*.zel)"},
    {"Access(*.mdb)|*.mdb", "Access(*.mdb)"},
    {"dBase,VFoxPro(*.dbf)|*.dbf", "dBase,VFoxPro(*.dbf)"},
    {"Paradox(*.db)|*.db", "Paradox(*.db)"},
    {"Excel(*.xls)|*.xls", "Excel(*.xls)"},
    {"数据链接(*.dsn)|*.dsn", "数据链接(*.dsn)"},
};

// Returns the last extension with its dot in capitals, or an empty string when the file name has
// none. Only the file name is searched, so a dot in a folder does not count: "D:\lib.v2\Books.Zel"
// gives ".ZEL" and "D:\lib.v2\Books" gives nothing.
QString upperSuffix(const QString& path)
{
    // Backslashes become slashes first, because QFileInfo splits at a backslash only on Windows.
    const QString name = QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot).toUpper() : QString();
}

QString recentKey(int index)
{
    return QString::fromLatin1(settings::RecentFileKeyPrefix) + QString::number(index);
}

} // namespace

QString SourceKindFilter(int kind)
{
    // The range test comes before the lookup, so SourceKindNone gives an empty string instead of
    // reading outside the table.
    return kind >= 1 && kind <= SourceKindLast ? QString::fromUtf8(Kinds[kind - 1].filter) : QString();
}

QString CombinedSourceFilter()
{
    // OpenDBExecute takes the index of the chosen filter as the source kind, so reordering these
    // pairs would open files as the wrong kind.
    return QStringLiteral("系统库文件(*.zel)|*.zel|Access(*.mdb)|*.mdb|dBase,VFoxPro(*.dbf)|*.dbf|"
                          "Paradox(*.db)|*.db|Excel(*.xls)|*.xls|数据链接(*.dsn)|*.dsn");
}

bool SourceKindAvailable(int kind)
{
    return kind >= SourceKindLibrary && kind <= SourceKindLast;
}

QString SourceKindName(int kind)
{
    return kind >= 1 && kind <= SourceKindLast ? QString::fromUtf8(Kinds[kind - 1].name) : QString();
}

int SourceKindOfFile(const QString& path)
{
    const QString ext = upperSuffix(path);
    if (ext == QLatin1String(".MDB"))
        return 2;
    if (ext == QLatin1String(".DB"))
        return 4;
    if (ext == QLatin1String(".XLS"))
        return 5;
    if (ext == QLatin1String(".DBF"))
        return 3;
    if (ext == QLatin1String(".ZEL"))
        return 1;
    return SourceKindNone;
}

// The number serves as more than a picture: TreeView3Click passes it on as the source kind. A
// ".CSV" file is therefore opened the way an Excel file is, and a file with an unknown extension
// the way an Access file is.
int ResourceFileImage(const QString& path)
{
    if (upperSuffix(path) == QLatin1String(".CSV"))
        return 5;
    const int kind = SourceKindOfFile(path);
    return kind == SourceKindNone ? 2 : kind;
}

QList<RecentFileItem> RecentFileItems(const QStringList& paths)
{
    QList<RecentFileItem> items;
    QStringList seen;
    // The limit counts entries of the input, blanks and repeats included, not items produced. For
    // "a", "", "b", "a" the result is item 1 "a" and item 3 "b".
    for (int i = 0; i < paths.size() && i < RecentFileLimit; ++i) {
        const QString path = paths.at(i).trimmed();
        // Repeats are compared letter for letter here, while AddRecentPath ignores case, so two
        // stored spellings of one path can both stay in the list.
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen << path;
        items.append({i + 1, path});
    }
    return items;
}

QStringList AddRecentPath(const QStringList& paths, const QString& path)
{
    QStringList list = paths;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(path, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            break;
        }
    }
    // The path goes in front only after its old entry is gone, so opening a listed file again
    // moves it up. A new path on a full list makes 21 entries, and the pass through
    // RecentFileItems drops the last one.
    list.prepend(path);
    QStringList result;
    for (const RecentFileItem& item : RecentFileItems(list))
        result << item.path;
    return result;
}

QString RecentFileCaption(const RecentFileItem& item)
{
    return QString::number(item.number) + QStringLiteral(". ") + item.path;
}

QString PathOfRecentCaption(const QString& caption)
{
    // The first ". " is the one after the number, so a path that contains the same two characters
    // comes back whole: "3. C:/a. b/x.zel" gives "C:/a. b/x.zel". A caption without the separator
    // is taken as the path itself.
    const int sep = caption.indexOf(QStringLiteral(". "));
    return (sep >= 0 ? caption.mid(sep + 2) : caption).trimmed();
}

QStringList ReadRecentFiles(const zel::text::IniFile& ini, const QString& programDir)
{
    QStringList paths;
    const QString section = QString::fromLatin1(settings::OpenFileSection);
    // Gaps close up while reading: with only keys 0 and 2 filled, the second path lands at index 1
    // and is written to key 1 at the next save.
    for (int i = 0; i < RecentFileLimit; ++i) {
        const QString stored = ini.readString(section, recentKey(i)).trimmed();
        if (!stored.isEmpty())
            paths << zel::sys::nativePath(stored, programDir);
    }
    return paths;
}

void WriteRecentFiles(zel::text::IniFile& ini, const QStringList& paths, const QString& programDir)
{
    const QString section = QString::fromLatin1(settings::OpenFileSection);
    for (int i = 0; i < paths.size() && i < RecentFileLimit; ++i)
        ini.writeString(section, recentKey(i), zel::sys::storedPath(paths.at(i), programDir).trimmed());
    // Keys beyond the list must go, or old files would return at the next read. When the list
    // shrinks from five paths to three, the keys with index 3 and 4 are deleted.
    for (int i = int(paths.size()); i < RecentFileLimit; ++i) {
        if (ini.valueExists(section, recentKey(i)))
            ini.deleteKey(section, recentKey(i));
    }
}

QString LibraryBaseTitle(const QString& systemTitle, const QString& path)
{
    // A title of blanks counts as empty, but a real title is returned as stored, with any blanks
    // around it.
    if (!systemTitle.trimmed().isEmpty())
        return systemTitle;
    QString name = QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    const int at = name.toUpper().indexOf(QLatin1String(".ZEL"));
    if (at >= 0)
        name.remove(at, 4);
    return name;
}

QString LibraryTitle(const QString& systemTitle, const QString& path, const QString& programDir)
{
    const QString title = LibraryBaseTitle(systemTitle, path);
    const QString p = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString dir = QString(programDir).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Both sides use slashes by now, and the comparison is case-sensitive. The program folder is
    // joined without a separator, so the first test can match only when programDir ends with one.
    if (p == dir + QStringLiteral("data/vobn.zel") || p == QLatin1String("data/vobn.zel")
        || p == QLatin1String("vobn.zel"))
        return title;
    return title + QLatin1Char('-') + path;
}

QString ServerLibraryLabel(const zel::ServerConnection& server)
{
    return server.host + QLatin1Char(':') + QString::number(server.port) + QLatin1Char('/') + server.database;
}

QStringList DefaultLibraryPaths()
{
    return {QStringLiteral("data/vobn.zel"), QStringLiteral("vobn.zel")};
}

// ---- The main window's commands -----------------------------------------------------------------

namespace {

bool askYesNo(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, QStringLiteral("系统提示"), text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

void sourceNotAvailable(const QString& what)
{
    ShowMessageBox(QStringLiteral("暂时不能打开") + what
                       + QStringLiteral("数据源：本系统目前只能打开系统库文件(*.zel)。"),
                   MessageIcon::Information);
}

} // namespace

// Takes its input from members: SourceKind, SkipOpenDialog and OpenLibFileName. With
// SourceKindNone the user picks the kind through the filter of the dialog; with SkipOpenDialog
// set, OpenLibFileName is opened as it stands.
void TfrmMain::OpenDBExecute()
{
    // A kind that cannot be opened is refused before anything is closed.
    if (SourceKind != SourceKindNone && !SourceKindAvailable(SourceKind)) {
        sourceNotAvailable(SourceKindName(SourceKind));
        return;
    }

    // The user may answer no here. The open library then still has LibraryReady set, and the next
    // test ends the command. After a yes, CloseLibrary has cleared LibraryReady although the
    // connection is still open, which is why both are tested.
    if (CloseProject->isEnabled())
        CloseProjectExecute();
    if (DModule->ADOConnection->isOpen() && session().LibraryReady)
        return;

    // Quote characters and mode flags of the previous source must not reach the next one. They are
    // reset before the dialog, so they stay cleared when the user cancels it.
    session().CurrentLibraryPath.clear();
    session().XBaseDateMode = false;
    session().ExternalSourceMode = false;
    session().TableQuoteOpen.clear();
    session().TableQuoteClose.clear();
    session().OracleMode = false;
    btnTree->show();
    setStatusText(2, QString());

    int kind = SourceKind;
    QString file = OpenLibFileName;
    if (!SkipOpenDialog) {
        FileDialogRequest request;
        request.title = QStringLiteral("打开");
        request.filter = kind == SourceKindNone ? CombinedSourceFilter() : SourceKindFilter(kind);
        request.folder = OpenLibFileName.isEmpty() ? ProgramDir : QFileInfo(OpenLibFileName).absolutePath();
        file = FileDialogHook(request);
        if (!file.isEmpty()) {
            OpenLibFileName = file;
            // The index means a kind only with the combined filter. With the filter of a single
            // kind it would be 1 whatever that kind is, and the file would be taken for a system
            // library.
            if (kind == SourceKindNone)
                kind = request.filterIndex;
        }
    }

    if (!file.isEmpty()) {
        if (kind == SourceKindLibrary) {
            if (OpenSystemLibrary(file))
                AddRecentFile(file);
        } else if (kind > SourceKindLibrary && kind <= SourceKindLast) {
            // The shared connection is given up first, because an external source works on the
            // private connection of ExternalSourceSession.
            DModule->ADOConnection->close();
            AddRecentFile(file);
            OpenExternalFile(kind, file);
        } else {
            sourceNotAvailable(QFileInfo(file).fileName());
        }
    }

    QCoreApplication::processEvents();
    if (!session().NetworkMode && session().LibraryReady)
        LibraryHint = QStringLiteral("数据库文件：") + session().CurrentLibraryPath;
}

void TfrmMain::OpenSourceOfKind(int kind)
{
    openSource(kind, false);
}

void TfrmMain::openSource(int kind, bool skipDialog)
{
    SourceKind = kind;
    SkipOpenDialog = skipDialog;
    // The destructor puts both members back on every way out, an exception included. Otherwise the
    // next plain open command would keep this kind and skip its dialog. OpenLibFileName is left
    // alone, as its folder is where the next dialog starts.
    struct Reset {
        TfrmMain* main;
        ~Reset()
        {
            main->SourceKind = SourceKindNone;
            main->SkipOpenDialog = false;
        }
    } reset{this};
    OpenDBExecute();
}

bool TfrmMain::OpenSystemLibrary(const QString& path)
{
    static const QString failed = QStringLiteral("打开资源库文件失败!");
    Panel_DB->hide();
    setStatusText(1, QStringLiteral("正在连接系统，请稍等!"));

    // The file is tried on a connection of its own first: a file that cannot be opened, or that
    // is no resource library, leaves the window and the connection as they are.
    // The message names the cause: no such file, no right to read it, not a library, damaged,
    // locked by another program, or read-only (the login and every save write into it).
    QString cause;
    try {
        // The probe goes out of scope at the end of the try block, before the main connection
        // opens the same file.
        Connection probe;
        probe.open(LibraryConnectionString(path));
        if (!probe.tableExists(QStringLiteral("usys_system")))
            cause = QStringLiteral("文件“%1”不是资源库文件（没有资源库的系统表）。")
                        .arg(QDir::toNativeSeparators(path));
        else if (zel::db::isReadOnlyLibrary(probe))
            cause = QStringLiteral("资源库文件“%1”是只读的（文件或它所在的文件夹不能写入），不能打开。\n"
                                   "请把文件复制到可以写入的文件夹，或者取得写入它的权限后再打开。")
                        .arg(QDir::toNativeSeparators(path));
    } catch (const DbError& e) {
        cause = e.message();
    }
    Connection& library = *DModule->ADOConnection;
    // An empty cause means that the probe found nothing wrong. The real open can still fail, and
    // it then reports through the same message below.
    if (cause.isEmpty()) {
        try {
            library.open(LibraryConnectionString(path));
        } catch (const DbError& e) {
            cause = e.message();
        }
    }
    if (!cause.isEmpty()) {
        setStatusText(1, failed);
        ShowMessageBox(failed + u'\n' + cause, MessageIcon::Error);
        // False keeps the file out of the recent list, since OpenDBExecute adds it only after a
        // true result.
        return false;
    }

    SetLibraryFileDialect();
    session().CurrentLibraryPath = path;
    return LogIntoOpenedLibrary(failed, path);
}

// Logs in on the connection that the caller has opened and sets the titles. Only an exception from
// the login gives false; a login that ends with the connection closed still returns true, just
// without a title. The title argument is a file path or a server label.
bool TfrmMain::LogIntoOpenedLibrary(const QString& failed, const QString& title)
{
    Connection& library = *DModule->ADOConnection;
    try {
        ReLoginExecute();
    } catch (const std::exception&) {
        setStatusText(1, failed);
        ShowMessageBox(failed, MessageIcon::Error);
        // The connection is closed before CloseLibrary runs, because CloseLibrary asks
        // serverLibrary(), which is true only for an open connection. In the other order a failed
        // server login would leave OpenDB unchanged instead of enabling it outside network mode.
        library.close();
        session().CurrentLibraryPath.clear();
        CloseLibrary();
        setWindowTitle(SystemCaption);
        return false;
    }
    if (library.isOpen()) {
        if (!session().LibraryReady)
            LoadSharedApps();
        ShowLibraryTitle(title);
    }
    return true;
}

// Goes from the cheapest check to the dearest: the string is parsed, then the connection opened,
// then the table rights and the system tables tested, and only then does the login start. With
// createSystemTables set, an empty database is turned into a library on the way.
bool TfrmMain::OpenServerLibrary(const QString& connectionString, bool createSystemTables)
{
    static const QString failed = QStringLiteral("打开资源库失败!");
    Panel_DB->hide();
    setStatusText(1, QStringLiteral("正在连接Server数据库，请稍等..."));
    // Returns false so that a failing step can end with a single return statement. The text failed
    // is static, so the lambda uses it without capturing it.
    auto refuse = [this](const QString& text) {
        hideWaitPanel();
        setStatusText(1, failed);
        ShowMessageBox(text, MessageIcon::Error);
        return false;
    };
    QString error;
    const std::optional<ServerConnection> server = ParseServerConnectionString(connectionString, &error);
    if (!server)
        return refuse(error);
    const QString label = ServerLibraryLabel(*server);

    // This comes after parsing, so a malformed connection string leaves an open external source as
    // it was.
    ExternalSourceSession::current().close();
    Connection& library = *DModule->ADOConnection;
    // From here on each refusal closes the connection first; left open, it would make
    // serverLibrary() report a server library that was never entered.
    try {
        library.open(connectionString);
    } catch (const DbError& e) {
        // A server's fault is its cause in the user's words; another failure (the Jet functions
        // not made) goes to standard error.
        library.close();
        const bool fault = dynamic_cast<const zel::db::ServerFault*>(&e) != nullptr;
        if (!fault)
            std::fprintf(stderr, "zel2000: %s\n", e.what());
        return refuse(QStringLiteral("不能连接资源库服务器%1。").arg(label)
                      + (fault ? QStringLiteral("\n") + e.message() : QString()));
    }
    try {
        // A login that may not use the library's tables is refused here, before its login
        // dialog would show an empty user list and a wrong password.
        if (const QStringList lacking = library.missingRights(); !lacking.isEmpty()) {
            std::fprintf(stderr, "zel2000: the login %s lacks rights on: %s\n", qPrintable(server->user),
                         qPrintable(lacking.join(QStringLiteral(", "))));
            library.close();
            return refuse(QStringLiteral(
                              "服务器%1的登录名“%2”没有读写资源库的权限，不能打开这个资源库。\n请与服务器的管理员联系，"
                              "给这个登录名资源库各表的读写权限。")
                              .arg(label, server->user));
        }
        bool missing = SystemTablesMissing();
        if (missing && createSystemTables) {
            CreateSystemTables();
            // The tables are not looked for again, so a failure to create them has to arrive as an
            // exception, which the handlers below turn into a refusal.
            missing = false;
        }
        if (missing) {
            library.close();
            return refuse(
                QStringLiteral("服务器数据库%1中没有资源库的系统表。新建资源库时请勾选“建立数据库应用”。").arg(label));
        }
    } catch (const zel::db::ServerFault& e) {
        // ServerFault is a kind of DbError, so its handler has to stand before the general one, or
        // the server's own message would never be shown.
        library.close();
        return refuse(e.message());
    } catch (const DbError& e) {
        std::fprintf(stderr, "zel2000: %s\n", e.what());
        library.close();
        return refuse(QStringLiteral("不能在服务器数据库%1中建立资源库。").arg(label));
    }

    SetLibraryFileDialect();
    // A server library has no file, so the path is emptied and the label takes its place in the
    // hint and the title.
    session().CurrentLibraryPath.clear();
    LibraryHint = QStringLiteral("数据库服务器：") + label;
    return LogIntoOpenedLibrary(failed, label);
}

bool TfrmMain::serverLibrary() const
{
    return DModule && DModule->ADOConnection->isOpen()
        && DModule->ADOConnection->kind() == zel::db::BackendKind::PostgresServer;
}

// Also takes a server label, which is split like a path: without a system title, "srv:5432/books"
// gives "books" in the status bar and "books-srv:5432/books" as the window title.
void TfrmMain::ShowLibraryTitle(const QString& path)
{
    QString systemTitle;
    try {
        systemTitle = GetSystemTitle();
    } catch (const DbError&) {
        // A library without a readable title shows the program's own title.
    }
    setStatusText(4, LibraryBaseTitle(systemTitle, path));
    setWindowTitle(LibraryTitle(systemTitle, path, ProgramDir));
}

void TfrmMain::CloseProjectExecute()
{
    const QString question = session().ExternalSourceMode
        ? QStringLiteral("是否关闭当前数据库?")
        : QStringLiteral("是否关闭【泽尔装备管理系统2018】,打开数据库管理工具吗?");
    if (!askYesNo(this, question))
        return;
    if (mdiArea()->activeSubWindow() && session().LibraryReady)
        mdiArea()->activeSubWindow()->close();
    setStatusText(3, QString());
    CloseLibrary();
    LibraryHint.clear();
    // Has to follow CloseLibrary, which sets the window title to SystemCaption.
    setWindowTitle(ToolCaption);
    setStatusText(4, ToolCaption);
}

// Brings the session and the window back to the state without a user. It asks nothing and does not
// touch ADOConnection, so the question and the closing belong to the callers.
void TfrmMain::CloseLibrary()
{
    if (session().ExternalSourceMode) {
        // An external source is closed with its private connection.
        ExternalSourceSession::current().close();
        session().ExternalSourceMode = false;
        session().TableQuoteOpen.clear();
        session().TableQuoteClose.clear();
    }
    TreeView1->clear();
    TreeView2->clear();
    usys_DataTable->setChecked(false);
    setStatusText(2, QStringLiteral("     用户未登录"));
    session().LibraryReady = false;
    Timer1->stop();
    Timer2->stop();
    session().CurrentUserName.clear();
    btnSizeClick();
    mxOutlookBarPro->clear();
    session().PermittedModules.clear();
    LoadSharedApps();
    // With a server library still connected, or in network mode, OpenDB keeps its state;
    // ConfirmCloseProject enables it itself after closing the connection.
    if (!session().NetworkMode && !serverLibrary())
        OpenDB->setEnabled(true);
    CreateLib->setEnabled(true);
    CloseProject->setEnabled(false);
    lock->setEnabled(false);
    ReLogin->setEnabled(false);
    SessionActive = false;
    UpdateGridActions();
    UpdateSessionActions();
    UpdateEditActions();
    setWindowTitle(SystemCaption);
    ActionToolBar2->hide();
    resetWindowMenu();
    ShowMenuRows(true, true);
    session().UserLevel = 3;
}

// True means that the caller may go on, either because no project was open or because it has now
// been closed; false means that the user wants to keep it. Unlike CloseProjectExecute, this also
// closes the connection.
bool TfrmMain::ConfirmCloseProject()
{
    if (!CloseProject->isEnabled())
        return true;
    if (!askYesNo(this, QStringLiteral("确认要关闭当前项目吗?")))
        return false;
    if (mdiArea()->activeSubWindow() && session().LibraryReady)
        mdiArea()->activeSubWindow()->close();
    CloseLibrary();
    setStatusText(2, QStringLiteral("         用户未登录"));
    DModule->ADOConnection->close();
    OpenDB->setEnabled(true);
    return true;
}

// The maker of a new library is entered as Admin with level 0, without passing through
// ReLoginExecute. When NewLibraryFile gives false, nothing in the window changes.
void TfrmMain::CreateLibExecute()
{
    if (!NewLibraryFile())
        return;
    OpenDB->setEnabled(false);
    CreateLib->setEnabled(false);
    btnSize1Click();
    openRegistryCursor();
    CloseProject->setEnabled(true);
    btnTree->show();
    session().CurrentUserName = QStringLiteral("Admin");
    session().UserLevel = 0;
    SessionActive = true;
    UpdateSessionActions();
    setStatusText(2, QStringLiteral("        ") + session().CurrentUserName);
    btnTree->click();
    mxOutlookBarPro->clear();
    // The header is added after the bar has been cleared, or it would be wiped out with the old
    // content.
    AddSystemHeader();
    LibraryHint = QStringLiteral("数据库文件：") + session().CurrentLibraryPath;
}

void TfrmMain::UpdateSystemDBExecute()
{
    // Both results are stored before they are combined, so the dictionary table is upgraded also
    // when the system table was. Calling the two inside the || would skip the second after a
    // success of the first.
    const bool system = UpgradeSystemTable();
    const bool dict = UpgradeDictTable();
    ShowMessageBox(system || dict ? QStringLiteral("恭喜您，本数据库系统文件升级成功！")
                                  : QStringLiteral("本数据库系统不需要进行升级！"),
                   MessageIcon::Information);
}

void TfrmMain::BackupdbExecute()
{
    if (!FileBackupRefused())
        BackupLibraryAs();
}

void TfrmMain::LibNameExecute()
{
    ShowMessageBox(QStringLiteral("当前数据库名称：") + session().CurrentLibraryPath, MessageIcon::Information);
}

void TfrmMain::ShowSourceChooser()
{
    placeFloatingPanels();
    Panel_DB->show();
    Panel_DB->raise();
}

void TfrmMain::OpenChosenSource()
{
    // Without an earlier file the dialog starts in the program folder.
    OpenLibFileName.clear();
    // Button ids count from 0 and kinds from 1, so id 0 opens kind 1 and id 4 opens kind 5, while
    // id 5 takes the ODBC way. With no button checked the id is -1, which gives kind 0, and
    // OpenDBExecute refuses it.
    const int index = RadioGroup1->checkedId();
    if (index == 5)
        ODBCClick();
    else
        OpenSourceOfKind(index + 1);
    Panel_DB->hide();
}

// ---- Recent files -------------------------------------------------------------------------------

QStringList TfrmMain::recentMenuPaths() const
{
    QStringList paths;
    // The path is read from the action's data, because the visible text carries a number and
    // doubled ampersands.
    for (QAction* a : OpenFile->actions())
        paths << a->data().toString();
    return paths;
}

void TfrmMain::rebuildRecentMenu(const QStringList& paths)
{
    OpenFile->clear();
    for (const RecentFileItem& item : RecentFileItems(paths)) {
        const QString caption = RecentFileCaption(item);
        // Qt takes a single "&" in a menu text as a shortcut mark, so it is doubled for display
        // only. The handler receives the plain caption, from which the true path can be cut.
        QAction* action = OpenFile->addAction(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setData(item.path);
        connect(action, &QAction::triggered, this, Guarded([this, caption] { OpenFileMenuItemClick(caption); }));
    }
}

void TfrmMain::recentMenuAboutToShow()
{
    if (OpenFile->isEmpty())
        LoadRecentFiles();
}

void TfrmMain::AddRecentFile(const QString& path)
{
    // The list in the ini file is the one to extend, also when the menu was never shown.
    if (OpenFile->isEmpty())
        LoadRecentFiles();
    // An absolute, cleaned path lets different spellings of one file meet in one entry:
    // "C:/zel/data/../a.zel" is listed as "C:/zel/a.zel".
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The menu is rebuilt before the save, since SaveRecentFiles takes its paths from the menu.
    rebuildRecentMenu(AddRecentPath(recentMenuPaths(), absolute));
    SaveRecentFiles();
}

void TfrmMain::SaveRecentFiles()
{
    WriteRecentFiles(*SettingsIni, recentMenuPaths(), ProgramDir);
}

void TfrmMain::LoadRecentFiles()
{
    rebuildRecentMenu(ReadRecentFiles(*SettingsIni, ProgramDir));
}

void TfrmMain::OpenFileMenuItemClick(const QString& caption)
{
    const QString path = PathOfRecentCaption(caption);
    const int kind = SourceKindOfFile(path);
    // Set for dBase and Paradox files and cleared for the others, before the file is opened.
    session().PlainFieldNames = kind == 3 || kind == 4;
    if (kind == SourceKindNone) {
        sourceNotAvailable(QFileInfo(path).fileName());
        return;
    }
    // With the dialog skipped, OpenDBExecute takes the file from this member, so it must be set
    // before the call.
    OpenLibFileName = path;
    openSource(kind, true);
}

// ---- Resource files -----------------------------------------------------------------------------

void TfrmMain::FillResourceFileTree(QTreeWidget* tree)
{
    tree->setUpdatesEnabled(false);
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("全部")});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    root->setData(0, Qt::UserRole, 0);
    // The list comes from the settings file and not from the menu, which stays empty until it is
    // first shown or a file is opened.
    for (const RecentFileItem& file : RecentFileItems(ReadRecentFiles(*SettingsIni, ProgramDir))) {
        auto* item = new QTreeWidgetItem(root, {file.path});
        const int image = ResourceFileImage(file.path);
        // TreeView3Click reads this number back as the source kind and the text of column 0 as the
        // path.
        item->setData(0, Qt::UserRole, image);
        item->setIcon(0, style()->standardIcon(image == 1 ? QStyle::SP_DriveHDIcon : QStyle::SP_FileIcon));
    }
    tree->expandAll();
    tree->setUpdatesEnabled(true);
}

void TfrmMain::ToolButton1Click()
{
    FillResourceFileTree(TreeView3);
    navigatorStack_->setCurrentWidget(TreeView3);
    TreeView3->show();
    btnTree->setToolTip(QStringLiteral("资源文件"));
    btnTree->show();
    ScrollBox1->hide();
    ResourceListExecute();
}

void TfrmMain::TreeView3Click(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Only the root has no parent; a click on it acts as a press of btnTree and opens nothing.
    if (!item->parent()) {
        btnTree->click();
        return;
    }
    OpenLibFileName = item->text(0);
    openSource(item->data(0, Qt::UserRole).toInt(), true);
    // The bar comes back whatever the result, because openSource does not report whether the file
    // could be opened.
    TreeView3->hide();
    navigatorStack_->setCurrentWidget(mxOutlookBarPro);
}
