#pragma once
// The record form "自定义窗体" of one application: the records of its table (or of the calling
// table window's dataset) on the pages of its stored layout, one generated control per field.
// A parentless dialog run by exec() from ShowMdiChildNew and freed on return.

#include "dataview/DataWindow.h"
#include "library/directory/AppContext.h"
#include "platform/db/DbTypes.h"
#include "recordform/core/FormKinds.h"
#include "recordform/core/FormPlan.h"
#include "recordform/core/FormRules.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class DataSource;
class ElementMetrics;
class FormCalcFields;
class FormCarry;
class FormCustomerRules;
class FormInputAids;
class FormWindowCommands;
class FormDateEditors;
class FormDetails;
class FormGridCommands;
class FormGroupTree;
class FormQuery;
class FormLookups;
class FormPictures;
class FormPictureMenu;
class FormFieldClicks;
class FormAttachments;
class QAction;
class QComboBox;
class QLineEdit;
class QMainWindow;
class QSplitter;
class QStatusBar;
class QTabWidget;
class FormDesigner;
class FormMemoPanel;
class FormOutput;
class FormTwins;
class QToolBar;
class TSizerPanel;

namespace zel {
class RecordRules;
}
namespace zel::db {
class DataSet;
class Query;
} // namespace zel::db
namespace zel::text {
class IniFile;
}
namespace zel::ui {
class AttachmentEdit;
class DataGrid;
class RecordNavigator;
} // namespace zel::ui

// How the form is opened: what ShowMdiChildNew hands it.
struct FormOpening {
    QString mode;                              // "add", "edit", "display" or "" (standalone)
    zel::db::DataSet* callerDataSet = nullptr; // the table window's dataset in the caller modes
    zel::db::Bookmark startRecord = zel::db::NoBookmark;
    QString caption;
    zel::form::FormKind kind = zel::form::FormKind::Record; // the record form or one of its twins
    std::optional<qint64> recordId = std::nullopt; // the display twin's one record (its ID), bound into the query
};

class TfrmMdiChildNew : public QDialog, public zel::DataWindow {
    Q_OBJECT
public:
    // Builds the form of an application (FormCreate); the form keeps its own copy of the
    // application. Throws zel::db::DbError when the record query cannot be opened.
    TfrmMdiChildNew(const zel::AppContext& app, const FormOpening& opening, QWidget* parent = nullptr);
    ~TfrmMdiChildNew() override;

    // ---- DataWindow ----
    QWidget* widget() override { return this; }
    zel::AppContext& context() override { return context_; }
    zel::db::DataSet* dataSet() const override;
    QString tableName() const override { return FormTableName; }
    QAction* item(const QString& name) const override;
    void firstRecord() override;
    void priorRecord() override;
    void nextRecord() override;
    void lastRecord() override;
    void addRecord() override;
    void insertRecord() override;
    void deleteRecord() override;
    void cancelRecord() override;
    void refreshRecords() override;
    void setEditMode(bool on) override;
    void findRecord() override;
    void replaceValues() override;
    void queryRecords() override;
    void printRecords(bool preview) override;

    // ---- Handlers and routines ----
    void FormCreate();
    void FormActivate();
    void LoadWindowSettings(const QString& caption);
    void FillFieldCombos();
    void CreateLayoutPages(int count);
    void CreateFormControls();
    // Holds (or gives back) the pages' touch panning while their controls are made and shown.
    void holdPanning(bool hold);
    // Makes the control of an element on a page, as the layout places it, and notes it among the
    // form's elements; a label's caption is measured with the plan's metrics when given.
    QWidget* placeElement(const zel::form::LayoutElement& element, TSizerPanel* panel,
                          const ElementMetrics* metrics = nullptr);
    void SortTabOrder();
    // Writes the layout of the live controls into the application's registry row; false when
    // there is no such row (said to the user) or the row cannot be written.
    bool SaveFormLayout();
    // The closing questions and their consequences; false keeps the window open.
    bool FormClose();
    // Set while every window closes for a new login: the form closes without asking.
    bool closingForRelogin = false;
    // The layout the form would write now.
    zel::form::LayoutModel CurrentLayout() const;
    // The element a control on a page stands for, as the layout would write it; none for a
    // widget that is not an element of the layout.
    std::optional<zel::form::LayoutElement> ElementOf(const QWidget* control) const;
    // Keeps the changed element of the control and puts its font and look on the control.
    void PutElement(QWidget* control, const zel::form::LayoutElement& element);
    // The display twin's window bounds from the layout section ("formwidth", "formHeight",
    // "formLeft", "formtop"; the current ones by default); a negative left or top maximises.
    void ApplyLayoutBounds();
    // Makes every page's controls again from the layout section LayoutSection, as one unit: the
    // controls and what refers to them (lookups, date editors, pictures, entry rules, memo menus,
    // the designer's counters) are made anew. Design mode is left off. Throws what the builder
    // throws, the pages then empty.
    void RebuildFormControls();

