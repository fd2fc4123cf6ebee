// Table window benchmark (offscreen): a DataGrid over a dataset opened progressively, against
// what a Qt programmer gets in ten lines — a QTableView over a QSqlQueryModel on the same SQLite
// table — and a raw sqlite3 scan of every column of every row. Tables of 10,000, 1,000,000 and
// 5,000,000 rows are built in a temporary library: one of 8 columns of numbers, dates and short
// texts, and one of Chinese text (6 columns, about 75 characters a row). Each measurement runs
// in a process of its own (clean memory figures), after a warm-up paint of Chinese text; our
// run and the references' alternate five times (ZEL_BENCH_ROUNDS) and the best and the median
// figure of each are kept.
//
// Each side is measured twice, in processes of their own: as a new top-level window (which
// allocates and fills a backing store of its own before its first rows show), the way a table
// window opens as a window of its own, and placed in a host window of the same size that is
// already shown and painted before the clock starts, the way a table window opens as an MDI
// child of the main window (with external sources) and paints into its backing store.
// The host is a plain widget, the same for both sides; there the first rows count as shown at
// the end of the host's update that painted and flushed them (see Host::waitForFirstShow).
// The peer's own paints (its first screen, the screen after Ctrl+End, its last repaint) are
// also reported as a share of its full load: a grid that paints those screens as quickly cannot
// get below that ratio, however quickly it reads. Our grid's rows are lower and its columns sized
// by their fields, so the same window shows more cells: the peer is also run with its rows and
// columns sized as ours (peerSame), painting the same cells.
//
// Usage: bench_tablewindow [rows ...]          (default 10000 1000000 5000000)
//        bench_tablewindow --shot <folder>     (pictures of a sample grid)
//        bench_tablewindow --child build|buildText|ours|peer|oursHosted|peerHosted|peerSame|raw <library>
//                                              [rows]
//                                              (one step by hand)

#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/text/JetCompare.h"
#include "platform/text/PackedText.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataGridModel.h"

#include "../BenchCommon.h"
#include "../BenchRounds.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include "platform/db/NativeHandle.h"
#include "platform/ui/StandardIcons.h"

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

using namespace zel::db;
using namespace zel::ui;

using namespace zel::bench;

namespace {

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

qint64 rss()
{
    return statusValue("VmRSS:");
}

// Memory of a connection's page cache (the library connection keeps up to 32 MB of pages).
qint64 pageCache(sqlite3* db)
{
    int current = 0;
    int highest = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
    return current;
}

const char* Depts[] = {"研发部",     "销售部",     "财务部", "人事部",       "生产一车间",
                       "生产二车间", "质量管理部", "采购部", "总经理办公室", "后勤保障部"};

// A library of one table t, created through the connection (Jet types, JET collation on texts),
// its rows inserted with a raw prepared statement in one transaction: bind(st, r, i) binds row i
// (SQLITE_TRANSIENT texts).
void buildTable(const QString& path, const char* create, const char* insert, int rows,
                const std::function<void(sqlite3_stmt*, Rng&, int)>& bind)
{
    Connection conn;
    conn.openFile(path, true);
    conn.execute(QString::fromUtf8(create));
    sqlite3* db = zel::db::nativeHandle(conn);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, insert, -1, &st, nullptr), db);
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    Rng r;
    for (int i = 0; i < rows; ++i) {
        bind(st, r, i);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(st);
}

