/*
 * Shows the operation log in a grid, with a tree of modules that narrows it, and lets users of
 * level 0 delete single records or clear what is shown. The constructor builds everything and
 * opens one query, which the grid and the navigator share. Clicking the tree sets the query's
 * filter and module_ together, and ClearClick later depends on module_ to clear the same part of
 * the log. The logging switch is read from the settings file at the start and written back by
 * Exit1Click.
 */
#include "office/TfrmLog.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Dictionary.h"
#include "library/store/FileUtils.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"
#include "office/OperationLog.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RecordNavigator.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zel;

namespace {
// Serves as the caption of the tree's root and as the first text of Panel2, so the heading matches
// what a click on the root would show.
const QString AllRows = QStringLiteral("全部记录");
}

TfrmLog::TfrmLog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLog"));
    setWindowTitle(QStringLiteral("系统操作日志"));
    SetStandardFormSize(*this);
    setWindowState(Qt::WindowMaximized);

    // Decides once which delete controls are offered: the two menu items are disabled and the
    // navigator's delete and the clear button hidden for other levels. The handlers test the level
    // again themselves.
    const bool system = session().UserLevel == 0;

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = MainMenu1->addMenu(QStringLiteral("日志(&L)"));
    Delete1 = file->addAction(QStringLiteral("删除(&D)"));
    Delete1->setObjectName(QStringLiteral("Delete1"));
    Clear1 = file->addAction(QStringLiteral("清空(&A)"));
    Clear1->setObjectName(QStringLiteral("Clear1"));
    file->addSeparator();
    EnableLog = file->addAction(QStringLiteral("启用日志"));
    EnableLog->setObjectName(QStringLiteral("EnableLog"));
    EnableLog->setCheckable(true);
    file->addSeparator();
    Print1 = file->addAction(QStringLiteral("打印(&P)"));
    Print1->setObjectName(QStringLiteral("Print1"));
    Print1->setEnabled(false); // printing the log is not offered
    Exit1 = file->addAction(QStringLiteral("退出(&E)"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    Delete1->setEnabled(system);
    Clear1->setEnabled(system);
    {
        const zel::text::IniFile ini(settings::programFilePath());
        EnableLog->setChecked(settings::ControlLog.read(ini));
    }

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(TreeView1, {AllRows});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    for (const QString& title : LoadLogModules()) {
        auto* item = new QTreeWidgetItem(root, {title});
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    }
    TreeView1->expandAll();

    Panel2 = officeui::label(QStringLiteral(" ") + AllRows, "Panel2", this);
    Panel2->setFrameShape(QFrame::StyledPanel);

    ADOQuery1 = new zel::db::Query(DModule ? DModule->ADOConnection : nullptr, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    const LogQuery query = OperationLogQuery();
    ADOQuery1->setSql(query.sql);
    for (const auto& [name, value] : query.params)
        ADOQuery1->setParam(name, value);

    DBGrid1 = new zel::ui::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    std::vector<zel::ui::GridColumn> columns(5);
    columns[0] = officeui::gridColumn(QStringLiteral("应用名称"), QStringLiteral("应用名称"), 75);
    // The one column whose two names differ, 类型 and 内容; the other four use the same text for both.
    columns[1] = officeui::gridColumn(QStringLiteral("类型"), QStringLiteral("内容"), 317);
    columns[2] = officeui::gridColumn(QStringLiteral("用户"), QStringLiteral("用户"), 102);
    columns[3] = officeui::gridColumn(QStringLiteral("日期"), QStringLiteral("日期"), 90);
    columns[4] = officeui::gridColumn(QStringLiteral("时间"), QStringLiteral("时间"), 80);
    DBGrid1->setColumns(columns);

    DBNavigator1 = new zel::ui::RecordNavigator(officeui::RunCommand, this);
    DBNavigator1->setDeleteVisible(system);
    // Connected to ClearClick, like the menu item Clear1, so it clears the log shown and not one
    // record. Deleting a single record goes through Delete1 or the navigator.
    btnClear = officeui::button(QStringLiteral("删除"), "btnClear", this, QStringLiteral("清空"));
    btnClear->setVisible(system);
    btnClose = officeui::button(QStringLiteral("关闭"), "btnClose", this);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(Panel2);
    rightLayout->addWidget(DBGrid1, 1);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(TreeView1);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 780});
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnClear);
    bottom->addStretch(1);
    bottom->addWidget(DBNavigator1);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    connect(TreeView1, &QTreeWidget::itemClicked, this,
            Guarded([this](QTreeWidgetItem* item) { TreeView1Click(item); }));
    connect(Delete1, &QAction::triggered, this, Guarded([this] { Delete1Click(); }));
    connect(Clear1, &QAction::triggered, this, Guarded([this] { ClearClick(); }));
    connect(btnClear, &QPushButton::clicked, this, Guarded([this] { ClearClick(); }));
    connect(DBNavigator1, &zel::ui::RecordNavigator::deleteClicked, this, Guarded([this] { NavigatorDelete(); }));
    connect(Exit1, &QAction::triggered, this, Guarded([this] { Exit1Click(); }));
    // Closing by this button does not go through Exit1Click, so a changed logging switch is not
    // stored.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The query is opened first and then given to both the grid and the navigator, so they work on
    // the same set of records and both follow the filter set from the tree.
    ADOQuery1->open();
    DBGrid1->setDataSet(ADOQuery1);
    zel::ui::followDataSet(DBGrid1, ADOQuery1, officeui::RunCommand);
    DBNavigator1->setDataSet(ADOQuery1);
}

