// Record form benchmark (offscreen, one run). The measures, each with its reference:
// - a record form opened on its own query of a 1,000,000-row table of 8 columns, to its first
//   record painted, against the table window opened on the same table to its first rows painted,
//   and against a QDataWidgetMapper form (a QSqlTableModel of the same table, a label and a line
//   edit per column) painted; that mapper form is also measured in the window parts of a record
//   form (menu bar, tool bar and navigator, status bar, splitter and scroll area), which tells
//   what of the difference is the window's parts and what is the form's own work;
// - "修改" on that table: the form opened in the edit mode on the grid's own dataset, to the
//   record painted, and how much the process grew meanwhile;
// - a form of 200 fields (200 controls, 200 labels) built and painted, against 400 bare line
//   edits and labels placed and painted;
// - the next record shown in those 200 bound controls, to repainted;
// - the SQL statements run to build a form of 20 fields and one of 200 (the connection's count).
// Each pair alternates `rounds` times (at least five) and reports the best and the median of each.
//
// Usage: bench_recordform [rows [rounds]]   (default 1000000 rows, 5 rounds)

#include "../BenchCommon.h"
#include "../BenchLibrary.h"
#include "../BenchTables.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TfrmMdiChildNew.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QApplication>
#include <QDataWidgetMapper>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/db/NativeHandle.h"
#include "platform/ui/StandardIcons.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace zel;
using namespace zel::bench;

