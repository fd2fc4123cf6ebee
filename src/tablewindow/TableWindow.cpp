/*
 * Opens the table window and decides whether it may open at all. OpenTableApplication checks the
 * permission and the table, then hands over to OpenApplication, which either brings the window
 * that is already open forward or works out the department condition, composes the row filter and
 * creates a TfrmDBGrid. One table window exists at a time, and the global frmDBGrid stands for it.
 * The session and the CurApp globals are shared with the rest of the program, so the order in
 * which they are read and changed here matters.
 */
#include "tablewindow/TableWindow.h"
#include "tablewindow/TableWindowParts.h"
#include "tablewindow/TableWindowSeams.h"

#include "dataview/Pickers.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/directory/AppContext.h"
#include "library/directory/OrgTree.h"
#include "platform/db/DbTypes.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "tablewindow/RowFilter.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QScreen>

using namespace zel;

// The host is created on the first call and is the same object for every caller. Its callbacks may
// be empty, and calling an empty std::function throws, so test each one before use.
TableWindowHost& GridHost()
{
    static TableWindowHost host;
    return host;
}

namespace {

void maximise(TfrmDBGrid* w)
{
    // A window that is no MDI child fills the main window's client area, where the main window
    // places it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        sub->showMaximized();
    } else if (GridHost().placeWindow && w->isWindow() && w->parentWidget()) {
        GridHost().placeWindow(w);
        w->show();
    } else {
        w->showMaximized();
    }
    w->raise();
    w->activateWindow();
}

} // namespace

bool OpenApplication(const AppContext& app, const QString& table, const QString& extraFilter)
{
    // This has to come before the window is constructed, because the constructor runs the
    // gridAttached entries that the parts register.
    InstallTableWindowParts();
    // The window's constructor sets frmDBGrid and its destructor clears it, so a non-null pointer
    // means a window still exists.
    if (frmDBGrid) {
        const QString openTitle = frmDBGrid->context().title;
        if (openTitle == app.title) {
            maximise(frmDBGrid);
            QApplication::restoreOverrideCursor();
        } else {
            ShowMessageBox(QStringLiteral("请先关闭当前已经打开的应用【") + openTitle
                               + QStringLiteral("】，再进入新的应用!"),
                           MessageIcon::Information);
            maximise(frmDBGrid);
        }
        if (GridHost().hideWaitPanel)
            GridHost().hideWaitPanel();
        // The flag makes FormActivate stop after its title-keyed items, so the window's records
        // are not read again.
        frmDBGrid->GridAlreadyOpen = true;
        return false;
    }

    const QString& title = app.title;
    AppContext ctx = app;
    ctx.openedTable = table;
    ctx.openedTitle = title;
    const bool administrator = session().UserLevel == 0;
    DetectDeptLevels(table);
    // With three organisation levels the condition works on 三级部门, with two on 二级部门; another count
    // leaves the application's own field. DeptFilterActive is cleared further down for such a
    // user, so this choice serves one opening.
    if (!administrator && session().DeptFilterActive) {
        if (session().OrgLevelCount == 3)
            ctx.deptField = QStringLiteral("三级部门");
        else if (session().OrgLevelCount == 2)
            ctx.deptField = QStringLiteral("二级部门");
    }
    CurAppDeptField = ctx.deptField;

    QString deptCondition;
    if (!ctx.deptField.isEmpty()) {
        // The department condition restricts what a user sees: when it cannot be built, the
        // window does not open rather than show every row.
        try {
            BuildDeptFilter(ctx.title, table, deptCondition);
        } catch (const zel::db::DbError& e) {
            // A failed condition stops users other than an administrator; for an administrator the
            // opening goes on.
            if (!administrator) {
                ShowMessageBox(QStringLiteral("部门条件无法生成，不能打开应用【") + title + QStringLiteral("】：\n")
                                   + e.message(),
                               MessageIcon::Error);
                if (GridHost().hideWaitPanel)
                    GridHost().hideWaitPanel();
                return false;
            }
        }
        ctx.deptRowFilter = deptCondition;
    }
    const QString filter = ComposeRowFilter(administrator, deptCondition, extraFilter);
    if (!administrator)
        session().DeptFilterActive = false;
    // The same filter is kept three times: as the application's filter, as the grid's filter,
    // which the set-up rewrites, and in the global.
    ctx.appRowFilter = filter;
    ctx.gridRowFilter = filter;
    CurAppRowFilter = filter;

    // The window gets no parent here and deletes itself on close. Its constructor may already have
    // put it into the MDI area, which is why the parent is tested next.
    auto* w = new TfrmDBGrid(ctx);
    w->ADOQuery->setFiltered(true);
    w->ADOQuery->setFilter(filter);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        sub->showMaximized();
    } else {
        if (GridHost().placeWindow) {
            GridHost().placeWindow(w);
        } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // An available area of 1920 by 1040 gives a window of 1536 by 832.
            w->resize(area.width() * 4 / 5, area.height() * 4 / 5);
        }
        w->show();
    }
    w->raise();
    w->activateWindow();
    // The first activation sets the window up as it is shown.
    if (frmDBGrid == w && !w->activatedOnce())
        RunGuarded([w] { w->FormActivate(); });
    return true;
}

bool OpenTableApplication(const AppContext& app, const QString& table)
{
    // This turns true as the last step, so each early return below reports that no new window
    // opened.
    bool opened = false;
    RunGuarded([&] {
        const QString& title = app.title;
        if (!session().PermittedModules.contains(title)) {
            if (session().LibraryReady)
                ShowMessageBox(QStringLiteral("当前用户无权限操作【%1】,请与管理员联系！").arg(title),
                               MessageIcon::Error);
            else
                ShowMessageBox(QStringLiteral("您无权访问该模块，请登录以后再使用本功能模块！"), MessageIcon::Error);
            return;
        }
        if (table.isEmpty()) {
            ShowMessageBox(QStringLiteral("程序不存在，或打开错误！"), MessageIcon::Error);
            return;
        }
        const QString opening = table == QStringLiteral("求职信息查询") ? QStringLiteral("求职信息") : table;
        if (!OpenApplication(app, opening, session().LibraryReady ? app.appRowFilter : QString()) || !frmDBGrid)
            return;
        frmDBGrid->ApplyGridFonts(frmDBGrid->DBGrid1);
        // Without the library, the window's own set-up has already built the columns and the tree,
        // so they are built here for the other case.
        if (session().LibraryReady) {
            frmDBGrid->BuildGridColumns(frmDBGrid->windowTitle());
            frmDBGrid->InitGroupTree();
        }
        opened = true;
    });
    return opened;
}

int ShowCodeTables(const QString& title, const QString& second)
{
    // A registered handler takes precedence and gets the title alone; the second argument reaches
    // the fallback.
    if (GridSeams().showCodeTables)
        return GridSeams().showCodeTables(title);
    return ShowCodeTableWindow(title, second);
}
