/*
 * Builds the grouping tree beside the table window's grid, turns clicks in it into row filters,
 * and runs the floating panel where the grouping fields are chosen. Choices are written to the
 * view settings under the window's title first and read back by BuildGroupTree, so a change must
 * be stored before the rebuild. The nodes live in tree_, and the tree widget's items hold bare
 * pointers to them, so fillTreeView has to follow a change of tree_. A click filters the window's
 * query, or replaces its statement when the filter cannot express the condition; restoreStatement
 * undoes that before the next filter. The window reaches this code through the seams and commands
 * set at the end.
 */
#include "tablewindow/GroupTreePanel.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/query/GroupTreeRules.h"
#include "library/query/TreeConditions.h"
#include "library/store/SystemTables.h"
#include "platform/db/DbTypes.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

using zel::text::IniFile;

using namespace zel;

namespace {

// Data slot of a tree item that carries the address of its GroupNode as an integer.
constexpr int NodeRole = Qt::UserRole + 11;

// Gives null for a null item and for an item without stored data, whose value converts to 0. The
// pointer is good as long as tree_ still holds the node, so items must not be read between a
// change of tree_ and the next fillTreeView.
const GroupNode* nodeOf(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<const GroupNode*>(item->data(0, NodeRole).value<quintptr>()) : nullptr;
}

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// What an item stands for, from the top of the tree down, the same in a tree built again: the
// kind, column and value of its node and of each node above it (never the texts, which carry
// the counts).
QString pathOf(const QTreeWidgetItem* item)
{
    // Walking up the parents and prepending puts the root first. The control character 0x1F
    // separates the three values of a node and 0x1E separates the nodes, so field "ab" with value
    // "c" and field "a" with value "bc" give different paths.
    QStringList parts;
    for (const GroupNode* n = nodeOf(item); n; n = n->parent)
        parts.prepend(QString::number(int(n->kind)) + QChar(0x1F) + n->field + QChar(0x1F) + n->value);
    return parts.join(QChar(0x1E));
}

// The builders follow the window's own choices for its tree.
void takeLook(GroupTree& tree, const AppContext& ctx)
{
    tree.showCounts = ctx.treeShowCount;
    tree.rootCaption = ctx.groupHints;
}

} // namespace

// Finds the window's panel by object name among its direct children, or makes it on the first
// call. The new object is a child of the window, which therefore deletes it.
GroupTreePanel& GroupTreePanel::of(TfrmDBGrid& window)
{
    if (auto* p = window.findChild<GroupTreePanel*>(QStringLiteral("GroupTreePanel"), Qt::FindDirectChildrenOnly))
        return *p;
    return *new GroupTreePanel(window);
}

GroupTreePanel::GroupTreePanel(TfrmDBGrid& window) : QObject(&window), w_(window)
{
    // The name is what of() searches for; without it each call would build another panel with a
    // second set of widgets and handlers.
    setObjectName(QStringLiteral("GroupTreePanel"));
    createWidgets();
}

