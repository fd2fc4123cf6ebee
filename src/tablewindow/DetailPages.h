#pragma once
// The detail pages of the table window: one page of PageControl1 per detail table of the
// application, each a data grid over its own table that follows the master record, gives new
// rows the master's link values and sorts by a click on a column title. A detail grid has the
// main grid's fonts, the menu PopupMenuDBGrid and the user's rights on the application: it takes
// edits only where the user may add or change records, and its table refuses the inserts,
// changes and deletes the rights do not allow.

#include "library/records/DetailBinding.h"

#include <QObject>
#include <QPointer>
#include <vector>

class QLabel;
class TfrmDBGrid;
namespace zel::db {
class Table;
}
namespace zel::ui {
class DataGrid;
}

// The window's detail pages, kept as a child object of the window.
class DetailPages : public QObject {
    Q_OBJECT
public:
    struct Page {
        DetailLink link;
        zel::db::Table* table = nullptr;
        DetailPosts* posts = nullptr; // owned by the table
        QPointer<zel::ui::DataGrid> grid;
        QPointer<QLabel> reason; // why the page shows no rows; hidden when it does
        QString sortField;
        bool sortDescending = false;
    };

    explicit DetailPages(TfrmDBGrid& window);

    // Rebuilds the pages from the application's detail rows; returns their number.
    int load();
    // Every detail follows the window's current record.
    void refilter();
    void restoreLayouts();
    void saveLayouts();
    // Title click on a detail grid's column: descending first, then ascending.
    void titleClicked(int page, int column);

    const std::vector<Page>& pages() const { return pages_; }
    static DetailPages* of(const TfrmDBGrid& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupGridColumns(Page& page);
    void clear();

    TfrmDBGrid& window_;
    std::vector<Page> pages_;
};

// Fills the detail-page seams of the table window.
void InstallDetailPages();
