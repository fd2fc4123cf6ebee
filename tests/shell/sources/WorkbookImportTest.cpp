// Whole applications imported from one workbook: sheets named like applications listed, rows
// appended by column name (after deleting the old rows when asked), one transaction per table,
// a failing table left as it was and named in the result while the others go on.

#include "../../library/LibraryFixture.h"

#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/office/XlsxWriter.h"
#include "shell/WorkbookImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace zel;

// Each case builds a fresh library in a LibraryFixture, registers applications as AppTitle and
// FirstTable pairs in usys_system, writes an xlsx file and runs ImportCheckedModules on it. What
// the import did is then judged by querying the tables and by the returned list of failures.
// CreateSystemTables has to run before the usys_system inserts, and the workbook has to be closed
// before openSourceFile reads it. The cases share no state beyond the writeWorkbook helper, which
// stands outside the slots so that Qt Test does not run it as a case.
class WorkbookImportTest : public QObject {
    Q_OBJECT

    static QString writeWorkbook(const QString& path)
    {
        // Cells are addressed as row, column from zero, and row 0 holds the column names. The
        // three sheets differ on purpose: one imports, one has no usys_system entry and one is
        // registered without a table.
        zel::office::XlsxWriter w(path);
        w.addSheet(QStringLiteral("人员档案"));
        // The third heading matches no column of 人员 and has no cells under it; the import has to
        // pass over it without failing the sheet.
        const QStringList heads{"姓名", "工资", "无此列"};
        for (int c = 0; c < heads.size(); ++c)
            w.writeText(0, c, heads[c]);
        w.writeText(1, 0, QStringLiteral("张三"));
        w.writeNumber(1, 1, 100);
        w.writeText(2, 0, QStringLiteral("李四"));
        w.writeNumber(2, 1, 200);
        w.addSheet(QStringLiteral("不是模块"));
        w.writeText(0, 0, QStringLiteral("姓名"));
        w.addSheet(QStringLiteral("设备管理")); // its table does not exist
        w.writeText(0, 0, QStringLiteral("编号"));
        w.writeText(1, 0, QStringLiteral("S1"));
        w.close();
        return path;
    }

private slots:
    void importIntoTheLibrary_data()
    {
        QTest::addColumn<bool>("deleteFirst");
        QTest::addColumn<int>("rows");
        // The table starts with one old row and the sheet brings two: 1 + 2 = 3 when appending, 2
        // when the old row is deleted first.
        QTest::newRow("append") << false << 3;
        QTest::newRow("delete first") << true << 2;
    }
    void importIntoTheLibrary()
    {
        QFETCH(bool, deleteFirst);
        QFETCH(int, rows);
        LibraryFixture f;
        CreateSystemTables();
        f.db().execute(QStringLiteral("insert into usys_system (AppTitle, FirstTable) values ('人员档案', '人员')"));
        // Registered, but 设备表 is never created, so this application is listed and then fails on
        // import.
        f.db().execute(QStringLiteral("insert into usys_system (AppTitle, FirstTable) values ('设备管理', '设备表')"));
        f.db().execute(QStringLiteral("create table 人员 (ID COUNTER PRIMARY KEY, 姓名 VARCHAR(20), 工资 DOUBLE)"));
        f.db().execute(QStringLiteral("insert into 人员 (姓名, 工资) values ('旧', 1)"));
        auto book = zel::sources::openSourceFile(writeWorkbook(f.dir.filePath(QStringLiteral("all.xlsx"))));

        // 不是模块 is missing from the list because no AppTitle equals that sheet name.
        QCOMPARE(WorkbookModuleTitles(*book, f.db()), (QStringList{"人员档案", "设备管理"}));
        QCOMPARE(GetModuleTable(f.db(), QStringLiteral("人员档案")), QStringLiteral("人员"));
        // The failing application goes first, so the rows found in 人员 afterwards show that the
        // import carried on past the failure.
        const QStringList failed = ImportCheckedModules(*book, f.db(),
                                                        {QStringLiteral("设备管理"), QStringLiteral("人员档案")},
                                                        deleteFirst);
        QCOMPARE(failed.size(), 1);
        // An entry is the application title, a full-width colon and then the reason; only the
        // title part is fixed here.
        QVERIFY(failed[0].startsWith(QStringLiteral("设备管理：")));
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 人员")).toInt(), rows);
        // The sum tells which rows are there: 100 + 200 = 300 from the sheet, plus 1 from the old
        // row when it is kept.
        QCOMPARE(f.db().scalar(QStringLiteral("select sum(工资) from 人员")).toDouble(), deleteFirst ? 300.0 : 301.0);
        // The failed table must not leave its transaction open on the shared connection.
        QVERIFY(!f.db().inTransaction());
    }