// Runs once per window, from the constructor. Handlers that do work of their own go through
// RunGuarded, and the objects made here belong to a Qt parent, so nothing is deleted by hand.
void GroupTreePanel::createWidgets()
{
    QWidget* central = w_.centralWidget();
    const QStyle* st = w_.style();

    // The tree: Ctrl selects several nodes; a click or the Up and Down keys filter.
    w_.TreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The selection signal covers mouse and keyboard alike, but it also fires when code changes
    // the selection. Code that refills the tree or reselects nodes must block the view's signals,
    // or the grid would be filtered again.
    connect(w_.TreeView1, &QTreeWidget::itemSelectionChanged, this,
            [this] { RunGuarded([this] { TreeView1Click(); }); });

    // The grouping field chosen above the tree adds its values to the tree.
    connect(w_.ClassCombox, &QComboBox::activated, this, [this] { RunGuarded([this] { ClassComboxChange(); }); });
    // The panel's buttons follow the window's size.
    central_ = w_.centralWidget();
    central_->installEventFilter(this);

    // The tree's menu: group settings, the date levels.
    QMenu* popup = w_.PopupMenu;
    N45 = new QAction(QStringLiteral("分组设置"), this);
    N45->setObjectName(QStringLiteral("N45"));
    connect(N45, &QAction::triggered, this, [this] {
        RunGuarded([this] {
            // With tag 1 a click is judged by the image of the node, see levelClickMode; the next
            // build sets the tag anew.
            tree_.tag = 1;
            ShowGroupPanel(w_.windowTitle());
        });
    });
    // Goes in front of the first entry. On an empty menu value(0) is null, and insertAction then
    // appends.
    popup->insertAction(popup->actions().value(0), N45);
    dateLine = popup->addSeparator();
    dateLine->setObjectName(QStringLiteral("DateLine"));
    // Makes one date level entry; ymd is the number stored under GroupYMDKey: 1 for year, 2 for
    // month, 0 for day. The actions are in no exclusive group, so dateGroupingClick sets the three
    // check marks itself.
    auto dateItem = [&](const char* name, const QString& caption, int ymd) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, ymd] { RunGuarded([this, ymd] { dateGroupingClick(ymd); }); });
        popup->addAction(a);
        return a;
    };
    mnuYear = dateItem("mnuYear", QStringLiteral("按年"), 1);
    mnuMonth = dateItem("mnuMonth", QStringLiteral("按月"), 2);
    mnuDay = dateItem("mnuDay", QStringLiteral("按日期"), 0);
    // Hidden until a built tree reports a date level; showDateItems then reveals the separator and
    // the entries together.
    for (QAction* a : {dateLine, mnuYear, mnuMonth, mnuDay})
        a->setVisible(false);
    auto* hide = new QAction(QStringLiteral("隐藏分类列表"), this);
    hide->setObjectName(QStringLiteral("mnuHideTree"));
    connect(hide, &QAction::triggered, this, [this] { RunGuarded([this] { btnSizeClick(); }); });
    popup->addSeparator();
    popup->addAction(hide);

    // The tool button 分组 and the menu item 分组显示.
    btnGroup = new QAction(QStringLiteral("  分组  "), this);
    btnGroup->setObjectName(QStringLiteral("btnGroup"));
    btnGroup->setIcon(st->standardIcon(QStyle::SP_DirIcon));
    btnGroup->setVisible(false);
    // The button goes in front of ToolButton2. If the toolbar has no such action, before stays
    // null and the button is appended at the end.
    const QList<QAction*> tools = w_.ToolBar2->actions();
    QAction* before = nullptr;
    for (QAction* a : tools)
        if (a->objectName() == QStringLiteral("ToolButton2"))
            before = a;
    w_.ToolBar2->insertAction(before, btnGroup);
    connect(btnGroup, &QAction::triggered, this, [this] { RunGuarded([this] { btnGroupClick(); }); });
    mnuGroup1 = new QAction(QStringLiteral("分组显示"), this);
    mnuGroup1->setObjectName(QStringLiteral("mnuGroup1"));
    mnuGroup1->setVisible(false);
    // Without a submenu N10 the action still exists and can be shown or hidden, but it stands in
    // no menu.
    if (auto* grid = w_.MainMenu21->findChild<QMenu*>(QStringLiteral("N10")))
        grid->addAction(mnuGroup1);
    connect(mnuGroup1, &QAction::triggered, this, [this] { RunGuarded([this] { btnGroupClick(); }); });

    // 视图定义 on the grid's menu (the field view of the calculated-column part).
    auto* n46 = new QAction(QStringLiteral("视图定义"), this);
    n46->setObjectName(QStringLiteral("N46"));
    w_.PopupMenu1->addSeparator();
    w_.PopupMenu1->addAction(n46);
    connect(n46, &QAction::triggered, this, [this] {
        // The handler is looked up at the click, not here, so a command registered after this
        // panel was made is still found. With no handler the entry does nothing.
        if (const auto handler = GridCommands().value(QStringLiteral("N46")))
            RunGuarded([&] { handler(w_); });
    });

    // The button that brings a collapsed tree panel back.
    btnSize1 = new QToolButton(central);
    btnSize1->setObjectName(QStringLiteral("btnSize1"));
    btnSize1->setArrowType(Qt::RightArrow);
    btnSize1->setFixedSize(12, 40);
    btnSize1->hide();
    connect(btnSize1, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnSize1Click(); }); });
    connect(w_.btnSize, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnSizeClick(); }); });

    // The group settings panel.
    GroupPanel = new QFrame(central);
    GroupPanel->setObjectName(QStringLiteral("GroupPanel"));
    GroupPanel->setFrameShape(QFrame::Panel);
    GroupPanel->setFrameShadow(QFrame::Raised);
    // The panel floats above the grid without a layout of its parent, so it has to paint its own
    // background or the widgets below would show through.
    GroupPanel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(GroupPanel);
    // The title bar: pressing the mouse on it (or on the panel itself) drags the panel.
    Panel1 = new QFrame(GroupPanel);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setToolTip(QStringLiteral("点击拖 动"));
    Panel1->setCursor(Qt::SizeAllCursor);
    auto* title = new QHBoxLayout(Panel1);
    title->setContentsMargins(0, 0, 0, 0);
    title->addWidget(new QLabel(QStringLiteral("点击拖 动"), Panel1), 1);
    chkGroupSet = new QCheckBox(QStringLiteral("三级分组"), Panel1);
    chkGroupSet->setObjectName(QStringLiteral("chkGroupSet"));
    title->addWidget(chkGroupSet);
    auto* close = new QToolButton(Panel1);
    close->setObjectName(QStringLiteral("btnGroupClose"));
    close->setText(QStringLiteral("×"));
    title->addWidget(close);
    layout->addWidget(Panel1);
    // Both widgets are watched because a press on the title bar arrives at Panel1 and a press on
    // the free area at GroupPanel.
    GroupPanel->installEventFilter(this);
    Panel1->installEventFilter(this);
    // Returns the frame together with its combo box: the frame is needed to show or hide the
    // level, the combo box to read the choice.
    auto combo = [&](const QString& caption, const char* name) {
        auto* box = new QGroupBox(caption, GroupPanel);
        auto* l = new QVBoxLayout(box);
        auto* c = new QComboBox(box);
        c->setObjectName(QString::fromLatin1(name));
        l->addWidget(c);
        layout->addWidget(box);
        return std::pair{box, c};
    };
    const auto first = combo(QStringLiteral("第一分组"), "group1");
    const auto second = combo(QStringLiteral("第二分组"), "group2");
    const auto third = combo(QStringLiteral("第三分组"), "group3");
    group1 = first.second;
    group2 = second.second;
    group3 = third.second;
    QGroupBox* box1 = first.first;
    QGroupBox* box2 = second.first;
    QGroupBox* box3 = third.first;
    Group = new QFrame(GroupPanel);
    Group->setObjectName(QStringLiteral("Group"));
    auto* groupLayout = new QHBoxLayout(Group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    chkGroup = new QListWidget(Group);
    chkGroup->setObjectName(QStringLiteral("chkGroup"));
    groupLayout->addWidget(chkGroup, 1);
    auto* moves = new QVBoxLayout;
    for (auto [text, step] : {std::pair{"↑", -1}, {"↓", 1}}) {
        auto* b = new QToolButton(Group);
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QStringLiteral("交换优先次序"));
        // A plain copy for the lambda, since capturing a structured binding is not allowed before
        // C++20.
        const int s = step;
        connect(b, &QToolButton::clicked, this, [this, s] { RunGuarded([this, s] { moveGroupItem(s); }); });
        moves->addWidget(b);
    }
    moves->addStretch();
    groupLayout->addLayout(moves);
    // Index 1 puts the check list directly below the title bar, above the three combo frames
    // already in the layout. The stretch gives it the spare height.
    layout->insertWidget(1, Group, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), GroupPanel);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), GroupPanel);
    cancel->setObjectName(QStringLiteral("btnCancelGroup"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOKClick(); }); });
    connect(cancel, &QPushButton::clicked, GroupPanel, &QWidget::hide);
    connect(close, &QToolButton::clicked, GroupPanel, &QWidget::hide);
    // Switches between the two ways of grouping: the three combo frames for levels, or the check
    // list with its arrows for one branch per field. Just one of the two sets is visible at a
    // time.
    auto setMode = [this, box1, box2, box3](bool levels) {
        Group->setVisible(!levels);
        for (QWidget* b : {static_cast<QWidget*>(box1), static_cast<QWidget*>(box2), static_cast<QWidget*>(box3)})
            b->setVisible(levels);
    };
    connect(chkGroupSet, &QCheckBox::toggled, this, setMode);
    // The toggled signal comes on a change and the box starts unchecked, so the first state has to
    // be applied by hand.
    setMode(false);
    GroupPanel->resize(260, 320);
    GroupPanel->hide();

    // The tree follows posts and deletes; the posts of an import once, at its end (their rows
    // may still wait to be written).
    w_.ADOQuery->afterPost.add(this, [this](zel::db::DataSet&) {
        if (!w_.ImportInProgress && !w_.ImportWriting)
            RunGuarded([this] { AutoRefreshTree(); });
    });
    w_.ADOQuery->afterDelete.add(this, [this](zel::db::DataSet&) { RunGuarded([this] { AutoRefreshTree(); }); });
}

