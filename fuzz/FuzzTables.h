#pragma once
// Tables the database fuzz targets share: a dataset over a table of an in-memory database, made
// once per run by the statements given.

#include "platform/db/Connection.h"
#include "platform/db/Table.h"

#include <initializer_list>

namespace fuzztables {

// The dataset of `table` on `db`, opened after the statements ran on a fresh in-memory database.
inline zel::db::Table* openMemoryTable(zel::db::Connection& db, std::initializer_list<const char*> statements,
                                       const QString& table)
{
    db.openFile(QStringLiteral(":memory:"), true);
    for (const char* s : statements)
        db.execute(QString::fromUtf8(s));
    auto* t = new zel::db::Table(&db);
    t->setTableName(table);
    t->open();
    return t;
}

// A table "goods" with a field of each kind and rows of nulls, quotes, spaces, repeats and extremes.
inline zel::db::Table& goods()
{
    static zel::db::Connection db;
    static zel::db::Table* table = openMemoryTable(
        db,
        {"create table goods (id int identity(1,1) primary key, 名称 varchar(20), qty integer,"
         " price float, day datetime, flag bit, [单 价] currency, note memo, pic image)",
         "insert into goods (名称, qty, price, day, flag, [单 价], note) values"
         " ('苹果', 10, 2.5, '2018-01-31', -1, 3, 'a*b')",
         "insert into goods (名称, qty, price, day, flag) values"
         " ('Apple  ', null, null, '2018-02-01 10:00:00', 0)",
         "insert into goods (名称, qty, price, day, flag) values (null, -5, 1e300, null, null)",
         "insert into goods (名称, qty) values ('It''s', 4)", "insert into goods (名称, qty) values ('apple', 4)",
         "insert into goods (名称, qty, price) values ('苹果', 10, -0.0)"},
        QStringLiteral("goods"));
    return *table;
}

} // namespace fuzztables
