// Jet's functions, operators and text order: as registered on a bare SQLite connection, and
// as the library's SQL calls them (jetSql), where the server run compares the server's functions
// with the file's.

#include "../DbTestUtil.h"

#include "platform/db/Connection.h"
#include "platform/db/JetFunctions.h"
#include "platform/text/GbkCodec.h"

#include <QtTest>

#include <sqlite3.h>

#include <algorithm>

using namespace zel::db;

// Runs tables of SQL expressions and compares the text of each result with an expected text. The
// bare rows go through checkRow() and eval() on one in-memory SQLite handle; the jetSql rows go
// through evalJet() and a Connection, in the library's own SQL. On a server run init() skips the
// tests other than jetSql, which then also compares the server's answer with the file's. The
// handle and the connections are shared by the whole run, so initTestCase() has to succeed first,
// and tables that a test creates stay there for the tests after it.
class TestJetFunctions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void jetSql_data();
    void jetSql();

    void operators_data();
    void operators() { checkRow(); }
    void like_data();
    void like() { checkRow(); }
    void dates_data();
    void dates() { checkRow(); }
    void conversions_data();
    void conversions() { checkRow(); }
    void texts_data();
    void texts() { checkRow(); }
    void format_data();
    void format() { checkRow(); }

    void clock();
    void determinismFlags();
    void collationOrder();
    void collationEquality();
    void collationConsistentForControlCharacters();

private:
    // The first column of "select <expr>" as SQLite writes it ("3", "3.0", "abc"), "NULL", or
    // "ERROR: " and the message.
    QString eval(const QString& expr);
    // Runs a statement whose rows don't matter. Returns an empty string on success, else SQLite's
    // message, so a caller can compare with QString() or look for a word in the refusal.
    QString exec(const QString& sql);
    // Shared body of the table-driven slots: fetches the current row's "expr" and "expected" and
    // compares eval() of the one with the other.
    void checkRow();
    // The first column of every row, in the order SQLite returns them. A statement that doesn't
    // prepare gives a warning and an empty list.
    QStringList column(const QString& sql);

    // "select <expr>" through the engine: its first row, or "ERROR: " and the message.
    static QString evalJet(zel::db::Connection& library, const QString& expr);

    // Owned by this class: opened in initTestCase(), closed in cleanupTestCase(). Its database
    // lives in memory, so the tables made by the index and collation tests vanish with it.
    sqlite3* db_ = nullptr;
    // Declared before the two connections on purpose of order: members are destroyed in reverse,
    // so the connections go before the directory that holds their files is removed.
    QTemporaryDir dir_;
    zel::db::Connection library_; // the library of the run: a file, or a database on the server
    zel::db::Connection file_;    // on the server run: a library file to compare with
};

void TestJetFunctions::initTestCase()
{
    QCOMPARE(sqlite3_open(":memory:", &db_), SQLITE_OK);
    // SQLite keeps functions and collations per connection, so this must run on this very handle
    // before eval() uses a jet_ name or a statement names the JET collation.
    registerJetFunctions(db_);
    QVERIFY(dir_.isValid());
    library_.open(testsupport::newLibrary(dir_.filePath(QStringLiteral("functions.zel"))), true);
    if (testsupport::onServer())
        file_.open(testsupport::fileConnectionString(dir_.filePath(QStringLiteral("compared.zel"))), true);
}

// Qt Test calls this before each test function and each data row. A QSKIP here skips the test
// about to run, which keeps the bare-connection slots free of their own server checks.
void TestJetFunctions::init()
{
    if (testsupport::onServer() && qstrcmp(QTest::currentTestFunction(), "jetSql") != 0)
        QSKIP("the functions of a bare SQLite connection; the server's are compared in jetSql");
}

void TestJetFunctions::cleanupTestCase()
{
    // sqlite3_close() refuses while a statement is still open, so the helpers finalize theirs
    // before they return. A null handle, left by a failed start, is a harmless no-op.
    sqlite3_close(db_);
}

QString TestJetFunctions::eval(const QString& expr)
{
    // Stays null when the prepare fails, so the early return below has nothing to finalize.
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = "select " + expr.toUtf8();
    // Mistakes that SQLite sees while compiling come out here, such as a wrong number of
    // arguments. Errors that a function raises on its values come out of the step further down.
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return "ERROR: " + QString::fromUtf8(sqlite3_errmsg(db_));
    QString out;
    // A select without a table gives one row, so anything but a row here is an error. The type is
    // asked before the text is read, because reading the text may convert the value and make its
    // type meaningless. NULL gets a word of its own, which keeps it apart from an empty text.
    if (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) == SQLITE_NULL)
            out = u"NULL"_qs;
        else
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                    sqlite3_column_bytes(st, 0));
    } else {
        // The message is copied before the statement is finalized, as its buffer belongs to the
        // connection and later calls may overwrite it.
        out = "ERROR: " + QString::fromUtf8(sqlite3_errmsg(db_));
    }
    sqlite3_finalize(st);
    return out;
}

QString TestJetFunctions::exec(const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return QString();
    // The message is allocated by SQLite, so it is copied into a QString first and then given back
    // with sqlite3_free(), not with delete or free().
    const QString message = QString::fromUtf8(error);
    sqlite3_free(error);
    return message;
}

QStringList TestJetFunctions::column(const QString& sql)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        // The empty list returned next makes a comparison with expected rows fail; the warning
        // puts the reason into the test log.
        qWarning("%s", sqlite3_errmsg(db_));
        return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

void TestJetFunctions::checkRow()
{
    // QFETCH finds the data by name and type, so these variables must match the columns that
    // columns() declares.
    QFETCH(QString, expr);
    QFETCH(QString, expected);
    QCOMPARE(eval(expr), expected);
}

static void columns()
{
    // Has to run before the first row(): Qt Test needs the columns defined before it can take a
    // row, and row() fills them in this order.
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("expected");
}

static void row(const char* expr, const QString& expected)
{
    // The expression doubles as the row's name, so a failure report shows the SQL that failed. The
    // literals are read as UTF-8, which the Chinese texts depend on.
    QTest::newRow(expr) << QString::fromUtf8(expr) << expected;
}

