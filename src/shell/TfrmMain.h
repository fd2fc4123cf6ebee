#pragma once
// The main window: the MDI frame of the system. It keeps the two settings files open for the whole
// run; the other windows reach them through it. Its life cycle (creation, every activation with the
// start-up open of the default library, closing with confirmation, clean-up and compaction) and the
// login session are here; the opening and closing of libraries is in LibraryOpening.cpp.

#include <QMainWindow>
#include <QPixmap>
#include <QStringList>
#include <array>
#include <memory>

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
    explicit TfrmMain(const QStringList& arguments, const QString& programDir = QString(),
                      QWidget* parent = nullptr);
    ~TfrmMain() override;

    zel::text::IniFile* GridIni = nullptr;     // "ini\zel.ini"
    zel::text::IniFile* SettingsIni = nullptr; // "ini\zel2000.ini"

    QMdiArea* mdiArea() const { return mdiArea_; }

    // ---- State ----
    bool SessionActive = false;    // a user session or data window is active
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
    QTreeWidget* TreeView1 = nullptr; // navigator tree
    QTreeWidget* TreeView2 = nullptr; // tables of an external source
    QTreeWidget* TreeView3 = nullptr; // resource files
    QFrame* Panel_DB = nullptr;       // the data-source chooser "选择数据源"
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
    QList<QAction*> GridActions; // enabled exactly while a session is active (UpdateGridActions)
    QList<QAction*> EditActions; // enabled exactly in the grid's edit mode (UpdateEditActions)
    bool EditModeChecked = false;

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

    // ---- Action states ----
    void UpdateGridActions();
    void UpdateSessionActions();
    void UpdateEditActions();

    // ---- Login session ----
    void lockExecute();
    void ReLoginExecute();
    void CloseAllDataWindows();

    // ---- Navigator panel ----
    void btnSizeClick();  // hide the navigator panel
    void btnSize1Click(); // show it
    void ResourceListExecute();
    void AddSystemHeader();

    // ---- Libraries and data sources (LibraryOpening.cpp) ----
    void OpenDBExecute();
    // Connects the library file and logs in; false, leaving everything as it was, when the file
    // cannot be connected or holds no system tables.
    bool OpenSystemLibrary(const QString& path);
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
    void openModuleStandIn(const QString& title, const QString& kind);
    // OpenDBExecute for a kind, with or without the file dialog; SourceKind and SkipOpenDialog
    // are reset afterwards, also when it throws.
    void openSource(int kind, bool skipDialog);
    void recentMenuAboutToShow();
    void rebuildRecentMenu(const QStringList& paths);
    QStringList recentMenuPaths() const;
    void resetWindowMenu();

    QMdiArea* mdiArea_ = nullptr;
    QSplitter* Splitter1 = nullptr;
    QStackedWidget* navigatorStack_ = nullptr;
    std::unique_ptr<zel::text::IniFile> gridIni_;
    std::unique_ptr<zel::text::IniFile> settingsIni_;
    QLabel* settingsIcon_ = nullptr;
    QPixmap backgroundPicture_;
    int backgroundColor_ = 0;
    bool activating_ = false;
    QString programDir_;
};
