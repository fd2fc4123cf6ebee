#pragma once
// The table window: one application's table in a data grid, with its menus and tool bar, the
// grouping-tree panel on the left, find, filter and query bars above the grid, detail pages below
// it and a status bar. At most one exists (frmDBGrid). OpenApplication (TableWindow.h) opens it;
// its first activation sets it up (rights, statement, field rules, presets); the main window
// builds its columns and fonts and may re-point it at another table.
//
// The window keeps its application in its own AppContext and writes it back into the
// current-application variables before it runs a routine that reads them. It is a DataWindow: the
// main window's commands reach it through that interface.

#include "dataview/ColumnPlan.h"
#include "dataview/DataWindow.h"
#include "dataview/DetailPages.h"
#include "library/directory/AppContext.h"
#include "platform/db/DbTypes.h"
#include "tablewindow/ItemRules.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <array>

class DataSource;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
namespace zel::db {
class DataSet;
class Query;
class Table;
} // namespace zel::db
namespace zel::ui {
class DataGrid;
}

class TfrmDBGrid : public QMainWindow, public zel::DataWindow, public zel::DetailHost {
    Q_OBJECT
public:
    // FormCreate: builds the window for the application of the context (its caption is the
    // context's openedTitle), writes the log row "进入", and becomes a stay-on-top window, or an
    // MDI child of the main window in external-source mode. Sets frmDBGrid.
    explicit TfrmDBGrid(const zel::AppContext& context, QWidget* parent = nullptr);
    // FormDestroy: frmDBGrid becomes null.
    ~TfrmDBGrid() override;

    zel::AppContext& context() override { return ctx_; }
    const zel::AppContext& context() const { return ctx_; }

    // The host of the detail pages (DetailPageSeams.cpp).
    QObject* detailOwner() override;
    DataSource* detailMasterSource() const override;
    QTabWidget* detailPageControl() const override;
    QWidget* detailGridPanel() const override;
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

    // ---- Components ----
    zel::db::Query* ADOQuery = nullptr;  // the table's records (filtered)
    zel::db::Query* ADOQuery1 = nullptr; // query results
    zel::db::Table* ADOTable1 = nullptr; // the table by name
    zel::db::Query* QueryLocate = nullptr;
    zel::db::Query* QueryTmp = nullptr;
    zel::db::Table* ADOTableKC = nullptr;
    zel::db::Table* ADOTableMX = nullptr;
    DataSource* DataSource1 = nullptr;
    zel::ui::DataGrid* DBGrid1 = nullptr;

    QWidget* menuHost = nullptr;           // holds the two menu bars
    QMenuBar* MainMenu21 = nullptr;        // the window's menu
    QMenuBar* MainMenu1 = nullptr;         // the two-item menu of the birthday layout
    QFrame* CoolBar = nullptr;             // the tool bar area
    QFrame* PanelFunBar = nullptr;         // holds ToolBar2
    QToolBar* ToolBar2 = nullptr;          // the buttons
    QToolBar* ToolBar1 = nullptr;          // the student layout's buttons
    QFrame* FindPanel1 = nullptr;          // fuzzy query bar
    QFrame* FindPanel = nullptr;           // filter bar
    QScrollArea* QueryScrollBox = nullptr; // query panel
    QFrame* birthday = nullptr;            // birthday-reminder panel
    QSplitter* Splitter1 = nullptr;        // tree panel | grid
    QFrame* ScrollBox1 = nullptr;          // tree panel
    QTreeWidget* TreeView1 = nullptr;      // grouping tree
    QToolButton* btnSize = nullptr;        // hides the tree panel
    QSplitter* Splitter3 = nullptr;        // grid | detail pages
    QFrame* DetailGridPanel = nullptr;
    QTabWidget* PageControl1 = nullptr; // detail pages
    QLabel* RecordNumber = nullptr;
    QLabel* remark = nullptr;
    QCheckBox* chkAll = nullptr;
    QComboBox* FieldComboBox = nullptr;  // find bar field
    QComboBox* combComp = nullptr;       // find bar comparison
    QLineEdit* edtValue = nullptr;       // find bar value
    QComboBox* FieldComboBox1 = nullptr; // fuzzy query field ("全部" first)
    QComboBox* ClassCombox = nullptr;    // grouping field
    QLineEdit* Edit1 = nullptr;
    QStatusBar* StatusBar = nullptr;
    std::array<QLabel*, 8> StatusPanels{};
    QMenu* PopupMenu1 = nullptr; // grid menu
    QMenu* PopupMenu = nullptr;  // tree menu
    QMenu* PopupMenuDataExchange = nullptr;
    QMenu* PopupMenuPrint = nullptr;
    QMenu* PopupMenuDBGrid = nullptr; // menu of the detail grids

    // A menu item or button of the window by its name; null when there is none.
    QAction* item(const QString& name) const override;
    const zel::GroupTree* groupTree() const override;

