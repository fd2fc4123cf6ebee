// A process killed while it changes a column of a large table (the table rebuilt row by row):
// the library file stays sound, the table has its old or its new column type, every row with
// its rowid and values, and its indexes.

#include "platform/db/Connection.h"
#include "platform/db/NativeHandle.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/types.h>

using zel::db::Connection;

namespace {

constexpr int Rows = 200000;
constexpr int Kept = Rows - Rows / 5; // every fifth rowid deleted: the rowids have gaps

// Runs SQLite SQL on the connection's own handle; false with the engine's message on failure.
bool native(Connection& c, const char* sql)
{
    char* error = nullptr;
    const bool ok = sqlite3_exec(zel::db::nativeHandle(c), sql, nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        qWarning("%s", error);
    sqlite3_free(error);
    return ok;
}

QString declaredType(Connection& c)
{
    for (const zel::db::ColumnInfo& col : c.columns(QStringLiteral("明细")))
        if (col.name == u"数量")
            return col.declaredType.toUpper();
    return QString();
}

QStringList indexNames(Connection& c)
{
    QStringList names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(zel::db::nativeHandle(c),
                       "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '明细' ORDER BY name", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
}

qint64 nativeNumber(Connection& c, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(zel::db::nativeHandle(c), sql, -1, &st, nullptr);
    const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

} // namespace

class KilledColumnChangeTest : public QObject {
    Q_OBJECT

private slots:
    void killedDuringTheRebuild()
    {
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/zel_column_change");
        QVERIFY2(QFile::exists(helper), qPrintable(helper));
        QTemporaryDir dir;
        const QString original = dir.filePath(QStringLiteral("original.zel"));
        QStringList indexes;
        {
            Connection c;
            c.openFile(original, true);
            c.execute(QStringLiteral("create table 明细 (编号 varchar(12), 数量 integer, 名称 varchar(20), "
                                     "constraint 明细_编号 unique (编号))"));
            c.execute(QStringLiteral("create index 明细_数量 on 明细 (数量)"));
            QVERIFY(native(
                c,
                "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                "INSERT INTO 明细 (rowid, 编号, 数量, 名称) SELECT i, 'B' || i, i * 7 % 1000, '名称' || i FROM n; "
                "DELETE FROM 明细 WHERE rowid % 5 = 0; COMMIT"));
            indexes = indexNames(c);
            QCOMPARE(indexes.size(), 2);
            QCOMPARE(declaredType(c), QStringLiteral("INTEGER"));
        }

        // A first run to its end tells how long the change takes; the others are killed at
        // points spread over that time.
        qint64 duration = 0;
        int inside = 0;
        const QList<double> at{-1, 0.1, 0.4, 0.7};
        for (int round = 0; round < at.size(); ++round) {
            const QString file = dir.filePath(QStringLiteral("round%1.zel").arg(round));
            QVERIFY(QFile::copy(original, file));
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p.setProcessEnvironment(env);
            p.start(helper, {file});
            QVERIFY(p.waitForStarted(10000));
            QVERIFY(p.waitForReadyRead(20000));
            QVERIFY(p.readLine().startsWith("begun"));
            if (at[round] < 0) {
                QElapsedTimer clock;
                clock.start();
                QVERIFY(p.waitForFinished(120000));
                duration = clock.elapsed();
                QVERIFY2(p.exitCode() == 0 && p.readAll().contains("done"), p.readAllStandardError().constData());
            } else {
                QTest::qWait(int(duration * at[round]));
                // QProcess::kill sends SIGKILL, and nothing once the child has ended (a pid of 0
                // given to kill() would take this whole process group with it).
                if (p.state() == QProcess::Running) {
                    p.kill();
                    QVERIFY(p.waitForFinished(10000));
                }
            }
            // A journal left behind: the kill came while the change was being written.
            const bool hotJournal = QFile::exists(file + QStringLiteral("-journal"));
            inside += hotJournal ? 1 : 0;

            Connection c;
            c.openFile(file);
            QCOMPARE(c.scalar(QStringLiteral("select * from pragma_integrity_check")).toString(), QStringLiteral("ok"));
            QCOMPARE(c.tableNames(), QStringList{QStringLiteral("明细")});
            const QString type = declaredType(c);
            if (at[round] < 0)
                QCOMPARE(type, QStringLiteral("FLOAT"));
            else if (hotJournal)
                QCOMPARE(type, QStringLiteral("INTEGER"));
            else
                QVERIFY2(type == u"INTEGER" || type == u"FLOAT", qPrintable(type));
            QCOMPARE(nativeNumber(c, "SELECT count(*) FROM 明细"), qint64(Kept));
            QCOMPARE(
                nativeNumber(c,
                             "SELECT count(*) FROM 明细 WHERE rowid % 5 = 0 OR rowid > 200000 OR 编号 <> 'B' || rowid "
                             "OR 数量 <> rowid * 7 % 1000 OR 名称 <> '名称' || rowid"),
                qint64(0));
            QCOMPARE(indexNames(c), indexes);
            QCOMPARE(nativeNumber(c, "SELECT count(*) FROM 明细 INDEXED BY 明细_数量 WHERE 数量 = 7"),
                     nativeNumber(c, "SELECT count(*) FROM 明细 NOT INDEXED WHERE 数量 = 7"));
            c.close();
            QFile::remove(file);
        }
        QVERIFY2(inside > 0, "no kill came while the change was written");
    }
};

QTEST_GUILESS_MAIN(KilledColumnChangeTest)
#include "KilledColumnChangeTest.moc"
