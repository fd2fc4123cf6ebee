// Structure changes (offscreen, one run) on a table of 8 columns and an index, each on a fresh
// table made before the timing, against SQLite doing the same by hand on the same engine:
// - adding a 字符 column with its dictionary row, committed / SQLite's ADD COLUMN, committed;
// - changing 整数 to 浮点 / the rebuild by hand in one transaction (create, insert … select,
//   drop, rename, index);
// - dropping a column / SQLite's DROP COLUMN;
// - copying structure and rows (SELECT … INTO) / create table + insert … select by hand;
// - the table manager showing a table's fields, and the dictionary selecting one application of
//   200 (one timing each, goal 100 ms).
// Each pair alternates five times (ZEL_BENCH_ROUNDS); the best and the median of each.
//
// Usage: bench_definition [rows]   (default 1000000)

#include "../BenchCommon.h"
#include "../BenchRounds.h"

#include "definition/ColumnStatements.h"
#include "definition/DictionaryRules.h"
#include "definition/TfrmDict.h"
#include "definition/Tfrmdbmanager.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/NativeHandle.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace zel;
using namespace zel::bench;

namespace {

sqlite3* raw(zel::db::Connection& c)
{
    return zel::db::nativeHandle(c);
}

void sql(sqlite3* db, const char* text)
{
    check(sqlite3_exec(db, text, nullptr, nullptr, nullptr), db);
}

// The table `name` of 8 columns and `rows` rows, with an index on its code.
void makeTable(zel::db::Connection& c, const char* name, int rows)
{
    sqlite3* db = raw(c);
    const QByteArray n(name);
    sql(db, ("drop table if exists \"" + n + "\"").constData());
    c.execute(QStringLiteral("create table [%1] (id int identity(1,1) primary key, code varchar(20), name varchar(20), "
                             "dept varchar(20), qty integer, price float, day datetime, memo varchar(80))")
                  .arg(QString::fromUtf8(name)));
    sql(db, "begin");
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db,
                             ("insert into \"" + n
                              + "\" (code, name, dept, qty, price, day, memo) values "
                                "(?, '车床', '设备科', ?, ?, '2020-01-02', '维修记录')")
                                 .constData(),
                             -1, &st, nullptr),
          db);
    for (int i = 0; i < rows; ++i) {
        const QByteArray code = "EQ" + QByteArray::number(1000000 + i);
        sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, i % 1000);
        sqlite3_bind_double(st, 3, (i % 10000) / 100.0);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sql(db, "commit");
    sql(db, ("create index \"" + n + "_code\" on \"" + n + "\" (code)").constData());
}

// The application whose table is t, as the dictionary editor changes it.
const QString BenchTitle = QStringLiteral("设备台账");

void runOurs(zel::db::Connection& c, const def::ColumnStatements& s, bool withDictionary)
{
    zel::db::Transaction unit(c);
    for (const QString& text : s.statements)
        c.execute(text);
    if (withDictionary)
        WriteModuleDict(c, BenchTitle, DictWrite::Regenerate);
    unit.commit();
}

