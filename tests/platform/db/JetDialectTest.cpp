// The Jet SQL dialect on a library: statements and their results, column types, table changes,
// and robustness against mangled text. On the server (ZEL_TEST_BACKEND=postgres) every statement
// also runs on a library file built by the same statements in the same process, and the two
// results are compared cell by cell and in order.

#include "DbTestUtil.h"

#include "platform/db/Connection.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace zel::db;
using dbtest::rows;

// Lets a FieldType be held in a QVariant, which is how columnTypes_data() hands it to
// columnTypes() through a table column and QFETCH. The macro specialises a template of Qt, so it
// has to stand at global scope, before the anonymous namespace opens.
Q_DECLARE_METATYPE(zel::db::FieldType)

namespace {

// Where the server does not give what the file gives yet, by test function and data row.
struct DialectServerDifference {
    // Name of the test function as Qt Test reports it. It is compared exactly, so renaming the
    // slot without changing the entry turns the known difference into a plain failure on the
    // server run.
    const char* test;
    // Name of the data row, equal to the text given to newRow(). An empty text would match a test
    // function that has no data rows.
    const char* row;
    // Printed with the expected failure. dialectServerDifference() hands out this pointer itself,
    // so it has to stay valid for the whole run, as a string literal does.
    const char* reason;
};

// Shared by the entries below whose groups or distinct values are texts. For example, 'store' and
// 'STORE ' are one group in the file and two on the server.
const char* const dialectTextGroupsReason =
    "DISTINCT and GROUP BY on the server group texts by their value: letter case and trailing blanks make groups "
    "of their own";

// An entry excuses the server's result, while the file still has to give the expected one. Once
// the server agrees, the marked check passes unexpectedly, which Qt Test counts as a failure, so
// the entry must then be removed.
const DialectServerDifference dialectServerDifferences[] = {
    {"queries", "DISTINCT ignores case and trailing blanks", dialectTextGroupsReason},
    {"queries", "GROUP BY ignores case", dialectTextGroupsReason},
    {"queries", "HAVING", dialectTextGroupsReason},
    {"queries", "GROUP BY an expression ignores case", dialectTextGroupsReason},
    {"changes", "SELECT INTO with expressions and grouping", dialectTextGroupsReason},
    {"alterTableForms", "add counter", "an autonumber added on the server makes a second primary key"},
    {"alterTableForms", "alter to Time", "a text column changed to Time on the server converts its texts and fails"},
};

// The reason the server differs in the running test row; null when it agrees.
const char* dialectServerDifference()
{
    // The tag is null in a test function without data rows. The comparison below puts an empty
    // text in its place, because qstrcmp would otherwise tell a null pointer from "".
    const char* tag = QTest::currentDataTag();
    for (const DialectServerDifference& d : dialectServerDifferences)
        if (qstrcmp(d.test, QTest::currentTestFunction()) == 0 && qstrcmp(d.row, tag ? tag : "") == 0)
            return d.reason;
    // Callers use the pointer as their condition: null means that no QEXPECT_FAIL is set and the
    // server has to match.
    return nullptr;
}

// Rolls back what a test row left open, also when a failed check ends it early.
class DialectRollback {
public:
    // Takes the connections without starting anything. Create it before beginTransaction(), so
    // that whatever way the block is left after that passes through the destructor.
    explicit DialectRollback(std::initializer_list<Connection*> libraries) : libraries_(libraries) {}
    // QCOMPARE, QVERIFY and QFAIL leave a test function with a plain return, so code at the end of
    // the body would be skipped. The connections are shared by the test rows, and a transaction
    // left open would carry its changes into the next one. The inTransaction() check covers bodies
    // that started none or have already rolled back.
    ~DialectRollback()
    {
        for (Connection* c : libraries_)
            if (c->inTransaction())
                c->rollback();
    }

private:
    // Borrowed pointers. They point to members of the test object, which outlive a guard made
    // inside a test body.
    QList<Connection*> libraries_;
};

} // namespace

// The tables are filled once and then shared by the test slots, whose expected texts rely on the
// exact rows. Slots that change something therefore work in a transaction that is rolled back, or
// drop what they made. A new test must leave the five 设备 rows as it found them, otherwise later
// slots fail for reasons of their own.
class JetDialectTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot by its name, once, before the first test function. If a check in it
    // fails, the test functions are not run.
    void initTestCase();

    // Qt Test pairs slots by name: queries_data() fills a table, then queries() runs once for each
    // row of it. The same holds for the other pairs below.
    void queries_data();
    void queries();
    void changes_data();
    void changes();
    void resultColumnNames();

    void columnTypes_data();
    void columnTypes();
    void selectIntoKeepsColumnTypes();
    void creationDialects_data();
    void creationDialects();
    void systemStatements_data();
    void systemStatements();

    void alterTableKeepsRowsIndexesAndCounter();
    void alterTableForms_data();
    void alterTableForms();

    // Runs on db_ alone, as deepNesting() does, because what counts here is that the library under
    // test survives, not that two results agree.
    void mangledStatementsFailCleanly();
    void deepNesting_data();
    void deepNesting();

private:
    // The libraries a test body runs on: the file alone, or the file and then the server.
    QList<Connection*> libraries()
    {
        // The order matters. checkOnBoth() takes the first result as the reference, and it has to
        // come from the file. On a plain run db_ is itself the file, so the list has one entry.
        return testsupport::onServer() ? QList<Connection*>{&file_, &db_} : QList<Connection*>{&db_};
    }
    // The library file: db_ itself, or on the server the file it is compared with.
    Connection& file() { return testsupport::onServer() ? file_ : db_; }
    // Has to do exactly the same on both connections, since ids come from the order of the inserts
    // and results are compared cell by cell.
    void build(Connection& db);
    // Runs the statements, then the query, on the file and (on the server run) on the server,
    // each in a transaction rolled back after; checks the file's rows against `expected` and
    // the server's rows against the file's.
    void checkOnBoth(const QStringList& statements, const QString& query, const Params& params,
                     const QString& expected);

    // Declared before the connections, so it is destroyed after them: members go in reverse order,
    // and the folder with the library files is removed last.
    QTemporaryDir dir_;
    Connection db_;   // the library under test
    // Stays unopened on a plain run. Loop over libraries() rather than naming this member, so that
    // a test works on both kinds of run.
    Connection file_; // on the server run: a library file built alike
};

// Prepares the fixture in three steps: a valid temporary folder, the library under test, and on
// the server run a second library in a file, filled by the same build().
void JetDialectTest::initTestCase()
{
    // Without a folder the paths below would lead nowhere. A failure here stops the whole test
    // with a clear cause instead of hundreds of failed rows.
    QVERIFY(dir_.isValid());
    db_.open(testsupport::newLibrary(dir_.filePath(QStringLiteral("dialect.zel"))), true);
    build(db_);
    if (testsupport::onServer()) {
        file_.open(testsupport::fileConnectionString(dir_.filePath(QStringLiteral("compared.zel"))), true);
        build(file_);
    }
}

// Creates three tables. 设备 holds the five rows most queries use, 部门表 is the partner for joins and
// subqueries, and TextOrder holds texts for comparison and sorting. Many expected texts below
// depend on these values, so a changed or added row has to be followed through all the data
// tables.
void JetDialectTest::build(Connection& db)
{
    // The autonumber gives ids 1 to 5 in insert order. The last column has brackets and a slash in
    // its name, so it can be reached only in square brackets.
    db.execute(QStringLiteral(
        "Create Table 设备 (id AUTOINCREMENT, 编号 varchar(10), 名称 varchar(20), 部门 char(10), 价格 Currency, "
        "数量 integer, 购买日期 DateTime, 在用 bit, 备注 Memo, [规格(型号)/说明] varchar(30))"));
    // The rows differ on purpose. Row 1 has true, stored as -1, while row 3 has a plain 1, so "=
    // true" finds both and "= -1" finds row 1 alone. Row 4 leaves price, quantity, date, flag and
    // memo Null. Row 5 repeats row 4's name and department in another letter case with a trailing
    // blank, and its memo is an empty text, not Null.
    const char* inserts[] = {
        "insert into 设备 (编号, 名称, 部门, 价格, 数量, 购买日期, 在用, 备注, [规格(型号)/说明]) "
        "values ('A001', '电脑', '办公室', 5000.5, 2, #2018-01-15#, true, '00123', 'X(1)/Y')",
        "insert into 设备 (编号, 名称, 部门, 价格, 数量, 购买日期, 在用) "
        "values ('a002', '打印机', '财务科', 1200, 1, #3/1/2018 10:30:00#, false)",
        // A Boolean written as 1, as other database engines write it.
        "insert into 设备 (编号, 名称, 部门, 价格, 数量, 购买日期, 在用, 备注) "
        "values ('B003', '扫描仪', '办公室', 800, 3, #2017-12-31#, 1, 'memo')",
        "insert into 设备 (编号, 名称, 部门) values ('b004', 'Zebra', 'store')",
        "insert into 设备 (编号, 名称, 部门, 价格, 数量, 购买日期, 在用, 备注) "
        "values ('C005', 'zebra ', 'STORE ', 10, 1, #2019-06-30 08:00:00#, 0, '')",
    };
    // The literals are UTF-8 bytes in plain char arrays, so they must go through fromUtf8() for
    // the Chinese names to arrive whole.
    for (const char* sql : inserts)
        db.execute(QString::fromUtf8(sql));
    // Only two of the departments get a row. 'store' has no partner, which is what gives the left
    // join its NULL and keeps rows 4 and 5 out of the inner joins.
    db.execute(QStringLiteral("Create Table 部门表 (名称 varchar(10), 负责人 varchar(10))"));
    db.execute(QStringLiteral("insert into 部门表 values ('办公室', '张三')"));
    db.execute(QStringLiteral("insert into 部门表 values ('财务科', '李四')"));
    // Texts whose order tells the rules apart: case, trailing blanks, a tab, GBK order against
    // code point order, the euro sign, characters GBK lacks (emoji, a rare character), Null.
    db.execute(QStringLiteral("Create Table TextOrder (K integer, Word varchar(20))"));
    // The position in this list, counted from 1, becomes K, and the expected orders below are
    // lists of K: 1 is 'b', 2 is 'B  ', 11 is Null and 14 is the empty text. Add new words at the
    // end, and then extend the expected orders too.
    const char* const words[] = {"'b'", "'B  '", "'a'", "'中文'", "'啊'",   "'😀'",    "'䶮'",
                                 "'€'", "'x\t'", "'x'", "Null",   "'Ab😀c'", "'ab中'", "''"};
    // Raised before use, so the first word gets K = 1.
    int k = 0;
    for (const char* w : words)
        db.execute(QStringLiteral("insert into TextOrder values (%1, %2)").arg(++k).arg(QString::fromUtf8(w)));
}

