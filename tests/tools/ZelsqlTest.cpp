// The zelsql tool, run as a separate process the way scripts use it.

#include "support/PgTestServer.h"

#include <QDir>
#include <QFileInfo>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// The defaults stand for a run that gave no usable result: -1 matches none of the exit codes the
// cases compare with, which are 0, 1 and 2.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool to its end and collects both output streams as UTF-8. Arguments go to the process
// as a list, with no shell between, so the spaces, quotes, tabs and line breaks in a statement
// reach the tool as one argument.
Result zelsql(const QStringList& args)
{
    QProcess p;
    p.start(QDir(qEnvironmentVariable("ZEL_BIN_DIR")).filePath(QStringLiteral("zelsql")), args);
    // A tool that could not be started, ran past 60 seconds or crashed ends up here and yields the
    // default Result, so its exitCode of -1 fails the comparison in the calling case.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The text is written byte for byte as UTF-8. The file is closed when f goes out of scope, so the
// whole script is on disk before a later zelsql() call reads it.
void writeScript(const QString& path, const char* utf8)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(utf8);
}

} // namespace

class ZelsqlTest : public QObject {
    Q_OBJECT

private:
    // One directory serves all cases and is deleted with the test object; script files written by
    // one case stay there for the rest of the run.
    QTemporaryDir dir;
    QString library;

private slots:
    // Qt Test calls this before every test function and data row. The path stays the same, so the
    // old library has to go: --create refuses a file that already exists.
    void init()
    {
        library = dir.filePath(QStringLiteral("x.zel"));
        QFile::remove(library);
    }

