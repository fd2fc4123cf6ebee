// The scan dialog over stand-ins for the device list and the scanner: no device, 取消, a failed
// scan and a scan, with the options chosen in the dialog handed to the scanner.

#include "dataview/ScanDialog.h"
#include "library/core/Messages.h"
#include "platform/sys/TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zel;

namespace {

// Runs ShowScanDialog from call to result while replacing what surrounds it: functions put into
// ScanSeams() play the device list and the scanner, a message hook records texts in a shared list,
// and a timer presses the dialog's buttons. The seams and the list are global, so init() empties
// them before each test. A test must set its seams and start the timer before the call, because
// the call returns only after the dialog is answered. The last test leaves the seams empty and
// scans through scanimage.
struct ShownMessage {
    QString text;
    QString caption;
};
QList<ShownMessage> shownScanMessages;

void keepScanMessage(const QString& text, const QString& caption, MessageIcon)
{
    shownScanMessages.append({text, caption});
}

// Once the set-up dialog is open, picks the mode and resolution shown and presses the button.
void answerScanDialog(const QString& mode, const QString& resolution, const QString& button)
{
    // The dialog blocks its caller, so the answer has to come from the event loop running inside
    // it. The timer looks every 20 ms until the dialog is visible. It has no parent and ends
    // itself after the click, so start it only for a call that will open the dialog.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog || !dialog->isVisible() || dialog->objectName() != QLatin1String("TfrmScan"))
                continue;
            auto* modeBox = dialog->findChild<QComboBox*>(QStringLiteral("cbMode"));
            auto* dpiBox = dialog->findChild<QComboBox*>(QStringLiteral("cbResolution"));
            // An empty text leaves the box at the dialog's own choice, which is how the defaults
            // are tested.
            if (!mode.isEmpty())
                modeBox->setCurrentText(mode);
            if (!resolution.isEmpty())
                dpiBox->setCurrentText(resolution);
            dialog->findChild<QPushButton*>(button)->click();
            // deleteLater() only queues the deletion, so the timer is still valid for stop(),
            // which prevents a second click.
            timer->deleteLater();
            timer->stop();
            return;
        }
    });
    timer->start();
}

QStringList scanFilesInTempFolder()
{
    return QDir(sys::programTempDir()).entryList({QStringLiteral("scan*")}, QDir::Files);
}

} // namespace

class TestScanDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void noDeviceTellsTheCaller_data();
    void noDeviceTellsTheCaller();
    void scanDialogOutcome_data();
    void scanDialogOutcome();
    void scansFromSaneTestDevice();

private:
    ShowMessageFn oldHook_ = nullptr;
};

void TestScanDialog::initTestCase()
{
    oldHook_ = ShowMessageHook;
    ShowMessageHook = keepScanMessage;
}

void TestScanDialog::init()
{
    shownScanMessages.clear();
    ScanSeams() = {};
}

void TestScanDialog::cleanup()
{
    // The fakes capture locals of the finished test by reference, so they must be dropped before
    // anything can call them again.
    ScanSeams() = {};
    for (const QString& f : scanFilesInTempFolder())
        QFile::remove(QDir(sys::programTempDir()).filePath(f));
}

void TestScanDialog::noDeviceTellsTheCaller_data()
{
    QTest::addColumn<QString>("listError");
    QTest::newRow("none found") << QString();
    QTest::newRow("scanimage missing") << QStringLiteral("本机没有安装扫描程序 scanimage。");
}

void TestScanDialog::noDeviceTellsTheCaller()
{
    QFETCH(QString, listError);
    bool scanCalled = false;
    int listTimeout = 0;
    ScanSeams().listDevices = [&](int timeoutMs, QString* error) {
        listTimeout = timeoutMs;
        *error = listError;
        return QList<sys::ScanDevice>{};
    };
    // The assignment is also the return value: a scan started by mistake would be noted and report
    // success.
    ScanSeams().scanPage = [&](auto&&...) { return scanCalled = true; };
    // A recognisable start value shows that the caller's path is left alone when there is no
    // device.
    QString path = QStringLiteral("unchanged");
    bool noDevice = false;
    QVERIFY(!ShowScanDialog(nullptr, path, &noDevice));
    QVERIFY(noDevice);
    QVERIFY(listTimeout > 0);
    QVERIFY(!scanCalled);
    QCOMPARE(path, QStringLiteral("unchanged"));
    QCOMPARE(shownScanMessages.size(), 1);
    QVERIFY(shownScanMessages[0].text.startsWith(QStringLiteral("没有找到可用的扫描仪。")));
    // With an empty error this holds trivially; the row with a listing error proves that its text
    // reaches the user.
    QVERIFY(shownScanMessages[0].text.contains(listError));
    QCOMPARE(shownScanMessages[0].caption, QStringLiteral("系统提示"));
}

void TestScanDialog::scanDialogOutcome_data()
{
    QTest::addColumn<QString>("modeText");
    QTest::addColumn<QString>("dpiText");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("scanWorks");
    QTest::addColumn<QString>("mode"); // what the scanner is given
    QTest::addColumn<int>("resolution");
    QTest::newRow("取消") << ""
                          << ""
                          << "BitBtn2" << true << "" << 0;
    // The texts picked in the dialog differ from what the scanner gets: 黑白 must arrive as Lineart
    // and "600 dpi" as the number 600.
    QTest::newRow("scan fails") << "黑白"
                                << "600 dpi"
                                << "BitBtn1" << false << "Lineart" << 600;
    QTest::newRow("grey scan") << "灰度"
                               << "75 dpi"
                               << "BitBtn1" << true << "Gray" << 75;
    QTest::newRow("defaults") << ""
                              << ""
                              << "BitBtn1" << true << "Color" << 150;
}

