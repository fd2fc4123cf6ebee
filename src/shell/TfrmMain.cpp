/*
 * Builds the main window and steers a library's life in it, from the start-up open through login
 * and navigation to closing. The constructor creates the actions, then the panels, menus and bars
 * that use them, and lets FormCreate read the settings and set the starting state. Activation
 * opens a library or offers the source chooser; ReLoginExecute ends one user's session, asks for
 * the next login and builds that user's navigation from the registry table. The session object and
 * a few flags hold the state, and the Update methods derive from them which actions are enabled.
 */
#include "shell/TfrmMain.h"

#include "dataview/DataWindow.h"
#include "definition/DefinitionServices.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/AppContext.h"
#include "library/directory/Dictionary.h"
#include "library/directory/Rights.h"
#include "library/directory/Users.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/FileUtils.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "platform/db/Table.h"
#include "platform/sys/Paths.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/DelphiColor.h"
#include "platform/text/IniFile.h"
#include "platform/ui/NavigatorPictures.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/PrintFormControl.h"
#include "recordform/RecordFormServices.h"
#include "shell/ActionStates.h"
#include "shell/LibraryOpening.h"
#include "shell/Login.h"
#include "shell/MessagePoll.h"
#include "shell/Navigator.h"
#include "shell/NavigatorTree.h"
#include "shell/SoundPlayer.h"
#include "shell/TfrmConnectdb.h"
#include "shell/TfrmExit.h"
#include "tablewindow/TableWindow.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <stdexcept>

using namespace zel;

namespace {

QString WindowsDir; // the program's temporary folder with a trailing separator

// The system group's buttons for user level 0, in display order; AddSystemHeader leaves out those
// that do not apply. The array size must match the number of captions, since a spare slot would be
// an empty string and become a button without text.
const std::array<QString, 18> SystemMenuCaptions = {
    QStringLiteral("事件提醒"),   QStringLiteral("组织机构"), QStringLiteral("用户管理"), QStringLiteral("更改密码"),
    QStringLiteral("数据字典"),   QStringLiteral("信息维护"), QStringLiteral("数据导出"), QStringLiteral("数据导入"),
    QStringLiteral("在线用户"),   QStringLiteral("操作日志"), QStringLiteral("信息发布"), QStringLiteral("历史消息"),
    QStringLiteral("背景音乐"),   QStringLiteral("设置音乐"), QStringLiteral("重新登录"), QStringLiteral("锁定应用"),
    QStringLiteral("数据库维护"), QStringLiteral("退出应用"),
};

// The shorter set for every other user level. Its captions repeat those above letter for letter,
// because AddSystemHeader recognises the conditional ones by their text.
const std::array<QString, 9> UserMenuCaptions = {
    QStringLiteral("事件提醒"), QStringLiteral("更改密码"), QStringLiteral("信息发布"),
    QStringLiteral("历史消息"), QStringLiteral("背景音乐"), QStringLiteral("设置音乐"),
    QStringLiteral("重新登录"), QStringLiteral("锁定应用"), QStringLiteral("退出应用"),
};

// AddSystemHeader names its group with this text and the click handler of the outlook bar
// recognises the group by it, so both must use the same constant.
const QString SystemGroupCaption = QStringLiteral("系统管理");

// The object name is more than a label: applyStates can find an action by it. The owner deletes
// the action.
QAction* newAction(QObject* owner, const char* name, const QString& text, const QIcon& icon = QIcon())
{
    auto* action = new QAction(icon, text, owner);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Moves a frame by its caption strip.
class CaptionDrag : public QObject {
public:
    // The strip becomes the parent, so the object lives as long as the strip it watches and the
    // creator keeps no pointer to it.
    CaptionDrag(QWidget* strip, QWidget* panel) : QObject(strip), panel_(panel) { strip->installEventFilter(this); }

protected:
    // Keeps the point that was grabbed under the pointer. With the panel at (100, 50) and a press
    // at (400, 300), grab_ is (300, 250); moving the pointer to (420, 310) puts the panel at (120,
    // 60). The press and the drag moves are consumed, the release is passed on.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton)
                return false;
            // Global coordinates are used because the strip moves together with the panel; a
            // position relative to the strip would shift with each step.
            grab_ = e->globalPosition().toPoint() - panel_->pos();
            dragging_ = true;
            return true;
        }
        case QEvent::MouseMove:
            if (dragging_) {
                panel_->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - grab_);
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            return false;
        default:
            return false;
        }
    }

private:
    QWidget* panel_;
    QPoint grab_;
    bool dragging_ = false;
};

// A padlock, for the lock command.
QIcon padlockIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x5F, 0x6B), 3));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so this is the upper half circle from 0 to
    // 180 degrees. The two lines carry its ends at x 9 and 23 down into the body, which is drawn
    // later and covers them.
    p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
    p.drawLine(QPointF(9, 11), QPointF(9, 15));
    p.drawLine(QPointF(23, 11), QPointF(23, 15));
    QLinearGradient body(0, 14, 0, 30);
    body.setColorAt(0, QColor(0xF2, 0xC9, 0x4C));
    body.setColorAt(1, QColor(0xC8, 0x8A, 0x12));
    p.setPen(QPen(QColor(0x8A, 0x5C, 0x08), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(5.5, 14.5, 21, 15), 3, 3);
    p.setBrush(QColor(0x5A, 0x3A, 0x05));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(16, 21), 2.2, 2.2);
    p.drawRect(QRectF(15.2, 21, 1.6, 5));
    return QIcon(pixmap);
}

// Makes a blue title strip. The text takes all the stretch, so a button added to the strip's
// layout afterwards lands at the right end. A caller that wants to change the text later passes
// label and gets the QLabel back.
QFrame* captionStrip(const QString& caption, QWidget* parent, QLabel** label = nullptr)
{
    auto* strip = new QFrame(parent);
    strip->setAutoFillBackground(true);
    QPalette p = strip->palette();
    p.setColor(QPalette::Window, QColor(0x2E, 0x5E, 0xCC));
    p.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(p);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(8, 3, 3, 3);
    auto* text = new QLabel(caption, strip);
    QFont f = text->font();
    f.setBold(true);
    text->setFont(f);
    layout->addWidget(text, 1);
    if (label)
        *label = text;
    return strip;
}

// The library routines' file dialogs. Filters come as "描述|*.ext|描述|*.ext".
QString runFileDialog(FileDialogRequest& request)
{
    // Turns pairs of description and pattern into Qt's form: "表格|*.xls;*.csv" becomes "表格 (*.xls
    // *.csv)", since Qt separates patterns with spaces. A last part without a partner is dropped
    // by the loop condition.
    const QStringList parts = request.filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.folder);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile also accepts a name that does not exist yet, which saving needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // The request counts filters from 1; a number out of range leaves the dialog's own first
    // choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(request.filterIndex - 1));
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // An empty string is how the caller learns that nothing was chosen; the request's filter index
    // stays as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The filter the user picked goes back in the request, again counted from 1; one that is not
    // found gives -1 + 1 = 0.
    request.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().first();
}

} // namespace

