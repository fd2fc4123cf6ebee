// The main window's look: outlook styles and the style box, skins by number and by ".skn" name,
// the background colour and picture kept in the settings, the music's pause switch, the outlook
// settings panel with the bar's background picture, and the settings dialog's navigator colour.

#include "../mainwindow/MainFixture.h"
#include "support/FakeDesktop.h"

#include "platform/text/DelphiColor.h"
#include "platform/ui/OutlookBar.h"
#include "shell/PortalView.h"
#include "shell/Skins.h"
#include "shell/SoundPlayer.h"
#include "shell/TfrmSysSet.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

using namespace zel;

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
        QCOMPARE(IniFile(f.programFile(QStringLiteral("ini/zel.ini")))
                     .readString(QStringLiteral("SKN"), QStringLiteral("FileName")),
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
        main.WebPanel->show();
        main.SetBgPictureExecute();
        QCOMPARE(f.setting("Application", "BackgroundPict"), QStringLiteral("picture\\bg.bmp"));
        QVERIFY(main.WebPanel->isHidden()); // the portal page no longer covers the picture
        dialogAnswer = f.programFile(QStringLiteral("not a picture.bmp"));
        main.SetBgPictureExecute(); // no such picture: nothing changes
        QCOMPARE(f.setting("Application", "BackgroundPict"), QStringLiteral("picture\\bg.bmp"));
        main.RemovePictExecute();
        QCOMPARE(f.setting("Application", "BackgroundPict"), QString());
    }

    // "使用Windows背景图片" takes the desktop's wallpaper (here Plasma's, in a configuration folder
    // of the test's own); a desktop without one is said and nothing changes.
    void desktopWallpaper()
    {
        MainFixture f;
        f.setting("Application", "BackgroundPict", QStringLiteral("picture\\old.bmp"));
        TfrmMain& main = f.create();
        QAction* command = main.findChild<QAction*>(QStringLiteral("UseBgPicture"));
        QVERIFY(command);
        QCOMPARE(command->text(), QStringLiteral("使用Windows背景图片(&U)"));
        {
            testsupport::FakeDesktop desktop("KDE");
            desktop.plasmaImage("file:///no/such/wallpaper.jpg");
            messages.clear();
            command->trigger();
            QCOMPARE(f.setting("Application", "BackgroundPict"), QStringLiteral("picture\\old.bmp"));
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().text.contains(QStringLiteral("/no/such/wallpaper.jpg")),
                     qPrintable(messages.first().text));

            const QString wallpaper = desktop.picture(QStringLiteral("海边 1.png"));
            desktop.plasmaImage(QUrl::fromLocalFile(wallpaper).toEncoded());
            main.WebPanel->show();
            messages.clear();
            command->trigger();
            QCOMPARE(f.setting("Application", "BackgroundPict"), wallpaper);
            QVERIFY(main.WebPanel->isHidden());
            QVERIFY(messages.isEmpty());
        }
        testsupport::FakeDesktop other("openbox");
        messages.clear();
        main.RemovePictExecute();
        command->trigger();
        QCOMPARE(f.setting("Application", "BackgroundPict"), QString());
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().text.contains(QStringLiteral("openbox")));
    }

    // A window opened in the client area (an external source's table) is never under the portal.
    void portalLeavesMdiChild()
    {
        MainFixture f;
        TfrmMain& main = f.create();
        main.show();
        main.WebPanel->show();
        auto* child = new QWidget;
        main.mdiArea()->addSubWindow(child)->show();
        main.mdiArea()->setActiveSubWindow(main.mdiArea()->subWindowList().value(0));
        QVERIFY(main.WebPanel->isHidden());
    }

    void outlookSettingsPanel()
    {
        MainFixture f;
        f.setting("Control", "color", QStringLiteral("255")); // red
        TfrmMain& main = f.create();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.btnSize1Click();
        OutlookBar* bar = main.mxOutlookBarPro;

        // The navigator header brings the panel, its colour box showing the navigator colour.
        auto* head = main.findChild<QFrame*>(QStringLiteral("Panel6"));
        QVERIFY(head);
        QTest::mouseClick(head, Qt::LeftButton);
        QVERIFY(main.PanelOutLookset->isVisible());
        QCOMPARE(main.Panel9->palette().color(QPalette::Window), QColor(Qt::red));

        // The colour box: a cancelled choice changes nothing, a chosen colour colours the bar.
        auto answerColour = [](const QColor& colour) {
            onModal([colour](QWidget* w) {
                auto* d = qobject_cast<QColorDialog*>(w);
                QVERIFY(d);
                if (!colour.isValid())
                    return d->reject();
                d->setCurrentColor(colour);
                d->accept();
            });
        };
        answerColour(QColor());
        QTest::mouseClick(main.Panel9, Qt::LeftButton);
        QCOMPARE(main.ColorDialog1Color, QColor(Qt::red));
        answerColour(QColor(Qt::blue));
        QTest::mouseClick(main.Panel9, Qt::LeftButton);
        QCOMPARE(bar->navigatorColor(), QColor(Qt::blue));
        QCOMPARE(main.Panel9->palette().color(QPalette::Window), QColor(Qt::blue));

        // The style box applies its preset with the chosen colour and shows the next one.
        QTest::mouseClick(main.Panel5, Qt::LeftButton);
        QCOMPARE(main.Panel5->text(), QStringLiteral("1"));
        QCOMPARE(bar->navigatorColor(), QColor(Qt::blue));

        // The picture box: a file that is no picture changes nothing; a bitmap is tiled under
        // navy headers, checks "显示背景图片" and shows in the box.
        dialogAnswer = f.programFile(QStringLiteral("missing.bmp"));
        QTest::mouseClick(main.Image7, Qt::LeftButton);
        QVERIFY(!bar->backgroundVisible());
        QVERIFY(!main.mnuBK->isChecked());
        const QString picture = f.programFile(QStringLiteral("tile.bmp"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(picture, "BMP"));
        dialogAnswer = picture;
        QTest::mouseClick(main.Image7, Qt::LeftButton);
        QVERIFY(bar->backgroundVisible());
        QVERIFY(main.mnuBK->isChecked());
        QCOMPARE(bar->headerTint(), QColor(0, 0, 0x80));
        QVERIFY(!main.Image7->pixmap().isNull());

        // "显示背景图片" switches the picture off (white headers let the ground through) and on.
        main.mnuBK->trigger();
        QVERIFY(!bar->backgroundVisible());
        QCOMPARE(bar->headerTint(), QColor(255, 255, 255, 150));
        main.mnuBK->trigger();
        QVERIFY(bar->backgroundVisible());

        QTest::mouseClick(main.PanelOutLookset->findChild<QToolButton*>(QStringLiteral("SpeedButton1")),
                          Qt::LeftButton);
        QVERIFY(main.PanelOutLookset->isHidden());
    }

    // The settings dialog's colour panel runs the main window's chooser and is written on OK; its
    // "缺省" gives the default blue headers over a deep blue ground without counting as chosen;
    // "显示地址栏" and "创建应用菜单" show and hide the bars at once.
    void settingsDialogLook()
    {
        MainFixture f;
        TfrmMain& main = f.create();
        frmMain = &main;
        {
            TfrmSysSet dialog;
            dialog.btnDefaultColorClick();
            QCOMPARE(main.mxOutlookBarPro->navigatorColor(), QColor(0x2E, 0x5E, 0xCC));
            QCOMPARE(main.mxOutlookBarPro->navigatorGround(), QColor(0x06, 0x44, 0x9F));
            QVERIFY(!main.ToolBar2->isHidden());
            dialog.chkAddress->click();
            QVERIFY(main.ToolBar2->isHidden());
            // "创建应用菜单": the command menus in place of the classic menu; unchecked while the
            // classic menu holds only the file menu, the command menus stay.
            QWidget* commandMenus = main.ActionMainMenuBar1->parentWidget();
            commandMenus->hide();
            dialog.chkMenu->click();
            QVERIFY(main.MainMenu1->isHidden() && !commandMenus->isHidden());
            dialog.chkMenu->click();
            QVERIFY(main.MainMenu1->isHidden() && !commandMenus->isHidden());
            dialog.btnOkClick();
        }
        QCOMPARE(f.setting("Control", "color"), QString());
        QCOMPARE(f.setting("Control", "address"), QStringLiteral("0"));
        {
            TfrmSysSet dialog;
            onModal([](QWidget* w) {
                auto* d = qobject_cast<QColorDialog*>(w);
                QVERIFY(d);
                d->setCurrentColor(QColor(0x10, 0x20, 0x30));
                d->accept();
            });
            dialog.Panel9Click();
            QCOMPARE(dialog.Panel9->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
            dialog.btnOkClick();
        }
        QCOMPARE(f.setting("Control", "color"), QString::number(0x302010));
        frmMain = nullptr;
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
