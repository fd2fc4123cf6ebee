// The table window's components: menus, tool bar, panels, grid and status bar, each named as the
// system names it.

#include "tablewindow/TfrmDBGrid.h"

#include "library/core/SlotGuard.h"
#include "library/store/TDModule.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/TableWindowSeams.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

using namespace zel;

namespace {

template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QFrame* panel(const char* name, QWidget* parent)
{
    auto* f = named(new QFrame(parent), name);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// A panel of the status bar: as wide as designed while the window has room; in a smaller window it
// gives way, down to the width of its text, so that every panel stays in sight.
class StatusPanel : public QLabel {
public:
    StatusPanel(const QString& text, int width, QWidget* parent) : QLabel(text, parent), width_(width) {}
    QSize sizeHint() const override { return {width_, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override
    {
        const QSize text = QLabel::minimumSizeHint();
        return {std::min(text.width(), width_), text.height()};
    }

private:
    int width_;
};

} // namespace

QAction* TfrmDBGrid::makeAction(const char* name, const QString& caption, bool command)
{
    auto* a = new QAction(caption, this);
    const QString n = QString::fromLatin1(name);
    a->setObjectName(n);
    items_.insert(n, a);
    if (command)
        connect(a, &QAction::triggered, this, [this, n] { runCommand(n); });
    return a;
}

QAction* TfrmDBGrid::item(const QString& name) const
{
    return items_.value(name);
}

void TfrmDBGrid::runCommand(const QString& name)
{
    const auto handler = GridCommands().value(name);
    if (handler)
        RunGuarded([&] { handler(*this); });
}

void TfrmDBGrid::createComponents()
{
    zel::db::Connection* library = OpenLibraryConnection();
    ADOQuery = named(new zel::db::Query(library, this), "ADOQuery");
    ADOQuery1 = named(new zel::db::Query(library, this), "ADOQuery1");
    ADOTable1 = named(new zel::db::Table(library, this), "ADOTable1");
    QueryLocate = named(new zel::db::Query(library, this), "QueryLocate");
    QueryTmp = named(new zel::db::Query(library, this), "QueryTmp");
    ADOTableKC = named(new zel::db::Table(nullptr, this), "ADOTableKC");
    ADOTableMX = named(new zel::db::Table(nullptr, this), "ADOTableMX");
    DataSource1 = named(new DataSource(this), "DataSource1");

    createMenus();
    createToolBar();
    createPanels();
    createStatusBar();
}

void TfrmDBGrid::createMenus()
{
    menuHost = named(new QWidget(this), "menuHost");
    auto* hostLayout = new QVBoxLayout(menuHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(0);
    MainMenu21 = named(new QMenuBar(menuHost), "MainMenu21");
    MainMenu1 = named(new QMenuBar(menuHost), "MainMenu1");
    MainMenu1->hide();
    hostLayout->addWidget(MainMenu21);
    hostLayout->addWidget(MainMenu1);
    setMenuWidget(menuHost);

    auto menu = [this](QMenuBar* bar, const char* name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        items_.insert(QString::fromLatin1(name), m->menuAction());
        return m;
    };
    auto separator = [this](QMenu* m, const char* name) {
        QAction* s = m->addSeparator();
        s->setObjectName(QString::fromLatin1(name));
        items_.insert(QString::fromLatin1(name), s);
    };

    // 文件(&F)
    QMenu* file = menu(MainMenu21, "N2", QStringLiteral("文件(&F)"));
    file->addAction(makeAction("mnuPreview", QStringLiteral("打印预览")));
    file->addAction(makeAction("N30", QStringLiteral("打印")));
    QAction* n26 = makeAction("N26", QStringLiteral("打印设置..."), false);
    connect(n26, &QAction::triggered, this, [this] { RunGuarded([this] { PrintSetClick(); }); });
    file->addAction(n26);
    file->addSeparator();
    QMenu* exchange = file->addMenu(QStringLiteral("数据交换"));
    exchange->setObjectName(QStringLiteral("N40"));
    QAction* mnuExport = makeAction("mnuExport", QStringLiteral("数据导出"));
    mnuExport->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+E")));
    mnuExport->setStatusTip(QStringLiteral("导出当前表格中数据项及内容"));
    exchange->addAction(mnuExport);
    QAction* mnudata = makeAction("mnudata", QStringLiteral("数据导入"));
    mnudata->setToolTip(QStringLiteral("Excel数据导入"));
    exchange->addAction(mnudata);
    file->addAction(makeAction("btnStat", QStringLiteral("图表统计")));
    file->addAction(makeAction("SBTJ", QStringLiteral("设备统计表")));
    file->addAction(makeAction("bfbatch", QStringLiteral("批量报废")));
    // Shown only for the loan application, like its tool button.
    QAction* jcbatch = makeAction("jcbatch", QStringLiteral("批量借出"));
    jcbatch->setVisible(false);
    file->addAction(jcbatch);
    file->addAction(makeAction("ghbatch", QStringLiteral("批量归还")));
    file->addSeparator();
    QAction* n54 = makeAction("N54", QStringLiteral("关闭"), false);
    file->addAction(n54);

    // 编辑(&E)
    QMenu* edit = menu(MainMenu21, "sysmnuEdit", QStringLiteral("编辑(&E)"));
    QAction* mnuAdd = makeAction("mnuAdd", QStringLiteral("添加"));
    mnuAdd->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    edit->addAction(mnuAdd);
    QAction* mnuIns = makeAction("mnuIns", QStringLiteral("插入"));
    mnuIns->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    edit->addAction(mnuIns);
    QAction* mnuDel = makeAction("mnuDel", QStringLiteral("删除"));
    mnuDel->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    edit->addAction(mnuDel);
    QAction* editMode = makeAction("EditMode", QStringLiteral("编辑"));
    editMode->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    editMode->setCheckable(true);
    edit->addAction(editMode);
    edit->addAction(makeAction("mnuEmpty", QStringLiteral("清空记录")));
    edit->addSeparator();
    QMenu* dup = edit->addMenu(QStringLiteral("复制记录"));
    dup->setObjectName(QStringLiteral("mnudup"));
    dup->menuAction()->setObjectName(QStringLiteral("mnudup"));
    items_.insert(QStringLiteral("mnudup"), dup->menuAction());
    dup->addAction(makeAction("N34", QStringLiteral("添加复制")));
    dup->addAction(makeAction("N33", QStringLiteral("插入复制")));
    QMenu* mul = edit->addMenu(QStringLiteral("多行操作"));
    mul->setObjectName(QStringLiteral("mnuMul"));
    mul->menuAction()->setObjectName(QStringLiteral("mnuMul"));
    items_.insert(QStringLiteral("mnuMul"), mul->menuAction());
    mul->addAction(makeAction("N37", QStringLiteral("添加复制")));
    mul->addAction(makeAction("N36", QStringLiteral("多行删除")));
    mul->addAction(makeAction("AllRow", QStringLiteral("全选")));
    edit->addAction(makeAction("mnuRep", QStringLiteral("替换")));
    QAction* carry = makeAction("mnucarr", QStringLiteral("携带模式"));
    carry->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+C")));
    carry->setCheckable(true);
    edit->addAction(carry);
    edit->addSeparator();
    QMenu* locate = edit->addMenu(QStringLiteral("定位"));
    locate->setObjectName(QStringLiteral("N80"));
    auto nav = [this, locate](const char* name, const QString& caption, void (TfrmDBGrid::*handler)()) {
        QAction* a = makeAction(name, caption, false);
        connect(a, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
        locate->addAction(a);
    };
    nav("N82", QStringLiteral("第一条"), &TfrmDBGrid::N82Click);
    nav("N81", QStringLiteral("上一条"), &TfrmDBGrid::N81Click);
    nav("N83", QStringLiteral("下一条"), &TfrmDBGrid::N83Click);
    nav("N84", QStringLiteral("最后一条"), &TfrmDBGrid::N84Click);
    edit->addSeparator();
    edit->addAction(makeAction("mnuAge", QStringLiteral("年龄自动计算")));
    QAction* n38 = makeAction("N38", QStringLiteral("关闭"), false);
    edit->addAction(n38);

    // 表格(&G)
    QMenu* grid = menu(MainMenu21, "N10", QStringLiteral("表格(&G)"));
    auto gridLines = [this, grid](const char* name, const QString& caption, bool rows, bool columns) {
        QAction* a = makeAction(name, caption, false);
        connect(a, &QAction::triggered, this,
                [this, rows, columns] { RunGuarded([=, this] { SetGridLines(rows, columns); }); });
        grid->addAction(a);
    };
    gridLines("SetGrid1", QStringLiteral("水平/垂直网格线"), true, true);
    gridLines("SetGrid2", QStringLiteral("水平网格线"), true, false);
    gridLines("SetGrid3", QStringLiteral("垂直网格线"), false, true);
    gridLines("SetGrid4", QStringLiteral("空网格线"), false, false);
    QAction* setGrid5 = makeAction("SetGrid5", QStringLiteral("间隔行背景颜色"), false);
    setGrid5->setCheckable(true);
    setGrid5->setVisible(false);
    connect(setGrid5, &QAction::triggered, this, [this] { RunGuarded([this] { SetGrid5Click(); }); });
    grid->addAction(setGrid5);
    grid->addSeparator();
    QAction* toolText = makeAction("mnuToolbarText", QStringLiteral("显示工具栏文字"), false);
    toolText->setCheckable(true);
    toolText->setChecked(true);
    connect(toolText, &QAction::triggered, this, [this] { RunGuarded([this] { mnuToolbarTextClick(); }); });
    grid->addAction(toolText);
    QAction* contentFont = makeAction("ContentFont", QStringLiteral("内容设置..."), false);
    connect(contentFont, &QAction::triggered, this, [this] { RunGuarded([this] { ContentFontClick(); }); });
    grid->addAction(contentFont);
    QAction* titleFont = makeAction("TitleFont", QStringLiteral("标题设置..."), false);
    connect(titleFont, &QAction::triggered, this, [this] { RunGuarded([this] { TitleFontClick(); }); });
    grid->addAction(titleFont);
    // The tool button 设置 offers the same look settings.
    QMenu* setPopup = named(new QMenu(this), "SetPopupMenu");
    setPopup->addActions({item(QStringLiteral("SetGrid1")), item(QStringLiteral("SetGrid2")),
                          item(QStringLiteral("SetGrid3")), item(QStringLiteral("SetGrid4")), setGrid5});
    setPopup->addSeparator();
    setPopup->addActions({toolText, contentFont, titleFont});
    grid->addSeparator();
    QAction* query = makeAction("mnuQuery", QStringLiteral("查询"), false);
    connect(query, &QAction::triggered, this, [this] { RunGuarded([this] { mnuQueryClick(); }); });
    grid->addAction(query);
    QAction* filter = makeAction("mnuFilter", QStringLiteral("筛选"), false);
    connect(filter, &QAction::triggered, this, [this] { RunGuarded([this] { mnuFilterClick(); }); });
    grid->addAction(filter);
    grid->addAction(makeAction("mnuFind", QStringLiteral("模糊查询")));
    grid->addAction(makeAction("N28", QStringLiteral("查询项目")));
    grid->addSeparator();
    // The Enter-key mode and the carry mode.
    for (auto [name, caption, checked] : {std::tuple{"mnuEnter", "回车方式", true},
                                          {"Enter1", "回车向右", true},
                                          {"Enter2", "回车向下", false},
                                          {"mnuCarr1", "携带模式", false}}) {
        QAction* a = makeAction(name, QString::fromUtf8(caption));
        a->setCheckable(true);
        a->setChecked(checked);
        grid->addAction(a);
    }
    QAction* n32 = makeAction("N32", QStringLiteral("数据查重"), false);
    connect(n32, &QAction::triggered, this, [this] { RunGuarded([this] { N32Click(); }); });
    grid->addAction(n32);
    grid->addSeparator();
    // 列表维护 holds the upkeep of the application's lookup tables (数据表) and value lists (代码维护).
    QMenu* lists = grid->addMenu(QStringLiteral("列表维护"));
    lists->setObjectName(QStringLiteral("mnudbCombobox"));
    lists->menuAction()->setObjectName(QStringLiteral("mnudbCombobox"));
    items_.insert(QStringLiteral("mnudbCombobox"), lists->menuAction());
    lists->addAction(makeAction("Code", QStringLiteral("数据表")));
    lists->addAction(makeAction("Code1", QStringLiteral("代码维护")));
    separator(grid, "mnudbComboboxLine");

    // The birthday layout's menu.
    MainMenu1->addAction(makeAction("N90", QStringLiteral("打印")));
    QAction* n91 = makeAction("N91", QStringLiteral("关闭"), false);
    MainMenu1->addAction(n91);

    // The grid's menu.
    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    PopupMenu1->addAction(makeAction("mnuEdit", QStringLiteral("编辑")));
    PopupMenu1->addAction(makeAction("dele", QStringLiteral("删除")));
    PopupMenu1->addAction(makeAction("DataInput", QStringLiteral("数据导入")));
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(makeAction("mnuAddCopy", QStringLiteral("添加复制")));
    PopupMenu1->addAction(makeAction("mnuInsertCopy", QStringLiteral("插入复制")));
    PopupMenu1->addAction(makeAction("mnuMultAddCopy", QStringLiteral("添加复制(多行)")));
    PopupMenu1->addAction(makeAction("mnuMutlDelete", QStringLiteral("多行删除")));
    PopupMenu1->addAction(makeAction("DeleteAll", QStringLiteral("清空记录")));
    PopupMenu1->addAction(makeAction("N1", QStringLiteral("全选")));
    PopupMenu1->addSeparator();
    // Fuzzy query and record search, with their keys anywhere in the window.
    QAction* n62 = makeAction("N62", QStringLiteral("模糊查询"));
    n62->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QAction* n64 = makeAction("N64", QStringLiteral("查找"));
    n64->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    n64->setStatusTip(QStringLiteral("记录查找"));
    for (QAction* a : {n62, n64}) {
        a->setShortcutContext(Qt::WindowShortcut);
        PopupMenu1->addAction(a);
        addAction(a);
    }
    PopupMenu1->addAction(makeAction("N42", QStringLiteral("查询项目")));
    PopupMenu1->addSeparator();
    QMenu* fileOp = PopupMenu1->addMenu(QStringLiteral("文件操作"));
    fileOp->setObjectName(QStringLiteral("mnuFileOP"));
    fileOp->menuAction()->setObjectName(QStringLiteral("mnuFileOP"));
    items_.insert(QStringLiteral("mnuFileOP"), fileOp->menuAction());
    fileOp->addAction(makeAction("InsertOLEFile", QStringLiteral("插入文件")));
    fileOp->addAction(makeAction("OpenOLEFile", QStringLiteral("打开文件")));
    fileOp->addAction(makeAction("DeleteOLEFile", QStringLiteral("删除文件")));
    fileOp->addSeparator();
    fileOp->addAction(makeAction("N60", QStringLiteral("插入图片")));
    fileOp->addAction(makeAction("N59", QStringLiteral("清除图片")));
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(makeAction("printview", QStringLiteral("打印预览")));
    QAction* printSet = makeAction("PrintSet", QStringLiteral("打印设置..."), false);
    connect(printSet, &QAction::triggered, this, [this] { RunGuarded([this] { PrintSetClick(); }); });
    PopupMenu1->addAction(printSet);
    PopupMenu1->addAction(makeAction("DataExport", QStringLiteral("数据导出...")));

    // The detail grids' menu.
    PopupMenuDBGrid = named(new QMenu(this), "PopupMenuDBGrid");
    PopupMenuDBGrid->addAction(makeAction("MenuItem6", QStringLiteral("导出数据...")));
    PopupMenuDBGrid->addAction(makeAction("MenuItem7", QStringLiteral("打印预览")));

    // The tree's menu.
    PopupMenu = named(new QMenu(this), "PopupMenu");
    PopupMenu->addAction(makeAction("N39", QStringLiteral("折叠")));
    PopupMenu->addAction(makeAction("N41", QStringLiteral("展开")));
    QAction* record = makeAction("mnuRecord", QStringLiteral("显示记录数"));
    record->setCheckable(true);
    PopupMenu->addAction(record);
    PopupMenu->addAction(makeAction("N44", QStringLiteral("输出到文件")));
    PopupMenu->addAction(makeAction("mnuRefresh", QStringLiteral("刷新")));
    separator(PopupMenu, "GroupLine1");
    QAction* dept = makeAction("mnuDept", QStringLiteral("三级分组"));
    dept->setCheckable(true);
    PopupMenu->addAction(dept);
    PopupMenu->addSeparator();
    for (auto [name, caption] : {std::pair{"mnuFl", "按分类显示"},
                                 {"mnufl1", "按分类分组"},
                                 {"mnuBm", "按部门显示"},
                                 {"mnubm1", "按部门分组"},
                                 {"mnuUserGroup", "自定义分组"}}) {
        QAction* a = makeAction(name, QString::fromUtf8(caption));
        a->setVisible(false);
        PopupMenu->addAction(a);
    }

    // The data-exchange and print drop-downs of the tool bar.
    PopupMenuDataExchange = named(new QMenu(this), "PopupMenuDataExchange");
    QAction* data1 = makeAction("btnData1", QStringLiteral("数据导入"));
    data1->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+I")));
    PopupMenuDataExchange->addAction(data1);
    QAction* data2 = makeAction("btnData2", QStringLiteral("数据导出"));
    PopupMenuDataExchange->addAction(data2);
    PopupMenuDataExchange->addAction(makeAction("RKXLS", QStringLiteral("入库模板")));
    PopupMenuDataExchange->addAction(makeAction("CKXLS", QStringLiteral("出库模板")));
    PopupMenuPrint = named(new QMenu(this), "PopupMenuPrint");
    PopupMenuPrint->addAction(makeAction("mnuDataToDoc", QStringLiteral("Word报表")));
    PopupMenuPrint->addAction(makeAction("mnuDataToxls", QStringLiteral("Excel报表")));
    PopupMenuPrint->addSeparator();
    PopupMenuPrint->addAction(makeAction("N5", QStringLiteral("表格打印")));
    QAction* n7 = makeAction("N7", QStringLiteral("打印设置..."), false);
    connect(n7, &QAction::triggered, this, [this] { RunGuarded([this] { PrintSetClick(); }); });
    PopupMenuPrint->addAction(n7);

    for (QAction* close : {n54, n38, n91})
        connect(close, &QAction::triggered, this, [this] { RunGuarded([this] { closewindowClick(); }); });
}

void TfrmDBGrid::createToolBar()
{
    CoolBar = named(new QFrame(this), "CoolBar");
    auto* coolLayout = new QVBoxLayout(CoolBar);
    coolLayout->setContentsMargins(0, 0, 0, 0);
    PanelFunBar = named(new QFrame(CoolBar), "PanelFunBar");
    auto* funLayout = new QHBoxLayout(PanelFunBar);
    funLayout->setContentsMargins(0, 0, 0, 0);
    ToolBar2 = named(new QToolBar(PanelFunBar), "ToolBar2");
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar2->setIconSize(QSize(16, 16));
    funLayout->addWidget(ToolBar2);
    PanelFunBar->setFixedHeight(40);
    coolLayout->addWidget(PanelFunBar);

    const QStyle* st = style();
    auto button = [this, st](const char* name, const QString& caption,
                             QStyle::StandardPixmap icon = QStyle::SP_CustomBase, bool command = true) {
        QAction* a = makeAction(name, caption, command);
        if (icon != QStyle::SP_CustomBase)
            a->setIcon(st->standardIcon(icon));
        ToolBar2->addAction(a);
        return a;
    };
    button("btnAdd", QStringLiteral("  添加  "), QStyle::SP_FileIcon);
    button("btnModi", QStringLiteral("  修改  "), QStyle::SP_FileDialogDetailedView);
    button("btnDel", QStringLiteral("  删除  "), QStyle::SP_TrashIcon);
    button("btnSave", QStringLiteral("  保存  "), QStyle::SP_DialogSaveButton);
    button("btnCancel", QStringLiteral("  取消  "), QStyle::SP_DialogCancelButton);
    QAction* btnEdit = button("btnEdit", QStringLiteral("  编辑  "), QStyle::SP_DialogApplyButton);
    btnEdit->setCheckable(true);
    button("btnDetail", QStringLiteral("  窗体  "), QStyle::SP_FileDialogInfoView)->setVisible(false);
    button("refresh", QStringLiteral(" 刷新 "), QStyle::SP_BrowserReload);
    button("btnQuery", QStringLiteral("  查询  "), QStyle::SP_FileDialogContentsView);
    QAction* print = button("btnPrint", QStringLiteral("  打印  "), QStyle::SP_DialogOpenButton);
    print->setToolTip(QStringLiteral("打印及打印预览"));
    print->setMenu(PopupMenuPrint);
    QAction* exchange = button("btnExchange", QStringLiteral("数据交换"), QStyle::SP_ArrowRight, false);
    exchange->setMenu(PopupMenuDataExchange);
    // The button does nothing of its own: a click anywhere on it pops up its menu.
    if (auto* exchangeButton = qobject_cast<QToolButton*>(ToolBar2->widgetForAction(exchange)))
        exchangeButton->setPopupMode(QToolButton::InstantPopup);
    QAction* stat = button("btnStat1", QStringLiteral("  统计  "), QStyle::SP_ComputerIcon);
    stat->setToolTip(QStringLiteral("统计图表"));
    stat->setVisible(false);
    item(QStringLiteral("btnStat"))->setVisible(false);
    for (auto [name, caption] : {std::pair{"btnZBCRK", "出库"},
                                 {"jcbtn", "批量借出"},
                                 {"ghbtn", "批量归还"},
                                 {"btndfcalc", "党费计算"},
                                 {"btnxj", "销假"},
                                 {"btngh", "归还"},
                                 {"btnTM", "条码"},
                                 {"btnFz", "转正"},
                                 {"btnpwd", "装备交接"}})
        button(name, QString::fromUtf8(caption))->setVisible(false);
    QAction* mobile = button("btnMobile", QStringLiteral("手机归属"), QStyle::SP_CustomBase, false);
    mobile->setVisible(false);
    connect(mobile, &QAction::triggered, this, [this] { RunGuarded([this] { btnMobileClick(); }); });
    button("ToolButton2", QStringLiteral("  设置  "));
    QAction* close = button("closewindow", QStringLiteral("  关闭  "), QStyle::SP_DialogCloseButton, false);
    connect(close, &QAction::triggered, this, [this] { RunGuarded([this] { closewindowClick(); }); });

    // The student layout's tool bar, with its own close button.
    ToolBar1 = named(new QToolBar(this), "ToolBar1");
    ToolBar1->hide();
    for (auto [name, caption] : {std::pair{"btnBYCL", "毕业处理"}, {"btnSJCL", "升级处理"}, {"btnBJTZ", "学生调班"}})
        ToolBar1->addAction(makeAction(name, QString::fromUtf8(caption)));
    QAction* close5 = makeAction("ToolButton5", QStringLiteral("关闭"), false);
    connect(close5, &QAction::triggered, this, [this] { RunGuarded([this] { closewindowClick(); }); });
    ToolBar1->addAction(close5);
}

void TfrmDBGrid::createPanels()
{
    auto* central = named(new QWidget(this), "Panel2");
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CoolBar);
    layout->addWidget(ToolBar1);

    // Find, fuzzy query and query bars (filled by the find and query parts).
    FindPanel1 = panel("FindPanel1", central);
    auto* fuzzy = new QHBoxLayout(FindPanel1);
    FieldComboBox1 = named(new QComboBox(FindPanel1), "FieldComboBox1");
    fuzzy->addWidget(FieldComboBox1);
    fuzzy->addStretch();
    FindPanel1->hide();
    FindPanel = panel("FindPanel", central);
    auto* find = new QHBoxLayout(FindPanel);
    FieldComboBox = named(new QComboBox(FindPanel), "FieldComboBox");
    combComp = named(new QComboBox(FindPanel), "combComp");
    edtValue = named(new QLineEdit(FindPanel), "edtValue");
    find->addWidget(FieldComboBox);
    find->addWidget(combComp);
    find->addWidget(edtValue, 1);
    FindPanel->hide();
    QueryScrollBox = named(new QScrollArea(central), "QueryScrollBox");
    QueryScrollBox->hide();
    birthday = panel("birthday", central);
    auto* birthdayLayout = new QHBoxLayout(birthday);
    auto* close4 = named(new QToolButton(birthday), "SpeedButton4Button");
    QAction* speed4 = makeAction("SpeedButton4", QStringLiteral("关闭"), false);
    connect(speed4, &QAction::triggered, this, [this] { RunGuarded([this] { closewindowClick(); }); });
    close4->setDefaultAction(speed4);
    birthdayLayout->addStretch();
    birthdayLayout->addWidget(close4);
    birthday->hide();
    for (QWidget* w : {static_cast<QWidget*>(FindPanel1), static_cast<QWidget*>(FindPanel),
                       static_cast<QWidget*>(QueryScrollBox), static_cast<QWidget*>(birthday)})
        layout->addWidget(w);

    Splitter1 = named(new QSplitter(Qt::Horizontal, central), "Splitter1");
    ScrollBox1 = panel("ScrollBox1", Splitter1);
    auto* treeLayout = new QVBoxLayout(ScrollBox1);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    ClassCombox = named(new QComboBox(ScrollBox1), "ClassCombox");
    TreeView1 = named(new QTreeWidget(ScrollBox1), "TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu->popup(TreeView1->viewport()->mapToGlobal(p)); });
    treeLayout->addWidget(ClassCombox);
    treeLayout->addWidget(TreeView1, 1);
    ScrollBox1->hide();

    auto* right = named(new QWidget(Splitter1), "Panel3");
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(4, 2, 4, 2);
    RecordNumber = named(new QLabel(right), "RecordNumber");
    remark = named(new QLabel(right), "remark");
    chkAll = named(new QCheckBox(QStringLiteral("全部选中"), right), "chkAll");
    chkAll->hide();
    head->addWidget(RecordNumber);
    head->addWidget(remark, 1);
    head->addWidget(chkAll);
    rightLayout->addLayout(head);

    Splitter3 = named(new QSplitter(Qt::Vertical, right), "Splitter3");
    DBGrid1 = named(new zel::ui::DataGrid(Splitter3), "DBGrid1");
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });
    DetailGridPanel = panel("DetailGridPanel", Splitter3);
    auto* detailLayout = new QVBoxLayout(DetailGridPanel);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = named(new QTabWidget(DetailGridPanel), "PageControl1");
    detailLayout->addWidget(PageControl1);
    DetailGridPanel->hide();
    rightLayout->addWidget(Splitter3, 1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    layout->addWidget(Splitter1, 1);

    btnSize = named(new QToolButton(central), "btnSize");
    btnSize->setArrowType(Qt::LeftArrow);
    btnSize->setFixedSize(12, 40);
    btnSize->hide();
    connect(btnSize, &QToolButton::clicked, this, [this] {
        ScrollBox1->hide();
        btnSize->hide();
    });

    Edit1 = named(new QLineEdit(central), "Edit1");
    Edit1->hide();
    setCentralWidget(central);
}

void TfrmDBGrid::createStatusBar()
{
    StatusBar = named(new QStatusBar(this), "StatusBar");
    setStatusBar(StatusBar);
    const int widths[8] = {300, 50, 80, 50, 200, 50, 50, 50};
    const QString texts[8] = {
        QStringLiteral("就绪"), QStringLiteral("记录数:"), QString(), QStringLiteral("状态："), QString(),
        QStringLiteral("Num"),  QStringLiteral("Caps"),    QString()};
    for (int i = 0; i < 8; ++i) {
        auto* label = new StatusPanel(texts[i], widths[i], StatusBar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        StatusBar->addWidget(label, i == 7 ? 1 : 0);
        StatusPanels[size_t(i)] = label;
    }
}
