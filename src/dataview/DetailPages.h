#pragma once
// The detail pages of a data window: one page of its page control per detail table of the
// application, each a data grid over its own table that follows the master record, gives new
// rows the master's link values and sorts by a click on a column title. A detail grid has the
// main grid's fonts, the menu PopupMenuDBGrid and the user's rights on the application: it takes
// edits only where the user may add or change records, and its table refuses the inserts,
// changes and deletes the rights do not allow.

#include "library/directory/Rights.h"
#include "library/records/DetailBinding.h"
#include "platform/db/DbTypes.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <vector>

class DataSource;
class QLabel;
class QPoint;
class QSplitter;
class QTabWidget;
class QWidget;

namespace zel {

struct AppContext;
class RecordRules;
namespace db {
class Table;
}
namespace ui {
class DataGrid;
}

// Whether a title click may sort by a field of the type: not by blobs, memos and pictures.
bool TitleSortableType(zel::db::FieldType type);

// What the detail pages need of their window, which implements it.
class DetailHost {
public:
    // The window itself (the pages are its child object); the data source of the master records;
    // the page control of the details, the panel that holds it and the splitter between the main
    // grid and that panel; the window's application and its caption.
    virtual QObject* detailOwner() = 0;
    virtual DataSource* detailMasterSource() const = 0;
    virtual QTabWidget* detailPageControl() const = 0;
    virtual QWidget* detailGridPanel() const = 0;
    // Whether the page control and its panel are there yet: a window may make them with its
    // first detail (the two calls above make them).
    virtual bool hasDetailArea() const { return true; }
    virtual QSplitter* detailSplitter() const = 0;
    // The widgets whose font changes the detail grids follow (the main grid and its title row),
    // and the width the columns of a detail grid share (the main grid's).
    virtual QList<QWidget*> detailFontWatched() const = 0;
    virtual int detailColumnSpace() const = 0;
    virtual const AppContext& detailContext() const = 0;
    virtual QString detailTitle() const = 0;
    // A detail grid takes the main grid's fonts; is made ready by the window's parts (cell drawing,
    // keys); shows the window's menu of the detail grids at a point of the screen.
    virtual void applyDetailFonts(zel::ui::DataGrid& grid) = 0;
    virtual void attachDetailGrid(zel::ui::DataGrid& grid) = 0;
    virtual void showDetailMenu(const QPoint& globalPos) = 0;
    // What the user may do with the window's records; the rules engine of the master records.
    virtual RecordEditRights detailRights() const = 0;
    virtual RecordRules* masterRules() = 0;
    // Where a window differs (the table window keeps the defaults): placing the detail area once
    // the pages are built (true when the window placed it; by default the view settings'
    // LineTopGrid of the title, else three fifths for the main grid); the work before a new
    // detail row begins, after the rights allowed it (throwing zel::db::Abort refuses the row
    // quietly).
    virtual bool placeDetailArea(int pageCount)
    {
        Q_UNUSED(pageCount);
        return false;
    }
    virtual void detailInsertStarting() {}
    // Inside a detail row's post (one write transaction): before the row is written (throwing
    // zel::db::Abort after a message refuses the row), and once it is written. By default the
    // master is posted again for the applications of the table window's list (its computations
    // see the new row); a failure throws and takes the row back.
    virtual void detailBeforeWrite(const DetailLink& link, zel::db::DataSet& row)
    {
        Q_UNUSED(link);
        Q_UNUSED(row);
    }
    virtual void detailAfterWrite(const DetailLink& link, zel::db::DataSet& row);
    // The fields a detail grid shows, under its key (the detail table's name); by default
    // DetailColumnFields with the window's caption.
    virtual QStringList detailColumnFields(const zel::ui::DataGrid& grid, const QString& key, const QString& savedList,
                                           const QList<DetailFieldInfo>& fields, const DetailLink& firstDetail) const
    {
        Q_UNUSED(grid);
        Q_UNUSED(key);
        return DetailColumnFields(savedList, fields, firstDetail, detailTitle());
    }

protected:
    ~DetailHost() = default;
};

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
        // The display formats of its numeric fields, which a reopened table's new fields take again.
        QHash<QString, QString> formats;
    };

    explicit DetailPages(DetailHost& host);

    // Rebuilds the pages from the application's detail rows; returns their number.
    int load();
    // Every detail follows the window's current record.
    void refilter();
    void restoreLayouts();
    void saveLayouts();
    // Title click on a detail grid's column: descending first, then ascending.
    void titleClicked(int page, int column);
    // The columns of a page's grid again, from the view settings and the dictionary.
    void setupColumns(int page);

    const std::vector<Page>& pages() const { return pages_; }
    // The application's detail tables as the last load found them, also those beyond the limit.
    int tablesFound() const { return tablesFound_; }
    static DetailPages* of(const QObject& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupGridColumns(Page& page);
    void clear();

    DetailHost& host_;
    std::vector<Page> pages_;
    int tablesFound_ = 0;
};

} // namespace zel
