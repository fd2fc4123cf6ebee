// The data module: import sources, the library test, the local address, temporary names and
// compaction.

#include "../../LibraryFixture.h"

#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/sys/TempFolder.h"
#include "support/RecordedMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <sqlite3.h>

using zel::db::DbError;

using namespace zel;

namespace {

using testsupport::messages;

// A second library file holding the given tables.
void makeLibrary(const QString& path, const QStringList& tables)
{
    // The file does not exist yet when the tests call this, so the open has to create it.
    zel::db::Connection c;
    c.open(LibraryConnectionString(path), true);
    // The brackets let a name hold a space or parentheses, as 人员 (在职) does.
    for (const QString& t : tables)
        c.execute(QStringLiteral("create table [%1] (id integer, 名称 varchar(20))").arg(t));
}

} // namespace

class TDModuleTest : public QObject {
    Q_OBJECT

private:
    // One test object lives through the whole run, so the fixture is held by pointer and can be
    // rebuilt for the next test.
    std::unique_ptr<LibraryFixture> lib;

private slots:
    void init()
    {
        // Qt Test calls init before each test function and each data row. The messages are cleared
        // after the fixture is built, so nothing recorded while building it enters the counts the
        // tests compare.
        lib = std::make_unique<LibraryFixture>();
        messages.clear();
        ShowMessageHook = testsupport::recordMessage;
    }
    void cleanup() { lib.reset(); }

