#include "shell/TfrmMain.h"

#include "library/Globals.h"
#include "library/Settings.h"
#include "library/Users.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/IniFile.h"
#include "shell/Login.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMdiArea>
#include <QStatusBar>
#include <QTime>
#include <stdexcept>

namespace {
const QString SystemCaption = QStringLiteral("泽尔装备管理系统2018");
}

TfrmMain::TfrmMain(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), Arguments(arguments)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("管理平台"));
    mdiArea_ = new QMdiArea(this);
    setCentralWidget(mdiArea_);
    resize(1024, 700);

    lock = new QAction(QStringLiteral("锁定应用(&U)..."), this);
    lock->setObjectName(QStringLiteral("lock"));
    lock->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L));
    connect(lock, &QAction::triggered, this, &TfrmMain::lockExecute);
    ReLogin = new QAction(QStringLiteral("重新登录"), this);
    ReLogin->setObjectName(QStringLiteral("ReLogin"));
    connect(ReLogin, &QAction::triggered, this, &TfrmMain::ReLoginExecute);
    addActions({lock, ReLogin});

    FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate()
{
    IdCardAutoFill = true;
    FullUIMode = true;
    for (const QString& a : Arguments) {
        if (a.compare(QStringLiteral("web"), Qt::CaseInsensitive) == 0
            || a.compare(QStringLiteral("/web"), Qt::CaseInsensitive) == 0)
            FullUIMode = false;
    }

    ProgramDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString iniDir = ProgramDir + QStringLiteral("ini");
    if (!QDir(iniDir).exists() && !QDir().mkpath(iniDir))
        throw std::runtime_error("Cannot create ini");

    gridIni_ = std::make_unique<zel::text::IniFile>(settings::viewFilePath());
    settingsIni_ = std::make_unique<zel::text::IniFile>(settings::programFilePath());
    GridIni = gridIni_.get();
    SettingsIni = settingsIni_.get();

    CurrentUserName = settings::LoginUserName.read(*SettingsIni);

    // Dates are written "yyyy-mm-dd" by the program's own formatting routines.
    StartTimeText = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));

    AppLocked = false;
    SessionActive = false;
    NavigatorWidth = 180;
    PermittedModules.clear();
    NetworkMode = false;
    JetSqlMode = true;

    setWindowTitle(SystemCaption);
    QApplication::setApplicationDisplayName(QString());
    statusBar()->showMessage(Arguments.isEmpty() ? QStringLiteral("请选择要打开的资源库!") : QString());

    // The layout working files of the record forms go to the program's own temporary folder.
    WindowsDir = zel::sys::programTempDir() + QLatin1Char('/');
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    event->accept();
}

// ---- Login session ------------------------------------------------------------------------------

void TfrmMain::lockExecute()
{
    if (LoggedInUser.isEmpty() || AppLocked)
        return;
    AppLocked = true;
    ShowLogin();
    AppLocked = false;
}

void TfrmMain::ReLoginExecute()
{
    PermittedModules.clear();

    // The user of the session that ends goes offline; a library without the online table does
    // not stop the new login.
    if (SessionActive) {
        try {
            MarkUserOffline();
        } catch (const zel::db::DbError&) {
        }
    }

    ClosingForRelogin = true;
    mdiArea_->closeAllSubWindows();
    ClosingForRelogin = false;

    if (!LoggedInUser.isEmpty())
        hide();

    if (ShowLogin()) {
        // The navigator and the session's timers are built here once the main window has them.
        LibraryReady = true;
        WriteLog(QStringLiteral("进入"), QString());
        MarkUserOnline();
        SessionActive = true;
        statusBar()->showMessage(QStringLiteral("欢迎使用本系统!"));
    } else {
        CurrentLibraryPath.clear();
        LibraryReady = false;
        SessionActive = false;
        CurrentUserName.clear();
        UserLevel = 3;
    }

    show();
}
