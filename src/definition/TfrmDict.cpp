/*
 * Edits the rows of usys_dict beside a tree of the applications in usys_system, and keeps those
 * rows in step with the real columns of the tables. Choosing a node posts an open edit, sets
 * SelectedTitle and SelectedTable and filters Query1, the one dataset behind the grid, the
 * navigator and the property panel. Hooks on Query1 turn a grid insert or delete into adding or
 * dropping a column, unless BulkMode is set. Changes made past Query1, by statements or other
 * windows, are followed by reopen, which reads the rows again and looks for the former one.
 */
#include "definition/TfrmDict.h"

#include "dataview/GridPages.h"
#include "dataview/GridPrintPreview.h"
#include "definition/ColumnStatements.h"
#include "definition/DefinitionServices.h"
#include "definition/DictionaryRules.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/directory/Users.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/FileUtils.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/NavigatorPictures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

using zel::db::DataSet;
using zel::db::Field;
using namespace zel;

namespace {

const QString RootTitle = QStringLiteral("数据字典");
// Stands for the rows whose TableName is null or empty. It is compared with node titles and is not
// itself written to TableName by the new-record hook.
const QString PublicTitle = QStringLiteral("公有属性");
// Holds the registry ID of a tree node. The root gets none, which is how mnuPropertyClick tells it
// apart.
constexpr int IdRole = Qt::UserRole + 1;
constexpr int PictureRole = Qt::UserRole + 2;

const QString FeatureSummary = QStringLiteral("【数据字典主要功能】\r\n\r\n"
                                              "◆数据项约束：唯一、值非空、只读、取值范围、自动编码；\r\n"
                                              "◆数据项缺省值：初始值、当前日期、年、月、日、星期几；\r\n"
                                              "◆下拉列表：自定义、来自数据表；\r\n"
                                              "◆数值项统计：求和、平均值、计数；\r\n"
                                              "◆数据项统计：包括日期字段范围统计；\r\n"
                                              "◆日期字段提醒：时间提醒、生日提醒；\r\n"
                                              "◆用户授权访问：窗口读写属性、用户访问权限；\r\n"
                                              "◆其他功能；");

// A tree code as the registry compares codes: letter case and trailing blanks do not count.
QString codeKey(const QString& code)
{
    // Only trailing blanks go, leading ones count: "a1b  " gives "A1B", while " a1b" gives " A1B".
    // Parent and Child codes must both pass through here, or they will not meet in the hash.
    QString key = code;
    while (!key.isEmpty() && key.back().isSpace())
        key.chop(1);
    return key.toUpper();
}

QString rowText(const zel::db::Statement& st, const QString& name)
{
    // A column the table does not have reads as empty text, so callers need no test of their own
    // for it.
    const int i = st.columnIndex(name);
    return i < 0 ? QString() : st.value(i).toString();
}

struct RegistryNode {
    // child is the code under which the entries below this node are filed; it is matched with
    // their Parent value, not with id.
    QString id, child, title, flag;
    int picture = 1;
};

// The registry rows below each parent code, in display order, read at once.
QHash<QString, QList<RegistryNode>> readRegistry()
{
    QHash<QString, QList<RegistryNode>> below;
    // The order by dispid is what gives the tree its display order, since rows are appended to
    // each parent's list as they come.
    zel::db::Statement st = LibraryConnection().prepare(QStringLiteral("select * from usys_system order by dispid"));
    const int icon = st.columnIndex(QStringLiteral("IconIndex"));
    while (st.step()) {
        RegistryNode n;
        n.id = rowText(st, QStringLiteral("ID")).trimmed();
        n.child = rowText(st, QStringLiteral("Child"));
        n.title = rowText(st, QStringLiteral("AppTitle")).trimmed();
        n.flag = rowText(st, QStringLiteral("Flag")).trimmed();
        bool ok = false;
        // ok is set only when a conversion is tried, so the next line has to allow for the other
        // two cases. A missing column or a null gives 1, the text "7" gives 7, and text that is no
        // number gives 1 instead of the 0 toInt returns.
        const int picture = icon < 0 || st.isNull(icon) ? 1 : st.value(icon).toInt(&ok);
        n.picture = icon < 0 || st.isNull(icon) || ok ? picture : 1;
        below[codeKey(rowText(st, QStringLiteral("Parent")))].append(n);
    }
    return below;
}

// The numeric display formats offered for 格式.
QStringList displayFormats()
{
    return {QString(),
            QStringLiteral("123,456,789"),
            QStringLiteral("12,34,56,789"),
            QStringLiteral("$123,456,789"),
            QStringLiteral("123,456,789$"),
            QStringLiteral("$12,34,56,789"),
            QStringLiteral("12,34,56,789$"),
            QStringLiteral("￥123,456,789"),
            QStringLiteral("123,456,789￥"),
            QStringLiteral("￥12,34,56,789"),
            QStringLiteral("12,34,56,789￥")};
}

bool lookupFieldType(zel::db::FieldType t)
{
    using zel::db::FieldType;
    // Long texts, binary data and unknown types are not offered as lookup fields; a type added
    // later is offered unless it is listed here.
    switch (t) {
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Unknown:
        return false;
    default:
        return true;
    }
}

} // namespace

TfrmDict::TfrmDict(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDict"));
    setWindowTitle(QStringLiteral("数据字典"));
    SetStandardFormSize(*this);
    QuietDelete = false;
    ask = [](const QString& text) { return AskYesNo(text); };
    // Gives 1 for yes, 0 for no and -1 for cancel, the values closeEvent switches on. Dismissing
    // the box counts as cancel, so the window stays.
    askSave = [this](const QString& text) {
        const auto answer = QMessageBox::question(this, QStringLiteral("系统提示"), text,
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                  QMessageBox::Yes);
        return answer == QMessageBox::Yes ? 1 : answer == QMessageBox::No ? 0 : -1;
    };

    Query1 = new zel::db::Query(&LibraryConnection(), this);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->setSql(QStringLiteral("select * from usys_dict"));
    DataSource1 = new DataSource(this);
    // Makes the widgets and sets the hooks of Query1. It comes after Query1 and DataSource1, which
    // it binds to, and before the lines that use btnModify, mnuDelete and DBGrid1.
    buildWindow();
    // Only a system administrator changes columns and deletes sets.
    btnModify->setEnabled(session().UserLevel == 0);
    if (session().UserLevel != 0)
        mnuDelete->setEnabled(false);
    openDictionary();
    LoadLibraryTables();
    // A log entry that cannot be written must not keep the window from opening.
    try {
        WriteLog(QStringLiteral("进入"), QStringLiteral("数据字典"));
    } catch (const zel::db::DbError&) {
    }
}

TfrmDict::~TfrmDict()
{
    // The child objects are destroyed after this body, and Query1 was created before the grid.
    // Both users of the dataset therefore let go of it while it still exists.
    DBGrid1->setDataSet(nullptr);
    DataSource1->setDataSet(nullptr);
}

