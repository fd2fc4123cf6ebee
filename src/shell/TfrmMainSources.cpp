// The main window's external sources: Access, dBase, Paradox and Excel files, file data sources
// and ODBC connections opened in external-source mode, their table tree and the opening of a
// table in the table window.

#include "shell/ExternalSourceSession.h"
#include "shell/LibraryOpening.h"
#include "shell/TfrmConnectdb.h"
#include "shell/TfrmMain.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Users.h"
#include "library/store/FileUtils.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/sources/OdbcSource.h"
#include "platform/text/IniFile.h"
#include "platform/ui/WorkProgress.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace zel;

bool TfrmMain::OpenExternalFile(int kind, const QString& fileOrConnection)
{
    // A source that does not open leaves nothing open: no library, no source, LibraryReady off.
    std::unique_ptr<zel::sources::ExternalSource> source;
    try {
        source = OpenExternalSource(kind, fileOrConnection);
        ExternalSourceSession::current().close();
        ExternalSourceSession::current().open(std::move(source), *DModule->ADOConnection);
    } catch (const std::exception& e) {
        // Whatever the reader throws, memory that ran out included.
        ExternalSourceSession::current().close();
        session().LibraryReady = false;
        session().ExternalSourceMode = false;
        ShowMessageBox(QStringLiteral("打开数据源失败：") + zel::sources::readErrorText(e, fileOrConnection),
                       MessageIcon::Error);
        return false;
    }
    if (kind == 5) {
        session().TableQuoteOpen = QStringLiteral("[");
        session().TableQuoteClose = QStringLiteral("]");
    }
    ShowExternalSource();
    btnTree->hide();
    btnSize1Click();
    if (kind != 7) {
        LibraryHint = QStringLiteral("数据库文件：") + fileOrConnection;
        setWindowTitle(ToolCaption + QLatin1Char('-') + LibraryHint);
    } else {
        setWindowTitle(ToolCaption);
    }
    return true;
}

void TfrmMain::ShowExternalSource()
{
    session().LibraryReady = true;
    session().ExternalSourceMode = true;
    FillExternalTableTree();
    navigatorStack_->setCurrentWidget(TreeView2);
    CreateLib->setEnabled(false);
    CloseProject->setEnabled(true);
    if (QAction* a = actions_.value(QStringLiteral("StatList")))
        a->setVisible(false);
    if (QAction* a = actions_.value(QStringLiteral("SelectItem")))
        a->setVisible(false);
}

void TfrmMain::FillExternalTableTree()
{
    if (!TreeView2->property("sourceClicks").toBool()) {
        TreeView2->setProperty("sourceClicks", true);
        connect(TreeView2, &QTreeWidget::itemClicked, this,
                Guarded([this](QTreeWidgetItem* item) { TreeView2Click(item); }));
    }
    TreeView2->setUpdatesEnabled(false);
    TreeView2->clear();
    // With a library open ("数据表"), its own tables without the system tables.
    auto* root = new QTreeWidgetItem(TreeView2,
                                     {session().ExternalSourceMode ? QStringLiteral("外部数据表")
                                                                   : QStringLiteral("数据表")});
    try {
        QStringList names;
        if (session().ExternalSourceMode)
            names = ExternalSourceSession::current().tableNames();
        else
            GetUserTableNames(names);
        for (const QString& name : names)
            new QTreeWidgetItem(root, {name.trimmed()});
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
    }
    TreeView2->expandAll();
    TreeView2->setUpdatesEnabled(true);
}

