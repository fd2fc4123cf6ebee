/*
 * Shows departments and users as a tree in a modal dialog and carries the user's changes there
 * through to the stored records. LoadTree turns the nodes from LoadOrgTree into tree items, whose
 * data roles hold the kind, key, id and picture that later handlers read back. Adding, deleting
 * and moving call the storage function first and touch the tree after it has returned. Renaming
 * runs the other way: the editor has already changed the text, and a refusal puts the old one
 * back. Loading, adding and moving block the tree's signals, so the handlers do not answer to the
 * window's own changes.
 */
#include "office/TfrmORG_USER.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/directory/OrgTree.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"
#include "office/OrgAdmin.h"
#include "office/TfrmOrder.h"
#include "office/TfrmUserRight.h"
#include "office/UserAdmin.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RecordNavigator.h"

#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

using namespace zel;

namespace {

// Shown with setPlainText, so the line breaks and leading blanks in the string are the whole
// layout.
const QString HelpText = QStringLiteral(
    "机构及用户建立：\n\n"
    "〖1〗单位组织机构的建立;\n"
    "    组织机构最多分三级：部门->二级部门->三级部门。在左边的树上单击鼠标右键，用“添加一级机构”和"
    "“添加子部门”建立部门。部门名称的先后次序就是各应用中显示部门的次序，可以用“调整顺序”改变。\n\n"
    "〖2〗建立人员信息\n"
    "    系统默认的用户admin是系统管理员，拥有全部权限。在部门上单击鼠标右键，用“添加用户”建立新用户，"
    "新用户的初始密码为804297；然后可以用“用户授权”给新用户授予各应用的权限。\n\n"
    "〖3〗其他说明\n"
    "    所有操作都可以在树上单击鼠标右键弹出的菜单中完成；用户和部门可以用鼠标拖到其他部门下；"
    "选中节点后用“修改”可以改名。删除一级部门以前，应先把它下面的部门和用户移到其他地方。");

const QString LeafRefusal = QStringLiteral("建立错误，用户已经是叶结点了");
// Shared by DeleteNodeClick, which looks at the items on screen, and refuseChange, which reports
// what the storage call found.
const QString HasChildrenText = QStringLiteral("包含有子节点或用户，不能删除直接删除!");

// The pictures of the two image lists: 0 department, 1 user, 2 system user.
QIcon orgIcon(int image, const QStyle* style)
{
    // A department takes the style's folder picture; other values are drawn as a person, red for 2
    // and blue otherwise.
    if (image == 0)
        return style->standardIcon(QStyle::SP_DirIcon);
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(image == 2 ? QColor(0xc0, 0x30, 0x30) : QColor(0x30, 0x60, 0xb0));
        // The measures are fractions of the side, so both sizes show the same figure: the head is
        // 0.36 of the side wide, 5.76 pixels at 16 and 11.52 at 32.
        const qreal s = size;
        p.drawEllipse(QRectF(s * 0.32, s * 0.08, s * 0.36, s * 0.36));
        p.drawRoundedRect(QRectF(s * 0.15, s * 0.50, s * 0.70, s * 0.45), s * 0.2, s * 0.2);
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Answers false for null, so callers can pass currentItem() unchecked. keyOf and idOf read the
// item at once and need a real one.
bool isUser(const QTreeWidgetItem* item)
{
    return item && item->data(0, TfrmORG_USER::KindRole).toInt() == 1;
}

QString keyOf(const QTreeWidgetItem* item)
{
    return item->data(0, TfrmORG_USER::KeyRole).toString();
}

qint64 idOf(const QTreeWidgetItem* item)
{
    return item->data(0, TfrmORG_USER::IdRole).toLongLong();
}

// The position for a new department below the parent: after its departments, before its users.
int departmentSlot(QTreeWidgetItem* parent, const QTreeWidget* tree)
{
    // Relies on departments standing before users among the siblings, so the first user marks the
    // end of the departments. With two departments and three users the result is 2; with two
    // departments alone the loop finds no user and the count, again 2, means append. An empty
    // parent gives 0.
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* item = parent ? parent->child(i) : tree->topLevelItem(i);
        if (isUser(item))
            return i;
    }
    return count;
}

// Copies only kind, text and children, depth first; key, id and image keep the defaults of
// OrgNode. The result suits writing the tree out, not finding records again.
void collectNodes(const QTreeWidgetItem* item, OrgNode& node)
{
    node.kind = isUser(item) ? OrgNode::Kind::User : OrgNode::Kind::Department;
    node.text = item->text(0);
    for (int i = 0; i < item->childCount(); ++i) {
        OrgNode child;
        // The child is filled completely before it is added, because the list stores a copy and
        // later changes to the local would not reach it.
        collectNodes(item->child(i), child);
        node.children << child;
    }
}

// Turns a refused storage call into a message. Done passes silently, and so does Taken, which
// applyRename reports itself because its text belongs to renaming. The name in what appears only
// where the text has a place for it.
void refuseChange(OrgChange change, const QString& what)
{
    switch (change) {
    case OrgChange::Missing:
        ShowMessageBox(QStringLiteral("【%1】已不存在，没有改动任何记录，请刷新后再试").arg(what),
                       MessageIcon::Information);
        break;
    case OrgChange::HasChildren:
        ShowMessageBox(HasChildrenText, MessageIcon::Information);
        break;
    case OrgChange::OwnSubtree:
        ShowMessageBox(QStringLiteral("不能把【%1】移动到它自己的下级部门中").arg(what), MessageIcon::Information);
        break;
    default:
        break;
    }
}

} // namespace

