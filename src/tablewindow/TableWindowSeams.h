#pragma once
// The points where the table window calls the parts of it that are built on their own: the
// grouping tree, the detail pages, the calculated columns, the templates, the find and query bars,
// the carry mode, the application-specific layouts and the commands of the menu items and buttons
// that those parts own. A part fills its members once at start-up; an empty member does nothing.

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

class TfrmDBGrid;
namespace zel::db {
class DataSet;
class Field;
} // namespace zel::db
namespace zel::ui {
class DataGrid;
}

struct TableWindowSeams {
    // A grid of the window was made (the main grid, each detail grid): each part attaches its
    // cell drawing and click handlers. Every entry runs.
    std::vector<std::function<void(TfrmDBGrid&, zel::ui::DataGrid&)>> gridAttached;

    // Grouping tree: builds it for the window's application; shows the grouping panel of a title.
    std::function<void(TfrmDBGrid&)> initGroupTree;
    std::function<void(TfrmDBGrid&, const QString& title)> showGroupPanel;
    // Grouping tree: builds it again from the view settings (refresh, the record-count switch, a
    // class move), the nodes that were expanded and selected staying so.
    std::function<void(TfrmDBGrid&)> buildGroupTree;
    // Grouping tree: follows the posts of a whole import at its end, as it follows a post.
    std::function<void(TfrmDBGrid&)> refreshGroupTree;

    // Detail pages: loads them below the grid and returns their number; filters each detail table
    // by the current master record; restores and saves the detail grids' layouts.
    std::function<int(TfrmDBGrid&)> loadMasterDetail;
    std::function<void(TfrmDBGrid&)> refilterDetails;
    std::function<void(TfrmDBGrid&)> restoreDetailLayouts;
    std::function<void(TfrmDBGrid&)> saveDetailLayouts;

    // Calculated columns: gives a field with a computed default its calculated text; creates the
    // calculated field n of the view settings (the dataset is closed) and says whether it did;
    // frees and rebuilds the calculated fields around a re-pointing.
    std::function<void(TfrmDBGrid&, zel::db::Field&)> bindComputedDefault;
    std::function<bool(TfrmDBGrid&, int n)> createCalcField;
    std::function<void(TfrmDBGrid&)> freeCalcFields;
    std::function<void(TfrmDBGrid&)> rebuildCalcFields;

    // Word and Excel template menus.
    std::function<void(TfrmDBGrid&)> loadTemplates;

    // The birthday-reminder layout, given the birthday field named by the filter; the student
    // layout, which takes the window when it returns true.
    std::function<void(TfrmDBGrid&, const QString& birthdayField)> birthdayLayout;
    std::function<bool(TfrmDBGrid&)> studentLayout;

    // Find bar lists, prepared at the set-up; the query panel, built on first use (true when it
    // exists); whether the filter bar has been built.
    std::function<void(TfrmDBGrid&)> prepareFindBar;
    std::function<bool(TfrmDBGrid&)> buildQueryPanel;
    std::function<bool(TfrmDBGrid&)> filterBarReady;

    // Record editing: attaches the editing rules to the window's datasets once its field rules
    // are read (at the set-up and at each re-pointing).
    std::function<void(TfrmDBGrid&)> attachRecordRules;
    // Carry mode: saves the carried fields when the window closes.
    std::function<void(TfrmDBGrid&)> saveCarryFields;
    // Applies the approved scrap requests when the window of "报废审批" closes.
    std::function<void()> applyScrapApprovals;
    // The print setup of the grid: edits the header's centre text; true after OK.
    std::function<bool(TfrmDBGrid&, QString& centreText)> showGridPrintSetup;
    // The find and replace dialogs on the window's dataset; the query dialog (true when it gave a
    // result in ADOQuery1); the import in append (true) or insert mode; printing and its preview;
    // the field view of the grid (1 after OK).
    std::function<void(TfrmDBGrid&)> showLocateDialog;
    std::function<void(TfrmDBGrid&)> showReplaceDialog;
    std::function<bool(TfrmDBGrid&)> showQueryDialog;
    std::function<void(TfrmDBGrid&, bool append)> importData;
    std::function<void(TfrmDBGrid&, bool preview)> printGrid;
    std::function<int(TfrmDBGrid&)> showGridFieldView;
    // The duplicate check of a table and the window's dataset under the window's title.
    std::function<void(const QString& table, zel::db::DataSet* dataSet, bool readOnly, const QString& title)>
        showDuplicateCheck;
    // The code-table window of an application (its modal result).
    std::function<int(const QString& title)> showCodeTables;
};

TableWindowSeams& GridSeams();

// Handlers of the window's menu items and buttons that later parts own, by object name.
QHash<QString, std::function<void(TfrmDBGrid&)>>& GridCommands();