// Collects one text per library, file first, and compares at the end. Statements and query share
// one transaction, so the query sees the changes and nobody after it does. A DbError from any of
// them fails the test with the statement that caused it.
void JetDialectTest::checkOnBoth(const QStringList& statements, const QString& query, const Params& params,
                                 const QString& expected)
{
    // One entry for each library, in the order of libraries(): first() is the file's, last() the
    // server's.
    QStringList results;
    for (Connection* db : libraries()) {
        // Made anew in each pass, so the file's changes are undone before the server's turn
        // begins. By then rows() has returned and its statement object is gone.
        DialectRollback rollback{db};
        // A query without preparing statements runs outside a transaction, and the guard then
        // finds nothing to roll back.
        const bool changes = !statements.isEmpty();
        // Holds the statement now running, so that the catch block can name the one that failed.
        QString current;
        try {
            if (changes)
                db->beginTransaction();
            // The comma makes one loop body of two steps: the text is noted first and run second.
            // In the other order a throwing execute() would leave the previous statement in the
            // message.
            for (const QString& sql : statements)
                current = sql, db->execute(sql);
            current = query;
            // Reads the whole result into text at once, so nothing depends on the connection's
            // state when the rollback comes.
            results << rows(*db, query, params);
        } catch (const DbError& e) {
            // Shows the SQL that the statement is translated into, for the failure message.
            // Translating can be the very step that failed, so a second DbError is swallowed and
            // the text stays empty.
            QString translation;
            try {
                translation = db->translate(current);
            } catch (const DbError&) {
            }
            // The four texts go into a single arg() call, which replaces the markers in one pass.
            // With chained calls, a "%1" inside the SQL, easily met with LIKE patterns, would be
            // taken for a marker.
            QFAIL(qPrintable(QStringLiteral("%1: %2\n%3\n%4")
                                 .arg(db == &db_ ? QStringLiteral("library") : QStringLiteral("file"), e.message(),
                                      current, translation)));
        }
    }
    // Checks the file against the written expectation first. If this fails, the function returns
    // and the server is not judged against a wrong reference.
    QCOMPARE(results.first(), expected);
    // On a plain run there is one result and nothing to compare it with.
    if (results.size() < 2)
        return;
    // QEXPECT_FAIL applies to the next check, so it is set only now. Placed before the comparison
    // above, it would excuse the file instead of the server. Continue lets the test go on after
    // the expected failure.
    if (const char* reason = dialectServerDifference())
        QEXPECT_FAIL("", reason, Continue);
    // Compares the texts of both results, so order, Null and number format all count, not just the
    // set of rows.
    QCOMPARE(results.last(), results.first());
}

