// Record numbers: the highest number by category and department, first numbers from the
// equipment register, numbers of the day, the monthly serial and case numbers against a fixed
// clock; the number taken when a record is posted, by two connections and by several processes
// on one library file and on a library on a server, where a client killed in the middle of its
// write leaves nothing behind.

#include "../../LibraryFixture.h"
#include "support/TestLibrary.h"

#include "library/core/Clock.h"
#include "library/core/Session.h"
#include "library/core/TextUtils.h"
#include "library/directory/OrgTree.h"
#include "library/records/Numbering.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/NativeHandle.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>

#include <csignal>
#include <thread>

using zel::db::Connection;
using zel::db::DbError;
using zel::db::Transaction;

using namespace zel;

namespace {

// 机构名称 (bmid 01) ─ 信息处 (02) ─ 网络中心 (03); 财务处 (04) beside 信息处.
void buildOrganisation(Connection& db)
{
    // The tables have to exist before the inserts below. The rows leave bmid out on purpose of
    // order: codes are given later, from orderid, when one is first asked for.
    CreateSystemTables();
    CreateOrgTables();
    // Parent key, own key, name, orderid. The top node with key 1 is not inserted here, and it
    // takes code 01, so orderid 1, 2 and 3 lead to the codes 02, 03 and 04.
    const QList<QStringList> nodes{{"1", "11", "信息处", "1"},
                                   {"11", "111", "网络中心", "2"},
                                   {"1", "12", "财务处", "3"}};
    for (const QStringList& n : nodes)
        db.execute(QStringLiteral("insert into usys_org (Parent, child, NAME, orderid) values (:p, :c, :n, :o)"),
                   {{"p", n[0]}, {"c", n[1]}, {"n", n[2]}, {"o", n[3].toInt()}});
}

// Two statements in one string, parted by a semicolon for runScript. 编号 and 序号 are text columns,
// so a plain maximum over them follows text order and not numeric value.
const QString Schema = QStringLiteral(
    "create table 登记表 (编号 varchar(30), 分类 varchar(10), 部门 varchar(20), 序号 varchar(4), 填表日期 datetime, "
    "案件编号 varchar(20), 登记日期 datetime);"
    "create table 设备管理 (编号 varchar(30), 设备名称 varchar(40))");

void runScript(Connection& db, const QString& script)
{
    // The split knows nothing of quoting, so a script must not hold a semicolon inside a literal.
    // An empty script runs no statement, which the data rows with "" rely on.
    for (const QString& statement : script.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!statement.trimmed().isEmpty())
            db.execute(statement);
}

void setToday(const QDate& today)
{
    // The date is captured by value because the hook outlives this call. It stays in force until
    // another setToday or until cleanup() clears it.
    ClockHook = [today] { return QDateTime(today, QTime(9, 30)); };
}

// A worker process: takes `count` numbers by the rule "highest 编号 of 登记表" on the library
// opened by the connection string, each in its own write transaction that also posts the row,
// and prints the numbers.
int takeNumbers(const QString& connectionString, int count)
{
    // Declared outside the try block because the loop below goes on using the connection once it
    // is open.
    Connection c;
    try {
        c.open(connectionString);
    } catch (const DbError& e) {
        QTextStream(stderr) << e.message() << '\n';
        return 1;
    }
    // Kind and condition stay at their defaults. The library must already hold a number in 登记表,
    // since an empty table would send the rule to the equipment register for a first number.
    NumberRule rule;
    rule.table = QStringLiteral("登记表");
    rule.field = QStringLiteral("编号");
    QTextStream out(stdout);
    for (int i = 0; i < count; ++i) {
        try {
            // The transaction opens before the number is read, so reading the highest number and
            // inserting the row happen under one write lock. Opened after the read, two workers
            // could see the same highest number and post it twice.
            Transaction post(c);
            const QString number = TakeNextNumber(c, rule);
            c.execute(QStringLiteral("insert into 登记表 (编号) values (:n)"), {{"n", number}});
            post.commit();
            // Printed after the commit, so a number in the output stands for a stored row. The
            // parent compares the printed numbers with the table.
            out << number << '\n';
        } catch (const DbError& e) {
            // The exit code 1 makes the parent fail its check and show this text as the reason.
            QTextStream(stderr) << e.message() << '\n';
            return 1;
        }
    }
    return 0;
}

// A worker process killed by the test: inserts a row inside a write transaction, prints "ready"
// and sleeps without ending the transaction.
int holdWrite(const QString& connectionString)
{
    try {
        Connection c;
        c.open(connectionString);
        Transaction t(c);
        // The marker value lets the test look for exactly this row after the kill.
        c.execute(QStringLiteral("insert into 登记表 (编号) values ('killed')"));
        // Sent after the insert, so a parent that reads "ready" knows the write transaction is
        // open. Output to a pipe is buffered, and without the flush the line would stay in this
        // process during the sleep.
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        // Longer than the 20 seconds the parent waits for "ready", so the transaction is still
        // open when the kill arrives. Returning from here counts as a failure, hence the 1 at the
        // end.
        std::this_thread::sleep_for(std::chrono::seconds(60));
    } catch (const DbError& e) {
        QTextStream(stderr) << e.message() << '\n';
    }
    return 1;
}

// Starts `processes` workers taking `each` numbers on the library and checks what they took:
// every number once, none missing after `start`.
void takeNumbersInProcesses(const QString& connectionString, int processes, int each, qint64 start)
{
    // QProcess can be neither copied nor moved, so the vector holds pointers. The workers are
    // started in one loop and awaited in another; waiting in the first loop would run them one
    // after the other and test no contention.
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < processes; ++i) {
        auto p = std::make_unique<QProcess>();
        // Starts this same test program again; main() sees the option and runs takeNumbers instead
        // of the tests.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--take-numbers"), connectionString, QString::number(each)});
        workers.push_back(std::move(p));
    }
    // A set drops repeats, so a number given out twice shows up below as a size smaller than
    // processes * each.
    QSet<qint64> numbers;
    for (auto& p : workers) {
        // A failing check returns from this helper alone and not from the test that called it. A
        // caller with further steps has to ask QTest::currentTestFailed().
        QVERIFY(p->waitForFinished(120000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                numbers.insert(line.toLongLong());
    }

    Connection c;
    c.open(connectionString);
    QCOMPARE(numbers.size(), processes * each);
    // The extra one is the row stored before the workers started.
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from 登记表")).toInt(), processes * each + 1);
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from (select distinct 编号 from 登记表)")).toInt(),
             processes * each + 1);
    // Together with the count this rules out gaps: 400 different whole numbers with lowest 100001
    // and highest 100400 must fill the range. The size check above has already returned if the set
    // is empty, so the iterators can be dereferenced.
    QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), start + 1);
    QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), start + processes * each);
}