void TfrmDict::openDictionary()
{
    try {
        Query1->open();
    } catch (const zel::db::DbError&) {
        // When the user declines, the dataset stays closed and is attached to nothing, which is
        // why methods such as DataSource1DataChange test isActive first.
        if (!AskYesNo(QStringLiteral("数据字典文件不存在,重建吗"), MessageIcon::Error))
            return;
        CreateDictTable();
        Query1->open();
    }
    // The newer columns an older dictionary lacks are added, and the rows read again with them.
    for (const char* name :
         {"readonly", "ChooseGrid", "choosewindow", "Event", "FromTableSQL", "EventName", "EventField"})
        if (!Query1->findField(QString::fromLatin1(name))) {
            if (UpgradeDictTable()) {
                Query1->close();
                Query1->open();
            }
            break;
        }
    DataSource1->setDataSet(Query1);
    DBGrid1->setDataSet(Query1);
    // Filtering is switched on with an empty text, so all rows show at first and CombTableChange
    // later needs only to set the text.
    Query1->setFilter(QString());
    Query1->setFiltered(true);
}

void TfrmDict::buildWindow()
{
    auto* outer = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    outer->setMenuBar(menus);
    QMenu* file = menus->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(QStringLiteral("打印(&P)"), this, Guarded([this] {
                        GridPrintTexts texts;
                        texts.footerCentre = QStringLiteral("第&[page]页");
                        auto layout = MakeGridPrintLayout(*DBGrid1, texts);
                        GridPrintPreview preview(*layout, this);
                        preview.exec();
                    }));
    // Starts disabled and is enabled by TreeView1Click, for user level 0 only, because the
    // deletion needs a chosen node to name what goes.
    mnuDelete = file->addAction(QStringLiteral("删除(&D)"), this, Guarded([this] { btnDeleteClick(); }));
    mnuDelete->setObjectName(QStringLiteral("mnuDelete"));
    mnuDelete->setEnabled(false);
    file->addAction(QStringLiteral("下一条"), QKeySequence(Qt::Key_F1), this, Guarded([this] { Query1->next(); }));
    file->addAction(QStringLiteral("上一条"), QKeySequence(Qt::Key_F2), this, Guarded([this] { Query1->prior(); }));
    file->addSeparator();
    // Closes without asking: an edit not posted is dropped.
    file->addAction(QStringLiteral("退出(&E)"), this, [this] { reject(); });
    QMenu* base = menus->addMenu(QStringLiteral("数据库"));
    base->addAction(QStringLiteral("列表维护"), this, Guarded([] { ShowCodeListEditor(); }));
    mnuBackup = base->addAction(QStringLiteral("备份数据库"), this, Guarded([] {
                                    if (session().NetworkMode)
                                        ShowMessageBox(QStringLiteral("请使用SQLSERVER的企业管理工具进行数据备份!"),
                                                       MessageIcon::Information);
                                    else
                                        BackupLibraryAs();
                                }));
    mnuBackup->setToolTip(QStringLiteral("更改数据结构前可以对数据库文件进行备份"));
    mnuBackup->setEnabled(!session().NetworkMode);
    QMenu* help = menus->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(QStringLiteral("关于(&A)"), this, [] { ShowMessageBox(FeatureSummary, MessageIcon::Information); });

    // The commands the window keeps without showing them.
    auto* exportDict = new QAction(QStringLiteral("字典导出"), this);
    exportDict->setObjectName(QStringLiteral("mnuDictExport"));
    exportDict->setVisible(false);
    connect(exportDict, &QAction::triggered, this, Guarded([] { CreateDictFile(QStringLiteral("dict.dat")); }));
    addAction(exportDict);
    auto* toExcel = new QAction(QStringLiteral("保存到Excel"), this);
    toExcel->setObjectName(QStringLiteral("mnuSaveExcel"));
    toExcel->setVisible(false);
    connect(toExcel, &QAction::triggered, this, Guarded([this] {
                // An empty name means the file dialog was cancelled, and nothing is written.
                QString name = QFileDialog::getSaveFileName(this, QStringLiteral("保存到Excel"), QString(),
                                                            QStringLiteral("Excel 工作簿 (*.xlsx)"));
                if (name.isEmpty())
                    return;
                // The name may be changed here, so the export and the closing message both use the
                // result, not what the dialog returned.
                name = GridExportFileName(name, GridExportFormat::Xlsx);
                QString error;
                if (!WriteGridExport(GridExportTableOf(*DBGrid1), GridExportFormat::Xlsx, name, &error)) {
                    ShowMessageBox(error, MessageIcon::Error);
                    return;
                }
                ShowMessageBox(name + QStringLiteral("--文件已生成!"), MessageIcon::Information,
                               QStringLiteral("系统提示！"));
            }));
    addAction(toExcel);

    auto* split = new QSplitter(this);
    outer->addWidget(split, 1);

    // Left: the applications.
    auto* left = new QWidget(split);
    auto* leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    TreeView1 = new QTreeWidget(left);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    leftBox->addWidget(TreeView1, 1);
    auto* treeButtons = new QHBoxLayout;
    btnNew = new QPushButton(QStringLiteral("新建"), left);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnNew->setToolTip(QStringLiteral("创建模块的数据字典"));
    btnNew->setEnabled(false);
    btnProperty = new QPushButton(QStringLiteral("属性"), left);
    btnProperty->setObjectName(QStringLiteral("btnProperty"));
    btnProperty->setEnabled(false);
    treeButtons->addWidget(btnNew);
    treeButtons->addWidget(btnProperty);
    leftBox->addLayout(treeButtons);
    auto* treeMenu = new QMenu(TreeView1);
    treeMenu->addAction(QStringLiteral("应用属性"), this, Guarded([this] { mnuPropertyClick(); }));
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this, treeMenu](const QPoint& at) {
        if (TreeView1->itemAt(at))
            treeMenu->exec(TreeView1->viewport()->mapToGlobal(at));
    });
    // A node becomes current by a click or by the keys: the application is selected either way.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            Guarded([this](QTreeWidgetItem* item, QTreeWidgetItem*) { TreeView1Click(item); }));
    connect(btnNew, &QPushButton::clicked, this, Guarded([this] { btnNewClick(); }));
    connect(btnProperty, &QPushButton::clicked, this, Guarded([this] { mnuPropertyClick(); }));

    // Right: the rows, the navigator and commands, the property panel.
    // The rows above, the property panel below; the administrator moves the border.
    auto* rows = new QSplitter(Qt::Vertical, split);
    auto* right = new QWidget(rows);
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    Heading = new QLabel(QStringLiteral(" "), right);
    Heading->setObjectName(QStringLiteral("Heading"));
    QFont bold = Heading->font();
    bold.setBold(true);
    Heading->setFont(bold);
    rightBox->addWidget(Heading);
    DBGrid1 = new zel::ui::DataGrid(right);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Values are edited in the property panel; the grid only shows them and moves the current row.
    DBGrid1->setReadOnly(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setTitleSort(false);
    std::vector<zel::ui::GridColumn> columns;
    for (const auto& [name, title] : {std::pair{"TableName", "模块名称"},
                                      {"EField", "字段名称"},
                                      {"Type", "类型"},
                                      {"FieldSize", "大小"},
                                      {"DefaultValue", "默认值"},
                                      {"AutoAdd", "自动"},
                                      {"ISUnique", "唯一"},
                                      {"IsNull", "值非空"},
                                      {"readonly", "只读"},
                                      {"range", "范围"},
                                      {"Cfield", "中文名称"}}) {
        zel::ui::GridColumn c;
        c.fieldName = QString::fromUtf8(name);
        c.title = QString::fromUtf8(title);
        c.titleAlignment = Qt::AlignCenter;
        columns.push_back(c);
    }
    DBGrid1->setColumns(std::move(columns));
    // Positions count from 0 and record numbers from 1: position 0 is record 1 and stays plain,
    // position 1 is record 2 and gets the grey background.
    DBGrid1->cellParams = [](int position, int, QColor& background, QColor&) {
        if ((position + 1) % 2 == 0) // the even record numbers
            background = QColor(0xF6, 0xF6, 0xF6);
    };
    connect(DBGrid1, &zel::ui::DataGrid::titleClicked, this,
            Guarded([this](int column) { DBGrid1TitleClick(column); }));
    rightBox->addWidget(DBGrid1, 1);

    auto* commands = new QHBoxLayout;
    DBNavigator1 = new zel::ui::DbNavigator([](const std::function<void()>& f) { RunGuarded(f); }, right);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setVisibleButtons(zel::ui::DbNavigator::Buttons(zel::ui::DbNavigator::All)
                                    & ~zel::ui::DbNavigator::Buttons(zel::ui::DbNavigator::Refresh));
    DBNavigator1->confirmDelete = [] { return true; }; // the delete becomes a column drop, which asks
    DBNavigator1->setDataSource(DataSource1);
    commands->addWidget(DBNavigator1);
    // Buttons stand in the order of the calls, and the stretch added before the last call pushes
    // 关闭 to the far end.
    const auto command = [right, commands](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), right);
        b->setObjectName(QString::fromLatin1(name));
        commands->addWidget(b);
        return b;
    };
    btnRefresh = command("btnRefresh", "重新生成");
    btnRefresh->setToolTip(QStringLiteral("刷新数据字典"));
    btnRefresh->setEnabled(false);
    btnModify = command("btnModify", "修改字段");
    btnRun = command("btnRun", "模块运行");
    btnRun->setEnabled(false);
    btnDesign = command("btnDesign", "窗体设计");
    btnDesign->setEnabled(false);
    btnDbManager = command("btnDbManager", "数据库管理");
    btnDbManager->setToolTip(QStringLiteral("修改后台数据库"));
    commands->addStretch();
    btnClose = command("btnClose", "关闭");
    rightBox->addLayout(commands);
    connect(btnRefresh, &QPushButton::clicked, this, Guarded([this] { btnRefreshClick(); }));
    connect(btnModify, &QPushButton::clicked, this, Guarded([this] { btnModifyClick(); }));
    connect(btnRun, &QPushButton::clicked, this, Guarded([this] { btnRunClick(); }));
    connect(btnDesign, &QPushButton::clicked, this, Guarded([this] { btnDesignClick(); }));
    // The tables and the registry may both have changed once the manager returns, so the rows and
    // the tree are read again.
    connect(btnDbManager, &QPushButton::clicked, this, Guarded([this] {
                ShowDbManager();
                reopen();
                ReloadModuleTree();
            }));
    connect(btnClose, &QPushButton::clicked, this, Guarded([this] { btnCloseClick(); }));

    // Must run before the scroll area takes PropertyPanel, which it creates; setWidget then makes
    // the scroll area its owner.
    buildPropertyPanel();
    auto* panelScroll = new QScrollArea(rows);
    panelScroll->setWidgetResizable(true);
    panelScroll->setFrameShape(QFrame::NoFrame);
    panelScroll->setWidget(PropertyPanel);
    rows->addWidget(right);
    rows->addWidget(panelScroll);
    rows->setStretchFactor(0, 1);
    rows->setSizes({340, 330});
    split->addWidget(left);
    split->addWidget(rows);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 760});

    // The field panel floats over the property panel.
    Fields = new FieldPanel(this);
    Fields->connection = &LibraryConnection();
    Fields->dialect = LibraryDialect();
    Fields->resize(QSize(300, 170).expandedTo(Fields->sizeHint()));
    // Only the type 字符 takes a size. The signal comes only when the text changes, so the methods
    // that open the panel set the same state once more.
    connect(Fields->FieldType, &QComboBox::currentTextChanged, this,
            [this](const QString& type) { Fields->FieldSize->setEnabled(type == QStringLiteral("字符")); });

    // The rules of the rows.
    Query1->beforeInsert.add(this, [this](DataSet&) {
        if (BulkMode)
            return;
        addFieldClick(); // a new grid row is a new column of the table
        throw zel::db::Abort{};
    });
    // Under these two titles TableName stays unset, which makes the new row a public one, matched
    // by the null-or-empty filter. Otherwise the row belongs to the selected application.
    Query1->onNewRecord.add(this, [this](DataSet& ds) {
        if (SelectedTitle != QStringLiteral("全部属性") && SelectedTitle != PublicTitle)
            ds.fieldByName(QStringLiteral("TableName"))->setAsString(SelectedTitle);
    });
    // Outside BulkMode the row delete is always aborted, and dropFieldClick asks, drops the column
    // and reopens by itself. Within BulkMode the row is really deleted, with a question unless
    // QuietDelete is set.
    Query1->beforeDelete.add(this, [this](DataSet&) {
        if (!BulkMode) {
            dropFieldClick(); // deleting a row drops its column
            throw zel::db::Abort{};
        }
        if (!QuietDelete && !ask(QStringLiteral("确定要删除这条数据吗?")))
            throw zel::db::Abort{};
    });
    // Each refusal shows its message first and then throws Abort, so the row remains in editing
    // with what was typed. TreeView1Click and closeEvent both count on that when they post.
    Query1->beforePost.add(this, [this](DataSet& ds) {
        // A field name that no statement could write is refused, never stored changed.
        const QString refusal = zel::def::UnusableNameMessage(
            ds.fieldByName(QStringLiteral("EField"))->asString().trimmed(), QStringLiteral("字段名称"));
        if (!refusal.isEmpty()) {
            ShowMessageBox(refusal, MessageIcon::Error);
            throw zel::db::Abort{};
        }
        // A default or range the row's type cannot take is not stored.
        if (!DBEdit1Exit() || !DBEdit6Exit())
            throw zel::db::Abort{};
    });
    connect(DataSource1, &DataSource::dataChange, this, [this] { DataSource1DataChange(); });
}

