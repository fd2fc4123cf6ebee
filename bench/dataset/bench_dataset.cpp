// Dataset benchmark: opening "select * from t" over 1,000,000 rows against a raw SQLite scan
// that reads every column, the dataset's peak memory against the size of the values, a filter
// against the same condition in SQL, and 100,000 appends through the dataset against a raw
// prepared insert, each in one transaction. Each comparison: the best and the median of five
// runs (ZEL_BENCH_ROUNDS) alternating with its reference's.
//
// Usage: bench_dataset [rows]   (default 1000000)

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include "../BenchCommon.h"
#include "../BenchRounds.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "platform/db/NativeHandle.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace zel::db;

using namespace zel::bench;

namespace {

// The filter comparison looks for the first of these ten names together with price > 500.
// Departments are drawn evenly and about half the prices pass, so about 5% of the rows match, some
// 50,000 of 1,000,000.
const QStringList Depts = {QStringLiteral("研发部"),     QStringLiteral("销售部"),     QStringLiteral("财务部"),
                           QStringLiteral("人事部"),     QStringLiteral("生产一车间"), QStringLiteral("生产二车间"),
                           QStringLiteral("质量管理部"), QStringLiteral("采购部"),     QStringLiteral("总经理办公室"),
                           QStringLiteral("后勤保障部")};

// Texts are held as UTF-8, the form the raw insert binds directly; the dataset side has to turn
// them back into QString for each field.
struct Row {
    QByteArray code, name, dept, day, memo;
    qint64 qty;
    double price;
};

// Only the code depends on i; every other value comes from the draws on r, so two generators with
// the same seed give the same rows apart from the code. Adding, removing or moving a draw changes
// all rows after it. Row 0 has the code EQ100000.
Row makeRow(Rng& r, int i)
{
    Row row;
    row.code = "EQ" + QByteArray::number(100000 + i);
    const QString surnames = QString::fromUtf16(Surnames);
    const QString given = QString::fromUtf16(Given);
    QString name = surnames[r.below(int(surnames.size()))];
    name += given[r.below(int(given.size()))];
    // Half of the names get a second given character, so a name takes 6 or 9 bytes in UTF-8.
    if (r.below(2))
        name += given[r.below(int(given.size()))];
    row.name = name.toUtf8();
    row.dept = Depts[r.below(int(Depts.size()))].toUtf8();
    row.qty = r.below(1000);
    // Prices run from 0.00 to 999.99: a draw of 12345 gives 123.45.
    row.price = r.below(100000) / 100.0;
    // Days stop at 28 so that the date exists in every month; the years are 2010 to 2024.
    row.day = QString::asprintf("20%02d-%02d-%02d", 10 + r.below(15), 1 + r.below(12), 1 + r.below(28)).toUtf8();
    const QString pool = QString::fromUtf16(MemoPool);
    QString memo;
    for (int k = 0; k < 20; ++k)
        memo += pool[r.below(int(pool.size()))];
    row.memo = memo.toUtf8();
    return row;
}

// The caller finalizes the statement. SQL that does not compile ends the program in check, so the
// result needs no test.
sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    return st;
}