// ---- Building ------------------------------------------------------------------------------------

void GroupTreePanel::InitGroupTree()
{
    // Does nothing for the special layout or when the tree panel is already shown. isHidden tests
    // the panel's own hidden flag, so this also works while the window itself is not yet on
    // screen.
    if (w_.SpecialLayout || !w_.ScrollBox1->isHidden())
        return;
    // The order matters: FillGroupCombos copies the entries of ClassCombox, so the window's field
    // combos are filled first.
    w_.FillFieldCombos();
    FillGroupCombos();
    const IniFile ini(settings::viewFilePath());
    // The default is true, so a title with no stored choice gets its tree built.
    if (ini.readBool(w_.context().title, key(settings::ClassDisplayKey), true))
        BuildGroupTree();
}

// The title passed in serves just to switch the tree display on in the settings; what the panel
// shows is read under the title in the window's context. An empty title leaves that setting alone.
void GroupTreePanel::ShowGroupPanel(const QString& title)
{
    if (!title.isEmpty()) {
        IniFile ini(settings::viewFilePath());
        ini.writeBool(title, key(settings::ClassDisplayKey), true);
    }
    FillGroupCombos();
    // Filled only while empty, so ticks and an order the user has set but not yet confirmed
    // survive closing and reopening the panel. If the stored list cannot be read, the panel still
    // opens, with no stored fields passed on.
    if (chkGroup->count() == 0) {
        QStringList stored;
        try {
            if (!session().ExternalSourceMode)
                LoadGroupFields(w_.context().title, stored);
        } catch (const zel::db::DbError&) {
        }
        QStringList captions;
        for (int i = 0; i < w_.ClassCombox->count(); ++i)
            captions << w_.ClassCombox->itemText(i);
        for (const GroupListEntry& e :
             FieldGroupEntries(stored, captions, session().UserLevel == 0, w_.context().deptField)) {
            auto* item = new QListWidgetItem(e.caption, chkGroup);
            item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
        }
    }
    const IniFile ini(settings::viewFilePath());
    // A change of the check mark fires toggled, which switches the visible set of controls as
    // well.
    chkGroupSet->setChecked(ini.readBool(w_.context().title, key(settings::DeptKey), false));
    // Centred across, with a third of the spare height above. In an area of 800 by 600 the panel
    // of 260 by 320 lands at x 270 and y 93. In a smaller area qMax keeps the top left corner, and
    // so the title bar, in view.
    GroupPanel->move(qMax(0, (w_.centralWidget()->width() - GroupPanel->width()) / 2),
                     qMax(0, (w_.centralWidget()->height() - GroupPanel->height()) / 3));
    GroupPanel->show();
    GroupPanel->raise();
}

// Gives the three combo boxes the fields of ClassCombox behind a blank first entry, which means no
// field. The index of a caption here is therefore one more than its position in ComboFieldNames,
// which is why the lookups elsewhere subtract 1.
void GroupTreePanel::FillGroupCombos()
{
    const QString title = w_.context().title;
    const IniFile ini(settings::viewFilePath());
    QComboBox* combos[3] = {group1, group2, group3};
    for (int i = 0; i < 3; ++i) {
        QComboBox* c = combos[i];
        c->clear();
        c->addItem(QString());
        for (int k = 0; k < w_.ClassCombox->count(); ++k)
            c->addItem(w_.ClassCombox->itemText(k));
        if (!title.isEmpty()) {
            // A stored field that is no longer in the list falls back to the blank entry.
            const int at = c->findText(ini.readString(title, key(settings::ClassFieldKeys[i])));
            c->setCurrentIndex(at < 0 ? 0 : at);
        }
    }
}

// Sets GroupField1 to GroupField3 from the stored choices. The captions to match them against come
// from group1, so FillGroupCombos must have filled it before.
void GroupTreePanel::ReadGroupFields()
{
    const IniFile ini(settings::viewFilePath());
    const QString title = w_.context().title;
    QStringList items;
    for (int i = 0; i < group1->count(); ++i)
        items << group1->itemText(i);
    const GroupLevels g = ReadGroupLevels(ini.readString(title, key(settings::ClassFieldKeys[0])),
                                          ini.readString(title, key(settings::ClassFieldKeys[1])),
                                          ini.readString(title, key(settings::ClassFieldKeys[2])), items,
                                          w_.ComboFieldNames);
    GroupField1 = g.field1;
    GroupField2 = g.field2;
    GroupField3 = g.field3;
}

