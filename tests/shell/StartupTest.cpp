// Program start-up: settings defaults, splash rules, icon fallback, the splash window, Qt's own
// texts in Chinese and the one-instance option with two real program processes.

#include "shell/Startup.h"
#include "library/core/Globals.h"
#include "platform/text/IniFile.h"
#include "shell/TfrmSplash.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zel;

// Checks program start-up at two levels. Most tests call the start-up functions directly on
// throwaway folders: settings are read into a StartupSettings, which then decides which splash
// file is shown, and the splash window is driven by clicks and by its timer. secondInstance
// instead launches the built program twice and watches whether the second process ends. Qt Test
// runs the slots in declared order within one process and feeds each "_data" table row by row to
// the slot it is named after, so the translations and locale loaded by the two Chinese tests stay
// in force for what follows them.
class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsWithoutSettingsFile();
    void settingsAreRead();
    void splashSuppression_data();
    void splashSuppression();
    void splashFileRules();
    void iconFallback();
    void splashClosesOnClickAndByTimer();
    void splashToleratesNonPicture();
    void qtTextsInChinese();
    void qtDatesInChinese();
    void secondInstance_data();
    void secondInstance();
};

namespace {

// Creates the missing parent folders first, since opening a QFile for writing does not; callers
// can therefore name "ini/..." or "icons/..." in an empty temporary folder.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// The folder is empty, so each value compared here is a default. The program folder is passed with
// its trailing slash because file names are appended to it directly: the default icon is the
// folder's text plus "zel.ico".
void TestStartup::defaultsWithoutSettingsFile()
{
    QTemporaryDir dir;
    const QString programDir = dir.path() + QLatin1Char('/');
    const StartupSettings s = ReadStartupSettings(programDir);
    QCOMPARE(s.Mutex, false);
    QCOMPARE(s.IconFile, programDir + QStringLiteral("zel.ico"));
    QCOMPARE(s.SplashWidth, 344);
    QCOMPARE(s.SplashHeight, 233);
    QCOMPARE(s.SplashFileName, QString());
    QCOMPARE(s.SplashDisplay, true);
    QVERIFY(SplashFileToShow(s, {}).isEmpty());
    // Reading created nothing.
    QVERIFY(!QFileInfo::exists(programDir + QStringLiteral("ini")));
}

void TestStartup::settingsAreRead()
{
    QTemporaryDir dir;
    const QString programDir = dir.path() + QLatin1Char('/');
    // Sections and keys are spelled in another case than in secondInstance ("control" and "mutex"
    // against "Control" and "Mutex") and must still be found. Mutex=2 reads as true, so the value
    // is not limited to 1. Height=x is no number and gives the default 233, while the valid
    // Width=500 beside it is kept.
    writeFile(programDir + QStringLiteral("ini/zel2000.ini"),
              "[control]\r\nmutex=2\r\nICON=pic\\a.ico\r\n[Splash]\r\nWidth=500\r\nHeight=x\r\n"
              "FileName=start.jpg\r\nDisplay=0\r\n");
    const StartupSettings s = ReadStartupSettings(programDir);
    QCOMPARE(s.Mutex, true);
    // The icon name comes back as written, backslash included; turning it into a usable path is
    // left to ChooseIconFile.
    QCOMPARE(s.IconFile, QStringLiteral("pic\\a.ico"));
    QCOMPARE(s.SplashWidth, 500);
    QCOMPARE(s.SplashHeight, 233);
    QCOMPARE(s.SplashFileName, QStringLiteral("start.jpg"));
    QCOMPARE(s.SplashDisplay, false);
}

void TestStartup::splashSuppression_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("suppressed");
    QTest::newRow("none") << QStringList{} << false;
    QTest::newRow("s") << QStringList{"s"} << true;
    QTest::newRow("-s") << QStringList{"-s"} << true;
    QTest::newRow("/s") << QStringList{"/s"} << true;
    QTest::newRow("upper -S") << QStringList{"-S"} << true;
    QTest::newRow("upper /S") << QStringList{"/S"} << true;
    // The switch counts in first place only: "web" comes first here, so the "s" after it is
    // ignored.
    QTest::newRow("second position") << QStringList{"web", "s"} << false;
    // The whole argument must match, not just its first letter.
    QTest::newRow("other word") << QStringList{"ss"} << false;
    QTest::newRow("library file") << QStringList{"a.zel"} << false;
}

void TestStartup::splashSuppression()
{
    QFETCH(QStringList, args);
    QFETCH(bool, suppressed);
    QCOMPARE(SplashSuppressed(args), suppressed);
}

