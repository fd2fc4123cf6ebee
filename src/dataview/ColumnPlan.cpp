/*
 * Decides how a data window's grid looks before any widget is involved: which fields become
 * columns, their titles, widths, value lists, read-only marks and footer cells. PlanGridColumns
 * first settles the fields, then the footer rows, then builds each column, since every column
 * needs one cell per footer row. Its editing rules come from columnRule, which combines the
 * dictionary with the user's rights and reaches the dictionary through a RuleSource. The two
 * GridColumnRule overloads feed it either by querying or from rules already loaded.
 * FieldWriteRights makes a function fit for the options' writeDenied.
 */
#include "dataview/ColumnPlan.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/TextUtils.h"
#include "library/directory/AppRegistry.h"
#include "library/directory/Dictionary.h"
#include "library/directory/Rights.h"

#include <QRegularExpression>

using zel::db::FieldType;

namespace zel {

bool IsSummableType(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::Bytes:
    case FieldType::LargeInt:
        return true;
    default:
        return false;
    }
}

// Widths are in characters; PlanGridColumns multiplies them by the character width. Text of
// unknown size gets 20, and a BCD field of size 8 gets 10.
int DefaultDisplayWidth(FieldType type, int size)
{
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
        return size > 0 ? size : 20;
    case FieldType::SmallInt:
        return 6;
    case FieldType::Word:
        return 5;
    case FieldType::Integer:
    case FieldType::AutoInc:
        return 11;
    case FieldType::LargeInt:
        return 15;
    case FieldType::Boolean:
        return 5;
    case FieldType::Date:
        return 10;
    case FieldType::Time:
        return 8;
    case FieldType::DateTime:
        return 18;
    case FieldType::BCD:
        return size > 0 ? size + 2 : 10;
    default:
        return 10;
    }
}

