// Server library benchmark: the same library built on a SQLite file and on a private PostgreSQL
// server on 127.0.0.1, and the server's times against the file's:
//   open      "select * from 人员 order by 姓名" over the rows (default 100,000): the first rows
//             (openAsync returning) and all rows (open); and the sort alone (the query counted
//             where it runs, no rows sent);
//   post      one field of one row edited and posted through a table dataset, time per post;
//   numbering 1 and 8 writer processes taking numbers by max()+1, each in its own write
//             transaction with its insert; numbers per second, numbers taken twice;
//   log-in    the round trips of opening the library and the login's reads (users table made when
//             missing, the active user ids, the login check), counted by a relay in between;
//   import    a CSV file of the rows appended to an empty table through the program's CSV import;
//   find      the find bar's fuzzy query over every field (FuzzyQueryCondition, the statement
//             opened whole) for a name and for digits, five rounds alternated, the best and the
//             median of each.
// Each timed measure alternates the file and the server five times (ZEL_BENCH_ROUNDS) and gives
// the best and the median of each.
// It measures and reports; it exits 0 whatever the figures.
//
// Usage: bench_serverlib [rows] [find|open]   ("find": the library built, then the find bar alone;
//        "open": the first sorted rows alone, five rounds alternated, the best and the median of each)
// (bench_serverlib --numbers <connection string> <count> is one writer process of the numbering.)

#include "RoundTripCounter.h"

#include "../../tests/support/PgTestServer.h"
#include "../BenchCommon.h"
#include "../BenchRounds.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/directory/Users.h"
#include "library/output/CsvExchange.h"
#include "library/query/FindRules.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QCoreApplication>
#include <QDate>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace zel;
using namespace zel::db;
using namespace zel::bench;

