#include "platform/db/Table.h"

#include "platform/db/Connection.h"

namespace zel::db {

Table::Table(Connection* connection, QObject* parent) : DataSet(connection, parent) {}

void Table::setTableName(const QString& name)
{
    if (name == tableName_)
        return;
    checkInactive("更换表名");
    tableName_ = name;
}

void Table::setRange(const QString& condition, const Params& params)
{
    checkInactive("更换读取范围");
    range_ = condition.trimmed();
    rangeParams_ = params;
}

QString Table::whereText() const
{
    return range_.isEmpty() ? QString() : QStringLiteral(" where (") + range_ + u')';
}

DataSet::Command Table::command() const
{
    const QString name = tableName_.trimmed();
    if (name.isEmpty())
        throw DbError(QStringLiteral("没有指定表名"));
    if (name.contains(u']'))
        throw DbError(QStringLiteral("表名 '%1' 无效").arg(name));
    const QString quoted = u'[' + name + u']';
    Command c;
    c.sql = QStringLiteral("select *, ") + quoted + QStringLiteral(".rowid from ") + quoted + whereText();
    // The file gives a table's rows in the order they were added; a server in no fixed order
    // (an edited row moves): there the row key orders them as on the file.
    if (connection() && connection()->isOpen() && connection()->kind() == BackendKind::PostgresServer)
        c.sql += QStringLiteral(" order by ") + quoted + QStringLiteral(".rowid");
    c.params = rangeParams_;
    c.table = name;
    c.rowidColumn = true;
    return c;
}

DataSet::Command Table::fallbackCommand() const
{
    Command c;
    c.sql = QStringLiteral("select * from [") + tableName_.trimmed() + u']' + whereText();
    c.params = rangeParams_;
    c.readOnlyReason = QStringLiteral("表 '%1' 没有行号").arg(tableName_.trimmed());
    return c;
}

} // namespace zel::db
