// The library connection: opening, parameters, errors, transactions, schema, and a process
// killed in the middle of a bulk insert.

#include "DbTestUtil.h"

#include "platform/db/Connection.h"
#include "platform/db/LibraryFile.h"
#include "platform/db/NativeHandle.h"

#include <sqlite3.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <atomic>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zel::db;
using dbtest::rows;

namespace {

// A table of 40 MB, more than the page cache's 32.
bool makeLargeTable(Connection& db)
{
    return sqlite3_exec(zel::db::nativeHandle(db),
                        "create table 大 (b blob);"
                        "with recursive k(i) as (select 1 union all select i + 1 from k where i < 5000) "
                        "insert into 大 select randomblob(8000) from k",
                        nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

int cacheUsed(Connection& db)
{
    int used = 0;
    int highest = 0;
    sqlite3_db_status(zel::db::nativeHandle(db), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
    return used;
}

void readAll(Connection& db, const char* sql)
{
    Statement st = db.prepare(QString::fromUtf8(sql));
    while (st.step()) {
    }
}

} // namespace

class ConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void openByConnectionString();
    void openFailures_data();
    void openFailures();
    void readOnlyFile();

    void parametersBindByName();
    void parameterErrors_data();
    void parameterErrors();
    void parameterValueTypes();
    void booleanParametersCompareByTruth();
    void colonsInTextsAndDates();
    void rowsComeInTheOrderTheyWereAdded_data();
    void rowsComeInTheOrderTheyWereAdded();

    void errorsCarryTheMessageAndChangeNothing();
    void transactionsNest();
    void autonumbersGoOnPastNumbersGiven_data();
    void autonumbersGoOnPastNumbersGiven();

    void statementsKeptForReuseButNotLargeSorts_data();
    void statementsKeptForReuseButNotLargeSorts();
    void keptStatementFollowsTheSchema();
    void longReadingGivesTheCacheBack();
    void longReadingKeepsTheCacheSmall();
    void statementsRunAreCounted();

    void schema();
    void jetTypesKeptByEveryDefinition_data();
    void jetTypesKeptByEveryDefinition();
    void timeOfDayColumn();
    void schemaProbesReportALockedFile();
    void writerWaitsForAnotherWriter();
    void valuesByFieldType();
    void packedRowsMatchCells();

    void killedDuringBulkInsertLeavesAllOrNothing();

private:
    QString path() const { return dir_->filePath(QStringLiteral("lib.zel")); }
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Connection> db_;
    QString connectionString_;
};

void ConnectionTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    db_ = std::make_unique<Connection>();
    connectionString_ = testsupport::newLibrary(path());
    db_->open(connectionString_, true);
    db_->execute(
        QStringLiteral("create table 人员 (id counter, 姓名 varchar(10) not null, 日期 DateTime, 时刻 Time, 生日 Date, "
                       "在职 bit, 工资 Currency, 照片 image, 备注 memo, constraint pk2 unique (姓名))"));
    db_->execute(
        QStringLiteral("insert into 人员 (姓名, 日期, 在职, 工资) values ('张三', #2018-01-02#, true, 100.5)"));
    db_->execute(
        QStringLiteral("insert into 人员 (姓名, 日期, 在职, 工资) values ('李四', #2018-01-03 08:09:10#, false, 200)"));
}

void ConnectionTest::cleanup()
{
    db_.reset();
    dir_.reset();
}

void ConnectionTest::openByConnectionString()
{
    QVERIFY(db_->isOpen());
    if (testsupport::onServer()) {
        QCOMPARE(db_->kind(), BackendKind::PostgresServer);
        QCOMPARE(db_->connectionString(), connectionString_);
    } else {
        QCOMPARE(db_->fileName(), path());
        QVERIFY(db_->connectionString().contains(QLatin1String("Microsoft.Jet.OLEDB.4.0")));
    }
    db_->close();
    QVERIFY(!db_->isOpen());
    if (testsupport::onServer()) {
        db_->open(connectionString_);
    } else {
        // The short form of the creation string, quoted path, password ignored.
        db_->open(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Jet OLEDB:Database Password=wrong;")
                .arg(path()));
    }
    QCOMPARE(db_->scalar(QStringLiteral("select count(*) from 人员")).toInt(), 2);
    // A second connection sees committed rows.
    Connection other;
    other.open(connectionString_);
    db_->execute(QStringLiteral("insert into 人员 (姓名) values ('王五')"));
    QCOMPARE(other.scalar(QStringLiteral("select count(*) from 人员")).toInt(), 3);
}

void ConnectionTest::openFailures_data()
{
    QTest::addColumn<QString>("connectionString");
    QTest::addColumn<QString>("message");
    QTest::newRow("other provider") << QStringLiteral("Provider=SQLOLEDB.1;Data Source=server;Initial Catalog=db")
                                    << "SQLOLEDB.1";
    QTest::newRow("ODBC") << QStringLiteral(
        "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=[DBQ=x]")
                          << "MSDASQL.1";
    QTest::newRow("no data source") << QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False")
                                    << "data source";
    QTest::newRow("missing file") << QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nonexistent/x.zel")
                                  << "“/nonexistent/x.zel”不存在";
    // A file that is no library, one damaged and one another program keeps locked: each says its
    // cause in Chinese, the engine's English text going to standard error only.
    QTest::newRow("not a database") << QStringLiteral("NOTADB") << "不是资源库文件";
    QTest::newRow("damaged") << QStringLiteral("DAMAGED") << "已损坏";
    QTest::newRow("locked by another program") << QStringLiteral("LOCKED") << "被其他程序锁定";
}

void ConnectionTest::openFailures()
{
    QFETCH(QString, connectionString);
    QFETCH(QString, message);
    sqlite3* other = nullptr;
    if (connectionString == u"NOTADB") {
        const QString file = dir_->filePath(QStringLiteral("fake.mdb"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        connectionString = dbtest::libraryConnectionString(file);
    } else if (connectionString == u"DAMAGED" || connectionString == u"LOCKED") {
        const QString file = dir_->filePath(QStringLiteral("copy.zel"));
        {
            Connection made;
            made.open(dbtest::libraryConnectionString(file), true);
            made.execute(QStringLiteral("create table 人员 (姓名 varchar(10))"));
        }
        if (connectionString == u"DAMAGED") {
            // The page header of the schema's first page, past the 100-byte file header.
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(100);
            f.write(QByteArray(8, '\xFF'));
        } else {
            QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
            QCOMPARE(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
                     SQLITE_OK);
        }
        connectionString = dbtest::libraryConnectionString(file);
    }
    Connection c;
    c.setLockWait(50);
    try {
        c.open(connectionString);
        QFAIL("opened");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(message, Qt::CaseInsensitive), qPrintable(e.message()));
    }
    if (other)
        sqlite3_close(other);
    QVERIFY(!c.isOpen());
}

// A library file the user may not write opens for reading and says it is read-only; a write
// into it fails with a Chinese message, not the engine's text. Root writes every file, so the
// check runs in a child process as the unprivileged user "nobody".
void ConnectionTest::readOnlyFile()
{
    ZEL_FILE_LIBRARY_ONLY("file permissions");
    QVERIFY(!isReadOnlyLibrary(*db_));
    db_->close();
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(dir_->path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther);
    const QString cs = connectionString_;
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        int code = 0;
        try {
            Connection c;
            c.open(cs);
            if (!isReadOnlyLibrary(c))
                code = 1;
            else if (c.scalar(QStringLiteral("select count(*) from 人员")).toInt() != 2)
                code = 2;
            try {
                c.execute(QStringLiteral("insert into 人员 (姓名) values ('王五')"));
                code = 3;
            } catch (const DbError& e) {
                if (!e.message().startsWith(QStringLiteral("资源库文件是只读的，不能保存修改。"))) {
                    std::fprintf(stderr, "%s\n", qPrintable(e.message()));
                    code = 4;
                }
            }
        } catch (...) {
            code = 5;
        }
        ::_exit(code);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
    db_->open(connectionString_);
}

void ConnectionTest::parametersBindByName()
{
    // By name, case-insensitive, in any order; a name used twice is bound once.
    const QString sql = QStringLiteral(
        "select 姓名 from 人员 where (姓名 = :Name or 姓名 = :name2) and 日期 >= :From and :name <> ''");
    QCOMPARE(rows(*db_, sql,
                  {{QStringLiteral("FROM"), QDate(2018, 1, 1)},
                   {QStringLiteral("NAME"), QStringLiteral("李四")},
                   {QStringLiteral("Name2"), QStringLiteral("x")}}),
             QStringLiteral("李四"));
    // A leading colon in the given name is accepted.
    QCOMPARE(rows(*db_, QStringLiteral("select count(*) from 人员 where 在职 = :state"),
                  {{QStringLiteral(":state"), false}}),
             QStringLiteral("1"));
    // Parameters inside subqueries and SELECT INTO.
    db_->execute(QStringLiteral("select * into 副本 from 人员 where 工资 > :min"), {{QStringLiteral("min"), 150}});
    QCOMPARE(rows(*db_, QStringLiteral("select 姓名 from 副本")), QStringLiteral("李四"));
    QCOMPARE(rows(*db_, QStringLiteral("select 姓名 from 人员 where id in (select id from 人员 where 工资 < :m)"),
                  {{QStringLiteral("m"), 150}}),
             QStringLiteral("张三"));
}

void ConnectionTest::parameterErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown name") << QStringLiteral("select * from 人员 where id = :id") << QStringList{"id", "other"}
                                  << ":other";
    QTest::newRow("no parameters at all") << QStringLiteral("select * from 人员") << QStringList{"id"} << ":id";
    QTest::newRow("missing value") << QStringLiteral("select * from 人员 where id = :id and 姓名 = :name")
                                   << QStringList{"id"} << ":name";
    QTest::newRow("DDL has none") << QStringLiteral("alter table 人员 add x integer, y integer") << QStringList{"x"}
                                  << ":x";
}

void ConnectionTest::parameterErrors()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    Params params;
    for (const QString& n : names)
        params.append({n, 1});
    try {
        db_->execute(sql, params);
        QFAIL("executed");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QCOMPARE(db_->columns(QStringLiteral("人员")).size(), 9);
}

void ConnectionTest::parameterValueTypes()
{
    const QString insert = QStringLiteral("insert into 人员 (姓名, 日期, 时刻, 生日, 在职, 工资, 照片, 备注) values "
                                          "(:n, :d, :t, :b, :on, :pay, :pic, :memo)");
    const QByteArray picture("\x89PNG\0\1\2", 7);
    db_->execute(insert,
                 {{QStringLiteral("n"), QStringLiteral("王五")},
                  {QStringLiteral("d"), QDateTime(QDate(2018, 5, 6), QTime(7, 8, 9))},
                  {QStringLiteral("t"), QTime(13, 14, 15)},
                  {QStringLiteral("b"), QDate(1990, 12, 31)},
                  {QStringLiteral("on"), true},
                  {QStringLiteral("pay"), 12.25},
                  {QStringLiteral("pic"), picture},
                  {QStringLiteral("memo"), QVariant()}});
    QCOMPARE(db_->lastInsertId(), 3);
    // Stored as the library stores them.
    QCOMPARE(rows(*db_, QStringLiteral("select 日期 & '', 时刻 & '', 生日 & '', 在职 * 1 from 人员 where id = 3")),
             QStringLiteral("2018-05-06 07:08:09,13:14:15,1990-12-31,-1"));
    // Read back converted by the field type.
    Statement st = db_->prepare(
        QStringLiteral("select 日期, 时刻, 生日, 在职, 工资, 照片, 备注 from 人员 where id = 3"));
    QVERIFY(st.step());
    QCOMPARE(st.value(0), QVariant(QDateTime(QDate(2018, 5, 6), QTime(7, 8, 9))));
    QCOMPARE(st.value(1), QVariant(QTime(13, 14, 15)));
    QCOMPARE(st.value(2), QVariant(QDate(1990, 12, 31)));
    QCOMPARE(st.value(3), QVariant(true));
    QCOMPARE(st.value(4).toDouble(), 12.25);
    QCOMPARE(st.storageClass(5), StorageClass::Blob);
    QCOMPARE(st.value(5).toByteArray(), picture);
    QCOMPARE(st.storageClass(6), StorageClass::Null);
    QVERIFY(!st.step());
    // A date-time at midnight is stored as a date, so it equals a date literal.
    QCOMPARE(rows(*db_, QStringLiteral("select 姓名 from 人员 where 日期 = :d"),
                  {{QStringLiteral("d"), QDateTime(QDate(2018, 1, 2), QTime(0, 0))}}),
             QStringLiteral("张三"));
    QCOMPARE(rows(*db_, QStringLiteral("select 姓名 from 人员 where 日期 = #2018-05-06 07:08:09#")),
             QStringLiteral("王五"));
}

void ConnectionTest::booleanParametersCompareByTruth()
{
    // A Boolean column may hold 1, written by another engine; True matches it as Jet's True does.
    db_->execute(QStringLiteral("insert into 人员 (姓名, 在职) values ('王五', 1)"));
    const QString sql = QStringLiteral("select 姓名 from 人员 where 在职 = :on order by id");
    QCOMPARE(rows(*db_, sql, {{QStringLiteral("on"), true}}), QStringLiteral("张三|王五"));
    QCOMPARE(rows(*db_, sql, {{QStringLiteral("on"), false}}), QStringLiteral("李四"));
    QCOMPARE(rows(*db_, QStringLiteral("select 姓名 from 人员 where :on <> 在职 order by id"),
                  {{QStringLiteral("on"), true}}),
             QStringLiteral("李四"));
    // A number is compared as a number.
    QCOMPARE(rows(*db_, sql, {{QStringLiteral("on"), 1}}), QStringLiteral("王五"));
    QCOMPARE(rows(*db_, sql, {{QStringLiteral("on"), -1}}), QStringLiteral("张三"));
    // The same statement text serves both kinds of value, also in a subquery and an update.
    QCOMPARE(rows(*db_, QStringLiteral("select count(*) from 人员 where id in (select id from 人员 where 在职 = :on)"),
                  {{QStringLiteral("on"), true}}),
             QStringLiteral("2"));
    QCOMPARE(db_->execute(QStringLiteral("update 人员 set 备注 = 'x' where 在职 = :on"),
                          {{QStringLiteral("on"), true}}),
             2);
}

void ConnectionTest::colonsInTextsAndDates()
{
    // No parameter hides in a text, a bracketed name, a date literal or a comment.
    db_->execute(QStringLiteral("create table [a:b] ([c:d] varchar(20))"));
    db_->execute(QStringLiteral("insert into [a:b] ([c:d]) values ('x:y')"));
    db_->execute(QStringLiteral("insert into [a:b] ([c:d]) values (\":z\")"));
    QCOMPARE(rows(*db_,
                  QStringLiteral(
                      "select [c:d] from [a:b] where [c:d] <> 'q:r' and #2018-01-01 10:30:00# > #1/1/2018 10:29# "
                      "/* :comment */ order by [c:d]")),
             QStringLiteral(":z|x:y"));
}

// Without an ORDER BY a table's rows come in the order they were added, also after a change
// (the server would give a changed row where its new version lies).
void ConnectionTest::rowsComeInTheOrderTheyWereAdded_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // (姓名 alone would be read from its index on the file, in the order of names.)
    QTest::newRow("all") << "select 姓名, 工资 from 人员"
                         << "张三|李四|王五";
    QTest::newRow("where and alias") << "select t.姓名, t.工资 from 人员 t where t.id > 0"
                                     << "张三|李四|王五";
    QTest::newRow("top") << "select top 2 * from 人员"
                         << "1|2";
    QTest::newRow("count") << "select count(*) from 人员"
                           << "3";
    QTest::newRow("grouped") << "select count(*) from 人员 group by 在职 having count(*) > 1"
                             << "2";
    QTest::newRow("ordered") << "select 姓名 from 人员 order by 工资 desc"
                             << "李四|张三|王五";
}