void TestScanDialog::scanDialogOutcome()
{
    QFETCH(QString, modeText);
    QFETCH(QString, dpiText);
    QFETCH(QString, button);
    QFETCH(bool, scanWorks);
    QFETCH(QString, mode);
    QFETCH(int, resolution);

    // Two devices are offered and the test picks neither, so the scan must go to the first,
    // test:0. The second has no description, which the dialog has to cope with.
    ScanSeams().listDevices = [](int, QString*) {
        return QList<sys::ScanDevice>{{QStringLiteral("test:0"),
                                       QStringLiteral("Noname frontend-tester virtual device")},
                                      {QStringLiteral("test:1"), QString()}};
    };
    int scans = 0;
    sys::ScanOptions given;
    QString givenDevice;
    QString givenPath;
    ScanSeams().scanPage = [&](const QString& device, const sys::ScanOptions& options, const QString& jpegPath, int,
                               QString* error) {
        ++scans;
        givenDevice = device;
        given = options;
        givenPath = jpegPath;
        QImage page(40, 60, QImage::Format_RGB32);
        page.fill(Qt::white);
        if (!scanWorks) {
            page.save(jpegPath, "JPEG"); // a half-written page must not stay behind
            *error = QStringLiteral("scanimage: setting of option --mode failed (Invalid argument)");
            return false;
        }
        return page.save(jpegPath, "JPEG");
    };

    answerScanDialog(modeText, dpiText, button);
    QString path;
    // Both flags start as true, so the checks for false pass only if the call really writes them.
    bool noDevice = true;
    bool failed = true;
    const bool done = ShowScanDialog(nullptr, path, &noDevice, &failed);
    QVERIFY(!noDevice);
    QCOMPARE(failed, button == QLatin1String("BitBtn1") && !scanWorks); // 取消 is no failure

    // After 取消 the scanner was never called, so there are no given options to compare and the test
    // ends here.
    if (button == QLatin1String("BitBtn2")) {
        QVERIFY(!done);
        QCOMPARE(scans, 0);
        QVERIFY(shownScanMessages.isEmpty());
        QVERIFY(scanFilesInTempFolder().isEmpty());
        return;
    }
    QCOMPARE(scans, 1);
    QCOMPARE(givenDevice, QStringLiteral("test:0"));
    QCOMPARE(given.mode, mode);
    QCOMPARE(given.resolution, resolution);
    QVERIFY(givenPath.startsWith(sys::programTempDir()));
    QVERIFY(givenPath.endsWith(QStringLiteral(".jpg")));
    QCOMPARE(done, scanWorks);
    // A failed scan leaves the path empty, shows the scanner's own error text in one message and
    // removes the partly written file.
    if (!scanWorks) {
        QVERIFY(path.isEmpty());
        QCOMPARE(shownScanMessages.size(), 1);
        QVERIFY(shownScanMessages[0].text.contains(QStringLiteral("Invalid argument")));
        QVERIFY(scanFilesInTempFolder().isEmpty());
        return;
    }
    QVERIFY(shownScanMessages.isEmpty());
    QCOMPARE(path, givenPath);
    // After success the file must still exist and be readable, as the caller gets only its path;
    // cleanup() deletes it here.
    QVERIFY(!QImage(path).isNull());
}

void TestScanDialog::scansFromSaneTestDevice()
{
    if (QStandardPaths::findExecutable(QStringLiteral("scanimage")).isEmpty())
        QSKIP("scanimage (sane-utils) is not installed");
    // SANE reads the names of its backends from dll.conf. Naming just "test" in a private folder
    // keeps real scanners out of the list. The folder must outlive the scan, and the file is
    // closed first so that its five bytes are on disk when scanimage starts.
    QTemporaryDir config;
    QFile dll(config.filePath(QStringLiteral("dll.conf")));
    QVERIFY(dll.open(QIODevice::WriteOnly) && dll.write("test\n") == 5);
    dll.close();
    const QByteArray oldConfig = qgetenv("SANE_CONFIG_DIR");
    qputenv("SANE_CONFIG_DIR", config.path().toLocal8Bit());
    answerScanDialog(QStringLiteral("灰度"), QStringLiteral("75 dpi"), QStringLiteral("BitBtn1"));
    QString path;
    bool noDevice = true;
    const bool done = ShowScanDialog(nullptr, path, &noDevice);
    // The environment is restored before the first check, since a failing QVERIFY returns at once.
    // A null value means the variable was not set, which differs from set but empty, so it is
    // removed again.
    if (oldConfig.isNull())
        qunsetenv("SANE_CONFIG_DIR");
    else
        qputenv("SANE_CONFIG_DIR", oldConfig);
    QVERIFY2(done, shownScanMessages.isEmpty() ? "" : qPrintable(shownScanMessages[0].text));
    QVERIFY(!noDevice);
    const QImage page(path);
    QVERIFY(!page.isNull());
    // A greyscale page shows that the chosen 灰度 took effect in the real scan, beyond being passed
    // on.
    QCOMPARE(page.format(), QImage::Format_Grayscale8);
}

QTEST_MAIN(TestScanDialog)
#include "ScanDialogTest.moc"
