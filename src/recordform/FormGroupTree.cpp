/*
 * Shows a tree of record groups beside a form's records and narrows those records to the groups
 * clicked. BuildGroupTree fills tree_, whose nodes the items of model_ point at, from a table
 * window's tree, a preset or the stored grouping settings; the widgets are made separately, when
 * the area is first needed. A click turns the selected nodes into a query condition or a dataset
 * filter on Query1, as GroupTreeMode says. Posts, deletes and the menu's date levels can lead back
 * to BuildGroupTree, which replaces the nodes, so node pointers must not be kept across them.
 */
#include "recordform/FormGroupTree.h"

#include "dataview/DataWindow.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/query/GroupTreeItems.h"
#include "library/query/GroupTreeRules.h"
#include "library/query/TreeConditions.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/RecordNavigator.h"
#include "platform/ui/StandardIcons.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

using namespace zel;
using zel::text::IniFile;

namespace {

QString treeKey(const char* name)
{
    return QString::fromLatin1(name);
}

// A null dataset counts as having nothing pending, so callers need no test of their own.
bool recordPending(const zel::db::DataSet* ds)
{
    return ds && (ds->state() == zel::db::DataSet::State::Edit || ds->state() == zel::db::DataSet::State::Insert);
}

// Folders for the root, the field nodes and values with sub-levels; a page for a leaf value.
void setTreeIcons(QStandardItem* item, const QIcon& folder, const QIcon& leaf)
{
    const GroupNode* node = GroupNodeOf(item);
    // The row count tells whether a value has sub-levels, so the icons can be set only once the
    // items are filled in. An item without a node gets the folder.
    item->setIcon(node && node->isValueNode() && item->rowCount() == 0 ? leaf : folder);
    for (int r = 0; r < item->rowCount(); ++r)
        setTreeIcons(item->child(r), folder, leaf);
}

} // namespace

FormGroupTree::FormGroupTree(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("FormGroupTree"));
    // The tree's nodes are kept in the model from the first build; the area that shows them is
    // made when it is first shown (most forms open without it).
    model_ = new QStandardItemModel(this);
    // The tree follows the posts and deletes of both record queries; other handlers stay.
    auto refresh = [this](zel::db::DataSet&) { RunGuarded([this] { AutoRefreshTree(); }); };
    // CallerDataSet may be null and is then skipped. TreeView1Click later clears the form's
    // pointer to it, but the handlers added here are not removed there.
    for (zel::db::DataSet* ds : {static_cast<zel::db::DataSet*>(form_.Query1), form_.CallerDataSet}) {
        if (!ds)
            continue;
        ds->afterPost.add(this, refresh);
        ds->afterDelete.add(this, refresh);
    }
}

// area_ marks whether the widgets exist. The result is true just for the call that makes them;
// later calls cost nothing, so methods that touch the widgets can begin with this one.
bool FormGroupTree::ensureComponents()
{
    if (area_)
        return false;
    createComponents();
    return true;
}