// Accepts only drags that began in this tree, since dropEvent takes the dragged node from
// currentItem(), which says nothing about a drag from elsewhere.
void OrgTreeWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

// Passes the current item and the item under the pointer to onDrop. The target is null when the
// drop lands on empty space, so the receiver has to test it.
void OrgTreeWidget::dropEvent(QDropEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeWidgetItem* dragged = currentItem();
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    // The tree changes only through onDrop, never by the view moving items itself.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (onDrop)
        onDrop(dragged, target);
}

TfrmORG_USER::TfrmORG_USER(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmORG_USER"));
    setWindowTitle(QStringLiteral("组织机构及用户管理"));
    resize(860, 600);

    zel::db::Connection& c = LibraryConnection();
    // The tables must be in place before LoadTree() at the end of the constructor reads them.
    // Either a missing usys_ORG or a usys_users without the column pid leads to CreateOrgTables;
    // the column is not looked up when the table is already missing.
    if (!c.tableExists(QStringLiteral("usys_ORG"))
        || !c.columnExists(QStringLiteral("usys_users"), QStringLiteral("pid")))
        CreateOrgTables();
    UpgradeUsersTable();

    QFrame* title = officeui::titlePanel(QStringLiteral("组织机构及用户管理子系统"), "Panel1", this);

    TreeView1 = new OrgTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setDragEnabled(true);
    TreeView1->setAcceptDrops(true);
    TreeView1->setDropIndicatorShown(true);
    TreeView1->setDragDropMode(QAbstractItemView::InternalMove);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->setIconSize(QSize(32, 32));
    // The drop arrives through a virtual event handler and not through a connected slot, so the
    // guard that Guarded gives the buttons is applied here by RunGuarded.
    TreeView1->onDrop = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
        RunGuarded([&] { MoveNode(dragged, target); });
    };

    Memo1 = new QTextBrowser(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setPlainText(HelpText);

    btnRefresh = officeui::button(QStringLiteral("刷新"), "btnRefresh", this);
    btnRight = officeui::button(QStringLiteral("用户授权"), "btnRight", this, QStringLiteral("对普通用户进行授权"));
    btnRight->setEnabled(false);
    btnUsers = officeui::button(QStringLiteral("用户管理"), "btnUsers", this);
    btnSaveFile = officeui::button(QStringLiteral("保存成文件"), "btnSaveFile", this);
    btnClose = officeui::button(QStringLiteral("关闭"), "btnClose", this);
    btnFieldDef = officeui::button(QStringLiteral("字段定义"), "btnFieldDef", this);
    btnOrgField = officeui::button(QStringLiteral("机构字段"), "btnOrgField", this);
    btnRebuild = officeui::button(QStringLiteral("动态生成使用部门"), "btnRebuild", this);
    // These three are hidden but still created, laid out and connected below, so showing one is
    // enough to make it work.
    for (QPushButton* hidden : {btnFieldDef, btnOrgField, btnRebuild})
        hidden->hide();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto action = [this](const QString& text, const char* name) {
        QAction* a = PopupMenu1->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    AddTopDept = action(QStringLiteral("添加一级机构"), "AddTopDept");
    AddSubDept = action(QStringLiteral("添加子部门"), "AddSubDept");
    AddUser = action(QStringLiteral("添加用户"), "AddUser");
    PopupMenu1->addSeparator();
    Rename = action(QStringLiteral("修改"), "Rename");
    DeleteNode = action(QStringLiteral("删除"), "DeleteNode");
    PopupMenu1->addSeparator();
    OrderNodes = action(QStringLiteral("调整顺序"), "OrderNodes");
    PopupMenu1->addSeparator();
    ExpandAll = action(QStringLiteral("展开"), "ExpandAll");
    CollapseAll = action(QStringLiteral("折叠"), "CollapseAll");
    BigIcons = action(QStringLiteral("大图标"), "BigIcons");
    BigIcons->setCheckable(true);
    BigIcons->setChecked(true);

    // The hidden panel of the level column names (usys_orginfo).
    Panel2 = new QGroupBox(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // The table is only prepared here; btnFieldDefClick opens it on first use. Without DModule it
    // gets a null connection.
    ADOTable1 = new zel::db::Table(DModule ? DModule->ADOConnection : nullptr, this);
    ADOTable1->setObjectName(QStringLiteral("ADOTable1"));
    ADOTable1->setTableName(QStringLiteral("usys_orginfo"));
    DBGrid1 = new zel::ui::DataGrid(Panel2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    zel::ui::GridColumn levelColumn;
    levelColumn.fieldName = QStringLiteral("字段名称");
    levelColumn.title = QStringLiteral("字段名称");
    levelColumn.width = 200;
    DBGrid1->setColumns({levelColumn});
    QPushButton* fieldAdd = officeui::button(QStringLiteral("添加"), "btnFieldAdd", Panel2);
    QPushButton* fieldDelete = officeui::button(QStringLiteral("删除"), "btnFieldDelete", Panel2);
    QPushButton* fieldDone = officeui::button(QStringLiteral("完成"), "btnFieldDone", Panel2);
    auto* panel2Layout = new QVBoxLayout(Panel2);
    panel2Layout->addWidget(new QLabel(QStringLiteral("业务模块实际使用的字段名称（与组织机构对应）"), Panel2));
    panel2Layout->addWidget(new QLabel(QStringLiteral("名称应该是从上到下，如：单位、科室、业务组"), Panel2));
    panel2Layout->addWidget(DBGrid1, 1);
    auto* panel2Buttons = new QHBoxLayout;
    panel2Buttons->addWidget(fieldAdd);
    panel2Buttons->addWidget(fieldDelete);
    panel2Buttons->addWidget(fieldDone);
    panel2Layout->addLayout(panel2Buttons);
    Panel2->hide();

    // The hidden group of the level captions.
    GroupBox1 = new QGroupBox(QStringLiteral("三级机构字段名称"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3 = new QLineEdit(GroupBox1);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    btnSaveFields = officeui::button(QStringLiteral("保存"), "btnSaveFields", GroupBox1);
    btnSaveFields->setEnabled(false);
    auto* fieldsForm = new QFormLayout(GroupBox1);
    fieldsForm->addRow(QStringLiteral("单  位："), Edit1);
    fieldsForm->addRow(QStringLiteral("部  门："), Edit2);
    fieldsForm->addRow(QStringLiteral("子部门："), Edit3);
    fieldsForm->addRow(btnSaveFields);
    GroupBox1->hide();

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(Memo1, 1);
    rightLayout->addWidget(Panel2);
    rightLayout->addWidget(GroupBox1);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(TreeView1);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({420, 420});

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnRefresh, btnRight, btnUsers, btnSaveFile, btnFieldDef, btnOrgField, btnRebuild})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos)); });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { selectionChanged(); });
    connect(TreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { itemEdited(item); });
    // Ends a rename however the editor closes, also when it is cancelled. An accepted text is
    // committed before closeEditor is emitted, so itemEdited still finds renaming_ set. Clearing
    // the flag emits itemChanged once more, which itemEdited drops because the text then equals
    // renameOld_; only after that is renaming_ reset.
    connect(TreeView1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (renaming_)
            renaming_->setFlags(renaming_->flags() & ~Qt::ItemIsEditable);
        renaming_ = nullptr;
    });
    connect(btnRefresh, &QPushButton::clicked, this, Guarded([this] { LoadTree(); }));
    connect(btnRight, &QPushButton::clicked, this, Guarded([this] { btnRightClick(); }));
    connect(btnUsers, &QPushButton::clicked, this, Guarded([this] { btnUsersClick(); }));
    connect(btnSaveFile, &QPushButton::clicked, this, Guarded([this] { btnSaveFileClick(); }));
    connect(btnClose, &QPushButton::clicked, this, Guarded([this] { btnCloseClick(); }));
    connect(btnFieldDef, &QPushButton::clicked, this, Guarded([this] { btnFieldDefClick(); }));
    connect(btnOrgField, &QPushButton::clicked, this, Guarded([this] { btnOrgFieldClick(); }));
    connect(btnRebuild, &QPushButton::clicked, this, Guarded([] { RebuildDepartmentTable(); }));
    connect(btnSaveFields, &QPushButton::clicked, this, Guarded([this] { btnSaveFieldsClick(); }));
    // textEdited reports typing only, so filling the edits with setText in btnOrgFieldClick does
    // not enable saving.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3})
        connect(edit, &QLineEdit::textEdited, this, [this] { btnSaveFields->setEnabled(true); });
    // Works on an open table: this button sits in Panel2, which is shown only by btnFieldDefClick
    // after the table has been opened.
    connect(fieldAdd, &QPushButton::clicked, this, Guarded([this] { ADOTable1->append(); }));
    connect(fieldDelete, &QPushButton::clicked, this, Guarded([this] {
                if (ADOTable1->isEmpty())
                    return;
                if (officeui::askYesNo(QStringLiteral("确定要删除定义的字段吗?"), QStringLiteral("系统提示"), this))
                    ADOTable1->remove();
            }));
    connect(fieldDone, &QPushButton::clicked, this, Guarded([this] {
                ADOTable1->checkBrowseMode();
                Panel2->hide();
            }));
    connect(AddTopDept, &QAction::triggered, this, Guarded([this] { AddTopDeptClick(); }));
    connect(AddSubDept, &QAction::triggered, this, Guarded([this] { AddSubDeptClick(); }));
    connect(AddUser, &QAction::triggered, this, Guarded([this] { AddUserClick(); }));
    connect(Rename, &QAction::triggered, this, Guarded([this] { RenameClick(); }));
    connect(DeleteNode, &QAction::triggered, this, Guarded([this] { DeleteNodeClick(); }));
    connect(OrderNodes, &QAction::triggered, this, Guarded([this] { OrderNodesClick(); }));
    connect(ExpandAll, &QAction::triggered, TreeView1, &QTreeView::expandAll);
    connect(CollapseAll, &QAction::triggered, TreeView1, &QTreeView::collapseAll);
    connect(BigIcons, &QAction::toggled, this,
            [this](bool big) { TreeView1->setIconSize(big ? QSize(32, 32) : QSize(16, 16)); });

    // Comes last because it uses the tree and btnRight, and after the table checks because it
    // reads the stored nodes.
    LoadTree();
}

