// The main window's commands: the command menus and the table tool bar, the table commands that
// act on the open table window, the insert commands, the desktop tools, the tool-bar and
// status-bar switches, help, closing, the administration openers, the message commands and the
// message poll.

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
#include "library/maintenance/LibraryFiles.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "platform/db/Table.h"
#include "platform/sys/Paths.h"
#include "platform/text/IniFile.h"
#include "platform/ui/OutlookBar.h"
#include "shell/DesktopLaunch.h"
#include "shell/Login.h"
#include "shell/MessagePoll.h"
#include "shell/PortalView.h"
#include "shell/ShellWindows.h"
#include "shell/SoundPlayer.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace zel;

namespace {

// Each command is made once as a named action, and that same action object then serves the menus,
// the pop-ups and the tool bars, so its check state and visibility agree everywhere. Handlers look
// up the active window only when they run, and most do nothing without one, so a single action
// serves whichever table window is in front. Choices are kept in the checked state or tool tip of
// an action, in the settings file and in the session. The action-building step has to run first,
// because the later methods fetch actions by name and use them without a null check.
void btnStatClick(zel::DataWindow& window);

// Clicks a menu item of a data window; nothing without one.
void clickItem(zel::DataWindow* window, const char* name)
{
    if (!window)
        return;
    // An item the window does not have is skipped silently, so a main-window command may name an
    // item that only some windows offer.
    if (QAction* a = window->item(QString::fromLatin1(name)))
        a->trigger();
}

// Anything but an explicit Yes counts as a refusal; closing the box with Escape gives No.
bool askYesNo(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, QStringLiteral("系统提示"), text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

// A desktop tool: (object name, caption, ToolPrograms tag).
struct ProgramCommand {
    // The name is both the action's object name and the key under which the Tools menu finds it
    // again.
    const char* name;
    const char* caption;
    // Passed unchanged to DesktopToolProgram, which picks the program to start; it is not an index
    // into the table.
    int tag;
};

// The order of the rows is the order in the Tools menu. Names are read as Latin-1 and captions as
// UTF-8, so a name has to stay plain ASCII.
const ProgramCommand programCommands[] = {
    {"Computer", "我的电脑", 1},    {"Action98", "资源管理器", 0}, {"Action99", "打印机", 2},
    {"ExtProgram", "控制面板", 16}, {"Action100", "记事本", 4},    {"Action101", "写字板", 5},
    {"Action102", "计算器", 6},     {"Action106", "日期/时间", 3}, {"Action103", "CD播放器", 8},
    {"Action104", "命令行", 9},
};

} // namespace

// Makes an action owned by the window and files it in actions_ under its name, which is how the
// menus and the Execute methods reach it later. The name has to be unique, since it is the key.
QAction* TfrmMain::addCommand(const char* name, const QString& caption, std::function<void()> handler)
{
    auto* a = new QAction(caption, this);
    const QString n = QString::fromLatin1(name);
    a->setObjectName(n);
    actions_.insert(n, a);
    // A command may come without a handler. CarryOn has only its check mark, while Status, mnuSys
    // and mnuTool are connected to toggled further down.
    if (handler)
        connect(a, &QAction::triggered, this, Guarded(std::move(handler)));
    return a;
}

// Builds in a fixed order: the actions first, then the menus that pick them up by name, then the
// tool bars. CoolBar2, MainMenu1, MainMenu2, ResourceList, ReLogin and usys_DataTable must already
// exist, because they are used here without being created.
void TfrmMain::createCommandActions()
{
    QStyle* s = style();
    auto cmd = [this](const char* name, const QString& caption, std::function<void()> handler = {}) {
        return addCommand(name, caption, std::move(handler));
    };

    // ---- Table commands: on the active data window ----
    // Runs a command on the active data window; nothing without one.
    auto onWindow = [this](void (DataWindow::*command)()) {
        // Only the member pointer is captured. The window is looked up at each trigger, so the
        // action never holds on to a window that has since been closed.
        return [this, command] {
            if (zel::DataWindow* w = activeDataWindow())
                (w->*command)();
        };
    };
    // The name is captured as a bare pointer, so it has to be a string literal or something else
    // that outlives the action.
    auto clickWindowItem = [this](const char* name) { return [this, name] { clickItem(activeDataWindow(), name); }; };
    QAction* first = cmd("DataSetFirst1", QStringLiteral("第一条记录"), onWindow(&DataWindow::firstRecord));
    first->setIcon(s->standardIcon(QStyle::SP_MediaSkipBackward));
    QAction* prior = cmd("DataSetPrior1", QStringLiteral("上一条记录"), onWindow(&DataWindow::priorRecord));
    prior->setIcon(s->standardIcon(QStyle::SP_MediaSeekBackward));
    QAction* next = cmd("DataSetNext1", QStringLiteral("下一条记录"), onWindow(&DataWindow::nextRecord));
    next->setIcon(s->standardIcon(QStyle::SP_MediaSeekForward));
    QAction* last = cmd("DataSetLast1", QStringLiteral("最后一条记录"), onWindow(&DataWindow::lastRecord));
    last->setIcon(s->standardIcon(QStyle::SP_MediaSkipForward));
    QAction* add = cmd("AddRecord", QStringLiteral("增加记录(&A)"), onWindow(&DataWindow::addRecord));
    add->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    // The icon text is the short form the tool bar prints under the icon; the menus go on showing
    // the full caption with its access key.
    add->setIconText(QStringLiteral("增加"));
    QAction* insert = cmd("InsertRecord", QStringLiteral("插入记录(&I)"), onWindow(&DataWindow::insertRecord));
    insert->setIcon(s->standardIcon(QStyle::SP_FileLinkIcon));
    insert->setIconText(QStringLiteral("插入"));
    QAction* del = cmd("DelRecord", QStringLiteral("删除记录(&V)..."), onWindow(&DataWindow::deleteRecord));
    del->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    del->setIconText(QStringLiteral("删除"));
    QAction* cancel = cmd("Cancel", QStringLiteral("取消"), onWindow(&DataWindow::cancelRecord));
    cancel->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    QAction* refresh = cmd("DatasetRefresh", QStringLiteral("刷新(&R)"), onWindow(&DataWindow::refreshRecords));
    refresh->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    refresh->setIconText(QStringLiteral("刷新"));
    // Only a DbError is swallowed here. Any other exception leaves the handler and reaches the
    // Guarded wrapper that addCommand put around it.
    cmd("DataSetRefresh1", QStringLiteral("刷新(&R)"), [this] {
        try {
            if (zel::DataWindow* w = activeDataWindow())
                w->refreshRecords();
        } catch (const zel::db::DbError&) {
            // This refresh is the quiet one: a failure leaves the rows as they were.
        }
    });
    cmd("EmptyRecord", QStringLiteral("清空记录(&Z)"), [this] {
        try {
            clickItem(activeDataWindow(), "DeleteAll");
        } catch (const std::exception&) {
            // Emptying reports nothing of its own failure.
        }
    });
    // These four commands have no logic of their own: they trigger the item of that name in the
    // active window, so the behaviour is changed there and not here.
    cmd("AppendCopy", QStringLiteral("添加复制(&O)"), clickWindowItem("mnuAddCopy"));
    cmd("mnuMutlRecordAppend", QStringLiteral("多行复制添加(&T)"), clickWindowItem("mnuMultAddCopy"));
    cmd("DeleteLine", QStringLiteral("删除选择行(&M)"), clickWindowItem("mnuMutlDelete"));
    cmd("InsertCopy", QStringLiteral("插入复制(&D)"), clickWindowItem("mnuInsertCopy"));
    QAction* print = cmd("Print", QStringLiteral("打印(&P)..."), [this] {
        if (zel::DataWindow* w = activeDataWindow())
            w->printRecords(false);
    });
    print->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    print->setIconText(QStringLiteral("打印"));
    // Print and preview share printRecords; true asks for the preview, false for the printing
    // itself.
    QAction* preview = cmd("preview", QStringLiteral("打印预览(&V)..."), [this] {
        if (zel::DataWindow* w = activeDataWindow())
            w->printRecords(true);
    });
    preview->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    preview->setIconText(QStringLiteral("预览"));
    cmd("printset", QStringLiteral("打印设置(&S)..."), [this] { printsetExecute(); });
    QAction* find = cmd("Find", QStringLiteral("查找"), onWindow(&DataWindow::findRecord));
    find->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    cmd("replace", QStringLiteral("替换"), onWindow(&DataWindow::replaceValues));
    cmd("Query", QStringLiteral("查询"), [this] {
        QueryExecute();
    })->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
    // The grouping panel, the grid's view and lines are the table window's own.
    QAction* group = cmd("Group", QStringLiteral("分组显示"), [this] {
        if (TfrmDBGrid* grid = activeTableWindow())
            grid->ShowGroupPanel(grid->windowTitle());
    });
    // The columns are rebuilt only when ShowGridFieldView returns 1; with any other result the
    // grid stays as it is.
    cmd("Action19", QStringLiteral("表格视图"), [this] {
        if (TfrmDBGrid* grid = activeTableWindow(); grid && grid->ShowGridFieldView() == 1)
            grid->BuildGridColumns(grid->windowTitle());
    });
    group->setIcon(s->standardIcon(QStyle::SP_DirIcon));
    cmd("TJ", QStringLiteral("统计"), [this] { TJExecute(); })->setIcon(s->standardIcon(QStyle::SP_FileDialogInfoView));
    // The table window's own "图表统计" and "  统计  ".
    for (const char* name : {"btnStat", "btnStat1"})
        GridCommands().insert(QString::fromLatin1(name), [](TfrmDBGrid& grid) { btnStatClick(grid); });
    cmd("StatList", QStringLiteral("统计列表"), [this] { StatListExecute(); });
    cmd("Check", QStringLiteral("数据查重"), [this] { CheckExecute(); });
    cmd("Relation", QStringLiteral("主子表"), [this] { RelationExecute(); });
    // The menu is filled by the lines helper and by SetGrid5 below, and its actions are later
    // shared with the table menu, so it must be complete before that menu is built.
    PopupMenuGrid = new QMenu(this);
    PopupMenuGrid->setObjectName(QStringLiteral("PopupMenuGrid"));
    QAction* setGrid = cmd("SetGrid", QStringLiteral("表格设置"), [this] { PopupMenuGrid->popup(QCursor::pos()); });
    setGrid->setToolTip(QStringLiteral("表格设置"));
    setGrid->setIcon(s->standardIcon(QStyle::SP_TitleBarNormalButton));
    // Makes one grid-line command and puts it into the pop-up in the same step. For example,
    // SetGrid2 passes rows true and columns false, which leaves horizontal lines only.
    auto lines = [&](const char* name, const QString& caption, bool rows, bool columns) {
        PopupMenuGrid->addAction(cmd(name, caption, [this, rows, columns] {
            if (TfrmDBGrid* grid = activeTableWindow())
                grid->SetGridLines(rows, columns);
        }));
    };
    lines("SetGrid1", QStringLiteral("水平/垂直网格线"), true, true);
    lines("SetGrid2", QStringLiteral("水平网格线"), true, false);
    lines("SetGrid3", QStringLiteral("垂直网格线"), false, true);
    lines("SetGrid4", QStringLiteral("空网格线"), false, false);
    // Qt flips the check mark of a checkable action before it emits triggered, so SetGrid5Execute
    // already reads the new state. The same holds for EditMode.
    QAction* setGrid5 = cmd("SetGrid5", QStringLiteral("间隔行背景颜色"), [this] { SetGrid5Execute(); });
    setGrid5->setCheckable(true);
    PopupMenuGrid->addSeparator();
    PopupMenuGrid->addAction(setGrid5);
    // It has no handler: the choice is nothing more than the action's checked state.
    QAction* carry = cmd("CarryOn", QStringLiteral("携带"));
    carry->setIcon(s->standardIcon(QStyle::SP_DialogApplyButton));
    carry->setCheckable(true);
    QAction* editMode = cmd("EditMode", QStringLiteral("编辑"), [this] { EditModeExecute(); });
    editMode->setCheckable(true);
    editMode->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    // Owned by the window, so the pointer captured in the SelectItem handler stays valid as long
    // as the action does.
    auto* popupCode = new QMenu(this);
    popupCode->setObjectName(QStringLiteral("PopupMenuCode"));
    popupCode->addAction(cmd("N37", QStringLiteral("列表维护"), [this] { N37Click(); }));
    QAction* selectItem = cmd("SelectItem", QStringLiteral("可选值"),
                              [popupCode] { popupCode->popup(QCursor::pos()); });
    selectItem->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
    selectItem->setMenu(popupCode); // a submenu in the menus, a drop-down on the tool bar
    QAction* closeForm = cmd("CloseForm", QStringLiteral("关闭"), [this] { CloseFormExecute(); });
    closeForm->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    cmd("AppendData", QStringLiteral("追加导入"), [this] { AppendDataExecute(); });
    cmd("InsertData", QStringLiteral("插入导入"), [this] { InsertDataExecute(); });
    cmd("FilterandFind", QStringLiteral("筛选定位"), [this] { FilterandFindExecute(); });

    // ---- Editing ----
    cmd("InsertDate", QStringLiteral("插入日期(&E)"),
        [this] { InsertIntoFocus(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))); });
    // Hours run from 00 to 23 with leading zeros: five past nine in the evening is inserted as
    // 21:05.
    cmd("InsertTime", QStringLiteral("插入时间(&T)"),
        [this] { InsertIntoFocus(QTime::currentTime().toString(QStringLiteral("hh:mm"))); });
    cmd("InsertFile", QStringLiteral("插入文件(&U)..."), [this] {
        // It gives up only when there is neither a data window nor any other child window.
        // InsertIntoFocus can also write into an editor that belongs to no table window.
        if (!activeDataWindow() && mdiArea()->subWindowList().isEmpty())
            return;
        FileDialogRequest request;
        request.title = QStringLiteral("打开");
        // The filter is a caption and its pattern, separated by a bar.
        request.filter = QStringLiteral("所有文件 (*.*)|*");
        request.folder = ProgramDir;
        const QString file = FileDialogHook(request);
        // An empty name means that no file was chosen, so nothing is inserted. Otherwise the path
        // goes in with the separators of the platform.
        if (!file.isEmpty())
            InsertIntoFocus(QDir::toNativeSeparators(file));
    });
    QAction* symbol = cmd("InsertSymbol", QStringLiteral("插入符号..."), [this] {
        if (!activeDataWindow())
            return;
        if (const auto program = CharacterMapProgram(FindProgramOnPath))
            StartDesktopProgram(*program);
    });
    // Visibility is settled once, while the actions are built; a program installed later does not
    // make the command appear during this run. The handler searches again, so a program that has
    // gone since then is simply not started.
    symbol->setVisible(CharacterMapProgram(FindProgramOnPath).has_value());
    cmd("OpenLnk", QStringLiteral("打开链接"), [this] {
        // The focused grid's double click: it opens the document of a file field.
        zel::DataWindow* window = activeDataWindow();
        // Without a window the focus is null, and qobject_cast turns null into null, so the test
        // below needs no separate check.
        QWidget* focus = window ? window->widget()->focusWidget() : nullptr;
        // The view's own signal is emitted, so whatever is connected to a real double click runs
        // here too. A current cell is required, since the signal carries its index.
        if (auto* view = qobject_cast<QAbstractItemView*>(focus); view && view->currentIndex().isValid())
            emit view->doubleClicked(view->currentIndex());
    });
    QAction* match = cmd("Action96", QStringLiteral("匹配输入"), [this] { Action96Execute(); });
    match->setToolTip(QStringLiteral("匹配输入"));
    // The tool tip set here is the starting state that Action97Execute switches; it differs from
    // the caption on purpose of carrying that state.
    QAction* enter = cmd("Action97", QStringLiteral("回车方式"), [this] { Action97Execute(); });
    enter->setToolTip(QStringLiteral("回车向右"));

    // ---- Desktop tools ----
    for (const ProgramCommand& p : programCommands) {
        // Copied out of the table row so that the handler captures a plain number by value.
        const int tag = p.tag;
        QAction* a = cmd(p.name, QString::fromUtf8(p.caption), [tag] {
            if (const auto program = DesktopToolProgram(tag, FindProgramOnPath))
                StartDesktopProgram(*program);
        });
        // A Windows tool without a desktop equivalent is not offered.
        a->setVisible(DesktopToolProgram(tag, FindProgramOnPath).has_value());
    }
    // There are two ways to fail: with a program found, the failure text is handed to
    // StartDesktopProgram; with none found, the box is shown here and adds which programs were
    // looked for. OpenExcel works the same way.
    cmd("OpenWord", QStringLiteral("Word"), [] {
        const QString failure = QStringLiteral("启动Microsoft Word失败!");
        if (const auto program = WordProcessorProgram(FindProgramOnPath))
            StartDesktopProgram(*program, failure);
        else
            ShowMessageBox(failure + QStringLiteral("\n已试过：在本机查找 LibreOffice 和 AbiWord，都没有安装。"),
                           MessageIcon::Error);
    });
    cmd("OpenExcel", QStringLiteral("Excel"), [] {
        const QString failure = QStringLiteral("启动Microsoft Excel失败！");
        if (const auto program = SpreadsheetProgram(FindProgramOnPath))
            StartDesktopProgram(*program, failure);
        else
            ShowMessageBox(failure + QStringLiteral("\n已试过：在本机查找 LibreOffice 和 Gnumeric，都没有安装。"),
                           MessageIcon::Error);
    });
    cmd("Mobile", QStringLiteral("手机归属地"), [this] { MobileExecute(); });
    cmd("weekplan", QStringLiteral("一周工作安排"), [this] { weekplanExecute(); });

    // ---- Tool bars, status bar, menus ----
    QAction* showTools = cmd("Toolbar", QStringLiteral("显示工具栏"), [this] {
        if (activeDataWindow())
            ActionToolBar2->show();
        action(QStringLiteral("Toolbar"))->setVisible(false);
    });
    showTools->setVisible(false);
    cmd("HideTools", QStringLiteral("隐藏工具栏"), [this] {
        ActionToolBar2->hide();
        action(QStringLiteral("Toolbar"))->setVisible(true);
    });
    // Returns a handler that moves the table tool bar to one side. The bar itself is created
    // further down, which is fine because the handler reads the member only when it runs.
    auto align = [this](Qt::ToolBarArea area) {
        return [this, area] {
            // At the top the table commands take a row of their own below the address line.
            if (area == Qt::TopToolBarArea)
                addToolBarBreak(area);
            // For a bar the main window already manages, addToolBar moves it and does not add it a
            // second time.
            addToolBar(area, ActionToolBar2);
            // Moving the bar must not bring it up on its own, so its visibility is set again from
            // whether a data window is open.
            ActionToolBar2->setVisible(activeDataWindow() != nullptr);
        };
    };
    cmd("ToolbarLeft", QStringLiteral("左边"), align(Qt::LeftToolBarArea));
    cmd("ToolbarRight", QStringLiteral("右边"), align(Qt::RightToolBarArea));
    cmd("ToolbarUP", QStringLiteral("上边"), align(Qt::TopToolBarArea));
    cmd("ToolbarDown", QStringLiteral("下边"), align(Qt::BottomToolBarArea));
    QAction* status = cmd("Status", QStringLiteral("状态栏"));
    status->setCheckable(true);
    // Checked before the connection below is made, so this starting value does not run the toggled
    // handler. mnuSys and mnuTool do the same, which keeps their handlers from writing settings
    // while the window is built.
    status->setChecked(true);
    connect(status, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    PopupMenuSys = new QMenu(this);
    PopupMenuSys->setObjectName(QStringLiteral("PopupMenuSys"));
    QAction* sysMenu = cmd("mnuSys", QStringLiteral("系统菜单"));
    sysMenu->setCheckable(true);
    sysMenu->setChecked(true);
    QAction* toolMenu = cmd("mnuTool", QStringLiteral("工具栏"));
    toolMenu->setCheckable(true);
    toolMenu->setChecked(true);
    PopupMenuSys->addAction(sysMenu);
    PopupMenuSys->addAction(toolMenu);
    cmd("UserMenu", QStringLiteral("菜单管理"), [this] { UserMenuExecute(); });
    cmd("N52", QStringLiteral("树型窗口"), [this] { btnTreeClick(); });

    // ---- Help, administration, messages ----
    cmd("HelpDoc", QStringLiteral("帮助(&H)"), [this] { HelpDocExecute(); });
    cmd("AboutUs", QStringLiteral("关于(&A)"), [] { ShowAbout(); });
    cmd("Dictonary", QStringLiteral("数据字典(&D)..."), [this] { DictonaryExecute(); });
    cmd("Templet", QStringLiteral("模板定义(&M)..."), [] { ShowTemplateDefinition(); });
    cmd("SystemSet", QStringLiteral("系统设置(&S)..."), [this] { SystemSetExecute(); });
    cmd("spalsh", QStringLiteral("启动界面"), [] { ShowSystemSettings(3); });
    cmd("UpdateSystem", QStringLiteral("手动升级"), [] { ShowSystemFileUpdate(); });
    cmd("InfoView", QStringLiteral("新消息"), [this] { InfoViewExecute(); });

    // ---- The command menus ----
    auto* host = new QToolBar(QStringLiteral("系统菜单"), this);
    host->setObjectName(QStringLiteral("ActionMainMenuBar1Host"));
    host->setMovable(false);
    host->setFloatable(false);
    ActionMainMenuBar1 = new QMenuBar(host);
    ActionMainMenuBar1->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    // On a platform with a global menu bar the menus would otherwise be taken out of the window,
    // and the host row would be left empty.
    ActionMainMenuBar1->setNativeMenuBar(false);
    host->addWidget(ActionMainMenuBar1);
    // The host goes in front of CoolBar2, and the break then pushes CoolBar2 onto the next row.
    insertToolBar(CoolBar2, host);
    insertToolBarBreak(CoolBar2);
    connect(sysMenu, &QAction::toggled, this, [this](bool on) {
        // isHidden reports what was asked of the menu bar itself, whereas isVisible would also be
        // false while the main window is not yet on screen. If this call would leave both rows
        // hidden, ShowMenuRows brings back the window menu.
        ShowMenuRows(!MainMenu1->isHidden(), on);
        // Written only here, on the user's own toggle. ShowMenuRows changes the check mark with
        // signals blocked, so switching rows by other ways does not alter the setting.
        settings::ControlMenu.write(*SettingsIni, on);
    });
    connect(toolMenu, &QAction::toggled, this, [this](bool on) {
        CoolBar2->setVisible(on);
        settings::ControlTools.write(*SettingsIni, on);
    });

    // Builds one menu from action names. A zero-length name gives a separator; other names are
    // looked up among the registered commands first and then among the window's child actions. A
    // name found in neither place is left out without a message, so check the spelling when an
    // entry does not appear.
    auto menu = [this](const QString& caption, std::initializer_list<const char*> names) {
        QMenu* m = ActionMainMenuBar1->addMenu(caption);
        for (const char* n : names) {
            if (!*n)
                m->addSeparator();
            else if (QAction* a = action(QString::fromLatin1(n)))
                m->addAction(a);
            else if (QAction* b = findChild<QAction*>(QString::fromLatin1(n)))
                m->addAction(b);
        }
        return m;
    };
    menu(QStringLiteral("编辑(&E)"),
         {"InsertDate", "InsertTime", "InsertFile", "InsertSymbol", "OpenLnk", "", "Action96", "Action97"});
    menu(QStringLiteral("记录(&R)"),
         {"DataSetFirst1",
          "DataSetPrior1",
          "DataSetNext1",
          "DataSetLast1",
          "",
          "AddRecord",
          "InsertRecord",
          "DelRecord",
          "Cancel",
          "DatasetRefresh",
          "",
          "EmptyRecord",
          "AppendCopy",
          "mnuMutlRecordAppend",
          "DeleteLine",
          "InsertCopy",
          "",
          "EditMode",
          "CarryOn",
          "",
          "AppendData",
          "InsertData"});
    QMenu* table = menu(QStringLiteral("表格(&G)"),
                        {"Find", "replace", "Query", "FilterandFind", "", "Group", "Action19", "TJ", "StatList",
                         "Check", "Relation", ""});
    QMenu* gridLines = table->addMenu(QStringLiteral("表格设置"));
    // The submenu shows the same action objects as the pop-up, so the check mark of SetGrid5 is
    // the same in both. The list is copied at this moment; actions added to the pop-up later would
    // not appear here.
    gridLines->addActions(PopupMenuGrid->actions());
    table->addAction(selectItem);
    table->addSeparator();
    table->addActions({print, preview, action(QStringLiteral("printset"))});
    table->addSeparator();
    table->addAction(closeForm);
    QMenu* view = menu(QStringLiteral("视图(&V)"), {"Toolbar", "HideTools"});
    QMenu* place = view->addMenu(QStringLiteral("工具栏位置"));
    for (const char* n : {"ToolbarLeft", "ToolbarRight", "ToolbarUP", "ToolbarDown"})
        place->addAction(action(QString::fromLatin1(n)));
    view->addActions({status, sysMenu, toolMenu});
    view->addSeparator();
    view->addActions({ResourceList, action(QStringLiteral("N52")), action(QStringLiteral("UserMenu"))});
    QStringList tools;
    for (const ProgramCommand& p : programCommands)
        tools << QString::fromLatin1(p.name);
    QMenu* toolsMenu = ActionMainMenuBar1->addMenu(QStringLiteral("工具(&T)"));
    // The menu shares each action's visibility, so tools without a program on this machine are
    // missing here as well.
    for (const QString& n : tools)
        toolsMenu->addAction(action(n));
    toolsMenu->addSeparator();
    toolsMenu->addActions({action(QStringLiteral("OpenWord")), action(QStringLiteral("OpenExcel"))});
    toolsMenu->addSeparator();
    toolsMenu->addActions({action(QStringLiteral("Mobile")), action(QStringLiteral("weekplan"))});
    menu(QStringLiteral("系统(&S)"),
         {"SystemSet", "spalsh", "UpdateSystem", "", "Dictonary", "usys_DataTable", "Templet", "", "UserManage",
          "Online", "log", "", "Publish", "History", "InfoView"});
    menu(QStringLiteral("帮助(&H)"), {"HelpDoc", "AboutUs"});

    // Each menu row carries the other row's file or view menu while that row is hidden, so that
    // 退出 and 菜单管理 are always in reach (ShowMenuRows). The copies show the menus' actions.
    auto mirror = [this](QMenu* source) {
        auto* copy = new QMenu(source->title(), this);
        // The copy is refilled each time it opens, so entries added to the source later are
        // included. Clearing it does not delete the entries, because they belong to other objects.
        connect(copy, &QMenu::aboutToShow, copy, [copy, source] {
            copy->clear();
            copy->addActions(source->actions());
        });
        return copy;
    };
    fileMenuCopy_ = mirror(MainMenu2);
    fileMenuCopy_->setObjectName(QStringLiteral("FileMenuInCommandMenus"));
    // Placed before the first command menu. With an empty bar value(0) would be null, and Qt would
    // then append the menu.
    ActionMainMenuBar1->insertMenu(ActionMainMenuBar1->actions().value(0), fileMenuCopy_);
    viewMenuCopy_ = mirror(view);
    viewMenuCopy_->setObjectName(QStringLiteral("ViewMenuInWindowMenu"));
    // This copy adds one entry to the window menu, which is why WindowMenuHoldsNavigator takes it
    // out before counting.
    MainMenu1->addMenu(viewMenuCopy_);
    // Has to come after both copies are made, since ShowMenuRows uses them without a check. It
    // keeps the present state of the two rows and only brings the copies and the check mark into
    // line.
    ShowMenuRows(!MainMenu1->isHidden(), !host->isHidden());

    // ---- The table tool bar ----
    ActionToolBar2 = new QToolBar(QStringLiteral("表格操作工具栏"), this);
    ActionToolBar2->setObjectName(QStringLiteral("ActionToolBar2"));
    ActionToolBar2->setIconSize(QSize(20, 20));
    ActionToolBar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ActionToolBar2->addActions({first, prior, next, last});
    ActionToolBar2->addSeparator();
    ActionToolBar2->addActions({add, insert, del, cancel, refresh});
    ActionToolBar2->addSeparator();
    ActionToolBar2->addActions({editMode, carry});
    ActionToolBar2->addSeparator();
    ActionToolBar2->addActions(
        {find, action(QStringLiteral("Query")), action(QStringLiteral("Group")), action(QStringLiteral("TJ"))});
    ActionToolBar2->addSeparator();
    ActionToolBar2->addAction(selectItem);
    // With InstantPopup a click on the button opens the menu at once instead of triggering the
    // action, whose handler would pop up the same menu at the mouse position.
    if (auto* b = qobject_cast<QToolButton*>(ActionToolBar2->widgetForAction(selectItem)))
        b->setPopupMode(QToolButton::InstantPopup);
    ActionToolBar2->addSeparator();
    ActionToolBar2->addActions({preview, print, setGrid});
    ActionToolBar2->addSeparator();
    ActionToolBar2->addAction(closeForm);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, ActionToolBar2);
    // It starts hidden, because its commands need a data window.
    ActionToolBar2->hide();

    // ---- The main tool bar's buttons of the navigator panel, the menus and the dictionary ----
    QAction* userMenu = action(QStringLiteral("UserMenu"));
    userMenu->setIcon(s->standardIcon(QStyle::SP_DesktopIcon));
    QAction* dictionary = action(QStringLiteral("Dictonary"));
    dictionary->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    dictionary->setIconText(QStringLiteral("数据字典"));
    usys_DataTable->setIcon(s->standardIcon(QStyle::SP_DriveHDIcon));
    // After the navigator panel's button: the menu switch, then the dictionary and the tables.
    QAction* beforeLogin = CoolBar2->actions().at(CoolBar2->actions().indexOf(ReLogin) - 1); // its separator
    // Everything is inserted before the same old separator, so the calls appear in their own
    // order: menu switch, new separator, dictionary, tables, old separator, ReLogin.
    CoolBar2->insertAction(beforeLogin, userMenu);
    CoolBar2->insertSeparator(beforeLogin);
    CoolBar2->insertActions(beforeLogin, {dictionary, usys_DataTable});
    const std::pair<QAction*, const char*> buttons[] = {{ResourceList, "btnWindowList"},
                                                        {userMenu, "btnMenu"},
                                                        {dictionary, "btnDict"},
                                                        {usys_DataTable, "btnDataTable"}};
    for (const auto& [a, name] : buttons)
        if (QWidget* b = CoolBar2->widgetForAction(a))
            b->setObjectName(QString::fromLatin1(name));
}