namespace {

const QString PeopleSchema = QStringLiteral(
    "create table 人员 (编号 integer, 姓名 varchar(20), 部门 varchar(20), 数量 integer, 单价 double, "
    "日期 datetime, 备注 varchar(60))");
const QString ImportSchema = QStringLiteral(
    "create table 导入 (编号 integer, 姓名 varchar(20), 部门 varchar(20), 数量 integer, 单价 double, "
    "日期 datetime, 备注 varchar(60))");
const QString NumbersSchema = QStringLiteral("create table 号码表 (号码 integer, 说明 varchar(20))");

const QStringList BenchDepts = {QStringLiteral("研发部"), QStringLiteral("销售部"),     QStringLiteral("财务部"),
                                QStringLiteral("人事部"), QStringLiteral("生产一车间"), QStringLiteral("质量管理部")};

void fillPeople(Connection& c, int rows)
{
    Rng r;
    const QString surnames = QString::fromUtf16(Surnames);
    const QString given = QString::fromUtf16(Given);
    const QString pool = QString::fromUtf16(MemoPool);
    Transaction tx(c);
    for (int i = 0; i < rows; ++i) {
        QString name = surnames[r.below(int(surnames.size()))];
        name += given[r.below(int(given.size()))];
        if (r.below(2))
            name += given[r.below(int(given.size()))];
        QString memo;
        for (int k = 0; k < 12; ++k)
            memo += pool[r.below(int(pool.size()))];
        c.execute(QStringLiteral("insert into 人员 (编号, 姓名, 部门, 数量, 单价, 日期, 备注) "
                                 "values (:a, :b, :c, :d, :e, :f, :g)"),
                  {{"a", i + 1},
                   {"b", name},
                   {"c", BenchDepts[r.below(int(BenchDepts.size()))]},
                   {"d", r.below(1000)},
                   {"e", r.below(100000) / 100.0},
                   {"f", QDate(2010 + r.below(15), 1 + r.below(12), 1 + r.below(28))},
                   {"g", memo}});
    }
    tx.commit();
}

// One comparison, the file the reference: the best and the median of each side (times `scale`, in
// `unit`) and of their ratio.
void line(const char* measure, const char* unit, const RoundsComparison& c, double scale, const char* goal)
{
    std::printf("%-44s file best %9.4f %s median %9.4f %s  server best %9.4f %s median %9.4f %s  ratio best %6.2f "
                "median %6.2f  (goal %s)\n",
                measure, c.reference.best() * scale, unit, c.reference.median() * scale, unit,
                c.measured.best() * scale, unit, c.measured.median() * scale, unit, c.bestRatio(), c.medianRatio(),
                goal);
    std::fflush(stdout);
}

// ---- find ------------------------------------------------------------------------------------

// The find bar's query for `text` over every field of 人员, as the table window opens it.
void findRows(Connection& c, const QString& text, int& found)
{
    Query q(&c);
    q.setSql(QStringLiteral("select * from 人员 where 1 = 0"));
    q.open();
    QList<FindField> fields;
    for (Field* f : q.fields())
        fields << FindField{f->name(), f->type()};
    q.close();
    const bool server = c.kind() == BackendKind::PostgresServer;
    q.setSql(NarrowedStatement(QStringLiteral("select * from 人员"),
                               FuzzyQueryCondition(fields, -1, text, session().JetSqlMode, server)));
    q.open();
    found = q.recordCount();
}

void findLine(Connection& file, Connection& pg, const QString& text)
{
    int foundFile = 0, foundServer = 0;
    const RoundsComparison c = alternatingRounds(
        5, [&](int) { return timed([&] { findRows(file, text, foundFile); }); },
        [&](int) { return timed([&] { findRows(pg, text, foundServer); }); });
    std::printf("%-44s file best %7.3f s median %7.3f s  server best %7.3f s median %7.3f s  ratio best %5.2f "
                "median %5.2f  (goal <= 1.5)\n",
                qPrintable(QStringLiteral("find bar, all fields, \"%1\"").arg(text)), c.reference.best(),
                c.reference.median(), c.measured.best(), c.measured.median(), c.bestRatio(), c.medianRatio());
    std::printf("    %d rows found on the file, %d on the server\n", foundFile, foundServer);
    std::fflush(stdout);
}

// ---- numbering -------------------------------------------------------------------------------

// One writer process: connects, says "ready", waits for a line, then takes `count` numbers, each
// by max()+1 in its own write transaction with the insert of its row.
int numberWorker(const QString& target, int count)
{
    Connection c;
    try {
        c.open(target);
        c.setLockWait(60000);
    } catch (const DbError& e) {
        QTextStream(stderr) << e.message() << '\n';
        return 1;
    }
    QTextStream out(stdout);
    out << "ready\n";
    out.flush();
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 1;
    for (int i = 0; i < count; ++i) {
        try {
            Transaction tx(c);
            const qint64 next = c.scalar(QStringLiteral("select max(号码) from 号码表")).toLongLong() + 1;
            c.execute(QStringLiteral("insert into 号码表 (号码, 说明) values (:n, :s)"),
                      {{"n", next}, {"s", QStringLiteral("取号")}});
            tx.commit();
        } catch (const DbError& e) {
            QTextStream(stderr) << e.message() << '\n';
            return 1;
        }
    }
    return 0;
}

struct NumberingRun {
    double seconds = 0;
    int taken = 0;
    int duplicates = 0;
    int failedWriters = 0;
};

NumberingRun runNumbering(Connection& c, const QString& target, int writers, int perWriter)
{
    c.execute(QStringLiteral("delete from 号码表"));
    std::vector<std::unique_ptr<QProcess>> procs;
    NumberingRun run;
    for (int w = 0; w < writers; ++w) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--numbers"), target, QString::number(perWriter)});
        procs.push_back(std::move(p));
    }
    for (auto& p : procs) {
        while (p->state() != QProcess::NotRunning && !p->canReadLine())
            p->waitForReadyRead(30000);
        p->readLine();
    }
    run.seconds = seconds([&] {
        for (auto& p : procs)
            p->write("go\n");
        for (auto& p : procs) {
            p->closeWriteChannel();
            if (!p->waitForFinished(600000))
                p->kill();
        }
    });
    for (auto& p : procs)
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            ++run.failedWriters;
    QSet<qint64> seen;
    Statement st = c.prepare(QStringLiteral("select 号码 from 号码表"));
    while (st.step()) {
        ++run.taken;
        if (seen.contains(st.int64(0)))
            ++run.duplicates;
        seen.insert(st.int64(0));
    }
    return run;
}

// ---- log-in ----------------------------------------------------------------------------------