void ConnectionTest::rowsComeInTheOrderTheyWereAdded()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    db_->execute(QStringLiteral("insert into 人员 (姓名, 在职) values ('王五', true)"));
    db_->execute(QStringLiteral("update 人员 set 工资 = 工资 + 1 where 姓名 = '张三'"));
    QStringList rows;
    Statement st = db_->prepare(sql);
    while (st.step())
        rows << st.value(0).toString();
    QCOMPARE(rows.join(u'|'), expected);
}

void ConnectionTest::errorsCarryTheMessageAndChangeNothing()
{
    // The engine's message and the statement.
    try {
        db_->execute(QStringLiteral("select * from 无此表"));
        QFAIL("executed");
    } catch (const DbError& e) {
        const QLatin1String missing = testsupport::onServer() ? QLatin1String("does not exist")
                                                              : QLatin1String("no such table");
        QVERIFY2(e.message().contains(missing), qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("无此表")));
    }
    try {
        db_->execute(QStringLiteral("selec * from 人员"));
        QFAIL("executed");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("selec * from 人员")), qPrintable(e.message()));
    }
    // A misspelt column in a condition is an error, not a text.
    QVERIFY_THROWS_EXCEPTION(DbError, db_->scalar(QStringLiteral("select count(*) from 人员 where 无此列 = 1")));
    QVERIFY_THROWS_EXCEPTION(DbError,
                             db_->scalar(
                                 QStringLiteral("select count(*) from 人员 where \"无此列\" = 1 and [无此列] = 2")));

    // A failing statement changes nothing, also one that runs several steps.
    QVERIFY_THROWS_EXCEPTION(DbError, db_->execute(QStringLiteral("update 人员 set 姓名 = '张三'")));
    QVERIFY_THROWS_EXCEPTION(DbError, db_->execute(QStringLiteral("insert into 人员 (姓名) select 姓名 from 人员")));
    QVERIFY_THROWS_EXCEPTION(DbError,
                             db_->execute(QStringLiteral("alter table 人员 add a integer, b integer, a integer")));
    QVERIFY_THROWS_EXCEPTION(DbError, db_->execute(QStringLiteral("select * into 人员 from 人员")));
    QVERIFY_THROWS_EXCEPTION(DbError, db_->execute(QStringLiteral("alter table 人员 alter column 姓名 bit")));
    QCOMPARE(rows(*db_, QStringLiteral("select 姓名 from 人员 order by id")), QStringLiteral("张三|李四"));
    QCOMPARE(db_->columns(QStringLiteral("人员")).size(), 9);
    QVERIFY(!db_->inTransaction());

    // Inside a transaction the failure leaves the transaction's earlier work in place and the
    // transaction usable: a failure in preparing, in running, in computing a row (Mid from 0),
    // inside a nested transaction, and in a statement of several steps.
    db_->beginTransaction();
    db_->execute(QStringLiteral("insert into 人员 (姓名) values ('王五')"));
    QVERIFY_THROWS_EXCEPTION(DbError, db_->execute(QStringLiteral("insert into 人员 (姓名) values ('王五')")));
    QVERIFY_THROWS_EXCEPTION(DbError, db_->scalar(QStringLiteral("select count(*) from 无此表")));
    QVERIFY_THROWS_EXCEPTION(DbError, db_->scalar(QStringLiteral("select mid(姓名, id - id) from 人员")));
    db_->beginTransaction();
    db_->execute(QStringLiteral("update 人员 set 备注 = 'x' where 姓名 = '王五'"));
    QVERIFY_THROWS_EXCEPTION(DbError,
                             db_->execute(QStringLiteral("update 人员 set 姓名 = '张三' where 姓名 = '王五'")));
    db_->commit();
    QVERIFY_THROWS_EXCEPTION(DbError, db_->execute(QStringLiteral("alter table 人员 alter column 无此列 integer")));
    db_->commit();
    QCOMPARE(db_->scalar(QStringLiteral("select count(*) from 人员")).toInt(), 3);
    QCOMPARE(db_->scalar(QStringLiteral("select 备注 from 人员 where 姓名 = '王五'")).toString(), QStringLiteral("x"));
}