// ---- Table commands -----------------------------------------------------------------------------

void TfrmMain::QueryExecute()
{
    if (zel::DataWindow* w = activeDataWindow())
        w->queryRecords();
}

namespace {

// A data window's statistics, under its row filter: its statistics fields, or, when the dictionary
// marks none (or the window shows an external source), every field of its table. With a parent
// the user is asked first whether every field is to be counted.
void showWindowStatistics(zel::DataWindow& window, QWidget* askParent)
{
    const QString condition = window.context().gridRowFilter;
    const QStringList& hidden = window.context().hiddenFields;
    const QString table = window.tableName();
    // With an external source the dictionary is not consulted: the wizard is opened by table name,
    // with the last argument true for every field.
    if (session().ExternalSourceMode || window.context().directSource) {
        ShowStatWizard(table, condition, hidden, true);
        return;
    }
    const QString title = window.widget()->windowTitle();
    QString captions, names;
    // Fills both strings for this window title. Only the names decide here: if they are empty, no
    // statistics field is defined.
    GetCountFields(title, captions, names);
    if (!names.isEmpty()) {
        // Note the different first argument: the window title goes with the defined fields, the
        // table name with the count over every field.
        ShowStatWizard(title, condition, hidden);
        return;
    }
    const QString q = QStringLiteral(
        "没有定义统计项（定义方法：\"系统\"菜单下\"数据字典\"命令）。可以对所有字段进行统计，确定吗？");
    // A null parent skips the question and goes straight on; only a refusal by an asked user stops
    // here.
    if (askParent && !askYesNo(askParent, q))
        return;
    ShowStatWizard(table, condition, hidden, true);
}

// The table window's "图表统计" and "  统计  ".
void btnStatClick(zel::DataWindow& window)
{
    // No parent is passed, so the table window's buttons count every field without asking when the
    // dictionary marks none.
    showWindowStatistics(window, nullptr);
}

} // namespace