void TfrmDict::buildPropertyPanel()
{
    PropertyPanel = new QWidget(this);
    PropertyPanel->setObjectName(QStringLiteral("PropertyPanel"));
    auto* grid = new QGridLayout(PropertyPanel);
    grid->setContentsMargins(0, 4, 0, 0);
    // The edits are made as children of PropertyPanel; adding one to the layout of a group box
    // moves it into that box, so hiding the group hides it as well.
    const auto edit = [this](const char* field, const char* name) {
        auto* e = new zel::ui::DbEdit(PropertyPanel);
        e->setObjectName(QString::fromLatin1(name));
        e->bind(DataSource1, QString::fromLatin1(field));
        return e;
    };
    const auto box = [this](const char* field, const char* caption) {
        auto* b = new zel::ui::DbCheckBox(PropertyPanel);
        b->setText(QString::fromUtf8(caption));
        // Object names come from the field: AutoAdd gives chkAutoAdd. Renaming a field here
        // therefore also renames its box for anything that looks it up by name.
        b->setObjectName(QStringLiteral("chk") + QString::fromLatin1(field));
        b->bind(DataSource1, QString::fromLatin1(field));
        return b;
    };
    const auto combo = [this](const char* field, const char* name) {
        auto* c = new zel::ui::DbComboBox(PropertyPanel);
        c->setObjectName(QString::fromLatin1(name));
        c->bind(DataSource1, QString::fromLatin1(field));
        return c;
    };

    // Names, default and title.
    auto* names = new QFormLayout;
    DBEditField = edit("EField", "DBEditField");
    names->addRow(QStringLiteral("字段名称"), DBEditField);
    names->addRow(QStringLiteral("中文解释"), edit("Cfield", "DBEditCaption"));
    auto* defaults = new QFormLayout;
    DBEdit1 = edit("DefaultValue", "DBEdit1");
    defaults->addRow(QStringLiteral("默认值(&D)"), DBEdit1);
    auto* gridTitle = edit("GridTitleCaption", "DBEditGridTitle");
    gridTitle->setToolTip(QStringLiteral("AAA|BBB"));
    defaults->addRow(QStringLiteral("多层表头"), gridTitle);
    grid->addLayout(names, 0, 0);
    grid->addLayout(defaults, 0, 1);

    // The rules of the value.
    auto* rules = new QGridLayout;
    // Counts the boxes to place them five to a row: number 3 goes to row 0, column 3, and number 7
    // to row 1, column 2.
    int n = 0;
    for (const auto& [field, caption] : {std::pair{"AutoAdd", "自动"},
                                         {"ISUnique", "唯一"},
                                         {"IsNull", "值非空"},
                                         {"readonly", "只读"},
                                         {"ChooseGrid", "弹出表格"},
                                         {"Radio", "无线按钮"},
                                         {"docfile", "文件"},
                                         {"countflag", "统计"},
                                         {"ChooseInput", "选择输入"},
                                         {"choosewindow", "多选值"}}) {
        rules->addWidget(box(field, caption), n / 5, n % 5);
        ++n;
    }
    grid->addLayout(rules, 1, 0, 1, 2);

    DBRadioGroup1 = new zel::ui::DbRadioGroup(PropertyPanel);
    DBRadioGroup1->setObjectName(QStringLiteral("DBRadioGroup1"));
    DBRadioGroup1->setTitle(QStringLiteral("字段取值范围,来自于(&R)"));
    DBRadioGroup1->setItems({QStringLiteral("表字段"), QStringLiteral("自定义"), QStringLiteral("数值范围")});
    // The values pair with the captions above by position and are what IsDefine stores.
    // DBRadioGroup1Change chooses the group by the same positions, so a new order must be made in
    // all three places.
    DBRadioGroup1->setValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    DBRadioGroup1->setColumns(3);
    DBRadioGroup1->bind(DataSource1, QStringLiteral("IsDefine"));
    grid->addWidget(DBRadioGroup1, 2, 0, 1, 2);

    // The three kinds of range, one shown at a time.
    GroupList = new QGroupBox(QStringLiteral("自定义下拉列表(&U)"), PropertyPanel);
    auto* listBox = new QVBoxLayout(GroupList);
    auto* range = new zel::ui::DbMemo(GroupList);
    range->setObjectName(QStringLiteral("DBMemo1"));
    range->setLineBreak(QStringLiteral("\r\n")); // a value list's lines are kept with CR LF
    range->bind(DataSource1, QStringLiteral("Range"));
    listBox->addWidget(new QLabel(QStringLiteral("自定义列表"), GroupList));
    listBox->addWidget(range);
    GroupRange = new QGroupBox(QStringLiteral("数值范围"), PropertyPanel);
    auto* rangeBox = new QFormLayout(GroupRange);
    DBEdit5 = edit("Minvalue", "DBEdit5");
    DBEdit6 = edit("Maxvalue", "DBEdit6");
    rangeBox->addRow(QStringLiteral("最小值"), DBEdit5);
    rangeBox->addRow(QStringLiteral("最大值"), DBEdit6);
    GroupLookup = new QGroupBox(QStringLiteral("自定义下拉列表义(数据来源)"), PropertyPanel);
    auto* lookupBox = new QFormLayout(GroupLookup);
    DBComboBox3 = combo("FromTable", "DBComboBox3");
    DBComboBox4 = combo("FromFieldName", "DBComboBox4");
    DBComboBox5 = combo("childField", "DBComboBox5");
    lookupBox->addRow(QStringLiteral("表名称"), DBComboBox3);
    lookupBox->addRow(QStringLiteral("字段名称"), DBComboBox4);
    lookupBox->addRow(QStringLiteral("关联子字段"), edit("RField", "DBEditRField"));
    lookupBox->addRow(QStringLiteral("关联子字段值"), DBComboBox5);
    auto* lookupSql = edit("FromTableSQL", "DBEditSQL");
    lookupSql->setToolTip(QStringLiteral("查询条件,如: select * from 表名 where 条件"));
    lookupBox->addRow(QStringLiteral("查询条件"), lookupSql);
    // textActivated comes only from a choice by the user, not when moving to another row changes
    // the text. Without that difference, merely browsing would put rows into edit and overwrite
    // their lookup field.
    connect(DBComboBox3, &QComboBox::textActivated, this, Guarded([this](const QString& table) {
                if (table.trimmed().isEmpty())
                    return;
                FillLookupFieldLists(table);
                if (DBComboBox4->count() > 0 && Query1->isActive() && !Query1->isEmpty()) {
                    // A field can be written only while the row is in edit or insert, so a browsed
                    // row is put into edit first.
                    if (Query1->state() == DataSet::State::Browse)
                        Query1->edit();
                    // The former field name belonged to the previous table, so the first field of
                    // the new one takes its place.
                    Query1->fieldByName(QStringLiteral("FromFieldName"))->setAsString(DBComboBox4->itemText(0));
                }
            }));
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(GroupList);
    kinds->addWidget(GroupRange);
    kinds->addWidget(GroupLookup);
    grid->addLayout(kinds, 3, 0, 1, 2);
    // Leaves the value list visible, in line with the kind 1 that DataSource1DataChange gives a
    // new row.
    GroupRange->hide();
    GroupLookup->hide();
    connect(DBRadioGroup1, &zel::ui::DbRadioGroup::chosen, this, [this] { DBRadioGroup1Change(); });

    // Numbers and reminders.
    auto* numbers = new QGroupBox(QStringLiteral("数值字段显示"), PropertyPanel);
    auto* numberBox = new QHBoxLayout(numbers);
    auto* format = combo("DisplayFormat", "DBComboBoxFormat");
    format->addItems(displayFormats());
    auto* digit = combo("digit", "DBComboBoxDigit");
    // The blank entry lets the user leave the number of decimals unset, which is not the same as
    // choosing 0.
    digit->addItem(QString());
    for (int d = 0; d <= 9; ++d)
        digit->addItem(QString::number(d));
    digit->setDropDownList(true);
    numberBox->addWidget(new QLabel(QStringLiteral("格式"), numbers));
    numberBox->addWidget(format, 1);
    numberBox->addWidget(new QLabel(QStringLiteral("小数位"), numbers));
    numberBox->addWidget(digit);
    chkSum = box("fvtSum", "求和");
    chkAvg = box("fvtAvg", "平均");
    numberBox->addWidget(chkSum);
    numberBox->addWidget(chkAvg);
    numberBox->addWidget(box("fvtCount", "计数"));
    grid->addWidget(numbers, 4, 0);
    GroupEvent = new QGroupBox(QStringLiteral("事件提示"), PropertyPanel);
    auto* eventBox = new QFormLayout(GroupEvent);
    chkEvent = box("Event", "事件提醒");
    eventBox->addRow(chkEvent);
    eventBox->addRow(QStringLiteral("事件名称"), edit("EventName", "DBEditEventName"));
    eventBox->addRow(QStringLiteral("字段列表"), edit("EventField", "DBEditEventField"));
    grid->addWidget(GroupEvent, 4, 1);

    // Leaving either box starts a check in eventFilter. The minimum has none of its own: the pair
    // is compared on leaving the maximum, and once more before a post.
    DBEdit1->installEventFilter(this);
    DBEdit6->installEventFilter(this);
}