// Adds the top node that the window's trees start from, with 全部 as its text when the context gives
// none. Callers clear tree_ first, otherwise a second root would be added beside the old one.
void GroupTreePanel::rootNode()
{
    const QString hints = w_.context().groupHints;
    GroupNode* root = tree_.addTopLevel(GroupNodeKind::Root, hints.isEmpty() ? QStringLiteral("全部") : hints);
    root->image = root->selectedImage = GroupImageRoot;
}

// Rebuilds tree_ and the view from the stored settings. It returns early without a title or
// without anything to group by, and then the previous tree and its items stay as they are.
void GroupTreePanel::BuildGroupTree()
{
    const AppContext& ctx = w_.context();
    if (ctx.title.isEmpty())
        return;
    takeLook(tree_, ctx);
    TreeLevelOffset = 0;
    IniFile ini(settings::viewFilePath());
    const QString table = ctx.openedTable;

    // 1-2. The field-group list and its check list.
    QStringList list;
    // An external source keeps its field list in the settings, separated by commas, and its check
    // list is emptied here so that it is refilled below. Otherwise the list comes from
    // LoadGroupFields, and a database error leaves it empty.
    if (session().ExternalSourceMode) {
        chkGroup->clear();
        for (const QString& s : ini.readString(ctx.title, key(settings::GroupListKey)).split(QLatin1Char(',')))
            if (!s.trimmed().isEmpty())
                list << s.trimmed();
    } else {
        try {
            LoadGroupFields(ctx.title, list);
        } catch (const zel::db::DbError&) {
        }
    }
    if (chkGroup->count() == 0) {
        QStringList captions;
        for (int i = 0; i < w_.ClassCombox->count(); ++i)
            captions << w_.ClassCombox->itemText(i);
        for (const GroupListEntry& e : FieldGroupEntries(list, captions, session().UserLevel == 0, ctx.deptField)) {
            auto* item = new QListWidgetItem(e.caption, chkGroup);
            item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
        }
    }
    // 3. Nothing to group by.
    bool grouped = !list.isEmpty();
    // One stored level field is enough to build a tree even when the field list is empty.
    for (const char* k : settings::ClassFieldKeys)
        grouped = grouped || !ini.readString(ctx.title, key(k)).trimmed().isEmpty();
    if (!grouped)
        return;

    // 4. Date level and click mode.
    const int ymd = ini.readInteger(ctx.title, key(settings::GroupYMDKey), 0);
    // Set before the builders run, because tree_ is what carries the date level to them. The check
    // marks follow the stored number; a value other than 0, 1 or 2 leaves the three entries
    // unchecked.
    tree_.dateGrouping = ymd;
    mnuYear->setChecked(ymd == 1);
    mnuMonth->setChecked(ymd == 2);
    mnuDay->setChecked(ymd == 0);
    // Starting values for this build: no date level found yet, and clicks judged by the node's
    // image. The branches below change them as they succeed.
    hasDateLevel_ = false;
    tree_.tag = 1;
    if (session().ExternalSourceMode) {
        tree_.clear();
        hasDateLevel_ = BuildFieldGroupTree(tree_, ctx, table, list).hasDateLevel;
    } else {
        ReadGroupFields();
        if (ini.readBool(ctx.title, key(settings::DeptKey), false)) {
            // 5. Three levels under the root.
            try {
                tree_.clear();
                rootNode();
                hasDateLevel_ = BuildClassTree(tree_, ctx, table, GroupField1, GroupField2, GroupField3, QString())
                                    .hasDateLevel;
                // Reached only when the three levels were built without an exception. After a
                // failure the tag stays 1, which suits the field branches built in the handler.
                tree_.tag = 0;
            } catch (const std::exception&) {
                // Drops the root and whatever was built before the failure, so the fallback starts
                // from an empty tree.
                tree_.clear();
                hasDateLevel_ = BuildFieldGroupTree(tree_, ctx, table, list).hasDateLevel;
            }
        } else {
            // 6. One branch per field of the list.
            TreeLevelOffset = 1;
            tree_.clear();
            rootNode();
            // Without a field-group list the first grouping field is the one branch.
            const QStringList branches = list.isEmpty() ? QStringList{GroupField1} : list;
            for (const QString& caption : branches) {
                // Turns the caption into a field name through the blank entry's offset: a caption
                // at index 3 of group1 is name 2 in ComboFieldNames. A caption that is not found
                // gives a negative position and is used as the field itself.
                const int at = group1->findText(caption) - 1;
                const QString field = at >= 0 && at < w_.ComboFieldNames.size() ? w_.ComboFieldNames.at(at) : caption;
                // The branch of the first grouping field also gets the second and third level;
                // other branches have one level. Both caption and field name are compared, since
                // GroupField1 may hold either.
                const bool levels = !GroupField1.isEmpty() && (caption == GroupField1 || field == GroupField1);
                // Caught per branch, so a field that fails to build does not keep the remaining
                // fields out of the tree.
                try {
                    if (BuildClassTree(tree_, ctx, table, caption, levels ? GroupField2 : QString(),
                                       levels ? GroupField3 : QString(), QStringLiteral("0"))
                            .hasDateLevel)
                        hasDateLevel_ = true;
                } catch (const std::exception&) {
                }
            }
        }
    }

    // 7.
    fillTreeView();
    // hasDateLevel_ is final at this point, after the last branch. showTree then brings the panel
    // back even if it was collapsed.
    showDateItems();
    showTree();
    if (QTreeWidgetItem* first = w_.TreeView1->topLevelItem(0))
        first->setExpanded(true);
}

