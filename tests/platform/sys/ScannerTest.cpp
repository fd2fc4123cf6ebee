// The scanner: the device list parser, and scanimage driven against SANE's virtual "test" backend
// (configured in a folder of the test's own through SANE_CONFIG_DIR), without scanimage, and with a
// stand-in scanimage that hangs or sends no picture.

#include "platform/sys/Scanner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace zel::sys;

Q_DECLARE_METATYPE(QList<ScanDevice>)

namespace {

// Sets an environment variable for the life of the object.
class EnvironmentValue {
public:
    // The members are initialised before the body runs, so the old value is read before it is
    // overwritten. Whether the variable existed is kept apart, because qgetenv returns an empty
    // array both for an unset variable and for an empty one.
    EnvironmentValue(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        // An unset variable is removed again rather than set to empty, since a child process can
        // tell the two apart.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Returns the path, or an empty string when the file cannot be opened or takes fewer bytes than
// given. Callers test the result with isEmpty or pass it straight on. An existing file is
// overwritten.
QString writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    // The owner's execute bit is added to the permissions the file already has; without it a
    // script would not be found as a program.
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

} // namespace

class TestScanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void parsesDeviceLines_data();
    void parsesDeviceLines();
    void testBackendScansAPage_data();
    void testBackendScansAPage();
    void failedScanLeavesNoFile_data();
    void failedScanLeavesNoFile();
    void emptyConfigurationFindsNoDevice();
    void missingOrBrokenScanimageIsAnError_data();
    void missingOrBrokenScanimageIsAnError();

private:
    // A SANE configuration whose dll.conf holds the given text, in the process environment.
    void useSaneConfig(const QByteArray& dllConf);

    QTemporaryDir dir_;
    // Null while no configuration is set. Declared after dir_ and so destroyed before it: the
    // variable is put back before the folder it names is deleted.
    std::unique_ptr<EnvironmentValue> saneConfig_;
};

void TestScanner::init()
{
    // Qt Test calls init before each test function and before each data row, so a configuration
    // set by one row is undone before the next one starts.
    saneConfig_.reset();
}

// Expects saneConfig_ to be null, as init leaves it, so call it once per test. The new value is
// set before the assignment destroys a former holder, whose destructor would then put the older
// value back over it.
void TestScanner::useSaneConfig(const QByteArray& dllConf)
{
    const QString config = dir_.filePath(QStringLiteral("sane.d"));
    QDir().mkpath(config);
    // A failing QVERIFY returns from this helper only: the test is marked as failed, but its
    // caller goes on with the variable unchanged.
    QVERIFY(!writeFile(QDir(config).filePath(QStringLiteral("dll.conf")), dllConf).isEmpty());
    saneConfig_ = std::make_unique<EnvironmentValue>("SANE_CONFIG_DIR", config.toLocal8Bit());
}

void TestScanner::parsesDeviceLines_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QList<ScanDevice>>("devices");
    // The second line ends in CR LF, and the CR must not stay in the description. The third name
    // contains colons, so a name runs up to the closing quote and not to a colon.
    QTest::newRow("several") << "device `test:0' is a Noname frontend-tester virtual device\n"
                                "device `test:1' is a Noname frontend-tester virtual device\r\n"
                                "device `genesys:libusb:001:004' is a Canon LiDE 110 flatbed scanner\n"
                             << QList<ScanDevice>{{"test:0", "Noname frontend-tester virtual device"},
                                                  {"test:1", "Noname frontend-tester virtual device"},
                                                  {"genesys:libusb:001:004", "Canon LiDE 110 flatbed scanner"}};
    // The name ends at the quote before "is a"; later quotes and backticks belong to the
    // description and are kept as they are.
    QTest::newRow("quotes in the vendor's words")
        << "device `net:host:hpaio:/usb/Officejet?serial=X1' is a Hewlett-Packard \"Officejet 8600\" it's "
           "`all-in-one'\n"
        << QList<ScanDevice>{
               {"net:host:hpaio:/usb/Officejet?serial=X1", "Hewlett-Packard \"Officejet 8600\" it's `all-in-one'"}};
    // Blanks around the line are dropped, while the one between the two Chinese words stays.
    QTest::newRow("chinese words") << "  device `epson2:net:192.168.1.5' is a 爱普生 扫描仪  \n"
                                   << QList<ScanDevice>{{"epson2:net:192.168.1.5", "爱普生 扫描仪"}};
    QTest::newRow("no scanners") << "\nNo scanners were identified. If you were expecting something different,\n"
                                    "check that the scanner is plugged in, turned on and detected by the\n"
                                    "sane-find-scanner tool (if appropriate).\n"
                                 << QList<ScanDevice>{};
    QTest::newRow("empty") << "" << QList<ScanDevice>{};
    // Only the fifth line counts: a missing description is allowed and gives an empty string. The
    // others have an empty name, no closing quote, no backtick, other characters before "device",
    // or stop right after the backtick.
    QTest::newRow("garbage and broken lines") << "device `' is a nameless thing\n"
                                                 "device `test:0 has no end\n"
                                                 "device test:0' is a missing backtick\n"
                                                 "\x01\x02 device `x' is a late start\n"
                                                 "device `ok:1' is a \n"
                                                 "device `"
                                              << QList<ScanDevice>{{"ok:1", ""}};
}

