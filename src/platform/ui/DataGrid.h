#pragma once
// A grid over a DataSet: a QTableView whose model reads the cells straight from the dataset's
// column store, so opening a grid creates nothing per row. Columns are declared by the window
// (field, title, width, pick list, read-only colour, footers); titles with "|" are grouped under a
// common upper title; a title click sorts the dataset; footer rows show sums, averages and counts
// of the visible records. Editing goes through the dataset's edit/post with its events: a cell's
// value is posted as soon as its editor hands it over, or, in a window with save and cancel
// commands (setHoldEdits), a typed change puts the record in the edit state and the record is
// posted when its row is left or it is saved. A value or post the record refuses leaves it as it
// was and the grid says why; a refused text stays in its editor.
//
// The grid shows the dataset's rows as the dataset reports them (row signals, no copy); the
// current row follows the dataset's current record and the other way round. Rows have one
// height, so a million rows cost nothing until they are painted.

#include "platform/db/DbTypes.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QStyleOptionViewItem;

namespace zel::db {
class DataSet;
class Field;
} // namespace zel::db
namespace zel::text {
class IniFile;
}

namespace zel::ui {

class CellEditors;
class DataGridModel;

enum class FooterKind { None, Sum, Average, Count, Static };

struct FooterCell {
    FooterKind kind = FooterKind::None;
    QString text; // the label of a Static cell
};

struct GridColumn {
    QString fieldName; // a field of the dataset (data or calculated)
    QString title;     // "upper|lower" groups the column under "upper"
    int width = -1;    // pixels; -1 chooses from the field's size
    bool visible = true;
    bool readOnly = false;
    QColor background;         // invalid: the grid's own colour
    QStringList pickList;      // non-empty: edited with a drop-down list of these values
    bool pickListOnly = false; // the value must be one of pickList (or empty): a closed list
    bool titleButton = true;   // clicking the title sorts by the column
    Qt::Alignment alignment;   // zero: numbers right, the rest left
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::vector<FooterCell> footers; // one entry per footer row (missing entries are empty)
    int editorKind = -1;             // the kind of the installed cell editors; -1: as they choose
};

enum class SortMarker { None, Ascending, Descending };

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataSet(zel::db::DataSet* dataSet); // nullptr detaches
    zel::db::DataSet* dataSet() const;

    // Columns. Without any declared column the grid shows every visible field of the dataset.
    void setColumns(std::vector<GridColumn> columns);
    void addColumn(GridColumn column);
    void clearColumns();
    int gridColumnCount() const;
    const GridColumn& gridColumn(int index) const;
    int findColumn(const QString& fieldName) const; // -1 when no column shows the field
    zel::db::Field* columnField(int index) const;   // nullptr when the field is gone

    // Footer rows below the records: the number of rows and the values they show.
    void setFooterRowCount(int rows);
    int footerRowCount() const;
    // The footer value as shown (sums and averages formatted with the field's display format,
    // counts of the values that are not Null); empty while a progressive open is still reading.
    QString footerText(int row, int column) const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    // On: the first change typed into a cell of a saved record puts the record in the edit state
    // and a cell's value stays in the record until the record is posted (its row left, or the
    // window's save command). Off (the default): each cell's value is posted when handed over.
    void setHoldEdits(bool on);
    bool holdsEdits() const;
    void setTitleFont(const QFont& font);
    void setTitleTextColor(const QColor& color);
    void setTextColor(const QColor& color);
    void setGridLines(bool rowLines, bool columnLines);
    // The background of every second row (the rows of even record numbers); invalid: none.
    void setAlternateRowColor(const QColor& color);
    QColor alternateRowColor() const;

    // Hooks: colours of a cell by its record (position in the dataset's visible order, -1 for
    // the record being inserted), and a painter for cells that are not text (pictures,
    // attachments); a painter returns true when it drew the cell.
    std::function<void(int position, int column, QColor& background, QColor& text)> cellParams;
    std::function<bool(QPainter* painter, const QStyleOptionViewItem& option, int position, int column)> paintCell;
    // The cell editors beyond plain text (drop-down lists, check boxes, pictures), shared by the
    // grids that install them; without them every cell is drawn and edited as text.
    void setCellEditors(std::shared_ptr<const CellEditors> editors);
    const CellEditors* cellEditors() const;
    // The kind of the installed editors for a column's cells (0: plain text).
    int editorKind(int column) const;

    // Shows the message of a refused edit (a text that is no date of a date field, a post the
    // library refused); without it, a warning box captioned "系统提示".
    std::function<void(const QString& message)> showRefusal;

    // The rows the user selected, as dataset bookmarks (the current record when none). The
    // selection survives sorting and filtering by its bookmarks.
    QList<zel::db::Bookmark> selectedBookmarks() const;
    void selectBookmarks(const QList<zel::db::Bookmark>& bookmarks);

    // Title sorting: by default a click on a title button sorts the dataset by the column,
    // ascending first, then descending, and Ctrl+click clears the sort; with titleSort off the
    // grid only sends titleClicked and the caller sets the sort and the markers.
    void setTitleSort(bool on);
    bool titleSort() const;
    SortMarker sortMarker(int column) const;
    void setSortMarker(int column, SortMarker marker); // clears the other columns' markers

    // The record position (in the dataset's visible order) a grid row shows; -1 for the record
    // being inserted (read it through the fields' current values) or outside the rows.
    int recordPosition(int row) const;
    // Recomputes the footer values (done by itself after posts, deletions and reloads).
    void updateFooters();

    // Column order, widths and visibility under a section of a settings file, one key per column
    // ("Column.<field>" = "<visual index>,<width>,<visible>"), other keys of the section left as
    // they are; restoring ignores names the grid no longer has.
    void saveLayout(zel::text::IniFile& ini, const QString& section) const;
    void restoreLayout(const zel::text::IniFile& ini, const QString& section);

    DataGridModel* gridModel() const;
    using QTableView::edit; // edit(index) opens the cell's editor

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    // An editor's text goes to the record; one the record refuses keeps its editor open (a close
    // asked for then is ignored, unless it reverts). Calls for an editor already closed are
    // ignored.
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // A key typed while a click on the current cell waits to open its editor (the double-click
    // time) opens it at once, the key going into it.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

protected Q_SLOTS:
    // The row count changed (the row header says so). Rows read while loading that arrive out
    // of view change the scroll bar, not the rows shown: these are not laid out and painted
    // again.
    void rowCountChanged(int oldCount, int newCount);

Q_SIGNALS:
    void titleClicked(int column);
    // An edit the dataset refused; the message says why (empty after a silent refusal).
    void editRefused(const QString& message);

private:
    friend class DataGridFooter;
    friend class DataGridDelegate;
    friend class DataGridIndicator;
    void onTitleClicked(int column);
    void followDataSet();
    // The cell editor open on the current record: handed to the record (updateRecord), or closed
    // once the record is posted or cancelled.
    void commitOpenEditor();
    void closeEditorAfterPost();
    // Cell editing (DataGridEditing.cpp).
    struct Editing;
    bool ownsEditor(const QWidget* editor) const;
    bool commitEditorValue(QWidget* editor, QString& message);
    void beginRecordEdit(QWidget* editor);
    void passEnterKey(const QKeyEvent& key);
    void onModelRefused(const QString& message);
    void reportRefusal(const QString& message);
    void afterRefusal();
    void returnToEditor();
    void fitFooterTexts();
    void showCurrent();
    void rememberSelection();
    void restoreSelection();
    int footerHeight() const;

    struct Private;
    std::unique_ptr<Private> d;
    std::unique_ptr<Editing> ed;
};

} // namespace zel::ui
