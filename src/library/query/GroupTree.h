#pragma once
// The classification tree that the table window and the record forms show beside their data:
// the distinct values of up to three grouping fields of the current table, nested, optionally
// with record counts; or one branch of values per grouping field (a field-group tree). The tree
// is a plain node structure (QtCore); GroupTreeItems.h shows it in a QStandardItemModel.
//
// Each node carries what it stands for (kind, column, value), so conditions are built from the
// nodes themselves, never read back from their texts, and a copied tree keeps its meaning.
//
// Node texts: a value node shows its value (trimmed), with counts the value followed directly by
// "(" count ")" (男(12)). Date nodes hold "yyyy", "yyyy-MM" or "yyyy-MM-dd".
// Node images (indexes into the trees' shared image list): 0 the root, a field node and the
// entries of a date field; 3 selected entry of a date field; 4 value node; 11 selected value node;
// 12 value-list entry that no record holds; 14 value node of a tree with sub-levels.
//
// The builders run on the library connection; names go into statements in brackets and values
// are bound or quoted. Counts of a whole tree come from one GROUP BY statement.

#include "library/directory/AppContext.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace zel {

enum class GroupNodeKind {
    Root,  // the node that heads the tree (the tree's root caption, "全部" when empty)
    Field, // a grouping field; its values lie below it
    Value, // a value of a field
    Date,  // a year, month or day of a date field ("yyyy", "yyyy-MM", "yyyy-MM-dd")
    Range, // a value-list entry of a date field: an age or year range (30岁以下, 20-30岁)
};

// Images of the nodes.
inline constexpr int GroupImageRoot = 0;
inline constexpr int GroupImageDateSelected = 3;
inline constexpr int GroupImageValue = 4;
inline constexpr int GroupImageValueSelected = 11;
inline constexpr int GroupImageUnusedEntry = 12;
inline constexpr int GroupImageLevelValue = 14;

struct GroupNode {
    GroupNodeKind kind = GroupNodeKind::Value;
    QString text;      // as shown
    QString field;     // Field: the column it names; Value, Date, Range: the column of the value
    QString value;     // Value: the stored value; Date, Range: the entry
    qint64 count = -1; // the record count shown in the text, -1 without
    int image = GroupImageRoot;
    int selectedImage = GroupImageRoot;
    GroupNode* parent = nullptr; // null for a top-level node
    std::vector<std::unique_ptr<GroupNode>> children;

    GroupNode() = default;
    GroupNode(const GroupNode&) = delete;
    GroupNode& operator=(const GroupNode&) = delete;

    // 0 for a top-level node.
    int level() const;
    // Whether the node stands for values of a field (Value, Date or Range).
    bool isValueNode() const;
    GroupNode* addChild(GroupNodeKind kind, const QString& text);
};

class GroupTree {
public:
    GroupTree() = default;
    // A deep copy: the record form shows a copy of the table window's tree.
    GroupTree(const GroupTree& other);
    GroupTree& operator=(const GroupTree& other);
    GroupTree(GroupTree&&) noexcept = default;
    GroupTree& operator=(GroupTree&&) noexcept = default;

    // 1: a field-group tree (field nodes under the root, their values below); 0: a tree of
    // levels. The windows keep their click mode here.
    int tag = 0;
    // The window's choices the builders follow: value nodes show their record counts; the text
    // of a root node the builders add (the application's group hints; "全部" when empty); a date
    // field without a value list is listed by years (1), months (2) or days (0).
    bool showCounts = false;
    QString rootCaption;
    int dateGrouping = 0;

    const std::vector<std::unique_ptr<GroupNode>>& topLevel() const { return top_; }
    bool isEmpty() const { return top_.empty(); }
    // The first top-level node, or null.
    GroupNode* firstNode() const { return top_.empty() ? nullptr : top_.front().get(); }
    GroupNode* addTopLevel(GroupNodeKind kind, const QString& text);
    void clear() { top_.clear(); }
    // Every node, depth first, parents before their children.
    std::vector<const GroupNode*> nodes() const;

private:
    std::vector<std::unique_ptr<GroupNode>> top_;
};

