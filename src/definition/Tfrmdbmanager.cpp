/*
 * Shows the tables of the open library and changes them through the one LibraryConnection(). A
 * click in the tree sets ManagedTable; LoadTableFields then writes that table's columns to the
 * structure table and reads them back through ADOQuery1, whose current row is what the modify and
 * delete commands work on. Records take a separate path, through tmpTable into the lower grid.
 * After a change the lists are read again from the database, not patched in place, so a table has
 * to be chosen before the field commands have an effect.
 */
#include "definition/Tfrmdbmanager.h"

#include "definition/ColumnStatements.h"
#include "definition/TableManager.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <tuple>

using namespace zel;

using zel::db::DbError;

using namespace zel;

namespace {

// A refusal of the library: the engine's own words go to standard error, the user reads the
// cause in Chinese.
void reportRefusal(const QString& userText, const DbError& e)
{
    qWarning("数据库管理: %s", qPrintable(e.message()));
    ShowMessageBox(userText, MessageIcon::Error);
}

} // namespace

// Builds the widgets first, then the field panel and the two data sets, and fills the table list
// last, because LoadTableList writes to the tree, the source combo and the count label. No table
// is chosen yet at the end: ManagedTable stays empty until a click or a newly made table sets it.
Tfrmdbmanager::Tfrmdbmanager(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmdbmanager"));
    setWindowTitle(QStringLiteral("数据库管理"));
    ask = [](const QString& text) { return AskYesNo(text); };
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("       数据库表管理"), this));
    auto* buttons = new QHBoxLayout;
    // The handlers capture this and look up members at click time, so the buttons can be made here
    // before the panel and grids they act on exist.
    const auto button = [this, buttons](const QString& text, std::function<void()> f) {
        auto* b = new QPushButton(text, this);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, Guarded(std::move(f)));
        return b;
    };
    button(QStringLiteral("修改字段"), [this] { btnModifyFieldClick(); });
    button(QStringLiteral("添加字段"), [this] { btnAddFieldClick(); });
    button(QStringLiteral("删除"), [this] { btnDeleteFieldClick(); });
    button(QStringLiteral("查看数据"), [this] { btnviewClick(); });
    button(QStringLiteral("新建"), [this] {
        NewTablePanel->show();
        NewTableName->setFocus();
    });
    buttons->addStretch();
    button(QStringLiteral("关闭"), [this] { accept(); });
    outer->addLayout(buttons);

    auto* splitter = new QSplitter(this);
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    TablesLabel = new QLabel(left);
    TreeView1 = new QTreeWidget(left);
    TreeView1->setHeaderHidden(true);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    leftLayout->addWidget(TablesLabel);
    leftLayout->addWidget(TreeView1);
    splitter->addWidget(left);
    auto* right = new QSplitter(Qt::Vertical);
    auto* fieldsPage = new QWidget;
    auto* fieldsLayout = new QVBoxLayout(fieldsPage);
    FieldsLabel = new QLabel(fieldsPage);
    DBGrid1 = new zel::ui::DataGrid(fieldsPage);
    DBGrid1->setReadOnly(true);
    fieldsLayout->addWidget(FieldsLabel);
    fieldsLayout->addWidget(DBGrid1);
    right->addWidget(fieldsPage);
    DBGrid2 = new zel::ui::DataGrid;
    DBGrid2->setReadOnly(true);
    DBGrid2->hide();
    right->addWidget(DBGrid2);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 3);
    outer->addWidget(splitter, 1);

    // The new-table panel.
    NewTablePanel = new QWidget(this);
    auto* form = new QFormLayout(NewTablePanel);
    NewTableName = new QLineEdit(NewTablePanel);
    form->addRow(QStringLiteral("表名称："), NewTableName);
    // Radio buttons with the same parent exclude each other in Qt, so CopyStructure alone tells
    // BitBtn1Click which kind of table is wanted.
    NewEmpty = new QRadioButton(QStringLiteral("新建数据表"), NewTablePanel);
    NewEmpty->setToolTip(QStringLiteral("建空的数据表"));
    NewEmpty->setChecked(true);
    CopyStructure = new QRadioButton(QStringLiteral("复制结构"), NewTablePanel);
    CopyStructure->setToolTip(QStringLiteral("复制已有数据表的结构"));
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(NewEmpty);
    kinds->addWidget(CopyStructure);
    form->addRow(kinds);
    dbsource = new QComboBox(NewTablePanel);
    CopyData = new QCheckBox(QStringLiteral("复制结构和数据"), NewTablePanel);
    CopyData->setChecked(true);
    form->addRow(QStringLiteral("表来源："), dbsource);
    form->addRow(CopyData);
    auto* panelButtons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), NewTablePanel);
    auto* cancel = new QPushButton(QStringLiteral("取消"), NewTablePanel);
    panelButtons->addStretch();
    panelButtons->addWidget(ok);
    panelButtons->addWidget(cancel);
    form->addRow(panelButtons);
    outer->addWidget(NewTablePanel);
    NewTablePanel->hide();
    const auto showSource = [this] {
        dbsource->setEnabled(CopyStructure->isChecked());
        CopyData->setEnabled(CopyStructure->isChecked());
    };
    connect(CopyStructure, &QRadioButton::toggled, this, showSource);
    // toggled is emitted only on a change, so the source combo and the data check box need this
    // first call to start disabled beside the preset 新建数据表.
    showSource();
    connect(ok, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
    connect(cancel, &QPushButton::clicked, NewTablePanel, &QWidget::hide);

    Fields = new FieldPanel(this);
    Fields->connection = &LibraryConnection();
    Fields->dialect = LibraryDialect();
    // The argument handed over by the panel is ignored: the table reloaded is the one managed at
    // the time of the call.
    Fields->changed = [this](const QString&) { LoadTableFields(ManagedTable); };
    // The panel floats over the field list, as large as its fields need (the dictionary editor
    // gives the same panel the same size).
    Fields->resize(QSize(300, 170).expandedTo(Fields->sizeHint()));

    ADOQuery1 = new zel::db::Query(&LibraryConnection(), this);
    tmpTable = new zel::db::Table(&LibraryConnection(), this);
    // itemClicked comes from the mouse, not from setCurrentItem or a move with the arrow keys. The
    // highlighted item can therefore differ from ManagedTable, and code that selects an item has
    // to call TreeView1Click itself.
    connect(TreeView1, &QTreeWidget::itemClicked, this,
            Guarded([this](QTreeWidgetItem* item) { TreeView1Click(item->text(0)); }));
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("新建数据表"), this, [this] {
            NewTablePanel->show();
            NewTableName->setFocus();
        });
        menu.addAction(QStringLiteral("删除数据表"), this, Guarded([this] { N1Click(); }));
        menu.addAction(QStringLiteral("数据表导出"))->setEnabled(false);
        // The tree is a scroll area, so the requested point is in viewport coordinates and is
        // mapped from the viewport, not from the tree. exec blocks until the menu closes, which
        // lets the menu live on the stack.
        menu.exec(TreeView1->viewport()->mapToGlobal(at));
    });
    resize(900, 600);
    LoadTableList();
}