// Every row is a query on the unchanged fixture and its result in the form rows() gives: columns
// joined by commas, rows by "|", Null as NULL. An empty text shows as nothing between the
// separators.
void JetDialectTest::queries_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // Turns the UTF-8 literals into QStrings. The name is also the key into
    // dialectServerDifferences.
    auto row = [](const char* name, const char* sql, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(sql) << QString::fromUtf8(expected);
    };
    // Date literals, date values.
    row("iso date literal", "select 编号 from 设备 where 购买日期 = #2018-01-15#", "A001");
    row("month-first date literal",
        "select 编号 from 设备 where 购买日期 >= #1/1/2018# and 购买日期 < #1/1/2019# order by id", "A001|a002");
    // #3/1/2018# is 1 March, with the month first. The next row finds the same record through
    // 2018-03-01, so a day-first reading would fail in one of them.
    row("date literal with time", "select 编号 from 设备 where 购买日期 = #3/1/2018 10:30:00#", "a002");
    // The stored time is 10:30, and an AM mark after an ISO date has to leave it at that.
    row("date literal with PM time", "select 编号 from 设备 where 购买日期 = #2018-03-01 10:30:00 AM#", "a002");
    row("date read back", "select 购买日期 from 设备 where id <= 2 order by id", "2018-01-15|2018-03-01 10:30:00");
    row("between dates", "select 编号 from 设备 where 购买日期 between #2017-12-01# and #2018-01-31# order by id",
        "A001|B003");
    // Booleans.
    row("true matches any non-zero", "select id from 设备 where 在用 = true order by id", "1|3");
    // The constant needs the same treatment on either side of the equals sign. Row 3 holds 1 and
    // not -1, so a plain number comparison would lose it.
    row("true on the left", "select id from 设备 where true = 在用 order by id", "1|3");
    row("false", "select id from 设备 where 在用 = false order by id", "2|5");
    // Row 4 is missing because its flag is Null, and a comparison with Null is not true, whichever
    // operator is used.
    row("not true", "select id from 设备 where 在用 <> true order by id", "2|5");
    // Compared with a number, the stored value counts: true was written as -1 in row 1, while row
    // 3 keeps the 1 it was given.
    row("true is stored as -1", "select id from 设备 where 在用 = -1", "1");
    // Any non-zero number reads as True, so the stored 1 of row 3 looks like the -1 of row 1. Null
    // stays NULL and does not become False.
    row("Boolean column reads as bool", "select 在用 from 设备 where id in (1, 2, 3, 4) order by id",
        "True|False|True|NULL");
    row("bare Boolean condition", "select id from 设备 where 在用 order by id", "1|3");
    // Not of Null is Null, so row 4 is neither here nor in the row above.
    row("not Boolean", "select id from 设备 where not 在用 order by id", "2|5");
    // Now and today.
    row("Now without parentheses", "select count(*) from 设备 where Now > #2020-01-01#", "5");
    // Four of five, because row 4 has no date to compare.
    row("Now()", "select count(*) from 设备 where Now() > 购买日期", "4");
    row("Date()", "select count(*) from 设备 where Date() > #2020-01-01#", "5");
    row("getdate()", "select count(*) from 设备 where getdate() > #2020-01-01#", "5");
    // Operators.
    row("+ between texts concatenates", "select 编号 + 名称 from 设备 where id = 1", "A001电脑");
    row("+ between numbers adds", "select 价格 + 数量 from 设备 where id = 1", "5002.5");
    row("+ of two literals", "select 2 + 3", "5");
    // The price of row 4 is Null and counts as an empty text: 'Zebra' & '' & 'x'. With + the Null
    // would not be dropped like this.
    row("& concatenates, Null as empty", "select 名称 & 价格 & 'x' from 设备 where id = 4", "Zebrax");
    row("& of numbers", "select 1 & 2", "12");
    row("/ divides in floating point", "select 7 / 2", "3.5");
    row("\\ divides whole numbers", "select 7 \\ 2", "3");
    row("Mod", "select 7 mod 3, 7 MOD 3", "1,1");
    row("* before +", "select 2 + 3 * 4", "14");
    // Read as -(2 ^ 2) = -4. With the minus sign binding tighter it would be (-2) ^ 2 = 4.
    row("^ before unary minus", "select -2 ^ 2", "-4");
    row("* before \\", "select 10 \\ 3 * 2", "1");
    row("\\ before Mod", "select 7 mod 5 \\ 2", "1");
    // Read as (7 mod 3) + 1 = 2. The other grouping, 7 mod (3 + 1), would give 3.
    row("Mod before +", "select 7 mod 3 + 1", "2");
    // The sum comes first, 1 + 2 = 3, and is then joined to 'a'. From left to right it would be
    // 'a1' followed by a + with a number.
    row("+ before &", "select 'a' & 1 + 2", "a3");
    row("& after +", "select 1 + 2 & 3", "33");
    row("parentheses", "select (1 + 2) * 3", "9");
    // Not covers just the comparison: code other than A001, and id below 3, leaves row 2. If it
    // covered the whole And, rows 3, 4 and 5 would come too.
    row("Not before And", "select id from 设备 where not 编号 = 'A001' and id < 3", "2");
    // Read as id = 1 or (id = 2 and 编号 = 'x'). Grouping the Or first would give no row at all,
    // because no code is 'x'.
    row("And before Or", "select id from 设备 where id = 1 or id = 2 and 编号 = 'x' order by id", "1");
    // Functions.
    row("year month day", "select year(购买日期), month(购买日期), day(购买日期) from 设备 where id = 1", "2018,1,15");
    row("hour minute second", "select hour(购买日期), minute(购买日期), second(购买日期) from 设备 where id = 2",
        "10,30,0");
    // The dates are one day apart, yet the result is 1: year changes between the dates are
    // counted, not full years.
    row("DateDiff counts year boundaries", "select DateDiff('yyyy', #2017-12-31#, #2018-01-01#)", "1");
    row("DateDiff in days", "select DateDiff(\"d\", 购买日期, #2018-01-20#) from 设备 where id = 1", "5");
    // The same rule for months: 31 January to 1 February crosses one month boundary.
    row("DateDiff in months", "select DateDiff('m', #2018-01-31#, #2018-02-01#)", "1");
    // February 2018 has no 31st, so the result stops at the last day of the month and does not run
    // over into March.
    row("DateAdd", "select DateAdd('m', 1, #2018-01-31#)", "2018-02-28");
    row("DatePart", "select DatePart('q', #2018-05-01#)", "2");
    row("DateSerial", "select DateSerial(2018, 2, 1)", "2018-02-01");
    row("CDate", "select CDate('2018-1-5')", "2018-01-05");
    row("CStr", "select CStr(12)", "12");
    // A half goes to the nearest even number: 2.5 down to 2, and 3.5 up to 4. Rounding halves up
    // would give 3 and 4.
    row("CInt rounds to even", "select CInt(2.5), CInt(3.5)", "2,4");
    row("CLng", "select CLng('42')", "42");
    row("CDbl", "select CDbl('1.5')", "1.5");
    row("Val", "select Val('12abc')", "12");
    // The leading blank is the place of the sign of a positive number. This is why the statements
    // that build texts from years wrap Str in LTrim.
    row("Str", "select Str(5)", " 5");
    row("IIf", "select IIf(数量 > 1, 'many', 'one') from 设备 where id <= 2 order by id", "many|one");
    // A Null condition is not true, so the second value is taken.
    row("IIf with Null condition", "select IIf(Null, 'a', 'b')", "b");
    row("Nz", "select Nz(备注, '无') from 设备 where id = 2", "无");
    // Row 5 is not listed, since its memo is an empty text and an empty text is not Null.
    row("IsNull", "select id from 设备 where IsNull(备注) order by id", "2|4");
    row("Len Left Right Mid", "select Len('abcdef'), Left('abcdef', 2), Right('abcdef', 2), Mid('abcdef', 2, 3)",
        "6,ab,ef,bcd");
    row("Mid without length", "select Mid('abcdef', 3)", "cdef");
    // Positions count from 1. With a start of 4 the search skips the first 'b' of 'abcabc' and
    // finds the one at 5, and the result is still counted from the beginning of the text.
    row("InStr", "select InStr('abcdef', 'cd'), InStr(4, 'abcabc', 'b')", "3,5");
    // Each function trims its own side: 'a', 'b ' and ' c' are joined, which leaves two blanks
    // between b and c.
    row("Trim LTrim RTrim", "select '[' & Trim('  a  ') & LTrim('  b ') & RTrim(' c  ') & ']'", "[ab  c]");
    row("UCase LCase", "select UCase('ab'), LCase('CD')", "AB,cd");
    row("Format of a date", "select Format(购买日期, 'yyyy-mm-dd') from 设备 where id = 2", "2018-03-01");
    row("Format of a number", "select Format(1234.5, '0.00')", "1234.50");
    // Numbers too large for the mask come back in plain exponent form instead of causing an error
    // or an endless row of digits.
    row("Format of numbers no mask can show", "select Format(1e307, '0%'), Format(1e300, 'yyyy')", "1E+307,1E+300");
    // The two differ below zero: Int goes down to -3, while Fix cuts the fraction off and gives
    // -2.
    row("Abs Int Fix", "select Abs(-2), Int(-2.5), Fix(-2.5)", "2,-3,-2");
    row("Round", "select Round(2.5), Round(3.5), Round(1.26, 1)", "2,4,1.3");
    row("dtoc ctod", "select dtoc(#2018-01-05#), ctod('01/05/18')", "01/05/18,2018-01-05");
    row("function names ignore case", "select YEAR(购买日期), ucase('a'), LEFT$('ab', 1) from 设备 where id = 1",
        "2018,A,a");
    // Both sides of the + are texts, so '2018' and '1' are joined to 20181. Adding them as numbers
    // would give 2019.
    row("nested functions", "select ltrim(str(YEAR(购买日期))) + ltrim(str(month(购买日期))) from 设备 where id = 1",
        "20181");
    // Statements.
    row("TOP n", "select top 2 编号 from 设备 order by id", "A001|a002");
    // Rows 1 and 3 match. The sort comes before the cut, so the descending order leaves row 3 as
    // the first.
    row("TOP n with where", "SELECT TOP 1 编号 FROM 设备 WHERE 在用 = true ORDER BY id DESC", "B003");
    // The departments are 办公室, 财务科 and one of 'store' and 'STORE ', which count as the same text.
    row("DISTINCT ignores case and trailing blanks", "select count(*) from (select distinct 部门 from 设备)", "3");
    row("DISTINCTROW", "select distinctrow 部门 from 设备 where id = 1", "办公室");
    // Each of two groups holds two rows, so the second sort key decides between them, and Latin
    // letters come before Chinese. The group is shown under the spelling 'store'.
    row("GROUP BY ignores case", "select 部门, count(*) from 设备 group by 部门 order by count(*) desc, 部门",
        "store,2|办公室,2|财务科,1");
    row("comma join",
        "select 设备.编号, 部门表.负责人 from 设备, 部门表 where 设备.部门 = 部门表.名称 order by 设备.id",
        "A001,张三|a002,李四|B003,张三");
    row("comma join with aliases",
        "select t1.编号, t2.负责人 from 设备 t1, 部门表 as t2 where t1.部门 = t2.名称 and t1.id = 2", "a002,李四");
    row("inner join",
        "select a.编号 from 设备 a inner join 部门表 b on a.部门 = b.名称 where b.负责人 = '张三' order by a.id",
        "A001|B003");
    row("left join",
        "select a.编号, b.负责人 from 设备 a left join 部门表 b on a.部门 = b.名称 where a.id in (2, 4) order by a.id",
        "a002,李四|b004,NULL");
    row("nested join in parentheses",
        "select a.编号 from (设备 a inner join 部门表 b on a.部门 = b.名称) inner join 设备 c on c.id = a.id where "
        "a.id = 1",
        "A001");
    row("IN subquery", "select 编号 from 设备 where 部门 in (select 名称 from 部门表 where 负责人 = '李四')", "a002");
    row("NOT IN list", "select id from 设备 where id not in (1, 2, 3)", "4|5");
    // The subquery refers to the outer table through its alias. 办公室 has equipment in use, while
    // the one 财务科 row has the flag false, so one department is counted.
    row("EXISTS", "select count(*) from 部门表 t where exists (select * from 设备 where 部门 = t.名称 and 在用 = true)",
        "1");
    row("subquery as a value", "select 编号 from 设备 where 价格 = (select max(价格) from 设备)", "A001");
    // 'store' comes first, then 办公室 and 财务科, so the sort by column number on the combined result
    // also follows the text order of the dialect.
    row("UNION", "select 名称 from 部门表 union select 部门 from 设备 where id = 4 order by 1", "store|办公室|财务科");
    row("HAVING", "select 部门 from 设备 group by 部门 having count(*) > 1 order by 部门", "store|办公室");
    // Three thousand literals must pass as one flat list, without running into a limit on length
    // or depth. The repeated 5 still matches its row once. The temporary string behind c_str()
    // lives until the call to row() ends, and row() has copied the text by then.
    row("long IN list",
        ("select count(*) from 设备 where id in ("
         + QStringList(QList<QString>(3000, QStringLiteral("5"))).join(u',').toStdString() + ")")
            .c_str(),
        "1");
    row("trailing semicolon", "select count(*) from 设备;", "5");
    row("tab and new lines", "select\tcount(*)\r\nfrom 设备\n", "5");
    // LIKE.
    row("LIKE with %", "select 编号 from 设备 where 名称 like '电%'", "A001");
    row("LIKE with _", "select 编号 from 设备 where 名称 like '打_机'", "a002");
    row("LIKE with *", "select 编号 from 设备 where 名称 like '电*'", "A001");
    row("LIKE with ?", "select 编号 from 设备 where 名称 like '?印机'", "a002");
    // # stands for one digit: A, 0, 01 fits A001. For a002 the last two places would have to be
    // 01.
    row("LIKE with #", "select 编号 from 设备 where 编号 like 'A#01'", "A001");
    // Finds A001 and a002, so the pattern ignores letter case as the = operator does.
    row("LIKE ignores case", "select count(*) from 设备 where 编号 like 'a%'", "2");
    row("NOT LIKE", "select count(*) from 设备 where 编号 not like 'a*'", "3");
    row("LIKE with an expression pattern", "select 编号 from 设备 where 名称 like '%' & '印' & '%'", "a002");
    // Text comparison and order.
    row("= ignores case", "select id from 设备 where 编号 = 'a001'", "1");
    // Finds both 'Zebra' and 'zebra ': letter case and the trailing blank are ignored together.
    row("= ignores trailing blanks", "select id from 设备 where 名称 = 'ZEBRA' order by id", "4|5");
    row("order ignores case", "select 编号 from 设备 order by 编号", "A001|a002|B003|b004|C005");
    // GBK puts 电 before 扫, while by code point 扫 (U+626B) comes before 电 (U+7535). The last two
    // names would change places under a plain Unicode sort.
    row("Chinese in GBK order", "select 名称 from 设备 where id <= 3 order by 名称", "打印机|电脑|扫描仪");
    row("Chinese in GBK order, descending", "select 名称 from 设备 where id <= 3 order by 名称 desc",
        "扫描仪|电脑|打印机");
    row("max of text", "select max(编号), max(名称) from 设备", "C005,扫描仪");
    row("min of text", "select min(名称) from 设备 where id <= 3", "打印机");
    // A001 and a002 are below 'b'. A comparison by character code would count B003 and C005 as
    // well, since capitals come before small letters there.
    row("< on text", "select count(*) from 设备 where 编号 < 'b'", "2");
    // The result of a function does not inherit the comparison rule of its column in SQLite, so
    // the rule has to be applied to the expression itself. The next three rows test the same for
    // IN, ORDER BY and GROUP BY.
    row("expression = ignores case", "select id from 设备 where trim(编号) = 'a001'", "1");
    row("expression IN ignores case", "select id from 设备 where Left(编号, 4) in ('a001', 'x')", "1");
    row("expression ordered in GBK order", "select 名称 & '' from 设备 where id <= 3 order by 名称 & ''",
        "打印机|电脑|扫描仪");
    row("GROUP BY an expression ignores case",
        "select count(*) from (select Left(编号, 1) as k from 设备 group by Left(编号, 1))", "3");
    // Row 3 alone passes, with 3 > 2 and 10 > 3. If the text rule were put on these expressions,
    // '10' > '3' would be false and the count 0.
    row("numbers still compare as numbers", "select count(*) from 设备 where 数量 * 1 > 2 and 10 > 数量 + 0", "1");
    // By K this reads: Null, the empty text, 'a', 'ab中', 'Ab😀c', 'b' and 'B  ' as equals, 'x', 'x'
    // with a tab, the euro sign, 啊, 中文, and last the two characters GBK lacks. K as second key
    // gives the equal texts a fixed order.
    row("order with emoji, rare characters, the euro sign and Null", "select K from TextOrder order by Word, K",
        "11|14|3|13|12|1|2|10|9|8|5|4|7|6");
    // The exact reverse except for 1 and 2, which are equal as words and keep the rising order of
    // K.
    row("descending order", "select K from TextOrder order by Word desc, K", "6|7|4|5|8|9|10|1|2|12|13|3|14|11");
    // Null takes no part in either. The smallest text is the empty one, which is why nothing
    // follows the comma.
    row("max and min with emoji", "select max(Word), min(Word) from TextOrder", "😀,");
    row("equal texts by case and blanks", "select count(*) from TextOrder where Word = 'B'", "2");
    // The upper end includes 'B  ' because it equals 'b'. The longer words 12 and 13 lie between
    // 'a' and 'b'.
    row("BETWEEN on text", "select K from TextOrder where Word between 'A' and 'b' order by K", "1|2|3|12|13");
    row("IN subquery on text", "select K from TextOrder where Word in (select 'AB中' from 部门表) order by K", "13");
    row("names in another letter case", "select textorder.k from TEXTORDER where WORD = 'x' order by textorder.K",
        "10");
    row("numbers with Null first", "select id from 设备 order by 价格, id", "4|5|3|2|1");
    // Sorted by the date column. Row 4 has none, and Null, the lowest value, comes last when the
    // order is descending.
    row("numbers with Null last descending", "select id from 设备 order by 购买日期 desc, id", "5|2|1|3|4");
    // Columns with Nulls, empty texts and numbers through functions and operators.
    row("& of a date", "select 编号 & 购买日期 from 设备 where id <= 2 order by id",
        "A0012018-01-15|a0022018-03-01 10:30:00");
    row("functions of columns",
        "select year(购买日期), month(购买日期), day(购买日期), hour(购买日期) from 设备 order by id",
        "2018,1,15,0|2018,3,1,10|2017,12,31,0|NULL,NULL,NULL,NULL|2019,6,30,8");
    row("IIf over a column", "select IIf(数量 > 1, 'many', 'one') from 设备 order by id", "many|one|many|one|one");
    // Only Null is replaced. Row 5's empty memo stays empty, so the expected text ends right after
    // the last separator.
    row("Nz of a memo", "select Nz(备注, '无') from 设备 order by id", "00123|无|memo|无|");
    row("Len of a number column", "select Len(数量) from 设备 order by id", "1|1|1|NULL|1");
    // count(*) includes row 4, while the sum leaves out its Null: 2 + 1 + 3 + 1 = 7.
    row("aggregates", "select count(*), sum(数量), max(价格), min(购买日期) from 设备", "5,7,5000.5,2017-12-31");
    // Names and texts.
    row("bracketed names", "select [规格(型号)/说明] from [设备] where [id] = 1", "X(1)/Y");
    row("bracketed table and column", "select [设备].[编号] from [设备] where [设备].id = 1", "A001");
    // Double quotes mark a text here, although standard SQL takes them for a name. Two rows
    // further down they surround a table name, so the place in the statement decides.
    row("double-quoted text is a value", "select id from 设备 where 编号 = \"A001\"", "1");
    // A doubled quote inside a text of the same kind of quotes stands for one quote character.
    row("double-quoted text with a quote", "select \"a\"\"b\" & 'c''d'", "a\"bc'd");
    row("double-quoted table name", "select count(*) from \"设备\"", "5");
    row("names that are SQL words elsewhere", "select count(*) from 设备 where 编号 <> 'Range'", "5");
    // The star expands to the ten columns of the table in their order of creation, and the
    // constant follows as the eleventh.
    row("select star with a table star", "select 设备.*, 1 from 设备 where id = 4",
        "4,b004,Zebra,store,NULL,NULL,NULL,NULL,NULL,NULL,1");
    row("memo keeps leading zeros", "select 备注 from 设备 where id = 1", "00123");
    row("is null / is not null", "select count(*) from 设备 where 价格 is null or 备注 is not null", "4");
    // Any comparison with Null is unknown, so not even the rows with a memo are counted.
    row("= null matches nothing", "select count(*) from 设备 where 备注 <> null", "0");
    row("Expr alias with count", "select count(*) as n from 设备 where 名称 like 'zebra*'", "2");
}

