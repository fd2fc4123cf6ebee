/*
 * Reads the siblings of one navigator entry in display order and stores a rearranged order. A
 * caller takes the ids from SiblingModules, changes their sequence and hands the complete list to
 * SaveModuleOrder. A shorter list would leave the omitted rows with their former numbers, mixed
 * among the new ones.
 */
#include "office/ModuleOrder.h"

#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"

using namespace zel;

QList<ModuleEntry> SiblingModules(int appId)
{
    zel::db::Connection& c = LibraryConnection();
    QVariant parent;
    {
        zel::db::Statement st = c.prepare(QStringLiteral("select Parent from  usys_system where id=:HostIndex"),
                                          {{QStringLiteral("HostIndex"), appId}});
        if (!st.step())
            return {};
        parent = st.value(0);
    }
    QList<ModuleEntry> entries;
    // In SQL a comparison with null is never true, so the siblings of a top-level entry need "is
    // null"; the parameter is bound only for the other statement.
    const QString sql = !parent.isValid()
        ? QStringLiteral("select ID,AppTitle from usys_system where Parent is null order by dispid, ID")
        : QStringLiteral("select ID,AppTitle from usys_system where Parent=:HostIndex order by dispid, ID");
    zel::db::Params params;
    if (parent.isValid())
        params.append({QStringLiteral("HostIndex"), parent});
    zel::db::Statement st = c.prepare(sql, params);
    while (st.step())
        entries.append({int(st.value(0).toLongLong()), st.value(1).toString().trimmed()});
    return entries;
}

void SaveModuleOrder(const QList<int>& ids)
{
    zel::db::Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    for (int i = 0; i < ids.size(); ++i) {
        c.execute(QStringLiteral("update usys_system set DispId=:HostID where ID=:HostAppId"),
                  {{QStringLiteral("HostID"), i}, {QStringLiteral("HostAppId"), ids[i]}});
    }
    work.commit();
}
