// Library files: backup names, the backups of the open library, the date of the last automatic
// backup, and the creation of a new library.

#include "../../LibraryFixture.h"

#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/FileUtils.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"

#include "support/RecordedMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace zel;

namespace {

using testsupport::Message;
using testsupport::messages;
using testsupport::recordMessage;

// The stand-in file dialog: answers with dialogAnswer and remembers what it was asked.
QString dialogAnswer;
QList<FileDialogRequest> dialogRequests;

QString answerDialog(FileDialogRequest& request)
{
    dialogRequests.append(request);
    return dialogAnswer;
}

// A library on the data module's connection and a program folder of its own.
class FilesFixture : public LibraryFixture {
public:
    FilesFixture()
    {
        CreateSystemTables();
        ProgramDir = programDir.path() + QLatin1Char('/');
        session().CurrentLibraryPath = path;
        messages.clear();
        dialogRequests.clear();
        dialogAnswer.clear();
        ShowMessageHook = recordMessage;
        FileDialogHook = answerDialog;
    }

    QTemporaryDir programDir;
};

QStringList backupFolderEntries()
{
    return QDir(ProgramDir + QStringLiteral("backup")).entryList(QDir::Files);
}

} // namespace

class LibraryFilesTest : public QObject {
    Q_OBJECT

private slots:
    void backupName_data();
    void backupName();
    void backupDate();
    void backupToFolder();
    void backupToFolderWithoutFolderCreated();
    void backupAs();
    void newLibrary();
    void newLibraryRefused_data();
    void newLibraryRefused();
};

void LibraryFilesTest::backupName_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relative") << "data/vobn.zel"
                              << "vobn1903031405.zel";
    QTest::newRow("stored separators") << "data\\vobn.zel"
                                       << "vobn1903031405.zel";
    QTest::newRow("absolute") << "/srv/库/人事.ZEL"
                              << "人事1903031405.ZEL";
    QTest::newRow("extension twice") << "a.zel.zel"
                                     << "a.zel1903031405.zel";
    QTest::newRow("no extension") << "/tmp/lib"
                                  << "lib1903031405";
}

void LibraryFilesTest::backupName()
{
    QFETCH(QString, library);
    QFETCH(QString, expected);
    QCOMPARE(BackupFileName(library, QDateTime(QDate(2019, 3, 3), QTime(14, 5, 59))), expected);
}

void LibraryFilesTest::backupDate()
{
    FilesFixture f;
    const QDateTime now(QDate(2024, 5, 31), QTime(12, 0));
    QVERIFY(!f.db().tableExists(QStringLiteral("usys_backup")));

    // A new library has never been backed up: the table is made and the backup is due.
    QVERIFY(BackupIsDue(now));
    QVERIFY(f.db().tableExists(QStringLiteral("usys_backup")));

    QVERIFY(StampBackupDate(now.addDays(-29)));
    QVERIFY(!BackupIsDue(now));
    QVERIFY(StampBackupDate(now.addDays(-31)));
    QVERIFY(BackupIsDue(now));
    // The stamp replaces the date; it never adds a second row.
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from usys_backup")).toInt(), 1);

    // A row without a date counts as no backup.
    f.db().execute(QStringLiteral("update usys_backup set backupdate=null"));
    QVERIFY(BackupIsDue(now));

    // Without a library nothing is due and nothing can be stamped.
    f.db().close();
    QVERIFY(!BackupIsDue(now));
    QVERIFY(!StampBackupDate(now));
}

void LibraryFilesTest::backupToFolder()
{
    FilesFixture f;
    f.db().execute(QStringLiteral("insert into usys_setup(title) values('备份检查')"));

    QVERIFY(BackupLibraryToFolder());
    QStringList entries = backupFolderEntries();
    QCOMPARE(entries.size(), 1);
    QVERIFY(entries[0].startsWith(QStringLiteral("test")));
    QVERIFY(entries[0].endsWith(QStringLiteral(".zel")));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text,
             QStringLiteral("数据库文件") + ProgramDir + QStringLiteral("backup/") + entries[0]
                 + QStringLiteral("备份成功！"));

    // The copy is a library with the same rows.
    zel::db::Connection copy;
    copy.open(LibraryConnectionString(ProgramDir + QStringLiteral("backup/") + entries[0]));
    QCOMPARE(copy.scalar(QStringLiteral("select title from usys_setup")).toString(), QStringLiteral("备份检查"));
    copy.close();

    // A second backup within the same minute finds its file and copies nothing (unless the
    // minute turned in between, when it makes a second, equally valid copy).
    const bool second = BackupLibraryToFolder();
    if (!second) {
        QCOMPARE(messages.last().text,
                 QStringLiteral("数据库文件") + ProgramDir + QStringLiteral("backup/") + entries[0]
                     + QStringLiteral("已经存在！"));
        QCOMPARE(backupFolderEntries().size(), 1);
    }

    // A bare file name is a file in the program folder, and the path is kept absolute.
    QFile::copy(f.path, ProgramDir + QStringLiteral("bare.zel"));
    session().CurrentLibraryPath = QStringLiteral("bare.zel");
    QVERIFY(BackupLibraryToFolder());
    QCOMPARE(session().CurrentLibraryPath, ProgramDir + QStringLiteral("bare.zel"));

    // A library file that is gone: the failure is reported and nothing counts as backed up.
    messages.clear();
    session().CurrentLibraryPath = ProgramDir + QStringLiteral("gone.zel");
    QVERIFY(!BackupLibraryToFolder());
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].text.endsWith(QStringLiteral("备份失败！")));
    QCOMPARE(messages[0].icon, MessageIcon::Error);
}

