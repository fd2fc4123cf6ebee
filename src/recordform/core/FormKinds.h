#pragma once
// The three configurations of the record-form engine: the record form itself, its design twin (the
// dictionary's form designer, over the application's records) and its display twin (one
// application, or one of its records, opened from a portal link). One table says what each does at
// creation, activation and closing; the windows read it instead of keeping copies of the engine.
// Also the two small rules only the twins have: the display twin's record condition and the states
// of the automatic layout. QtCore only.

#include <QString>

#include <optional>

namespace zel::form {

enum class FormKind {
    Record,  // TfrmMdiChildNew
    Design,  // TfrmDetail
    Display, // TfrmDisplayForm
};

// Which rights decide what the window may show and change.
enum class RightsRule {
    Application, // the application's rights of the logged-in user (browse, update, field rights)
    None,        // an administrator's tool: no rights
    Link,        // the portal's link rule decides whether it opens; then field read rights and the
                 // update right, without which every control is read-only
};

// Which record-entry rules run.
enum class EntryRules {
    All,               // every rule: defaults, title rules, checks, QR code, customer rules
    RequiredAndUnique, // only the required and unique checks of a save
    Display,           // new records are cancelled at once; no QR code, no title rules
};

// Whether and when the design tool bar is shown.
enum class DesignToolbar {
    OnRequest, // only when the window was opened by a new-application command
    Visible,   // from the start
    Absent,    // no tool bar, no design mode
};

// When the record navigator is shown.
enum class NavigatorRule {
    Settings,               // as the window settings say
    WithoutRecordCondition, // only when no single record is named
};

// Which grid column layouts the window keeps on closing.
enum class GridLayouts {
    All, // the two embedded detail grids and every detail-tab grid
    None,
    DetailOnly, // the two embedded detail grids
};

struct FormConfiguration {
    RightsRule rights = RightsRule::Application;
    bool departmentCondition = true; // the user's department narrows the records
    bool callerModes = true;         // opened by a table window in "add", "edit" or "browse" mode
    bool groupTree = true;
    bool templateMenus = true;
    bool labelPrinting = true; // "窗体打印" of 资产登记 prints the asset's label
    bool fieldCombos = true;   // the find and query field lists
    EntryRules entryRules = EntryRules::All;
    DesignToolbar designToolbar = DesignToolbar::OnRequest;
    NavigatorRule navigator = NavigatorRule::Settings;
    bool boundsFromLayout = false; // window bounds from the layout section (a negative top or
                                   // left maximises)
    bool titlePanel = false;       // "【<title>】模块窗体设计" with 关闭 and 说明
    bool designMenu = false;       // the menu "设计" with the automatic layout ("生成窗体")
    bool closePanel = false;       // the top panel with the title and "关闭"
    bool activationRules = true;   // title rules, photo, statistics menu, caption suffix,
                                   // refresh and maximising at activation
    QString layoutQuestion;        // asked on closing after a layout change; empty: never
    bool editQuestion = true;      // asks about a record being edited on closing
    bool editNoCancels = true;     // "No" to that question cancels the edit (else it only
                                   // closes without posting)
    GridLayouts gridLayouts = GridLayouts::All;
    bool browseState = true;                  // group-tree visibility and width, carry list, status text
    bool logRow = true;                       // writes the "退出" log row
    int calcFieldLeft = 160;                  // left of a calculated field's edit without a stored one
    FormKind fileCommands = FormKind::Record; // whose picture and attachment commands it has
    bool keepPictureAspect = false;           // picture controls keep their picture's aspect at their width
    bool displayGrids = false;                // grid columns keep "kzm" and unit fields, a tab grid leaves
                                              // out its own detail's links, a title click does not sort
};

FormConfiguration ConfigurationOf(FormKind kind);

// The display twin's record condition. Its callers pass text: "" (every record) or
// " where id =<whole number>" (one record); anything else is refused, so that no text reaches the
// statement: the id is bound.
struct RecordCondition {
    bool accepted = false;
    std::optional<qint64> id; // the record's id; none: every record
};
RecordCondition ParseRecordCondition(const QString& condition);

// The automatic layout: what "2列" to "5列" (columns 2 to 5) and "放弃生成" (columns -1) leave.
struct AutoLayoutState {
    int columns = 0;             // 0 never used, 2 to 5 generated, -1 dropped
    bool generated = false;      // the pages hold a generated layout (the section "NEW")
    bool discardEnabled = false; // "放弃生成"
    bool layoutChanged = false;
    bool designing = false;
};

// What a click of an automatic-layout item does to the state, and whether the design button is
// to be clicked (design mode switched) after the pages are rebuilt.
struct AutoLayoutStep {
    AutoLayoutState state;
    bool acts = false; // the click does something (not "放弃生成" before generating, not another count)
    bool clickDesign = false;
};
// Columns other than -1 and 2 to 5 change nothing.
AutoLayoutStep AutoLayoutClick(const AutoLayoutState& before, int columns);

// The layout section the builder reads for a state: "NEW" (a section no layout text holds, so that
// every control takes its automatic place) while generated, else the form's own.
QString AutoLayoutSection(const AutoLayoutState& state, const QString& ownSection);

} // namespace zel::form
