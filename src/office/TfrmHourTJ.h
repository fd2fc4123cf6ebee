#pragma once
// The workload statistics "工作量统计": computes a month's hourly-service workload into the two
// result tables (one row per service day, one per order), shows both with the sum of the hours,
// filters them by the worker chosen in the tree and previews them for printing.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel::db {
class Query;
}
namespace zel::ui {
class DataGrid;
}

// Fills the tree with the root "服务人员" and one child per distinct value of the column of the
// table, expanded. Throws zel::db::DbError.
void FillStaffTree(QTreeWidget* tree, const QString& table, const QString& column);

class TfrmHourTJ : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHourTJ(QWidget* parent = nullptr);
    ~TfrmHourTJ() override;

    QLineEdit* edtYear = nullptr;
    QSpinBox* edtMonth = nullptr;
    QPushButton* btnStat = nullptr;       // 小时工统计
    QPushButton* btnPrintMonth = nullptr; // 统计打印
    QPushButton* btnPrintDays = nullptr;  // 明细打印
    QPushButton* btnExit = nullptr;       // 退出
    QTreeWidget* TreeView1 = nullptr;
    QTabWidget* PageControl1 = nullptr; // "派工统计", "用工明细"
    zel::db::Query* qryMonth = nullptr; // 钟点服务按月统计
    zel::db::Query* qryDays = nullptr;  // 钟点服务统计
    zel::ui::DataGrid* gridMonth = nullptr;
    zel::ui::DataGrid* gridDays = nullptr;

    // Computes the month typed and shows the result; a year that is no number changes nothing.
    void StatClick();
    // Shows the rows of the worker clicked; the root shows every row.
    void TreeView1Click(QTreeWidgetItem* item);
    void PrintMonthClick();
    void PrintDaysClick();

    // The month the result tables were last computed for by this window (the current month
    // before the first run succeeds); the printed titles name it.
    int shownYear() const { return year_; }
    int shownMonth() const { return month_; }

private:
    void preview(zel::ui::DataGrid* grid, const QString& title);

    int year_ = 0;
    int month_ = 0;
};
