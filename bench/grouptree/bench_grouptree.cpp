// Classification tree and expression benchmark, over a library table of 1,000,000 rows:
//  - the three-level tree with counts (BuildClassTree) against a plain SQLite GROUP BY over the
//    same three columns, read row by row;
//  - a node's condition applied to the table (ConditionFromTree, then a query; NodeFilter, then the
//    dataset's filter) against the same condition or filter typed in directly;
//  - the table window's click (two nodes and the window's row filter) against the filter typed in;
//  - a five-operator expression over two fields, parsed once and evaluated for every row.
// Each comparison alternates five rounds (ZEL_BENCH_ROUNDS) and gives the best and the median.
//
// Usage: bench_grouptree [rows]   (default 1000000)

#include "library/core/Expression.h"
#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/query/GroupTree.h"
#include "library/query/GroupTreeRules.h"
#include "library/query/TreeConditions.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include "../BenchCommon.h"
#include "../BenchRounds.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/db/NativeHandle.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace zel;

using namespace zel::db;

using namespace zel::bench;

namespace {

// Rows and groups of a plain GROUP BY, every column of every row read.
qint64 groupBy(sqlite3* db, qint64* groups)
{
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "select 部门, 科室, 班组, count(*) from 设备 group by 部门, 科室, 班组", -1, &st,
                             nullptr),
          db);
    qint64 total = 0;
    qint64 n = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < 3; ++c)
            (void)sqlite3_column_text(st, c);
        total += sqlite3_column_int64(st, 3);
        ++n;
    }
    check(rc, db);
    sqlite3_finalize(st);
    *groups = n;
    return total;
}

