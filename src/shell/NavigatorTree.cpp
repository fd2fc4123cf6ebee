/*
 * Turns what the user does in the tree into calls to the main window's handlers and changes no
 * registry data itself. Each node carries its id, picture number and title in data roles of column
 * 0, written by makeNode and read back by the small getters. The stored title is the reference for
 * edits: itemTextChanged compares the visible text with it, so whoever accepts a new name has to
 * update that role too.
 */
#include "shell/NavigatorTree.h"

#include "platform/ui/NavigatorPictures.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace zel;

NavigatorTree::NavigatorTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setIconSize(QSize(16, 16));
    setDragDropMode(QAbstractItemView::InternalMove);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTreeWidget::itemChanged, this, &NavigatorTree::itemTextChanged);
}

QTreeWidgetItem* NavigatorTree::makeNode(const QString& title, int id, int picture)
{
    auto* item = new QTreeWidgetItem(QStringList{title});
    item->setData(0, NavigatorNode::IdRole, id);
    item->setData(0, NavigatorNode::PictureRole, picture);
    item->setData(0, NavigatorNode::TitleRole, title);
    item->setIcon(0, NavigatorPicture(picture));
    item->setToolTip(0, title);
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    return item;
}

int NavigatorTree::nodeId(const QTreeWidgetItem* item)
{
    return item ? item->data(0, NavigatorNode::IdRole).toInt() : 0;
}

int NavigatorTree::nodePicture(const QTreeWidgetItem* item)
{
    // A null node gives -1, since 0 is already the folder picture.
    return item ? item->data(0, NavigatorNode::PictureRole).toInt() : -1;
}

void NavigatorTree::editNode(QTreeWidgetItem* item)
{
    if (!item)
        return;
    setCurrentItem(item);
    editItem(item, 0);
}

void NavigatorTree::itemTextChanged(QTreeWidgetItem* item, int column)
{
    if (column != 0)
        return;
    // The signal also fires when an icon, tooltip or role changes; such changes leave the text
    // equal to the stored title and stop here. So does a handler that puts the old text back.
    const QString old = item->data(0, NavigatorNode::TitleRole).toString();
    const QString now = item->text(0);
    if (now == old)
        return;
    if (editedHandler)
        editedHandler(item, old, now);
}

void NavigatorTree::dropEvent(QDropEvent* event)
{
    // The drop is decided and carried out by the handler; Qt's own move never runs.
    QTreeWidgetItem* dragged = currentItem();
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    // With IgnoreAction the drag does not end as a move, so Qt does not remove the dragged row
    // afterwards.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (dragged && dropHandler)
        dropHandler(dragged, target);
}

void NavigatorTree::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first, so the pressed node is already current when the handler runs.
    QTreeWidget::mousePressEvent(event);
    if (pressHandler)
        pressHandler(event->globalPosition().toPoint(), event->button());
}

void NavigatorTree::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && state() != QAbstractItemView::EditingState) {
        emit enterPressed();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