void FormGroupTree::createComponents()
{
    // The records move into the splitter beside the tree: the widget with focus keeps it.
    QWidget* focus = QApplication::focusWidget();
    QMainWindow* main = form_.MainArea;
    // Read before the records are taken out of the main window, since that changes their
    // visibility.
    const bool recordsShown = main->centralWidget() && main->centralWidget()->isVisible();
    // Taking the widget out hands its ownership over until the splitter adopts it below. Calling
    // setCentralWidget() alone would schedule the old central widget for deletion.
    QWidget* records = main->takeCentralWidget();
    area_ = new QWidget;
    area_->setObjectName(QStringLiteral("GroupTreeArea"));
    auto* areaLayout = new QHBoxLayout(area_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    Splitter4 = new QSplitter(Qt::Horizontal, area_);
    Splitter4->setObjectName(QStringLiteral("Splitter4"));
    // Neither pane can be dragged shut past its minimum size; hiding the tree is the job of the
    // buttons.
    Splitter4->setChildrenCollapsible(false);
    areaLayout->addWidget(Splitter4);

    ScrollBox1 = new QFrame;
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    auto* boxLayout = new QVBoxLayout(ScrollBox1);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    Panel6 = new QFrame(ScrollBox1);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    Panel6->setFrameShape(QFrame::StyledPanel);
    auto* header = new QHBoxLayout(Panel6);
    header->setContentsMargins(4, 1, 1, 1);
    header->addWidget(new QLabel(QStringLiteral("分组显示"), Panel6), 1);
    btnTree = new QToolButton(Panel6);
    btnTree->setObjectName(QStringLiteral("btnTree"));
    btnTree->setToolTip(QStringLiteral("菜单"));
    btnTree->setArrowType(Qt::DownArrow);
    btnTree->setAutoRaise(true);
    header->addWidget(btnTree);
    SpeedButton1 = new QToolButton(Panel6);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("关闭"));
    SpeedButton1->setText(QStringLiteral("×"));
    SpeedButton1->setAutoRaise(true);
    header->addWidget(SpeedButton1);
    boxLayout->addWidget(Panel6);

    TreeView1 = new QTreeView(ScrollBox1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setToolTip(QStringLiteral("分组显示"));
    TreeView1->setHeaderHidden(true);
    // A caption is never cut: the column is as wide as its longest caption, scrolled when wider.
    TreeView1->setTextElideMode(Qt::ElideNone);
    TreeView1->header()->setStretchLastSection(false);
    TreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Several groups can be selected at once; TreeView1Click then combines them.
    TreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The model may already hold a full tree here, built before the view existed.
    TreeView1->setModel(model_);
    boxLayout->addWidget(TreeView1, 1);

    Splitter4->addWidget(ScrollBox1);
    Splitter4->addWidget(records);
    // Extra width goes to the records when the form grows, while the tree keeps its own.
    Splitter4->setStretchFactor(1, 1);
    // Handle 1 is the one between the two panes; a splitter keeps its handle 0 hidden.
    Splitter4->handle(1)->setToolTip(QStringLiteral("左右调整"));
    main->setCentralWidget(area_);
    // The panel starts hidden, and showArea() relies on that to know that its width has still to
    // be worked out.
    ScrollBox1->hide();
    // Made in a form already shown, the area and the records are shown now, not at the next turn
    // of the event loop: the tree's width is measured at once.
    if (recordsShown) {
        records->show();
        area_->show();
    }
    // Focus is given back only if the move took it away and the widget now lies inside the area.
    if (focus && focus != QApplication::focusWidget() && area_->isAncestorOf(focus))
        focus->setFocus(Qt::OtherFocusReason);

    // These buttons belong to area_ but to no layout, so they float over the panes and
    // placeButtons() has to position them. The 13 used there is half of their height of 26.
    auto sizeButton = [this](const char* name, const QString& hint, Qt::ArrowType arrow) {
        auto* b = new QToolButton(area_);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setArrowType(arrow);
        b->setFixedSize(12, 26);
        b->hide();
        return b;
    };
    btnSize = sizeButton("btnSize", QStringLiteral("不显示分类窗口"), Qt::LeftArrow);
    btnSize1 = sizeButton("btnSize1", QStringLiteral("显示分类窗口"), Qt::RightArrow);
    // The buttons follow the area and the tree panel in it: the panel takes its size in a later
    // layout pass than the one that places it.
    area_->installEventFilter(this);
    ScrollBox1->installEventFilter(this);
    // The hide button keeps to the tree's right edge when the splitter moves.
    connect(Splitter4, &QSplitter::splitterMoved, this, [this](int pos) {
        if (pos <= 4)
            Splitter4CanResize(pos);
        else if (!btnSize->isHidden())
            placeButtons();
    });

    PopupMenu8 = new QMenu(&form_);
    PopupMenu8->setObjectName(QStringLiteral("PopupMenu8"));
    auto item = [this](const char* name, const QString& text, std::function<void()> run) {
        auto* a = PopupMenu8->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        // The guard wraps the whole action, so the handlers passed in below need none of their
        // own.
        connect(a, &QAction::triggered, this, [run] { RunGuarded(run); });
        return a;
    };
    mnuCollapse = item("mnuCollapse", QStringLiteral("折叠"), [this] { TreeView1->collapseAll(); });
    mnuExpand = item("mnuExpand", QStringLiteral("展开"), [this] { TreeView1->expandAll(); });
    mnuCount = item("mnuCount", QStringLiteral("显示记录数"), [] {});
    mnuCount->setVisible(false);
    mnuSaveFile = item("mnuSaveFile", QStringLiteral("保存到文件"), [this] { SaveTreeToFile(); });
    mnuRefresh = item("mnuRefresh", QStringLiteral("刷新"), [this] { BuildGroupTree(); });
    GroupLine = PopupMenu8->addSeparator();
    GroupLine->setObjectName(QStringLiteral("GroupLine"));
    GroupY = item("GroupY", QStringLiteral("按年"), [this] { GroupYClick(); });
    GroupM = item("GroupM", QStringLiteral("按月"), [this] { GroupMClick(); });
    GroupD = item("GroupD", QStringLiteral("按日期"), [this] { GroupDClick(); });
    for (QAction* a : {GroupY, GroupM, GroupD})
        a->setCheckable(true);
    // The tree may have been built before this menu existed; the level and visibility recorded
    // then are applied now.
    showDateLevels();

    connect(TreeView1, &QTreeView::clicked, this, [this] { RunGuarded([this] { TreeView1Click(); }); });
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu8->popup(TreeView1->viewport()->mapToGlobal(at)); });
    connect(btnTree, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnTreeClick(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnSizeClick(); }); });
    connect(btnSize, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnSizeClick(); }); });
    connect(btnSize1, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnSize1Click(); }); });
}