void TestJetFunctions::jetSql_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("expected"); // the file library's first row, as evalJet() writes it
    QTest::addColumn<QString>("differs");  // why the server does not agree yet; empty when it does
    // Hides the two-argument row() of this file within this function, as the rows here have a
    // third column. Leaving out the last argument means that server and file must agree.
    auto row = [](const char* expr, const char* expected, const char* differs = "") {
        QTest::newRow(expr) << QString::fromUtf8(expr) << QString::fromUtf8(expected) << QString::fromUtf8(differs);
    };
    // Shared by the rows whose pattern has no Jet wildcard. Those give 1 on the file, while
    // patterns with a wildcard give -1, as the other LIKE rows show.
    const char* const nativeLike =
        "a LIKE without Jet's wildcards is SQLite's own LIKE on the file library: 1 for true";
    // Operators.
    row("'a' & Null & 1", "a1");
    // One Null counts as an empty text, as in the row above, but two Nulls joined stay Null.
    row("Null & Null", "NULL");
    row("1 & 2", "12");
    row("'x' & 1.5", "x1.5");
    row("#2018-01-05# & ''", "2018-01-05");
    row("7 / 2", "3.5");
    row("7 / 0", "NULL");
    // Whole-number division drops the fraction towards zero: 3.5 becomes 3 and, in the next row,
    // -3.5 becomes -3, where rounding down would give -4.
    row("7 \\ 2", "3");
    row("-7 \\ 2", "-3");
    row("6.5 \\ 2", "3");
    row("7 mod 3", "1");
    // The remainder takes the sign of the left operand: -7 is -2 times 3 with -1 left over.
    row("-7 mod 3", "-1");
    row("7.5 mod 2", "0");
    row("5 mod 0", "NULL");
    row("2 ^ 10", "1024");
    // The power binds tighter than the minus sign, so this is -(2 ^ 2) and not (-2) ^ 2, which
    // would be 4.
    row("-2 ^ 2", "-4");
    row("'a' + 'b'", "ab");
    row("'a' + 1", "a1");
    row("'1' + '2'", "12");
    row("Null + 'x'", "NULL");
    row("1 > 2", "0");
    // The third argument marks a known difference: jetSql() then expects the comparison with the
    // server to fail and prints this text as the reason.
    row("2 > 1", "1", "a comparison as a value is 1 on the file library, -1 (Jet's True) on the server");
    // Texts.
    row("Left('abcdef', 2)", "ab");
    row("Left(Null, 2)", "NULL");
    // A number is first written as text, so this takes two digits of "12345". Right(2018, 2) and
    // Len(12345) rest on the same conversion.
    row("Left(12345, 2)", "12");
    row("Left('ab', 0)", "");
    row("Left('张三丰', 2)", "张三");
    row("Left('abc', Null)", "NULL");
    row("Right('abcdef', 2)", "ef");
    row("Right('ab', 5)", "ab");
    row("Right(2018, 2)", "18");
    row("Mid('abcdef', 2, 3)", "bcd");
    row("Mid('abcdef', 3)", "cdef");
    // A start beyond the end gives an empty text. A start of 0 is an error instead, as the rows at
    // the end of this table show.
    row("Mid('abc', 5)", "");
    row("Mid('中文字', 2, 1)", "文");
    // Counts given as fractions are rounded to the nearest even whole number.
    row("Mid('abcdef', Abs(-2), 1.5), Left('abc', 2.0), Right('abc', 1.5)", "bc,ab,bc");
    // Columns come back joined by commas. Both 2.5 and 1.5 round to 2: Mid starts at the second
    // character, Space gives two blanks and String two letters.
    row("Mid('abc', 2.5), Space(1.5) & '|', String(2.5, 'x')", "bc,  |,xx");
    row("Len('中文abc')", "5");
    row("Len(12345)", "5");
    row("Len(1.5)", "3");
    row("Len(Null)", "NULL");
    // InStr ignores letter case, so 'CD' is found at 3. Replace doesn't: below, 'x' leaves the
    // capital X of 'aXbxc' alone.
    row("InStr('abcdef', 'CD')", "3");
    // The start only says where the search begins; the position found still counts from the first
    // character of the text, hence 5 and not 2.
    row("InStr(4, 'abcabc', 'b')", "5");
    row("InStr('abc', '')", "1");
    row("InStr('', 'a')", "0");
    row("InStr(9, 'abc', 'a')", "0");
    row("InStr(2, '丰张三丰', '丰')", "4");
    row("InStr(Null, 'a')", "NULL");
    row("'[' & Trim('  a  ') & LTrim('  b ') & RTrim(' c  ') & ']'", "[ab  c]");
    // The ideographic blanks around the word are trimmed just like ordinary ones.
    row("Trim('　全角　')", "全角");
    row("UCase('ab'), LCase('CD'), UCase('abc张')", "AB,cd,ABC张");
    row("Space(3) & '|'", "   |");
    row("String(3, 'xy')", "xxx");
    // A number as the second argument is a character code, and 65 is "A". With a text, as in the
    // row above, only its first character is repeated.
    row("String(3, 65)", "AAA");
    row("String(2, '张')", "张张");
    row("Replace('aXbX', 'X', '-')", "a-b-");
    row("Replace('aXbxc', 'x', '-')", "aXb-c");
    row("Replace('abc', '', 'x')", "abc");
    row("Replace(Null, 'a', 'b')", "NULL");
    row("Nz(Null, 'x')", "x");
    row("Nz(Null) & '|'", "|");
    row("Nz(5, 0)", "5");
    // Conversions.
    row("CStr(12)", "12");
    row("CStr(1.5)", "1.5");
    // The sum held in a double is slightly above 0.3. The text must come out rounded to fewer
    // digits than the double could show.
    row("CStr(0.1 + 0.2)", "0.3");
    row("CInt(2.5), CInt(3.5), CInt(-2.5)", "2,4,-2");
    // The range is checked after rounding: 32767.4 becomes 32767 and passes, while 32768 overflows
    // in the error rows below.
    row("CInt('12.5'), CInt(32767.4), CInt(-32768)", "12,32767,-32768");
    row("CInt(Null)", "NULL");
    row("CLng('42')", "42");
    row("CLng(2147483647.4)", "2147483647");
    row("CDbl('1.5')", "1.5");
    row("CDbl('1.5e3')", "1500");
    // Four decimals are kept and halves go to the even digit: 1.23455 lies between 1.2345 and
    // 1.2346, 1.23465 between 1.2346 and 1.2347, and both end on 1.2346.
    row("CCur(1.23455), CCur(1.23465)", "1.2346,1.2346");
    row("CBool(5), CBool(0)", "-1,0");
    row("CDate('2018-1-5')", "2018-01-05");
    row("CDate('2018/01/05'), CDate('2018-01-05 10:20'), CDate('1/31/2018')",
        "2018-01-05,2018-01-05 10:20:00,2018-01-31");
    row("Val('12abc')", "12");
    row("Val(' 1 2 ')", "12");
    row("Val('abc')", "0");
    row("Val('-1.5e2x')", "-150");
    // An exponent without digits is left out, so '1e' is 1. A comma ends the number, and a text
    // with no number at its start gives 0 rather than an error.
    row("Val('1e'), Val('1,234'), Val('')", "1,1,0");
    row("Val(Null)", "NULL");
    row("Str(5), Str(-5)", " 5,-5");
    row("Str(0), Str(0.5), Str(-0.5)", " 0, .5,-.5");
    // Numbers.
    row("Abs(-2), Int(-2.5), Fix(-2.5)", "2,-3,-2");
    row("Abs('-4'), Int(2.7), Fix(7)", "4,2,7");
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 1.26 is no half at one
    // decimal and simply becomes 1.3.
    row("Round(2.5), Round(3.5), Round(1.26, 1)", "2,4,1.3");
    row("Round(0.125, 2), Round(2.567, 2), Round(7, 2)", "0.12,2.57,7");
    row("Sgn(-3), Sgn(0), Sqr(16)", "-1,0,4");
    // Dates.
    row("Year(#2018-01-15#), Month(#2018-01-15#), Day(#2018-01-15#)", "2018,1,15");
    row("Year(Null)", "NULL");
    row("Hour(#2018-03-01 10:30:05#), Minute(#2018-03-01 10:30:05#), Second(#2018-03-01 10:30:05#)", "10,30,5");
    // The week starts on Sunday with 1: January 7, 2018 is a Sunday and the 13th is the Saturday
    // that ends the same week.
    row("Weekday(#2018-01-07#), Weekday(#2018-01-13#)", "1,7");
    row("DateDiff('yyyy', #2017-12-31#, #2018-01-01#)", "1");
    row("DateDiff('yyyy', #2018-01-01#, #2018-12-31#)", "0");
    // Days are counted by calendar date, so the 23:00 in the second call changes nothing: from the
    // 20th to the 15th is -5.
    row("DateDiff('d', #2018-01-15#, #2018-01-20#), DateDiff('d', #2018-01-20 23:00:00#, #2018-01-15#)", "5,-5");
    row("DateDiff('m', #2018-01-31#, #2018-02-01#)", "1");
    row("DateDiff('m', #2019-03-01#, #2018-12-31#)", "-3");
    row("DateDiff('q', #2017-12-31#, #2018-01-01#)", "1");
    row("DateDiff('y', #2018-01-05#, #2018-01-01#)", "-4");
    // "ww" counts the Sundays crossed: Saturday to Sunday is 1, though only a day has passed, and
    // Sunday to the next Saturday in the row below is 0.
    row("DateDiff('ww', #2018-01-06#, #2018-01-07#)", "1");
    row("DateDiff('ww', #2018-01-07#, #2018-01-13#)", "0");
    // "w" counts full spans of seven days: January 1 to 14 is 13 days, so 1. The row below goes
    // back 14 days, so -2.
    row("DateDiff('w', #2018-01-01#, #2018-01-14#)", "1");
    row("DateDiff('w', #2018-01-15#, #2018-01-01#)", "-2");
    row("DateDiff('h', #2018-01-01 10:59:00#, #2018-01-01 11:00:00#)", "1");
    row("DateDiff('n', #2018-01-01 10:00:59#, #2018-01-01 10:01:00#)", "1");
    row("DateDiff('s', #2018-01-01#, #2018-01-02#)", "86400");
    row("DateAdd('m', 1, #2018-01-31#)", "2018-02-28");
    row("DateAdd('m', 1, #2020-01-31#)", "2020-02-29");
    row("DateAdd('m', -1, #2018-03-31#)", "2018-02-28");
    // A quarter is three months: November 30 leads to February 30, which is cut back to the last
    // day of that month.
    row("DateAdd('q', 1, #2018-11-30#)", "2019-02-28");
    row("DateAdd('yyyy', 1, #2016-02-29#)", "2017-02-28");
    row("DateAdd('d', -1, #2018-03-01#)", "2018-02-28");
    row("DateAdd('ww', 1, #2018-12-28#)", "2019-01-04");
    row("DateAdd('h', 5, #2018-01-01#)", "2018-01-01 05:00:00");
    row("DateAdd('n', 30, #2018-01-05 23:45:00#)", "2018-01-06 00:15:00");
    row("DateAdd('s', -1, #2018-01-01#)", "2017-12-31 23:59:59");
    row("DateAdd('d', 1, Null)", "NULL");
    row("DatePart('q', #2018-05-01#), DatePart('y', #2018-02-01#), DatePart('ww', #2018-01-07#)", "2,32,2");
    row("DatePart('yyyy', #2018-08-15#), DatePart('m', #2018-08-15#), DatePart('d', #2018-08-15#), DatePart('w', "
        "#2018-08-15#)",
        "2018,8,15,4");
    // Week 1 is the one that holds January 1, and a new week starts each Sunday. In 2018 week 2
    // starts on January 7, the 7th day of the year; day 365 is 358 days later, 51 full weeks, so
    // it falls in week 53.
    row("DatePart('ww', #2018-12-31#)", "53");
    row("DatePart('h', #2018-08-15 10:20:30#), DatePart('n', #2018-08-15 10:20:30#), DatePart('s', #2018-08-15 "
        "10:20:30#)",
        "10,20,30");
    row("DateSerial(2018, 2, 1)", "2018-02-01");
    row("DateSerial(2018, 13, 1), DateSerial(2018, 3, 0)", "2019-01-01,2018-02-28");
    // Parts out of range count on backwards. Month 0 is December 2017 and month -13 is thirteen
    // months before that, November 2016. Day 0 is December 31, so day -1 is December 30.
    row("DateSerial(2018, 0, 1), DateSerial(2018, 1, -1), DateSerial(2018, -13, 1)",
        "2017-12-01,2017-12-30,2016-11-01");
    row("DateSerial(18, 1, 5), DateSerial(99, 1, 1)", "2018-01-05,1999-01-01");
    row("DateSerial(2018, 1, Null)", "NULL");
    row("dtoc(#2018-01-05#), ctod('01/05/18'), ctod('12/31/1999'), ctod('2018-2-3')",
        "01/05/18,2018-01-05,1999-12-31,2018-02-03");
    // ctod splits the centuries at 50: 49 is 2049 and 50 is 1950. DateSerial and CDate use another
    // split, tested in dates_data() with 1930 as the lowest year.
    row("ctod('12/31/49'), ctod('01/05/50')", "2049-12-31,1950-01-05");
    // A text that can't be read as a date gives Null here, not an error.
    row("ctod('13/45/18'), ctod('x')", "NULL,NULL");
    // Format.
    row("Format(1234.5, '0.00')", "1234.50");
    row("Format(1234.5, '#,##0.00')", "1,234.50");
    row("Format(1234.5, 'Standard')", "1,234.50");
    row("Format(0.5, 'Percent')", "50.00%");
    row("Format('12.5', '0.00')", "12.50");
    row("Format('abc', '0.00')", "abc");
    row("Format(3.0)", "3");
    row("Format(#2018-01-05 10:20:30#)", "2018-01-05 10:20:30");
    row("Format(#2018-01-05 10:20:30#, 'yyyy-mm-dd')", "2018-01-05");
    row("Format(#2018-01-05#, 'yyyymm')", "201801");
    row("Format(#2018-01-05 10:20:30#, 'yyyy年mm月dd日')", "2018年01月05日");
    // "mm" after an hour means minutes. Read as the month it would give 10:01.
    row("Format(#2018-01-05 10:20:30#, 'hh:mm')", "10:20");
    row("Format(#2018-01-05#, 'Long Date')", "2018年1月5日");
    row("Format(#2018-01-05#, 'dddd')", "星期五");
    // A number is a count of days from 1899-12-30, so 43105 is January 5, 2018, and the fraction
    // .5 is noon.
    row("Format(43105, 'yyyy-mm-dd'), Format(43105.5, 'hh:nn')", "2018-01-05,12:00");
    // A text that reads as a date is formatted as one. '12' reads as a number instead, and day 12
    // of the count falls in January 1900.
    row("Format('2018-01-05 10:20:30', 'yyyymm'), Format('12', 'yyyy年')", "201801,1900年");
    row("Format(2018, 'Standard'), Format(-1234.5, 'Currency'), Format(0, 'Yes/No')", "2,018.00,￥-1,234.50,No");
    row("Format(Null, '0')", "NULL");
    row("Format(5, Null)", "5");
    // Conditions.
    row("IIf(1 > 2, 'a', 'b')", "b");
    // A Null condition takes the false branch; the result isn't Null.
    row("IIf(Null, 'a', 'b')", "b");
    row("IsNull(Null), IsNull(1)", "-1,0");
    row("'abc' like 'A*'", "-1");
    row("'a1' like 'a#'", "-1");
    row("'abc' like 'a#c'", "0");
    row("'b' like '[a-c]', 'd' like '[!a-c]'", "-1,-1");
    row("'a.b' like 'a.b', 'axb' like 'a.b'", "1,0", nativeLike);
    row("'a+b(c)' like 'a+b(c)'", "1", nativeLike);
    row("'a*b' like 'a[*]b'", "-1");
    row("'abc' like 'a' & '*'", "-1");
    row("'张三' like '张*', '张三' like '?三'", "-1,-1");
    // In GBK order 李 lies between 阿 and 张. By code point 阿 (U+963F) comes after 张 (U+5F20), so the
    // same range holds nothing there and the server can't match.
    row("'李' like '[阿-张]'", "-1",
        "a range in a LIKE set runs in GBK order on the file library, in code point order on the server");
    // The pattern needs two x's with any text around them, and letter case doesn't matter. The
    // second text has only one, so it must not match.
    row("'aXbXc' like '*x*x*', 'aXbc' like '*x*x*'", "-1,0");
    row("'' like '*'", "-1");
    row("12 like '1#'", "-1");
    row("'x' like Null", "NULL");
    // Errors.
    row("Mid('abc', 0)", "ERROR: Mid: invalid procedure call or argument");
    // Error rows expect "ERROR: ", the function's name as written in Jet's SQL, and the message.
    // evalJet() passes on only the first line of the error.
    row("Left('abc', -1)", "ERROR: Left: invalid procedure call or argument");
    row("Sqr(-1)", "ERROR: Sqr: invalid procedure call or argument");
    row("'a' like '[a'", "ERROR: Like: invalid pattern string (a \"[\" without \"]\")");
    row("InStr(0, 'abc', 'a')", "ERROR: InStr: invalid procedure call or argument");
    row("Space(-1)", "ERROR: Space: invalid procedure call or argument");
    row("String(2, '')", "ERROR: String: invalid procedure call or argument");
    row("Round(1.5, -1)", "ERROR: Round: invalid procedure call or argument");
    row("CInt(32768)", "ERROR: CInt: overflow");
    row("CInt('abc')", "ERROR: CInt: type mismatch");
    row("CLng(2.5e9)", "ERROR: CLng: overflow");
    row("CBool('x')", "ERROR: CBool: type mismatch");
    row("DateDiff('x', #2018-01-01#, #2018-01-01#)",
        "ERROR: DateDiff: invalid interval (use yyyy, q, m, y, d, w, ww, h, n or s)");
    // The result would fall in the year 11018. The row below shows that year 10000 is refused as
    // well, so years with five digits are out of range.
    row("DateAdd('yyyy', 9000, #2018-01-01#)", "ERROR: DateAdd: date out of range");
    row("DateSerial(10000, 1, 1)", "ERROR: DateSerial: date out of range");
}

