#pragma once
// Tables the record-form benchmarks read: the 8-column equipment table of many rows (inserted raw,
// in one transaction, to build a million rows in seconds) and tables of many text columns and ten rows.

#include "BenchCommon.h"

#include "platform/db/Connection.h"
#include "platform/db/NativeHandle.h"

#include <QStringList>

#include <sqlite3.h>

namespace zel::bench {

// Rows of the 8-column table (t unless named), inserted raw in one transaction.
inline void fillEquipment(zel::db::Connection& conn, int rows, const char* table = "t")
{
    conn.execute(QStringLiteral("create table %1 (id int identity(1,1) primary key, code varchar(20), "
                                "name varchar(20), dept varchar(20), qty integer, price float, day datetime, "
                                "memo varchar(80))")
                     .arg(QLatin1String(table)));
    sqlite3* db = zel::db::nativeHandle(conn);
    sqlite3_stmt* st = nullptr;
    const QByteArray insert = QByteArray("insert into ") + table
        + " (code, name, dept, qty, price, day, memo) values (?, ?, ?, ?, ?, ?, ?)";
    check(sqlite3_prepare_v2(db, insert.constData(), -1, &st, nullptr), db);
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    const QString surnames = QString::fromUtf16(Surnames);
    Rng r;
    for (int i = 0; i < rows; ++i) {
        const QByteArray code = "EQ" + QByteArray::number(1000000 + i);
        const QByteArray name = (QString(surnames[r.below(int(surnames.size()))]) + QStringLiteral("车床")).toUtf8();
        const QByteArray day = QString::asprintf("20%02d-%02d-%02d", 10 + r.below(15), 1 + r.below(12), 1 + r.below(28))
                                   .toUtf8();
        sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, "设备科", -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 4, r.below(1000));
        sqlite3_bind_double(st, 5, r.below(100000) / 100.0);
        sqlite3_bind_text(st, 6, day.constData(), int(day.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, "维修记录", -1, SQLITE_STATIC);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(st);
}

// A table of text columns c1, c2, ... (the 200 columns of f unless told): ten rows.
inline void fillWide(zel::db::Connection& conn, int count = 200, const QString& table = QStringLiteral("f"))
{
    QStringList columns;
    for (int c = 1; c <= count; ++c)
        columns << QStringLiteral("c%1 varchar(20)").arg(c);
    conn.execute(QStringLiteral("create table ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                 + QStringLiteral(")"));
    QStringList values;
    for (int c = 1; c <= count; ++c)
        values << QStringLiteral("'值%1'").arg(c);
    for (int r = 0; r < 10; ++r)
        conn.execute(QStringLiteral("insert into ") + table + QStringLiteral(" values (")
                     + values.join(QStringLiteral(", ")) + QStringLiteral(")"));
}

} // namespace zel::bench