const GroupNode* FormGroupTree::nodeAt(const QModelIndex& index)
{
    return GroupNodeOf(index);
}

// Gives a node an identity that outlives a rebuild. The parts run from the root down: a node two
// levels below the root yields three, joined by 0x1E, with 0x1F between kind, column and value.
// Control characters serve as separators because ordinary punctuation may occur in the values
// themselves.
QString FormGroupTree::nodePath(const GroupNode* node)
{
    // Kind, column and value of the node and of each node above it; never the texts, which carry
    // the counts.
    QStringList parts;
    for (const GroupNode* n = node; n; n = n->parent)
        parts.prepend(QString::number(int(n->kind)) + QChar(0x1F) + n->field + QChar(0x1F) + n->value);
    return parts.join(QChar(0x1E));
}

// Compares the path of node after node and returns the first match, or null when the group no
// longer exists. The pointer holds only until the next build.
const GroupNode* FormGroupTree::findNode(const QString& path) const
{
    if (path.isEmpty())
        return nullptr;
    for (const GroupNode* n : tree_.nodes())
        if (nodePath(n) == path)
            return n;
    return nullptr;
}

// ---- Building ------------------------------------------------------------------------------------

bool FormGroupTree::copyTableWindowTree()
{
    // True tells BuildGroupTree that the matter is settled, false that it must build a tree
    // itself. The form's own window is refused, as there is nothing to copy from it.
    DataWindow* window = OpenTableWindow ? OpenTableWindow() : nullptr;
    if (!window || window == static_cast<DataWindow*>(&form_))
        return false;
    // Only a window of the same application: the nodes name the columns of its table.
    const AppContext& own = form_.context();
    if (window->context().title != own.title
        || window->tableName().compare(form_.FormTableName, Qt::CaseInsensitive) != 0)
        return false;
    const GroupTree* shown = window->groupTree();
    if (!shown)
        return false;
    const IniFile ini(settings::viewFilePath());
    // With the tree switched off in the settings the answer is still true: nothing is copied, and
    // BuildGroupTree stops too.
    if (!ini.readBool(own.title, treeKey(settings::ClassDisplayKey), settings::ClassDisplayDefault))
        return true;
    // As in BuildGroupTree, the items are cleared before the nodes they point at are replaced.
    ++builds_;
    model_->clear();
    tree_ = *shown;
    fillTreeView();
    // Needed before the next line, because TreeView1 is null until the components are made.
    ensureComponents();
    TreeView1->expand(model_->index(0, 0));
    showArea();
    return true;
}

