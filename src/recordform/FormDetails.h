#pragma once
// The detail tables of a record form: one tab per detail below the layout pages (or the first two
// embedded in the first page), following the master record, with the detail tool bar's commands.
// Built on the data windows' detail pages (dataview/DetailPages.h): the form is their host.

#include "dataview/DetailPages.h"
#include "recordform/LaterMenu.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

class DataSource;
class QAction;
class QLabel;
class QMenu;
class QToolBar;
class TfrmMdiChildNew;

namespace zel::db {
class DataSet;
class Query;
class Table;
} // namespace zel::db
namespace zel::ui {
class DataGrid;
class DbNavigator;
} // namespace zel::ui

class FormDetails : public QObject, public zel::DetailHost {
    Q_OBJECT
public:
    explicit FormDetails(TfrmMdiChildNew& form);

    // Builds the detail tabs and grids from the application's detail rows (LoadMasterDetail);
    // returns their number.
    int load();
    // Gives the grid view the width the pages were loaded with (it stands for the form's width).
    void fitMainGrid();

    // Follows the master: the details are filtered again when the master's current record or,
    // after a post, a link value changed; never while the master is being typed into.
    void followMaster();

    // ---- Commands ----
    // The tab change: the detail tool bar moves onto the tab and works on its detail.
    void showDetail(int index);
    // The detail navigator's insert: a new row at the end with the master's links and "部门".
    void insertDetail();
    // "下拉列表维护": the value lists of the shown detail's table.
    void btnChildComboboxClick();
    // "表格视图": the shown detail grid's columns chosen in the view dialog.
    void SetGridClick();
    // "主子表设置": the relation dialog, then the details again.
    void ToolButton31Click();
    // The grid's columns again: every field of its dataset with the table's value list.
    static void SetDetailPickLists(zel::ui::DataGrid& grid, const QString& table);

    // ---- Detail tab commands ----
    // Enlarges the detail area over the pages, and gives the pages their room back.
    void upClick();
    void downClick();
    // The menu of the embedded detail grids, on detail n (from 1): "添加" (only with a master
    // record), "删除" (only with a detail record), "保存", "取消", "查询" (the check mark is
    // one for every grid: set, the query dialog gives detail n its result query; cleared, detail
    // n shows its table again), "导出" (the grid entered last).
    void N49Click(int n);
    void N50Click(int n);
    void N53Click(int n);
    void N55Click(int n);
    void mnuDetailQueryClick(int n);
    void N54Click();
    // A click on a column title of an embedded detail grid: every click reverses the order of that
    // column, the first sorts descending. The display twin only notes the direction.
    void DBGridTitle(zel::ui::DataGrid& grid, int column);
    // The result query of detail n; nullptr before its first "查询".
    zel::db::Query* DetailResultQuery(int n) const;
    // The dataset detail n's grids show now (its table, or its result query).
    zel::db::DataSet* DetailShown(int n) const;

    // Runs the query dialog on a detail (base table, its name, the dataset whose fields are
    // offered, the result query); true when a result was applied. Replaced by tests.
    std::function<bool(zel::db::DataSet* base, const QString& table, zel::db::DataSet* fieldSource,
                       zel::db::Query* result)>
        runQueryDialog;

    // The index of the detail the tool bar works on (the navigator's Tag); -1 without details.
    int shownDetail() const { return shown_; }
    zel::DetailPages* pages() const { return pages_; }

    // The answer to "是否添加案件办理过程?", for the application's detail rule after the post.
    bool AddCaseProcess = false;
    // The application's rule after a detail row was posted or deleted (inside that write): the
    // master record is posted again for the record form's list of applications, then, when
    // AddCaseProcess was set, a row "办理中" is added to the second detail. AddCaseProcess ends
    // cleared. A failure throws, so that the whole write is undone.
    void DBGRIDAfterPost();

    // ---- Components ----
    QWidget* DetailGridPanel = nullptr;
    QToolBar* ToolBar3 = nullptr;
    zel::ui::DbNavigator* DetailNavigator = nullptr;
    QAction* btnChildCombobox = nullptr;
    QAction* SetGrid = nullptr;
    QAction* ToolButton31 = nullptr;
    QLabel* Label_Record1 = nullptr;
    QPointer<zel::ui::DataGrid> DBGridEhDetail1;
    QPointer<zel::ui::DataGrid> DBGridEhDetail2;
    QAction* up = nullptr;
    QAction* down = nullptr;
    LaterMenu PopupMenuDetail; // made when first wanted
    QAction* N49 = nullptr;
    QAction* N50 = nullptr;
    QAction* N53 = nullptr;
    QAction* N55 = nullptr;
    QAction* mnuDetailQuery = nullptr;
    QAction* N54 = nullptr;

    // ---- DetailHost ----
    QObject* detailOwner() override { return this; }
    DataSource* detailMasterSource() const override;
    QTabWidget* detailPageControl() const override;
    QWidget* detailGridPanel() const override { return detailArea(); }
    bool hasDetailArea() const override { return DetailGridPanel; }
    // The detail area below the pages (DetailGridPanel, holding the form's PageControl1), made
    // with the first detail: most forms have none.
    QWidget* detailArea() const;
    QSplitter* detailSplitter() const override;
    QList<QWidget*> detailFontWatched() const override;
    int detailColumnSpace() const override;
    const zel::AppContext& detailContext() const override;
    QString detailTitle() const override;
    void applyDetailFonts(zel::ui::DataGrid& grid) override;
    void attachDetailGrid(zel::ui::DataGrid& grid) override;
    void showDetailMenu(const QPoint& globalPos) override;
    zel::RecordEditRights detailRights() const override;
    zel::RecordRules* masterRules() override;
    bool placeDetailArea(int pageCount) override;
    void detailInsertStarting() override;
    // The gift issue of 礼品领用登记 is checked against the stock before the row is written.
    void detailBeforeWrite(const zel::DetailLink& link, zel::db::DataSet& row) override;
    void detailAfterWrite(const zel::DetailLink& link, zel::db::DataSet& row) override;
    QStringList detailColumnFields(const zel::ui::DataGrid& grid, const QString& key, const QString& savedList,
                                   const QList<zel::DetailFieldInfo>& fields,
                                   const zel::DetailLink& firstDetail) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The customer applications' rules run in the record form, not in its twins.
    bool runsCustomerRules() const;
    void addCaseHandlingRow();
    void buildToolBar();
    // The detail commands the user may run are shown, the others hidden: the navigator's and the
    // detail menu's edits by the rights, the relation dialog to those who may define the
    // application.
    void applyRights();
    bool embedsDetails() const;
    // Says so when the application has more detail tables than a form shows.
    void warnBeyondLimit() const;
    void embedGrids();
    void copyColumns(int index);
    void placeArea();
    void showRecordCount();
    QString masterKey() const;
    void buildDetailMenu();
    // Detail n's table; nullptr outside the details.
    zel::db::Table* detailTableOf(int n) const;
    // Detail n's grids and navigator show the dataset.
    void showDataSetOf(int n, zel::db::DataSet* ds);

    TfrmMdiChildNew& form_;
    zel::DetailPages* pages_ = nullptr;
    std::vector<DataSource*> sources_; // one per detail page
    int shown_ = -1;
    int mainGridWidth_ = -1; // the form's width when the pages were loaded
    int areaTop_ = -1;       // the detail area's top edge, kept until the user moves the splitter
    bool embedded_ = false;
    QString followedKey_;
    std::map<int, zel::db::Query*> resultQueries_; // by detail, made on its first "查询"
    int popupDetail_ = 0;                          // the detail of the grid the menu opened on
};
