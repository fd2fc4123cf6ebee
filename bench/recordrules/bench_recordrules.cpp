// Record-rules benchmark, ratios within one run:
// - 100,000 new records through the rules engine (a default, an automatic number, a required and
//   a unique field; indexes on the number and the unique field) in one transaction (the engine's
//   run), against the same rows appended through the bare dataset in one transaction;
// - a multi-row copy of 10,000 selected rows against appending the same rows directly;
// - deleting all of 1,000,000 rows with progress against one SQL DELETE.
//
// Each figure is the best and the median of five runs (ZEL_BENCH_ROUNDS) alternating with its
// reference; the processor-time ratio is printed as well, for a machine busy with other work.
//
// Usage: bench_recordrules [records] [copies] [deleted]   (defaults 100000 10000 1000000)

#include "../BenchCommon.h"
#include "../BenchRounds.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/directory/OrgTree.h"
#include "library/records/RecordRules.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/db/NativeHandle.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

using namespace zel;

using namespace zel::db;

namespace {

using zel::bench::alternatingRounds;
using zel::bench::RoundsComparison;
using zel::bench::timed;
using zel::bench::Timing;

// One line of results: the best and the median of the two times, their ratios beside the goal,
// and the ratios of processor times.
void report(const char* what, int count, const char* unit, const char* reference, const char* measured,
            const RoundsComparison& c, double goal)
{
    std::printf("%s: %d%s  %s best %.3f s, median %.3f s  %s best %.3f s, median %.3f s  ratio best %.2f, median "
                "%.2f (goal <= %.1f)  processor time ratio best %.2f, median %.2f\n",
                what, count, unit, reference, c.reference.best(), c.reference.median(), measured, c.measured.best(),
                c.measured.median(), c.bestRatio(), c.medianRatio(), goal, c.bestCpuRatio(), c.medianCpuRatio());
}

const char* const Table =
    "create table %1 (id counter primary key, 编号 varchar(20), 姓名 varchar(20), 证号 varchar(20), "
    "备注 varchar(20), 数量 integer, 照片 image)";

void makeTable(Connection& c, const QString& name, bool indexes)
{
    c.execute(QString::fromUtf8(Table).arg(name));
    if (indexes) {
        c.execute(QStringLiteral("create index %1_bh on %1 (编号)").arg(name));
        c.execute(QStringLiteral("create index %1_zh on %1 (证号)").arg(name));
    }
}

std::unique_ptr<Query> open(Connection& c, const QString& table)
{
    auto q = std::make_unique<Query>(&c);
    q->setSql(QStringLiteral("select * from ") + table);
    q->open();
    return q;
}

void fill(DataSet& q, int i, bool number)
{
    if (number)
        q.fieldByName(QStringLiteral("编号"))->setAsString(QString::number(100000 + i));
    q.fieldByName(QStringLiteral("姓名"))->setAsString(QStringLiteral("员工"));
    q.fieldByName(QStringLiteral("证号"))->setAsString(QStringLiteral("Z%1").arg(i));
    q.fieldByName(QStringLiteral("备注"))->setAsString(QStringLiteral("2024"));
    q.fieldByName(QStringLiteral("数量"))->setAsInteger(i);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? atoi(argv[1]) : 100000;
    const int copies = argc > 2 ? atoi(argv[2]) : 10000;
    const int deleted = argc > 3 ? atoi(argv[3]) : 1000000;
    QTemporaryDir dir;
    ResetGlobalState();
    session().NetworkMode = false;
    TDModule module;
    DModule = &module;
    module.ADOConnection->open(LibraryConnectionString(dir.filePath(QStringLiteral("b.zel"))), true);
    Connection& c = *module.ADOConnection;
    CreateSystemTables();
    CreateOrgTables();
    ShowMessageHook = [](const QString& text, const QString&, MessageIcon) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    };

    // Each measure is taken five times, alternating with its reference on fresh tables, and the
    // best and the median of each are compared: a machine shared with other work disturbs single
    // runs.
    constexpr int Runs = 5;

