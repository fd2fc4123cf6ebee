// Import of external tables into a dataset: the modes, caption mapping, the structure test, the
// refusal of a source that shares no column, and cancel and failure leaving the table as it was;
// then every import fixture taken into a table of its own columns in each mode.

#include "../../LibraryFixture.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/records/ImportRows.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/sources/MemoryTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using zel::sources::ExternalColumn;
using zel::sources::MemoryTable;

using namespace zel;

namespace {

// Builds a source whose columns have a name and otherwise default properties. Each row lists its
// cells in column order, and a null QVariant stands for an empty cell.
std::shared_ptr<MemoryTable> memory(const QStringList& names, const QList<QVariantList>& rows)
{
    QList<ExternalColumn> columns;
    for (const QString& n : names)
        columns << ExternalColumn{n};
    return std::make_shared<MemoryTable>(QStringLiteral("src"), columns, rows, QString());
}

// The environment variable wins over the path compiled in. An empty result means the import folder
// does not exist, and fixtureFiles then skips.
QString fixtures()
{
    QString dir = qEnvironmentVariable("ZEL_SHARED_FIXTURES");
    if (dir.isEmpty())
        dir = QStringLiteral(ZEL_SHARED_FIXTURES);
    dir += QStringLiteral("/import");
    return QDir(dir).exists() ? QDir(dir).absolutePath() : QString();
}

} // namespace