TfrmMain::TfrmMain(const QStringList& arguments, const QString& programDir, QWidget* parent)
    : QMainWindow(parent), Arguments(arguments), programDir_(programDir)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("管理平台"));
    resize(1024, 700);

    // Created without a connection; openRegistryCursor supplies it once a library is open.
    Table1 = new zel::db::Table(nullptr, this);
    Table1->setObjectName(QStringLiteral("Table1"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));

    MediaPlayer1 = new SoundPlayer(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    MediaPlayer = new SoundPlayer(this);
    MediaPlayer->setObjectName(QStringLiteral("MediaPlayer"));
    // The poll gets its surroundings as callbacks. The first one reads SettingsIni when it is
    // called, not here, because FormCreate sets that pointer only further on.
    messagePoll_ = std::make_unique<MessagePoll>(Timer2);
    messagePoll_->messageTime = [this] { return settings::MessageTime.read(*SettingsIni); };
    messagePoll_->unread = [] { return UnreadMessageIds(); };
    messagePoll_->announce = [this] {
        messageSound();
        ShowMessages(0);
    };
    // Every error of a tick is swallowed: the poll must keep running.
    connect(Timer2, &QTimer::timeout, this, [this] {
        try {
            Timer2Timer();
        } catch (...) {
        }
    });

    // The order matters: the menus and the toolbar take over actions made here, and the source
    // chooser is placed in the MDI area that the navigator panel step creates.
    createActions();
    createNavigatorPanel();
    createMenus();
    createCommandActions();
    createTreeMenus();
    createStatusBar();
    createSourceChooser();

    // Needs the toolbar, splitter and status panels from the steps above, since it hides, enables
    // and labels them.
    FormCreate();
    createAppearanceCommands();
    createPortal();
    followDataWindows();
}

// The child widgets are deleted after this body has run, and a signal they send on their way out
// would otherwise reach handlers of a window that is already partly destroyed.
TfrmMain::~TfrmMain()
{
    // The data windows this window owns go with it: they no longer report their closing or
    // activation here.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    QObject::disconnect(mdiArea_, nullptr, this, nullptr);
    for (zel::DataWindow* window : dataWindows())
        QObject::disconnect(window->widget(), nullptr, this, nullptr);
}

// ---- Building the window ------------------------------------------------------------------------

void TfrmMain::createActions()
{
    QStyle* s = style();
    OpenDB = newAction(this, "OpenDB", QStringLiteral("打开"), s->standardIcon(QStyle::SP_DialogOpenButton));
    OpenDB->setShortcut(QKeySequence::Open);
    OpenDB->setStatusTip(QStringLiteral("打开资源库或数据源"));
    CreateLib = newAction(this, "CreateLib", QStringLiteral("新建资源库"),
                          s->standardIcon(QStyle::SP_FileDialogNewFolder));
    CreateLib->setStatusTip(QStringLiteral("建立新的资源库文件"));
    CloseProject = newAction(this, "CloseProject", QStringLiteral("关闭"),
                             s->standardIcon(QStyle::SP_DialogCloseButton));
    CloseProject->setStatusTip(QStringLiteral("关闭当前数据库"));
    ADOConnectDB = newAction(this, "ADOConnectDB", QStringLiteral("连接数据库..."),
                             s->standardIcon(QStyle::SP_DriveNetIcon));
    OpenADOConnectDB = newAction(this, "OpenADOConnectDB", QStringLiteral("打开或建立网络应用..."));
    Action6 = newAction(this, "Action6", QStringLiteral("选择数据库"), s->standardIcon(QStyle::SP_DriveHDIcon));
    Action6->setShortcut(QKeySequence(Qt::Key_F1));
    UpdateSystemDB = newAction(this, "UpdateSystemDB", QStringLiteral("自动升级(&A)"));
    Backupdb = newAction(this, "Backupdb", QStringLiteral("数据备份(&C)"),
                         s->standardIcon(QStyle::SP_DialogSaveButton));
    LibName = newAction(this, "LibName", QStringLiteral("当前库文件名称"),
                        s->standardIcon(QStyle::SP_FileDialogInfoView));
    usys_DataTable = newAction(this, "usys_DataTable", QStringLiteral("数据表"));
    usys_DataTable->setStatusTip(QStringLiteral("系统包含的数据表"));
    usys_DataTable->setCheckable(true);
    ResourceList = newAction(this, "ResourceList", QStringLiteral("窗体列表"),
                             s->standardIcon(QStyle::SP_FileDialogListView));
    ResourceList->setStatusTip(QStringLiteral("显示或隐藏资源窗口"));
    ToolButton1 = newAction(this, "ToolButton1", QStringLiteral("资源列表"),
                            s->standardIcon(QStyle::SP_FileDialogDetailedView));
    ToolButton1->setStatusTip(QStringLiteral("资源列表"));

    lock = newAction(this, "lock", QStringLiteral("锁定应用(&U)..."), padlockIcon());
    // The toolbar button shows this shorter text while the menu keeps the full one.
    lock->setIconText(QStringLiteral("锁定"));
    lock->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L));
    ReLogin = newAction(this, "ReLogin", QStringLiteral("重新登录"), s->standardIcon(QStyle::SP_BrowserReload));
    RePassword = newAction(this, "RePassword", QStringLiteral("更改密码(&C)..."),
                           s->standardIcon(QStyle::SP_DialogApplyButton));
    RePassword->setIconText(QStringLiteral("更改密码"));
    Publish = newAction(this, "Publish", QStringLiteral("信息发布(&P)..."));
    History = newAction(this, "History", QStringLiteral("历史信息(&H)..."));
    UserManage = newAction(this, "UserManage", QStringLiteral("用户管理(&U)..."));
    Online = newAction(this, "Online", QStringLiteral("在线用户(&N)..."));
    log = newAction(this, "log", QStringLiteral("操作日志(&G)..."));
    CloseApp = newAction(this, "CloseApp", QStringLiteral("退出"), s->standardIcon(QStyle::SP_BrowserStop));
    CloseApp->setStatusTip(QStringLiteral("退出系统"));

    // Connects an action to a member function that takes no arguments; handlers that need an
    // argument or more than one step are connected one by one below.
    auto guarded = [this](QAction* action, void (TfrmMain::*handler)()) {
        connect(action, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    };
    guarded(OpenDB, &TfrmMain::OpenDBExecute);
    guarded(CreateLib, &TfrmMain::CreateLibExecute);
    guarded(CloseProject, &TfrmMain::CloseProjectExecute);
    guarded(ADOConnectDB, &TfrmMain::ADOConnectDBExecute);
    guarded(OpenADOConnectDB, &TfrmMain::OpenADOConnectDBExecute);
    guarded(Action6, &TfrmMain::ShowSourceChooser);
    guarded(UpdateSystemDB, &TfrmMain::UpdateSystemDBExecute);
    guarded(Backupdb, &TfrmMain::BackupdbExecute);
    guarded(LibName, &TfrmMain::LibNameExecute);
    guarded(ResourceList, &TfrmMain::ResourceListExecute);
    guarded(ToolButton1, &TfrmMain::ToolButton1Click);
    guarded(lock, &TfrmMain::lockExecute);
    guarded(ReLogin, &TfrmMain::ReLoginExecute);
    // Connected to toggled, so a change made by code counts like a press. Pressing brings the
    // tables' tree to the front and opens the navigator panel if it is hidden; releasing returns
    // to the outlook bar, but only if the tables are still in front, so another panel is not
    // pushed away.
    connect(usys_DataTable, &QAction::toggled, this, Guarded([this](bool checked) {
                if (checked) {
                    // With a library: its tables, fresh (a table made by 数据库管理 since is listed).
                    if (!session().ExternalSourceMode)
                        FillExternalTableTree();
                    navigatorStack_->setCurrentWidget(TreeView2);
                    if (ScrollBox1->isHidden())
                        btnSize1Click();
                } else if (navigatorStack_->currentWidget() == TreeView2) {
                    navigatorStack_->setCurrentWidget(mxOutlookBarPro);
                }
            }));
    connect(RePassword, &QAction::triggered, this, Guarded([] { ShowChangePassword(session().CurrentUserName); }));
    connect(Publish, &QAction::triggered, this, Guarded([this] {
                ShowMessageComposer();
                messagePoll_->start();
            }));
    connect(History, &QAction::triggered, this, Guarded([] { ShowMessages(1); }));
    connect(UserManage, &QAction::triggered, this, Guarded([] { ShowUserManager(); }));
    connect(Online, &QAction::triggered, this, Guarded([] { ShowOnlineUsers(); }));
    connect(log, &QAction::triggered, this, Guarded([] { ShowOperationLog(); }));
    // Goes through the window's close, so the question in closeEvent is asked here as well.
    connect(CloseApp, &QAction::triggered, this, &QWidget::close);

    // A shortcut works once its action belongs to a widget; adding these to the window itself
    // makes them independent of whether a menu or the toolbar is shown.
    addActions({OpenDB, CreateLib, CloseProject, Action6, lock, ReLogin, CloseApp});
}

