/*
 * Starts the program and runs it to its end. RunProgram reads the settings and takes the
 * single-instance lock before the application object exists, then sets up texts, locale and hooks,
 * shows the splash, creates the data module and the main window, and enters the event loop.
 * Teardown deletes the main window before the data module and removes the temporary folder last.
 * The functions ahead of it turn settings and arguments into the icon and splash files it uses.
 */
#include "shell/Startup.h"
#include "shell/PortalView.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/store/TDModule.h"
#include "platform/sys/Paths.h"
#include "platform/sys/SingleInstance.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/IniFile.h"
#include "platform/ui/StandardIcons.h"
#include "shell/DesktopOfficeHooks.h"
#include "shell/ServerWaits.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmSplash.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <memory>

using namespace zel;

QString ExecutableDir()
{
    // Read before the application object exists, so take the path from the process itself.
    QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // The link target is empty where /proc is not available; Qt's own answer is the fallback.
    if (exe.isEmpty())
        exe = QCoreApplication::applicationFilePath();
    return QFileInfo(exe).absolutePath() + QLatin1Char('/');
}

StartupSettings ReadStartupSettings(const QString& programDir)
{
    const zel::text::IniFile ini(settings::programFilePath(programDir));
    StartupSettings s;
    s.Mutex = settings::ControlMutex.read(ini);
    s.IconFile = settings::ControlIcon.read(ini, programDir + QStringLiteral("zel.ico"));
    s.SplashWidth = settings::SplashWidth.read(ini);
    s.SplashHeight = settings::SplashHeight.read(ini);
    s.SplashFileName = settings::SplashFileName.read(ini);
    s.SplashDisplay = settings::SplashDisplay.read(ini);
    return s;
}

bool SplashSuppressed(const QStringList& arguments)
{
    // The list comes without the program's name: RunProgram removes it, so the first entry is the
    // user's first parameter.
    if (arguments.isEmpty())
        return false;
    const QString first = arguments.first();
    for (const char* s : {"s", "-s", "/s"}) {
        // The whole argument is compared: "-S" matches, "/splash" does not.
        if (first.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString ChooseIconFile(const QString& iconSetting, const QString& programDir)
{
    if (!iconSetting.isEmpty()) {
        // A relative setting is taken against the program folder. A folder or a missing file is
        // passed over for the default icon.
        const QString path = zel::sys::nativePath(iconSetting, programDir);
        if (QFileInfo(path).isFile())
            return path;
    }
    return programDir + QStringLiteral("zel.ico");
}

QString SplashFileToShow(const StartupSettings& s, const QStringList& arguments)
{
    if (!s.SplashDisplay || SplashSuppressed(arguments) || s.SplashFileName.isEmpty())
        return {};
    // The name is used as stored: a relative name is taken against the current folder.
    const QString path = zel::sys::nativePath(s.SplashFileName, QDir::currentPath());
    // A missing splash file means no splash, not an error.
    return QFileInfo(path).isFile() ? path : QString();
}

namespace {

// The shared routines' messages as message boxes.
void ShowMessageWithBox(const QString& text, const QString& caption, MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error:
        QMessageBox::critical(QApplication::activeWindow(), caption, text);
        break;
    case MessageIcon::Warning:
        QMessageBox::warning(QApplication::activeWindow(), caption, text);
        break;
    // The hook returns nothing, so a question has no answer to pass back and is shown as
    // information.
    case MessageIcon::Question:
    case MessageIcon::Information:
        QMessageBox::information(QApplication::activeWindow(), caption, text);
        break;
    }
}

// The file-type names that the file dialogs show and that Qt's own Chinese catalogue lacks.
class FileTypeNames : public QTranslator {
public:
    // A QTranslator without a loaded file counts as empty. This one takes its texts from the code,
    // so it must report itself as filled for Qt to treat it as a working translator.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        // A null string means "no translation here": Qt then goes on to another translator or uses
        // the source text.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        static const std::pair<const char*, const char*> names[] = {{"Drive", "驱动器"}, {"Folder", "文件夹"},
                                                                    {"File", "文件"},    {"%1 File", "%1 文件"},
                                                                    {"Alias", "别名"},   {"Shortcut", "快捷方式"},
                                                                    {"Unknown", "未知"}};
        for (const auto& [source, chinese] : names)
            if (qstrcmp(sourceText, source) == 0)
                return QString::fromUtf8(chinese);
        return QString();
    }
};

// The date column of a file dialog in the Chinese short format. Qt writes it in the system
// locale, which it reads from the environment before the program's own code runs.
class ChineseFileDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Column 3 of QFileSystemModel is the modification date. The index belongs to this proxy
        // and must be mapped to the source model before the file's date is read. Other columns and
        // roles pass through unchanged.
        if (role == Qt::DisplayRole && index.column() == 3) {
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Gives every file dialog of the program the Chinese dates as it is shown.
class FileDialogDates : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            // A dialog that has a proxy model already is left alone, so showing it a second time
            // does not stack another one. The dialog is the proxy's parent and deletes it.
            if (auto* dialog = qobject_cast<QFileDialog*>(watched); dialog && !dialog->proxyModel())
                dialog->setProxyModel(new ChineseFileDates(dialog));
        }
        // False lets the show event go on to its receiver.
        return false;
    }
};

} // namespace