// Passes no preparing statements, so checkOnBoth() runs the query without a transaction.
void JetDialectTest::queries()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    checkOnBoth({}, sql, {}, expected);
}

// Each row gives statements to run in order, a query that shows their effect, and its result. The
// changes are undone afterwards, so every row starts from the same five records and cannot build
// on the one before.
void JetDialectTest::changes_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, std::initializer_list<const char*> sql, const char* check, const char* expected) {
        QStringList list;
        for (const char* s : sql)
            list << QString::fromUtf8(s);
        QTest::newRow(name) << list << QString::fromUtf8(check) << QString::fromUtf8(expected);
    };
    row("DELETE * FROM", {"DELETE * FROM 设备 WHERE 部门 = 'store'"}, "select count(*) from 设备", "3");
    row("DELETE t.* FROM", {"delete 设备.* from 设备 where id > 1"}, "select count(*) from 设备", "1");
    // The department test picks rows 1, 2 and 3, and the name test keeps the ones in use, 1 and 3.
    // Both are deleted, though the second subquery reads the same table.
    row("DELETE with IN subqueries",
        {"DELETE * FROM 设备 WHERE 部门 in (select 名称 from 部门表) and 名称 in (select 名称 from 设备 where 在用 = "
         "true)"},
        "select id from 设备 order by id", "2|4|5");
    // Multiplying by 1 makes a number of the flag. Read directly it would render as True, and a
    // stored 1 could not be told from -1.
    row("UPDATE with true", {"Update 设备 Set 在用 =True where id = 2"}, "select 在用 * 1 from 设备 where id = 2",
        "-1");
    row("UPDATE with expressions", {"update 设备 set 价格 = 价格 * 2, 名称 = 名称 & '!' where id = 3"},
        "select 价格, 名称 from 设备 where id = 3", "1600,扫描仪!");
    row("UPDATE of a qualified column", {"update 设备 set 设备.数量 = 9 where 设备.id = 1"},
        "select 数量 from 设备 where id = 1", "9");
    row("INSERT with double-quoted texts",
        {"insert into \"部门表\" (名称, 负责人) values (\"仓库\", \"\"\"王五\"\"\")"},
        "select 负责人 from 部门表 where 名称 = '仓库'", "\"王五\"");
    // Six double quotes: the outer two enclose the text, and the four inside are two doubled
    // quotes, so the value is two quote characters long.
    row("INSERT with a password of two quotes", {"insert into 部门表 (名称, 负责人) values (\"x\", \"\"\"\"\"\")"},
        "select len(负责人), 负责人 from 部门表 where 名称 = 'x'", "2,\"\"");
    // The id 6 shows that the counter goes on after the five fixture rows, and 1:05:09 PM becomes
    // 13:05:09.
    row("INSERT with a month-first date and time",
        {"insert into 设备 (编号, 购买日期) values ('D1', #12/25/2018 1:05:09 PM#)"},
        "select id, 购买日期 from 设备 where 编号 = 'D1'", "6,2018-12-25 13:05:09");
    row("INSERT without a column list", {"insert into 部门表 values ('后勤', Null)"},
        "select count(*) from 部门表 where 负责人 is null", "1");
    row("INSERT ... SELECT", {"insert into 部门表 (名称, 负责人) select 部门, 编号 from 设备 where id = 4"},
        "select 负责人 from 部门表 where 名称 = 'STORE'", "b004");
    row("SELECT INTO", {"SELECT * INTO 副本 FROM 设备 WHERE 在用 = true"}, "select 编号, 备注 from 副本 order by id",
        "A001,00123|B003,memo");
    row("SELECT INTO of structure only", {"Select * into 待统计设备 from 设备 where 1=2"},
        "select count(*) from 待统计设备", "0");
    // The count has no alias and gets the name Expr1000, by which the check query then reads it.
    // The Null price in the store group is skipped, which leaves 10.
    row("SELECT INTO with expressions and grouping",
        {"SELECT 部门, sum(价格) as 求和, count(*) into TJTmp FROM 设备 Group by 部门"},
        "select 部门, 求和, Expr1000 from TJTmp order by 求和", "store,10,2|财务科,1200,1|办公室,5800.5,2");
    // Both 2018 prices fall into one group, 5000.5 + 1200 = 6200.5. The line break before Group by
    // is part of the statement and has to count as a blank.
    row("SELECT INTO with a parameterless year grouping",
        {"SELECT ltrim(str(YEAR(购买日期))) as 年度 , sum(价格) as 求和 into TJTmp  FROM 设备 where 购买日期 is not "
         "null\n"
         "Group by ltrim(str(YEAR(购买日期)))"},
        "select 年度, 求和 from TJTmp order by 年度", "2017,800|2018,6200.5|2019,10");
    row("drop table", {"drop table 部门表"}, "select count(*) from 设备", "5");
    row("create table with identity and insert",
        {"Create Table 新表 (id int IDENTITY(1,1) PRIMARY KEY, 名称 varchar(10) NULL)",
         "insert into 新表 (名称) values ('a')", "insert into 新表 (名称) values ('b')"},
        "select id, 名称 from 新表 order by id", "1,a|2,b");
}

// Creating and dropping tables is rolled back as well, which SQLite and PostgreSQL both allow.
// That is why a row may drop 部门表 and the next test still finds it.
void JetDialectTest::changes()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    checkOnBoth(statements, check, {}, expected);
}

// Reads names and column details from a prepared statement without stepping it, so they must be
// known before the first row.
void JetDialectTest::resultColumnNames()
{
    for (Connection* db : libraries()) {
        // Columns without a name are numbered from Expr1000 by themselves: the count, third in the
        // list, gets Expr1000 and the product, sixth in the list, gets Expr1001. 数量 数目 is an alias
        // given without "as".
        Statement st = db->prepare(QStringLiteral("select 编号, t.名称, count(*), max(价格) as 最高, 数量 数目, 价格 * "
                                                  "2 from 设备 t group by 编号, t.名称, 数量, 价格"));
        QStringList names;
        for (int i = 0; i < st.columnCount(); ++i)
            names << st.columnName(i);
        QCOMPARE(names,
                 (QStringList{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("Expr1000"),
                              QStringLiteral("最高"), QStringLiteral("数目"), QStringLiteral("Expr1001")}));
        // A plain column is traced back to its table, even though the query reaches the table
        // through the alias t.
        const ColumnInfo code = st.columnInfo(0);
        QCOMPARE(code.type, FieldType::String);
        QCOMPARE(code.size, 10);
        QCOMPARE(code.table, QStringLiteral("设备"));
        QCOMPARE(code.sourceColumn, QStringLiteral("编号"));
    }
}

