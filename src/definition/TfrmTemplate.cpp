/*
 * Keeps the list of Word and Excel template files that belong to each application, and the field
 * rows that tie a template's fields to bookmarks or columns. Table1 is the template list and
 * Table2 the field rows; both are opened on the pair of tables for the current Kind and are linked
 * by Tableid. Choosing an application in the tree filters Table1, the property button generates
 * and shows the rows of the current template, and the Word/Excel tabs close both tables and reopen
 * them on the other pair. Typed changes are posted before the filter, the kind or the page
 * changes. TablesReady stays false until the tables have been opened, and the handlers test it
 * before they work on the data.
 */
#include "definition/TfrmTemplate.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/directory/AppRegistry.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/output/TemplateOutput.h"
#include "library/store/FileUtils.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbNavigator.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zel;

using zel::db::DataSet;
using zel::def::TemplateKind;

namespace {

// Doubles as the mark for "no application chosen": Panel2 starts with this text and btnAddClick
// compares against it, so both must use the same constant.
const QString AllTemplatesText = QStringLiteral("全部模板");

QString templateCaption(TemplateKind kind)
{
    return kind == TemplateKind::Excel ? QStringLiteral("模板定义--EXCEL模板") : QStringLiteral("模板定义--WORD模板");
}

zel::ui::GridColumn templateGridColumn(const QString& field, const QString& title)
{
    zel::ui::GridColumn c;
    c.fieldName = field;
    c.title = title;
    return c;
}

} // namespace