QByteArray integrityCheck(Connection& c)
{
    // SQLite calls the lambda once for a row of the report, and the text is appended here through
    // the void pointer, because a lambda used as a C callback cannot capture. A sound file reports
    // the single row "ok". If the call fails, the result stays empty and a comparison with "ok"
    // fails too.
    QByteArray result;
    sqlite3_exec(
        zel::db::nativeHandle(c), "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<QByteArray*>(out) += values[0];
            // Zero asks SQLite to go on with the next row; another value would abort the
            // statement.
            return 0;
        },
        &result, nullptr);
    return result;
}

} // namespace

class TestNumbering : public QObject {
    Q_OBJECT

private:
    // Made anew by init() for a test function or data row, so rows written by one case are not
    // seen by the next.
    std::unique_ptr<LibraryFixture> lib;
    // Started on first need and then kept for the remaining tests, as starting a server is slow
    // compared with recreating one table.
    std::unique_ptr<testsupport::PgTestServer> server;

    // A library on a private server holding only the register the numbering rule reads, with
    // one number stored; its connection string. Empty when no server is installed.
    QString serverRegister(const QString& firstNumber)
    {
        // Tests share the running server. After a failed start the pointer is empty again, so the
        // next caller makes a new attempt.
        if (!server) {
            server = std::make_unique<testsupport::PgTestServer>();
            if (!server->start()) {
                const bool missing = server->binariesMissing();
                // Copied before the reset, which destroys the object that holds the message.
                const QString why = server->error();
                server.reset();
                if (!missing)
                    qWarning("%s", qPrintable(why));
                // Both failures end in an empty string, which the callers turn into a skip. The
                // warning above marks the case where the binaries exist but the server did not
                // start.
                return {};
            }
        }
        const QString cs = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
                               .arg(server->host())
                               .arg(server->port())
                               .arg(server->database(), server->user());
        Connection c;
        c.open(cs);
        // The database outlives a single test, so the table of an earlier test may still be there
        // with its rows.
        if (c.tableExists(QStringLiteral("登记表")))
            c.execute(QStringLiteral("drop table 登记表"));
        c.execute(QStringLiteral("create table 登记表 (编号 varchar(30), 分类 varchar(10))"));
        // The stored number keeps the rule on 登记表. With no row it would look for a first number in
        // 设备管理, which is not created here.
        c.execute(QStringLiteral("insert into 登记表 (编号) values (:n)"), {{"n", firstNumber}});
        return cs;
    }

private slots:
    void init()
    {
        // Runs before a test function and again before each of its data rows. The library comes
        // first because the organisation tables and the schema are written into it.
        lib = std::make_unique<LibraryFixture>();
        buildOrganisation(lib->db());
        runScript(lib->db(), Schema);
        setToday(QDate(2018, 9, 18));
    }
    void cleanup()
    {
        // Called after failed tests as well, so neither the library nor the fixed clock is carried
        // into the next case.
        lib.reset();
        ClockHook = nullptr;
    }

