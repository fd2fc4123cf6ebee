// The page designer on a page of 200 controls (offscreen), with 50 of them selected:
// - one mouse move while dragging them, from the event to the outlines repainted (500 moves):
//   median and worst, goals 8 ms and 16 ms;
// - the release: the 50 controls moved, their handles placed and painted (goal 16 ms);
// - design mode on, and off (goal 30 ms each).
// Best of three runs for the single timings.
//
// Usage: bench_designer

#include "../BenchCommon.h"

#include "recordform/TSizerPanel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>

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

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    std::sort(moves.begin(), moves.end());
    const double median = moves[moves.size() / 2];
    const double worst = moves.back();

    std::printf("\n%-52s %10s %10s\n", "measure", "ours", "goal");
    std::printf("%-52s %8.2fms %10s\n", "a move while dragging 50 controls, median", median * 1e3, "<= 8 ms");
    std::printf("%-52s %8.2fms %10s\n", "a move while dragging 50 controls, worst", worst * 1e3, "<= 16 ms");
    std::printf("%-52s %8.2fms %10s\n", "the release: moved, handles placed and painted", release * 1e3, "<= 16 ms");
    std::printf("%-52s %8.2fms %10s\n", "design mode on", on * 1e3, "<= 30 ms");
    std::printf("%-52s %8.2fms %10s\n", "design mode off", off * 1e3, "<= 30 ms");
    return 0;
}