// Each test, and each data row of a test, gets a new library with the table 人员 holding one record,
// A001, and an open dataset on it. Tests that need other tables create them in the same library.
class ImportRowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryFixture> lib;
    // Works on the connection owned by lib, so it has to be destroyed before lib; the declaration
    // order and cleanup both see to that.
    std::unique_ptr<zel::db::Query> target;

    void makeStaff()
    {
        lib->db().execute(QStringLiteral("create table 人员 (ID COUNTER PRIMARY KEY, 编号 VARCHAR(10), "
                                         "姓名 VARCHAR(20), 工资 DOUBLE)"));
        // This index is what makes a repeated 编号 fail in the middle of an import.
        lib->db().execute(QStringLiteral("create unique index ux on 人员 (编号)"));
        lib->db().execute(QStringLiteral("insert into 人员 (编号, 姓名, 工资) values ('A001', '张三', 100)"));
        target = std::make_unique<zel::db::Query>(&lib->db());
        target->setSql(QStringLiteral("select * from 人员"));
        // Opened before the import runs, so the tests can also check that the dataset follows what
        // the import did or undid.
        target->open();
    }

    // Reads through a query of its own, so the result is what the table holds and not what target
    // has loaded. A null field reads as an empty text, as in "B001|赵六|".
    QStringList staff()
    {
        QStringList out;
        zel::db::Query q(&lib->db());
        q.setSql(QStringLiteral("select 编号, 姓名, 工资 from 人员 order by 编号"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            out << q.field(0)->asString() + u'|' + q.field(1)->asString() + u'|' + q.field(2)->asString();
        return out;
    }

    static ImportOptions captionOptions()
    {
        // The two lists pair up by index: the field 姓名 is captioned 名字 and 工资 is captioned 月薪,
        // while 编号 has the same name and caption.
        ImportOptions o;
        o.captionNames = {QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("工资")};
        o.captions = {QStringLiteral("编号"), QStringLiteral("名字"), QStringLiteral("月薪")};
        return o;
    }

private slots:
    // QTest calls this before every data row as well, so no row sees records left by the one
    // before.
    void init()
    {
        lib = std::make_unique<LibraryFixture>();
        makeStaff();
    }
    void cleanup()
    {
        // The query goes first, while its connection still exists.
        target.reset();
        lib.reset();
    }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("imported");
        // Updated rows are counted in imported too, so the summary's first number is the
        // difference. Mode 1 gives imported 2 and updated 1, told as 1 imported and 1 updated.
        QTest::addColumn<int>("updated");
        QTest::addColumn<QString>("summary");
        // The source: A001 (in the table) with a new salary, A002 (new).
        QTest::newRow("append") << 0 << QString() << QStringList{"A001|张三|100", "A002|李四|300", "A003|王五|400"} << 2
                                << 0 << QStringLiteral("共导入数据2条");
        QTest::newRow("append and update")
            << 1 << QStringLiteral("编号") << QStringList{"A001|张三|200", "A002|李四|300"} << 2 << 1
            << QStringLiteral("导入数据1条,更新数据1条");
        // A002 has no record to update and is passed over, so imported and updated are both 1 and
        // the summary tells 0 and 1. The empty key leaves the choice of field to the import.
        QTest::newRow("update only, key defaults to 编号")
            << 2 << QString() << QStringList{"A001|张三|200"} << 1 << 1 << QStringLiteral("导入数据0条,更新数据1条");
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(QString, key);
        QFETCH(QStringList, rows);
        QFETCH(int, imported);
        QFETCH(int, updated);
        QFETCH(QString, summary);
        // Append gets two codes that are not in the table, because A001 would break the unique
        // index; the updating modes get one known and one new code.
        auto src = mode == 0 ? memory({"编号", "名字", "月薪"}, {{"A002", "李四", 300.0}, {"A003", "王五", 400.0}})
                             : memory({"编号", "名字", "月薪"}, {{"A001", "张三", 200.0}, {"A002", "李四", 300.0}});
        ImportOptions o = captionOptions();
        o.mode = mode;
        o.keyField = key;
        const ImportResult r = ImportRows(*src, *target, o);
        QCOMPARE(int(r.outcome), int(ImportResult::Outcome::Done));
        QCOMPARE(r.imported, imported);
        QCOMPARE(r.updated, updated);
        // The summary is built from the result alone, with an empty title, so this checks the
        // general wording.
        QCOMPARE(ImportSummary(r, QString()), summary);
        QCOMPARE(staff(), rows);
    }

    void structureTest_data()
    {
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("target");
        QTest::addColumn<bool>("differ");
        QTest::newRow("same") << QStringList{"ID", "a", "b"} << QStringList{"ID", "a", "b"} << false;
        // The names are compared by position, and the source's "id" exempts position 0, so the
        // target's "x" there does not count.
        QTest::newRow("ID in any case is skipped") << QStringList{"id", "a"} << QStringList{"x", "a"} << false;
        // The third source column has no partner in the target, and the comparison does not hold
        // that against it.
        QTest::newRow("extra source columns beyond the target")
            << QStringList{"ID", "a", "z"} << QStringList{"ID", "a"} << false;
        QTest::newRow("names compared exactly") << QStringList{"ID", "A"} << QStringList{"ID", "a"} << true;
        // Position 1 pairs "b" with "a". The same names one place further on are therefore a
        // different structure.
        QTest::newRow("shifted") << QStringList{"a", "b"} << QStringList{"ID", "a", "b"} << true;
    }
    void structureTest()
    {
        QFETCH(QStringList, source);
        QFETCH(QStringList, target);
        QFETCH(bool, differ);
        QCOMPARE(StructuresDiffer(source, target), differ);
    }

    // Equal structures copy by position, leaving empty source values out.
    void byPosition()
    {
        // The source repeats the four columns of 人员 in order, which selects the copy by position
        // even with no captions given. One row lacks the salary and the other has an empty name.
        auto src = memory({"ID", "编号", "姓名", "工资"}, {{99, "B001", "赵六", QVariant()}, {98, "B002", "", 5.5}});
        const ImportResult r = ImportRows(*src, *target, ImportOptions{});
        QCOMPARE(r.imported, 2);
        QCOMPARE(staff(), (QStringList{"A001|张三|100", "B001|赵六|", "B002||5.5"}));
        // The source's ID is not taken into the counter field.
        QVERIFY(lib->db().scalar(QStringLiteral("select count(*) from 人员 where ID=99")).toInt() == 0);
    }

    // A sheet whose header matches no caption and no field is refused and imports nothing.
    void refusedWhenNothingMatches()
    {
        // Neither 甲 nor 乙 is a field name or one of the captions, so no column can be paired.
        auto src = memory({"甲", "乙"}, {{"1", "2"}});
        const ImportResult r = ImportRows(*src, *target, captionOptions());
        QCOMPARE(int(r.outcome), int(ImportResult::Outcome::Refused));
        // Only the beginning of the message is pinned; whatever follows may change without
        // breaking the test.
        QVERIFY(r.message.startsWith(QStringLiteral("数据导入失败，导入的收据表与在使用的表数据结构完全不同。")));
        QCOMPARE(staff(), QStringList{"A001|张三|100"});
    }

    // A caption column that the field refuses falls back to the column named like the field.
    void captionFallsBackToName()
    {
        // 月薪 is the caption of 工资 but holds a text that a DOUBLE field cannot take, so the 700 in
        // the column named 工资 is used. No column supplies the name.
        auto src = memory({"月薪", "工资", "编号"}, {{"很多", 700.0, "C001"}});
        const ImportResult r = ImportRows(*src, *target, captionOptions());
        QCOMPARE(r.imported, 1);
        // The list is ordered by 编号, so C001 comes after A001 and is the last entry.
        QCOMPARE(staff().last(), QStringLiteral("C001||700"));
    }

    // A value its field cannot hold (a text in a number field) is left out; the closing message
    // says how many and where, by position and by caption alike.
    void refusedValuesAreTold_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("by caption") << QStringList{"编号", "名字", "月薪"};
        QTest::newRow("by position") << QStringList{"ID", "编号", "姓名", "工资"};
    }
    void refusedValuesAreTold()
    {
        QFETCH(QStringList, columns);
        // Four columns mean the layout of the table with its leading ID, and three mean the
        // captions. The options passed to the import follow from this.
        const bool position = columns.size() == 4;
        // Gives one record in either layout; by position it is led by an empty ID cell, so the
        // other cells line up with their fields.
        auto row = [&](const char* number, const char* name, const QVariant& pay) {
            return position ? QVariantList{QVariant(), number, name, pay} : QVariantList{number, name, pay};
        };
        auto src = memory(columns, {row("E001", "甲", "很多"), row("E002", "乙", 300.0), row("E003", "丙", "不详")});
        const ImportResult r = ImportRows(*src, *target, position ? ImportOptions{} : captionOptions());
        QCOMPARE(int(r.outcome), int(ImportResult::Outcome::Done));
        // A refused value does not cost its row: all three are added, the first and third without
        // a salary. The message numbers the source records from 1.
        QCOMPARE(r.imported, 3);
        QCOMPARE(ImportSummary(r, QString()),
                 QStringLiteral(
                     "共导入数据3条\r\n有2个值不能存入对应的字段，没有导入：第1条记录的“工资”、第3条记录的“工资”。"));
        QCOMPARE(staff(), (QStringList{"A001|张三|100", "E001|甲|", "E002|乙|300", "E003|丙|"}));
    }

    // Whatever the reader throws in the middle of an import (memory that ran out here) ends it
    // as a failure with nothing imported.
    void readerFailureUndoesTheImport()
    {
        // A table that behaves like MemoryTable except that its cursor breaks off partway.
        class Failing : public MemoryTable {
        public:
            using MemoryTable::MemoryTable;
            std::unique_ptr<zel::sources::RowCursor> rows() override
            {
                struct Cursor : zel::sources::RowCursor {
                    std::unique_ptr<zel::sources::RowCursor> inner;
                    int read = 0;
                    bool next() override
                    {
                        // The count goes up before the test, so the first two calls deliver F001
                        // and F002 and the third throws. There are thus rows already read when the
                        // failure comes.
                        if (++read == 3)
                            throw std::bad_alloc();
                        return inner->next();
                    }
                    qint64 rowId() const override { return inner->rowId(); }
                    zel::sources::Cell cell(int column) override { return inner->cell(column); }
                };
                auto c = std::make_unique<Cursor>();
                // The qualified call reaches the base class; an unqualified one would call this
                // override again without end.
                c->inner = MemoryTable::rows();
                return c;
            }
        };
        auto src = std::make_shared<Failing>(QStringLiteral("src"),
                                             QList<ExternalColumn>{ExternalColumn{QStringLiteral("编号")}},
                                             QList<QVariantList>{{"F001"}, {"F002"}, {"F003"}}, QString());
        const ImportResult r = ImportRows(*src, *target, captionOptions());
        QCOMPARE(int(r.outcome), int(ImportResult::Outcome::Failed));
        QVERIFY2(r.message.contains(QStringLiteral("内存不足")), qPrintable(r.message));
        QCOMPARE(staff(), QStringList{"A001|张三|100"});
        // The dataset has to recover along with the table: one record, no edit left open and no
        // transaction still holding the library.
        QCOMPARE(target->recordCount(), 1);
        QCOMPARE(target->state(), zel::db::DataSet::State::Browse);
        QVERIFY(!lib->db().inTransaction());
    }

    // Cancel after the first row, and a row the table refuses (a repeated unique key): nothing
    // stays and the dataset shows the table as it is.
    void cancelAndFailureLeaveTheTable_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancel") << true;
        QTest::newRow("failure") << false;
    }
    void cancelAndFailureLeaveTheTable()
    {
        QFETCH(bool, cancel);
        // The second code decides the case: D002 is a valid row before the cancel, while a second
        // D001 breaks the unique index after the first one was added.
        auto src = memory({"编号", "名字"}, {{"D001", "甲"}, {cancel ? "D002" : "D001", "乙"}, {"D003", "丙"}});
        ImportOptions o = captionOptions();
        // Returning false stops the import. The cancel case does so when done reaches 2 of 3. A
        // total other than 3 also returns false, which would turn the expected failure into a
        // cancel and so fail the test.
        o.progress = [cancel](qint64 done, qint64 total) {
            if (total != 3)
                return false;
            return !(cancel && done == 2);
        };
        const ImportResult r = ImportRows(*src, *target, o);
        QCOMPARE(int(r.outcome), int(cancel ? ImportResult::Outcome::Cancelled : ImportResult::Outcome::Failed));
        QCOMPARE(staff(), QStringList{"A001|张三|100"});
        QCOMPARE(target->recordCount(), 1);
        // An open transaction here would mean that the rows were hidden but not rolled back.
        QVERIFY(!lib->db().inTransaction());
    }

    // An update reads the records as stored now, under the import's write lock: another user's
    // change since the table was read is neither overwritten nor a clash. A value longer than its
    // column fails the import with a message naming the field; nothing of it stays.
    void updatesMeetTheLibraryAsItIs_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("kept");
        // The source has no salary column, so the 999 written by the other connection must survive
        // beside the new name, although target was opened while the value was still 100.
        QTest::newRow("changed by another user") << "update 人员 set 工资=999 where 编号='A001'"
                                                 << "张三丰" << true << "A001|张三丰|999";
        // 21 characters for 姓名, which is a VARCHAR(20): one more than fits.
        QTest::newRow("longer than its column") << "" << QString(21, u'长') << false << "A001|张三|100";
    }
    void updatesMeetTheLibraryAsItIs()
    {
        QFETCH(QString, other);
        QFETCH(QString, name);
        QFETCH(bool, done);
        QFETCH(QString, kept);
        // The block closes the second connection before the import starts, so the change is stored
        // and no lock of it remains.
        if (!other.isEmpty()) {
            zel::db::Connection another;
            another.openFile(lib->path);
            another.execute(other);
        }
        // The new A002 comes first, so when the update of A001 fails there is already an added row
        // to undo.
        auto src = memory({"编号", "名字"}, {{"A002", "新人"}, {"A001", name}});
        ImportOptions o = captionOptions();
        o.mode = 1;
        o.keyField = QStringLiteral("编号");
        const ImportResult r = ImportRows(*src, *target, o);
        QCOMPARE(int(r.outcome), int(done ? ImportResult::Outcome::Done : ImportResult::Outcome::Failed));
        if (done) {
            QCOMPARE(staff(), (QStringList{kept, "A002|新人|"}));
            // The open dataset must show the other user's salary as well, not only the table.
            QVERIFY(target->locate(QStringLiteral("编号"), {QStringLiteral("A001")}));
            QCOMPARE(target->fieldByName(QStringLiteral("工资"))->asString(), QStringLiteral("999"));
            return;
        }
        // The message has to name the field and its limit of 20, so that the user can find the
        // value.
        QVERIFY2(r.message.contains(QStringLiteral("姓名")) && r.message.contains(QStringLiteral("20")),
                 qPrintable(r.message));
        QCOMPARE(staff(), QStringList{kept});
        QCOMPARE(target->recordCount(), 1);
    }

    // Stock-in: each row added 数量 times with consecutive equipment numbers and the user's
    // department; 数量 0 and an empty number add nothing.
    void stockIn()
    {
        lib->db().execute(
            QStringLiteral("create table 设备管理 (ID COUNTER PRIMARY KEY, 编号 VARCHAR(20), 名称 VARCHAR(20), "
                           "数量 DOUBLE, 部门 VARCHAR(20), 二级部门 VARCHAR(20), 使用情况 VARCHAR(20))"));
        zel::db::Query t(&lib->db());
        t.setSql(QStringLiteral("select * from 设备管理"));
        t.open();
        // The chain fills two fields: its first entry goes to 部门 and its second to 二级部门. The
        // session is shared by the whole process, so the chain is emptied again at the end.
        session().UserDeptChain = QStringList{QStringLiteral("设备科"), QStringLiteral("维修组")};
        // 数量 is declared as a Float column because it is used as a count, unlike the untyped
        // columns that memory() makes.
        QList<ExternalColumn> columns{ExternalColumn{QStringLiteral("名称")},
                                      ExternalColumn{QStringLiteral("数量"), zel::db::FieldType::Float}};
        auto src = std::make_shared<MemoryTable>(
            QStringLiteral("s"), columns, QList<QVariantList>{{"电脑", 3.0}, {"打印机", 0.0}, {"扫描仪", QVariant()}},
            QString());
        ImportOptions o;
        o.title = QStringLiteral("装备入库");
        const ImportResult r = ImportStockInRows(*src, t, o);
        QCOMPARE(int(r.outcome), int(ImportResult::Outcome::Done));
        // Counts the records added and not the source rows: 3 for 电脑, 0 for 打印机 and 0 for the
        // empty quantity. That the source also has three rows is a coincidence.
        QCOMPARE(r.imported, 3);
        QStringList rows;
        zel::db::Query q(&lib->db());
        q.setSql(QStringLiteral("select 编号, 名称, 部门, 二级部门, 使用情况 from 设备管理 order by 编号"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            rows << QStringList{q.field(0)->asString(), q.field(1)->asString(), q.field(2)->asString(),
                                q.field(3)->asString(), q.field(4)->asString()}
                        .join(u'|');
        // The table starts empty, so the numbering begins at WXZ-00001 and goes up by one for each
        // copy of the same row.
        QCOMPARE(rows,
                 (QStringList{"WXZ-00001|电脑|设备科|维修组|库存，未使用", "WXZ-00002|电脑|设备科|维修组|库存，未使用",
                              "WXZ-00003|电脑|设备科|维修组|库存，未使用"}));
        session().UserDeptChain.clear();
    }

    // Scrapping: the register's data of the device is copied, the date and the clerk filled.
    void scrapping()
    {
        // The register calls its column 名称别 while the scrap table has 名称, so the copy has to pair
        // two different names; 类别 is the same in both.
        lib->db().execute(
            QStringLiteral("create table 设备管理 (ID COUNTER PRIMARY KEY, 编号 VARCHAR(20), 类别 VARCHAR(20), "
                           "名称别 VARCHAR(20))"));
        lib->db().execute(QStringLiteral("insert into 设备管理 (编号, 类别, 名称别) values ('S1', '电脑', '台式机')"));
        lib->db().execute(
            QStringLiteral("create table 设备报废 (ID COUNTER PRIMARY KEY, 编号 VARCHAR(20), 类别 VARCHAR(20), "
                           "名称 VARCHAR(20), 报废时间 DATETIME, 登记人 VARCHAR(20))"));
        session().CurrentUserName = QStringLiteral("张工");
        zel::db::Query t(&lib->db());
        t.setSql(QStringLiteral("select * from 设备报废"));
        t.open();
        // S1 is in the register and S9 is not. Both are recorded as scrapped, but S9 has nothing
        // to copy.
        auto src = memory({"编号"}, {{"S1"}, {"S9"}});
        ImportOptions o;
        o.title = QStringLiteral("设备报废");
        const ImportResult r = ImportRows(*src, t, o);
        // The title selects the wording about scrapped devices, so the summary must be given the
        // same title as the import.
        QCOMPARE(ImportSummary(r, o.title), QStringLiteral("共报废设备2条"));
        zel::db::Query q(&lib->db());
        q.setSql(QStringLiteral("select 编号, 类别, 名称, 登记人, 报废时间 from 设备报废 order by 编号"));
        q.open();
        // The query stands on its first record, S1, after opening; next() below moves on to S9.
        QCOMPARE(q.field(1)->asString(), QStringLiteral("电脑"));
        QCOMPARE(q.field(2)->asString(), QStringLiteral("台式机"));
        QCOMPARE(q.field(3)->asString(), QStringLiteral("张工"));
        QVERIFY(!q.field(4)->isNull());
        q.next();
        QCOMPARE(q.field(0)->asString(), QStringLiteral("S9"));
        // The unknown device keeps an empty 类别, while the clerk is still filled in because that
        // comes from the session.
        QVERIFY(q.field(1)->isNull());
        QCOMPARE(q.field(3)->asString(), QStringLiteral("张工"));
    }

    // The batch return closes the open loan of each device; a device without one is not counted.
    void batchReturn()
    {
        lib->db().execute(QStringLiteral("create table 设备借出 (ID COUNTER PRIMARY KEY, 设备编号 VARCHAR(20), "
                                         "归还日期 DATETIME, 注销人 VARCHAR(20))"));
        // The inserts get the IDs 1 to 4 in order. S1 has a closed loan (1) and an open one (2),
        // and S2 only a closed one (3).
        lib->db().execute(QStringLiteral("insert into 设备借出 (设备编号, 归还日期) values ('S1', #2020-01-01#)"));
        lib->db().execute(QStringLiteral("insert into 设备借出 (设备编号) values ('S1')"));
        lib->db().execute(QStringLiteral("insert into 设备借出 (设备编号, 归还日期) values ('S2', #2020-01-01#)"));
        // This open loan is written in lower case and the source asks for S3. The expected count
        // of 1 shows that the device numbers are compared with case.
        lib->db().execute(QStringLiteral("insert into 设备借出 (设备编号) values ('s3')"));
        session().CurrentUserName = QStringLiteral("王");
        zel::db::Query t(&lib->db());
        t.setSql(QStringLiteral("select * from 设备借出"));
        t.open();
        auto src = memory({"设备编号"}, {{"S1"}, {"S2"}, {"S3"}});
        const ImportResult r = BatchReturnRows(*src, t);
        QCOMPARE(r.imported, 1);
        QCOMPARE(lib->db().scalar(QStringLiteral("select count(*) from 设备借出 where 注销人='王'")).toInt(), 1);
        // Record 2 is the open loan of S1. Record 1, returned earlier, must keep its empty 注销人.
        QCOMPARE(lib->db().scalar(QStringLiteral("select ID from 设备借出 where 注销人='王'")).toInt(), 2);
    }

    // A BLOB column named in the source takes the file its text names, read from inside the import
    // file's folder ("\\" as "/"); a text that names no file is stored as it is. Files outside the
    // folder (a "..", an absolute path, a link out of it) are read only after one question that
    // names how many and the first, asked before any file is read; the result lists what was read.
    void blobsFromFilePaths_data()
    {
        QTest::addColumn<int>("answer"); // -1: no question expected, 0: no, 1: yes
        QTest::addColumn<bool>("outsideNamed");
        QTest::newRow("inside only") << -1 << false;
        QTest::newRow("outside refused") << 0 << true;
        QTest::newRow("outside allowed") << 1 << true;
    }
    void blobsFromFilePaths()
    {
        QFETCH(int, answer);
        QFETCH(bool, outsideNamed);
        lib->db().execute(QStringLiteral("create table 档案 (ID COUNTER PRIMARY KEY, 姓名 VARCHAR(20), 照片 IMAGE)"));
        const QString folder = lib->dir.filePath(QStringLiteral("导入"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        ProgramDir = lib->dir.path() + u'/';
        auto write = [](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // The length is given because the bytes begin with a zero, where a plain C string would
        // end. Ten bytes are the two control bytes, the seven letters and the literal's closing
        // zero.
        write(folder + QStringLiteral("/p.bin"), QByteArray("\x00\x01picture", 10));
        write(folder + QStringLiteral("/sub/q.bin"), "sub");
        const QString secret = lib->dir.filePath(QStringLiteral("secret.txt"));
        write(secret, "secret");
        // The link lies inside the import folder but leads out of it, so a check of the path text
        // alone would let it pass.
        QVERIFY(QFile::link(secret, folder + QStringLiteral("/link.bin")));
        zel::db::Query t(&lib->db());
        t.setSql(QStringLiteral("select * from 档案"));
        t.open();
        // One plain name, one text that names no file, and one path with a backslash that has to
        // reach sub/q.bin.
        QList<QVariantList> rows = {{"甲", "p.bin"}, {"乙", "没有这个文件"}, {"丙", "sub\\q.bin"}};
        if (outsideNamed)
            rows << QVariantList{"丁", "../secret.txt"} << QVariantList{"戊", secret} << QVariantList{"己", "link.bin"};
        auto src = memory({"姓名", "照片"}, rows);
        ImportOptions options;
        options.fileFolder = folder;
        // The -1 stays if the question never comes, which tells that apart from a question asked
        // while the table was empty.
        int asked = 0, askedCount = 0, rowsWhenAsked = -1;
        QString askedFirst;
        // Stands in for the user's answer and notes what was asked. The record count is taken
        // inside the call, since only then does it show whether rows had been added before the
        // question.
        options.readOutside = [&](int count, const QString& first) {
            ++asked;
            askedCount = count;
            askedFirst = first;
            rowsWhenAsked = t.recordCount();
            return answer == 1;
        };
        const ImportResult r = ImportRows(*src, t, options);
        QCOMPARE(r.imported, int(rows.size()));
        QCOMPARE(asked, answer < 0 ? 0 : 1);
        if (asked) {
            // Asked before anything is read, naming the two files outside and the first of them.
            QCOMPARE(rowsWhenAsked, 0);
            // Three rows point outside but only two files count: "../secret.txt" and the absolute
            // path are the same file, and link.bin is listed under its own path.
            QCOMPARE(askedCount, 2);
            // The first file is named by its absolute path and not by the relative text of the
            // cell.
            QCOMPARE(askedFirst, QFileInfo(secret).absoluteFilePath());
        }
        zel::db::Query q(&lib->db());
        q.setSql(QStringLiteral("select 照片 from 档案 order by ID"));
        q.open();
        QStringList got;
        for (q.first(); !q.eof(); q.next())
            got << QString::fromUtf8(q.field(0)->asBytes());
        QStringList expected = {QString::fromUtf8(QByteArray("\x00\x01picture", 10)), QStringLiteral("没有这个文件"),
                                QStringLiteral("sub")};
        // Allowed, all three rows hold the file's content. Refused, their fields stay empty and do
        // not take the path as text, unlike the text that names no file.
        if (outsideNamed)
            expected << (answer == 1 ? QStringList(3, QStringLiteral("secret")) : QStringList(3, QString()));
        QCOMPARE(got, expected);
        // Each file is listed once, in the order of first use, so secret.txt appears once although
        // two rows take it.
        QStringList read = {folder + QStringLiteral("/p.bin"), folder + QStringLiteral("/sub/q.bin")};
        if (answer == 1)
            read << QFileInfo(secret).absoluteFilePath() << folder + QStringLiteral("/link.bin");
        QCOMPARE(r.filesRead, read);
        const QString summary = ImportSummary(r, QString());
        // The summary gives the number of files read: 2 without the outside ones and 4 with them.
        QVERIFY2(summary.contains(QStringLiteral("读入了%1个文件").arg(read.size())), qPrintable(summary));
    }

    // Every fixture file opens as a source and its first table imports into a table of the same
    // columns in modes 0, 1 and 2, with the Chinese text intact.
    void fixtureFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("probe"); // a text that must arrive
        QTest::newRow("xls") << "人员档案.xls"
                             << "人员档案"
                             << "李娜";
        QTest::newRow("xlsx") << "人员档案.xlsx"
                              << "人员档案"
                              << "李娜";
        // An empty probe leaves out the search for a text; the row counts are still checked.
        QTest::newRow("xls, second sheet") << "多表.xls"
                                           << "设备"
                                           << "";
        QTest::newRow("csv") << "通讯录.csv"
                             << "通讯录"
                             << "胡喆";
        QTest::newRow("dbf") << "设备管理.dbf"
                             << "设备管理"
                             << "";
        // With no code page in the file, the reader has to settle on an encoding itself.
        QTest::newRow("dbf without code page") << "设备管理-无代码页.dbf"
                                               << "设备管理-无代码页"
                                               << "";
        QTest::newRow("dbf with a deleted row") << "设备管理-已删除.dbf"
                                                << "设备管理-已删除"
                                                << "";
        QTest::newRow("mdb") << "access/testV2000.mdb"
                             << "Table1"
                             << "abcdefg";
        QTest::newRow("mdb unicode") << "access/testUnicodeCompV2003.mdb"
                                     << "Table"
                                     << "漢字仮名交じり文";
        QTest::newRow("paradox") << "paradox/GENERAL.DB"
                                 << "GENERAL"
                                 << "Elizabet";
    }
    void fixtureFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QString, probe);
        const QString dir = fixtures();
        if (dir.isEmpty())
            QSKIP("the shared fixtures are not beside the repository");
        auto source = zel::sources::openSourceFile(dir + u'/' + file);
        QVERIFY(source->tableNames().contains(table, Qt::CaseInsensitive));
        auto ext = source->table(table);
        const QList<ExternalColumn> columns = ext->columns();
        // The expected count comes from the reader itself. The same table object is then read
        // again by each of the three imports, so every reading has to start from the first row.
        const int sourceRows = int(ext->readAll().size());
        QVERIFY(sourceRows > 0);

        QStringList defs;
        QStringList names;
        for (const ExternalColumn& c : columns) {
            // The brackets allow column names that Jet SQL would not take bare, such as names with
            // spaces. Type and order follow the source, so both sides have the same structure.
            defs << QLatin1Char('[') + c.name + QStringLiteral("] ") + c.jetType();
            names << c.name;
        }
        lib->db().execute(QStringLiteral("create table 导入 (%1)").arg(defs.join(u',')));
        zel::db::Query t(&lib->db());
        t.setSql(QStringLiteral("select * from 导入"));
        t.open();

        ImportOptions o;
        ImportResult r = ImportRows(*ext, t, o);
        QCOMPARE(int(r.outcome), int(ImportResult::Outcome::Done));
        QCOMPARE(r.imported, sourceRows);
        QCOMPARE(lib->db().scalar(QStringLiteral("select count(*) from 导入")).toInt(), sourceRows);
        if (!probe.isEmpty()) {
            bool found = false;
            // Looks through every field of every record for a value equal to the probe; a text
            // damaged by a wrong encoding would not match.
            for (t.first(); !t.eof() && !found; t.next())
                for (zel::db::Field* f : t.fields())
                    found = found || f->asString() == probe;
            QVERIFY2(found, qPrintable(probe));
        }

        // Mode 1 on the first column updates every row (the keys are there); mode 2 as well.
        // Keys that repeat in the source (none in these files) would be updated twice.
        o.keyField = names.first();
        // The table already holds every row from the first import. The count must stay the same in
        // both modes: in mode 1 a key that found no match would add a record, and in mode 2 it
        // would lower updated.
        for (int mode : {1, 2}) {
            o.mode = mode;
            r = ImportRows(*ext, t, o);
            QCOMPARE(int(r.outcome), int(ImportResult::Outcome::Done));
            QCOMPARE(r.updated, sourceRows);
            QCOMPARE(lib->db().scalar(QStringLiteral("select count(*) from 导入")).toInt(), sourceRows);
        }
    }
};

// Runs the tests with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(ImportRowsTest)
#include "ImportRowsTest.moc"