TfrmORG_USER::~TfrmORG_USER()
{
    // Grid and table are both deleted later as children of the dialog. Detaching them here means
    // that neither depends on which of the two goes first.
    DBGrid1->setDataSet(nullptr);
}

QString TfrmORG_USER::TreeFilePath()
{
    // ProgramDir is joined to the file name as it stands, so it has to end with a separator; the
    // fallback to the current directory adds its own.
    const QString dir = ProgramDir.isEmpty() ? QDir::currentPath() + QLatin1Char('/') : ProgramDir;
    return dir + QStringLiteral("机构及人员.txt");
}

void TfrmORG_USER::setNodeIcon(QTreeWidgetItem* item)
{
    // Reads ImageRole, so that role must be set before this is called, as addNode does.
    item->setIcon(0, orgIcon(item->data(0, ImageRole).toInt(), style()));
}

QTreeWidgetItem* TfrmORG_USER::addNode(const OrgNode& node, QTreeWidgetItem* parent)
{
    // A null parent appends at the top level. The item belongs to the tree from here on, and the
    // children are added by recursion in the order of node.children.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
    item->setText(0, node.text);
    item->setData(0, KindRole, node.isUser() ? 1 : 0);
    item->setData(0, KeyRole, node.key);
    item->setData(0, IdRole, node.id);
    item->setData(0, ImageRole, node.image);
    // Names are not editable in general; RenameClick adds the flag for one item and the
    // closeEditor handler takes it away again.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    setNodeIcon(item);
    for (const OrgNode& child : node.children)
        addNode(child, item);
    return item;
}