void ConnectionTest::autonumbersGoOnPastNumbersGiven_data()
{
    // Statements that give the autonumber (or the row key) themselves, as an import that keeps
    // the numbers does; then a row without a number gets the next one after the highest.
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<int>("next");
    const QString one = QStringLiteral("insert into 人员 (id, 姓名) values (10, '王五')");
    QTest::newRow("one row") << QStringList{one} << false << 11;
    QTest::newRow("in a transaction") << QStringList{one,
                                                     QStringLiteral("insert into 人员 (id, 姓名) values (7, '赵六')")}
                                      << true << 11;
    QTest::newRow("copied by insert select")
        << QStringList{QStringLiteral("insert into 人员 (id, 姓名) select id + 20, 姓名 & '2' from 人员")} << false
        << 23;
    QTest::newRow("all columns in order")
        << QStringList{QStringLiteral("insert into 人员 values (40, '赵六', null, null, null, null, null, null, null)")}
        << true << 41;
    QTest::newRow("below the highest") << QStringList{QStringLiteral("insert into 人员 (id, 姓名) values (0, '王五')")}
                                       << false << 3;
    // The server's hidden row key has a sequence of its own.
    if (testsupport::onServer())
        QTest::newRow("the row key") << QStringList{QStringLiteral(
            "insert into 人员 (zel_rowid, 姓名) values (3, '王五')")}
                                     << false << 4;
}