// Sources are tried in a fixed order: an open table window's tree, the preset, the stored level
// fields, then the grouping fields side by side. A preset that fails leaves an empty tree and a
// message, and failing stored levels fall through to the grouping fields. An error from that last
// build is not caught here and reaches the caller.
void FormGroupTree::BuildGroupTree()
{
    const AppContext& ctx = form_.context();
    if (ctx.title == QStringLiteral("人事档案"))
        return;
    if (copyTableWindowTree())
        return;
    if (ctx.title.isEmpty())
        return;
    const IniFile ini(settings::viewFilePath());
    const QString table = form_.FormTableName;
    // The items point at the nodes: they go before the nodes do.
    ++builds_;
    model_->clear();
    tree_.clear();
    tree_.showCounts = ctx.treeShowCount;
    tree_.rootCaption = ctx.groupHints;

    // A department or category preset chosen in the table window: its levels, filtered by a click.
    if (!ctx.groupPresetTable.isEmpty()) {
        const GroupLevels preset = PresetGroupLevels(ctx.groupPresetFields);
        GroupTreeField = preset.field1;
        GroupTreeField2 = preset.field2;
        GroupTreeField3 = preset.field3;
        // Mode 0 makes a click filter the form's own records; mode 1 makes it read the group from
        // the table.
        GroupTreeMode = 0;
        QString failure;
        try {
            BuildClassTree(tree_, ctx, ctx.groupPresetTable, GroupTreeField, GroupTreeField2, GroupTreeField3,
                           QString());
        } catch (const zel::Error& e) {
            // Whatever part of the tree was built before the error is dropped, and the message is
            // held back until the view has been refilled.
            tree_.clear();
            failure = e.message();
        }
        tree_.tag = GroupTreeMode;
        fillTreeView();
        if (!failure.isEmpty())
            ShowMessageBox(failure, MessageIcon::Error);
        ensureComponents();
        TreeView1->expandAll();
        showArea();
        return;
    }

    QStringList list;
    try {
        LoadGroupFields(ctx.title, list);
    } catch (const zel::Error&) {
        // No grouping fields to be read: the tree has none.
    }
    // Mode 1 is the starting point; it changes to 0 only after the stored level fields have built
    // a tree without error.
    GroupTreeMode = 1;
    // The tree is built at the stored date level, which the menu then shows.
    const int ymd = std::clamp(ini.readInteger(ctx.title, treeKey(settings::GroupYMDKey), 0), 0, 2);
    // 0 stands for dates, 1 for years and 2 for months. The clamp turns a stored 7 into 2 and a
    // stored -1 into 0.
    tree_.dateGrouping = ymd;
    GroupTreeBuilt built;
    if (ini.readBool(ctx.title, treeKey(settings::DeptKey), false)) {
        GroupFieldsFromIni();
        try {
            built = BuildClassTree(tree_, ctx, table, GroupTreeField, GroupTreeField2, GroupTreeField3, QString());
            GroupTreeMode = 0;
        } catch (const zel::Error&) {
            // A stored level field the table lacks: the grouping fields side by side instead.
            tree_.clear();
            built = BuildFieldGroupTree(tree_, ctx, table, list);
        }
    } else {
        built = BuildFieldGroupTree(tree_, ctx, table, list);
    }
    tree_.tag = GroupTreeMode;
    // Recorded even when no menu exists yet; createComponents() applies it later.
    dateLevels_ = built.hasDateLevel;
    dateGrouping_ = ymd;
    showDateLevels();
    fillTreeView();
    // Without grouping fields the area is not brought up here, though the model has been filled.
    if (!list.isEmpty())
        showArea();
    // The view is still null if the area has never been needed; the model alone is then up to
    // date.
    if (TreeView1)
        TreeView1->expand(model_->index(0, 0));
}