    // The routines as the windows call them, each against its stored rows.
    void routines_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("rows");      // statements run before the call
        QTest::addColumn<QStringList>("chain"); // UserDeptChain, top first
        QTest::addColumn<QString>("deptField"); // the application's department column
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");

        const QDate sep18(2018, 9, 18);
        const QStringList none;
        const QStringList netCentre{"机构名称", "信息处", "网络中心"};
        const QString t = QStringLiteral("登记表");
        const QString add = QStringLiteral("insert into 登记表 (编号, 分类, 部门) values ");

        // MaxAutoNumber: condition field, table, number field, condition value, extra condition.
        QTest::newRow("highest, whole table")
            << sep18 << add + "('0007', 'A', '')" + ";" + add + "('0012', 'B', '')" << none << ""
            << "MaxAutoNumber" << QStringList{"", t, "编号", "", ""} << "0012";
        // 0012 is higher but belongs to category B.
        QTest::newRow("highest of the category")
            << sep18 << add + "('0007', 'A', '')" + ";" + add + "('0012', 'B', '')" << none << ""
            << "MaxAutoNumber" << QStringList{"分类", t, "编号", "A", ""} << "0007";
        // Both rows are in category A, so it is the extra condition that rules out 0009, whose
        // department it does not name.
        QTest::newRow("category and extra condition")
            << sep18 << add + "('0007', 'A', '财务处')" + ";" + add + "('0009', 'A', '信息处')" << none << ""
            << "MaxAutoNumber" << QStringList{"分类", t, "编号", "A", "部门='财务处' or 部门='人事处'"} << "0007";
        // A condition field with an empty value drops the filter. Taken literally it would look
        // for rows with an empty 分类 and find none.
        QTest::newRow("category without value: whole table")
            << sep18 << add + "('0007', 'A', '')" + ";" + add + "('0012', 'B', '')" << none << ""
            << "MaxAutoNumber" << QStringList{"分类", t, "编号", "", ""} << "0012";
        // With a department column set, the last entry of the chain filters the rows: 0008 is
        // higher but belongs to 财务处.
        QTest::newRow("lowest department of the user")
            << sep18 << add + "('0003', '', '网络中心')" + ";" + add + "('0008', '', '财务处')" << netCentre << "部门"
            << "MaxAutoNumber" << QStringList{"", t, "编号", "", ""} << "0003";
        // Without a chain the filter falls back to CurrentUserGroup, which routines() sets to 财务处.
        QTest::newRow("user group without a chain")
            << sep18 << add + "('0003', '', '网络中心')" + ";" + add + "('0008', '', '财务处')" << none << "部门"
            << "MaxAutoNumber" << QStringList{"", t, "编号", "", ""} << "0008";
        // With no number in the table or the register, the first one is built from the department:
        // initials WLZX, code 03, then a five-digit 00001.
        QTest::newRow("first number with department code")
            << sep18 << "" << netCentre << ""
            << "MaxAutoNumber" << QStringList{"", t, "编号", "", ""} << "WLZX-03-00001";
        // The count goes on within the department's own prefix: WLZX-03-00004 gives 00005, while
        // CWC-04-00009 is passed over in spite of its higher ending.
        QTest::newRow("first number continues the register")
            << sep18
            << "insert into 设备管理 (编号) values ('WLZX-03-00004');insert into 设备管理 (编号) values "
               "('CWC-04-00009')"
            << netCentre << ""
            << "MaxAutoNumber" << QStringList{"", t, "编号", "", ""} << "WLZX-03-00005";
        // Initials and code are both empty, and a single dash is left in front of the digits.
        QTest::newRow("first number without a department")
            << sep18 << "" << none << ""
            << "MaxAutoNumber" << QStringList{"", t, "编号", "", ""} << "-00001";
        // A missing register gives an empty result, not an exception. A missing numbered table
        // does raise, see failingStatementsRaise().
        QTest::newRow("no row and no register") << sep18 << "drop table 设备管理" << netCentre << ""
                                                << "MaxAutoNumber" << QStringList{"", t, "编号", "", ""} << "";
        // Schema creates no table 装备入库, so the number can come from 设备管理 alone. The highest number
        // is returned as it stands, not counted on.
        QTest::newRow("装备入库 counts in the register")
            << sep18 << "insert into 设备管理 (编号) values ('SB-0031')" << none << ""
            << "MaxAutoNumber" << QStringList{"", "装备入库", "编号", "", ""} << "SB-0031";