void TfrmORG_USER::LoadTree()
{
    // Clearing and filling the tree would otherwise run selectionChanged and itemEdited for items
    // being deleted or half built. As no selection signal gets through, btnRight is disabled by
    // hand at the end.
    const QSignalBlocker block(TreeView1);
    TreeView1->clear();
    // clear() has deleted the items, so a pointer kept from a rename would dangle.
    renaming_ = nullptr;
    for (const OrgNode& node : LoadOrgTree())
        addNode(node, nullptr);
    TreeView1->expandAll();
    btnRight->setEnabled(false);
}

void TfrmORG_USER::selectionChanged()
{
    btnRight->setEnabled(isUser(TreeView1->currentItem()));
}

void TfrmORG_USER::addDepartment(QTreeWidgetItem* parent, const QString& text)
{
    OrgNode node;
    // The storage call comes first because its returned key goes into KeyRole, by which renaming,
    // moving and deleting address the department later. A top-level department is stored below
    // OrgRootKey.
    node.key = InsertOrgNode(text, parent ? keyOf(parent) : OrgRootKey);
    node.text = text;
    const QSignalBlocker block(TreeView1);
    // addNode can only append, so the item is created at the end of the top level, taken out again
    // and then inserted at its real place. It must be out before departmentSlot counts the top
    // level, or it would count itself: with two departments and no users the slot is 2, not 3.
    QTreeWidgetItem* item = addNode(node, nullptr);
    TreeView1->takeTopLevelItem(TreeView1->indexOfTopLevelItem(item));
    if (parent) {
        parent->insertChild(departmentSlot(parent, TreeView1), item);
        parent->setExpanded(true);
    } else {
        TreeView1->insertTopLevelItem(departmentSlot(nullptr, TreeView1), item);
    }
    TreeView1->setCurrentItem(item);
}

