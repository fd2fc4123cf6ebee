// The column statements of the structure editors: one type map per dialect for adding and
// changing, attachments with their companion, and the statements run on the library, keeping the
// rows and their values.

#include "../library/LibraryFixture.h"

#include "definition/ColumnStatements.h"
#include "definition/TableManager.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QTest>

using namespace zel;
using zel::def::ColumnChange;
using zel::def::ColumnType;

// These declarations let addColumn, the << of a data row and QFETCH carry the enums inside a
// QVariant. The macro specialises a Qt template, so it has to stand outside any namespace and
// before the first use of the types as test data.
Q_DECLARE_METATYPE(zel::SqlDialect)
Q_DECLARE_METATYPE(zel::def::ColumnType)
Q_DECLARE_METATYPE(zel::def::ColumnChange)

class ColumnStatementsTest : public QObject {
    Q_OBJECT

private slots:
    // One type per caption and dialect, the same for adding and changing.
    void typeMap_data()
    {
        // The order of these calls fixes the order of the << values in each row: caption first,
        // then the Jet, SQL Server and Oracle types. QFETCH finds them by name, so a renamed
        // column must be renamed in typeMap too.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("oracle");
        QTest::newRow("字符") << "字符"
                              << "varchar(30)"
                              << "varchar(30)"
                              << "varchar2(30)";
        QTest::newRow("备注") << "备注"
                              << "text"
                              << "text"
                              << "clob";
        QTest::newRow("日期时间") << "日期时间"
                                  << "datetime"
                                  << "datetime"
                                  << "date";
        // number(10) holds any 32-bit integer, since the largest, 2147483647, has ten digits.
        QTest::newRow("整数") << "整数"
                              << "integer"
                              << "int"
                              << "number(10)";
        QTest::newRow("浮点") << "浮点"
                              << "float"
                              << "float"
                              << "binary_double";
        // Nineteen digits with four decimals leave fifteen before the point, which is the range of
        // the server's money type.
        QTest::newRow("货币") << "货币"
                              << "currency"
                              << "money"
                              << "number(19,4)";
        QTest::newRow("逻辑") << "逻辑"
                              << "bit"
                              << "bit"
                              << "number(1)";
        QTest::newRow("大对象") << "大对象"
                                << "image"
                                << "image"
                                << "blob";
        // An attachment has the same types as 大对象 in all three dialects, so a column's type alone
        // does not tell the two apart. What sets an attachment apart is its second column, checked
        // in statements().
        QTest::newRow("附件") << "附件"
                              << "image"
                              << "image"
                              << "blob";
    }
    // Each row turns the caption into a ColumnType once and asks for its SQL in the three
    // dialects. Size 30 is passed for all types, but it shows up only in 字符: 整数 stays number(10)
    // in Oracle, not number(30).
    void typeMap()
    {
        QFETCH(QString, caption);
        QFETCH(QString, jet);
        QFETCH(QString, server);
        QFETCH(QString, oracle);
        const std::optional<ColumnType> type = def::ColumnTypeFromCaption(caption);
        // Leaves the test when the caption is unknown, so the optional is not dereferenced empty
        // below.
        QVERIFY(type);
        QCOMPARE(def::ColumnTypeSql(SqlDialect::Jet, *type, 30), jet);
        QCOMPARE(def::ColumnTypeSql(SqlDialect::SqlServer, *type, 30), server);
        QCOMPARE(def::ColumnTypeSql(SqlDialect::Oracle, *type, 30), oracle);
        // 自动 is a caption of the field panel but has no ColumnType: a caption outside the map
        // gives an empty optional, not a default type.
        QVERIFY(!def::ColumnTypeFromCaption(QStringLiteral("自动")));
    }

