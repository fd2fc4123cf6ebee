// The main window's look: outlook styles and the style box, skins by number and by ".skn" name,
// the background colour and picture kept in the settings, the music's pause switch.

#include "../mainwindow/MainFixture.h"

#include "platform/ui/OutlookBar.h"
#include "shell/Skins.h"
#include "shell/SoundPlayer.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QtTest>

using namespace shelltest;
using zel::ui::OutlookBar;

namespace {
QStringList played;
void recordPlay(const QString& file)
{
    played << file;
}
} // namespace

class AppearanceTest : public QObject {
    Q_OBJECT
private slots:
    void styleItems_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("navigatorColour");
        QTest::newRow("Outlook keeps its colours") << 2 << false;
        QTest::newRow("Office 2000 keeps its colours") << 5 << false;
        QTest::newRow("ExplorerBar gets the colour") << 8 << true;
        QTest::newRow("ExplorerBar XP gets the colour") << 9 << true;
        QTest::newRow("default gets the colour") << 1 << true;
    }
    void styleItems()
    {
        QFETCH(int, tag);
        QFETCH(bool, navigatorColour);
        MainFixture f;
        f.setting("Control", "color", QStringLiteral("255")); // red
        TfrmMain& main = f.create();
        main.StyleItemClick(5); // a preset without the colour first: the next one still gets it
        main.StyleItemClick(tag);
        QCOMPARE(f.setting("Outlook", "style"), QString::number(tag));
        QCOMPARE(main.mxOutlookBarPro->look(), OutlookBar::lookFromNumber(tag));
        QCOMPARE(main.mxOutlookBarPro->navigatorColor() == QColor(Qt::red), navigatorColour);
    }

    void styleBoxCycles()
    {
        MainFixture f;
        TfrmMain& main = f.create();
        QList<int> tags;
        for (int i = 0; i < 13; ++i) {
            main.Panel5Click();
            tags << main.StyleBoxTag;
        }
        QCOMPARE(tags, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1, 2}));
    }

    void skins()
    {
        MainFixture f;
        f.setting("vobn", "SkinID", QStringLiteral("3"));
        TfrmMain& main = f.create();
        QCOMPARE(skins::currentSkin(), skins::skinForNumber(3));
        QVERIFY(!qApp->styleSheet().isEmpty());
        // "无.skn" turns skins off and is stored as chosen.
        dialogAnswer = f.programFile(QStringLiteral("无.skn"));
        main.Action7Execute();
        QCOMPARE(qApp->styleSheet(), QString());
        QCOMPARE(IniFile(f.programFile(QStringLiteral("ini/zel.ini"))).readString(QStringLiteral("SKN"), QStringLiteral("FileName")),
                 QStringLiteral("无.skn"));
        dialogAnswer = f.programFile(QStringLiteral("skins/green.skn"));
        main.Action7Execute();
        QCOMPARE(skins::currentSkin(), QStringLiteral("green"));
        // A skin number without a shipped skin falls back to the stored ".skn" name.
        f.setting("vobn", "SkinID", QStringLiteral("0"));
        main.ApplyStoredSkin();
        QCOMPARE(skins::currentSkin(), QStringLiteral("green"));
        skins::applySkin(QString());
    }

    void backgroundKept()
    {
        MainFixture f;
        TfrmMain& main = f.create();
        const QString picture = f.programFile(QStringLiteral("picture/bg.bmp"));
        QDir().mkpath(QFileInfo(picture).absolutePath());
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(picture, "BMP"));
        dialogAnswer = picture;
        main.SetBgPictureExecute();
        QCOMPARE(f.setting("Application", "BackgroundPict"), QStringLiteral("picture\\bg.bmp"));
        dialogAnswer = f.programFile(QStringLiteral("not a picture.bmp"));
        main.SetBgPictureExecute(); // no such picture: nothing changes
        QCOMPARE(f.setting("Application", "BackgroundPict"), QStringLiteral("picture\\bg.bmp"));
        main.RemovePictExecute();
        QCOMPARE(f.setting("Application", "BackgroundPict"), QString());
    }

    void pauseSwitch()
    {
        MainFixture f;
        TfrmMain& main = f.create();
        SoundPlayer::PlayHook = recordPlay;
        QAction* pause = main.findChild<QAction*>(QStringLiteral("CloseWav"));
        QVERIFY(pause);
        main.CloseWavExecute();
        QVERIFY(main.MediaPaused);
        QCOMPARE(pause->toolTip(), QStringLiteral("打开音乐"));
        main.CloseWavExecute();
        QVERIFY(!main.MediaPaused);
        QCOMPARE(pause->toolTip(), QStringLiteral("关闭音乐"));
        SoundPlayer::PlayHook = nullptr;
    }
};

QTEST_MAIN(AppearanceTest)
#include "AppearanceTest.moc"
