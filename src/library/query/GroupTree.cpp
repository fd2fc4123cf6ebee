/*
 * Builds the trees by which library rows are browsed in groups, and keeps the list of grouping
 * fields per application. The builders resolve a field, take its configured value list, read the
 * distinct or grouped values from the library connection, and merge the two into nodes holding the
 * field, the value and a display text. BuildClassTree and BuildFieldGroupTree add to the tree they
 * are given, while BuildValueTree clears it first. Values are matched through jetKey throughout,
 * so spellings that differ in ASCII case or trailing blanks land on one node. The same row filter
 * travels in two forms: as a bare condition, and as a clause that already begins with "where".
 */
#include "library/query/GroupTree.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/StatementText.h"
#include "library/directory/Dictionary.h"
#include "library/query/Conditions.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/text/JetCompare.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>

using zel::db::Connection;
using zel::db::DbError;
using zel::db::FieldType;
using zel::db::Statement;

namespace zel {

namespace {

const QString MoreChoices = QStringLiteral("更多选择...");

// ---- nodes ----

void copyChildren(const GroupNode& from, GroupNode& to)
{
    // Kind and text go through addChild, which also sets the new parent pointer; the other fields
    // are copied by hand. A field added to GroupNode has to be added here and in
    // GroupTree::operator=, which does the same for the top-level nodes.
    for (const auto& c : from.children) {
        GroupNode* n = to.addChild(c->kind, c->text);
        n->field = c->field;
        n->value = c->value;
        n->count = c->count;
        n->image = c->image;
        n->selectedImage = c->selectedImage;
        copyChildren(*c, *n);
    }
}

// Walks depth first with each parent ahead of its children, so the result follows the order of a
// fully expanded tree. The pointers are borrowed from the tree and die with its nodes.
void collect(const GroupNode& node, std::vector<const GroupNode*>& out)
{
    out.push_back(&node);
    for (const auto& c : node.children)
        collect(*c, out);
}

// ---- values ----

// The key under which the library's text order finds two values equal: letter case and
// trailing blanks do not count.
QString jetKey(const QString& value)
{
    // Only ASCII letters are folded and only spaces at the end are cut: "Ab  " becomes "ab", while
    // " ab" keeps its leading blank. Callers that want leading blanks ignored trim the value
    // first.
    QString k = value;
    while (k.endsWith(QLatin1Char(' ')))
        k.chop(1);
    for (QChar& c : k)
        if (c.unicode() < 128)
            c = c.toLower();
    return k;
}

// The entries of a value list (one a line), trimmed, without blank lines and "更多选择...".
QStringList valueListEntries(const QString& list)
{
    QStringList entries;
    for (const QString& line : list.split(QLatin1Char('\n'))) {
        const QString e = line.trimmed();
        if (!e.isEmpty() && e != MoreChoices)
            entries << e;
    }
    return entries;
}

// A negative count means that counts are off and gives the bare value; zero is a real count. So
// "A" with 3 reads "A(3)", with 0 "A(0)", and with -1 "A".
QString nodeText(const QString& value, qint64 count)
{
    return count < 0 ? value : value + QLatin1Char('(') + QString::number(count) + QLatin1Char(')');
}

QString rootCaption(const GroupTree& tree)
{
    return tree.rootCaption.isEmpty() ? QStringLiteral("全部") : tree.rootCaption;
}

// Gives the builders a node to hang their results on. An existing first node is reused together
// with its children, so building twice without clearing in between adds a second set of nodes.
GroupNode* firstOrRoot(GroupTree& tree)
{
    if (GroupNode* first = tree.firstNode())
        return first;
    return tree.addTopLevel(GroupNodeKind::Root, rootCaption(tree));
}

// Takes a bare condition. The parentheses keep an "or" inside it together, and an empty condition
// gives no clause at all.
QString whereText(const QString& condition)
{
    return condition.isEmpty() ? QString() : QStringLiteral(" where (") + condition + QLatin1Char(')');
}

QString tableName(const QString& table)
{
    return ConditionFieldName(table);
}

// The value list of a field of the application (none in the external-source mode).
QStringList fieldValueList(const AppContext& app, const QString& column)
{
    if (session().ExternalSourceMode)
        return {};
    return valueListEntries(GetFieldRule(app.title, column, LookupApp{app.title, app.appIdText}).text);
}

// The date list of a date field by the tree's date grouping.
QStringList dateList(int grouping, const QString& column, const QString& table, const QString& where)
{
    // Grouping 1 lists years, 2 lists months, and every other value lists days. The where argument
    // is a complete clause including its keyword, unlike the bare conditions readGroups takes.
    QStringList list;
    switch (grouping) {
    case 1:
        ListDistinctYears(column, table, where, list);
        break;
    case 2:
        ListDistinctMonths(column, table, where, list);
        break;
    default:
        ListDistinctDays(column, table, where, list);
        break;
    }
    return list;
}

// Lists the distinct dates cut to their first parts: 1 gives "2024", 2 gives "2024-03", 3 gives
// "2024-03-05". Grouping and ordering use the numeric parts, so the list is chronological. The
// where text is inserted as it stands and must bring its own keyword.
void listDates(const QString& field, const QString& table, const QString& where, int parts, QStringList& list)
{
    list.clear();
    const QString f = ConditionFieldName(field);
    QStringList exprs{QStringLiteral("year(") + f + QLatin1Char(')')};
    if (parts > 1)
        exprs << QStringLiteral("month(") + f + QLatin1Char(')');
    if (parts > 2)
        exprs << QStringLiteral("day(") + f + QLatin1Char(')');
    const QString cols = exprs.join(QLatin1Char(','));
    const QString w = where.trimmed();
    Statement st = LibraryConnection().prepare(QStringLiteral("select ") + cols + QStringLiteral(" from ")
                                               + tableName(table) + (w.isEmpty() ? QString() : QLatin1Char(' ') + w)
                                               + QStringLiteral(" group by ") + cols + QStringLiteral(" order by ")
                                               + cols);
    while (st.step()) {
        // A Null date has no year and gets no entry.
        if (st.isNull(0))
            continue;
        QString text = QString::number(st.int64(0));
        // Month and day are padded to two digits, so March is "03".
        for (int i = 1; i < parts; ++i)
            text += QLatin1Char('-') + QStringLiteral("%1").arg(st.int64(i), 2, 10, QLatin1Char('0'));
        list << text;
    }
}

// ---- the grouped rows of a classification tree ----

struct Group3 {
    QString value;
    qint64 count = 0;
};
struct Group2 {
    QString value;
    qint64 count = 0;
    std::vector<Group3> subs;
};
struct Group1 {
    QString value;
    qint64 count = 0;
    std::vector<Group2> subs;
};

// A grouped value with the order SQLite gives it: Null first, then numbers by value, then texts
// in the library's text order.
struct SortCell {
    int rank = 0; // 0 Null, 1 number, 2 text
    double number = 0;
    QString text;

