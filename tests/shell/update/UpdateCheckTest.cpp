// The update description, the version comparison and the whole check against a local HTTP server.

#include "shell/TfrmAbout.h"
#include "shell/TfrmUpdate.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "shell/UpdateCheck.h"

#include "support/RecordedMessages.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace zel;

using testsupport::messages;

namespace {

// Answers every request with one fixed reply; an empty reply never answers (a server that hangs).
class OneReplyServer : public QObject {
public:
    // The answer flag alone decides whether a reply goes out: with false the request is still
    // read, but the connection stays open and silent, so only the client's own time limit can end
    // the fetch.
    explicit OneReplyServer(const QByteArray& body, bool answer = true) : body_(body), answer_(answer)
    {
        // Port 0 lets the system choose a free port, so test runs side by side don't collide;
        // address() reads the chosen port back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may arrive in several pieces, so the bytes gather here until the
                    // blank line that ends the headers. They are kept even when no reply follows,
                    // which lets the time-out row check the request line too.
                    request_ += s->readAll();
                    if (!answer_ || !request_.contains("\r\n\r\n"))
                        return;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                             + QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                    // The socket closes only after the pending reply bytes are written.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/update.txt").arg(server_.serverPort()); }
    QByteArray request_;

private:
    QTcpServer server_;
    QByteArray body_;
    bool answer_;
};

// The version goes in unchecked, so a malformed one can be served as well. The address is fixed,
// and checkAgainstServer expects it again as the tooltip of Label1.
QByteArray description(const QString& version, const QString& date = QStringLiteral("2018-10-01"))
{
    return QStringLiteral("<update><ver>%1</ver><date>%2</date><url>http://example.org/setup.exe</url></update>")
        .arg(version, date)
        .toUtf8();
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". The tests go from the text helpers up to the windows.
class UpdateCheckTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so the message counts below start from zero each
    // time.
    void init()
    {
        ShowMessageHook = testsupport::recordMessage;
        messages.clear();
    }

    void textBetween_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "x<ver>1.2.3.4</ver>y"
                               << "1.2.3.4";
        QTest::newRow("first of each") << "<ver>a</ver><ver>b</ver>"
                                       << "a";
        QTest::newRow("no open") << "1.2.3.4</ver>"
                                 << "";
        QTest::newRow("no close") << "<ver>1.2.3.4"
                                  << "";
        // The closing tag counts only after the opening one; here the only closing tag stands
        // before it, so nothing is found.
        QTest::newRow("close before open") << "</ver><ver>1"
                                           << "";
    }
    void textBetween()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TextBetween(text, QStringLiteral("<ver>"), QStringLiteral("</ver>")), expected);
    }

    void parseVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<uint>("high");
        QTest::addColumn<uint>("low");
        // Two parts share one 32-bit number, the earlier in the upper 16 bits: 2018 * 65536 + 9 =
        // 132251657 and 18 * 65536 + 1 = 1179649.
        QTest::newRow("four parts") << "2018.9.18.1" << true << uint((2018u << 16) | 9u) << uint((18u << 16) | 1u);
        QTest::newRow("three parts") << "2018.9.18" << false << 7u << 7u;
        QTest::newRow("not a number") << "2018.x.18.1" << false << 7u << 7u;
        // A part has 16 bits, so 65535 is the largest that fits.
        QTest::newRow("part too large") << "70000.1.1.1" << false << 7u << 7u;
        // An empty text counts as success yet writes nothing, so the caller's starting values
        // remain.
        QTest::newRow("empty leaves as is") << "" << true << 7u << 7u;
    }
    void parseVersion()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(uint, high);
        QFETCH(uint, low);
        // Starting from 7 instead of 0 shows whether a rejected or empty text left both outputs
        // alone.
        std::uint32_t h = 7, l = 7;
        QCOMPARE(ParseVersionText(text, h, l), ok);
        QCOMPARE(uint(h), high);
        QCOMPARE(uint(l), low);
    }

    void versionOrder()
    {
        auto v = [](const char* t) {
            FileVersion f;
            ParseVersionText(QString::fromLatin1(t), f.high, f.low);
            return f;
        };
        // Compared as texts, "10" would sort before "9" and the order would turn round.
        QVERIFY(VersionLess(v("2018.9.18.5"), v("2018.10.1.0"))); // numbers, not texts
        QVERIFY(!VersionLess(v("2018.10.1.0"), v("2018.9.18.5")));
        // The high halves are equal here, so the low halves decide.
        QVERIFY(VersionLess(v("2018.9.18.1"), v("2018.9.18.2")));
        QVERIFY(!VersionLess(v("2018.9.18.1"), v("2018.9.18.1")));
        // Neighbouring values: 2018.65535 packs to 132317183 and 2019.0 to 132317184, so a full
        // second part must not spill into the first.
        QVERIFY(VersionLess(v("2018.65535.0.0"), v("2019.0.0.0"))); // unsigned halves
    }

    void parseUpdateText()
    {
        TUpdate u;
        const QString longUrl(300, QLatin1Char('u'));
        QVERIFY(ParseUpdateText(
            QStringLiteral("x<update><ver>2018.9.18.1</ver><date>2018-10-1</date><url>%1</url></update>").arg(longUrl),
            u));
        QCOMPARE(u.VersionText, QStringLiteral("2018.9.18.1"));
        QCOMPARE(u.Date.date(), QDate(2018, 10, 1));
        // Of the 300 characters only the first 255 are kept, and the parse still succeeds.
        QCOMPARE(u.Url, longUrl.left(255));

        TUpdate untouched;
        untouched.VersionText = QStringLiteral("keep");
        QVERIFY(!ParseUpdateText(QStringLiteral("no description here"), untouched));
        QVERIFY(!ParseUpdateText(QString::fromUtf8(description(QStringLiteral("2018.9.18"))), untouched));
        // The version is valid here and only the date is bad, so this catches a parser that stores
        // the version before it has checked the rest.
        QVERIFY(!ParseUpdateText(QString::fromUtf8(description(QStringLiteral("2018.9.18.1"), QStringLiteral("soon"))),
                                 untouched));
        QCOMPARE(untouched.VersionText, QStringLiteral("keep"));
    }

    void programVersionIsFourParts()
    {
        std::uint32_t h = 0, l = 0;
        QVERIFY(ProgramFileVersionText().split(QLatin1Char('.')).size() == 4);
        QVERIFY(ParseVersionText(ProgramFileVersionText(), h, l));
        // The high half is zero only when the first two parts are both zero.
        QVERIFY(h != 0);
    }

    // The whole check against a server on 127.0.0.1: the message, and whether the notice stays.
    void checkAgainstServer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("noticeStays");
        QTest::newRow("newer") << description(QStringLiteral("65535.0.0.0")) << true << int(UpdateOutcome::Newer)
                               << QStringLiteral("最新版本是:65535.0.0.0!更新日期:2018-10-01") << true;
        // Taken from the program itself, so the row still holds when the program's version
        // changes.
        QTest::newRow("same") << description(ProgramFileVersionText()) << true << int(UpdateOutcome::UpToDate)
                              << QStringLiteral("已经是最新版本，不需要升级!") << false;
        QTest::newRow("older") << description(QStringLiteral("1.0.0.0")) << true << int(UpdateOutcome::UpToDate)
                               << QStringLiteral("已经是最新版本，不需要升级!") << false;
        QTest::newRow("malformed version") << description(QStringLiteral("2018.9.18")) << true
                                           << int(UpdateOutcome::Failed) << QStringLiteral("网络连接失败!") << false;
        QTest::newRow("no update part") << QByteArray("<html>not found</html>") << true << int(UpdateOutcome::Failed)
                                        << QStringLiteral("网络连接失败!") << false;
        QTest::newRow("time-out") << QByteArray() << false << int(UpdateOutcome::Failed)
                                  << QStringLiteral("网络连接失败!") << false;
    }
    void checkAgainstServer()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, answer);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QFETCH(bool, noticeStays);
        OneReplyServer server(body, answer);
        // Becomes null if the window deletes itself after the check, so the later lines can ask
        // without touching freed memory.
        QPointer<TfrmUpdate> notice = new TfrmUpdate();
        notice->show();
        // Must exist before startCheck, or an early signal would go unrecorded.
        QSignalSpy done(notice.data(), &TfrmUpdate::checkDone);
        QElapsedTimer clock;
        clock.start();
        notice->startCheck(server.address(), 1000, 800);
        // The window is not blocked while the fetch runs: the call returned at once.
        QVERIFY(clock.elapsed() < 500);
        // Waiting runs the event loop, which also drives the local server in this same thread. The
        // signal has to come after startCheck returns: wait() doesn't count earlier ones.
        QVERIFY(done.wait(5000));
        QCOMPARE(done.first().first().value<UpdateOutcome>(), UpdateOutcome(outcome));
        QVERIFY(server.request_.startsWith("GET /update.txt HTTP/1.1"));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().text, message);
        // Gives a close or deferred deletion queued by the check time to take effect.
        QTest::qWait(50);
        // A deleted notice and a hidden one both count as gone.
        QCOMPARE(!notice.isNull() && notice->isVisible(), noticeStays);
        if (noticeStays) {
            QCOMPARE(notice->Label1->text(), QStringLiteral("软件更新下载"));
            QCOMPARE(notice->Label1->toolTip(), QStringLiteral("http://example.org/setup.exe"));
            QCOMPARE(notice->Label2->text(), QStringLiteral("Ver:65535.0.0.0(2018-10-01)"));
            QVERIFY(notice->Label2->isVisibleTo(notice));
        }
        // Does nothing when the window is already deleted.
        delete notice.data();
    }

    void aboutBox()
    {
        session().NetworkMode = false;
        TfrmAbout standalone;
        QCOMPARE(standalone.AboutTitle->text(), QStringLiteral("泽尔装备管理系统2018"));
        QCOMPARE(standalone.Label4->text(), QStringLiteral("单机:2018"));
        // The second box is built after the switch, since the label is expected to follow the mode
        // at construction.
        session().NetworkMode = true;
        TfrmAbout networked;
        QCOMPARE(networked.Label4->text(), QStringLiteral("网络版2018"));
        session().NetworkMode = false;
        networked.VerClick();
        // value(0) yields an empty entry when no message was recorded, so the comparison fails
        // instead of reading out of range.
        QCOMPARE(messages.value(0).text, QStringLiteral("要得到该系统的最新版本，请直接与软件提供商联系!"));
        QCOMPARE(messages.value(0).caption, QStringLiteral("升级提示"));
    }

    void refusedConnectionFails()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        // Read before close(), after which the server reports port 0. Closing then leaves a port
        // where nothing listens, so the connection is refused.
        const quint16 port = probe.serverPort();
        probe.close();
        auto* notice = new TfrmUpdate();
        QSignalSpy done(notice, &TfrmUpdate::checkDone);
        notice->startCheck(QStringLiteral("http://127.0.0.1:%1/update.txt").arg(port), 500, 800);
        QVERIFY(done.wait(5000));
        QCOMPARE(messages.value(0).text, QStringLiteral("网络连接失败!"));
        QCOMPARE(messages.value(0).caption, QStringLiteral("系统提示"));
    }
};

QTEST_MAIN(UpdateCheckTest)
#include "UpdateCheckTest.moc"
