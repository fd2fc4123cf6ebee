#pragma once
// The grouping tree of the table window: the tree TreeView1 in the tree panel ScrollBox1 with
// its three-level and field-group modes, the node clicks that filter the window's dataset (the
// window's row filter stays in force), the group settings panel, the presets by department and
// by category, the date levels, the rebuild after posts and deletes, and the collapse and
// restore of the panel. One GroupTreePanel lives with each window; InstallGroupTreePanel fills
// the window's seams and commands.

#include "library/query/GroupTree.h"
#include "platform/db/DbTypes.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QListWidget;
class QToolButton;
class QTreeWidgetItem;
class TfrmDBGrid;

void InstallGroupTreePanel();

class GroupTreePanel : public QObject {
    Q_OBJECT
public:
    // The panel of the window, made on first use.
    static GroupTreePanel& of(TfrmDBGrid& window);

    const zel::GroupTree& tree() const { return tree_; }
    // The item of TreeView1 that shows a node.
    QTreeWidgetItem* itemOf(const zel::GroupNode* node) const;

    void InitGroupTree();
    void ShowGroupPanel(const QString& title);
    void FillGroupCombos();
    void ReadGroupFields();
    void BuildGroupTree();
    // BuildGroupTree keeping the nodes that were expanded and selected as they were (refresh,
    // 显示记录数, after a class move): the tree goes on showing what the grid is filtered by.
    void RebuildKeepingView();
    // A click on the tree: filters the window's dataset by the current item (level mode) or by
    // the selected items (classification mode).
    void TreeView1Click();
    // A field chosen in ClassCombox: its values are added to the tree.
    void ClassComboxChange();
    void mnuDeptClick();
    // 1 by year, 2 by month, 0 by date.
    void dateGroupingClick(int ymd);
    void mnuUserGroupClick();
    void mnuBmClick();
    void mnuFlClick();
    void btnOKClick();
    void AutoRefreshTree();
    void btnSizeClick();
    void btnSize1Click();
    void btnGroupClick();
    void moveGroupItem(int step);

    // Window state of the tree.
    QString GroupField1, GroupField2, GroupField3;
    int TreeLevelOffset = 0;
    int TreePanelWidth = 0;

    // The group settings panel and the items this part adds to the window.
    QFrame* GroupPanel = nullptr;
    QFrame* Panel1 = nullptr; // the panel's title bar, by which it is dragged
    QCheckBox* chkGroupSet = nullptr;
    QComboBox* group1 = nullptr;
    QComboBox* group2 = nullptr;
    QComboBox* group3 = nullptr;
    QFrame* Group = nullptr;
    QListWidget* chkGroup = nullptr;
    QToolButton* btnSize1 = nullptr;
    QAction* N45 = nullptr;      // 分组设置
    QAction* mnuYear = nullptr;  // 按年
    QAction* mnuMonth = nullptr; // 按月
    QAction* mnuDay = nullptr;   // 按日期
    QAction* dateLine = nullptr;
    QAction* btnGroup = nullptr;  // tool button 分组
    QAction* mnuGroup1 = nullptr; // 分组显示

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit GroupTreePanel(TfrmDBGrid& window);
    QWidget* central_ = nullptr; // the window's central area, whose resizes place the buttons
    void createWidgets();
    void showTree();
    void fillTreeView();
    void placeButtons();
    void showDateItems();
    void rootNode();
    void buildPreset(const QString& table, const QString& fields);
    bool levelClickMode(const zel::GroupNode& node) const;
    // Puts the window's own statement back after a click that read the table with a condition.
    void restoreStatement();
    // Moves the group settings panel with the mouse; true when the event was used.
    bool dragGroupPanel(QEvent* event);

    TfrmDBGrid& w_;
    zel::GroupTree tree_;
    bool hasDateLevel_ = false; // the tree lists a date field by years, months or days
    QString savedSql_;          // the window's statement while a condition replaces it
    QString appliedSql_;        // the statement with the condition
    zel::db::Params savedParams_;
    bool dragging_ = false;
    QPoint dragOffset_; // the mouse's place in the panel when the drag began
};
