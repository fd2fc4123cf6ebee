// The row-filter rewrite: the input is a stored row filter. Its rewrite is applied to a table
// with a field of each kind, as the table window applies it; it must be accepted or refused with
// DbError, never crash. Text without the words IS and NOW comes back unchanged.

#include "library/core/RowFilterText.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"

#include <cstdint>
#include <cstdlib>

using namespace zel;

using namespace zel::db;

namespace {

Table& people()
{
    static Connection db;
    static Table* table = [] {
        db.openFile(QStringLiteral(":memory:"), true);
        const char* statements[] = {
            "create table 人员 (编号 int identity(1,1) primary key, 姓名 varchar(20), 备注 memo,"
            " 日期 datetime, [出生 日期] datetime, 在用 bit, 工资 currency, KNOWN varchar(10),"
            " NOWADAYS integer, ISBN varchar(13), [IS] varchar(5), [NOW] datetime)",
            "insert into 人员 (姓名, 备注, 日期, [出生 日期], 在用, 工资, KNOWN, NOWADAYS, ISBN, [IS], [NOW])"
            " values ('张伟', 'it''s NOW', '2024-05-06', '1980-01-31', -1, 3.5, 'x', 1, '978', 'a',"
            " '2024-05-06 10:00:00')",
            "insert into 人员 (姓名, 日期) values ('胡喆', '2024-05-07')",
            "insert into 人员 (备注) values (null)",
        };
        for (const char* s : statements)
            db.execute(QString::fromUtf8(s));
        auto* t = new Table(&db);
        t->setTableName(QStringLiteral("人员"));
        t->open();
        return t;
    }();
    return *table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString filter = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString rewritten = RewriteRowFilter(filter, QDate(2024, 5, 6));
    if (!filter.contains(QLatin1String("is"), Qt::CaseInsensitive)
        && !filter.contains(QLatin1String("now"), Qt::CaseInsensitive) && rewritten != filter)
        abort();

    Table& table = people();
    try {
        table.setFilter(rewritten);
        table.setFiltered(true);
        for (table.first(); !table.eof(); table.next()) {
        }
    } catch (const DbError&) {
    }
    table.setFiltered(false);
    return 0;
}
