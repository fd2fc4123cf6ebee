// A page's video without a file that can be read stays an empty frame that keeps its place, size
// and file, and the page goes on.

#include "recordform/LayoutVideo.h"

#include <QTemporaryDir>
#include <QTest>

class LayoutVideoTest : public QObject {
    Q_OBJECT

private slots:
    void unreadableFileKeepsTheFrame()
    {
        QTemporaryDir dir;
        QWidget page;
        const QString missing = dir.filePath(QStringLiteral("片头.avi"));
        auto* video = new LayoutVideo(missing, &page);
        video->setGeometry(10, 20, 160, 120);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!video->hasPlayer());
        QCOMPARE(video->geometry(), QRect(10, 20, 160, 120));
        QCOMPARE(video->file(), missing);
        QCOMPARE(video->frameShape(), QFrame::Box);
    }
};

QTEST_MAIN(LayoutVideoTest)
#include "LayoutVideoTest.moc"