// Builds the widgets, connects the signals and adds the table handlers before it calls FormCreate,
// which already needs the grids, the navigator, the tree and both pages.
TfrmTemplate::TfrmTemplate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTemplate"));
    setWindowTitle(templateCaption(Kind));
    // Starts the dialog in ProgramDir, the same folder that btnChooseClick hands to
    // StoredTemplateName. An empty result means that nothing was chosen.
    chooseFile = [](const QString& title, const QString& filter) {
        FileDialogRequest request;
        request.title = title;
        request.filter = filter;
        request.folder = ProgramDir;
        return FileDialogHook(request);
    };

    Table1 = new zel::db::Table(&LibraryConnection(), this);
    Table1->setObjectName(QStringLiteral("Table1"));
    Table2 = new zel::db::Table(&LibraryConnection(), this);
    Table2->setObjectName(QStringLiteral("Table2"));
    DataSource1 = new DataSource(this);
    DataSource2 = new DataSource(this);

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("         WORD与EXCEL数据套打模板定义"), this), 1);
    SpeedButton1 = new QPushButton(QStringLiteral("关闭"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::accept);
    top->addWidget(SpeedButton1);
    outer->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setToolTip(QStringLiteral("单击显示窗体对应的模板记录"));
    left->addWidget(TreeView1, 1);
    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->setToolTip(QStringLiteral("选择WORD模板或EXCEL模板"));
    PageControl2->addTab(new QWidget, QStringLiteral("Word模板"));
    PageControl2->addTab(new QWidget, QStringLiteral("Excel模板"));
    // The two pages are empty, and the tabs serve only as a switch between the kinds. The height
    // is therefore held to the tab bar plus 8 pixels, which leaves the rest of the column to the
    // tree.
    PageControl2->setMaximumHeight(PageControl2->tabBar()->sizeHint().height() + 8);
    left->addWidget(PageControl2);
    body->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    Panel2 = new QLabel(AllTemplatesText, this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setFrameShape(QFrame::Panel);
    right->addWidget(Panel2);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    right->addWidget(PageControl1, 1);
    body->addLayout(right, 3);
    outer->addLayout(body, 1);

    // The template list.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* listPage = new QVBoxLayout(TabSheet1);
    DBGrid1 = new zel::ui::DataGrid(TabSheet1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setToolTip(QStringLiteral("双击打开模板文件"));
    listPage->addWidget(DBGrid1, 1);
    auto* buttons = new QHBoxLayout;
    // The buttons start disabled because no application is chosen yet; TreeView1DblClick enables
    // all four together.
    const auto button = [this, buttons](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), TabSheet1);
        b->setObjectName(QString::fromLatin1(name));
        b->setEnabled(false);
        buttons->addWidget(b);
        return b;
    };
    btnAdd = button("btnAdd", "添加记录");
    btnDelete = button("btnDelete", "删除记录");
    btnChoose = button("btnChoose", "选择模板");
    btnProper = button("btnProper", "属性定义");
    buttons->addStretch();
    listPage->addLayout(buttons);
    GroupBox2 = new QGroupBox(TabSheet1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* excelForm = new QFormLayout(GroupBox2);
    // The edits are bound to DataSource1 and so follow the current row of the template list. The
    // source has no data set at this point; openTables supplies it.
    const auto edit = [this](const char* name, const char* field) {
        auto* e = new zel::ui::DbEdit(GroupBox2);
        e->setObjectName(QString::fromLatin1(name));
        e->bind(DataSource1, QString::fromLatin1(field));
        return e;
    };
    firstrow = edit("firstrow", "Firstrow");
    Sheetname = edit("Sheetname", "sheetname");
    reportname = edit("reportname", "reportname");
    excelForm->addRow(QStringLiteral("起始行"), firstrow);
    excelForm->addRow(QStringLiteral("Sheet名称"), Sheetname);
    excelForm->addRow(QStringLiteral("报表名称"), reportname);
    // Hidden to match the Word tab, which is the first one selected; PageControl2Change shows the
    // box for Excel.
    GroupBox2->hide();
    listPage->addWidget(GroupBox2);
    PageControl1->addTab(TabSheet1, QStringLiteral("模板列表"));

    // The field rows of one template.
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    auto* rowsPage = new QVBoxLayout(TabSheet3);
    auto* rowsTop = new QHBoxLayout;
    DBNavigator1 = new zel::ui::DbNavigator([](const std::function<void()>& f) { RunGuarded(f); }, TabSheet3);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setVisibleButtons(zel::ui::DbNavigator::Moves | zel::ui::DbNavigator::Insert
                                    | zel::ui::DbNavigator::Delete | zel::ui::DbNavigator::Edit
                                    | zel::ui::DbNavigator::Post | zel::ui::DbNavigator::Cancel);
    DBNavigator1->confirmDelete = [] { return true; }; // the rows ask themselves
    DBNavigator1->useRecordHints();
    rowsTop->addWidget(DBNavigator1);
    rowsTop->addStretch();
    BitBtn5 = new QPushButton(QStringLiteral("返回模板列表"), TabSheet3);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    rowsTop->addWidget(BitBtn5);
    rowsPage->addLayout(rowsTop);
    DBGrid2 = new zel::ui::DataGrid(TabSheet3);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    rowsPage->addWidget(DBGrid2, 1);
    rowsPage->addWidget(new QLabel(QStringLiteral("书签可写成“书签,起始位,长度”，只输出值的一部分，"
                                                  "如“日期,1,4”输出日期的年份"),
                                   TabSheet3));
    rowsPage->addWidget(
        new QLabel(QStringLiteral("书签后加“,日期大写”，日期以中文大写输出，如“日期,日期大写”"), TabSheet3));
    PageControl1->addTab(TabSheet3, QStringLiteral("模板属性"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->showMessage(QStringLiteral("自定义Word和Excel模板，实现数据到特定格式文件的输出。"));
    outer->addWidget(StatusBar1);

    // A double click on the item that is already current does not raise currentItemChanged, so
    // this connection is what applies that item's filter again.
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
            Guarded([this](QTreeWidgetItem* item) { TreeView1DblClick(item); }));
    // Choosing an application (a click or the arrow keys) shows its templates at once.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            Guarded([this](QTreeWidgetItem* item, QTreeWidgetItem*) { TreeView1DblClick(item); }));
    connect(PageControl2, &QTabWidget::currentChanged, this, Guarded([this](int index) { PageControl2Change(index); }));
    connect(btnAdd, &QPushButton::clicked, this, Guarded([this] { btnAddClick(); }));
    connect(btnDelete, &QPushButton::clicked, this, Guarded([this] { btnDeleteClick(); }));
    connect(btnChoose, &QPushButton::clicked, this, Guarded([this] { btnChooseClick(); }));
    connect(btnProper, &QPushButton::clicked, this, Guarded([this] { btnProperClick(); }));
    connect(BitBtn5, &QPushButton::clicked, this, Guarded([this] { BitBtn5Click(); }));
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, Guarded([this] { DBGrid1DblClick(); }));

    // The rows belong to the template shown in the list.
    Table2->beforePost.add(this, [this](DataSet& ds) {
        // Written on each post, so a row inserted with the navigator gets its owner without the
        // user typing it. With template 7 current in the list, the new row is stored with Tableid
        // 7 and matches the filter "Tableid=7" that btnProperClick set.
        ds.fieldByName(QStringLiteral("Tableid"))->setAsInteger(currentTemplateId());
    });
    // Runs before the row is removed; answering no throws Abort, which leaves the handler before
    // the deletion takes place.
    Table2->beforeDelete.add(this, [](DataSet&) {
        if (!AskYesNo(QStringLiteral("确定要删除这条模板属性吗?")))
            throw zel::db::Abort{};
    });

    FormCreate();
}

TfrmTemplate::~TfrmTemplate()
{
    // The tables are children of the window and were created before the grids, so Qt may destroy
    // them first. Detaching here keeps the grids and data sources from holding a pointer to a
    // table that is gone.
    DBGrid1->setDataSet(nullptr);
    DBGrid2->setDataSet(nullptr);
    DataSource1->setDataSet(nullptr);
    DataSource2->setDataSet(nullptr);
}

void TfrmTemplate::FormCreate()
{
    SetStandardFormSize(*this);
    // Both pages were added visible, so this hides the property page before the window is first
    // shown. Table2 is not open yet, and its pending-row check is skipped.
    showListPage();

    // Level 0 is the administrator. For anyone else OwnerAppFilter is asked about the user's
    // applications; for the administrator the text stays empty.
    const bool administrator = session().UserLevel == 0;
    QString owned;
    if (!administrator)
        OwnerAppFilter(session().CurrentUserName, owned);
    // The filter is set before openTables opens the table, so the list is restricted from its
    // first display.
    Table1->setFiltered(true);
    Table1->setFilter(zel::def::TemplateListFilter(administrator, owned));
    // Only switches filtering on; the filter text for one template is set in btnProperClick.
    Table2->setFiltered(true);

    if (!zel::def::MissingTemplateTables(LibraryConnection()).isEmpty()) {
        if (!AskYesNo(QStringLiteral("你使用的可能是升级版，确定要使用模板定义功能吗"), QStringLiteral("系统信息")))
            return; // the window stays empty
        // A DbError is shown and ends the setup just as answering no does: TablesReady stays false
        // and the tree gets no items, so the four buttons are never enabled.
        try {
            zel::def::CreateTemplateTables();
        } catch (const zel::db::DbError& e) {
            ShowMessageBox(e.message(), MessageIcon::Error);
            return;
        }
    }
    openTables();
    // While this is false, changing the kind still switches the caption and the Excel box but
    // opens no table.
    TablesReady = true;

    Applications = zel::def::ReadTemplateApplications(LibraryConnection(), administrator, session().CurrentUserName);
    if (zel::def::ShowsApplicationTree(administrator, owned)) {
        QStringList titles;
        for (const zel::def::TemplateApplication& app : std::as_const(Applications)) {
            // Several entries may share a title; the tree gets one node for them. btnAddClick also
            // stops at the first entry with the title, so the node stands for that entry when the
            // default table is looked up.
            if (titles.contains(app.title))
                continue;
            titles << app.title;
            auto* item = new QTreeWidgetItem(TreeView1, {app.title});
            item->setData(0, Qt::UserRole, GetAppIconIndex(app.title, 1));
        }
        TreeView1->expandAll();
    }
}

// Expects both tables to be closed: FormCreate calls it before the first opening, and
// PageControl2Change closes them beforehand. The grids are detached while the names change and are
// attached again once the new tables are open.
void TfrmTemplate::openTables()
{
    const zel::def::TemplateTableNames names = zel::def::TemplateTablesOf(Kind);
    DBGrid1->setDataSet(nullptr);
    DBGrid2->setDataSet(nullptr);
    Table1->setTableName(names.list);
    Table2->setTableName(names.rows);
    Table1->open();
    Table2->open();
    DataSource1->setDataSet(Table1);
    DataSource2->setDataSet(Table2);
    DBNavigator1->setDataSource(DataSource2);
    DBGrid1->setDataSet(Table1);
    DBGrid2->setDataSet(Table2);
    setListColumns();
    setRowColumns();
}

// The field holding the file name depends on Kind, so the columns are built anew each time the
// tables are opened, and then sized by FormPaint.
void TfrmTemplate::setListColumns()
{
    std::vector<zel::ui::GridColumn> columns;
    columns.push_back(templateGridColumn(QStringLiteral("AppName"), QStringLiteral("窗体名称")));
    columns.push_back(templateGridColumn(zel::def::TemplateTablesOf(Kind).fileName, QStringLiteral("模板名称")));
    DBGrid1->setColumns(std::move(columns));
    FormPaint();
}

// Excel rows place a field by column, Word rows by bookmark, so the second column follows Kind.
void TfrmTemplate::setRowColumns()
{
    std::vector<zel::ui::GridColumn> columns;
    columns.push_back(templateGridColumn(QStringLiteral("Field"), QStringLiteral("字段")));
    if (Kind == TemplateKind::Excel)
        columns.push_back(templateGridColumn(QStringLiteral("col"), QStringLiteral("列")));
    else
        columns.push_back(templateGridColumn(QStringLiteral("Bookmark"), QStringLiteral("书签(文字型窗体域)")));
    DBGrid2->setColumns(std::move(columns));
}

void TfrmTemplate::showListPage()
{
    // A field row being typed is written before its page goes.
    if (Table2->isActive())
        Table2->checkBrowseMode();
    // The page to show is made visible and current before the other is hidden. In the reverse
    // order the current tab would be the one hidden, and Qt would have to pick another. Indexes 0
    // and 1 follow the order of the addTab calls.
    PageControl1->setTabVisible(0, true);
    PageControl1->setCurrentIndex(0);
    PageControl1->setTabVisible(1, false);
}

void TfrmTemplate::showPropertyPage()
{
    PageControl1->setTabVisible(1, true);
    PageControl1->setCurrentIndex(1);
    PageControl1->setTabVisible(0, false);
}

// Returns 0 when the list is closed or has no row, so callers need not test for that before
// asking.
int TfrmTemplate::currentTemplateId() const
{
    if (!Table1->isActive() || Table1->isEmpty())
        return 0;
    return int(Table1->fieldByName(QStringLiteral("Tableid"))->asInteger());
}

// Does nothing when no row is being edited or inserted. If the post throws, the caller stops there
// too, so the filter or kind change that was to follow does not happen.
void TfrmTemplate::postList()
{
    if (Table1->isActive() && Table1->state() != DataSet::State::Browse)
        Table1->post();
}

void TfrmTemplate::TreeView1DblClick(QTreeWidgetItem* item)
{
    // currentItemChanged passes null when the tree no longer has a current item; the last
    // application then stays chosen.
    if (!item)
        return;
    const QString title = item->text(0);
    if (TablesReady) {
        // The row is posted under the old filter, before the new one can take it out of view.
        postList();
        Table1->setFilter(zel::def::ApplicationTemplateFilter(title));
    }
    Panel2->setText(title);
    for (QPushButton* b : {btnAdd, btnDelete, btnChoose, btnProper})
        b->setEnabled(true);
    showListPage();
}

void TfrmTemplate::PageControl2Change(int index)
{
    // Index 1 is the Excel tab; every other value counts as Word.
    const TemplateKind kind = index == 1 ? TemplateKind::Excel : TemplateKind::Word;
    if (kind == Kind)
        return;
    if (TablesReady) {
        // What was typed is written before the tables change.
        postList();
        if (Table2->isActive())
            Table2->checkBrowseMode();
        Table1->close();
        Table2->close();
    }
    // Kind changes only after the old tables are posted and closed, and before openTables, which
    // reads it to choose the table names and columns.
    Kind = kind;
    GroupBox2->setVisible(Kind == TemplateKind::Excel);
    setWindowTitle(templateCaption(Kind));
    // The rows shown belonged to a template of the other kind.
    showListPage();
    if (TablesReady)
        openTables();
}

void TfrmTemplate::btnAddClick()
{
    const QString title = Panel2->text();
    if (title == AllTemplatesText) {
        ShowMessageBox(QStringLiteral("请选择窗体名称！"), MessageIcon::Warning);
        return;
    }
    if (!TablesReady)
        return;
    // Stays empty if no entry has the title; NewTemplateDefaults then receives an empty table
    // name.
    QString firstTable;
    for (const zel::def::TemplateApplication& app : std::as_const(Applications)) {
        if (app.title == title) {
            firstTable = app.firstTable;
            break;
        }
    }
    const zel::def::NewTemplateRow row = zel::def::NewTemplateDefaults(Kind, title, firstTable);
    // Stands outside the try block, so a failure to post the earlier row does not reach the cancel
    // meant for the new one.
    postList();
    Table1->append();
    try {
        Table1->fieldByName(QStringLiteral("TableName"))->setAsString(row.tableName);
        Table1->fieldByName(QStringLiteral("AppName"))->setAsString(row.appName);
        // The three report fields are written only when the defaults carry a first row.
        if (row.firstRow) {
            Table1->fieldByName(QStringLiteral("Firstrow"))->setAsInteger(*row.firstRow);
            Table1->fieldByName(QStringLiteral("sheetname"))->setAsString(row.sheetName);
            Table1->fieldByName(QStringLiteral("reportname"))->setAsString(row.reportName);
        }
        Table1->post();
    } catch (...) {
        // A row that cannot be written is not left half made.
        if (Table1->state() != DataSet::State::Browse)
            Table1->cancel();
        throw;
    }
}

void TfrmTemplate::btnDeleteClick()
{
    // TablesReady is tested first, so isEmpty is not asked of a table that was never opened.
    if (!TablesReady || Table1->isEmpty())
        return;
    if (!AskYesNo(QStringLiteral("确定要删除这条数据吗?"), QStringLiteral("系统信息")))
        return;
    if (Table1->state() != DataSet::State::Browse)
        Table1->cancel();
    Table1->remove();
}

void TfrmTemplate::btnChooseClick()
{
    if (!TablesReady || Table1->isEmpty())
        return;
    const QString filter = Kind == TemplateKind::Excel ? QStringLiteral("Excel文档(*.xls)|*.xls;*.xlsx")
                                                       : QStringLiteral("Word文档(*.DOC)|*.doc;*.docx;*.wps");
    const QString chosen = chooseFile(Kind == TemplateKind::Excel ? QStringLiteral("选择Excel模板文件")
                                                                  : QStringLiteral("选择Word模板文件"),
                                      filter);
    if (chosen.isEmpty())
        return;
    // The dialog takes a typed name too: only a template that is there is kept.
    if (!QFileInfo(chosen).isFile()) {
        ShowMessageBox(QStringLiteral("模板文件“%1”不存在！").arg(QDir::toNativeSeparators(chosen)),
                       MessageIcon::Warning);
        return;
    }
    // The stored name is derived from the chosen path and the program folder; DBGrid1DblClick
    // turns it back into a path with ResolveTemplateFile.
    const QString stored = zel::def::StoredTemplateName(chosen, ProgramDir);
    // Decides how a failure is undone. If the row was only being browsed, the edit begun here is
    // cancelled as a whole; if the user was already editing it, only the file name goes back to
    // its former value and the other typed fields remain.
    const bool wasBrowsing = Table1->state() == DataSet::State::Browse;
    zel::db::Field* name = Table1->fieldByName(zel::def::TemplateTablesOf(Kind).fileName);
    const QVariant before = name->value();
    if (wasBrowsing)
        Table1->edit();
    try {
        name->setAsString(stored);
        Table1->post();
    } catch (...) {
        // The row keeps the name it had (and what else was typed in it).
        if (wasBrowsing)
            Table1->cancel();
        else
            name->setValue(before);
        throw;
    }
}

void TfrmTemplate::btnProperClick()
{
    if (!TablesReady || Table1->isEmpty())
        return;
    // A newly typed row has to be stored before its TableName and Tableid are read below.
    postList();
    TemplateTableName = Table1->fieldByName(QStringLiteral("TableName"))->asString().trimmed();
    // Without a table name there are no fields to generate rows from, so the list page stays.
    if (TemplateTableName.isEmpty())
        return;
    const int id = currentTemplateId();
    try {
        // A DbError is reported but does not end the method: the property page still opens with
        // whatever rows the template already has.
        zel::def::GenerateTemplateFieldRows(LibraryConnection(), Kind, id, TemplateTableName,
                                            Table1->fieldByName(QStringLiteral("AppName"))->asString().trimmed());
    } catch (const zel::db::DbError&) {
        ShowMessageBox(QStringLiteral("数据表不存在..."), MessageIcon::Error);
    }
    setRowColumns();
    // Settles a field row still being edited before the filter moves to another template. For id
    // 12 the filter becomes "Tableid=12".
    Table2->checkBrowseMode();
    Table2->setFilter(QStringLiteral("Tableid=") + QString::number(id));
    // The rows were generated through the connection and not through Table2, so the table must be
    // read again to show them.
    Table2->refresh();
    showPropertyPage();
}

void TfrmTemplate::BitBtn5Click()
{
    postList();
    showListPage();
}

void TfrmTemplate::DBGrid1DblClick()
{
    if (!TablesReady || Table1->isEmpty())
        return;
    const QString name = Table1->fieldByName(zel::def::TemplateTablesOf(Kind).fileName)->asString().trimmed();
    // An empty name means that no file has been chosen for this template yet.
    if (name.isEmpty())
        return;
    if (!AskYesNo(QStringLiteral("确认打开当前选择的模板文件吗？"), QStringLiteral("系统信息")))
        return;
    const QString file = ResolveTemplateFile(name);
    if (!QFileInfo::exists(file)) {
        ShowMessageBox(QStringLiteral("模板文件“%1”不存在！").arg(QDir::toNativeSeparators(file)),
                       MessageIcon::Warning);
        return;
    }
    // The hook may be unset, so it is tested before the call; an unset hook and one that returns
    // false lead to the same message.
    if (!OpenDocumentHook || !OpenDocumentHook(file))
        ShowMessageBox(QStringLiteral("没有能打开模板文件“%1”的程序。").arg(QDir::toNativeSeparators(file)),
                       MessageIcon::Warning);
}

void TfrmTemplate::FormPaint()
{
    // Gives each of the two columns half the visible width less 15 pixels: a viewport of 630 gives
    // 315 - 15 = 300 each and leaves 30 free. Up to a width of 31 the result is zero or less, and
    // the columns keep their size.
    const int width = DBGrid1->viewport()->width() / 2 - 15;
    if (width > 0)
        for (int c = 0; c < 2; ++c)
            DBGrid1->setColumnWidth(c, width);
}

void TfrmTemplate::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormPaint();
}