void ConnectionTest::autonumbersGoOnPastNumbersGiven()
{
    QFETCH(QStringList, given);
    QFETCH(bool, inTransaction);
    QFETCH(int, next);
    if (inTransaction)
        db_->beginTransaction();
    for (const QString& sql : given)
        db_->execute(sql);
    db_->execute(QStringLiteral("insert into 人员 (姓名) values ('新')"));
    if (inTransaction)
        db_->commit();
    QCOMPARE(db_->scalar(QStringLiteral("select id from 人员 where 姓名 = '新'")).toInt(), next);
    // Once more on another connection, after the statements ended.
    Connection other;
    other.open(connectionString_);
    other.execute(QStringLiteral("insert into 人员 (姓名) values ('新2')"));
    QCOMPARE(other.scalar(QStringLiteral("select id from 人员 where 姓名 = '新2'")).toInt(), next + 1);
}

void ConnectionTest::transactionsNest()
{
    db_->beginTransaction();
    db_->execute(QStringLiteral("insert into 人员 (姓名) values ('甲')"));
    db_->beginTransaction();
    db_->execute(QStringLiteral("insert into 人员 (姓名) values ('乙')"));
    db_->rollback();
    db_->beginTransaction();
    db_->execute(QStringLiteral("insert into 人员 (姓名) values ('丙')"));
    db_->commit();
    QVERIFY(db_->inTransaction());
    db_->commit();
    QVERIFY(!db_->inTransaction());
    QCOMPARE(rows(*db_, QStringLiteral("select 姓名 from 人员 where id > 2 order by id")), QStringLiteral("甲|丙"));

    db_->beginTransaction();
    db_->execute(QStringLiteral("delete from 人员"));
    db_->rollback();
    QCOMPARE(db_->scalar(QStringLiteral("select count(*) from 人员")).toInt(), 4);
    QVERIFY_THROWS_EXCEPTION(DbError, db_->commit());
    QVERIFY_THROWS_EXCEPTION(DbError, db_->rollback());
}

void ConnectionTest::statementsKeptForReuseButNotLargeSorts_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<bool>("kept");
    QTest::newRow("no sort") << QStringLiteral("select n from 数字 where n = 5") << 1 << true;
    QTest::newRow("a few rows sorted") << QStringLiteral("select n from 数字 where n < 10 order by t desc") << 9
                                       << true;
    QTest::newRow("scan without sort") << QStringLiteral("select count(*) from 数字 where t <> ''") << 1 << true;
    QTest::newRow("large order by") << QStringLiteral("select n from 数字 order by t desc") << 40000 << false;
    QTest::newRow("large group by") << QStringLiteral("select t, count(*) from 数字 group by t having count(*) > 1")
                                    << 400 << false;
}

