// The connection dialog's code with a real ODBC driver (the SQLite ODBC driver registered in a
// test odbcinst.ini through ODBCSYSINI): the data source listed, its connection string, the source
// opened in the main window, its tables listed and one shown in the table window; and the
// connection strings built from a driver's fields.

#include "../mainwindow/MainFixture.h"
#include "support/FakeGio.h"
#include "support/OdbcTestDsn.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/directory/Users.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/sources/OdbcSource.h"
#include "platform/text/IniFile.h"
#include "shell/ExternalSourceSession.h"
#include "shell/TfrmConnectdb.h"
#include "shell/TfrmMain.h"
#include "support/RecordedMessages.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <sqlite3.h>

using namespace zel;

namespace {}

// Puts a SQLite file behind an ODBC data source to stand in for a database server and drives the
// connection dialog and the main window with it. The dialog's choice turns its fields into a kind
// and a target, or an error text, and OpenExternalFile opens that pair. initTestCase runs once,
// before the others, and registers the source; if it skips, Qt Test skips the whole class. The
// session's flags and the recorded messages are shared between the tests, so those that open a
// source or switch on external mode undo it at their end.
class OdbcConnectionTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QString::fromLatin1(testsupport::SqliteOdbcDriver)))
            QSKIP("the SQLite ODBC driver (libsqliteodbc) is not installed");
        const QString database = dir_.filePath(QStringLiteral("server.db"));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(database.toUtf8().constData(), &db), SQLITE_OK);
        // The second table stays empty; it only has to appear in the list of tables.
        const char* sql = "create table 人员 (编号 integer primary key, 姓名 varchar(20), 部门 varchar(20));"
                          "insert into 人员 values (1, '张伟', '办公室');"
                          "insert into 人员 values (2, '胡喆', '档案室');"
                          "create table 日志 (内容 varchar(50));";
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        // SQLite's own handle is closed before the file is used through ODBC.
        sqlite3_close(db);
        QVERIFY(testsupport::registerSqliteDsn(dir_.path(), database));
        // The SQLite driver once more under a FreeTDS name, so that "SQL Server" finds a driver.
        QFile inst(dir_.filePath(QStringLiteral("odbcinst.ini")));
        // Appends, because registering the data source has already put the driver's entry in this
        // file.
        QVERIFY(inst.open(QIODevice::Append));
        inst.write(QByteArray("[FreeTDS (SQLite)]\nDriver=") + testsupport::SqliteOdbcDriver + "\n");
    }

    // Follows one source from the dialog's list to a record in the table window, using the
    // dialog's own result to open it.
    void dataSourceOpenedInTheMainWindow()
    {
        shelltest::MainFixture f;
        TfrmMain& main = f.create();
        // The fixture's library is closed first, so that what is open later can only be the
        // external source.
        main.CloseLibrary();

        TfrmConnectdb dialog(nullptr);
        // The position in the driver list is not the kind: item 4 gives kind 7, while items 2 and
        // 3 give kinds 2 and 3.
        dialog.Driver->setCurrentIndex(4);
        QVERIFY(dialog.DataSources->findText(QStringLiteral("zeltest")) >= 0);
        // With the user name empty, the target is the bare "DSN=zeltest" checked below.
        dialog.edtUsername->clear();
        dialog.DataSources->setCurrentText(QStringLiteral("zeltest"));
        QString error;
        const ConnectChoice choice = dialog.choice(error);
        QVERIFY(error.isEmpty());
        QCOMPARE(choice.kind, 7);
        QCOMPARE(choice.target, QStringLiteral("DSN=zeltest"));

        QVERIFY(main.OpenExternalFile(choice.kind, choice.target));
        QVERIFY(session().LibraryReady);
        QVERIFY(session().ExternalSourceMode);
        QTreeWidgetItem* root = main.TreeView2->topLevelItem(0);
        QStringList names;
        for (int i = 0; i < root->childCount(); ++i)
            names << root->child(i)->text(0);
        QVERIFY(names.contains(QStringLiteral("人员")));
        QVERIFY(names.contains(QStringLiteral("日志")));
        // The names were collected in the order of the children, so a name's position in the list
        // is also its child's index.
        main.TreeView2Click(root->child(int(names.indexOf(QStringLiteral("人员")))));
        QVERIFY(frmDBGrid);
        // The two people inserted in initTestCase; the last of them is 胡喆.
        QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 2);
        frmDBGrid->ADOQuery->last();
        QCOMPARE(frmDBGrid->ADOQuery->fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("胡喆"));
        main.CloseLibrary();
        delete frmDBGrid;
    }

    // "建立数据库应用" for a SQL Server database: once connected it gets the system tables and the
    // admin user, shown in the table tree; a second run skips the tables that exist and adds no
    // second admin.
    void systemTablesOnAServerDatabase()
    {
        shelltest::MainFixture f;
        TfrmMain& main = f.create();
        main.CloseLibrary();
        // A failing QVERIFY returns from the function at once, so the clean-up sits in a
        // destructor. This object is declared after the fixture and therefore destroyed before it,
        // while the main window still exists.
        struct Closed {
            TfrmMain& main;
            ~Closed()
            {
                main.CloseLibrary();
                session().ExternalSourceMode = false;
            }
        } closed{main};
        QTemporaryDir dir;
        zel::text::IniFile ini(dir.filePath(QStringLiteral("zel2000.ini")));
        session().ExternalSourceMode = true;
        TfrmConnectdb dialog(&ini);
        // Item 0 is SQL Server. It finds the entry named after FreeTDS that initTestCase added, so
        // the database field can hold the path of a SQLite file.
        dialog.Driver->setCurrentIndex(0);
        // This folder is the test's own, so the file is not the server.db that initTestCase
        // filled.
        dialog.edtdatabase->setText(dir.filePath(QStringLiteral("server.db")));
        dialog.edtUsername->clear();
        dialog.chkDB->setVisible(true); // offered with the "sqlserver" parameter
        dialog.chkDB->setChecked(true);
        // The dialog hands its choice to this function and takes the result as success or failure.
        // The library's connection is closed before the source is opened.
        QVERIFY(dialog.tryConnect([&](const ConnectChoice& c) {
            DModule->ADOConnection->close();
            return main.OpenExternalFile(c.kind, c.target);
        }));
        QVERIFY(session().ExternalSourceMode);
        // The system tables are created only after the function above has opened the source, so
        // the tree is filled again to show them.
        main.FillExternalTableTree();
        QTreeWidgetItem* root = main.TreeView2->topLevelItem(0);
        QStringList names;
        for (int i = 0; i < root->childCount(); ++i)
            names << root->child(i)->text(0).toUpper();
        // (The dictionary's column "IsNull" is a keyword of SQLite, which stands in for the server
        // here: that one table is SQL Server's only.)
        for (const char* table : {"USYS_SYSTEM", "USYS_USERS", "USYS_DISPLIST", "USYS_MASTDETAIL", "USYS_EVERYDAY"})
            QVERIFY2(names.contains(QLatin1String(table)), table);

        // The cast gives null for any other kind of source; the check below stops the test before
        // the pointer is used.
        auto* server = dynamic_cast<zel::sources::OdbcSource*>(ExternalSourceSession::current().source());
        QVERIFY(server);
        const int statements = int(SystemTableStatements().size());
        QCOMPARE(CreateServerSystemTables(*server), statements - 1); // every table exists; no row added
        const auto admins = server->query(QStringLiteral("select uid, ulevel from USYS_USERS"))->readAll();
        QCOMPARE(admins.size(), 1);
        QCOMPARE(admins[0][0].toString(), QStringLiteral("admin"));
    }

    // A data source that does not connect: the driver's message, nothing open.
    void failedConnectionLeavesNothingOpen()
    {
        shelltest::MainFixture f;
        TfrmMain& main = f.create();
        main.CloseLibrary();
        // The list is shared with the earlier tests, and exactly one message is expected below.
        testsupport::messages.clear();
        // 7 is the kind that the dialog gives for a data source.
        QVERIFY(!main.OpenExternalFile(7, QStringLiteral("DSN=nosuchsource")));
        QVERIFY(!session().LibraryReady);
        QVERIFY(!session().ExternalSourceMode);
        QCOMPARE(testsupport::messages.size(), 1);
        QVERIFY(!main.CloseProject->isEnabled());
    }

    // Drivers without their ODBC driver, a share that is not mounted, a file that is not there:
    // a clear message and nothing to connect; the entries of a confirmed dialog are remembered.
    void dialogChoices()
    {
        QTemporaryDir dir;
        zel::text::IniFile ini(dir.filePath(QStringLiteral("zel2000.ini")));
        session().ExternalSourceMode = true;
        TfrmConnectdb dialog(&ini);
        // The ini file does not exist yet, so these three are the dialog's defaults.
        QCOMPARE(dialog.edtServer->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(dialog.edtdatabase->text(), QStringLiteral("vobn"));
        QCOMPARE(dialog.edtUsername->text(), QStringLiteral("sa"));
        QString error;
        dialog.Driver->setCurrentIndex(1);
        // Kind 0 means there is nothing to connect; the reason is in the error text.
        QCOMPARE(dialog.choice(error).kind, 0);
        QVERIFY(error.contains(QStringLiteral("Oracle")));
        dialog.Driver->setCurrentIndex(2);
        error.clear();
        dialog.choice(error);
        QVERIFY(error.contains(QStringLiteral("共享名")));
        // Without a server the path is taken as a local file, so the complaint changes to a file
        // that does not exist.
        dialog.edtServer->clear();
        dialog.edtdatabase->setText(dir.filePath(QStringLiteral("none.mdb")));
        // Cleared before each call, so that a text left by the previous one cannot satisfy the
        // next check.
        error.clear();
        dialog.choice(error);
        QVERIFY(error.contains(QStringLiteral("不存在")));
        dialog.Driver->setCurrentIndex(3);
        // An empty file is enough, because the choice needs it to exist and does not look at its
        // content.
        QFile dbf(dir.filePath(QStringLiteral("a.dbf")));
        QVERIFY(dbf.open(QIODevice::WriteOnly));
        dbf.close();
        dialog.edtdatabase->setText(dbf.fileName());
        dialog.edtPassword->setText(QStringLiteral("pw"));
        error.clear();
        const ConnectChoice c = dialog.choice(error);
        QVERIFY(error.isEmpty());
        QCOMPARE(c.kind, 3);
        dialog.remember();
        // A second object reads what has reached the file.
        zel::text::IniFile again(dir.filePath(QStringLiteral("zel2000.ini")));
        // The default -1 cannot be mistaken for the expected driver item 3.
        QCOMPARE(again.readInteger(QStringLiteral("DATABASE"), QStringLiteral("ServerId"), -1), 3);
        // The password is stored in encoded form, so it is read as bytes and decoded before
        // comparing.
        QCOMPARE(DecodePasswordShift(again.readBytes(QStringLiteral("DATABASE"), QStringLiteral("PASSWORD"))),
                 QStringLiteral("pw"));
        session().ExternalSourceMode = false;
    }

    // An Access file on another computer: its share is mounted through gio with the dialog's user
    // and password (on gio's input), and the file is read on the mount; a refused password names
    // the share.
    void fileOnAnotherComputer()
    {
        testsupport::FakeGio gio("geheim");
        QDir().mkpath(gio.share() + QStringLiteral("/财务"));
        QFile mdb(gio.share() + QStringLiteral("/财务/账目.mdb"));
        QVERIFY(mdb.open(QIODevice::WriteOnly));
        mdb.close();
        session().ExternalSourceMode = true;
        TfrmConnectdb dialog(nullptr);
        dialog.Driver->setCurrentIndex(2);
        dialog.edtServer->setText(QStringLiteral("fileserver"));
        // The first part is the share and the rest is the path inside it: 公共 is mounted from
        // fileserver, and 财务\账目.mdb is then looked up below the mount.
        dialog.edtdatabase->setText(QStringLiteral("公共\\财务\\账目.mdb"));
        dialog.edtUsername->setText(QStringLiteral("clerk"));
        dialog.edtPassword->setText(QStringLiteral("wrong"));
        QString error;
        // The refused password gives kind 0, and the error names the share in its Windows form.
        QCOMPARE(dialog.choice(error).kind, 0);
        QVERIFY2(error.contains(QStringLiteral("\\\\fileserver\\公共")), qPrintable(error));
        dialog.edtPassword->setText(QStringLiteral("geheim"));
        error.clear();
        const ConnectChoice c = dialog.choice(error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(c.kind, 2);
        // The target is the local path on the mount, with slashes, and not the network name.
        QCOMPARE(c.target, mdb.fileName());
        // Arguments of a running program can be seen by other processes, so the password must not
        // be among them.
        QVERIFY(!gio.arguments().contains(QStringLiteral("geheim")));
        QVERIFY(gio.arguments().contains(QStringLiteral("mount smb://fileserver/")));
        session().ExternalSourceMode = false;
    }

    // The accepted range ends at 15: that value is kept, while 16, 0 and negative numbers fall
    // back to 2 seconds.
    void timeouts_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("seconds");
        QTest::newRow("0") << 0 << 2;
        QTest::newRow("negative") << -3 << 2;
        QTest::newRow("16") << 16 << 2;
        QTest::newRow("15") << 15 << 15;
        QTest::newRow("5") << 5 << 5;
    }
    void timeouts()
    {
        QFETCH(int, stored);
        QFETCH(int, seconds);
        QCOMPARE(DatabaseTimeout(stored), seconds);
    }

    // The driver's name stands in braces in each row; the other values get them only where needed,
    // and an empty field loses its whole key.
    void connectionStrings_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "FreeTDS"
                               << "10.0.0.5"
                               << "zel"
                               << "sa"
                               << "pw"
                               << "DRIVER={FreeTDS};SERVER=10.0.0.5;DATABASE=zel;UID=sa;PWD=pw";
        QTest::newRow("empty fields left out") << "SQLite3"
                                               << ""
                                               << "/data/a.db"
                                               << ""
                                               << ""
                                               << "DRIVER={SQLite3};DATABASE=/data/a.db";
        // A semicolon would end the value early, so it is put in braces, and a closing brace
        // inside is doubled: a;b}c becomes {a;b}}c}.
        QTest::newRow("a password with ; and }") << "FreeTDS"
                                                 << "h"
                                                 << "d"
                                                 << "u"
                                                 << "a;b}c"
                                                 << "DRIVER={FreeTDS};SERVER=h;DATABASE=d;UID=u;PWD={a;b}}c}";
    }
    void connectionStrings()
    {
        QFETCH(QString, driver);
        QFETCH(QString, server);
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        QCOMPARE(BuildOdbcConnectionString(driver, server, database, user, password), expected);
    }
};

QTEST_MAIN(OdbcConnectionTest)
#include "OdbcConnectionTest.moc"