QTreeWidgetItem* TfrmORG_USER::currentDepartment()
{
    // Nothing selected gives null without a message; a selected user gives null after the refusal,
    // since nothing can be placed below a user.
    QTreeWidgetItem* item = TreeView1->currentItem();
    if (item && isUser(item)) {
        ShowMessageBox(LeafRefusal, MessageIcon::Information);
        return nullptr;
    }
    return item;
}

void TfrmORG_USER::AddTopDeptClick()
{
    addDepartment(nullptr, QStringLiteral("一级部门"));
}

void TfrmORG_USER::AddSubDeptClick()
{
    if (QTreeWidgetItem* parent = currentDepartment())
        addDepartment(parent, QStringLiteral("新部门"));
}

void TfrmORG_USER::AddUserClick()
{
    QTreeWidgetItem* parent = currentDepartment();
    if (!parent)
        return;
    // The new record supplies both the id kept in IdRole and the login name shown as the text.
    // addNode appends the item, which keeps users behind the departments that departmentSlot looks
    // for.
    const NewOrgUser user = InsertOrgUser(keyOf(parent));
    OrgNode node;
    node.kind = OrgNode::Kind::User;
    node.id = user.id;
    node.text = user.uid;
    node.image = 1;
    const QSignalBlocker block(TreeView1);
    QTreeWidgetItem* item = addNode(node, parent);
    parent->setExpanded(true);
    TreeView1->setCurrentItem(item);
}