    static SortCell of(const Statement& st, int column)
    {
        SortCell c;
        // The text is kept for numbers too, because readGroups takes both the node value and the
        // grouping key from it; rank and number serve the ordering alone.
        c.text = StatementText(st, column);
        switch (st.storageClass(column)) {
        case zel::db::StorageClass::Null:
            c.rank = 0;
            break;
        case zel::db::StorageClass::Integer:
            c.rank = 1;
            c.number = double(st.int64(column));
            break;
        case zel::db::StorageClass::Real:
            c.rank = 1;
            c.number = st.real(column);
            break;
        default:
            c.rank = 2;
            break;
        }
        return c;
    }

    // Rank decides first, so number and text are compared only between cells of the same kind. Two
    // Nulls are equal.
    static int compare(const SortCell& a, const SortCell& b)
    {
        if (a.rank != b.rank)
            return a.rank < b.rank ? -1 : 1;
        if (a.rank == 1)
            return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        return a.rank == 2 ? zel::text::compareJetText(a.text, b.text) : 0;
    }
};

struct GroupRow {
    std::array<SortCell, 3> cells;
    qint64 count = 0;
};

// One GROUP BY over the level columns; the groups of each level in the order of the level
// columns, equal values (in the library's text order) taken together. Level-2 and level-3 values
// that are blank are left out.
std::vector<Group1> readGroups(const QStringList& columns, const QString& table, const QString& visible,
                               const QString& counted, bool withCounts)
{
    QStringList refs;
    for (const QString& c : columns)
        refs << ConditionFieldName(c);
    const QString list = refs.join(QLatin1Char(','));
    // The rows shown and the rows counted differ only for the system administrator with a row
    // filter: all values are shown, the rows of the filter counted.
    QString count = QStringLiteral("count(*)");
    // Summing 1 or 0 per row keeps values without a counted row in the result. If value A has 5
    // visible rows of which 2 meet the condition, it is listed with 2; a value with none is listed
    // with 0.
    if (withCounts && counted != visible)
        count = QStringLiteral("sum(iif((") + counted + QStringLiteral("),1,0))");
    // The few groups are put in order here, as ORDER BY would, so the statement is exactly the
    // plain GROUP BY.
    Statement st = LibraryConnection().prepare(QStringLiteral("select ") + list + QLatin1Char(',') + count
                                               + QStringLiteral(" from ") + tableName(table) + whereText(visible)
                                               + QStringLiteral(" group by ") + list);
    const int levels = int(columns.size());
    std::vector<GroupRow> rows;
    while (st.step()) {
        GroupRow row;
        for (int i = 0; i < levels; ++i)
            row.cells[size_t(i)] = SortCell::of(st, i);
        row.count = st.isNull(levels) ? 0 : st.int64(levels);
        rows.push_back(std::move(row));
    }
    // Compares the levels from left to right, a later one deciding only when the earlier ones are
    // equal. The merge below compares each row with the group before it, so it depends on equal
    // values standing next to each other.
    std::stable_sort(rows.begin(), rows.end(), [levels](const GroupRow& a, const GroupRow& b) {
        for (int i = 0; i < levels; ++i) {
            const int c = SortCell::compare(a.cells[size_t(i)], b.cells[size_t(i)]);
            if (c != 0)
                return c < 0;
        }
        return false;
    });

    std::vector<Group1> groups;
    QString key1;
    QString key2;
    // Folds the sorted rows into nested groups, each keeping the spelling of its first row. The
    // consecutive rows (A, Null, 2), (A, x, 3), (a, X, 1) give one group A with count 6, holding
    // one sub-group x with count 4.
    for (const GroupRow& row : rows) {
        const qint64 n = row.count;
        const QString& v1 = row.cells[0].text;
        const QString k1 = jetKey(v1);
        if (groups.empty() || k1 != key1) {
            groups.push_back({v1, 0, {}});
            key1 = k1;
            // The second-level key belongs to the current first-level group. With the rows (A, x)
            // and (B, x), B must open its own x rather than continue the one under A.
            key2.clear();
        }
        Group1& g1 = groups.back();
        // Added before the blank check on level 2, so rows with a blank sub-value still count for
        // their parent. The counts of the sub-groups can therefore add up to less than the
        // parent's.
        g1.count += n;
        if (levels < 2)
            continue;
        const QString& v2 = row.cells[1].text;
        if (v2.trimmed().isEmpty())
            continue;
        const QString k2 = jetKey(v2);
        if (g1.subs.empty() || k2 != key2) {
            g1.subs.push_back({v2, 0, {}});
            key2 = k2;
        }
        Group2& g2 = g1.subs.back();
        g2.count += n;
        if (levels < 3)
            continue;
        const QString& v3 = row.cells[2].text;
        if (!v3.trimmed().isEmpty())
            g2.subs.push_back({v3, n});
    }
    return groups;
}

void addSubLevels(GroupNode& node, const Group1* group, const QString& second, const QString& third, bool counts)
{
    // A value list entry that no row uses has no group and so gets no sub-levels.
    if (!group)
        return;
    for (const Group2& g2 : group->subs) {
        GroupNode* n2 = node.addChild(GroupNodeKind::Value, nodeText(g2.value.trimmed(), counts ? g2.count : -1));
        n2->field = second;
        // The node keeps the value as read, while only its text is trimmed.
        n2->value = g2.value;
        n2->count = counts ? g2.count : -1;
        n2->image = GroupImageLevelValue;
        n2->selectedImage = GroupImageValueSelected;
        for (const Group3& g3 : g2.subs) {
            GroupNode* n3 = n2->addChild(GroupNodeKind::Value, nodeText(g3.value.trimmed(), counts ? g3.count : -1));
            n3->field = third;
            n3->value = g3.value;
            n3->count = counts ? g3.count : -1;
            n3->image = GroupImageLevelValue;
            n3->selectedImage = GroupImageValueSelected;
        }
    }
}

// For these tables BuildClassTree shows all values whatever the row filter says; the filter then
// affects the counts only.
bool isRowFilterExempt(const QString& table)
{
    return table == QStringLiteral("固定资产类别") || table == QStringLiteral("使用部门")
        || table == QStringLiteral("部门信息");
}

} // namespace

// ---- GroupNode, GroupTree ----

int GroupNode::level() const
{
    // Counts the parents above the node, so a top-level node has level 0.
    int l = 0;
    for (const GroupNode* p = parent; p; p = p->parent)
        ++l;
    return l;
}

bool GroupNode::isValueNode() const
{
    return kind == GroupNodeKind::Value || kind == GroupNodeKind::Date || kind == GroupNodeKind::Range;
}

GroupNode* GroupNode::addChild(GroupNodeKind k, const QString& t)
{
    auto n = std::make_unique<GroupNode>();
    n->kind = k;
    n->text = t;
    n->parent = this;
    children.push_back(std::move(n));
    // The child is owned by its parent through a unique_ptr, so the returned pointer stays good
    // when the vector grows and until the node is removed.
    return children.back().get();
}

GroupTree::GroupTree(const GroupTree& other)
    : tag(other.tag), showCounts(other.showCounts), rootCaption(other.rootCaption), dateGrouping(other.dateGrouping)
{
    *this = other;
}

GroupTree& GroupTree::operator=(const GroupTree& other)
{
    // Without this check a self-assignment would destroy its own source at top_.clear().
    if (this == &other)
        return *this;
    tag = other.tag;
    showCounts = other.showCounts;
    rootCaption = other.rootCaption;
    dateGrouping = other.dateGrouping;
    // The old nodes are destroyed here, so pointers obtained from this tree before the assignment
    // are no longer valid. The new nodes are deep copies and share nothing with the source tree.
    top_.clear();
    for (const auto& t : other.top_) {
        GroupNode* n = addTopLevel(t->kind, t->text);
        n->field = t->field;
        n->value = t->value;
        n->count = t->count;
        n->image = t->image;
        n->selectedImage = t->selectedImage;
        copyChildren(*t, *n);
    }
    return *this;
}

GroupNode* GroupTree::addTopLevel(GroupNodeKind kind, const QString& text)
{
    auto n = std::make_unique<GroupNode>();
    n->kind = kind;
    n->text = text;
    top_.push_back(std::move(n));
    return top_.back().get();
}

std::vector<const GroupNode*> GroupTree::nodes() const
{
    std::vector<const GroupNode*> out;
    for (const auto& t : top_)
        collect(*t, out);
    return out;
}

// ---- builders ----

GroupTreeBuilt BuildClassTree(GroupTree& tree, const AppContext& app, const QString& table, const QString& field,
                              const QString& secondField, const QString& thirdField, const QString& rootMode)
{
    GroupTreeBuilt built;
    QString column = field;
    FieldOfCaption(app.title, field, column);
    const QStringList entries = fieldValueList(app, column);

    const QString filter = app.appRowFilter.trimmed();
    // User level 0 and the exempt tables get an empty visible condition and so see every value.
    // The filter itself still goes to readGroups as the condition for counting.
    const QString visible = (session().UserLevel != 0 && !filter.isEmpty() && !isRowFilterExempt(table)) ? filter
                                                                                                         : QString();
    // Handed back to the caller as a full clause, and used in the same form for the date list
    // below.
    built.condition = visible.isEmpty() ? QString() : QStringLiteral("where (") + visible + QLatin1Char(')');

    const QString source = table == QStringLiteral("思想政治建设") ? QStringLiteral("思想政治建设分类") : table;
    const bool dateField = IsDateColumn(column, source);

    const QString second = secondField.trimmed();
    // A third level hangs under a second one, so it is ignored when no second field is given.
    const QString third = second.isEmpty() ? QString() : thirdField.trimmed();
    const bool counts = tree.showCounts;
    const bool levels = !secondField.trimmed().isEmpty() || !thirdField.trimmed().isEmpty();

    // Everything is read before the tree changes, so a failure leaves it as it was.
    QStringList dates;
    std::vector<Group1> groups;
    if (dateField) {
        if (entries.isEmpty())
            dates = dateList(tree.dateGrouping, column, source, built.condition);
    } else {
        QStringList columns{column};
        if (!second.isEmpty())
            columns << second;
        if (!third.isEmpty())
            columns << third;
        try {
            // All levels are read by one statement, so one bad sub-level column fails the whole
            // read. The handler then retries with the first column alone; with only one column
            // there is nothing to drop and the error goes to the caller.
            groups = readGroups(columns, source, visible, filter, counts);
        } catch (const DbError&) {
            if (columns.size() == 1)
                throw;
            // A sub-level field that cannot be read costs only the sub-levels.
            groups = readGroups({column}, source, visible, filter, counts);
        }
    }

    GroupNode* top = firstOrRoot(tree);
    // Mode "0" puts a field node between the first node and the values; otherwise the values hang
    // directly under the first node.
    if (rootMode == QStringLiteral("0")) {
        top = top->addChild(GroupNodeKind::Field, field);
        top->field = column;
    }

    if (dateField) {
        // For a date field a configured value list takes the place of the dates: its entries
        // become Range nodes and the table's dates are not read. hasDateLevel is set only when
        // real dates are listed.
        const bool ranges = !entries.isEmpty();
        if (!ranges)
            built.hasDateLevel = true;
        for (const QString& e : ranges ? entries : dates) {
            GroupNode* n = top->addChild(ranges ? GroupNodeKind::Range : GroupNodeKind::Date, e);
            n->field = column;
            n->value = e;
            n->image = GroupImageRoot;
            n->selectedImage = GroupImageDateSelected;
        }
        return built;
    }

    QHash<QString, qsizetype> byKey;
    for (qsizetype i = 0; i < qsizetype(groups.size()); ++i)
        byKey.insert(jetKey(groups[size_t(i)].value.trimmed()), i);
    const int image = levels ? GroupImageLevelValue : GroupImageValue;
    auto addValue = [&](const QString& value, const QString& text, const Group1* group) {
        // With counts on, an entry without a group shows 0; with counts off, -1 suppresses the
        // number.
        const qint64 count = counts ? (group ? group->count : 0) : -1;
        GroupNode* n = top->addChild(GroupNodeKind::Value, nodeText(text, count));
        n->field = column;
        n->value = value;
        n->count = count;
        n->image = image;
        n->selectedImage = GroupImageValueSelected;
        addSubLevels(*n, group, second, third, counts);
    };

    // List entries come first in their configured order, then the table's values that the list
    // does not have. With entries Red and Blue and groups red (3) and green (1), the nodes read
    // Red(3), Blue(0), green(1). Blank values get no node.
    QSet<QString> listed;
    for (const QString& e : entries) {
        const QString key = jetKey(e);
        listed.insert(key);
        const auto it = byKey.constFind(key);
        addValue(e, e, it == byKey.constEnd() ? nullptr : &groups[size_t(*it)]);
    }
    for (const Group1& g : groups) {
        const QString text = g.value.trimmed();
        if (text.isEmpty() || listed.contains(jetKey(text)))
            continue;
        addValue(g.value, text, &g);
    }
    return built;
}

GroupTreeBuilt BuildFieldGroupTree(GroupTree& tree, const AppContext& app, const QString& table,
                                   const QStringList& captions)
{
    GroupTreeBuilt built;
    GroupNode* root = firstOrRoot(tree);
    const QString deptField = app.deptField.trimmed();
    const QString filter = app.appRowFilter.trimmed();
    built.condition = filter.isEmpty() ? QString() : QStringLiteral("where (") + filter + QLatin1Char(')');
    for (const QString& caption : captions) {
        QString column = caption;
        FieldOfCaption(app.title, caption, column);
        // Captions whose column the table does not have are passed over without a node.
        if (!ColumnInTable(column, table))
            continue;
        // Users of level 2 or 3 get no grouping by the application's department field.
        if ((session().UserLevel == 2 || session().UserLevel == 3) && column == deptField)
            continue;

        GroupNode* fieldNode = nullptr;
        // A single caption makes its field a top-level node beside the root, while several
        // captions are gathered under the root. The number of captions passed in decides, not the
        // number that survive the checks above.
        if (captions.size() == 1) {
            fieldNode = tree.addTopLevel(GroupNodeKind::Field, caption);
        } else {
            fieldNode = root->addChild(GroupNodeKind::Field, caption);
        }
        fieldNode->field = column;

        const QStringList entries = fieldValueList(app, column);
        // Dates here are kept in a column that need not have a date type; with a value list its
        // entries are treated as ranges.
        const bool dateField = IsDateColumn(column, table)
            || (column == QStringLiteral("出生年月") && !entries.isEmpty());

        // The values found in the table, each once (in the library's text order).
        QStringList found;
        QStringList foundValues;
        try {
            if (dateField && entries.isEmpty()) {
                built.hasDateLevel = true;
                found = dateList(tree.dateGrouping, column, table, built.condition);
                foundValues = found;
            } else if (!dateField) {
                const QString f = ConditionFieldName(column);
                Statement st = LibraryConnection().prepare(QStringLiteral("select distinct ") + f
                                                           + QStringLiteral(" from ") + tableName(table)
                                                           + whereText(filter) + QStringLiteral(" order by ") + f);
                QSet<QString> seen;
                while (st.step()) {
                    const QString v = StatementText(st, 0);
                    const QString t = v.trimmed();
                    if (t.isEmpty() || seen.contains(jetKey(t)))
                        continue;
                    seen.insert(jetKey(t));
                    // found and foundValues run in parallel: the trimmed text for display and
                    // matching, and the value as stored for the node. Whatever is removed from one
                    // must be removed from the other.
                    found << t;
                    foundValues << v;
                }
            }
        } catch (const DbError&) {
            continue; // the field node stays without values
        }

        const GroupNodeKind entryKind = dateField ? GroupNodeKind::Range : GroupNodeKind::Value;
        const GroupNodeKind foundKind = dateField ? GroupNodeKind::Date : GroupNodeKind::Value;
        // A matched entry is taken out of found, so the loop after this one adds only values the
        // list lacks. With entries A and B and table values b and C, A gets the unused image, B
        // the normal one, and C follows at the end.
        for (const QString& e : entries) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < found.size() && at < 0; ++i)
                if (jetKey(found[i]) == jetKey(e))
                    at = i;
            GroupNode* n = fieldNode->addChild(entryKind, e);
            n->field = column;
            n->value = e;
            if (at >= 0) {
                n->image = GroupImageValue;
                n->selectedImage = GroupImageValueSelected;
                found.removeAt(at);
                foundValues.removeAt(at);
            } else {
                n->image = GroupImageUnusedEntry;
                n->selectedImage = GroupImageUnusedEntry;
            }
        }
        for (qsizetype i = 0; i < found.size(); ++i) {
            GroupNode* n = fieldNode->addChild(foundKind, found[i]);
            n->field = column;
            n->value = foundValues[i];
            n->image = GroupImageValue;
            n->selectedImage = GroupImageValueSelected;
        }
    }
    return built;
}