// A rebuild replaces nodes and items, so pointers cannot carry the state over. Expansion,
// selection and current item are remembered as paths from pathOf and put back on the items whose
// path is found again.
void GroupTreePanel::RebuildKeepingView()
{
    QTreeWidget* view = w_.TreeView1;
    QSet<QString> known, expanded, selected;
    for (QTreeWidgetItemIterator it(view); *it; ++it) {
        const QString path = pathOf(*it);
        known << path;
        if ((*it)->isExpanded())
            expanded << path;
        if ((*it)->isSelected())
            selected << path;
    }
    const QString current = view->currentItem() ? pathOf(view->currentItem()) : QString();
    BuildGroupTree();
    // The grid stays filtered as it was: choosing the same nodes again does not filter anew.
    const QSignalBlocker block(view);
    for (QTreeWidgetItemIterator it(view); *it; ++it) {
        const QString path = pathOf(*it);
        if (!known.contains(path))
            continue; // a node the tree did not have (a new class): as built
        (*it)->setExpanded(expanded.contains(path));
        // NoUpdate moves the current item without selecting it; the selection comes from the
        // remembered set in the next statement. A current item that was not selected thus stays
        // unselected.
        if (path == current)
            view->setCurrentItem(*it, 0, QItemSelectionModel::NoUpdate);
        (*it)->setSelected(selected.contains(path));
    }
}

// Makes the items anew from tree_. Signals are blocked because clearing a selection would
// otherwise run TreeView1Click while the items are being replaced.
void GroupTreePanel::fillTreeView()
{
    QTreeWidget* view = w_.TreeView1;
    const QSignalBlocker block(view);
    view->clear();
    const QStyle* st = w_.style();
    const QIcon folder = st->standardIcon(QStyle::SP_DirIcon);
    const QIcon leaf = st->standardIcon(QStyle::SP_FileIcon);
    // A std::function rather than auto, because the lambda calls itself by name for the children.
    std::function<void(const GroupNode&, QTreeWidgetItem*)> add = [&](const GroupNode& node, QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(view);
        item->setText(0, node.text);
        item->setData(0, NodeRole, QVariant::fromValue(quintptr(&node)));
        // The file icon marks a value node with nothing below it; a node with children, or one
        // that is no value, gets the folder.
        item->setIcon(0, node.children.empty() && node.isValueNode() ? leaf : folder);
        for (const auto& child : node.children)
            add(*child, item);
    };
    for (const auto& top : tree_.topLevel())
        add(*top, nullptr);
}

// Compares addresses item by item, so it finds nodes of the present tree_ alone and returns null
// for one that is not in the view.
QTreeWidgetItem* GroupTreePanel::itemOf(const GroupNode* node) const
{
    QTreeWidgetItemIterator it(w_.TreeView1);
    for (; *it; ++it)
        if (nodeOf(*it) == node)
            return *it;
    return nullptr;
}

void GroupTreePanel::showDateItems()
{
    for (QAction* a : {dateLine, mnuYear, mnuMonth, mnuDay})
        a->setVisible(hasDateLevel_);
}

void GroupTreePanel::showTree()
{
    // Read before the panel is shown, since a splitter reports 0 for a hidden widget. That is how
    // a collapsed panel falls under the limit of 10 and gets its former width back, while a
    // visible one keeps the width the user gave it.
    QList<int> sizes = w_.Splitter1->sizes();
    w_.ScrollBox1->show();
    if (sizes.value(0) < 10) {
        const int width = RestoredTreeWidth(TreePanelWidth);
        // Leaves the grid at least 100 pixels in the request: with a restored width of 200, a
        // splitter of 800 is divided into 200 and 600, and one of 250 is asked for 200 and 100.
        const int total = qMax(w_.Splitter1->width(), width + 100);
        w_.Splitter1->setSizes({width, total - width});
    }
    btnSize1->hide();
    placeButtons();
    btnGroup->setVisible(true);
    mnuGroup1->setVisible(true);
}

// Places the two collapse buttons by hand, as they float outside the layouts. While the panel is
// hidden btnSize1 stands at the left edge; otherwise btnSize sits at the panel's right border. The
// second case does not hide btnSize1, so callers that show the panel hide it first.
void GroupTreePanel::placeButtons()
{
    QWidget* central = w_.centralWidget();
    if (w_.ScrollBox1->isHidden()) {
        w_.btnSize->hide();
        const QPoint top = w_.Splitter1->mapTo(central, QPoint(0, 0));
        // Halfway down the splitter: with its top at 60, a height of 400 and a button of 40, y is
        // 60 + 200 - 20 = 240.
        btnSize1->move(1, top.y() + w_.Splitter1->height() / 2 - btnSize1->height() / 2);
        btnSize1->show();
        btnSize1->raise();
        return;
    }
    const QPoint topRight = w_.ScrollBox1->mapTo(central, QPoint(w_.ScrollBox1->width(), 0));
    w_.btnSize->move(topRight.x() - 2 - w_.btnSize->width(),
                     topRight.y() + w_.ScrollBox1->height() / 2 - w_.btnSize->height() / 2);
    w_.btnSize->show();
    w_.btnSize->raise();
}

// ---- Clicks --------------------------------------------------------------------------------------

bool GroupTreePanel::levelClickMode(const GroupNode& node) const
{
    // Tag 0 puts the whole tree in level mode. Otherwise the answer depends on the clicked node,
    // so one tree can hold both level branches and plain field branches.
    return tree_.tag == 0 || node.image == GroupImageLevelValue;
}

