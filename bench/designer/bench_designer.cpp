// The page designer on a page of 200 controls (offscreen), with 50 of them selected:
// - one mouse move while dragging them, from the event to the outlines repainted (500 moves):
//   median and worst, goals 8 ms and 16 ms;
// - the release: the 50 controls moved, their handles placed and painted (goal 16 ms);
// - design mode on, and off (goal 30 ms each);
// - saving a designed page of a 100-field form (200 controls): controls to layout text to the
//   registry row (goal 50 ms), and a second save without changes writing the same text.
// Best of three runs for the single timings; the layout text read against parsed alone alternates
// ZEL_BENCH_ROUNDS rounds (five at least).
//
// Usage: bench_designer

#include "../BenchCommon.h"
#include "../BenchLibrary.h"
#include "../BenchRounds.h"

#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/text/IniFile.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/FormPlan.h"

#include "platform/ui/StandardIcons.h"
#include "recordform/TSizerPanel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zel::bench;

namespace {

void send(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers keys = {})
{
    QMouseEvent e(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, buttons, keys);
    QCoreApplication::sendEvent(to, &e);
}

// Paints what the last event asked to be repainted.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
}

} // namespace

struct SaveFigures {
    double save = 1e300;
    bool sameText = true;
    double read = 1e300;  // the saved text read into the layout model
    double parse = 1e300; // the same text parsed alone
    double readMedian = 0, parseMedian = 0;
};