QString TestJetFunctions::evalJet(zel::db::Connection& library, const QString& expr)
{
    try {
        // Failures arrive as DbError exceptions, not as return codes, so they are turned into text
        // here and an expected error can be an ordinary data row.
        return dbtest::rows(library, QStringLiteral("select ") + expr);
    } catch (const DbError& e) {
        // Only the first line is kept, so that further lines in the message don't have to match
        // the expected text or agree between file and server.
        return QStringLiteral("ERROR: ") + e.message().section(u'\n', 0, 0);
    }
}

// Each case on the file; on the server run, the server's row compared with the file's.
void TestJetFunctions::jetSql()
{
    QFETCH(QString, expr);
    QFETCH(QString, expected);
    QFETCH(QString, differs);
    // On a server run library_ is the server's database, so the file's answer has to come from the
    // comparison file.
    const QString file = evalJet(testsupport::onServer() ? file_ : library_, expr);
    // Checked first: a failed QCOMPARE leaves the slot, so the server is compared only with a file
    // result that is already known to match the table.
    QCOMPARE(file, expected);
    if (!testsupport::onServer())
        return;
    const QString server = evalJet(library_, expr);
    // Applies to the next check only. Should the two sides agree after all, Qt Test reports an
    // unexpected pass as a failure, so a row must lose its reason once the difference is gone.
    if (!differs.isEmpty())
        QEXPECT_FAIL("", qPrintable(differs), Continue);
    // On a mismatch the report shows both answers and the SQL that library_ translated the
    // expression into.
    QVERIFY2(server == file,
             qPrintable(QStringLiteral("file: %1\nserver: %2\n%3")
                            .arg(file, server, library_.translate(QStringLiteral("select ") + expr))));
}

