// Every import fixture opens as a source: its tables listed, its rows read with Chinese text
// intact; and an external table reaches a dataset through the virtual table.

#include "SourcesTestUtil.h"

#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/sources/ExternalTableModule.h"
#include "platform/sources/MemoryTable.h"
#include "platform/sources/SheetTable.h"

#include <QTemporaryDir>

using namespace zel::sources;
using zel::db::FieldType;
using sourcestest::allRows;
using sourcestest::columnNames;

// Checks the readers for dBase, CSV, Excel, Access and Paradox files at two levels: the tables a
// source hands out, and the datasets a query gets once such a table is attached to a library
// connection. Data-driven slots take their rows from the matching _data slot, and one fixture list
// serves both levels. The dataset tests work in a fixed order: open a library in a temporary
// directory, attach the table under a name, then query that name. Smaller tests build their tables
// in memory and need no fixture files.
class ExternalSourcesTest : public QObject {
    Q_OBJECT

private slots:
    void fixtureOpens_data()
    {
        // QFETCH finds these columns by name, while the values streamed into each row must follow
        // this order and these types. directReadMatchesStatement fetches just "file" and "table"
        // from the same rows.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("someRows");

        // Opening one dBase file lists the tables of its whole directory, so the three dBase rows
        // share this list. It is compared in order: a further dBase file among these fixtures, or
        // another sort order, fails all three.
        const QStringList dbfTables = {QStringLiteral("设备管理-已删除"), QStringLiteral("设备管理-无代码页"),
                                       QStringLiteral("设备管理")};
        // Expected rows are the text allRows gives: values joined by "|", a true Boolean as -1 and
        // a false one as 0, numbers without trailing zeros.
        QTest::newRow("dbf") << "设备管理.dbf" << dbfTables << "设备管理"
                             << QStringList{"设备编号", "设备名称", "购置日期", "单价", "在用"} << 12
                             << QStringList{"SB2021001|联想启天M430台式机|2021-03-10|4850|-1",
                                            "SB2022005|科密碎纸机|2022-01-07|899.9|0",
                                            "SB2024012|不间断电源UPS|2024-06-15|3150.2|-1"};
        QTest::newRow("dbf deleted row skipped") << "设备管理-已删除.dbf" << dbfTables << "设备管理-已删除"
                                                 << QStringList{"设备编号", "设备名称", "购置日期", "单价", "在用"} << 5
                                                 << QStringList{"SB2021002|惠普M405dn激光打印机|2021-03-10|2199|-1",
                                                                "SB2019004|档案密集架（十列）|2019-06-18|32605.5|-1"};
        QTest::newRow("dbf without code page") << "设备管理-无代码页.dbf" << dbfTables << "设备管理-无代码页"
                                               << QStringList{"SBBH", "SBMC", "GZRQ", "DJ", "ZY"} << 12
                                               << QStringList{"SB2016011|温湿度记录仪|2016-10-30|460.75|0"};
        // An empty value is expected as NULL. Commas inside quotes stay in the value, doubled
        // quotes become one, and the phone number 073184123456 keeps its leading zero.
        QTest::newRow("csv")
            << "通讯录.csv" << QStringList{"通讯录"} << "通讯录"
            << QStringList{"姓名", "单位", "电话", "手机", "地址", "备注"} << 15
            << QStringList{"张伟|市档案局办公室|010-68001234|13801012345|北京市西城区三里河路9号|NULL",
                           "陈静|区信息中心|028-85012345|13981812345|成都市武侯区人民南路四段1号|网络,机房",
                           "赵敏|县财政局|0531-86012345|13505311234|济南市历下区泉城路12号|称\"赵科\"",
                           "周婷|档案室|073184123456|13787312345|长沙市芙蓉区五一大道2号|NULL",
                           "胡喆|档案室|0451-86012345|15004512345|哈尔滨市南岗区红军街15号|新同事"};
        // Both workbook formats are held to the same columns and rows, so a difference between the
        // two readers shows here. The samples cover an identity number ending in X, quotes, a
        // comma, a line break inside a cell and an empty department.
        const QStringList people = {"姓名", "性别", "出生年月", "身份证号", "部门", "工资", "备注"};
        const QStringList peopleRows = {
            "李娜|女|1990-11-23|33010619901123068X|人事科|4876.25|外号\"小李飞刀\"",
            "刘洋|男|1985-01-30|440104198501300335|档案室|5230|党员,优秀员工",
            "陈静|女|1993-05-06|510107199305060401|信息中心|4650.8|2019年调入\n2021年任副主任",
            "孙浩|男|1994-06-21|120101199406210893|NULL|4450|借调人员"};
        QTest::newRow("xls") << "人员档案.xls" << QStringList{"人员档案"} << "人员档案" << people << 20 << peopleRows;
        QTest::newRow("xlsx") << "人员档案.xlsx" << QStringList{"人员档案"} << "人员档案" << people << 20 << peopleRows;
        QTest::newRow("xls, three sheets") << "多表.xls" << QStringList{"人员", "设备", "空表"} << "设备"
                                           << QStringList{"设备编号", "设备名称", "数量", "单价", "购置日期"} << 6
                                           << QStringList{"SB-004|档案密集柜|20|3260.5|2019-06-18"};
        // A sheet without cells is still a table: it has no rows but one column, named F1 after
        // its position.
        QTest::newRow("xls, empty sheet")
            << "多表.xls" << QStringList{"人员", "设备", "空表"} << "空表" << QStringList{"F1"} << 0 << QStringList{};
        QTest::newRow("mdb") << "access/indexTestV2000.mdb" << QStringList{"Table1", "Table2", "Table3"} << "Table3"
                             << QStringList{"id", "data"} << 4 << QStringList{"10|bar10", "13|bar13"};
        QTest::newRow("mdb, unicode") << "access/testUnicodeCompV2003.mdb" << QStringList{"Table"} << "Table"
                                      << QStringList{"ID", "Unicode"} << 8
                                      << QStringList{"5|漢字仮名交じり文", "3|Мир", "2|ääkkösiä"};
        QTest::newRow("mdb, types") << "access/testV2000.mdb" << QStringList{"Table1", "Table2", "Table3", "Table4"}
                                    << "Table1" << QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I"} << 2
                                    << QStringList{"abcdefg|hijklmnop|2|222|333333333|444.555|1974-09-21|3.5|-1",
                                                   "a|b|0|0|0|0|1981-12-12|0|0"};
        // The two Paradox rows expect the same list from either file: tables are named without
        // their extension, and both .DB and .db files are found.
        QTest::newRow("paradox") << "paradox/GENERAL.DB" << QStringList{"GENERAL", "date7"} << "GENERAL"
                                 << QStringList{"ID", "NAME", "MONEYS"} << 3
                                 << QStringList{"1|Mari|100", "2|Katty|150", "333333333|Elizabet|75"};
        // Date and time are separate columns, and either may be null while the other holds a
        // value.
        QTest::newRow("paradox, dates") << "paradox/date7.db" << QStringList{"GENERAL", "date7"} << "date7"
                                        << QStringList{"DATE", "TIME"} << 5
                                        << QStringList{"2018-01-02|09:25:25", "NULL|10:00:00", "2018-01-01|NULL"};
    }