    // Later parts of the form hook in here.
    // The group tree at the form's left edge (FormGroupTree); nothing in the twins.
    void BuildGroupTree();
    void LoadMasterDetail();
    void SetupGridColumns();
    // The grid view with its columns, which are made when it is first wanted (shown, printed or
    // exported): a form of many fields opens without them.
    zel::ui::DataGrid* gridView();
    // The grid view's grid without its columns, made when first wanted; whether it takes edits
    // (from a new record on).
    zel::ui::DataGrid* gridWidget();
    void setGridReadOnly(bool readOnly);
    // A button of a customer application on ToolBar4, before the button before among them (none:
    // after them); it takes its place there when first shown.
    void addCustomerButton(QAction* button, QAction* before);
    // The design tool bar with the designer's tools, made (hidden) when first wanted: shown, or
    // design mode switched on.
    QToolBar* designBar();

    // The record-entry rules of the form's records, and the lookup table last picked in a combo
    // (with one blank), which narrows the post statement.
    void SetLookupSelectedValue(const QString& value);
    // Follows every change of the record, its values or the dataset's state: buttons, record
    // counter, coded combos, title rules, attachment texts.
    void DataSource1DataChange();

    // Asks a question (caption "系统提示"); with cancel, Yes/No/Cancel, else Yes/No. Replaced by tests.
    std::function<zel::form::Answer(const QString& text, bool withCancel)> askQuestion;

    // ---- State ----
    QString FormTableName;
    QString OpenMode;
    zel::db::DataSet* CallerDataSet = nullptr;
    zel::db::Bookmark StartRecord = zel::db::NoBookmark;
    QString AppCaption;
    QString LayoutSection;
    QString OwnLayoutSection;
    QString DeptCondition;
    std::unique_ptr<zel::text::IniFile> LayoutIni;
    int PageCount = 1;
    int DetailCount = 0;
    int CurrentPage = 1;
    bool LayoutChanged = false;
    // The automatic layout: the column count the builder places controls in (0 never chosen, 2 to
    // 5, -1 after "放弃生成"), and whether it is generating the controls now (captions of two and
    // three characters are then spaced out).
    int AutoLayoutColumns = 0;
    bool AutoLayoutActive = false;
    bool Activated = false;
    bool StandaloneBrowse = false;
    bool CanUpdate = false;
    // The display twin without the application's update right: every control is read-only.
    bool ReadOnlyView = false;
    std::optional<qint64> RecordId;
    zel::form::FormButtons Buttons;
    zel::form::FormPlan Plan;
    // What this configuration of the engine does at creation, activation and closing.
    const zel::form::FormConfiguration Config;
    // Every element made into a widget, in the order made.
    QList<zel::form::LayoutElement> PlannedElements;
    // The widget of each planned element, at the same index.
    QList<QPointer<QWidget>> ElementWidgets;
    // The index of a control among the planned elements; -1 for a widget that is none of them.
    int elementIndex(const QWidget* control) const;
    QStringList FindFieldNames;
    // The dictionary's captions of the application's fields ("field=caption" lines).
    QStringList CaptionMap;
    QList<TSizerPanel*> PagePanels;
    // Fields whose combo box offers "更多选择..." (their values may carry "|description").
    QStringList MoreChoiceFields;
    // The placeholders of picture fields: Image1, and ImageEWM for the field "二维码".
    QImage Image1;
    QImage ImageEWM;
    // The attachment lines, in field order.
    QList<QPointer<zel::ui::AttachmentEdit>> AttachmentEdits;
    // "<record hints>:<record count>", kept for the form's outputs.
    QString RecordNumber;

    // ---- The form's parts, child objects made at creation ----
    zel::RecordRules* Rules = nullptr;
    FormCalcFields* CalcFields = nullptr;
    FormLookups* Lookups = nullptr;
    FormDateEditors* DateEditors = nullptr;
    FormDetails* Details = nullptr;
    FormPictures* Pictures = nullptr;
    FormDesigner* Designer = nullptr;
    FormMemoPanel* MemoPanel = nullptr;
    FormTwins* Twins = nullptr;
    FormOutput* Output = nullptr;
    FormGroupTree* GroupTreeArea = nullptr;
    FormFieldClicks* FieldClicks = nullptr;
    FormPictureMenu* PictureMenu = nullptr;
    FormAttachments* Attachments = nullptr;
    FormQuery* Queries = nullptr; // query panel, fuzzy find, pinyin filter
    FormCarry* Carry = nullptr;
    FormInputAids* InputAids = nullptr;
    FormWindowCommands* WindowCommands = nullptr;
    FormGridCommands* GridCommands = nullptr;
    FormCustomerRules* CustomerRules = nullptr; // 转正, 案件上报, the retirees' panel