// The child objects are destroyed by the base class after this body, so the grids let go of their
// data sets here while both sides still exist.
Tfrmdbmanager::~Tfrmdbmanager()
{
    DBGrid1->setDataSet(nullptr);
    DBGrid2->setDataSet(nullptr);
}

// Fills the tree and the copy-source combo from the same filtered names, so a table hidden in one
// can't be picked in the other. When the names can't be read, both stay empty and the label shows
// 0个. ManagedTable is left as it is.
void Tfrmdbmanager::LoadTableList()
{
    TreeView1->clear();
    dbsource->clear();
    QStringList names;
    try {
        names = LibraryConnection().tableNames();
    } catch (const DbError& e) {
        reportRefusal(QStringLiteral("数据表的列表读不出来，请检查资源库是否还能打开。"), e);
    }
    int shown = 0;
    for (const QString& name : std::as_const(names)) {
        // Skipped names don't count either: from A, ~B and C, with none of them a system table,
        // the tree gets A and C and the label says 2个.
        if (zel::IsSystemTableName(name) || name.contains(QLatin1Char('~')))
            continue;
        new QTreeWidgetItem(TreeView1, {name});
        dbsource->addItem(name);
        ++shown;
    }
    TablesLabel->setText(QStringLiteral("     数据表  ") + QString::number(shown) + QStringLiteral("个"));
}

