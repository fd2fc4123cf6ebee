#include "library/FilterConditions.h"

#include "library/Globals.h"
#include "library/LibraryQuery.h"
#include "library/SqlText.h"

namespace {

// Replaces macro by value while the part not yet searched holds the macro in its own letter case;
// each replacement takes the first occurrence in any case, and the search goes on after it.
QString replaceMacro(const QString& text, const QString& macro, const QString& value)
{
    QString out = text;
    qsizetype from = 0;
    while (out.indexOf(macro, from, Qt::CaseSensitive) >= 0) {
        const qsizetype at = out.indexOf(macro, from, Qt::CaseInsensitive);
        out.replace(at, macro.size(), value);
        from = at + value.size();
    }
    return out;
}

} // namespace

void ExpandMacros(const QString& text, QString& result, const QDate& today)
{
    result = replaceMacro(text, QStringLiteral("UserName"), QuotedStr(CurrentUserName));
    result = replaceMacro(result, QStringLiteral("&Now"), today.toString(QStringLiteral("yyyy-MM-dd")));
}

bool HasLookupFields(const QString& title)
{
    try {
        LibraryQuery q(QStringLiteral("Select FromTable,EField from  usys_dict where TableName=:AppTitleStr and FromTable<>:FromTable "),
                       {{QStringLiteral("AppTitleStr"), title}, {QStringLiteral("FromTable"), QString()}});
        for (q.first(); !q.eof(); q.next())
            if (!q.text(QStringLiteral("EField")).isEmpty())
                return true;
    } catch (...) {
    }
    return false;
}

bool HasValueLists(const QString& title)
{
    try {
        LibraryQuery q(QStringLiteral("Select range from  usys_dict where TableName=:AppTitleStr"),
                       {{QStringLiteral("AppTitleStr"), title}});
        for (q.first(); !q.eof(); q.next())
            if (!q.text(QStringLiteral("range")).isEmpty())
                return true;
    } catch (...) {
    }
    return false;
}
