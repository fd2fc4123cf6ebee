#pragma once
// "数据库管理": the physical tables of the open library, apart from any application: the list of
// tables, a table's fields (written to the structure table USYS_DBStru) and records, columns added,
// changed and dropped through the field panel, tables made empty or as copies, tables dropped.

#include "definition/FieldPanel.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace zel::db {
class Query;
class Table;
} // namespace zel::db
namespace zel::ui {
class DataGrid;
}

class Tfrmdbmanager : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmdbmanager(QWidget* parent = nullptr);
    ~Tfrmdbmanager() override;

    void LoadTableList();
    void TreeView1Click(const QString& table);
    // The table's fields as rows of the structure table, replaced in one transaction.
    void LoadTableFields(const QString& table);
    void btnAddFieldClick();
    void btnModifyFieldClick();
    void btnDeleteFieldClick();
    void btnviewClick();
    void BitBtn1Click(); // the new-table panel's 确定
    void N1Click();      // 删除数据表

    // Asks a yes/no question (replaced by tests).
    std::function<bool(const QString& text)> ask;

    QString ManagedTable;
    QTreeWidget* TreeView1 = nullptr;
    QLabel* TablesLabel = nullptr;
    QLabel* FieldsLabel = nullptr;
    zel::db::Query* ADOQuery1 = nullptr;
    zel::db::Table* tmpTable = nullptr;
    zel::ui::DataGrid* DBGrid1 = nullptr;
    zel::ui::DataGrid* DBGrid2 = nullptr;
    FieldPanel* Fields = nullptr;
    QWidget* NewTablePanel = nullptr;
    QLineEdit* NewTableName = nullptr;
    QRadioButton* NewEmpty = nullptr;
    QRadioButton* CopyStructure = nullptr;
    QComboBox* dbsource = nullptr;
    QCheckBox* CopyData = nullptr;

private:
    FieldPanel::FieldRow currentRow() const;
    // The records of the managed table below its fields, read progressively; or none.
    void showRecords(bool show);
};
