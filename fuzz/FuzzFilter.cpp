// Dataset filters: the input is a filter text, applied to a table with a field of each kind.
// A filter that cannot be read must end in DbError, never in a crash.

#include "platform/db/Connection.h"
#include "platform/db/Table.h"

#include <cstdint>

using namespace zel::db;

namespace {

Table& goods()
{
    static Connection db;
    static Table* table = [] {
        db.openFile(QStringLiteral(":memory:"), true);
        const char* statements[] = {
            "create table goods (id int identity(1,1) primary key, 名称 varchar(20), qty integer,"
            " price float, day datetime, flag bit, [单 价] currency, note memo, pic image)",
            "insert into goods (名称, qty, price, day, flag, [单 价], note) values"
            " ('苹果', 10, 2.5, '2018-01-31', -1, 3, 'a*b')",
            "insert into goods (名称, qty, price, day, flag) values"
            " ('Apple  ', null, null, '2018-02-01 10:00:00', 0)",
            "insert into goods (名称, qty, price, day, flag) values (null, -5, 1e300, null, null)",
            "insert into goods (名称, qty) values ('It''s', 4)",
        };
        for (const char* s : statements)
            db.execute(QString::fromUtf8(s));
        auto* t = new Table(&db);
        t->setTableName(QStringLiteral("goods"));
        t->open();
        return t;
    }();
    return *table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Table& table = goods();
    const QString filter = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        table.setFilter(filter);
        table.setFiltered(true);
        for (table.first(); !table.eof(); table.next()) {
        }
    } catch (const DbError&) {
    }
    table.setFiltered(false);
    return 0;
}
