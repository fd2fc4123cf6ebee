#pragma once
// Private to the data grid: its item delegate (cells painted, editors made and fed) and the state
// of the cell editor open on the current record.

#include "platform/ui/DataGrid.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <optional>

namespace zel::ui {

// Paints cells from the model's texts with the grid's colours and lines, and edits them with a
// line edit, a drop-down list of the column's pick list, or a check box for Booleans. A text
// column's editor takes at most the field's size in characters. Enter and Tab in an editor hand
// its text to the record first; a text the record refuses keeps the editor open.
class DataGridDelegate : public QStyledItemDelegate {
public:
    explicit DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    DataGrid* grid_;
};

// The cell editor and what became of the last value it handed over.
struct DataGrid::Editing {
    QPointer<QWidget> editor;       // the editor made last (open while the view knows it)
    QPersistentModelIndex index;    // its cell
    QPointer<QWidget> kept;         // an editor whose text the record refused: it stays open
    bool committing = false;        // a commit of the editor is under way
    std::optional<QString> refusal; // what the model said while committing
    bool afterRefusalQueued = false;
    bool messageWaiting = false; // a refusal's message waits for the event loop
    QString message;
    bool enterFromEditor = false; // the Enter key of an editor, passed on to the grid
};

} // namespace zel::ui
