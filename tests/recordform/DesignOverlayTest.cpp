// The designer's drawing: handles black or grey, outlines grey, the band dotted black, drawn over
// the page's controls (also those placed later); a moved outline repaints its old and new edges
// only.

#include "recordform/DesignOverlay.h"

#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

QColor pixel(QWidget& page, QPoint at)
{
    return page.grab().toImage().pixelColor(at);
}

} // namespace

class DesignOverlayTest : public QObject {
    Q_OBJECT

private slots:
    void drawsAboveTheControls()
    {
        QWidget page;
        page.resize(300, 200);
        page.setAutoFillBackground(true);
        page.setPalette(QPalette(Qt::white));
        DesignOverlay overlay(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // A control placed after the overlay still lies below it.
        auto* label = new QLabel(&page);
        label->setAutoFillBackground(true);
        label->setPalette(QPalette(Qt::yellow));
        label->setGeometry(0, 0, 300, 200);
        label->show();
        QTest::qWait(10);

        overlay.setHandles({{QRect(10, 10, 6, 6), true}, {QRect(30, 10, 6, 6), false}});
        overlay.setOutlines({QRect(50, 50, 40, 30)});
        overlay.setBand(BandBetween(QPoint(200, 150), QPoint(140, 110))); // drawn up and to the left
        QCOMPARE(pixel(page, QPoint(12, 12)), QColor(Qt::black));
        QCOMPARE(pixel(page, QPoint(32, 12)), QColor(0x80, 0x80, 0x80));
        QCOMPARE(pixel(page, QPoint(50, 60)), QColor(0x80, 0x80, 0x80)); // the outline's left edge
        QCOMPARE(pixel(page, QPoint(70, 65)), QColor(Qt::yellow));       // inside it: the control
        // The band's top edge is dotted: black and the control's colour by turns.
        const QImage shot = page.grab().toImage();
        int black = 0;
        for (int x = 145; x < 185; ++x)
            black += shot.pixelColor(x, 110) == QColor(Qt::black) ? 1 : 0;
        QVERIFY2(black >= 8 && black <= 32, qPrintable(QString::number(black)));
        QCOMPARE(BandBetween(QPoint(200, 150), QPoint(140, 110)), BandBetween(QPoint(140, 110), QPoint(200, 150)));
        QCOMPARE(pixel(page, QPoint(150, 130)), QColor(Qt::yellow));

        overlay.clear();
        QCOMPARE(pixel(page, QPoint(12, 12)), QColor(Qt::yellow));
        QCOMPARE(pixel(page, QPoint(50, 60)), QColor(Qt::yellow));
    }

    void repaintsEdgesOnly()
    {
        QWidget page;
        page.resize(800, 600);
        DesignOverlay overlay(&page);
        overlay.setOutlines({QRect(100, 100, 300, 200)});
        overlay.setOutlines({QRect(110, 105, 300, 200)});
        const QRegion dirty = overlay.lastDirty();
        QVERIFY(dirty.contains(QPoint(100, 150)));  // the old left edge
        QVERIFY(dirty.contains(QPoint(110, 150)));  // the new one
        QVERIFY(!dirty.contains(QPoint(250, 200))); // not the inside
        QVERIFY(dirty.boundingRect().contains(QRect(100, 100, 310, 205)));
        // Nothing changed, nothing repainted.
        overlay.setOutlines({QRect(110, 105, 300, 200)});
        QCOMPARE(overlay.lastDirty(), dirty);
    }
};

QTEST_MAIN(DesignOverlayTest)
#include "DesignOverlayTest.moc"
