// Sort orders: the input is a sort text ("a DESC, b"), applied to a table with a field of each
// kind as the grid applies a click on a column title. A text that cannot be read must end in
// DbError; one that reads must show every row of the table once.

#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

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
            "insert into goods (名称, qty) values ('apple', 4)",
            "insert into goods (名称, qty, price) values ('苹果', 10, -0.0)",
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
    const QString sort = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        table.setSort(sort);
    } catch (const DbError&) {
        table.setSort(QString());
        return 0;
    }
    QSet<qint64> ids;
    for (table.first(); !table.eof(); table.next())
        ids.insert(table.fieldByName(QStringLiteral("id"))->asInteger());
    if (ids.size() != table.recordCount() || ids.size() != 5)
        abort(); // a row lost or repeated by the order
    table.setSort(QString());
    return 0;
}