void FormGroupTree::showDateLevels()
{
    if (!PopupMenu8)
        return;
    for (QAction* a : {GroupLine, GroupY, GroupM, GroupD})
        a->setVisible(dateLevels_);
    // The three items are separate checkable actions, and a click toggles the one clicked before
    // its handler runs. Setting all three here keeps exactly one checked, even when the current
    // level is clicked again.
    GroupY->setChecked(dateGrouping_ == 1);
    GroupM->setChecked(dateGrouping_ == 2);
    GroupD->setChecked(dateGrouping_ == 0);
}

void FormGroupTree::GroupFieldsFromIni()
{
    const IniFile ini(settings::viewFilePath());
    const QString title = form_.context().title;
    // The captions offered for grouping: an empty first item, then the captions of FindFieldNames.
    QStringList captions{QString()};
    // The empty first entry shifts the captions by one: combo item 0 becomes captions[1].
    for (int i = 0; i < form_.ClassCombox()->count(); ++i)
        captions << form_.ClassCombox()->itemText(i);
    const GroupLevels g = ReadGroupLevels(ini.readString(title, treeKey(settings::ClassFieldKeys[0])),
                                          ini.readString(title, treeKey(settings::ClassFieldKeys[1])),
                                          ini.readString(title, treeKey(settings::ClassFieldKeys[2])), captions,
                                          form_.FindFieldNames);
    GroupTreeField = g.field1;
    GroupTreeField2 = g.field2;
    GroupTreeField3 = g.field3;
}

// Works on the model alone, so it can run before the view exists.
void FormGroupTree::fillTreeView()
{
    FillGroupItems(tree_, *model_);
    const QIcon folder = zel::ui::standardIcon(QStyle::SP_DirIcon);
    const QIcon leaf = zel::ui::standardIcon(QStyle::SP_FileIcon);
    for (int r = 0; r < model_->rowCount(); ++r)
        setTreeIcons(model_->item(r), folder, leaf);
}

// ---- Clicks --------------------------------------------------------------------------------------

QString FormGroupTree::ownStatement() const
{
    // Besides being run, this text is compared with the query's SQL in mode 0 to tell whether the
    // query already holds the form's full set of records. It must therefore come out the same for
    // the same form.
    return QStringLiteral("select ") + form_.context().fieldList + QStringLiteral(" from ")
        + BracketName(form_.FormTableName);
}

// Returns true when the click may go on: nothing was pending, the record was saved, or its changes
// were dropped. Cancel, or a save that leaves the record pending, returns false and the click
// changes nothing.
bool FormGroupTree::settleCallerRecord()
{
    zel::db::DataSet* ds = form_.CallerDataSet;
    if (!recordPending(ds))
        return true;
    switch (form_.askQuestion(QStringLiteral("正在编辑当前的数据记录，要保存退出吗?"), true)) {
    case zel::form::Answer::Yes:
        // A post the entry rules refuse keeps the record, and the form stays with it.
        try {
            // Posting fires the afterPost handlers, so the tree may be rebuilt before this call
            // returns.
            ds->post();
        } catch (const zel::Error& e) {
            ShowMessageBox(e.message(), MessageIcon::Error);
        } catch (const zel::db::Abort&) {
        }
        // The dataset's state decides, not the exceptions: Abort is swallowed without a message,
        // and a record still being edited counts as not settled.
        return !recordPending(ds);
    case zel::form::Answer::No:
        ds->cancel();
        return true;
    case zel::form::Answer::Cancel:
        break;
    }
    return false;
}

