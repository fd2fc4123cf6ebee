// Lookup combos: the input is dictionary text, one value a line. Every line is split as a combo
// entry and taken as a lookup's field list; each five lines make a cascade rule; the whole text
// is a lookup statement given the department substitution.

#include "recordform/core/LookupRules.h"

#include <cstdint>
#include <cstdlib>

using namespace zel::form;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QList<CascadeRule> rules;
    QList<LookupColumn> columns;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const LookupEntry e = SplitLookupEntry(line);
        // The code never holds the bar; only an entry with a bar is coded.
        if (e.value.contains(QLatin1Char('|')) || e.coded != line.contains(QLatin1Char('|')))
            abort();
        if (LookupKeyColumn(line).contains(QLatin1Char(',')))
            abort();
        columns << LookupColumn{line, i % 3 == 0};
        if (i + 5 <= lines.size())
            if (const auto rule = MakeCascadeRule(lines[i], lines[i + 1], lines[i + 2], lines[i + 3], lines[i + 4]))
                rules << *rule;
    }
    // The searches compare every pair: a bounded part of a long input.
    rules = rules.mid(0, 256);
    for (const CascadeRule& rule : rules)
        if (!CascadeRuleFor(rules, rule.sourceField))
            abort();
    columns = columns.mid(0, 256);
    if (LookupCopyPairs(columns, lines.mid(0, 256), lines.value(0)).size() > columns.size())
        abort();
    // The user's group (quoted, no "deptid" in it) takes the place of every "deptid".
    const QString substituted = SubstituteDeptId(text, QStringLiteral("'g'"), 2);
    if (substituted.contains(QStringLiteral("deptid"), Qt::CaseInsensitive))
        abort();
    if (SubstituteDeptId(text, QStringLiteral("'g'"), 0) != text)
        abort();
    DropDownWidth(lines, [](const QString& s) { return int(s.size()); });
    return 0;
}