// Each row gives a type as written in CREATE TABLE and what columns() must report for it. The
// declared text is the normal form: upper case, with a length just where the type keeps one.
void JetDialectTest::columnTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<FieldType>("fieldType");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("storedAs"); // storage class of the text '00123'; empty: not checked
    // The type text serves as the row name too, so each spelling may occur once.
    auto row = [](const char* type, FieldType ft, int size, const char* declared, const char* storedAs) {
        QTest::newRow(type) << QString::fromUtf8(type) << ft << size << QString::fromUtf8(declared)
                            << QString::fromUtf8(storedAs);
    };
    row("varchar(50)", FieldType::String, 50, "VARCHAR(50)", "text");
    row("char(10)", FieldType::FixedChar, 10, "CHAR(10)", "text");
    row("Char(255)", FieldType::FixedChar, 255, "CHAR(255)", "text");
    // Without a length this is a memo. With one, as in the next row, it is an ordinary text column
    // of that size.
    row("Text", FieldType::Memo, 0, "MEMO", "text");
    row("text(30)", FieldType::String, 30, "VARCHAR(30)", "text");
    row("Memo", FieldType::Memo, 0, "MEMO", "text");
    row("bit", FieldType::Boolean, 0, "BIT", "integer");
    row("boolean", FieldType::Boolean, 0, "BIT", "integer");
    row("YesNo", FieldType::Boolean, 0, "BIT", "integer");
    // A binary column does not convert what it is given, so the text '00123' stays text.
    row("image", FieldType::Blob, 0, "IMAGE", "text");
    row("BLOB", FieldType::Blob, 0, "BLOB", "text");
    // This spelling and the next one are memos, although a bare BLOB is binary.
    row("Blob(0)", FieldType::Memo, 0, "MEMO", "text");
    row("BLOB(100,1)", FieldType::Memo, 0, "MEMO", "text");
    row("DateTime", FieldType::DateTime, 0, "DATETIME", "text");
    row("Date", FieldType::Date, 0, "DATE", "text");
    row("Time", FieldType::Time, 0, "TIME", "text");
    row("integer", FieldType::Integer, 0, "INTEGER", "integer");
    row("int", FieldType::Integer, 0, "INTEGER", "integer");
    row("Short", FieldType::SmallInt, 0, "SMALLINT", "integer");
    row("smallint", FieldType::SmallInt, 0, "SMALLINT", "integer");
    row("float", FieldType::Float, 0, "FLOAT", "real");
    row("Double", FieldType::Float, 0, "DOUBLE", "real");
    // A number column turns '00123' into the integer 123 and loses the zeros. For the text types
    // the expected class is text, which is what keeps them.
    row("Currency", FieldType::Currency, 0, "CURRENCY", "integer");
    // The counter forms have no storage class to check. Their empty last value sends columnTypes()
    // to the test of the numbering instead.
    row("int IDENTITY(1,1) PRIMARY KEY", FieldType::AutoInc, 0, "COUNTER", "");
    row("IDENTITY(1,1)", FieldType::AutoInc, 0, "COUNTER", "");
    row("AUTOINC", FieldType::AutoInc, 0, "COUNTER", "");
    row("AUTOINCREMENT", FieldType::AutoInc, 0, "COUNTER", "");
    row("COUNTER", FieldType::AutoInc, 0, "COUNTER", "");
    row("[int] IDENTITY (1, 1) NOT NULL", FieldType::AutoInc, 0, "COUNTER", "");
}

void JetDialectTest::columnTypes()
{
    QFETCH(QString, type);
    QFETCH(FieldType, fieldType);
    QFETCH(int, size);
    QFETCH(QString, declared);
    QFETCH(QString, storedAs);
    // Puts four properties into one text, for example "size 50, VARCHAR(50)" after the type
    // number. One check then covers them all, and a single expected-failure mark is enough for a
    // type that differs on the server.
    auto shape = [](FieldType t, int n, const QString& d, bool autoIncrement) {
        return QStringLiteral("type %1, size %2, %3%4")
            .arg(int(t))
            .arg(n)
            .arg(d, autoIncrement ? QStringLiteral(", auto") : QString());
    };
    for (Connection* db : libraries()) {
        DialectRollback rollback{db};
        try {
            db->beginTransaction();
            db->execute(QStringLiteral("create table 类型 (c %1, other varchar(5))").arg(type));
            const QList<ColumnInfo> cols = db->columns(QStringLiteral("类型"));
            QCOMPARE(cols.size(), 2);
            QCOMPARE(cols[0].name, QStringLiteral("c"));
            // Just the server may be excused. The file is checked in the pass before, without a
            // mark, and has to match.
            if (db == &db_ && testsupport::onServer() && dialectServerDifference())
                QEXPECT_FAIL("", dialectServerDifference(), Continue);
            QCOMPARE(shape(cols[0].type, cols[0].size, cols[0].declaredType, cols[0].autoIncrement),
                     shape(fieldType, size, declared, fieldType == FieldType::AutoInc));
            // A counter has to fill itself in: two rows inserted without a value for c must get 1
            // and 2.
            if (storedAs.isEmpty()) {
                db->execute(QStringLiteral("insert into 类型 (other) values ('a')"));
                db->execute(QStringLiteral("insert into 类型 (other) values ('b')"));
                QCOMPARE(rows(*db, QStringLiteral("select c from 类型 order by c")), QStringLiteral("1|2"));
            } else if (db->kind() == BackendKind::SqliteFile) {
                // The storage class SQLite gives a value (the server's columns hold one type).
                db->execute(QStringLiteral("insert into 类型 (c) values ('00123')"));
                // typeof() names the class SQLite chose for this one value. It depends on the
                // declared type of the column, so it shows whether the translated type has the
                // right effect.
                QCOMPARE(db->scalar(QStringLiteral("select typeof(c) from 类型")).toString(), storedAs);
                // A bare year is stored as "00123" is: a date or text column keeps it as text.
                db->execute(QStringLiteral("delete from 类型"));
                db->execute(QStringLiteral("insert into 类型 (c) values ('2018')"));
                QCOMPARE(db->scalar(QStringLiteral("select typeof(c) from 类型")).toString(), storedAs);
            }
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }
}

// Copies the structure of 设备 and compares it column by column with the source.
void JetDialectTest::selectIntoKeepsColumnTypes()
{
    for (Connection* db : libraries()) {
        DialectRollback rollback{db};
        db->beginTransaction();
        // The condition is true for no row, so the new table gets the columns and no data.
        db->execute(QStringLiteral("select * into 复制 from 设备 where 1=2"));
        const QList<ColumnInfo> source = db->columns(QStringLiteral("设备"));
        const QList<ColumnInfo> copy = db->columns(QStringLiteral("复制"));
        QCOMPARE(copy.size(), source.size());
        // Starts at 1, because column 0 is the autonumber, which changes its type in the copy and
        // is checked on its own below.
        for (int i = 1; i < source.size(); ++i) {
            QCOMPARE(copy[i].name, source[i].name);
            QCOMPARE(copy[i].type, source[i].type);
            QCOMPARE(copy[i].size, source[i].size);
        }
        // The auto-number becomes a plain whole number.
        QCOMPARE(copy[0].type, FieldType::Integer);
        db->execute(QStringLiteral("insert into 复制 (编号) values ('zz')"));
        // The copy must also take over how texts compare: 'zz' is found by 'ZZ '. A column of the
        // right type and size with plain byte comparison would give 0.
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from 复制 where 编号 = 'ZZ '")).toInt(), 1);
    }
}

// Each row is one CREATE TABLE and the number of columns it must produce. A column definition that
// was split or swallowed by the parser shows up as a wrong count.
void JetDialectTest::creationDialects_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("columns");
    // Statements of the three creation dialects, as the system writes them.
    QTest::newRow("J users") << QStringLiteral(
        "Create Table USYS_USERS (\nid int IDENTITY(1,1) PRIMARY KEY,\nuid varchar(16) NULL,\n"
        "pwd varchar(8) NULL,\nulevel varchar(1) NULL,\nugroup varchar(20) NULL,\n"
        "descrip varchar(10) NULL)")
                             << 6;
    // The commas inside IDENTITY(1, 1) belong to the type and must not start a new column. The
    // bracketed name comes back without its brackets.
    QTest::newRow("J dotab") << QStringLiteral(
        "Create Table USYS_DOTAB ([Tableid] int IDENTITY(1, 1), TableName varchar(100) NULL, "
        "AppName varchar(50) NULL, DotName varchar(100) NULL)")
                             << 4;
    QTest::newRow("J log") << QStringLiteral(
        "Create Table USYS_LOG (编号 int IDENTITY (1, 1),应用名称 varchar(50) NULL,"
        "类型 varchar(10) NULL,用户 varchar(10) NULL,日期 DateTime NULL,时间 varchar(20) NULL)")
                           << 6;
    QTest::newRow("J inform") << QStringLiteral(
        "Create Table USYS_INFORM (ID int IDENTITY (1, 1), Title varchar(40) NULL, "
        "Content text NULL, Editor varchar(16) NULL, InformDate DateTime NULL, "
        "ShareMemo Text NULL, attatch image NULL, attatchFilename char(50) NULL)")
                              << 8;
    QTest::newRow("J download") << QStringLiteral(
        "Create Table USYS_DOWNLOAD ([address] varchar(20) NULL, [port] varchar(20) NULL, "
        "username varchar(20) NULL, [password] varchar(20) NULL)")
                                << 4;
    // Type, Range, IsNull and readonly are plain column names here, although some of them are also
    // functions or SQL words.
    QTest::newRow("J dict part") << QStringLiteral(
        "Create Table USYS_DICT (id int IDENTITY(1, 1) PRIMARY KEY, EField varchar(20) NULL, "
        "Type varchar(8) NULL, Range text NULL, IsNull bit NULL, Maxvalue float NULL, "
        "readonly bit NULL, FromTableSQL Char(255) NULL, IntervalDay integer NULL)")
                                 << 9;
    QTest::newRow("P users") << QStringLiteral(
        "Create Table USYS_USERS (id AUTOINC, uid char(16), pwd char(8), ulevel char(1), "
        "ugroup char(20), descrip char(10))")
                             << 6;
    QTest::newRow("P dict") << QStringLiteral(
        "Create Table USYS_DICT (id AUTOINC, EField char(20), Type char(8), FieldSize integer, Fieldkey char(1), "
        "Cfield char(20), EqualField char(40), TableName char(100), Range BLOB(100,1), IsNull boolean, AutoAdd "
        "boolean, "
        "isUnique boolean, readonly bit NULL, choosegrid bit NULL, IsDefine integer, RField Char(20), childField "
        "Char(20), "
        "DocFile boolean, FromTable char(100), FromFieldName char(50), DefaultValue char(100), ChooseInput boolean, "
        "Maxvalue float, Minvalue float, Radio boolean, CountFlag Boolean, DisplayFormat char(20), Digit char(1), "
        "choosewindow bit)") << 29;
    QTest::newRow("P inform") << QStringLiteral(
        "Create Table USYS_INFORM (ID AUTOINC, Title char(40), Content Blob(0), Editor char(16), "
        "InformDate Date, ShareMemo Blob(0), attatch image NULL, attatchFilename char(50) NULL)")
                              << 8;
    QTest::newRow("P log") << QStringLiteral(
        "Create Table USYS_LOG (编号 AUTOINC, 应用名称 char(50), 类型 char(10), 用户 char(10), "
        "日期 Date, 时间 char(20))")
                           << 6;
    // The bracket follows the table name without a blank, which is why creationDialects() cuts the
    // name at the bracket as well.
    QTest::newRow("C dict part") << QStringLiteral(
        "Create Table USYS_DICT(id IDENTITY(1,1), EField char(20), Range text, IsNull bit, "
        "Maxvalue float, DisplayFormat char(20), choosewindow bit)")
                                 << 7;
    QTest::newRow("C system part") << QStringLiteral(
        "Create Table USYS_SYSTEM(id IDENTITY(1,1) PRIMARY KEY, parent Char(50), "
        "FirstFieldlist Text, CreateDate DateTime, ShareFlag bit, GroupText Char(80), "
        "DetailTable bit NULL, ReportTitle char(50))")
                                   << 8;
    QTest::newRow("DBStru Jet") << QStringLiteral(
        "Create Table USYS_DBStru (id AUTOINCREMENT, tablename char(30), EField char(30), "
        "Type char(20), fieldsize integer)")
                                << 5;
    // The type itself stands in square brackets and must still be read as a type, not as a name.
    QTest::newRow("DBStru server") << QStringLiteral(
        "Create Table USYS_DBStru (id  [int] IDENTITY (1, 1) NOT NULL, tablename char(30), "
        "EField char(30), Type char(20), fieldsize integer)")
                                   << 5;
    QTest::newRow("table manager new table") << QStringLiteral("Create Table 新建表 (\nid AUTOINCREMENT\n)") << 1;
    QTest::newRow("statistics range table")
        << QStringLiteral("Create Table tjtmp1 (\n分类 varchar(20), \n计数 varchar(10)\n)") << 2;
    QTest::newRow("backup table") << QStringLiteral("Create Table usys_backup (backupdate datetime)") << 1;
}

