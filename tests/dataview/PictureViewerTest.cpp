// The picture viewer: zoom by percentage and by steps, a picture file beyond the import limit
// refused with its message, an imported picture handed back as its file's bytes, and no camera
// said so.

#include "../tablewindow/TableFixture.h"

#include "dataview/TfrmPicture.h"

#include <QCameraDevice>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QTest>

using namespace zel;

using testsupport::messages;

// Drives the picture form through its own methods and checks the picture size, the buttons and the
// messages that result. Each test builds a TableFixture first and then a fresh form, so zoom and
// loaded picture never carry over. Refusals are checked twice: by the returned false and by
// exactly one recorded message.
class PictureViewerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zoom()
    {
        TableFixture f;
        TfrmPicture form;
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::green);
        form.setPicture(image);
        QCOMPARE(form.imageSize(), QSize(640, 480));
        form.ComboBox1->setCurrentText(QStringLiteral("50"));
        QCOMPARE(form.imageSize(), QSize(320, 240));
        // Text that is not a number is ignored, so the size stays at the 50 percent set before.
        form.zoomText(QStringLiteral("abc"));
        QCOMPARE(form.imageSize(), QSize(320, 240));
        // The step is added in pixels to width and height alike: 320 x 240 becomes 330 x 250, and
        // two steps of -10 then give 310 x 230.
        form.grow(10);
        QCOMPARE(form.imageSize(), QSize(330, 250));
        form.grow(-10);
        form.grow(-10);
        QCOMPARE(form.imageSize(), QSize(310, 230));
    }

    void importLimit()
    {
        TableFixture f;
        ProgramDir = f.dir.path() + QLatin1Char('/');
        // BMP is written uncompressed: 200 x 200 pixels at three bytes or more need at least
        // 120,000 bytes, above the 100K limit.
        QImage large(200, 200, QImage::Format_RGB32);
        large.fill(Qt::blue);
        const QString largePath = f.dir.filePath(QStringLiteral("large.bmp"));
        QVERIFY(large.save(largePath, "BMP"));
        const QString smallPath = f.dir.filePath(QStringLiteral("small.png"));
        QVERIFY(large.scaled(20, 20).save(smallPath, "PNG"));

        TfrmPicture form;
        QVERIFY(!form.importFile(largePath));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.front().text, QStringLiteral("文件大小不要超过100K，请编辑后再上传!"));
        QVERIFY(!form.BitBtn1->isEnabled());
        QVERIFY(form.pictureBytes().isEmpty());

        QVERIFY(form.importFile(smallPath));
        QVERIFY(form.BitBtn1->isEnabled());
        QFile file(smallPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing with the raw file catches a picture that was decoded and encoded again.
        QCOMPARE(form.pictureBytes(), file.readAll());
        QCOMPARE(form.imageSize(), QSize(20, 20));
    }

    void noCamera()
    {
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a camera");
        TableFixture f;
        TfrmPicture form;
        QVERIFY(!form.startCamera());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.front().text, QStringLiteral("没有发现视频信息!"));
        QVERIFY(!form.BitBtn1->isEnabled());
        QVERIFY(form.BitBtn2->isEnabled());
    }
};

QTEST_MAIN(PictureViewerTest)
#include "PictureViewerTest.moc"