    // ---- State ----
    bool SetupDone = false;         // the first-activation set-up has finished
    bool SpecialLayout = false;     // the birthday or student layout is shown
    bool GridWindowActive = false;  // set up: an activation leaves it as it is until cleared
    bool GridAlreadyOpen = false;   // an open of an application found this window open (pending)
    bool SkipLayoutRestore = false; // BuildGridColumns keeps the columns the user chose
    QString DeptGroupTable, DeptGroupFields, CategoryGroupTable, CategoryGroupFields;
    QStringList ComboFieldNames; // field names parallel to the captions of the field combos
    QString BirthdayCondition;   // the birthday layout's condition (second line of the SQL)
    QColor NumPanelColor, CapsPanelColor;
    Qt::KeyboardModifiers KeyShiftState;
    QString PrintHeaderText; // centre text of the printed page header
    QFont PrintHeaderFont;
    int DetailPageCount = 0;
    bool ImportInProgress = false; // an import started from the window runs
    bool ImportWriting = false;    // an import from any command writes rows: the tree follows at its end
    int ImportedCount = 0;         // rows taken by the last import

    // The text of a status-bar panel (0 to 7).
    QString statusText(int panel) const;
    bool isMdiChild() const;
    // The user's rights and the application's modes as the item rules take them (the rights as
    // read so far).
    RightsInput rightsInput() const;
    // Whether an activation has run (the first one runs as the window is shown).
    bool activatedOnce() const { return activatedOnce_; }

    // ---- Life cycle ----
    // Every activation: title-keyed items; unless a refused open is pending, rights and, on the
    // first activation (every one of an MDI child that shows another table), the set-up.
    void FormActivate();
    void closewindowClick();
    // Moves the dataset of DataSource1 to the first, previous, next and last record.
    void N82Click();
    void N81Click();
    void N83Click();
    void N84Click();

    // ---- Columns, fields and fonts ----
    void BuildGridColumns(const QString& title);
    // Records the fields of "select <the application's field list> from <table>" (a probe that reads no rows)
    // as the window's fields. Our datasets make typed fields when they open, so the window's
    // dataset is left as it is.
    void CreatePersistentFields(const QString& table);
    // Forgets the recorded fields; DataSource1 is left on ADOQuery1.
    void RemovePersistentFields();
    const QList<zel::db::ColumnInfo>& persistentFields() const { return persistentFields_; }
    void FillFieldCombos();
    void ApplyGridFonts(zel::ui::DataGrid* grid);
    void ContentFontClick();
    void TitleFontClick();
    void PrintSetClick();
    void LoadFieldRules();

    // ---- Parts built on their own (TableWindowSeams.h) ----
    void FreeCalcFields();
    void RebuildCalcFields();
    void InitGroupTree();
    void ShowGroupPanel(const QString& title);
    void LoadMasterDetail(QTabWidget* pages);
    // Commands the main window forwards; each does nothing until its part is built.
    void ImportData(bool append);
    void ShowLocateDialog();
    void ShowReplaceDialog();
    bool ShowQueryDialog();
    void PrintGrid(bool preview);
    int ShowGridFieldView();

    // ---- DataWindow (TfrmDBGridDataWindow.cpp) ----
    QWidget* widget() override { return this; }
    zel::db::DataSet* dataSet() const override;
    QString tableName() const override; // ADOTable1's table
    void firstRecord() override;
    void priorRecord() override;
    void nextRecord() override;
    void lastRecord() override;
    void addRecord() override;
    void insertRecord() override;
    void deleteRecord() override;
    void cancelRecord() override;
    void refreshRecords() override;
    // The grid takes edits or not; the window's own switch EditMode shows it.
    void setEditMode(bool on) override;
    void findRecord() override;    // ShowLocateDialog
    void replaceValues() override; // ShowReplaceDialog
    // The query dialog's result in the grid, or back from it to the table's records; the
    // calculated fields follow the dataset.
    void queryRecords() override;
    void printRecords(bool preview) override; // PrintGrid

    // Re-points the open window at another application and table: calculated and recorded
    // fields dropped, datasets closed, columns cleared, the new statement and filter opened, and,
    // for a new title, caption, fonts, columns and tree rebuilt; then the detail pages. The
    // window's application becomes a copy of the one given, its opening state (table, title, row
    // filter) follows the new table; directSource: the table is shown as it stands, not as an
    // application.
    void RepointApplication(const zel::AppContext& app, const QString& table, const QString& rowFilter,
                            bool directSource = false);

    // ---- Record status and grid look ----
    void DataSource1DataChange();
    void UpdateLockKeys();
    void SetGridLines(bool rowLines, bool columnLines);
    void SetGrid5Click();
    void mnuToolbarTextClick();
    void mnuQueryClick();
    void mnuFilterClick();
    void N32Click();
    void btnMobileClick();

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createComponents();
    void createMenus();
    void createToolBar();
    void createPanels();
    void createStatusBar();
    void followLoading(); // status text and footers while the rows are read behind
    QAction* makeAction(const char* name, const QString& caption, bool command = true);
    void runCommand(const QString& name);
    void applyItemChanges(const ItemChanges& changes);

    void runSetup();
    bool openGridDataSet();
    void applyFieldFormats(zel::db::DataSet& dataSet);
    void applyGroupingPresets();
    void placeSizeButton();
    void closeWindow();
    void rowColour(int position, QColor& background);

    zel::AppContext ctx_;
    QHash<QString, QAction*> items_;
    QList<zel::db::ColumnInfo> persistentFields_;
    QStringList computedDefaults_; // fields whose dictionary default is an expression
    bool equipmentCheck_ = true;   // [设备管理] 使用情况: equipment under repair is shaded
    bool activatedOnce_ = false;
    bool closing_ = false;
};
