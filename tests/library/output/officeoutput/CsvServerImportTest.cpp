// A CSV import into a table of a library on a PostgreSQL server, where the rows go in batches
// by COPY: every value arrives as the file library would store it, the rows imported carry
// their keys (they can be edited and deleted at once), a value a field refuses is told and the
// rest imported, and a failure in any batch leaves nothing of the import.

#include "support/PgTestServer.h"
#include "support/RecordedMessages.h"

#include "library/output/CsvExchange.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/text/GbkCodec.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zel;
using namespace zel::db;
using testsupport::messages;

namespace {

void writeCsvFile(const QString& path, const QString& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(zel::text::Gbk::encode(text));
}

} // namespace

class CsvServerImportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ZEL_START_TEST_SERVER(server_);
        ShowMessageHook = testsupport::recordMessage;
    }

    void init()
    {
        messages.clear();
        db_.open(QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
                     .arg(server_.host())
                     .arg(server_.port())
                     .arg(server_.database(), server_.user()));
        db_.execute(QStringLiteral("create table 导入 (编号 integer, 姓名 varchar(20), 单价 double, 日期 datetime, "
                                   "在职 yesno, 备注 memo)"));
    }

    void cleanup()
    {
        db_.execute(QStringLiteral("drop table 导入"));
        db_.close();
    }

    // More rows than one batch, with the texts COPY must escape; then one imported row edited
    // and another deleted through the same dataset.
    void importedRowsKeepTheirValuesAndKeys()
    {
        const int rows = 5000;
        QString csv = QStringLiteral("编号,姓名,单价,日期,在职,备注\r\n");
        for (int i = 1; i <= rows; ++i)
            csv += QStringLiteral("%1,人%1,%2,2024-02-%3,%4,普通\r\n")
                       .arg(i)
                       .arg(i / 4.0)
                       .arg(1 + i % 28)
                       .arg(i % 2 ? -1 : 0);
        csv += QStringLiteral("%1,\"a\tb\\c\\N\",0.1,2024-02-29 13:45:10,0,\"两行\r\n文字\"\r\n").arg(rows + 1);
        csv += QStringLiteral("%1,,,,,\r\n").arg(rows + 2);
        const QString file = dir_.filePath(QStringLiteral("many.csv"));
        writeCsvFile(file, csv);
        Table t(&db_);
        t.setTableName(QStringLiteral("导入"));
        t.open();
        QVERIFY(ImportCsv(file, &t));
        QCOMPARE(messages.size(), 0);
        QCOMPARE(t.recordCount(), rows + 2);
        QCOMPARE(db_.scalar(QStringLiteral("select count(*) from 导入")).toInt(), rows + 2);
        QCOMPARE(db_.scalar(QStringLiteral("select Sum(在职) from 导入")).toInt(), -rows / 2);
        QCOMPARE(db_.scalar(QStringLiteral("select 单价 from 导入 where 编号 = 3")).toDouble(), 0.75);
        QCOMPARE(db_.scalar(QStringLiteral("select 日期 from 导入 where 编号 = 3")).toDate(), QDate(2024, 2, 4));
        auto cell = [this](const char* column, int number) {
            return db_.scalar(QStringLiteral("select %1 from 导入 where 编号 = :n").arg(QString::fromUtf8(column)),
                              {{"n", number}});
        };
        QCOMPARE(cell("姓名", rows + 1).toString(), QStringLiteral("a\tb\\c\\N"));
        QCOMPARE(cell("日期", rows + 1).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)));
        QCOMPARE(cell("备注", rows + 1).toString(), QStringLiteral("两行\r\n文字"));
        QVERIFY(cell("单价", rows + 2).isNull());
        QVERIFY(cell("日期", rows + 2).isNull());

        // The dataset's rows carry their keys: edits and deletes reach the rows imported.
        QVERIFY(t.locate(QStringLiteral("编号"), {4000}));
        t.edit();
        t.fieldByName(QStringLiteral("姓名"))->setValue(QStringLiteral("改过"));
        t.post();
        QVERIFY(t.locate(QStringLiteral("编号"), {17}));
        t.remove();
        QCOMPARE(db_.scalar(QStringLiteral("select 编号 from 导入 where 姓名 = '改过'")).toInt(), 4000);
        QCOMPARE(db_.scalar(QStringLiteral("select count(*) from 导入 where 编号 = 17")).toInt(), 0);
        QCOMPARE(db_.scalar(QStringLiteral("select count(*) from 导入")).toInt(), rows + 1);
    }

    // A text in a number field is left out and told; the other values and rows are imported.
    void refusedValueIsToldAndTheRestImported()
    {
        const QString file = dir_.filePath(QStringLiteral("refused.csv"));
        writeCsvFile(file, QStringLiteral("编号,姓名\r\n1,甲\r\n二,乙\r\n3,丙\r\n"));
        Table t(&db_);
        t.setTableName(QStringLiteral("导入"));
        t.open();
        QVERIFY(ImportCsv(file, &t));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains(QStringLiteral("第2条记录的“编号”")), qPrintable(messages[0].text));
        QCOMPARE(db_.scalar(QStringLiteral("select count(*) from 导入")).toInt(), 3);
        QVERIFY(db_.scalar(QStringLiteral("select 编号 from 导入 where 姓名 = '乙'")).isNull());
    }

    // The server refuses a row (a number repeated under a unique index): in the last batch,
    // whose answer the commit reads, or in a batch before, whichever the import is at.
    void failureInAnyBatchLeavesNothing_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("repeated"); // the record whose 编号 repeats record 10's
        QTest::newRow("in the only batch") << 20 << 15;
        QTest::newRow("in the first of two") << 6000 << 20;
        QTest::newRow("in the second of two") << 6000 << 5000;
    }

    void failureInAnyBatchLeavesNothing()
    {
        QFETCH(int, rows);
        QFETCH(int, repeated);
        db_.execute(QStringLiteral("create unique index 导入_编号 on 导入 (编号)"));
        db_.execute(QStringLiteral("insert into 导入 (编号, 姓名) values (0, '原有')"));
        QString csv = QStringLiteral("编号,姓名\r\n");
        for (int i = 1; i <= rows; ++i)
            csv += QStringLiteral("%1,人%2\r\n").arg(i == repeated ? 10 : i).arg(i);
        const QString file = dir_.filePath(QStringLiteral("twice.csv"));
        writeCsvFile(file, csv);
        Table t(&db_);
        t.setTableName(QStringLiteral("导入"));
        t.open();
        QVERIFY(!ImportCsv(file, &t));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.startsWith(QStringLiteral("导入失败，没有导入任何记录")),
                 qPrintable(messages[0].text));
        QCOMPARE(db_.scalar(QStringLiteral("select count(*) from 导入")).toInt(), 1);
        QCOMPARE(t.recordCount(), 1);
        // The library takes the next write as before.
        db_.execute(QStringLiteral("insert into 导入 (编号, 姓名) values (1, '再加')"));
        QCOMPARE(db_.scalar(QStringLiteral("select count(*) from 导入")).toInt(), 2);
    }

private:
    testsupport::PgTestServer server_;
    Connection db_;
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(CsvServerImportTest)
#include "CsvServerImportTest.moc"