void TestStartup::splashFileRules()
{
    QTemporaryDir dir;
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString pic = dir.filePath(QStringLiteral("splash.png"));
    QVERIFY(img.save(pic));

    // SplashDisplay is not set before the first check, so that check also relies on a
    // default-constructed StartupSettings having the splash switched on.
    StartupSettings s;
    s.SplashFileName = pic;
    QCOMPARE(SplashFileToShow(s, {}), pic);
    // Each reason for showing nothing is tried alone, with the others in order: the command line
    // switch, then Display off, then a file that does not exist.
    QVERIFY(SplashFileToShow(s, {"/S"}).isEmpty());
    s.SplashDisplay = false;
    QVERIFY(SplashFileToShow(s, {}).isEmpty());
    s.SplashDisplay = true;
    s.SplashFileName = dir.filePath(QStringLiteral("missing.png"));
    QVERIFY(SplashFileToShow(s, {}).isEmpty());

    // A relative name is taken against the current folder.
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // The file on disk is "splash.png". The upper-case name must find it even where file names are
    // case-sensitive, and the result is the full path in the spelling on disk.
    s.SplashFileName = QStringLiteral("SPLASH.PNG");
    QCOMPARE(SplashFileToShow(s, {}), pic);
    // The current folder belongs to the whole process, and this one is deleted when the test ends,
    // so the former folder is put back.
    QDir::setCurrent(old);
}

void TestStartup::iconFallback()
{
    QTemporaryDir dir;
    const QString programDir = dir.path() + QLatin1Char('/');
    // No zel.ico exists in this folder either: the fallback path is returned without a check that
    // the file is there.
    QCOMPARE(ChooseIconFile(QStringLiteral("missing.ico"), programDir), programDir + QStringLiteral("zel.ico"));
    QCOMPARE(ChooseIconFile(QString(), programDir), programDir + QStringLiteral("zel.ico"));
    // One byte of text is enough, because the choice depends on the file's existence and not on
    // its being a real icon.
    writeFile(programDir + QStringLiteral("icons/my.ico"), "x");
    QCOMPARE(ChooseIconFile(QStringLiteral("icons\\my.ico"), programDir), programDir + QStringLiteral("icons/my.ico"));
    // An absolute name is used as it is; the program folder "/elsewhere/" must not be put in front
    // of it.
    QCOMPARE(ChooseIconFile(programDir + QStringLiteral("icons/my.ico"), QStringLiteral("/elsewhere/")),
             programDir + QStringLiteral("icons/my.ico"));
}

void TestStartup::splashClosesOnClickAndByTimer()
{
    {
        TfrmSplash splash;
        QCOMPARE(splash.Timer1->interval(), 3000);
        QVERIFY(splash.Timer1->isActive()); // counts from the window's creation
        splash.resize(344, 233);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        QTest::mouseClick(splash.Image1, Qt::LeftButton);
        QVERIFY(!splash.isVisible());
    }
    {
        // The modal opener returns once the timer fires.
        QElapsedTimer t;
        t.start();
        // ShowSplash blocks until the window closes, so the check is queued beforehand and runs
        // inside its modal loop, where the splash is the active modal widget.
        QTimer::singleShot(0, [] {
            auto* s = qobject_cast<TfrmSplash*>(QApplication::activeModalWidget());
            QVERIFY(s);
            QCOMPARE(s->size(), QSize(300, 200));
            s->Timer1->setInterval(10);
            s->Timer1->start();
        });
        ShowSplash(300, 200, QString());
        // The default interval is 3000 ms, so returning in under 2900 ms shows that the shortened
        // timer closed the window.
        QVERIFY(t.elapsed() < 2900);
    }
    {
        // Without a picture file the window shows the built-in picture, not a blank.
        QImage shown;
        QTimer::singleShot(0, [&shown] {
            auto* s = qobject_cast<TfrmSplash*>(QApplication::activeModalWidget());
            QVERIFY(s);
            // The picture is copied out while the window is still open, for the comparisons made
            // after ShowSplash has returned.
            shown = s->Image1->pixmap().toImage();
            s->close();
        });
        ShowSplash(300, 200, QString());
        QCOMPARE(shown.size(), QSize(300, 200));
        // Both points lie in column 150, near the top and the bottom of the 200 pixel height, so
        // the colour has to change from top to bottom.
        QVERIFY(shown.pixelColor(150, 10) != shown.pixelColor(150, 190)); // a gradient, not one colour
    }
}

void TestStartup::splashToleratesNonPicture()
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("not-a-picture.jpg"));
    writeFile(bad, "this is text, not an image");
    TfrmSplash splash;
    QVERIFY(!splash.loadPicture(bad));
    QVERIFY(!splash.loadPicture(dir.filePath(QStringLiteral("missing.jpg"))));
    QVERIFY(splash.Image1->pixmap().isNull());
}

