#pragma once
// A tree's nodes as one line of text, "a(b,c(d)),e": the texts of each level in order, the children
// of a node in brackets after it. Tests compare whole trees with it.

#include <QModelIndex>
#include <QStandardItemModel>
#include <QStringList>
#include <QTreeWidgetItem>

namespace testsupport {

inline QString treeShape(const QTreeWidgetItem* parent)
{
    QStringList parts;
    for (int i = 0; i < parent->childCount(); ++i) {
        const QTreeWidgetItem* c = parent->child(i);
        parts << (c->childCount() ? c->text(0) + QLatin1Char('(') + treeShape(c) + QLatin1Char(')') : c->text(0));
    }
    return parts.join(QLatin1Char(','));
}

inline QString treeShape(const QStandardItemModel& model, const QModelIndex& parent = {})
{
    QStringList parts;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        parts << (model.rowCount(i) ? i.data().toString() + QLatin1Char('(') + treeShape(model, i) + QLatin1Char(')')
                                    : i.data().toString());
    }
    return parts.join(QLatin1Char(','));
}

} // namespace testsupport