void Tfrmdbmanager::TreeView1Click(const QString& table)
{
    ManagedTable = table.trimmed();
    LoadTableFields(ManagedTable);
}

// Goes through the structure table instead of showing the column list directly: old rows for the
// table are deleted, one row per column is inserted, and ADOQuery1 selects them for the grid. A
// failure while refreshing is reported but doesn't end the method; the query still shows what rows
// the structure table holds.
void Tfrmdbmanager::LoadTableFields(const QString& table)
{
    zel::db::Connection& c = LibraryConnection();
    // The grid lets go before the query closes, and the query closes before the rows it was
    // reading are replaced.
    DBGrid1->setDataSet(nullptr);
    ADOQuery1->close();
    const QString structure = DbStruTableName();
    qint64 rows = 0;
    try {
        if (!c.tableExists(structure))
            CreateDbStruTable();
        // Opened only after the structure table is known to exist, and committed after the last
        // insert, so the delete and the inserts take effect as one.
        zel::db::Transaction unit(c);
        c.execute(QStringLiteral("delete from ") + structure + QStringLiteral(" where tablename=:t"), {{"t", table}});
        for (const zel::db::ColumnInfo& col : c.columns(table)) {
            QString type;
            // Writes the displayed type name into type, which the size rule below compares.
            FieldTypeName(col.type, type);
            c.execute(QStringLiteral("insert into ") + structure
                          + QStringLiteral(" (tablename, EField, Type, fieldsize) values (:t, :f, :y, :s)"),
                      {{"t", table},
                       {"f", col.name},
                       {"y", type},
                       {"s", type == QStringLiteral("字符") ? QVariant(col.size) : QVariant()}});
        }
        unit.commit();
        // A table name can't be a bound parameter, so it is bracketed into the text, unlike the :t
        // value above. If the count fails, rows stays 0 and the label says so, while the field
        // rows are already committed.
        rows = c.scalar(QStringLiteral("select count(*) from ") + BracketName(table)).toLongLong();
    } catch (const DbError& e) {
        reportRefusal(QStringLiteral("【数据表:") + table
                          + QStringLiteral("】的字段读不出来，它可能已被删除或正被占用。"),
                      e);
    }
    FieldsLabel->setText(table + QStringLiteral("【包含数据:") + QString::number(rows) + QStringLiteral("条】"));
    ADOQuery1->setSql(QStringLiteral("select * from ") + structure + QStringLiteral(" where tablename=:t order by id"));
    ADOQuery1->setParam(QStringLiteral("t"), table);
    try {
        ADOQuery1->open();
    } catch (const DbError& e) {
        reportRefusal(QStringLiteral("【数据表:") + table + QStringLiteral("】的字段列表打不开。"), e);
        // The grid stays without a data set here, and an open record view is not refreshed.
        return;
    }
    DBGrid1->setDataSet(ADOQuery1);
    std::vector<zel::ui::GridColumn> columns;
    // Widths of their own: the scratch table's wide text columns would push 大小 past the grid's edge.
    const int em = DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("字"));
    for (const auto& [field, title, chars] : {std::tuple{"tablename", "数据表名", 8},
                                              {"EField", "字段名称", 9},
                                              {"Type", "类型", 5},
                                              {"fieldsize", "大小", 4}}) {
        zel::ui::GridColumn col;
        col.fieldName = QString::fromUtf8(field);
        col.title = QString::fromUtf8(title);
        // Width in characters plus a 12 pixel margin: with a 14 pixel character, 字段名称 gets 9 * 14
        // + 12 = 138 pixels.
        col.width = chars * em + 12;
        columns.push_back(col);
    }
    DBGrid1->setColumns(std::move(columns));
    if (DBGrid2->isVisible())
        showRecords(true); // the record view follows the table shown
}