void BuildValueTree(GroupTree& tree, const AppContext& app, const QString& table, const QString& field)
{
    const QStringList entries = fieldValueList(app, field);
    const QString hints = rootCaption(tree);
    const bool counts = tree.showCounts;
    const QString filter = app.appRowFilter.trimmed();

    // Read first: a failure leaves the tree as it was.
    std::vector<Group1> groups;
    // With a value list and no counts the nodes come from the list alone, and the table is not
    // read.
    if (entries.isEmpty() || counts)
        groups = readGroups({field}, table, filter, filter, counts);

    tree.clear();
    GroupNode* root = tree.addTopLevel(GroupNodeKind::Root, hints);
    root->image = GroupImageRoot;
    // Values equal in the library's text order after trimming are one node (Null and '' too).
    QHash<QString, qint64> countOf;
    QStringList values;
    QHash<QString, QString> valueOf;
    qint64 total = 0;
    for (const Group1& g : groups) {
        const QString t = g.value.trimmed();
        const QString key = jetKey(t);
        // The first spelling met supplies the node's value, and later ones only add to its count.
        // Null with 2 rows and '' with 1 share the empty key and become one blank node with 3.
        if (!countOf.contains(key)) {
            values << t;
            valueOf.insert(key, g.value);
        }
        countOf[key] += g.count;
        total += g.count;
    }

    auto add = [&](const QString& text, const QString& value, qint64 count) {
        GroupNode* n = root->addChild(GroupNodeKind::Value, nodeText(text, count));
        n->field = field;
        n->value = value;
        n->count = count;
        n->image = GroupImageValue;
        n->selectedImage = GroupImageValueSelected;
    };
    // With a value list only its entries are shown; table values outside the list get no node, and
    // the root carries no total.
    if (!entries.isEmpty()) {
        for (const QString& e : entries)
            add(e, e, counts ? countOf.value(jetKey(e), 0) : -1);
        return;
    }
    if (counts) {
        root->text = nodeText(hints, total);
        root->count = total;
    }
    // The blank node gets a null string as its value, whichever kind of blank was read first.
    for (const QString& t : values)
        add(t, t.isEmpty() ? QString() : valueOf.value(jetKey(t)), counts ? countOf.value(jetKey(t)) : -1);
}

