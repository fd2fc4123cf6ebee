#pragma once
// "模板定义--WORD模板" / "模板定义--EXCEL模板": the Word and Excel templates of the applications and,
// per template, which field goes to which bookmark or sheet column. The Word/Excel tab on the
// left decides which pair of tables is edited; a double-click on an application lists its
// templates.

#include "definition/TemplateDefinitions.h"

#include <QDialog>
#include <QList>
#include <functional>

class DataSource;
class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace zel::db {
class Table;
}
namespace zel::ui {
class DataGrid;
class DbEdit;
class DbNavigator;
} // namespace zel::ui

class TfrmTemplate : public QDialog {
    Q_OBJECT
public:
    // Reads the template list and the applications (see FormCreate). Throws zel::db::DbError when
    // the applications cannot be read.
    explicit TfrmTemplate(QWidget* parent = nullptr);
    ~TfrmTemplate() override;

    void FormCreate();
    // Lists the templates of the application of the node.
    void TreeView1DblClick(QTreeWidgetItem* item);
    // Switches between the Word (0) and the Excel (1) tables.
    void PageControl2Change(int index);
    void btnAddClick();    // 添加记录
    void btnDeleteClick(); // 删除记录
    void btnChooseClick(); // 选择模板
    void btnProperClick(); // 属性定义
    void BitBtn5Click();   // 返回模板列表
    // Opens the template file of the current row with the desktop's program.
    void DBGrid1DblClick();

    zel::def::TemplateKind kind() const { return Kind; }

    // The file chosen in the open dialog of "选择模板" (empty when cancelled); replaceable.
    std::function<QString(const QString& title, const QString& filter)> chooseFile;

    zel::def::TemplateKind Kind = zel::def::TemplateKind::Word;
    QString TemplateTableName;
    // The applications offered: titles (DBComboBox1), first tables (CombTable) and aliases.
    QList<zel::def::TemplateApplication> Applications;
    bool TablesReady = false;

    zel::db::Table* Table1 = nullptr; // the template list
    zel::db::Table* Table2 = nullptr; // the field rows
    DataSource* DataSource1 = nullptr;
    DataSource* DataSource2 = nullptr;

    QTreeWidget* TreeView1 = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QLabel* Panel2 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet3 = nullptr;
    zel::ui::DataGrid* DBGrid1 = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnChoose = nullptr;
    QPushButton* btnProper = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    zel::ui::DbEdit* firstrow = nullptr;
    zel::ui::DbEdit* Sheetname = nullptr;
    zel::ui::DbEdit* reportname = nullptr;
    zel::ui::DbNavigator* DBNavigator1 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    zel::ui::DataGrid* DBGrid2 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The two tables of the current kind, opened with the list's grid columns.
    void openTables();
    void setListColumns();
    void setRowColumns();
    void showListPage();
    void showPropertyPage();
    void bindGroupBox(bool excel);
    // The current template's id (0 without a current row).
    int currentTemplateId() const;
    // Puts the list back in browse state, posting a pending change.
    void postList();
    void FormPaint();
};
