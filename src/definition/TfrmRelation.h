#pragma once
// "主子表关联定义": the detail tables of one application and how their rows are linked to the
// master record, one usys_mastdetail row each, at most ten.

#include <QDialog>
#include <QList>

class DataSource;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace zel::db {
class Table;
}
namespace zel::ui {
class DataGrid;
class DbComboBox;
class DbEdit;
class DbNavigator;
} // namespace zel::ui

// The number a new detail row takes: the smallest of 1..10 no row holds; 0 when all are held.
int NextDetailId(const QList<int>& used);

class TfrmRelation : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog for the application (usys_system id and title). Throws zel::db::DbError
    // when its rows cannot be read.
    TfrmRelation(int applicationId, const QString& title, QWidget* parent = nullptr);
    ~TfrmRelation() override;

    // The field names of a table, in column order ("" when it cannot be read).
    static QStringList FillFieldList(const QString& table);

    int MasterAppID = 0;
    QString MasterTable;
    zel::db::Table* Table1 = nullptr;
    DataSource* DataSource1 = nullptr;
    QLineEdit* FormName = nullptr;
    zel::ui::DbEdit* DetailIdEdit = nullptr;
    zel::ui::DbComboBox* SecondTable = nullptr;
    zel::ui::DbEdit* DetailTitle = nullptr;
    zel::ui::DbComboBox* MField1 = nullptr;
    zel::ui::DbComboBox* DField1 = nullptr;
    zel::ui::DbComboBox* MField2 = nullptr;
    zel::ui::DbComboBox* DField2 = nullptr;
    zel::ui::DbEdit* SFilter = nullptr;
    QPushButton* ChooseFile = nullptr;
    zel::ui::DbNavigator* DBNavigator1 = nullptr;
    zel::ui::DataGrid* DBGrid1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

private:
    // The current row in edit state (a new one when there is none).
    void editRow();
    void detailTableChosen(const QString& table);
    void detailFieldsOf(const QString& table);
    // "...": a dBase or Paradox file as the detail table, its fields in the detail lists.
    void detailFileChosen();
    void fillDetailFields(const QStringList& fields);
    void showCount();
};
