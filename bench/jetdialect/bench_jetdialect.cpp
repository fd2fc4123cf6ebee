// Cost of the Jet dialect layer against raw SQLite on the same library file:
//   - translating a statement (first use) and finding it in the translation cache (later uses);
//   - inserting rows one statement at a time through Connection::execute with named
//     parameters, against one raw prepared statement reset for each row;
//   - a filtered, ordered query through Connection::prepare against the raw statement.
// The inserts and the queries each alternate five runs with the raw ones (ZEL_BENCH_ROUNDS); the
// best and the median of each.
// Usage: bench_jetdialect [rows]   (default 100000)

#include "platform/db/Connection.h"
#include "platform/db/JetTranslator.h"

#include "../BenchCommon.h"
#include "../BenchRounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "platform/db/NativeHandle.h"
#include <cstdio>

#include <sqlite3.h>

using namespace zel::db;

// Nanoseconds to milliseconds, keeping the fraction: 1,500,000 ns gives 1.5.
static double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    Connection db;
    db.openFile(dir.filePath(QStringLiteral("bench.zel")), true);
    db.execute(QStringLiteral(
        "create table 设备 (id counter, 编号 varchar(10), 名称 varchar(20), 价格 currency, 日期 DateTime, 在用 bit)"));
    // The raw side has a table of its own with the same columns, so each side's query reads only
    // rows which that side inserted.
    db.execute(QStringLiteral("create table raw设备 (id counter, 编号 varchar(10), 名称 varchar(20), 价格 currency, "
                              "日期 DateTime, 在用 bit)"));

    // Translation.
    const QString typical = QStringLiteral("SELECT UId,ULevel,UGroup,username from  usys_Users where (UId =:UserId) "
                                           "and (pwd =:Password or pwd =:Password1) "
                                           "and 日期 >= #1/31/2018# and Nz(名称, '') & 'x' <> '' order by id");
    const int translations = 20000;
    QElapsedTimer t;
    t.start();
    // The appended digit turns the final "id" into id0 to id6, so seven texts take turns. The
    // translator is called directly, without the connection.
    for (int i = 0; i < translations; ++i)
        JetTranslator::translate(typical + QString::number(i % 7));
    // Milliseconds to microseconds per statement: 100 ms over 20000 translations is 5 us.
    const double translateUs = msSince(t) * 1000.0 / translations;
    t.restart();
    // The text stays the same here, so the cost of a first translation is spread over 20000 calls
    // and hardly shows in the figure.
    for (int i = 0; i < translations; ++i)
        db.translate(typical);
    const double cachedUs = msSince(t) * 1000.0 / translations;

    // Inserts: each run adds the rows again, to both tables in turn.
    const QString insert = QStringLiteral(
        "insert into 设备 (编号, 名称, 价格, 日期, 在用) values (:code, :name, :price, :date, :on)");
    // One transaction holds all the rows, as on the raw side. Without it each insert would be
    // committed by itself, and the commits would hide the cost of the dialect layer.
    auto dialectInsert = [&] {
        db.beginTransaction();
        // For i = 101 the row is A101, 设备名称1, 50.5, 2018-04-12 and false. rawInsert has to build
        // the same values, or the byte totals of the two queries no longer agree.
        for (int i = 0; i < rows; ++i)
            db.execute(insert,
                       {{QStringLiteral("code"), QStringLiteral("A%1").arg(i)},
                        {QStringLiteral("name"), QStringLiteral("设备名称%1").arg(i % 100)},
                        {QStringLiteral("price"), i * 0.5},
                        {QStringLiteral("date"), QDate(2018, 1, 1).addDays(i % 365)},
                        {QStringLiteral("on"), i % 2 == 0}});
        db.commit();
    };
    // The handle belongs to db, so it is never closed here. Both sides thus work on one
    // connection, and their transactions must not overlap: each lambda commits before it returns.
    sqlite3* raw = zel::db::nativeHandle(db);
    auto rawInsert = [&] {
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "insert into raw设备 (编号, 名称, 价格, 日期, 在用) values (?, ?, ?, ?, ?)", -1, &st,
                           nullptr);
        for (int i = 0; i < rows; ++i) {
            // The byte arrays last for one pass of the loop while the statement lives on, so
            // SQLITE_TRANSIENT has SQLite take its own copy.
            const QByteArray code = QStringLiteral("A%1").arg(i).toUtf8();
            const QByteArray name = QStringLiteral("设备名称%1").arg(i % 100).toUtf8();
            const QByteArray date = QDate(2018, 1, 1).addDays(i % 365).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 3, i * 0.5);
            sqlite3_bind_text(st, 4, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            // True is stored as -1, the value Jet uses, and the raw query therefore tests for <> 0
            // and not for 1.
            sqlite3_bind_int(st, 5, i % 2 == 0 ? -1 : 0);
            sqlite3_step(st);
            // A statement that has been stepped must be reset before it can be bound and run
            // again. Reset keeps the old bindings, but all five are set anew for each row.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    };
    // The raw run comes first and is the reference, the dialect run is the measured side. Five
    // runs of 100000 rows leave 500000 in each table for the queries.
    const zel::bench::RoundsComparison inserted = zel::bench::alternatingRounds(
        5, [&](int) { return zel::bench::timed(rawInsert); }, [&](int) { return zel::bench::timed(dialectInsert); });

    // Query.
    qint64 n = 0;
    // The total starts again in each run, so the value compared at the end is that of the last run
    // alone.
    auto dialectQuery = [&] {
        n = 0;
        // Of each hundred names, 设备名称1 and 设备名称10 to 19 match, and only even rows are in use. That
        // leaves 10, 12, 14, 16 and 18, or 5 rows in 100.
        Statement q = db.prepare(QStringLiteral(
            "select 编号, 名称, 价格, 日期 from 设备 where 在用 = true and 名称 like '设备名称1%' order by 名称, id"));
        while (q.step()) {
            n += q.utf8(0).size() + q.utf8(1).size() + q.utf8(3).size();
            // The price is read only for the cost of fetching it, as in rawQuery; it is not part
            // of the total.
            q.real(2);
        }
    };
    qint64 m = 0;
    auto rawQuery = [&] {
        m = 0;
        sqlite3_stmt* st = nullptr;
        // The collation JET is not built into SQLite. The statement can be prepared only because
        // the handle comes from a connection that has it registered.
        sqlite3_prepare_v2(raw,
                           "select 编号, 名称, 价格, 日期 from raw设备 where 在用 <> 0 and 名称 like '设备名称1%' "
                           "order by 名称 collate JET, id",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Row 10 adds 27 bytes: 3 for A10, 14 for 设备名称10 in UTF-8 and 10 for the date.
            m += sqlite3_column_bytes(st, 0) + sqlite3_column_bytes(st, 1) + sqlite3_column_bytes(st, 3);
            sqlite3_column_double(st, 2);
        }
        sqlite3_finalize(st);
    };
    const zel::bench::RoundsComparison queried = zel::bench::alternatingRounds(
        5, [&](int) { return zel::bench::timed(rawQuery); }, [&](int) { return zel::bench::timed(dialectQuery); });

    std::printf("translation, first use:     %8.2f us per statement\n", translateUs);
    std::printf("translation, cached:        %8.2f us per statement\n", cachedUs);
    // The rounds are kept in seconds, hence the factor 1000 for milliseconds.
    std::printf("insert %d rows, dialect:  best %8.1f ms, median %8.1f ms\n", rows, inserted.measured.best() * 1000,
                inserted.measured.median() * 1000);
    std::printf("insert %d rows, raw:      best %8.1f ms, median %8.1f ms   ratio best %.2f, median %.2f\n", rows,
                inserted.reference.best() * 1000, inserted.reference.median() * 1000, inserted.bestRatio(),
                inserted.medianRatio());
    std::printf("filtered query, dialect:    best %8.1f ms, median %8.1f ms\n", queried.measured.best() * 1000,
                queried.measured.median() * 1000);
    std::printf("filtered query, raw:        best %8.1f ms, median %8.1f ms   ratio best %.2f, median %.2f  (%s)\n",
                queried.reference.best() * 1000, queried.reference.median() * 1000, queried.bestRatio(),
                queried.medianRatio(), n == m ? "same rows" : "ROWS DIFFER");
    // The check compares total text bytes, not row by row. A difference makes the program exit
    // with 1, after all figures are printed.
    return n == m ? 0 : 1;
}