void FormGroupTree::showNoRows(const QString& message)
{
    // The previous group's records would pass for the clicked group's: none are shown.
    form_.Query1->close();
    ShowMessageBox(message, MessageIcon::Error);
}

void FormGroupTree::TreeView1Click()
{
    const GroupNode* node = nodeAt(TreeView1->currentIndex());
    if (!node)
        return;
    QList<const GroupNode*> selected;
    // Indexes without a node are skipped; if none remains, the clicked node stands in as the
    // selection.
    for (const QModelIndex& index : TreeView1->selectionModel()->selectedIndexes())
        if (const GroupNode* n = nodeAt(index))
            selected << n;
    if (selected.isEmpty())
        selected << node;
    // Settling a pending record may rebuild the tree (AutoRefreshTree): the clicked and selected
    // nodes are then found again by what they stand for.
    if (recordPending(form_.CallerDataSet)) {
        // Paths are taken before the question is asked, since afterwards the nodes they are read
        // from may be gone.
        const QString currentPath = nodePath(node);
        QStringList selectedPaths;
        for (const GroupNode* n : selected)
            selectedPaths << nodePath(n);
        // A changed count after settling means that the node pointers above are stale.
        const int builds = builds_;
        if (!settleCallerRecord())
            return;
        if (builds != builds_) {
            // The edit may have removed the clicked group altogether, for example by changing its
            // only record. The click then ends here, with the record already settled.
            node = findNode(currentPath);
            if (!node)
                return;
            selected.clear();
            // Selected groups that the rebuild did not bring back drop out of the selection.
            for (const QString& path : selectedPaths)
                if (const GroupNode* n = findNode(path))
                    selected << n;
            if (selected.isEmpty())
                selected << node;
        }
    }

    // From the first click on the form works on its own record query.
    zel::db::Query* q = form_.Query1;
    // Cleared only now, because settling the pending record above works through this pointer.
    form_.CallerDataSet = nullptr;
    // Later clicks find the source already switched and leave the controls attached to it alone.
    if (form_.DataSource1->dataSet() != q) {
        form_.DataSource1->setDataSet(q);
        form_.DBNavigator2->setDataSet(q);
        // A hidden grid gets no dataset here, which is why the column setup in FormGridCommands
        // falls back to the form's dataset.
        if (form_.GridPanel && form_.GridPanel->isVisible())
            form_.gridWidget()->setDataSet(q);
    }
    const QString rowFilter = form_.context().appRowFilter;

    if (GroupTreeMode == 1) {
        // The group read from the table; the row filter goes on acting as the dataset's filter.
        QString condition;
        ConditionFromTree(form_.context().title, selected, q, condition);
        bool values = false;
        for (const GroupNode* n : selected)
            values = values || n->isValueNode();
        // A chosen value that yields no condition would read the whole table and pass it off as
        // that group, so it is refused. With just the root or field nodes selected, an empty
        // condition is right and reads all rows.
        if (values && condition.isEmpty()) {
            showNoRows(QStringLiteral("无法按所选的分组读取记录。"));
            return;
        }
        QString sql = ownStatement();
        if (!condition.isEmpty())
            sql += QStringLiteral("\n where ") + condition;
        try {
            // The query is closed before its statement changes, and parameters of the previous
            // statement are cleared before it opens again.
            q->close();
            q->setSql(sql);
            q->clearParams();
            q->setFilter(rowFilter);
            // A filter of blanks alone counts as none, so filtering is switched off for it.
            q->setFiltered(!rowFilter.trimmed().isEmpty());
            q->open();
        } catch (const zel::Error& e) {
            showNoRows(e.message());
        }
        return;
    }

    // Mode 0: the group filtered from the form's own records, within the row filter.
    try {
        QString filter;
        // When no filter can be made for the click, the records stay as they were.
        if (!TreeClickFilter(form_.context().title, true, *node, selected, rowFilter, q, filter))
            return;
        // The table is read again only if the query is closed or holds another statement, such as
        // a grouped one from mode 1. Otherwise successive clicks just exchange the filter on the
        // open records.
        if (!q->isActive() || q->sql() != ownStatement()) {
            q->close();
            q->setSql(ownStatement());
            q->clearParams();
            q->open();
        }
        q->setFilter(filter);
        q->setFiltered(!filter.trimmed().isEmpty());
    } catch (const zel::Error& e) {
        showNoRows(e.message());
    }
}

