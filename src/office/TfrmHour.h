#pragma once
// The dispatch-order query "服务派工单查询": the hourly-service orders due on a chosen day (in
// force that day, with the day's weekday set) and, on a second page, every order.

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;

namespace zel::db {
class Query;
}
namespace zel::ui {
class DataGrid;
}

class TfrmHour : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHour(QWidget* parent = nullptr);
    ~TfrmHour() override;

    QDateEdit* DateTimePicker1 = nullptr;
    QPushButton* btnQuery = nullptr;    // 查询(&Q)
    QPushButton* btnPrint = nullptr;    // 打印(&P)
    QPushButton* btnExit = nullptr;     // 退出(&E)
    QTabWidget* PageControl1 = nullptr; // "派工单", "所有派工单"
    zel::db::Query* qryDay = nullptr;
    zel::db::Query* qryAll = nullptr;
    zel::ui::DataGrid* gridDay = nullptr;
    zel::ui::DataGrid* gridAll = nullptr;
    QLabel* StatusPanel1 = nullptr; // "<date> 星期<weekday>"
    QLabel* StatusPanel2 = nullptr; // "派工单数量:<n>"
    QLabel* StatusPanel3 = nullptr; // "所有派工单:<n>"

    // Lists the orders due on the picked day.
    void QueryClick();
    // Previews the grid of the page shown.
    void PrintClick();
};