// An empty row stands for "nothing selected", and callers test its field for that. The field name
// is the one text returned untrimmed, as stored; the others are trimmed.
FieldPanel::FieldRow Tfrmdbmanager::currentRow() const
{
    if (!ADOQuery1->isActive() || ADOQuery1->isEmpty())
        return {};
    const auto text = [this](const char* name) { return ADOQuery1->fieldByName(QString::fromUtf8(name))->asString(); };
    return {text("tablename").trimmed(), text("EField"), text("Type").trimmed(), text("fieldsize").trimmed()};
}

void Tfrmdbmanager::btnAddFieldClick()
{
    if (ManagedTable.isEmpty())
        return;
    // The panel is a child of the dialog, so the point 20, 10 inside the grid is converted to
    // dialog coordinates.
    Fields->move(DBGrid1->mapTo(this, QPoint(20, 10)));
    Fields->openToAdd(ManagedTable, ManagedTable);
}

void Tfrmdbmanager::btnModifyFieldClick()
{
    const FieldPanel::FieldRow row = currentRow();
    if (row.field.isEmpty())
        return;
    Fields->move(DBGrid1->mapTo(this, QPoint(20, 10)));
    Fields->openToModify(row.table, row);
    // Comes after openToModify, so the size box ends up enabled whatever state that call left it
    // in.
    Fields->FieldSize->setEnabled(true);
}

void Tfrmdbmanager::btnDeleteFieldClick()
{
    const FieldPanel::FieldRow row = currentRow();
    if (row.field.isEmpty())
        return;
    // Ends inside an open bracket that each message closes: for table T and field F, 【数据表:T】->【F
    // is followed by 】删除成功!.
    const QString where = QStringLiteral("【数据表:") + row.table + QStringLiteral("】->【") + row.field.trimmed();
    if (row.type != QStringLiteral("自动")
        && !ask(where + QStringLiteral("】字段,确定删除吗(该字段如果已经包含数据，则数据是不可恢复的!!!)?")))
        return;
    if (DropFieldColumn(LibraryConnection(), Fields->dialect, row.table, row)) {
        ShowMessageBox(where + QStringLiteral("】删除成功!"), MessageIcon::Information);
        LoadTableFields(ManagedTable);
    }
    // Runs whether or not the column was dropped, so the panel doesn't stay open on a field that
    // may be gone.
    Fields->hide();
}

void Tfrmdbmanager::btnviewClick()
{
    showRecords(!DBGrid2->isVisible());
}

// Closes first in either case, so a call with true also serves to reload after the managed table
// changed. If no table is managed or opening fails, the lower grid is still shown, but empty.
void Tfrmdbmanager::showRecords(bool show)
{
    DBGrid2->setDataSet(nullptr);
    tmpTable->close();
    if (show && !ManagedTable.isEmpty()) {
        tmpTable->setTableName(ManagedTable);
        try {
            tmpTable->openAsync(); // a large table shows its first rows at once
            DBGrid2->setDataSet(tmpTable);
        } catch (const DbError& e) {
            reportRefusal(QStringLiteral("【数据表:") + ManagedTable + QStringLiteral("】的数据打不开。"), e);
        }
    }
    DBGrid2->setVisible(show);
}

