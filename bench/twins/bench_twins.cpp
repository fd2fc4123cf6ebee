// The twins of the record form (offscreen). Three measures, each with its reference:
// - "3列" on the design twin of a 200-field application, from the click to the generated page
//   painted, against opening the form from its stored layout (generated in three columns and
//   saved) to its first page painted (goal 300 ms and a ratio of 1.2);
// - the design twin of that application opened to its first page painted, against its record form
//   (goal 1.1);
// - the display twin of one record of a 1,000,000-row table, from the link to the record painted,
//   against the same on a 1,000-row table (goal 1.2: the record is read by its id).
// Each pair alternates five times (ZEL_BENCH_ROUNDS); the best and the median of each.
//
// Usage: bench_twins [rows]   (default 1000000)

#include "../BenchCommon.h"
#include "../BenchLibrary.h"
#include "../BenchRounds.h"
#include "../BenchTables.h"

#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/StandardIcons.h"
#include "recordform/FormTwins.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

using namespace zel::bench;
using zel::form::FormKind;

namespace {

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

FormOpening opening(const QString& title, FormKind kind, std::optional<qint64> id = std::nullopt)
{
    FormOpening o{QString(), nullptr, zel::db::NoBookmark, title, kind};
    o.recordId = id;
    return o;
}

void paintNow(QWidget& w)
{
    w.show();
    w.repaint();
}

// A form of the 200-field application opened to its first page painted; ms.
double openWide(FormKind kind)
{
    const zel::AppContext app = BenchLibrary::openApplication(QStringLiteral("二百字段"), 1, QStringLiteral("f"));
    QElapsedTimer t;
    t.start();
    TfrmMdiChildNew form(app, opening(QStringLiteral("二百字段"), kind));
    form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
    form.resize(1000, 700);
    paintNow(form);
    const double ms = msSince(t);
    form.close();
    return ms;
}

// "3列" on the open design twin, to the generated page painted; ms.
double threeColumns()
{
    const zel::AppContext app = BenchLibrary::openApplication(QStringLiteral("二百字段"), 1, QStringLiteral("f"));
    TfrmMdiChildNew form(app, opening(QStringLiteral("二百字段"), FormKind::Design));
    form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
    form.resize(1000, 700);
    paintNow(form);
    QElapsedTimer t;
    t.start();
    form.Twins->N310->trigger();
    form.repaint();
    const double ms = msSince(t);
    form.close();
    return ms;
}

// The display twin of one record of a table, from the link to the record painted; ms.
double displayOne(const QString& table, qint64 id)
{
    const zel::AppContext app = BenchLibrary::openApplication(QStringLiteral("设备台帐"), 2, table);
    QElapsedTimer t;
    t.start();
    TfrmMdiChildNew form(app, opening(QStringLiteral("设备台帐"), FormKind::Display, id));
    form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
    form.resize(1000, 700);
    paintNow(form);
    if (form.Query1->isLoading())
        form.Query1->waitForLoaded();
    form.repaint();
    const double ms = msSince(t);
    form.close();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zel::ui::installIconKeepingStyle(); // as the program sets itself up
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;

    BenchLibrary library;
    zel::db::Connection& conn = library.connection();
    std::printf("building %d rows...\n", rows);
    fillEquipment(conn, rows, "t");
    fillEquipment(conn, 1000, "t1000");
    fillWide(conn);
    // The 200-field application's registry row, its layout generated in three columns and saved:
    // the reference opens the form from that stored layout.
    conn.execute(QStringLiteral("insert into usys_system (ID, AppTitle, FirstTable, Flag, parent, child) "
                                "values (1, '二百字段', 'f', '0', '0', '1')"));
    zel::db::Table registry(&conn);
    registry.setTableName(QStringLiteral("usys_system"));
    registry.open();
    RecordFormHost().registry = [&registry] { return &registry; };
    {
        const zel::AppContext app = BenchLibrary::openApplication(QStringLiteral("二百字段"), 1, QStringLiteral("f"));
        TfrmMdiChildNew form(app, opening(QStringLiteral("二百字段"), FormKind::Design));
        form.Twins->N310->trigger();
        form.SaveFormLayout();
        form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
        form.LayoutChanged = false;
        form.close();
    }
    openWide(FormKind::Record); // warm-up: fonts, styles and the painting path

    // Each pair in alternated rounds; the times are in ms (no processor time).
    const auto inMs = [](double ms) { return Timing{ms, 0}; };
    const RoundsComparison generated = alternatingRounds(
        5, [&](int) { return inMs(openWide(FormKind::Record)); }, [&](int) { return inMs(threeColumns()); });
    const RoundsComparison twin = alternatingRounds(
        5, [&](int) { return inMs(openWide(FormKind::Record)); },
        [&](int) { return inMs(openWide(FormKind::Design)); });
    const RoundsComparison display = alternatingRounds(
        5, [&](int) { return inMs(displayOne(QStringLiteral("t1000"), 500)); },
        [&](int) { return inMs(displayOne(QStringLiteral("t"), rows / 2)); });

    std::printf("\n%-62s %10s %10s %8s %8s %8s\n", "measure", "ours best", "reference", "ratio", "median", "goal");
    const auto line = [](const char* what, const RoundsComparison& cmp, const char* goal) {
        std::printf("%-62s %8.1fms %8.1fms %8.2f %8.2f %8s\n", what, cmp.measured.best(), cmp.reference.best(),
                    cmp.bestRatio(), cmp.medianRatio(), goal);
    };
    line("\"3列\" on 200 fields / the form opened from its layout", generated, "<= 1.2");
    std::printf("%-62s %8.1fms %10s %8s %8s %8s\n", "\"3列\" on 200 fields, click to painted",
                generated.measured.best(), "", "", "", "<= 300ms");
    std::printf("%-62s %8.1fms %10s %8s %8s %8s\n", "  the same, median", generated.measured.median(), "", "", "",
                "<= 300ms");
    line("design twin / record form of 200 fields, painted", twin, "<= 1.1");
    line("display twin, one record of 1,000,000 / of 1,000 rows", display, "<= 1.2");
    RecordFormHost().registry = {};
    return 0;
}
