// The backup/restore window: a missing file does nothing, a file that is no library is refused,
// a confirmed restore replaces the library and ends the program, "No" keeps everything.

#include "../../library/LibraryFixture.h"

#include "library/core/Session.h"
#include "library/maintenance/LibraryExchange.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "shell/BackupWindows.h"
#include "support/RecordedMessages.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace zel;

using testsupport::messages;

// Each data row makes a library with one record, backs it up, adds a second record and then runs
// the window's restore on the chosen file. The record count shows which copy is in place: 1 after
// a restore, 2 if the library was left alone. Hooks answer the question, record messages and note
// the end of the program, so they must be set before RestoreClick.
class BackupWindowTest : public QObject {
    Q_OBJECT

private slots:
    void restore_data()
    {
        QTest::addColumn<QString>("file"); // "backup", "missing", "text"
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");
        QTest::newRow("restored") << "backup" << true << "恢复成功! \r\n系统关闭后，请重新登录!" << 1;
        QTest::newRow("no to the question") << "backup" << false << "" << 2;
        // The answer is yes here and in the next row, so it is the file and not the question that
        // stops the restore.
        QTest::newRow("missing file") << "missing" << true << "" << 2;
        QTest::newRow("not a library") << "text" << true << "无效的数据库格式，请确认!" << 2;
    }
    void restore()
    {
        QFETCH(QString, file);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        QFETCH(int, rows);
        LibraryFixture f;
        CreateSystemTables();
        session().CurrentLibraryPath = f.path;
        ShowMessageHook = testsupport::recordMessage;
        messages.clear();
        f.db().execute(QStringLiteral("create table t (a int)"));
        f.db().execute(QStringLiteral("insert into t values (1)"));
        const QString backup = f.dir.filePath(QStringLiteral("vobn1.zel"));
        BackupLibraryFile(f.path, backup);
        f.db().execute(QStringLiteral("insert into t values (2)"));
        // Only this case needs another file; for "missing" the name used below is never created.
        if (file == u"text") {
            QFile out(backup + QStringLiteral(".txt"));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("text");
        }
        bool ended = false;
        // The hook refers to a local variable, so it is valid only during this call; each row
        // installs its own.
        RestoreDoneHook = [&] { ended = true; };
        BackupQuestionHook = [answer](const QString&) { return answer; };

        Tfrmbfhf window;
        window.Edit2->setText(file == u"backup"     ? backup
                                  : file == u"text" ? backup + QStringLiteral(".txt")
                                                    : backup + QStringLiteral(".none"));
        window.RestoreClick();
        // Only the "restored" row has a message with this beginning, so the other three require
        // that the program was not ended.
        QCOMPARE(ended, message.startsWith(QStringLiteral("恢复成功")));
        if (message.isEmpty())
            QVERIFY(messages.isEmpty());
        else
            QVERIFY(messages.last().text.contains(message));
        // Counted through the fixture's own connection, which must still work after its file was
        // replaced.
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from t")).toInt(), rows);
    }
};

QTEST_MAIN(BackupWindowTest)
#include "BackupWindowTest.moc"
