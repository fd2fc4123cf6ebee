#pragma once
// "数据字典": the administrator's editor of the field dictionary (usys_dict). Left the tree of the
// applications, right the grid of the selected application's dictionary rows with a property
// panel bound to the current row. From here the application's table gets columns added, changed
// and dropped (each change and the regenerated dictionary rows in one transaction), and the
// table manager, the application properties, the value-list editor and the application's record
// form are opened.

#include "definition/FieldPanel.h"

#include <QDialog>
#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class DataSource;

namespace zel::db {
class Query;
}
namespace zel::ui {
class DataGrid;
class DbCheckBox;
class DbComboBox;
class DbEdit;
class DbMemo;
class DbNavigator;
class DbRadioGroup;
} // namespace zel::ui

class TfrmDict : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDict(QWidget* parent = nullptr);
    ~TfrmDict() override;

    // The tree: the root "数据字典" and the applications below it as the registry nests them.
    void ReloadModuleTree();
    void LoadLibraryTables();
    // Selects the application of a tree node.
    void TreeView1Click(QTreeWidgetItem* node);
    // Shows the dictionary rows of a title (the root: all rows; "公有属性": the public ones).
    void CombTableChange(const QString& title);
    void btnNewClick();     // 新建
    void btnRefreshClick(); // 重新生成
    void btnModifyClick();  // 修改字段
    void btnDeleteClick();  // 删除(&D): the whole set shown
    void addFieldClick();   // the navigator's +
    void dropFieldClick();  // the navigator's −
    void btnRunClick();     // 模块运行
    void btnDesignClick();  // 窗体设计
    void mnuPropertyClick();
    void btnCloseClick(); // 关闭
    // Shows or hides the groups of the range kind.
    void DBRadioGroup1Change();
    // The fields of a lookup table into the lists of 字段名称 and 关联子字段值.
    void FillLookupFieldLists(const QString& table);
    // The checks made when the focus leaves the default box and 最大值; false after the message.
    bool DBEdit1Exit();
    bool DBEdit6Exit();
    void DBGrid1TitleClick(int column);
    // The application the current row belongs to: in row-driven mode its TableName's table.
    QString TableOfCurrentRow();

    // Questions (replaced by tests): yes/no, and yes/no/cancel answered 1/0/-1.
    std::function<bool(const QString& text)> ask;
    std::function<int(const QString& text)> askSave;

    // The distinct tables of the applications.
    QStringList CombTable;

    QString SelectedTitle;
    QString SelectedTable;
    bool QuietDelete = false;
    bool BulkMode = false;

    zel::db::Query* Query1 = nullptr;
    DataSource* DataSource1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QLabel* Heading = nullptr;
    zel::ui::DataGrid* DBGrid1 = nullptr;
    zel::ui::DbNavigator* DBNavigator1 = nullptr;
    FieldPanel* Fields = nullptr;
    QWidget* PropertyPanel = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnProperty = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnRun = nullptr;
    QPushButton* btnDesign = nullptr;
    QPushButton* btnDbManager = nullptr;
    QPushButton* btnClose = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuBackup = nullptr;
    zel::ui::DbEdit* DBEditField = nullptr;
    zel::ui::DbEdit* DBEdit1 = nullptr; // 默认值
    zel::ui::DbEdit* DBEdit5 = nullptr; // 最小值
    zel::ui::DbEdit* DBEdit6 = nullptr; // 最大值
    zel::ui::DbRadioGroup* DBRadioGroup1 = nullptr;
    QGroupBox* GroupList = nullptr;
    QGroupBox* GroupRange = nullptr;
    QGroupBox* GroupLookup = nullptr;
    QGroupBox* GroupEvent = nullptr;
    zel::ui::DbComboBox* DBComboBox3 = nullptr; // 表名称
    zel::ui::DbComboBox* DBComboBox4 = nullptr; // 字段名称 of the lookup table
    zel::ui::DbComboBox* DBComboBox5 = nullptr; // 关联子字段值
    zel::ui::DbCheckBox* chkSum = nullptr;
    zel::ui::DbCheckBox* chkAvg = nullptr;
    zel::ui::DbCheckBox* chkEvent = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildPropertyPanel();
    void openDictionary();
    // The applications below a tree code, read from the registry at once.
    void loadModuleTree(const QString& parentCode, QTreeWidgetItem* parent);
    void DataSource1DataChange();
    void writeDict(bool create);
    // The dictionary rows of the current row's application rewritten inside a column change.
    void regenerateIn(const QString& title);
    FieldPanel::FieldRow currentFieldRow() const;
    QString currentTableName() const;
    // Reads the rows again with the filter and order kept, on the row of the field changed (else
    // on the row that was current).
    void reopen(const QString& changedField = QString());

    bool rowDriven_ = false;
    QString headingHint_;
    QString lookupTable_; // the table the lookup lists were filled from
    QString appTable_;    // FirstTable of the selected application's first registry row
    QString runTitle_;    // the application 模块运行 and 窗体设计 open
};