    void fixtureOpens()
    {
        REQUIRE_FIXTURES(dir);
        QFETCH(QString, file);
        QFETCH(QStringList, tables);
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(int, rows);
        QFETCH(QStringList, someRows);
        const auto source = openSourceFile(dir + u'/' + file);
        // Comparing the lists checks the order and the number of tables as well as their names.
        QCOMPARE(source->tableNames(), tables);
        const auto t = source->table(table);
        QCOMPARE(columnNames(*t), columns);
        const QStringList read = allRows(*t);
        // someRows is a sample, so the exact count is what catches a row lost or added elsewhere
        // in the table.
        QCOMPARE(read.size(), rows);
        // A sample must equal a whole row's text, but may stand at any position in the table.
        for (const QString& row : someRows)
            QVERIFY2(read.contains(row), qPrintable(row + QStringLiteral(" not in\n") + read.join(u'\n')));
    }

    // The table window reads an external table straight from its reader into the dataset: the
    // same fields, values and editability as reading it through the statement. Any other
    // statement is left to the statement.
    void directReadMatchesStatement_data() { fixtureOpens_data(); }

    void directReadMatchesStatement()
    {
        REQUIRE_FIXTURES(dir);
        QFETCH(QString, file);
        QFETCH(QString, table);
        // Declared before the connection and the queries, so it is destroyed after them: the
        // library file is closed before its directory is removed.
        QTemporaryDir tmp;
        zel::db::Connection conn;
        conn.openFile(tmp.filePath(QStringLiteral("lib.zel")), true);
        auto source = openSourceFile(dir + u'/' + file);
        // Every fixture is attached under the same name, so the statements below need not change
        // with the file.
        attachExternalTable(conn, QStringLiteral("外部表"), source->table(table));
        zel::db::Query viaStatement(&conn), direct(&conn);
        viaStatement.setSql(QStringLiteral("select * from [外部表]"));
        viaStatement.open();
        // The line break and space at the end are deliberate: the text must still be recognised as
        // a plain read of the whole table.
        direct.setSql(QStringLiteral("select * from [外部表]\n "));
        // There is no open() on this query; a true result means the dataset is already filled and
        // open.
        QVERIFY(openFromAttachedTable(direct));
        // Checked before the loop, which uses one index for the fields of both datasets. The
        // record counts are compared before the row loop for the same reason.
        QCOMPARE(direct.fieldCount(), viaStatement.fieldCount());
        for (int i = 0; i < direct.fieldCount(); ++i) {
            QCOMPARE(direct.field(i)->name(), viaStatement.field(i)->name());
            QCOMPARE(direct.field(i)->type(), viaStatement.field(i)->type());
        }
        QCOMPARE(direct.recordCount(), viaStatement.recordCount());
        QCOMPARE(direct.canModify(), viaStatement.canModify());
        // Record numbers start at 1, so the last one equals recordCount(). Both datasets are moved
        // to the same record before their fields are compared.
        for (int r = 1; r <= direct.recordCount(); ++r) {
            direct.setRecNo(r);
            viaStatement.setRecNo(r);
            for (int i = 0; i < direct.fieldCount(); ++i)
                QCOMPARE(direct.field(i)->value(), viaStatement.field(i)->value());
        }

        // A condition, a column list and a name that is not attached are each refused. Many
        // fixtures have no column 姓名, yet the answer expected is still false and not an exception.
        for (const char* other :
             {"select * from [外部表] where 1=1", "select 姓名 from [外部表]", "select * from 未连接"}) {
            zel::db::Query q(&conn);
            q.setSql(QString::fromUtf8(other));
            QVERIFY2(!openFromAttachedTable(q), other);
            // A refused query must stay closed, so that the caller can go on to open it through
            // the statement.
            QVERIFY(!q.isActive());
        }
    }

