// Record-rules benchmark, ratios within one run:
// - 100,000 new records through the rules engine (a default, an automatic number, a required and
//   a unique field; indexes on the number and the unique field) in one transaction (the engine's
//   run), against the same rows appended through the bare dataset in one transaction;
// - a multi-row copy of 10,000 selected rows against appending the same rows directly;
// - deleting all of 1,000,000 rows with progress against one SQL DELETE.
//
// Each figure is the fastest of three runs alternating with its reference; the processor-time
// ratio is printed as well, for a machine busy with other work.
//
// Usage: bench_recordrules [records] [copies] [deleted]   (defaults 100000 10000 1000000)

#include "library/Globals.h"
#include "library/Messages.h"
#include "library/OrgTree.h"
#include "library/RecordRules.h"
#include "library/SystemTables.h"
#include "library/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <algorithm>

using namespace zel::db;

namespace {

// Wall time of a call in seconds; its processor time goes to lastCpu, so that a run on a busy
// machine can be judged by processor time as well.
double lastCpu = 0;

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double seconds(const std::function<void()>& f)
{
    const double c0 = cpuNow();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    lastCpu = cpuNow() - c0;
    return wall;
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
    NetworkMode = false;
    TDModule module;
    DModule = &module;
    module.ADOConnection->open(LibraryConnectionString(dir.filePath(QStringLiteral("b.zel"))), true);
    Connection& c = *module.ADOConnection;
    CreateSystemTables();
    CreateOrgTables();
    ShowMessageHook = [](const QString& text, const QString&, MessageIcon) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    };

    // Each measure is taken three times, alternating with its reference on fresh tables, and the
    // fastest of each is compared: a machine shared with other work disturbs single runs.
    constexpr int Runs = 3;

    // 1. New records.
    auto bareRun = [&](const QString& table) {
        makeTable(c, table, true);
        c.execute(QStringLiteral("insert into %1 (编号, 证号) values ('100000', 'seed')").arg(table));
        auto q = open(c, table);
        const double wall = seconds([&] {
            Transaction t(c);
            for (int i = 1; i <= records; ++i) {
                q->append();
                fill(*q, i, true);
                q->post();
            }
            t.commit();
        });
        return std::pair{wall, lastCpu};
    };
    auto rulesRun = [&](const QString& table) {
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
        const double wall = seconds([&] {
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
        return std::pair{wall, lastCpu};
    };
    double bare = 1e300, ruled = 1e300, bareCpu = 1e300, ruledCpu = 1e300;
    for (int r = 0; r < Runs; ++r) {
        const auto [bw, bc] = bareRun(QStringLiteral("bare%1").arg(r));
        const auto [rw, rc] = rulesRun(QStringLiteral("rules%1").arg(r));
        bare = std::min(bare, bw);
        bareCpu = std::min(bareCpu, bc);
        ruled = std::min(ruled, rw);
        ruledCpu = std::min(ruledCpu, rc);
    }
    std::printf("new records: %d  bare dataset %.3f s  rules engine %.3f s  ratio %.2f (goal <= 1.5)"
                "  processor time ratio %.2f\n",
                records, bare, ruled, ruled / bare, ruledCpu / bareCpu);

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
    auto directRun = [&](const QString& table) {
        makeSource(table);
        auto q = open(c, table);
        const int n = q->recordCount();
        std::vector<QVariantList> rows;
        const double wall = seconds([&] {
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
        return std::pair{wall, lastCpu};
    };
    auto copyRun = [&](const QString& table) {
        makeSource(table);
        RecordRulesContext ctx;
        ctx.title = ctx.table = table;
        RecordRules rules(ctx, {});
        auto q = open(c, table);
        rules.attach(*q);
        QList<qint64> marks;
        for (int i = 0; i < copies; ++i)
            marks << q->bookmarkAt(i);
        const double wall = seconds([&] {
            if (rules.copyRecords(*q, marks) != copies)
                std::fputs("copy failed\n", stderr);
        });
        return std::pair{wall, lastCpu};
    };
    double direct = 1e300, copied = 1e300, directCpu = 1e300, copiedCpu = 1e300;
    for (int r = 0; r < Runs; ++r) {
        const auto [dw, dc] = directRun(QStringLiteral("direct%1").arg(r));
        const auto [cw, cc] = copyRun(QStringLiteral("copied%1").arg(r));
        direct = std::min(direct, dw);
        directCpu = std::min(directCpu, dc);
        copied = std::min(copied, cw);
        copiedCpu = std::min(copiedCpu, cc);
    }
    std::printf("multi-row copy: %d rows  direct %.3f s  copy %.3f s  ratio %.2f (goal <= 1.5)"
                "  processor time ratio %.2f\n",
                copies, direct, copied, copied / direct, copiedCpu / directCpu);

    // 3. Delete all against one SQL DELETE.
    auto fillBig = [&](const QString& name) {
        makeTable(c, name, false);
        // Straight into SQLite: a recursive statement is no Jet SQL.
        const QByteArray sql = QStringLiteral("with recursive n(v) as (select 1 union all select v + 1 from n where v < %2) "
                                              "insert into %1 (编号, 证号, 数量) select v, v, v from n")
                                   .arg(name)
                                   .arg(deleted)
                                   .toUtf8();
        sqlite3_exec(c.handle(), sql.constData(), nullptr, nullptr, nullptr);
    };
    double sqlDelete = 1e300, all = 1e300, sqlDeleteCpu = 1e300, allCpu = 1e300;
    int calls = 0;
    for (int r = 0; r < Runs; ++r) {
        const QString plain = QStringLiteral("big%1").arg(2 * r);
        const QString ruled = QStringLiteral("big%1").arg(2 * r + 1);
        fillBig(plain);
        fillBig(ruled);
        {
            auto q = open(c, plain);
            sqlDelete = std::min(sqlDelete, seconds([&] {
                Transaction t(c);
                c.execute(QStringLiteral("delete from ") + plain);
                t.commit();
            }));
            sqlDeleteCpu = std::min(sqlDeleteCpu, lastCpu);
        }
        {
            RecordRulesContext ctx;
            ctx.title = ctx.table = ruled;
            RecordRules rules(ctx, {});
            auto q = open(c, ruled);
            rules.attach(*q);
            calls = 0;
            all = std::min(all, seconds([&] { rules.deleteAll(*q, [&](int, int) { ++calls; }); }));
            allCpu = std::min(allCpu, lastCpu);
        }
    }
    std::printf("progress calls: %d\n", calls);
    std::printf("delete all: %d rows  SQL DELETE %.3f s  with progress %.3f s  ratio %.2f (goal <= 1.3)"
                "  processor time ratio %.2f\n",
                deleted, sqlDelete, all, all / sqlDelete, allCpu / sqlDeleteCpu);
    return 0;
}