void TfrmMain::TJExecute()
{
    zel::DataWindow* w = activeDataWindow();
    if (!w)
        return;
    // The wizard counts under the window's row filter.
    const QString& condition = w->context().gridRowFilter;
    // Unlike StatListExecute, this does not look up the defined fields first and never asks. An
    // external source is counted over every field by table name, and anything else goes to the
    // wizard by window title.
    if (session().ExternalSourceMode || w->context().directSource)
        ShowStatWizard(w->tableName(), condition, w->context().hiddenFields, true);
    else
        ShowStatWizard(w->widget()->windowTitle(), condition, w->context().hiddenFields);
}

void TfrmMain::StatListExecute()
{
    // Passing the main window as parent turns on the question before every field is counted.
    if (zel::DataWindow* w = activeDataWindow())
        showWindowStatistics(*w, this);
}

void TfrmMain::printsetExecute()
{
    // The portal page in view, with no data window over it: the page is printed.
    zel::DataWindow* w = activeDataWindow();
    // A data window that exists but is not visible does not stand in the way: the portal page is
    // then printed. Once the data window is visible it takes precedence.
    if (WebPanel && WebPanel->isVisible() && !(w && w->widget()->isVisible())) {
        WebPanel->print();
        return;
    }
    if (w) {
        // True opens the preview, just as the preview command does.
        w->printRecords(true);
        return;
    }
    ShowMessageBox(QStringLiteral("没有可以打印的表格或网页：请先打开一个表格窗口，或显示门户网页。"),
                   MessageIcon::Information);
}

