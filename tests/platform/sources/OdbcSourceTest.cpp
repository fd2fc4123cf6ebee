// A real ODBC driver: the SQLite ODBC driver registered in a test odbcinst.ini (ODBCSYSINI), a
// data source over a database made here, its tables listed, read, changed through a dataset.

#include "SourcesTestUtil.h"
#include "support/OdbcTestDsn.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/sources/ExternalTableModule.h"
#include "platform/sources/OdbcSource.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace zel::sources;
using sourcestest::allRows;

namespace {} // namespace

// Checks OdbcSource against a live SQLite ODBC driver. Qt Test runs initTestCase before the other
// slots; it fills a database file through the SQLite library and registers it as a data source,
// and the tests then reach that same file through ODBC, by source name or by driver string. The
// slots share the file and run in declaration order, so the read test sees the rows as created,
// and the dataset test, which changes them, comes last.
class OdbcSourceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip here keeps Qt Test from running the remaining slots, so none of them has to look
        // for the driver again.
        if (!QFile::exists(QString::fromLatin1(testsupport::SqliteOdbcDriver)))
            QSKIP("the SQLite ODBC driver (libsqliteodbc) is not installed");
        QVERIFY(dir_.isValid());
        database_ = dir_.filePath(QStringLiteral("server.db"));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(database_.toUtf8().constData(), &db), SQLITE_OK);
        // 人员 has an integer primary key and 日志 has none, which gives the tests one editable and
        // one read-only table; the NULL 部门 is a missing value to read and to group.
        const char* sql =
            "create table 人员 (编号 integer primary key, 姓名 varchar(20), 部门 varchar(20), 工资 double);"
            "insert into 人员 values (1, '张伟', '办公室', 6850.5);"
            "insert into 人员 values (2, '胡喆', '档案室', 3860.5);"
            "insert into 人员 values (3, '欧阳晨', NULL, 5760.65);"
            "create table 日志 (内容 varchar(50));"
            "insert into 日志 values ('开始');";
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QVERIFY(testsupport::registerSqliteDsn(dir_.path(), database_));
    }

    void dataSourceListedAndRead()
    {
        QVERIFY(OdbcSource::dataSourceNames().contains(QStringLiteral("zeltest")));
        QVERIFY(OdbcSource::driverNames().contains(QStringLiteral("SQLite3")));
        OdbcSource source(QStringLiteral("DSN=zeltest"));
        QCOMPARE(source.tableNames(), (QStringList{"人员", "日志"}));
        const auto people = source.table(QStringLiteral("人员"));
        QVERIFY(people->isEditable());
        QCOMPARE(allRows(*people),
                 (QStringList{"1|张伟|办公室|6850.5", "2|胡喆|档案室|3860.5", "3|欧阳晨|NULL|5760.65"}));
        // SQL passes to the driver as written.
        const auto q = source.query(
            QStringLiteral("select 部门, count(*) as 人数 from 人员 where 工资 > ? group by 部门 order by 部门")
                .replace(u'?', u'0'));
        // Each 工资 is above 0, so the filter drops no row, and SQL puts NULL in a group of its own:
        // 办公室, 档案室 and NULL make three.
        QCOMPARE(allRows(*q).size(), 3);
        QVERIFY(!q->isEditable());
        // A table without an integer key cannot be changed, and says so.
        const auto log = source.table(QStringLiteral("日志"));
        QVERIFY(!log->isEditable());
        QVERIFY_THROWS_EXCEPTION(SourceError, log->insertRow({QStringLiteral("x")}));
        // The refused insert must leave the table as it was, with its single row.
        QCOMPARE(allRows(*log), QStringList{"开始"});
    }

    void connectionFailsClearly()
    {
        try {
            OdbcSource source(QStringLiteral("DSN=nosuchsource"));
            QFAIL("connected to a source that does not exist");
        } catch (const SourceError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("连接数据源失败")), qPrintable(e.message()));
        }
    }

    // The table window's dataset over an ODBC table: an edit and an append reach the server.
    void datasetOverOdbcTable()
    {
        // Names the driver and the file directly instead of the registered source, but opens the
        // same database.
        auto source = std::make_shared<OdbcSource>(QStringLiteral("DRIVER=SQLite3;Database=") + database_);
        QTemporaryDir tmp;
        zel::db::Connection conn;
        conn.openFile(tmp.filePath(QStringLiteral("lib.zel")), true);
        attachExternalTable(conn, QStringLiteral("人员"), source->table(QStringLiteral("人员")));
        zel::db::Query q(&conn);
        q.setSql(QStringLiteral("select * from [人员]"));
        q.open();
        QCOMPARE(q.recordCount(), 3);
        QVERIFY(q.locate(QStringLiteral("姓名"), {QStringLiteral("胡喆")}));
        q.edit();
        q.fieldByName(QStringLiteral("部门"))->setAsString(QStringLiteral("信息中心"));
        q.post();
        q.append();
        // 部门 and 工资 stay unset in the new record, so they are expected back as NULL.
        q.fieldByName(QStringLiteral("编号"))->setValue(10);
        q.fieldByName(QStringLiteral("姓名"))->setAsString(QStringLiteral("林小红"));
        q.post();
        // Reads through a second connection while q is still open, so the rows match only if each
        // post has already reached the database file.
        OdbcSource again(QStringLiteral("DSN=zeltest"));
        QCOMPARE(allRows(*again.table(QStringLiteral("人员"))),
                 (QStringList{"1|张伟|办公室|6850.5", "2|胡喆|信息中心|3860.5", "3|欧阳晨|NULL|5760.65",
                              "10|林小红|NULL|NULL"}));
    }

private:
    QTemporaryDir dir_;
    QString database_;
};

QTEST_GUILESS_MAIN(OdbcSourceTest)
#include "OdbcSourceTest.moc"