// A registry of `apps` applications below one folder, each with a table of `fields` columns and
// its dictionary rows; the first one is BenchTitle on the table t.
void makeRegistry(zel::db::Connection& c, int apps, int fields)
{
    zel::db::Transaction unit(c);
    c.execute(QStringLiteral(
        "insert into usys_system (parent, child, AppTitle, Flag, dispID) values ('0', '1', '设备', '', 0)"));
    for (int a = 0; a < apps; ++a) {
        const QString title = a == 0 ? BenchTitle : QStringLiteral("应用%1").arg(a);
        const QString table = a == 0 ? QStringLiteral("t") : QStringLiteral("表%1").arg(a);
        if (a > 0) {
            QStringList columns;
            for (int f = 0; f < fields; ++f)
                columns << QStringLiteral("字段%1 varchar(20)").arg(f);
            c.execute(QStringLiteral("create table [%1] (%2)").arg(table, columns.join(QLatin1Char(','))));
        }
        c.execute(QStringLiteral("insert into usys_system (parent, child, AppTitle, FirstTable, Flag, dispID) "
                                 "values ('1', :c, :t, :f, '0', :o)"),
                  {{"c", QStringLiteral("1%1").arg(a)}, {"t", title}, {"f", table}, {"o", a}});
        WriteModuleDict(c, title, DictWrite::Create);
    }
    unit.commit();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zel::ui::installIconKeepingStyle(); // as the program sets itself up
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    ResetGlobalState();
    session().NetworkMode = false;
    ProgramDir = dir.path() + QLatin1Char('/');
    ShowMessageHook = [](const QString& text, const QString&, MessageIcon) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    };
    auto module = std::make_unique<zel::TDModule>();
    DModule = module.get();
    module->ADOConnection->open(LibraryConnectionString(dir.filePath(QStringLiteral("bench.zel"))), true);
    zel::db::Connection& c = *module->ADOConnection;
    CreateSystemTables();
    sqlite3* db = raw(c);
    std::printf("tables of %d rows...\n", rows);

    // Alternated rounds, each side on a table prepared anew; the best and the median of each.
    const auto comparison = [&](const std::function<void()>& prepare, const std::function<void()>& reference,
                                const std::function<void()>& ours) {
        return alternatingRounds(
            5,
            [&](int) {
                prepare();
                return timed(reference);
            },
            [&](int) {
                prepare();
                return timed(ours);
            });
    };
    const auto fresh = [&] { makeTable(c, "t", rows); };

    const RoundsComparison add = comparison(
        fresh, [&] { sql(db, "alter table t add column hobby varchar(20) null"); },
        [&] {
            runOurs(c,
                    def::BuildColumnStatements(SqlDialect::Jet, def::ColumnChange::Add, def::ColumnType::Text,
                                               QStringLiteral("t"), QStringLiteral("hobby"), 20),
                    true);
        });
    const RoundsComparison alter = comparison(
        fresh,
        [&] {
            sql(db, "begin");
            // The same table as the one changed: its text columns keep the library's collation.
            sql(db,
                "create table t_new (id integer primary key autoincrement, code varchar(20) collate jet, "
                "name varchar(20) collate jet, dept varchar(20) collate jet, qty float, price float, day datetime, "
                "memo varchar(80) collate jet)");
            sql(db,
                "insert into t_new (id, code, name, dept, qty, price, day, memo) "
                "select id, code, name, dept, qty, price, day, memo from t");
            sql(db, "drop table t");
            sql(db, "alter table t_new rename to t");
            sql(db, "create index t_code on t (code)");
            sql(db, "commit");
        },
        [&] {
            runOurs(c,
                    def::BuildColumnStatements(SqlDialect::Jet, def::ColumnChange::Alter, def::ColumnType::Float,
                                               QStringLiteral("t"), QStringLiteral("qty"), 0),
                    false);
        });
    const RoundsComparison drop = comparison(
        fresh, [&] { sql(db, "alter table t drop column memo"); },
        [&] {
            runOurs(c,
                    def::BuildColumnStatements(SqlDialect::Jet, def::ColumnChange::Drop, def::ColumnType::Text,
                                               QStringLiteral("t"), QStringLiteral("memo"), 0),
                    false);
        });
    const RoundsComparison copy = comparison(
        [&] {
            if (!c.tableExists(QStringLiteral("t")))
                fresh();
            sql(db, "drop table if exists t_copy");
        },
        [&] {
            sql(db, "begin");
            sql(db, "create table t_copy as select * from t");
            sql(db, "commit");
        },
        [&] { c.execute(QStringLiteral("SELECT * INTO [t_copy] FROM [t]")); });

    double fields = 1e300;
    {
        Tfrmdbmanager manager;
        for (int i = 0; i < 3; ++i)
            fields = std::min(fields, seconds([&] { manager.TreeView1Click(QStringLiteral("t")); }));
    }

    // The dictionary of 200 applications of 30 fields each: selecting one in the tree.
    fresh();
    makeRegistry(c, 200, 30);
    double select = 1e300;
    {
        TfrmDict dictionary;
        dictionary.ReloadModuleTree();
        QTreeWidgetItem* folder = dictionary.TreeView1->topLevelItem(0)->child(0);
        for (int i = 0; i < 3; ++i) {
            select = std::min(select, seconds([&] { dictionary.TreeView1Click(folder->child(0)); }));
            select = std::min(select, seconds([&] { dictionary.TreeView1Click(folder->child(150)); }));
        }
    }

    std::printf("\n%-58s %10s %10s %8s %8s %8s\n", "measure", "ours best", "reference", "ratio", "median", "goal");
    const auto line = [](const char* what, const RoundsComparison& cmp, const char* goal) {
        std::printf("%-58s %8.1fms %8.1fms %8.2f %8.2f %8s\n", what, cmp.measured.best() * 1e3,
                    cmp.reference.best() * 1e3, cmp.bestRatio(), cmp.medianRatio(), goal);
    };
    line("add a 字符 column with its dictionary row / ADD COLUMN", add, "<= 2");
    line("整数 to 浮点 / the rebuild by hand", alter, "<= 1.2");
    line("drop a column / DROP COLUMN", drop, "<= 1.5");
    line("copy structure and rows / create table as select", copy, "<= 1.2");
    std::printf("%-58s %8.1fms %10s %8s %8s %8s\n", "the table manager shows a table's fields", fields * 1e3, "", "",
                "", "<= 100ms");
    std::printf("%-58s %8.1fms %10s %8s %8s %8s\n", "the dictionary selects an application", select * 1e3, "", "", "",
                "<= 100ms");
    return 0;
}