void TfrmMain::CheckExecute()
{
    TfrmDBGrid* grid = activeTableWindow();
    if (!grid)
        return;
    grid->N32Click();
    // The shared title is cleared only after N32Click has returned, so it is still there while the
    // check runs.
    CurAppTitle.clear();
}

void TfrmMain::RelationExecute()
{
    TfrmDBGrid* grid = activeTableWindow();
    if (!grid)
        return;
    ShowRelationDialog(grid->windowTitle(), grid->context().appId, nullptr);
    // The window is looked up again after the dialog, because the active one may have changed or
    // been closed in the meantime; the old pointer must not be used from here on.
    if ((grid = activeTableWindow()))
        grid->LoadMasterDetail(grid->PageControl1);
}

void TfrmMain::N37Click()
{
    TfrmDBGrid* grid = activeTableWindow();
    if (!grid)
        return;
    // The name is kept in a local copy, since it is still needed after the editor, when the grid
    // pointer is looked up afresh.
    const QString table = grid->ADOTable1->tableName();
    // Counts the dictionary rows of this table. The name is bound as a parameter, so quotes in it
    // cannot break the statement.
    LibraryQuery count(QStringLiteral("Select count(*) from usys_dict where TableName=:TableName"),
                       {{QStringLiteral("TableName"), table}});
    if (count.field(0)->asInteger() == 0) {
        // With no rows the user decides: No ends the command, while Yes creates the rows first, so
        // that the editor below has something to work on.
        if (!askYesNo(this, QStringLiteral("子表没有可维护的下拉列表，需要定义吗?")))
            return;
        CreateDictRowsForTable(table);
    }
    // A result of 1 leads to a rebuild of the columns; any other result leaves the grid alone. The
    // table window may be gone by then, hence the second lookup.
    if (ShowDropDownListEditor(grid->windowTitle()) == 1 && (grid = activeTableWindow()))
        grid->BuildGridColumns(table);
}