void bindText(sqlite3_stmt* st, int column, const QByteArray& text)
{
    sqlite3_bind_text(st, column, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// A text of `from` to `to` characters picked from a pool.
QByteArray pick(Rng& r, const QString& pool, int from, int to)
{
    QString s;
    const int n = from + r.below(to - from + 1);
    for (int k = 0; k < n; ++k)
        s += pool[r.below(int(pool.size()))];
    return s.toUtf8();
}

// The library of 8 columns: numbers, a date and short texts.
void build(const QString& path, int rows)
{
    const QString surnames = QString::fromUtf16(Surnames);
    const QString given = QString::fromUtf16(Given);
    const QString pool = QString::fromUtf16(MemoPool);
    buildTable(path,
               "create table t (id int identity(1,1) primary key, code varchar(20), name varchar(20), "
               "dept varchar(20), qty integer, price float, day datetime, memo varchar(80))",
               "insert into t (code, name, dept, qty, price, day, memo) values (?, ?, ?, ?, ?, ?, ?)", rows,
               [&](sqlite3_stmt* st, Rng& r, int i) {
                   QString name = surnames[r.below(int(surnames.size()))];
                   name += given[r.below(int(given.size()))];
                   if (r.below(2))
                       name += given[r.below(int(given.size()))];
                   const char* dept = Depts[r.below(10)];
                   const QByteArray day = QString::asprintf("20%02d-%02d-%02d", 10 + r.below(15), 1 + r.below(12),
                                                            1 + r.below(28))
                                              .toUtf8();
                   QString memo;
                   for (int k = 0; k < 20; ++k)
                       memo += pool[r.below(int(pool.size()))];
                   bindText(st, 1, "EQ" + QByteArray::number(1000000 + i));
                   bindText(st, 2, name.toUtf8());
                   bindText(st, 3, dept);
                   sqlite3_bind_int64(st, 4, r.below(1000));
                   sqlite3_bind_double(st, 5, r.below(100000) / 100.0);
                   bindText(st, 6, day);
                   bindText(st, 7, memo.toUtf8());
               });
}

// The text-heavy library: names, departments, places, subjects and remarks in Chinese.
void buildText(const QString& path, int rows)
{
    const QString surnames = QString::fromUtf16(Surnames);
    const QString given = QString::fromUtf16(Given);
    const QString pool = QString::fromUtf16(MemoPool);
    const QString places = QStringLiteral("北京上海广州深圳天津重庆南京杭州成都武汉西安长沙市区县镇街道路号楼室");
    buildTable(path,
               "create table t (id int identity(1,1) primary key, name varchar(20), dept varchar(20), "
               "place varchar(40), subject varchar(40), memo varchar(200))",
               "insert into t (name, dept, place, subject, memo) values (?, ?, ?, ?, ?)", rows,
               [&](sqlite3_stmt* st, Rng& r, int) {
                   const QByteArray name = (QString(surnames[r.below(int(surnames.size()))])
                                            + given[r.below(int(given.size()))]
                                            + (r.below(2) ? QString(given[r.below(int(given.size()))]) : QString()))
                                               .toUtf8();
                   const QByteArray place = pick(r, places, 8, 16);
                   const QByteArray subject = pick(r, pool, 6, 14);
                   const QByteArray memo = pick(r, pool, 20, 70);
                   bindText(st, 1, name);
                   bindText(st, 2, Depts[r.below(10)]);
                   bindText(st, 3, place);
                   bindText(st, 4, subject);
                   bindText(st, 5, memo);
               });
}

// A view class that says when it has painted.
template <class View>
class Timed : public View {
public:
    using View::View;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        View::paintEvent(e);
        ++paints;
    }
};

void waitForPaint(int& paints, int than)
{
    while (paints <= than)
        QCoreApplication::processEvents();
}

// Fonts, styles and the painting path are loaded before anything is timed, and the text order's
// GBK table and the row store's packing table are built, once a process (SQLite's ORDER BY is
// timed on its second run for the same reason).
void warmUp()
{
    zel::text::compareJetUtf8("甲", "乙");
    zel::text::packText(QByteArrayView("甲"));
    QStandardItemModel m(40, 8);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 8; ++c)
            m.setItem(r, c, new QStandardItem(QStringLiteral("预热文字 %1").arg(r * c)));
    Timed<QTableView> v;
    v.setModel(&m);
    v.resize(1200, 800);
    v.show();
    waitForPaint(v.paints, 0);
}

// A window that says when an update has brought what its widgets painted to the screen.
class HostWindow : public Timed<QWidget> {
public:
    std::function<void()> updated;

protected:
    bool event(QEvent* e) override
    {
        const bool done = Timed<QWidget>::event(e);
        if (e->type() == QEvent::UpdateRequest && updated)
            updated();
        return done;
    }
};

// The window a grid opens in: none (the grid is a top-level window of its own), or a host of the
// grid's size already shown and painted, which the grid fills.
class Host {
public:
    explicit Host(bool hosted)
    {
        if (!hosted)
            return;
        host_ = std::make_unique<HostWindow>();
        host_->resize(1200, 800);
        host_->show();
        waitForPaint(host_->paints, 0);
    }
    QWidget* widget() const { return host_.get(); }
    // Places the grid: at the host's full size, or as a window of that size.
    void place(QWidget* grid) const
    {
        if (host_)
            grid->setGeometry(host_->rect());
        else
            grid->resize(1200, 800);
    }

