// The settings dialog writes "ini\zel2000.ini" only on "确定", in the stored forms; the style-list
// and skin mappings.

#include "shell/Skins.h"
#include "shell/TfrmSysSet.h"

#include "../../library/LibraryFixture.h"
#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/SystemTables.h"
#include "platform/text/IniFile.h"
#include "support/FakeDesktop.h"
#include "support/RecordedMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zel;

using testsupport::messages;

// Drives the settings dialog against an ini file in a temporary folder and compares what is stored
// before and after confirming or cancelling; the last two cases check the style and skin mappings
// without a dialog. The init slot runs before each test and each data row, so each starts from the
// same four stored keys. The dialog reads its values while it is constructed, so the ini file and
// the user level must be in place before one is created. The program folder, the session, the
// hooks and the recorded messages are shared by the whole process, which is why init sets them
// again.
class SysSetTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString iniPath() const { return dir.filePath(QStringLiteral("ini/zel2000.ini")); }
    // Gives an empty array when the file cannot be opened, so a missing file and an empty one
    // compare alike.
    QByteArray iniBytes() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // The reset comes before the assignments below, so it cannot undo them.
        ResetGlobalState();
        ProgramDir = dir.path() + QLatin1Char('/');
        QDir(dir.path()).mkpath(QStringLiteral("ini"));
        // The temporary folder lives as long as the test object, so keys written by an earlier
        // test would still be here. With the file removed, only the four keys written below exist
        // and every other setting starts from its default.
        QFile::remove(iniPath());
        zel::text::IniFile ini(iniPath());
        // The stored style is a number of its own, not a list position: 5 shows up as item 1 of
        // the style list.
        ini.writeInteger(QStringLiteral("OutLook"), QStringLiteral("style"), 5);
        ini.writeBool(QStringLiteral("Control"), QStringLiteral("Exit"), false);
        ini.writeInteger(QStringLiteral("vobn"), QStringLiteral("SkinID"), 2);
        ini.writeBool(QStringLiteral("Control"), QStringLiteral("Navigator"), true);
        // Messages are collected in a list that the tests can count.
        ShowMessageHook = testsupport::recordMessage;
        messages.clear();
        // Level 2 is an ordinary user here. Only level 0 may change the library's title, as
        // titleForAdministratorOnly checks.
        session().UserLevel = 2;
    }

    // Changes several controls and runs the skin preview before cancelling. The whole file is
    // compared byte by byte, so an added key or a rewritten value would both be noticed.
    void cancelWritesNothing()
    {
        const QByteArray before = iniBytes();
        TfrmSysSet dialog;
        QCOMPARE(dialog.ComboBox1->currentIndex(), 1); // stored 5: "Office 2000风格"
        QVERIFY(!dialog.chkExit->isChecked());
        // Unlike the style list, the skin list uses the stored number as its position: SkinID 2
        // selects item 2.
        QCOMPARE(dialog.ComboBoxSKin->currentIndex(), 2);
        dialog.chkExit->setChecked(true);
        dialog.LoginCount->setValue(9);
        dialog.ComboBox1->setCurrentIndex(0);
        dialog.ComboBoxSKin->setCurrentIndex(0);
        // The preview changes the skin of the running application, so cancelling has more to undo
        // than the dialog's own fields.
        dialog.ComboBoxSKinChange(0); // live preview
        dialog.btnCancelClick();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(iniBytes(), before);
        // Cancelling restores the stored skin.
        QCOMPARE(skins::currentSkin(), skins::skinForNumber(2));
    }

    // Confirms a changed dialog and reads the keys back. Changed fields must hold the new values,
    // untouched ones the value read or the default, and a few keys must stay absent. The inner
    // block destroys the dialog before the file is read.
    void okWritesEveryKey()
    {
        {
            // Nothing is written while the dialog is open.
            const QByteArray before = iniBytes();
            TfrmSysSet dialog;
            dialog.chkExit->setChecked(true);
            dialog.LoginCount->setValue(9);
            // Item 2 is stored as 8, because the items 0, 1, 2 and 3 are written as 2, 5, 8 and 9.
            dialog.ComboBox1->setCurrentIndex(2);
            dialog.ComboBoxSKin->setCurrentIndex(4);
            dialog.SplashWidth->setValue(640);
            dialog.Edit5->setText(QStringLiteral("music\\a.mp3"));
            // No file of this name exists, so the icon key must be missing after confirming.
            dialog.iconfilename->setText(QStringLiteral("missing.ico"));
            QCOMPARE(iniBytes(), before);
            dialog.btnOkClick();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        zel::text::IniFile ini(iniPath());
        // A key that is absent reads as empty text, so this helper cannot tell the two apart. The
        // checks for presence below look at the section's list of keys instead.
        auto text = [&](const char* s, const char* k) {
            return ini.readString(QString::fromLatin1(s), QString::fromLatin1(k));
        };
        QCOMPARE(text("Control", "Exit"), QStringLiteral("1"));
        QCOMPARE(text("Control", "LoginCount"), QStringLiteral("9"));
        QCOMPARE(text("OutLook", "style"), QStringLiteral("8"));
        QCOMPARE(text("vobn", "SkinID"), QStringLiteral("4"));
        QCOMPARE(text("Splash", "Width"), QStringLiteral("640"));
        // Neither init nor this test sets a height; 300 is the dialog's own default.
        QCOMPARE(text("Splash", "Height"), QStringLiteral("300"));
        QCOMPARE(text("Splash", "FileName"), QString());
        QCOMPARE(text("Control", "music"), QStringLiteral("music\\a.mp3"));
        QCOMPARE(text("Control", "Navigator"), QStringLiteral("1"));                            // written back as read
        QVERIFY(!ini.readSection(QStringLiteral("Control")).contains(QStringLiteral("icon")));  // no such file
        QVERIFY(!ini.readSection(QStringLiteral("Control")).contains(QStringLiteral("color"))); // not changed
        for (const char* key : {"AppTitle", "RepeatMusic", "StartMusic", "Mutex", "WebOpen", "UserList", "UserCancel",
                                "modifypass", "menu", "address"})
            QVERIFY2(ini.readSection(QStringLiteral("Control")).contains(QString::fromLatin1(key)), key);
        QVERIFY(messages.isEmpty()); // not the administrator: the library's title is not touched
    }

    // The page set chooses which tabs the dialog offers; the expected captions are compared in tab
    // order.
    void pageSets_data()
    {
        QTest::addColumn<int>("pageSet");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("all") << 0 << QStringList{"系统属性", "界面风格", "背景属性", "启动界面"};
        QTest::newRow("style") << 2 << QStringList{"界面风格"};
        QTest::newRow("start picture") << 3 << QStringList{"启动界面"};
    }
    // Hiding a tab must not lose its settings. With set 2 only the style page is shown, yet
    // confirming still has to write Exit as 0 and UserList as 1.
    void pageSets()
    {
        QFETCH(int, pageSet);
        QFETCH(QStringList, pages);
        TfrmSysSet dialog(pageSet);
        QStringList shown;
        for (int i = 0; i < dialog.PageControl1->count(); ++i)
            shown << dialog.PageControl1->tabText(i);
        QCOMPARE(shown, pages);
        dialog.btnOkClick(); // every key is still written with the values read
        zel::text::IniFile ini(iniPath());
        QCOMPARE(ini.readString(QStringLiteral("OutLook"), QStringLiteral("style")), QStringLiteral("5"));
        QCOMPARE(ini.readString(QStringLiteral("Control"), QStringLiteral("Exit")), QStringLiteral("0"));
        // init stores no UserList, so this 1 is the default being written out.
        QCOMPARE(ini.readString(QStringLiteral("Control"), QStringLiteral("UserList")), QStringLiteral("1"));
    }

    // The title belongs to the open library and not to the ini file, so this test needs a library
    // with its system tables. The same edit is confirmed twice, first at level 1, where it must be
    // ignored, then at level 0, where it must be stored.
    void titleForAdministratorOnly()
    {
        LibraryFixture lib;
        // The program folder and the message hook are set again after the fixture is built, so the
        // values used are this test's own.
        ProgramDir = dir.path() + QLatin1Char('/');
        CreateSystemTables();
        SetSystemTitle(QStringLiteral("旧标题"));
        ShowMessageHook = testsupport::recordMessage;
        session().UserLevel = 1;
        {
            TfrmSysSet dialog;
            QVERIFY(dialog.Edit1->isReadOnly());
            QCOMPARE(dialog.Edit1->toolTip(), QStringLiteral("系统管理员可以修改程序应用标题"));
            QCOMPARE(dialog.Edit1->text(), QStringLiteral("旧标题"));
            // A read-only QLineEdit blocks typing but not setText, so the field does hold a
            // changed title here. Confirming must therefore go by the user level and not rely on
            // the field being unchanged.
            dialog.Edit1->setText(QStringLiteral("新标题"));
            dialog.btnOkClick();
        }
        QCOMPARE(GetSystemTitle(), QStringLiteral("旧标题"));
        // The level changes between the two dialogs because the field is made editable or
        // read-only when the dialog is built.
        session().UserLevel = 0;
        {
            TfrmSysSet dialog;
            QVERIFY(!dialog.Edit1->isReadOnly());
            dialog.Edit1->setText(QStringLiteral("新标题"));
            dialog.btnOkClick();
        }
        QCOMPARE(GetSystemTitle(), QStringLiteral("新标题"));
        // The copy of the title kept in memory has to follow the stored one.
        QCOMPARE(SystemSettings.Title, QStringLiteral("新标题"));
        QVERIFY(messages.isEmpty());
    }

    // A start-up picture inside the program folder is stored relative, one outside in full; the
    // key is written only for a file that exists.
    void splashPicturePath()
    {
        QTemporaryDir outside;
        const QString inside = dir.filePath(QStringLiteral("pics/a.bmp"));
        QDir().mkpath(QFileInfo(inside).absolutePath());
        // A plain green picture, so that one pixel is enough to tell it from the built-in one
        // later.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(inside, "BMP"));
        const QString far = outside.filePath(QStringLiteral("b.bmp"));
        QVERIFY(image.save(far, "BMP"));
        // Static, because a lambda without captures can reach it, and because the hook stays
        // installed after this test returns. Changing the text between clicks changes the file
        // that the next dialog call delivers.
        static QString answer;
        FileDialogHook = [](FileDialogRequest&) { return answer; };
        {
            TfrmSysSet dialog;
            answer = far;
            dialog.btnSplashChangeClick();
            QCOMPARE(dialog.splashFile(), far);
            answer = inside;
            dialog.btnSplashChangeClick();
            // The program folder is cut off the front and the slash becomes a backslash:
            // "pics/a.bmp" below the folder is kept as "pics\a.bmp".
            QCOMPARE(dialog.splashFile(), QStringLiteral("pics\\a.bmp"));
            // "默认" shows the built-in picture; the kept path stays.
            dialog.btnSplashDefaultClick();
            QVERIFY(!dialog.ImageSplash->pixmap().isNull());
            QVERIFY(dialog.ImageSplash->pixmap().toImage().pixelColor(2, 2) != Qt::green);
            QCOMPARE(dialog.splashFile(), QStringLiteral("pics\\a.bmp"));
            dialog.btnOkClick();
        }
        zel::text::IniFile ini(iniPath());
        QCOMPARE(ini.readString(QStringLiteral("Splash"), QStringLiteral("FileName")), QStringLiteral("pics\\a.bmp"));
        // The stored path now names a missing file, so the next confirmed dialog must not keep it.
        QFile::remove(inside);
        {
            TfrmSysSet dialog;
            dialog.btnOkClick();
        }
        // The same IniFile object returned the old path a moment ago, so it has to see what the
        // second dialog wrote to the file.
        QCOMPARE(ini.readString(QStringLiteral("Splash"), QStringLiteral("FileName")), QString());
    }

    // The two "系统背景" take the desktop's wallpaper (Xfce's, in a configuration folder of the
    // test's own) as the background and the start-up picture; without one, a message and nothing
    // changes.
    void desktopWallpaper()
    {
        // The dialog is built before either fake desktop exists, so the wallpaper must be looked
        // up at each click and not during construction.
        TfrmSysSet dialog;
        // The buttons are found by object name; renaming one makes the QVERIFY below stop the
        // test.
        auto* back = dialog.findChild<QPushButton*>(QStringLiteral("btnBackSystem"));
        auto* splash = dialog.findChild<QPushButton*>(QStringLiteral("btnSplashSystem"));
        QVERIFY(back && splash);
        QCOMPARE(back->text(), QStringLiteral("系统背景"));
        {
            // The block ends this desktop before the Xfce one is set up.
            testsupport::FakeDesktop none("openbox");
            back->click();
            splash->click();
            // One message for each button.
            QCOMPARE(messages.size(), 2);
            QCOMPARE(dialog.backgroundPict(), QString());
            QCOMPARE(dialog.splashFile(), QString());
        }
        testsupport::FakeDesktop desktop("XFCE");
        // The picture comes first, because its path is written into the configuration below.
        const QString wallpaper = desktop.picture(QStringLiteral("xfce-blue.png"), Qt::blue);
        testsupport::FakeDesktop::write(desktop.config.filePath(
                                            QStringLiteral("xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml")),
                                        "<channel name=\"xfce4-desktop\"><property name=\"backdrop\" type=\"empty\">"
                                        "<property name=\"last-image\" type=\"string\" value=\""
                                            + wallpaper.toUtf8() + "\"/></property></channel>");
        back->click();
        // The picture lies outside the program folder, so its path is kept in full.
        QCOMPARE(dialog.backgroundPict(), wallpaper);
        QCOMPARE(dialog.ImageBack->pixmap().toImage().pixelColor(1, 1), QColor(Qt::blue));
        splash->click();
        QCOMPARE(dialog.splashFile(), wallpaper);
        // Still the two messages from before: a wallpaper that is found adds none.
        QCOMPARE(messages.size(), 2);
    }

    // The preview hides the dialog behind the start-up window and brings it back still open: the
    // dialog goes on to its own "确定".
    void previewKeepsDialogOpen()
    {
        TfrmSysSet dialog;
        bool hiddenDuringPreview = false;
        bool shownAfterPreview = false;
        // Runs once exec has started its event loop. The 20 ms timer must be armed before the
        // preview starts, because btnPreviewClick returns only after the start-up window has been
        // closed, and that timer is what closes it.
        QTimer::singleShot(0, &dialog, [&] {
            QTimer::singleShot(20, &dialog, [&] {
                hiddenDuringPreview = !dialog.isVisible();
                // If no start-up window came up, the active modal widget could be the dialog
                // itself, which must not be closed here.
                if (QWidget* splash = QApplication::activeModalWidget(); splash && splash != &dialog)
                    splash->close();
            });
            dialog.btnPreviewClick();
            // One more turn of the event loop lets the dialog come back before its visibility is
            // noted.
            QTimer::singleShot(0, &dialog, [&] {
                shownAfterPreview = dialog.isVisible();
                dialog.accept();
            });
        });
        // A way out if the sequence stalls: after five seconds exec returns -1, which the
        // comparison below reports as a failure and not as a hang.
        QTimer::singleShot(5000, &dialog, [&] { dialog.done(-1); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(hiddenDuringPreview);
        QVERIFY(shownAfterPreview);
    }

    // Several stored numbers share one item: 0, 1, 8 and the unknown 77 all select item 2.
    void styleItems_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("written");
        QTest::newRow("2 Outlook") << 2 << 0 << 2;
        QTest::newRow("5 Office 2000") << 5 << 1 << 5;
        QTest::newRow("8 ExplorerBar") << 8 << 2 << 8;
        QTest::newRow("0 ExplorerBar") << 0 << 2 << 8;
        QTest::newRow("1 ExplorerBar") << 1 << 2 << 8;
        QTest::newRow("9 ExplorerBar XP") << 9 << 3 << 9;
        QTest::newRow("unknown") << 77 << 2 << 8;
    }
    // The written number is derived from the item and not from the stored number, so saving
    // normalises old values: 0 selects item 2, which is written as 8.
    void styleItems()
    {
        QFETCH(int, stored);
        QFETCH(int, item);
        QFETCH(int, written);
        QCOMPARE(skins::styleItemForStoredStyle(stored), item);
        QCOMPARE(skins::storedStyleForItem(item), written);
    }

    // Skin numbers count from 1, so number 1 is shipped[0]. Number 0 and the number just past the
    // end both give an empty name, which means no skin.
    void skinMapping()
    {
        const QStringList shipped = skins::shippedSkins();
        QVERIFY(shipped.size() >= 3);
        for (int n = 1; n <= shipped.size(); ++n) {
            QCOMPARE(skins::skinForNumber(n), shipped[n - 1]);
            QVERIFY2(!skins::styleSheet(shipped[n - 1]).isEmpty(), qPrintable(shipped[n - 1]));
            // The folder and the extension are dropped, even though the path uses a backslash.
            QCOMPARE(skins::skinForFileName(QStringLiteral("skins\\") + shipped[n - 1] + QStringLiteral(".skn")),
                     shipped[n - 1]);
        }
        QCOMPARE(skins::skinForNumber(0), QString());
        QCOMPARE(skins::skinForNumber(shipped.size() + 1), QString());
        QCOMPARE(skins::skinForFileName(QStringLiteral("无.skn")), QString());
        QCOMPARE(skins::skinForFileName(QStringLiteral("unknown.skn")), QString());
        skins::applySkin(shipped[0]);
        QCOMPARE(qApp->styleSheet(), skins::styleSheet(shipped[0]));
        // Applying an empty name clears the application's style sheet, so this also undoes the
        // skin applied just above.
        skins::applySkin(skins::skinForFileName(QStringLiteral("无.skn")));
        QCOMPARE(qApp->styleSheet(), QString());
        QCOMPARE(skins::currentSkin(), QString());
    }
};

// Creates the QApplication that the widgets need, then runs the slots.
QTEST_MAIN(SysSetTest)
#include "SysSetTest.moc"