void ConnectionTest::statementsKeptForReuseButNotLargeSorts()
{
    QFETCH(QString, sql);
    QFETCH(int, rowCount);
    QFETCH(bool, kept);
    ZEL_FILE_LIBRARY_ONLY("SQLite's statement run counter and sorter");
    QCOMPARE(sqlite3_exec(zel::db::nativeHandle(*db_),
                          "create table 数字 (n integer primary key, t text);"
                          "with recursive k(i) as (select 1 union all select i + 1 from k where i < 40000) "
                          "insert into 数字 select i, 'v' || (i % 400) from k",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    // The statement's run counter tells a statement run again from one prepared afresh.
    auto run = [&](int& runs) {
        Statement st = db_->prepare(sql);
        int n = 0;
        while (st.step())
            ++n;
        runs = sqlite3_stmt_status(st.handle(), SQLITE_STMTSTATUS_RUN, 0);
        return n;
    };
    int first = 0, second = 0;
    QCOMPARE(run(first), rowCount);
    QCOMPARE(run(second), rowCount);
    QCOMPARE(second == first + 1, kept);
    QCOMPARE(second == first, !kept);
}

// A statement kept for reuse tells the columns its table has now: a column added by this
// connection, or renamed by another writer of the file, is named and typed as the schema says.
void ConnectionTest::keptStatementFollowsTheSchema()
{
    ZEL_FILE_LIBRARY_ONLY("a second writer through a native SQLite handle");
    db_->execute(QStringLiteral("create table 变化 (a integer, b char(10))"));
    db_->execute(QStringLiteral("insert into 变化 (a, b) values (1, 'x')"));
    auto queried = [&] {
        Statement st = db_->prepare(QStringLiteral("select * from 变化"));
        st.step();
        QStringList out;
        for (int i = 0; i < st.columnCount(); ++i) {
            const ColumnInfo c = st.columnInfo(i);
            out << QStringLiteral("%1 %2 %3 %4").arg(c.name, c.table, c.declaredType).arg(int(c.type));
        }
        return out;
    };
    auto probed = [&] {
        QStringList out;
        for (const ColumnInfo& c : db_->columns(QStringLiteral("变化")))
            out << QStringLiteral("%1 变化 %2 %3").arg(c.name, c.declaredType).arg(int(c.type));
        return out;
    };
    QCOMPARE(queried().size(), 2);
    QCOMPARE(queried(), probed());

    db_->execute(QStringLiteral("alter table 变化 add c date"));
    QCOMPARE(queried().size(), 3);
    QCOMPARE(queried(), probed());

    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &other), SQLITE_OK);
    const int rc = sqlite3_exec(other, "alter table 变化 rename column b to 名称", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QCOMPARE(rc, SQLITE_OK);
    QVERIFY(queried().at(1).startsWith(QStringLiteral("名称 ")));
    QCOMPARE(queried(), probed());
}

// A reading of more pages than the cache holds leaves in it only its own last pages: their memory
// goes back; a short reading keeps its pages.
void ConnectionTest::longReadingGivesTheCacheBack()
{
    ZEL_FILE_LIBRARY_ONLY("the page cache of a library file");
    QVERIFY(makeLargeTable(*db_));
    db_->close();
    db_->open(dbtest::libraryConnectionString(path())); // the cache empty
    qint64 since = db_->pagesRead();
    readAll(*db_, "select * from 人员");
    db_->releaseCacheAfter(since);
    QVERIFY(cacheUsed(*db_) > 0);
    since = db_->pagesRead();
    readAll(*db_, "select b from 大");
    QVERIFY(db_->pagesRead() - since > 8192);
    QVERIFY(cacheUsed(*db_) > 16 << 20);
    db_->releaseCacheAfter(since);
    QVERIFY(cacheUsed(*db_) < 1 << 20);
    readAll(*db_, "select * from 人员"); // and it serves again
    QVERIFY(cacheUsed(*db_) > 0);
}

// A reading announced as longer than the cache keeps the cache small while it runs (nested
// announcements until the last one ends); a short one changes nothing; after it the cache
// takes pages up to its usual size again.
void ConnectionTest::longReadingKeepsTheCacheSmall()
{
    ZEL_FILE_LIBRARY_ONLY("the page cache of a library file");
    QVERIFY(makeLargeTable(*db_));
    db_->close();
    db_->open(dbtest::libraryConnectionString(path()));
    QVERIFY(!db_->beginLongReading(100));
    QVERIFY(db_->beginLongReading(10000));
    QVERIFY(db_->beginLongReading(10000));
    readAll(*db_, "select b from 大");
    QVERIFY(cacheUsed(*db_) < 2 << 20);
    db_->endLongReading();
    readAll(*db_, "select b from 大");
    QVERIFY(cacheUsed(*db_) < 2 << 20); // the other reading still runs
    db_->endLongReading();
    db_->endLongReading(); // one too many: nothing
    readAll(*db_, "select b from 大 where rowid <= 1000");
    QVERIFY(cacheUsed(*db_) > 4 << 20);

    // A library opened again starts with its usual cache, whatever was under way before.
    QVERIFY(db_->beginLongReading(10000));
    db_->close();
    db_->open(dbtest::libraryConnectionString(path()));
    readAll(*db_, "select b from 大 where rowid <= 1000");
    QVERIFY(cacheUsed(*db_) > 4 << 20);
}

// The counter a benchmark reads: one for each run of a statement, a prepared one run again
// included; giving the cache back after a reading runs none.
void ConnectionTest::statementsRunAreCounted()
{
    const qint64 start = db_->statementsRun();
    db_->execute(QStringLiteral("insert into 人员 (姓名) values ('王五')"));
    QCOMPARE(db_->statementsRun(), start + 1);
    for (int i = 0; i < 2; ++i) {
        Statement st = db_->prepare(QStringLiteral("select 姓名 from 人员 where 姓名 = :n"),
                                    {{QStringLiteral("n"), QStringLiteral("张三")}});
        QVERIFY(st.step());
        QVERIFY(!st.step());
    }
    QCOMPARE(db_->statementsRun(), start + 3);
    QCOMPARE(db_->scalar(QStringLiteral("select count(*) from 人员")).toInt(), 3);
    QCOMPARE(db_->statementsRun(), start + 4);
    db_->releaseCacheAfter(db_->pagesRead());
    QCOMPARE(db_->statementsRun(), start + 4);

    // The statements of a trigger belong to the one that fired it.
    if (testsupport::onServer())
        return;
    QCOMPARE(sqlite3_exec(zel::db::nativeHandle(*db_),
                          "create table 日志 (n text);"
                          "create trigger 记入 after insert on 人员 begin insert into 日志 values (new.姓名); end",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    const qint64 before = db_->statementsRun();
    db_->execute(QStringLiteral("insert into 人员 (姓名) values ('赵六')"));
    QCOMPARE(db_->statementsRun(), before + 1);
    QCOMPARE(db_->scalar(QStringLiteral("select n from 日志")).toString(), QStringLiteral("赵六"));
}

void ConnectionTest::schema()
{
    db_->execute(QStringLiteral("create table Abc (x integer primary key, y varchar(5))"));
    db_->execute(QStringLiteral("create table 无键 (y varchar(5))"));
    QCOMPARE(db_->tableNames(), (QStringList{QStringLiteral("Abc"), QStringLiteral("人员"), QStringLiteral("无键")}));
    QVERIFY(db_->tableExists(QStringLiteral("ABC")));
    QVERIFY(db_->tableExists(QStringLiteral("人员")));
    QVERIFY(!db_->tableExists(QStringLiteral("人")));
    QVERIFY(db_->columnExists(QStringLiteral("abc"), QStringLiteral("Y")));
    QVERIFY(!db_->columnExists(QStringLiteral("abc"), QStringLiteral("z")));
    QVERIFY(!db_->columnExists(QStringLiteral("无此表"), QStringLiteral("y")));
    QCOMPARE(db_->primaryKey(QStringLiteral("人员")), QStringLiteral("id"));
    QCOMPARE(db_->primaryKey(QStringLiteral("abc")), QStringLiteral("x"));
    QCOMPARE(db_->primaryKey(QStringLiteral("无键")), QString());

    const QList<ColumnInfo> cols = db_->columns(QStringLiteral("人员"));
    QStringList described;
    for (const ColumnInfo& c : cols)
        described << QStringLiteral("%1 %2 %3 %4%5")
                         .arg(c.name, c.declaredType)
                         .arg(int(c.type))
                         .arg(c.size)
                         .arg(c.notNull ? " NN" : "");
    QCOMPARE(described,
             (QStringList{
                 QStringLiteral("id COUNTER %1 0").arg(int(FieldType::AutoInc)),
                 QStringLiteral("姓名 VARCHAR(10) %1 10 NN").arg(int(FieldType::String)),
                 QStringLiteral("日期 DATETIME %1 0").arg(int(FieldType::DateTime)),
                 QStringLiteral("时刻 TIME %1 0").arg(int(FieldType::Time)),
                 QStringLiteral("生日 DATE %1 0").arg(int(FieldType::Date)),
                 QStringLiteral("在职 BIT %1 0").arg(int(FieldType::Boolean)),
                 QStringLiteral("工资 CURRENCY %1 0").arg(int(FieldType::Currency)),
                 QStringLiteral("照片 IMAGE %1 0").arg(int(FieldType::Blob)),
                 QStringLiteral("备注 MEMO %1 0").arg(int(FieldType::Memo)),
             }));
    QVERIFY(cols[0].primaryKey && cols[0].autoIncrement);
    QVERIFY_THROWS_EXCEPTION(DbError, db_->columns(QStringLiteral("无此表")));
}

void ConnectionTest::jetTypesKeptByEveryDefinition_data()
{
    // Each way of defining columns gives 类型 the columns a..i; the server keeps the Jet types its
    // own types do not tell.
    QTest::addColumn<QStringList>("steps");
    const QString all = QStringLiteral(
        "a bit, b time, c date, d image, e tinyint, f char(4), g fmtmemo, h real, i decimal(10,2)");
    QTest::newRow("create table") << QStringList{QStringLiteral("create table 类型 (%1)").arg(all)};
    QTest::newRow("alter table add") << QStringList{QStringLiteral("create table 类型 (a bit)"),
                                                    QStringLiteral(
                                                        "alter table 类型 add column b time, c date, d image, e "
                                                        "tinyint, f char(4), g fmtmemo, h real, i decimal(10,2)")};
    QTest::newRow("alter column") << QStringList{QStringLiteral(
                                                     "create table 类型 (a integer, b datetime, c date, d image, e "
                                                     "tinyint, f char(4), g fmtmemo, h real, i decimal(10,2))"),
                                                 QStringLiteral("alter table 类型 alter column a bit"),
                                                 QStringLiteral("alter table 类型 alter column b time")};
    QTest::newRow("select into") << QStringList{QStringLiteral("create table 源 (%1)").arg(all),
                                                QStringLiteral("insert into 源 (a, b) values (true, #13:14:15#)"),
                                                QStringLiteral("select * into 类型 from 源")};
}

void ConnectionTest::jetTypesKeptByEveryDefinition()
{
    QFETCH(QStringList, steps);
    for (const QString& sql : steps)
        db_->execute(sql);
    const QStringList expected{
        QStringLiteral("a BIT %1 0").arg(int(FieldType::Boolean)),
        QStringLiteral("b TIME %1 0").arg(int(FieldType::Time)),
        QStringLiteral("c DATE %1 0").arg(int(FieldType::Date)),
        QStringLiteral("d IMAGE %1 0").arg(int(FieldType::Blob)),
        QStringLiteral("e TINYINT %1 0").arg(int(FieldType::Word)),
        QStringLiteral("f CHAR(4) %1 4").arg(int(FieldType::FixedChar)),
        QStringLiteral("g FMTMEMO %1 0").arg(int(FieldType::FmtMemo)),
        QStringLiteral("h REAL %1 0").arg(int(FieldType::Float)),
        QStringLiteral("i DECIMAL(10,2) %1 2").arg(int(FieldType::BCD)),
    };
    // As the schema probe tells them, and as a query's columns tell them.
    QStringList probed;
    for (const ColumnInfo& c : db_->columns(QStringLiteral("类型")))
        probed << QStringLiteral("%1 %2 %3 %4").arg(c.name, c.declaredType).arg(int(c.type)).arg(c.size);
    QCOMPARE(probed, expected);
    Statement st = db_->prepare(QStringLiteral("select * from 类型"));
    QStringList queried;
    for (int i = 0; i < st.columnCount(); ++i) {
        const ColumnInfo c = st.columnInfo(i);
        queried << QStringLiteral("%1 %2 %3 %4").arg(c.name, c.declaredType).arg(int(c.type)).arg(c.size);
    }
    QCOMPARE(queried, expected);
    if (steps.last().startsWith(QLatin1String("select")))
        QCOMPARE(rows(*db_, QStringLiteral("select a, b from 类型")), QStringLiteral("True,13:14:15.000"));
}

void ConnectionTest::timeOfDayColumn()
{
    // A TIME column takes a time of day and gives it back as one; a date-time given to it keeps
    // its date. Jet's time functions and comparisons with a time read it as a time.
    const QString insert = QStringLiteral("insert into 人员 (姓名, 时刻) values (:n, :t)");
    db_->execute(insert, {{QStringLiteral("n"), QStringLiteral("王五")}, {QStringLiteral("t"), QTime(7, 8, 9)}});
    db_->execute(insert, {{QStringLiteral("n"), QStringLiteral("赵六")}, {QStringLiteral("t"), QTime(23, 0)}});
    db_->execute(insert,
                 {{QStringLiteral("n"), QStringLiteral("钱七")},
                  {QStringLiteral("t"), QDateTime(QDate(2018, 5, 6), QTime(10, 11, 12))}});
    QCOMPARE(rows(*db_, QStringLiteral("select 姓名, 时刻, hour(时刻), minute(时刻) from 人员 where 时刻 = :t"),
                  {{QStringLiteral("t"), QTime(7, 8, 9)}}),
             QStringLiteral("王五,07:08:09.000,7,8"));
    QCOMPARE(rows(*db_,
                  QStringLiteral(
                      "select 姓名, 时刻 & '' from 人员 where 时刻 > #12:00# and 时刻 < #23:59# and 姓名 <> '钱七'")),
             QStringLiteral("赵六,23:00:00"));
    QCOMPARE(rows(*db_, QStringLiteral("select 时刻 & '' from 人员 where 姓名 = '钱七'")),
             QStringLiteral("2018-05-06 10:11:12"));
    Statement st = db_->prepare(QStringLiteral("select 时刻 from 人员 where 姓名 = '钱七'"));
    QVERIFY(st.step());
    QCOMPARE(st.value(0), QVariant(QDateTime(QDate(2018, 5, 6), QTime(10, 11, 12))));
}

void ConnectionTest::schemaProbesReportALockedFile()
{
    // Another process holds the file locked: the probes fail instead of answering "no table".
    ZEL_FILE_LIBRARY_ONLY("a file lock taken through a native SQLite handle");
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
             SQLITE_OK);
    // Waiting for the lock is not what is tested here.
    db_->setLockWait(50);
    QVERIFY_THROWS_EXCEPTION(DbError, db_->tableExists(QStringLiteral("人员")));
    QVERIFY_THROWS_EXCEPTION(DbError, db_->tableNames());
    QVERIFY_THROWS_EXCEPTION(DbError, db_->columnExists(QStringLiteral("人员"), QStringLiteral("姓名")));
    QVERIFY_THROWS_EXCEPTION(DbError, db_->columns(QStringLiteral("人员")));
    QVERIFY_THROWS_EXCEPTION(DbError, db_->primaryKey(QStringLiteral("人员")));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QVERIFY(db_->tableExists(QStringLiteral("人员")));
    QCOMPARE(db_->primaryKey(QStringLiteral("人员")), QStringLiteral("id"));
}

void ConnectionTest::writerWaitsForAnotherWriter()
{
    ZEL_FILE_LIBRARY_ONLY("a second writer through a native SQLite handle; ServerLibraryTest waits on the server");
    db_->execute(QStringLiteral("create table 日志 (n integer)"));
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &other), SQLITE_OK);

    // The other writer finishes within the wait: the write waits for it and goes through.
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; insert into 日志 values (1);", nullptr, nullptr, nullptr),
             SQLITE_OK);
    // The other writer's commit waits too: at the moment it commits, our write may hold the read
    // lock it takes before asking for the write lock. (jthread: joined even when a check fails.)
    sqlite3_busy_timeout(other, 10000);
    std::atomic<int> committed = -1;
    std::jthread finisher([other, &committed] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        committed = sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    db_->execute(QStringLiteral("insert into 日志 values (2)"));
    finisher.join();
    QCOMPARE(committed.load(), SQLITE_OK);
    QCOMPARE(db_->scalar(QStringLiteral("select count(*) from 日志")).toInt(), 2);

    // It does not finish: the write gives up after the wait with a message a user understands,
    // and nothing of it is stored.
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    db_->setLockWait(100);
    try {
        db_->execute(QStringLiteral("insert into 日志 values (3)"));
        QFAIL("the write did not wait in vain");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("其他用户")), qPrintable(e.message()));
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QCOMPARE(db_->scalar(QStringLiteral("select count(*) from 日志 where n = 3")).toInt(), 0);
}

