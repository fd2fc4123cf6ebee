/*
 * Decides which applications and rows of usys_log the current user sees, and deletes log rows.
 * User level 0 sees everything; for other levels LoadLogModules and OperationLogQuery restrict by
 * the session's user name. The titles from LoadLogModules are what LogModuleFilter and
 * ClearOperationLog take to narrow the work to one application.
 */
#include "office/OperationLog.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/SqlText.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"

using namespace zel;

bool LogModuleShown(const QString& title, const QString& flag)
{
    const QString t = title.trimmed();
    const QString f = flag.trimmed();
    if (t == QStringLiteral("信息统计"))
        return false;
    // A title ending in "统计" is hidden with flag "1" but shown with flag "0"; the ending alone
    // does not decide.
    if (f == QLatin1String("1") && (t.endsWith(QStringLiteral("统计")) || t.endsWith(QStringLiteral("列表"))))
        return false;
    return f != QLatin1String("2");
}

QStringList LoadLogModules()
{
    // DISTINCT covers all four columns, so rows that share a title but differ in firsttable give
    // that title more than once.
    QString sql = QStringLiteral("Select DISTINCT firsttable,DatabasAlias,Apptitle,flag from usys_system");
    zel::db::Params params;
    if (session().UserLevel != 0) {
        sql += QStringLiteral(" where Owner =:owner");
        params.append({QStringLiteral("owner"), session().CurrentUserName});
    }
    QStringList titles;
    LibraryQuery q(sql, params);
    for (q.first(); !q.eof(); q.next()) {
        const QString title = q.trimmed(QStringLiteral("Apptitle"));
        if (LogModuleShown(title, q.trimmed(QStringLiteral("flag"))))
            titles << title;
    }
    return titles;
}

LogQuery OperationLogQuery()
{
    if (session().UserLevel != 0) {
        return {QStringLiteral("select * from usys_log  where 用户=:user order by 编号 desc"),
                {{QStringLiteral("user"), session().CurrentUserName}}};
    }
    return {QStringLiteral("select * from usys_log  "), {}};
}

QString LogModuleFilter(const QString& title)
{
    if (title.isEmpty())
        return {};
    // The filter is plain text without bound parameters, so the title has to be quoted here.
    return BracketName(QStringLiteral("应用名称")) + QLatin1Char('=') + QuotedStr(title);
}

int ClearOperationLog(const QString& title)
{
    if (title.isEmpty())
        return LibraryConnection().execute(QStringLiteral("delete from usys_log"));
    return LibraryConnection().execute(QStringLiteral("delete from usys_log where 应用名称=:app"),
                                       {{QStringLiteral("app"), title}});
}