void TestJetFunctions::operators_data()
{
    // Must stay ahead of the rows, which fill the columns declared here.
    columns();
    // "+" joins when either side is text, numbers written as Jet writes them.
    row("jet_add(1, 2)", u"3"_qs);
    row("jet_add(1, 2.5)", u"3.5"_qs);
    row("jet_add('a', 1)", u"a1"_qs);
    row("jet_add(3.0, 'x')", u"3x"_qs);
    row("jet_add('1', '2')", u"12"_qs);
    row("jet_add(null, 'x')", u"NULL"_qs);
    // The sum doesn't fit a 64-bit integer. It goes on as a double instead of wrapping round to a
    // negative number.
    row("jet_add(9223372036854775807, 1)", u"9.22337203685478e+18"_qs);
    // "&" takes Null as an empty text.
    row("jet_concat(null, 'a')", u"a"_qs);
    row("jet_concat(1.0, 2)", u"12"_qs);
    row("jet_concat(null, null)", u"NULL"_qs);
    // "/", "\" and Mod.
    row("jet_div(7, 2)", u"3.5"_qs);
    // Texts that hold numbers divide as numbers, and the quotient is a double even when whole. The
    // bare connection shows that as "2.0".
    row("jet_div('6', '3')", u"2.0"_qs);
    // Dividing by zero gives Null, as do jet_idiv and jet_mod, while an operand that isn't a
    // number, as in the row below, is an error.
    row("jet_div(1, 0)", u"NULL"_qs);
    row("jet_div('x', 1)", u"ERROR: /: type mismatch"_qs);
    row("jet_idiv(7, 2)", u"3"_qs);
    row("jet_idiv(-7, 2)", u"-3"_qs);
    // 7.5 is rounded to 8 before the division, giving 4. Dividing first and cutting 3.75 would
    // give 3.
    row("jet_idiv(7.5, 2)", u"4"_qs);
    row("jet_idiv(6.5, 2)", u"3"_qs);
    row("jet_idiv(1, 0)", u"NULL"_qs);
    row("jet_mod(7, 3)", u"1"_qs);
    row("jet_mod(-7, 3)", u"-1"_qs);
    row("jet_mod(7.5, 2)", u"0"_qs);
    row("jet_mod(5, 0)", u"NULL"_qs);
    // Truth of a value.
    row("jet_truth(-1)", u"1"_qs);
    // Truth is 1 or 0 here, unlike the -1 of jet_like. 0.5 counts as true because it isn't zero;
    // it is not rounded first. Null and texts without a number count as false, so the answer in
    // these rows is never Null.
    row("jet_truth(0.5)", u"1"_qs);
    row("jet_truth('0')", u"0"_qs);
    row("jet_truth(' 2 ')", u"1"_qs);
    row("jet_truth('abc')", u"0"_qs);
    row("jet_truth(null)", u"0"_qs);
}

void TestJetFunctions::like_data()
{
    columns();
    row("jet_like('abc', 'A*')", u"-1"_qs);
    row("jet_like('abc', 'a?c')", u"-1"_qs);
    row("jet_like('abc', 'ab')", u"0"_qs);
    row("jet_like('a1c', 'a#c')", u"-1"_qs);
    row("jet_like('abc', 'a#c')", u"0"_qs);
    // Letter case is ignored inside a set too, so the capital B falls in the range a to c.
    row("jet_like('B', '[a-c]')", u"-1"_qs);
    row("jet_like('d', '[!a-c]')", u"-1"_qs);
    row("jet_like('b', '[!a-c]')", u"0"_qs);
    // Brackets take the star as an ordinary character. The row below proves it: with a wildcard,
    // 'abc' would match.
    row("jet_like('a*c', 'a[*]c')", u"-1"_qs);
    row("jet_like('abc', 'a[*]c')", u"0"_qs);
    // SQL's own wildcards work next to Jet's: "%" stands for any text and "_" for one character.
    row("jet_like('abc', '%b_')", u"-1"_qs);
    row("jet_like('张三', '张*')", u"-1"_qs);
    row("jet_like('张三', '?三')", u"-1"_qs);
    row("jet_like('李', '[阿-张]')", u"-1"_qs);
    row("jet_like('aXbXc', '*x*x*')", u"-1"_qs);
    row("jet_like('aXbc', '*x*x*')", u"0"_qs);
    row("jet_like('', '*')", u"-1"_qs);
    row("jet_like(12, '1#')", u"-1"_qs);
    row("jet_like('x', null)", u"NULL"_qs);
    row("jet_like('abc', '[a')", u"ERROR: Like: invalid pattern string (a \"[\" without \"]\")"_qs);
}

