#include "library/core/SqlText.h"

#include "library/core/Globals.h"

namespace zel {

QString QuotedStr(const QString& text)
{
    QString s = text;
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
    if (OracleMode)
        return QStringLiteral("='1'");
    if (NetworkMode)
        return QStringLiteral("=1");
    return QStringLiteral("=true");
}

QString DateLiteral(const QDate& date)
{
    const QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (JetSqlMode)
        return QLatin1Char('#') + text + QLatin1Char('#');
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace zel
