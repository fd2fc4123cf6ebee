/*
 * Works out what a lookup combo needs from plain strings and lists, keeping no state between
 * calls. Cascade rules are built from dictionary values first and then searched by source field;
 * the other functions stand alone. Names are compared without regard to case.
 */
#include "recordform/core/LookupRules.h"

#include <algorithm>

namespace zel::form {

namespace {

QString rightTrimmed(const QString& text)
{
    qsizetype n = text.size();
    // Only the end is trimmed; leading blanks are drawn and so count towards the width.
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

} // namespace

QString MoreChoicesEntry()
{
    return QStringLiteral("更多选择...");
}

LookupEntry SplitLookupEntry(const QString& entry)
{
    // Only the first bar splits: "A|B|C" gives the value "A" and the description "B|C".
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        const QString whole = entry.trimmed();
        return {whole, whole, false};
    }
    return {entry.left(bar).trimmed(), entry.mid(bar + 1).trimmed(), true};
}

QString LookupKeyColumn(const QString& fromFieldName)
{
    const qsizetype comma = fromFieldName.indexOf(QLatin1Char(','));
    return (comma < 0 ? fromFieldName : fromFieldName.left(comma)).trimmed();
}

std::optional<CascadeRule> MakeCascadeRule(const QString& sourceField, const QString& table,
                                           const QString& fromFieldName, const QString& childColumn,
                                           const QString& dependentField)
{
    CascadeRule rule{sourceField.trimmed(), table.trimmed(), LookupKeyColumn(fromFieldName), childColumn.trimmed(),
                     dependentField.trimmed()};
    // The parts are already trimmed, so one made only of blanks counts as missing. A field list
    // starting with a comma gives an empty key column and no rule either.
    if (rule.sourceField.isEmpty() || rule.table.isEmpty() || rule.keyColumn.isEmpty() || rule.childColumn.isEmpty()
        || rule.dependentField.isEmpty())
        return std::nullopt;
    return rule;
}

const CascadeRule* CascadeRuleFor(const QList<CascadeRule>& rules, const QString& field)
{
    // The result points into the caller's list, so it holds only while that list lives and is not
    // changed.
    for (const CascadeRule& rule : rules)
        if (rule.sourceField.compare(field.trimmed(), Qt::CaseInsensitive) == 0)
            return &rule;
    return nullptr;
}

QList<QPair<QString, QString>> LookupCopyPairs(const QList<LookupColumn>& columns, const QStringList& recordFields,
                                               const QString& comboField)
{
    QList<QPair<QString, QString>> pairs;
    for (const LookupColumn& column : columns) {
        if (column.autoInc)
            continue;
        if (!comboField.isEmpty() && column.name.compare(comboField, Qt::CaseInsensitive) == 0)
            continue;
        for (const QString& field : recordFields)
            if (field.compare(column.name, Qt::CaseInsensitive) == 0) {
                // The pair keeps each side's own spelling, and the break limits a column to one
                // record field.
                pairs.append({column.name, field});
                break;
            }
    }
    return pairs;
}

QString SubstituteDeptId(const QString& sql, const QString& quotedGroup, int userLevel)
{
    if (userLevel == 0 || userLevel == 1)
        return sql;
    const QString word = QStringLiteral("deptid");
    QString result;
    // Marks the end of the last match in the original statement. Searching there and not in the
    // result means a group name that itself contains "deptid" is not replaced again.
    qsizetype from = 0;
    for (qsizetype at = sql.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = sql.indexOf(word, from, Qt::CaseInsensitive)) {
        result += sql.mid(from, at - from) + quotedGroup;
        from = at + word.size();
    }
    return result + sql.mid(from);
}

int DropDownWidth(const QStringList& entries, const std::function<int(const QString&)>& textWidth)
{
    // Starting from zero gives an empty list a width of 2.
    int widest = 0;
    for (const QString& entry : entries)
        widest = std::max(widest, textWidth(rightTrimmed(entry)));
    return widest + 2;
}

int SearchListHeight(int entryCount, int itemHeight)
{
    // With items 16 high, five entries give 85 and six give 100; an empty list gives 5.
    return entryCount > 5 ? 100 : entryCount * itemHeight + 5;
}

} // namespace zel::form
