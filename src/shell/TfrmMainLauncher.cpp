// The application launcher of the main window: navigator clicks, OpenModule carrying out the
// launcher's decision (LaunchRules.h), the built-in tools, the record-form windows and the tree
// opener.

#include "shell/TfrmMain.h"

#include "definition/DefinitionServices.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/CurrentApplication.h"
#include "library/directory/NavigatorEditing.h"
#include "library/directory/OrgTree.h"
#include "library/directory/Rights.h"
#include "library/directory/Users.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/query/Conditions.h"
#include "library/store/FileUtils.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "recordform/RecordFormServices.h"
#include "shell/DesktopLaunch.h"
#include "shell/LibraryOpening.h"
#include "shell/Login.h"
#include "shell/MessagePoll.h"
#include "shell/NavigatorModel.h"
#include "shell/NavigatorTree.h"
#include "shell/ShellWindows.h"
#include "shell/SoundPlayer.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>

using zel::db::DbError;
using zel::db::Field;

using namespace zel;

namespace {

QList<AppEntry> registryRows(const QString& title)
{
    QList<AppEntry> rows;
    try {
        LibraryQuery q(QStringLiteral("select * from usys_system where AppTitle=:AppTitle order by id"),
                       {{QStringLiteral("AppTitle"), title}});
        for (q.first(); !q.eof(); q.next()) {
            AppEntry e;
            e.id = int(q.fieldByName(QStringLiteral("ID"))->asInteger());
            e.title = q.trimmed(QStringLiteral("AppTitle"));
            e.flag = q.trimmed(QStringLiteral("Flag"));
            e.firstTable = q.text(QStringLiteral("FirstTable"));
            e.exeFileName = q.text(QStringLiteral("ExeFileName"));
            rows.append(e);
        }
    } catch (const DbError&) {
        // No library or no registry: no application of that title.
    }
    return rows;
}

bool askYesNo(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, QStringLiteral("系统提示"), text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

int sourceKindOfName(const QString& name)
{
    if (name == QStringLiteral("ACCESS"))
        return 2;
    if (name == QStringLiteral("DBF"))
        return 3;
    if (name == QStringLiteral("PARADOX"))
        return 4;
    if (name == QStringLiteral("EXCEL"))
        return 5;
    return SourceKindNone;
}

} // namespace

// ---- State and the registry cursor --------------------------------------------------------------

LaunchState TfrmMain::launchState() const
{
    LaunchState s;
    s.ready = session().LibraryReady;
    s.administrator = session().UserLevel == 0;
    s.networkMode = session().NetworkMode;
    s.serverLibrary = serverLibrary();
    s.externalSource = session().ExternalSourceMode;
    s.openAsGrid = OpenAsGrid;
    s.musicPlaying = !MusicStopped && !settings::ControlMusic.read(*SettingsIni).trimmed().isEmpty();
    return s;
}

bool TfrmMain::locateApp(const QString& title, const QString& flag)
{
    if (!Table1->isActive()) {
        if (!OpenLibraryConnection())
            return false;
        try {
            openRegistryCursor();
        } catch (const DbError&) {
            return false;
        }
    }
    Table1->setFiltered(false);
    if (!flag.isNull() && Table1->locate(QStringLiteral("AppTitle;Flag"), {title, flag}))
        return true;
    return Table1->locate(QStringLiteral("AppTitle"), {title});
}

QString TfrmMain::table1Text(const char* field) const
{
    if (!Table1->isActive() || Table1->eof())
        return {};
    Field* f = Table1->findField(QString::fromLatin1(field));
    return f ? f->asString() : QString();
}

void TfrmMain::hideWaitPanel()
{
    Panel_wait->hide();
    Panel_wait->lower();
    QApplication::restoreOverrideCursor();
}

void TfrmMain::placeTableWindow(QWidget* window)
{
    // The table window stays on top of the main window as a window the main window owns: above
    // the main window, yet below the dialogs that it and the launcher open (a window on top of
    // every other would hide them while they wait for an answer).
    // (A window manager keeps a window above its owner only for the dialog type.)
    if (window->parentWidget() != this || !window->isWindow())
        window->setParent(this,
                          Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                              | Qt::WindowCloseButtonHint);
    if (window->isMaximized() || window->isMinimized())
        window->showNormal();
    fitTableWindow(window);
}

QRect TfrmMain::tableWindowArea() const
{
    // The main window's client area (the MDI area beside the navigator panel) less the frame that
    // the window manager gives the table window, taken to be the one it gives the main window.
    QWidget* client = mdiArea_->viewport();
    const QRect area(client->mapToGlobal(QPoint(0, 0)), client->size());
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    return area.marginsRemoved(margins);
}

void TfrmMain::fitTableWindow(QWidget* window)
{
    if (!isVisible() || !mdiArea_->viewport()->isVisible())
        return;
    const QRect target = tableWindowArea();
    if (target.width() < 1 || target.height() < 1)
        return;
    // The window's least size (its status bar's panels, its bars) gives way where the client
    // area is smaller, so that the window never reaches past the main window. Its layout's own
    // least size is taken afresh each time: the bars it shows change it.
    QSize least = window->minimumSizeHint();
    if (QLayout* layout = window->layout())
        least = least.expandedTo(layout->totalMinimumSize());
    window->setMinimumSize(qMax(1, qMin(least.width(), target.width())),
                           qMax(1, qMin(least.height(), target.height())));
    window->setGeometry(target);
}

void TfrmMain::refitTableWindow()
{
    // The table window follows the client area as a maximised child window would, unless the
    // user maximised or minimised it.
    QWidget* window = frmDBGrid;
    if (!window || !window->isWindow() || window->parentWidget() != this || !window->isVisible()
        || window->isMaximized() || window->isMinimized())
        return;
    fitTableWindow(window);
}

// ---- Navigator clicks ---------------------------------------------------------------------------

void TfrmMain::MenuItemClick(const QString& caption, int picture)
{
    if (picture == PictureFolder)
        return;
    CurAppTitle = MenuItemTitle(caption, picture != PictureNone);

    if (picture == PictureStatistics) {
        const QString title = WithoutSuffix(CurAppTitle, StatisticsSuffix);
        LaunchAction a;
        a.what = Launch::Statistics;
        a.title = title;
        a.entry = registryRows(title).value(0);
        openStatistics(a, false, true);
        return;
    }
    if (picture == PictureList) {
        CurAppTitle = WithoutSuffix(CurAppTitle, ListSuffix);
        ShowDropDownListEditor(CurAppTitle);
        return;
    }
    if (picture == PictureCodeTable) {
        CurAppTitle = WithoutSuffix(CurAppTitle, CodeTableSuffix);
        ShowCodeTables(CurAppTitle, QString());
        return;
    }
    if (picture > PictureCodeTable) {
        if (locateApp(CurAppTitle, QStringLiteral("2")) && table1Text("Flag").trimmed() == QLatin1String("2")) {
            startExternalEntry(table1Text("ExeFileName"));
            return;
        }
    }

    if (!locateApp(CurAppTitle, picture == PictureTableWindow ? QStringLiteral("1") : QStringLiteral("0"))) {
        OpenModule(CurAppTitle, QString());
        return;
    }
    const QString flag = table1Text("Flag").trimmed();
    const QString firstTable = table1Text("FirstTable").trimmed();
    if (CurAppTitle.contains(ListSuffix) && firstTable.contains(QStringLiteral("-4"))) {
        OpenModule(firstTable.left(firstTable.size() - 2), QStringLiteral("4"));
        return;
    }
    ApplyGroupFields(CurAppTitle, table1Text("GroupField"));
    OpenAsGrid = flag == QLatin1String("1") || picture == PictureTableWindow;
    // A built-in tool row opens its tool, as the navigator tree does.
    if (flag == QLatin1String("3")) {
        OpenBuiltinTool(CurAppTitle);
        return;
    }
    OpenModule(CurAppTitle, flag);
}

void TfrmMain::OutLookItemClick(const QString& caption, int tag)
{
    Table1->setFiltered(false);
    if (OutlookClickBusy)
        return;
    OutlookClickBusy = true;
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{OutlookClickBusy};
    OpenAsGrid = true;
    CurAppTitle = caption;

    if (tag == -1) {
        if (locateApp(CurAppTitle, QStringLiteral("2")))
            startExternalEntry(table1Text("ExeFileName"));
        return;
    }
    if (!locateApp(CurAppTitle, QStringLiteral("1"))) {
        OpenModule(CurAppTitle, QString());
        return;
    }
    const QString flag = table1Text("Flag").trimmed();
    const QString firstTable = table1Text("FirstTable").trimmed();
    if (CurAppTitle.contains(ListSuffix) && firstTable.contains(QStringLiteral("-4"))) {
        OpenModule(firstTable.left(firstTable.size() - 2), QStringLiteral("4"));
        return;
    }
    if (flag == QLatin1String("3")) {
        OpenBuiltinTool(CurAppTitle);
        return;
    }
    OpenModule(CurAppTitle, flag);
}

void TfrmMain::startExternalEntry(const QString& storedPath)
{
    const ExternalDecision d = DecideExternalStart(storedPath, ProgramDir, RealFileFacts());
    if (d.start == ExternalStart::PlayMedia) {
        MediaPlayer1->play(d.target);
        MediaPaused = false;
        return;
    }
    StartExternal(d);
}

// ---- OpenModule ---------------------------------------------------------------------------------

void TfrmMain::OpenModule(const QString& name, const QString& kind)
{
    const LaunchAction a = DecideLaunch(name, kind, launchState(), registryRows, [](const QString& title) {
        return session().PermittedModules.contains(title);
    });
    if (a.what != Launch::DataSource && a.what != Launch::Nothing && a.what != Launch::OpenLibraryFile)
        CurAppTitle = name;
    runLaunch(a, kind);
}

void TfrmMain::runLaunch(const LaunchAction& a, const QString& kind)
{
    switch (a.what) {
    case Launch::Nothing:
        return;
    case Launch::Refuse: {
        const QString text = a.messageText.isEmpty() ? LaunchMessageText(a.message, a.title) : a.messageText;
        ShowMessageBox(text,
                       a.message == LaunchMessage::M4 || a.message == LaunchMessage::M4Server ? MessageIcon::Information
                                                                                              : MessageIcon::Error);
        return;
    }
    case Launch::DataSource: {
        const int sourceKind = sourceKindOfName(a.text);
        // A kind this system cannot open is refused before anything is closed.
        if (sourceKind != SourceKindNone && !SourceKindAvailable(sourceKind)) {
            OpenSourceOfKind(sourceKind);
            return;
        }
        if (a.message != LaunchMessage::None) {
            if (!askYesNo(this, LaunchMessageText(a.message)))
                return;
            CloseLibrary();
        }
        if (a.text == QStringLiteral("ODBC")) {
            ODBCClick();
            return;
        }
        if (a.text == QStringLiteral("DBF"))
            session().JetSqlMode = false;
        OpenSourceOfKind(sourceKind);
        return;
    }
    case Launch::OpenLibraryFile:
        if (a.message != LaunchMessage::None) {
            if (!askYesNo(this, LaunchMessageText(a.message)))
                return;
            CloseLibrary();
        }
        OpenDBExecute();
        return;
    case Launch::SwitchMenu:
        if (!MainMenu1->isHidden())
            ShowMenuRows(false, true);
        else
            ShowMenuRows(true, false);
        return;
    case Launch::ResourceList:
        ResourceListExecute();
        return;
    case Launch::DataExport:
        ShowDataExport();
        return;
    case Launch::DataImport:
        ShowDataImport();
        return;
    case Launch::BackupLibrary:
        BackupLibraryAs();
        return;
    case Launch::SourceChooser:
        ShowSourceChooser();
        return;
    case Launch::UpgradeSystem:
        UpdateSystemDBExecute();
        return;
    case Launch::SystemSettings:
        SystemSetExecute();
        return;
    case Launch::BackupRestore:
        ShowBackupRestore();
        return;
    case Launch::StartPicture:
        ShowSystemSettings(3);
        return;
    case Launch::StyleSettings:
        ShowSystemSettings(2);
        return;
    case Launch::CloseMainWindow:
        close();
        return;
    case Launch::StopMusic:
        CloseMusicExecute();
        return;
    case Launch::PlayMusic:
        OpenBGMusicExecute();
        return;
    case Launch::ChooseMusic:
        setMusicExecute();
        return;
    case Launch::Dictionary:
        DictonaryExecute();
        return;
    case Launch::UserManager:
        ShowUserManager();
        return;
    case Launch::SelectSkin:
        // The skin is kept for the appearance settings, which apply it.
        settings::VobnSkinID.write(*SettingsIni, a.number);
        return;
    case Launch::ChangePassword:
        ShowChangePassword(session().LoggedInUser);
        return;
    case Launch::UpdateCheck:
        CheckForUpdate();
        return;
    case Launch::CodeListEditor:
        ShowCodeListEditor();
        return;
    case Launch::Reminders:
        ShowReminders();
        return;
    case Launch::OnlineUsers:
        ShowOnlineUsers();
        return;
    case Launch::OperationLog:
        ShowOperationLog();
        return;
    case Launch::DailyTip:
        ShowDailyTip();
        return;
    case Launch::MessageComposer:
        ShowMessageComposer();
        messagePoll_->start();
        return;
    case Launch::MessageHistory:
        ShowMessages(1);
        return;
    case Launch::BuiltinTool:
        OpenBuiltinTool(a.text);
        return;
    case Launch::OrgUsers:
        ShowOrgUsers();
        return;
    case Launch::ReLogin:
        ReLoginExecute();
        return;
    case Launch::Lock:
        lockExecute();
        return;
    case Launch::Help:
        HelpDocExecute();
        return;

    case Launch::External: {
        QString file = a.entry.exeFileName.trimmed();
        Table1->locate(QStringLiteral("ID"), {a.entry.id});
        startExternalEntry(file);
        return;
    }
    case Launch::StatisticsOfTable:
    case Launch::Statistics:
        openStatistics(a, a.what == Launch::StatisticsOfTable);
        return;
    case Launch::CodeTables:
        CurAppTitle = a.title;
        ShowCodeTables(a.title, QString());
        return;
    case Launch::ValueList:
        CurAppTitle = a.title;
        ShowDropDownListEditor(a.title);
        return;
    case Launch::RecordForm:
    case Launch::DataWindow: {
        CurAppTitle = a.title;
        Table1->locate(QStringLiteral("ID"), {a.entry.id});
        if (a.what == Launch::DataWindow) {
            for (QMdiSubWindow* sub : mdiArea()->subWindowList()) {
                if (sub->windowTitle() == a.title) {
                    sub->show();
                    mdiArea()->setActiveSubWindow(sub);
                    hideWaitPanel();
                    return;
                }
            }
        }
        const QString caption = QStringLiteral("正在装入") + a.title + QStringLiteral("窗体资源,请稍等...");
        setStatusText(1, caption);
        showWaitPanel(caption);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Hide {
            TfrmMain* w;
            ~Hide() { w->hideWaitPanel(); }
        } hide{this};
        OpenDataWindow(a.title);
        return;
    }
    case Launch::TableWindow:
        openTableWindow(a.title, a.text);
        return;
    case Launch::SharedTable:
    case Launch::SharedForm:
        CurAppTitle = a.title;
        // A shared entry is an application of its own, its title, id and table: nothing of the
        // application opened before (its post statement, filters, fields) goes with it.
        app_ = AppContext();
        app_.title = a.title;
        app_.appId = a.entry.id;
        app_.appIdText = QString::number(a.entry.id);
        app_.appTable = a.text;
        if (a.what == Launch::SharedTable) {
            if (OpenApplication(app_, a.text, QString()) && frmDBGrid) {
                frmDBGrid->ApplyGridFonts(frmDBGrid->DBGrid1);
                ActionToolBar2->show();
            }
        } else {
            ShowDesignToolbar = false;
            ShowMdiChildNew(app_, app_.appTable, appInLibrary_, app_.title, nullptr, QString(), app_.appRowFilter);
        }
        return;
    }
    Q_UNUSED(kind);
}

namespace {

// The application whose statistics an entry "<name>统计" over a table opens: <name> when it is a
// table or form application, else the application over that table; the wizard takes an
// application, never a table. Without one, the table's name as it stands.
QString statisticsApplication(const LaunchAction& a)
{
    const auto isApplication = [](const AppEntry& e) {
        return e.flag == QLatin1String("0") || e.flag == QLatin1String("1");
    };
    if (!a.entry.title.isEmpty()) {
        const QString stripped = WithoutSuffix(a.entry.title, StatisticsSuffix);
        for (const AppEntry& e : registryRows(stripped))
            if (isApplication(e))
                return stripped;
    }
    for (const AppEntry& e : registryRows(a.title))
        if (isApplication(e))
            return a.title;
    try {
        LibraryQuery q(QStringLiteral("select AppTitle from usys_system where FirstTable=:HostTable and "
                                      "(Flag='0' or Flag='1') order by ID"),
                       {{QStringLiteral("HostTable"), a.title}});
        if (!q.eof())
            return q.trimmed(QStringLiteral("AppTitle"));
    } catch (const DbError&) {
    }
    return a.title;
}

} // namespace

void TfrmMain::openStatistics(const LaunchAction& a, bool ofTable, bool fromMenu)
{
    const bool administrator = session().UserLevel == 0;
    CurAppTitle = a.title;
    if (ofTable) {
        const QString title = statisticsApplication(a);
        CurAppTitle = title;
        // A statistics entry of another application: the department column is the user's level.
        QString deptField;
        if (!administrator && session().DeptFilterActive) {
            if (session().OrgLevelCount == 3)
                deptField = QStringLiteral("三级部门");
            else if (session().OrgLevelCount == 2)
                deptField = QStringLiteral("二级部门");
        }
        QString condition;
        if (!deptField.isEmpty() && !administrator) {
            if (locateApp(title, QString()))
                FormTableName = table1Text("FirstTable").trimmed();
            // The department condition restricts what the user counts: without it nothing is
            // counted.
            try {
                BuildDeptFilter(title, FormTableName, condition);
            } catch (const DbError& e) {
                ShowMessageBox(QStringLiteral("部门条件无法生成，不能统计【") + title + QStringLiteral("】：\n")
                                   + e.message(),
                               MessageIcon::Error);
                return;
            }
        }
        ShowStatWizard(title, condition);
        return;
    }

    // Statistics of an application: its row filter and the user's department in its department
    // column.
    if (a.entry.id)
        Table1->locate(QStringLiteral("ID"), {a.entry.id});
    const QString sFilter = a.entry.id ? table1Text("sFilter") : QString();
    QString rowFilter;
    if (fromMenu) {
        // A statistics item of the menu: the administrator counts everything.
        if (!administrator)
            ExpandMacros(sFilter, rowFilter);
    } else {
        rowFilter = ApplicationRowFilter(sFilter);
    }
    const QString deptField = a.entry.id ? table1Text("DeptIDName").trimmed() : QString();
    const bool usable = !administrator && !deptField.isEmpty()
        && ColumnSelectable(a.entry.firstTable.trimmed(), deptField);
    // The fields the user may not read are not counted either.
    const QStringList hidden = a.entry.id ? UnreadableFields(a.entry.id) : QStringList();
    ShowStatWizard(a.title,
                   StatisticsCondition(rowFilter, deptField, session().CurrentUserGroup, administrator, usable),
                   hidden);
}

// ---- The table window ---------------------------------------------------------------------------

void TfrmMain::openTableWindow(const QString& title, const QString& kind)
{
    const QString caption = QStringLiteral("正在加入") + title + QStringLiteral("，请稍等...");
    setStatusText(1, caption);
    // The table tool bar takes its place before the window is placed over the client area.
    ActionToolBar2->setVisible(true);
    showWaitPanel(caption);
    struct Hide {
        TfrmMain* w;
        ~Hide() { w->hideWaitPanel(); }
    } hide{this};
    if (openTableApplication(title, kind))
        tableWindowOpened();
    ActionToolBar2->setVisible(activeDataWindow() != nullptr);
    setStatusText(1, QStringLiteral("就绪"));
}

bool TfrmMain::openTableApplication(const QString& title, const QString& kind)
{
    std::optional<ApplicationRow> row;
    bool read = false;
    RunGuarded([&] {
        row = ReadApplication(title, kind);
        read = true;
    });
    if (!read)
        return false;
    // A permitted application becomes the one opened, with its grouping fields; the opener says
    // why any other does not open.
    if (row && session().PermittedModules.contains(title)) {
        takeApplication(*row);
        ApplyGroupFields(title, row->groupFields);
    }
    AppContext missing;
    missing.title = title;
    return OpenTableApplication(row ? row->app : missing, row ? row->firstTable : QString());
}

void TfrmMain::tableWindowOpened()
{
    if (frmDBGrid)
        dataWindowOpened(*frmDBGrid);
}

void TfrmMain::tableWindowClosed()
{
    ActionToolBar2->hide();
    SessionActive = false;
    // Without the window there is no edit mode: the record commands go off with the table commands.
    action(QStringLiteral("EditMode"))->setChecked(false);
    UpdateGridActions();
    UpdateEditActions();
}

bool TfrmMain::CanEditCurrentApp()
{
    try {
        // The application being opened (its title is known before its row is read).
        bool owner = false;
        return CanUpdateApplication(CurAppTitle, app_.title == CurAppTitle ? app_.appId : 0, owner);
    } catch (const DbError&) {
        return false;
    }
}

// ---- Built-in tools -----------------------------------------------------------------------------

void TfrmMain::OpenBuiltinTool(const QString& name)
{
    if (session().UserLevel != 0 && !session().PermittedModules.contains(name)) {
        ShowMessageBox(LaunchMessageText(LaunchMessage::M10, name), MessageIcon::Error);
        return;
    }
    switch (ToolWindowOf(name)) {
    case ToolWindow::PhoneLookup:
        ShowPhoneLookup();
        break;
    case ToolWindow::WeekPlan:
        ShowWeekPlan();
        break;
    case ToolWindow::PostcodeLookup:
        ShowPostcodeLookup();
        break;
    case ToolWindow::IdCardCheck:
        ShowIdCardCheck();
        break;
    case ToolWindow::WorkloadStatistics:
        ShowWorkloadStatistics();
        break;
    case ToolWindow::DispatchQuery:
        ShowDispatchQuery();
        break;
    case ToolWindow::BackupRestore:
        ShowBackupRestore();
        break;
    case ToolWindow::None:
        break;
    }
}

void TfrmMain::MobileExecute()
{
    ShowPhoneLookup();
}

void TfrmMain::weekplanExecute()
{
    ShowWeekPlan();
}

// ---- Record-form windows ------------------------------------------------------------------------

bool TfrmMain::OpenDataWindow(const QString& title, bool newApplication, bool designTwin)
{
    if (newApplication) {
        if (!registerNewForm(title))
            return true;
    } else {
        WriteLog(QStringLiteral("进入"), title);
        // The record form's own row: its title with Flag 0 (a table window of the same title has
        // a row of its own, and the layout is saved into this one).
        const bool onRow = table1Text("AppTitle").trimmed() == title
            && table1Text("Flag").trimmed() == QLatin1String("0");
        if (!onRow && !locateApp(title, QStringLiteral("0"))) {
            ShowMessageBox(QStringLiteral("程序不存在，或打开错误！"), MessageIcon::Error);
            return true;
        }
        takeApplicationRow(title);
    }

    if (!app_.appTable.isEmpty())
        (designTwin ? ShowDetailForm : ShowMdiChildNew)(app_, app_.appTable, appInLibrary_, app_.title, nullptr,
                                                        QString(), app_.appRowFilter, zel::db::NoBookmark);
    else
        ShowMessageBox(QStringLiteral("程序不存在，或打开错误！"), MessageIcon::Error);
    QCoreApplication::processEvents();
    return true;
}

void TfrmMain::runDictionaryForm(const QString& title)
{
    CurAppTitle = title;
    OpenDataWindow(title);
}

void TfrmMain::designDictionaryForm(const QString& title)
{
    CurAppTitle = title;
    OpenDataWindow(title, false, true);
}

void TfrmMain::takeApplication(const ApplicationRow& row)
{
    app_ = row.app;
    appExtTable_ = row.extTable;
    // Outside network mode: in the library unless the table is external in a database of its own.
    if (!session().NetworkMode)
        appInLibrary_ = !row.extTable || row.databaseAlias.isEmpty();
}

void TfrmMain::refreshOpenedFieldList()
{
    // Its properties may have changed it since it opened.
    if (app_.appId > 0 && Table1->isActive() && Table1->locate(QStringLiteral("ID"), {app_.appId}))
        app_.fieldList = table1Text("FirstFieldlist").trimmed();
}

void TfrmMain::takeApplicationRow(const QString& title)
{
    ApplicationRow row = ReadApplicationRow(*Table1, title, QStringLiteral("0"));
    // A record form works on its table as stored.
    row.app.appTable = row.firstTable;
    takeApplication(row);
    ApplyGroupFields(title, row.groupFields);
}

bool TfrmMain::registerNewForm(const QString& title)
{
    // A new record form works on the table of the application opened last; without one there is
    // nothing to register.
    if (app_.appTable.trimmed().isEmpty()) {
        ShowMessageBox(
            QStringLiteral(
                "没有可用的数据表：请先打开一个应用，或用“系统”菜单的“数据表”打开一个数据表，新窗体将使用它的数据表！"),
            MessageIcon::Error);
        return false;
    }
    refreshOpenedFieldList();
    WriteLog(QStringLiteral("新建"), title);

    // The folder of the new row: the selected node, or its parent, up to two levels, until a
    // folder is found.
    QTreeWidgetItem* folder = TreeView1->currentItem();
    for (int i = 0; i < 2 && folder && NavigatorTree::nodePicture(folder) != PictureFolder; ++i)
        folder = folder->parent();
    QString parent = QStringLiteral("0");
    if (folder) {
        try {
            const QString code = ChildCodeOfId(NavigatorTree::nodeId(folder)).trimmed();
            if (!code.isEmpty())
                parent = code;
        } catch (const DbError&) {
            // The new row goes to the top level.
        }
    }

    NewFormEntry e;
    e.table = NewFormTableName(app_.appTable, appInLibrary_, ProgramDir);
    e.title = title;
    e.fieldList = app_.fieldList;
    e.owner = session().CurrentUserName;
    e.shareFlag = app_.shareFlag;
    e.pageCount = app_.pageCount;
    e.formStyle = app_.formStyle;
    e.shortCut = app_.shortCut;
    e.extTable = appExtTable_;
    e.pageField = app_.pageField;
    e.pageCaption = app_.pageCaption;
    e.parent = parent;
    const int id = InsertFormEntry(e);
    openRegistryCursor();
    // The new application opens as its own row says.
    const bool inLibrary = !appExtTable_ || appInLibrary_;
    if (Table1->locate(QStringLiteral("ID"), {id})) {
        takeApplicationRow(title);
    } else {
        app_.title = title;
        app_.appId = id;
        app_.appIdText = QString::number(id);
        app_.appTable = e.table;
    }
    appInLibrary_ = inLibrary;

    QTreeWidgetItem* node = NavigatorTree::makeNode(title, id, appExtTable_ ? PictureTool : PictureRecordForm);
    if (folder)
        folder->addChild(node);
    else
        TreeView1->addTopLevelItem(node);
    TreeView1->setCurrentItem(node);
    return true;
}

// ---- The tree opener ----------------------------------------------------------------------------

void TfrmMain::OpenModuleFromTree()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    const int picture = NavigatorTree::nodePicture(item);
    if (!item || picture == PictureFolder || TreeView1->topLevelItemCount() == 0)
        return;
    CurAppTitle = item->text(0);
    if (frmDBGrid)
        frmDBGrid->GridWindowActive = false;

