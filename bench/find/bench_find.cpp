// Find and filter benchmark over a library table (default 1,000,000 rows):
//  - the fuzzy query over every field (FuzzyQueryCondition, opened in a query) against one plain
//    SQLite LIKE scan of the same fields;
//  - the pinyin filter, each keystroke on 100,000 rows (matching the distinct values, building
//    the condition and filtering the dataset), with repeating names and with distinct ones;
//  - find next through the whole set without a match (text and number comparisons);
//  - the duplicate check's grouping statement on two fields against the plain GROUP BY;
//  - the record form's path: its pinyin filter, each keystroke on 100,000 rows of 5,000 distinct
//    names within a department condition, and its fuzzy find over every text field (the
//    statement the form re-runs) against one plain SQLite LIKE scan, alternating.
//
// Comparisons alternate five rounds (ZEL_BENCH_ROUNDS) and give the best and the median ratio.
//
// Usage: bench_find [rows] [section]   (section 1-5: only that one; default all)

#include "../BenchCommon.h"
#include "../BenchRounds.h"
#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/query/Conditions.h"
#include "library/query/FindRules.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "recordform/FormQuery.h"

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>

#include "platform/db/NativeHandle.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace zel;

using namespace zel::db;
using zel::bench::best;
using zel::bench::check;
using zel::bench::Rng;
using zel::bench::scanRows;
using zel::bench::seconds;
using zel::bench::alternatingRounds;
using zel::bench::RoundsComparison;
using zel::bench::timed;
using zel::bench::Timing;

namespace {

// distinctNames: each name gets the row number after it, so that every value is distinct.
void build(sqlite3* db, const char* table, int rows, bool distinctNames = false)
{
    // The literal bounds in the loop below, 12, 15, 15 and 8, are the sizes of these lists, so a
    // list that gains or loses an entry needs its bound changed too. Without the row number there
    // are at most 12 * 15 * 15 = 2,700 different names.
    const QStringList family{"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙"};
    const QStringList given{"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛", "明"};
    const QStringList depts{"研发部", "销售部", "财务部", "人事部", "生产一车间", "生产二车间", "质量管理部", "采购部"};
    Rng rng;
    sqlite3_stmt* ins = nullptr;
    // A table name cannot be bound as a parameter, so it is joined into the text. The five
    // placeholders follow the column order of the create table statement in main.
    const QByteArray sql = QByteArray("insert into ") + table + " values (?, ?, ?, ?, ?)";
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &ins, nullptr), db);
    // One transaction around all the inserts: SQLite would otherwise commit each row on its own,
    // which would take far longer than the inserts themselves.
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    for (int i = 0; i < rows; ++i) {
        QString text = family[rng.below(12)] + given[rng.below(15)] + given[rng.below(15)];
        // The names hold no digits, so the row number alone makes each value unique: the same
        // three characters in rows 7 and 12 end in 7 and 12.
        if (distinctNames)
            text += QString::number(i);
        const QByteArray name = text.toUtf8();
        const QByteArray dept = depts[rng.below(8)].toUtf8();
        const QByteArray addr = QStringLiteral("北京市第%1街%2号").arg(rng.below(300)).arg(rng.below(200)).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes. The arrays die at the end of each pass
        // while the bindings survive the reset, so uncopied pointers would be left dangling. The
        // length is in UTF-8 bytes, not characters.
        sqlite3_bind_text(ins, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, dept.constData(), int(dept.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, addr.constData(), int(addr.size()), SQLITE_TRANSIENT);
        // Numbers run upwards from 100000 without repeats, so the search for -1 in section 3
        // cannot meet a match.
        sqlite3_bind_int64(ins, 4, 100000 + i);
        sqlite3_bind_double(ins, 5, (rng.below(100000) + 1) / 100.0);
        check(sqlite3_step(ins), db);
        // A stepped statement must be reset before it can take new bindings for the next row.
        sqlite3_reset(ins);
    }
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(ins);
}

