// External-source benchmarks, each a ratio within one run; every figure is the best and the
// median of five runs (ZEL_BENCH_ROUNDS) alternating with its reference's:
// - a dBase table of N rows (default 1,000,000) opened in the dataset as the table window opens
//   it (its rows read straight from the reader), against opening a SQLite library table of the
//   same rows with "select * from t" (goal: at most 1.5);
// - a CSV file of M rows (default 1,000,000) x 8 columns imported into a library table through
//   the table window's CSV import with the record rules of the dictionary attached (a default
//   and one unique field), against the sqlite3 shell's ".import" of the same file (goal: 2.5;
//   2.0 with the rules standing aside);
// - an Excel 97 workbook of K rows (default 60,000) imported into a library table, against
//   reading every cell of it with FreeXL alone (goal: 1.5). The workbook is made by LibreOffice
//   from an xlsx file.
//
// Usage: bench_sources [rows] [csvRows] [xlsRows]; ZEL_BENCH_ONLY=dbf|csv|xls runs one of them;
// ZEL_BENCH_BULK_ONLY or ZEL_BENCH_RULES_ONLY runs one of the two CSV imports.

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/output/CsvExchange.h"
#include "library/records/ImportRows.h"
#include "library/records/RecordRules.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/office/LibreOffice.h"
#include "platform/office/XlsxWriter.h"
#include "platform/sources/DbfTable.h"
#include "platform/sources/ExternalTableModule.h"
#include "platform/sources/XlsSource.h"
#include "platform/text/GbkCodec.h"

#include "../BenchCommon.h"
#include "../BenchRounds.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/db/NativeHandle.h"
#include <freexl.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <time.h>

using namespace zel;

using namespace zel::db;
using namespace zel::sources;

using namespace zel::bench;