void TestJetFunctions::dates_data()
{
    columns();
    // Parts of a date; "/" dates, times without seconds; numbers and other texts are no dates.
    row("jet_year('2018-01-05')", u"2018"_qs);
    row("jet_month('2018/01/05')", u"1"_qs);
    row("jet_day('2018-1-5')", u"5"_qs);
    row("jet_hour('2018-01-05 10:20:30')", u"10"_qs);
    row("jet_minute('2018-01-05 10:20')", u"20"_qs);
    row("jet_second('2018-01-05 10:20:30')", u"30"_qs);
    row("jet_hour('10:20:30')", u"10"_qs);
    row("jet_weekday('2018-01-07')", u"1"_qs);
    row("jet_weekday('2018-01-05')", u"6"_qs);
    // A plain number is no date for the functions that take dates apart, so this is Null.
    // jet_cdate() does accept numbers, as days.
    row("jet_year(2018)", u"NULL"_qs);
    row("jet_year('abc')", u"NULL"_qs);
    // The date is checked against the calendar: February 30 has the right form but doesn't exist.
    row("jet_year('2018-02-30')", u"NULL"_qs);
    row("jet_year(null)", u"NULL"_qs);

    // DateDiff counts the boundaries crossed.
    row("jet_datediff('yyyy', '2018-12-31', '2019-01-01')", u"1"_qs);
    row("jet_datediff('yyyy', '2018-01-01', '2018-12-31')", u"0"_qs);
    row("jet_datediff('q', '2018-03-31', '2018-04-01')", u"1"_qs);
    row("jet_datediff('m', '2018-01-31', '2018-02-01')", u"1"_qs);
    row("jet_datediff('M', '2019-03-01', '2018-12-31')", u"-3"_qs);
    // Only two hours pass, but midnight lies between them, so the answer is one day.
    row("jet_datediff('d', '2018-01-01 23:00:00', '2018-01-02 01:00:00')", u"1"_qs);
    row("jet_datediff('y', '2018-01-05', '2018-01-01')", u"-4"_qs);
    row("jet_datediff('w', '2018-01-01', '2018-01-14')", u"1"_qs);
    row("jet_datediff('w', '2018-01-15', '2018-01-01')", u"-2"_qs);
    row("jet_datediff('ww', '2018-01-06', '2018-01-07')", u"1"_qs);
    row("jet_datediff('ww', '2018-01-07', '2018-01-13')", u"0"_qs);
    row("jet_datediff('h', '2018-01-01 10:59:59', '2018-01-01 11:00:00')", u"1"_qs);
    row("jet_datediff('n', '2018-01-01 10:00:59', '2018-01-01 10:01:00')", u"1"_qs);
    row("jet_datediff('s', '2018-01-01', '2018-01-02')", u"86400"_qs);
    // Blanks around the interval and its letter case are ignored. January's 31 days and February's
    // 28 make 59.
    row("jet_datediff(' D ', '2018/01/01', '2018-03-01')", u"59"_qs);
    // A date that can't be read gives Null, while an unknown interval, in the row below, is an
    // error.
    row("jet_datediff('d', 'x', '2018-01-01')", u"NULL"_qs);
    row("jet_datediff('x', '2018-01-01', '2018-01-01')",
        u"ERROR: DateDiff: invalid interval (use yyyy, q, m, y, d, w, ww, h, n or s)"_qs);

    // DateAdd clips to the month's end and keeps the form of the date it was given.
    row("jet_dateadd('m', 1, '2018-01-31')", u"2018-02-28"_qs);
    row("jet_dateadd('m', 1, '2020-01-31')", u"2020-02-29"_qs);
    row("jet_dateadd('m', -1, '2018-03-31')", u"2018-02-28"_qs);
    row("jet_dateadd('q', 1, '2018-11-30')", u"2019-02-28"_qs);
    row("jet_dateadd('yyyy', 1, '2020-02-29')", u"2021-02-28"_qs);
    row("jet_dateadd('d', -1, '2018-01-01')", u"2017-12-31"_qs);
    row("jet_dateadd('ww', 1, '2018-12-28')", u"2019-01-04"_qs);
    // The count is rounded to a whole number, halves to the even one: 1.5 becomes 2 and January 5
    // becomes January 7.
    row("jet_dateadd('d', 1.5, '2018-01-05')", u"2018-01-07"_qs);
    row("jet_dateadd('d', 1, '2018-01-05 10:20:30')", u"2018-01-06 10:20:30"_qs);
    // Adding hours to a bare date brings in a time part. Adding days, in the row above, keeps
    // whatever time was there.
    row("jet_dateadd('h', 2, '2018-01-05')", u"2018-01-05 02:00:00"_qs);
    row("jet_dateadd('n', 30, '2018-01-05 23:45')", u"2018-01-06 00:15:00"_qs);
    row("jet_dateadd('s', -1, '2018-01-01')", u"2017-12-31 23:59:59"_qs);
    // A time without a date stays one; no day is put in front of it.
    row("jet_dateadd('n', 5, '10:20:00')", u"10:25:00"_qs);
    row("jet_dateadd('d', 1, null)", u"NULL"_qs);
    row("jet_dateadd('d', 1, 'soon')", u"NULL"_qs);
    row("jet_dateadd('yyyy', 9000, '2018-01-01')", u"ERROR: DateAdd: date out of range"_qs);
    row("jet_dateadd('d', 'x', '2018-01-01')", u"ERROR: DateAdd: type mismatch"_qs);

    // DatePart.
    row("jet_datepart('yyyy', '2018-08-15 10:20:30')", u"2018"_qs);
    row("jet_datepart('q', '2018-08-15')", u"3"_qs);
    row("jet_datepart('m', '2018-08-15')", u"8"_qs);
    row("jet_datepart('y', '2018-02-01')", u"32"_qs);
    row("jet_datepart('d', '2018-08-15')", u"15"_qs);
    row("jet_datepart('w', '2018-08-15')", u"4"_qs);
    row("jet_datepart('ww', '2018-01-07')", u"2"_qs);
    row("jet_datepart('ww', '2018-12-31')", u"53"_qs);
    row("jet_datepart('h', '2018-08-15 10:20:30')", u"10"_qs);
    row("jet_datepart('n', '2018-08-15 10:20:30')", u"20"_qs);
    row("jet_datepart('s', '2018-08-15 10:20:30')", u"30"_qs);

    // DateSerial carries months and days over; two-digit years are 1930..2029.
    row("jet_dateserial(2018, 1, 5)", u"2018-01-05"_qs);
    row("jet_dateserial(2018, 13, 1)", u"2019-01-01"_qs);
    row("jet_dateserial(2018, 0, 1)", u"2017-12-01"_qs);
    row("jet_dateserial(2018, 3, 0)", u"2018-02-28"_qs);
    row("jet_dateserial(2018, 1, -1)", u"2017-12-30"_qs);
    // February 29 doesn't exist in 2018 and runs over into March 1. This differs from
    // jet_dateadd(), which cuts back to the end of the month.
    row("jet_dateserial(2018, 2, 29)", u"2018-03-01"_qs);
    row("jet_dateserial(2018, -13, 1)", u"2016-11-01"_qs);
    row("jet_dateserial(18, 1, 5)", u"2018-01-05"_qs);
    row("jet_dateserial(99, 1, 1)", u"1999-01-01"_qs);
    row("jet_dateserial(2018, 1, null)", u"NULL"_qs);
    row("jet_dateserial(10000, 1, 1)", u"ERROR: DateSerial: date out of range"_qs);
    row("jet_timeserial(10, 20, 30)", u"10:20:30"_qs);
    row("jet_timeserial(0, 90, 0)", u"01:30:00"_qs);
    // 25 hours pass midnight, so the result needs a date: one day after 1899-12-30, the day that
    // stands for 0, at 1 o'clock.
    row("jet_timeserial(25, 0, 0)", u"1899-12-31 01:00:00"_qs);

    // CDate reads the program's dates and the common others.
    row("jet_cdate('2018-1-5')", u"2018-01-05"_qs);
    row("jet_cdate('2018/01/05')", u"2018-01-05"_qs);
    row("jet_cdate(' 2018-01-05 10:20:30 ')", u"2018-01-05 10:20:30"_qs);
    row("jet_cdate('2018-01-05 10:20')", u"2018-01-05 10:20:00"_qs);
    // The "T" between date and time is accepted, and the fraction of a second is dropped.
    row("jet_cdate('2018-01-05T10:20:30.250')", u"2018-01-05 10:20:30"_qs);
    row("jet_cdate('1/31/2018')", u"2018-01-31"_qs);
    // 31 can't be a month, so the first two parts are read as day and month. In the row above the
    // first part can be a month and is taken as one.
    row("jet_cdate('31/1/2018')", u"2018-01-31"_qs);
    row("jet_cdate('18-1-5')", u"2018-01-05"_qs);
    row("jet_cdate('30-5-1')", u"1930-05-01"_qs);
    row("jet_cdate('10:20:30')", u"10:20:30"_qs);
    row("jet_cdate('2018-' || '05' || '-01')", u"2018-05-01"_qs);
    row("jet_cdate(43105)", u"2018-01-05"_qs);
    row("jet_cdate(43105.5)", u"2018-01-05 12:00:00"_qs);
    row("jet_cdate('2018-13-01')", u"NULL"_qs);
    // Hours end at 23, so 24:00 is refused and not carried over into the next day.
    row("jet_cdate('2018-01-05 24:00')", u"NULL"_qs);
    row("jet_cdate('2018-01')", u"NULL"_qs);
    row("jet_cdate('')", u"NULL"_qs);

    // xBase dates.
    row("jet_dtoc('2018-01-05')", u"01/05/18"_qs);
    row("jet_dtoc('2018-01-05 10:20:30')", u"01/05/18"_qs);
    row("jet_dtoc('x')", u"NULL"_qs);
    row("jet_ctod('01/05/18')", u"2018-01-05"_qs);
    row("jet_ctod('12/31/49')", u"2049-12-31"_qs);
    row("jet_ctod('01/05/50')", u"1950-01-05"_qs);
    row("jet_ctod('01/05/2018')", u"2018-01-05"_qs);
    row("jet_ctod('2018-01-05')", u"2018-01-05"_qs);
    // ctod keeps to month, day, year: 13 isn't a month, and the parts are not swapped as
    // jet_cdate() would do.
    row("jet_ctod('13/01/18')", u"NULL"_qs);
    row("jet_ctod(null)", u"NULL"_qs);
}

