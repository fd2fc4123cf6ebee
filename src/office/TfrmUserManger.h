#pragma once
// The user manager "用户管理": the users of the library in a grid, with buttons to add, change
// and delete users, to set a user's rights and to keep the departments. While it is shown it is
// frmUserManger, whose current row the user editor reads.

#include "office/UserAdmin.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace zel::db {
class Query;
}
namespace zel::ui {
class DataGrid;
}

class TfrmUserManger : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUserManger(QWidget* parent = nullptr);
    ~TfrmUserManger() override;

    zel::db::Query* qryUsers = nullptr;
    zel::ui::DataGrid* DBGrid1 = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnRight = nullptr;
    QPushButton* btnGroup = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* StatusBar1 = nullptr;

    // The current row of the list, or an empty record (id 0) when there is none.
    struct CurrentUser {
        qint64 id = 0;
        QString uid;
        QString userName;
        QString level;
        QString state;
        QString group;
        QByteArray pwd;
    };
    CurrentUser currentUser() const;

    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnRightClick();
    void btnGroupClick();

private:
    void rowChanged();
    void reloadAt(qint64 id);
};

// The open user manager, or null.
extern TfrmUserManger* frmUserManger;
