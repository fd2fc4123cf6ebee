// The library file as a whole: restore and its failures, the online backup while another
// connection holds a write, the system-library round trip keeping ids, and an update that fails
// half-way leaving the library's tables as they were.

#include "../../LibraryFixture.h"

#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/maintenance/LibraryExchange.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "support/RecordedMessages.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

using namespace zel;

using testsupport::messages;
using testsupport::recordMessage;

namespace {

// Gives each test a fresh library with system tables and one ordinary table, 人员, holding the
// single row 张三. ProgramDir, session(), messages and ShowMessageHook are global, so the
// constructor sets them anew and a test must create its fixture before calling the library
// functions.
class ExchangeFixture : public LibraryFixture {
public:
    ExchangeFixture()
    {
        CreateSystemTables();
        // The trailing slash is needed because file names are appended to ProgramDir directly.
        // Program folder and library folder are the same here.
        ProgramDir = dir.path() + QLatin1Char('/');
        session().CurrentLibraryPath = path; // absolute, and it stays so
        // Emptied after the system tables are made, so that messages.last() in a test speaks of
        // that test's own calls.
        messages.clear();
        ShowMessageHook = recordMessage;
        db().execute(QStringLiteral("create table 人员 (ID COUNTER PRIMARY KEY, 姓名 VARCHAR(20))"));
        db().execute(QStringLiteral("insert into 人员 (姓名) values ('张三')"));
    }
    // Reads through the library's own connection, so it also proves that this connection works
    // after a restore. The order by ID gives the rows in the order they were inserted.
    QStringList people()
    {
        QStringList out;
        auto st = db().prepare(QStringLiteral("select 姓名 from 人员 order by ID"));
        while (st.step())
            out << st.value(0).toString();
        return out;
    }
    // Takes the connection as a parameter and gives one "id:title" string per row, for example
    // "7:人员档案". Titles are trimmed so that padding in the column does not upset the comparison.
    QStringList registry(zel::db::Connection& c)
    {
        QStringList out;
        auto st = c.prepare(QStringLiteral("select id, AppTitle from usys_system order by id"));
        while (st.step())
            out << st.value(0).toString() + u':' + st.value(1).toString().trimmed();
        return out;
    }
};

} // namespace

