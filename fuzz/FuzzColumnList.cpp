// The field and grouping lists of the application-properties dialog: the input is the text an
// administrator types, checked against a table. The check may only find names to be columns or
// not: no text of the list runs as a statement of its own, so the table keeps its row and the
// library its tables whatever the text. The first byte chooses the field list or the grouping
// lines.

#include "definition/AppProperties.h"
#include "platform/db/Connection.h"

#include <cstdint>
#include <cstdlib>

namespace {

zel::db::Connection& library()
{
    static zel::db::Connection* db = [] {
        auto* c = new zel::db::Connection;
        c->openFile(QStringLiteral(":memory:"), true);
        c->execute(QStringLiteral("create table 设备 (编号 varchar(10), 名称 varchar(20))"));
        c->execute(QStringLiteral("insert into 设备 values ('A1', '车床')"));
        return c;
    }();
    return *db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool grouping = data[0] & 1;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    zel::db::Connection& db = library();
    const QStringList names = grouping ? zel::def::GroupingNames(text) : zel::def::FieldListNames(text);
    const bool columns = zel::def::CheckFieldList(db, names, QStringLiteral("设备"));
    if (columns && names.isEmpty())
        abort(); // an empty list names no column
    if (db.tableNames() != QStringList{QStringLiteral("设备")}
        || db.scalar(QStringLiteral("select count(*) from 设备")).toLongLong() != 1)
        abort(); // the list ran as a statement
    return 0;
}