void TestJetFunctions::conversions_data()
{
    columns();
    // Banker's rounding and the ranges of Integer and Long.
    row("jet_cint(2.5)", u"2"_qs);
    row("jet_cint(3.5)", u"4"_qs);
    row("jet_cint(-2.5)", u"-2"_qs);
    row("jet_cint(2.51)", u"3"_qs);
    row("jet_cint('12.5')", u"12"_qs);
    // The conversions accept blanks around a number and commas between its thousands. jet_val()
    // below stops at the comma instead.
    row("jet_cint(' 1,234 ')", u"1234"_qs);
    row("jet_cint(32767.4)", u"32767"_qs);
    row("jet_cint(32768)", u"ERROR: CInt: overflow"_qs);
    row("jet_cint(-32768)", u"-32768"_qs);
    row("jet_cint('abc')", u"ERROR: CInt: type mismatch"_qs);
    row("jet_cint('')", u"ERROR: CInt: type mismatch"_qs);
    row("jet_cint(null)", u"NULL"_qs);
    row("jet_clng(2147483647.4)", u"2147483647"_qs);
    row("jet_clng(2.5e9)", u"ERROR: CLng: overflow"_qs);
    row("jet_clng('&H10')", u"16"_qs);
    row("jet_cdbl('1.5e3')", u"1500.0"_qs);
    row("jet_cdbl(3)", u"3.0"_qs);
    // Twenty digits are too many for a 64-bit integer, so the value is kept as a double. 1e999 in
    // the next row is too big even for that and overflows.
    row("jet_cdbl('99999999999999999999')", u"1.0e+20"_qs);
    row("jet_cdbl('1e999')", u"ERROR: CDbl: overflow"_qs);
    row("jet_ccur(1.23455)", u"1.2346"_qs);
    row("jet_ccur(1.23465)", u"1.2346"_qs);
    row("jet_cbool(5)", u"-1"_qs);
    row("jet_cbool(0)", u"0"_qs);
    row("jet_cbool('True')", u"-1"_qs);
    row("jet_cbool('false')", u"0"_qs);
    row("jet_cbool('x')", u"ERROR: CBool: type mismatch"_qs);
    row("jet_cstr(3.0)", u"3"_qs);
    row("jet_cstr(1.5)", u"1.5"_qs);
    row("jet_cstr(0.1 + 0.2)", u"0.3"_qs);
    row("jet_cstr('abc')", u"abc"_qs);

    // Val reads the leading number, skipping blanks anywhere.
    row("jet_val('12abc')", u"12"_qs);
    row("jet_val(' 1 2')", u"12"_qs);
    row("jet_val('-3.5kg')", u"-3.5"_qs);
    // An exponent makes the result a double, hence "1500.0"; '12abc' above gives the integer 12.
    row("jet_val('1.5e3x')", u"1500.0"_qs);
    row("jet_val('1e')", u"1"_qs);
    row("jet_val('1,234')", u"1"_qs);
    row("jet_val('99999999999999999999')", u"1.0e+20"_qs);
    row("jet_val('1e999')", u"ERROR: Val: overflow"_qs);
    row("jet_val('&H1F')", u"31"_qs);
    // Four hexadecimal digits are read as a signed 16-bit number: 65535 - 65536 is -1.
    row("jet_val('&HFFFF')", u"-1"_qs);
    row("jet_val('&o17')", u"15"_qs);
    row("jet_val('abc')", u"0"_qs);
    row("jet_val('')", u"0"_qs);
    row("jet_val(null)", u"NULL"_qs);

    // Str: a blank for the plus sign.
    row("jet_str(12)", u" 12"_qs);
    row("jet_str(-12)", u"-12"_qs);
    row("jet_str(0)", u" 0"_qs);
    row("jet_str(0.5)", u" .5"_qs);
    row("jet_str(-0.5)", u"-.5"_qs);
    row("jet_str('7')", u" 7"_qs);
    row("jet_str('x')", u"ERROR: Str: type mismatch"_qs);
    row("ltrim(jet_str(2018)) || ltrim(jet_str(5))", u"20185"_qs);

    // Nz.
    row("jet_nz(null)", QString());
    row("jet_nz(null, 0)", u"0"_qs);
    row("jet_nz(5, 0)", u"5"_qs);
    // An empty text isn't Null, so the replacement 0 is not used.
    row("jet_nz('', 0)", QString());

    // Arithmetic.
    row("jet_abs(-3)", u"3"_qs);
    row("jet_abs(-2.5)", u"2.5"_qs);
    row("jet_abs('-4')", u"4"_qs);
    row("jet_int(-2.5)", u"-3"_qs);
    row("jet_int(2.7)", u"2"_qs);
    row("jet_fix(-2.5)", u"-2"_qs);
    row("jet_fix(7)", u"7"_qs);
    row("jet_round(2.5)", u"2"_qs);
    row("jet_round(3.5)", u"4"_qs);
    row("jet_round(-2.5)", u"-2"_qs);
    row("jet_round(0.125, 2)", u"0.12"_qs);
    row("jet_round(2.567, 2)", u"2.57"_qs);
    // A whole number comes back as an integer, "7" and not "7.0".
    row("jet_round(7, 2)", u"7"_qs);
    row("jet_round(1.5, -1)", u"ERROR: Round: invalid procedure call or argument"_qs);
    // The sign is taken from the value as it is. Rounding -0.1 first would give 0.
    row("jet_sgn(-0.1)", u"-1"_qs);
    row("jet_sgn(0)", u"0"_qs);
    row("jet_sqr(16)", u"4.0"_qs);
    row("jet_sqr(-1)", u"ERROR: Sqr: invalid procedure call or argument"_qs);
}