void ConnectionTest::valuesByFieldType()
{
    Statement st = db_->prepare(QStringLiteral("select id, 姓名, 日期, 在职, 工资, 工资 * 2 as 双倍, count(*) from "
                                               "人员 where id = 1 group by id, 姓名, 日期, 在职, 工资"));
    QVERIFY(st.step());
    QCOMPARE(st.columnInfo(0).type, FieldType::AutoInc);
    QVERIFY(st.columnInfo(0).primaryKey);
    QCOMPARE(st.columnInfo(1).type, FieldType::String);
    QVERIFY(st.columnInfo(1).notNull);
    QCOMPARE(st.columnInfo(2).type, FieldType::DateTime);
    QCOMPARE(st.columnInfo(3).type, FieldType::Boolean);
    QCOMPARE(st.columnInfo(4).type, FieldType::Currency);
    QCOMPARE(st.columnInfo(5).type, FieldType::Float);
    QCOMPARE(st.columnInfo(5).table, QString());
    QCOMPARE(st.columnInfo(6).type, FieldType::Integer);
    QCOMPARE(st.value(2), QVariant(QDate(2018, 1, 2)));
    QCOMPARE(st.value(3), QVariant(true));
    QCOMPARE(st.value(4).toDouble(), 100.5);
    QCOMPARE(st.utf8(1), QByteArrayView("张三"));
    QCOMPARE(st.storageClass(4), StorageClass::Real);
}

