#pragma once
// The main window: the MDI frame of the system. It keeps the two settings files open for the whole
// run; the other windows reach them through it. Its life cycle (creation, every activation with the
// start-up open of the default library, closing with confirmation, clean-up and compaction) and the
// login session are here; the opening and closing of libraries is in LibraryOpening.cpp.

#include "library/directory/AppContext.h"
#include "shell/LaunchRules.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

namespace zel {
class DataWindow;
struct NewGridEntry;
struct ApplicationRow;
} // namespace zel
class QAction;
class QButtonGroup;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class MessagePoll;
class NavigatorTree;
class TfrmDBGrid;
class SoundPlayer;
class PortalView;
class QComboBox;
class QLineEdit;
class QUrl;
struct ActionState;
struct ConnectChoice;
namespace zel::db {
class Table;
}
namespace zel::text {
class IniFile;
}
namespace zel::ui {
class OutlookBar;
}

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Runs the creation handler; throws std::runtime_error("Cannot create ini") when the folder
    // of the settings files cannot be made. The program folder is the executable's unless one
    // is given.
    explicit TfrmMain(const QStringList& arguments, const QString& programDir = QString(), QWidget* parent = nullptr);
    ~TfrmMain() override;

    zel::text::IniFile* GridIni = nullptr;     // "ini\zel.ini"
    zel::text::IniFile* SettingsIni = nullptr; // "ini\zel2000.ini"

    QMdiArea* mdiArea() const { return mdiArea_; }

    // ---- State ----
    bool SessionActive = false;    // a user session or data window is active
    bool AppLocked = false;        // the lock command's unlock dialog is open
    bool StartupOpenDone = false;  // the start-up open of a library has run
    bool ClosingConfirmed = false; // the user confirmed closing
    int NavigatorWidth = 180;
    QString LibraryHint; // "数据库文件：" + the library path
    int SourceKind = -1; // kind of data source for the next OpenDBExecute (LibraryOpening.h)
    bool SkipOpenDialog = false;
    QString OpenLibFileName; // the file of the open dialog
    QStringList Arguments;

    // ---- Components ----
    zel::db::Table* Table1 = nullptr; // the usys_system cursor, positioned on the current application
    QMenuBar* MainMenu1 = nullptr;    // the window's menu: the file menu, then the navigator's menus
    QMenu* MainMenu2 = nullptr;       // the file menu "文件(&F)"
    QMenu* OpenPopupMenu = nullptr;   // drop-down of the "打开" button
    QMenu* OpenFile = nullptr;        // "历史打开": the recent files
    QToolBar* CoolBar2 = nullptr;     // the tool bar
    QFrame* ScrollBox1 = nullptr;     // the navigator panel
    QLabel* Panel1 = nullptr;         // its caption
    QToolButton* btnSize = nullptr;   // "不显示资源窗口"
    QToolButton* btnSize1 = nullptr;  // "显示资源窗口"
    QToolButton* btnTree = nullptr;   // back from the resource-file tree to the navigator
    zel::ui::OutlookBar* mxOutlookBarPro = nullptr;
    NavigatorTree* TreeView1 = nullptr; // navigator tree (its editing: TfrmMainTree.cpp)
    QTreeWidget* TreeView2 = nullptr;   // tables of an external source
    QTreeWidget* TreeView3 = nullptr;   // resource files
    QFrame* Panel_DB = nullptr;         // the data-source chooser "选择数据源"
    QButtonGroup* RadioGroup1 = nullptr;
    QFrame* Panel_wait = nullptr;
    QLabel* Panel_waitCaption = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr; // message polling
    std::array<QLabel*, 7> StatusPanels{};

    // ---- Actions ----
    QAction* OpenDB = nullptr;           // "打开"
    QAction* CreateLib = nullptr;        // "新建资源库"
    QAction* CloseProject = nullptr;     // "关闭"
    QAction* ADOConnectDB = nullptr;     // "连接数据库..."
    QAction* OpenADOConnectDB = nullptr; // "打开或建立网络应用..."
    QAction* Action6 = nullptr;          // "选择数据库" (F1): the data-source chooser
    QAction* UpdateSystemDB = nullptr;   // "自动升级(&A)"
    QAction* Backupdb = nullptr;         // "数据备份(&C)"
    QAction* LibName = nullptr;          // "当前库文件名称"
    QAction* usys_DataTable = nullptr;   // "数据表"
    QAction* ResourceList = nullptr;     // "窗体列表": shows or hides the navigator panel
    QAction* ToolButton1 = nullptr;      // "资源列表": the resource-file tree
    QAction* lock = nullptr;             // "锁定应用(&U)..." (Ctrl+Alt+L)
    QAction* ReLogin = nullptr;          // "重新登录"
    QAction* RePassword = nullptr;       // "更改密码(&C)..."
    QAction* Publish = nullptr;          // "信息发布(&P)..."
    QAction* History = nullptr;          // "历史信息(&H)..."
    QAction* UserManage = nullptr;       // "用户管理(&U)..."
    QAction* Online = nullptr;           // "在线用户(&N)..."
    QAction* log = nullptr;              // "操作日志(&G)..."
    QAction* CloseApp = nullptr;         // "退出"

    // The commands made by createCommandActions (TfrmMainCommands.cpp), by object name; null for a
    // name the window does not have.
    QAction* action(const QString& name) const { return actions_.value(name); }
    QMenuBar* ActionMainMenuBar1 = nullptr; // the command menus
    QToolBar* ActionToolBar2 = nullptr;     // "表格操作工具栏": the table commands
    QMenu* PopupMenuCenter = nullptr;       // the navigator tree's menu
    QMenu* IconMenu1 = nullptr;             // pictures of the outlook headers
    QMenu* IconMenu2 = nullptr;             // pictures of the outlook buttons
    QMenu* PopupMenuGrid = nullptr;         // grid lines
    QMenu* PopupMenuSys = nullptr;          // menu bar and tool bar switches

    // The text of a status-bar panel (0 to 6): 1 messages, 2 the user, 4 the title.
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);

    // ---- Life cycle ----
    // Every activation; the first ones also open the default library and log in.
    void FormActivate();
    // The exit confirmation: the exit dialog during a session on a library file, else a question.
    bool FormCloseQuery();
    // Saves the navigator's visibility, closes the library connection, removes the program's
    // temporary folder and compacts a library file.
    void FormClose();