void TfrmMain::createMenus()
{
    QStyle* s = style();
    OpenPopupMenu = new QMenu(this);
    OpenPopupMenu->setObjectName(QStringLiteral("OpenPopupMenu"));
    struct KindItem {
        const char* name;
        const char* caption;
        int kind;
    };
    // The number, not the position, is handed to OpenSourceOfKind, so reordering the rows changes
    // only the menu.
    static const KindItem kindItems[] = {
        {"ZELLib", "系统库文件...", 1}, {"Access1", "Access...", 2}, {"xbase1", "dBase,VFP...", 3},
        {"prodox1", "Paradox...", 4},   {"Excel2", "Excel...", 5},   {"DSN", "数据链接...", 6},
    };
    for (const KindItem& item : kindItems) {
        QAction* a = newAction(OpenPopupMenu, item.name, QString::fromUtf8(item.caption));
        const int kind = item.kind;
        connect(a, &QAction::triggered, this, Guarded([this, kind] { OpenSourceOfKind(kind); }));
        OpenPopupMenu->addAction(a);
    }
    // A web page or XML file opens in the portal browser through the page dialog, its filter set.
    const std::pair<const char*, const char*> webItems[] = {{"HTML1", "HTML..."}, {"XML1", "XML..."}};
    for (const auto& [name, caption] : webItems) {
        QAction* a = newAction(OpenPopupMenu, name, QString::fromUtf8(caption));
        const bool xml = QByteArray(name) == "XML1";
        connect(a, &QAction::triggered, this, Guarded([this, xml] {
                    OpenDialogWebFilter = xml ? QStringLiteral("XML文件(*.XML)|*.XML")
                                              : QStringLiteral("HTML文件(*.htm;*.html)|*.htm;*.html");
                    ToolButton4Click();
                }));
        OpenPopupMenu->addAction(a);
    }
    QAction* odbc = newAction(OpenPopupMenu, "ODBC", QStringLiteral("自定义..."));
    connect(odbc, &QAction::triggered, this, Guarded([this] { ODBCClick(); }));
    OpenPopupMenu->addAction(odbc);
    OpenPopupMenu->addSeparator();
    OpenFile = OpenPopupMenu->addMenu(QStringLiteral("历史打开"));
    OpenFile->setObjectName(QStringLiteral("OpenFile"));
    // The history menu is filled on demand. It also hangs in the file menu, where it opens without
    // OpenPopupMenu, so both menus need the connection.
    connect(OpenPopupMenu, &QMenu::aboutToShow, this, &TfrmMain::recentMenuAboutToShow);
    connect(OpenFile, &QMenu::aboutToShow, this, &TfrmMain::recentMenuAboutToShow);

    MainMenu2 = new QMenu(QStringLiteral("文件(&F)"), this);
    MainMenu2->setObjectName(QStringLiteral("MainMenu2"));
    MainMenu2->addAction(OpenDB);
    QMenu* openWith = MainMenu2->addMenu(s->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("打开数据源"));
    // The same actions are put into the second menu, so each keeps a single handler. The history
    // menu is skipped because it is added to the file menu directly below.
    for (QAction* a : OpenPopupMenu->actions()) {
        if (a->menu() == OpenFile || a->isSeparator())
            continue;
        openWith->addAction(a);
    }
    MainMenu2->addMenu(OpenFile);
    MainMenu2->addAction(Action6);
    MainMenu2->addAction(CreateLib);
    MainMenu2->addAction(CloseProject);
    MainMenu2->addSeparator();
    MainMenu2->addAction(ADOConnectDB);
    MainMenu2->addAction(OpenADOConnectDB);
    MainMenu2->addSeparator();
    MainMenu2->addAction(Backupdb);
    MainMenu2->addAction(UpdateSystemDB);
    MainMenu2->addAction(LibName);
    MainMenu2->addSeparator();
    MainMenu2->addAction(ReLogin);
    MainMenu2->addAction(lock);
    MainMenu2->addAction(RePassword);
    QMenu* system = MainMenu2->addMenu(s->standardIcon(QStyle::SP_ComputerIcon), SystemGroupCaption);
    system->addAction(UserManage);
    system->addAction(Online);
    system->addAction(log);
    system->addSeparator();
    system->addAction(Publish);
    system->addAction(History);
    MainMenu2->addSeparator();
    MainMenu2->addAction(CloseApp);

    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    resetWindowMenu();

    CoolBar2 = addToolBar(QStringLiteral("工具栏"));
    CoolBar2->setObjectName(QStringLiteral("CoolBar2"));
    CoolBar2->setMovable(false);
    CoolBar2->setIconSize(QSize(24, 24));
    CoolBar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    CoolBar2->addAction(OpenDB);
    // MenuButtonPopup splits the button: the button itself runs OpenDB, its arrow opens the menu
    // of source kinds.
    if (auto* button = qobject_cast<QToolButton*>(CoolBar2->widgetForAction(OpenDB))) {
        button->setObjectName(QStringLiteral("btnOpen"));
        button->setMenu(OpenPopupMenu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    CoolBar2->addAction(CreateLib);
    CoolBar2->addAction(CloseProject);
    CoolBar2->addSeparator();
    CoolBar2->addAction(ToolButton1);
    CoolBar2->addAction(ResourceList);
    CoolBar2->addSeparator();
    CoolBar2->addAction(ReLogin);
    CoolBar2->addAction(lock);
    CoolBar2->addAction(RePassword);
    CoolBar2->addSeparator();
    CoolBar2->addAction(CloseApp);
}

// Takes the menu bar back to its fixed menus and drops what was added to it since. Clearing only
// detaches the menus: MainMenu2 belongs to the window and is put back. A view menu that is still
// null is skipped.
void TfrmMain::resetWindowMenu()
{
    MainMenu1->clear();
    MainMenu1->addMenu(MainMenu2);
    if (viewMenuCopy_)
        MainMenu1->addMenu(viewMenuCopy_);
}

// Lays out the client area: the narrow button that opens the navigator, then a splitter with the
// navigator panel and the MDI area. It also hands this window's services to the table window, the
// record forms and the dictionary, which has to wait until the MDI area and the wait panel exist.
void TfrmMain::createNavigatorPanel()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientPanel"));
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    btnSize1 = new QToolButton(central);
    btnSize1->setObjectName(QStringLiteral("btnSize1"));
    btnSize1->setToolTip(QStringLiteral("显示资源窗口"));
    btnSize1->setArrowType(Qt::RightArrow);
    btnSize1->setAutoRaise(true);
    btnSize1->setFixedWidth(14);
    btnSize1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(btnSize1, &QToolButton::clicked, this, &TfrmMain::btnSize1Click);
    layout->addWidget(btnSize1);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // The panel cannot be dragged down to nothing, so ScrollBox1's hidden flag reliably tells
    // whether the navigator is open.
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1, 1);

    ScrollBox1 = new QFrame(Splitter1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::StyledPanel);
    ScrollBox1->setMinimumWidth(120);
    auto* nav = new QVBoxLayout(ScrollBox1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    QFrame* head = captionStrip(QString(), ScrollBox1, &Panel1);
    head->setObjectName(QStringLiteral("Panel6"));
    Panel1->setObjectName(QStringLiteral("Panel1"));
    btnTree = new QToolButton(head);
    btnTree->setObjectName(QStringLiteral("btnTree"));
    btnTree->setAutoRaise(true);
    btnTree->setArrowType(Qt::UpArrow);
    btnTree->setToolTip(QStringLiteral("资源文件"));
    btnTree->hide();
    // Leads back from the resource files to the outlook bar and then hides itself, as there is
    // nothing left to go back from.
    connect(btnTree, &QToolButton::clicked, this, [this] {
        TreeView3->hide();
        navigatorStack_->setCurrentWidget(mxOutlookBarPro);
        btnTree->hide();
    });
    head->layout()->addWidget(btnTree);
    nav->addWidget(head);

    navigatorStack_ = new QStackedWidget(ScrollBox1);
    mxOutlookBarPro = new zel::ui::OutlookBar(navigatorStack_);
    mxOutlookBarPro->setObjectName(QStringLiteral("mxOutlookBarPro"));
    mxOutlookBarPro->setPictures(NavigatorPictures());
    // The bar's close button hides the navigator panel.
    btnSize = mxOutlookBarPro->closeButton();
    connect(mxOutlookBarPro, &zel::ui::OutlookBar::closeRequested, this, &TfrmMain::btnSizeClick);
    connect(mxOutlookBarPro, &zel::ui::OutlookBar::buttonClicked, this, Guarded([this](int group, int button) {
                // The applications' groups answer their own clicks (the navigator connects them).
                if (mxOutlookBarPro->groupCaption(group) == SystemGroupCaption
                    && group == mxOutlookBarPro->groupCount() - 1)
                    OutLookItemClick(mxOutlookBarPro->buttonCaption(group, button),
                                     mxOutlookBarPro->buttonTag(group, button));
            }));
    auto tree = [this](const char* name) {
        auto* t = new QTreeWidget(navigatorStack_);
        t->setObjectName(QString::fromLatin1(name));
        t->setHeaderHidden(true);
        t->setIconSize(QSize(16, 16));
        navigatorStack_->addWidget(t);
        return t;
    };
    navigatorStack_->addWidget(mxOutlookBarPro);
    TreeView1 = new NavigatorTree(navigatorStack_);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setToolTip(QStringLiteral("资源列表"));
    navigatorStack_->addWidget(TreeView1);
    TreeView2 = tree("TreeView2");
    TreeView3 = tree("TreeView3");
    connect(TreeView3, &QTreeWidget::itemClicked, this,
            Guarded([this](QTreeWidgetItem* item) { TreeView3Click(item); }));
    navigatorStack_->setCurrentWidget(mxOutlookBarPro);
    // "数据表" stays pressed only while the tables' tree is in front: another panel put there (the
    // navigator, the resource files, a library opened) releases it, so that one press shows the tables again.
    connect(navigatorStack_, &QStackedWidget::currentChanged, this, [this] {
        if (navigatorStack_->currentWidget() != TreeView2 && usys_DataTable && usys_DataTable->isChecked()) {
            const QSignalBlocker quiet(usys_DataTable);
            usys_DataTable->setChecked(false);
        }
    });
    nav->addWidget(navigatorStack_, 1);

    mdiArea_ = new QMdiArea(Splitter1);
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Size changes of the viewport arrive in eventFilter, which redraws the background to fit and
    // places the floating panels again.
    mdiArea_->viewport()->installEventFilter(this);
    mdiArea_->installEventFilter(this); // its moves carry the table window along
    // When the window grows, the navigator keeps its width and the MDI area takes the extra space.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({NavigatorWidth, 1000});

    Panel_wait = new QFrame(central);
    Panel_wait->setObjectName(QStringLiteral("Panel_wait"));
    Panel_wait->setFrameShape(QFrame::Panel);
    Panel_wait->setFrameShadow(QFrame::Raised);
    Panel_wait->setAutoFillBackground(true);
    auto* wait = new QHBoxLayout(Panel_wait);
    wait->setContentsMargins(24, 14, 24, 14);
    Panel_waitCaption = new QLabel(Panel_wait);
    wait->addWidget(Panel_waitCaption);
    // Stays hidden until showWaitPanel gives it a text; it is a child of the client area, not of a
    // layout, so it floats above the rest.
    Panel_wait->hide();

    // What the table window takes from the main window.
    GridHost().mdiArea = mdiArea_;
    GridHost().hideWaitPanel = [this] { Panel_wait->hide(); };
    GridHost().reopenRegistry = [this] { openRegistryCursor(); };
    GridHost().placeWindow = [this](QWidget* window) { placeTableWindow(window); };
    GridHost().changePassword = [](const QString& userId) { ShowChangePassword(userId); };
    GridHost().showRecordForm = ShowMdiChildNewForApp;
    RecordFormHost().registry = [this] { return Table1; };
    // The QPointer becomes null when the window is gone, so a form that reports its opening after
    // that does nothing.
    RecordFormHost().opened = [main = QPointer<TfrmMain>(this)] {
        if (!main)
            return;
        main->hideWaitPanel();
        main->setStatusText(1, QStringLiteral("就绪"));
    };
    // The dictionary runs an application's record form as the navigator does.
    DefinitionHooks().runRecordForm = std::bind_front(&TfrmMain::runDictionaryForm, this);
    DefinitionHooks().designRecordForm = std::bind_front(&TfrmMain::designDictionaryForm, this);
    // A margin of 2 modules, 3 pixels a module, black on white.
    GridHost().qrPicture = [](const QString& text) { return QRCodeBitmapData(text, 2, 3, 0, 0xFFFFFF); };

    setCentralWidget(central);
}

void TfrmMain::createSourceChooser()
{
    // A plain child of the MDI area and not one of its sub-windows, so it floats there and closing
    // all sub-windows does not close it.
    Panel_DB = new QFrame(mdiArea_);
    Panel_DB->setObjectName(QStringLiteral("Panel_DB"));
    Panel_DB->setFrameShape(QFrame::Panel);
    Panel_DB->setFrameShadow(QFrame::Raised);
    Panel_DB->setLineWidth(2);
    Panel_DB->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(Panel_DB);
    layout->setContentsMargins(0, 0, 0, 10);
    QFrame* strip = captionStrip(QStringLiteral("选择数据源"), Panel_DB);
    strip->setObjectName(QStringLiteral("Panel_DBCaption"));
    strip->setCursor(Qt::SizeAllCursor);
    auto* close = new QToolButton(strip);
    close->setObjectName(QStringLiteral("SpeedButton3"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setAutoRaise(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    connect(close, &QToolButton::clicked, Panel_DB, &QWidget::hide);
    strip->layout()->addWidget(close);
    new CaptionDrag(strip, Panel_DB);
    layout->addWidget(strip);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(12, 6, 12, 0);
    auto* picture = new QLabel(Panel_DB);
    picture->setObjectName(QStringLiteral("Image5"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    body->addWidget(picture);
    auto* group = new QGroupBox(Panel_DB);
    auto* radios = new QVBoxLayout(group);
    RadioGroup1 = new QButtonGroup(Panel_DB);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    const QStringList items{QStringLiteral("系统其他库文件(&M)"),    QStringLiteral("&ACCESS(*.mdb)"),
                            QStringLiteral("&DBase,VFoxPro(*.dbf)"), QStringLiteral("&PARADOX(*.db) "),
                            QStringLiteral("&EXCEL(*.xls)"),         QStringLiteral("自定义数据源(&O)")};
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], group);
        // The button's id is its row, 0 to 5. Inserting a row in the middle of the list would
        // shift the ids of all rows after it.
        RadioGroup1->addButton(radio, i);
        radios->addWidget(radio);
    }
    RadioGroup1->button(0)->setChecked(true);
    body->addWidget(group, 1);
    layout->addLayout(body);

    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(12, 4, 12, 0);
    auto* note = new QLabel(QStringLiteral("功能键：F1 打开此窗口"), Panel_DB);
    note->setEnabled(false);
    foot->addWidget(note, 1);
    auto* open = new QPushButton(QStringLiteral("打开"), Panel_DB);
    open->setObjectName(QStringLiteral("BitBtn1"));
    open->setDefault(true);
    connect(open, &QPushButton::clicked, this, Guarded([this] { OpenChosenSource(); }));
    foot->addWidget(open);
    auto* cancel = new QPushButton(QStringLiteral("取消"), Panel_DB);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    connect(cancel, &QPushButton::clicked, Panel_DB, &QWidget::hide);
    foot->addWidget(cancel);
    layout->addLayout(foot);
    // Fixes the panel's size while it is hidden; placeFloatingPanels needs width and height to
    // centre it.
    Panel_DB->adjustSize();
    Panel_DB->hide();
}

void TfrmMain::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    settingsIcon_ = new QLabel(bar);
    settingsIcon_->setObjectName(QStringLiteral("Image"));
    settingsIcon_->setToolTip(QStringLiteral("设置"));
    settingsIcon_->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(16, 16));
    bar->addWidget(settingsIcon_);
    // Makes the labels first and places them afterwards, because the user icon has to go between
    // panels 1 and 2.
    for (int i = 0; i < int(StatusPanels.size()); ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setContentsMargins(4, 0, 4, 0);
        StatusPanels[i] = panel;
    }
    auto* userIcon = new QLabel(bar);
    userIcon->setObjectName(QStringLiteral("Image0"));
    userIcon->setToolTip(QStringLiteral("当前用户"));
    userIcon->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(16, 16));

    bar->addWidget(StatusPanels[0]);
    // Panel 1 takes the spare width because it carries messages and status tips. Panels 2 to 6 are
    // permanent widgets at the right end; panel 2 shows the user's name and panel 4 the system
    // caption.
    bar->addWidget(StatusPanels[1], 1);
    bar->addPermanentWidget(userIcon);
    StatusPanels[2]->setMinimumWidth(120);
    bar->addPermanentWidget(StatusPanels[2]);
    bar->addPermanentWidget(StatusPanels[3]);
    bar->addPermanentWidget(StatusPanels[4]);
    bar->addPermanentWidget(StatusPanels[5]);
    bar->addPermanentWidget(StatusPanels[6]);
}

