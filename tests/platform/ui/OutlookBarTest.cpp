// The outlook bar: one open group at a time, header clicks, button clicks with their indexes,
// caption wrapping in both button sizes, the looks and their colours, the background picture under
// translucent headers, and the close button.

#include "platform/ui/OutlookBar.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using zel::ui::OutlookBar;

// Drives an OutlookBar through synthetic mouse input and direct calls, then checks its state,
// geometry, signals and painted pixels. Each test builds its own bar, so no state passes between
// them. Clicks are aimed at rectangles the bar itself reports for its headers and buttons, which
// ties layout and hit testing together. Signal spies count what a click emits, and the background
// test reads colours from a grab of the viewport.
class OutlookBarTest : public QObject {
    Q_OBJECT

private slots:
    void oneGroupOpenAtATime();
    void buttonClicks();
    // QtTest pairs this slot with captionsWrap by the _data suffix and runs the test once for each
    // row.
    void captionsWrap_data();
    void captionsWrap();
    void looks_data();
    void looks();
    void backgroundPicture();
    void closeButton();
};

namespace {

void click(OutlookBar& bar, const QRect& rect)
{
    // The rectangle of a button in a closed group is empty, so aiming at one fails here instead of
    // clicking a stray point. QVERIFY returns from this helper only; the calling test runs on.
    QVERIFY(!rect.isEmpty());
    QTest::mouseClick(bar.viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

void OutlookBarTest::oneGroupOpenAtATime()
{
    OutlookBar bar;
    bar.resize(200, 400);
    bar.show();
    // Attached before the first group is added, so the signal from adding an open group is counted
    // too.
    QSignalSpy changed(&bar, &OutlookBar::activeGroupChanged);
    QCOMPARE(bar.addGroup("甲", 0, nullptr, true), 0);
    QCOMPARE(bar.addGroup("乙"), 1);
    QCOMPARE(bar.addGroup("丙"), 2);
    bar.addButton(0, "一");
    bar.addButton(2, "二");
    QCOMPARE(bar.activeGroup(), 0);
    QVERIFY(!bar.buttonRect(0, 0).isEmpty());

    click(bar, bar.headerRect(2));
    QCOMPARE(bar.activeGroup(), 2);
    QVERIFY(bar.isGroupOpen(2) && !bar.isGroupOpen(0));
    // A closed group keeps its buttons but reports empty rectangles for them.
    QVERIFY(bar.buttonRect(0, 0).isEmpty());
    QVERIFY(!bar.buttonRect(2, 0).isEmpty());
    QVERIFY(bar.headerRect(2).bottom() < bar.buttonRect(2, 0).top());

    // Clicking the open header closes it.
    click(bar, bar.headerRect(2));
    QCOMPARE(bar.activeGroup(), -1);
    // One signal for each change: group 0 added open, group 2 opened by its header, then -1 when
    // it closed. Moving from 0 to 2 counts once, with no -1 between.
    QCOMPARE(changed.size(), 3);
    QCOMPARE(changed.last().at(0).toInt(), -1);

    bar.setGroupOpen(1, true);
    QCOMPARE(bar.activeGroup(), 1);
    bar.setGroupOpen(2, false); // not the open one: nothing changes
    QCOMPARE(bar.activeGroup(), 1);

    bar.clear();
    QCOMPARE(bar.groupCount(), 0);
    QCOMPARE(bar.activeGroup(), -1);
    // After clear() index 0 names no group, so the button is refused with -1.
    QCOMPARE(bar.addButton(0, "无组"), -1);
}

void OutlookBarTest::buttonClicks()
{
    OutlookBar bar;
    bar.resize(200, 400);
    bar.show();
    bar.addGroup("甲");
    const int g = bar.addGroup("乙", 1, nullptr, true);
    bar.addButton(g, "第一", 2, 0);
    bar.addButton(g, "第二", 3, -1, QStringLiteral("数据"));
    QCOMPARE(bar.buttonTag(g, 1), -1);
    QCOMPARE(bar.buttonData(g, 1).toString(), QStringLiteral("数据"));
    QCOMPARE(bar.buttonPicture(g, 0), 2);

    QSignalSpy clicked(&bar, &OutlookBar::buttonClicked);
    // Clicked in reverse order, so the reported index must come from the position hit and not from
    // a running count.
    click(bar, bar.buttonRect(g, 1));
    click(bar, bar.buttonRect(g, 0));
    QCOMPARE(clicked.size(), 2);
    QCOMPARE(clicked.at(0), (QVariantList{g, 1}));
    QCOMPARE(clicked.at(1), (QVariantList{g, 0}));

    // Pressed on one button and released on another is no click; nor is a header click.
    QTest::mousePress(bar.viewport(), Qt::LeftButton, {}, bar.buttonRect(g, 0).center());
    QTest::mouseRelease(bar.viewport(), Qt::LeftButton, {}, bar.buttonRect(g, 1).center());
    // Has to stay last: opening group 0 closes g, whose button rectangles are then empty.
    click(bar, bar.headerRect(0));
    QCOMPARE(clicked.size(), 2);
}

void OutlookBarTest::captionsWrap_data()
{
    QTest::addColumn<int>("look");
    QTest::newRow("large buttons") << int(OutlookBar::Look::Outlook);
    QTest::newRow("small buttons") << int(OutlookBar::Look::ExplorerBarXP);
}

void OutlookBarTest::captionsWrap()
{
    QFETCH(int, look);
    OutlookBar bar;
    bar.setLook(OutlookBar::Look(look));
    bar.resize(120, 600);
    bar.show();
    const int g = bar.addGroup("组", -1, nullptr, true);
    bar.addButton(g, "短");
    // This caption has no spaces to break at, while the English one below does; both must grow
    // taller than the one-line button.
    bar.addButton(g, "一个很长很长很长很长很长很长的应用名称");
    bar.addButton(g, "A rather long English caption for one button");
    const QRect shortRect = bar.buttonRect(g, 0);
    QVERIFY(bar.buttonRect(g, 1).height() > shortRect.height());
    QVERIFY(bar.buttonRect(g, 2).height() > shortRect.height());
    // The long caption has to wrap inside the 120 pixel bar, not widen its button past the edge.
    QVERIFY(bar.buttonRect(g, 1).right() < bar.viewport()->width());
    QCOMPARE(bar.largeButtons(), look == int(OutlookBar::Look::Outlook));
}

void OutlookBarTest::looks_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("look");
    QTest::newRow("2") << 2 << true << 2;
    QTest::newRow("5") << 5 << true << 5;
    QTest::newRow("8") << 8 << true << 8;
    QTest::newRow("9") << 9 << true << 9;
    // Unknown numbers fall back to look 8 and report false: 0 and 10 lie outside the known values,
    // 3 between 2 and 5.
    QTest::newRow("0") << 0 << false << 8;
    QTest::newRow("3") << 3 << false << 8;
    QTest::newRow("10") << 10 << false << 8;
}

void OutlookBarTest::looks()
{
    QFETCH(int, number);
    QFETCH(bool, known);
    QFETCH(int, look);
    // Starts as the opposite of the expected answer, so the test fails if lookFromNumber leaves
    // the flag untouched. For number 3 it starts true and must come back false.
    bool ok = !known;
    QCOMPARE(int(OutlookBar::lookFromNumber(number, &ok)), look);
    QCOMPARE(ok, known);

    // A look brings its own colours back.
    OutlookBar bar;
    bar.setNavigatorColor(Qt::red);
    QCOMPARE(bar.navigatorColor(), QColor(Qt::red));
    bar.setLook(OutlookBar::Look(look));
    // An invalid colour means no override is set.
    QVERIFY(!bar.navigatorColor().isValid());
}

void OutlookBarTest::backgroundPicture()
{
    OutlookBar bar;
    bar.resize(200, 300);
    bar.setLook(OutlookBar::Look::ExplorerBar);
    bar.addGroup("甲", -1, nullptr, true);
    bar.addButton(0, "一");
    bar.show();
    auto pixel = [&bar](const QPoint& at) { return bar.viewport()->grab().toImage().pixelColor(at); };
    const QPoint ground(100, bar.viewport()->height() - 4); // below every group
    // Both points are worked out once under ExplorerBar and reused after the switch to
    // ExplorerBarXP, so they must hit header and ground in both looks.
    const QPoint header(bar.headerRect(0).left() + 3, bar.headerRect(0).center().y());
    QVERIFY(header.x() > 0);

    QPixmap tile(8, 8);
    // One solid colour makes the expected pixel the same wherever a tile begins.
    tile.fill(Qt::green);
    bar.setBackgroundPicture(tile);
    QVERIFY(!bar.backgroundVisible()); // loaded, not shown
    QVERIFY(pixel(ground) != QColor(Qt::green));

    // Shown: the picture over the ground, under opaque headers of the tint.
    bar.setBackgroundShown(true);
    bar.setHeaderTint(QColor(0, 0, 0x80), 255);
    QCOMPARE(pixel(ground), QColor(Qt::green));
    QCOMPARE(pixel(header), QColor(0, 0, 0x80));

    // A look keeps the picture and the tint; a translucent tint lets the picture through.
    bar.setLook(OutlookBar::Look::ExplorerBarXP);
    bar.setHeaderTint(QColor(Qt::red), 150);
    const QColor blended = pixel(header);
    // Red at alpha 150 over green gives red 255 * 150 / 255 = 150, green 255 * 105 / 255 = 105 and
    // blue 0; the margin of 3 allows for rounding in the blend.
    QVERIFY2(qAbs(blended.red() - 150) <= 3 && qAbs(blended.green() - 105) <= 3 && blended.blue() <= 3,
             qPrintable(blended.name()));
    QCOMPARE(bar.headerTint().alpha(), 150);

    // Hidden: the look's own ground again; an invalid tint gives the look's headers.
    bar.setBackgroundShown(false);
    QVERIFY(pixel(ground) != QColor(Qt::green));
    bar.setHeaderTint(QColor(), 0);
    QVERIFY(pixel(header) != blended);
}

void OutlookBarTest::closeButton()
{
    OutlookBar bar;
    bar.resize(200, 300);
    bar.show();
    QSignalSpy closed(&bar, &OutlookBar::closeRequested);
    // isVisible() is true only once the parent is shown, hence the show() above.
    QVERIFY(bar.closeButton()->isVisible());
    QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
    QCOMPARE(closed.size(), 1);
}

QTEST_MAIN(OutlookBarTest)
#include "OutlookBarTest.moc"
