#pragma once
// The operation-log window "系统操作日志": a tree of the applications, the log rows the user may
// see (filtered by the application chosen in the tree), deleting and clearing for system users,
// and the switch "启用日志" of [control] log, stored by "退出(&E)".

#include <QDialog>

class QAction;
class QLabel;
class QMenuBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel::db {
class Query;
}
namespace zel::ui {
class DataGrid;
class RecordNavigator;
} // namespace zel::ui

class TfrmLog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLog(QWidget* parent = nullptr);
    ~TfrmLog() override;

    QMenuBar* MainMenu1 = nullptr;
    QAction* Delete1 = nullptr;   // 删除(&D)
    QAction* Clear1 = nullptr;    // 清空(&A)
    QAction* EnableLog = nullptr; // 启用日志
    QAction* Print1 = nullptr;    // 打印(&P)
    QAction* Exit1 = nullptr;     // 退出(&E)
    QTreeWidget* TreeView1 = nullptr;
    QLabel* Panel2 = nullptr; // the chosen node above the grid
    zel::db::Query* ADOQuery1 = nullptr;
    zel::ui::DataGrid* DBGrid1 = nullptr;
    zel::ui::RecordNavigator* DBNavigator1 = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnClose = nullptr;

    // The application chosen in the tree; empty for "全部记录".
    QString currentModule() const { return module_; }

    void TreeView1Click(QTreeWidgetItem* item);
    void Delete1Click();
    void NavigatorDelete();
    void ClearClick();
    void Exit1Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumns();

    QString module_;
};