// ---- Date levels and the rebuild -----------------------------------------------------------------

void FormGroupTree::setDateGrouping(int ymd)
{
    dateGrouping_ = ymd;
    showDateLevels();
    IniFile ini(settings::viewFilePath());
    // Stored before the rebuild because BuildGroupTree reads the level back from the settings:
    // choosing months writes 2, and the build then picks up 2.
    ini.writeInteger(form_.context().title, treeKey(settings::GroupYMDKey), ymd);
    BuildGroupTree();
}

void FormGroupTree::GroupYClick()
{
    setDateGrouping(1);
}

void FormGroupTree::GroupMClick()
{
    setDateGrouping(2);
}

void FormGroupTree::GroupDClick()
{
    setDateGrouping(0);
}

void FormGroupTree::AutoRefreshTree()
{
    // The caption names the settings section, and the window title takes over when AppCaption is
    // empty.
    const QString caption = form_.AppCaption.isEmpty() ? form_.windowTitle() : form_.AppCaption;
    const IniFile ini(settings::viewFilePath());
    if (!AutoRefreshWanted(caption, ini.readBool(caption, treeKey(settings::AutoRefreshKey), false)))
        return;
    // Every node pointer taken earlier is stale after this. TreeView1Click allows for it, because
    // the post that leads here can come from its own question.
    BuildGroupTree();
    if (TreeView1)
        TreeView1->expandAll();
}

// ---- The tree area -------------------------------------------------------------------------------

void FormGroupTree::showArea()
{
    ensureComponents();
    // Hidden by the user, the area stays hidden until shown again by its button.
    if (!btnSize1->isHidden())
        return;
    // isHidden() is true only for a widget hidden explicitly, so a panel inside a form not yet on
    // screen does not count as hidden.
    if (ScrollBox1->isHidden()) {
        ScrollBox1->show();
        // Wide enough for the captions shown, within reason.
        TreeView1->resizeColumnToContents(0);
        // The columns' contents alone are not enough: the frame on both sides and the scroll bar
        // take their share too.
        const int wanted = TreeView1->columnWidth(0) + TreeView1->frameWidth() * 2
            + TreeView1->verticalScrollBar()->sizeHint().width();
        // The width lies between the last one used and a third of the splitter. With 150 so far,
        // captions wanting 400 and a splitter of 900, it becomes 300; captions wanting 120 leave
        // it at 150. The inner qMax keeps the upper bound from falling below the lower one in a
        // narrow form.
        areaWidth_ = qBound(areaWidth_, wanted, qMax(areaWidth_, Splitter4->width() / 3));
        // The floor leaves the records at least 100 when the splitter has no real width yet: 0
        // with a tree of 150 gives a total of 250.
        const int total = qMax(Splitter4->width(), areaWidth_ + 100);
        Splitter4->setSizes({areaWidth_, total - areaWidth_});
    }
    btnSize->show();
    placeButtons();
}