void TfrmMain::EditModeExecute()
{
    if (zel::DataWindow* w = activeDataWindow())
        w->setEditMode(action(QStringLiteral("EditMode"))->isChecked());
    // Runs without a data window too, so the edit commands follow the check mark in either case.
    UpdateEditActions();
}

void TfrmMain::SetGrid5Execute()
{
    TfrmDBGrid* grid = activeTableWindow();
    if (!grid)
        return;
    // The main window's check mark is copied to the grid's own item first, so both agree when
    // SetGrid5Click runs. setChecked emits toggled but not triggered, which is why the click
    // method is called directly.
    if (QAction* own = grid->item(QStringLiteral("SetGrid5")))
        own->setChecked(action(QStringLiteral("SetGrid5"))->isChecked());
    grid->SetGrid5Click();
}

void TfrmMain::CloseFormExecute()
{
    if (zel::DataWindow* w = activeDataWindow()) {
        // The last data window ends the session's part of it; else another one takes over.
        if (dataWindows().size() <= 1)
            tableWindowClosed();
        // The row colour choice is stored under the window's title, and only while a user is
        // logged on. It has to happen before the close, while the window can still give its title.
        if (!session().CurrentUserName.isEmpty())
            SettingsIni->writeBool(w->context().title, QString::fromLatin1(settings::GridColorKey),
                                   action(QStringLiteral("SetGrid5"))->isChecked());
        // A data window inside the MDI area is made the active child, and the common code below
        // closes it. One outside the area is closed directly, and the method ends there so that no
        // other window is closed as well.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->widget()->parentWidget()))
            mdiArea()->setActiveSubWindow(sub);
        else {
            w->widget()->close();
            return;
        }
    }
    // With no child window left, the same command closes the main window itself.
    if (QMdiSubWindow* active = mdiArea()->activeSubWindow())
        active->close();
    else
        close();
}