    // The companion column says whether the table already has the attachment's second column,
    // named after the field with kzm added. The builder gets no connection here, so this flag is
    // its source for that.
    void statements_data()
    {
        QTest::addColumn<SqlDialect>("dialect");
        QTest::addColumn<ColumnChange>("change");
        QTest::addColumn<ColumnType>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("companion");
        QTest::addColumn<QString>("expected"); // statements joined with " | ", or the error
        const auto jet = SqlDialect::Jet;
        const auto ora = SqlDialect::Oracle;
        QTest::newRow("add text") << jet << ColumnChange::Add << ColumnType::Text << 20 << false
                                  << "alter table [人员档案] add [爱好] varchar(20) null";
        // One call gives two statements, to be run in this order. The companion is a varchar(20)
        // of its own size, whatever size is passed; here that is 0, which an attachment accepts.
        QTest::newRow("add attachment with its companion")
            << jet << ColumnChange::Add << ColumnType::Attachment << 0 << false
            << "alter table [人员档案] add [爱好] image null | alter table [人员档案] add [爱好kzm] varchar(20) null";
        // An added column ends in null, a changed one does not: the alter form names just the new
        // type.
        QTest::newRow("alter integer stays a 32-bit integer")
            << jet << ColumnChange::Alter << ColumnType::Integer << 0 << false
            << "alter table [人员档案] alter column [爱好] integer";
        // With the companion flag false, a change to an attachment also has to create 爱好kzm; the
        // next row, with the flag true, must not add it a second time.
        QTest::newRow("alter to attachment adds a missing companion")
            << jet << ColumnChange::Alter << ColumnType::Attachment << 0 << false
            << "alter table [人员档案] alter column [爱好] image | alter table [人员档案] add [爱好kzm] varchar(20) "
               "null";
        QTest::newRow("alter to attachment, companion there")
            << jet << ColumnChange::Alter << ColumnType::Attachment << 0 << true
            << "alter table [人员档案] alter column [爱好] image";
        // Both columns go, because a companion left behind would be in the way when an attachment
        // of the same name is added again.
        QTest::newRow("drop attachment drops its companion")
            << jet << ColumnChange::Drop << ColumnType::Attachment << 0 << true
            << "alter table [人员档案] drop column [爱好] | alter table [人员档案] drop column [爱好kzm]";
        // Size 0 is no error here: the range 1-255 is checked where a text type is written out,
        // and a drop writes none.
        QTest::newRow("drop text") << jet << ColumnChange::Drop << ColumnType::Text << 0 << false
                                   << "alter table [人员档案] drop column [爱好]";
        // Oracle takes several columns in one parenthesised list, so the pair needs a single
        // statement where Jet needs two. Names stand in double quotes instead of brackets.
        QTest::newRow("Oracle adds both in one")
            << ora << ColumnChange::Add << ColumnType::Attachment << 0 << false
            << "alter table \"人员档案\" add (\"爱好\" blob, \"爱好kzm\" varchar2(20))";
        QTest::newRow("Oracle modifies") << ora << ColumnChange::Alter << ColumnType::DateTime << 0 << false
                                         << "alter table \"人员档案\" modify (\"爱好\" date)";
        QTest::newRow("Oracle drops both in one") << ora << ColumnChange::Drop << ColumnType::Attachment << 0 << true
                                                  << "alter table \"人员档案\" drop (\"爱好\", \"爱好kzm\")";
        // 0 and 256 are the nearest sizes outside the range, one tried with Add and one with
        // Alter, so both ways of writing a text type are checked.
        QTest::newRow("size 0") << jet << ColumnChange::Add << ColumnType::Text << 0 << false << "长度范围1-255";
        QTest::newRow("size 256") << jet << ColumnChange::Alter << ColumnType::Text << 256 << false << "长度范围1-255";
    }
    void statements()
    {
        QFETCH(SqlDialect, dialect);
        QFETCH(ColumnChange, change);
        QFETCH(ColumnType, type);
        QFETCH(int, size);
        QFETCH(bool, companion);
        QFETCH(QString, expected);
        // The field name is passed with a trailing space, while the expected statements hold [爱好]
        // and [爱好kzm]: the builder has to trim the name before it quotes it or appends kzm.
        const def::ColumnStatements s = def::BuildColumnStatements(dialect, change, type, QStringLiteral("人员档案"),
                                                                   QStringLiteral("爱好 "), size, companion);
        // A non-empty error takes the place of the statements, so one expected text serves both
        // kinds of row.
        QCOMPARE(s.error.isEmpty() ? s.statements.join(QStringLiteral(" | ")) : s.error, expected);
    }

