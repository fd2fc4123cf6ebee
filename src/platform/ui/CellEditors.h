#pragma once
// The cells of a data grid that are more than text, as installed by whoever knows the kinds of
// field editors (DataGrid::setCellEditors): the kind of each column's cells, the in-place editor
// of a kind, how a kind's cell is drawn, and the clicks and keys a kind takes on its own (a check
// box toggled). Kind 0 is the grid's plain text cell.

#include <QtGlobal>

class QAbstractItemModel;
class QEvent;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QWidget;

namespace zel::db {
class Field;
}

namespace zel::ui {

struct GridColumn;

class CellEditors {
public:
    virtual ~CellEditors() = default;
    // The kind of a column's cells showing the field.
    virtual int kindOf(const GridColumn& column, const zel::db::Field& field) const = 0;
    // The editor of a cell of the kind, a child of parent; nullptr: the grid's line edit.
    virtual QWidget* createEditor(int kind, QWidget* parent, const GridColumn& column,
                                  const zel::db::Field& field) const = 0;
    // Draws the cell of the record at a position of the visible order (-1: the record being
    // inserted, read through the field's current value); false: the grid draws it.
    virtual bool paint(int kind, QPainter* painter, const QStyleOptionViewItem& option, const zel::db::Field& field,
                       int position) const = 0;
    // A click or key on a cell; true when the kind took it.
    virtual bool cellEvent(int kind, QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const = 0;
};

} // namespace zel::ui
