#pragma once
// The decisions of the grouping trees of the table window and the record form, without widgets:
// which fields the levels group by, what the group settings store, which captions the field-group
// list offers, the filter a node click sets on the window's dataset, the width a collapsed tree
// panel gets back and when the tree follows every post and delete.

#include <QList>
#include <QString>
#include <QStringList>

namespace zel {
struct GroupNode;
}
namespace zel::db {
class DataSet;
}

// The field names of the three levels from the three stored captions (ClassField, ClassField1,
// ClassField2). An empty first caption lets the second take its place and the third close up.
// A caption is mapped to its field name through the group combo's items (an empty first item,
// then the captions parallel to fieldNames); a caption not found is kept as it is.
struct GroupLevels {
    QString field1, field2, field3;
};
GroupLevels ReadGroupLevels(const QString& classField, const QString& classField1, const QString& classField2,
                            const QStringList& comboItems, const QStringList& fieldNames);

// The levels of a grouping preset: the comma-separated fields in order, a missing one empty.
GroupLevels PresetGroupLevels(const QString& presetFields);

// What the group settings store from the three combos: the second caption is dropped when it
// repeats the first, the third when it repeats either.
struct GroupChoice {
    QString classField, classField1, classField2;
};
GroupChoice ChooseGroupFields(const QString& group1, const QString& group2, const QString& group3);

// The entries of the field-group list: the stored captions (checked) in their order, then the
// other captions of the window's fields (unchecked). For a user other than an administrator the
// department column is left out.
struct GroupListEntry {
    QString caption;
    bool checked = false;
};
QList<GroupListEntry> FieldGroupEntries(const QStringList& stored, const QStringList& captions, bool administrator,
                                        const QString& deptField);

// The width the tree panel gets back: the width it had when it was collapsed, 180 when that was
// below 10.
int RestoredTreeWidth(int storedWidth);

// Whether the tree is rebuilt after every post and delete: for windows whose caption names a
// hierarchy ("部门", "类别", "分类", "目录") or when the view settings ask for it.
bool AutoRefreshWanted(const QString& caption, bool autoRefreshSetting);

// The window's dataset filter with a node condition: the row filter in brackets and the
// condition in brackets, so neither can loosen the other; either alone when the other is empty.
QString CombineFilters(const QString& rowFilter, const QString& condition);

// The dataset filter of a click on the tree. Level mode (a tree of levels, or a value node with
// sub-levels): the clicked node's own filter (NodeFilter). Classification mode: the condition of
// the selected nodes (ConditionFromTree, values of one field or-ed, fields and-ed). The row
// filter stays in force in both. False, with the filter unchanged, when the click sets no filter
// (a field node, nothing usable selected). appTitle is the application of the tree.
bool TreeClickFilter(const QString& appTitle, bool levelMode, const zel::GroupNode& clicked,
                     const QList<const zel::GroupNode*>& selected, const QString& rowFilter,
                     const zel::db::DataSet* dataSet, QString& filter);