void UseChineseLocale()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    static FileDialogDates* dates = nullptr;
    // A filter on the application object sees the events of the program's widgets, so one is
    // enough; the static pointer keeps a second call from installing another.
    if (!dates) {
        dates = new FileDialogDates(qApp);
        qApp->installEventFilter(dates);
    }
}

bool LoadQtTranslations()
{
    static QTranslator translator;
    static FileTypeNames fileTypes;
    // A filled translator means an earlier call succeeded. After a failed load it stays empty, so
    // the next call tries again.
    if (!translator.isEmpty())
        return true;
    if (!translator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Qt asks the translator installed last first. The catalogue therefore has precedence, and the
    // file-type names fill in what it lacks.
    QCoreApplication::installTranslator(&fileTypes);
    return QCoreApplication::installTranslator(&translator);
}

void SetUpApplication()
{
    LoadQtTranslations();
    UseChineseLocale();
    zel::ui::installIconKeepingStyle();
    ShowMessageHook = ShowMessageWithBox;
    InstallWaitNotice();
    InstallDesktopOfficeHooks();
    QApplication::setQuitOnLastWindowClosed(false);
}

void EndProgramWith(TfrmMain& main)
{
    QObject::connect(&main, &TfrmMain::closed, qApp, [] { QCoreApplication::exit(0); });
}

int RunProgram(int argc, char* argv[])
{
    const QString programDir = ExecutableDir();
    const StartupSettings startup = ReadStartupSettings(programDir);

    // One instance only: a second one ends at once, before any window exists. The lock lives
    // until the process ends.
    static std::unique_ptr<zel::sys::SingleInstance> instance;
    // With the setting off no lock is taken, and several copies may run side by side.
    if (startup.Mutex) {
        instance = std::make_unique<zel::sys::SingleInstance>(QStringLiteral("ZEL2000_TOOLS"));
        if (!instance->tryAcquire())
            return 0;
    }

    PreparePortalBeforeApplication();
    QApplication app(argc, argv);
    SetUpApplication();
    zel::sys::removeOldDocuments(); // documents of earlier sessions, a week old
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    const QIcon icon(ChooseIconFile(startup.IconFile, programDir));
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);

    const QString splash = SplashFileToShow(startup, arguments);
    if (!splash.isEmpty())
        ShowSplash(startup.SplashWidth, startup.SplashHeight, splash);

    // This is the starting value; TfrmConnectdb::tryConnect sets it to false once a connection has
    // been made.
    session().NetworkMode = true;
    DModule = new TDModule();
    // Set before the main window is built, so that whatever the window does with the connection
    // finds the prompt in place.
    InstallReconnectPrompt(*DModule->ADOConnection);
    int code = 0;
    // A std::exception that reaches this point ends in a message and exit code 1, and the teardown
    // below still runs.
    try {
        frmMain = new TfrmMain(arguments);
        EndProgramWith(*frmMain);
        frmMain->show();
        frmMain->activateWindow(); // also where no window manager activates it
        code = QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("系统提示"), QString::fromLocal8Bit(e.what()));
        code = 1;
    }
    // The window goes first, while the data module it may use still exists. The pointers are set
    // to null because other code tests them, as serverLibraryOpen() does with DModule.
    delete frmMain;
    frmMain = nullptr;
    delete DModule;
    DModule = nullptr;
    ClearGlobalTexts();
    zel::sys::removeProgramTempDir();
    return code;
}
