// Statistics benchmark, over a library table of 1,000,000 people: each statistic of the wizard
// (count by a category with its extra rows, sum by a category, sum by year and by year and
// month, three age ranges of one date field) against the same GROUP BY run by SQLite alone on
// the same connection, every row of its result read.
//
// Usage: bench_statistics [rows]   (default 1000000)

#include "library/core/Globals.h"
#include "library/query/StatisticsSql.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"

#include "../BenchCommon.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace zel;
using namespace zel::db;
using namespace zel::bench;

namespace {

const char* const Departments[] = {"办公室", "人事科", "设备科", "财务科", "后勤科", "信息中心",
                                   "一车间", "二车间", "三车间", "质检科", "采购科", "销售科"};
const char* const Schooling[] = {"博士", "硕士", "本科", "大专", "高中"};

void build(Connection& conn, int rows)
{
    conn.execute(QStringLiteral("create table 人员 (ID int identity(1,1) primary key, 编号 varchar(10), "
                                "性别 varchar(2), 部门 varchar(20), 学历 varchar(10), 出生日期 datetime, 工资 float)"));
    sqlite3* db = nativeHandle(conn);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "insert into 人员 (编号, 性别, 部门, 学历, 出生日期, 工资) values (?, ?, ?, ?, ?, ?)", -1,
                             &st, nullptr),
          db);
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    Rng r;
    for (int i = 0; i < rows; ++i) {
        const QByteArray code = QByteArray::number(1000000 + i);
        const QByteArray day = QString::asprintf("%04d-%02d-%02d", 1950 + r.below(56), 1 + r.below(12), 1 + r.below(28))
                                   .toUtf8();
        sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, r.below(2) ? "男" : "女", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, Departments[r.below(12)], -1, SQLITE_STATIC);
        if (r.below(50))
            sqlite3_bind_text(st, 4, Schooling[r.below(5)], -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(st, 4);
        sqlite3_bind_text(st, 5, day.constData(), int(day.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 6, 2000 + r.below(8000));
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(st);
}

// A statement run by SQLite alone, every column of every row read; the number of rows.
qint64 plain(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    qint64 n = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            (void)sqlite3_column_text(st, c);
        ++n;
    }
    check(rc, db);
    sqlite3_finalize(st);
    return n;
}

// A statement of the builder opened as the wizard opens its result.
qint64 opened(Connection& conn, const StatStatement& s)
{
    Query q(&conn);
    q.setSql(s.sql);
    for (const auto& p : s.params)
        q.setParam(p.first, p.second);
    q.open();
    return q.recordCount();
}

void report(const char* what, const Comparison& c, double goal)
{
    std::printf("%-44s sqlite %8.1f ms  ours %8.1f ms  ratio %.2f (goal <= %.1f)\n", what, c.reference.wall * 1000,
                c.measured.wall * 1000, c.ratio(), goal);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    ResetGlobalState();
    NetworkMode = false;
    TDModule module;
    DModule = &module;
    Connection& conn = *module.ADOConnection;
    conn.open(LibraryConnectionString(dir.filePath(QStringLiteral("bench.zel"))), true);
    const double built = seconds([&] { build(conn, rows); });
    std::printf("library: %d rows built in %.2f s\n", rows, built);
    sqlite3* db = nativeHandle(conn);
    constexpr int Runs = 3;

    const auto compare = [&](const char* what, const char* reference, const std::function<qint64()>& ours, double goal) {
        qint64 a = 0, b = 0;
        const Comparison c = fastestAlternating(
            Runs, [&](int) { return timed([&] { a = plain(db, reference); }); },
            [&](int) { return timed([&] { b = ours(); }); });
        if (a > b)
            std::printf("  (rows: sqlite %lld, ours %lld)\n", static_cast<long long>(a), static_cast<long long>(b));
        report(what, c, goal);
    };

    StatisticsSql count;
    count.setSource(QStringLiteral("人员"));
    count.setStatistic(StatKind::Count, QStringLiteral("学历"), QStringLiteral("学历"));
    compare("count by a category, with 未填", "select 学历, count(学历) from 人员 group by 学历 order by 学历",
            [&] { return opened(conn, count.grouped()) + conn.scalar(count.unfilledCount().sql).toLongLong(); }, 1.3);

    StatisticsSql sum;
    sum.setSource(QStringLiteral("人员"));
    sum.setStatistic(StatKind::Sum, QStringLiteral("工资"), QStringLiteral("工资"), QStringLiteral("部门"));
    compare("sum by a category", "select 部门, sum(工资) from 人员 group by 部门 order by 部门",
            [&] { return opened(conn, sum.grouped()); }, 1.3);

    StatisticsSql year;
    year.setSource(QStringLiteral("人员"));
    year.setStatistic(StatKind::ByYear, QStringLiteral("工资"), QStringLiteral("工资"), QStringLiteral("出生日期"));
    compare("sum by year", "select substr(出生日期,1,4), sum(工资) from 人员 group by 1 order by 1",
            [&] { return opened(conn, year.grouped()); }, 1.5);

    StatisticsSql month;
    month.setSource(QStringLiteral("人员"));
    month.setStatistic(StatKind::ByYearMonth, QStringLiteral("工资"), QStringLiteral("工资"), QStringLiteral("出生日期"));
    compare("sum by year and month", "select substr(出生日期,1,7), sum(工资) from 人员 group by 1 order by 1",
            [&] { return opened(conn, month.grouped()); }, 1.5);
    if (qEnvironmentVariableIsSet("ZEL_BENCH_TRY")) {
        const auto tryOne = [&](const char* what, const char* reference, const QString& sql) {
            compare(what, reference, [&] { return opened(conn, {sql, {}}); }, 1.5);
        };
        tryOne("left 7", "select substr(出生日期,1,7), sum(工资) from 人员 group by 1 order by 1",
               QStringLiteral("SELECT Left([出生日期],7) AS 年度月份, sum([工资]) AS 求和 FROM 人员 GROUP BY Left([出生日期],7) ORDER BY 1"));
        tryOne("left 4", "select substr(出生日期,1,4), sum(工资) from 人员 group by 1 order by 1",
               QStringLiteral("SELECT Left([出生日期],4) AS 年度, sum([工资]) AS 求和 FROM 人员 GROUP BY Left([出生日期],4) ORDER BY 1"));
        tryOne("count no order", "select 学历, count(学历) from 人员 group by 学历",
               QStringLiteral("SELECT [学历] AS [学历], count([学历]) AS 计数 FROM 人员 GROUP BY [学历]"));
        tryOne("count star", "select 学历, count(学历) from 人员 group by 学历",
               QStringLiteral("SELECT [学历] AS [学历], count([学历]) AS 计数, count(*) AS 全部 FROM 人员 GROUP BY [学历] ORDER BY 1"));
    }
    return 0;
}
