// Mapping an SMB share through gio: the password goes on gio's standard input and never on its
// command line; a refused password, a share already mounted and a machine without gio. gio is a
// stand-in first on PATH (no Samba server is installed here to mount a real share).

#include "platform/sys/ShareMount.h"
#include "support/FakeGio.h"

#include <QtTest>

using namespace zel::sys;

class ShareMountTest : public QObject {
    Q_OBJECT
private slots:
    void sharePaths_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("share");
        QTest::addColumn<QString>("inside");
        // Both kinds of slash separate. The first part is the share and the rest is joined with
        // forward slashes; a leading slash, as in the next row, is dropped.
        QTest::newRow("backslashes") << "公文\\2024\\档案.mdb"
                                     << "公文"
                                     << "2024/档案.mdb";
        QTest::newRow("slashes") << "/docs/a.dbf"
                                 << "docs"
                                 << "a.dbf";
        // A share without a file inside it is not accepted: both parts come back empty, not just
        // the inner one.
        QTest::newRow("share only") << "docs"
                                    << ""
                                    << "";
        // A path with ".." is refused as a whole and not shortened to what remains.
        QTest::newRow("climbing out") << "docs\\..\\..\\etc\\passwd"
                                      << ""
                                      << "";
    }
    void sharePaths()
    {
        QFETCH(QString, field);
        QFETCH(QString, share);
        QFETCH(QString, inside);
        const SharePath p = SplitSharePath(field);
        QCOMPARE(p.share, share);
        QCOMPARE(p.inside, inside);
    }

    void mountsWithThePasswordOnInput()
    {
        testsupport::FakeGio gio("pa ss wd");
        const ShareMount m = MountSmbShare(QStringLiteral("fileserver"), QStringLiteral("docs"),
                                           QStringLiteral("OFFICE\\clerk"), QStringLiteral("pa ss wd"), 10000);
        QVERIFY2(m.ok, qPrintable(m.reason));
        QCOMPARE(m.localPath, gio.share());
        // The user name is split at the backslash, so OFFICE\clerk is answered as user clerk and
        // domain OFFICE. The blanks in the password arrive unchanged.
        QCOMPARE(gio.answers(), QStringLiteral("clerk|OFFICE|pa ss wd\n"));
        // The share is looked up before the mount and once more after it.
        QCOMPARE(gio.arguments(),
                 QStringLiteral(
                     "info smb://fileserver/docs\nmount smb://fileserver/docs\ninfo smb://fileserver/docs\n"));

        // Mounted already: nothing is asked again.
        const ShareMount again = MountSmbShare(QStringLiteral("fileserver"), QStringLiteral("docs"), QString(),
                                               QStringLiteral("other"), 10000);
        // Succeeds with no user and a different password, because the first mount is still there.
        // The single line break in the answers shows that no second one was given.
        QVERIFY(again.ok);
        QVERIFY(!gio.arguments().contains(QStringLiteral("other")));
        QCOMPARE(gio.answers().count(QLatin1Char('\n')), 1);
    }

    // A refused password is given once, not again on gio's second question; the message names the
    // share and what gio said is kept for the log only.
    void refusedPassword()
    {
        testsupport::FakeGio gio("right");
        const ShareMount m = MountSmbShare(QStringLiteral("fileserver"), QStringLiteral("docs"),
                                           QStringLiteral("clerk"), QStringLiteral("wrong"), 10000);
        QVERIFY(!m.ok);
        QVERIFY2(m.reason.contains(QStringLiteral("\\\\fileserver\\docs")), qPrintable(m.reason));
        QVERIFY(!m.reason.contains(QStringLiteral("Permission")));
        QVERIFY(m.detail.contains(QStringLiteral("Permission denied")));
        QVERIFY(!m.detail.contains(QStringLiteral("wrong")));
        // The field between the bars is empty because the user name has no domain. One line means
        // one attempt.
        QCOMPARE(gio.answers(), QStringLiteral("clerk||wrong\n"));
        QVERIFY(!gio.arguments().contains(QStringLiteral("wrong")));
    }

    void withoutGio()
    {
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir empty;
        qputenv("PATH", empty.path().toUtf8());
        const ShareMount m = MountSmbShare(QStringLiteral("fileserver"), QStringLiteral("docs"), QString(), QString(),
                                           1000);
        // Put back before the checks, since a failing QVERIFY returns at once and would leave the
        // later tests without their PATH.
        qputenv("PATH", path);
        QVERIFY(!m.ok);
        QVERIFY(m.reason.contains(QStringLiteral("GVfs")));
        QVERIFY(m.reason.contains(QStringLiteral("\\\\fileserver\\docs")));
    }

    void badNames_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("share");
        QTest::newRow("option") << "-h"
                                << "docs";
        // In a URL the part before "@" is a user name, so it would not belong to the server.
        QTest::newRow("user in server") << "me@fileserver"
                                        << "docs";
        QTest::newRow("path in server") << "fileserver/x"
                                        << "docs";
        QTest::newRow("empty share") << "fileserver"
                                     << "";
    }
    void badNames()
    {
        QFETCH(QString, server);
        QFETCH(QString, share);
        // Present although it must not be called: a call that got through would show up in its
        // arguments.
        testsupport::FakeGio gio("x");
        const ShareMount m = MountSmbShare(server, share, QString(), QStringLiteral("x"), 1000);
        QVERIFY(!m.ok);
        QVERIFY(!m.reason.isEmpty());
        QCOMPARE(gio.arguments(), QString()); // gio never ran
    }
};

QTEST_GUILESS_MAIN(ShareMountTest)
#include "ShareMountTest.moc"