    if (frmDBGrid && frmDBGrid->windowTitle() == CurAppTitle) {
        frmDBGrid->GridWindowActive = true;
        frmDBGrid->raise();
        frmDBGrid->activateWindow();
        return;
    }
    switch (picture) {
    case PictureStatistics:
        ShowStatWizard(CurAppTitle, QString());
        return; // the tree is the administrator's
    case PictureList:
        ShowDropDownListEditor(CurAppTitle);
        return;
    case PictureCodeTable:
        ShowCodeTables(CurAppTitle, QString());
        return;
    case PictureTool:
        return; // a click on the node opened the tool
    default:
        break;
    }
    if (picture > PictureCodeTable) {
        if (locateApp(CurAppTitle, QStringLiteral("2")) && table1Text("Flag").trimmed() == QLatin1String("2"))
            startExternalEntry(table1Text("ExeFileName"));
        return;
    }

    AppEditable = CanEditCurrentApp();
    const int parentPicture = NavigatorTree::nodePicture(item->parent());
    const QString wanted = parentPicture == PictureRecordForm ? QStringLiteral("0")
        : picture == PictureTableWindow                       ? QStringLiteral("1")
                                                              : QStringLiteral("0");
    if (!locateApp(CurAppTitle, wanted)) {
        ShowMessageBox(QStringLiteral("程序不存在，或打开错误！"), MessageIcon::Error);
        return;
    }
    const QString flag = table1Text("Flag").trimmed();
    ApplyGroupFields(CurAppTitle, table1Text("GroupField"));