// The parameters go by position and must keep the column order of insertSql. SQLITE_STATIC makes
// SQLite use the row's own buffers without a copy, so the row has to live until the step is done;
// a temporary passed in the call does.
void insertRaw(sqlite3* db, sqlite3_stmt* st, const Row& row)
{
    sqlite3_bind_text(st, 1, row.code.constData(), int(row.code.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, row.name.constData(), int(row.name.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 3, row.dept.constData(), int(row.dept.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, 4, row.qty);
    sqlite3_bind_double(st, 5, row.price);
    sqlite3_bind_text(st, 6, row.day.constData(), int(row.day.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 7, row.memo.constData(), int(row.memo.size()), SQLITE_STATIC);
    check(sqlite3_step(st), db);
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
    // prepares for the next row.
    sqlite3_reset(st);
}

// Reads every column of every row of the statement; returns the rows and adds up the size of
// the values (8 bytes a number, the UTF-8 length of a text).
qint64 scan(sqlite3* db, sqlite3_stmt* st, qint64* valueBytes)
{
    qint64 rows = 0;
    qint64 bytes = 0;
    // Takes something from the values read, so that their reading has a visible use; the test near
    // the end of the function gives the sum an effect. Being unsigned, it may wrap around.
    quint64 sink = 0;
    const int n = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sink += quint64(sqlite3_column_int64(st, c));
                bytes += 8;
                break;
            case SQLITE_FLOAT:
                sink += quint64(sqlite3_column_double(st, c));
                bytes += 8;
                break;
            case SQLITE_TEXT: {
                // The text is fetched before its length: sqlite3_column_bytes then gives the UTF-8
                // length of that same text. An empty text has no first byte to add, hence the test
                // on len.
                const unsigned char* p = sqlite3_column_text(st, c);
                const int len = sqlite3_column_bytes(st, c);
                sink += len ? p[0] : 0;
                bytes += len;
                break;
            }
            case SQLITE_BLOB:
                bytes += sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
        ++rows;
    }
    // The loop also ends on an error; stopping here keeps a partial scan from passing as a full
    // one.
    check(rc, db);
    // Lets the caller scan again with the same statement, as the rounds of the open comparison do.
    sqlite3_reset(st);
    if (valueBytes)
        *valueBytes = bytes;
    if (sink == 42)
        std::printf(" ");
    return rows;
}

} // namespace

// The parts run in a fixed order on one table and one dataset: build, open, filter, append. The
// appends come last because they enlarge the table the other comparisons read.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number counts as 0 and so becomes 1 row.
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    // A tenth of the rows, between 1 and 100,000: 5,000 rows give 500 appends, 5 rows give 1.
    const int appends = std::max(1, std::min(100000, rows / 10));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.zel"));

    Connection conn;
    conn.openFile(path, true);
    conn.execute(QStringLiteral("create table t (id int identity(1,1) primary key, code varchar(20), name varchar(20), "
                                "dept varchar(20), qty integer, price float, day datetime, memo memo)"));
    sqlite3* db = zel::db::nativeHandle(conn);
    const char* insertSql = "insert into t (code, name, dept, qty, price, day, memo) values (?, ?, ?, ?, ?, ?, ?)";

    Rng rng;
    // This time includes making up the rows, so it is no measure of the insert alone.
    const double build = seconds([&] {
        sqlite3_stmt* ins = prepare(db, insertSql);
        check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
        for (int i = 0; i < rows; ++i)
            insertRaw(db, ins, makeRow(rng, i));
        check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
        sqlite3_finalize(ins);
    });
    std::printf("library: %d rows of 8 columns built in %.2f s\n", rows, build);

    // Open against a raw scan.
    qint64 valueBytes = 0;
    qint64 scanned = 0;
    sqlite3_stmt* all = prepare(db, "select * from t");
    scan(db, all, nullptr); // warm the file cache

    Query q(&conn);
    q.setSql(QStringLiteral("select * from t"));
    // The order matters: the resident size is noted, the peak restarted, and only then is the
    // dataset opened for the first time. Both differences are taken before the rounds, whose
    // repeated opens would blur them.
    const qint64 rssBefore = statusValue("VmRSS:");
    resetPeak();
    const double firstOpen = seconds([&] { q.open(); });
    const qint64 peak = statusValue("VmHWM:") - rssBefore;
    const qint64 held = statusValue("VmRSS:") - rssBefore;
    const RoundsComparison opened = alternatingRounds(
        5, [&](int) { return timed([&] { scanned = scan(db, all, &valueBytes); }); },
        [&](int) {
            // Closing stays outside the timing. Each round leaves the dataset open again, which
            // the counts, the filter and the appends below rely on.
            q.close();
            return timed([&] { q.open(); });
        });
    sqlite3_finalize(all);
    std::printf("open \"select * from t\": first open %.3f s; %d rows\n", firstOpen, q.recordCount());
    printRounds("  raw scan", opened.reference);
    printRounds("  dataset open", opened.measured);
    printRatio("dataset open / raw scan", opened.measured, opened.reference, "< 1.5");
    std::printf("memory: values %.1f MB, dataset peak %.1f MB (%.2fx, goal < 2.5), held after open "
                "%.1f MB (%.2fx)\n",
                valueBytes / 1048576.0, peak / 1048576.0, double(peak) / double(valueBytes), held / 1048576.0,
                double(held) / double(valueBytes));
    if (scanned != q.recordCount())
        std::printf("row counts differ: %lld scanned\n", static_cast<long long>(scanned));

    // Filter against the same condition in SQL.
    const QString condition = QStringLiteral("dept = '研发部' and price > 500");
    int filtered = 0;
    qint64 sqlRows = 0;
    const RoundsComparison filtering = alternatingRounds(
        5,
        [&](int) {
            return timed([&] {
                // Preparing the statement is part of the time here, while the raw scan above
                // reuses one prepared beforehand.
                Statement st = conn.prepare(QStringLiteral("select * from t where ") + condition);
                sqlRows = scan(db, st.handle(), nullptr);
            });
        },
        [&](int) {
            return timed([&] {
                // The filter is switched off first so that each round applies it anew to all rows
                // instead of finding it already in force.
                q.setFiltered(false);
                q.setFilter(condition);
                q.setFiltered(true);
                filtered = q.recordCount();
            });
        });
    std::printf("filter \"%s\": dataset %d rows, SQL select %lld rows\n", qPrintable(condition), filtered,
                static_cast<long long>(sqlRows));
    printRounds("  SQL select", filtering.reference);
    printRounds("  dataset filter", filtering.measured);
    printRatio("filter / SQL select", filtering.measured, filtering.reference, "");
    q.setFiltered(false);

    // Appends in one transaction.
    Rng rng2;
    // The rows are made before any timing and outlive all rounds. The generator starts from the
    // usual seed, so they repeat the values of the table's first rows, but their codes go on from
    // the last: EQ1100000 after 1,000,000 rows.
    std::vector<Row> extra;
    for (int i = 0; i < appends; ++i)
        extra.push_back(makeRow(rng2, rows + i));
    // The fields are looked up once, so the appends do not pay for a search by name; the dataset
    // is not closed again while these pointers are in use.
    Field* fCode = q.fieldByName(QStringLiteral("code"));
    Field* fName = q.fieldByName(QStringLiteral("name"));
    Field* fDept = q.fieldByName(QStringLiteral("dept"));
    Field* fQty = q.fieldByName(QStringLiteral("qty"));
    Field* fPrice = q.fieldByName(QStringLiteral("price"));
    Field* fDay = q.fieldByName(QStringLiteral("day"));
    Field* fMemo = q.fieldByName(QStringLiteral("memo"));
    // Each side runs five times, in turns (the table grows by the rows appended); the best and the
    // median run of each.
    auto datasetAppends = [&] {
        Transaction tx(conn);
        for (const Row& r : extra) {
            q.append();
            fCode->setValue(QString::fromUtf8(r.code));
            fName->setValue(QString::fromUtf8(r.name));
            fDept->setValue(QString::fromUtf8(r.dept));
            fQty->setValue(r.qty);
            fPrice->setValue(r.price);
            fDay->setValue(QString::fromUtf8(r.day));
            fMemo->setValue(QString::fromUtf8(r.memo));
            q.post();
        }
        tx.commit();
    };
    // Preparing and finalizing count in the time, once for all rows. The begin must be matched by
    // the commit before the dataset's turn, as both sides work on the same connection.
    auto rawAppends = [&] {
        sqlite3_stmt* ins = prepare(db, insertSql);
        check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
        for (const Row& r : extra)
            insertRaw(db, ins, r);
        check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
        sqlite3_finalize(ins);
    };
    // Both sides insert the same rows each round, which works because code has no unique index and
    // id is left to the database. Five rounds of 100,000 appends on each side add 1,000,000 rows.
    const RoundsComparison appended = alternatingRounds(
        5, [&](int) { return timed(rawAppends); }, [&](int) { return timed(datasetAppends); });
    std::printf("append %d rows in one transaction:\n", appends);
    printRounds("  raw prepared insert", appended.reference);
    printRounds("  dataset", appended.measured);
    printRatio("dataset appends / raw prepared insert", appended.measured, appended.reference, "");
    return 0;
}