void TestScanner::parsesDeviceLines()
{
    QFETCH(QString, output);
    QFETCH(QList<ScanDevice>, devices);
    const QList<ScanDevice> parsed = ParseScanDevices(output);
    // Compared first because a mismatch ends the test here, which keeps devices[i] in range below.
    QCOMPARE(parsed.size(), devices.size());
    for (qsizetype i = 0; i < parsed.size(); ++i) {
        QCOMPARE(parsed[i].name, devices[i].name);
        QCOMPARE(parsed[i].description, devices[i].description);
    }
}

void TestScanner::testBackendScansAPage_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<bool>("grey");
    // An empty mode and a resolution of 0 leave the choice to the device.
    QTest::newRow("device defaults") << "" << 0 << true; // the test device scans grey by default
    QTest::newRow("grey at 75") << "Gray" << 75 << true;
    QTest::newRow("colour at 150") << "Color" << 150 << false;
}

void TestScanner::testBackendScansAPage()
{
    if (QStandardPaths::findExecutable(QStringLiteral("scanimage")).isEmpty())
        QSKIP("scanimage (sane-utils) is not installed");
    QFETCH(QString, mode);
    QFETCH(int, resolution);
    QFETCH(bool, grey);
    useSaneConfig("test\n");

    // Starts with text in it, so the check below shows that a successful call clears the error.
    QString error = QStringLiteral("left over");
    const QList<ScanDevice> devices = ScanDevices(30000, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!devices.isEmpty());
    QCOMPARE(devices.first().name, QStringLiteral("test:0"));

    // A file already there is replaced.
    const QString jpeg = writeFile(dir_.filePath(QStringLiteral("page.jpg")), "old");
    QVERIFY(ScanPage(QStringLiteral("test:0"), {mode, resolution}, jpeg, 60000, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QImage image;
    QVERIFY(image.load(jpeg));
    QVERIFY(image.width() > 0 && image.height() > 0);
    // Compares two booleans, so a colour scan that arrives as an 8-bit grey picture fails as well.
    QCOMPARE(image.format() == QImage::Format_Grayscale8, grey);
    // An inch is 0.0254 m. Qt holds whole dots per metre, so 75 dpi becomes 2953, and 2953 *
    // 0.0254 = 75.006 needs the rounding to give 75 again. With 0 there is no requested value to
    // compare.
    if (resolution > 0)
        QCOMPARE(int(std::lround(image.dotsPerMeterX() * 0.0254)), resolution);
    QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

void TestScanner::failedScanLeavesNoFile_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("mode");
    // The three rows fail for different reasons: a device that does not exist, a mode that an
    // existing device refuses, and an empty device name.
    QTest::newRow("unknown device") << "test:9"
                                    << "";
    QTest::newRow("mode the device lacks") << "test:0"
                                           << "Lineart";
    QTest::newRow("no device") << ""
                               << "";
}

void TestScanner::failedScanLeavesNoFile()
{
    if (QStandardPaths::findExecutable(QStringLiteral("scanimage")).isEmpty())
        QSKIP("scanimage (sane-utils) is not installed");
    QFETCH(QString, device);
    QFETCH(QString, mode);
    useSaneConfig("test\n");
    const QString jpeg = writeFile(dir_.filePath(QStringLiteral("failed.jpg")), "old");
    QString error;
    QVERIFY(!ScanPage(device, {mode, 75}, jpeg, 60000, &error));
    QVERIFY(!error.isEmpty());
    // The old file was there before the call. It must be gone after a failure, so that nobody
    // takes an earlier page for the new one.
    QVERIFY(!QFileInfo::exists(jpeg));
    QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

void TestScanner::emptyConfigurationFindsNoDevice()
{
    if (QStandardPaths::findExecutable(QStringLiteral("scanimage")).isEmpty())
        QSKIP("scanimage (sane-utils) is not installed");
    // With an empty dll.conf no backend is named, so even the virtual test device is not listed.
    useSaneConfig("");
    QString error = QStringLiteral("left over");
    QVERIFY(ScanDevices(30000, &error).isEmpty());
    QVERIFY2(error.isEmpty(), qPrintable(error)); // scanimage -L exits 0: no device is no failure
}

void TestScanner::missingOrBrokenScanimageIsAnError_data()
{
    QTest::addColumn<QByteArray>("script"); // empty: no scanimage at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("hangs") << QByteArray("#!/bin/sh\nexec sleep 60\n");
    // The backslash keeps the shell from running the backtick as a command, so the script prints a
    // valid device line and then noise. It ignores its arguments and answers a listing and a scan
    // alike.
    QTest::newRow("sends no picture") << QByteArray("#!/bin/sh\necho \"device \\`a:1' is a b\"\necho garbage\n");
    // Nothing is printed here, so the error text cannot come from the program's output and must
    // still not be empty.
    QTest::newRow("fails silently") << QByteArray("#!/bin/sh\nexit 3\n");
}

void TestScanner::missingOrBrokenScanimageIsAnError()
{
    QFETCH(QByteArray, script);
    // Each row gets a folder named after it, such as bin-sends-no-picture. The temporary folder is
    // shared by the rows, and with a common one "missing" could find another row's script.
    const QString bin = dir_.filePath(
        QStringLiteral("bin-")
        + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    QVERIFY(QDir().mkpath(bin));
    if (!script.isEmpty())
        QVERIFY(!writeFile(QDir(bin).filePath(QStringLiteral("scanimage")), script, true).isEmpty());
    // PATH is replaced and not extended, so an installed scanimage cannot be picked up. The object
    // restores it even when a check below returns early.
    EnvironmentValue path("PATH", bin.toLocal8Bit());

    QElapsedTimer clock;
    clock.start();
    QString error;
    const QList<ScanDevice> devices = ScanDevices(1000, &error);
    // Only the "sends no picture" script contains this word. Its listing succeeds with the one
    // device a:1, and the line of noise is passed over.
    if (script.contains("garbage")) {
        QVERIFY(error.isEmpty()); // a listing is only read, never fails on noise
        QCOMPARE(devices.size(), 1);
    } else {
        QVERIFY(devices.isEmpty());
        QVERIFY(!error.isEmpty());
    }

    const QString jpeg = writeFile(dir_.filePath(QStringLiteral("broken.jpg")), "old");
    error.clear();
    // Must fail in every row, including the one whose listing worked, because the output there is
    // no picture.
    QVERIFY(!ScanPage(QStringLiteral("a:1"), {}, jpeg, 1000, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(jpeg));
    QVERIFY2(clock.elapsed() < 20000, "a hanging scanimage is ended by the time-out");
}

// Creates a QCoreApplication, so no display is needed; QImage loads files without one.
QTEST_GUILESS_MAIN(TestScanner)
#include "ScannerTest.moc"
