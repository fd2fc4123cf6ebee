/*
 * Builds the filter in two steps, the join first and RewriteRowFilter last, so that the department
 * condition is rewritten along with the rest.
 */
#include "recordform/FormRowFilter.h"

#include "library/core/RowFilterText.h"
#include "library/core/SqlText.h"

using namespace zel;

QString FormRowFilter(const QString& filter, const QString& deptField, const QString& group, const QDate& today)
{
    QString joined = filter.trimmed();
    if (!deptField.trimmed().isEmpty()) {
        const QString dept = BracketName(deptField.trimmed()) + QLatin1Char('=') + QuotedStr(group);
        // Without the brackets an "or" inside the filter would let rows past the department
        // condition.
        joined = joined.isEmpty() ? dept : QLatin1Char('(') + joined + QStringLiteral(") and ") + dept;
    }
    return RewriteRowFilter(joined, today);
}
