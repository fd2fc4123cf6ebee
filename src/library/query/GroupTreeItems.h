#pragma once
// A classification tree (GroupTree.h) shown in a QStandardItemModel for a QTreeView: one item per
// node, its text the node's text, with the node, its images and its kind in item roles. The
// items point at the nodes, so the tree must stay unchanged while the model shows it; after
// rebuilding the tree the model is filled again.

#include <Qt>

class QModelIndex;
class QStandardItem;
class QStandardItemModel;

namespace zel {

class GroupTree;
struct GroupNode;

// Roles of the items FillGroupItems adds: GroupNodeRole the node (a const GroupNode* as
// quintptr), GroupImageRole and GroupSelectedImageRole the node's images in the trees' image list.
inline constexpr int GroupNodeRole = Qt::UserRole + 11;
inline constexpr int GroupImageRole = Qt::UserRole + 12;
inline constexpr int GroupSelectedImageRole = Qt::UserRole + 13;

// Clears the model and adds the tree's nodes, in order. The items are read-only.
void FillGroupItems(const GroupTree& tree, QStandardItemModel& model);

// The node an item or index stands for; null for anything else.
const GroupNode* GroupNodeOf(const QStandardItem* item);
const GroupNode* GroupNodeOf(const QModelIndex& index);

} // namespace zel