// ---- The tree -----------------------------------------------------------------------------------

void TfrmDict::ReloadModuleTree()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The ID is noted because clear deletes the items; after the rebuild the node can only be
    // found again by it.
    const QString selected = TreeView1->currentItem() ? TreeView1->currentItem()->data(0, IdRole).toString()
                                                      : QString();
    TreeView1->clear();
    auto* root = new QTreeWidgetItem(TreeView1, {RootTitle});
    root->setData(0, PictureRole, 0);
    root->setIcon(0, NavigatorPicture(0));
    try {
        // Rows whose Parent is "0" form the first level below the root.
        loadModuleTree(QStringLiteral("0"), root);
    } catch (...) {
        // The wait cursor is application-wide and stacked, so it has to be taken off on the
        // failing path as well before the error goes on.
        QApplication::restoreOverrideCursor();
        throw;
    }
    root->setExpanded(true);
    if (!selected.isEmpty()) {
        for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
            if ((*it)->data(0, IdRole).toString() == selected) {
                // Making the node current runs TreeView1Click through currentItemChanged, so its
                // table, filter and buttons are set again too. If the ID is gone, nothing is
                // selected.
                TreeView1->setCurrentItem(*it);
                break;
            }
    }
    QApplication::restoreOverrideCursor();
}