class LibraryExchangeTest : public QObject {
    Q_OBJECT

private slots:
    void restore()
    {
        ExchangeFixture f;
        const QString backup = f.dir.filePath(QStringLiteral("b.zel"));
        BackupLibraryFile(f.path, backup);
        // This row exists only after the backup was taken. Its absence after the restore shows
        // that the content really came from the backup file.
        f.db().execute(QStringLiteral("insert into 人员 (姓名) values ('李四')"));
        QCOMPARE(f.people(), (QStringList{"张三", "李四"}));
        QString error;
        QVERIFY2(RestoreLibrary(backup, error), qPrintable(error));
        QVERIFY(f.db().isOpen());
        QCOMPARE(f.people(), QStringList{"张三"});
        QCOMPARE(session().CurrentLibraryPath, f.path);
        // No temporary file is left in the library's folder.
        QCOMPARE(QDir(f.dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // The content column also selects how the file is made: empty bytes mean a real database with
    // one ordinary table, "-" means no file at all, and other bytes are written as they are.
    void restoreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a database") << QByteArray("hello") << QStringLiteral("无效的数据库格式，请确认!");
        QTest::newRow("a database without system tables")
            << QByteArray() << QStringLiteral("无效的数据库格式，请确认!");
        QTest::newRow("missing") << QByteArray("-") << QStringLiteral("无效的数据库格式，请确认!");
    }
    void restoreRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        ExchangeFixture f;
        const QString bad = f.dir.filePath(QStringLiteral("bad.zel"));
        if (content.isEmpty()) {
            // The connection lives only in this block, so it is closed before RestoreLibrary looks
            // at the file.
            zel::db::Connection c;
            c.open(LibraryConnectionString(bad), true);
            c.execute(QStringLiteral("create table t (a int)"));
        } else if (content != "-") {
            QFile out(bad);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        // A refusal has to come before the open library is given up: afterwards the connection
        // still works and 张三 is still there.
        QString error;
        QVERIFY(!RestoreLibrary(bad, error));
        QCOMPARE(error, message);
        QVERIFY(f.db().isOpen());
        QCOMPARE(f.people(), QStringList{"张三"});
    }

    // The temporary copy cannot be written (the process may write no file above 4 KB, which
    // holds also for root): the old library stays, connected, and no temporary file is left.
    void restoreFailsWithoutTouchingTheLibrary()
    {
        ExchangeFixture f;
        const QString backup = f.dir.filePath(QStringLiteral("b.zel"));
        BackupLibraryFile(f.path, backup);
        // The limit below only bites if the copy needs more than 4096 bytes. With a smaller backup
        // the restore would succeed and the test would prove nothing.
        QVERIFY(QFileInfo(backup).size() > 4096);
        f.db().execute(QStringLiteral("insert into 人员 (姓名) values ('李四')"));
        struct rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without special rights.
        small.rlim_cur = 4096;
        // By default SIGXFSZ ends the process. Ignored, it lets the oversized write fail with an
        // ordinary error that RestoreLibrary can report.
        std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        QString error;
        const bool ok = RestoreLibrary(backup, error);
        // The limit is lifted before the first check, because a failing QVERIFY returns at once
        // and would leave the small limit in force for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
        QVERIFY(f.db().isOpen());
        // 李四 was added after the backup, so seeing both names tells the untouched library from a
        // restored one.
        QCOMPARE(f.people(), (QStringList{"张三", "李四"}));
        QCOMPARE(QDir(f.dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // The backup is taken while another connection holds an unfinished write: the copy has the
    // committed rows only and is a whole library.
    void onlineBackupDuringAWrite()
    {
        ExchangeFixture f;
        zel::db::Connection other;
        other.open(LibraryConnectionString(f.path));
        // The transaction stays open across the backup call and is rolled back only afterwards, so
        // the copy is made while the row is written but not committed.
        other.beginTransaction();
        other.execute(QStringLiteral("insert into 人员 (姓名) values ('未提交')"));
        const QString backup = f.dir.filePath(QStringLiteral("online.zel"));
        BackupLibraryFile(f.path, backup);
        other.rollback();
        QVERIFY(CanOpenLibraryFile(backup));
        zel::db::Connection c;
        c.open(LibraryConnectionString(backup));
        // The count is 1 for 张三 alone; had the uncommitted row been copied it would be 2.
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from 人员")).toInt(), 1);
        QVERIFY_THROWS_EXCEPTION(zel::db::DbError, BackupLibraryFile(f.path, backup)); // never replaced
    }

    // Export then update into another library: the same rows with the same ids.
    void systemLibraryRoundTripKeepsIds()
    {
        ExchangeFixture f;
        // The registry is emptied first, because the comparison further down lists its complete
        // content.
        f.db().execute(QStringLiteral("delete from usys_system"));
        // Ids 7 and 12 leave gaps on purpose: a copy that numbered its rows anew would not give
        // these values.
        f.db().execute(QStringLiteral("insert into usys_system (id, AppTitle) values (7, '人员档案')"));
        f.db().execute(QStringLiteral("insert into usys_system (id, AppTitle) values (12, '设备管理')"));
        f.db().execute(QStringLiteral("insert into USYS_DICT (TableName, EField) values ('人员档案', '姓名')"));
        // The first flag stands for the registry usys_system, the second for the dictionary
        // USYS_DICT. The exported file lies beside the library and takes its base name with the
        // extension zeb.
        QVERIFY(ExportSystemLibrary(true, true));
        const QString zeb = SystemLibraryFileName();
        QCOMPARE(zeb, f.dir.filePath(QStringLiteral("test.zeb")));
        QCOMPARE(messages.last().text, QStringLiteral("系统库文件\"test.zeb\"导出完成!"));
        // A second export finds the file.
        QVERIFY(!ExportSystemLibrary(true, true));
        QCOMPARE(messages.last().caption, QStringLiteral("错误"));

        // Another library receives it.
        f.db().execute(QStringLiteral("delete from usys_system"));
        f.db().execute(QStringLiteral("insert into usys_system (id, AppTitle) values (1, '旧的')"));
        f.db().execute(QStringLiteral("delete from USYS_DICT"));
        QVERIFY(UpdateFromSystemLibrary(true, true, zeb));
        QCOMPARE(f.registry(f.db()), (QStringList{"7:人员档案", "12:设备管理"}));
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from USYS_DICT")).toInt(), 1);
    }

    // Only the dictionary: the registry stays; a file without the asked table changes nothing.
    void updateOnlyWhatIsAsked()
    {
        ExchangeFixture f;
        f.db().execute(QStringLiteral("delete from usys_system"));
        f.db().execute(QStringLiteral("insert into usys_system (id, AppTitle) values (3, '甲')"));
        // Exports the dictionary alone, so the file lacks usys_system. That makes it the
        // incomplete source for the first update below.
        QVERIFY(ExportSystemLibrary(false, true));
        zel::db::Connection zeb;
        zeb.open(LibraryConnectionString(SystemLibraryFileName()));
        QVERIFY(!zeb.tableExists(QStringLiteral("usys_system")));
        QVERIFY(zeb.tableExists(QStringLiteral("USYS_DICT")));
        zeb.close();

        // The title changes after the export, so a registry that was touched by either update
        // would no longer read 3:乙.
        f.db().execute(QStringLiteral("update usys_system set AppTitle='乙'"));
        // Asking for both tables fails as a whole because one is not in the file; asking for the
        // dictionary alone, further down, succeeds with the same file.
        QVERIFY(!UpdateFromSystemLibrary(true, true, SystemLibraryFileName()));
        QVERIFY(messages.last().text.startsWith(QStringLiteral("系统文件更新失败!")));
        QCOMPARE(f.registry(f.db()), QStringList{"3:乙"});
        QVERIFY(UpdateFromSystemLibrary(false, true, SystemLibraryFileName()));
        QCOMPARE(f.registry(f.db()), QStringList{"3:乙"});
    }

    // A row that cannot be copied (a repeated id) undoes the whole update.
    void failedUpdateKeepsTheTables()
    {
        ExchangeFixture f;
        f.db().execute(QStringLiteral("delete from usys_system"));
        f.db().execute(QStringLiteral("insert into usys_system (id, AppTitle) values (3, '甲')"));
        const QString zeb = f.dir.filePath(QStringLiteral("broken.zeb"));
        {
            zel::db::Connection c;
            c.open(LibraryConnectionString(zeb), true);
            // This table has no key, so it can hold id 5 twice. The repetition comes to light only
            // when the rows are copied into the library.
            c.execute(QStringLiteral("create table usys_system (id int, AppTitle varchar(50))"));
            c.execute(QStringLiteral("insert into usys_system values (5, '新')"));
            c.execute(QStringLiteral("insert into usys_system values (5, '重复')"));
        }
        QVERIFY(!UpdateFromSystemLibrary(true, false, zeb));
        // The old row 3 has to be back and the first row 5, which is valid by itself, must not
        // remain.
        QCOMPARE(f.registry(f.db()), QStringList{"3:甲"});
        // A transaction left open would swallow later writes on this connection, so the failed
        // update has to end its own.
        QVERIFY(!f.db().inTransaction());
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(LibraryExchangeTest)
#include "LibraryExchangeTest.moc"
