// An import killed with SIGKILL at a random moment: the library stays whole (integrity check
// "ok") and holds either every imported row or none. The test runs itself as the importing child
// ("--import <library> <csv>"), which says "start" right before the import and "done" after it.

#include "library/records/ImportRows.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/sources/ExternalTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

#include <sqlite3.h>

using namespace zel;

namespace {

// The CSV is written with this many rows, and a killed import may leave this count or 0; 1 to 3999
// means a torn import.
constexpr int Rows = 4000;
constexpr int Kills = 20;

// The child's side of the test. It returns 0 when the import ends as Done, 2 for another outcome
// and 3 when a DbError is thrown, with its message on stderr.
int runImport(const QString& library, const QString& csv)
{
    try {
        zel::db::Connection conn;
        conn.openFile(library, false);
        zel::db::Query target(&conn);
        target.setSql(QStringLiteral("select * from 导入"));
        target.open();
        auto source = zel::sources::openSourceFile(csv);
        auto table = source->table(zel::sources::tableNameOfFile(csv));
        // Said only after both the library and the source are open, so the parent's clock leaves
        // out the start-up. Stdout is a pipe here and buffered, so without the flush the parent
        // would see the word late.
        std::fputs("start\n", stdout);
        std::fflush(stdout);
        const ImportResult result = ImportRows(*table, target, ImportOptions{});
        if (result.outcome != ImportResult::Outcome::Done)
            return 2;
        std::fputs("done\n", stdout);
        std::fflush(stdout);
        return 0;
    } catch (const zel::db::DbError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 3;
    }
}

// The rows in the table, or -1 when the library is not whole (report: what the check said).
int checkedRows(const QString& library, QString& report)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing library is an error rather than a new empty database.
    // Write access is needed to roll back a journal. The handle is closed even after a failed
    // open, as SQLite requires.
    if (sqlite3_open_v2(QFile::encodeName(library).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        report = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return -1;
    }
    // Gives the first column of the first row as text, or SQLite's error text, which is fetched
    // before finalizing the statement.
    auto scalar = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        QString out = QStringLiteral("(no answer)");
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else
            out = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return out;
    };
    // Opening rolls back what a killed writer left in its journal.
    report = scalar("pragma integrity_check");
    // Tells a real count of 0 from a failed query, whose error text does not convert to a number
    // and so ends as -1.
    bool counted = false;
    const int rows = scalar("select count(*) from 导入").toInt(&counted);
    sqlite3_close(db);
    return report == u"ok" && counted ? rows : -1;
}

} // namespace

// The CSV and the empty library are made once; each run then works on its own copy of that
// library.
class ImportKillTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString csv_, empty_;

    QString freshLibrary(int n)
    {
        // QFile::copy does not overwrite, so an older file of this name has to go first.
        const QString path = dir_.filePath(QStringLiteral("lib%1.zel").arg(n));
        QFile::remove(path);
        QFile::copy(empty_, path);
        return path;
    }

    // Starts the child and waits for its "start"; the clock runs from there.
    bool startChild(QProcess& p, const QString& library, QElapsedTimer& clock)
    {
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import"), library, csv_});
        // Each wait lasts up to 10 seconds and also ends when the child exits, so a child that
        // fails early gives false.
        while (p.waitForReadyRead(10000)) {
            if (p.readAll().contains("start")) {
                clock.start();
                return true;
            }
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        csv_ = dir_.filePath(QStringLiteral("导入.csv"));
        QFile f(csv_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Codes run from EQ100000 to EQ103999, eight characters in a VARCHAR(10) column, and
        // quantities from 0 to 96.
        QByteArray text = "code,name,qty\r\n";
        for (int i = 0; i < Rows; ++i)
            text += "EQ" + QByteArray::number(100000 + i) + ",name " + QByteArray::number(i) + ","
                + QByteArray::number(i % 97) + "\r\n";
        f.write(text);
        f.close();
        empty_ = dir_.filePath(QStringLiteral("empty.zel"));
        zel::db::Connection conn;
        conn.openFile(empty_, true);
        conn.execute(QStringLiteral("create table 导入 (ID COUNTER PRIMARY KEY, code VARCHAR(10), name VARCHAR(20), "
                                    "qty INTEGER)"));
    }

    void killedImportLeavesAllRowsOrNone()
    {
        // One whole run: every row arrives, and how long the import takes.
        QElapsedTimer clock;
        QProcess whole;
        const QString first = freshLibrary(0);
        QVERIFY(startChild(whole, first, clock));
        QVERIFY(whole.waitForFinished(60000));
        // At least 1 ms, because the random range below is derived from it and must not be empty.
        const qint64 span = std::max<qint64>(clock.elapsed(), 1);
        QCOMPARE(whole.exitCode(), 0);
        QString report;
        QCOMPARE(checkedRows(first, report), Rows);

        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        int none = 0, all = 0;
        for (int n = 1; n <= Kills; ++n) {
            const QString library = freshLibrary(n);
            QProcess child;
            QVERIFY(startChild(child, library, clock));
            // Anywhere in the import, its commit included.
            const qint64 at = qint64(random.bounded(quint32(span * 1000 * 11 / 10)));
            // The delay is in microseconds and reaches a tenth past the whole run: a span of 500
            // ms gives 0 to 549999. The loop also ends once the child is seen to have stopped.
            while (clock.nsecsElapsed() / 1000 < at && child.state() == QProcess::Running)
                QThread::usleep(200);
            child.kill();
            // The child must be gone before the check opens the library, or its locks and
            // unfinished writes could still be in play.
            QVERIFY(child.waitForFinished(10000));
            const int rows = checkedRows(library, report);
            const QString where = QStringLiteral("seed %1, kill %2 at %3 us: ").arg(seed).arg(n).arg(at);
            QVERIFY2(rows >= 0, qPrintable(where + report));
            QVERIFY2(rows == 0 || rows == Rows, qPrintable(where + QString::number(rows) + QStringLiteral(" rows")));
            (rows == 0 ? none : all) += 1;
        }
        // The split is only reported: it depends on timing, and no share of either result is
        // demanded.
        qInfo("%d kills left no rows, %d every row", none, all);
    }
};

int main(int argc, char** argv)
{
    // The child branch must come before QTest::qExec, which would take "--import" for a test
    // option.
    if (argc == 4 && qstrcmp(argv[1], "--import") == 0) {
        QCoreApplication app(argc, argv);
        return runImport(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    ImportKillTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ImportKillTest.moc"