void TestJetFunctions::texts_data()
{
    columns();
    // Lengths and positions count characters, not bytes.
    row("jet_len('张三abc')", u"5"_qs);
    row("jet_len(123)", u"3"_qs);
    row("jet_len(1.5)", u"3"_qs);
    row("jet_len(null)", u"NULL"_qs);
    row("jet_left('张三丰', 2)", u"张三"_qs);
    // QString() here means an empty text and not Null, for which eval() writes the word "NULL".
    row("jet_left('abc', 0)", QString());
    row("jet_left('abc', 9)", u"abc"_qs);
    row("jet_left('abc', -1)", u"ERROR: Left: invalid procedure call or argument"_qs);
    row("jet_right('张三丰', 2)", u"三丰"_qs);
    row("jet_right('ab', 5)", u"ab"_qs);
    row("jet_right(2018, 2)", u"18"_qs);
    row("jet_mid('张三丰abc', 2, 3)", u"三丰a"_qs);
    row("jet_mid('abc', 2)", u"bc"_qs);
    row("jet_mid('abc', 5)", QString());
    row("jet_mid('abc', 0)", u"ERROR: Mid: invalid procedure call or argument"_qs);
    row("jet_left('abc', null)", u"NULL"_qs);
    row("jet_left('出生年月', 4) || jet_right('201805', 2)", u"出生年月05"_qs);

    // InStr: 1-based, 0 when absent, letter case ignored.
    row("jet_instr('abcABC', 'C')", u"3"_qs);
    row("jet_instr(4, 'abcABC', 'c')", u"6"_qs);
    row("jet_instr('张三丰', '丰')", u"3"_qs);
    row("jet_instr(2, '丰张三丰', '丰')", u"4"_qs);
    row("jet_instr('abc', 'x')", u"0"_qs);
    row("jet_instr('abc', '')", u"1"_qs);
    // The start lies beyond the text's three characters: that means not found, while a start of 0
    // is an error.
    row("jet_instr(4, 'abc', 'c')", u"0"_qs);
    row("jet_instr('', 'a')", u"0"_qs);
    row("jet_instr(0, 'abc', 'a')", u"ERROR: InStr: invalid procedure call or argument"_qs);
    row("jet_instr(null, 'a')", u"NULL"_qs);

    // Trimming, case, repetition, replacing.
    row("'[' || jet_trim('  a b  ') || ']'", u"[a b]"_qs);
    row("'[' || jet_ltrim('  a  ') || ']'", u"[a  ]"_qs);
    row("'[' || jet_rtrim('  a  ') || ']'", u"[  a]"_qs);
    row("'[' || jet_trim('　a　') || ']'", u"[a]"_qs);
    row("jet_ucase('abc张')", u"ABC张"_qs);
    row("jet_lcase('ABC')", u"abc"_qs);
    row("'[' || jet_space(3) || ']'", u"[   ]"_qs);
    row("jet_space(-1)", u"ERROR: Space: invalid procedure call or argument"_qs);
    // Two billion blanks exceed SQLite's default limit of 1,000,000,000 bytes for one value, so
    // the request ends in an error.
    row("jet_space(2000000000)", u"ERROR: Space: string or blob too big"_qs);
    row("jet_replace('abcb', 'b', 'xy')", u"axycxy"_qs);
    // The result would be about 2 GB: refused before it is built.
    row("jet_replace(jet_string(50000, 'x'), 'x', jet_string(50000, 'y'))",
        u"ERROR: Replace: string or blob too big"_qs);
    row("jet_string(3, 'ab')", u"aaa"_qs);
    row("jet_string(2, 65)", u"AA"_qs);
    row("jet_string(2, '张')", u"张张"_qs);
    row("jet_string(2, '')", u"ERROR: String: invalid procedure call or argument"_qs);
    row("jet_replace('aXbxc', 'x', '-')", u"aXb-c"_qs);
    row("jet_replace('张三', '三', '四')", u"张四"_qs);
    row("jet_replace('abc', '', '-')", u"abc"_qs);
    row("jet_replace(null, 'a', 'b')", u"NULL"_qs);

    // Wrong argument counts are refused when the statement is prepared.
    row("jet_mid('a')", u"ERROR: wrong number of arguments to function jet_mid()"_qs);
    row("jet_len('a', 'b')", u"ERROR: wrong number of arguments to function jet_len()"_qs);
}

void TestJetFunctions::format_data()
{
    columns();
    row("jet_format(1234.5, 'Standard')", u"1,234.50"_qs);
    row("jet_format(0.5, 'Percent')", u"50.00%"_qs);
    row("jet_format(1234.5, '#,##0.00')", u"1,234.50"_qs);
    row("jet_format('12.5', '0.00')", u"12.50"_qs);
    row("jet_format('abc', '0.00')", u"abc"_qs);
    row("jet_format('1e999', '0.00')", u"1e999"_qs); // beyond a double: text, as it is
    row("jet_format(3.0)", u"3"_qs);
    // Without a format a date text comes back unchanged.
    row("jet_format('2018-01-05 10:20:30')", u"2018-01-05 10:20:30"_qs);
    row("jet_format('2018-01-05 10:20:30', 'yyyy-mm-dd')", u"2018-01-05"_qs);
    row("jet_format('2018-01-05', 'yyyymm')", u"201801"_qs);
    row("jet_format('2018-01-05', 'yyyy')", u"2018"_qs);
    row("jet_format('2018-01-05 10:20:30', 'yyyy年mm月dd日')", u"2018年01月05日"_qs);
    row("jet_format('2018-01-05 10:20:30', 'hh:mm')", u"10:20"_qs);
    row("jet_format('2018/1/5', 'Long Date')", u"2018年1月5日"_qs);
    row("jet_format('2018-01-05', 'dddd')", u"星期五"_qs);
    row("jet_format(43105, 'yyyy-mm-dd')", u"2018-01-05"_qs);
    row("jet_format(null, '0')", u"NULL"_qs);
    // A Null format counts as no format at all, while a Null value, in the row above, gives Null.
    row("jet_format(5, null)", u"5"_qs);
}