void TfrmORG_USER::RenameClick()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return;
    // Both members are set before the editor opens: itemEdited recognises the item by renaming_
    // and restores or compares with renameOld_.
    renameOld_ = item->text(0);
    renaming_ = item;
    {
        const QSignalBlocker block(TreeView1);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    // editItem works in spite of NoEditTriggers, but it does need the editable flag set above. It
    // returns while the editor is still open; the result arrives through itemChanged.
    TreeView1->editItem(item, 0);
}

void TfrmORG_USER::itemEdited(QTreeWidgetItem* item)
{
    // itemChanged reports any change of an item's data, such as flags or icon, so only the item
    // under rename with a really different text goes on.
    if (!item || item != renaming_)
        return;
    const QString newText = item->text(0);
    if (newText == renameOld_)
        return;
    // Starts as false, so the old text comes back unless applyRename has run through and returned
    // true.
    bool renamed = false;
    RunGuarded([&] { renamed = applyRename(item, newText); });
    if (!renamed) {
        const QSignalBlocker block(TreeView1);
        item->setText(0, renameOld_);
    } else {
        // Keeps renameOld_ equal to the shown text. After renaming A to B it holds B, so the
        // itemChanged caused by clearing the editable flag is not taken for a second rename.
        renameOld_ = newText;
    }
}

bool TfrmORG_USER::applyRename(QTreeWidgetItem* item, const QString& newText)
{
    if (newText.trimmed().isEmpty())
        return false; // an emptied name keeps the old one
    // A user passes its own id to the login name check; a department has none and passes 0.
    const qint64 ownId = isUser(item) ? idOf(item) : 0;
    if (OrgNameIsLoginId(newText, ownId)) {
        ShowMessageBox(QStringLiteral("〖%1〗已存在,修改错误!").arg(newText), MessageIcon::Error);
        return false;
    }
    // The role data decides which record is changed: a user is found by id, a department by key.
    const OrgChange change = isUser(item) ? RenameOrgUser(idOf(item), newText)
                                          : RenameOrgDepartment(keyOf(item), newText);
    if (change == OrgChange::Taken) {
        ShowMessageBox(QStringLiteral("用户名不能重复!"), MessageIcon::Error);
        return false;
    }
    if (change == OrgChange::Missing) {
        // The message names the old text, since the new one was never stored.
        refuseChange(change, renameOld_);
        return false;
    }
    return true;
}

