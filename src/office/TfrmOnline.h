#pragma once
// The online-users window "在线用户": the rows of usys_online on three pages, the users online,
// the users offline and all users.

#include <QDialog>

class QPushButton;
class QTabWidget;

namespace zel::db {
class Query;
}
namespace zel::ui {
class DataGrid;
}

class TfrmOnline : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOnline(QWidget* parent = nullptr);
    ~TfrmOnline() override;

    QTabWidget* PageControl1 = nullptr;
    zel::db::Query* qryOnline = nullptr;
    zel::db::Query* qryOffline = nullptr;
    zel::db::Query* qryAll = nullptr;
    zel::ui::DataGrid* gridOnline = nullptr;
    zel::ui::DataGrid* gridOffline = nullptr;
    zel::ui::DataGrid* gridAll = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;

    // (Re)opens the three lists.
    void GetOnline();
};