bool IsDateColumn(const QString& field, const QString& table)
{
    try {
        // The statement is only prepared, never stepped, so the column type is learned without
        // reading rows. A field or table that cannot be prepared counts as not a date.
        Statement st = LibraryConnection().prepare(QStringLiteral("select ") + ConditionFieldName(field)
                                                   + QStringLiteral(" from ") + tableName(table));
        const FieldType t = st.columnInfo(0).type;
        return t == FieldType::Date || t == FieldType::DateTime;
    } catch (const DbError&) {
        return false;
    }
}

bool ColumnInTable(const QString& field, const QString& table)
{
    try {
        // Preparing the select is the whole test, and no row is read. The answer is false for any
        // database error, a missing table included.
        LibraryConnection().prepare(QStringLiteral("select ") + ConditionFieldName(field) + QStringLiteral(" from ")
                                    + tableName(table));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void ListDistinctYears(const QString& field, const QString& table, const QString& where, QStringList& list)
{
    listDates(field, table, where, 1, list);
}

void ListDistinctMonths(const QString& field, const QString& table, const QString& where, QStringList& list)
{
    listDates(field, table, where, 2, list);
}

void ListDistinctDays(const QString& field, const QString& table, const QString& where, QStringList& list)
{
    listDates(field, table, where, 3, list);
}

// Reads the grouping captions of an application, stored one a line. The list is emptied first, so
// an unknown title leaves it empty.
void LoadGroupFields(const QString& title, QStringList& list)
{
    list.clear();
    LibraryQuery q(QStringLiteral("Select grouptext from   usys_system where apptitle=:HostTitle"),
                   {{QStringLiteral("HostTitle"), title}});
    if (q.isEmpty())
        return;
    for (const QString& line : q.trimmed(QStringLiteral("grouptext")).split(QLatin1Char('\n'))) {
        const QString caption = line.trimmed();
        if (!caption.isEmpty())
            list << caption;
    }
}

void SaveGroupFields(const QString& title, const QString& text)
{
    // An empty text is stored as a single blank, which LoadGroupFields trims away, so it reads
    // back as no captions.
    LibraryConnection().execute(QStringLiteral(
                                    "update usys_system  set  grouptext =:HostGroup where apptitle=:HostTitle"),
                                {{QStringLiteral("HostGroup"), text.isEmpty() ? QStringLiteral(" ") : text},
                                 {QStringLiteral("HostTitle"), title}});
}

} // namespace zel
