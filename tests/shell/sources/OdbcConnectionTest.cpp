// The connection dialog's code with a real ODBC driver (the SQLite ODBC driver registered in a
// test odbcinst.ini through ODBCSYSINI): the data source listed, its connection string, the source
// opened in the main window, its tables listed and one shown in the table window; and the
// connection strings built from a driver's fields.

#include "../mainwindow/MainFixture.h"

#include "library/Globals.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "shell/TfrmConnectdb.h"
#include "shell/TfrmMain.h"
#include "support/RecordedMessages.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <sqlite3.h>

namespace {
const char* DriverPath = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
}

class OdbcConnectionTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QString::fromLatin1(DriverPath)))
            QSKIP("the SQLite ODBC driver (libsqliteodbc) is not installed");
        const QString database = dir_.filePath(QStringLiteral("server.db"));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(database.toUtf8().constData(), &db), SQLITE_OK);
        const char* sql = "create table 人员 (编号 integer primary key, 姓名 varchar(20), 部门 varchar(20));"
                          "insert into 人员 values (1, '张伟', '办公室');"
                          "insert into 人员 values (2, '胡喆', '档案室');"
                          "create table 日志 (内容 varchar(50));";
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QFile inst(dir_.filePath(QStringLiteral("odbcinst.ini")));
        QVERIFY(inst.open(QIODevice::WriteOnly));
        inst.write(QByteArray("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=") + DriverPath + "\n");
        inst.close();
        QFile ini(dir_.filePath(QStringLiteral("odbc.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[zeltest]\nDriver=SQLite3\nDatabase=" + database.toUtf8() + "\n");
        ini.close();
        qputenv("ODBCSYSINI", dir_.path().toUtf8());
        qputenv("ODBCINI", dir_.filePath(QStringLiteral("odbc.ini")).toUtf8());
    }

    void dataSourceOpenedInTheMainWindow()
    {
        shelltest::MainFixture f;
        TfrmMain& main = f.create();
        main.CloseLibrary();

        TfrmConnectdb dialog;
        QVERIFY(dialog.Drivers->findText(QStringLiteral("SQLite3")) >= 0);
        dialog.DataSources->setCurrentText(QStringLiteral("zeltest"));
        QCOMPARE(dialog.connectionString(), QStringLiteral("DSN=zeltest"));

        QVERIFY(main.OpenExternalFile(7, dialog.connectionString()));
        QVERIFY(LibraryReady);
        QVERIFY(ExternalSourceMode);
        QTreeWidgetItem* root = main.TreeView2->topLevelItem(0);
        QStringList names;
        for (int i = 0; i < root->childCount(); ++i)
            names << root->child(i)->text(0);
        QVERIFY(names.contains(QStringLiteral("人员")));
        QVERIFY(names.contains(QStringLiteral("日志")));
        main.TreeView2Click(root->child(int(names.indexOf(QStringLiteral("人员")))));
        QVERIFY(frmDBGrid);
        QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 2);
        frmDBGrid->ADOQuery->last();
        QCOMPARE(frmDBGrid->ADOQuery->fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("胡喆"));
        main.CloseLibrary();
        delete frmDBGrid;
    }

    // A data source that does not connect: the driver's message, nothing open.
    void failedConnectionLeavesNothingOpen()
    {
        shelltest::MainFixture f;
        TfrmMain& main = f.create();
        main.CloseLibrary();
        testsupport::messages.clear();
        QVERIFY(!main.OpenExternalFile(7, QStringLiteral("DSN=nosuchsource")));
        QVERIFY(!LibraryReady);
        QVERIFY(!ExternalSourceMode);
        QCOMPARE(testsupport::messages.size(), 1);
        QVERIFY(!main.CloseProject->isEnabled());
    }

    void connectionStrings_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "FreeTDS" << "10.0.0.5" << "zel" << "sa" << "pw"
                               << "DRIVER={FreeTDS};SERVER=10.0.0.5;DATABASE=zel;UID=sa;PWD=pw";
        QTest::newRow("empty fields left out") << "SQLite3" << "" << "/data/a.db" << "" << ""
                                               << "DRIVER={SQLite3};DATABASE=/data/a.db";
        QTest::newRow("a password with ; and }") << "FreeTDS" << "h" << "d" << "u" << "a;b}c"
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
