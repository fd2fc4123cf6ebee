// The style that keeps the standard icons it made: the same icon again for the same pixmap and
// direction, another one for the other direction, and Qt's own tool bars still get theirs.

#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QStyleOption>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

class StandardIconsTest : public QObject {
    Q_OBJECT

private slots:
    void keptPerPixmapAndDirection();
};

void StandardIconsTest::keptPerPixmapAndDirection()
{
    zel::ui::installIconKeepingStyle();
    QStyle* style = QApplication::style();
    zel::ui::installIconKeepingStyle(); // a second call changes nothing
    QCOMPARE(QApplication::style(), style);

    QStyleOption ltr;
    ltr.direction = Qt::LeftToRight;
    QStyleOption rtl;
    rtl.direction = Qt::RightToLeft;
    const auto pixmap = QStyle::SP_ToolBarHorizontalExtensionButton;
    const QIcon first = style->standardIcon(pixmap, &ltr);
    QVERIFY(!first.isNull());
    QCOMPARE(style->standardIcon(pixmap, &ltr).cacheKey(), first.cacheKey());
    const QIcon mirrored = style->standardIcon(pixmap, &rtl);
    QVERIFY(!mirrored.isNull());
    QVERIFY(mirrored.cacheKey() != first.cacheKey());
    QCOMPARE(style->standardIcon(pixmap, &rtl).cacheKey(), mirrored.cacheKey());

    QToolBar bar;
    auto* extension = bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(extension);
    QCOMPARE(extension->icon().cacheKey(), first.cacheKey());
}

QTEST_MAIN(StandardIconsTest)
#include "StandardIconsTest.moc"