void TestJetFunctions::clock()
{
    // The day is read before and after the SQL calls, because midnight may pass between them. The
    // date checks accept either day, which keeps the test from failing by chance.
    const QString before = QDate::currentDate().toString(u"yyyy-MM-dd");
    const QString now = eval(u"jet_now()"_qs);
    const QString date = eval(u"jet_date()"_qs);
    const QString time = eval(u"jet_time()"_qs);
    const QString after = QDate::currentDate().toString(u"yyyy-MM-dd");
    // The form is checked for its full length: four-digit year, two digits for the other parts and
    // no fraction of a second.
    QVERIFY2(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_qs).match(now).hasMatch(),
             qPrintable(now));
    QVERIFY2(QRegularExpression(u"^\\d\\d:\\d\\d:\\d\\d$"_qs).match(time).hasMatch(), qPrintable(time));
    QVERIFY(date == before || date == after);
    QVERIFY(now.startsWith(before) || now.startsWith(after));
    // Date functions work on what the clock gives.
    QCOMPARE(eval(u"jet_datediff('d', jet_date(), jet_dateadd('d', 3, jet_date()))"_qs), u"3"_qs);
}

void TestJetFunctions::determinismFlags()
{
    // An expression index needs a table; it can stay empty, because SQLite refuses a forbidden
    // function when the index is created.
    QCOMPARE(exec(u"create table flags(d text)"_qs), QString());
    // Pure functions may index; the clock functions may not.
    QCOMPARE(exec(u"create index flags_year on flags(jet_year(d))"_qs), QString());
    // SQLite allows only functions registered as deterministic in an index, since a stored key
    // must stay true for its row. The test looks for that reason in the message, so that another
    // error can't pass for it.
    QVERIFY(exec(u"create index flags_now on flags(jet_now())"_qs).contains(u"non-deterministic"_qs));
    // jet_datediff() itself is pure, but its argument jet_date() changes from day to day, and that
    // alone must make SQLite refuse the whole expression.
    QVERIFY(exec(u"create index flags_date on flags(jet_datediff('d', d, jet_date()))"_qs)
                .contains(u"non-deterministic"_qs));
}

// GBK bytes with ASCII letters in lower case and trailing blanks dropped: the order the
// collation must give.
static QByteArray gbkKey(const QString& s)
{
    QByteArray key = zel::text::Gbk::encode(s);
    // Safe on raw bytes: the second byte of a GBK character is 0x40 or higher, so a byte of 0x20
    // at the end is a real blank and not half a character.
    while (key.endsWith(' '))
        key.chop(1);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return key;
}

void TestJetFunctions::collationOrder()
{
    // A mix of digits, signs, both letter cases, wide letters and Chinese, out of order. No two
    // names have the same gbkKey(), so exactly one order is right.
    const QStringList names = {u"张"_qs,   u"阿"_qs,       u"王"_qs, u"abc"_qs,    u"八"_qs,
                               u"ABD"_qs,  u"李四"_qs,     u"李"_qs, u"abc张"_qs,  u"ABC李"_qs,
                               u"中国"_qs, u"啊"_qs,       u"10"_qs, u"9"_qs,      u"_x"_qs,
                               u"Zoo"_qs,  u"zoe"_qs,      u"吧"_qs, u"ab"_qs,     u"张三"_qs,
                               u"a张"_qs,  u"[bracket"_qs, u"é"_qs,  u"ＡＢＣ"_qs, u"赵钱孙李"_qs};
    QCOMPARE(exec(u"create table names(n text)"_qs), QString());
    for (const QString& n : names) {
        sqlite3_stmt* st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db_, "insert into names values (?)", -1, &st, nullptr), SQLITE_OK);
        const QByteArray u = n.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the statement doesn't depend on how
        // long the local array lives.
        sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    QStringList expected = names;
    // The expected order is worked out from gbkKey() alone, without SQLite, so that the collation
    // isn't compared with itself.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString& a, const QString& b) { return gbkKey(a) < gbkKey(b); });
    QCOMPARE(column(u"select n from names order by n collate JET"_qs), expected);
    // Level-1 characters follow their pinyin.
    QCOMPARE(column(u"select n from names where length(n) = 1 and unicode(n) > 19968 "
                    "order by n collate JET"_qs),
             (QStringList{u"啊"_qs, u"阿"_qs, u"吧"_qs, u"八"_qs, u"李"_qs, u"王"_qs, u"张"_qs}));
    // A character that GBK lacks sorts after every one it has.
    QCOMPARE(column(u"select n from (select n from names union all select '😀') "
                    "order by n collate JET desc limit 1"_qs),
             QStringList{u"😀"_qs});
}

void TestJetFunctions::collationEquality()
{
    // COLLATE after one operand governs the whole comparison. Equal here means the same but for
    // ASCII letter case and trailing blanks.
    QCOMPARE(eval(u"'abc' = 'ABC   ' collate JET"_qs), u"1"_qs);
    QCOMPARE(eval(u"'张三 ' = '张三' collate JET"_qs), u"1"_qs);
    QCOMPARE(eval(u"'' = '   ' collate JET"_qs), u"1"_qs);
    // Blanks in front count, and so do blanks inside a text, as the next row shows; only those at
    // the end are ignored.
    QCOMPARE(eval(u"' abc' = 'abc' collate JET"_qs), u"0"_qs);
    QCOMPARE(eval(u"'张三' = '张 三' collate JET"_qs), u"0"_qs);
    // A unique column declared with the collation refuses names that differ only so.
    QCOMPARE(exec(u"create table users(name text collate JET unique)"_qs), QString());
    // The first insert has to succeed, or the refusal in the next line would prove nothing.
    QCOMPARE(exec(u"insert into users values ('Admin')"_qs), QString());
    QVERIFY(exec(u"insert into users values ('ADMIN  ')"_qs).contains(u"UNIQUE"_qs));
    QCOMPARE(exec(u"insert into users values ('张三')"_qs), QString());
    QVERIFY(exec(u"insert into users values ('张三 ')"_qs).contains(u"UNIQUE"_qs));
    // No COLLATE in the query: the comparison takes it from the column's declaration, so 'admin'
    // finds the row stored as "Admin".
    QCOMPARE(column(u"select name from users where name = 'admin' "_qs), QStringList{u"Admin"_qs});
}

void TestJetFunctions::collationConsistentForControlCharacters()
{
    // A character below the blank after the text must not make the order circular:
    // "x" = "x " and "x" < "x\t" require "x " < "x\t" as well.
    for (const QString& stem : {u"x"_qs, u"张"_qs}) {
        const QString a = stem;
        const QString blank = stem + u' ';
        const QString tab = stem + u'\t';
        auto cmp = [this](const QString& l, const QString& r) {
            sqlite3_stmt* st = nullptr;
            // Makes a three-way result out of two comparisons: 1 when the left text sorts after
            // the right, -1 when before, 0 when equal. ?1 and ?2 are each used twice but bound
            // once.
            sqlite3_prepare_v2(db_, "select (?1 collate JET > ?2) - (?1 collate JET < ?2)", -1, &st, nullptr);
            const QByteArray lu = l.toUtf8();
            const QByteArray ru = r.toUtf8();
            sqlite3_bind_text(st, 1, lu.constData(), int(lu.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, ru.constData(), int(ru.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            const int r2 = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            return r2;
        };
        QCOMPARE(cmp(a, blank), 0);
        QCOMPARE(cmp(a, tab), -1);
        // The case that goes wrong if bytes are compared without dropping the blank first: the
        // blank is 32 and the tab 9, so "x " would sort after "x\t", although it equals "x", which
        // sorts before it.
        QCOMPARE(cmp(blank, tab), -1);
    }
}

// Provides main() with a QCoreApplication, so the tests run without a display. The moc file is
// included below because a class with Q_OBJECT defined in a .cpp file needs its generated code in
// the same file.
QTEST_GUILESS_MAIN(TestJetFunctions)
#include "JetFunctionsTest.moc"
