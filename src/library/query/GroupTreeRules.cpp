/*
 * Works on captions, field names and condition texts, and leaves the node conditions themselves to
 * NodeFilter and ConditionFromTree. ChooseGroupFields can leave a gap among the three stored
 * captions, and ReadGroupLevels closes such gaps before it maps captions to field names.
 * TreeClickFilter picks the source of a click's condition and, in classification mode, joins it to
 * the row filter through CombineFilters.
 */
#include "library/query/GroupTreeRules.h"

#include "library/query/GroupTree.h"
#include "library/query/TreeConditions.h"

using namespace zel;

GroupLevels ReadGroupLevels(const QString& classField, const QString& classField1, const QString& classField2,
                            const QStringList& comboItems, const QStringList& fieldNames)
{
    GroupLevels g;
    g.field1 = classField;
    if (!g.field1.isEmpty())
        g.field2 = classField1;
    else
        g.field1 = classField1;
    // The third caption moves up when the middle one is empty: A, empty, C gives the levels A, C
    // and no third.
    if (!g.field1.isEmpty() && !g.field2.isEmpty())
        g.field3 = classField2;
    else if (!g.field1.isEmpty())
        g.field2 = classField2;
    auto map = [&](QString& caption) {
        // The combo has one more item than fieldNames, its empty first one, hence the -1: the
        // caption at combo index 2 takes fieldNames[1]. An empty caption gives -1 and an unknown
        // one -2, and both stay as they are.
        const qsizetype i = comboItems.indexOf(caption) - 1;
        if (i >= 0 && i < fieldNames.size())
            caption = fieldNames.at(i);
    };
    map(g.field1);
    map(g.field2);
    if (!g.field3.trimmed().isEmpty())
        map(g.field3);
    return g;
}

GroupLevels PresetGroupLevels(const QString& presetFields)
{
    const QStringList parts = presetFields.split(QLatin1Char(','));
    // value() returns an empty string past the end, so a preset with fewer than three parts needs
    // no length check.
    return {parts.value(0).trimmed(), parts.value(1).trimmed(), parts.value(2).trimmed()};
}

GroupChoice ChooseGroupFields(const QString& group1, const QString& group2, const QString& group3)
{
    GroupChoice c;
    c.classField = group1;
    c.classField1 = group2 == group1 ? QString() : group2;
    // The comparison is with the raw second choice, so A, A, B is stored as A, empty, B.
    c.classField2 = (group3 == group1 || group3 == group2) ? QString() : group3;
    return c;
}

QList<GroupListEntry> FieldGroupEntries(const QStringList& stored, const QStringList& captions, bool administrator,
                                        const QString& deptField)
{
    const QString dept = deptField.trimmed();
    auto excluded = [&](const QString& caption) { return !administrator && !dept.isEmpty() && caption == dept; };
    QList<GroupListEntry> out;
    QStringList listed;
    for (const QString& s : stored) {
        // The shared list drops duplicates within and across both loops, so a stored caption keeps
        // its checked entry.
        if (s.isEmpty() || excluded(s) || listed.contains(s))
            continue;
        out.append({s, true});
        listed << s;
    }
    for (const QString& c : captions) {
        if (c.isEmpty() || excluded(c) || listed.contains(c))
            continue;
        out.append({c, false});
        listed << c;
    }
    return out;
}

int RestoredTreeWidth(int storedWidth)
{
    return storedWidth >= 10 ? storedWidth : 180;
}

bool AutoRefreshWanted(const QString& caption, bool autoRefreshSetting)
{
    for (const char* word : {"部门", "类别", "分类", "目录"})
        if (caption.contains(QString::fromUtf8(word)))
            return true;
    return autoRefreshSetting;
}

QString CombineFilters(const QString& rowFilter, const QString& condition)
{
    if (rowFilter.trimmed().isEmpty())
        return condition;
    if (condition.trimmed().isEmpty())
        return rowFilter;
    return QLatin1Char('(') + rowFilter + QStringLiteral(") and (") + condition + QLatin1Char(')');
}

bool TreeClickFilter(const QString& appTitle, bool levelMode, const GroupNode& clicked,
                     const QList<const GroupNode*>& selected, const QString& rowFilter, const zel::db::DataSet* dataSet,
                     QString& filter)
{
    if (clicked.kind == GroupNodeKind::Root) {
        filter = rowFilter;
        return true;
    }
    if (levelMode)
        return NodeFilter(clicked, rowFilter, dataSet, filter);
    QString condition;
    ConditionFromTree(appTitle, selected, dataSet, condition);
    // Returning before the assignment keeps the caller's filter as it was.
    if (condition.isEmpty())
        return false;
    filter = CombineFilters(rowFilter, condition);
    return true;
}