// A 100-field form opened on a fresh library, its page saved three times (the best time and
// whether a save without changes wrote the same text), then the saved text read into the layout
// model against parsing it alone, alternating (the best and the median of each).
SaveFigures saveDesignedPage()
{
    BenchLibrary lib;
    zel::db::Connection& c = lib.connection();
    QStringList columns;
    for (int i = 1; i <= 100; ++i)
        columns << QStringLiteral("c%1 varchar(20)").arg(i);
    c.execute(QStringLiteral("create table f (") + columns.join(QStringLiteral(", ")) + QStringLiteral(")"));
    c.execute(QStringLiteral("insert into usys_system (AppTitle, FirstTable, Flag, parent, child) "
                             "values ('百字段', 'f', '0', '0', '1')"));
    zel::db::Table registry(&c);
    registry.setTableName(QStringLiteral("usys_system"));
    registry.open();
    RecordFormHost().registry = [&registry] { return &registry; };
    const zel::AppContext app = BenchLibrary::openApplication(QStringLiteral("百字段"), 1, QStringLiteral("f"));
    TfrmMdiChildNew form(app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("百字段")});
    form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
    form.show();
    settle();
    const auto storedText = [&c] {
        return c.scalar(QStringLiteral("select FormData from usys_system where AppTitle='百字段'")).toString();
    };
    SaveFigures figures;
    QString first;
    for (int run = 0; run < 3; ++run) {
        form.LayoutChanged = true;
        figures.save = std::min(figures.save, seconds([&] { form.SaveFormLayout(); }));
        const QString text = storedText();
        if (run == 0)
            first = text;
        else
            figures.sameText = figures.sameText && text == first;
    }
    figures.sameText = figures.sameText && !first.isEmpty();

    zel::form::PlanInput in;
    for (int i = 1; i <= 100; ++i)
        in.fields << zel::form::PlanField{QStringLiteral("c%1").arg(i), zel::db::FieldType::String, 20};
    in.section = form.LayoutSection;
    in.appTitle = QStringLiteral("百字段");
    std::size_t elements = 0;
    std::vector<double> parses, reads;
    const int rounds = std::max(5, benchRounds(5));
    for (int run = 0; run < rounds; ++run) {
        parses.push_back(seconds([&] { zel::text::IniFile::fromText(first); }));
        reads.push_back(seconds([&] {
            const auto layout = zel::text::IniFile::fromText(first);
            in.layout = layout.get();
            const zel::form::FormPlan plan = zel::form::PlanFormControls(in);
            elements = plan.model.pages.isEmpty() ? 0 : plan.model.pages[0].elements.size();
        }));
    }
    figures.parse = *std::min_element(parses.begin(), parses.end());
    figures.read = *std::min_element(reads.begin(), reads.end());
    figures.parseMedian = medianOf(parses);
    figures.readMedian = medianOf(reads);
    std::printf("the saved text: %lld characters, read into %zu elements on the first page (%d rounds)\n",
                static_cast<long long>(first.size()), elements, rounds);
    RecordFormHost().registry = {};
    return figures;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zel::ui::installIconKeepingStyle(); // as the program sets itself up
    TSizerPanel page;
    page.resize(1200, 900);
    page.surface()->resize(2000, 1600);
    QList<QWidget*> controls;
    for (int i = 0; i < 200; ++i) {
        QWidget* w = i % 2 ? static_cast<QWidget*>(new QLabel(QStringLiteral("标签%1").arg(i), page.surface()))
                           : static_cast<QWidget*>(new QLineEdit(page.surface()));
        w->setProperty("elementKind", 1);
        w->setGeometry(20 + (i % 10) * 150, 20 + (i / 10) * 40, 120, 24);
        controls << w;
    }
    page.show();
    settle();

    double on = 1e300, off = 1e300;
    for (int run = 0; run < 3; ++run) {
        on = std::min(on, seconds([&] {
                          page.setDesigning(true);
                          settle();
                      }));
        off = std::min(off, seconds([&] {
                           page.setDesigning(false);
                           settle();
                       }));
    }

    page.setDesigning(true);
    // 50 selected: a click, then shift-clicks.
    send(controls[0], QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    send(controls[0], QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    for (int i = 1; i < 50; ++i) {
        send(controls[i], QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        send(controls[i], QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    }
    settle();
    std::printf("selected: %lld controls\n", static_cast<long long>(page.selectedControls().size()));

    std::vector<double> moves;
    double release = 1e300;
    for (int run = 0; run < 3; ++run) {
        QWidget* grip = controls[run];
        send(grip, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        settle();
        for (int i = 1; i <= (run == 0 ? 500 : 10); ++i) {
            const QPoint at(5 + i % 97, 5 + i % 53);
            const double s = seconds([&] {
                send(grip, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
                settle();
            });
            if (run == 0)
                moves.push_back(s);
        }
        release = std::min(release, seconds([&] {
                               send(grip, QEvent::MouseButtonRelease, QPoint(8, 6), Qt::LeftButton, Qt::NoButton);
                               settle();
                           }));
    }
    page.setDesigning(false);
    const SaveFigures saved = saveDesignedPage();
    std::sort(moves.begin(), moves.end());
    const double median = moves[moves.size() / 2];
    const double worst = moves.back();

    std::printf("\n%-52s %10s %10s\n", "measure", "ours", "goal");
    std::printf("%-52s %8.2fms %10s\n", "a move while dragging 50 controls, median", median * 1e3, "<= 8 ms");
    std::printf("%-52s %8.2fms %10s\n", "a move while dragging 50 controls, worst", worst * 1e3, "<= 16 ms");
    std::printf("%-52s %8.2fms %10s\n", "the release: moved, handles placed and painted", release * 1e3, "<= 16 ms");
    std::printf("%-52s %8.2fms %10s\n", "design mode on", on * 1e3, "<= 30 ms");
    std::printf("%-52s %8.2fms %10s\n", "design mode off", off * 1e3, "<= 30 ms");
    std::printf("%-52s %8.2fms %10s\n", "saving a page of 200 controls to the registry", saved.save * 1e3, "<= 50 ms");
    std::printf("%-52s %10s\n", "a second save writes the same text", saved.sameText ? "yes" : "NO");
    std::printf("%-52s %8.2fms %8.2fms %6.2f %8s\n", "the text into the layout model / parsed alone, best",
                saved.read * 1e3, saved.parse * 1e3, saved.read / saved.parse, "<= 1.2");
    std::printf("%-52s %8.2fms %8.2fms %6.2f %8s\n", "the text into the layout model / parsed alone, median",
                saved.readMedian * 1e3, saved.parseMedian * 1e3, saved.readMedian / saved.parseMedian, "<= 1.2");
    return 0;
}