void TfrmDict::loadModuleTree(const QString& parentCode, QTreeWidgetItem* parent)
{
    // One read serves the whole tree; the recursion below looks up lists in memory and runs no
    // further statements.
    const QHash<QString, QList<RegistryNode>> below = readRegistry();
    QSet<QString> entered; // a code that names one of its own ancestors is not entered again
    // Held in a std::function because the lambda calls itself by name.
    std::function<void(const QString&, QTreeWidgetItem*)> load = [&](const QString& code, QTreeWidgetItem* node) {
        const QString key = codeKey(code);
        // Codes are not taken out of the set again, so each one is expanded once in the whole
        // tree. This ends loops, and a second row with the same Child gets no entries of its own.
        if (entered.contains(key))
            return;
        entered.insert(key);
        // Remembers the last node shown at this level. With A shown, then B left out, the entries
        // of B appear below A; if B comes first, they go straight to the parent node.
        QTreeWidgetItem* lastAdded = nullptr;
        for (const RegistryNode& row : below.value(key)) {
            QTreeWidgetItem* target = nullptr;
            if (ShownInDictTree(row.title, row.flag)) {
                target = new QTreeWidgetItem(node, {row.title});
                target->setData(0, IdRole, row.id);
                target->setData(0, PictureRole, row.picture);
                target->setIcon(0, NavigatorPicture(row.picture));
                lastAdded = target;
            } else {
                // The entries below a row left out go to the node added last at this level.
                target = lastAdded ? lastAdded : node;
            }
            // Rows with an empty Parent are filed under the empty key, so without this test they
            // would all hang below the first row that has no Child.
            if (!codeKey(row.child).isEmpty())
                load(row.child, target);
        }
    };
    load(parentCode, parent);
}

void TfrmDict::LoadLibraryTables()
{
    // The distinct tables of the applications (the invisible list CombTable).
    QStringList tables;
    // DISTINCT applies to the pair of columns, so a table used with two aliases comes twice; the
    // contains test below removes the repeat.
    zel::db::Statement st = LibraryConnection().prepare(
        QStringLiteral("Select DISTINCT firsttable,DatabasAlias from usys_system"));
    while (st.step()) {
        const QString t = st.value(0).toString().trimmed();
        if (!t.isEmpty() && !tables.contains(t))
            tables << t;
    }
    // Assigned at the end, so a read that fails keeps the list as it was.
    CombTable = tables;
}