// Runs the statement, counts the columns and then runs it again. The guard removes the table
// afterwards, since several rows create a table of the same name.
void JetDialectTest::creationDialects()
{
    QFETCH(QString, sql);
    QFETCH(int, columns);
    for (Connection* db : libraries()) {
        DialectRollback rollback{db};
        try {
            db->beginTransaction();
            db->execute(sql);
            // Takes the third word and cuts it at the first bracket: "Create Table USYS_DICT(id
            // ..." gives "USYS_DICT". It needs exactly one blank between the first words, because
            // section() counts every blank as a separator.
            const QString table = sql.section(u' ', 2, 2).section(u'(', 0, 0).trimmed();
            // Asked before the second creation, because that one fails, and a failed statement
            // ends the transaction on the server.
            QCOMPARE(db->columns(table).size(), columns);
            // A second creation of the same table fails.
            QVERIFY_THROWS_EXCEPTION(DbError, db->execute(sql));
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }
}

// Each row is run on the small system tables that systemStatements() sets up: users admin and
// user, one message, and an empty log. Table and column names are written in mixed letter case and
// must still be found.
void JetDialectTest::systemStatements_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("params"); // name=value pairs
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const char* sql, QStringList params, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(sql) << params << QString::fromUtf8(expected);
    };
    // Password1 has nothing after its equals sign and is bound as an empty text. It matches
    // admin's empty password, while "x" does not.
    row("login check",
        "SELECT UId,ULevel,UGroup from  usys_Users where (UId =:UserId) and (pwd =:Password or pwd =:Password1)",
        {"UserId=admin", "Password=x", "Password1="}, "admin,0,NULL");
    // ADMIN finds the user stored as admin, so a bound value is compared without regard to letter
    // case, like a literal.
    row("empty password", "SELECT UId,ULevel from  usys_Users where UId =:UserId and (pwd is null or pwd= '')",
        {"UserId=ADMIN"}, "admin,0");
    row("count", "SELECT count(*) FROM  usys_Users ", {}, "2");
    row("order by", "SELECT uid FROM  usys_users order by Ulevel ", {}, "admin|user");
    // The password of this user is two quote characters, written as six in the setup. The result
    // shows them as they are stored.
    row("upper-case table name", "Select * from usys_USERS where uid=:hostid ", {"hostid=user"},
        "2,user,\"\",1,NULL,NULL");
    row("inform subquery",
        "Select * from usys_inform  where id in (select id from usys_inform1  where Username = 'admin' and AlreadyRead "
        "=0) "
        "order by ID desc ",
        {}, "1,通知,NULL,admin");
    row("inform alias",
        "Select ID from usys_inform1 T where UserName =:hostName and AlreadyRead =:Ready and id  in (select id from "
        "usys_inform)",
        {"hostName=admin", "Ready=0"}, "1");
    // The statement under test is itself an insert. It returns no rows, so the expected text is
    // empty, and the row checks that the statement runs with its bound values.
    row("log insert with date",
        "insert into usys_log(应用名称,类型,用户,日期,时间) values (:a, '进入', :u, :d, '10:00:00')",
        {"a=设备", "u=admin", "d=2018-01-02"}, "");
    row("distinct with not-equal", "select distinct uid from usys_users where ulevel<>'' and ulevel<>'3' order by uid",
        {}, "admin|user");
    row("semicolon",
        "select id, uid from usys_users where (uid='danwei' or uid='user') and  ugroup is null order by uid;", {},
        "2,user");
    row("ColumnUsable", "select count(*) from usys_users where ugroup <>null", {}, "0");
}

void JetDialectTest::systemStatements()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, params);
    QFETCH(QString, expected);
    // Run again for every row and rolled back after it, so the ids start from 1 each time and the
    // log insert leaves nothing behind.
    const QStringList setup = {
        QStringLiteral(
            "Create Table USYS_USERS (id int IDENTITY(1,1) PRIMARY KEY, uid varchar(16) NULL, "
            "pwd varchar(8) NULL, ulevel varchar(1) NULL, ugroup varchar(20) NULL, descrip varchar(10) NULL)"),
        QStringLiteral("insert into USYS_USERS(uid,ulevel,pwd,descrip) Values('admin' ,'0','','系统用户')"),
        QStringLiteral("insert into \"USYS_USERS\" (uid,ulevel,pwd) values (\"user\",\"1\",\"\"\"\"\"\")"),
        QStringLiteral("Create Table USYS_INFORM (ID int IDENTITY (1, 1), Title varchar(40) NULL, Content text NULL, "
                       "Editor varchar(16) NULL)"),
        QStringLiteral("Create Table USYS_INFORM1 (ID integer, UserName varchar(20) NULL, AlreadyRead bit NULL)"),
        QStringLiteral("insert into usys_inform (Title, Editor) values ('通知', 'admin')"),
        QStringLiteral("insert into usys_inform1 (ID, UserName, AlreadyRead) values (1, 'admin', false)"),
        QStringLiteral(
            "Create Table USYS_LOG (编号 int IDENTITY (1, 1),应用名称 varchar(50) NULL,类型 varchar(10) NULL,"
            "用户 varchar(10) NULL,日期 DateTime NULL,时间 varchar(20) NULL)"),
    };
    Params p;
    // Cuts at the first equals sign, so a value may itself contain one. Values are bound as texts:
    // Ready=0 compares the text "0" with a Yes/No column and still has to match.
    for (const QString& kv : params)
        p.append({kv.section(u'=', 0, 0), kv.section(u'=', 1)});
    checkOnBoth(setup, sql, p, expected);
}