void TestStartup::qtTextsInChinese()
{
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm")))
        QSKIP("Qt's Chinese translations are not installed");
    QVERIFY(LoadQtTranslations());
    QVERIFY(LoadQtTranslations()); // a second load changes nothing

    // Built after the translations are loaded, so that its standard buttons take their texts from
    // them.
    QMessageBox box(QMessageBox::Question, QStringLiteral("系统提示"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    // With their keyboard accelerators, as message boxes of the system show them.
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
    // The file dialogs' type column, which Qt's own catalogue leaves in English.
    QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("文件夹"));
    QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Drive"), QStringLiteral("驱动器"));
}

void TestStartup::qtDatesInChinese()
{
    UseChineseLocale();
    QCOMPARE(QLocale().monthName(12), QStringLiteral("十二月"));
    // A file dialog's date column, which Qt writes in the locale of the desktop (English here).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The time can be set only while the file is open. The date is chosen for its format: day 5
    // must appear without a leading zero, hour 9 with one, as in "2024/12/5 09:30".
    QVERIFY(file.setFileTime(QDateTime(QDate(2024, 12, 5), QTime(9, 30)), QFileDevice::FileModificationTime));
    file.close();
    QFileDialog dialog(nullptr, QString(), dir.path());
    // Only Qt's own dialog works through the models examined below; a native one would bypass
    // them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QAbstractProxyModel* shown = dialog.proxyModel();
    // A QFileDialog has no proxy model until one is set, and this test sets none itself, so a
    // non-null result means the dialog was fitted with one after UseChineseLocale.
    QVERIFY(shown);
    auto* files = qobject_cast<QFileSystemModel*>(shown->sourceModel());
    QVERIFY(files);
    // QFileSystemModel reads folders in the background, so the cell is polled until it fills.
    // Column 3 is the modification date, and the index is mapped to the proxy because the
    // reformatted text is expected there.
    QTRY_COMPARE(shown->mapFromSource(files->index(path).siblingAtColumn(3)).data().toString(),
                 QStringLiteral("2024/12/5 09:30"));
}

void TestStartup::secondInstance_data()
{
    QTest::addColumn<QByteArray>("mutex");
    QTest::addColumn<bool>("secondEnds");
    QTest::newRow("Mutex=1") << QByteArray("1") << true;
    QTest::newRow("Mutex=0") << QByteArray("0") << false;
    // An empty value leaves out the whole [Control] section, so this row tests the default, which
    // lets a second instance run.
    QTest::newRow("no key") << QByteArray() << false;
}

void TestStartup::secondInstance()
{
    QFETCH(QByteArray, mutex);
    QFETCH(bool, secondEnds);

    // A program folder of its own: a copy of the executable with its settings file.
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("zel2000"));
    QVERIFY(QFile::copy(qEnvironmentVariable("ZEL_BIN_DIR") + QStringLiteral("/zel2000"), exe));
    QByteArray ini = "[Splash]\r\nDisplay=0\r\n";
    if (!mutex.isEmpty())
        ini += "[Control]\r\nMutex=" + mutex + "\r\n";
    writeFile(dir.filePath(QStringLiteral("ini/zel2000.ini")), ini);
    QTemporaryDir runtime;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Both processes share this folder, so the second can meet the first one's lock file, while a
    // copy of the program running on the desktop has its lock elsewhere.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // The first activation writes the desktop launcher: keep it out of the real desktop.
    env.insert(QStringLiteral("HOME"), runtime.path());
    // The instances are killed: their temporary folders go below this one, which is removed.
    env.insert(QStringLiteral("TMPDIR"), runtime.path());
    // Without this variable the configuration folder falls back to one below HOME, which is
    // redirected above.
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(dir.path());
    first.start(exe, {QStringLiteral("s")});
    QVERIFY(first.waitForStarted());
    // Let the first instance take its lock (when it takes one) and come up.
    if (secondEnds)
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(runtime.filePath(QStringLiteral("ZEL2000_TOOLS.lock"))), 20000);
    // Rows without a lock have no file to wait for, so a fixed second is allowed. The first
    // instance must still be running afterwards, or the second one's behaviour would prove
    // nothing.
    QTest::qWait(1000);
    QCOMPARE(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(dir.path());
    second.start(exe, {QStringLiteral("s")});
    QVERIFY(second.waitForStarted());
    // The two limits differ in kind. 10000 ms is an upper bound that a refused instance should not
    // need, as the wait returns once it ends; 1500 ms is waited in full when the instance is
    // expected to keep running, and the timeout then gives false.
    const bool ended = second.waitForFinished(secondEnds ? 10000 : 1500);
    QCOMPARE(ended, secondEnds);
    if (ended) {
        // Being turned away counts as an ordinary exit with code 0, not as a crash or an error.
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }
    second.kill();
    second.waitForFinished();
    first.kill();
    first.waitForFinished();
}

QTEST_MAIN(TestStartup)
#include "StartupTest.moc"
