// External-source benchmark: a dBase table of N rows (default 1,000,000) opened in a dataset
// through the virtual table, against opening a SQLite library table of the same rows, both with
// "select * from t" as the table window runs it. The ratio is the measure (goal: at most 1.5).
//
// Usage: bench_sources [rows]

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/sources/DbfTable.h"
#include "platform/sources/ExternalTableModule.h"
#include "platform/text/GbkCodec.h"

#include "../BenchCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace zel::db;
using namespace zel::sources;

using namespace zel::bench;

namespace {

const char* Depts[] = {"研发部", "销售部", "财务部", "人事部", "生产一车间", "生产二车间", "质量管理部", "采购部"};

struct Row {
    QString code, name, dept, day;
    int qty;
    double price;
    bool used;
};

Row makeRow(Rng& r, int i)
{
    Row row;
    row.code = QStringLiteral("EQ%1").arg(100000 + i);
    const QString s = QString::fromUtf16(Surnames), g = QString::fromUtf16(Given);
    row.name = QString(s[r.below(int(s.size()))]) + g[r.below(int(g.size()))];
    if (r.below(2))
        row.name += g[r.below(int(g.size()))];
    row.dept = QString::fromUtf8(Depts[r.below(8)]);
    row.qty = r.below(1000);
    row.price = r.below(100000) / 100.0;
    row.day = QString::asprintf("20%02d-%02d-%02d", 10 + r.below(15), 1 + r.below(12), 1 + r.below(28));
    row.used = r.below(2);
    return row;
}

// Writes the dBase file directly (the table's own insert is one durable write per row).
void writeDbf(const QString& path, int rows)
{
    auto t = DbfTable::create(path, {{QStringLiteral("编号"), 'C', 10, 0}, {QStringLiteral("姓名"), 'C', 10, 0},
                                     {QStringLiteral("部门"), 'C', 20, 0}, {QStringLiteral("数量"), 'N', 6, 0},
                                     {QStringLiteral("单价"), 'N', 10, 2}, {QStringLiteral("日期"), 'D', 8, 0},
                                     {QStringLiteral("在用"), 'L', 1, 0}});
    t.reset();
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    QByteArray head = f.read(32);
    const int headerLength = uchar(head[8]) | uchar(head[9]) << 8;
    const int recordLength = uchar(head[10]) | uchar(head[11]) << 8;
    f.seek(headerLength);
    Rng r;
    QByteArray rec(recordLength, ' ');
    QByteArray chunk;
    for (int i = 0; i < rows; ++i) {
        const Row row = makeRow(r, i);
        rec.fill(' ');
        auto put = [&](int offset, int width, const QByteArray& b, bool right = false) {
            std::memcpy(rec.data() + offset + (right ? width - b.size() : 0), b.constData(), size_t(b.size()));
        };
        put(1, 10, row.code.toLatin1());
        put(11, 10, zel::text::Gbk::encode(row.name));
        put(21, 20, zel::text::Gbk::encode(row.dept));
        put(41, 6, QByteArray::number(row.qty), true);
        put(47, 10, QByteArray::number(row.price, 'f', 2), true);
        put(57, 8, QString(row.day).remove(u'-').toLatin1());
        rec[65] = row.used ? 'T' : 'F';
        chunk += rec;
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    chunk += '\x1A';
    f.write(chunk);
    const quint32 n = quint32(rows);
    f.seek(4);
    f.write(reinterpret_cast<const char*>(&n), 4);
}

void writeSqlite(Connection& conn, int rows)
{
    conn.execute(QStringLiteral("create table t (编号 varchar(10), 姓名 varchar(10), 部门 varchar(20), 数量 integer, "
                                "单价 decimal(10,2), 日期 datetime, 在用 bit)"));
    sqlite3* db = conn.handle();
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "insert into t values (?,?,?,?,?,?,?)", -1, &st, nullptr), db);
    Rng r;
    for (int i = 0; i < rows; ++i) {
        const Row row = makeRow(r, i);
        const QByteArray code = row.code.toUtf8(), name = row.name.toUtf8(), dept = row.dept.toUtf8(), day = row.day.toUtf8();
        sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, dept.constData(), int(dept.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 4, row.qty);
        sqlite3_bind_double(st, 5, row.price);
        sqlite3_bind_text(st, 6, day.constData(), int(day.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 7, row.used ? -1 : 0);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString dbf = dir.filePath(QStringLiteral("设备.dbf"));
    std::printf("rows: %d\n", rows);
    std::printf("writing the dBase file: %.2f s\n", seconds([&] { writeDbf(dbf, rows); }));
    Connection conn;
    conn.openFile(dir.filePath(QStringLiteral("lib.zel")), true);
    std::printf("writing the SQLite table: %.2f s\n", seconds([&] { writeSqlite(conn, rows); }));

    int count = 0;
    if (std::getenv("ZEL_BENCH_DBF_ONLY")) {
        attachExternalTable(conn, QStringLiteral("设备"), DbfTable::open(dbf));
        for (int i = 0; i < 5; ++i) {
            Query q(&conn);
            q.setSql(QStringLiteral("select * from [设备]"));
            q.open();
        }
        return 0;
    }
    const double sqliteOpen = best(3, [&] {
        Query q(&conn);
        q.setSql(QStringLiteral("select * from t"));
        q.open();
        count = q.recordCount();
    });
    std::printf("dataset over the SQLite table: %.3f s (%d rows)\n", sqliteOpen, count);

    const double dbfOpen = best(3, [&] {
        attachExternalTable(conn, QStringLiteral("设备"), DbfTable::open(dbf));
        Query q(&conn);
        q.setSql(QStringLiteral("select * from [设备]"));
        q.open();
        count = q.recordCount();
    });
    std::printf("dataset over the dBase table: %.3f s (%d rows)\n", dbfOpen, count);
    std::printf("ratio dBase / SQLite: %.2f (goal <= 1.5)\n", dbfOpen / sqliteOpen);
    if (std::getenv("ZEL_BENCH_DETAIL")) {
        auto rawScan = [&](const char* sql) {
            sqlite3_stmt* st = nullptr;
            check(sqlite3_prepare_v2(conn.handle(), sql, -1, &st, nullptr), conn.handle());
            qint64 sink = 0;
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    sink += sqlite3_column_bytes(st, c);
            sqlite3_finalize(st);
            return sink;
        };
        std::printf("raw scan SQLite: %.3f s\n", best(3, [&] { rawScan("select * from t"); }));
        std::printf("raw scan dBase: %.3f s\n", best(3, [&] { rawScan("select * from 设备"); }));
        std::printf("raw scan dBase with rowid: %.3f s\n", best(3, [&] { rawScan("select *, rowid from 设备"); }));
        std::printf("translation: %s\n", qPrintable(conn.translate(QStringLiteral("select * from [设备]"))));
        auto table = DbfTable::open(dbf);
        std::printf("cursor alone: %.3f s\n", best(3, [&] {
            auto c = table->rows();
            qint64 sink = 0;
            while (c->next())
                for (int i = 0; i < 7; ++i)
                    sink += c->cell(i).bytes.size();
        }));
    }
    return 0;
}