Q_SIGNALS:
    // The window was closed after the user confirmed it: the program ends (RunProgram).
    void closed();

public:
    // ---- Data windows (TfrmMainDataWindows.cpp) ----
    // The data window the record, table and print commands act on: the one the user activated
    // last, else one that is open; null without any.
    zel::DataWindow* activeDataWindow() const;
    // The open data windows: the MDI children and the windows of their own over this window.
    QList<zel::DataWindow*> dataWindows() const;
    // A data window has opened: it is the active one, the session is on, the edit mode off, its
    // own edit switch is the session's edit mode while it is active, and its closing is followed.
    void dataWindowOpened(zel::DataWindow& window);

    // ---- Action states (ActionStates.h) ----
    void UpdateGridActions();
    void UpdateSessionActions();
    void UpdateEditActions();

    // ---- Launcher (TfrmMainLauncher.cpp) ----
    bool OpenAsGrid = false;             // a record-form application opens as its table window
    bool AppEditable = false;            // the user may edit the application opened last
    bool OutlookClickBusy = false;       // an outlook click is being handled
    bool MusicStopped = true;            // the background music does not play
    bool MediaPaused = false;            // the pause switch of the music
    SoundPlayer* MediaPlayer1 = nullptr; // background music and media entries
    SoundPlayer* MediaPlayer = nullptr;  // the new-message sound

    // Opens what a name stands for: a command, a built-in tool or an application of a kind ("1"
    // table window, "2" statistics, "3" code tables, "4" value list, "5" record form, "6" table
    // window in query mode, anything else the application's Flag). See DecideLaunch.
    void OpenModule(const QString& name, const QString& kind);
    // A navigator menu item (its caption and picture) and an outlook button (caption and tag).
    void MenuItemClick(const QString& caption, int picture);
    void OutLookItemClick(const QString& caption, int tag);
    void OpenBuiltinTool(const QString& name);
    // The record form of the application of a title, or with `newApplication` the registration
    // of a new record-form application of that title (the new-form command; an existing
    // application keeps its own title "创建数据窗口" until renamed and opens as any other). Always
    // true. With `designTwin` the application's form opens in its design twin (the dictionary's
    // "窗体设计").
    bool OpenDataWindow(const QString& title, bool newApplication = false, bool designTwin = false);
    // Opens the application of the navigator tree's current node (double click, Enter, "打开").
    void OpenModuleFromTree();
    // Whether the logged-in user owns the current application or may update it.
    bool CanEditCurrentApp();
    void MobileExecute();
    void weekplanExecute();

    // ---- Commands (TfrmMainCommands.cpp) ----
    void Timer2Timer();
    void InfoViewExecute();
    void AppendDataExecute();
    void InsertDataExecute();
    void Action96Execute();
    void Action97Execute();
    void FilterandFindExecute();
    void QueryExecute();
    void TJExecute();
    void StatListExecute();
    // "打印设置": the portal page when it is in view, else the table window's preview.
    void printsetExecute();
    void CheckExecute();
    void RelationExecute();
    void N37Click();
    void EditModeExecute();
    void SetGrid5Execute();
    void CloseFormExecute();
    void HelpDocExecute();
    void DictonaryExecute();
    void SystemSetExecute();
    void UserMenuExecute();
    // Shows the window menu MainMenu1 and the command menus ActionMainMenuBar1 as asked, one of
    // them at least; a row that shows carries the file menu (退出) or the view menu (菜单管理)
    // of the other while that one is hidden.
    void ShowMenuRows(bool windowMenu, bool commandMenus);
    // Whether the window menu holds the navigator's menus (more than the file menu and one other).
    bool WindowMenuHoldsNavigator() const;
    void OpenBGMusicExecute();
    void CloseMusicExecute();
    void setMusicExecute();
    // Types a text into the focused editor (the insert commands).
    void InsertIntoFocus(const QString& text);
    void ApplyOutlookStyle(int style);
    void ApplyNavigatorColor(const QColor& color);

    // ---- Appearance (TfrmMainAppearance.cpp) ----
    QMenu* barStyle = nullptr; // the outlook styles by preset number (item tags)
    int StyleBoxTag = 0;       // the preset the style box applies next
    void SetBgPictureExecute();
    // "使用Windows背景图片": the desktop's wallpaper becomes the background; without one, a
    // message and nothing changes.
    void UseBgPictureExecute();
    void RemovePictExecute();
    void BGColorExecute();
    void MusicExecute();
    void CloseWavExecute();
    void Action7Execute();
    void StyleItemClick(int tag);
    void Panel5Click();
    // The skin of [vobn] SkinID, or of "ini\zel.ini" [SKN] FileName when the number gives none.
    void ApplyStoredSkin();

    // ---- Outlook settings panel and the outlook bar's background (TfrmMainAppearance.cpp) ----
    QFrame* PanelOutLookset = nullptr; // "设置左侧窗口属性", floating over the client area
    QLabel* Panel9 = nullptr;          // its colour box "颜色": the navigator colour
    QLabel* Panel5 = nullptr;          // its style box "风格": then the preset it applied last
    QLabel* Image7 = nullptr;          // its picture box "图片": the bar's background picture
    QColor ColorDialog1Color;          // the navigator colour last chosen
    QAction* mnuBK = nullptr;          // "显示背景图片"
    // A click on the navigator header: the settings panel in front, its colour box up to date.
    void Panel6Click();
    // The navigator colour chooser; true when a colour was chosen (then applied).
    bool Panel9Click();
    void Image7Click();
    void N53Click();
    void mnuOpenPictClick();
    void mnuBKClick();
    // Shown: the bar's picture tiled under headers of navy; hidden: the plain ground under white
    // headers that let it show through.
    void SetOutlookBackground(bool shown);

    // ---- Portal page (TfrmMainPortal.cpp) ----
    PortalView* WebPanel = nullptr;   // the portal page over the client area
    QToolBar* ToolBar2 = nullptr;     // the address bar
    QComboBox* URLs = nullptr;        // built-in names and typed addresses
    QLineEdit* AddressEdit = nullptr; // what the user types (the combo box's editor)
    int AddressEditTag = 0;           // -1: the user ran what they typed
    bool LinksActive = false;
    QString PortalAddress;
    QString PortalHomeAddress;
    QString BrowserStatusText;
    // Loads the portal page from the event loop; `byUser` when the user asked for it (without the
    // panel's browser the page then opens in the desktop's).
    void RequestPortalPage(bool byUser = false);
    void NavigatePortal();
    void HomeClick();
    void AddressFindClick();
    // "打开页面": a local page chosen in the page dialog opens in the portal browser.
    void ToolButton4Click();
    // The page dialog's filter; the data-source menu's "HTML..." and "XML..." set it.
    QString OpenDialogWebFilter = QStringLiteral("All (*.htm;*.html)|*.htm;*.html");
    void N74Click();
    void N75Click();
    // "打开Internet首页" / "设置为Internet首页": the browser's start page, kept in the settings
    // file beside the favourites ([Main] Start Page).
    void N72Click();
    void N73Click();
    void webControlExecute();
    // The favourites menu "收藏夹" (shown when [Control] Favorites is on), filled from the
    // settings file; its first item keeps the page shown among them.
    QMenu* PopupMenuFavorites = nullptr;
    void FillFavorites();
    // Keeps the page shown (or the address last run) among the favourites under its title and
    // returns the key it is kept under; a page kept already is not added again. Empty, with a
    // message, when there is no page or the file cannot be written.
    QString AddFavoriteExecute();
    // The decision on a navigation of the portal; false stops it.
    bool WebBrowser1BeforeNavigate(const QUrl& url, bool fromLocalPage);

    // ---- Login session ----
    void lockExecute();
    void ReLoginExecute();
    void CloseAllDataWindows();

    // ---- Navigator panel ----
    void btnSizeClick();  // hide the navigator panel
    void btnSize1Click(); // show it
    void ResourceListExecute();
    void AddSystemHeader();

    // ---- Navigator tree editing (TfrmMainTree.cpp) ----
    bool NavigatorChanged = false; // the navigator is rebuilt when the tree is left
    QString LastProgramFile;       // the program file of the program node clicked last
    // Brings the navigator tree to the front (filled from the registry) or back to the outlook
    // bar, rebuilding the navigator after a change.
    void btnTreeClick();
    bool navigatorTreeShown() const;
    void FillNavigatorTree();
    void mkMDIRExecute();
    void mkCDIRExecute();
    void NewFormExecute();
    void NewGridExecute();
    // Registers the new table-window application and opens its window.
    void addGridApplication(zel::NewGridEntry e);
    void NewExtAppExecute();
    void EditExtAppClick();
    void RenameNodeExecute();
    void TreeView1Edited(QTreeWidgetItem* item, const QString& oldText, const QString& newText);
    void deleteNodeExecute();
    // Moves the dragged node into the target folder after the question; false when refused.
    bool TreeView1DragDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    void OrderClick();
    void P2Click();
    void mnuMusicClick();
    void TreeView1Click(QTreeWidgetItem* item);
    // The outlook pictures: a button's (IconMenu2) or a header's (IconMenu1) stored picture.
    void SetOutlookIcon(const QString& caption, int picture);

    // ---- Libraries and data sources (LibraryOpening.cpp) ----
    void OpenDBExecute();
    // Connects the library file and logs in; false, leaving everything as it was, when the file
    // cannot be connected or holds no system tables.
    bool OpenSystemLibrary(const QString& path);
    // Opens the library on a PostgreSQL server named by the connection string and logs in; with
    // createSystemTables an empty database gets the system tables first. False, with its message
    // shown and the library connection closed, when it cannot be opened.
    bool OpenServerLibrary(const QString& connectionString, bool createSystemTables = false);
    // The login on a library just opened; on failure the library is closed again.
    bool LogIntoOpenedLibrary(const QString& failed, const QString& title);
    // Whether the open library is on a server (the connection's kind): no backup or compaction
    // of a file, no commands of library files.
    bool serverLibrary() const;
    void CloseProjectExecute();
    void CloseLibrary();
    bool ConfirmCloseProject();
    void CreateLibExecute();
    void UpdateSystemDBExecute();
    void BackupdbExecute();
    void LibNameExecute();
    void ShowSourceChooser();
    void OpenChosenSource(); // the chooser's "打开"
    void OpenSourceOfKind(int kind);
    void ODBCClick();
    // ---- External sources (TfrmMainSources.cpp) ----
    // Opens a source of kind 2 to 7 (7: an ODBC connection string) in external-source mode;
    // false, with nothing open, when it cannot be opened.
    bool OpenExternalFile(int kind, const QString& fileOrConnection);
    void ShowExternalSource();
    void FillExternalTableTree();
    // A table of the tree: the external source's, or with a library the library's own table
    // ("数据表", administrators only), opened in the table window as it stands.
    void TreeView2Click(QTreeWidgetItem* item);
    // Opens the library on the PostgreSQL server of [DATABASE] within its connection time-out;
    // a server that cannot be reached gives its message. True when the library is open.
    bool ConnectSqlServer();
    // What a confirmed connection dialog opens: a server library, or an external source.
    bool connectChoice(const ConnectChoice& choice);
    void ADOConnectDBExecute();
    void OpenADOConnectDBExecute();
    void AddRecentFile(const QString& path);
    void LoadRecentFiles();
    void SaveRecentFiles();
    void OpenFileMenuItemClick(const QString& caption);
    void ToolButton1Click();
    void FillResourceFileTree(QTreeWidget* tree);
    void TreeView3Click(QTreeWidgetItem* item);
    // Title and status panel 4 of an open library.
    void ShowLibraryTitle(const QString& path);