void FormGroupTree::placeButtons()
{
    // Centres a button 26 high: an area of 500 puts its top at 237.
    const int middle = area_->height() / 2 - 13;
    // With the panel hidden, the button that brings it back sits at the left edge of the area.
    if (ScrollBox1->isHidden()) {
        btnSize->hide();
        btnSize1->move(0, middle);
        btnSize1->raise();
        return;
    }
    // The buttons are children of area_, so the panel's corner is translated into the area's
    // coordinates first.
    const QPoint topLeft = ScrollBox1->mapTo(area_, QPoint(0, 0));
    // Leaves 2 pixels to the panel's right edge: a panel of 200 and a button of 12 give an offset
    // of 186. The qMax keeps the button from slipping left of a very narrow panel.
    btnSize->move(topLeft.x() + qMax(0, ScrollBox1->width() - btnSize->width() - 2),
                  topLeft.y() + ScrollBox1->height() / 2 - 13);
    btnSize->raise();
}

void FormGroupTree::btnSizeClick()
{
    ensureComponents();
    // The width must be read while the panel still shows; btnSize1Click() restores from it.
    HiddenTreeWidth = ScrollBox1->width();
    ScrollBox1->hide();
    btnSize->hide();
    btnSize1->show();
    placeButtons();
}

void FormGroupTree::btnSize1Click()
{
    ensureComponents();
    const int width = RestoredTreeWidth(HiddenTreeWidth);
    ScrollBox1->show();
    const int total = qMax(Splitter4->width(), width + 100);
    Splitter4->setSizes({width, total - width});
    // Hiding this button also ends the state that makes showArea() leave the panel hidden.
    btnSize1->hide();
    btnSize->show();
    placeButtons();
}

void FormGroupTree::btnTreeClick()
{
    ensureComponents();
    PopupMenu8->popup(QCursor::pos());
}

void FormGroupTree::SaveTreeToFile()
{
    // Without a folder from the callback or the program's temporary directory, the save ends
    // silently.
    const QString folder = treeFileFolder ? treeFileFolder() : zel::sys::programTempDir();
    if (folder.isEmpty())
        return;
    // The name is fixed, so each save replaces the previous one.
    const QString path = QDir(folder).filePath(QStringLiteral("temp.txt"));
    QString text;
    // Two blanks per level show the nesting: a node at level 2 is indented by four.
    for (const GroupNode* node : tree_.nodes())
        text += QString(node->level() * 2, QLatin1Char(' ')) + node->text + QStringLiteral("\r\n");
    // QSaveFile writes aside and replaces the target at commit(), so a failed write leaves an
    // earlier temp.txt as it was.
    QSaveFile file(path);
    // The conditions run in order and stop at the first failure, so commit() is reached only after
    // a successful write.
    if (!file.open(QIODevice::WriteOnly) || file.write(zel::text::Gbk::encode(text)) < 0 || !file.commit()) {
        ShowMessageBox(QStringLiteral("无法写入文件: ") + path, MessageIcon::Error);
        return;
    }
    OpenDocument(path); // the desktop's text editor
}

void FormGroupTree::Splitter4CanResize(int newSize)
{
    ensureComponents();
    // A position of 4 or less is treated as a closed tree, and the button for showing it takes
    // over.
    if (newSize <= 4) {
        btnSize->hide();
        btnSize1->move(-2, btnSize1->y());
        btnSize1->show();
        btnSize1->raise();
        return;
    }
    btnSize1->hide();
    // Only the horizontal place follows the splitter; the height stays as it was last set. A
    // position of 200 puts the button at 197.
    btnSize->move(newSize - 3, btnSize->y());
    btnSize->show();
    btnSize->raise();
}

bool FormGroupTree::eventFilter(QObject* watched, QEvent* event)
{
    // Moves matter for the panel alone: when the area itself moves, its child buttons travel with
    // it.
    const bool moved = event->type() == QEvent::Resize || (watched == ScrollBox1 && event->type() == QEvent::Move);
    if (area_ && (watched == area_ || watched == ScrollBox1) && moved
        && (!btnSize->isHidden() || !btnSize1->isHidden()))
        placeButtons();
    // Events are watched and not consumed, so the widgets still handle them as usual.
    return QObject::eventFilter(watched, event);
}