// An index outside the panels gives an empty string here and is ignored by setStatusText, so
// callers need not check it.
QString TfrmMain::statusText(int panel) const
{
    return panel >= 0 && panel < int(StatusPanels.size()) ? StatusPanels[panel]->text() : QString();
}

void TfrmMain::setStatusText(int panel, const QString& text)
{
    if (panel >= 0 && panel < int(StatusPanels.size()))
        StatusPanels[panel]->setText(text);
}

// ---- Creation -----------------------------------------------------------------------------------

void TfrmMain::FormCreate()
{
    FullUIMode = true;
    SourceKind = SourceKindNone;
    // Either spelling of the switch counts, in any letter case and at any position among the
    // arguments.
    for (const QString& a : Arguments) {
        if (a.compare(QStringLiteral("web"), Qt::CaseInsensitive) == 0
            || a.compare(QStringLiteral("/web"), Qt::CaseInsensitive) == 0)
            FullUIMode = false;
    }

    // ProgramDir ends with a slash on both paths, so names can be appended directly: "C:/app"
    // becomes "C:/app/", and the settings folder "C:/app/ini".
    ProgramDir = programDir_.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                       : QDir(programDir_).absolutePath() + QLatin1Char('/');
    zel::ui::TPrintFormControl::ProgramFolder() = ProgramDir;
    zel::ui::TPrintFormControl::ProgramFolder() = ProgramDir;
    const QString iniDir = ProgramDir + QStringLiteral("ini");
    // Leaves the constructor with an exception, so no window comes into being without a folder for
    // its settings.
    if (!QDir(iniDir).exists() && !QDir().mkpath(iniDir))
        throw std::runtime_error("Cannot create ini");

    FileDialogHook = runFileDialog;

    // The unique_ptr members own the files; GridIni and SettingsIni are plain pointers to them and
    // must not be deleted.
    gridIni_ = std::make_unique<zel::text::IniFile>(settings::viewFilePath());
    settingsIni_ = std::make_unique<zel::text::IniFile>(settings::programFilePath());
    GridIni = gridIni_.get();
    SettingsIni = settingsIni_.get();

    // Only a proposal: the login dialog offers this name first. LoggedInUser is not set here, so
    // the lock command still sees nobody logged in.
    session().CurrentUserName = settings::LoginUserName.read(*SettingsIni);

    if (!FullUIMode) {
        // The restricted web mode: no navigator panel or menu switch, no dictionary.
        ResourceList->setEnabled(false);
        action(QStringLiteral("UserMenu"))->setEnabled(false);
        // The buttons are looked up by name, and one that the toolbar does not have is passed
        // over.
        for (const char* name : {"btnWindowList", "btnMenu"})
            if (QWidget* b = CoolBar2->findChild<QWidget*>(QString::fromLatin1(name)))
                b->hide();
        if (QWidget* b = CoolBar2->findChild<QWidget*>(QStringLiteral("btnDict")))
            b->setEnabled(false);
        CoolBar2->setVisible(settings::ControlTools.read(*SettingsIni));
        ShowMenuRows(settings::ControlMenu.read(*SettingsIni), true);
    }

    CreateLib->setEnabled(true);
    ADOConnectDB->setEnabled(true);
    OpenADOConnectDB->setEnabled(true);
    CloseProject->setEnabled(false);
    // Handle 1 lies between the navigator and the MDI area; Qt keeps handle 0 hidden. Disabled, it
    // fixes the division in web mode.
    Splitter1->handle(1)->setEnabled(FullUIMode);

    // Dates are written "yyyy-mm-dd" by the program's own formatting routines.

    AppLocked = false;
    SessionActive = false;
    NavigatorWidth = 180;
    ScrollBox1->hide();
    btnSize->hide();
    btnSize1->show();
    session().PermittedModules.clear();
    session().NetworkMode = false;
    session().JetSqlMode = true;

    // Computed after the session fields above have been reset, since the states are derived from
    // them. OpenDB is enabled afterwards so that a library can be opened whatever the tables say.
    UpdateGridActions();
    UpdateSessionActions();
    UpdateEditActions();
    OpenDB->setEnabled(true);

    backgroundColor_ = settings::ApplicationBackgroundColor.read(*SettingsIni);
    const QString picture = settings::ApplicationBackgroundPict.read(*SettingsIni);
    if (!picture.isEmpty()) {
        // The path is resolved against the program folder. If no such file exists the picture
        // stays null, and applyBackground paints its default instead.
        const QString file = zel::sys::nativePath(picture, ProgramDir);
        if (QFileInfo(file).isFile())
            backgroundPicture_.load(file);
    }
    applyBackground();

    setWindowTitle(SystemCaption);
    setStatusText(4, SystemCaption);
    QApplication::setApplicationDisplayName(QString());

    Panel1->setText(settings::ControlInfoPlat.read(*SettingsIni));
    if (Arguments.isEmpty())
        setStatusText(1, QStringLiteral("请选择要打开的资源库!"));

    // The layout working files of the record forms go to the program's own temporary folder.
    WindowsDir = zel::sys::programTempDir() + QLatin1Char('/');
}

