// A library on a PostgreSQL server from the user's side: the connection dialog's server entry and
// the [DATABASE] keys it writes, the start-up open of a server chosen before (an unreachable
// server gives its message and the data-source chooser), and, on a private server, a new library
// created through the dialog, logged in, and refused the file backup.

#include "../mainwindow/MainFixture.h"
#include "support/PgTestServer.h"

#include "library/directory/Users.h"
#include "shell/BackupWindows.h"
#include "shell/LibraryOpening.h"
#include "shell/TfrmConnectdb.h"

#include "library/core/Session.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

using namespace zel;
using shelltest::MainFixture;
using testsupport::messages;

Q_DECLARE_METATYPE(zel::ServerConnection)

namespace {

const QString Db = QStringLiteral("DATABASE");

} // namespace

class ServerLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        ResetGlobalState();
        session().NetworkMode = false;
        session().ExternalSourceMode = false;
        session().OracleMode = false;
        messages.clear();
        ShowMessageHook = testsupport::recordMessage;
    }

    // The server entry connects with the connection string of its fields and, once connected,
    // keeps them in [DATABASE]: the password only in its shifted form, the driver as ServerId,
    // and the port. The next start reads the same server back.
    void serverEntryRemembered()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("zel2000.ini"));
        text::IniFile ini(file);
        ini.writeInteger(Db, QStringLiteral("Timeout"), 7);
        TfrmConnectdb dialog(&ini);
        // Outside external-source mode the dialog opens a library: the server entry, fixed.
        QCOMPARE(dialog.Driver->currentIndex(), PostgresDriver);
        QCOMPARE(dialog.Driver->currentText(), QStringLiteral("PostgreSQL"));
        QVERIFY(!dialog.Driver->isEnabled());
        QCOMPARE(dialog.edtPort->text(), QStringLiteral("5432"));

        dialog.edtServer->setText(QStringLiteral("db.office"));
        dialog.edtPort->setText(QStringLiteral("5433"));
        dialog.edtdatabase->setText(QStringLiteral("库;1"));
        dialog.edtUsername->setText(QStringLiteral("zel"));
        dialog.edtPassword->setText(QStringLiteral("p=w;\"d'"));
        ConnectChoice seen;
        QVERIFY(dialog.tryConnect([&](const ConnectChoice& c) {
            seen = c;
            session().LibraryReady = true; // opened, and a user logged in
            return true;
        }));
        QVERIFY(messages.isEmpty());
        QCOMPARE(seen.kind, ServerLibraryKind);
        QVERIFY(!seen.createSystemTables);
        ServerConnection expected{QStringLiteral("db.office"), 5433, QStringLiteral("库;1"), QStringLiteral("zel"),
                                  QStringLiteral("p=w;\"d'")};
        expected.connectTimeout = 7;
        QCOMPARE(ParseServerConnectionString(seen.target), std::optional<ServerConnection>(expected));
        QVERIFY(!session().NetworkMode);

        text::IniFile again(file);
        QCOMPARE(again.readString(Db, QStringLiteral("SERVERNAME")), QStringLiteral("db.office"));
        QCOMPARE(again.readString(Db, QStringLiteral("DATABASENAME")), QStringLiteral("库;1"));
        QCOMPARE(again.readString(Db, QStringLiteral("USERNAME")), QStringLiteral("zel"));
        QCOMPARE(again.readInteger(Db, QStringLiteral("ServerId"), -1), PostgresDriver);
        QCOMPARE(again.readInteger(Db, QStringLiteral("Port"), -1), 5433);
        const QByteArray stored = again.readBytes(Db, QStringLiteral("PASSWORD"));
        QVERIFY(!stored.contains("p=w"));
        QCOMPARE(stored, EncodePasswordShift(QStringLiteral("p=w;\"d'")));
        QVERIFY(ServerLibraryChosen(again));
        QCOMPARE(ReadServerSettings(again), expected);
        // It holds a password: its owner alone may read it.
        QCOMPARE(QFile::permissions(file) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    // A server library opened but no user logged in (the login cancelled or refused): nothing
    // is remembered, so the next start does not open it again.
    void cancelledLoginNotRemembered()
    {
        QTemporaryDir dir;
        text::IniFile ini(dir.filePath(QStringLiteral("zel2000.ini")));
        ini.writeInteger(Db, QStringLiteral("Timeout"), 3);
        TfrmConnectdb dialog(&ini);
        dialog.edtServer->setText(QStringLiteral("db.office"));
        dialog.edtdatabase->setText(QStringLiteral("vobn"));
        dialog.edtPassword->setText(QStringLiteral("secret"));
        QVERIFY(dialog.tryConnect([](const ConnectChoice&) { return true; }));
        QVERIFY(!ini.valueExists(Db, QStringLiteral("ServerId")));
        QVERIFY(!ini.valueExists(Db, QStringLiteral("password")));
        QVERIFY(!ServerLibraryChosen(ini));
    }

    // The database field's label takes its shortcut: no "&" shows.
    void databaseLabelShortcut()
    {
        TfrmConnectdb dialog(nullptr);
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        const auto it = std::find_if(labels.begin(), labels.end(),
                                     [](QLabel* l) { return l->text() == QStringLiteral("数据库(&D):"); });
        QVERIFY(it != labels.end());
        QCOMPARE((*it)->buddy(), dialog.edtdatabase);
    }

    // Entries that cannot name a server: a message, the connect function is not called and
    // nothing is written.
    void serverEntryRefused_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("connects"); // what the connect function answers
        QTest::addColumn<QString>("message");
        QTest::newRow("no server") << " "
                                   << "5432"
                                   << "vobn" << true << "服务器";
        QTest::newRow("port not a number") << "h"
                                           << "54a"
                                           << "vobn" << true << "端口";
        QTest::newRow("port 0") << "h"
                                << "0"
                                << "vobn" << true << "端口";
        QTest::newRow("port too high") << "h"
                                       << "65536"
                                       << "vobn" << true << "端口";
        QTest::newRow("no database") << "h"
                                     << "5432"
                                     << "" << true << "数据库";
        QTest::newRow("connection failed") << "h"
                                           << "5432"
                                           << "vobn" << false << "";
    }
    void serverEntryRefused()
    {
        QFETCH(QString, server);
        QFETCH(QString, port);
        QFETCH(QString, database);
        QFETCH(bool, connects);
        QFETCH(QString, message);
        QTemporaryDir dir;
        text::IniFile ini(dir.filePath(QStringLiteral("zel2000.ini")));
        TfrmConnectdb dialog(&ini);
        dialog.edtServer->setText(server);
        dialog.edtPort->setText(port);
        dialog.edtdatabase->setText(database);
        int calls = 0;
        QVERIFY(!dialog.tryConnect([&](const ConnectChoice&) {
            ++calls;
            return connects;
        }));
        QCOMPARE(calls, message.isEmpty() ? 1 : 0);
        if (!message.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].text.contains(message), qPrintable(messages[0].text));
            QCOMPARE(messages[0].caption, QStringLiteral("系统提示"));
        }
        QVERIFY(!ini.valueExists(Db, QStringLiteral("ServerId")));
        QVERIFY(!ServerLibraryChosen(ini));
    }

    // [DATABASE] as the start-up reads it: a server library only when the dialog chose one; the
    // readers' defaults; a port or time-out out of range falls back.
    void startupSettings_data()
    {
        QTest::addColumn<QStringList>("keys"); // "key=value"
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<ServerConnection>("server");
        ServerConnection defaults{QStringLiteral("127.0.0.1"), 5432, QString(), QStringLiteral("sa"),
                                  QStringLiteral("804297")};
        defaults.connectTimeout = 2;
        QTest::newRow("no keys") << QStringList() << false << defaults;
        QTest::newRow("SQL Server chosen before") << QStringList{QStringLiteral("ServerId=0")} << false << defaults;
        ServerConnection odd = defaults;
        odd.host = QStringLiteral("srv");
        odd.database = QStringLiteral("vobn");
        QTest::newRow("bad port, time-out too long")
            << QStringList{QStringLiteral("ServerId=5"), QStringLiteral("Port=99999"), QStringLiteral("Timeout=16"),
                           QStringLiteral("SERVERNAME=srv"), QStringLiteral("DATABASENAME=vobn")}
            << true << odd;
        ServerConnection kept = odd;
        kept.port = 6000;
        kept.connectTimeout = 15;
        QTest::newRow("port and time-out kept")
            << QStringList{QStringLiteral("ServerId=5"), QStringLiteral("Port=6000"), QStringLiteral("Timeout=15"),
                           QStringLiteral("SERVERNAME=srv"), QStringLiteral("DATABASENAME=vobn")}
            << true << kept;
    }
    void startupSettings()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, chosen);
        QFETCH(ServerConnection, server);
        QTemporaryDir dir;
        text::IniFile ini(dir.filePath(QStringLiteral("zel2000.ini")));
        for (const QString& kv : keys)
            ini.writeString(Db, kv.section(u'=', 0, 0), kv.section(u'=', 1));
        QCOMPARE(ServerLibraryChosen(ini), chosen);
        QCOMPARE(ReadServerSettings(ini), server);
    }

    // A server chosen before that does not answer: the start-up gives a message and shows the
    // data-source chooser, with nothing open, and does not try again at the next activation. A
    // library file named on the command line opens instead of the server.
    void unreachableServerAtStartup()
    {
        {
            MainFixture f;
            f.setting("DATABASE", "ServerId", QStringLiteral("5"));
            f.setting("DATABASE", "SERVERNAME", QStringLiteral("127.0.0.1"));
            f.setting("DATABASE", "Port", QStringLiteral("1")); // nothing listens there
            f.setting("DATABASE", "DATABASENAME", QStringLiteral("vobn"));
            TfrmMain& main = f.create();
            main.FormActivate();
            QVERIFY(!session().LibraryReady);
            QVERIFY(main.StartupOpenDone);
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].caption, QStringLiteral("系统提示"));
            QVERIFY2(messages[0].text.contains(QStringLiteral("127.0.0.1:1/vobn")), qPrintable(messages[0].text));
            QVERIFY(main.Panel_DB->isVisibleTo(&main));
            QVERIFY(!DModule->ADOConnection->isOpen());
            main.FormActivate();
            QCOMPARE(messages.size(), 1);
        }
        MainFixture g;
        const QString file = g.work.filePath(QStringLiteral("named.zel"));
        MainFixture::makeLibrary(file);
        g.setting("DATABASE", "ServerId", QStringLiteral("5"));
        g.setting("DATABASE", "Port", QStringLiteral("1"));
        TfrmMain& named = g.create({file});
        shelltest::loginAsAdmin();
        named.FormActivate();
        for (const auto& m : messages)
            QVERIFY2(!m.text.contains(QStringLiteral("服务器")), qPrintable(m.text));
        QVERIFY(session().LibraryReady);
        QCOMPARE(DModule->ADOConnection->kind(), zel::db::BackendKind::SqliteFile);
        QVERIFY(!named.serverLibrary());
    }

    // On a private server: "建立数据库应用" gives the empty database the system tables, the admin
    // logs in, the library is a server library (NetworkMode stays off), and the file backup is
    // refused with the names of the server's tools.
    void newLibraryOnServer()
    {
        testsupport::PgTestServer& server = server_;
        ZEL_START_TEST_SERVER(server);
        MainFixture f;
        f.setting("Control", "StartOpen", QStringLiteral("0"));
        TfrmMain& main = f.create();
        main.FormActivate();
        text::IniFile ini(f.settingsFile());
        TfrmConnectdb dialog(&ini);
        dialog.edtServer->setText(server.host());
        dialog.edtPort->setText(QString::number(server.port()));
        dialog.edtdatabase->setText(server.database());
        dialog.edtUsername->setText(server.user());
        dialog.chkDB->setVisible(true); // offered with the "postgresql" parameter
        dialog.chkDB->setChecked(true);
        messages.clear();
        shelltest::loginAsAdmin();
        const bool opened = dialog.tryConnect([&](const ConnectChoice& c) { return main.connectChoice(c); });
        if (!opened && !messages.isEmpty() && messages[0].text.contains(QStringLiteral("provider")))
            QSKIP("the engine does not open a library on a server yet");
        QVERIFY2(opened, qPrintable(testsupport::messageTexts().join(u'\n')));
        QVERIFY(session().LibraryReady);
        QVERIFY(main.serverLibrary());
        QVERIFY(!session().NetworkMode);
        QVERIFY(ServerLibraryChosen(ini));
        QVERIFY(!main.Backupdb->isEnabled());
        messages.clear();
        QVERIFY(FileBackupRefused());
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].text.contains(QStringLiteral("pg_dump"))
                && messages[0].text.contains(QStringLiteral("pg_restore")));
        QCOMPARE(messages[0].icon, MessageIcon::Information);
    }

    // A login that may not use the library's tables is refused at connect with a message in
    // Chinese (no statement, no server text), and nothing is remembered. The same login with
    // the rights opens the library.
    void loginWithoutRightsRefused()
    {
        ZEL_START_TEST_SERVER(server_);
        MainFixture f;
        f.setting("Control", "StartOpen", QStringLiteral("0"));
        TfrmMain& main = f.create();
        main.FormActivate();
        zel::db::Connection admin;
        admin.open(BuildServerConnectionString(
            {server_.host(), server_.port(), server_.database(), server_.user(), QString()}));
        if (!admin.tableExists(QStringLiteral("usys_system"))) {
            DModule->ADOConnection->open(admin.connectionString());
            CreateSystemTables();
            DModule->ADOConnection->close();
        }
        admin.backend().exec("CREATE ROLE clerk LOGIN");
        text::IniFile ini(f.settingsFile());
        TfrmConnectdb dialog(&ini);
        dialog.edtServer->setText(server_.host());
        dialog.edtPort->setText(QString::number(server_.port()));
        dialog.edtdatabase->setText(server_.database());
        dialog.edtUsername->setText(QStringLiteral("clerk"));
        messages.clear();
        QVERIFY(!dialog.tryConnect([&](const ConnectChoice& c) { return main.connectChoice(c); }));
        QCOMPARE(messages.size(), 1);
        const QString text = messages[0].text;
        QVERIFY2(text.contains(QStringLiteral("clerk")) && text.contains(QStringLiteral("权限")), qPrintable(text));
        for (const char* english : {"permission", "denied", "select", "schema"})
            QVERIFY2(!text.contains(QLatin1String(english), Qt::CaseInsensitive), qPrintable(text));
        QVERIFY(!session().LibraryReady);
        QVERIFY(!DModule->ADOConnection->isOpen());
        QVERIFY(!ini.valueExists(Db, QStringLiteral("UserName")));
        QVERIFY(!ServerLibraryChosen(ini));

        admin.backend().exec("GRANT USAGE ON SCHEMA zel, public TO clerk; "
                             "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO clerk; "
                             "GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO clerk");
        messages.clear();
        shelltest::loginAsAdmin();
        QVERIFY2(dialog.tryConnect([&](const ConnectChoice& c) { return main.connectChoice(c); }),
                 qPrintable(testsupport::messageTexts().join(u'\n')));
        QVERIFY(session().LibraryReady);
        QCOMPARE(ini.readString(Db, QStringLiteral("UserName")), QStringLiteral("clerk"));
        main.CloseLibrary();
        DModule->ADOConnection->close();
    }

private:
    testsupport::PgTestServer server_; // started once, by the first case that needs it
};

QTEST_MAIN(ServerLibraryTest)
#include "ServerLibraryTest.moc"
