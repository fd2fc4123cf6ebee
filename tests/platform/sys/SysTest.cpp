// Paths, the program's temporary folder and the single-instance lock.

#include "platform/sys/Paths.h"
#include "platform/sys/SingleInstance.h"
#include "platform/sys/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <filesystem>

using namespace zel::sys;

class TestSys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nativePathResolves_data();
    void nativePathResolves();
    void storedPathIsRelativeBelowBase();
    void tempFilesAreCreatedAndRemovedWithTheFolder();
    void documentsOutliveTheProgramForAWeek();
    void singleInstanceLock();
    void staleLockIsTakenOver();
};

void TestSys::nativePathResolves_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected"); // relative to the fixture folder
    QTest::newRow("backslashes") << "ini\\zel2000.ini"
                                 << "ini/zel2000.ini";
    QTest::newRow("case differs") << "INI\\ZEL2000.INI"
                                  << "ini/zel2000.ini";
    QTest::newRow("chinese folder") << "模板\\报表.DOC"
                                    << "模板/报表.doc";
    QTest::newRow("missing keeps spelling") << "data\\Vobn.zel"
                                            << "data/Vobn.zel";
    QTest::newRow("dot segments") << ".\\ini\\..\\ini\\zel2000.ini"
                                  << "ini/zel2000.ini";
}

void TestSys::nativePathResolves()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("ini")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("模板")));
    for (const char* f : {"ini/zel2000.ini", "模板/报表.doc"}) {
        QFile file(dir.filePath(QString::fromUtf8(f)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(nativePath(stored, dir.path() + QLatin1Char('/')), dir.filePath(expected));
    // An absolute stored path ignores the base folder.
    QCOMPARE(nativePath(dir.filePath(expected), QStringLiteral("/nowhere")), dir.filePath(expected));
}

void TestSys::storedPathIsRelativeBelowBase()
{
    QCOMPARE(storedPath(QStringLiteral("/opt/zel/模板/a.doc"), QStringLiteral("/opt/zel/")),
             QStringLiteral("模板\\a.doc"));
    QCOMPARE(storedPath(QStringLiteral("/opt/zel/a.doc"), QStringLiteral("/opt/zel")), QStringLiteral("a.doc"));
    QCOMPARE(storedPath(QStringLiteral("/opt/zelx/a.doc"), QStringLiteral("/opt/zel")),
             QStringLiteral("/opt/zelx/a.doc"));
    QCOMPARE(nativePath(storedPath(QStringLiteral("/opt/zel/x/y.txt"), QStringLiteral("/opt/zel")),
                        QStringLiteral("/opt/zel/")),
             QStringLiteral("/opt/zel/x/y.txt"));
}

void TestSys::tempFilesAreCreatedAndRemovedWithTheFolder()
{
    const QString a = createTempFile(QStringLiteral("~SM"));
    const QString b = createTempFile(QStringLiteral("~SM"), QStringLiteral(".tmp"));
    QVERIFY(QFileInfo::exists(a));
    QVERIFY(QFileInfo::exists(b));
    QVERIFY(a != b);
    QVERIFY(b.endsWith(QStringLiteral(".tmp")));
    const QString dir = programTempDir();
    QVERIFY(a.startsWith(dir));
    removeProgramTempDir();
    QVERIFY(!QFileInfo::exists(dir));
    QVERIFY(!QFileInfo::exists(a));
    // A new folder is made on the next use.
    QVERIFY(QFileInfo(programTempDir()).isDir());
    removeProgramTempDir();
}

// Documents handed to the desktop stay when the program's temporary folder goes; at a later
// start those whose folder and files are all older than the limit are removed.
void TestSys::documentsOutliveTheProgramForAWeek()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString root = documentsDir();
    QVERIFY(!root.isEmpty());
    QVERIFY(!root.startsWith(programTempDir()));
    removeProgramTempDir();
    // Eight days back.
    auto age = [](const QString& path) {
        const std::filesystem::path p = path.toStdString();
        std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) - std::chrono::hours(24 * 8));
    };
    auto makeDocument = [&](const QString& folder, bool oldFile) {
        QVERIFY(QDir(root).mkpath(folder));
        const QString file = QDir(root).filePath(folder + QStringLiteral("/文档1.docx"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        if (oldFile)
            age(file);
        age(QDir(root).filePath(folder));
    };
    makeDocument(QStringLiteral("output-old"), true);
    makeDocument(QStringLiteral("output-edited"), false); // an old folder with a file saved today
    removeOldDocuments(7);
    QVERIFY(!QFileInfo::exists(QDir(root).filePath(QStringLiteral("output-old"))));
    QVERIFY(QFileInfo::exists(QDir(root).filePath(QStringLiteral("output-edited/文档1.docx"))));
    QDir(root).removeRecursively();
}

void TestSys::singleInstanceLock()
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    SingleInstance first(QStringLiteral("ZEL_TEST_LOCK"));
    QVERIFY(first.tryAcquire());
    QVERIFY(first.isHeld());
    QVERIFY(first.lockFilePath().startsWith(runtime.path()));

    // A second holder is refused while the first lives (across processes this is shown by
    // the start-up test with two program instances).
    SingleInstance second(QStringLiteral("ZEL_TEST_LOCK"));
    QVERIFY(!second.tryAcquire());
    QVERIFY(!second.isHeld());
}

void TestSys::staleLockIsTakenOver()
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // A lock file left by a process that no longer runs (process id far above any in use).
    QFile f(QDir(runtime.path()).filePath(QStringLiteral("ZEL_STALE.lock")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("99999999\nzel2000\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    f.close();
    SingleInstance inst(QStringLiteral("ZEL_STALE"));
    QCOMPARE(inst.lockFilePath(), f.fileName()); // the stale file is the lock being taken
    QVERIFY(inst.tryAcquire());
}

QTEST_GUILESS_MAIN(TestSys)
#include "SysTest.moc"