    void connectionStrings()
    {
        QCOMPARE(LibraryConnectionString(QStringLiteral("d:\\data\\vobn.zel")),
                 QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=d:\\data\\vobn.zel;"
                                "Persist Security Info=False;Jet OLEDB:Database Password=40918253"));
        QCOMPARE(JetCreateConnectionString(QStringLiteral("a.zel")),
                 QStringLiteral(
                     "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.zel;Jet OLEDB:Database Password=40918253;"));
    }

    void importTableNamesLeaveOutSystemTables()
    {
        // Two of the five names survive. usys_dict and Usys_Users differ in case, so the system
        // prefix has to be matched without regard to case; tjtmp is left out as well, and 人员 (在职)
        // must come back without brackets.
        const QString source = lib->dir.filePath(QStringLiteral("source.zel"));
        makeLibrary(source,
                    {QStringLiteral("设备"), QStringLiteral("usys_dict"), QStringLiteral("Usys_Users"),
                     QStringLiteral("tjtmp"), QStringLiteral("人员 (在职)")});
        QVERIFY(OpenAccessForImport(source));
        QVERIFY(messages.isEmpty());
        QStringList names = GetImportTableNames();
        // Sorting makes the comparison independent of the order in which the names are returned; 人
        // sorts before 设 by code point.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("人员 (在职)"), QStringLiteral("设备")}));
    }

    void importSourceThatCannotOpen_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("Access file") << "old.mdb" << QByteArray("Standard Jet DB");
        QTest::newRow("missing file") << "missing.zel" << QByteArray();
        QTest::newRow("not a database") << "text.zel" << QByteArray(4096, 'x');
    }

    void importSourceThatCannotOpen()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        const QString path = lib->dir.filePath(fileName);
        // Empty content means the file is not created at all. The block also ends the life of the
        // QFile, which flushes and closes it before the import tries to open the path.
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // A previous source is closed first, whatever happens next.
        const QString previous = lib->dir.filePath(QStringLiteral("previous.zel"));
        makeLibrary(previous, {QStringLiteral("t")});
        QVERIFY(OpenAccessForImport(previous));

        QVERIFY(!OpenAccessForImport(path));
        // The import connection is shared through DModule, so a failed open must not leave the
        // previous source behind it: the names come back as an empty list, not as "t".
        QVERIFY(!DModule->AccessConnection->isOpen());
        QCOMPARE(GetImportTableNames(), QStringList());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].caption, QStringLiteral("系统提示"));
        // The beginning of the text is fixed; what follows it may differ between the three rows.
        QVERIFY(messages[0].text.startsWith(QStringLiteral("不能打开库文件!")));
        QCOMPARE(messages[0].icon, MessageIcon::Error);
        // A refused open may neither create the missing file nor write to an existing one: old.mdb
        // keeps its 15 bytes and text.zel its 4096.
        QVERIFY(!QFileInfo::exists(path) || QFileInfo(path).size() == content.size());
    }

    void systemTablesMissing()
    {
        QVERIFY(SystemTablesMissing());
        // A usys_system with a single column is enough to turn the answer, so the table's presence
        // counts here and not its structure.
        lib->db().execute(QStringLiteral("create table usys_system (id integer)"));
        QVERIFY(!SystemTablesMissing());
    }

    void systemTablesMissingReportsOtherFailures()
    {
        CreateSystemTables();
        // Another process holds the file locked: that is not a plain database.
        sqlite3* other = nullptr;
        // A second handle in this same process plays the other one; SQLite keeps the locks of
        // separate connections apart.
        QCOMPARE(sqlite3_open(QFile::encodeName(lib->path).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // The tables do exist, so answering "missing" would be wrong. The failure has to reach the
        // caller as an exception.
        QVERIFY_THROWS_EXCEPTION(DbError, SystemTablesMissing());
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        // In exclusive locking mode the rollback ends the transaction but keeps the lock; closing
        // the handle releases it.
        sqlite3_close(other);

        // A closed connection is the second kind of failure, and it must throw too instead of
        // giving an answer.
        lib->db().close();
        QVERIFY_THROWS_EXCEPTION(DbError, SystemTablesMissing());
    }

    void localIpIsANonLoopbackIpv4Address()
    {
        const QString ip = GetLocalIp();
        if (ip.isEmpty())
            return; // a machine without a network interface
        const QStringList parts = ip.split(QLatin1Char('.'));
        QCOMPARE(parts.size(), 4);
        for (const QString& part : parts) {
            // The flag is needed beside the range check: toInt returns 0 for text that is no
            // number, and 0 lies within 0 to 255.
            bool ok = false;
            const int n = part.toInt(&ok);
            QVERIFY2(ok && n >= 0 && n <= 255, qPrintable(ip));
        }
        QVERIFY2(parts.first() != QLatin1String("127"), qPrintable(ip));
    }

    void tempFileNamesAreReservedAndDistinct()
    {
        const QString a = MakeTempFileName();
        const QString b = MakeTempFileName();
        QVERIFY(!a.isEmpty());
        QVERIFY(a != b);
        // The names are reserved by files that already exist on disk, which is why the second call
        // cannot return the first name.
        QVERIFY(QFileInfo(a).isFile());
        QVERIFY(QFileInfo(b).isFile());
        QCOMPARE(QFileInfo(a).absolutePath(), QDir(zel::sys::programTempDir()).absolutePath());
        QVERIFY(QFileInfo(a).fileName().startsWith(QStringLiteral("~SM")));
        // These files lie in the program's temporary folder, not in the fixture's directory, so
        // the test removes them itself.
        QFile::remove(a);
        QFile::remove(b);
    }

    void compactionShrinksTheFileAndKeepsTheRows()
    {
        CreateSystemTables();
        lib->db().execute(QStringLiteral("create table 设备 (id integer, 说明 memo)"));
        // One transaction around the 2000 inserts spares a commit to disk for each row.
        lib->db().beginTransaction();
        for (int i = 0; i < 2000; ++i)
            lib->db().execute(QStringLiteral("insert into 设备 values (:id, :text)"),
                              {{QStringLiteral("id"), i}, {QStringLiteral("text"), QString(200, QChar(u'设'))}});
        lib->db().commit();
        // Ten rows of 2000 stay, about 2,000 characters of text out of 400,000. Deleting alone
        // leaves the freed pages in an SQLite file, so the size taken next is still the large one.
        lib->db().execute(QStringLiteral("delete * from 设备 where id >= 10"));
        const qint64 before = QFileInfo(lib->path).size();

        CompactLibrary(lib->path, LibraryPassword);
        QVERIFY(QFileInfo(lib->path).size() < before / 4);
        // The count goes through the fixture's connection without the test reopening it, so that
        // connection must still work on the compacted file.
        QCOMPARE(lib->db().scalar(QStringLiteral("select count(*) from 设备")).toInt(), 10);
        QCOMPARE(lib->db().scalar(QStringLiteral("select count(*) from usys_users")).toInt(), 1);
        // The exact listing shows that no temporary copy or journal stays beside the library.
        QCOMPARE(QDir(lib->dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("test.zel")});
    }

    void compactionOfAMissingFileCreatesNothing()
    {
        // Opening a missing path normally makes SQLite create a file, so compaction has to leave
        // such a path alone.
        const QString path = lib->dir.filePath(QStringLiteral("none.zel"));
        CompactLibrary(path, LibraryPassword);
        QVERIFY(!QFileInfo::exists(path));
    }

    // The program started with "{debug}" leaves the library alone: the test runs itself in that mode.
    void compactionSkippedInDebugMode()
    {
        CreateSystemTables();
        lib->db().execute(QStringLiteral("create table t (x memo)"));
        // One large row, deleted again below, gives the file pages that compaction can free.
        lib->db().execute(QStringLiteral("insert into t values (:x)"),
                          {{QStringLiteral("x"), QString(100000, QChar(u'x'))}});
        lib->db().execute(QStringLiteral("delete * from t"));
        // The child processes work on the file by themselves, so this process lets go of it before
        // measuring.
        lib->db().close();
        const qint64 before = QFileInfo(lib->path).size();

        // The child gets two arguments, so its argc is 3 and main takes the helper branch. That
        // branch returns 0 whether or not anything was compacted; the size is what tells.
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("{debug}"), lib->path}), 0);
        QCOMPARE(QFileInfo(lib->path).size(), before);
        // The same call with the other word does shrink the file, which proves that there was
        // something to free in the first run.
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("compact"), lib->path}), 0);
        QVERIFY(QFileInfo(lib->path).size() < before);
    }
};

int main(int argc, char* argv[])
{
    // Helper mode of the compaction test: "<program> {debug}|compact FILE".
    if (argc == 3 && (qstrcmp(argv[1], "{debug}") == 0 || qstrcmp(argv[1], "compact") == 0)) {
        // Both words lead to the same call and neither is passed on, so CompactLibrary has to find
        // "{debug}" among the program's arguments itself.
        QCoreApplication app(argc, argv);
        CompactLibrary(QString::fromLocal8Bit(argv[2]), LibraryPassword);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TDModuleTest test;
    // qExec returns 0 when no test failed, and that becomes the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "TDModuleTest.moc"
