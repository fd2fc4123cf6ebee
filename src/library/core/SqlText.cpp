/*
 * Builds pieces of SQL text. BoolTrueTest and DateLiteral read the session's dialect flags at each
 * call, so their text fits the library open at that moment.
 */
#include "library/core/SqlText.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"

namespace zel {

QString QuotedStr(const QString& text)
{
    QString s = text;
    // Doubling keeps a quote from ending the literal early: it's becomes 'it''s'.
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString BracketName(const QString& name)
{
    QString s = name;
    s.remove(QLatin1Char(']'));
    return QLatin1Char('[') + s + QLatin1Char(']');
}

QString BoolTrueTest()
{
    // OracleMode is tested first because NetworkMode is true by default and would otherwise win.
    if (session().OracleMode)
        return QStringLiteral("='1'");
    if (session().NetworkMode)
        return QStringLiteral("=1");
    return QStringLiteral("=true");
}

QString DateLiteral(const QDate& date)
{
    const QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (session().JetSqlMode)
        return QLatin1Char('#') + text + QLatin1Char('#');
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace zel
