// A library on a PostgreSQL server through the connection and its datasets: opened by its
// connection string, statements of the Jet dialect, autonumbers and row keys, a table opened,
// sorted in the library's text order, edited, appended to and deleted from, and two sessions
// writing one after the other.

#include "support/PgTestServer.h"

#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QTest>

#include <algorithm>
#include <optional>

using namespace zel::db;

class ServerEngineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ZEL_START_TEST_SERVER(server_); }

    void opensByConnectionString()
    {
        Connection c;
        c.open(connectionString());
        QCOMPARE(c.kind(), BackendKind::PostgresServer);
        QVERIFY(c.isOpen());
        QCOMPARE(c.scalar(QStringLiteral("select Left('中文字', 2) & Mid('abc', 2)")).toString(),
                 QStringLiteral("中文bc"));

        Connection bad;
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 bad.open(QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;"
                                                         "Initial Catalog=none;User ID=zel")));
        QVERIFY(!bad.isOpen());
    }

    void statementsAndKeys()
    {
        Connection c;
        c.open(connectionString());
        c.execute(QStringLiteral(
            "create table 人员 (编号 counter primary key, 姓名 varchar(20), 在职 yesno, 生日 datetime, 工资 double)"));
        c.execute(QStringLiteral("insert into 人员 (姓名, 在职, 生日, 工资) values (:n, :z, :d, :g)"),
                  {{"n", QStringLiteral("王五")}, {"z", true}, {"d", QDate(1980, 2, 29)}, {"g", 1234.5}});
        const qint64 first = c.lastInsertId();
        QVERIFY(first > 0);
        c.execute(QStringLiteral("insert into 人员 (姓名, 在职) values ('Zhang ', False)"));
        QVERIFY(c.lastInsertId() > first);
        // Names in any letter case, text compared without case and trailing blanks.
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from 人员 where 姓名 = 'zhang'")).toInt(), 1);
        QCOMPARE(c.scalar(QStringLiteral("select 在职 from 人员 where 姓名 = '王五'")).toBool(), true);
        QCOMPARE(c.scalar(QStringLiteral("select 生日 from 人员 where 姓名 = '王五'")).toDate(), QDate(1980, 2, 29));
        QCOMPARE(c.scalar(QStringLiteral("select Year(生日) from 人员 where 姓名 like '王*'")).toInt(), 1980);
        QVERIFY(c.tableExists(QStringLiteral("人员")));
        QCOMPARE(c.execute(QStringLiteral("update 人员 set 工资 = 工资 + 1 where 在职 = True")), 1);
        // Names in another letter case than stored, as the library's upgrades write them.
        c.execute(QStringLiteral("create table USYS_Probe (ID counter, Name varchar(10))"));
        c.execute(QStringLiteral("alter table usys_probe add State char(4) null, add Note varchar(20)"));
        c.execute(QStringLiteral("insert into usys_PROBE (name, state) values ('a', '正常')"));
        QCOMPARE(c.scalar(QStringLiteral("select STATE from USYS_PROBE")).toString().trimmed(), QStringLiteral("正常"));
        c.execute(QStringLiteral("alter table usys_probe drop column note"));
        QVERIFY(!c.columnExists(QStringLiteral("USYS_Probe"), QStringLiteral("Note")));
        c.execute(QStringLiteral("drop table usys_probe"));
        c.execute(QStringLiteral("drop table 人员"));
        QVERIFY(!c.tableExists(QStringLiteral("人员")));
    }

    void tableInLibraryOrder()
    {
        Connection c;
        c.open(connectionString());
        c.execute(QStringLiteral("create table 名册 (姓名 varchar(20), 序号 integer)"));
        const QStringList names{QStringLiteral("张三"),  QStringLiteral("阿强"), QStringLiteral("bob"),
                                QStringLiteral("Alice"), QStringLiteral("李四"), QStringLiteral("😀")};
        for (int i = 0; i < names.size(); ++i)
            c.execute(QStringLiteral("insert into 名册 (姓名, 序号) values (:n, :i)"), {{"n", names[i]}, {"i", i}});
        QStringList ordered;
        Statement st = c.prepare(QStringLiteral("select 姓名 from 名册 order by 姓名"));
        while (st.step())
            ordered << st.value(0).toString();
        QCOMPARE(ordered,
                 (QStringList{QStringLiteral("Alice"), QStringLiteral("bob"), QStringLiteral("阿强"),
                              QStringLiteral("李四"), QStringLiteral("张三"), QStringLiteral("😀")}));

        Table t(&c);
        t.setTableName(QStringLiteral("名册"));
        t.open();
        QCOMPARE(t.recordCount(), names.size());
        QCOMPARE(t.fieldCount(), 2); // the row key stays hidden
        t.setSort(QStringLiteral("姓名"));
        t.first();
        QCOMPARE(t.fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("Alice"));
        t.edit();
        t.fieldByName(QStringLiteral("姓名"))->setValue(QStringLiteral("Alicia"));
        t.post();
        t.append();
        t.fieldByName(QStringLiteral("姓名"))->setValue(QStringLiteral("赵六"));
        t.fieldByName(QStringLiteral("序号"))->setValue(9);
        t.post();
        t.last();
        t.remove();
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from 名册 where 姓名 = 'Alicia'")).toInt(), 1);
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from 名册")).toInt(), names.size());
        c.execute(QStringLiteral("drop table 名册"));
    }

    // One writer at a time: a second session waits for the first's write lock and, when it
    // holds it past the lock wait, is told the library is being written.
    void oneWriterAtATime()
    {
        Connection a;
        a.open(connectionString());
        a.execute(QStringLiteral("create table 计数 (n integer)"));
        Connection b;
        b.open(connectionString());
        b.setLockWait(300);
        {
            Transaction t(a);
            a.execute(QStringLiteral("insert into 计数 (n) values (1)"));
            try {
                Transaction u(b);
                QFAIL("the second writer got the lock");
            } catch (const DbError& e) {
                QVERIFY2(e.message().contains(QStringLiteral("等待超时")), qPrintable(e.message()));
            }
            t.commit();
        }
        Transaction u(b);
        b.execute(QStringLiteral("insert into 计数 (n) values (2)"));
        u.commit();
        QCOMPARE(a.scalar(QStringLiteral("select Sum(n) from 计数")).toInt(), 3);
        a.execute(QStringLiteral("drop table 计数"));
    }

    // The rows of a query come as the server gives them: other statements on the connection
    // in the middle of a reading (a write, a count, a second reading) leave every reading whole
    // and in order; a reading left unfinished frees the connection inside a transaction and
    // outside one; a failure further on is told to the reading when it gets there.
    void readingsShareTheConnection()
    {
        Connection c;
        c.open(connectionString());
        c.execute(QStringLiteral("create table 大表 (序号 integer, 名称 varchar(20))"));
        const int rows = 3000;
        {
            Transaction t(c);
            for (int i = 1; i <= rows; ++i)
                c.execute(QStringLiteral("insert into 大表 (序号, 名称) values (:n, :m)"),
                          {{"n", i}, {"m", QStringLiteral("名%1").arg(i)}});
            t.commit();
        }
        auto readAll = [](Statement& st, QList<int>& got) {
            while (st.step())
                got << st.int64(0);
        };
        QList<int> expected;
        for (int i = 1; i <= rows; ++i)
            expected << i;

        Statement first = c.prepare(QStringLiteral("select 序号 from 大表 order by 序号"));
        Statement second = c.prepare(QStringLiteral("select 序号 from 大表 order by 序号 desc"));
        QList<int> a, b;
        for (int i = 0; i < 100 && first.step(); ++i)
            a << first.int64(0);
        for (int i = 0; i < 50 && second.step(); ++i)
            b << second.int64(0);
        QCOMPARE(c.execute(QStringLiteral("update 大表 set 名称 = '改' where 序号 = 1")), 1);
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from 大表 where 名称 = '改'")).toInt(), 1);
        for (int i = 0; i < 100 && first.step(); ++i)
            a << first.int64(0);
        readAll(second, b);
        readAll(first, a);
        QCOMPARE(a, expected);
        std::reverse(b.begin(), b.end());
        QCOMPARE(b, expected);

        // Left unfinished: outside a transaction and inside one, which stays usable.
        for (const bool inTransaction : {false, true}) {
            std::optional<Transaction> t;
            if (inTransaction)
                t.emplace(c);
            {
                Statement left = c.prepare(QStringLiteral("select 序号, 名称 from 大表"));
                QVERIFY(left.step());
            }
            c.execute(QStringLiteral("insert into 大表 (序号, 名称) values (:n, '后加')"),
                      {{"n", rows + 1 + int(inTransaction)}});
            if (t)
                t->commit();
        }
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from 大表 where 名称 = '后加'")).toInt(), 2);

        // A failure after the first rows, met by the reading after another statement came in between.
        // (Read through a subquery, which the server gives in no order: in the order of the row
        // keys, every row would be made before the first is sent.)
        Statement failing = c.prepare(
            QStringLiteral("select * from (select 序号, Mid(名称, IIf(序号 = 2500, 0, 1), 1) as m from 大表) as t"));
        QVERIFY(failing.step());
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from 大表")).toInt(), rows + 2);
        int read = 1;
        try {
            while (failing.step())
                ++read;
            QFAIL("the reading ended without its failure");
        } catch (const DbError& e) {
            QVERIFY2(!e.message().isEmpty(), "no message");
        }
        QVERIFY2(read < 2500, qPrintable(QString::number(read)));
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from 大表")).toInt(), rows + 2);

        // A dataset read from the event loop while the library is written meanwhile.
        Query q(&c);
        q.setSql(QStringLiteral("select * from 大表 where 序号 <= :last order by 名称"));
        q.setParam(QStringLiteral("last"), rows);
        q.openAsync();
        QVERIFY(q.isLoading());
        c.execute(QStringLiteral("insert into 大表 (序号, 名称) values (:n, '读时加')"), {{"n", 1}});
        q.waitForLoaded();
        QCOMPARE(q.recordCount(), rows);
        c.execute(QStringLiteral("drop table 大表"));
    }

private:
    QString connectionString() const
    {
        return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
            .arg(server_.host())
            .arg(server_.port())
            .arg(server_.database(), server_.user());
    }
    testsupport::PgTestServer server_;
};

QTEST_GUILESS_MAIN(ServerEngineTest)
#include "ServerEngineTest.moc"