    // Waits for the view's first paint and gives the time on `clock` it was on the screen, when
    // `atShown` is called. A view in the host is on the screen once the host's update that
    // painted it is over: the event loop may go on with other work before it returns (the
    // reading of more rows), which is not what the first rows wait for. A window of its own is
    // timed once the event loop's pass that painted it has returned.
    template <class View>
    double waitForFirstShow(Timed<View>& view, const QElapsedTimer& clock, const std::function<void()>& atShown) const
    {
        double shownAt = -1;
        if (host_)
            host_->updated = [&] {
                if (shownAt < 0 && view.paints > 0) {
                    shownAt = msSince(clock);
                    atShown();
                }
            };
        waitForPaint(view.paints, 0);
        if (host_)
            host_->updated = nullptr;
        if (shownAt < 0) {
            shownAt = msSince(clock);
            atShown();
        }
        return shownAt;
    }

private:
    std::unique_ptr<HostWindow> host_;
};

void sendKey(QWidget* w, int key, Qt::KeyboardModifiers mods)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &release);
}

// Child: our grid. Prints "key value" lines.
int runOurs(const QString& path, bool hosted)
{
    warmUp();
    const Host host(hosted);
    // Memory is counted from before the connection opens: a connection may take its first
    // pages of cache in one block at its first read.
    const qint64 before = rss();
    Connection conn;
    conn.openFile(path);
    conn.scalar(QStringLiteral("select count(*) from sqlite_master")); // schema read

    QElapsedTimer t;
    t.start();
    Table ds(&conn);
    ds.setTableName(QStringLiteral("t"));
    Timed<DataGrid> grid(host.widget());
    grid.setDataSet(&ds);
    const double created = msSince(t);
    ds.openAsync();
    const double opened = msSince(t);
    host.place(&grid);
    grid.show();
    const double shown = msSince(t);
    int firstRows = 0;
    const double first = host.waitForFirstShow(grid, t, [&] { firstRows = ds.recordCount(); });
    std::printf("created %.2f\nopened %.2f\nshown %.2f\nfirstAfterOpen %.2f\n", created, opened, shown, first - opened);

    // Ctrl+End right after the first paint, while the rest is read: the last record painted.
    grid.setFocus();
    QElapsedTimer e;
    e.start();
    sendKey(&grid, Qt::Key_End, Qt::ControlModifier);
    grid.viewport()->repaint();
    const double endEarly = msSince(e);
    const bool inView = grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex()));
    std::printf("endEarly %.2f\nendEarlyId %lld\n", endEarly,
                static_cast<long long>(inView ? ds.fieldByName(QStringLiteral("id"))->asInteger() : 0));

    while (ds.isLoading())
        QCoreApplication::processEvents();
    grid.viewport()->repaint();
    const double loaded = msSince(t);
    const qint64 held = rss() - before;
    std::printf("first %.2f\nfirstRows %d\nloaded %.2f\nrows %d\nmemory %lld\npageCache %lld\n", first, firstRows,
                loaded, ds.recordCount(), static_cast<long long>(held),
                static_cast<long long>(pageCache(zel::db::nativeHandle(conn))));

    // Ctrl+End from the first row to the last row painted.
    ds.first();
    grid.viewport()->repaint();
    t.restart();
    sendKey(&grid, Qt::Key_End, Qt::ControlModifier);
    grid.viewport()->repaint();
    std::printf("ctrlEnd %.2f\nctrlEndRow %d\n", msSince(t), grid.currentIndex().row() + 1);

    // Footer sums of two numeric columns (the mixed table's).
    if (!ds.findField(QStringLiteral("qty")))
        return 0;
    std::vector<GridColumn> cols;
    for (Field* f : ds.fields()) {
        GridColumn c;
        c.fieldName = f->name();
        c.title = f->name();
        if (f->name() == u"qty" || f->name() == u"price")
            c.footers = {{FooterKind::Sum, {}}};
        cols.push_back(c);
    }
    grid.setColumns(cols);
    grid.setFooterRowCount(1);
    QCoreApplication::processEvents();
    double footer = 1e300;
    QString sums;
    for (int i = 0; i < 3; ++i) {
        t.restart();
        grid.updateFooters();
        sums = grid.footerText(0, grid.findColumn(QStringLiteral("qty"))) + u' '
            + grid.footerText(0, grid.findColumn(QStringLiteral("price")));
        footer = std::min(footer, msSince(t));
    }
    std::printf("footer %.2f\nfooterSums %s\n", footer, qPrintable(sums));

    // Client sort by a text column, painted.
    t.restart();
    ds.setSort(QStringLiteral("name"));
    const double sorted = msSince(t);
    grid.viewport()->repaint();
    std::printf("sort %.2f\nsortOnly %.2f\n", msSince(t), sorted);
    return 0;
}

