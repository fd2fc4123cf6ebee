#pragma once
// The organisation window "组织机构及用户管理": the departments of the library in up to three
// levels with their users, built, renamed, deleted, moved and ordered in the tree. "关闭"
// rebuilds the department table 使用部门 from the tree before the window closes.

#include <QDialog>
#include <QTreeWidget>
#include <functional>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTextBrowser;

namespace zel::db {
class Table;
}
namespace zel::ui {
class DataGrid;
}
struct OrgNode;

// The tree of the window: every drop of a node onto another is handed to onDrop instead of being
// carried out by the view.
class OrgTreeWidget : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void(QTreeWidgetItem* dragged, QTreeWidgetItem* target)> onDrop;

protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class TfrmORG_USER : public QDialog {
    Q_OBJECT
public:
    explicit TfrmORG_USER(QWidget* parent = nullptr);
    ~TfrmORG_USER() override;

    // Item data of the tree's nodes.
    static constexpr int KindRole = Qt::UserRole;      // 0 department, 1 user
    static constexpr int KeyRole = Qt::UserRole + 1;   // department key (usys_org.child)
    static constexpr int IdRole = Qt::UserRole + 2;    // user id (usys_users.id)
    static constexpr int ImageRole = Qt::UserRole + 3; // 0 department, 1 user, 2 system user

    OrgTreeWidget* TreeView1 = nullptr;
    QTextBrowser* Memo1 = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnRight = nullptr;
    QPushButton* btnUsers = nullptr;
    QPushButton* btnSaveFile = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnFieldDef = nullptr; // hidden
    QPushButton* btnOrgField = nullptr; // hidden
    QPushButton* btnRebuild = nullptr;  // hidden

    QMenu* PopupMenu1 = nullptr;
    QAction* AddTopDept = nullptr;
    QAction* AddSubDept = nullptr;
    QAction* AddUser = nullptr;
    QAction* Rename = nullptr;
    QAction* DeleteNode = nullptr;
    QAction* OrderNodes = nullptr;
    QAction* ExpandAll = nullptr;
    QAction* CollapseAll = nullptr;
    QAction* BigIcons = nullptr;

    // The hidden panels of the level column names and of the level captions.
    QGroupBox* Panel2 = nullptr;
    zel::db::Table* ADOTable1 = nullptr;
    zel::ui::DataGrid* DBGrid1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* btnSaveFields = nullptr;

    void LoadTree();
    void AddTopDeptClick();
    void AddSubDeptClick();
    void AddUserClick();
    void RenameClick();
    void DeleteNodeClick();
    void MoveNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    void btnRightClick();
    void btnUsersClick();
    void btnSaveFileClick();
    void OrderNodesClick();
    void btnCloseClick();
    void btnFieldDefClick();
    void btnOrgFieldClick();
    void btnSaveFieldsClick();

    // The file "保存成文件" writes.
    static QString TreeFilePath();

private:
    QTreeWidgetItem* addNode(const OrgNode& node, QTreeWidgetItem* parent);
    // A new department below parent (at the top level when null), named text, made current.
    void addDepartment(QTreeWidgetItem* parent, const QString& text);
    // The current item when it can hold departments and users; null (refused when a user) else.
    QTreeWidgetItem* currentDepartment();
    void setNodeIcon(QTreeWidgetItem* item);
    void selectionChanged();
    void itemEdited(QTreeWidgetItem* item);
    bool applyRename(QTreeWidgetItem* item, const QString& newText);
    QList<OrgNode> treeOfItems() const;

    QTreeWidgetItem* renaming_ = nullptr;
    QString renameOld_;
    bool fieldCaptionsLoaded_ = false;
};

void ShowOrgUsers();