    const bool grid = flag == QLatin1String("1") || picture == PictureTableWindow;
    const QString caption = grid ? QStringLiteral("正在加入") + CurAppTitle + QStringLiteral("表格信息,请稍等...")
                                 : QStringLiteral("正在装入") + CurAppTitle + QStringLiteral("窗体资源,请稍等...");
    setStatusText(1, caption);
    showWaitPanel(caption);
    struct Hide {
        TfrmMain* w;
        ~Hide() { w->hideWaitPanel(); }
    } hide{this};

    if (!grid) {
        OpenDataWindow(CurAppTitle);
        setStatusText(1, QStringLiteral("就绪"));
        return;
    }

    // The table window: the application is read as the launcher reads it.
    const QString kind = flag == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    if (frmDBGrid && frmDBGrid->isMdiChild()) {
        // External-source mode: the open window shows the other application.
        const std::optional<ApplicationRow> row = ReadApplication(CurAppTitle, kind);
        if (!row || row->firstTable.isEmpty()) {
            ShowMessageBox(QStringLiteral("程序不存在，或打开错误！"), MessageIcon::Error);
            return;
        }
        takeApplication(*row);
        ApplyGroupFields(CurAppTitle, row->groupFields);
        SessionActive = true;
        UpdateGridActions();
        action(QStringLiteral("SetGrid5"))
            ->setChecked(SettingsIni->readBool(CurAppTitle, QString::fromLatin1(settings::GridColorKey), false));
        frmDBGrid->RepointApplication(app_, row->firstTable, app_.appRowFilter);
        action(QStringLiteral("EditMode"))->setChecked(false);
        AppEditable = CanEditCurrentApp();
        UpdateGridActions();
        UpdateEditActions();
    } else {
        action(QStringLiteral("SetGrid5"))
            ->setChecked(SettingsIni->readBool(CurAppTitle, QString::fromLatin1(settings::GridColorKey), false));
        ActionToolBar2->setVisible(true);
        const bool opened = openTableApplication(CurAppTitle, kind);
        if (opened)
            tableWindowOpened();
        ActionToolBar2->setVisible(activeDataWindow() != nullptr);
        if (!opened)
            return;
    }
    setStatusText(1, QString());
    if (frmDBGrid)
        frmDBGrid->LoadMasterDetail(frmDBGrid->PageControl1);
}