namespace {

// makeRow draws an index with below(8), so the number of entries here and that bound must change
// together. The longest name has five characters, ten bytes in GBK, which fits the 20-byte dBase
// field.
const char* Depts[] = {"研发部", "销售部", "财务部", "人事部", "生产一车间", "生产二车间", "质量管理部", "采购部"};

// One generated record, shared by the dBase, SQLite, CSV and workbook writers. Each writer formats
// it for its own target, so a change of range here must still fit the narrowest of them, the fixed
// widths in writeDbf.
struct Row {
    QString code, name, dept, day;
    int qty;
    double price;
    bool used;
};

// Rows come from the sequence of draws, not from i alone, which sets only the code. writeDbf and
// writeSqlite each start a default Rng and call this once per row with no other draws between,
// which is how both tables get the same rows. An added or dropped draw shifts every later row.
Row makeRow(Rng& r, int i)
{
    Row row;
    // Row 0 gives EQ100000. The code rises with i, so no two rows share one, and the unique field
    // of the import table meets no duplicates. It fits the 10-byte dBase field up to i =
    // 99,899,999.
    row.code = QStringLiteral("EQ%1").arg(100000 + i);
    const QString s = QString::fromUtf16(Surnames), g = QString::fromUtf16(Given);
    row.name = QString(s[r.below(int(s.size()))]) + g[r.below(int(g.size()))];
    if (r.below(2))
        row.name += g[r.below(int(g.size()))];
    row.dept = QString::fromUtf8(Depts[r.below(8)]);
    row.qty = r.below(1000);
    row.price = r.below(100000) / 100.0;
    // Years run from 2010 to 2024, and the day stops at 28 so that the date exists in every month,
    // February included.
    row.day = QString::asprintf("20%02d-%02d-%02d", 10 + r.below(15), 1 + r.below(12), 1 + r.below(28));
    row.used = r.below(2);
    return row;
}

// Writes the dBase file directly (the table's own insert is one durable write per row).
void writeDbf(const QString& path, int rows)
{
    // The table class is used only to lay down a valid header. The widths add up to 65 bytes, and
    // with the leading deletion flag a record takes 66; the offsets passed to put below follow
    // from this list, so the two must be edited together.
    auto t = DbfTable::create(path,
                              {{QStringLiteral("编号"), 'C', 10, 0},
                               {QStringLiteral("姓名"), 'C', 10, 0},
                               {QStringLiteral("部门"), 'C', 20, 0},
                               {QStringLiteral("数量"), 'N', 6, 0},
                               {QStringLiteral("单价"), 'N', 10, 2},
                               {QStringLiteral("日期"), 'D', 8, 0},
                               {QStringLiteral("在用"), 'L', 1, 0}});
    // The table object is let go before the same path is opened again, so that the raw writes
    // below are the only ones made to the file.
    t.reset();
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    QByteArray head = f.read(32);
    // The dBase header keeps its own length in bytes 8-9 and the record length in bytes 10-11, low
    // byte first: a 66-byte record is stored as 0x42 0x00. Records begin right at headerLength.
    const int headerLength = uchar(head[8]) | uchar(head[9]) << 8;
    const int recordLength = uchar(head[10]) | uchar(head[11]) << 8;
    f.seek(headerLength);
    Rng r;
    QByteArray rec(recordLength, ' ');
    QByteArray chunk;
    for (int i = 0; i < rows; ++i) {
        const Row row = makeRow(r, i);
        // The buffer is reused, so it is blanked for each row; otherwise a shorter value would
        // leave the tail of the previous one behind. The space left in byte 0 marks the record as
        // not deleted.
        rec.fill(' ');
        // Copies b into a field of the given width without checking its length, so b must not be
        // longer than width or it would run into the next field. Numbers are right-aligned: 42 in
        // the six-byte field at 41 lands at offset 45, behind four spaces.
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
    // The 0x1A end-of-file mark follows the last record and goes out with whatever remains of the
    // chunk, so even zero rows give a terminated file.
    chunk += '\x1A';
    f.write(chunk);
    // The header was made for an empty table, so the record count in bytes 4-7 has to be put in
    // afterwards. The bytes are written in the machine's own order, which agrees with the format's
    // low-byte-first order on a little-endian machine.
    const quint32 n = quint32(rows);
    f.seek(4);
    f.write(reinterpret_cast<const char*>(&n), 4);
}

void writeSqlite(Connection& conn, int rows)
{
    conn.execute(QStringLiteral("create table t (编号 varchar(10), 姓名 varchar(10), 部门 varchar(20), 数量 integer, "
                                "单价 decimal(10,2), 日期 datetime, 在用 bit)"));
    // The table is created through the Connection, but its rows go through the raw SQLite handle
    // with one prepared statement, inside one transaction. Without that transaction each insert
    // would commit by itself.
    sqlite3* db = zel::db::nativeHandle(conn);
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "insert into t values (?,?,?,?,?,?,?)", -1, &st, nullptr), db);
    Rng r;
    for (int i = 0; i < rows; ++i) {
        const Row row = makeRow(r, i);
        const QByteArray code = row.code.toUtf8(), name = row.name.toUtf8(), dept = row.dept.toUtf8(),
                         day = row.day.toUtf8();
        // The byte arrays die at the end of each pass while the statement keeps its bindings past
        // sqlite3_reset, so SQLITE_TRANSIENT has SQLite take its own copy.
        sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, dept.constData(), int(dept.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 4, row.qty);
        sqlite3_bind_double(st, 5, row.price);
        sqlite3_bind_text(st, 6, day.constData(), int(day.size()), SQLITE_TRANSIENT);
        // A true bit is stored as -1, the same form in which makeLibrary writes isUnique.
        sqlite3_bind_int64(st, 7, row.used ? -1 : 0);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
}

void dbfBench(int rows)
{
    QTemporaryDir dir;
    const QString dbf = dir.filePath(QStringLiteral("设备.dbf"));
    std::printf("rows: %d\n", rows);
    std::printf("writing the dBase file: %.2f s\n", seconds([&] { writeDbf(dbf, rows); }));
    Connection conn;
    conn.openFile(dir.filePath(QStringLiteral("lib.zel")), true);
    std::printf("writing the SQLite table: %.2f s\n", seconds([&] { writeSqlite(conn, rows); }));

    int count = 0;
    // This mode opens the attached table five times through the SQL path, without
    // openFromAttachedTable, and returns before the comparison. It prints no timings beyond those
    // of writing the two files.
    if (std::getenv("ZEL_BENCH_DBF_ONLY")) {
        attachExternalTable(conn, QStringLiteral("设备"), DbfTable::open(dbf));
        for (int i = 0; i < 5; ++i) {
            Query q(&conn);
            q.setSql(QStringLiteral("select * from [设备]"));
            q.open();
        }
        return;
    }
    int dbfCount = 0;
    // The first function is the reference, the second the measured side. Each Query lives inside
    // its timed function, so closing the dataset counts as well as opening it; on the dBase side,
    // opening the file and attaching it count too, in every round.
    const RoundsComparison opened = alternatingRounds(
        5,
        [&](int) {
            return timed([&] {
                Query q(&conn);
                q.setSql(QStringLiteral("select * from t"));
                q.open();
                count = q.recordCount();
            });
        },
        [&](int) {
            // As the table window opens an external table: its rows read straight into the dataset.
            return timed([&] {
                attachExternalTable(conn, QStringLiteral("设备"), DbfTable::open(dbf));
                Query q(&conn);
                q.setSql(QStringLiteral("select * from [设备]"));
                // The direct read is tried first; when it reports false, the query is opened in
                // the ordinary way through SQL, so the round still yields a dataset.
                if (!openFromAttachedTable(q))
                    q.open();
                dbfCount = q.recordCount();
            });
        });
    std::printf("dataset over the SQLite table: best %.3f s, median %.3f s (%d rows)\n", opened.reference.best(),
                opened.reference.median(), count);
    std::printf("dataset over the dBase table: best %.3f s, median %.3f s (%d rows)\n", opened.measured.best(),
                opened.measured.median(), dbfCount);
    std::printf("ratio dBase / SQLite: best %.2f, median %.2f (goal <= 1.5); of processor time: best %.2f, median "
                "%.2f\n",
                opened.bestRatio(), opened.medianRatio(), opened.bestCpuRatio(), opened.medianCpuRatio());
    if (std::getenv("ZEL_BENCH_DETAIL")) {
        // Steps through a statement without any dataset, to show how much of the time is SQLite's
        // own. Asking for the byte length makes SQLite fetch each value, and turns numbers into
        // text as well.
        auto rawScan = [&](const char* sql) {
            sqlite3_stmt* st = nullptr;
            check(sqlite3_prepare_v2(zel::db::nativeHandle(conn), sql, -1, &st, nullptr), zel::db::nativeHandle(conn));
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
        // The lowest layer: the file's cursor with no SQLite above it. The 7 is the number of
        // fields that writeDbf defines.
        std::printf("cursor alone: %.3f s\n", best(3, [&] {
                        auto c = table->rows();
                        qint64 sink = 0;
                        while (c->next())
                            for (int i = 0; i < 7; ++i)
                                sink += c->cell(i).bytes.size();
                    }));
    }
}

// ---- CSV import ------------------------------------------------------------------------------

// CPU time of the calling thread, and of the finished child processes: on a busy machine their
// ratio varies less than the ratio of wall times.
double threadCpuSeconds()
{
    // Work done by other threads is not in this figure; it shows only in the wall time measured
    // beside it.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double childrenCpuSeconds()
{
    // The total covers user and system time of children that have ended and been waited for, and
    // it only grows, so callers take the difference of two readings.
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The header line of the CSV file and of the workbook, in the order in which both writers emit
// their values. The names match columns of the table in makeLibrary; id and 登记人 are absent, so 登记人
// is left to the default in the dictionary.
const char* const ImportColumns = "编号,姓名,部门,数量,单价,日期,在用,备注";

void writeCsv(const QString& path, int rows)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Values are joined without quoting, so none of them may contain a comma, a quote or a line
    // break. The memo takes one extra draw after each makeRow; writeXls draws in the same order.
    QString chunk = QString::fromUtf8(ImportColumns) + QStringLiteral("\r\n");
    Rng r;
    const QString memo = QString::fromUtf16(MemoPool);
    for (int i = 0; i < rows; ++i) {
        const Row row = makeRow(r, i);
        chunk += row.code + u',' + row.name + u',' + row.dept + u',' + QString::number(row.qty) + u','
            + QString::number(row.price, 'f', 2) + u',' + row.day + u',' + (row.used ? u'1' : u'0') + u','
            + memo.mid(r.below(20), 6) + QStringLiteral("\r\n");
        // The size here counts UTF-16 units, not GBK bytes. The check comes after a whole row, so
        // encoding chunk by chunk cannot split a character.
        if (chunk.size() > (1 << 20)) {
            f.write(zel::text::Gbk::encode(chunk));
            chunk.clear();
        }
    }
    f.write(zel::text::Gbk::encode(chunk));
}

// The library of the table window: system tables, and the import table with an index on its
// unique field.
void makeLibrary(TDModule& module, const QString& path)
{
    // Both callers point DModule at this module first, because CreateSystemTables takes no
    // connection of its own. The system tables must exist before the usys_dict rows can be
    // inserted.
    module.ADOConnection->open(LibraryConnectionString(path), true);
    CreateSystemTables();
    module.ADOConnection->execute(QStringLiteral(
        "create table 导入 (id counter primary key, 编号 varchar(10), 姓名 varchar(10), 部门 varchar(20), "
        "数量 integer, 单价 double, 日期 datetime, 在用 bit, 备注 varchar(20), 登记人 varchar(10))"));
    // A plain index: SQLite would accept a repeated 编号, and uniqueness is stated only by the
    // isUnique row in the dictionary below.
    module.ADOConnection->execute(QStringLiteral("create index 导入_编号 on 导入 (编号)"));
    // The dictionary: 登记人 has a default, 编号 is unique.
    module.ADOConnection->execute(QStringLiteral("insert into usys_dict (TableName, EField, DefaultValue) "
                                                 "values ('导入', '登记人', '系统导入')"));
    module.ADOConnection->execute(QStringLiteral("insert into usys_dict (TableName, EField, isUnique) "
                                                 "values ('导入', '编号', -1)"));
}

void csvBench(int rows)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("导入.csv"));
    std::printf("CSV rows: %d\n", rows);
    std::printf("writing the CSV file: %.2f s\n", seconds([&] { writeCsv(csv, rows); }));

    // The sqlite3 shell: a new database, the table made from the header.
    auto shellRun = [&](int run) -> std::optional<Timing> {
        // Each run gets its own database file, removed afterwards even when the shell failed, so
        // that .import always creates table t from the header line rather than adding to an old
        // one.
        const QString shellDb = dir.filePath(QStringLiteral("shell%1.db").arg(run));
        bool shellOk = false;
        const double cpuBefore = childrenCpuSeconds();
        const double wall = seconds([&] {
            QProcess p;
            p.start(QStringLiteral("sqlite3"),
                    {shellDb, QStringLiteral(".mode csv"), QStringLiteral(".import '%1' t").arg(csv)});
            // Waits without a time limit, and is false too when the program could not be started.
            // The wait also collects the child, which getrusage needs before its processor time
            // appears in the reading taken next.
            shellOk = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        });
        const double cpu = childrenCpuSeconds() - cpuBefore;
        QFile::remove(shellDb);
        if (!shellOk)
            return std::nullopt;
        return Timing{wall, cpu};
    };

    // The table window's CSV import into a library table, with the dictionary's rules attached
    // to its dataset: standing aside as during the window's own import command, and applied to
    // every record as the main window's append command runs them.
    std::vector<double> rereadBulk, rereadRules; // the import and the whole table read anew
    auto import = [&](bool rulesApplied, int run) {
        const QString file = dir.filePath(QStringLiteral("%1%2.zel").arg(rulesApplied ? "rules" : "bulk").arg(run));
        Timing timing;
        {
            // The inner block makes the query, the rules and the module go, in that order, before
            // the library file is removed below.
            TDModule module;
            DModule = &module;
            makeLibrary(module, file);
            RecordRulesContext ctx;
            ctx.title = ctx.table = QStringLiteral("导入");
            RecordRules rules(ctx, {});
            Query q(module.ADOConnection);
            q.setSql(QStringLiteral("select * from 导入"));
            q.open();
            rules.loadFieldRules(q);
            // Confirms that the dictionary rows reached the rules: one unique field, and two
            // entries in defaultValues for the single default. A mismatch is only printed, and the
            // import still runs, so its figures would then not stand for the rules.
            if (rules.context().uniqueFields != QStringList{QStringLiteral("编号")}
                || rules.context().defaultValues.size() != 2)
                std::printf("the dictionary's rules were not read: unique %s, defaults %s\n",
                            qPrintable(rules.context().uniqueFields.join(u',')),
                            qPrintable(rules.context().defaultValues.join(u',')));
            rules.attach(q);
            rules.setBulk(!rulesApplied);
            bool ok = false;
            const double cpuBefore = threadCpuSeconds();
            timing.wall = seconds([&] { ok = ImportCsv(csv, &q); });
            timing.cpu = threadCpuSeconds() - cpuBefore;
            // The window shows the rows as the table is read anew behind: the rest of it read
            // here, apart, for the count.
            const double reread = seconds([&] { q.waitForLoaded(); });
            (rulesApplied ? rereadRules : rereadBulk).push_back(timing.wall + reread);
            // recordCount is compared only after waitForLoaded, when the table has been read to
            // its end. Since every generated code is distinct, all rows should arrive even with
            // the unique rule applied.
            if (!ok || q.recordCount() != rows)
                std::printf("CSV import (%s) FAILED: %d rows\n", rulesApplied ? "rules" : "bulk", q.recordCount());
            q.close();
            module.ADOConnection->close();
            DModule = nullptr;
        }
        QFile::remove(file);
        return timing;
    };

    // Each variable switches off the other import. With both set, neither import runs and only the
    // shell's figures are printed.
    const bool bulk = !qEnvironmentVariableIsSet("ZEL_BENCH_RULES_ONLY");
    const bool applied = !qEnvironmentVariableIsSet("ZEL_BENCH_BULK_ONLY");
    Rounds shell, aside, rulesTiming;
    for (int run = 0; run < benchRounds(5); ++run) {
        // A round runs the shell, then the imports, so all sides meet similar machine load. If the
        // shell fails, the benchmark ends here without any report, as there is no reference for a
        // ratio.
        const std::optional<Timing> s = shellRun(run);
        if (!s) {
            std::printf("the sqlite3 shell did not run (install the sqlite3 package)\n");
            return;
        }
        shell.add(*s);
        if (bulk)
            aside.add(import(false, run));
        if (applied)
            rulesTiming.add(import(true, run));
    }
    printRounds("sqlite3 .import", shell);
    auto report = [&](const char* what, const Rounds& t, const char* goal) {
        const QByteArray title = QByteArray("CSV import, ") + what + " (" + QByteArray::number(rows) + " rows)";
        printRounds(title.constData(), t);
        const QByteArray ratio = QByteArray("CSV import (") + what + ") / sqlite3 .import";
        printRatio(ratio.constData(), t, shell, goal);
    };
    // Takes import plus rereading, one sum per round, against the shell's wall time: 2.0 s of
    // import and 0.4 s of rereading against 1.2 s gives 2.00. The vector must not be empty, since
    // min_element is dereferenced.
    auto whole = [&](const char* what, const std::vector<double>& t) {
        std::printf("  with every row of the table read anew after it (%s): best %.3f s, median %.3f s, ratio best "
                    "%.2f, median %.2f\n",
                    what, *std::min_element(t.begin(), t.end()), medianOf(t),
                    *std::min_element(t.begin(), t.end()) / shell.best(), medianOf(t) / shell.median());
    };
    if (bulk) {
        report("rules standing aside", aside, "<= 2.0");
        whole("rules standing aside", rereadBulk);
    }
    if (applied) {
        report("record rules applied", rulesTiming, "<= 2.5");
        whole("record rules applied", rereadRules);
    }
}

// ---- xls import ------------------------------------------------------------------------------

// An Excel 97 workbook of the rows: written as xlsx, converted by LibreOffice.
QString writeXls(const QString& folder, int rows)
{
    // The sheet has one heading row above the data, and the xls format ends at 65,536 rows, so at
    // most 65,535 data rows fit; the default of 60,000 stays below that.
    const QString xlsx = folder + QStringLiteral("/人员.xlsx");
    {
        zel::office::XlsxWriter w(xlsx);
        w.addSheet(QStringLiteral("人员"));
        const QStringList heads = QString::fromUtf8(ImportColumns).split(u',');
        for (int c = 0; c < heads.size(); ++c)
            w.writeText(0, c, heads[c]);
        Rng r;
        const QString memo = QString::fromUtf16(MemoPool);
        for (int i = 0; i < rows; ++i) {
            const Row row = makeRow(r, i);
            w.writeText(i + 1, 0, row.code);
            w.writeText(i + 1, 1, row.name);
            w.writeText(i + 1, 2, row.dept);
            w.writeNumber(i + 1, 3, row.qty);
            w.writeNumber(i + 1, 4, row.price);
            // A null QTime with a valid date gives midnight, so the cell holds the bare day.
            w.writeDateTime(i + 1, 5, QDateTime(QDate::fromString(row.day, Qt::ISODate), QTime()), false);
            w.writeNumber(i + 1, 6, row.used ? 1 : 0);
            w.writeText(i + 1, 7, memo.mid(r.below(20), 6));
        }
        // The workbook must be complete on disk before LibreOffice opens it, hence the close and
        // the end of the block before the conversion.
        w.close();
    }
    return zel::office::LibreOffice::convert(xlsx, QStringLiteral("xls"), folder);
}

void xlsBench(int rows)
{
    if (!zel::office::LibreOffice::isInstalled()) {
        std::printf("LibreOffice is not installed: no Excel 97 workbook to read\n");
        return;
    }
    QTemporaryDir dir;
    std::printf("xls rows: %d\n", rows);
    QString xls;
    std::printf("writing the workbook: %.2f s\n", seconds([&] { xls = writeXls(dir.path(), rows); }));
    // The variable's value is the target path. QFile::copy does not overwrite, so a file already
    // there stays as it was.
    if (qEnvironmentVariableIsSet("ZEL_BENCH_KEEP"))
        QFile::copy(xls, qEnvironmentVariable("ZEL_BENCH_KEEP"));

    qint64 cells = 0;
    // Reads every cell but keeps only its type, as the least work a reader of the sheet can do.
    // The sheet has to be selected before its dimensions are asked for. The count includes the
    // heading row: 60,000 rows by 8 columns make 480,008 cells. A workbook that cannot be opened
    // ends the whole program.
    auto freexlRun = [&](int) {
        return timed([&] {
            const void* h = nullptr;
            if (freexl_open(QFile::encodeName(xls).constData(), &h) != FREEXL_OK)
                std::exit(1);
            unsigned int n = 0;
            unsigned short columns = 0;
            freexl_select_active_worksheet(h, 0);
            freexl_worksheet_dimensions(h, &n, &columns);
            qint64 sink = 0;
            for (unsigned int r = 0; r < n; ++r)
                for (unsigned short c = 0; c < columns; ++c) {
                    FreeXL_CellValue v;
                    freexl_get_cell_value(h, r, c, &v);
                    sink += v.type;
                }
            cells = qint64(n) * columns;
            freexl_close(h);
        });
    };

    // The import as the table window runs it: the workbook opened, its sheet read and its rows
    // appended to the window's dataset in one transaction. The table is emptied between runs.
    TDModule module;
    // Unlike the CSV benchmark, one library serves all rounds, and no record rules are attached to
    // its dataset.
    DModule = &module;
    makeLibrary(module, dir.filePath(QStringLiteral("lib.zel")));
    Query q(module.ADOConnection);
    q.setSql(QStringLiteral("select * from 导入"));
    int count = 0;
    auto importRun = [&](int) {
        // Emptying the table and reopening the dataset happen outside the timing. Without the
        // delete, rows would pile up from round to round; without the reopening, the dataset would
        // still hold the earlier ones.
        module.ADOConnection->execute(QStringLiteral("delete from 导入"));
        q.close();
        q.open();
        double opening = 0, reading = 0, appending = 0;
        const Timing t = timed([&] {
            // Declared before the table, so the source is destroyed after it. Both go inside the
            // timed function, so their release counts in the total but in none of the three
            // partial times.
            std::unique_ptr<zel::sources::XlsSource> source;
            std::shared_ptr<zel::sources::ExternalTable> table;
            opening = seconds([&] { source = std::make_unique<zel::sources::XlsSource>(xls); });
            reading = seconds([&] { table = source->table(QStringLiteral("人员")); });
            appending = seconds([&] {
                const ImportResult result = ImportRows(*table, q, ImportOptions{});
                if (result.outcome != ImportResult::Outcome::Done)
                    std::printf("import failed: %s\n", qPrintable(result.message));
            });
        });
        if (std::getenv("ZEL_BENCH_DETAIL"))
            std::printf("  workbook opened %.3f s, sheet read %.3f s, rows imported %.3f s\n", opening, reading,
                        appending);
        count = q.recordCount();
        return t;
    };
    const RoundsComparison c = alternatingRounds(5, freexlRun, importRun);
    q.close();
    std::printf("FreeXL alone: %lld cells; xls import: %d rows\n", static_cast<long long>(cells), count);
    printRounds("FreeXL alone", c.reference);
    printRounds("xls import", c.measured);
    printRatio("xls import / FreeXL alone", c.measured, c.reference, "<= 1.5");
    module.ADOConnection->close();
    DModule = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, so a mistyped argument runs that benchmark with
    // no rows.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int csvRows = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int xlsRows = argc > 3 ? std::atoi(argv[3]) : 60000;
    // A value other than dbf, csv or xls matches none of the tests below, so nothing runs and the
    // program still returns 0.
    const QByteArray only = qgetenv("ZEL_BENCH_ONLY");
    // The reset comes before the session setting and the message hook, so that it cannot undo
    // them.
    ResetGlobalState();
    session().NetworkMode = false; // a library file
    // There is no window in this program, so messages from the library code go to stderr, apart
    // from the figures on stdout.
    ShowMessageHook = [](const QString& text, const QString&, MessageIcon) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    };
    if (only.isEmpty() || only == "dbf")
        dbfBench(rows);
    if (only.isEmpty() || only == "csv")
        csvBench(csvRows);
    if (only.isEmpty() || only == "xls")
        xlsBench(xlsRows);
    return 0;
}
