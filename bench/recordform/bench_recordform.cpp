// Record form benchmark (offscreen, one run). Four measures, each with its reference:
// - a record form opened on its own query of a 1,000,000-row table of 8 columns, to its first
//   record painted, against the table window opened on the same table to its first rows painted;
// - "修改" on that table: the form opened in the edit mode on the grid's own dataset, to the
//   record painted, and how much the process grew meanwhile;
// - a form of 200 fields (200 controls, 200 labels) built and painted, against 400 bare line
//   edits and labels placed and painted;
// - the next record shown in those 200 bound controls, to repainted.
// Each pair alternates three times and keeps the best of each.
//
// Usage: bench_recordform [rows]   (default 1000000)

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
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "platform/db/NativeHandle.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

using namespace zel;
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

void openApplication(const QString& title, const QString& table)
{
    BenchLibrary::openApplication(title, 1, table);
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
    openApplication(QStringLiteral("设备台帐"), QStringLiteral("t"));
    QElapsedTimer t;
    t.start();
    TfrmMdiChildNew form(opening(QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备台帐")));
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
    openApplication(QStringLiteral("设备台帐"), QStringLiteral("t"));
    QElapsedTimer t;
    t.start();
    OpenApplication(QStringLiteral("t"), QStringLiteral("设备台帐"), QString());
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
    openApplication(QStringLiteral("设备台帐"), QStringLiteral("t"));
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
        TfrmMdiChildNew form(opening(QStringLiteral("edit"), &ds, here, QStringLiteral("设备台帐")));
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
};

// The 200-field form built and painted, then the next record shown in it.
WideFigures wideForm()
{
    openApplication(QStringLiteral("二百字段"), QStringLiteral("f"));
    WideFigures f;
    QElapsedTimer t;
    t.start();
    TfrmMdiChildNew form(opening(QString(), nullptr, zel::db::NoBookmark, QStringLiteral("二百字段")));
    form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
    form.resize(1000, 700);
    paintNow(form);
    f.build = msSince(t);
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;

    BenchLibrary library;
    zel::db::Connection& conn = library.connection();
    std::printf("building %d rows...\n", rows);
    fillEquipment(conn, rows);
    fillWide(conn);

    // Warm-up: fonts, styles and the painting path.
    bareControls();
    tableWindow();

    double form = 1e300, grid = 1e300, bare = 1e300;
    EditFigures edit;
    WideFigures wide;
    for (int i = 0; i < 3; ++i) {
        form = std::min(form, standaloneForm());
        grid = std::min(grid, tableWindow());
    }
    for (int i = 0; i < 3; ++i) {
        const EditFigures e = editFromGrid(conn);
        edit.ms = std::min(edit.ms, e.ms);
        edit.growthMB = std::min(edit.growthMB, e.growthMB);
    }
    for (int i = 0; i < 3; ++i) {
        const WideFigures w = wideForm();
        wide.build = std::min(wide.build, w.build);
        wide.next = std::min(wide.next, w.next);
        bare = std::min(bare, bareControls());
    }

    std::printf("\n%-58s %10s %10s %8s %8s\n", "measure", "ours", "reference", "ratio", "goal");
    std::printf("%-58s %8.1fms %8.1fms %8.2f %8s\n", "standalone form / table window, first painted", form, grid,
                form / grid, "<= 1.5");
    std::printf("%-58s %8.1fms %10s %8s %8s\n", "修改 from the table window, record painted", edit.ms, "", "",
                "<= 150ms");
    std::printf("%-58s %8.1fMB %10s %8s %8s\n", "memory grown while it opens", edit.growthMB, "", "", "<= 5MB");
    std::printf("%-58s %8.1fms %8.1fms %8.2f %8s\n", "200-field form / 400 bare controls, painted", wide.build, bare,
                wide.build / bare, "<= 2.0");
    std::printf("%-58s %8.1fms %10s %8s %8s\n", "200-field form, built to painted", wide.build, "", "", "<= 250ms");
    std::printf("%-58s %8.1fms %10s %8s %8s\n", "next record in 200 bound controls, repainted", wide.next, "", "",
                "<= 16ms");
    return 0;
}