// Rows whose names are drawn from `distinct` different names.
void buildFromNames(sqlite3* db, const char* table, int rows, int distinct)
{
    // fromUtf16 without a length reads up to a terminating zero, so both character pools must end
    // with one.
    const QString surnames = QString::fromUtf16(zel::bench::Surnames);
    const QString given = QString::fromUtf16(zel::bench::Given);
    QList<QByteArray> names;
    QSet<QByteArray> seen;
    // Counts combinations, not names: one that repeats an earlier name is skipped, so i can run
    // past the wanted number before the list is full.
    for (int i = 0; names.size() < distinct; ++i) {
        // The index is split like a number with mixed bases, the surname changing fastest. With
        // pools of 30 and 30 characters, i = 931 gives a = 1, b = 31 % 30 = 1, c = 931 / 900 = 1
        // and d = 0.
        const int a = i % int(surnames.size());
        const int b = (i / int(surnames.size())) % int(given.size());
        const int c = (i / int(surnames.size() * given.size())) % int(given.size());
        const int d = i / int(surnames.size() * given.size() * given.size()); // past every combination
        QString name = QString(surnames.at(a)) + given.at(b) + given.at(c);
        // Once every combination has been used, d becomes 1 and a number is added. New names
        // therefore keep coming and the loop ends however many are asked for.
        if (d > 0)
            name += QString::number(d);
        const QByteArray utf8 = name.toUtf8();
        // A character that occurs twice in a pool would give the same name again; the set keeps
        // the list at exactly the wanted number of different names.
        if (!seen.contains(utf8)) {
            seen.insert(utf8);
            names << utf8;
        }
    }
    const QList<QByteArray> depts{"研发部", "销售部", "财务部", "人事部"};
    Rng rng;
    sqlite3_stmt* ins = nullptr;
    const QByteArray sql = QByteArray("insert into ") + table + " values (?, ?, ?, ?, ?)";
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &ins, nullptr), db);
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    for (int i = 0; i < rows; ++i) {
        // Names are drawn with repetition, so a table holds at most `distinct` of them. For
        // 100,000 rows and 5,000 names that is about 20 rows a name.
        const QByteArray& name = names[rng.below(distinct)];
        const QByteArray& dept = depts[rng.below(4)];
        sqlite3_bind_text(ins, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, dept.constData(), int(dept.size()), SQLITE_TRANSIENT);
        // An empty text, not a null: the pointer is valid and the length is 0.
        sqlite3_bind_text(ins, 3, "", 0, SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, 4, i);
        sqlite3_bind_double(ins, 5, 1.0);
        check(sqlite3_step(ins), db);
        sqlite3_reset(ins);
    }
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(ins);
}

} // namespace