    // Two writers and two readers agree: LibreOffice's dBase file without code page and python's
    // with GBK, our own xls and xlsx readers.
    void independentCopiesAgree_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // The field names differ between these two files (设备编号 against SBBH), which is why the
        // test compares rows and types but not column names.
        QTest::newRow("dbf") << "设备管理.dbf"
                             << "设备管理-无代码页.dbf";
        QTest::newRow("xls and xlsx") << "人员档案.xls"
                                      << "人员档案.xlsx";
    }

    void independentCopiesAgree()
    {
        REQUIRE_FIXTURES(dir);
        QFETCH(QString, a);
        QFETCH(QString, b);
        auto first = openSourceFile(dir + u'/' + a);
        auto second = openSourceFile(dir + u'/' + b);
        // The table named after the file comes first, and the first listed table is the fallback.
        // For 设备管理.dbf the first listed table would be 设备管理-已删除, which is a different file.
        const QString ta = tableNameOfFile(a).isEmpty() ? first->tableNames().first() : tableNameOfFile(a);
        const QString tb = tableNameOfFile(b).isEmpty() ? second->tableNames().first() : tableNameOfFile(b);
        const auto x = first->table(ta), y = second->table(tb);
        // The row lists are compared whole, so order and count must agree too. The column counts
        // are checked next, before the loop indexes both lists.
        QCOMPARE(allRows(*x), allRows(*y));
        QCOMPARE(x->columns().size(), y->columns().size());
        for (qsizetype i = 0; i < x->columns().size(); ++i)
            QCOMPARE(x->columns()[i].type, y->columns()[i].type);
    }

    void columnTypes()
    {
        REQUIRE_FIXTURES(dir);
        // The test keeps the table but not the source that gave it, so the table has to hold on to
        // whatever it still needs.
        const auto dbf = openSourceFile(dir + QStringLiteral("/设备管理.dbf"))->table(QStringLiteral("设备管理"));
        // In column order: 设备编号, 设备名称, 购置日期, 单价, 在用. A dBase price is BCD, while the numeric
        // column of the workbook below is Float.
        const QList<FieldType> dbfTypes = {FieldType::String, FieldType::String, FieldType::Date, FieldType::BCD,
                                           FieldType::Boolean};
        for (qsizetype i = 0; i < dbfTypes.size(); ++i)
            QCOMPARE(dbf->columns()[i].type, dbfTypes[i]);
        QCOMPARE(dbf->columns()[1].size, 40);
        const auto xls = openSourceFile(dir + QStringLiteral("/人员档案.xls"))->table(QStringLiteral("人员档案"));
        QCOMPARE(xls->columns()[2].type, FieldType::Date);   // 出生年月: date cells
        QCOMPARE(xls->columns()[3].type, FieldType::String); // 身份证号: text cells
        QCOMPARE(xls->columns()[5].type, FieldType::Float);  // 工资
        const auto csv = openSourceFile(dir + QStringLiteral("/通讯录.csv"))->table(QStringLiteral("通讯录"));
        // CSV columns are not guessed to be numbers or dates; as a number, 073184123456 would lose
        // its leading zero.
        for (const ExternalColumn& c : csv->columns())
            QCOMPARE(c.type, FieldType::String);
    }

    // A server connection may run one statement at a time: reading a table straight into the
    // dataset never has two of its cursors open at once.
    void directReadOneCursorAtATime()
    {
        // A table that refuses a second open cursor, as such a connection does.
        class OneCursor : public MemoryTable {
        public:
            using MemoryTable::MemoryTable;
            // Hands out a cursor while none is open and throws otherwise. With the count at 0 the
            // first call raises it to 1, a second call then throws, and destroying the first
            // cursor brings it back to 0.
            std::unique_ptr<RowCursor> rows() override
            {
                if (open_ > 0)
                    throw SourceError(QStringLiteral("连接正忙"));
                struct Counted : RowCursor {
                    std::unique_ptr<RowCursor> inner;
                    // Refers to the table's own counter, so the table must outlive its cursors.
                    int& open;
                    Counted(std::unique_ptr<RowCursor> c, int& n) : inner(std::move(c)), open(n) { ++open; }
                    ~Counted() override { --open; }
                    bool next() override { return inner->next(); }
                    qint64 rowId() const override { return inner->rowId(); }
                    Cell cell(int column) override { return inner->cell(column); }
                };
                // The qualified call reaches the base class; a plain rows() would call this
                // override again.
                return std::make_unique<Counted>(MemoryTable::rows(), open_);
            }

        private:
            int open_ = 0;
        };
        QTemporaryDir tmp;
        zel::db::Connection conn;
        conn.openFile(tmp.filePath(QStringLiteral("lib.zel")), true);
        auto table = std::make_shared<OneCursor>(
            QStringLiteral("人员"), QList<ExternalColumn>{{QStringLiteral("姓名")}},
            QList<QVariantList>{{QStringLiteral("张伟")}, {QStringLiteral("李娜")}}, QString());
        attachExternalTable(conn, QStringLiteral("人员"), table);
        zel::db::Query q(&conn);
        // The name stands without brackets here, and the direct read must recognise that form too.
        q.setSql(QStringLiteral("select * from 人员"));
        QVERIFY(openFromAttachedTable(q));
        QCOMPARE(q.recordCount(), 2);
        // Moving to the last record shows that the second row was really read, not just counted.
        q.last();
        QCOMPARE(q.fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("李娜"));
    }

    // A sheet's formatted but empty rows (empty cells, blank texts) are no records; a row with one
    // value is, wherever it lies.
    void blankSheetRowsLeftOut()
    {
        // The first row gives the column names. Of the six below it, just the ones holding 张伟 with
        // 100 and the lone 200 are records; the others have empty cells, blank text or no cells at
        // all.
        const QList<QVariantList> grid = {{"姓名", "工资"},         {"张伟", 100.0},
                                          {QVariant(), QVariant()}, {QStringLiteral("  "), QVariant()},
                                          {QVariant(), 200.0},      {},
                                          {QVariant(), QVariant()}};
        SheetBuilder sheet(QStringLiteral("人员"));
        // Sheet rows are passed counting from 1 and columns from 0. The grid row without cells
        // adds nothing, which leaves a gap in the row numbers.
        for (int r = 0; r < grid.size(); ++r)
            for (int c = 0; c < grid[r].size(); ++c)
                sheet.add(r + 1, c, grid[r][c]);
        const auto t = sheet.finish(QString());
        QCOMPARE(allRows(*t), (QStringList{"张伟|100", "NULL|200"}));
        // The null cells in this column must not turn its type away from Float.
        QCOMPARE(t->columns()[1].type, FieldType::Float);
    }

    // The table window's statement opens an external table through the virtual table: the rows,
    // their types and Chinese text as the reader gives them.
    void datasetOverExternalTable()
    {
        REQUIRE_FIXTURES(dir);
        QTemporaryDir tmp;
        zel::db::Connection conn;
        conn.openFile(tmp.filePath(QStringLiteral("lib.zel")), true);
        auto source = openSourceFile(dir + QStringLiteral("/人员档案.xls"));
        attachExternalTable(conn, QStringLiteral("人员档案"), source->table(QStringLiteral("人员档案")));
        zel::db::Query q(&conn);
        // The condition makes this a statement that the direct read refuses, so the rows have to
        // come through the virtual table.
        q.setSql(QStringLiteral("select * from [人员档案] where 部门='档案室'"));
        q.open();
        QCOMPARE(q.recordCount(), 3);
        QCOMPARE(q.fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("刘洋"));
        // The reader itself calls this column Date, as columnTypes checks; through the statement
        // the dataset gives DateTime.
        QCOMPARE(q.fieldByName(QStringLiteral("出生年月"))->type(), FieldType::DateTime);
        QCOMPARE(q.fieldByName(QStringLiteral("工资"))->type(), FieldType::Float);
        QCOMPARE(q.fieldByName(QStringLiteral("工资"))->asFloat(), 5230.0);

        // A read-only source refuses a posted change with its reason and keeps its rows.
        QVERIFY(q.canModify());
        // Editing and setting the value succeed, since canModify() is true here; the refusal is
        // expected from post().
        q.edit();
        q.fieldByName(QStringLiteral("姓名"))->setAsString(QStringLiteral("刘阳"));
        try {
            q.post();
            QFAIL("a read-only source took a change");
        } catch (const zel::db::DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("只能读取")), qPrintable(e.message()));
        }
        // Ends the edit that the failed post left pending. The requery then fetches the rows
        // again, so the old name is seen to come from the source and not from the edit.
        q.cancel();
        q.requery();
        QCOMPARE(q.fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("刘洋"));

        // Attaching again under the same name replaces the table; detaching removes it.
        attachExternalTable(conn, QStringLiteral("人员档案"), source->table(QStringLiteral("人员档案")));
        // Detached while the query is still open on it. After close(), opening the same statement
        // again must fail because the name is gone.
        detachExternalTable(conn, QStringLiteral("人员档案"));
        q.close();
        QVERIFY_THROWS_EXCEPTION(zel::db::DbError, q.open());
    }

    // Generated names use the position counting from 1: the empty second name becomes F2 and the
    // blank fifth F5. "A" equals "a" when case is ignored, so as the third column it becomes A3,
    // while the first "a" keeps its name.
    void uniqueNames()
    {
        QCOMPARE(uniqueColumnNames({"a", "", "A", "b", " "}), (QStringList{"a", "F2", "A3", "b", "F5"}));
    }
};

// Runs the slots under a QCoreApplication, without a GUI. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ExternalSourcesTest)
#include "ExternalSourcesTest.moc"