// Rows read packed, for handing on in bulk, give what the cells read one by one give: texts and
// blobs of every length about the edges of the short copies, numbers and Nulls, the bytes of all
// rows in one buffer that grows from empty.
void ConnectionTest::packedRowsMatchCells()
{
    db_->execute(QStringLiteral("create table 打包 (n integer, r float, t varchar(60), b image)"));
    const QList<int> lengths = {0, 1, 3, 4, 7, 8, 15, 16, 17, 40};
    for (int length : lengths) {
        QString text;
        for (int k = 0; k < length; ++k)
            text += k % 3 ? QChar(u'a' + k % 26) : QChar(u'汉');
        db_->execute(QStringLiteral("insert into 打包 (n, r, t, b) values (:n, :r, :t, :b)"),
                     {{QStringLiteral("n"), length - 5},
                      {QStringLiteral("r"), length / 4.0},
                      {QStringLiteral("t"), text},
                      {QStringLiteral("b"), QByteArray(length, char(length + 1))}});
    }
    db_->execute(QStringLiteral("insert into 打包 (n) values (null)"));

    Statement st = db_->prepare(QStringLiteral("select n, r, t, b from 打包"));
    constexpr int Columns = 4;
    const size_t cells = size_t(Columns) * size_t(lengths.size() + 1);
    std::vector<unsigned char> types(cells);
    std::vector<qint64> words(cells);
    std::vector<char> bytes;
    PackedCells packed{types.data(), words.data(), &bytes, 0};
    std::vector<CellView> read;
    QList<QByteArray> readBytes; // the views die with the row
    while (st.step()) {
        CellView row[Columns];
        st.readRow(row, Columns);
        for (const CellView& cell : row) {
            read.push_back(cell);
            readBytes << cell.bytes.toByteArray();
        }
        st.readRowPacked(packed, Columns);
    }
    QCOMPARE(read.size(), cells);
    QCOMPARE(packed.types, types.data() + cells);
    QCOMPARE(packed.words, words.data() + cells);
    size_t used = 0;
    for (size_t k = 0; k < cells; ++k) {
        const CellView& cell = read[k];
        QCOMPARE(StorageClass(types[k]), cell.cls);
        switch (cell.cls) {
        case StorageClass::Integer:
            QCOMPARE(words[k], cell.i);
            break;
        case StorageClass::Real:
            QCOMPARE(std::bit_cast<double>(words[k]), cell.r);
            break;
        case StorageClass::Text:
        case StorageClass::Blob:
            QCOMPARE(size_t(words[k] >> 32), used);
            QCOMPARE(QByteArrayView(bytes.data() + used, qsizetype(quint32(words[k]))), readBytes[qsizetype(k)]);
            used += size_t(quint32(words[k]));
            break;
        case StorageClass::Null:
            QCOMPARE(words[k], 0);
            break;
        }
    }
    QCOMPARE(packed.used, used);
    QVERIFY(readBytes.contains(QStringLiteral("汉bc汉ef汉hi汉kl汉no汉qr汉tu汉wx汉za汉cd汉fg汉ij汉lm汉").toUtf8()));
    QVERIFY(std::count(types.begin(), types.end(), static_cast<unsigned char>(StorageClass::Null)) >= Columns - 1);
}