// Opens the library on the data module's connection and does what the login dialog reads: the
// users table made when missing, the active user ids, the login check.
// A failure of the user ids is shown by the dialog, which goes on to the check: it is kept in
// `failure`.
bool logIn(const QString& connectionString, QString& failure)
{
    TDModule module;
    DModule = &module;
    module.ADOConnection->open(connectionString);
    CreateUsersTable();
    try {
        (void)GetActiveUserIds();
    } catch (const DbError& e) {
        failure = e.message().simplified();
    }
    const bool ok = CheckLogin(QStringLiteral("admin"), QString());
    DModule = nullptr;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--numbers") == 0) {
        QCoreApplication app(argc, argv);
        return numberWorker(QString::fromUtf8(argv[2]), std::atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    const bool findOnly = argc > 2 && qstrcmp(argv[2], "find") == 0;
    const bool openOnly = argc > 2 && qstrcmp(argv[2], "open") == 0;
    ResetGlobalState();
    session().NetworkMode = false;

    testsupport::PgTestServer server;
    if (!server.start()) {
        std::printf("no server: %s\n", qPrintable(server.error()));
        return 0;
    }
    const QString serverString = QStringLiteral(
                                     "Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
                                     .arg(server.host())
                                     .arg(server.port())
                                     .arg(server.database(), server.user());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.zel"));
    const QString fileString = LibraryConnectionString(path);

    try {
        Connection file;
        file.open(fileString, true);
        Connection pg;
        pg.open(serverString);
        for (Connection* c : {&file, &pg})
            for (const QString& sql : {PeopleSchema, ImportSchema, NumbersSchema})
                c->execute(sql);
        const double builtFile = seconds([&] { fillPeople(file, rows); });
        const double builtServer = seconds([&] { fillPeople(pg, rows); });
        std::printf("library: %d rows of 7 columns built in %.2f s on the file, %.2f s on the server (one insert a "
                    "row, one transaction)\n",
                    rows, builtFile, builtServer);
        if (findOnly) {
            findLine(file, pg, QStringLiteral("张"));
            findLine(file, pg, QStringLiteral("12"));
            return 0;
        }

        // Open sorted by a Chinese column: the first rows, then all.
        const QString sorted = QStringLiteral("select * from 人员 order by 姓名");
        Query qf(&file), qs(&pg);
        qf.setSql(sorted);
        qs.setSql(sorted);
        auto firstRows = [](Query& q) { return timed([&] { q.openAsync(); }); };
        auto allRows = [](Query& q) { return timed([&] { q.open(); }); };
        auto closed = [](Query& q, auto f) {
            q.close();
            const Timing t = f(q);
            return t;
        };
        const RoundsComparison first = alternatingRounds(
            5, [&](int) { return closed(qf, firstRows); }, [&](int) { return closed(qs, firstRows); });
        line("open sorted by 姓名, first rows", "s", first, 1, "ratio <= 1.5");
        if (openOnly)
            return 0;
        qf.close();
        qs.close();
        const RoundsComparison all = alternatingRounds(
            5, [&](int) { return closed(qf, allRows); }, [&](int) { return closed(qs, allRows); });
        line("open sorted by 姓名, all rows", "s", all, 1, "ratio <= 1.5");
        // Where the server's time goes: the sorted query run on the server without sending its
        // rows (the scan, the sort keys and the sort), against the same on the file.
        const QString countedSorted = QStringLiteral("select count(*) from (select * from 人员 order by 姓名) as s");
        const RoundsComparison serverWork = alternatingRounds(
            5, [&](int) { return timed([&] { file.scalar(countedSorted); }); },
            [&](int) { return timed([&] { pg.scalar(countedSorted); }); });
        line("    the sort alone, no rows sent", "s", serverWork, 1, "none");
        int sameOrder = qf.recordCount() == qs.recordCount();
        if (sameOrder) {
            // Rows of one name may come in any order: the names are compared.
            Field* nf = qf.fieldByName(QStringLiteral("姓名"));
            Field* ns = qs.fieldByName(QStringLiteral("姓名"));
            qf.first();
            qs.first();
            for (; !qf.eof() && sameOrder; qf.next(), qs.next())
                sameOrder = nf->asString() == ns->asString() ? 1 : 0;
        }
        std::printf("    %d rows on the file, %d on the server, %s\n", qf.recordCount(), qs.recordCount(),
                    sameOrder ? "in the same order" : "IN ANOTHER ORDER");
        qf.close();
        qs.close();

        // One post through a table dataset.
        const int posts = 200;
        Table tf(&file), ts(&pg);
        tf.setTableName(QStringLiteral("人员"));
        ts.setTableName(QStringLiteral("人员"));
        tf.open();
        ts.open();
        auto postRun = [&](Table& t, int run) {
            return timed([&] {
                for (int i = 0; i < posts; ++i) {
                    t.setRecNo(1 + (i * 397 + run * 13) % t.recordCount());
                    t.edit();
                    t.fieldByName(QStringLiteral("备注"))->setValue(QStringLiteral("改过%1-%2").arg(run).arg(i));
                    t.post();
                }
            });
        };
        const RoundsComparison posted = alternatingRounds(
            5, [&](int r) { return postRun(tf, r); }, [&](int r) { return postRun(ts, r); });
        line("one post (edit one field, post)", "ms", posted, 1000.0 / posts, "server <= 2 ms");
        tf.close();
        ts.close();

        // Numbering by writer processes.
        for (int writers : {1, 8}) {
            const int perWriter = writers == 1 ? 200 : 25;
            // Numbers per second of each round, alternating the file and the server.
            std::vector<double> ratesFile, ratesServer;
            int duplicates = 0, failed = 0;
            for (int r = 0; r < benchRounds(5); ++r) {
                const NumberingRun a = runNumbering(file, fileString, writers, perWriter);
                const NumberingRun b = runNumbering(pg, serverString, writers, perWriter);
                duplicates += a.duplicates + b.duplicates;
                failed += a.failedWriters + b.failedWriters;
                ratesFile.push_back(a.taken / a.seconds);
                ratesServer.push_back(b.taken / b.seconds);
            }
            const double bestFile = *std::max_element(ratesFile.begin(), ratesFile.end());
            const double bestServer = *std::max_element(ratesServer.begin(), ratesServer.end());
            const double medianFile = medianOf(ratesFile), medianServer = medianOf(ratesServer);
            std::printf("%-44s file best %9.0f /s median %9.0f /s  server best %9.0f /s median %9.0f /s  ratio best "
                        "%6.2f median %6.2f  (goal server >= file; duplicates %d, must be 0; failed writers %d)\n",
                        qPrintable(QStringLiteral("numbering, %1 writer process%2, numbers per second")
                                       .arg(writers)
                                       .arg(writers == 1 ? "" : "es")),
                        bestFile, medianFile, bestServer, medianServer, bestServer / bestFile,
                        medianServer / medianFile, duplicates, failed);
            std::fflush(stdout);
        }

        // Log-in round trips, through a relay that counts them.
        RoundTripCounter relay;
        if (relay.start(server.port())) {
            QString relayed = serverString;
            relayed.replace(QStringLiteral("Port=%1").arg(server.port()), QStringLiteral("Port=%1").arg(relay.port()));
            QString firstFailure, againFailure;
            const bool firstOk = logIn(relayed, firstFailure);
            const long long firstTrips = relay.trips();
            // The upgrade of the users table may fail on the server; the columns it adds are
            // added here by the stored name, so that the second log-in is the one of a library
            // whose users table is complete.
            for (const QString& sql : {QStringLiteral("alter table USYS_USERS add state char(4) null"),
                                       QStringLiteral("alter table USYS_USERS add username char(20) null"),
                                       QStringLiteral("update USYS_USERS set state = '正常'")}) {
                try {
                    pg.execute(sql);
                } catch (const DbError&) {
                    // already there
                }
            }
            relay.reset();
            const bool againOk = logIn(relayed, againFailure);
            const long long trips = relay.trips();
            std::printf("%-44s server %lld round trips (goal <= 50)%s\n", "log-in (open, users table, user ids, check)",
                        trips, againOk ? "" : " LOGIN FAILED");
            if (!againFailure.isEmpty())
                std::printf("    the user ids could not be read: %s\n", qPrintable(againFailure));
            std::printf("    the first log-in on a new library, making the users table: %lld round trips%s\n",
                        firstTrips, firstOk ? "" : ", LOGIN FAILED");
            if (!firstFailure.isEmpty())
                std::printf("    the user ids could not be read: %s\n", qPrintable(firstFailure));
        } else {
            std::printf("log-in: no relay port\n");
        }
        std::fflush(stdout);

        // The find bar over every field: a name, and digits (dates and amounts are searched).
        findLine(file, pg, QStringLiteral("张"));
        findLine(file, pg, QStringLiteral("12"));

        // CSV import into an empty table.
        const QString csv = dir.filePath(QStringLiteral("人员.csv"));
        {
            Table source(&file);
            source.setTableName(QStringLiteral("人员"));
            source.open();
            if (!ExportCsv(&source, csv))
                std::printf("import: the CSV file could not be written\n");
        }
        Table inf(&file), ins(&pg);
        inf.setTableName(QStringLiteral("导入"));
        ins.setTableName(QStringLiteral("导入"));
        int importedFile = 0, importedServer = 0;
        auto importRun = [&](Connection& c, Table& t, int& imported) {
            t.close();
            c.execute(QStringLiteral("delete from 导入"));
            t.open();
            const Timing time = timed([&] { ImportCsv(csv, &t); });
            imported = c.scalar(QStringLiteral("select count(*) from 导入")).toInt();
            return time;
        };
        const RoundsComparison imported = alternatingRounds(
            5, [&](int) { return importRun(file, inf, importedFile); },
            [&](int) { return importRun(pg, ins, importedServer); });
        line(qPrintable(QStringLiteral("CSV import of %1 rows").arg(rows)), "s", imported, 1, "ratio <= 1.5");
        std::printf("    %d rows imported on the file, %d on the server\n", importedFile, importedServer);
    } catch (const DbError& e) {
        std::printf("stopped by an error: %s\n", qPrintable(e.message()));
    }
    return 0;
}