// The grid and the navigator let go of the query before the base destructor deletes the child
// objects, in whatever order that happens.
TfrmLog::~TfrmLog()
{
    DBGrid1->setDataSet(nullptr);
    DBNavigator1->setDataSet(nullptr);
}

// The root has no parent and gives an empty module_, which stands for no filter; a child gives its
// caption as the module. module_ has to change together with the filter, because ClearClick passes
// it on instead of reading the filter. The filter text is set before filtering is switched on, so
// the filter of the previous module is not applied again in between.
void TfrmLog::TreeView1Click(QTreeWidgetItem* item)
{
    if (!item)
        return;
    Panel2->setText(QStringLiteral(" ") + item->text(0));
    module_ = item->parent() ? item->text(0) : QString();
    if (module_.isEmpty()) {
        ADOQuery1->setFiltered(false);
    } else {
        ADOQuery1->setFilter(LogModuleFilter(module_));
        ADOQuery1->setFiltered(true);
    }
    DBGrid1->setFocus();
}

// Asks its own question and then hands over to NavigatorDelete, which asks again before removing.
// The menu therefore takes two confirmations and the navigator's button one.
void TfrmLog::Delete1Click()
{
    if (session().UserLevel != 0 || ADOQuery1->isEmpty())
        return;
    if (!officeui::askYesNo(QStringLiteral("确定要删这条数据吗?"), QStringLiteral("系统提示"), this))
        return;
    NavigatorDelete();
}

// Both ways of deleting one record end here. The level is tested although the controls are
// disabled or hidden for other users, and an empty log returns before the question, as there is no
// current record to remove.
void TfrmLog::NavigatorDelete()
{
    if (session().UserLevel != 0 || ADOQuery1->isEmpty())
        return;
    if (!officeui::askYesNo(QStringLiteral("确定要删除这条数据吗?"), QStringLiteral("系统提示"), this))
        return;
    ADOQuery1->remove();
}

// The rows are deleted by ClearOperationLog and not through ADOQuery1, so the query has to be
// refreshed afterwards or the grid would go on listing them. The part to clear is module_, empty
// when the root is selected.
void TfrmLog::ClearClick()
{
    if (session().UserLevel != 0)
        return;
    if (!officeui::askYesNo(QStringLiteral("确定要删除当前显示的日志内容吗?"), QStringLiteral("系统提示"), this))
        return;
    ClearOperationLog(module_);
    ADOQuery1->refresh();
}

// Ticking the menu item changes nothing in the settings file until this runs. A failed write is
// reported and the window still closes.
void TfrmLog::Exit1Click()
{
    zel::text::IniFile ini(settings::programFilePath());
    if (!settings::ControlLog.write(ini, EnableLog->isChecked()))
        ShowMessageBox(QStringLiteral("设置文件【%1】不能写入，日志开关没有保存").arg(ini.fileName()),
                       MessageIcon::Warning);
    accept();
}

// The column widths depend on the width of the grid, so they are worked out again after each
// resize.
void TfrmLog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitColumns();
}

// Starts from the widths held in the column definitions, which the constructor sets to 75 + 317 +
// 102 + 90 + 80 = 664 pixels. FitGridColumns changes the list in place to suit the viewport, the
// part of the grid left for cells beside headers and scroll bar, and the second loop applies the
// result column by column.
void TfrmLog::fitColumns()
{
    QList<int> widths;
    for (int i = 0; i < DBGrid1->gridColumnCount(); ++i)
        widths << DBGrid1->gridColumn(i).width;
    FitGridColumns(widths, DBGrid1->viewport()->width());
    for (int i = 0; i < widths.size(); ++i)
        DBGrid1->setColumnWidth(i, widths[i]);
}

void ShowOperationLog()
{
    TfrmLog dialog;
    dialog.exec();
}