// The current node decides the click mode, and the selected nodes together make the condition. The
// dataset's own filter is tried first; rereading the table is the second way.
void GroupTreePanel::TreeView1Click()
{
    const GroupNode* node = nodeOf(w_.TreeView1->currentItem());
    if (!node)
        return;
    QList<const GroupNode*> selected;
    for (QTreeWidgetItem* item : w_.TreeView1->selectedItems())
        if (const GroupNode* n = nodeOf(item))
            selected << n;
    // Ctrl can deselect the last node while it remains the current one; that node then stands in
    // for the selection.
    if (selected.isEmpty())
        selected << node;
    zel::db::Query* ds = w_.ADOQuery;
    const QString rowFilter = w_.context().gridRowFilter;
    const bool levelMode = levelClickMode(*node);
    try {
        if (w_.DataSource1->dataSet() != ds)
            w_.DataSource1->setDataSet(ds);
        // An earlier click may have left a narrowed statement in the query. It has to go before
        // the new filter is set, or the filter would search that subset instead of the whole
        // table.
        restoreStatement();
        if (!ds->isActive())
            ds->open();
        QString filter;
        if (!TreeClickFilter(w_.context().title, levelMode, *node, selected, rowFilter, ds, filter))
            return;
        ds->setFiltered(true);
        try {
            ds->setFilter(filter);
            return;
        } catch (const zel::db::DbError&) {
            // Rethrown to the outer handler, which ends the click. Only plain field nodes go on to
            // the second way.
            if (levelMode || node->kind == GroupNodeKind::Root)
                throw;
        }
        // A condition the dataset's filter cannot read (an age range): the table is read again
        // with the condition, the row filter staying the dataset's filter.
        QString condition;
        ConditionFromTree(w_.context().title, selected, ds, condition);
        if (condition.isEmpty())
            return;
        // Kept for restoreStatement, with the parameters belonging to the text. A non-empty
        // savedSql_ is the sign that the statement has been replaced.
        savedSql_ = ds->sql();
        savedParams_ = ds->params();
        ds->close();
        ds->setSql(QStringLiteral("select * from ") + BracketName(w_.context().openedTable) + QStringLiteral(" where ")
                   + condition);
        ds->clearParams();
        // Read back from the query rather than kept from the string above, so that the later
        // comparison is with the text the query itself reports.
        appliedSql_ = ds->sql();
        // Replaces the filter text that could not be read, before open() runs with it.
        ds->setFilter(rowFilter);
        ds->open();
        w_.DBGrid1->setDataSet(ds);
    } catch (const std::exception&) {
        // A filter that cannot be applied leaves the grid as it was.
    }
}

// Puts back the statement that a click replaced. Without a saved statement it does nothing, so it
// can run at the start of each click.
void GroupTreePanel::restoreStatement()
{
    if (savedSql_.isEmpty())
        return;
    zel::db::Query* ds = w_.ADOQuery;
    if (ds->sql() != appliedSql_) {
        // The window was given another statement meanwhile (re-pointed): that one stays.
        savedSql_.clear();
        savedParams_.clear();
        return;
    }
    ds->close();
    ds->setSql(savedSql_);
    // The narrowed statement ran without parameters, so the saved ones are set again for the
    // original text before it is opened.
    ds->clearParams();
    for (const auto& [name, value] : savedParams_)
        ds->setParam(name, value);
    // Cleared before open(), so a failure there does not leave the replacement marked as still in
    // force.
    savedSql_.clear();
    savedParams_.clear();
    ds->setFilter(w_.context().gridRowFilter);
    ds->open();
    w_.DBGrid1->setDataSet(ds);
}

// Adds a branch to the tree as it stands: tree_ is not cleared, and the view is refilled from old
// and new nodes. The caption is turned into a field name as in BuildGroupTree, with the caption
// itself as the fallback.
void GroupTreePanel::ClassComboxChange()
{
    const int at = group1->findText(w_.ClassCombox->currentText()) - 1;
    GroupField1 = at >= 0 && at < w_.ComboFieldNames.size() ? w_.ComboFieldNames.at(at) : w_.ClassCombox->currentText();
    if (GroupField1.isEmpty())
        return;
    takeLook(tree_, w_.context());
    // hasDateLevel_ is only raised here, because a branch already in the tree may be the one with
    // dates.
    if (BuildClassTree(tree_, w_.context(), w_.context().openedTable, GroupField1, QString(), QString(), QString())
            .hasDateLevel)
        hasDateLevel_ = true;
    fillTreeView();
    showTree();
    if (QTreeWidgetItem* first = w_.TreeView1->topLevelItem(0))
        first->setExpanded(true);
}

bool GroupTreePanel::eventFilter(QObject* watched, QEvent* event)
{
    // The area is compared by the pointer kept at the start: while the window is being destroyed
    // its QMainWindow part may already be gone.
    if (watched == central_ && event->type() == QEvent::Resize && (btnSize1->isVisible() || w_.btnSize->isVisible()))
        placeButtons();
    // Drag events are consumed so that the widget does not handle them as well; a resize is merely
    // observed and goes on to its normal handling.
    if ((watched == GroupPanel || watched == Panel1) && dragGroupPanel(event))
        return true;
    return QObject::eventFilter(watched, event);
}

// The left button pressed on the group settings panel or its title bar moves the panel with the
// mouse, inside the window's central area.
bool GroupTreePanel::dragGroupPanel(QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* area = GroupPanel->parentWidget();
    // Measured in the parent's coordinates, which stay put while the panel moves. Local positions
    // would shift with the panel and differ between the title bar and the panel.
    const QPoint at = area->mapFromGlobal(mouse->globalPosition().toPoint());
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The distance from the panel's corner to the mouse. A press at (120, 80) with the panel
        // at (100, 70) gives (20, 10); moving to (150, 90) then places the panel at (130, 80).
        dragOffset_ = at - GroupPanel->pos();
        dragging_ = true;
        return true;
    }
    if (!dragging_)
        return false;
    if (type == QEvent::MouseButtonRelease) {
        dragging_ = false;
        return true;
    }
    const QPoint to = at - dragOffset_;
    // The panel may move as far as its far edges reach those of the area: 260 wide in 800 gives x
    // from 0 to 540. The inner max keeps the upper bound from going below 0 when the area is
    // smaller, since std::clamp requires ordered bounds.
    GroupPanel->move(std::clamp(to.x(), 0, std::max(0, area->width() - GroupPanel->width())),
                     std::clamp(to.y(), 0, std::max(0, area->height() - GroupPanel->height())));
    return true;
}