void TfrmORG_USER::DeleteNodeClick()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return;
    // Stops before any question is asked; DeleteOrgDepartment can still answer HasChildren, which
    // refuseChange reports below.
    if (item->childCount() > 0) {
        ShowMessageBox(HasChildrenText, MessageIcon::Information);
        return;
    }
    const QString text = item->text(0);
    OrgChange change = OrgChange::Done;
    if (isUser(item)) {
        // A user who is the current one or logged in is refused before the question is put.
        if (text == session().CurrentUserName || IsLoggedInUser(text)) {
            ShowMessageBox(QStringLiteral("不能删除当前正在使用的管理用户【%1】").arg(text), MessageIcon::Error);
            return;
        }
        if (!officeui::askYesNo(QStringLiteral("确定要删除用户【%1】吗?").arg(text), QStringLiteral("系统提示"), this))
            return;
        // DeleteUser only answers true or false; false is treated as a record that no longer
        // exists, so both branches share the error path below.
        change = DeleteUser(idOf(item)) ? OrgChange::Done : OrgChange::Missing;
    } else {
        if (!officeui::askYesNo(QStringLiteral("确定要删除机构【%1】吗?").arg(text), QStringLiteral("系统提示"), this))
            return;
        change = DeleteOrgDepartment(keyOf(item));
    }
    if (change != OrgChange::Done) {
        refuseChange(change, text);
        return;
    }
    // Deleting the item also takes it out of the tree. The button is then set again from whatever
    // item has become current, or disabled when none is left.
    delete item;
    selectionChanged();
}

void TfrmORG_USER::MoveNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    // A drop on empty space, on itself, on the present parent or on a user changes nothing and
    // asks nothing.
    if (!dragged || !target || target == dragged || target == dragged->parent() || isUser(target))
        return;
    // Climbs from the target to the top level. With A over B over C, dropping A on C visits C, B
    // and then A, which is the dragged node, so the move is dropped.
    for (const QTreeWidgetItem* up = target; up; up = up->parent()) {
        if (up == dragged)
            return; // a department does not go below itself
    }
    // The two-argument arg() fills both places in one pass, so a department name that itself
    // contains %2 is not replaced.
    if (!officeui::askYesNo(QStringLiteral("是否确认要将【%1】移动到【%2】吗?").arg(dragged->text(0), target->text(0)),
                            QStringLiteral("确认信息"), this))
        return;
    // The records are moved first; on refusal the method returns with the tree still as it was.
    const OrgChange change = isUser(dragged) ? MoveOrgUser(idOf(dragged), keyOf(target))
                                             : MoveOrgDepartment(keyOf(dragged), keyOf(target));
    if (change != OrgChange::Done) {
        refuseChange(change, dragged->text(0));
        return;
    }
    const QSignalBlocker block(TreeView1);
    // An item has to leave its old place before it can be inserted elsewhere, and a top-level item
    // has no parent to take it from.
    QTreeWidgetItem* from = dragged->parent();
    if (from)
        from->takeChild(from->indexOfChild(dragged));
    else
        TreeView1->takeTopLevelItem(TreeView1->indexOfTopLevelItem(dragged));
    // Users go to the end and departments before the first user, the order departmentSlot depends
    // on.
    if (isUser(dragged))
        target->addChild(dragged);
    else
        target->insertChild(departmentSlot(target, TreeView1), dragged);
    target->setExpanded(true);
    // The view forgets the expanded state of a row that is taken out, so it is set again after the
    // insert.
    dragged->setExpanded(true);
    TreeView1->setCurrentItem(dragged);
}

