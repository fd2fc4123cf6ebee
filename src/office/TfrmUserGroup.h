#pragma once
// The department list "部门管理": the rows of usys_usergroup, added, changed and deleted in the
// grid. Deleting a department leaves its users' department texts as they are.

#include <QDialog>

class QPushButton;

namespace zel::db {
class Table;
}
namespace zel::ui {
class DataGrid;
}

class TfrmUserGroup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUserGroup(QWidget* parent = nullptr);
    ~TfrmUserGroup() override;

    zel::db::Table* ADOTable1 = nullptr;
    zel::ui::DataGrid* DBGrid1 = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void done(int result) override;
};

void ShowDepartments();