        // NextDatedNumber: field, table.
        QTest::newRow("dated, first of the day") << sep18 << add + "('20180917009', '', '')" << none << ""
                                                 << "NextDatedNumber" << QStringList{"编号", t} << "20180918001";
        // The date part decides before the ending: 007 of the 18th leads to 008, although the 17th
        // has a 009.
        QTest::newRow("dated, next") << sep18 << add + "('20180918007', '', '')" + ";" + add + "('20180917009', '', '')"
                                     << none << ""
                                     << "NextDatedNumber" << QStringList{"编号", t} << "20180918008";

        // NextDayNumber: field, table.
        QTest::newRow("daily, first of the day") << sep18 << "" << none << ""
                                                 << "NextDayNumber" << QStringList{"编号", t} << "20180918010001";
        // The digits after the date count on as a whole, from 010041 to 010042.
        QTest::newRow("daily, next") << sep18 << add + "('20180918010041', '', '')" << none << ""
                                     << "NextDayNumber" << QStringList{"编号", t} << "20180918010042";
        // Unlike NextDatedNumber, this routine answers a missing table with the first number of
        // the day.
        QTest::newRow("daily, missing table") << sep18 << "" << none << ""
                                              << "NextDayNumber" << QStringList{"编号", "无此表"} << "20180918010001";

        // NextMonthlySerial: table.
        const QString serial = QStringLiteral("insert into 登记表 (序号, 填表日期) values ");
        // The 12 of August is left out, and 9 + 1 grows to two digits without a leading zero.
        QTest::newRow("monthly, 9 gives 10")
            << sep18 << serial + "('09', #2018-09-03#);" + serial + "('12', #2018-08-30#)" << none << ""
            << "NextMonthlySerial" << QStringList{t} << "10";
        // 3 + 1 is padded to two digits.
        QTest::newRow("monthly, 3 gives 04") << sep18 << serial + "('03', #2018-09-01#)" << none << ""
                                             << "NextMonthlySerial" << QStringList{t} << "04";
        // The serials must be compared as numbers. In text order '99' stands above '100', which
        // would give 100 again, a serial already in use.
        QTest::newRow("monthly, past 99")
            << sep18 << serial + "('99', #2018-09-01#);" + serial + "('100', #2018-09-02#)" << none << ""
            << "NextMonthlySerial" << QStringList{t} << "101";
        // The serial starts over with a new month, whatever the last month reached.
        QTest::newRow("monthly, none this month") << sep18 << serial + "('12', #2018-08-30#)" << none << ""
                                                  << "NextMonthlySerial" << QStringList{t} << "01";
        // A missing table counts as a month without serials.
        QTest::newRow("monthly, missing table") << sep18 << "" << none << ""
                                                << "NextMonthlySerial" << QStringList{"无此表"} << "01";

        // LastCaseNumber: prefix, table.
        const QDate mar5(2018, 3, 5);
        const QString cases = QStringLiteral("insert into 登记表 (案件编号, 登记日期) values ");
        // The result is the last number and not the next one. With none for the day it ends in
        // 000, so that adding one gives 001.
        QTest::newRow("case, none today") << mar5 << cases + "('LF0304009', #2018-03-04#)" << none << ""
                                          << "LastCaseNumber" << QStringList{"LF", t} << "LF0305000";
        // LX0305008 is of the same day and higher, but has another prefix.
        QTest::newRow("case, highest of today")
            << mar5 << cases + "('LF0305003', #2018-03-05#);" + cases + "('LX0305008', #2018-03-05#)" << none << ""
            << "LastCaseNumber" << QStringList{"LF", t} << "LF0305003";