void TfrmDict::TreeView1Click(QTreeWidgetItem* node)
{
    // The current item is null when the tree is cleared, as ReloadModuleTree does.
    if (!node)
        return;
    // The open edit is posted while the old title and filter still hold. If the row is refused,
    // the method ends before any of them changes.
    if (Query1->isActive() && Query1->state() != DataSet::State::Browse) {
        Query1->post();
        if (Query1->state() != DataSet::State::Browse)
            return; // the row was refused: it stays with its message
    }
    const QString title = node->text(0);
    SelectedTitle = title;
    // Counts the ancestors: the root is 0, its direct children 1, the entries below them 2 and
    // more. Regenerating and properties are offered from level 2 on.
    int level = 0;
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++level;
    btnRefresh->setEnabled(level > 1);
    btnProperty->setEnabled(level > 1);
    Heading->setText(QStringLiteral(" ") + title);
    // Keeps the title as shown in the heading. btnDeleteClick goes by it, since SelectedTitle may
    // move on with the current row.
    headingHint_ = title;
    Heading->setToolTip(title);
    mnuDelete->setEnabled(session().UserLevel == 0);

    // The application's registry rows: the first one, and the first one with a table.
    QString firstTable, firstFlag;
    bool located = false;
    SelectedTable.clear();
    if (node->parent()) {
        zel::db::Statement st = LibraryConnection().prepare(QStringLiteral(
                                                                "select * from usys_system where AppTitle=:t"),
                                                            {{QStringLiteral("t"), title}});
        // Several rows may share a title. With a first row of no table and flag "1" and a second
        // of table T and flag "0", firstTable is empty, firstFlag is "1" and SelectedTable is T.
        // Columns can then be changed, but 新建 and 模块运行 stay disabled, as they go by the first row.
        while (st.step()) {
            const QString table = rowText(st, QStringLiteral("FirstTable")).trimmed();
            if (!located) {
                located = true;
                firstTable = table;
                firstFlag = rowText(st, QStringLiteral("Flag")).trimmed();
            }
            if (!table.isEmpty()) {
                SelectedTable = table;
                break;
            }
        }
    }

    // Must be set before CombTableChange, which reads it to decide about btnNew.
    appTable_ = firstTable;
    // Keeps the bound controls from following each step of the filter change. The catch enables
    // them again, or they would stay frozen after an error.
    Query1->disableControls();
    try {
        CombTableChange(title);
    } catch (...) {
        Query1->enableControls();
        throw;
    }
    Query1->enableControls();
    const int picture = node->data(0, PictureRole).toInt();
    // Has to follow CombTableChange, which may just have enabled the button.
    if (picture == 0 || picture == 2)
        btnNew->setEnabled(false);
    // A node without a table of its own shows rows of other applications or none, so the table to
    // work on is taken from the current row. The direct call does this for the row already
    // current.
    rowDriven_ = SelectedTable.isEmpty();
    if (rowDriven_)
        DataSource1DataChange();

    // The application 模块运行 and 窗体设计 open.
    runTitle_ = title;
    const bool runs = located && firstFlag == QStringLiteral("0") && !firstTable.isEmpty();
    btnDesign->setEnabled(runs);
    btnRun->setEnabled(runs);
}

void TfrmDict::CombTableChange(const QString& title)
{
    // Off unless an empty set is found below, so an application that already has rows cannot be
    // created a second time.
    btnNew->setEnabled(false);
    if (title == RootTitle) {
        Query1->setFilter(QString());
        return;
    }
    // Public rows may hold either a null or an empty TableName, so the filter names both;
    // btnDeleteClick uses the same pair of conditions.
    if (title == PublicTitle)
        Query1->setFilter(QStringLiteral("(TableName=null) or (TableName='') "));
    else
        Query1->setFilter(QStringLiteral("TableName=") + QuotedStr(title));
    // No rows yet: 新建 makes them when the application has a table (its first registry row's,
    // which the tree click read).
    if (title != PublicTitle && Query1->isEmpty())
        btnNew->setEnabled(!appTable_.isEmpty());
    QStringList tables;
    GetUserTableNames(tables);
    // The text belongs to the current row and clearing the list would lose it, so it is put back
    // even when no table of that name is in the list.
    const QString current = DBComboBox3->currentText();
    DBComboBox3->clear();
    DBComboBox3->addItems(tables);
    DBComboBox3->setEditText(current);
}

QString TfrmDict::TableOfCurrentRow()
{
    // Despite its name, the TableName column holds an application title; the real table is in
    // FirstTable of the registry. Only the first matching row is read here, while TreeView1Click
    // goes on to the first one that names a table.
    const QString title = currentTableName();
    if (title.isEmpty())
        return {};
    zel::db::Statement st = LibraryConnection().prepare(QStringLiteral(
                                                            "select * from usys_system where apptitle=:hostApp"),
                                                        {{QStringLiteral("hostApp"), title}});
    return st.step() ? rowText(st, QStringLiteral("FirstTable")).trimmed() : QString();
}

QString TfrmDict::currentTableName() const
{
    // Empty text stands for no row as well as for a public row; callers that need a title fall
    // back to SelectedTitle or stop.
    if (!Query1->isActive() || Query1->isEmpty())
        return {};
    return Query1->fieldByName(QStringLiteral("TableName"))->asString().trimmed();
}

// ---- The rows -----------------------------------------------------------------------------------

void TfrmDict::DataSource1DataChange()
{
    if (!Query1->isActive())
        return;
    // A row being inserted counts as a row even when the set was empty before.
    const bool rows = !Query1->isEmpty() || Query1->state() == DataSet::State::Insert;
    // Follows the current row only while browsing, so title and table do not shift under an open
    // edit. The registry is asked again only when the title differs or no table is known yet.
    if (rowDriven_ && rows && Query1->state() == DataSet::State::Browse) {
        const QString title = currentTableName();
        if (title != SelectedTitle || SelectedTable.isEmpty()) {
            SelectedTitle = title;
            SelectedTable = TableOfCurrentRow();
        }
    }
    const bool inserting = Query1->state() == DataSet::State::Insert;
    const bool publicRow = Query1->state() == DataSet::State::Edit && currentTableName().isEmpty();
    if (inserting) {
        // A new row starts as a value list with its rules off.
        Field* kind = Query1->findField(QStringLiteral("IsDefine"));
        // Only a null kind is filled in, so a choice already made in the new row survives the
        // later change signals.
        if (kind && kind->isNull())
            kind->setAsInteger(1);
    }
    // Elsewhere the field name is that of a real column, and typing another here would part the
    // row from it; such a name is changed through the field panel. Public rows belong to no table
    // and may be renamed, once they are in edit.
    if (inserting || publicRow) {
        DBEditField->setReadOnly(false);
        DBEditField->setStyleSheet(QString());
        DBEditField->setToolTip(QStringLiteral("新的公有属性"));
    } else {
        DBEditField->setReadOnly(true);
        DBEditField->setStyleSheet(QStringLiteral("background-color: #C0C0C0;"));
        DBEditField->setToolTip(QStringLiteral("只要当添加新的公有属性时，字段名称可以被定义"));
    }
    Field* typeField = Query1->findField(QStringLiteral("Type"));
    // Without a row the type is empty, which matches none of the names below and so disables the
    // sums and the reminder.
    const QString type = rows && typeField ? typeField->asString().trimmed() : QString();
    const bool number = type == QStringLiteral("整数") || type == QStringLiteral("浮点")
        || type == QStringLiteral("BCD");
    chkSum->setEnabled(number);
    chkAvg->setEnabled(number);
    const bool date = type == QStringLiteral("日期") || type == QStringLiteral("日期时间");
    chkEvent->setEnabled(date);
    GroupEvent->setEnabled(date);
    // Called here as well because moving to another row changes the kind without the chosen
    // signal.
    DBRadioGroup1Change();
    // The lookup lists follow the row's lookup table.
    Field* from = Query1->findField(QStringLiteral("FromTable"));
    const QString lookup = rows && from ? from->asString().trimmed() : QString();
    // This method runs at every change of the data, so the columns are read only when the lookup
    // table differs from the one last filled in.
    if (lookup != lookupTable_) {
        lookupTable_ = lookup;
        DBComboBox4->clear();
        DBComboBox5->clear();
        if (!lookup.isEmpty())
            FillLookupFieldLists(lookup);
    }
}