// The row height and column widths our grid gives the table: its columns are sized by their
// fields and its rows are lower than the stock view's, so the same window shows more cells.
struct ScreenOfOurs {
    int rowHeight = 0;
    std::vector<int> widths;
};

ScreenOfOurs screenOfOurs(const QString& path)
{
    Connection conn;
    conn.openFile(path);
    Query none(&conn);
    none.setSql(QStringLiteral("select * from t where 0"));
    none.open();
    DataGrid grid;
    grid.setDataSet(&none);
    ScreenOfOurs s;
    s.rowHeight = grid.verticalHeader()->defaultSectionSize();
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        s.widths.push_back(grid.columnWidth(c));
    return s;
}

// Child: the peer, a QTableView over a QSqlQueryModel; with `sameScreen` its rows and columns
// sized as our grid's, so that both paint the same cells.
int runPeer(const QString& path, bool hosted, bool sameScreen)
{
    warmUp();
    const Host host(hosted);
    const ScreenOfOurs screen = sameScreen ? screenOfOurs(path) : ScreenOfOurs();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE")); // loads the driver
    db.setDatabaseName(path);
    const qint64 before = rss();
    if (!db.open()) {
        std::fprintf(stderr, "peer: cannot open %s\n", qPrintable(path));
        return 1;
    }
    QSqlQuery(QStringLiteral("select count(*) from sqlite_master"), db).next();
    QElapsedTimer t;
    t.start();
    QSqlQueryModel model;
    model.setQuery(QStringLiteral("select * from t"), db);
    Timed<QTableView> view(host.widget());
    view.setModel(&model);
    if (sameScreen) {
        view.verticalHeader()->setDefaultSectionSize(screen.rowHeight);
        for (size_t c = 0; c < screen.widths.size(); ++c)
            view.setColumnWidth(int(c), screen.widths[c]);
    }
    host.place(&view);
    view.show();
    const double shown = msSince(t);
    int firstRows = 0;
    const double first = host.waitForFirstShow(view, t, [&] { firstRows = model.rowCount(); });

    // Ctrl+End right after the first paint, before fetching everything: where it stops.
    view.setFocus();
    view.setCurrentIndex(model.index(0, 0));
    QElapsedTimer e;
    e.start();
    sendKey(&view, Qt::Key_End, Qt::ControlModifier);
    view.viewport()->repaint();
    const double endEarly = msSince(e);
    const int ctrlEndRow = view.currentIndex().row() + 1;
    std::printf("endEarly %.2f\nendEarlyId %lld\n", endEarly,
                static_cast<long long>(model.data(model.index(view.currentIndex().row(), 0)).toLongLong()));

    while (model.canFetchMore())
        model.fetchMore();
    const double fetched = msSince(t);
    view.viewport()->repaint();
    const double loaded = msSince(t);
    const qint64 held = rss() - before;
    // The view's own paints within `loaded`: the first screen (from show() on), the screen after
    // Ctrl+End and the last one. A grid that paints the same screens as quickly spends as much.
    const double paints = (first - shown) + endEarly + (loaded - fetched);
    std::printf("first %.2f\nfirstPaint %.2f\nfirstRows %d\nloaded %.2f\npaintShare %.3f\nrows %d\nmemory %lld\n"
                "ctrlEndRow %d\npageCache %lld\n",
                first, first - shown, firstRows, loaded, paints / loaded, model.rowCount(),
                static_cast<long long>(held), ctrlEndRow,
                static_cast<long long>(pageCache(*static_cast<sqlite3**>(db.driver()->handle().data()))));
    t.restart();
    sendKey(&view, Qt::Key_End, Qt::ControlModifier);
    view.viewport()->repaint();
    std::printf("ctrlEnd %.2f\n", msSince(t));
    return 0;
}