void TfrmORG_USER::btnRightClick()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    if (!isUser(item))
        return;
    // A system user, picture 2, gets a message only; for others the shown name is what identifies
    // the user to ShowUserRights.
    if (item->data(0, ImageRole).toInt() == 2)
        ShowMessageBox(QStringLiteral("系统用户不需要再授权!"), MessageIcon::Information, QStringLiteral("系统提示！"));
    else
        ShowUserRights(item->text(0));
}

void TfrmORG_USER::btnUsersClick()
{
    // The user manager may have changed users, so the tree is read anew whatever was done there.
    ShowUserManager();
    LoadTree();
    TreeView1->setFocus();
    btnRight->setEnabled(false);
}

QList<OrgNode> TfrmORG_USER::treeOfItems() const
{
    // Built from the items on screen, not from the database, so the file shows the tree as the
    // window shows it.
    QList<OrgNode> tree;
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        OrgNode node;
        collectNodes(TreeView1->topLevelItem(i), node);
        tree << node;
    }
    return tree;
}

void TfrmORG_USER::btnSaveFileClick()
{
    const QString path = TreeFilePath();
    WriteOrgTreeFile(path, treeOfItems());
    // The file is already written here; a failed open only means that the message tells the user
    // where it is.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ShowMessageBox(
            QStringLiteral("机构及人员已保存到文件【%1】，没有找到打开它的程序。").arg(QDir::toNativeSeparators(path)),
            MessageIcon::Information);
}

void TfrmORG_USER::OrderNodesClick()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return;
    // A department passes its key, while a user passes an empty one. The tree is reloaded only
    // when the order dialog ends with OK.
    if (ShowOrgOrder(isUser(item) ? QString() : keyOf(item)) == ModalResultOk)
        LoadTree();
}

void TfrmORG_USER::btnCloseClick()
{
    // The window stays open when the rebuild fails, so that it can be tried again.
    RebuildDepartmentTable();
    accept();
}

void TfrmORG_USER::btnFieldDefClick()
{
    // Opened and bound to the grid on the first click only; later clicks just show the panel
    // again.
    if (!ADOTable1->isActive()) {
        ADOTable1->open();
        DBGrid1->setDataSet(ADOTable1);
        zel::ui::followDataSet(DBGrid1, ADOTable1, officeui::RunCommand);
    }
    Panel2->show();
}

void TfrmORG_USER::btnOrgFieldClick()
{
    // The captions are read once per window. Later clicks only switch the group on and off, so
    // text typed but not yet saved survives hiding it.
    if (!fieldCaptionsLoaded_) {
        fieldCaptionsLoaded_ = true;
        QStringList captions;
        const bool complete = ReadOrgFieldCaptions(captions);
        // value() gives an empty string for an index past the end, so a short list leaves the
        // remaining edits blank.
        Edit1->setText(captions.value(0));
        Edit2->setText(captions.value(1));
        Edit3->setText(captions.value(2));
        btnSaveFields->setEnabled(false);
        if (!complete)
            ShowMessageBox(QStringLiteral("请定义三级部门字段名称!"), MessageIcon::Information);
    }
    GroupBox1->setVisible(!GroupBox1->isVisible());
}

void TfrmORG_USER::btnSaveFieldsClick()
{
    // All three captions are required. They are trimmed first, so one made of blanks becomes empty
    // and equals QString() in the test below, which refuses to save.
    const QStringList captions{Edit1->text().trimmed(), Edit2->text().trimmed(), Edit3->text().trimmed()};
    if (captions.contains(QString())) {
        ShowMessageBox(QStringLiteral("定义机构字段显示名称!"), MessageIcon::Information);
        return;
    }
    SaveOrgFieldCaptions(captions);
    btnSaveFields->setEnabled(false);
    ShowMessageBox(QStringLiteral("定义机构字段显示名称瓦完成!"), MessageIcon::Information);
}

void ShowOrgUsers()
{
    // Modal: exec() returns only when the window has closed, and the dialog is destroyed on
    // return.
    TfrmORG_USER dialog;
    dialog.exec();
}