    void createdLibraryAnswersAQuery()
    {
        const Result created = zelsql({QStringLiteral("--create"), library});
        QCOMPARE(created.exitCode, 0);
        // Success is silent, so scripts see output only from queries.
        QCOMPARE(created.out, QString());
        QVERIFY(QFileInfo(library).isFile());

        const Result r = zelsql({library, QStringLiteral("select AppTitle from usys_system")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("AppTitle\n"));

        // The account has an empty pwd, which shows as two tabs in a row; the column keeps its
        // place.
        const Result users = zelsql({library, QStringLiteral("select uid, pwd, descrip from usys_users")});
        QCOMPARE(users.out, QStringLiteral("uid\tpwd\tdescrip\nadmin\t\t系统用户\n"));
    }

    void resultSetsAsTabSeparatedText()
    {
        QCOMPARE(zelsql({QStringLiteral("--create"), library}).exitCode, 0);
        // All six statements run in argument order within one process. Only the two selects add to
        // the output; the create, inserts and update print nothing.
        const Result r = zelsql(
            {library, QStringLiteral("create table 设备 (id integer, 名称 varchar(20), 说明 memo, 价格 float)"),
             QStringLiteral("insert into 设备 values (1, '车床', null, 1.5)"),
             QStringLiteral("insert into 设备 values (2, 'a\tb\\c', '第一行\n第二行', 2)"),
             QStringLiteral("select * from 设备 order by id"), QStringLiteral("update 设备 set 价格 = 3"),
             QStringLiteral("select count(*) as n from 设备 where 价格 = 3")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        // A null becomes an empty field. Inside a value, a tab is printed as \t, a line break as
        // \n and a backslash is doubled, so a row always takes one line and its fields can be
        // split at tabs. The float 2 prints without decimals. The last count is 2 because the
        // update touched both rows.
        QCOMPARE(r.out,
                 QStringLiteral("id\t名称\t说明\t价格\n"
                                "1\t车床\t\t1.5\n"
                                "2\ta\\tb\\\\c\t第一行\\n第二行\t2\n"
                                "n\n"
                                "2\n"));
    }

    void errorStopsTheRun()
    {
        QCOMPARE(zelsql({QStringLiteral("--create"), library}).exitCode, 0);
        // Separate arguments are not one transaction: table a survives the failure of the second
        // statement, and the third is never run. The two selects at the end check both halves, a
        // being found and b not.
        const Result r = zelsql({library, QStringLiteral("create table a (x integer)"),
                                 QStringLiteral("select * from nosuch"), QStringLiteral("create table b (x integer)")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("nosuch")));
        QCOMPARE(r.out, QString());
        QCOMPARE(zelsql({library, QStringLiteral("select x from a")}).exitCode, 0);
        QCOMPARE(zelsql({library, QStringLiteral("select x from b")}).exitCode, 1);
    }

    // A script's statements end at ";" outside quotes and brackets, skip "--" comment lines, and
    // run all or none.
    void scriptsRunAllOrNone()
    {
        QCOMPARE(zelsql({QStringLiteral("--create"), library}).exitCode, 0);
        const QString good = dir.filePath(QStringLiteral("good.sql"));
        const QString bad = dir.filePath(QStringLiteral("bad.sql"));
        // The semicolons in the table name and in the value 'a;b' must not end a statement;
        // splitting there would leave broken SQL.
        writeScript(good,
                    "-- the devices\n"
                    "create table [设备;表] (名称 varchar(20));\n"
                    "insert into [设备;表] values ('a;b');\n");
        // The first insert is valid by itself, so only undoing it when the second fails can keep
        // the row count unchanged.
        writeScript(bad,
                    "insert into [设备;表] values ('c');\n"
                    "insert into nosuch values (1);\n");

        // A script and a plain statement can be mixed; they run in the order given, so the select
        // sees the table the script has just made.
        const Result r = zelsql({library, QStringLiteral("-f"), good, QStringLiteral("select * from [设备;表]")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("名称\na;b\n"));

        const Result failed = zelsql({library, QStringLiteral("-f"), bad});
        QCOMPARE(failed.exitCode, 1);
        QVERIFY(failed.err.contains(QStringLiteral("nosuch")));
        // Still 1, the row from the good script: the 'c' row was rolled back.
        QCOMPARE(zelsql({library, QStringLiteral("select count(*) as n from [设备;表]")}).out,
                 QStringLiteral("n\n1\n"));
    }

    void fileProblems()
    {
        // Creating over an existing file refuses and leaves it alone.
        QCOMPARE(zelsql({QStringLiteral("--create"), library}).exitCode, 0);
        // This table marks the library, so that the select after the refused --create can tell the
        // original file from a fresh one.
        QCOMPARE(zelsql({library, QStringLiteral("create table keep (x integer)")}).exitCode, 0);
        const Result again = zelsql({QStringLiteral("--create"), library});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(!again.err.isEmpty());
        QCOMPARE(zelsql({library, QStringLiteral("select x from keep")}).exitCode, 0);

        // A missing library is not created by a query.
        const QString missing = dir.filePath(QStringLiteral("missing.zel"));
        const Result r = zelsql({missing, QStringLiteral("select 1")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.err.isEmpty());
        QVERIFY(!QFileInfo::exists(missing));
    }

    void usage()
    {
        const Result help = zelsql({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("UTF-8")));
        // Exit code 2 means a wrong command line, as opposed to 1 for work that failed: here no
        // arguments, --create without a target, and a library with nothing to run.
        QCOMPARE(zelsql({}).exitCode, 2);
        QCOMPARE(zelsql({QStringLiteral("--create")}).exitCode, 2);
        QCOMPARE(zelsql({library}).exitCode, 2);
    }

    // A library argument that names the server provider must be a whole server connection string.
    void badServerConnection_data()
    {
        // The column name and type must match the QFETCH in badServerConnection(), which runs once
        // per row.
        QTest::addColumn<QStringList>("args");
        const QString badPort = QStringLiteral("Provider=PostgreSQL;Data Source=h;Port=x;Initial Catalog=d");
        QTest::newRow("port") << QStringList{badPort, QStringLiteral("select 1")};
        QTest::newRow("create, no host") << QStringList{QStringLiteral("--create"),
                                                        QStringLiteral("Provider=PostgreSQL;Initial Catalog=d")};
        QTest::newRow("quote left open") << QStringList{QStringLiteral(
                                                            "Provider=PostgreSQL;Data Source=h;Initial Catalog=\"d"),
                                                        QStringLiteral("select 1")};
    }
    void badServerConnection()
    {
        QFETCH(QStringList, args);
        const Result r = zelsql(args);
        // The same code as for usage errors: the string is rejected as an argument, not reported
        // as a failed statement.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.startsWith(QStringLiteral("zelsql: ")));
        QCOMPARE(r.out, QString());
    }

    // The sample library's SQL loads onto an empty database of a private server as it builds the
    // sample file, and gives the same rows; a second --create is refused.
    void sampleOnServer()
    {
        testsupport::PgTestServer& server = server_;
        ZEL_START_TEST_SERVER(server);
        // Each single arg() call fills the lowest marker left, so the order is host, port, then
        // database and user together.
        const QString target = QStringLiteral(
                                   "Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4;Password=")
                                   .arg(server.host())
                                   .arg(server.port())
                                   .arg(server.database(), server.user());
        const Result created = zelsql({QStringLiteral("--create"), target});
        // Only exit code 1 with a message about the provider skips the case; any other failure
        // goes on to the comparisons below and fails there.
        if (created.exitCode == 1 && created.err.contains(QStringLiteral("provider")))
            QSKIP("the engine does not open a library on a server yet");
        QCOMPARE(created.err, QString());
        QCOMPARE(created.exitCode, 0);
        const Result again = zelsql({QStringLiteral("--create"), target});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(again.err.contains(QStringLiteral("already")));

        QStringList scripts;
        const QDir sample(QStringLiteral(ZEL_SOURCE_DIR "/data/sample"));
        // Sorting by name gives the file and the server the same sequence, each script with its
        // own -f in front.
        for (const QString& f : sample.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            scripts << QStringLiteral("-f") << sample.filePath(f);
        QVERIFY(!scripts.isEmpty());
        QCOMPARE(zelsql({QStringLiteral("--create"), library}).exitCode, 0);
        QCOMPARE(zelsql(QStringList{library} + scripts).exitCode, 0);
        const Result loaded = zelsql(QStringList{target} + scripts);
        QCOMPARE(loaded.err, QString());
        QCOMPARE(loaded.exitCode, 0);
        // The order by fixes the row order, so the two outputs can be compared as plain text.
        const QString probe = QStringLiteral("select AppTitle, Flag from usys_system order by ID");
        const Result onFile = zelsql({library, probe});
        const Result onServer = zelsql({target, probe});
        QCOMPARE(onServer.err, QString());
        QCOMPARE(onServer.out, onFile.out);
    }

    // Eight writers, each running fifty auto-committed "insert ... select max()+1" on the server
    // at once, as on a file: each statement holds the library's write lock, so every number is
    // taken once. The connection string names no password (libpq's usual places give it).
    void writersOnServerTakeTurns()
    {
        // No --create is issued here. Qt Test runs slots in declaration order, so in a full run
        // sampleOnServer() has already issued it against the shared server_.
        ZEL_START_TEST_SERVER(server_);
        const QString target = QStringLiteral(
                                   "Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
                                   .arg(server_.host())
                                   .arg(server_.port())
                                   .arg(server_.database(), server_.user());
        // The row 0 is needed as a start: max() over an empty table is null, and null+1 stays
        // null.
        QCOMPARE(zelsql({target, QStringLiteral("create table 号码表 (号码 integer)"),
                         QStringLiteral("insert into 号码表 (号码) values (0)")})
                     .err,
                 QString());
        const QString take = QStringLiteral("insert into 号码表 (号码) select max(号码)+1 from 号码表");
        QStringList args{target};
        for (int i = 0; i < 50; ++i)
            args << take;
        // QProcess can be neither copied nor moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int w = 0; w < 8; ++w) {
            writers.push_back(std::make_unique<QProcess>());
            // start() returns without waiting, which lets the eight processes overlap; the
            // zelsql() helper would block and run them one after another.
            writers.back()->start(QDir(qEnvironmentVariable("ZEL_BIN_DIR")).filePath(QStringLiteral("zelsql")), args);
        }
        for (auto& p : writers) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        // One seed row plus 8 × 50 inserts makes 401 rows, numbered 0 to 400. Had two writers read
        // the same max, say 7, both would insert 8: the row count would still be 401, but the
        // maximum would end at 399 and the grouped count at 400.
        const Result counted = zelsql(
            {target, QStringLiteral("select count(*), count(号码), max(号码) from 号码表"),
             QStringLiteral("select count(*) from (select 号码 from 号码表 group by 号码) as g")});
        QCOMPARE(counted.err, QString());
        QVERIFY2(counted.out.contains(QStringLiteral("401\t401\t400\n")), qPrintable(counted.out));
        QVERIFY2(counted.out.endsWith(QStringLiteral("\n401\n")), qPrintable(counted.out));
    }

private:
    // A member rather than a local, so the server outlives the case that starts it.
    testsupport::PgTestServer server_; // started once, by the first case that needs it
};

QTEST_GUILESS_MAIN(ZelsqlTest)
#include "ZelsqlTest.moc"