void TfrmMain::FilterandFindExecute()
{
    if (TfrmDBGrid* grid = activeTableWindow())
        grid->FindPanel->setVisible(!grid->FindPanel->isVisible());
}

void TfrmMain::AppendDataExecute()
{
    TfrmDBGrid* grid = activeTableWindow();
    // Import is possible only while EditMode is checked; otherwise the command does nothing and
    // shows no message. True appends, and InsertDataExecute passes false to insert.
    if (grid && action(QStringLiteral("EditMode"))->isChecked())
        grid->ImportData(true);
}

void TfrmMain::InsertDataExecute()
{
    TfrmDBGrid* grid = activeTableWindow();
    if (grid && action(QStringLiteral("EditMode"))->isChecked())
        grid->ImportData(false);
}

// ---- Editing ------------------------------------------------------------------------------------

void TfrmMain::InsertIntoFocus(const QString& text)
{
    // The focused editor of the table window, else of the active window.
    zel::DataWindow* window = activeDataWindow();
    // A widget remembers which of its children last had the focus, so the target is still known
    // after a menu or a file dialog has taken the focus away.
    QWidget* focus = window && window->widget()->focusWidget() ? window->widget()->focusWidget()
                                                               : QApplication::focusWidget();
    if (auto* view = qobject_cast<QAbstractItemView*>(focus)) {
        // A grid cell is edited first; the text goes into its editor.
        const QModelIndex index = view->currentIndex();
        // Nothing is inserted without a current cell or when the model marks the cell as not
        // editable.
        if (!index.isValid() || !(view->model()->flags(index) & Qt::ItemIsEditable))
            return;
        view->edit(index);
        // After edit the cell's editor normally holds the focus. The view may still name itself as
        // its focus widget, and then the application's focus is used instead.
        focus = view->focusWidget() && view->focusWidget() != view ? view->focusWidget() : QApplication::focusWidget();
    }
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        // The insert calls change the text even in a read-only editor, so each branch tests the
        // flag itself. In a line edit, selected text is replaced.
        if (!line->isReadOnly())
            line->insert(text);
    } else if (auto* edit = qobject_cast<QTextEdit*>(focus)) {
        if (!edit->isReadOnly())
            edit->insertPlainText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        if (!plain->isReadOnly())
            plain->insertPlainText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->isEditable()) {
        // An editable combo box has a line edit, so no null check is needed; one that only offers
        // a list is left unchanged.
        combo->lineEdit()->insert(text);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus); spin && !spin->isReadOnly()) {
        spin->setFocus();
        // Qt keeps the line edit of a spin box protected, so it is found as a child object. Date
        // and time editors derive from the same base class and are served here too.
        if (QLineEdit* inner = spin->findChild<QLineEdit*>())
            inner->insert(text);
    }
}