// ---- Menu items ----------------------------------------------------------------------------------

void GroupTreePanel::mnuDeptClick()
{
    // Forgets the preset, so later automatic refreshes rebuild the tree from the settings instead.
    w_.context().groupPresetTable.clear();
    QAction* dept = w_.item(QStringLiteral("mnuDept"));
    // The item toggles its own check mark when triggered from the menu.
    const bool checked = dept->isChecked();
    tree_.tag = checked ? 0 : 1;
    IniFile ini(settings::viewFilePath());
    // Stored before the rebuild, because BuildGroupTree reads this setting to choose between the
    // three levels and the field branches.
    ini.writeBool(w_.context().title, key(settings::DeptKey), checked);
    BuildGroupTree();
}

// Sets the three marks explicitly: clicking the entry that is already checked would otherwise
// toggle it off and leave none marked. The level is written before the rebuild, which reads it
// back from the settings.
void GroupTreePanel::dateGroupingClick(int ymd)
{
    mnuYear->setChecked(ymd == 1);
    mnuMonth->setChecked(ymd == 2);
    mnuDay->setChecked(ymd == 0);
    tree_.dateGrouping = ymd;
    IniFile ini(settings::viewFilePath());
    ini.writeInteger(w_.context().title, key(settings::GroupYMDKey), ymd);
    BuildGroupTree();
}

// Returns to one branch per field by switching the three levels off in the menu and in the
// settings, then drops the preset.
void GroupTreePanel::mnuUserGroupClick()
{
    w_.item(QStringLiteral("mnuDept"))->setChecked(false);
    IniFile ini(settings::viewFilePath());
    ini.writeBool(w_.context().title, key(settings::DeptKey), false);
    tree_.tag = 1;
    BuildGroupTree();
    w_.context().groupPresetTable.clear();
}

// Builds a tree from a given table and up to three fields without touching the stored settings.
// From "a, b" come the levels a and b and an empty third, since value() gives an empty string past
// the end; a fourth field is ignored.
void GroupTreePanel::buildPreset(const QString& table, const QString& fields)
{
    const QStringList parts = fields.split(QLatin1Char(','));
    GroupField1 = parts.value(0).trimmed();
    GroupField2 = parts.value(1).trimmed();
    GroupField3 = parts.value(2).trimmed();
    takeLook(tree_, w_.context());
    tree_.clear();
    rootNode();
    if (BuildClassTree(tree_, w_.context(), table, GroupField1, GroupField2, GroupField3, QString()).hasDateLevel)
        hasDateLevel_ = true;
    // Puts clicks anywhere in this tree in level mode.
    tree_.tag = 0;
    TreeLevelOffset = 0;
    fillTreeView();
    w_.TreeView1->expandAll();
    w_.item(QStringLiteral("mnuDept"))->setChecked(false);
    // Remembered in the context so that AutoRefreshTree rebuilds this preset rather than the tree
    // from the settings.
    w_.context().groupPresetTable = table;
    w_.context().groupPresetFields = fields;
}

void GroupTreePanel::mnuBmClick()
{
    buildPreset(w_.DeptGroupTable, w_.DeptGroupFields);
    showTree();
}

void GroupTreePanel::mnuFlClick()
{
    buildPreset(w_.CategoryGroupTable, w_.CategoryGroupFields);
}

// Moves the current entry one place up (-1) or down (1). With nothing current the row is -1 and
// nothing happens, as at either end of the list. The order counts because btnOKClick collects the
// ticked fields from top to bottom.
void GroupTreePanel::moveGroupItem(int step)
{
    const int row = chkGroup->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= chkGroup->count())
        return;
    // takeItem hands the entry over to the caller and insertItem gives it back to the list, so it
    // keeps its check state and is not deleted.
    QListWidgetItem* item = chkGroup->takeItem(row);
    chkGroup->insertItem(to, item);
    chkGroup->setCurrentRow(to);
}

// Stores the panel's choices, adjusts the menu entry for the levels and then builds the tree from
// what was stored. The writes therefore have to stay ahead of BuildGroupTree.
void GroupTreePanel::btnOKClick()
{
    AppContext& ctx = w_.context();
    // The title is the section the settings are written under, and BuildGroupTree does nothing
    // without one, so the window's caption steps in.
    if (ctx.title.isEmpty())
        ctx.title = w_.windowTitle();
    IniFile ini(settings::viewFilePath());
    const GroupChoice c = ChooseGroupFields(group1->currentText(), group2->currentText(), group3->currentText());
    ini.writeString(ctx.title, key(settings::ClassFieldKeys[0]), c.classField);
    ini.writeString(ctx.title, key(settings::ClassFieldKeys[1]), c.classField1);
    ini.writeString(ctx.title, key(settings::ClassFieldKeys[2]), c.classField2);
    ini.writeBool(ctx.title, key(settings::DeptKey), chkGroupSet->isChecked());
    // The three fields are joined by line breaks, and trimming removes the empty ones at the end:
    // "A", "B" and "" become "A", a line break and "B".
    if (!session().ExternalSourceMode && !ctx.appIdText.isEmpty())
        SetAppGroupField(ctx.appIdText,
                         QStringList{c.classField, c.classField1, c.classField2}.join(QLatin1Char('\n')).trimmed());
    if (QAction* line = w_.item(QStringLiteral("GroupLine1")))
        line->setVisible(!c.classField.trimmed().isEmpty());
    w_.item(QStringLiteral("mnuDept"))->setVisible(!c.classField.trimmed().isEmpty());
    w_.item(QStringLiteral("mnuDept"))->setChecked(chkGroupSet->isChecked());

    QStringList checked;
    for (int i = 0; i < chkGroup->count(); ++i)
        if (chkGroup->item(i)->checkState() == Qt::Checked)
            checked << chkGroup->item(i)->text();
    // An external source writes its list with commas to the settings, in the form BuildGroupTree
    // splits. Otherwise the list is saved with line breaks, and just for user level 0; the ticks
    // of other users are not stored.
    if (session().ExternalSourceMode)
        ini.writeString(ctx.title, key(settings::GroupListKey), checked.join(QLatin1Char(',')));
    else if (session().UserLevel == 0)
        SaveGroupFields(ctx.title, checked.join(QLatin1Char('\n')));

    GroupPanel->hide();
    // The tree as the settings now describe it (three levels or one branch per checked field).
    chkGroup->blockSignals(true);
    BuildGroupTree();
    chkGroup->blockSignals(false);
    // BuildGroupTree leaves the previous tree standing when there is nothing to group by, so the
    // tree is emptied here when neither a ticked field nor a first level was chosen.
    if (checked.isEmpty() && c.classField.isEmpty()) {
        tree_.clear();
        fillTreeView();
    }
    if (!checked.isEmpty() || !group1->currentText().isEmpty())
        showTree();
    showDateItems();
}

