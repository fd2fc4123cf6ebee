// Designing a page with the mouse: a click selects (black handles), a shift-click adds (grey), a
// drag moves the selection by the distance dragged, a corner handle resizes, a right click opens
// the align dialog on the selection, a destroyed control leaves the selection, and design off
// puts every handle away.

#include "recordform/DesignOverlay.h"
#include "recordform/TSizerPanel.h"

#include <QLabel>
#include <QTest>

namespace {

QLabel* placed(TSizerPanel& page, const QRect& bounds, const QString& text)
{
    auto* w = new QLabel(text, page.surface());
    w->setProperty("elementKind", 1);
    w->setGeometry(bounds);
    w->show();
    return w;
}

void drag(QWidget* from, QPoint start, QPoint end, Qt::KeyboardModifiers keys = {})
{
    QTest::mousePress(from, Qt::LeftButton, keys, start);
    // The moves and the release go to the widget pressed, as the mouse grab sends them.
    const QPoint step = (end - start) / 4;
    for (int i = 1; i <= 4; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start + step * i), from->mapToGlobal(QPointF(start + step * i)),
                         Qt::NoButton, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(from, &move);
    }
    QTest::mouseRelease(from, Qt::LeftButton, keys, end);
}

} // namespace

class DesignDragTest : public QObject {
    Q_OBJECT

private slots:
    void selectMoveResize()
    {
        TSizerPanel page;
        page.resize(500, 400);
        page.surface()->resize(500, 400);
        QLabel* a = placed(page, QRect(20, 20, 100, 30), QStringLiteral("甲"));
        QLabel* b = placed(page, QRect(20, 100, 80, 30), QStringLiteral("乙"));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.setDesigning(true);

        QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(page.selectedControls(), QList<QWidget*>{a});
        QCOMPARE(page.LastTarget.data(), static_cast<QWidget*>(a));
        QCOMPARE(page.overlay()->handles().size(), 4);
        QVERIFY(page.overlay()->handles().first().active);

        QTest::mouseClick(b, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
        QCOMPARE(page.selectedControls(), (QList<QWidget*>{a, b}));
        for (const OverlayHandle& h : page.overlay()->handles())
            QVERIFY(!h.active);

        // A drag of one of them moves both by the distance dragged.
        drag(b, QPoint(10, 10), QPoint(50, 30));
        QCOMPARE(a->geometry(), QRect(60, 40, 100, 30));
        QCOMPARE(b->geometry(), QRect(60, 120, 80, 30));
        QVERIFY(page.overlay()->outlines().isEmpty());

        // One control again (a click on the empty page clears the selection): its bottom-right
        // handle resizes it.
        QTest::mouseClick(page.surface(), Qt::LeftButton, {}, QPoint(400, 350));
        QVERIFY(page.selectedControls().isEmpty());
        QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(page.selectedControls(), QList<QWidget*>{a});
        const QRect handle = page.overlay()->handles().first().rect; // bottom-right
        const QPoint grip = handle.center();
        drag(page.surface(), grip, grip + QPoint(40, 20));
        QCOMPARE(a->geometry(), QRect(60, 40, 140, 50));

        // A right click opens the align dialog on the selection.
        QList<QWidget*> aligned;
        page.alignDialog = [&](const QList<QWidget*>& selection, const std::function<void()>&) { aligned = selection; };
        QTest::mouseClick(b, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(aligned, QList<QWidget*>{b});

        // A selected control destroyed while designing leaves the selection.
        delete b;
        QVERIFY(page.selectedControls().isEmpty());
        QVERIFY(page.overlay()->handles().isEmpty());

        page.setDesigning(false);
        QVERIFY(!page.overlay());
        QCOMPARE(a->geometry(), QRect(60, 40, 140, 50));
    }

    void rubberBand()
    {
        TSizerPanel page;
        page.resize(500, 400);
        page.surface()->resize(500, 400);
        QLabel* a = placed(page, QRect(20, 20, 100, 30), QStringLiteral("甲"));
        QLabel* b = placed(page, QRect(20, 100, 80, 30), QStringLiteral("乙"));
        placed(page, QRect(300, 300, 80, 30), QStringLiteral("丙"));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.setDesigning(true);
        // Dragged up and to the left over the first two.
        drag(page.surface(), QPoint(150, 140), QPoint(10, 10));
        QCOMPARE(page.selectedControls(), (QList<QWidget*>{a, b}));
    }
};

QTEST_MAIN(DesignDragTest)
#include "DesignDragTest.moc"