void TfrmMain::Action96Execute()
{
    QAction* a = action(QStringLiteral("Action96"));
    // The tool tip itself is the stored state. From 匹配输入 a click leads to 拼音字头输入, and the next one
    // back, so rewording either text means changing every place that sets or compares it.
    a->setToolTip(a->toolTip() == QStringLiteral("拼音字头输入") ? QStringLiteral("匹配输入")
                                                                 : QStringLiteral("拼音字头输入"));
}

void TfrmMain::Action97Execute()
{
    QAction* a = action(QStringLiteral("Action97"));
    // Works like Action96Execute: the starting 回车向右 becomes 回车向下, and the next click turns it
    // back.
    a->setToolTip(a->toolTip() == QStringLiteral("回车向下") ? QStringLiteral("回车向右") : QStringLiteral("回车向下"));
}

// ---- Help, settings, dictionary -----------------------------------------------------------------

void TfrmMain::HelpDocExecute()
{
    QString file = settings::ApplicationHelp.read(*SettingsIni).trimmed();
    // A bare file name is taken from the program folder: help.htm becomes ProgramDir followed by
    // help.htm. The two are joined directly, so ProgramDir has to end in a separator. A name with
    // a slash of either kind is left for nativePath to resolve.
    if (!file.contains(QLatin1Char('/')) && !file.contains(QLatin1Char('\\')))
        file = ProgramDir + file;
    const QString native = zel::sys::nativePath(file, ProgramDir);
    if (!QFileInfo::exists(native)) {
        ShowMessageBox(QStringLiteral("帮助文件\"") + file + QStringLiteral("\"不存在！"), MessageIcon::Error);
        return;
    }
    OpenDocumentPath(native);
}

void TfrmMain::DictonaryExecute()
{
    ShowDictForm();
    // The data module may not exist or may have no open connection, and the registry cursor is
    // opened only when both are there.
    if (DModule && DModule->ADOConnection->isOpen())
        openRegistryCursor();
    Panel_wait->lower();
}

void TfrmMain::SystemSetExecute()
{
    // A false result ends here, so the title and captions are refreshed only after the dialog
    // reports success.
    if (!ShowSystemSettings(0))
        return;
    setWindowTitle(SystemSettings.Title);
    QApplication::setApplicationDisplayName(SystemSettings.Title);
    setStatusText(4, SystemSettings.Title);
    // An empty caption leaves the old text in place instead of blanking the panel.
    if (!SystemSettings.PaneCaption.isEmpty())
        Panel1->setText(SystemSettings.PaneCaption);
    hide();
    show();
}

void TfrmMain::UserMenuExecute()
{
    if (!MainMenu1->isHidden()) {
        // Only an administrator may leave the classic menu.
        if (session().UserLevel != 0)
            return;
        ShowMenuRows(false, true);
        return;
    }
    // The window menu is offered only once the library is ready; until then the command menus
    // stay.
    if (session().LibraryReady)
        ShowMenuRows(true, false);
    else
        ShowMenuRows(false, true);
}