// Fits the background to the present size of the viewport: a configured picture is stretched over
// it without regard to its proportions, otherwise a gradient with the system's name is painted.
// Resizing and a new window title both lead back here.
void TfrmMain::applyBackground()
{
    // Before the first layout the viewport may have no area, and there would be nothing to paint
    // on; a later resize calls again.
    const QSize size = mdiArea_->viewport()->size();
    if (size.isEmpty())
        return;
    if (!backgroundPicture_.isNull()) {
        mdiArea_->setBackground(backgroundPicture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        return;
    }
    // The default picture: the window colour, shaded, with the system's name.
    QColor color = zel::text::colorFromDelphi(backgroundColor_);
    if (!color.isValid())
        color = palette().color(QPalette::Window);
    QPixmap picture(size);
    QPainter p(&picture);
    QLinearGradient gradient(0, 0, size.width() * 0.3, size.height());
    gradient.setColorAt(0, color.lighter(115));
    // Red is lowered most and blue least, so the far corner turns darker and bluer: white (255,
    // 255, 255) becomes about (209, 222, 242).
    gradient.setColorAt(1, QColor::fromRgbF(color.redF() * 0.82, color.greenF() * 0.87, color.blueF() * 0.95));
    p.fillRect(picture.rect(), gradient);
    QFont font = this->font();
    font.setBold(true);
    // The lettering grows with the window but stays readable: a width of 1100 gives 50 pixels, a
    // width of 300 would give 13 and is raised to 18.
    font.setPixelSize(qMax(18, size.width() / 22));
    p.setFont(font);
    QString name = windowTitle();
    // The title may end in "-" and the library's path, which does not belong in the picture. For
    // the path "D:/a.zel", 8 characters long, 9 are cut off, the hyphen included.
    if (!session().CurrentLibraryPath.isEmpty() && name.endsWith(QLatin1Char('-') + session().CurrentLibraryPath))
        name.chop(session().CurrentLibraryPath.size() + 1);
    p.setPen(QColor(255, 255, 255, 150));
    const QRect text = picture.rect().adjusted(0, 0, -36, -28);
    // Drawn first and one pixel lower right in a light colour, so the darker text above it looks
    // embossed.
    p.drawText(text.translated(1, 1), Qt::AlignRight | Qt::AlignBottom, name);
    p.setPen(QColor(0x2E, 0x4E, 0x7E, 70));
    p.drawText(text, Qt::AlignRight | Qt::AlignBottom, name);
    p.end();
    mdiArea_->setBackground(picture);
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeFloatingPanels();
}

void TfrmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The table window can be a window of its own, which does not follow the main window by
    // itself.
    refitTableWindow();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Only user level 0 may change the pictures, and only while a library is ready; for everyone
    // else the click goes on to the default handling.
    if (watched == mxOutlookBarPro->viewport() && event->type() == QEvent::ContextMenu && session().UserLevel == 0
        && session().LibraryReady) {
        // A right click on an outlook button offers the pictures; a header shows its own menu.
        const QPoint pos = static_cast<QContextMenuEvent*>(event)->pos();
        const int group = mxOutlookBarPro->activeGroup();
        for (int b = 0; b < mxOutlookBarPro->buttonCount(group); ++b) {
            if (mxOutlookBarPro->buttonRect(group, b).contains(pos)) {
                // Remembered because popup returns at once, and by the time a picture is chosen
                // the click position is gone.
                outlookIconCaption_ = mxOutlookBarPro->buttonCaption(group, b);
                IconMenu2->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
        }
        return false;
    }
    if (watched == mdiArea_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // A move leaves the size unchanged, so the background is redrawn for a resize only; the
        // panels and the table window are refitted for both.
        if (event->type() == QEvent::Resize)
            applyBackground();
        placeFloatingPanels();
        refitTableWindow();
    }
    if (watched == mdiArea_ && event->type() == QEvent::Move)
        refitTableWindow();
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::placeFloatingPanels()
{
    // Events can arrive while the window is still being built, before these panels exist, hence
    // the two tests. The chooser sits 30 pixels up and left of the centre: 300 by 200 in an area
    // of 800 by 600 goes to (220, 170). In an area that is too small it stops at 0. A place the
    // user dragged it to is given up at the next call.
    if (Panel_DB) {
        const QSize area = mdiArea_->size();
        Panel_DB->move(qMax(0, (area.width() - Panel_DB->width()) / 2 - 30),
                       qMax(0, (area.height() - Panel_DB->height()) / 2 - 30));
    }
    if (Panel_wait) {
        QWidget* host = Panel_wait->parentWidget();
        // The caption may have changed, so the panel takes its new size before it is centred.
        Panel_wait->adjustSize();
        Panel_wait->move((host->width() - Panel_wait->width()) / 2, (host->height() - Panel_wait->height()) / 2);
    }
}

// Shows a notice ahead of long work. The caption comes first because the placing depends on its
// width, and the events are processed at the end so that the panel is painted before the caller
// blocks. Other pending events run then too, so callers must be in a consistent state.
void TfrmMain::showWaitPanel(const QString& caption)
{
    Panel_waitCaption->setText(caption);
    placeFloatingPanels();
    Panel_wait->show();
    Panel_wait->raise();
    QCoreApplication::processEvents();
}

bool TfrmMain::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate: {
        // The base class handles the activation first; its result is kept because FormActivate may
        // open a library and run dialogs before it returns.
        const bool result = QMainWindow::event(event);
        RunGuarded([this] { FormActivate(); });
        return result;
    }
    case QEvent::WindowTitleChange:
        // The default background shows the title, so a new title needs a new picture. The
        // constructor sets its first title before the MDI area exists, hence the test.
        if (mdiArea_)
            applyBackground();
        return QMainWindow::event(event);
    case QEvent::StatusTip: {
        // Tips go to panel 1 instead of the status bar's temporary message, which would cover the
        // panels; returning true ends the handling here. An empty tip, sent when the pointer
        // leaves an item, restores the ready text.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        setStatusText(1, tip.isEmpty() ? QStringLiteral("就绪") : tip);
        settingsIcon_->setToolTip(LibraryHint.isEmpty() ? QStringLiteral("设置") : LibraryHint);
        return true;
    }
    default:
        return QMainWindow::event(event);
    }
}