void TfrmDict::DBRadioGroup1Change()
{
    // With no row there is no kind to follow, and the groups stay as they are.
    if (Query1->isActive() && Query1->isEmpty() && Query1->state() == DataSet::State::Browse)
        return;
    const int index = DBRadioGroup1->itemIndex();
    GroupLookup->setVisible(index == 0);
    GroupList->setVisible(index == 1);
    // Any index other than 0 or 1 shows the numeric range, so one group, and only one, is visible.
    GroupRange->setVisible(index != 0 && index != 1);
}

void TfrmDict::FillLookupFieldLists(const QString& table)
{
    // The names are collected before either box is touched, so a failed read leaves the boxes
    // unchanged by this method.
    QStringList names;
    try {
        for (const zel::db::ColumnInfo& c : LibraryConnection().columns(table.trimmed()))
            if (lookupFieldType(c.type))
                names << c.name;
    } catch (const zel::db::DbError&) {
        return; // a table that cannot be read offers nothing
    }
    for (zel::ui::DbComboBox* c : {DBComboBox4, DBComboBox5}) {
        // Clearing also empties the text, which is the value of the current row, so it is saved
        // and put back.
        const QString text = c->currentText();
        c->clear();
        c->addItems(names);
        c->setEditText(text);
    }
}

bool TfrmDict::DBEdit1Exit()
{
    // True means there is nothing to object to. An empty set being browsed has no row to check,
    // though its first inserted row does.
    if (!Query1->isActive() || (Query1->isEmpty() && Query1->state() == DataSet::State::Browse))
        return true;
    Field* type = Query1->findField(QStringLiteral("Type"));
    // Checks the text in the box rather than the stored value, so it also works on an entry that
    // has not reached the field yet.
    const QString message = DictDefaultValueError(type ? type->asString() : QString(), DBEdit1->text());
    if (message.isEmpty())
        return true;
    ShowMessageBox(message, MessageIcon::Error);
    DBEdit1->setFocus();
    DBEdit1->selectAll();
    return false;
}

bool TfrmDict::DBEdit6Exit()
{
    if (!Query1->isActive() || (Query1->isEmpty() && Query1->state() == DataSet::State::Browse))
        return true;
    // Compares the two texts as typed; a false result is what stops the post in the beforePost
    // hook.
    if (DictRangeInOrder(DBEdit5->text(), DBEdit6->text()))
        return true;
    ShowMessageBox(QStringLiteral("输入范围错误!"), MessageIcon::Error);
    DBEdit6->setFocus();
    return false;
}

void TfrmDict::DBGrid1TitleClick(int column)
{
    // The column number indexes the grid's columns below, so one outside them is ignored.
    if (column < 0 || column >= DBGrid1->gridColumnCount())
        return;
    const QString field = DBGrid1->gridColumn(column).fieldName;
    try {
        // The first click sorts upwards, the second downwards, the third upwards again. The marker
        // is set after setSort, so a sort that fails leaves the old arrow.
        if (DBGrid1->sortMarker(column) == zel::ui::SortMarker::Ascending) {
            Query1->setSort(field + QStringLiteral(" DESC"));
            DBGrid1->setSortMarker(column, zel::ui::SortMarker::Descending);
        } else {
            Query1->setSort(field);
            DBGrid1->setSortMarker(column, zel::ui::SortMarker::Ascending);
        }
    } catch (const zel::db::DbError&) {
    }
}

// ---- Dictionary sets ----------------------------------------------------------------------------

void TfrmDict::reopen(const QString& changedField)
{
    // Title and field are read while the dataset is still open; after close there is no current
    // row to ask.
    const QString table = currentTableName().isEmpty() ? SelectedTitle : currentTableName();
    // A field named by the caller wins, so a column just added or renamed becomes the current row
    // instead of the former one.
    const QString field = !changedField.isEmpty()  ? changedField
        : Query1->isActive() && !Query1->isEmpty() ? Query1->fieldByName(QStringLiteral("EField"))->asString()
                                                   : QString();
    // An edit still open is dropped, not posted, so callers must store first whatever they want
    // kept.
    if (Query1->isActive() && Query1->state() != DataSet::State::Browse)
        Query1->cancel();
    const QString filter = Query1->filter();
    const QString sort = Query1->sort();
    Query1->close();
    Query1->open();
    Query1->setFilter(filter);
    Query1->setSort(sort);
    // Searches by title and field together, because the same field name can occur in several
    // applications.
    if (!field.isEmpty())
        Query1->locate(QStringLiteral("TableName;EField"), {table, field});
}

void TfrmDict::writeDict(bool create)
{
    // Creating has no rows to go by and takes the selected title. Regenerating prefers the title
    // of the current row, which matters when the view shows rows of several applications.
    const QString title = create ? SelectedTitle : (currentTableName().isEmpty() ? SelectedTitle : currentTableName());
    // While set, the hooks of Query1 let inserts and deletes pass as plain row changes instead of
    // turning them into column changes.
    BulkMode = true;
    QuietDelete = !create;
    Query1->disableControls();
    try {
        WriteModuleDict(LibraryConnection(), title, create ? DictWrite::Create : DictWrite::Regenerate);
        if (create)
            WriteLog(QStringLiteral("定义"), title + QStringLiteral("[数据字典]"));
        reopen();
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
    }
    Query1->enableControls();
    QuietDelete = false;
    BulkMode = false;
    // The button is switched off here because reopen only restores the filter and does not run
    // CombTableChange.
    if (create)
        btnNew->setEnabled(false);
}

void TfrmDict::btnNewClick()
{
    writeDict(true);
}

void TfrmDict::btnRefreshClick()
{
    writeDict(false);
}

void TfrmDict::btnDeleteClick()
{
    // Tests the menu entry itself, so a call from elsewhere obeys the same user level and the same
    // need for a chosen node.
    if (!mnuDelete->isEnabled())
        return;
    const QString name = headingHint_;
    if (!ask(QStringLiteral("是否确定要删除【") + name + QStringLiteral("】的数据集合?")))
        return;
    BulkMode = true;
    QuietDelete = true;
    try {
        zel::db::Connection& c = LibraryConnection();
        zel::db::Transaction work(c);
        // For the root or an empty name every row goes, those of all applications and the public
        // ones alike; other titles lose only their own rows.
        if (name == RootTitle || name.isEmpty())
            c.execute(QStringLiteral("delete from usys_dict"));
        else if (name == PublicTitle)
            c.execute(QStringLiteral("delete from usys_dict where TableName is null or TableName=:empty"),
                      {{QStringLiteral("empty"), QString()}});
        else
            c.execute(QStringLiteral("delete from usys_dict where TableName=:t"), {{QStringLiteral("t"), name}});
        // The rows are read again and the log is written after the commit, so an error there shows
        // a message but does not bring the deleted rows back.
        work.commit();
        QuietDelete = false;
        reopen();
        WriteLog(QStringLiteral("删除"), name + QStringLiteral("【数据字典】"));
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
    }
    QuietDelete = false;
    BulkMode = false;
}

// ---- Columns ------------------------------------------------------------------------------------

