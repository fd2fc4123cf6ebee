// Statistics benchmark, over a library table of 1,000,000 people: the statistics window opened to
// its first chart painted, and each statistic as it computes it (count by a category with its
// extra rows, sum by a category, sum by year and by year and month, three age ranges of one date
// field), against the same GROUP BY run by SQLite alone on the same connection, every row of its
// result read; and a record form's group tree: a node
// clicked to the group shown, against the same filter set on the form's dataset directly.
// Each comparison alternates five rounds (ZEL_BENCH_ROUNDS) and gives the best and the median.
//
// Usage: bench_statistics [rows]   (default 1000000)

#include "definition/TfrmTJWizard.h"
#include "library/core/Globals.h"
#include "platform/db/Connection.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"
#include "recordform/FormGroupTree.h"
#include "recordform/TfrmMdiChildNew.h"

#include "../BenchCommon.h"
#include "../BenchLibrary.h"
#include "../BenchRounds.h"
#include "platform/ui/StandardIcons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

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
    check(sqlite3_prepare_v2(db, "insert into 人员 (编号, 性别, 部门, 学历, 出生日期, 工资) values (?, ?, ?, ?, ?, ?)",
                             -1, &st, nullptr),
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

// The index of a node reached by its texts from the top level of the form's tree.
QModelIndex nodeIndex(QStandardItemModel& model, const QStringList& texts)
{
    QModelIndex at;
    for (const QString& t : texts) {
        QModelIndex next;
        for (int r = 0; r < model.rowCount(at) && !next.isValid(); ++r) {
            const QModelIndex i = model.index(r, 0, at);
            if (i.data().toString().section(u'(', 0, 0) == t)
                next = i;
        }
        if (!next.isValid())
            return {};
        at = next;
    }
    return at;
}

void report(const char* what, const RoundsComparison& c, double goal)
{
    std::printf("%-50s reference best %8.1f ms, median %8.1f ms  ours best %8.1f ms, median %8.1f ms  ratio best "
                "%.2f, median %.2f (goal <= %.1f)\n",
                what, c.reference.best() * 1000, c.reference.median() * 1000, c.measured.best() * 1000,
                c.measured.median() * 1000, c.bestRatio(), c.medianRatio(), goal);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zel::ui::installIconKeepingStyle(); // as the program sets itself up
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    BenchLibrary library;
    Connection& conn = library.connection();
    const double built = seconds([&] { build(conn, rows); });
    std::printf("library: %d rows built in %.2f s\n", rows, built);
    sqlite3* db = nativeHandle(conn);
    constexpr int Runs = 5;

    const auto compare = [&](const char* what, const char* reference, const std::function<qint64()>& ours,
                             double goal) {
        qint64 a = 0, b = 0;
        const RoundsComparison c = alternatingRounds(
            Runs, [&](int) { return timed([&] { a = scanRows(db, reference); }); },
            [&](int) { return timed([&] { b = ours(); }); });
        if (a > b)
            std::printf("  (rows: sqlite %lld, ours %lld)\n", static_cast<long long>(a), static_cast<long long>(b));
        report(what, c, goal);
    };

    // The application 人员档案 on the table, its statistics 学历 (with a value list), 部门, 工资
    // and the age ranges of 出生日期, as the dictionary defines them.
    conn.execute(
        QStringLiteral("insert into usys_system (AppTitle, FirstTable, Flag) values ('人员档案', '人员', '1')"));
    const auto dict = [&](const char* field, const char* type, const QString& range) {
        conn.execute(QStringLiteral("insert into usys_dict (TableName, EField, CField, Type, Range, IsDefine, "
                                    "CountFlag) values ('人员档案', :f, :f, :t, :r, 1, :c)"),
                     {{QStringLiteral("f"), QString::fromUtf8(field)},
                      {QStringLiteral("t"), QString::fromUtf8(type)},
                      {QStringLiteral("r"), range},
                      {QStringLiteral("c"), true}});
    };
    dict("学历", "字符", QStringLiteral("博士\r\n硕士\r\n本科\r\n大专\r\n中专\r\n高中"));
    dict("部门", "字符", QString());
    dict("工资", "浮点", QString());
    dict("出生日期", "日期", QStringLiteral("18-35岁\r\n36-60岁\r\n60岁以上"));
    CurAppTitle = QStringLiteral("人员档案");

    // The wizard opened to its first chart painted (the count by 学历 with 未填 and the unused
    // list value), against that GROUP BY alone.
    std::unique_ptr<TfrmTJWizard> wizard;
    const RoundsComparison opening = alternatingRounds(
        Runs, [&](int) { return timed([&] { scanRows(db, "select 学历, count(学历) from 人员 group by 学历"); }); },
        [&](int) {
            wizard.reset();
            return timed([&] {
                wizard = std::make_unique<TfrmTJWizard>(QStringLiteral("人员档案"), QString());
                wizard->resize(1000, 700);
                wizard->show();
                wizard->repaint();
            });
        });
    std::printf("  (first statistic: %s, %d rows)\n", qPrintable(wizard->CurrentField),
                wizard->Query ? wizard->Query->recordCount() : -1);
    report("wizard opened to its first chart / the GROUP BY", opening, 1.5);
    TfrmTJWizard& w = *wizard;

    // Each statistic as the wizard computes it (the result open, with its extra rows) against
    // the same GROUP BY by SQLite alone.
    const auto statistic = [&](const char* caption) {
        const QList<QTreeWidgetItem*> found = w.TreeView1->findItems(QString::fromUtf8(caption),
                                                                     Qt::MatchExactly | Qt::MatchRecursive);
        w.TreeView1Click(found.value(0));
    };
    const auto group = [&](const char* field, int dateLevel) {
        w.cmbGroupby->setCurrentIndex(w.cmbGroupby->findText(QString::fromUtf8(field)));
        if (dateLevel >= 0)
            w.GroupDateButtons->button(dateLevel)->setChecked(true);
        w.cmbGroupbyChange();
    };
    const auto computed = [&] {
        w.ComboBox1Change();
        return qint64(w.Query ? w.Query->recordCount() : 0);
    };

    statistic("学历");
    compare("count by a category, with its extra rows", "select 学历, count(学历) from 人员 group by 学历", computed,
            1.3);
    statistic("工资");
    group("部门", -1);
    compare("sum by a category", "select 部门, sum(工资) from 人员 group by 部门", computed, 1.3);
    group("出生日期", 1);
    compare("sum by year", "select substr(出生日期,1,4), sum(工资) from 人员 group by 1", computed, 1.5);
    group("出生日期", 0);
    compare("sum by year and month", "select substr(出生日期,1,7), sum(工资) from 人员 group by 1", computed, 1.5);
    group("", -1);
    statistic("出生日期");
    compare("three age ranges / one statement summing CASE",
            "select sum(case when a between 18 and 35 then 1 else 0 end), sum(case when a between 36 and 60 then 1 "
            "else 0 end), sum(case when a >= 60 then 1 else 0 end) from (select cast((julianday('now') - "
            "julianday(出生日期)) / 365.25 as integer) as a from 人员 where 出生日期 is not null)",
            computed, 1.5);
    if (!w.Query || w.Query->recordCount() != 3)
        std::printf("  (the age ranges gave %d rows)\n", w.Query ? w.Query->recordCount() : -1);
    wizard.reset();

    // The record form over the same table, its tree two levels of a preset (部门, 学历): a node
    // clicked, to the form repainted on the group's first record.
    {
        zel::AppContext app = BenchLibrary::openApplication(QStringLiteral("人员档案"), 1, QStringLiteral("人员"));
        app.groupPresetTable = QStringLiteral("人员");
        app.groupPresetFields = QStringLiteral("部门,学历");
        FormOpening opening;
        opening.caption = app.title;
        TfrmMdiChildNew form(app, opening);
        form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
        form.resize(1000, 700);
        form.show();
        if (form.Query1->isLoading())
            form.Query1->waitForLoaded();
        FormGroupTree& tree = *form.GroupTreeArea;
        const QString filter = QStringLiteral("[部门]='设备科' and [学历]='本科'");
        int k = 0;
        const RoundsComparison c = alternatingRounds(
            Runs,
            [&](int) {
                form.Query1->setFilter(QString());
                form.Query1->setFiltered(false);
                return timed([&] {
                    form.Query1->setFilter(filter);
                    form.Query1->setFiltered(true);
                    form.repaint();
                });
            },
            [&](int) {
                // Another group first, so that the click changes the records.
                const QModelIndex other = nodeIndex(*tree.model(), {QStringLiteral("全部"), QStringLiteral("办公室")});
                tree.TreeView1->setCurrentIndex(other);
                tree.TreeView1Click();
                const QModelIndex node = nodeIndex(*tree.model(),
                                                   {QStringLiteral("全部"), QStringLiteral("设备科"),
                                                    QStringLiteral("本科")});
                return timed([&] {
                    tree.TreeView1->setCurrentIndex(node);
                    tree.TreeView1Click();
                    form.repaint();
                    k = form.Query1->recordCount();
                });
            });
        std::printf("  (group of %d records; filter %s)\n", k, qPrintable(form.Query1->filter()));
        report("record form: node click / the filter set directly", c, 1.1);
        form.close();
    }

    return 0;
}