// Runs after posts and deletes and through the refreshGroupTree seam. The setting is looked up
// under the window's caption, and a tree made from a preset is rebuilt from that same preset.
void GroupTreePanel::AutoRefreshTree()
{
    const QString caption = w_.windowTitle();
    const IniFile ini(settings::viewFilePath());
    if (!AutoRefreshWanted(caption, ini.readBool(caption, key(settings::AutoRefreshKey), false)))
        return;
    const QString preset = w_.context().groupPresetTable;
    if (!preset.isEmpty() && preset == w_.DeptGroupTable)
        buildPreset(w_.DeptGroupTable, w_.DeptGroupFields);
    else if (!preset.isEmpty() && preset == w_.CategoryGroupTable)
        buildPreset(w_.CategoryGroupTable, w_.CategoryGroupFields);
    else
        BuildGroupTree();
    // Opens the whole tree after the rebuild, whatever was expanded before; RebuildKeepingView is
    // the way that keeps the user's view.
    w_.TreeView1->expandAll();
}

// ---- The tree panel ------------------------------------------------------------------------------

void GroupTreePanel::btnSizeClick()
{
    // The window's own handler of btnSize may have hidden the panel already; a hidden widget
    // keeps its last width.
    TreePanelWidth = w_.ScrollBox1->width();
    w_.ScrollBox1->hide();
    placeButtons();
}

// Brings the collapsed panel back at its remembered width. btnSize1 is hidden before placeButtons,
// which in this state shows btnSize but does not hide the other one.
void GroupTreePanel::btnSize1Click()
{
    w_.ScrollBox1->show();
    const int width = RestoredTreeWidth(TreePanelWidth);
    const int total = qMax(w_.Splitter1->width(), width + 100);
    w_.Splitter1->setSizes({width, total - width});
    btnSize1->hide();
    placeButtons();
}

void GroupTreePanel::btnGroupClick()
{
    if (w_.ScrollBox1->isHidden())
        btnSize1Click();
    else
        btnSizeClick();
}

// The tree of the window's panel; none while the panel has not been made or the tree is empty.
const GroupTree* TfrmDBGrid::groupTree() const
{
    // Looks the panel up directly instead of through of(), so that asking for the tree does not
    // create a panel. The result points into the panel and changes with the next build.
    const auto* panel = findChild<const GroupTreePanel*>(QStringLiteral("GroupTreePanel"), Qt::FindDirectChildrenOnly);
    return panel && !panel->tree().isEmpty() ? &panel->tree() : nullptr;
}

// ---- Installation --------------------------------------------------------------------------------

void InstallGroupTreePanel()
{
    // The record form beside the table window copies its tree.
    OpenTableWindow = []() -> DataWindow* { return frmDBGrid; };
    // The seams take the window as an argument and go through of(), so a panel comes into being at
    // the first call for its window. The first display uses InitGroupTree, while later builds go
    // through RebuildKeepingView and keep what is expanded and selected.
    TableWindowSeams& seams = GridSeams();
    seams.initGroupTree = [](TfrmDBGrid& w) { GroupTreePanel::of(w).InitGroupTree(); };
    seams.showGroupPanel = [](TfrmDBGrid& w, const QString& title) { GroupTreePanel::of(w).ShowGroupPanel(title); };
    seams.buildGroupTree = [](TfrmDBGrid& w) { GroupTreePanel::of(w).RebuildKeepingView(); };
    seams.refreshGroupTree = [](TfrmDBGrid& w) { GroupTreePanel::of(w).AutoRefreshTree(); };
    auto& commands = GridCommands();
    // Commands are found by the name of the menu item. The presets are entered under two names
    // each, so either item runs the same handler.
    commands.insert(QStringLiteral("mnuDept"), [](TfrmDBGrid& w) { GroupTreePanel::of(w).mnuDeptClick(); });
    commands.insert(QStringLiteral("mnuUserGroup"), [](TfrmDBGrid& w) { GroupTreePanel::of(w).mnuUserGroupClick(); });
    for (const char* name : {"mnuBm", "mnubm1"})
        commands.insert(QString::fromLatin1(name), [](TfrmDBGrid& w) { GroupTreePanel::of(w).mnuBmClick(); });
    for (const char* name : {"mnuFl", "mnufl1"})
        commands.insert(QString::fromLatin1(name), [](TfrmDBGrid& w) { GroupTreePanel::of(w).mnuFlClick(); });
}