// Child: a raw sqlite3 scan of every column of every row, and ORDER BY on a text column.
int runRaw(const QString& path)
{
    Connection conn; // the library connection: the JET collation for ORDER BY
    conn.openFile(path);
    sqlite3* db = zel::db::nativeHandle(conn);
    auto scan = [&](const char* sql, bool allColumns) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
        quint64 sink = 0;
        const int n = allColumns ? sqlite3_column_count(st) : 1;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    sink += quint64(sqlite3_column_int64(st, c));
                    break;
                case SQLITE_FLOAT:
                    sink += quint64(sqlite3_column_double(st, c));
                    break;
                case SQLITE_TEXT:
                    sink += sqlite3_column_bytes(st, c) ? sqlite3_column_text(st, c)[0] : 0;
                    break;
                default:
                    break;
                }
            }
        }
        check(rc, db);
        sqlite3_finalize(st);
        return sink;
    };
    auto best = [&](int runs, const std::function<void()>& f) {
        double b = 1e300;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            f();
            b = std::min(b, msSince(t));
        }
        return b;
    };
    scan("select * from t", true); // the file in the page cache
    std::printf("scan %.2f\n", best(3, [&] { scan("select * from t", true); }));
    scan("select '甲' < '乙' collate JET", false); // the collation's table
    std::printf("orderBy %.2f\n", best(2, [&] { scan("select rowid from t order by name", false); }));
    std::printf("orderByAll %.2f\n", best(1, [&] { scan("select * from t order by name", true); }));
    return 0;
}

std::map<QString, double> runChild(const QString& what, const QString& path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), what, path});
    p.waitForFinished(-1);
    std::map<QString, double> out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> kv = line.trimmed().split(' ');
        if (kv.size() >= 2)
            out[QString::fromUtf8(kv[0])] = kv[1].toDouble();
    }
    if (p.exitCode() != 0 || out.empty())
        std::fprintf(stderr, "child %s failed\n", qPrintable(what));
    return out;
}

using Figures = std::map<QString, double>;

// Keeps the best of each figure: the smallest, or the largest of counts and row numbers.
void keepBest(Figures& best, const Figures& run)
{
    for (const auto& [k, v] : run) {
        auto it = best.find(k);
        const bool larger = k == u"rows" || k == u"firstRows" || k == u"ctrlEndRow" || k == u"endEarlyId";
        if (it == best.end() || (larger ? v > it->second : v < it->second))
            best[k] = v;
    }
}

// The median of each figure over the rounds.
Figures medians(const std::vector<Figures>& runs)
{
    std::map<QString, std::vector<double>> values;
    for (const Figures& run : runs)
        for (const auto& [k, v] : run)
            values[k].push_back(v);
    Figures out;
    for (const auto& [k, v] : values)
        out[k] = medianOf(v);
    return out;
}

struct Alternated {
    std::vector<Figures> best, median;
};

// Runs the children one after the other, `runs` rounds (ZEL_BENCH_ROUNDS), and keeps the best
// and the median figures of each: a machine shared with other work disturbs single runs, and
// alternating spreads the disturbance over all of them.
Alternated alternating(int runs, const QStringList& children, const QString& path)
{
    std::vector<Figures> best(size_t(children.size()));
    std::vector<std::vector<Figures>> all(size_t(children.size()));
    for (int i = 0; i < benchRounds(runs); ++i)
        for (qsizetype c = 0; c < children.size(); ++c) {
            all[size_t(c)].push_back(runChild(children[c], path));
            keepBest(best[size_t(c)], all[size_t(c)].back());
        }
    Alternated out{best, {}};
    for (const auto& runsOfChild : all)
        out.median.push_back(medians(runsOfChild));
    return out;
}

// Our full load against the stock grid showing the same cells (its rows and columns sized as
// ours), and that grid's first screen and own paints.
void sameScreenLines(int rows, double ours, double oursMedian, Figures same, Figures sameMedian, const char* table)
{
    std::printf(
        "| %sopen to fully loaded / the stock grid showing the same cells | %d | %.1f ms | %.1f ms | %.2f | |\n", table,
        rows, ours, same["loaded"], ours / same["loaded"]);
    std::printf("| median: %sthe same | %d | %.1f ms | %.1f ms | %.2f | |\n", table, rows, oursMedian,
                sameMedian["loaded"], oursMedian / sameMedian["loaded"]);
    std::printf("| (%sthe stock grid showing the same cells: its first screen painted after show(), best %.1f ms, "
                "median %.1f ms; its own paints %.2f of its full load, median %.2f) | %d | | | | |\n",
                table, same["firstPaint"], sameMedian["firstPaint"], same["paintShare"], sameMedian["paintShare"],
                rows);
}