// A child process inserts many rows in one transaction and is killed at a random moment: the
// file passes the integrity check and holds all the rows or none of them.
void ConnectionTest::killedDuringBulkInsertLeavesAllOrNothing()
{
    ZEL_FILE_LIBRARY_ONLY("the integrity of a library file; NumberingTest kills a client on the server");
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/zel_db_bulk_insert");
    QVERIFY2(QFile::exists(helper), qPrintable(helper));
    db_->close();
    const int rowCount = 200000;
    QRandomGenerator rng(771);
    int none = 0, all = 0;
    for (int round = 0; round < 6; ++round) {
        const QString file = dir_->filePath(QStringLiteral("bulk%1.zel").arg(round));
        QProcess p;
        p.start(helper, {file, QString::number(rowCount)});
        QVERIFY(p.waitForStarted());
        QVERIFY(p.waitForReadyRead(20000));
        QVERIFY(p.readLine().startsWith("begun"));
        // Kill at some point of the insert loop, or after the commit in the last round.
        if (round == 5)
            QVERIFY(p.waitForReadyRead(60000));
        else
            QTest::qWait(int(rng.bounded(5, 120)));
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished(10000));

        Connection c;
        c.openFile(file);
        QCOMPARE(c.scalar(QStringLiteral("select * from pragma_integrity_check")).toString(), QStringLiteral("ok"));
        const int count = c.scalar(QStringLiteral("select count(*) from 批量")).toInt();
        QVERIFY2(count == 0 || count == rowCount, qPrintable(QString::number(count)));
        (count == 0 ? none : all)++;
        if (count == rowCount)
            QCOMPARE(c.scalar(QStringLiteral("select sum(n) from 批量")).toLongLong(),
                     qint64(rowCount) * (rowCount + 1) / 2);
    }
    QVERIFY(none > 0);
    QVERIFY(all > 0);
}

QTEST_GUILESS_MAIN(ConnectionTest)
#include "ConnectionTest.moc"