    // 1. New records.
    auto bareRun = [&](int run) {
        const QString table = QStringLiteral("bare%1").arg(run);
        makeTable(c, table, true);
        c.execute(QStringLiteral("insert into %1 (编号, 证号) values ('100000', 'seed')").arg(table));
        auto q = open(c, table);
        return timed([&] {
            Transaction t(c);
            for (int i = 1; i <= records; ++i) {
                q->append();
                fill(*q, i, true);
                q->post();
            }
            t.commit();
        });
    };
    auto rulesRun = [&](int run) {
        const QString table = QStringLiteral("rules%1").arg(run);
        makeTable(c, table, true);
        c.execute(QStringLiteral("insert into %1 (编号, 证号) values ('100000', 'seed')").arg(table));
        RecordRulesContext ctx;
        ctx.title = ctx.table = table;
        ctx.autoAddFields = {QStringLiteral("编号")};
        ctx.requiredFieldNames = ctx.requiredFieldCaptions = {QStringLiteral("姓名")};
        ctx.uniqueFields = {QStringLiteral("证号")};
        ctx.defaultValues = {QStringLiteral("备注"), QStringLiteral("YEAR")};
        RecordRules rules(ctx, {});
        auto q = open(c, table);
        rules.attach(*q);
        return timed([&] {
            RecordRules::Run t(rules, c);
            for (int i = 1; i <= records; ++i) {
                q->append();
                fill(*q, i, false);
                if (!rules.post(*q)) {
                    std::fputs("refused\n", stderr);
                    std::exit(1);
                }
            }
            t.commit();
        });
    };
    const auto added = alternatingRounds(Runs, bareRun, rulesRun);
    report("new records", records, "", "bare dataset", "rules engine", added, 1.5);

    // 2. Multi-row copy against appending the same rows.
    auto makeSource = [&](const QString& table) {
        makeTable(c, table, false);
        auto q = open(c, table);
        Transaction t(c);
        for (int i = 0; i < copies; ++i) {
            q->append();
            fill(*q, i, true);
            q->fieldByName(QStringLiteral("照片"))->setAsBytes(QByteArray(200, char(i)));
            q->post();
        }
        t.commit();
    };
    auto directRun = [&](int run) {
        const QString table = QStringLiteral("direct%1").arg(run);
        makeSource(table);
        auto q = open(c, table);
        const int n = q->recordCount();
        std::vector<QVariantList> rows;
        return timed([&] {
            for (int i = 0; i < n; ++i) {
                q->setRecNo(i + 1);
                QVariantList v;
                for (Field* f : q->fields())
                    v << f->value();
                rows.push_back(v);
            }
            Transaction t(c);
            for (const QVariantList& v : rows) {
                q->append();
                const QList<Field*> fields = q->fields();
                for (int k = 1; k < fields.size(); ++k)
                    fields[k]->setValue(v[k]);
                q->post();
            }
            t.commit();
        });
    };
    auto copyRun = [&](int run) {
        const QString table = QStringLiteral("copied%1").arg(run);
        makeSource(table);
        RecordRulesContext ctx;
        ctx.title = ctx.table = table;
        RecordRules rules(ctx, {});
        auto q = open(c, table);
        rules.attach(*q);
        QList<qint64> marks;
        for (int i = 0; i < copies; ++i)
            marks << q->bookmarkAt(i);
        return timed([&] {
            if (rules.copyRecords(*q, marks) != copies)
                std::fputs("copy failed\n", stderr);
        });
    };
    const auto copied = alternatingRounds(Runs, directRun, copyRun);
    report("multi-row copy", copies, " rows", "direct", "copy", copied, 1.5);

    // 3. Delete all against one SQL DELETE.
    auto fillBig = [&](const QString& name) {
        makeTable(c, name, false);
        // Straight into SQLite: a recursive statement is no Jet SQL.
        const QByteArray sql = QStringLiteral(
                                   "with recursive n(v) as (select 1 union all select v + 1 from n where v < %2) "
                                   "insert into %1 (编号, 证号, 数量) select v, v, v from n")
                                   .arg(name)
                                   .arg(deleted)
                                   .toUtf8();
        sqlite3_exec(zel::db::nativeHandle(c), sql.constData(), nullptr, nullptr, nullptr);
    };
    int calls = 0;
    auto sqlDeleteRun = [&](int run) {
        const QString table = QStringLiteral("big%1").arg(2 * run);
        fillBig(table);
        auto q = open(c, table);
        return timed([&] {
            Transaction t(c);
            c.execute(QStringLiteral("delete from ") + table);
            t.commit();
        });
    };
    auto deleteAllRun = [&](int run) {
        const QString table = QStringLiteral("big%1").arg(2 * run + 1);
        fillBig(table);
        RecordRulesContext ctx;
        ctx.title = ctx.table = table;
        RecordRules rules(ctx, {});
        auto q = open(c, table);
        rules.attach(*q);
        calls = 0;
        return timed([&] { rules.deleteAll(*q, [&](int, int) { ++calls; }); });
    };
    const auto removed = alternatingRounds(Runs, sqlDeleteRun, deleteAllRun);
    std::printf("progress calls: %d\n", calls);
    report("delete all", deleted, " rows", "SQL DELETE", "with progress", removed, 1.3);
    return 0;
}