protected:
    void FormCreate();
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createNavigatorPanel();
    void createSourceChooser();
    void createStatusBar();
    void applyBackground();
    void placeFloatingPanels();
    void showWaitPanel(const QString& caption);
    void buildNavigation();
    // Table1 opened afresh on the library's usys_system.
    void openRegistryCursor();
    void createCommandActions();
    void createAppearanceCommands();
    void createOutlookSettingsPanel();
    // The bar's background picture from a file; false, changing nothing, when it is no picture.
    bool loadOutlookBackground(const QString& file);
    void createPortal();
    void loadPortalPage(bool byUser);
    void createTreeMenus();
    void applyStates(const QList<ActionState>& states);
    QAction* addCommand(const char* name, const QString& caption, std::function<void()> handler = {});
    // Table1 on the first row of the title, preferring the flag; false when no row has the title.
    bool locateApp(const QString& title, const QString& flag);
    // The application of the registry row Table1 stands on, as a record form and its twins open
    // it, becomes the one the launcher opens; its grouping fields are written.
    void takeApplicationRow(const QString& title);
    // An application read from its registry row becomes the one the launcher opens.
    void takeApplication(const zel::ApplicationRow& row);
    // The field list of the application opened last as its registry row has it now.
    void refreshOpenedFieldList();
    QString table1Text(const char* field) const;
    LaunchState launchState() const;
    void runLaunch(const LaunchAction& action, const QString& kind);
    void openTableWindow(const QString& title, const QString& kind);
    // Reads the table-window application of a title and kind ("1", "6" or "0") from the registry
    // and opens it (OpenTableApplication); a permitted one becomes the application opened.
    bool openTableApplication(const QString& title, const QString& kind);
    void openLibraryTable(const QString& table);
    // A table window opened by the launcher: the session, the edit permission and the tool bar.
    void tableWindowOpened();
    // The last data window closed: the tool bar, the table commands and the edit mode go off.
    void tableWindowClosed();
    // Follows the window that takes the focus and the MDI child that becomes active.
    void followDataWindows();
    // Makes a data window the active one: the edit permission, the edit mode and the action
    // states follow it.
    void activateDataWindow(zel::DataWindow* window);
    // A data window was destroyed: another open one takes over, or the session's part ends.
    void dataWindowClosed();
    // The table window when it is the active data window (for the commands only it has).
    TfrmDBGrid* activeTableWindow() const;
    // The dictionary's run (btnRun) and design (btnDesign) of an application's record form.
    void runDictionaryForm(const QString& title);
    void designDictionaryForm(const QString& title);
    // Registers a new record-form application of the title ("创建数据窗口") over the table of the
    // application opened last, and its tree node; false when refused.
    bool registerNewForm(const QString& title);
    void openStatistics(const LaunchAction& action, bool ofTable, bool fromMenu = false);
    // The external entry of a navigator item (media played, the rest started on the desktop).
    void startExternalEntry(const QString& storedPath);
    void hideWaitPanel();
    // A new table window (no MDI child) over the client area, frame included; also brings an open
    // one back there.
    void placeTableWindow(QWidget* window);
    QRect tableWindowArea() const;
    void fitTableWindow(QWidget* window);
    // Keeps the placed table window over the client area when the area moves or changes size.
    void refitTableWindow();
    void messageSound();
    // The folder node at or above the tree's current node; null at the top level.
    QTreeWidgetItem* nearestFolder() const;
    void externalEntry(bool creating);
    // OpenDBExecute for a kind, with or without the file dialog; SourceKind and SkipOpenDialog
    // are reset afterwards, also when it throws.
    void openSource(int kind, bool skipDialog);
    void recentMenuAboutToShow();
    void rebuildRecentMenu(const QStringList& paths);
    QStringList recentMenuPaths() const;
    void resetWindowMenu();

    QMdiArea* mdiArea_ = nullptr;
    QPointer<QWidget> activeData_; // the data window activated last
    QSplitter* Splitter1 = nullptr;
    QStackedWidget* navigatorStack_ = nullptr;
    std::unique_ptr<zel::text::IniFile> gridIni_;
    std::unique_ptr<zel::text::IniFile> settingsIni_;
    QLabel* settingsIcon_ = nullptr;
    QPixmap backgroundPicture_;
    int backgroundColor_ = 0;
    bool activating_ = false;
    QString programDir_;
    QHash<QString, QAction*> actions_;
    std::unique_ptr<MessagePoll> messagePoll_;
    QString outlookIconCaption_;    // the button or header under the last right click of the outlook bar
    QMenu* fileMenuCopy_ = nullptr; // the file menu in the command menus (ShowMenuRows)
    QMenu* viewMenuCopy_ = nullptr; // the view menu in the window menu
    // The application the launcher opens, or opened last: the new-form and new-grid commands take
    // its table and settings.
    zel::AppContext app_;
    bool appExtTable_ = false;  // its table is outside the library (ExtTable)
    bool appInLibrary_ = false; // its table is in the library
};