void LibraryFilesTest::backupToFolderWithoutFolderCreated()
{
    FilesFixture f;
    // A file where the folder should be.
    QFile blocker(ProgramDir + QStringLiteral("backup"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        BackupLibraryToFolder();
        QFAIL("no error");
    } catch (const FileError& e) {
        QCOMPARE(e.message(), QStringLiteral("Cannot create backup"));
    }
}

void LibraryFilesTest::backupAs()
{
    FilesFixture f;
    const QString target = ProgramDir + QStringLiteral("copy.zel");

    // Cancelled: nothing.
    QVERIFY(!BackupLibraryAs());
    QCOMPARE(dialogRequests.size(), 1);
    QVERIFY(dialogRequests[0].save);
    QCOMPARE(dialogRequests[0].title, QStringLiteral("库文件备份"));
    QCOMPARE(dialogRequests[0].filter, QStringLiteral("库文件|*.zel"));
    QVERIFY(dialogRequests[0].fileName.startsWith(QStringLiteral("test")));
    QVERIFY(messages.isEmpty());

    dialogAnswer = target;
    QVERIFY(BackupLibraryAs());
    QVERIFY(QFileInfo(target).isFile());
    QCOMPARE(messages.last().text, QStringLiteral("数据库文件") + target + QStringLiteral("备份成功！"));

    QVERIFY(!BackupLibraryAs());
    QCOMPARE(messages.last().text, QStringLiteral("数据库文件") + target + QStringLiteral("已经存在！"));

    // An absolute library path is used as it is; a relative one below the program folder too.
    QFile::copy(f.path, ProgramDir + QStringLiteral("rel.zel"));
    {
        zel::db::Connection rel;
        rel.open(LibraryConnectionString(ProgramDir + QStringLiteral("rel.zel")));
        rel.execute(QStringLiteral("insert into usys_setup(title) values('相对路径的库')"));
    }
    session().CurrentLibraryPath = QStringLiteral("rel.zel");
    dialogAnswer = ProgramDir + QStringLiteral("copy2.zel");
    QVERIFY(BackupLibraryAs());
    QVERIFY(dialogRequests.last().fileName.startsWith(QStringLiteral("rel")));
    zel::db::Connection copy;
    copy.open(LibraryConnectionString(dialogAnswer));
    QCOMPARE(copy.scalar(QStringLiteral("select title from usys_setup")).toString(), QStringLiteral("相对路径的库"));
}

void LibraryFilesTest::newLibrary()
{
    FilesFixture f;
    f.db().execute(QStringLiteral("insert into usys_setup(title) values('旧库')"));
    session().LibraryReady = false;
    session().ExternalSourceMode = true;
    dialogAnswer = ProgramDir + QStringLiteral("新库");

    QVERIFY(NewLibraryFile());
    const QString file = ProgramDir + QStringLiteral("新库.zel");
    QCOMPARE(dialogRequests.size(), 1);
    QCOMPARE(dialogRequests[0].title, QStringLiteral("新建资源库"));
    QCOMPARE(dialogRequests[0].filter, QStringLiteral("系统库文件|*.zel"));
    QCOMPARE(dialogRequests[0].folder, ProgramDir);
    QVERIFY(!dialogRequests[0].save);

    // The data module now works on the new, complete library with its administrator.
    QCOMPARE(f.db().fileName(), file);
    QVERIFY(f.db().tableExists(QStringLiteral("usys_system")));
    QVERIFY(f.db().tableExists(QStringLiteral("usys_dict")));
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from usys_users where uid='admin'")).toInt(), 1);
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from usys_setup")).toInt(), 0);
    QCOMPARE(session().CurrentLibraryPath, file);
    QVERIFY(session().LibraryReady);
    QVERIFY(!session().ExternalSourceMode);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("数据库资源库文件\"新库.zel\"创建完成，欢迎使用!"));

    // The old library is as it was.
    zel::db::Connection old;
    old.open(LibraryConnectionString(f.path));
    QCOMPARE(old.scalar(QStringLiteral("select title from usys_setup")).toString(), QStringLiteral("旧库"));
}

void LibraryFilesTest::newLibraryRefused_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("cancelled") << QString() << QString();
    QTest::newRow("existing file") << "old.ZEL"
                                   << "数据库资源文件已经存在，请选择其他文件名!";
    QTest::newRow("existing without extension") << "old"
                                                << "数据库资源文件已经存在，请选择其他文件名!";
    QTest::newRow("no such folder") << "nowhere/new.zel"
                                    << "数据库资源库文件文件创建失败!";
}

void LibraryFilesTest::newLibraryRefused()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    FilesFixture f;
    QFile::copy(f.path, ProgramDir + QStringLiteral("old.zel"));
    QFile::copy(f.path, ProgramDir + QStringLiteral("old.ZEL"));
    session().LibraryReady = false;
    if (!answer.isEmpty())
        dialogAnswer = ProgramDir + answer;

    QVERIFY(!NewLibraryFile());
    QCOMPARE(f.db().fileName(), f.path);
    QCOMPARE(session().CurrentLibraryPath, f.path);
    QVERIFY(!session().LibraryReady);
    QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(messages[0].text, message);
    QVERIFY(!QFileInfo::exists(ProgramDir + QStringLiteral("nowhere")));
}

QTEST_GUILESS_MAIN(LibraryFilesTest)
#include "LibraryFilesTest.moc"