namespace {

bool isDateType(FieldType t)
{
    return t == FieldType::Date || t == FieldType::DateTime;
}

// Fields with pictures or long text cannot be sorted on, so their columns get no title button.
bool sortableType(FieldType t)
{
    return t != FieldType::Blob && t != FieldType::Memo && t != FieldType::Graphic && t != FieldType::FmtMemo;
}

// Picture and OLE fields, for which the file-operation menu is offered.
bool fileType(FieldType t)
{
    return t == FieldType::Graphic || t == FieldType::Blob;
}

// The pointer leads into the caller's list and holds only while that list is unchanged.
const FieldInfo* findField(const QList<FieldInfo>& fields, const QString& name)
{
    for (const FieldInfo& f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

bool listHas(const QStringList& list, const QString& name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

// Where a column's rules come from: the dictionary rule of a field under the key (own) or in the
// public rows, and whether the key lists the field.
struct RuleSource {
    std::function<FieldRuleResult(bool own, const QString& field)> rule;
    std::function<bool(const QString& field)> listed;
};

// The dictionary rule of one field: the value list, whether it is closed and whether the row read
// marks the field read-only.
void fieldRule(const RuleSource& source, bool own, const QString& field, QString& values, bool& closed, bool& readOnly)
{
    const FieldRuleResult r = source.rule(own, field);
    values = r.text;
    closed = r.rule.ChooseInput;
    readOnly = r.readOnly;
}

// Empty lines are dropped, so a text of nothing but line breaks gives no value list.
QStringList valueLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!line.isEmpty())
            lines << line;
    return lines;
}

// Works in layers: the key's own rule, then the public one as a fallback, then the user's rights.
// Each layer can make the column read-only, but none lifts a mark set before it.
ColumnRule columnRule(const RuleSource& source, const QString& field, FieldType type, const ColumnPlanOptions& options)
{
    ColumnRule out;
    QString values;
    bool closed = false;
    if (isDateType(type)) {
        fieldRule(source, true, field, values, closed, out.readOnly);
        // A date takes only the read-only mark from its rule; clearing the values also keeps
        // closedList false below.
        values.clear();
    } else if (!options.externalSource) {
        fieldRule(source, true, field, values, closed, out.readOnly);
        // Stays true when the lookup fails, so a database error does not bring in the public rule.
        bool inDictionary = true;
        try {
            inDictionary = source.listed(field);
        } catch (const zel::db::DbError&) {
        }
        // The public rule counts only for a field the key does not list at all. A listed field
        // without values is left without a list.
        if (values.isEmpty() && !inDictionary) {
            bool publicReadOnly = false;
            fieldRule(source, false, field, values, closed, publicReadOnly);
            // Values and closed are replaced by the public rule, but the key's own read-only mark
            // is kept.
            out.readOnly = out.readOnly || publicReadOnly;
        }
    }
    if (field.compare(QStringLiteral("UserID"), Qt::CaseInsensitive) == 0 && !options.administrator)
        out.readOnly = true;
    // An administrator is not checked, and an empty writeDenied means no restriction.
    if (!options.administrator && options.writeDenied && options.writeDenied(field))
        out.readOnly = true;
    out.pickList = valueLines(values);
    // A closed list without entries would leave nothing to enter, so it counts as open.
    out.closedList = closed && !out.pickList.isEmpty();
    return out;
}

} // namespace

// Looks the rule up by key for each call; an empty key stands for the public rows. The lambdas
// hold references, which is enough because they are used only during this call.
ColumnRule GridColumnRule(const QString& key, const QString& field, FieldType type, const ColumnPlanOptions& options)
{
    const RuleSource source{[&key, &options](bool own, const QString& f) {
                                return GetFieldRule(own ? key : QString(), f, options.app);
                            },
                            [&key](const QString& f) { return DictHasField(key, f); }};
    return columnRule(source, field, type, options);
}

// Same rules from two loaded sets, own for the key and common for the public rows, so a caller
// with many fields can load them once.
ColumnRule GridColumnRule(const DictionaryFields& own, const DictionaryFields& common, const QString& field,
                          FieldType type, const ColumnPlanOptions& options)
{
    const RuleSource source{[&own, &common, &options](bool ofKey, const QString& f) {
                                return (ofKey ? own : common).fieldRule(f, options.app);
                            },
                            [&own](const QString& f) { return own.has(f); }};
    return columnRule(source, field, type, options);
}

// An empty function means that no field is denied, which columnRule tests for before calling. The
// application number is found once and captured by value, so the result can outlive this call.
std::function<bool(const QString&)> FieldWriteRights(const QString& appIdText)
{
    if (session().ExternalSourceMode)
        return {};
    int appId = 0;
    try {
        appId = AppIdNumber(appIdText);
    } catch (const zel::db::DbError&) {
        return {}; // no application number: no rights row can name it
    }
    return [appId](const QString& field) { return FieldWriteDenied(appId, field); };
}

ColumnPlan PlanGridColumns(const QString& title, const QList<FieldInfo>& fields, const QString& fieldList,
                           const ColumnPlanOptions& options)
{
    ColumnPlan plan;

    // Pointers into fields, in the order of the columns. Names in the field list that the dataset
    // lacks are passed over, and if none is left all fields are shown rather than an empty grid.
    QList<const FieldInfo*> listed;
    for (const QString& raw : SplitString(fieldList, QLatin1Char(',')))
        if (const FieldInfo* f = findField(fields, raw.trimmed()))
            listed << f;
    if (listed.isEmpty())
        for (const FieldInfo& f : fields)
            listed << &f;

    // Footer rows and the fields each one summarises.
    QStringList sums, averages, counts;
    bool hasSums = false, hasAverages = false, hasCounts = false;
    // A direct source with statistics has no stored choice of summaries, so each listed numeric
    // field is both summed and averaged, and nothing is counted.
    if (options.statDirectSource) {
        for (const FieldInfo* f : listed)
            if (IsSummableType(f->type)) {
                sums << f->name;
                averages << f->name;
            }
    }
    if (options.externalSource || options.statDirectSource) {
        hasSums = !sums.isEmpty();
        hasAverages = !averages.isEmpty();
    } else {
        // The flags decide which footer rows exist, the field lists which cells in them are
        // filled.
        GetSummaryFlags(title, hasSums, hasAverages, hasCounts);
        GetSummaryFields(title, sums, averages, counts);
    }
    // The order in which rows are added here is the order of the cells in each column's footers.
    if (hasSums)
        plan.footerRows << FooterRowKind::Sum;
    if (hasAverages)
        plan.footerRows << FooterRowKind::Average;
    if (hasCounts)
        plan.footerRows << FooterRowKind::Count;

    for (const FieldInfo* f : listed) {
        const QString name = f->name.trimmed();
        if (name == QStringLiteral("ShareMemo") || f->type == FieldType::AutoInc)
            continue;
        PlannedColumn c;
        c.fieldName = name;

        // A field "photokzm" has the base "photo". If the dataset has a field photo, the column is
        // planned but hidden; if not, it stays visible and the base is named in the remark. The
        // search covers all fields, not just the listed ones.
        const qsizetype kzm = name.indexOf(QStringLiteral("kzm"), 0, Qt::CaseInsensitive);
        if (kzm >= 0) {
            const QString base = name.left(kzm);
            if (findField(fields, base))
                c.visible = false;
            else
                plan.remarkNote += QStringLiteral("(\"") + base + QStringLiteral("\"双击打开!)  ");
        }

        c.titleButton = sortableType(f->type);
        if (options.externalSource) {
            c.title = name;
        } else {
            // Set first so that the field's name remains as the title when the lookup throws.
            c.title = name;
            try {
                GridTitleOfField(title, name, c.title);
            } catch (const zel::db::DbError&) {
            }
            c.title = c.title.trimmed();
        }
        c.centreTitle = options.centreTitles;
        const int titleWidth = options.titleWidth ? options.titleWidth(c.title) + 4 : 0;
        // The wider of contents and title wins, up to MaxColumnWidth. A text field of size 20 with
        // characters 7 wide needs 20 * 7 + 4 = 144; a title measuring 60 needs 64, so 144 is
        // taken.
        c.width = qMin(MaxColumnWidth, qMax(DefaultDisplayWidth(f->type, f->size) * options.charWidth + 4, titleWidth));

        const ColumnRule rule = GridColumnRule(title, name, f->type, options);
        c.readOnly = rule.readOnly;
        if (rule.readOnly)
            c.background = ReadOnlyColumnColor;
        c.pickList = rule.pickList;
        c.closedList = rule.closedList;

        // A cell is added for each row even when it stays empty, so footers[i] belongs to
        // footerRows[i]. Sum and average also check the type, as the stored lists might name a
        // field that is not a number; a count works on any type.
        for (FooterRowKind row : plan.footerRows) {
            PlannedFooter cell;
            if (row == FooterRowKind::Sum && listHas(sums, name) && IsSummableType(f->type))
                cell.kind = FooterCellKind::Sum;
            else if (row == FooterRowKind::Average && listHas(averages, name) && IsSummableType(f->type))
                cell.kind = FooterCellKind::Average;
            else if (row == FooterRowKind::Count && listHas(counts, name))
                cell.kind = FooterCellKind::Count;
            c.footers << cell;
        }

        if (fileType(f->type))
            plan.fileOperations = true;
        plan.columns << c;
    }

    // The first column labels the footer rows.
    if (!plan.columns.isEmpty())
        for (int i = 0; i < plan.footerRows.size(); ++i) {
            static const QString labels[] = {QStringLiteral("合计"), QStringLiteral("平均"), QStringLiteral("记数")};
            plan.columns.first().footers[i] = {FooterCellKind::Label, labels[int(plan.footerRows[i])]};
        }
    return plan;
}

} // namespace zel
