/*
 * Copies a GroupTree into standard items by depth-first recursion and gets the node back from an
 * item or index. The node's address travels through the item data as a quintptr, so itemOf and
 * both GroupNodeOf overloads must agree on that type.
 */
#include "library/query/GroupTreeItems.h"

#include "library/query/GroupTree.h"

#include <QStandardItemModel>

namespace zel {

namespace {

QStandardItem* itemOf(const GroupNode& node)
{
    auto* item = new QStandardItem(node.text);
    item->setEditable(false);
    item->setData(QVariant::fromValue(quintptr(&node)), GroupNodeRole);
    item->setData(node.image, GroupImageRole);
    item->setData(node.selectedImage, GroupSelectedImageRole);
    for (const auto& c : node.children)
        item->appendRow(itemOf(*c));
    return item;
}

} // namespace

void FillGroupItems(const GroupTree& tree, QStandardItemModel& model)
{
    model.clear();
    for (const auto& t : tree.topLevel())
        model.appendRow(itemOf(*t));
}

const GroupNode* GroupNodeOf(const QStandardItem* item)
{
    if (!item)
        return nullptr;
    // An item without this role gives an invalid QVariant, which converts to 0 and so to a null
    // node.
    return reinterpret_cast<const GroupNode*>(item->data(GroupNodeRole).value<quintptr>());
}

const GroupNode* GroupNodeOf(const QModelIndex& index)
{
    if (!index.isValid())
        return nullptr;
    return reinterpret_cast<const GroupNode*>(index.data(GroupNodeRole).value<quintptr>());
}

} // namespace zel