namespace {

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The figures of one measure over the rounds.
struct Samples {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double best() const { return values.empty() ? 1e300 : *std::min_element(values.begin(), values.end()); }
    double median() const
    {
        if (values.empty())
            return 1e300;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

qint64 rss()
{
    return statusValue("VmRSS:");
}

zel::AppContext openApplication(const QString& title, const QString& table)
{
    return BenchLibrary::openApplication(title, 1, table);
}

FormOpening opening(const QString& mode, zel::db::DataSet* caller, zel::db::Bookmark start, const QString& title)
{
    return FormOpening{mode, caller, start, title};
}

void paintNow(QWidget& w)
{
    w.show();
    w.repaint();
}

// A form opened on its own query, shown and painted; ms.
double standaloneForm()
{
    const zel::AppContext app = openApplication(QStringLiteral("设备台帐"), QStringLiteral("t"));
    QElapsedTimer t;
    t.start();
    TfrmMdiChildNew form(app, opening(QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备台帐")));
    form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
    form.resize(1000, 700);
    paintNow(form);
    const double ms = msSince(t);
    form.close();
    return ms;
}

// The table window opened on the same table (it reads the rows progressively), to its first rows
// painted; ms.
double tableWindow()
{
    const zel::AppContext app = openApplication(QStringLiteral("设备台帐"), QStringLiteral("t"));
    QElapsedTimer t;
    t.start();
    OpenApplication(app, QStringLiteral("t"), QString());
    TfrmDBGrid* w = frmDBGrid;
    if (!w)
        return 1e300;
    w->resize(1000, 700);
    paintNow(*w);
    const double ms = msSince(t);
    delete frmDBGrid;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

struct EditFigures {
    double ms = 1e300;
    double growthMB = 1e300;
};

// "修改" on the grid's record: the form in the edit mode on the grid's dataset, painted.
EditFigures editFromGrid(zel::db::Connection& conn)
{
    const zel::AppContext app = openApplication(QStringLiteral("设备台帐"), QStringLiteral("t"));
    zel::db::Table ds(&conn);
    ds.setTableName(QStringLiteral("t"));
    zel::ui::DataGrid grid;
    grid.setDataSet(&ds);
    ds.openAsync();
    ds.waitForLoaded();
    grid.resize(1000, 700);
    paintNow(grid);
    ds.moveBy(500);
    const zel::db::Bookmark here = ds.bookmark();
    const qint64 before = rss();
    QElapsedTimer t;
    t.start();
    EditFigures f;
    {
        TfrmMdiChildNew form(app, opening(QStringLiteral("edit"), &ds, here, QStringLiteral("设备台帐")));
        form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
        form.resize(1000, 700);
        paintNow(form);
        f.ms = msSince(t);
        f.growthMB = double(rss() - before) / (1024.0 * 1024.0);
        form.close();
    }
    ds.cancel();
    return f;
}

struct WideFigures {
    double build = 1e300;
    double next = 1e300;
    qint64 statements = 0;
};

// A form of many fields built and painted (with the statements it ran), then the next record
// shown in it.
WideFigures wideForm(zel::db::Connection& conn, const QString& title, const QString& table)
{
    const zel::AppContext app = openApplication(title, table);
    WideFigures f;
    const qint64 before = conn.statementsRun();
    QElapsedTimer t;
    t.start();
    TfrmMdiChildNew form(app, opening(QString(), nullptr, zel::db::NoBookmark, title));
    form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
    form.resize(1000, 700);
    paintNow(form);
    f.build = msSince(t);
    f.statements = conn.statementsRun() - before;
    zel::db::DataSet* ds = form.dataSet();
    for (int i = 0; i < 5 && ds && !ds->eof(); ++i) {
        t.restart();
        ds->next();
        form.repaint();
        f.next = std::min(f.next, msSince(t));
    }
    form.close();
    return f;
}

// The table read into the model, and a label and a line edit on `page` for each of its columns,
// mapped, the first record shown.
void mapFields(QDataWidgetMapper& mapper, QSqlTableModel& model, QWidget* page)
{
    model.setTable(QStringLiteral("t"));
    model.select();
    mapper.setModel(&model);
    const QSqlRecord record = model.record();
    for (int c = 0; c < record.count(); ++c) {
        auto* label = new QLabel(record.fieldName(c), page);
        label->setGeometry(20, 30 + c * 30, 60, 21);
        auto* edit = new QLineEdit(page);
        edit->setGeometry(90, 30 + c * 30, 150, 24);
        mapper.addMapping(edit, c);
    }
    mapper.toFirst();
}

// A QDataWidgetMapper form over the same table: a QSqlTableModel of it, a label and a line edit
// per column, the first record painted; ms.
double mapperForm(const QSqlDatabase& db)
{
    QElapsedTimer t;
    t.start();
    QSqlTableModel model(nullptr, db);
    QWidget page;
    page.resize(1000, 700);
    QDataWidgetMapper mapper;
    mapFields(mapper, model, &page);
    paintNow(page);
    return msSince(t);
}

// The same mapper form in a record form's window parts: a main window in a dialog, with a menu
// bar of two menus, a tool bar of eight buttons and a navigator of four, a status bar of two
// texts, the fields in a scroll area in a splitter; ms.
double mapperInWindowParts(const QSqlDatabase& db)
{
    QElapsedTimer t;
    t.start();
    QSqlTableModel model(nullptr, db);
    QDialog dialog;
    auto* outer = new QVBoxLayout(&dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* main = new QMainWindow(nullptr, Qt::Widget);
    outer->addWidget(main);
    auto* bar = new QToolBar(main);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    main->addToolBar(bar);
    for (const char* caption : {"添加", "删除", "修改", "保存", "取消", "刷新"})
        bar->addAction(QString::fromUtf8(caption));
    bar->addSeparator();
    bar->addAction(QStringLiteral("打印"));
    bar->addSeparator();
    bar->addAction(QStringLiteral("关闭"));
    auto* navigator = new QFrame;
    auto* buttons = new QHBoxLayout(navigator);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (const auto icon : {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward, QStyle::SP_MediaSeekForward,
                            QStyle::SP_MediaSkipForward}) {
        auto* b = new QToolButton(navigator);
        b->setIcon(navigator->style()->standardIcon(icon));
        b->setAutoRaise(true);
        buttons->addWidget(b);
    }
    bar->addWidget(navigator);
    main->menuBar()->addMenu(QStringLiteral("文件"))->addAction(QStringLiteral("打印"));
    main->menuBar()->addMenu(QStringLiteral("编辑"))->addAction(QStringLiteral("复制"));
    auto* status = new QStatusBar;
    main->setStatusBar(status);
    status->addWidget(new QLabel);
    status->addWidget(new QLabel);
    auto* splitter = new QSplitter(Qt::Vertical);
    auto* scroll = new QScrollArea;
    auto* page = new QWidget;
    page->resize(715, 317);
    scroll->setWidget(page);
    splitter->addWidget(scroll);
    main->setCentralWidget(splitter);
    dialog.resize(1000, 700);
    QDataWidgetMapper mapper;
    mapFields(mapper, model, page);
    paintNow(dialog);
    return msSince(t);
}

// 400 bare line edits and labels placed on a page and painted; ms.
double bareControls()
{
    QElapsedTimer t;
    t.start();
    QWidget page;
    page.resize(1000, 700);
    for (int i = 0; i < 200; ++i) {
        auto* label = new QLabel(QStringLiteral("字段%1").arg(i), &page);
        label->setGeometry(20 + (i % 4) * 240, 30 + (i / 4) * 30, 60, 21);
        auto* edit = new QLineEdit(QStringLiteral("值%1").arg(i), &page);
        edit->setGeometry(90 + (i % 4) * 240, 30 + (i / 4) * 30, 150, 24);
    }
    paintNow(page);
    return msSince(t);
}

void printPair(const char* measure, const Samples& ours, const Samples& reference, const char* goal)
{
    std::printf("%-52s %8.1fms %8.1fms %8.1fms %8.1fms %6.2f %6.2f %8s\n", measure, ours.best(), ours.median(),
                reference.best(), reference.median(), ours.best() / reference.best(),
                ours.median() / reference.median(), goal);
}

void printOne(const char* measure, const Samples& ours, const char* unit, const char* goal)
{
    std::printf("%-52s %8.1f%s %8.1f%s %10s %10s %6s %6s %8s\n", measure, ours.best(), unit, ours.median(), unit, "",
                "", "", "", goal);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zel::ui::installIconKeepingStyle(); // as the program sets itself up
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = std::max(5, argc > 2 ? std::atoi(argv[2]) : 5);

    BenchLibrary library;
    zel::db::Connection& conn = library.connection();
    std::printf("building %d rows...\n", rows);
    fillEquipment(conn, rows);
    fillWide(conn);
    fillWide(conn, 20, QStringLiteral("f20"));

    QSqlDatabase peer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peer"));
    peer.setDatabaseName(library.dir.filePath(QStringLiteral("bench.zel")));
    if (!peer.open()) {
        std::fprintf(stderr, "cannot open the library for the QDataWidgetMapper form\n");
        return 1;
    }

    // Warm-up: fonts, styles and the painting path.
    bareControls();
    tableWindow();
    mapperForm(peer);

    Samples form, grid, mapped, editMs, editMB, wide, next, bare;
    qint64 statements20 = 0, statements200 = 0;
    for (int i = 0; i < rounds; ++i) {
        form.add(standaloneForm());
        grid.add(tableWindow());
    }
    Samples form2, inParts;
    mapperInWindowParts(peer); // warm-up of the window parts
    for (int i = 0; i < rounds; ++i) {
        form2.add(standaloneForm());
        mapped.add(mapperForm(peer));
        inParts.add(mapperInWindowParts(peer));
    }
    for (int i = 0; i < rounds; ++i) {
        const EditFigures e = editFromGrid(conn);
        editMs.add(e.ms);
        editMB.add(e.growthMB);
    }
    for (int i = 0; i < rounds; ++i) {
        const WideFigures w = wideForm(conn, QStringLiteral("二百字段"), QStringLiteral("f"));
        wide.add(w.build);
        next.add(w.next);
        statements200 = w.statements;
        bare.add(bareControls());
    }
    statements20 = wideForm(conn, QStringLiteral("二十字段"), QStringLiteral("f20")).statements;

    std::printf("\n%d rounds, alternated\n%-52s %10s %10s %10s %10s %6s %6s %8s\n", rounds, "measure", "ours best",
                "median", "ref best", "median", "ratio", "median", "goal");
    printPair("200-field form / 400 bare controls, painted", wide, bare, "<= 2.0");
    printPair("standalone form / table window, first painted", form, grid, "<= 1.0");
    printPair("standalone form / QDataWidgetMapper form, painted", form2, mapped, "<= 2.0");
    printPair("  mapper form in a form's window parts / mapper form", inParts, mapped, "");
    printPair("  standalone form / mapper form in those parts", form2, inParts, "");
    printOne("修改 from the table window, record painted", editMs, "ms", "<= 150ms");
    printOne("memory grown while it opens", editMB, "MB", "<= 5MB");
    printOne("200-field form, built to painted", wide, "ms", "<= 250ms");
    printOne("next record in 200 bound controls, repainted", next, "ms", "<= 16ms");
    std::printf("%-52s %8lld (20 fields) %8lld (200 fields)   goal: the same\n", "SQL statements to build a form",
                static_cast<long long>(statements20), static_cast<long long>(statements200));
    return 0;
}