qint64 treeTotal(const GroupTree& tree)
{
    qint64 total = 0;
    for (const auto& n : tree.firstNode()->children)
        total += n->count;
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    ResetGlobalState();
    session().NetworkMode = false;
    TDModule module;
    DModule = &module;
    Connection& conn = *module.ADOConnection;
    conn.open(LibraryConnectionString(dir.filePath(QStringLiteral("bench.zel"))), true);
    conn.execute(
        QStringLiteral("create table 设备 (编号 varchar(20), 部门 varchar(20), 科室 varchar(20), 班组 varchar(20), "
                       "单价 float, 数量 integer)"));
    sqlite3* db = zel::db::nativeHandle(conn); // changes when the library is opened again

    // 12 departments, 8 sections each, 6 teams each: 576 groups.
    const QStringList depts{"研发部",     "销售部", "财务部",       "人事部",     "生产一车间", "生产二车间",
                            "质量管理部", "采购部", "总经理办公室", "后勤保障部", "仓储部",     "信息中心"};
    QList<QByteArray> deptBytes;
    for (const QString& d : depts)
        deptBytes << d.toUtf8();
    Rng rng;
    const double build = seconds([&] {
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, "insert into 设备 values (?, ?, ?, ?, ?, ?)", -1, &ins, nullptr), db);
        check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
        for (int i = 0; i < rows; ++i) {
            const QByteArray code = "EQ" + QByteArray::number(100000 + i);
            const QByteArray section = QStringLiteral("第%1科").arg(rng.below(8) + 1).toUtf8();
            const QByteArray team = QStringLiteral("%1组").arg(QChar(u'甲' + rng.below(6))).toUtf8();
            const QByteArray& dept = deptBytes[rng.below(int(deptBytes.size()))];
            sqlite3_bind_text(ins, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, dept.constData(), int(dept.size()), SQLITE_STATIC);
            sqlite3_bind_text(ins, 3, section.constData(), int(section.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 4, team.constData(), int(team.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(ins, 5, (rng.below(100000) + 1) / 100.0);
            sqlite3_bind_int64(ins, 6, rng.below(1000));
            check(sqlite3_step(ins), db);
            sqlite3_reset(ins);
        }
        check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
        sqlite3_finalize(ins);
    });
    std::printf("library: %d rows built in %.2f s\n", rows, build);

    // Tree with counts against the plain GROUP BY, measured in turns so that both see the same
    // machine load. The connection keeps a finished statement for the next run of the same text,
    // and SQLite sorts noticeably slower in a statement that ran before; so builds with a new
    // statement and later builds (the kept one) are reported apart, beside the plain GROUP BY run
    // again in one statement, which shows the same slowdown.
    qint64 groups = 0;
    qint64 rawTotal = groupBy(db, &groups); // warm the file cache
    AppContext equipment;
    equipment.title = QStringLiteral("设备");
    session().ExternalSourceMode = true; // no dictionary in this library
    GroupTree tree;
    tree.showCounts = true;
    auto buildTree = [&] {
        tree.clear();
        BuildClassTree(tree, equipment, QStringLiteral("设备"), QStringLiteral("部门"), QStringLiteral("科室"),
                       QStringLiteral("班组"), QString());
    };
    // New statements: the library is opened again (outside the timing) before each first build.
    const QString connection = conn.connectionString();
    const RoundsComparison built = alternatingRounds(
        5, [&](int) { return timed([&] { rawTotal = groupBy(db, &groups); }); },
        [&](int) {
            conn.close();
            conn.open(connection);
            db = zel::db::nativeHandle(conn);
            return timed(buildTree);
        });
    const double raw = built.reference.best();
    double laterTree = 1e300;
    for (int i = 0; i < 3; ++i)
        laterTree = std::min(laterTree, seconds(buildTree));
    // The plain GROUP BY in one statement run three times in a row (reset in between).
    double rawKept = 1e300;
    sqlite3_stmt* kept = nullptr;
    check(sqlite3_prepare_v2(db, "select 部门, 科室, 班组, count(*) from 设备 group by 部门, 科室, 班组", -1, &kept,
                             nullptr),
          db);
    for (int i = 0; i < 3; ++i) {
        const double t = seconds([&] {
            while (sqlite3_step(kept) == SQLITE_ROW) {
            }
            sqlite3_reset(kept);
        });
        if (i > 0)
            rawKept = std::min(rawKept, t);
    }
    sqlite3_finalize(kept);
    std::printf("three-level tree with counts: GROUP BY best %.3f s, median %.3f s (%lld groups); tree with a new "
                "statement best %.3f s, median %.3f s (%zu nodes), ratio best %.2f, median %.2f (goal <= 1.2)%s\n",
                raw, built.reference.median(), static_cast<long long>(groups), built.measured.best(),
                built.measured.median(), tree.nodes().size(), built.bestRatio(), built.medianRatio(),
                treeTotal(tree) == rawTotal ? "" : " COUNTS DIFFER");
    std::printf("  later builds %.3f s, ratio %.2f; the plain GROUP BY run again in the same statement %.3f s, "
                "ratio %.2f\n",
                laterTree, laterTree / raw, rawKept, rawKept / raw);

    // Node click: the node's condition as a query against the same condition typed in.
    Query data(&conn);
    data.setSql(QStringLiteral("select * from 设备"));
    data.open();
    const GroupNode* node = tree.firstNode()->children.front()->children.front().get();
    // Each pair below: five rounds in turns, the best and the median of each.
    QString condition;
    int viaTree = 0;
    const QString direct = QStringLiteral("([部门]='%1' and [科室]='%2')").arg(node->parent->value, node->value);
    int viaDirect = 0;
    const RoundsComparison clicked = alternatingRounds(
        5,
        [&](int) {
            return timed([&] {
                Query q(&conn);
                q.setSql(QStringLiteral("select * from  [设备] where ") + direct);
                q.open();
                viaDirect = q.recordCount();
            });
        },
        [&](int) {
            return timed([&] {
                ConditionFromTree(equipment.title, {node}, &data, condition);
                Query q(&conn);
                q.setSql(QStringLiteral("select * from  [设备] where ") + condition);
                q.open();
                viaTree = q.recordCount();
            });
        });
    std::printf("node click to rows: condition from the tree best %.3f s, median %.3f s, typed condition best %.3f s, "
                "median %.3f s, ratio best %.2f, median %.2f (%d rows)%s\n",
                clicked.measured.best(), clicked.measured.median(), clicked.reference.best(),
                clicked.reference.median(), clicked.bestRatio(), clicked.medianRatio(), viaTree,
                viaTree == viaDirect ? "" : " ROWS DIFFER");

    // The same node as a dataset filter (the level mode) against the filter typed in.
    QString filter;
    int filteredByNode = 0;
    const QString typed = QStringLiteral("[部门]='%1' and [科室]='%2'").arg(node->parent->value, node->value);
    int filteredDirect = 0;
    const RoundsComparison nodeFiltered = alternatingRounds(
        5,
        [&](int) {
            return timed([&] {
                data.setFiltered(false);
                data.setFilter(typed);
                data.setFiltered(true);
                filteredDirect = data.recordCount();
            });
        },
        [&](int) {
            return timed([&] {
                data.setFiltered(false);
                NodeFilter(*node, QString(), &data, filter);
                data.setFilter(filter);
                data.setFiltered(true);
                filteredByNode = data.recordCount();
            });
        });
    data.setFiltered(false);
    std::printf("node click to filter: filter from the node best %.3f s, median %.3f s, typed filter best %.3f s, "
                "median %.3f s, ratio best %.2f, median %.2f (%d rows)%s\n",
                nodeFiltered.measured.best(), nodeFiltered.measured.median(), nodeFiltered.reference.best(),
                nodeFiltered.reference.median(), nodeFiltered.bestRatio(), nodeFiltered.medianRatio(), filteredByNode,
                filteredByNode == filteredDirect && filteredByNode == viaTree ? "" : " ROWS DIFFER");

    // The table window's click in the classification mode: two sections of a department selected
    // with Ctrl, the window's row filter kept in force, against the same filter typed in.
    const QString rowFilter = QStringLiteral("[编号]<>'EQ100000'");
    const GroupNode* other = node->parent->children.back().get();
    int windowRows = 0;
    const QString typedWindow = QStringLiteral(
                                    "(%1) and (([部门]='%2' and [科室]='%3') or ([部门]='%2' and [科室]='%4'))")
                                    .arg(rowFilter, node->parent->value, node->value, other->value);
    int typedWindowRows = 0;
    const RoundsComparison windowClicked = alternatingRounds(
        5,
        [&](int) {
            return timed([&] {
                data.setFiltered(false);
                data.setFilter(typedWindow);
                data.setFiltered(true);
                typedWindowRows = data.recordCount();
            });
        },
        [&](int) {
            return timed([&] {
                data.setFiltered(false);
                TreeClickFilter(equipment.title, false, *node, {node, other}, rowFilter, &data, filter);
                data.setFilter(filter);
                data.setFiltered(true);
                windowRows = data.recordCount();
            });
        });
    data.setFiltered(false);
    std::printf("window node click (two nodes, row filter kept): best %.3f s, median %.3f s, typed filter best %.3f s, "
                "median %.3f s, ratio best %.2f, median %.2f (goal <= 1.1, %d rows)%s\n",
                windowClicked.measured.best(), windowClicked.measured.median(), windowClicked.reference.best(),
                windowClicked.reference.median(), windowClicked.bestRatio(), windowClicked.medianRatio(), windowRows,
                windowRows == typedWindowRows ? "" : " ROWS DIFFER");

    // Expression over every row: parsed once, bound once, evaluated per record.
    const QString text = QStringLiteral("(单价+数量)*2-数量/单价^2");
    const Expression expression = Expression::parse(text);
    const DataSetRecord record(&data);
    const BoundExpression bound(expression, record);
    double sum = 0;
    const double walk = best(3, [&] {
        for (data.first(); !data.eof(); data.next()) {
        }
    });
    const double evalTime = best(3, [&] {
        sum = 0;
        for (data.first(); !data.eof(); data.next())
            sum += bound.evaluate();
    });
    const int n = data.recordCount();
    const double pure = evalTime - walk;
    std::printf("expression \"%s\" over %d rows: %.3f s with the record walk (%.1f M/s), walk alone %.3f s, "
                "evaluation alone %.1f M evaluations/s (goal >= 5)\n",
                qPrintable(text), n, evalTime, n / evalTime / 1e6, walk, n / pure / 1e6);

    // The same values read by the engine from an array (no dataset at all).
    std::vector<double> values(size_t(n) * 2);
    {
        int i = 0;
        Field* price = data.fieldByName(QStringLiteral("单价"));
        Field* qty = data.fieldByName(QStringLiteral("数量"));
        for (data.first(); !data.eof(); data.next(), ++i) {
            values[size_t(i) * 2] = price->asFloat();
            values[size_t(i) * 2 + 1] = qty->asFloat();
        }
    }
    double arraySum = 0;
    const double arrayTime = best(3, [&] {
        arraySum = 0;
        for (int i = 0; i < n; ++i)
            arraySum += expression.evaluate(&values[size_t(i) * 2]);
    });
    std::printf("the same over an array of values: %.3f s, %.1f M evaluations/s%s\n", arrayTime, n / arrayTime / 1e6,
                std::abs(arraySum - sum) < 1e-6 * std::abs(sum) ? "" : " SUMS DIFFER");

    // The wrapper that parses (once, kept) and binds at every call.
    const double wrapper = best(1, [&] {
        double s = 0;
        for (data.first(); !data.eof(); data.next())
            s += EvaluateExpression(text, &data);
        if (s == 42)
            std::printf(" ");
    });
    std::printf("EvaluateExpression (bound at each call) over every row: %.3f s, %.2f M/s\n", wrapper,
                n / wrapper / 1e6);
    return 0;
}
