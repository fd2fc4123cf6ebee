#pragma once
// The native SQL that the engine's own posts and probes write for either backend: the row key
// of a table and the parameter markers (platform/db only).

#include "platform/db/Backend.h"
#include "platform/db/Connection.h"

#include <QString>

namespace zel::db::internal {

// The row key of a table as SQL: rowid on the file, the key column's quoted name on the server.
// Throws DbError when rows of the table cannot be located one by one (a view on the server).
inline QString rowKeySql(const Backend& backend, const QString& table)
{
    const QString key = backend.rowKey(unbracketed(table));
    if (key.isEmpty())
        throw DbError(QStringLiteral("表“%1”的记录不能逐条定位，不能在这里修改。").arg(unbracketed(table)));
    return key == u"rowid" ? key : quotedName(key);
}

// Parameter n (from 1) as the backend numbers it: ?n on the file, $n on the server.
inline QString parameterMark(const Backend& backend, int n)
{
    return (backend.kind() == BackendKind::PostgresServer ? QStringLiteral("$") : QStringLiteral("?"))
        + QString::number(n);
}

inline bool onServer(const Backend& backend)
{
    return backend.kind() == BackendKind::PostgresServer;
}

} // namespace zel::db::internal