// Pictures of a sample grid: titles of two levels, footers, a pick list open.
int shots(const QString& folder)
{
    QTemporaryDir dir;
    Connection conn;
    conn.openFile(dir.filePath(QStringLiteral("shot.zel")), true);
    conn.execute(QStringLiteral("create table 人员档案 (编号 int identity(1,1) primary key, 姓名 varchar(20), "
                                "性别 varchar(2), 部门 varchar(20), 工资 currency, 在职 bit, 入职日期 datetime)"));
    Rng r;
    const QString surnames = QString::fromUtf16(Surnames);
    const QString given = QString::fromUtf16(Given);
    for (int i = 0; i < 60; ++i) {
        conn.execute(QStringLiteral("insert into 人员档案 (姓名, 性别, 部门, 工资, 在职, 入职日期) "
                                    "values (:n, :s, :d, :p, :a, :t)"),
                     {{QStringLiteral("n"),
                       QString(surnames[r.below(int(surnames.size()))]) + given[r.below(int(given.size()))]},
                      {QStringLiteral("s"), r.below(2) ? QStringLiteral("男") : QStringLiteral("女")},
                      {QStringLiteral("d"), QString::fromUtf8(Depts[r.below(10)])},
                      {QStringLiteral("p"), 3000 + r.below(500000) / 100.0},
                      {QStringLiteral("a"), r.below(3) ? -1 : 0},
                      {QStringLiteral("t"),
                       QStringLiteral("20%1-0%2-1%3").arg(10 + r.below(14)).arg(1 + r.below(9)).arg(r.below(10))}});
    }
    Table ds(&conn);
    ds.setTableName(QStringLiteral("人员档案"));
    ds.open();
    ds.fieldByName(QStringLiteral("工资"))->setDisplayFormat(QStringLiteral("#,##0.00"));
    DataGrid grid;
    auto col = [](const char* f, const char* title) {
        GridColumn c;
        c.fieldName = QString::fromUtf8(f);
        c.title = QString::fromUtf8(title);
        return c;
    };
    std::vector<GridColumn> cols = {
        col("编号", "编号"), col("姓名", "基本情况|姓名"), col("性别", "基本情况|性别"),    col("部门", "部门"),
        col("工资", "工资"), col("在职", "状态|在职"),     col("入职日期", "状态|入职日期")};
    cols[0].readOnly = true;
    cols[0].background = QColor(0xFF, 0xFB, 0xF0);
    cols[0].footers = {{FooterKind::Static, QStringLiteral("合计")},
                       {FooterKind::Static, QStringLiteral("平均")},
                       {FooterKind::Static, QStringLiteral("记数")}};
    cols[4].footers = {{FooterKind::Sum, {}}, {FooterKind::Average, {}}, {}};
    cols[1].footers = {{}, {}, {FooterKind::Count, {}}};
    cols[3].pickList = {QStringLiteral("研发部"), QStringLiteral("销售部"), QStringLiteral("财务部"),
                        QStringLiteral("人事部"), QStringLiteral("采购部")};
    grid.setColumns(cols);
    grid.setFooterRowCount(3);
    grid.setDataSet(&ds);
    grid.setAlternateRowColor(QColor(0xF6, 0xF6, 0xF6));
    grid.setSortMarker(1, SortMarker::Ascending);
    grid.resize(760, 420);
    grid.show();
    QCoreApplication::processEvents();
    grid.setCurrentIndex(grid.gridModel()->index(3, 3));
    grid.grab().save(folder + QStringLiteral("/grid.png"));
    grid.edit(grid.currentIndex());
    QCoreApplication::processEvents();
    auto* combo = grid.viewport()->findChild<QComboBox*>();
    QPixmap pix = grid.grab();
    if (combo) {
        combo->showPopup();
        QCoreApplication::processEvents();
        QWidget* popup = combo->view()->window();
        QPainter p(&pix);
        p.drawPixmap(grid.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    pix.save(folder + QStringLiteral("/grid-picklist.png"));
    std::printf("pictures in %s\n", qPrintable(folder));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zel::ui::installIconKeepingStyle(); // as the program sets itself up
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == u"--child") {
        const QString what = args[2];
        if (what == u"ours" || what == u"oursHosted")
            return runOurs(args[3], what == u"oursHosted");
        if (what == u"peer" || what == u"peerHosted" || what == u"peerSame")
            return runPeer(args[3], what == u"peerHosted", what == u"peerSame");
        if (what == u"build") { // a library to run the children on by hand
            build(args[3], args.value(4).toInt());
            return 0;
        }
        if (what == u"buildText") {
            buildText(args[3], args.value(4).toInt());
            return 0;
        }
        return runRaw(args[3]);
    }
    if (args.size() >= 3 && args[1] == u"--shot")
        return shots(args[2]);

    std::vector<int> sizes;
    for (int i = 1; i < args.size(); ++i)
        sizes.push_back(args[i].toInt());
    if (sizes.empty())
        sizes = {10000, 1000000, 5000000};
    QTemporaryDir dir;
    std::printf("| measure | rows | ours | peer / raw | ratio | goal |\n|---|---:|---:|---:|---:|---|\n");
    constexpr int Runs = 5;
    for (int rows : sizes) {
        const QString path = dir.filePath(QStringLiteral("t%1.zel").arg(rows));
        build(path, rows);
        const Alternated all = alternating(Runs,
                                           {QStringLiteral("ours"), QStringLiteral("peer"), QStringLiteral("raw"),
                                            QStringLiteral("oursHosted"), QStringLiteral("peerHosted"),
                                            QStringLiteral("peerSame")},
                                           path);
        Figures ours = all.best[0], peer = all.best[1], raw = all.best[2];
        Figures oursMedian = all.median[0], peerMedian = all.median[1], rawMedian = all.median[2];
        Figures hosted = all.best[3], peerHosted = all.best[4];
        Figures hostedMedian = all.median[3], peerHostedMedian = all.median[4];
        Figures same = all.best[5], sameMedian = all.median[5];
        auto line = [&](const char* what, double a, double b, const char* goal, const char* unit) {
            std::printf("| %s | %d | %.1f %s | %.1f %s | %.2f | %s |\n", what, rows, a, unit, b, unit,
                        b > 0 ? a / b : 0.0, goal);
        };
        line("open to first painted rows / peer's first paint", ours["first"], peer["first"], "≤ 1.5", "ms");
        line("open to fully loaded / peer fetching every row", ours["loaded"], peer["loaded"], "≤ 0.45", "ms");
        line("open to fully loaded / raw sqlite3 scan", ours["loaded"], raw["scan"], "≤ 1.4", "ms");
        line("median: open to first painted rows / peer's first paint", oursMedian["first"], peerMedian["first"],
             "≤ 1.5", "ms");
        line("median: open to fully loaded / peer fetching every row", oursMedian["loaded"], peerMedian["loaded"],
             "≤ 0.45", "ms");
        line("median: open to fully loaded / raw sqlite3 scan", oursMedian["loaded"], rawMedian["scan"], "≤ 1.4", "ms");
        std::printf("| first rows shown after the query answered (openAsync returned): best %.1f ms, median %.1f ms "
                    "| %d | | | | ≤ 20 ms |\n",
                    ours["firstAfterOpen"], oursMedian["firstAfterOpen"], rows);
        std::printf("| (peer: its first screen painted after show(), best %.1f ms, median %.1f ms; its own paints "
                    "are %.2f of its full load, median %.2f, and with a raw sqlite3 scan added %.2f, median %.2f: "
                    "the least ratio a grid that paints as quickly can reach) | %d | | | | |\n",
                    peer["firstPaint"], peerMedian["firstPaint"], peer["paintShare"], peerMedian["paintShare"],
                    peer["paintShare"] + raw["scan"] / peer["loaded"],
                    peerMedian["paintShare"] + rawMedian["scan"] / peerMedian["loaded"], rows);
        sameScreenLines(rows, ours["loaded"], oursMedian["loaded"], same, sameMedian, "");
        line("in a shown host window: open to first painted rows / peer's", hosted["first"], peerHosted["first"],
             "≤ 1.5", "ms");
        line("in a shown host window: open to fully loaded / peer fetching every row", hosted["loaded"],
             peerHosted["loaded"], "≤ 0.45", "ms");
        line("median: in a shown host window: open to first painted rows / peer's", hostedMedian["first"],
             peerHostedMedian["first"], "≤ 1.5", "ms");
        line("median: in a shown host window: open to fully loaded / peer", hostedMedian["loaded"],
             peerHostedMedian["loaded"], "≤ 0.45", "ms");
        std::printf("| in a shown host window: first rows shown after openAsync returned: best %.1f ms, median "
                    "%.1f ms | %d | | | | ≤ 20 ms |\n",
                    hosted["firstAfterOpen"], hostedMedian["firstAfterOpen"], rows);
        std::printf("| Ctrl+End right after the first paint to the last row painted (ours: record %.0f of %.0f; "
                    "peer: row %.0f) | %d | %.1f ms | %.1f ms | | ≤ 100 ms |\n",
                    ours["endEarlyId"], ours["rows"], peer["ctrlEndRow"], rows, ours["endEarly"], peer["endEarly"]);
        std::printf("| Ctrl+End from the first row to the last row painted, all rows read (ours: row %.0f of %.0f) "
                    "| %d | %.1f ms | %.1f ms | | ≤ 30 ms |\n",
                    ours["ctrlEndRow"], ours["rows"], rows, ours["ctrlEnd"], peer["ctrlEnd"]);
        std::printf("| footer sums of two numeric columns | %d | %.1f ms | | | ≤ 30 ms |\n", rows, ours["footer"]);
        line("client sort by a text column / SQLite ORDER BY (rowids only)", ours["sortOnly"], raw["orderBy"], "≤ 1.0",
             "ms");
        line("median: client sort / SQLite ORDER BY (rowids only)", oursMedian["sortOnly"], rawMedian["orderBy"],
             "≤ 1.0", "ms");
        line("the same with the grid repainted / ORDER BY reading every column", ours["sort"], raw["orderByAll"], "",
             "ms");
        line("memory with every row loaded / peer with every row fetched", ours["memory"] / 1048576.0,
             peer["memory"] / 1048576.0, "≤ 0.4", "MB");
        line("the same without the connections' page caches", (ours["memory"] - ours["pageCache"]) / 1048576.0,
             (peer["memory"] - peer["pageCache"]) / 1048576.0, "", "MB");
        std::printf("| (first paint showed %.0f rows read of %.0f; peer %.0f) | %d | | | | |\n", ours["firstRows"],
                    ours["rows"], peer["firstRows"], rows);
        std::fflush(stdout);
        QFile::remove(path);

        // The text-heavy table: memory and loading.
        buildText(path, rows);
        const Alternated text = alternating(Runs,
                                            {QStringLiteral("ours"), QStringLiteral("peer"),
                                             QStringLiteral("oursHosted"), QStringLiteral("peerHosted"),
                                             QStringLiteral("peerSame")},
                                            path);
        Figures oursText = text.best[0], peerText = text.best[1];
        line("Chinese text: open to fully loaded / peer fetching every row", oursText["loaded"], peerText["loaded"],
             "≤ 0.45", "ms");
        line("median: Chinese text: open to fully loaded / peer", text.median[0].at(QStringLiteral("loaded")),
             text.median[1].at(QStringLiteral("loaded")), "≤ 0.45", "ms");
        line("Chinese text in a shown host window: open to fully loaded / peer",
             text.best[2].at(QStringLiteral("loaded")), text.best[3].at(QStringLiteral("loaded")), "≤ 0.45", "ms");
        line("median: Chinese text in a shown host window: open to fully loaded / peer",
             text.median[2].at(QStringLiteral("loaded")), text.median[3].at(QStringLiteral("loaded")), "≤ 0.45", "ms");
        std::printf("| Chinese text: first rows shown after openAsync returned: best %.1f ms, median %.1f ms; in a "
                    "shown host window: best %.1f ms, median %.1f ms | %d | | | | ≤ 20 ms |\n",
                    oursText["firstAfterOpen"], text.median[0].at(QStringLiteral("firstAfterOpen")),
                    text.best[2].at(QStringLiteral("firstAfterOpen")),
                    text.median[2].at(QStringLiteral("firstAfterOpen")), rows);
        std::printf("| (Chinese text, peer: first screen painted after show(), best %.1f ms, median %.1f ms; its own "
                    "paints are %.2f of its full load, median %.2f) | %d | | | | |\n",
                    peerText["firstPaint"], text.median[1].at(QStringLiteral("firstPaint")), peerText["paintShare"],
                    text.median[1].at(QStringLiteral("paintShare")), rows);
        sameScreenLines(rows, oursText["loaded"], text.median[0].at(QStringLiteral("loaded")), text.best[4],
                        text.median[4], "Chinese text: ");
        line("Chinese text: memory with every row loaded / peer", oursText["memory"] / 1048576.0,
             peerText["memory"] / 1048576.0, "≤ 0.4", "MB");
        line("Chinese text: the same without the page caches", (oursText["memory"] - oursText["pageCache"]) / 1048576.0,
             (peerText["memory"] - peerText["pageCache"]) / 1048576.0, "", "MB");
        std::printf("| Chinese text: Ctrl+End right after the first paint (record %.0f of %.0f) | %d | %.1f ms | | | ≤ "
                    "100 ms |\n",
                    oursText["endEarlyId"], oursText["rows"], rows, oursText["endEarly"]);
        std::fflush(stdout);
        QFile::remove(path);
    }
    return 0;
}