// Makes the table, then reloads the list and selects the newcomer. An empty name just closes the
// panel; an unusable or refused one leaves it open for correction.
void Tfrmdbmanager::BitBtn1Click()
{
    const QString name = NewTableName->text().trimmed();
    if (name.isEmpty()) {
        NewTablePanel->hide();
        return;
    }
    if (const QString refusal = zel::def::UnusableNameMessage(name, QStringLiteral("数据表名")); !refusal.isEmpty()) {
        ShowMessageBox(refusal, MessageIcon::Error);
        return; // the panel stays with the name typed
    }
    zel::db::Connection& c = LibraryConnection();
    try {
        if (CopyStructure->isChecked()) {
            const QString source = dbsource->currentText().trimmed();
            // SELECT INTO creates the target itself from the columns of the source, so no Create
            // Table comes before it.
            QString sql = QStringLiteral("SELECT * INTO ") + BracketName(name) + QStringLiteral(" FROM ")
                + BracketName(source);
            if (!CopyData->isChecked())
                sql += QStringLiteral(" WHERE 1=0"); // the structure without a row
            c.execute(sql);
            ShowMessageBox(QStringLiteral("【数据表:") + name + QStringLiteral("】 复制成功!"),
                           MessageIcon::Information);
        } else {
            // The new table starts with a single self-numbering id column, written in the dialect
            // of the mode: IDENTITY (1, 1) counts from 1 in steps of 1.
            c.execute(QStringLiteral("Create Table ") + BracketName(name) + QStringLiteral(" (")
                      + (session().NetworkMode ? QStringLiteral("id  [int] IDENTITY (1, 1) NOT NULL")
                                               : QStringLiteral("id AUTOINCREMENT"))
                      + QLatin1Char(')'));
            ShowMessageBox(QStringLiteral("【数据表:") + name
                               + QStringLiteral("】 新建成功,点击\"添加字段\"完善数据项!"),
                           MessageIcon::Information);
            NewTableName->clear();
        }
    } catch (const DbError& e) {
        QString cause = QStringLiteral("数据库拒绝了这个操作。");
        // The cause is looked up only after the refusal, the taken name first and the vanished
        // source second. These lookups use the same connection and can fail too, hence the inner
        // try.
        try {
            if (c.tableExists(name))
                cause = QStringLiteral("已经有这个名称的数据表，请换一个名称。");
            else if (CopyStructure->isChecked() && !c.tableExists(dbsource->currentText().trimmed()))
                cause = QStringLiteral("要复制的数据表【") + dbsource->currentText().trimmed()
                    + QStringLiteral("】不存在。");
        } catch (const DbError&) {
            // the general cause stands
        }
        reportRefusal(QStringLiteral("【数据表:") + name + QStringLiteral("】没有建成：") + cause, e);
        return; // the panel stays with the name typed
    }
    NewTablePanel->hide();
    LoadTableList();
    // The new table is the one worked on next: selected, with its fields shown for 添加字段.
    const auto found = TreeView1->findItems(name, Qt::MatchExactly);
    // A name that LoadTableList filters out, such as one containing ~, isn't found; the previous
    // table then stays managed.
    if (!found.isEmpty()) {
        TreeView1->setCurrentItem(found.first());
        TreeView1Click(name);
    }
}

// Works on the tree's current item, which need not be the managed table. The name is copied out at
// once because LoadTableList later deletes the items.
void Tfrmdbmanager::N1Click()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    const QString name = item ? item->text(0).trimmed() : QString();
    if (name.isEmpty())
        return;
    if (!ask(QStringLiteral("确定要删除数据表:【") + name + QStringLiteral("】吗?(一旦删除不可恢复！！！)")))
        return;
    try {
        LibraryConnection().execute(QStringLiteral("drop table ") + BracketName(name));
    } catch (const DbError& e) {
        reportRefusal(QStringLiteral("【数据表:") + name + QStringLiteral("】没有删除：它可能已经不存在，或正被使用。"),
                      e);
        return;
    }
    // Dropping some other table leaves the fields and records on view untouched.
    if (ManagedTable == name) {
        // The dropped table's fields and records go from view: no field command reaches it.
        ManagedTable.clear();
        DBGrid1->setDataSet(nullptr);
        ADOQuery1->close();
        FieldsLabel->clear();
        showRecords(false);
    }
    LoadTableList();
    ShowMessageBox(QStringLiteral("【数据表:") + name + QStringLiteral("】已被删除!!!"), MessageIcon::Information);
}
