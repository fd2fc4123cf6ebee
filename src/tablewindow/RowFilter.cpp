#include "tablewindow/RowFilter.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"

using namespace zel;

QString ComposeRowFilter(bool administrator, const QString& deptCondition, const QString& extraFilter)
{
    const bool dept = !administrator && !deptCondition.trimmed().isEmpty();
    const bool extra = !extraFilter.trimmed().isEmpty();
    if (dept && extra) {
        // The extra filter goes in parentheses, so that an "or" in it cannot reach past the
        // department condition; the birthday request is no condition and stays as it is.
        const QString e = IsBirthdayFilter(extraFilter) ? extraFilter
                                                        : QLatin1Char('(') + extraFilter + QLatin1Char(')');
        return deptCondition + QStringLiteral(" and ") + e;
    }
    return dept ? deptCondition : extra ? extraFilter : QString();
}

bool IsBirthdayFilter(const QString& filter)
{
    return filter.toLower().contains(QStringLiteral("本周生日"));
}

GridStatement GridQueryStatement(const QString& title, bool administrator, const QString& userName,
                                 const QString& table, const QString& fieldList, const QString& birthdayCondition)
{
    GridStatement st;
    if (title == QStringLiteral("文件通知查询") && !administrator) {
        // Every separator of the list becomes a comma, so that ",<name>," finds a whole entry.
        QString list = QStringLiteral("权限");
        for (const char* sep : {"，", "、", ";", "；", " "})
            list = QStringLiteral("Replace(%1, '%2', ',')").arg(list, QString::fromUtf8(sep));
        const QString name = userName.trimmed();
        st.sql = QStringLiteral("select * from 文件通知 WHERE ");
        if (name.isEmpty()) {
            st.sql += QStringLiteral("1=0");
        } else {
            st.sql += QStringLiteral("InStr(',' & %1 & ',', ',' & :UserName & ',') > 0").arg(list);
            st.params << qMakePair(QStringLiteral("UserName"), QVariant(name));
        }
    } else {
        const QString quoted = session().TableQuoteOpen + table + session().TableQuoteClose;
        st.sql = fieldList.trimmed().isEmpty()
            ? QStringLiteral("select * from ") + quoted
            : QStringLiteral("select ") + fieldList + QStringLiteral(" from ") + quoted;
    }
    st.sql += QStringLiteral("\n ") + birthdayCondition;
    return st;
}