// Builds the four tables once, then runs the wanted sections over them. The sections only read the
// tables and open their own queries, so each can run alone; sections 1 and 5 share the search
// text, and section 1 uses the condition built before it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which the lower bound turns into one row.
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    // A missing or unreadable section number becomes 0, which selects every section.
    const int only = argc > 2 ? std::atoi(argv[2]) : 0;
    const auto wanted = [only](int section) { return only == 0 || only == section; };
    // Declared before the module, so it is destroyed after it: the folder with the library file is
    // removed only once the module is gone.
    QTemporaryDir dir;
    ResetGlobalState();
    // Set after the reset, so that the reset cannot overwrite it.
    session().NetworkMode = false;
    TDModule module;
    // The global points at a local object, so it is valid only while main runs.
    DModule = &module;
    Connection& conn = *module.ADOConnection;
    conn.open(LibraryConnectionString(dir.filePath(QStringLiteral("bench.zel"))), true);
    // All four tables have the same columns in the same order, because the inserts fill them by
    // position.
    for (const char* t : {"人员", "人员10万", "人员10万异名", "人员10万5千名"})
        conn.execute(
            QStringLiteral("create table %1 (姓名 varchar(20), 部门 varchar(20), 地址 varchar(40), 编号 integer, "
                           "工资 float)")
                .arg(QString::fromUtf8(t)));
    // The raw scans run on the connection that the queries use, so both sides of a comparison see
    // the same data.
    sqlite3* db = zel::db::nativeHandle(conn);
    const double built = seconds([&] {
        build(db, "人员", rows);
        build(db, "人员10万", std::min(rows, 100000));
        build(db, "人员10万异名", std::min(rows, 100000), true);
        // Unlike the tables above, this one has 100,000 rows even when fewer are asked for on the
        // command line.
        buildFromNames(db, "人员10万5千名", 100000, 5000);
    });
    std::printf("library: %d rows (and 100,000) built in %.2f s\n", rows, built);

    const QList<FindField> fields = {{"姓名", FieldType::String},
                                     {"部门", FieldType::String},
                                     {"地址", FieldType::String},
                                     {"编号", FieldType::Integer},
                                     {"工资", FieldType::Float}};
    // Both characters are in the given names but not in the surnames, departments or addresses, so
    // only names can match: about one in 15 * 15 = 225, or some 4,400 of 1,000,000 rows.
    const QString text = QStringLiteral("伟芳");
    // Built once outside the timings, so section 1 measures running the condition and not
    // composing it.
    const QString condition = FuzzyQueryCondition(fields, -1, text, true);
    scanRows(db, "select * from 人员"); // warm the cache

    // 1. Fuzzy query over every field.
    if (wanted(1)) {
        qint64 rawRows = 0;
        int fuzzyRows = 0;
        // The leading % rules out an index search, so SQLite has to test the rows one by one. For
        // the two number columns LIKE compares their text form.
        const QByteArray rawSql =
            "select * from 人员 where 姓名 like '%伟芳%' or 部门 like '%伟芳%' or 地址 like '%伟芳%' "
            "or 编号 like '%伟芳%' or 工资 like '%伟芳%'";
        // The first function is the reference and the second the measured side; the ratios are
        // measured to reference. The row counts are kept outside so they can be printed side by
        // side.
        const RoundsComparison c = alternatingRounds(
            5, [&](int) { return timed([&] { rawRows = scanRows(db, rawSql.constData()); }); },
            [&](int) {
                return timed([&] {
                    // The query is created inside the timing, so its setup, opening and
                    // destruction count along with the search.
                    Query q(&conn);
                    q.setSql(QStringLiteral("select * from  人员\n where ") + condition);
                    q.open();
                    fuzzyRows = q.recordCount();
                });
            });
        std::printf("fuzzy query over 5 fields: SQLite LIKE scan %.3f s (%lld rows), fuzzy query %.3f s (%d rows), "
                    "ratio best %.2f, median %.2f (goal <= 1.5)\n",
                    c.reference.best(), static_cast<long long>(rawRows), c.measured.best(), fuzzyRows, c.bestRatio(),
                    c.medianRatio());
    }

    // 2. Pinyin filter on 100,000 rows, each keystroke: names that repeat, and names that are
    // all distinct.
    for (const QString& table : {QStringLiteral("人员10万"), QStringLiteral("人员10万异名")}) {
        if (!wanted(2))
            break;
        // Stays open for all keystrokes: typing changes only its filter and never runs the
        // statement again.
        Query q(&conn);
        q.setSql(QStringLiteral("select * from ") + table);
        q.open();
        QStringList values;
        // Loading the values and indexing them happen once per table and are timed apart, so they
        // do not count towards a keystroke.
        const double load = seconds([&] { GetDistinctValues(table, QStringLiteral("姓名"), values); });
        PinyinIndex index;
        const double prepare = seconds([&] { index.setValues(values); });
        std::printf(
            "pinyin filter on %d rows: %lld distinct values loaded in %.3f s, initials in %.3f s (once per field)\n",
            q.recordCount(), static_cast<long long>(values.size()), load, prepare);
        for (const char* typed : {"z", "zw", "zwf", "w?f", "zwfx"}) {
            QStringList matches;
            int shown = 0;
            double match = 0, filter = 0;
            const double total = best(3, [&] {
                // Matching must come first, as the filter condition is built from the values it
                // finds.
                match = seconds([&] { matches = index.matches(QString::fromLatin1(typed)); });
                filter = seconds([&] {
                    // The empty last argument means there is no outer condition to combine with;
                    // section 5 passes the department filter there.
                    q.setFilter(PinyinFilterCondition(QStringLiteral("姓名"), matches, QString()));
                    q.setFiltered(true);
                });
                // Counting is inside the total, so any work left until the count is asked for is
                // still measured.
                shown = q.recordCount();
            });
            std::printf(
                "  keystroke \"%s\": %lld values match, %d rows shown, %.1f ms (matching %.1f ms, filter %.1f ms) "
                "(goal <= 50 ms)\n",
                typed, static_cast<long long>(matches.size()), shown, total * 1000, match * 1000, filter * 1000);
        }
    }

    // 3. Find next through the whole set without a match.
    if (wanted(3)) {
        Query q(&conn);
        q.setSql(QStringLiteral("select * from 人员"));
        const double open = seconds([&] { q.open(); });
        std::printf("find next over %d rows (opened in %.2f s):\n", q.recordCount(), open);
        struct Case {
            const char* what;
            const char* field;
            FindComparison cmp;
            const char* text;
        };
        // The search has to miss to walk the whole set. None of the characters of 无此人 occurs in
        // the built names, and the numbers start at 100000, so -1 is absent.
        for (const Case& c : {Case{"text 等于", "姓名", FindComparison::Equal, "无此人"},
                              Case{"text 模糊", "姓名", FindComparison::Fuzzy, "无此人"},
                              Case{"text 大于", "姓名", FindComparison::Greater, "龠"},
                              Case{"number 等于", "编号", FindComparison::Equal, "-1"}}) {
            Field* f = q.fieldByName(QString::fromUtf8(c.field));
            // The test is prepared once per case, so the timing covers only the walk over the
            // rows.
            const FindTest test(f->type(), c.cmp, QString::fromUtf8(c.text));
            int found = 0;
            const double t = best(3, [&] {
                // Starts at position 0 and reads each value by its position through the callback.
                // A negative result means that no row matched.
                found = FindNextPosition(test, 0, q.recordCount(), [f](int p) { return f->valueAt(p); });
            });
            // A hit would end the walk early and make the time meaningless, so it is called out in
            // the output.
            std::printf("  %s: %.3f s%s (goal <= 0.3 s)\n", c.what, t, found < 0 ? "" : " FOUND A ROW");
        }
    }

    // 4. Duplicate check on two fields against the GROUP BY alone.
    if (wanted(4)) {
        double translatedRaw = 1e300;
        qint64 groups = 0, translatedGroups = 0;
        int dupRows = 0;
        const QString sql = DuplicateGroupSql(QStringLiteral("[人员]"), {"姓名", "部门"}, false);
        // The same statement in the form the connection gives SQLite, so that it can also be run
        // without the query class.
        const QByteArray translated = conn.translate(sql).toUtf8();
        const RoundsComparison c = alternatingRounds(
            5,
            [&](int) {
                return timed([&] {
                    // Only pairs shared by two or more rows are returned: three rows with the same
                    // name and department give one group. At 1,000,000 rows the 2,700 * 8 = 21,600
                    // possible pairs have about 46 rows each.
                    groups = scanRows(db,
                                      "select 姓名, 部门, count(*) from 人员 group by 姓名, 部门 having count(*)>1");
                });
            },
            [&](int) {
                const Timing t = timed([&] {
                    Query q(&conn);
                    q.setSql(sql);
                    q.open();
                    dupRows = q.recordCount();
                });
                // Runs after t has been taken, so it adds nothing to the measured side. It shows
                // how much of the check's time is the statement itself.
                translatedRaw = std::min(translatedRaw,
                                         seconds([&] { translatedGroups = scanRows(db, translated.constData()); }));
                return t;
            });
        std::printf("duplicate check on two fields: GROUP BY %.3f s (%lld groups), check %.3f s (%d groups), "
                    "ratio best %.2f, median %.2f (goal <= 1.2)\n",
                    c.reference.best(), static_cast<long long>(groups), c.measured.best(), dupRows, c.bestRatio(),
                    c.medianRatio());
        std::printf("  its translation run alone: %.3f s (%lld groups): %s\n", translatedRaw,
                    static_cast<long long>(translatedGroups), translated.constData());
    }

    // 5. The record form's path.
    if (wanted(5)) {
        // The pinyin filter: the values are read once on entering the find value; each keystroke
        // matches them and filters the form's records within its row filter (the department).
        const QString table = QStringLiteral("人员10万5千名");
        // One of the four departments that buildFromNames draws from, so about a quarter of the
        // rows pass.
        const QString rowFilter = QStringLiteral("[部门]='研发部'");
        Query q(&conn);
        q.setSql(QStringLiteral("select * from [") + table + u']');
        q.open();
        // Read before the filter is set, because afterwards recordCount gives only the rows of the
        // department.
        const int all = q.recordCount();
        q.setFilter(rowFilter);
        q.setFiltered(true);
        QStringList values;
        PinyinIndex index;
        const double load = seconds([&] {
            // The values come from the whole table and not just the department, so a keystroke can
            // match names that have no row within the row filter.
            GetDistinctValues(table, QStringLiteral("姓名"), values);
            index.setValues(values);
        });
        std::printf("record form: pinyin filter on %d rows, %d in the department (%lld distinct values, read in %.3f s "
                    "on entering):\n",
                    all, q.recordCount(), static_cast<long long>(values.size()), load);
        // The last entry stands for the find value being cleared: the department filter alone
        // applies again and no values are matched.
        for (const char* typed : {"z", "zw", "zwf", "w?f", ""}) {
            QStringList matches;
            int shown = 0;
            const double t = best(3, [&] {
                const QString text = QString::fromLatin1(typed);
                // The matches are assigned inside the call so that matching is timed with the
                // filter and their number can still be printed. Empty text skips the index
                // altogether.
                const QString filter = text.isEmpty()
                    ? rowFilter
                    : PinyinFilterCondition(QStringLiteral("姓名"), matches = index.matches(text), rowFilter);
                q.setFilter(filter);
                q.setFiltered(true);
                shown = q.recordCount();
            });
            std::printf("  keystroke \"%s\": %lld values match, %d rows shown, %.1f ms (goal <= 50 ms)\n", typed,
                        static_cast<long long>(matches.size()), shown, t * 1000);
        }

        // The fuzzy find over every text field: the statement the form re-runs, opened, against
        // SQLite's own LIKE scan of the same fields.
        const QList<FindField> textFields = {{"姓名", FieldType::String},
                                             {"部门", FieldType::String},
                                             {"地址", FieldType::String}};
        const QString own = QStringLiteral("select * from [人员]");
        // Composed before the rounds, so the form's side is timed for running the narrowed
        // statement and not for building it.
        const QString statement = NarrowedStatement(own,
                                                    FuzzyQueryCondition(textFields, -1, text, session().JetSqlMode));
        const QByteArray rawSql =
            "select * from 人员 where 姓名 like '%伟芳%' or 部门 like '%伟芳%' or 地址 like '%伟芳%'";
        qint64 rawRows = 0;
        int formRows = 0;
        const RoundsComparison c = alternatingRounds(
            5, [&](int) { return timed([&] { rawRows = scanRows(db, rawSql.constData()); }); },
            [&](int) {
                return timed([&] {
                    Query f(&conn);
                    f.setSql(statement);
                    f.open();
                    formRows = f.recordCount();
                });
            });
        std::printf("record form: fuzzy find over 3 text fields of %d rows: SQLite LIKE scan %.3f s (%lld rows), "
                    "form %.3f s (%d rows), ratio best %.2f, median %.2f (goal <= 1.5)\n",
                    rows, c.reference.best(), static_cast<long long>(rawRows), c.measured.best(), formRows,
                    c.bestRatio(), c.medianRatio());
    }
    // The goals are only printed beside the figures; missing one does not change the exit code.
    return 0;
}