// ---- Activation ---------------------------------------------------------------------------------

void TfrmMain::FormActivate()
{
    // The start-up open runs dialogs whose closing activates the window again.
    if (activating_)
        return;
    activating_ = true;
    // The destructor clears the flag on every way out, the early return and exceptions included; a
    // flag left set would block all later activations.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{activating_};

    // Reads the registry rows again, as they may have changed while another window was active. If
    // that fails the table stays closed, and the activation goes on.
    if (Table1->isActive()) {
        try {
            Table1->close();
            Table1->open();
        } catch (const zel::db::DbError&) {
            Table1->close();
        }
    }

    // The setting is written only after the shortcut was made, so it is created once and a failure
    // is tried again.
    if (!settings::ControlLink.read(*SettingsIni)) {
        try {
            CreateDesktopShortcut(SystemCaption, QCoreApplication::applicationFilePath());
            settings::ControlLink.write(*SettingsIni, true);
        } catch (const FileError&) {
            // A shortcut that cannot be made is no reason to stop; the next start tries again.
        }
    }

    if (session().LibraryReady || StartupOpenDone)
        return;

    // Lets the window paint itself before the opening below blocks it.
    QCoreApplication::processEvents();
    const bool startOpen = settings::ControlStartOpen.read(*SettingsIni);
    const QString first = Arguments.value(0);
    // Only the first argument counts as a library, by its ending in any letter case: "books.zel"
    // qualifies, "/web" has no suffix and does not.
    const bool fileNamed = !first.isEmpty() && QFileInfo(first).suffix().toUpper() == QLatin1String("ZEL");
    // A library on the PostgreSQL server chosen in the connection dialog before opens again, unless
    // a library file is named on the command line. A server that does not answer within the
    // connection time-out gives its message and leaves the data-source chooser.
    if (startOpen && !fileNamed && !session().NetworkMode && !session().OracleMode
        && ServerLibraryChosen(*SettingsIni)) {
        // Set before the attempt, so a connection that fails is not tried again at the next
        // activation.
        StartupOpenDone = true;
        ConnectSqlServer();
    } else if (startOpen && !session().NetworkMode && !session().OracleMode) {
        try {
            if (fileNamed) {
                OpenSystemLibrary(first);
            } else {
                // The first path that exists is opened and the rest are ignored. If none exists
                // nothing is opened, and the chooser below is offered.
                for (const QString& path : DefaultLibraryPaths()) {
                    if (QFileInfo(path).isFile()) {
                        OpenSystemLibrary(path);
                        break;
                    }
                }
            }
            StartupOpenDone = true;
        } catch (const std::exception& e) {
            // The open reports its own failures; anything else it lets through is shown here, and
            // the window stays usable without a library.
            StartupOpenDone = true;
            ShowApplicationError(QString::fromUtf8(e.what()));
        }
    }

    if (session().LibraryReady) {
        // Becomes the tool tip of the settings icon with the next status tip.
        LibraryHint = QStringLiteral("数据库文件：") + session().CurrentLibraryPath;
        btnTree->hide();
        QCoreApplication::processEvents();
    } else {
        // Without a library the shared applications are offered and the user gets level 3, the
        // same level ReLoginExecute sets after a failed login.
        LoadSharedApps();
        session().UserLevel = 3;
        if (!session().NetworkMode)
            ShowSourceChooser();
    }
}

