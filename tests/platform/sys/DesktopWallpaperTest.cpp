// The desktop's wallpaper: the settings' texts read, and the wallpaper of a GNOME desktop kept by
// GSettings' keyfile backend in a temporary configuration folder (never the machine's desktop),
// of Plasma and Xfce in their files there, and the reasons when there is none.

#include "platform/sys/DesktopWallpaper.h"
#include "support/FakeDesktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace zel::sys;
using testsupport::FakeDesktop;

namespace {

// Tests how the desktop's wallpaper is found, from the parsers up to the whole lookup. The parser
// tests pass literal setting texts and file contents; the others build a FakeDesktop, put pictures
// and settings in it and call DesktopWallpaper, which takes no arguments and answers with a path
// or a reason. The GNOME rows need the real gsettings tool, so gnomeSchemas first asks it for the
// background schema's keys; a missing tool, a timeout of five seconds or a non-zero exit code
// counts as not installed, and the row is skipped.
bool gnomeSchemas()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        return false;
    QProcess p;
    p.start(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), QStringLiteral("org.gnome.desktop.background")});
    return p.waitForFinished(5000) && p.exitCode() == 0;
}

} // namespace

class DesktopWallpaperTest : public QObject {
    Q_OBJECT
private slots:
    void settingTexts_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("path");
        // The printed value keeps its quotes, and a file URI is percent-decoded: a%20b.jpg becomes
        // "a b.jpg".
        QTest::newRow("file uri") << "'file:///usr/share/backgrounds/a%20b.jpg'"
                                  << "/usr/share/backgrounds/a b.jpg";
        QTest::newRow("chinese uri") << "'file:///home/u/%E5%9B%BE%E7%89%87/x.png'"
                                     << "/home/u/图片/x.png";
        QTest::newRow("plain path (MATE)") << "'/home/u/my pic.png'"
                                           << "/home/u/my pic.png";
        // After C++ escaping the text holds a backslash before the inner quote; the backslash must
        // go and the quote must not end the string.
        QTest::newRow("escaped quote") << "'/home/u/it\\'s.png'"
                                       << "/home/u/it's.png";
        QTest::newRow("double quotes") << "\"/home/u/a.png\""
                                       << "/home/u/a.png";
        QTest::newRow("empty") << "''"
                               << "";
        // A well-formed string is not enough: a web address and a relative name both give no path,
        // as neither names a local file in full.
        QTest::newRow("remote") << "'http://example.org/a.jpg'"
                                << "";
        QTest::newRow("relative") << "'a.jpg'"
                                  << "";
        QTest::newRow("unclosed") << "'/home/u/a.png"
                                  << "";
        // This is how GVariant prints an empty array of strings, so there is no quoted text to
        // take.
        QTest::newRow("not a string") << "@as []"
                                      << "";
    }
    void settingTexts()
    {
        QFETCH(QString, printed);
        QFETCH(QString, path);
        // Both steps are run as one, so a bad text may be refused by either; only the final empty
        // path is checked.
        QCOMPARE(WallpaperPath(ParseGVariantString(printed)), path);
    }

    void desktopNames_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("session");
        QTest::addColumn<int>("kind");
        // The desktop variable may list several names separated by colons; GNOME has to be
        // recognised although it stands second.
        QTest::newRow("ubuntu") << "ubuntu:GNOME"
                                << "" << int(DesktopKind::Gnome);
        QTest::newRow("cinnamon") << "X-Cinnamon"
                                  << "" << int(DesktopKind::Cinnamon);
        QTest::newRow("mate") << "MATE"
                              << "" << int(DesktopKind::Mate);
        QTest::newRow("plasma") << "KDE"
                                << "" << int(DesktopKind::Kde);
        QTest::newRow("xfce") << "XFCE"
                              << "" << int(DesktopKind::Xfce);
        // With no current desktop given, the session name decides.
        QTest::newRow("session only") << ""
                                      << "xfce" << int(DesktopKind::Xfce);
        QTest::newRow("openbox") << "openbox"
                                 << "openbox" << int(DesktopKind::Unknown);
    }
    void desktopNames()
    {
        QFETCH(QString, current);
        QFETCH(QString, session);
        QFETCH(int, kind);
        QCOMPARE(int(DesktopOf(current, session)), kind);
    }

    void plasmaAndXfceFiles()
    {
        // The first Image line is a decoy: it stands in a containment's own General group, not in
        // the one under Wallpaper, so taking the first Image found would give /wrong.png.
        const QByteArray plasma = "[Containments][1][General]\nImage=file:///wrong.png\n\n"
                                  "[Containments][1][Wallpaper][org.kde.image][General]\n"
                                  "SlidePaths=/usr/share/wallpapers/\nImage=file:///home/u/%E6%B5%B7.jpg\n";
        QCOMPARE(WallpaperPath(ParseKdeWallpaper(plasma)), QStringLiteral("/home/u/海.jpg"));
        QCOMPARE(ParseKdeWallpaper("[Containments][1]\nplugin=org.kde.plasma.folder\n"), QString());
        // The image-style property comes first and also has a value, so the match must be on the
        // name last-image and not on the first value in the backdrop.
        const QByteArray xfce = "<channel name=\"xfce4-desktop\"><property name=\"backdrop\" type=\"empty\">"
                                "<property name=\"image-style\" type=\"int\" value=\"5\"/>"
                                "<property name=\"last-image\" type=\"string\" value=\"/usr/share/x.jpg\"/>"
                                "</property></channel>";
        QCOMPARE(ParseXfceWallpaper(xfce), QStringLiteral("/usr/share/x.jpg"));
        // XML that breaks off inside a tag must give an empty path, even though last-image has
        // already been named.
        QCOMPARE(ParseXfceWallpaper("<channel><property name=\"last-image\""), QString());
    }

    // A Plasma wallpaper theme is a folder: its largest picture is shown.
    void plasmaThemeFolder()
    {
        FakeDesktop env("KDE");
        env.picture(QStringLiteral("Next/contents/images/1280x800.png"));
        // The larger picture, in width and height alike, is the one expected; its path is kept for
        // the comparison below.
        const QString large = env.picture(QStringLiteral("Next/contents/images/1920x1080.png"));
        // The setting names the theme's folder, with a closing slash, and not a picture in it.
        env.plasmaImage("file://" + env.pictures.filePath(QStringLiteral("Next")).toUtf8() + "/");
        const DesktopWallpaperResult r = DesktopWallpaper();
        QCOMPARE(r.path, large);
        QVERIFY(r.reason.isEmpty());
    }

    void gnome_data()
    {
        QTest::addColumn<QByteArray>("keyfile"); // %1: the picture folder
        QTest::addColumn<QString>("picture");    // the file expected, empty for none
        QTest::addColumn<QString>("reason");     // a part of the reason given
        QTest::newRow("light") << QByteArray(
            "[org/gnome/desktop/background]\npicture-uri='file://%1/light%20one.png'\n")
                               << "light one.png"
                               << "";
        // Both pictures exist, so only the prefer-dark scheme can lead to dark.png.
        QTest::newRow("dark desktop") << QByteArray(
            "[org/gnome/desktop/background]\npicture-uri='file://%1/light%20one.png'\n"
            "picture-uri-dark='file://%1/dark.png'\n[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n")
                                      << "dark.png"
                                      << "";
        // The dark setting names a file that is not there; the light picture is then used and no
        // reason is given.
        QTest::newRow("dark picture missing") << QByteArray(
            "[org/gnome/desktop/background]\npicture-uri='file://%1/light%20one.png'\n"
            "picture-uri-dark='file://%1/gone.png'\n[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n")
                                              << "light one.png"
                                              << "";
        QTest::newRow("none") << QByteArray("[org/gnome/desktop/background]\npicture-uri=''\n") << ""
                              << "没有设置背景图片";
        // Unlike the row above, a picture is set but its file is missing, and the reason has to
        // tell the two cases apart.
        QTest::newRow("file gone") << QByteArray("[org/gnome/desktop/background]\npicture-uri='file://%1/gone.png'\n")
                                   << ""
                                   << "不存在";
    }
    void gnome()
    {
        if (!gnomeSchemas())
            QSKIP("gsettings or the GNOME desktop schemas are not installed");
        QFETCH(QByteArray, keyfile);
        QFETCH(QString, picture);
        QFETCH(QString, reason);
        // Built anew for each data row, with both pictures present; gone.png is deliberately never
        // made.
        FakeDesktop env("ubuntu:GNOME");
        env.picture(QStringLiteral("light one.png"));
        env.picture(QStringLiteral("dark.png"));
        // The rows are static data, so the folder's path can only be put in for %1 once env
        // exists.
        env.gsettings(QString::fromUtf8(keyfile).replace(QStringLiteral("%1"), env.pictures.path()).toUtf8());
        const DesktopWallpaperResult r = DesktopWallpaper();
        QCOMPARE(r.path, picture.isEmpty() ? QString() : env.pictures.filePath(picture));
        QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
        // An empty expected text is contained in any reason, so the check above proves nothing for
        // rows that expect success; this one requires the reason to be empty exactly when none is
        // expected.
        QCOMPARE(r.reason.isEmpty(), reason.isEmpty());
    }

    // A desktop that keeps no wallpaper, and one whose schema is not installed, say so.
    void desktopsWithout()
    {
        {
            // The inner braces end this fake desktop before the MATE one below is set up.
            FakeDesktop env("openbox");
            const DesktopWallpaperResult r = DesktopWallpaper();
            QVERIFY(r.path.isEmpty());
            QVERIFY2(r.reason.contains(QStringLiteral("openbox")), qPrintable(r.reason));
        }
        // Returns instead of skipping, since the openbox half has already been checked.
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
            return;
        FakeDesktop env("MATE");
        QProcess p;
        // Started after env is built, so the child process inherits the environment of that
        // moment.
        p.start(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), QStringLiteral("org.mate.background")});
        if (p.waitForFinished(5000) && p.exitCode() == 0)
            return; // MATE installed here: its real setting would be read
        const DesktopWallpaperResult r = DesktopWallpaper();
        QVERIFY(r.path.isEmpty());
        // Only the presence of a reason is checked here, not its wording.
        QVERIFY(!r.reason.isEmpty());
    }
};

QTEST_GUILESS_MAIN(DesktopWallpaperTest)
#include "DesktopWallpaperTest.moc"
