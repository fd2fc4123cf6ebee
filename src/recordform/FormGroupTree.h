#pragma once
// The record form's group tree: the tree area "分组显示" at the form's left edge, which groups the
// application's records by the values of its grouping fields (one branch per field, a click reads
// the group from the table) or by up to three levels of one field combination (a click filters the
// form's records); its menu with the date levels, the rebuild after posts and deletes, and the
// buttons that hide and show the area. With a table window of the same application open, the tree
// is a copy of that window's tree. One FormGroupTree lives with each record form.

#include "library/query/GroupTree.h"

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QFrame;
class QMenu;
class QModelIndex;
class QSplitter;
class QStandardItemModel;
class QToolButton;
class QTreeView;
class TfrmMdiChildNew;

class FormGroupTree : public QObject {
    Q_OBJECT
public:
    // Makes the components around the form's record area and attaches the rebuild to the posts and
    // deletes of the form's record queries.
    explicit FormGroupTree(TfrmMdiChildNew& form);

    const zel::GroupTree& tree() const { return tree_; }
    QStandardItemModel* model() const { return model_; }
    // The node an index of TreeView1 stands for; null for none.
    static const zel::GroupNode* nodeAt(const QModelIndex& index);
    // What a node stands for, the same in a tree built again; and the node of the tree for it.
    static QString nodePath(const zel::GroupNode* node);
    const zel::GroupNode* findNode(const QString& path) const;

    void BuildGroupTree();
    // A click on the tree: the form's own record query from then on, filtered (mode 0) or read
    // again (mode 1) by the selected nodes.
    void TreeView1Click();
    // GroupTreeField .. GroupTreeField3 from the stored grouping captions.
    void GroupFieldsFromIni();
    void GroupYClick();
    void GroupMClick();
    void GroupDClick();
    // After a post or delete: the tree again when the form's caption or its setting asks for it.
    void AutoRefreshTree();
    void btnSizeClick();
    void btnSize1Click();
    void btnTreeClick();
    // "保存到文件": the node texts, indented by level, as the GBK text file "temp.txt" in the
    // temporary folder (written anew each time), opened with the desktop's editor.
    void SaveTreeToFile();
    // While the tree splitter is dragged to the tree width newSize: at 4 pixels or less the show
    // button stands at the left edge, else the hide button at the tree's right edge.
    void Splitter4CanResize(int newSize);

    // The folder "保存到文件" writes into: the program's temporary folder. Replaced by tests.
    std::function<QString()> treeFileFolder;

    // ---- State ----
    // 1: a branch per grouping field, a click reads the group; 0: levels, a click filters.
    int GroupTreeMode = 1;
    QString GroupTreeField, GroupTreeField2, GroupTreeField3;
    // The width of the tree area before it was hidden.
    int HiddenTreeWidth = 0;

    // Makes the area's components when they are not made yet (the area is made when first
    // shown); true when it made them.
    bool ensureComponents();

    // ---- Components (null until the area is first shown) ----
    QFrame* ScrollBox1 = nullptr;
    QTreeView* TreeView1 = nullptr;
    QFrame* Panel6 = nullptr;
    QToolButton* btnTree = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* btnSize = nullptr;
    QToolButton* btnSize1 = nullptr;
    QSplitter* Splitter4 = nullptr;
    QMenu* PopupMenu8 = nullptr;
    QAction* mnuCollapse = nullptr; // 折叠
    QAction* mnuExpand = nullptr;   // 展开
    QAction* mnuCount = nullptr;    // 显示记录数 (hidden)
    QAction* mnuSaveFile = nullptr; // 保存到文件
    QAction* mnuRefresh = nullptr;  // 刷新
    QAction* GroupLine = nullptr;
    QAction* GroupY = nullptr;
    QAction* GroupM = nullptr;
    QAction* GroupD = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createComponents();
    bool copyTableWindowTree();
    void fillTreeView();
    void showArea();
    void placeButtons();
    void setDateGrouping(int ymd);
    // The date levels of the menu as the last build found them.
    void showDateLevels();
    // Settles a record being edited in the table window's dataset before the form leaves it; false
    // when the user stays with it.
    bool settleCallerRecord();
    // The form's own statement of its records, without a group condition.
    QString ownStatement() const;
    void showNoRows(const QString& message);

    TfrmMdiChildNew& form_;
    zel::GroupTree tree_;
    QStandardItemModel* model_ = nullptr;
    QWidget* area_ = nullptr; // the form's record area with the tree, whose resizes place the buttons
    int areaWidth_ = 137;
    int builds_ = 0; // how often the tree was made anew
    bool dateLevels_ = false; // the tree has a date level: the menu offers year, month, day
    int dateGrouping_ = 0;    // 1 by year, 2 by month, 0 by date
};