void TfrmMain::ShowMenuRows(bool windowMenu, bool commandMenus)
{
    // A row always shows: the window menu when neither would.
    if (!windowMenu && !commandMenus)
        windowMenu = true;
    MainMenu1->setVisible(windowMenu);
    // The parent is the host tool bar, so the whole row goes and not just the menus in it.
    ActionMainMenuBar1->parentWidget()->setVisible(commandMenus);
    // Each copy is the opposite of its source's row. With the window menu alone, the view copy
    // shows and the file copy is hidden; with the command menus alone it is the other way round.
    fileMenuCopy_->menuAction()->setVisible(!windowMenu);
    viewMenuCopy_->menuAction()->setVisible(!commandMenus);
    // "系统菜单" shows whether the command menus are there; the setting is its own to write.
    QAction* sysMenu = action(QStringLiteral("mnuSys"));
    // Without the blocker, setChecked would fire the toggled handler, which calls this method
    // again and writes the setting.
    const QSignalBlocker quiet(sysMenu);
    sysMenu->setChecked(commandMenus);
}

bool TfrmMain::WindowMenuHoldsNavigator() const
{
    // More than the file menu and one other, the copy of the view menu not counted.
    QList<QAction*> menus = MainMenu1->actions();
    // The copy does not exist until createCommandActions has made it, so this can be called
    // earlier.
    if (viewMenuCopy_)
        menus.removeAll(viewMenuCopy_->menuAction());
    // With four menus including the copy, three remain and the answer is true; with three
    // including the copy, two remain and it is false.
    return menus.size() > 2;
}

// ---- Outlook look -------------------------------------------------------------------------------

void TfrmMain::ApplyOutlookStyle(int style)
{
    mxOutlookBarPro->setLook(zel::ui::OutlookBar::lookFromNumber(style));
}

void TfrmMain::ApplyNavigatorColor(const QColor& color)
{
    mxOutlookBarPro->setNavigatorColor(color);
    // The colour box of the outlook settings panel shows it.
    if (color.isValid())
        ColorDialog1Color = color;
    if (Panel9) {
        QPalette p = Panel9->palette();
        p.setColor(QPalette::Window, ColorDialog1Color);
        // Lightness runs from 0 to 255 and picks a readable text colour: a background of 100 gets
        // white text, and one of 128 or more gets black.
        p.setColor(QPalette::WindowText, ColorDialog1Color.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black));
        Panel9->setPalette(p);
    }
}

// ---- Music --------------------------------------------------------------------------------------

namespace {

// The file of the background music as stored: without the program folder where it begins with it.
QString storedMusicPath(const QString& file)
{
    const QString native = QDir::toNativeSeparators(file);
    const QString folder = QDir::toNativeSeparators(ProgramDir);
    // Both paths are in native form before the comparison, which ignores case. With the folder
    // /opt/app/ the file /opt/app/music/a.mp3 is stored as music/a.mp3, and OpenBGMusicExecute
    // resolves it against ProgramDir again. A file elsewhere keeps its full path.
    return native.startsWith(folder, Qt::CaseInsensitive) ? native.mid(folder.size()) : native;
}

QString chooseMusicFile()
{
    FileDialogRequest request;
    request.title = QStringLiteral("打开");
    // Captions and patterns alternate between bars, and the patterns of one entry are separated by
    // semicolons; a new entry needs both parts.
    request.filter = QStringLiteral("音乐文件(*.wav;*.mp3;*.mid;*.midi;*.asf)|*.wav;*.mp3;*.mid;*.midi;*.asf|"
                                    "声音文件 (*.wav)|*.wav|MP3|*.mp3");
    request.folder = ProgramDir;
    return FileDialogHook(request);
}

} // namespace

void TfrmMain::OpenBGMusicExecute()
{
    const QString stored = settings::ControlMusic.read(*SettingsIni).trimmed();
    const QString file = stored.isEmpty() ? QString() : zel::sys::nativePath(stored, ProgramDir);
    // The stored file is already loaded, so it goes on from where CloseMusicExecute paused it.
    if (!MediaPlayer1->fileName().isEmpty() && MediaPlayer1->fileName() == file) {
        MediaPlayer1->resume();
        MusicStopped = false;
        return;
    }
    // With nothing loaded yet, or nothing stored, the user picks a file, and that choice becomes
    // the stored one. Cancelling changes neither the player nor the setting.
    if (MediaPlayer1->fileName().isEmpty() || file.isEmpty()) {
        const QString chosen = chooseMusicFile();
        if (chosen.isEmpty())
            return;
        MediaPlayer1->play(chosen);
        MusicStopped = false;
        settings::ControlMusic.write(*SettingsIni, storedMusicPath(chosen));
        return;
    }
    // Reached when a file is loaded but the setting now names another one, as after
    // setMusicExecute: the stored file is played instead.
    MediaPlayer1->play(file);
    MusicStopped = false;
}

void TfrmMain::CloseMusicExecute()
{
    // Paused and not unloaded: the player keeps its file name, which OpenBGMusicExecute compares
    // to decide whether it can resume.
    MediaPlayer1->pause();
    MusicStopped = true;
}

void TfrmMain::setMusicExecute()
{
    const QString chosen = chooseMusicFile();
    // Only the setting changes here; music that is playing goes on until OpenBGMusicExecute next
    // reads the setting.
    if (!chosen.isEmpty())
        settings::ControlMusic.write(*SettingsIni, storedMusicPath(chosen));
}

// ---- Messages -----------------------------------------------------------------------------------

void TfrmMain::messageSound()
{
    // Used as it is stored: a relative name is taken in the current folder.
    const QString file = settings::ApplicationMusic.read(*SettingsIni);
    // A missing file or a folder simply gives no sound. This player is a different one from
    // MediaPlayer1, so a message does not replace the background music.
    if (!file.isEmpty() && QFileInfo(file).isFile())
        MediaPlayer->play(QFileInfo(file).absoluteFilePath());
}

void TfrmMain::Timer2Timer()
{
    // The timer method only passes the tick on, so messagePoll_ has to exist before the timer
    // first fires.
    messagePoll_->tick();
}

void TfrmMain::InfoViewExecute()
{
    if (HasUnreadMessages())
        ShowMessages(0);
    else
        ShowMessageBox(QStringLiteral("没有发现新消息!"), MessageIcon::Information);
}