    // ---- Components ----
    QMainWindow* MainArea = nullptr;
    QToolBar* CoolBar = nullptr;
    QToolBar* ToolBar4 = nullptr;      // the band of CoolBar's buttons: the same tool bar
    QToolBar* ToolBarRight = nullptr;  // null until first shown (rightBar())
    QToolBar* ToolBarbottom = nullptr; // null until first shown (bottomBar())
    QToolBar* Dock972 = nullptr;       // the design tool bar, null until first wanted (designBar())
    QStatusBar* StatusBar = nullptr;
    QAction* btnAdd = nullptr;
    QAction* btnDel = nullptr;
    QAction* btnModi = nullptr;
    QAction* btnSave = nullptr;
    QAction* btnCan = nullptr;
    QAction* btnRefresh = nullptr;
    QAction* btnPrint = nullptr;
    QAction* FormPrint = nullptr;
    QAction* ToolButton12 = nullptr;
    QAction* btns1 = nullptr;
    QAction* btns2 = nullptr;
    QAction* btnClose = nullptr;
    QAction* btnFz = nullptr;
    QAction* btnAjsb = nullptr;
    QAction* InsertOLEFile = nullptr;
    QAction* DeleteOLEFile = nullptr;
    QAction* DetailEdit = nullptr;
    QAction* mnuStat = nullptr;
    zel::ui::RecordNavigator* DBNavigator2 = nullptr;
    QSplitter* Splitter1 = nullptr;
    // The tabs of the layout pages: made by CreateLayoutPages when the form shows them (more than
    // one page, or a page above the details); null on a form of one page without details.
    QTabWidget* PageControl2 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    TSizerPanel* SizerPanel1 = nullptr;
    zel::ui::DataGrid* DBGridEh1 = nullptr; // null until first wanted (gridWidget())
    QWidget* GridPanel = nullptr;
    // The hidden boxes of the field captions that FillFieldCombos fills: FieldComboBox,
    // FieldComboBox1 ("全部" first, for the fuzzy find), FieldComboBox2 (with the memo fields) and
    // ClassCombox. Each is made, with its items, when first wanted.
    QComboBox* FieldComboBox() { return fieldCombo(0); }
    QComboBox* FieldComboBox1() { return fieldCombo(1); }
    QComboBox* FieldComboBox2() { return fieldCombo(2); }
    QComboBox* ClassCombox() { return fieldCombo(3); }
    DataSource* DataSource1 = nullptr;
    zel::db::Query* Query1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    // The right tool bar with the confirm buttons and the empty bottom one, made when first
    // wanted.
    QToolBar* rightBar();
    QToolBar* bottomBar();
    // The page tabs, placed above the single page's panel and after the record navigator in the
    // Tab order, where the window has them.
    QTabWidget* makePageTabs();
    // The caption of a layout page, as its tab says ("基本信息" for the one page without tabs).
    QString pageCaption(int page) const;
    // The grid view shows the records while its panel is shown; hidden, it holds no dataset (a
    // grid on a large dataset keeps memory for every row).
    void followGridView();
    void applyButtons();
    void loadLayoutText();
    void startUp();
    void showRecordCount();
    // The record counter in the status bar; it comes back when a menu's status tip is gone.
    void showCounter(const QString& text);
    // The record-entry rules on the form's own query, and the form's picture and attachment
    // controls (after the controls are made).
    void attachEntryRules();
    void loadPlaceholders();
    void showAttachmentTexts();
    QAction* addButton(QToolBar* bar, const char* name, const QString& text);
    QComboBox* fieldCombo(int which);
    QWidget* PageArea = nullptr; // holds the page tabs and the single page's panel

    zel::AppContext context_;
    QList<QAction*> actions_;
    bool startedUp_ = false;
    bool gridColumnsMade_ = false;
    bool gridReadOnly_ = true;
    QString counterText_;
    QComboBox* fieldCombos_[4] = {};
    QList<QAction*> customerButtons_;       // in their order on ToolBar4
    QAction* customerButtonsEnd_ = nullptr; // the separator after them
    QStringList fieldComboItems_[4];
    // Each placed control's index among the planned elements (checked against ElementWidgets, so
    // a deleted control's entry is never taken for a new one).
    QHash<const QWidget*, int> elementIndex_;
};