    // On the library each type is added, changed and dropped; the rows keep their rowids and
    // values, and the column reads back with its type's name and size.
    void onTheLibrary_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("typeName"); // FieldTypeName of the column read back
        // Takes the captions from the program's own list, so a type added there is tested here as
        // well. 附件 is stored as image and therefore reads back as 大对象.
        for (const QString& caption : def::ColumnTypeCaptions)
            QTest::newRow(qPrintable(caption))
                << caption << (caption == QStringLiteral("附件") ? QStringLiteral("大对象") : caption);
    }
    // Adds 新列 with the type, changes the existing 数量 to the same type, then drops 新列 again. Every
    // data row starts from its own library, so the table 档案 can be created anew each time.
    void onTheLibrary()
    {
        QFETCH(QString, caption);
        QFETCH(QString, typeName);
        LibraryFixture lib;
        db::Connection& c = lib.db();
        c.execute(QStringLiteral("create table 档案 (编号 varchar(10), 数量 integer)"));
        for (int i = 1; i <= 3; ++i)
            c.execute(QStringLiteral("insert into 档案 (编号, 数量) values (:n, :q)"),
                      {{"n", QStringLiteral("A%1").arg(i)}, {"q", i * 10}});
        // Reads the table afresh at each call and gives one text per row, such as "2:A2:20" for
        // the second: rowid, 编号, 数量.
        const auto rows = [&c] {
            db::Query q(&c);
            q.setSql(QStringLiteral("select rowid, 编号, 数量 from 档案 order by rowid"));
            q.open();
            QStringList out;
            for (q.first(); !q.eof(); q.next())
                out << q.field(0)->asString() + QLatin1Char(':') + q.field(1)->asString() + QLatin1Char(':')
                        + q.field(2)->asString();
            return out;
        };
        const QStringList before = rows();
        const ColumnType type = *def::ColumnTypeFromCaption(caption);
        // Runs the statements in list order, which an attachment's pair relies on. The lambda
        // returns nothing because QVERIFY2 leaves it with a bare return.
        const auto run = [&c](const def::ColumnStatements& s) {
            QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
            for (const QString& sql : s.statements)
                c.execute(sql);
        };
        run(def::BuildColumnStatements(SqlDialect::Jet, ColumnChange::Add, type, QStringLiteral("档案"),
                                       QStringLiteral("新列"), 30));
        // Asks the connection for the columns at each call, so the answer reflects the statements
        // run so far. Both returns spell out the optional type, as a lambda's return type is
        // deduced and has to agree.
        const auto column = [&c](const QString& name) {
            for (const db::ColumnInfo& info : c.columns(QStringLiteral("档案")))
                if (info.name == name)
                    return std::optional<db::ColumnInfo>(info);
            return std::optional<db::ColumnInfo>();
        };
        QVERIFY(column(QStringLiteral("新列")));
        QString name;
        FieldTypeName(column(QStringLiteral("新列"))->type, name);
        QCOMPARE(name, typeName);
        if (type == ColumnType::Text)
            QCOMPARE(column(QStringLiteral("新列"))->size, 30);
        // The companion must be there for an attachment and absent for the other types.
        QCOMPARE(bool(column(QStringLiteral("新列kzm"))), type == ColumnType::Attachment);
        // 数量, an integer, changed to the type: the rows stay, a number keeps its value where
        // the type holds numbers.
        run(def::BuildColumnStatements(SqlDialect::Jet, ColumnChange::Alter, type, QStringLiteral("档案"),
                                       QStringLiteral("数量"), 30, false));
        // Sections 0 to 1 of each text, such as "2:A2", are compared with the rows before the
        // change. 数量 is left out because its text may differ once the type has changed.
        QStringList after = rows();
        QCOMPARE(after.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(after[i].section(QLatin1Char(':'), 0, 1), before[i].section(QLatin1Char(':'), 0, 1));
        // Index 1 is the second row, stored as 2 * 10. Comparing as numbers lets "20" and "20.0"
        // both pass.
        if (type == ColumnType::Integer || type == ColumnType::Float || type == ColumnType::Currency)
            QCOMPARE(after[1].section(QLatin1Char(':'), 2).toDouble(), 20.0);
        // The companion flag is passed true for an attachment, since the Add above created 新列kzm.
        // The 数量kzm that the change to an attachment added belongs to another field and is not
        // touched.
        run(def::BuildColumnStatements(SqlDialect::Jet, ColumnChange::Drop, type, QStringLiteral("档案"),
                                       QStringLiteral("新列"), 0, type == ColumnType::Attachment));
        QVERIFY(!column(QStringLiteral("新列")));
        QVERIFY(!column(QStringLiteral("新列kzm")));
    }

    // A dropped column goes in place, every row keeping its rowid (also after a gap); an indexed
    // one, which SQLite does not drop in place, is dropped by a rebuild, which keeps them too.
    void dropKeepsRowids_data()
    {
        QTest::addColumn<QString>("column");
        QTest::newRow("plain column") << "备注";
        QTest::newRow("indexed column") << "编号";
    }
    // Rows 1 to 4 are inserted and the second deleted, so a drop that numbered the rows anew would
    // give 1, 2, 3 instead of 1, 3, 4.
    void dropKeepsRowids()
    {
        QFETCH(QString, column);
        LibraryFixture lib;
        db::Connection& c = lib.db();
        c.execute(QStringLiteral("create table 档案 (编号 varchar(10), 备注 varchar(10), 数量 integer)"));
        c.execute(QStringLiteral("create index 档案_编号 on 档案 (编号)"));
        for (int i = 1; i <= 4; ++i)
            c.execute(QStringLiteral("insert into 档案 values (:n, 'x', :q)"),
                      {{"n", QStringLiteral("A%1").arg(i)}, {"q", i}});
        c.execute(QStringLiteral("delete from 档案 where 数量=2"));
        const auto rows = [&c] {
            db::Query q(&c);
            q.setSql(QStringLiteral("select rowid, 数量 from 档案 order by rowid"));
            q.open();
            QStringList out;
            for (q.first(); !q.eof(); q.next())
                out << q.field(0)->asString() + QLatin1Char(':') + q.field(1)->asString();
            return out;
        };
        const QStringList before = rows();
        // In the new table the rowids were given in order of insertion, so each equals its 数量.
        // This checks the starting point, without which the comparison at the end would prove
        // little.
        QCOMPARE(before, (QStringList{"1:1", "3:3", "4:4"}));
        // The drop runs inside an open transaction, so the rebuild needed for the indexed column
        // has to work within one. The checks read the table after the commit.
        zel::db::Transaction unit(c);
        // The loop binds to a member of the returned temporary, which keeps the whole object alive
        // until the loop ends. Both tried columns are varchar, hence ColumnType::Text.
        for (const QString& sql : def::BuildColumnStatements(SqlDialect::Jet, ColumnChange::Drop, ColumnType::Text,
                                                             QStringLiteral("档案"), column, 0)
                                      .statements)
            c.execute(sql);
        unit.commit();
        QVERIFY(!lib.columnNames(QStringLiteral("档案")).contains(column));
        QCOMPARE(rows(), before);
    }
};

// The tests open no window, so a core application is enough and no display is needed. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ColumnStatementsTest)
#include "ColumnStatementsTest.moc"
