// The message poll: an unread message is announced once, the interval after the first tick, a
// message time of 0, and the unread messages read from a library (and the tables made when the
// library has none).

#include "../../library/LibraryFixture.h"

#include "library/core/Session.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "shell/MessagePoll.h"

#include <QTest>
#include <QTimer>

using namespace zel;

class MessagePollTest : public QObject {
    Q_OBJECT

private slots:
    void announcesEachMessageOnce();
    void intervalAfterTheFirstTick();
    void timeZeroStopsTheTicks();
    void unreadMessagesOfTheUser();
    void missingTablesAreMade();
};

namespace {

// A poll over a fake message list; the announcement marks nothing read, as a message window that
// cannot write would.
struct FakePoll {
    QTimer timer;
    MessagePoll poll{&timer};
    QList<int> unread;
    int seconds = 5;
    int announced = 0;
    bool timerActiveWhileAnnouncing = true;

    FakePoll()
    {
        poll.messageTime = [this] { return seconds; };
        poll.unread = [this] { return unread; };
        poll.announce = [this] {
            ++announced;
            timerActiveWhileAnnouncing = timer.isActive();
        };
        poll.start();
    }
};

} // namespace

void MessagePollTest::announcesEachMessageOnce()
{
    FakePoll f;
    f.poll.tick();
    QCOMPARE(f.announced, 0);

    f.unread = {7};
    f.poll.tick();
    QCOMPARE(f.announced, 1);
    QVERIFY(!f.timerActiveWhileAnnouncing); // no second poll while the window opens
    QVERIFY(f.timer.isActive());

    // Still unread: not announced again, tick after tick.
    f.poll.tick();
    f.poll.tick();
    QCOMPARE(f.announced, 1);

    // A new message is.
    f.unread = {7, 9};
    f.poll.tick();
    QCOMPARE(f.announced, 2);

    // The next session announces what is still unread.
    f.poll.reset();
    f.poll.tick();
    QCOMPARE(f.announced, 3);
}

void MessagePollTest::intervalAfterTheFirstTick()
{
    FakePoll f;
    f.seconds = 30;
    QCOMPARE(f.timer.interval(), 1000);
    QVERIFY(f.timer.isActive());
    f.unread = {1};
    f.poll.tick();
    QCOMPARE(f.announced, 1);
    QCOMPARE(f.timer.interval(), 30000);
    QVERIFY(f.timer.isActive());
    // The message composer starts the poll again after a second.
    f.poll.start();
    QCOMPARE(f.timer.interval(), 1000);
}

void MessagePollTest::timeZeroStopsTheTicks()
{
    FakePoll f;
    f.seconds = 0;
    f.unread = {1};
    f.poll.tick();
    QVERIFY(!f.timer.isActive());
    QCOMPARE(f.announced, 0);
    f.poll.start();
    QVERIFY(f.timer.isActive());
}

void MessagePollTest::unreadMessagesOfTheUser()
{
    LibraryFixture lib;
    CreateSystemTables();
    session().CurrentUserName = QStringLiteral("张三");
    zel::db::Connection& db = lib.db();
    db.execute(QStringLiteral("insert into usys_inform (Title) values ('通知一')"));
    db.execute(QStringLiteral("insert into usys_inform (Title) values ('通知二')"));
    const int first = db.scalar(QStringLiteral("select min(ID) from usys_inform")).toInt();
    auto recipient = [&](int id, const QString& user, bool read) {
        db.execute(QStringLiteral("insert into usys_inform1 (ID, UserName, AlreadyRead) values (:id, :user, :read)"),
                   {{QStringLiteral("id"), id}, {QStringLiteral("user"), user}, {QStringLiteral("read"), read}});
    };
    recipient(first, QStringLiteral("张三"), true);
    recipient(first + 1, QStringLiteral("李四"), false);
    recipient(999, QStringLiteral("张三"), false); // its message is gone
    QVERIFY(!HasUnreadMessages());

    recipient(first + 1, QStringLiteral("张三"), false);
    QVERIFY(HasUnreadMessages());
    QCOMPARE(UnreadMessageIds(), QList<int>{first + 1});
}

void MessagePollTest::missingTablesAreMade()
{
    LibraryFixture lib;
    session().CurrentUserName = QStringLiteral("张三");
    QVERIFY(!lib.db().tableExists(QStringLiteral("usys_inform1")));
    QVERIFY(!HasUnreadMessages());
    QVERIFY(lib.db().tableExists(QStringLiteral("usys_inform")));
    QVERIFY(lib.db().tableExists(QStringLiteral("usys_inform1")));
}

QTEST_GUILESS_MAIN(MessagePollTest)
#include "MessagePollTest.moc"