void TfrmMain::TreeView2Click(QTreeWidgetItem* item)
{
    if (!item || !item->parent())
        return;
    const QString table = item->text(0).trimmed();
    if (!session().ExternalSourceMode) {
        openLibraryTable(table);
        return;
    }
    showWaitPanel(QStringLiteral("正在加入表格信息，请稍等..."));
    struct Done {
        TfrmMain* main;
        ~Done() { main->hideWaitPanel(); }
    } done{this};
    try {
        zel::ui::WorkProgress progress(this, QStringLiteral("正在读取数据表“%1”...").arg(table));
        ExternalSourceSession::current().showTable(table, progress.callback());
    } catch (const zel::sources::ReadCancelled&) {
        return;
    } catch (const std::exception& e) {
        ShowMessageBox(zel::sources::readErrorText(e, table), MessageIcon::Error);
        return;
    }
    CurAppTitle = table;
    // The table as it stands is the application: its title and table, nothing else.
    app_ = AppContext();
    app_.title = table;
    app_.appTable = table;
    SessionActive = true;
    UpdateGridActions();
    if (frmDBGrid && frmDBGrid->isMdiChild()) {
        if (frmDBGrid->windowTitle() == table)
            return;
        frmDBGrid->RepointApplication(app_, table, QString(), true);
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        OpenApplication(app_, table, QString());
        QApplication::restoreOverrideCursor();
        if (frmDBGrid) {
            // The window shows the table itself: its columns are made again as such.
            frmDBGrid->context().directSource = true;
            frmDBGrid->PrintHeaderText = frmDBGrid->windowTitle();
            frmDBGrid->BuildGridColumns(frmDBGrid->windowTitle());
            frmDBGrid->InitGroupTree();
        }
    }
    ActionToolBar2->show();
    setStatusText(1, QString());
    if (frmDBGrid) {
        frmDBGrid->ScrollBox1->hide();
        frmDBGrid->PanelFunBar->setToolTip(QStringLiteral("当前打开的数据表：") + frmDBGrid->windowTitle());
    }
}

void TfrmMain::openLibraryTable(const QString& table)
{
    // The table as it stands, for the administrator who makes it an application (新建应用).
    if (session().UserLevel != 0) {
        ShowMessageBox(QStringLiteral("只有系统管理员可以直接打开数据表。"), MessageIcon::Information);
        return;
    }
    CurAppTitle = table;
    app_ = AppContext();
    app_.title = table;
    app_.appTable = table;
    app_.fieldList = QStringLiteral(" * ");
    appExtTable_ = false;
    appInLibrary_ = true;
    const QString caption = QStringLiteral("正在加入表格信息，请稍等...");
    showWaitPanel(caption);
    struct Hide {
        TfrmMain* w;
        ~Hide() { w->hideWaitPanel(); }
    } hide{this};
    ActionToolBar2->setVisible(true);
    if (OpenApplication(app_, table, QString()) && frmDBGrid) {
        // The window shows the table itself: its columns are made again as such.
        frmDBGrid->context().directSource = true;
        frmDBGrid->PrintHeaderText = table;
        frmDBGrid->BuildGridColumns(table);
        frmDBGrid->InitGroupTree();
        tableWindowOpened();
    }
    ActionToolBar2->setVisible(activeDataWindow() != nullptr);
}

void TfrmMain::ODBCClick()
{
    if (CloseProject->isEnabled() && !ConfirmCloseProject())
        return;
    const bool external = session().ExternalSourceMode;
    session().ExternalSourceMode = true; // the driver can be chosen
    int kind = 0;
    const bool connected = ShowConnectDialog(SettingsIni, this, [this, &kind](const ConnectChoice& c) {
        kind = c.kind;
        return connectChoice(c);
    });
    if (!connected)
        session().ExternalSourceMode = external && session().LibraryReady;
    else if (kind != ServerLibraryKind)
        FillExternalTableTree(); // with the system tables the dialog may have created
}

void TfrmMain::ADOConnectDBExecute()
{
    ODBCClick();
}

void TfrmMain::OpenADOConnectDBExecute()
{
    // A library on the PostgreSQL server; other server databases are shown as external sources
    // through "连接数据库...".
    if (CloseProject->isEnabled() && !ConfirmCloseProject())
        return;
    session().ExternalSourceMode = false;
    btnTree->show();
    ShowConnectDialog(SettingsIni, this, [this](const ConnectChoice& c) { return connectChoice(c); });
}

bool TfrmMain::connectChoice(const ConnectChoice& c)
{
    if (c.kind == ServerLibraryKind)
        return OpenServerLibrary(c.target, c.createSystemTables);
    DModule->ADOConnection->close();
    return OpenExternalFile(c.kind, c.target);
}

bool TfrmMain::ConnectSqlServer()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showWaitPanel(QStringLiteral("正在连接Server数据库，请稍等..."));
    setStatusText(1, QStringLiteral("正在连接Server数据库，请稍等..."));
    QCoreApplication::processEvents();
    const ServerConnection server = ReadServerSettings(*SettingsIni);
    if (!SettingsIni->readBytes(QStringLiteral("DATABASE"), QStringLiteral("password")).isEmpty())
        RestrictSettingsFile(*SettingsIni); // a file written before it was kept owner-only
    const bool ok = OpenServerLibrary(BuildServerConnectionString(server));
    hideWaitPanel();
    QApplication::restoreOverrideCursor();
    return ok;
}
