#pragma once
// The code-table window "<title>-代码表维护": one page per lookup table that the dictionary names
// for a field of the application (usys_dict.FromTable), each an editable grid over the table, and
// one record navigator that works on the table of the page shown. Codes are added with the
// navigator's 增加 or the Insert key, deleted with its 删除 or Ctrl+Delete after the question
// "确定要删除这条数据吗?"; what the user may do follows the user's rights on the application.

#include "library/directory/Rights.h"

#include <QDialog>
#include <QList>

class DataSource;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace zel::db {
class Table;
}
namespace zel::ui {
class DataGrid;
class DbNavigator;
} // namespace zel::ui

class TfrmCode : public QDialog {
    Q_OBJECT
public:
    // The rights are those of the user on the application (every right for an administrator).
    TfrmCode(const QString& title, const zel::RecordEditRights& rights, QWidget* parent = nullptr);
    ~TfrmCode() override;

    // Makes a page for every lookup table of the application, in dictionary order. A table that
    // cannot be opened is named in a message; the pages made before it stay. Database errors
    // reading the dictionary throw.
    void LoadCodeTables();

    // The table of the page shown, or none.
    zel::db::Table* currentTable() const;

    // The rights of the logged-in user on the application with this title, as the table window
    // takes them: everything for an administrator and without system tables, else the rights row.
    static zel::RecordEditRights RightsOf(const QString& title);

    QString AppTitle;
    zel::RecordEditRights Rights;
    QTabWidget* PageControl1 = nullptr;
    zel::ui::DbNavigator* DBNavigator1 = nullptr;
    QPushButton* btnExcel = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    struct Page {
        zel::db::Table* table = nullptr;
        DataSource* source = nullptr;
        zel::ui::DataGrid* grid = nullptr;
    };
    QList<Page> Pages;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pageChanged();
    void showCount();
    void btnExcelClick();
};