// What a builder found besides the nodes.
struct GroupTreeBuilt {
    bool hasDateLevel = false; // a date field got its years, months or days
    QString condition;         // the row restriction the values were read with: "where (...)" or empty
};

// The builders read the tree's application app: its dictionary (app.title: captions, value lists;
// app.appIdText for lookup lists), its row filter (app.appRowFilter) and its department column
// (app.deptField).
//
// Fills the tree below its first node (a root node with the tree's root caption, "全部" when
// empty, is added when the tree is empty): the values of the field (a caption or a column of the
// application's dictionary), each with the distinct values of the second field below it and those
// of the third field below them (both may be empty). With root mode "0" a field node named by the
// field is added under the first node first and the values go below it. A date field without a
// value list gets its years, months or days (tree.dateGrouping) and hasDateLevel is set;
// a date field with a value list gets the entries (ranges). Value-list entries come first (with
// their real counts when the tree shows counts), then the other values in order.
// The values a user other than the system administrator sees are restricted by the row filter
// (except in the tables "固定资产类别", "使用部门" and "部门信息"), at every level; counts count
// the rows of the row filter whenever it is set. The condition given back holds that restriction
// as "where ..." (or empty). The table "思想政治建设" is read as "思想政治建设分类".
// When the second or third field cannot be read the tree has no sub-levels; when the field itself
// cannot be read zel::db::DbError reaches the caller and the tree is as it was.
GroupTreeBuilt BuildClassTree(GroupTree& tree, const AppContext& app, const QString& table, const QString& field,
                              const QString& secondField, const QString& thirdField, const QString& rootMode);

// One field node (text = the caption) per caption of the list, each with the field's value-list
// entries and the other values found in the table's rows of the row filter, without counts (an
// entry that no record holds has image 12). A caption whose column the table lacks is left out,
// and so is the department column for users of level 2 and 3. With exactly one caption the field
// node is a top-level node after the root, else a child of the root (added when the tree is
// empty). hasDateLevel is set when a date field without a value list gets its date list; the
// condition is the row filter as "where (...)" (or empty). A field whose values cannot be read
// stays without children.
GroupTreeBuilt BuildFieldGroupTree(GroupTree& tree, const AppContext& app, const QString& table,
                                   const QStringList& captions);

// A one-level tree: the tree is cleared, a root (the root caption, "全部" when empty) holds the
// field's value-list entries or, without a value list, the field's distinct trimmed values of
// the rows of the row filter. With counts the root shows the number of those rows and each node
// its own (an empty value counts the Null and empty rows together). Database errors throw.
void BuildValueTree(GroupTree& tree, const AppContext& app, const QString& table, const QString& field);

// Whether the column of the table is a date or date-time column; false when it cannot be read.
bool IsDateColumn(const QString& field, const QString& table);
// Whether the table has the column (a statement selecting it runs).
bool ColumnInTable(const QString& field, const QString& table);

// The distinct years ("2018"), months ("2018-09") or days ("2018-09-01") of a date field in the
// rows the where text ("where ..." or empty) selects, ascending; the list is cleared first. Rows
// without a date are left out. Database errors throw.
void ListDistinctYears(const QString& field, const QString& table, const QString& where, QStringList& list);
void ListDistinctMonths(const QString& field, const QString& table, const QString& where, QStringList& list);
void ListDistinctDays(const QString& field, const QString& table, const QString& where, QStringList& list);

// The grouping field captions of an application (usys_system.grouptext), one a line, into the
// list (cleared first; blank lines left out). Database errors throw.
void LoadGroupFields(const QString& title, QStringList& list);
// Stores the captions (lines of text); an empty text is stored as a single blank. Database
// errors throw.
void SaveGroupFields(const QString& title, const QString& text);

} // namespace zel