// Changes a table step by step and checks that what was attached to it is still there. The steps
// build on each other, so their order is part of the test: the refused inserts come before the
// check of the counter, and the indexed column is dropped last.
void JetDialectTest::alterTableKeepsRowsIndexesAndCounter()
{
    for (Connection* db : libraries()) {
        DialectRollback rollback{db};
        const bool onFile = db->kind() == BackendKind::SqliteFile;
        // A failed statement ends a transaction on the server: there the table is made outside
        // one and dropped at the end.
        if (onFile)
            db->beginTransaction();
        // Gives the table what a change could lose: a counter, a NOT NULL column and a named
        // unique constraint. The index and the view follow.
        db->execute(QStringLiteral(
            "create table 变更 (id counter, 代码 varchar(10) not null, 数 integer, 标志 integer, 备注 memo, "
            "constraint u1 unique (代码))"));
        db->execute(QStringLiteral("create index 变更_数 on 变更 (数)"));
        db->execute(QStringLiteral("create view 变更视图 as select 代码 from 变更"));
        // The flag gets 5, 0, 5, 0, so it holds a true value that is neither 1 nor -1 when the
        // column later becomes Yes/No.
        for (int i = 1; i <= 4; ++i)
            db->execute(QStringLiteral("insert into 变更 (代码, 数, 标志, 备注) values (:c, :n, :f, '0012')"),
                        {{QStringLiteral("c"), QStringLiteral("C%1").arg(i)},
                         {QStringLiteral("n"), i * 10},
                         {QStringLiteral("f"), i % 2 * 5}});
        db->execute(QStringLiteral("delete from 变更 where id = 4")); // the counter stays at 4

        // This column carries the index, so the change of type also tests that the index comes
        // back.
        db->execute(QStringLiteral("alter table 变更 alter column 数 varchar(20)"));
        db->execute(QStringLiteral("alter table 变更 alter column 标志 bit"));
        db->execute(QStringLiteral("alter table 变更 add column 新列 DateTime null"));
        db->execute(QStringLiteral("alter table 变更 drop column 备注"));

        QStringList names;
        for (const ColumnInfo& c : db->columns(QStringLiteral("变更")))
            names << c.name + u':' + c.declaredType;
        // Each entry is name:type. It shows in one comparison that the changed types took effect,
        // the new column stands at the end, the memo is gone and the other columns kept their
        // order.
        QCOMPARE(names,
                 (QStringList{QStringLiteral("id:COUNTER"), QStringLiteral("代码:VARCHAR(10)"),
                              QStringLiteral("数:VARCHAR(20)"), QStringLiteral("标志:BIT"),
                              QStringLiteral("新列:DATETIME")}));
        // The numbers became texts and the flags 5, 0, 5 became True, False, True. The new column
        // is Null in the old rows.
        QCOMPARE(rows(*db, QStringLiteral("select id, 代码, 数, 标志, 新列 from 变更 order by id")),
                 QStringLiteral("1,C1,10,True,NULL|2,C2,20,False,NULL|3,C3,30,True,NULL"));
        if (onFile) // the storage class SQLite gives the value
            QCOMPARE(db->scalar(QStringLiteral("select typeof(数) from 变更 where id = 1")).toString(),
                     QStringLiteral("text"));
        if (!onFile)
            QEXPECT_FAIL("", "a whole-number column changed to Yes/No on the server keeps its numbers", Continue);
        // Multiplying by 1 shows the stored number. The 5 must have become -1, the value of true,
        // because a comparison with -1 would miss it otherwise.
        QCOMPARE(db->scalar(QStringLiteral("select 标志 * 1 from 变更 where id = 1")).toInt(), -1);
        // Index (as the file's table rebuild keeps it), unique constraint, NOT NULL, view and
        // counter survive.
        if (onFile)
            QCOMPARE(db->scalar(QStringLiteral(
                                    "select count(*) from sqlite_master where type = 'index' and name = '变更_数'"))
                         .toInt(),
                     1);
        // The code C1 is taken, so the unique constraint refuses it. The next line leaves out the
        // NOT NULL column 代码, which must be refused as well.
        QVERIFY_THROWS_EXCEPTION(DbError, db->execute(QStringLiteral("insert into 变更 (代码) values ('C1')")));
        QVERIFY_THROWS_EXCEPTION(DbError, db->execute(QStringLiteral("insert into 变更 (数) values ('x')")));
        // The view still reads the changed table, and 'c2' finds C2, so the column kept its way of
        // comparing texts.
        QCOMPARE(rows(*db, QStringLiteral("select 代码 from 变更视图 where 代码 = 'c2'")), QStringLiteral("C2"));
        db->execute(QStringLiteral("insert into 变更 (代码) values ('C5')"));
        if (!onFile)
            QEXPECT_FAIL("", "a refused insert on the server uses up an autonumber (its sequence is not rolled back)",
                         Continue);
        // The highest id still in the table is 3, since row 4 was deleted. Getting 5 shows that
        // the counter itself was carried over and not worked out again from the rows.
        QCOMPARE(db->lastInsertId(), 5);
        QCOMPARE(db->primaryKey(QStringLiteral("变更")), QStringLiteral("id"));

        // Errors leave the table as it was.
        QVERIFY_THROWS_EXCEPTION(DbError, db->execute(QStringLiteral("alter table 变更 add 必填 integer not null")));
        QVERIFY_THROWS_EXCEPTION(DbError, db->execute(QStringLiteral("alter table 变更 alter column 无此列 integer")));
        QVERIFY_THROWS_EXCEPTION(DbError, db->execute(QStringLiteral("alter table 变更 drop column 无此列")));
        QVERIFY_THROWS_EXCEPTION(DbError, db->execute(QStringLiteral("alter table 变更 add 代码 integer")));
        // Five columns and four rows: C1, C2 and C3 from the start, and C5. The four refused
        // changes above added and removed nothing.
        QCOMPARE(db->columns(QStringLiteral("变更")).size(), 5);
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from 变更")).toInt(), 4);
        // As Jet's = does, the unique column takes "c1" for "C1".
        bool refused = false;
        // The outcome goes into a variable, so that the expected failure on the server can be set
        // on one plain QVERIFY.
        try {
            db->execute(QStringLiteral("insert into 变更 (代码) values ('c1')"));
        } catch (const DbError&) {
            refused = true;
        }
        if (!onFile)
            QEXPECT_FAIL("", "a unique text column on the server tells letter case apart", Continue);
        QVERIFY(refused);

        // Dropping an indexed column drops its index.
        db->execute(QStringLiteral("alter table 变更 drop column 数"));
        if (onFile)
            QCOMPARE(db->scalar(QStringLiteral(
                                    "select count(*) from sqlite_master where type = 'index' and name = '变更_数'"))
                         .toInt(),
                     0);
        if (onFile) {
            // Rolled back here rather than left to the guard, so that the last check can see the
            // table gone. The guard then finds no open transaction.
            db->rollback();
        } else {
            // The view depends on the table, so it has to be dropped first.
            db->execute(QStringLiteral("drop view 变更视图"));
            db->execute(QStringLiteral("drop table 变更"));
        }
        QVERIFY(!db->tableExists(QStringLiteral("变更")));
    }
}

// Each row is one ALTER TABLE, the column it concerns and the type that column must then report.
// An empty type means that the column must be gone. The uneven blanks in the statements are part
// of the test.
void JetDialectTest::alterTableForms_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("declared");
    // As the table manager and the upgrade routines write them.
    QTest::newRow("add varchar null") << QStringLiteral("alter table 表 add F  varchar(20)  null") << "F"
                                      << "VARCHAR(20)";
    QTest::newRow("add text") << QStringLiteral("alter table 表  add F  text null") << "F"
                              << "MEMO";
    QTest::newRow("add DateTime") << QStringLiteral("alter table 表  add F DateTime  null") << "F"
                                  << "DATETIME";
    QTest::newRow("add integer") << QStringLiteral("alter table 表  add F  integer null") << "F"
                                 << "INTEGER";
    QTest::newRow("add float") << QStringLiteral("alter table 表  add F  float  null") << "F"
                               << "FLOAT";
    QTest::newRow("add Currency") << QStringLiteral("alter table 表  add F  Currency  null") << "F"
                                  << "CURRENCY";
    QTest::newRow("add bit") << QStringLiteral("alter table  表 add F  bit  null") << "F"
                             << "BIT";
    QTest::newRow("add image") << QStringLiteral("alter table 表  add F  image") << "F"
                               << "IMAGE";
    QTest::newRow("add column keyword") << QStringLiteral("alter table 表 add column F char(255) null") << "F"
                                        << "CHAR(255)";
    // The new name contains a blank, so the brackets are needed in the statement, and the column
    // must be listed without them.
    QTest::newRow("add bracketed") << QStringLiteral("alter table [表] add [F G] char(4) null") << "F G"
                                   << "CHAR(4)";
    QTest::newRow("add counter") << QStringLiteral("alter table 表 add F counter") << "F"
                                 << "COUNTER";
    QTest::newRow("alter to varchar") << QStringLiteral("alter table 表   alter column 名  varchar(30)") << "名"
                                      << "VARCHAR(30)";
    QTest::newRow("alter to Memo") << QStringLiteral("alter table 表   alter column 名 Memo") << "名"
                                   << "MEMO";
    QTest::newRow("alter to Time") << QStringLiteral("alter table 表   alter column 名 Time") << "名"
                                   << "TIME";
    QTest::newRow("alter to Short") << QStringLiteral("alter table 表   alter column 数 Short") << "数"
                                    << "SMALLINT";
    QTest::newRow("alter to Double") << QStringLiteral("alter table 表   alter column 数 Double") << "数"
                                     << "DOUBLE";
    QTest::newRow("alter to Currency") << QStringLiteral("alter table 表   alter column 数 Currency") << "数"
                                       << "CURRENCY";
    QTest::newRow("alter to bit") << QStringLiteral("alter table 表   alter column 数 bit") << "数"
                                  << "BIT";
    QTest::newRow("alter to blob") << QStringLiteral("alter table 表   alter column 名 blob") << "名"
                                   << "BLOB";
    // The word "column" may be left out after alter, and likewise after drop further down.
    QTest::newRow("alter without column") << QStringLiteral("alter table 表 alter 名 char(8)") << "名"
                                          << "CHAR(8)";
    QTest::newRow("drop column") << QStringLiteral("alter table 表   drop column 名") << "名"
                                 << "";
    QTest::newRow("drop without column") << QStringLiteral("alter table 表 drop 数") << "数"
                                         << "";
}

void JetDialectTest::alterTableForms()
{
    QFETCH(QString, sql);
    QFETCH(QString, column);
    QFETCH(QString, declared);
    for (Connection* db : libraries()) {
        DialectRollback rollback{db};
        try {
            db->beginTransaction();
            db->execute(QStringLiteral("create table 表 (名 varchar(10), 数 integer)"));
            db->execute(QStringLiteral("insert into 表 values ('甲', 1)"));
            db->execute(sql);
            // Stays empty when the column is not found. A null QString equals an empty one, so
            // this matches the empty type of the drop rows.
            QString found;
            for (const ColumnInfo& c : db->columns(QStringLiteral("表")))
                if (c.name == column)
                    found = c.declaredType;
            if (db == &db_ && testsupport::onServer() && dialectServerDifference())
                QEXPECT_FAIL("", dialectServerDifference(), Continue);
            QCOMPARE(found, declared);
            // The one record must survive the change, also where the table has to be built anew.
            QCOMPARE(db->scalar(QStringLiteral("select count(*) from 表")).toInt(), 1);
        } catch (const DbError& e) {
            // A statement the server refuses jumps here before reaching the mark above, so the
            // mark is set again just before the failure it belongs to.
            if (db == &db_ && testsupport::onServer() && dialectServerDifference())
                QEXPECT_FAIL("", dialectServerDifference(), Continue);
            QFAIL(qPrintable(e.message()));
        }
    }
}

