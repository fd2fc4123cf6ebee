// A library on a private server that goes away and comes back, and the write lock between
// computers: the connection made again with an unsaved edit kept, the causes said in Chinese,
// a transaction lost with its connection failing whole, and a wait for the write lock that the
// user stops. One server for the whole program, stopped and started by the cases.

#include "support/PgTestServer.h"

#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/PgBackend.h"
#include "platform/db/Table.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

using namespace zel::db;

class ServerFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ZEL_START_TEST_SERVER(server_);
        Connection c;
        c.open(target());
        c.execute(QStringLiteral("create table 人员 (编号 integer primary key, 姓名 varchar(20))"));
        c.execute(QStringLiteral("insert into 人员 (编号, 姓名) values (1, '张三')"));
    }

    void unsavedEditKeptUntilTheServerIsBack();
    void transactionLostWithItsConnection();
    void causesInChinese_data();
    void causesInChinese();
    void waitForTheWriteLockStopped();

private:
    testsupport::PgTestServer server_;

    QString target(const QString& database = {}, int port = 0) const
    {
        return QStringLiteral(
                   "Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4;Connect Timeout=2")
            .arg(server_.host())
            .arg(port ? port : server_.port())
            .arg(database.isEmpty() ? server_.database() : database, server_.user());
    }
    void restart()
    {
        QVERIFY(server_.halt());
        QVERIFY(server_.resume());
    }
};

namespace {

// A message for the user: no English words of the server, no statement.
bool plainChinese(const QString& text)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{3,}"));
    return !text.isEmpty() && !latin.match(text).hasMatch();
}

} // namespace

void ServerFaultsTest::unsavedEditKeptUntilTheServerIsBack()
{
    Connection c;
    c.open(target());
    int asked = 0;
    c.setReconnectPrompt([&](const QString& cause) {
        ++asked;
        return cause.isEmpty(); // 取消
    });
    Table t(&c);
    t.setTableName(QStringLiteral("人员"));
    t.open();
    t.edit();
    t.fieldByName(QStringLiteral("姓名"))->setValue(QStringLiteral("李四"));
    t.post(); // the first save

    // Stopped and started between two saves: the second connects again and is saved.
    restart();
    t.edit();
    t.fieldByName(QStringLiteral("姓名"))->setValue(QStringLiteral("王五"));
    t.post();
    QCOMPARE(c.scalar(QStringLiteral("select 姓名 from 人员 where 编号 = 1")).toString(), QStringLiteral("王五"));

    // Stopped while an edit waits: the save fails with the cause, asked once, the edit stays.
    t.edit();
    t.fieldByName(QStringLiteral("姓名"))->setValue(QStringLiteral("赵六"));
    QVERIFY(server_.halt());
    try {
        t.post();
        QFAIL("saved with the server stopped");
    } catch (const ServerFault& e) {
        QVERIFY2(plainChinese(e.message()), qPrintable(e.message()));
        QCOMPARE(e.message(), pgFaultCause(QStringLiteral("08006")));
    }
    QCOMPARE(asked, 1);
    QCOMPARE(t.state(), DataSet::State::Edit);
    QCOMPARE(t.fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("赵六"));
    QVERIFY(server_.resume());
    QTest::qWait(1000); // the user saves again later
    t.post();
    QCOMPARE(t.state(), DataSet::State::Browse);
    QCOMPARE(c.scalar(QStringLiteral("select 姓名 from 人员 where 编号 = 1")).toString(), QStringLiteral("赵六"));
}

void ServerFaultsTest::transactionLostWithItsConnection()
{
    Connection c;
    c.open(target());
    c.beginTransaction();
    c.execute(QStringLiteral("insert into 人员 (编号, 姓名) values (2, '孙七')"));
    restart();
    // The rest of the transaction does not run alone on a new connection: it fails whole.
    QVERIFY_THROWS_EXCEPTION(ServerFault,
                             c.execute(QStringLiteral("insert into 人员 (编号, 姓名) values (3, '周八')")));
    QVERIFY_THROWS_EXCEPTION(ServerFault, c.commit());
    QVERIFY(!c.inTransaction());
    // The next unit of work connects again; nothing of the lost one was saved.
    {
        Transaction tx(c);
        c.execute(QStringLiteral("insert into 人员 (编号, 姓名) values (4, '吴九')"));
        tx.commit();
    }
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from 人员 where 编号 in (2, 3)")).toInt(), 0);
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from 人员 where 编号 = 4")).toInt(), 1);
}

void ServerFaultsTest::causesInChinese_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("state");
    QTest::newRow("no server there") << target({}, 1) << "08001";
    QTest::newRow("no such database") << target(QStringLiteral("no_such_library")) << "3D000";
    QTest::newRow("no such login") << QString(target()).replace(QStringLiteral("User ID=") + server_.user(),
                                                                QStringLiteral("User ID=nobody"))
                                   << "28000";
}

void ServerFaultsTest::causesInChinese()
{
    QFETCH(QString, connection);
    QFETCH(QString, state);
    Connection c;
    try {
        c.open(connection);
        QFAIL("connected");
    } catch (const ServerFault& e) {
        QCOMPARE(e.message(), pgFaultCause(state));
        QVERIFY2(plainChinese(e.message()), qPrintable(e.message()));
    }
    QVERIFY(!c.isOpen());
}

void ServerFaultsTest::waitForTheWriteLockStopped()
{
    Connection holder;
    holder.open(target());
    Connection waiter;
    waiter.open(target());
    holder.beginTransaction();

    // The user stops waiting: nothing is written, the wait ends at once.
    int calls = 0;
    waiter.setLockWaitHook([&](int) { return ++calls < 3; });
    QElapsedTimer timer;
    timer.start();
    QVERIFY_THROWS_EXCEPTION(LockWaitStopped, waiter.beginTransaction());
    QCOMPARE(calls, 3);
    QVERIFY(timer.elapsed() < waiter.lockWait());
    QVERIFY(!waiter.inTransaction());

    // The other writer ends while the wait goes on: the lock is taken.
    calls = 0;
    waiter.setLockWaitHook([&](int) {
        if (++calls == 2)
            holder.commit();
        return true;
    });
    waiter.beginTransaction();
    waiter.execute(QStringLiteral("update 人员 set 姓名 = '郑十' where 编号 = 1"));
    waiter.commit();
    QVERIFY(calls >= 2);

    // Without the hook's answer the wait ends after the lock wait, with the one message.
    holder.beginTransaction();
    waiter.setLockWaitHook([](int) { return true; });
    waiter.setLockWait(300);
    try {
        waiter.beginTransaction();
        QFAIL("took the lock another writer holds");
    } catch (const DbError& e) {
        QVERIFY(e.message().startsWith(lockTimeoutMessage()));
    }
    holder.rollback();
}

QTEST_GUILESS_MAIN(ServerFaultsTest)
#include "ServerFaultsTest.moc"