        // NextEquipmentNumber: prefix.
        QTest::newRow("equipment, first") << sep18 << "" << none << ""
                                          << "NextEquipmentNumber" << QStringList{"SB-"} << "SB-00001";
        // In a LIKE pattern an underscore matches any single character, so an unescaped A_B- would
        // also find AXB-00009 and lead to A_B-00010.
        QTest::newRow("equipment, wildcards in the prefix are plain")
            << sep18 << "insert into 设备管理 (编号) values ('AXB-00009')" << none << ""
            << "NextEquipmentNumber" << QStringList{"A_B-"} << "A_B-00001";
    }
    void routines()
    {
        QFETCH(QDate, today);
        QFETCH(QString, rows);
        QFETCH(QStringList, chain);
        QFETCH(QString, deptField);
        QFETCH(QString, routine);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);

        // Replaces the date set by init(), because the case number rows play on another day.
        setToday(today);
        runScript(lib->db(), rows);
        session().UserDeptChain = chain;
        // Read when the chain is empty and a department column is given; the other rows are not
        // affected by it.
        session().CurrentUserGroup = QStringLiteral("财务处");

        QString result;
        // The entries of args are positional, in the order noted above each group of rows. A
        // routine name that matches no branch leaves the result empty.
        if (routine == "MaxAutoNumber")
            result = MaxAutoNumber(args[0], args[1], args[2], args[3], args[4], deptField);
        else if (routine == "NextDatedNumber")
            result = NextDatedNumber(args[0], args[1]);
        else if (routine == "NextDayNumber")
            result = NextDayNumber(args[0], args[1]);
        else if (routine == "NextMonthlySerial")
            result = NextMonthlySerial(args[0]);
        else if (routine == "LastCaseNumber")
            result = LastCaseNumber(args[0], args[1]);
        else if (routine == "NextEquipmentNumber")
            result = NextEquipmentNumber(args[0]);
        QCOMPARE(result, expected);
    }

    void failingStatementsRaise()
    {
        // These two pass the database error on, while NextDayNumber and NextMonthlySerial answer
        // the same missing table with a first number.
        QVERIFY_THROWS_EXCEPTION(DbError, MaxAutoNumber("", "无此表", "编号", "", "", ""));
        QVERIFY_THROWS_EXCEPTION(DbError, NextDatedNumber("编号", "无此表"));
    }

    void deptInitials_data()
    {
        QTest::addColumn<QStringList>("chain");
        QTest::addColumn<QString>("initials");
        // The last entry counts, one letter for each character: the initials of its pinyin
        // reading, wang luo zhong xin.
        QTest::newRow("lowest of three") << QStringList{"机构名称", "信息处", "网络中心"} << "WLZX";
        QTest::newRow("lowest of one") << QStringList{"财务处"} << "CWC";
        // A and 3 pass through unchanged, while 座 and 楼 become Z and L.
        QTest::newRow("letters and digits kept") << QStringList{"A座3楼"} << "AZ3L";
        // The initials stop at three levels: a longer chain gives an empty string and not those of
        // its last entry.
        QTest::newRow("four entries have none") << QStringList{"机构名称", "信息处", "网络中心", "机房"} << "";
        QTest::newRow("no chain") << QStringList{} << "";
    }
    void deptInitials()
    {
        QFETCH(QStringList, chain);
        QFETCH(QString, initials);
        session().UserDeptChain = chain;
        QCOMPARE(GetDeptInitials(), initials);
    }

    void deptCodeNumbersDepartmentsFirst()
    {
        // usys_org has no bmid yet: the departments are numbered in orderid order on the way.
        QVERIFY(!lib->db().columnExists(QStringLiteral("usys_org"), QStringLiteral("bmid")));
        session().UserDeptChain = QStringList{"机构名称", "信息处", "网络中心"};
        // The first call gives out the codes: 01 to the top node, then 02, 03 and 04 by orderid.
        // The check above makes sure that this call is the one that does it.
        QCOMPARE(GetDeptCode(), QStringLiteral("03"));
        session().UserDeptChain = QStringList{"机构名称", "财务处"};
        QCOMPARE(GetDeptCode(), QStringLiteral("04"));
        // A department that is not in the tree has no code, and the result is empty.
        session().UserDeptChain = QStringList{"别处"};
        QCOMPARE(GetDeptCode(), QString());
    }

    // The number a record is posted with, by rule, inside the post's transaction.
    void takeNextNumber_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<bool>("wholeTable");
        QTest::addColumn<QString>("expected");

        const int highest = int(NumberRule::Kind::Highest);
        const QString add = QStringLiteral("insert into 登记表 (编号, 分类) values ");
        // takeNextNumber() puts WLZX-03-00001 into the register first. The first number continues
        // from there and is used as it is, without adding one more.
        QTest::newRow("first number of an empty table") << highest << ""
                                                        << "" << false << "WLZX-03-00002";
        QTest::newRow("increment") << highest << add + "('0001', 'A');" + add + "('0002', 'A')"
                                   << "" << false << "0003";
        // A proposal nobody holds is taken unchanged.
        QTest::newRow("proposed and free") << highest << add + "('0001', 'A')"
                                           << "0002" << false << "0002";
        // The proposal has been taken meanwhile, so the number is counted on from the highest.
        QTest::newRow("proposed but taken") << highest << add + "('0001', 'A');" + add + "('0002', 'A')"
                                            << "0002" << false << "0003";
        // The numbers differ in form. The result continues BH0002, keeping its letters and its
        // four digits, and not the bare 9.
        QTest::newRow("held above the text maximum")
            << highest << add + "('9', 'A');" + add + "('BH0001', 'A');" + add + "('BH0002', 'A')"
            << "" << false << "BH0003";
        // The rule's condition is category A, and a number must be free within it. That B holds
        // 0005 does not matter here.
        QTest::newRow("other category holds it") << highest << add + "('0005', 'B');" + add + "('0004', 'A')"
                                                 << "0005" << false << "0005";
        // The same rows with wholeTable set: now the 0005 of category B blocks the proposal, and
        // the next number is 0006.
        QTest::newRow("unique in the whole table") << highest << add + "('0005', 'B');" + add + "('0004', 'A')"
                                                   << "0005" << true << "0006";
        // A dated number is counted on within its day when the proposal is taken.
        QTest::newRow("dated") << int(NumberRule::Kind::Dated) << add + "('20180918001', 'A')"
                               << "20180918001" << false << "20180918002";
        QTest::newRow("daily") << int(NumberRule::Kind::Daily) << ""
                               << "" << false << "20180918010001";
        const QString serial = QStringLiteral("insert into 登记表 (序号, 填表日期) values ");
        // The row has no 分类 although the rule asks for A, and it still holds 04: for this kind the
        // month decides, not the category.
        QTest::newRow("monthly serial taken this month")
            << int(NumberRule::Kind::MonthlySerial) << serial + "('04', #2018-09-02#)"
            << "04" << false << "05";
        // Case numbers carry month and day but no year, so 18 September yields LF0918001 each
        // year. The row of 2017 already holds it, and the next one up is taken.
        QTest::newRow("case number of last year is held")
            << int(NumberRule::Kind::Case)
            << "insert into 登记表 (案件编号, 登记日期) values ('LF0918001', #2017-09-18#)"
            << "" << false << "LF0918002";
        // The August row does not hold 04 for September. The free proposal is kept, even though a
        // fresh serial for an empty month would be 01.
        QTest::newRow("monthly serial of last month is free")
            << int(NumberRule::Kind::MonthlySerial) << serial + "('04', #2018-08-02#)"
            << "04" << false << "04";
    }
    void takeNextNumber()
    {
        QFETCH(int, kind);
        QFETCH(QString, rows);
        QFETCH(QString, proposed);
        QFETCH(bool, wholeTable);
        QFETCH(QString, expected);

        runScript(lib->db(), rows);
        NumberRule rule;
        rule.kind = NumberRule::Kind(kind);
        rule.table = QStringLiteral("登记表");
        // The field follows the kind, as serials and case numbers have columns of their own.
        // Prefix and condition are filled in for all kinds alike.
        rule.field = rule.kind == NumberRule::Kind::MonthlySerial ? QStringLiteral("序号")
            : rule.kind == NumberRule::Kind::Case                 ? QStringLiteral("案件编号")
                                                                  : QStringLiteral("编号");
        rule.prefix = QStringLiteral("LF");
        rule.conditionField = QStringLiteral("分类");
        rule.conditionValue = QStringLiteral("A");
        rule.wholeTable = wholeTable;
        session().UserDeptChain = QStringList{"机构名称", "信息处", "网络中心"};
        // Added after the case's own rows, so that the register has a number to continue when 登记表
        // is empty.
        lib->db().execute(QStringLiteral("insert into 设备管理 (编号) values ('WLZX-03-00001')"));

        // TakeNextNumber refuses to work without an open transaction. It is not committed here,
        // since the number is compared and not posted.
        Transaction post(lib->db());
        QCOMPARE(TakeNextNumber(lib->db(), rule, proposed), expected);
    }

    // The highest number a run compares proposals with: read among the rows a number must be
    // free among, in the library's text order; nothing where that order is not the column's.
    void highestHeldNumber_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("wholeTable");
        QTest::addColumn<QString>("expected"); // "none": not known

        const int highest = int(NumberRule::Kind::Highest);
        // b12 belongs to category B and is not among the rows looked at.
        QTest::newRow("its category") << "登记表" << highest << false << "0010";
        // In text order the letter stands above the digits, so b12 is higher than 0010.
        QTest::newRow("whole table") << "登记表" << highest << true << "b12";
        // An empty string means that the rows were read and hold no number. That differs from
        // "none", where the highest is not known.
        QTest::newRow("no rows") << "空表" << highest << false << "";
        QTest::newRow("monthly serial") << "登记表" << int(NumberRule::Kind::MonthlySerial) << false << "none";
        // An integer column sorts 9 below 10, text order the other way round, so no text maximum
        // is given for it.
        QTest::newRow("numbers stored as numbers") << "计数" << highest << false << "none";
    }
    void highestHeldNumber()
    {
        QFETCH(QString, table);
        QFETCH(int, kind);
        QFETCH(bool, wholeTable);
        QFETCH(QString, expected);

        runScript(lib->db(),
                  QStringLiteral("create table 空表 (编号 varchar(30), 分类 varchar(10));"
                                 "create table 计数 (编号 integer, 分类 varchar(10));"
                                 "insert into 计数 (编号, 分类) values (9, 'A');"
                                 "insert into 登记表 (编号, 分类) values ('0009', 'A');"
                                 "insert into 登记表 (编号, 分类) values ('0010', 'A');"
                                 "insert into 登记表 (编号, 分类) values ('b12', 'B')"));
        NumberRule rule;
        rule.kind = NumberRule::Kind(kind);
        rule.table = table;
        rule.field = rule.kind == NumberRule::Kind::MonthlySerial ? QStringLiteral("序号") : QStringLiteral("编号");
        rule.conditionField = QStringLiteral("分类");
        rule.conditionValue = QStringLiteral("A");
        rule.wholeTable = wholeTable;
        const std::optional<QString> held = HighestHeldNumber(lib->db(), rule);
        // An absent value becomes "none" here, which keeps it apart from a present but empty
        // string.
        QCOMPARE(held.value_or(QStringLiteral("none")), expected);
    }

    void takeNextNumberNeedsTheTransaction()
    {
        NumberRule rule;
        rule.table = QStringLiteral("登记表");
        rule.field = QStringLiteral("编号");
        // The fixture's connection has no transaction open at this point. Without the write lock
        // another writer could take the same number before the row is inserted.
        QVERIFY_THROWS_EXCEPTION(DbError, TakeNextNumber(lib->db(), rule));
    }

    // Two users show the same next number in their new records; each posts inside a write
    // transaction, and the second gets the number after the first's.
    void twoConnectionsNeverDuplicate()
    {
        Connection& a = lib->db();
        Connection b;
        b.openFile(lib->path);
        a.execute(QStringLiteral("insert into 登记表 (编号) values ('0005')"));
        NumberRule rule;
        rule.table = QStringLiteral("登记表");
        rule.field = QStringLiteral("编号");

        // NextNumber shows a number without reserving it, so the second connection reads the same
        // one.
        const QString shownA = NextNumber(a, rule);
        const QString shownB = NextNumber(b, rule);
        QCOMPARE(shownA, QStringLiteral("0006"));
        QCOMPARE(shownB, shownA);

        // The steps of a post: the number shown earlier goes in as the proposal, and taking it,
        // inserting the row and committing share one transaction.
        const auto post = [&](Connection& c, const QString& shown) {
            Transaction t(c);
            const QString number = TakeNextNumber(c, rule, shown);
            c.execute(QStringLiteral("insert into 登记表 (编号) values (:n)"), {{"n", number}});
            t.commit();
            return number;
        };
        QCOMPARE(post(a, shownA), QStringLiteral("0006"));
        // By now 0006 is stored, so b's proposal is turned down and counted on.
        QCOMPARE(post(b, shownB), QStringLiteral("0007"));
    }

    // While one connection holds its post's transaction, the other waits for it and then takes
    // the number after the one posted meanwhile.
    void secondWriterWaitsForTheFirst()
    {
        Connection& a = lib->db();
        NumberRule rule;
        rule.table = QStringLiteral("登记表");
        rule.field = QStringLiteral("编号");

        a.execute(QStringLiteral("insert into 登记表 (编号) values ('1')"));
        // Takes the write lock and keeps it until the commit below, while the other thread is
        // already trying to write.
        Transaction holding(a);
        const QString first = TakeNextNumber(a, rule);
        a.execute(QStringLiteral("insert into 登记表 (编号) values (:n)"), {{"n", first}});

        QString second;
        QString error;
        QElapsedTimer waited;
        const QString path = lib->path;
        // The lambda works on local variables by reference. That holds because the test waits for
        // the thread before it reads them.
        std::unique_ptr<QThread> other(QThread::create([&] {
            try {
                Connection b;
                b.openFile(path);
                waited.start();
                Transaction t(b); // waits for the write lock
                // Proposes the number the first writer has just taken. It must be read as taken,
                // which needs the first commit to be visible once the lock is granted.
                second = TakeNextNumber(b, rule, QStringLiteral("2"));
                b.execute(QStringLiteral("insert into 登记表 (编号) values (:n)"), {{"n", second}});
                t.commit();
            } catch (const DbError& e) {
                // Handed over as text, as an exception must not leave the thread function; the
                // test compares it with an empty string afterwards.
                error = e.message();
            }
        }));
        other->start();
        // Gives the thread time to open its connection and run into the lock before it is
        // released.
        QThread::msleep(300);
        holding.commit();
        QVERIFY(other->wait(10000));
        QCOMPARE(error, QString());
        QCOMPARE(first, QStringLiteral("2"));
        QCOMPARE(second, QStringLiteral("3"));
        // The timer starts after b has opened the file, so it may fall short of the full 300
        // milliseconds; 50 are allowed for starting the thread and opening.
        QVERIFY(waited.elapsed() >= 250);
    }

    // Several processes take numbers on one library file at once: every number once, no gap.
    void processesTakeDistinctNumbers()
    {
        // Six digits from the start keep text order and numeric order the same up to 100400, so
        // the highest text is also the highest number.
        lib->db().execute(QStringLiteral("insert into 登记表 (编号) values ('100000')"));
        // The fixture's own connection is closed so that the workers are the ones using the file.
        lib->module->ADOConnection->close();

        // A few writers: with many more, the connection's lock wait (five seconds of SQLite's
        // busy time-out, which sleeps ever longer) can run out for one of them.
        takeNumbersInProcesses(testsupport::fileConnectionString(lib->path), 4, 100, 100000);
        // A failed check inside the helper has returned only from there; without this line the
        // test would carry on with the file.
        if (QTest::currentTestFailed())
            return;
        Connection c;
        c.openFile(lib->path);
        QCOMPARE(integrityCheck(c), QByteArray("ok"));
    }

    // Eight writers on a library on a server: the write lock serves them one at a time.
    void serverProcessesTakeDistinctNumbers()
    {
        // The numbers run from 200001 to 200400, again with the same number of digits throughout.
        const QString cs = serverRegister(QStringLiteral("200000"));
        if (cs.isEmpty())
            QSKIP("no PostgreSQL server installed");
        takeNumbersInProcesses(cs, 8, 50, 200000);
    }

    // A client killed while it holds its write transaction: the server ends its session, its
    // row is gone, and the next writer gets the lock within its lock wait.
    void killedServerClientLeavesNothing()
    {
        const QString cs = serverRegister(QStringLiteral("0001"));
        if (cs.isEmpty())
            QSKIP("no PostgreSQL server installed");
        QProcess client;
        client.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-write"), cs});
        QVERIFY(client.waitForStarted());
        // The client prints after its insert, so from here on it is known to hold the lock.
        QVERIFY2(client.waitForReadyRead(20000), client.readAllStandardError().constData());
        QCOMPARE(client.readLine().trimmed(), QByteArray("ready"));

        Connection next;
        next.open(cs);
        // Kept short, because the next line expects the wait to run out.
        next.setLockWait(200);
        // The lambda turns the declaration into an expression for the macro and would end the
        // transaction at once if it did open.
        QVERIFY_THROWS_EXCEPTION(DbError, [&] { Transaction held(next); }()); // the client holds the lock

        ::kill(pid_t(client.processId()), SIGKILL);
        // SIGKILL leaves the client no chance to run the destructor of its Transaction, so ending
        // the write falls to the server.
        QVERIFY(client.waitForFinished(10000));
        // The server may notice the lost client a little after the process has gone, so the next
        // writer is given more time.
        next.setLockWait(5000);
        Transaction t(next);
        NumberRule rule;
        rule.table = QStringLiteral("登记表");
        rule.field = QStringLiteral("编号");
        // Counted on from 0001. A surviving row 'killed' would stand higher in text order and
        // change the result.
        QCOMPARE(TakeNextNumber(next, rule), QStringLiteral("0002"));
        t.commit();
        QCOMPARE(next.scalar(QStringLiteral("select count(*) from 登记表 where 编号 = 'killed'")).toInt(), 0);
        // The number was taken but no row inserted with it, so the one row left is the number
        // stored at the start.
        QCOMPARE(next.scalar(QStringLiteral("select count(*) from 登记表")).toInt(), 1);
    }
};

int main(int argc, char** argv)
{
    // The worker options are handled before Qt Test sees the command line, which would not know
    // them. The exact argument count keeps ordinary test runs out of these branches.
    if (argc == 4 && QByteArray(argv[1]) == "--take-numbers") {
        QCoreApplication app(argc, argv);
        return takeNumbers(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    if (argc == 3 && QByteArray(argv[1]) == "--hold-write") {
        QCoreApplication app(argc, argv);
        return holdWrite(QString::fromLocal8Bit(argv[2]));
    }
    // Has to exist before the tests run, since they ask it for the path of this program to start
    // the workers.
    QCoreApplication app(argc, argv);
    // Declared after the application object and so destroyed before it, together with the server
    // it may have started.
    TestNumbering test;
    return QTest::qExec(&test, argc, argv);
}

#include "NumberingTest.moc"