    // A picture column's cells name files: one beside the workbook is read; one outside its folder
    // is asked about once, before anything is read, and left out on 否. The files read are listed.
    void filesOutsideTheFolderAskedFirst()
    {
        LibraryFixture f;
        CreateSystemTables();
        f.db().execute(QStringLiteral("insert into usys_system (AppTitle, FirstTable) values ('人员档案', '人员')"));
        f.db().execute(QStringLiteral("create table 人员 (ID COUNTER PRIMARY KEY, 姓名 VARCHAR(20), 照片 IMAGE)"));
        const QString folder = f.dir.filePath(QStringLiteral("book"));
        QVERIFY(QDir().mkpath(folder));
        // Each file contains its own name, so the stored bytes show which file was read. The
        // outside file really exists, so its picture is not missing merely for want of a file.
        for (const QString& name : {folder + QStringLiteral("/甲.bin"), f.dir.filePath(QStringLiteral("secret.txt"))}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QFileInfo(name).fileName().toUtf8());
        }
        const QString path = folder + QStringLiteral("/book.xlsx");
        {
            zel::office::XlsxWriter w(path);
            w.addSheet(QStringLiteral("人员档案"));
            w.writeText(0, 0, QStringLiteral("姓名"));
            w.writeText(0, 1, QStringLiteral("照片"));
            w.writeText(1, 0, QStringLiteral("甲"));
            w.writeText(1, 1, QStringLiteral("甲.bin"));
            w.writeText(2, 0, QStringLiteral("乙"));
            w.writeText(2, 1, QStringLiteral("../secret.txt"));
            w.close();
        }
        auto book = zel::sources::openSourceFile(path);
        WorkbookFiles files;
        files.folder = folder;
        QStringList asked;
        // The callback records the count and first path, then the table's row count at that
        // moment; the expected "0" proves the question comes before any insert.
        files.readOutside = [&](int count, const QString& first) {
            asked << QString::number(count) + u' ' + first;
            asked << f.db().scalar(QStringLiteral("select count(*) from 人员")).toString();
            return false;
        };
        // The result is empty: a picture left out by the user's answer does not count as a failed
        // application.
        QVERIFY(ImportCheckedModules(*book, f.db(), {QStringLiteral("人员档案")}, false, {}, &files).isEmpty());
        QCOMPARE(asked,
                 (QStringList{QStringLiteral("1 ") + f.dir.filePath(QStringLiteral("secret.txt")),
                              QStringLiteral("0")}));
        QCOMPARE(files.read, QStringList{folder + QStringLiteral("/甲.bin")});
        QCOMPARE(f.db().scalar(QStringLiteral("select 照片 from 人员 where 姓名='甲'")).toByteArray(),
                 QByteArray("甲.bin"));
        QVERIFY(f.db().scalar(QStringLiteral("select 照片 from 人员 where 姓名='乙'")).isNull());
    }

    // A value the table refuses undoes that table's delete and rows.
    void failedTableKeepsItsRows()
    {
        LibraryFixture f;
        CreateSystemTables();
        f.db().execute(QStringLiteral("insert into usys_system (AppTitle, FirstTable) values ('人员档案', '人员')"));
        f.db().execute(
            QStringLiteral("create table 人员 (ID COUNTER PRIMARY KEY, 姓名 VARCHAR(20) NOT NULL, 工资 DOUBLE)"));
        f.db().execute(QStringLiteral("insert into 人员 (姓名, 工资) values ('旧', 1)"));
        const QString path = f.dir.filePath(QStringLiteral("bad.xlsx"));
        {
            zel::office::XlsxWriter w(path);
            w.addSheet(QStringLiteral("人员档案"));
            w.writeText(0, 0, QStringLiteral("姓名"));
            w.writeText(0, 1, QStringLiteral("工资"));
            w.writeText(1, 0, QStringLiteral("甲"));
            // The valid row 甲 comes before this one, so the refusal strikes after the delete and
            // one insert, and both have to be rolled back.
            w.writeNumber(2, 1, 5); // no name: refused by NOT NULL
            w.close();
        }
        auto book = zel::sources::openSourceFile(path);
        const QStringList failed = ImportCheckedModules(*book, f.db(), {QStringLiteral("人员档案")}, true);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 人员")).toInt(), 1);
        // The count alone would not do: had the delete and 甲 been kept, there would also be one
        // row. The name shows it is the old one.
        QCOMPARE(f.db().scalar(QStringLiteral("select 姓名 from 人员")).toString(), QStringLiteral("旧"));
    }
};

// No widgets are used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(WorkbookImportTest)
#include "WorkbookImportTest.moc"