FieldPanel::FieldRow TfrmDict::currentFieldRow() const
{
    FieldPanel::FieldRow row;
    // The table comes from the selection, the rest from the current row. With no row the field
    // stays empty, which makes btnModifyClick and dropFieldClick stop.
    row.table = SelectedTable;
    if (Query1->isActive() && !Query1->isEmpty()) {
        row.field = Query1->fieldByName(QStringLiteral("EField"))->asString().trimmed();
        row.type = Query1->fieldByName(QStringLiteral("Type"))->asString().trimmed();
        row.size = Query1->fieldByName(QStringLiteral("FieldSize"))->asString().trimmed();
    }
    return row;
}

void TfrmDict::regenerateIn(const QString& title)
{
    // The title is captured by value, since the panel stays open while the selection may move on.
    // The rows are rewritten through the connection passed in, not through Query1.
    Fields->alsoInTransaction = [title](zel::db::Connection& c, const QString&) {
        WriteModuleDict(c, title, DictWrite::Regenerate);
    };
    Fields->changed = [this](const QString& field) { reopen(field); };
}

void TfrmDict::addFieldClick()
{
    // A public row or an application without a table has nowhere to put a new column.
    if (SelectedTable.isEmpty()) {
        ShowMessageBox(QStringLiteral("请先在左边选择一个有数据表的应用模块!"), MessageIcon::Warning);
        return;
    }
    // Sets what the panel runs after its change, so it must come before the panel is opened;
    // callbacks left from an earlier use would regenerate another title.
    regenerateIn(SelectedTitle);
    // Positions of a child count from its parent, the window, so the point is translated from the
    // panel's coordinates.
    Fields->move(PropertyPanel->mapTo(this, QPoint(20, 10)));
    Fields->openToAdd(SelectedTitle, SelectedTable);
    Fields->FieldSize->setEnabled(Fields->FieldType->currentText() == QStringLiteral("字符"));
}

void TfrmDict::btnModifyClick()
{
    const FieldPanel::FieldRow row = currentFieldRow();
    if (row.table.isEmpty() || row.field.isEmpty())
        return;
    // Uses the row's own title rather than SelectedTitle, so the set regenerated is the one this
    // row belongs to.
    const QString name = currentTableName();
    regenerateIn(name);
    Fields->move(PropertyPanel->mapTo(this, QPoint(20, 10)));
    Fields->openToModify(name, row);
    Fields->FieldSize->setEnabled(Fields->FieldType->currentText() == QStringLiteral("字符"));
}

void TfrmDict::dropFieldClick()
{
    const FieldPanel::FieldRow row = currentFieldRow();
    if (row.table.isEmpty() || row.field.isEmpty())
        return;
    const QString name = currentTableName();
    // Left without its closing bracket on purpose of use: the question and the success message
    // each continue it with 】.
    const QString where = QStringLiteral("【") + name + QStringLiteral("->数据表:") + row.table
        + QStringLiteral("】->【") + row.field;
    if (!ask(where + QStringLiteral("】字段,确定删除吗(该字段如果已经包含数据，则数据是不可恢复!!!)?")))
        return;
    // The callback regenerates the application's rows, so the row of the dropped column goes as
    // well. It captures the title by value and works on the connection it is handed.
    const bool dropped = DropFieldColumn(LibraryConnection(), Fields->dialect, name, row,
                                         [name](zel::db::Connection& c, const QString&) {
                                             WriteModuleDict(c, name, DictWrite::Regenerate);
                                         });
    if (!dropped)
        return;
    ShowMessageBox(where + QStringLiteral("】删除成功!"), MessageIcon::Information);
    reopen();
}

// ---- Other windows ------------------------------------------------------------------------------

void TfrmDict::btnRunClick()
{
    if (!DefinitionHooks().runRecordForm)
        return;
    // A shared caption that holds only while the form runs; it is cleared on the failing path too,
    // so later windows do not find it still set.
    RunModeCaption = QStringLiteral("运行");
    try {
        DefinitionHooks().runRecordForm(runTitle_);
    } catch (...) {
        RunModeCaption.clear();
        throw;
    }
    RunModeCaption.clear();
    reopen();
}

void TfrmDict::btnDesignClick()
{
    if (!DefinitionHooks().designRecordForm)
        return;
    DefinitionHooks().designRecordForm(runTitle_);
    reopen();
}

void TfrmDict::mnuPropertyClick()
{
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return;
    bool ok = false;
    // The ID is read before the property window opens. ReloadModuleTree deletes all items
    // afterwards, so node must not be used past that call.
    const int id = node->data(0, IdRole).toInt(&ok);
    if (!ok)
        return; // the root has no registry row
    ShowAppProperty(node->text(0), id, true);
    ReloadModuleTree();
}

// ---- Closing ------------------------------------------------------------------------------------

void TfrmDict::btnCloseClick()
{
    // Goes through closeEvent and its save question, unlike 退出 in the menu, which calls reject and
    // asks nothing.
    close();
}

void TfrmDict::closeEvent(QCloseEvent* event)
{
    if (Query1->isActive() && Query1->state() != DataSet::State::Browse) {
        switch (askSave(QStringLiteral("正在编辑数据字典，要保存退出吗?"))) {
        case 1:
            try {
                Query1->post();
            } catch (const zel::db::Abort&) {
                // Abort comes from the beforePost hook, which has already shown its message, so
                // the window just stays open.
                event->ignore();
                return;
            } catch (const zel::db::DbError& e) {
                // Other database errors have not been shown yet, so the message appears here
                // before the close is refused.
                ShowMessageBox(e.message(), MessageIcon::Error);
                event->ignore();
                return;
            }
            break;
        case 0:
            Query1->cancel();
            break;
        default:
            event->ignore();
            return;
        }
    }
    // Drops whatever is still in edit if the post returned without completing, so the dataset is
    // not left in the middle of an edit.
    if (Query1->isActive() && Query1->state() != DataSet::State::Browse)
        Query1->cancel();
    QDialog::closeEvent(event);
}

void TfrmDict::keyPressEvent(QKeyEvent* event)
{
    // Passing the key on to QDialog would reject the dialog and drop an open edit without asking.
    if (event->key() == Qt::Key_Escape) {
        // Esc hides the field panel; it does not close the window.
        Fields->hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmDict::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The tree is filled at the first showing; later ones find the root in place and keep the tree
    // and its selection.
    if (TreeView1->topLevelItemCount() == 0)
        RunGuarded([this] { ReloadModuleTree(); });
}

bool TfrmDict::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a popup also takes the focus, but the user has
        // not left the field, so neither starts a check.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // The check is queued to run after the focus change is finished, because it may open a
            // message box and move the focus back, which would interfere with a change still under
            // way.
            if (watched == DBEdit1)
                QMetaObject::invokeMethod(
                    this, [this] { DBEdit1Exit(); }, Qt::QueuedConnection);
            else if (watched == DBEdit6)
                QMetaObject::invokeMethod(
                    this, [this] { DBEdit6Exit(); }, Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}