// ---- Closing ------------------------------------------------------------------------------------

bool TfrmMain::FormCloseQuery()
{
    // Reset first, so a refused close does not leave an earlier confirmation standing. Where a
    // backup is possible, outside network mode and with Backupdb enabled, the exit dialog asks;
    // otherwise a plain question does.
    ClosingConfirmed = false;
    if (!session().NetworkMode && Backupdb->isEnabled()) {
        ClosingConfirmed = ShowExitPrompt();
    } else {
        ClosingConfirmed = QMessageBox::question(this, QStringLiteral("退出提示 "), QStringLiteral("您确认要退出吗?"),
                                                 QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    }
    return ClosingConfirmed;
}

// The last work before the window goes, done only after the user has confirmed. The order counts:
// what depends on the open connection is read first, then the connection and the cursor are
// closed, and the library file is compacted last.
void TfrmMain::FormClose()
{
    // btnSize is shown exactly while the navigator is open, so its flag stands for the panel;
    // ReLoginExecute restores the panel from this setting.
    settings::OutlookVisible.write(*SettingsIni, !btnSize->isHidden());
    // Only a library file is compacted: the kind is taken before the connection closes.
    const bool server = serverLibrary();
    if (DModule)
        DModule->ADOConnection->close();
    Table1->close();
    zel::sys::removeProgramTempDir();
    // Works on the library file itself, so it has to wait until the connection and the registry
    // table are closed. Network mode, a server library and a session without an opened library
    // have no file to compact.
    if (!session().NetworkMode && !server && session().LibraryReady && !session().CurrentLibraryPath.isEmpty())
        CompactLibrary(session().CurrentLibraryPath);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // A refusal ignores the event before FormClose has touched anything, so the window goes on
    // with its connection intact.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    emit closed();
}

// ---- Action states ------------------------------------------------------------------------------

static ActionStateInput TfrmMainStateInput(const TfrmMain& w, bool editMode)
{
    // Gathers what the state tables decide on into one value, so they need no access to the
    // window.
    ActionStateInput in;
    in.sessionActive = w.SessionActive;
    in.userLevel = session().UserLevel;
    in.networkMode = session().NetworkMode;
    in.serverLibrary = w.serverLibrary();
    in.editMode = editMode;
    in.mayEdit = session().UserLevel == 0 || w.AppEditable;
    // An active data window in query or update mode withdraws the right to edit, even from user
    // level 0.
    if (zel::DataWindow* window = w.activeDataWindow())
        in.mayEdit = in.mayEdit && !window->context().queryMode && !window->context().updateMode;
    return in;
}

// Carries a state table over to the actions. A name is looked up in the window's own list first,
// then among its child objects; an unknown name is skipped. An unset enabled or visible leaves
// that property as it is, so several tables can share an action.
void TfrmMain::applyStates(const QList<ActionState>& states)
{
    for (const ActionState& state : states) {
        QAction* a = action(state.name);
        if (!a)
            a = findChild<QAction*>(state.name);
        if (!a)
            continue;
        if (state.enabled)
            a->setEnabled(*state.enabled);
        if (state.visible)
            a->setVisible(*state.visible);
    }
}

void TfrmMain::UpdateGridActions()
{
    applyStates(GridActionStates(TfrmMainStateInput(*this, false)));
}

void TfrmMain::UpdateSessionActions()
{
    applyStates(SessionActionStates(TfrmMainStateInput(*this, false)));
    // The navigator tree shows every registry row: it is offered to an administrator only.
    if (QAction* tree = action(QStringLiteral("N52")))
        tree->setEnabled(SessionActive && session().UserLevel == 0);
}

void TfrmMain::UpdateEditActions()
{
    // The edit mode action may not exist, which counts as edit mode off.
    QAction* editMode = action(QStringLiteral("EditMode"));
    applyStates(EditActionStates(TfrmMainStateInput(*this, editMode && editMode->isChecked())));
}

// ---- Login session ------------------------------------------------------------------------------

void TfrmMain::lockExecute()
{
    // Without a logged-in user nobody could unlock again. The flag stops a second lock from being
    // stacked on the first, since the dialog runs its own event loop.
    if (session().LoggedInUser.isEmpty() || AppLocked)
        return;
    AppLocked = true;
    ShowLogin(true);
    // ShowLogin's result is not needed: the unlock dialog closes only after a correct password.
    AppLocked = false;
}

void TfrmMain::CloseAllDataWindows()
{
    // Reaches only the windows inside the MDI area; the loop below takes those that stand on their
    // own.
    mdiArea_->closeAllSubWindows();
    // The table window is a window of its own outside the external-source mode: it goes too, so
    // that the next user does not see the last user's records.
    // A record form closes without its closing question.
    for (zel::DataWindow* window : dataWindows())
        if (window->widget()->isWindow() && !CloseRecordFormForRelogin(window->widget()))
            window->widget()->close();
    ActionToolBar2->hide();
}

// Ends the running session, if there is one, and logs in the next user; it is the login for a
// newly opened library too. The navigator, the permissions and the message poll go first, then the
// old user's windows, and only then is the login shown. On success the registry is opened, the
// navigation built and the session switched on; on failure the library is closed and the user
// falls back to level 3.
void TfrmMain::ReLoginExecute()
{
    ScrollBox1->hide();
    mxOutlookBarPro->clear();
    btnSize->hide();
    btnSize1->show();
    session().PermittedModules.clear();
    // No message may be announced between two users; the poll starts again after a successful
    // login.
    Timer2->stop();

    // The user of the session that ends goes offline; a library without the online table does
    // not stop the new login.
    if (!CreateLib->isEnabled()) {
        // A disabled CreateLib marks a session in progress, since the successful login below
        // switches it off. Before the first login there is nobody to take offline.
        try {
            MarkUserOffline();
        } catch (const zel::db::DbError&) {
            // See above: a missing online table must not stop the new login.
        }
    }

    CloseAllDataWindows();

    // Hides the window only when someone was logged in, so a first login keeps it in view behind
    // the dialog. The calls of show below bring it back.
    if (!session().LoggedInUser.isEmpty())
        hide();

    bool loggedIn = ShowLogin();
    if (loggedIn) {
        try {
            openRegistryCursor();
        } catch (const zel::db::DbError&) {
            // Undoes the login when the registry table cannot be opened. The window is shown
            // before the error is passed on, because it may be hidden and would otherwise stay so.
            session().CurrentLibraryPath.clear();
            CloseLibrary();
            session().UserLevel = 3;
            show();
            throw;
        }

        // Building the navigation can take a while, so the notice has to be on screen first.
        showWaitPanel(QStringLiteral("正在装入资源，请稍等..."));
        OpenDB->setEnabled(true);
        navigatorStack_->setCurrentWidget(mxOutlookBarPro);
        buildNavigation();
        OpenDB->setEnabled(false);

        btnSize->show();
        // Set only once the navigation stands: FormActivate and the right click on the outlook bar
        // take this flag to mean that the library can be used.
        session().LibraryReady = true;

        WriteLog(QStringLiteral("进入"), QString());
        MarkUserOnline();
        messagePoll_->reset();
        messagePoll_->start();

        Panel_wait->hide();
        OpenDB->setEnabled(false);
        // With a library open, it has to be closed before another can be opened or made, the
        // reverse of the state FormCreate sets.
        CreateLib->setEnabled(false);
        CloseProject->setEnabled(true);
        SessionActive = true;
        UpdateSessionActions();
        // Restores the navigator as FormClose saved it. In web mode the panel stays closed, as
        // hidden at the top.
        if (FullUIMode) {
            if (settings::OutlookVisible.read(*SettingsIni))
                btnSize1Click();
            else
                btnSizeClick();
        }
        setStatusText(1, QStringLiteral("欢迎使用本系统!"));
    } else {
        session().CurrentLibraryPath.clear();
        CloseLibrary();
        session().UserLevel = 3;
        // Nothing is being connected any more: the message panel shows what it shows with no hint.
        setStatusText(1, QStringLiteral("就绪"));
    }

    if (!session().LibraryReady)
        LoadSharedApps();
    show();

    if (session().LibraryReady)
        setStatusText(2, QStringLiteral("     ") + session().CurrentUserName);
    QCoreApplication::processEvents();

    // Comes last, when the window is back and the user's name is shown, so the reminders appear
    // over a finished window. They need both the setting and at least one reminder this user may
    // see.
    if (session().LibraryReady && settings::ControlEvent.read(*SettingsIni) && HasPermittedReminders())
        ShowReminders();
}

// Opens the registry table, or reopens it to fetch changed rows. It is closed first because the
// connection and the table name are set anew each time. A data module must exist, and a failure
// reaches the caller as DbError.
void TfrmMain::openRegistryCursor()
{
    Table1->close();
    Table1->setConnection(DModule->ADOConnection);
    Table1->setTableName(QStringLiteral("usys_system"));
    Table1->open();
}

// Bundles the menus, the bar and the handlers that BuildNavigation fills and connects, which keeps
// that routine independent of this class.
void TfrmMain::buildNavigation()
{
    NavigatorTargets targets;
    targets.menuBar = MainMenu1;
    targets.outlookBar = mxOutlookBarPro;
    targets.tree = TreeView1;
    targets.fileMenu = MainMenu2;
    targets.settingsIni = SettingsIni;
    // A null menu means that the group headers offer none to users above level 0.
    targets.headerMenu = session().UserLevel == 0 ? IconMenu1 : nullptr;
    targets.menuItemClick = [this](const QString& caption, int picture) {
        RunGuarded([&] { MenuItemClick(caption, picture); });
    };
    targets.outlookItemClick = [this](const QString& caption, int tag) {
        RunGuarded([&] { OutLookItemClick(caption, tag); });
    };
    targets.addSystemHeader = [this] { AddSystemHeader(); };
    BuildNavigation(targets);
    // Added after the build so that it stands behind the applications' menus.
    MainMenu1->addMenu(viewMenuCopy_);
    if (navigatorTreeShown())
        FillNavigatorTree();
}

// ---- Navigator panel ----------------------------------------------------------------------------

void TfrmMain::btnSizeClick()
{
    // Closing goes in two steps: while the resource files are in front the first click only
    // returns to the outlook bar, and the next one hides the panel.
    if (TreeView3->isVisibleTo(this) && navigatorStack_->currentWidget() == TreeView3) {
        TreeView3->hide();
        navigatorStack_->setCurrentWidget(mxOutlookBarPro);
        btnTree->hide();
        return;
    }
    if (!ScrollBox1->isHidden()) {
        // Taken before the panel is hidden, because a hidden widget has size 0 in the splitter. A
        // width below 2 is replaced by 180, so the panel cannot come back invisibly narrow.
        const int width = Splitter1->sizes().value(0);
        NavigatorWidth = width < 2 ? 180 : width;
    }
    ScrollBox1->hide();
    btnSize->hide();
    btnSize1->show();
}

void TfrmMain::btnSize1Click()
{
    // Shown before the sizes are set, since the splitter gives a hidden widget no room.
    ScrollBox1->show();
    const int width = NavigatorWidth > 9 ? NavigatorWidth : 180;
    // Leaves the MDI area at least 200: a splitter of 1024 with a navigator of 180 is divided into
    // 180 and 844, one of only 300 counts as 380 and gives 180 and 200, which Qt then scales to
    // fit.
    const int total = qMax(Splitter1->width(), width + 200);
    Splitter1->setSizes({width, total - width});
    btnSize1->hide();
    btnSize->show();
}

void TfrmMain::ResourceListExecute()
{
    if (ScrollBox1->isHidden())
        btnSize1Click();
    else
        btnSizeClick();
}

// Adds the system group to the outlook bar, called back by BuildNavigation through the targets.
// User level 0 gets the full list, everyone else the short one.
void TfrmMain::AddSystemHeader()
{
    // Asked once before the loops; the answer decides whether the reminder button appears.
    const bool reminders = HasPermittedReminders();
    const int group = mxOutlookBarPro->addGroup(SystemGroupCaption, PictureTool, nullptr, false);
    auto add = [&](const QString& caption) {
        if (caption == QStringLiteral("事件提醒") && !reminders)
            return;
        // Database maintenance is for a library file, so it is left out in network mode and for a
        // library on a server.
        if (caption == QStringLiteral("数据库维护") && (session().NetworkMode || serverLibrary()))
            return;
        mxOutlookBarPro->addButton(group, caption, PictureTool);
    };
    if (session().UserLevel == 0) {
        for (const QString& c : SystemMenuCaptions)
            add(c);
    } else {
        for (const QString& c : UserMenuCaptions)
            add(c);
    }
}
