// The dBase writer: tables created, rows inserted, changed and deleted, then read back by a new
// reader; refused values change nothing; a dataset edits a dBase table through the virtual table.

#include "SourcesTestUtil.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/sources/DbfTable.h"
#include "platform/sources/ExternalTableModule.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

using namespace zel::sources;
using sourcestest::allRows;

namespace {

QList<DbfTable::FieldSpec> equipmentFields()
{
    return {{QStringLiteral("编号"), 'C', 10, 0}, {QStringLiteral("名称"), 'C', 20, 0},
            {QStringLiteral("数量"), 'N', 5, 0},  {QStringLiteral("单价"), 'N', 10, 2},
            {QStringLiteral("日期"), 'D', 8, 0},  {QStringLiteral("在用"), 'L', 1, 0},
            {QStringLiteral("备注"), 'M', 10, 0}};
}

QByteArray digest(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

} // namespace

class DbfTableTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("memoFile");
        QTest::newRow("dBase III") << int(DbfTable::Format::DBase3) << "t.dbt";
        QTest::newRow("dBase IV") << int(DbfTable::Format::DBase4) << "t.dbt";
        QTest::newRow("FoxPro") << int(DbfTable::Format::FoxPro) << "t.fpt";
    }

    void roundTrip()
    {
        QFETCH(int, format);
        QFETCH(QString, memoFile);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.dbf"));
        {
            auto t = DbfTable::create(path, equipmentFields(), DbfTable::Format(format));
            QVERIFY(t->isEditable());
            QCOMPARE(t->insertRow({"SB001", "联想台式机", 3, 4850.5, "2021-03-10", true, "第一行\r\n第二行"}), 1);
            QCOMPARE(t->insertRow({"SB002", "喆", QVariant(), QVariant(), QVariant(), false, QVariant()}), 2);
            QCOMPARE(t->insertRow({"SB003", "碎纸机", -2, 0.1, QDate(2022, 1, 7), QVariant(), QString(2000, u'长')}),
                     3);
            t->updateRow(2, {"SB002", "喆喆", 7, 12.346, "2020-02-29", true, "改过的备注"});
            t->removeRow(1);
        }
        QVERIFY(QFile::exists(dir.filePath(memoFile)));
        auto t = DbfTable::open(path);
        QCOMPARE(t->codePage(), 936);
        QCOMPARE(allRows(*t),
                 (QStringList{"SB002|喆喆|7|12.35|2020-02-29|-1|改过的备注",
                              "SB003|碎纸机|-2|0.1|2022-01-07|NULL|" + QString(2000, u'长')}));
        // Row ids are record numbers: the deleted first record keeps its place.
        auto cursor = t->rows();
        QVERIFY(cursor->next());
        QCOMPARE(cursor->rowId(), 2);
        QVERIFY(!t->rows()->seek(1));
        QVERIFY_THROWS_EXCEPTION(SourceError, t->updateRow(1, {"x", "x", 1, 1, QVariant(), true, QVariant()}));
    }

    void refusedValuesChangeNothing_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("message");
        QTest::newRow("text too long") << QVariantList{"SB0001234567", "x", 1, 1, QVariant(), true, "memo"}
                                       << "超出字段宽度";
        QTest::newRow("not in GBK") << QVariantList{"SB1",      QString::fromUtf8("\xF0\x9F\x98\x80"),
                                                    1,          1,
                                                    QVariant(), true,
                                                    "memo"}
                                    << "代码页936不能表示";
        QTest::newRow("memo not in GBK")
            << QVariantList{"SB1", "x", 1, 1, QVariant(), true, QString::fromUtf8("\xF0\x9F\x98\x80")}
            << "代码页936不能表示";
        QTest::newRow("number too wide") << QVariantList{"SB1", "x", 123456, 1, QVariant(), true, "memo"}
                                         << "超出字段宽度";
        QTest::newRow("not a number") << QVariantList{"SB1", "x", "三", 1, QVariant(), true, "memo"} << "不是数字";
        QTest::newRow("not a date") << QVariantList{"SB1", "x", 1, 1, "2021-02-30", true, "memo"} << "不是日期";
        QTest::newRow("too few values") << QVariantList{"SB1", "x"} << "给出的值却有2个";
    }

    void refusedValuesChangeNothing()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.dbf"));
        auto t = DbfTable::create(path, equipmentFields());
        t->insertRow({"SB000", "原有", 1, 1, "2020-01-01", true, "原有备注"});
        const QByteArray before = digest(path), memoBefore = digest(dir.filePath(QStringLiteral("t.dbt")));
        try {
            t->insertRow(values);
            QFAIL("the value was taken");
        } catch (const SourceError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(SourceError, t->updateRow(1, values));
        QCOMPARE(digest(path), before);
        QCOMPARE(digest(dir.filePath(QStringLiteral("t.dbt"))), memoBefore);
    }

    void createRefusesBadDefinitions()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(SourceError,
                                 DbfTable::create(dir.filePath(QStringLiteral("a.dbf")),
                                                  {{QStringLiteral("设备编号名称"), 'C', 10, 0}}));
        QVERIFY_THROWS_EXCEPTION(SourceError,
                                 DbfTable::create(dir.filePath(QStringLiteral("b.dbf")),
                                                  {{QStringLiteral("X"), 'C', 300, 0}}));
        QVERIFY_THROWS_EXCEPTION(SourceError, DbfTable::create(dir.filePath(QStringLiteral("c.dbf")), {}));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.dbf"))));
    }

    // The table window's dataset over a copy of a real dBase table, its rows read through the
    // statement or straight from the reader: an edit, an append and a delete posted through the
    // virtual table reach the file.
    void datasetEditsTheFile_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::newRow("through the statement") << false;
        QTest::newRow("straight from the reader") << true;
    }

    void datasetEditsTheFile()
    {
        REQUIRE_FIXTURES(fixtures);
        QFETCH(bool, direct);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("设备管理.dbf"));
        QVERIFY(QFile::copy(fixtures + QStringLiteral("/设备管理.dbf"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        zel::db::Connection conn;
        conn.openFile(dir.filePath(QStringLiteral("lib.zel")), true);
        attachExternalTable(conn, QStringLiteral("设备管理"), DbfTable::open(path));
        zel::db::Query q(&conn);
        q.setSql(QStringLiteral("select * from [设备管理]"));
        if (direct)
            QVERIFY(openFromAttachedTable(q));
        else
            q.open();
        QCOMPARE(q.recordCount(), 12);
        QVERIFY(q.locate(QStringLiteral("设备编号"), {QStringLiteral("SB2022005")}));
        q.edit();
        q.fieldByName(QStringLiteral("设备名称"))->setAsString(QStringLiteral("科密碎纸机（已维修）"));
        q.fieldByName(QStringLiteral("在用"))->setValue(-1);
        q.post();
        q.append();
        q.fieldByName(QStringLiteral("设备编号"))->setAsString(QStringLiteral("SB2025013"));
        q.fieldByName(QStringLiteral("设备名称"))->setAsString(QStringLiteral("档案扫描仪"));
        q.fieldByName(QStringLiteral("购置日期"))->setValue(QDate(2025, 1, 2));
        q.fieldByName(QStringLiteral("单价"))->setValue(1234.5);
        q.post();
        QVERIFY(q.locate(QStringLiteral("设备编号"), {QStringLiteral("SB2018007")}));
        q.remove();
        // A value the file cannot hold is refused and the record stays as it was.
        QVERIFY(q.locate(QStringLiteral("设备编号"), {QStringLiteral("SB2021001")}));
        q.edit();
        q.fieldByName(QStringLiteral("设备名称"))->setAsString(QString(41, u'长'));
        QVERIFY_THROWS_EXCEPTION(zel::db::DbError, q.post());
        q.cancel();
        q.refresh();
        QCOMPARE(q.recordCount(), 12);

        const QStringList rows = allRows(*DbfTable::open(path));
        QCOMPARE(rows.size(), 12);
        QVERIFY(rows.contains(QStringLiteral("SB2022005|科密碎纸机（已维修）|2022-01-07|899.9|-1")));
        QVERIFY(rows.contains(QStringLiteral("SB2025013|档案扫描仪|2025-01-02|1234.5|NULL")));
        QVERIFY(rows.contains(QStringLiteral("SB2021001|联想启天M430台式机|2021-03-10|4850|-1")));
        QVERIFY(!rows.join(u'\n').contains(QStringLiteral("SB2018007")));
    }

    // Code pages: the language-driver byte decides; GBK when it names none.
    void codePageByte_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("value");
        QTest::newRow("GBK") << 936 << "档案密集架";
        QTest::newRow("Big5") << 950 << "檔案密集架";
        QTest::newRow("Windows-1252") << 1252 << "Müller";
    }

    void codePageByte()
    {
        QFETCH(int, codePage);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cp.dbf"));
        DbfTable::create(path, {{QStringLiteral("NAME"), 'C', 20, 0}}, DbfTable::Format::DBase3, codePage)
            ->insertRow({value});
        auto t = DbfTable::open(path);
        QCOMPARE(t->codePage(), codePage);
        QCOMPARE(allRows(*t), QStringList{value});
    }
};

QTEST_GUILESS_MAIN(DbfTableTest)
#include "DbfTableTest.moc"
