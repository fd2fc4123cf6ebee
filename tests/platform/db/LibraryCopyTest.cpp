// The connection's calls that work on the library as a whole: the copy into a file while other
// connections write, the change counter, and statements kept for running again.

#include "DbTestUtil.h"

#include "platform/db/Connection.h"
#include "platform/db/KeptStatement.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace zel::db;

namespace {

// A number from a statement run by SQLite itself on a file, as another program reads it.
qint64 rawNumber(const QString& file, const char* sql)
{
    sqlite3* db = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_type(st, 0) == SQLITE_TEXT
                ? (qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0 ? 1 : 0)
                : sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

} // namespace

class LibraryCopyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void copyWhileAnotherConnectionWrites();
    void copyGivesUpOnAWriterThatHoldsTheLock();
    void changeCounterCountsThisConnectionsRows();
    void keptStatementRunsAgainWithNewValues();

private:
    QString path(const char* name = "lib.zel") const { return dir_->filePath(QString::fromUtf8(name)); }
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Connection> db_;
};

void LibraryCopyTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    db_ = std::make_unique<Connection>();
    db_->open(dbtest::libraryConnectionString(path()), true);
    db_->execute(QStringLiteral("create table 记录 (k integer, 说明 memo)"));
}

void LibraryCopyTest::cleanup()
{
    db_.reset();
    dir_.reset();
}

void LibraryCopyTest::copyWhileAnotherConnectionWrites()
{
    // Some thousands of pages, so that the copy takes many steps with writes between them.
    {
        Transaction t(*db_);
        const QString pad(400, u'填');
        for (int k = 0; k < 6000; ++k) {
            db_->execute(QStringLiteral("insert into 记录 values (:k, :p)"),
                         {{QStringLiteral("k"), k}, {QStringLiteral("p"), pad}});
            db_->execute(QStringLiteral("insert into 记录 values (:k, :p)"),
                         {{QStringLiteral("k"), k}, {QStringLiteral("p"), pad}});
        }
        t.commit();
    }
    // Another connection adds a pair of rows per transaction, as fast as it can.
    std::atomic<bool> stop = false;
    std::atomic<int> pairs = 0;
    std::thread writer([&] {
        Connection other;
        other.open(dbtest::libraryConnectionString(path()));
        for (int k = 100000; !stop; ++k) {
            try {
                Transaction t(other);
                other.execute(QStringLiteral("insert into 记录 (k) values (:k)"), {{QStringLiteral("k"), k}});
                other.execute(QStringLiteral("insert into 记录 (k) values (:k)"), {{QStringLiteral("k"), k}});
                t.commit();
                ++pairs;
            } catch (const DbError&) {
            }
        }
    });
    while (pairs < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int before = pairs;
    QString failure;
    try {
        db_->backupTo(path("copy.zel"));
    } catch (const DbError& e) {
        failure = e.message();
    }
    const int during = pairs - before;
    stop = true;
    writer.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(during > 0);

    // The copy is whole and holds the library as it was at one moment: every pair complete.
    const QString copy = path("copy.zel");
    QCOMPARE(rawNumber(copy, "pragma integrity_check"), qint64(1));
    QCOMPARE(rawNumber(copy, "select count(*) from (select k from 记录 group by k having count(*) <> 2)"), qint64(0));
    QVERIFY(rawNumber(copy, "select count(*) from 记录") >= 12000);
}

void LibraryCopyTest::copyGivesUpOnAWriterThatHoldsTheLock()
{
    db_->execute(QStringLiteral("insert into 记录 (k) values (1)"));
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE; insert into 记录 (k) values (2);", nullptr, nullptr, nullptr),
             SQLITE_OK);

    // The copy waits as long as a statement waits, then fails with a message a user understands
    // and leaves no file behind.
    db_->setLockWait(200);
    QElapsedTimer clock;
    clock.start();
    QString failure;
    try {
        db_->backupTo(path("copy.zel"));
    } catch (const DbError& e) {
        failure = e.message();
    }
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QVERIFY2(failure.contains(QStringLiteral("其他用户")), qPrintable(failure));
    QVERIFY(!QFile::exists(path("copy.zel")));

    // Once the lock is gone the copy goes through.
    db_->backupTo(path("copy.zel"));
    QCOMPARE(rawNumber(path("copy.zel"), "select count(*) from 记录"), qint64(1));
}

void LibraryCopyTest::changeCounterCountsThisConnectionsRows()
{
    const qint64 start = db_->totalChanges();
    db_->execute(QStringLiteral("insert into 记录 (k) values (1)"));
    db_->execute(QStringLiteral("insert into 记录 (k) values (2)"));
    QCOMPARE(db_->totalChanges(), start + 2);
    db_->execute(QStringLiteral("update 记录 set 说明 = 'x'"));
    db_->scalar(QStringLiteral("select count(*) from 记录"));
    QCOMPARE(db_->totalChanges(), start + 4);

    // Another connection's writes are not this connection's changes.
    Connection other;
    other.open(dbtest::libraryConnectionString(path()));
    other.execute(QStringLiteral("delete from 记录"));
    QCOMPARE(db_->totalChanges(), start + 4);
    QCOMPARE(other.totalChanges(), qint64(2));

    // A statement that fails changes nothing.
    QVERIFY_THROWS_EXCEPTION(DbError, db_->execute(QStringLiteral("insert into 记录 (没有) values (1)")));
    QCOMPARE(db_->totalChanges(), start + 4);
}

void LibraryCopyTest::keptStatementRunsAgainWithNewValues()
{
    db_->execute(QStringLiteral("insert into 记录 values (1, '甲')"));
    db_->execute(QStringLiteral("insert into 记录 values (2, '乙')"));
    KeptStatement st(QStringLiteral("select 说明 from 记录 where k = :k"));
    const auto run = [&](Connection& c, const QVariant& k) {
        const QVariant v = st.run(c, {{QStringLiteral("k"), k}}) ? st.value(0) : QVariant(QStringLiteral("-"));
        st.reset();
        return v.toString();
    };
    QCOMPARE(run(*db_, 1), QStringLiteral("甲"));
    QCOMPARE(run(*db_, 2), QStringLiteral("乙"));
    QCOMPARE(run(*db_, 3), QStringLiteral("-"));
    QCOMPARE(run(*db_, QStringLiteral("2")), QStringLiteral("乙"));
    // A Boolean is bound by the connection: compared by truth.
    QCOMPARE(run(*db_, true), QStringLiteral("甲"));

    // The library opened again, or another library: the statement runs on it.
    db_->close();
    db_->open(dbtest::libraryConnectionString(path()));
    db_->execute(QStringLiteral("update 记录 set 说明 = '丙' where k = 1"));
    QCOMPARE(run(*db_, 1), QStringLiteral("丙"));
    Connection other;
    other.open(dbtest::libraryConnectionString(path("other.zel")), true);
    other.execute(QStringLiteral("create table 记录 (k integer, 说明 memo)"));
    other.execute(QStringLiteral("insert into 记录 values (1, '丁')"));
    QCOMPARE(run(other, 1), QStringLiteral("丁"));
    QCOMPARE(run(*db_, 1), QStringLiteral("丙"));
}

QTEST_GUILESS_MAIN(LibraryCopyTest)
#include "LibraryCopyTest.moc"