// Statements cut, doubled and scrambled never crash the translator or the engine: each one
// runs or fails with DbError, and the connection stays usable.
void JetDialectTest::mangledStatementsFailCleanly()
{
    // Valid statements of different kinds, to be damaged in the loop. Between them they use
    // bracketed names, date literals, both kinds of quotes, subqueries, joins, table changes and a
    // named parameter.
    QStringList seeds;
    seeds
        << QStringLiteral("select top 2 编号, [规格(型号)/说明] from 设备 where 购买日期 >= #1/1/2018# and 在用 = true "
                          "order by id")
        << QStringLiteral("SELECT 部门, sum(价格) as 求和 into TJTmp FROM 设备 where 名称 like '电*' Group by 部门")
        << QStringLiteral("update 设备 set 名称 = 名称 & 'x' + \"y\", 价格 = 价格 \\ 2 mod 3 ^ 2 where id in (select "
                          "id from 设备)")
        << QStringLiteral(
               "insert into \"部门表\" (名称, 负责人) values (\"a\", IIf(1 > 2, Nz(Null, 'b'), DateAdd('d', 1, Now)))")
        << QStringLiteral("DELETE * FROM 设备 WHERE 部门 in (select 名称 from 部门表) and not 编号 like 'A?0#'")
        << QStringLiteral(
               "Create Table 新 (id int IDENTITY(1,1) PRIMARY KEY, a varchar(10) NULL, b BLOB(100,1), c DateTime)")
        << QStringLiteral("alter table 设备 alter column 数量 Short")
        << QStringLiteral(
               "select a.编号 from (设备 a inner join 部门表 b on a.部门 = b.名称) left join 设备 c on c.id = a.id")
        << QStringLiteral(
               "select count(*) from 设备 where 编号 = :code and 名称 <> 'a:b' and 购买日期 <> #2018-01-01 10:30:00#");
    // Fragments chosen to upset a parser: single halves of brackets and quotes, the beginnings of
    // comments, keywords in wrong places, a date that does not exist and a NUL character.
    static const QStringList pieces = {
        QStringLiteral("("),       QStringLiteral(")"),
        QStringLiteral("["),       QStringLiteral("]"),
        QStringLiteral("'"),       QStringLiteral("\""),
        QStringLiteral("#"),       QStringLiteral(":"),
        QStringLiteral(","),       QStringLiteral(";"),
        QStringLiteral("*"),       QStringLiteral("+"),
        QStringLiteral("-"),       QStringLiteral("/"),
        QStringLiteral("\\"),      QStringLiteral("&"),
        QStringLiteral("^"),       QStringLiteral("="),
        QStringLiteral("<>"),      QStringLiteral(" select "),
        QStringLiteral(" from "),  QStringLiteral(" where "),
        QStringLiteral(" into "),  QStringLiteral(" top "),
        QStringLiteral(" not "),   QStringLiteral(" and "),
        QStringLiteral(" in "),    QStringLiteral(" like "),
        QStringLiteral(" null "),  QStringLiteral(" true "),
        QStringLiteral("1"),       QStringLiteral("#13/45/2018#"),
        QStringLiteral(" 设备 "),  QStringLiteral(" mod "),
        QStringLiteral(" union "), QStringLiteral(" identity(1,1) "),
        QStringLiteral("\t"),      QStringLiteral("/*"),
        QStringLiteral("--"),      QStringLiteral("\xe9"),
        QString(QChar(0)),
    };
    // The fixed seed gives the same 4000 statements on every run, so a failure can be repeated.
    QRandomGenerator rng(20180101);
    int ran = 0;
    int failed = 0;
    for (int round = 0; round < 4000; ++round) {
        QString s = seeds[rng.bounded(int(seeds.size()))];
        const int edits = 1 + rng.bounded(4);
        for (int e = 0; e < edits; ++e) {
            // The upper bound of bounded() is exclusive, so adding 1 lets the position be the end
            // of the text. It also keeps the bound above zero once earlier edits have emptied the
            // statement.
            const int at = rng.bounded(int(s.size()) + 1);
            switch (rng.bounded(4)) {
            case 0:
                s.remove(at, 1 + rng.bounded(6));
                break;
            case 1:
                s.insert(at, pieces[rng.bounded(int(pieces.size()))]);
                break;
            case 2:
                // Copies up to 11 characters from one place to another, which doubles names,
                // brackets or half a literal.
                s.insert(at, s.mid(rng.bounded(int(s.size()) + 1), rng.bounded(12)));
                break;
            case 3:
                s.truncate(at);
                break;
            }
        }
        // A damaged statement may still be a valid one that deletes rows or changes a table. One
        // transaction per round keeps such changes from reaching the next.
        db_.beginTransaction();
        try {
            // The value is supplied only while its name is still in the text, because an edit may
            // have cut it away. The statement object lives inside the try block, so it is gone
            // before the rollback.
            Statement st = db_.prepare(s,
                                       s.contains(QLatin1String(":code")) ? Params{{QStringLiteral("code"), 1}}
                                                                          : Params{});
            // Reads at most 50 rows, since a join that lost its condition can return many more.
            // Each value is fetched so that reading the result is tested too, not just preparing
            // it.
            for (int i = 0; i < 50 && st.step(); ++i) {
                for (int c = 0; c < st.columnCount(); ++c)
                    st.value(c);
            }
            ++ran;
        } catch (const DbError& e) {
            // A refusal must say something. An exception of another type is not caught here and
            // ends the test as a failure.
            QVERIFY(!e.message().isEmpty());
            ++failed;
        }
        db_.rollback();
    }
    QCOMPARE(ran + failed, 4000);
    // Both counts must be above zero. If everything failed or everything ran, the edits would be
    // testing just one side.
    QVERIFY(failed > 0);
    QVERIFY(ran > 0);
    // The five records are still there, so the rollbacks undid whatever the statements had
    // changed, and the connection still answers.
    QCOMPARE(db_.scalar(QStringLiteral("select count(*) from 设备")).toInt(), 5);
    QVERIFY(!db_.inTransaction());
}

void JetDialectTest::deepNesting_data()
{
    // Deep nesting is a clear error, not a stack overflow.
    QTest::addColumn<QString>("sql");
    // Part of the expected message, not the whole of it.
    QTest::addColumn<QString>("error");
    // Deep enough that a parser calling itself once per level without a limit would run out of
    // stack.
    const int deep = 100000;
    // Builds a nested text: closed("(", 3, "1", ")") gives "(((1)))".
    auto closed = [](const char* open, int depth, const char* inner, const char* close) {
        return QString::fromUtf8(open).repeated(depth) + QString::fromUtf8(inner)
            + QString::fromUtf8(close).repeated(depth);
    };
    const QString tooDeep = QStringLiteral("the statement is nested too deeply");
    QTest::newRow("brackets") << QStringLiteral("select ") + closed("(", deep, "1", ")") << tooDeep;
    // The brackets are never closed. The limit has to apply on the way down, before the parser
    // could notice that the closing ones are missing.
    QTest::newRow("open brackets") << QStringLiteral("select ") + QString(deep, u'(') << tooDeep;
    QTest::newRow("NOTs") << QStringLiteral("select ") + QStringLiteral("not ").repeated(deep) + u'1' << tooDeep;
    QTest::newRow("NOTs before LIKE") << QStringLiteral("select * from 设备 where ")
            + QStringLiteral("not ").repeated(deep) + QStringLiteral("名称 like 'a'")
                                      << tooDeep;
    // The blank after each sign matters: two minus signs side by side would begin a comment.
    QTest::newRow("minus signs") << QStringLiteral("select ") + QStringLiteral("- ").repeated(deep) + u'1' << tooDeep;
    QTest::newRow("plus signs") << QStringLiteral("select ") + QStringLiteral("+ ").repeated(deep) + u'1' << tooDeep;
    QTest::newRow("bracketed tables") << QStringLiteral("select * from ") + closed("(", deep, "设备", ")") << tooDeep;
    // All brackets open first, and each join closes one, so the nesting is on the left side of the
    // joins.
    QTest::newRow("bracketed joins") << QStringLiteral("select * from ") + QString(deep, u'(') + QStringLiteral("设备")
            + QStringLiteral(" inner join 部门表 on 1 = 1)").repeated(deep)
                                     << tooDeep;
    QTest::newRow("subqueries as values") << closed("select (", deep, "select 1", ")") << tooDeep;
    QTest::newRow("subqueries as tables")
        << QStringLiteral("select * from ") + closed("(select * from ", deep, "设备", ")") << tooDeep;
    QTest::newRow("IN subqueries") << QStringLiteral("select * from 设备 where id in ")
            + closed("(select id from 设备 where id in ", deep, "(1)", ")")
                                   << tooDeep;
    QTest::newRow("EXISTS subqueries") << QStringLiteral("select * from 设备 where ")
            + closed("exists (select * from 部门表 where ", deep, "1 = 1", ")")
                                       << tooDeep;
    QTest::newRow("bracketed unions") << closed("(select 1 union ", deep, "select 1", ")") << tooDeep;
    QTest::newRow("function calls") << QStringLiteral("select ") + closed("abs(", deep, "1", ")") << tooDeep;
    QTest::newRow("IIf arguments") << QStringLiteral("select ") + closed("iif(1 = 1, ", deep, "1", ", 0)") << tooDeep;
    // The innermost brackets hold two values, a row value, so the way to it passes through the
    // bracket rules for conditions as well as those for lists.
    QTest::newRow("row values") << QStringLiteral("select * from 设备 where ") + closed("(", deep, "id, id", ")")
            + QStringLiteral(" in (select 1, 1)")
                                << tooDeep;
    // A long chain has no nesting to limit; its length is.
    QTest::newRow("long sum") << QStringLiteral("select 1 + ") + QStringLiteral("1 + ").repeated(deep) + u'1'
                              << QStringLiteral("the statement is too complex");
}

void JetDialectTest::deepNesting()
{
    QFETCH(QString, sql);
    QFETCH(QString, error);
    try {
        db_.execute(sql);
        // Reached only when the statement was accepted. QFAIL returns from the function and throws
        // nothing, so the catch block below does not see it.
        QFAIL("no error");
    } catch (const DbError& e) {
        // Compares a part of the message, and prints no more than 200 characters of it, so that a
        // failure cannot fill the log with a huge statement.
        QVERIFY2(e.message().contains(error), qPrintable(e.message().left(200)));
    }
    // A refused statement must not leave a transaction open, because the next row uses the same
    // connection.
    QVERIFY(!db_.inTransaction());
}

// Supplies main() with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(JetDialectTest)
#include "JetDialectTest.moc"
