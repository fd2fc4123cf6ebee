// The PostgreSQL side of the data engine on a private server: the libpq client (typed cells,
// parameters, SQLSTATE on errors, lock waiting), the server's text keys, and the Jet dialect's
// translation for the server. (The Jet dialect and function suites compare the server's results
// with the file library's cell by cell on their server runs.)

#include "DbTestUtil.h"
#include "support/PgTestServer.h"

#include "platform/db/Connection.h"
#include "platform/db/JetTranslator.h"
#include "platform/db/PgClient.h"
#include "platform/db/PgJetFunctions.h"
#include "platform/text/JetCompare.h"

#include <algorithm>
#include <numeric>

#include <QElapsedTimer>
#include <QtTest>

using namespace zel::db;

// Starts one private PostgreSQL server and checks the data engine against it from the wire up: how
// cells and parameters cross the client, how errors and lock waits surface, how text sorts, and
// what SQL a Jet statement becomes. Setup installs the zel functions before the tests run, because
// translated statements call them. The tests share one connection and one database, so a changed
// session setting must be put back and table names must not collide. Translation tests compare SQL
// text without touching the server, while the last two send Jet statements through onServer, which
// translates with the live catalog, runs the result and flattens the rows into one string.
class PgBackendTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void clientCells_data();
    void clientCells();
    void clientParameters_data();
    void clientParameters();
    void errorsKeepSqlState();
    void lockTimeout();
    void connectFailsInTime();

    void textKeys_data();
    void textKeys();
    void translation_data();
    void translation();
    void translationWithCatalog_data();
    void translationWithCatalog();
    void columnChanges();
    void likeOverDates();

private:
    // Declared before the client, so on destruction the client goes first and the server it talks
    // to afterwards.
    testsupport::PgTestServer server_;
    PgClient pg_;

    // Builds a fresh copy on each call, so a test can change the database or user for its own
    // connection without affecting the shared one. It reads the server's port and names, so it is
    // called after the server has been started.
    PgConnectOptions options() const
    {
        PgConnectOptions o;
        o.host = server_.host();
        o.port = server_.port();
        o.database = server_.database();
        o.user = server_.user();
        return o;
    }
    // Runs Jet SQL on the server; the rows as "a,b|c,d", or "error" when it fails.
    QString onServer(const QString& jet, QString* why = nullptr);
};

namespace {

// The server's own catalog (the schema tables are made in), asked afresh each time (the connection keeps a cache).
class ClientCatalog : public JetCatalog {
public:
    // Holds a reference to the test's own client, which must outlive the catalog. The lookups run
    // on the same connection as the statement being translated, so they see the same current
    // schema.
    explicit ClientCatalog(PgClient& pg) : pg_(pg) {}
    // Finds the stored spelling of a table or view by comparing both names in lower case.
    // PostgreSQL can hold two tables that differ in case alone, so a name is accepted on exactly
    // one match; none or several give a null string.
    QString tableName(QStringView written) const override
    {
        const PgResult r = pg_.exec(QStringLiteral("SELECT relname::text FROM pg_class WHERE relnamespace = "
                                                   "current_schema()::regnamespace AND relkind IN ('r', 'v') "
                                                   "AND lower(relname::text) = lower($1)"),
                                    {written.toString()});
        return r.rowCount() == 1 ? r.text(0, 0) : QString();
    }
    // The table must be given in its stored spelling, as tableName returns it, because it is
    // compared exactly; the column is matched without regard to case. The flag behind text is
    // written on a match and left untouched otherwise, so a caller must not read it after an empty
    // result.
    QString columnName(QStringView table, QStringView written, bool* text) const override
    {
        // Positive attribute numbers leave out the system columns, and attisdropped leaves out
        // dropped ones, which PostgreSQL keeps in pg_attribute. The type test comes back as a
        // boolean, which the client reads as -1 or 0, hence the comparison with zero below.
        const PgResult r = pg_.exec(
            QStringLiteral("SELECT attname::text, atttypid IN ('text'::regtype, 'varchar'::regtype, 'bpchar'::regtype) "
                           "FROM pg_attribute WHERE attrelid = (SELECT oid FROM pg_class WHERE relname = $1 AND "
                           "relnamespace = current_schema()::regnamespace) AND attnum > 0 AND NOT attisdropped "
                           "AND lower(attname::text) = lower($2)"),
            {table.toString(), written.toString()});
        if (r.rowCount() != 1)
            return {};
        *text = r.integer(0, 1) != 0;
        return r.text(0, 0);
    }

private:
    PgClient& pg_;
};

// One cell as text: Yes/No as the -1/0 it is stored as, numbers in their
// shortest form, dates in the library's text form.
QString canonical(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    return dbtest::render(v);
}

} // namespace

// Translation yields one of three forms, and each is run in its own way: a script piece by piece,
// a SELECT INTO as CREATE TABLE AS, anything else as a single statement. Statements without rows
// return an empty string, the same as a query that finds nothing, so "error" is what marks a
// failure.
QString PgBackendTest::onServer(const QString& jet, QString* why)
{
    try {
        // Made anew for each statement, and it queries the server during translation, so a table
        // created by the statement before is already known by its stored name.
        const ClientCatalog catalog(pg_);
        const JetTranslation t = JetTranslator::translate(jet, SqlTarget::PostgreSQL, &catalog);
        if (t.kind == JetTranslation::Kind::Script) {
            for (const QByteArray& s : t.script)
                pg_.execScript(s);
            return {};
        }
        if (t.kind == JetTranslation::Kind::SelectInto) {
            // The SELECT is appended after arg() has filled in the table name. Passed through
            // arg() itself, a percent sign followed by a digit in a LIKE pattern could be taken
            // for a place marker.
            pg_.exec(QStringLiteral("CREATE TABLE %1 AS ").arg(JetTranslator::quoteName(t.table)).toUtf8() + t.sql);
            return {};
        }
        const PgResult r = pg_.exec(t.sql);
        // An INSERT shows no rows (its keys are the cursor's), and the row key stays hidden.
        if (t.sql.startsWith("INSERT"))
            return {};
        QStringList rows;
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList cells;
            // A select * also returns the hidden row key, which the Jet side does not show as a
            // column, so it is dropped by name. Cells are joined without escaping: two rows of
            // three cells read "1,甲,0|2,乙,2".
            for (int c = 0; c < r.columnCount(); ++c)
                if (r.columnName(c) != QLatin1String("zel_rowid"))
                    cells << canonical(r.value(i, c));
            rows << cells.join(u',');
        }
        return rows.join(u'|');
    } catch (const DbError& e) {
        // Written on failure alone, so a caller can append it to the result: success then leaves
        // an empty string, and a failure shows "error" followed by the message.
        if (why)
            *why = e.message();
        return QStringLiteral("error");
    }
}

// Runs once, before the first test. The order matters: the options come from the running server,
// and the function script needs the open connection. Without the script, translated SQL that calls
// zel.jet_key or zel.cstr would fail.
void PgBackendTest::initTestCase()
{
    QElapsedTimer timer;
    timer.start();
    ZEL_START_TEST_SERVER(server_);
    qInfo("private server started in %lld ms", timer.elapsed());
    pg_.open(options());
    pg_.execScript(pgJetFunctionsSql());
}

// The client is closed before the server stops, so the server does not shut down under an open
// session.
void PgBackendTest::cleanupTestCase()
{
    pg_.close();
    server_.stop();
}

// ---- The client ----

void PgBackendTest::clientCells_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    // Takes UTF-8 literals and passes the cell type on as an int, the form in which clientCells
    // fetches and compares it.
    auto row = [](const char* name, const char* sql, PgCellType t, const char* text, const QVariant& v) {
        QTest::newRow(name) << QString::fromUtf8(sql) << int(t) << QString::fromUtf8(text) << v;
    };
    row("null", "SELECT NULL::int", PgCellType::Null, "", QVariant());
    row("smallint", "SELECT (-1)::smallint", PgCellType::Integer, "-1", QVariant(qlonglong(-1)));
    row("integer", "SELECT 2147483647", PgCellType::Integer, "2147483647", QVariant(qlonglong(2147483647)));
    // This is -(2^53 + 1), which a double cannot hold: it would round to -9007199254740992. The
    // row therefore fails if integers take a detour through floating point.
    row("bigint", "SELECT (-9007199254740993)::bigint", PgCellType::Integer, "-9007199254740993",
        QVariant(qlonglong(-9007199254740993LL)));
    // Yes/No is stored as -1/0 in Jet, so the client turns the server's true into the integer -1.
    // Other tests here rely on this when they read a boolean with integer() and compare it with
    // zero.
    row("boolean as -1", "SELECT true", PgCellType::Integer, "-1", QVariant(qlonglong(-1)));
    row("double", "SELECT 1.5::float8", PgCellType::Real, "1.5", QVariant(1.5));
    row("real", "SELECT 0.25::float4", PgCellType::Real, "0.25", QVariant(0.25));
    // With a scale of 4 the server writes 5000.5000; the client's text must come without the
    // trailing zeros.
    row("numeric", "SELECT 5000.5::numeric(19,4)", PgCellType::Real, "5000.5", QVariant(5000.5));
    row("negative small numeric", "SELECT (-0.00012)::numeric", PgCellType::Real, "-0.00012", QVariant(-0.00012));
    row("big numeric", "SELECT 123456789012.25::numeric", PgCellType::Real, "123456789012.25",
        QVariant(123456789012.25));
    row("text", "SELECT '中文 '::varchar", PgCellType::Text, "中文 ", QVariant(QStringLiteral("中文 ")));
    row("char keeps its padding", "SELECT 'ab'::char(4)", PgCellType::Text, "ab  ", QVariant(QStringLiteral("ab  ")));
    // A time of midnight is left off, so the timestamp reads like a plain date. The next row shows
    // that any other time is kept together with its date, even on 1899-12-30, the day Jet uses for
    // a time alone.
    row("timestamp at midnight", "SELECT TIMESTAMP '2018-01-15 00:00:00'", PgCellType::Text, "2018-01-15",
        QVariant(QStringLiteral("2018-01-15")));
    row("timestamp with time", "SELECT TIMESTAMP '1899-12-30 10:30:05'", PgCellType::Text, "1899-12-30 10:30:05",
        QVariant(QStringLiteral("1899-12-30 10:30:05")));
    row("date", "SELECT DATE '1999-12-31'", PgCellType::Text, "1999-12-31", QVariant(QStringLiteral("1999-12-31")));
    // The length 3 is given because the first byte is zero and would end a C string. The literal
    // is split before "A" because A is a hex digit and would otherwise be read as part of the \xff
    // escape.
    row("bytes", "SELECT '\\x00ff41'::bytea", PgCellType::Bytes,
        QByteArray("\x00\xff"
                   "A",
                   3)
            .constData(),
        QVariant(QByteArray("\x00\xff"
                            "A",
                            3)));
}

void PgBackendTest::clientCells()
{
    QFETCH(QString, sql);
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    const PgResult r = pg_.exec(sql);
    QCOMPARE(r.rowCount(), 1);
    QCOMPARE(int(r.type(0, 0)), type);
    // Bytes are checked by value alone: their expected text passes through a C string, which the
    // leading zero byte cuts to nothing.
    if (type != int(PgCellType::Bytes))
        QCOMPARE(r.text(0, 0), text);
    QCOMPARE(r.value(0, 0), value);
    // The same cell read as a real must equal the integer rounded to a double. For the bigint row
    // both sides become -9007199254740992.
    if (type == int(PgCellType::Integer))
        QCOMPARE(r.real(0, 0), double(value.toLongLong()));
}

void PgBackendTest::clientParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("param");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const char* sql, const QVariant& v, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(sql) << v << QString::fromUtf8(expected);
    };
    row("integer", "SELECT $1 + 1", QVariant(41), "42");
    // 2^53 + 1 is sent exactly, so subtracting 1 gives 9007199254740992. Rounded to a double on
    // the way it would already be that number, and the result would end in 991.
    row("big integer", "SELECT $1 - 1", QVariant(qlonglong(9007199254740993LL)), "9007199254740992");
    row("double", "SELECT $1 * 2", QVariant(0.75), "1.5");
    row("Boolean as -1", "SELECT $1::int", QVariant(true), "-1");
    // The text carries no type that binds the server: beside the integer 1 it is read as the
    // number 41.
    row("text as the type it meets", "SELECT $1 + 1", QVariant(QStringLiteral("41")), "42");
    // The value has 20 characters, quote and dashes included. Getting that length back shows that
    // it was sent apart from the SQL and not pasted into it.
    row("text with quotes stays a value", "SELECT length($1)", QVariant(QStringLiteral("'); DROP TABLE x; --")), "20");
    row("Chinese text", "SELECT $1 || '!'", QVariant(QStringLiteral("资源库")), "资源库!");
    // 2018 is not a leap year, so the day after 28 February is 1 March. The result falls on
    // midnight and is therefore read back without a time.
    row("date into a timestamp", "SELECT $1::timestamp + interval '1 day'", QVariant(QDate(2018, 2, 28)), "2018-03-01");
    row("date and time", "SELECT $1::timestamp", QVariant(QDateTime(QDate(2018, 3, 1), QTime(10, 30))),
        "2018-03-01 10:30:00");
    // The length 4 is passed explicitly because the array starts and ends with a zero byte. The
    // server must count both.
    row("bytes kept as given", "SELECT length($1)", QVariant(QByteArray("\0\1\2\0", 4)), "4");
    // The cast gives the server a type for a parameter that has none of its own. The answer true
    // reads as "-1", as for any boolean cell.
    row("null", "SELECT $1::text IS NULL", QVariant(), "-1");
}

void PgBackendTest::clientParameters()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, param);
    QFETCH(QString, expected);
    const PgResult r = pg_.exec(sql, {param});
    QCOMPARE(r.text(0, 0), expected);
}

void PgBackendTest::errorsKeepSqlState()
{
    pg_.exec(QStringLiteral("CREATE TABLE keyed (k int PRIMARY KEY)"));
    // The key 1 must exist before the cases run, since inserting it a second time is what produces
    // the unique violation 23505.
    pg_.exec(QStringLiteral("INSERT INTO keyed VALUES ($1)"), {1});
    struct Case {
        const char* sql;
        const char* state;
    } cases[] = {
        {"SELEC 1", "42601"},      {"SELECT * FROM no_such_table", "42P01"}, {"INSERT INTO keyed VALUES (1)", "23505"},
        {"SELECT 1 / 0", "22012"}, {"SELECT zel.mid('abc', 0)", "22023"},
    };
    // Every case must throw; reaching QFAIL means that the server accepted the statement. Besides
    // the five-character SQLSTATE, the message must quote the SQL that failed, so that an error
    // can be traced to its statement.
    for (const Case& c : cases) {
        try {
            pg_.exec(QString::fromUtf8(c.sql));
            QFAIL(c.sql);
        } catch (const PgError& e) {
            QCOMPARE(e.sqlState(), QString::fromLatin1(c.state));
            QVERIFY2(e.message().contains(QString::fromUtf8(c.sql)), qPrintable(e.message()));
        }
    }
    // A point has no form as a parameter, and the client must say so with the same exception type
    // as a server error.
    QVERIFY_THROWS_EXCEPTION(PgError, pg_.exec(QStringLiteral("SELECT $1"), {QVariant(QPointF(1, 2))}));
    // The connection stays usable after an error.
    QCOMPARE(pg_.exec(QStringLiteral("SELECT count(*) FROM keyed")).integer(0, 0), 1);
    QCOMPARE(pg_.exec(QStringLiteral("UPDATE keyed SET k = k + 1")).rowsAffected(), 1);
    pg_.exec(QStringLiteral("DROP TABLE keyed"));
}

void PgBackendTest::lockTimeout()
{
    pg_.exec(QStringLiteral("CREATE TABLE locked (k int)"));
    PgClient other;
    other.open(options());
    other.exec(QStringLiteral("BEGIN"));
    // ACCESS EXCLUSIVE conflicts even with a plain SELECT. The BEGIN before it keeps the lock
    // until the ROLLBACK; outside a transaction block PostgreSQL refuses LOCK TABLE.
    other.exec(QStringLiteral("LOCK TABLE locked IN ACCESS EXCLUSIVE MODE"));
    pg_.setLockTimeout(200);
    QElapsedTimer timer;
    timer.start();
    try {
        pg_.exec(QStringLiteral("SELECT * FROM locked"));
        QFAIL("the locked table was read");
    } catch (const PgError& e) {
        // 55P03 is PostgreSQL's lock_not_available, which tells a lock wait that ran out from a
        // cancelled or broken statement.
        QCOMPARE(e.sqlState(), QStringLiteral("55P03"));
    }
    QVERIFY(timer.elapsed() < 20000); // waited for the time-out, not for ever
    // The lock must go before the time-out is set back to 0, which means waiting without limit:
    // the count below would otherwise block on this test's own second connection. Resetting it
    // matters for the tests that follow, as they use the same client.
    other.exec(QStringLiteral("ROLLBACK"));
    pg_.setLockTimeout(0);
    QCOMPARE(pg_.exec(QStringLiteral("SELECT count(*) FROM locked")).integer(0, 0), 0);
    pg_.exec(QStringLiteral("DROP TABLE locked"));
}

void PgBackendTest::connectFailsInTime()
{
    PgConnectOptions o = options();
    o.database = QStringLiteral("no_such_database");
    PgClient c;
    try {
        c.open(o);
        QFAIL("opened a database that does not exist");
    } catch (const PgError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("no_such_database")), qPrintable(e.message()));
    }
    // A failed open must leave the client closed, and a statement on a closed client must end in a
    // PgError like other failures.
    QVERIFY(!c.isOpen());
    QVERIFY_THROWS_EXCEPTION(PgError, c.exec(QStringLiteral("SELECT 1")));
}

// ---- The library's text order ----

void PgBackendTest::textKeys_data()
{
    QTest::addColumn<bool>("superuser");
    QTest::newRow("functions made by a superuser") << true;
    QTest::newRow("functions made by an ordinary role") << false;
}

// Every character of the Basic Multilingual Plane (but surrogates and U+0001, the separator),
// some beyond it, and texts that tell the rules apart: sorted by the server's zel.jet_key, they
// come in the order of compareJetText, and two keys are equal exactly where it calls the texts
// equal. The same whether the functions convert by the server's own conversion (a superuser may
// name it) or by a PL/pgSQL one (in a database of an ordinary role).
void PgBackendTest::textKeys()
{
    QFETCH(bool, superuser);
    PgClient ordinary;
    if (!superuser) {
        // The database is dropped before the role, because PostgreSQL refuses to drop a role that
        // still owns one. IF EXISTS lets the same steps run whether or not an earlier run left
        // them behind.
        pg_.exec(QStringLiteral("DROP DATABASE IF EXISTS keys"));
        pg_.exec(QStringLiteral("DROP ROLE IF EXISTS keyowner"));
        pg_.exec(QStringLiteral("CREATE ROLE keyowner LOGIN"));
        pg_.exec(QStringLiteral("CREATE DATABASE keys OWNER keyowner"));
        PgConnectOptions o = options();
        o.database = QStringLiteral("keys");
        o.user = QStringLiteral("keyowner");
        ordinary.open(o);
        // Functions belong to one database, so the new one needs its own copy. Running the script
        // as keyowner is what makes it take the path for a role without superuser rights.
        ordinary.execScript(pgJetFunctionsSql());
    }
    PgClient& pg = superuser ? pg_ : ordinary;
    // Checks that the two data rows really exercise different conversions. If both ended up with
    // the same language, the comparison below would pass without testing the other one.
    QCOMPARE(pg.exec(QStringLiteral("SELECT l.lanname::text FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang "
                                    "WHERE p.oid = 'zel.gbk(text, name)'::regprocedure"))
                 .text(0, 0),
             superuser ? QStringLiteral("internal") : QStringLiteral("plpgsql"));

    QStringList texts;
    // Starts at 2 because PostgreSQL text cannot hold U+0000 and U+0001 separates the texts in the
    // parameter. Leaving out the 2048 surrogates as well, the loop adds 65536 - 2 - 2048 = 63486
    // texts.
    for (char32_t c = 2; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            texts << QString::fromUcs4(&c, 1);
    for (char32_t c : {char32_t(0x10000), char32_t(0x1F600), char32_t(0x20000), char32_t(0x10FFFF)})
        texts << QString::fromUcs4(&c, 1);
    // Longer texts for what single characters cannot show: case together with trailing spaces
    // ("ab" and "aB "), a tab or no-break space at the end, accents, and characters outside the
    // BMP before and after a letter.
    texts << QString() << QStringLiteral(" ") << QStringLiteral("a") << QStringLiteral("A  ") << QStringLiteral("a\t")
          << QStringLiteral("ab") << QStringLiteral("aB ") << QStringLiteral("a b") << QStringLiteral("中")
          << QStringLiteral("中文") << QStringLiteral("中A") << QStringLiteral("中a ") << QStringLiteral("€")
          << QStringLiteral("€1") << QStringLiteral("😀") << QStringLiteral("😀a") << QStringLiteral("a😀")
          << QStringLiteral("A😀 ") << QStringLiteral("䶮中") << QStringLiteral("中䶮") << QStringLiteral("ÀB")
          << QStringLiteral("àb") << QStringLiteral("z\u00a0") << QStringLiteral("z ");
    // The texts travel as one parameter and are split on the server. WITH ORDINALITY numbers them
    // from 1 in the order sent, and sorting by that number within equal keys gives ties one fixed
    // order, which the stable sort below reproduces.
    const PgResult r = pg.exec(QStringLiteral("SELECT n, zel.jet_key(t) FROM unnest(string_to_array($1, chr(1))) "
                                              "WITH ORDINALITY AS u(t, n) ORDER BY zel.jet_key(t), n"),
                               {texts.join(QChar(1))});
    // The same count shows that no text was lost or split on the way, so the numbers can serve as
    // indexes into the list.
    QCOMPARE(r.rowCount(), int(texts.size()));
    QList<int> expected(texts.size());
    std::iota(expected.begin(), expected.end(), 0);
    // Sorts indexes, not texts, so that each position can be compared with the number from the
    // server. It has to be stable: texts that compare as equal must stay in list order, as they do
    // in the query.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return zel::text::compareJetText(texts[a], texts[b]) < 0; });
    for (int i = 0; i < r.rowCount(); ++i) {
        const int at = int(r.integer(i, 0)) - 1;
        if (at != expected[i])
            QFAIL(qPrintable(QStringLiteral("position %1: the server gives U+%2 \"%3\", the library U+%4 \"%5\"")
                                 .arg(i)
                                 .arg(texts[at].isEmpty() ? 0 : texts[at].toUcs4().first(), 4, 16, QLatin1Char('0'))
                                 .arg(texts[at])
                                 .arg(texts[expected[i]].isEmpty() ? 0 : texts[expected[i]].toUcs4().first(), 4, 16,
                                      QLatin1Char('0'))
                                 .arg(texts[expected[i]])));
        // Comparing neighbours is enough for equality, since sorting puts equal keys next to each
        // other. Both directions count: equal keys for different texts would merge them in a
        // unique index, and different keys for equal texts would let duplicates in.
        if (i > 0) {
            const bool sameKey = r.value(i, 1) == r.value(i - 1, 1);
            const bool equal = zel::text::compareJetText(texts[at], texts[int(r.integer(i - 1, 0)) - 1]) == 0;
            QVERIFY2(sameKey == equal, qPrintable(texts[at]));
        }
    }
    QVERIFY(pg.exec(QStringLiteral("SELECT zel.jet_key(NULL::text) IS NULL")).integer(0, 0) != 0);
}

// ---- Translation ----

void PgBackendTest::translation_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const char* jet, const char* sql) {
        QTest::newRow(name) << QString::fromUtf8(jet) << QString::fromUtf8(sql);
    };
    // Jet reads a date literal month first, so 3/1/2018 is 1 March and not 3 January.
    row("date literal", "select * from t where d = #3/1/2018 10:30:00#",
        "SELECT * FROM \"t\" WHERE (\"d\" = TIMESTAMP '2018-03-01 10:30:00')");
    row("time literal on day 0", "select #10:30:00#", "SELECT TIMESTAMP '1899-12-30 10:30:00' AS \"Expr1000\"");
    row("double-quoted value", "select * from t where a = \"x'y\"",
        "SELECT * FROM \"t\" WHERE (zel.jet_key(\"a\") = zel.jet_key('x''y'))");
    row("rowid is the row key", "select t.rowid, rowid as k from t where rowid = 3",
        "SELECT \"t\".\"zel_rowid\" AS \"rowid\", \"zel_rowid\" AS \"k\" FROM \"t\" WHERE (\"zel_rowid\" = 3)");
    row("INSERT returns its keys", "insert into t (a) values (1)",
        "INSERT INTO \"t\" (\"a\") VALUES (1) RETURNING zel_rowid");
    // An output name or position is left without zel.jet_key, because PostgreSQL accepts these in
    // ORDER BY only when they stand alone, not inside an expression. The NULLS clauses are written
    // out because its default puts nulls last when ascending, the reverse of Jet.
    row("ORDER BY an output name or number stays", "select a as k from t order by k, 1 desc",
        "SELECT \"a\" AS \"k\" FROM \"t\" ORDER BY \"k\" NULLS FIRST, 1 DESC NULLS LAST");
    // The index uses the same key expression and null order as a translated ORDER BY, which the
    // server needs in order to use the index for that sort. Without a catalog the column types are
    // unknown, so both columns go by key.
    row("index on a column by its key", "create unique index i on t (a, b desc)",
        "CREATE UNIQUE INDEX \"i\" ON \"t\" (zel.jet_key(\"a\") NULLS FIRST, zel.jet_key(\"b\") DESC NULLS LAST)");
    row("table with a primary key keeps the row key unique", "create table t (a text primary key)",
        "CREATE TABLE \"t\" (\"a\" text PRIMARY KEY, \"zel_rowid\" bigint GENERATED BY DEFAULT AS IDENTITY UNIQUE); "
        "COMMENT ON COLUMN \"t\".\"a\" IS 'MEMO'");
    // Placeholders are numbered by first appearance and matched without regard to case: :p becomes
    // $1, :q becomes $2, and :P is $1 again.
    row("placeholders", "select * from t where a = :p and b > :q and c < :P",
        "SELECT * FROM \"t\" WHERE (((\"a\" = $1) AND (\"b\" > $2)) AND (\"c\" < $1))");
    row("bare Yes/No condition", "select id from t where flag and not flag2",
        "SELECT \"id\" FROM \"t\" WHERE ((\"flag\" <> 0) AND (NOT (\"flag2\" <> 0)))");
    // The server's comparison cast to int gives 1 or 0; the minus sign turns that into Jet's -1 or
    // 0.
    row("comparison as a value is -1/0", "select a > 1 from t",
        "SELECT (-(((\"a\" > 1))::int)) AS \"Expr1000\" FROM \"t\"");
    row("true matches any non-zero", "select id from t where flag = true",
        "SELECT \"id\" FROM \"t\" WHERE (\"flag\" <> 0)");
    row("LIKE with runs", "select * from t where a like 'a*b_c%'",
        "SELECT * FROM \"t\" WHERE (zel.cstr(\"a\") ILIKE 'a%b_c%')");
    // Unescaped, the Jet pattern is a\* and the SQL pattern a\\%. The backslash is doubled because
    // it is the escape character of ILIKE but an ordinary character in Jet.
    row("LIKE keeps a backslash", "select * from t where a like 'a\\*'",
        "SELECT * FROM \"t\" WHERE (zel.cstr(\"a\") ILIKE 'a\\\\%')");
    // Digits and Chinese characters have no case, so LIKE finds the same rows as ILIKE would.
    row("LIKE without cased letters needs no ILIKE", "select * from t where a like '*12*' or b not like '张*'",
        "SELECT * FROM \"t\" WHERE ((zel.cstr(\"a\") LIKE '%12%') OR (zel.cstr(\"b\") NOT LIKE '张%'))");
    row("LIKE with one character and no letter keeps ILIKE", "select * from t where a like '1?'",
        "SELECT * FROM \"t\" WHERE (zel.cstr(\"a\") ILIKE '1_')");
    // A set or a digit sign cannot be written for ILIKE, so the pattern becomes an anchored
    // regular expression: [!a-c] turns into [^a-c], # into [0-9], the dot is escaped and ? becomes
    // a dot. The operator !~* is the negated match that ignores case.
    row("LIKE with digit and set", "select * from t where a not like '[!a-c]#.?'",
        "SELECT * FROM \"t\" WHERE (zel.cstr(\"a\") !~* '^[^a-c][0-9]\\..$')");
    row("LIKE with a computed pattern", "select * from t where a like b & '*'",
        "SELECT * FROM \"t\" WHERE (zel.like(zel.cstr(\"a\"), zel.concat(zel.cstr(\"b\"), '*')))");
    row("IIf as CASE", "select IIf(a, 'y', 'n') from t",
        "SELECT (CASE WHEN (\"a\" <> 0) THEN 'y' ELSE 'n' END) AS \"Expr1000\" FROM \"t\"");
    row("functions in the schema zel", "select Left$(a, 2), Year(d), Count(a) from t",
        "SELECT zel.left(zel.cstr(\"a\"), 2) AS \"Expr1000\", zel.year(\"d\") AS \"Expr1001\", count(\"a\") AS "
        "\"Expr1002\" FROM \"t\"");
    row("Mod operator", "select a mod 2 from t", "SELECT zel.mod(\"a\", 2) AS \"Expr1000\" FROM \"t\"");
    row("subquery of FROM gets a name", "select count(*) from (select distinct a from t)",
        "SELECT count(*) AS \"Expr1000\" FROM (SELECT DISTINCT \"a\" FROM \"t\") AS \"zel_q1\"");
    row("TOP", "select top 3 a from t order by a desc",
        "SELECT \"a\" FROM \"t\" ORDER BY zel.jet_key(\"a\") DESC NULLS LAST LIMIT 3");
    row("ORDER BY the row key", "select a from t order by rowid", "SELECT \"a\" FROM \"t\" ORDER BY \"zel_rowid\"");
    // Several Jet types share one server type, so the Jet name is kept as a comment on the column.
    // The counter takes the primary key, and the row key gets UNIQUE instead, since a table can
    // have just one primary key.
    row("table with Jet types",
        "create table t (id counter, n varchar(10) not null, m memo, b bit default false, c currency, d datetime, p "
        "image)",
        "CREATE TABLE \"t\" (\"id\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, \"n\" varchar(10) NOT NULL, "
        "\"m\" text, \"b\" smallint DEFAULT 0, \"c\" numeric(19,4), \"d\" timestamp(0), \"p\" bytea, "
        "\"zel_rowid\" bigint GENERATED BY DEFAULT AS IDENTITY UNIQUE); "
        "COMMENT ON COLUMN \"t\".\"id\" IS 'INTEGER'; COMMENT ON COLUMN \"t\".\"n\" IS 'VARCHAR(10)'; "
        "COMMENT ON COLUMN \"t\".\"m\" IS 'MEMO'; COMMENT ON COLUMN \"t\".\"b\" IS 'BIT'; "
        "COMMENT ON COLUMN \"t\".\"c\" IS 'CURRENCY'; COMMENT ON COLUMN \"t\".\"d\" IS 'DATETIME'; "
        "COMMENT ON COLUMN \"t\".\"p\" IS 'IMAGE'");
    row("added columns keep their Jet types", "alter table t add column w time, x tinyint",
        "ALTER TABLE \"t\" ADD COLUMN \"w\" timestamp(0); COMMENT ON COLUMN \"t\".\"w\" IS 'TIME'; "
        "ALTER TABLE \"t\" ADD COLUMN \"x\" smallint; COMMENT ON COLUMN \"t\".\"x\" IS 'TINYINT'");
    row("a changed column keeps its new Jet type", "alter table t alter column b date not null",
        "ALTER TABLE \"t\" ALTER COLUMN \"b\" TYPE timestamp(0) USING \"b\"::timestamp(0); "
        "ALTER TABLE \"t\" ALTER COLUMN \"b\" SET NOT NULL; COMMENT ON COLUMN \"t\".\"b\" IS 'DATE'");
}

void PgBackendTest::translation()
{
    QFETCH(QString, jet);
    QFETCH(QString, expected);
    // DDL comes as one script: the statement and the Jet types of its columns.
    const JetTranslation t = JetTranslator::translate(jet, SqlTarget::PostgreSQL);
    // The expected texts contain no line break, so a script that came in more than one piece would
    // show up here as a difference.
    QCOMPARE(QString::fromUtf8(t.kind == JetTranslation::Kind::Script ? t.script.join("\n") : t.sql), expected);
}

// A catalog of two tables: Staff (Name text, Age number) and Dept (Title text).
class FixedCatalog : public JetCatalog {
public:
    // Answers from a fixed list, so the expected SQL does not depend on the tables on the server.
    // It returns the stored spelling for any case, and a null string for other names.
    QString tableName(QStringView written) const override
    {
        for (const char* t : {"Staff", "Dept"})
            if (written.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
                return QLatin1String(t);
        return {};
    }
    // Expects the table in its stored spelling and sets the flag on a match alone, the same
    // contract as the catalog that asks the server.
    QString columnName(QStringView table, QStringView written, bool* text) const override
    {
        struct Column {
            const char* table;
            const char* name;
            bool text;
        };
        for (const Column& c :
             {Column{"Staff", "Name", true}, Column{"Staff", "Age", false}, Column{"Dept", "Title", true}}) {
            if (table == QLatin1String(c.table) && written.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
                *text = c.text;
                return QLatin1String(c.name);
            }
        }
        return {};
    }
};

void PgBackendTest::translationWithCatalog_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const char* jet, const char* sql) {
        QTest::newRow(name) << QString::fromUtf8(jet) << QString::fromUtf8(sql);
    };
    // With the types known, a text column is compared by its key and a number directly. The
    // parameter beside the text gets a cast to text, because inside a function call the server has
    // no column to take its type from.
    row("names as stored, texts by key, numbers as they are",
        "select NAME, age from STAFF where name = :n and AGE > :a order by NAME, age",
        "SELECT \"Name\", \"Age\" FROM \"Staff\" WHERE ((zel.jet_key(\"Name\") = zel.jet_key($1::text)) AND (\"Age\" > "
        "$2)) "
        "ORDER BY zel.jet_key(\"Name\") NULLS FIRST, \"Age\" NULLS FIRST");
    row("aliases and a correlated subquery",
        "select s.name from staff s where exists (select * from dept d where d.title = s.NAME)",
        "SELECT \"s\".\"Name\" FROM \"Staff\" AS \"s\" WHERE EXISTS (SELECT * FROM \"Dept\" AS \"d\" "
        "WHERE (zel.jet_key(\"d\".\"Title\") = zel.jet_key(\"s\".\"Name\")))");
    // The server's own max and min would pick by its collation; zel.jet_max and zel.jet_min stand
    // in for text columns so that the choice follows the library's order.
    row("Min and Max of a text, of a number", "select max(name), min(name), max(age) from staff",
        "SELECT zel.jet_max(\"Name\") AS \"Expr1000\", zel.jet_min(\"Name\") AS \"Expr1001\", max(\"Age\") AS "
        "\"Expr1002\" FROM \"Staff\"");
    // The key is applied to the column and to each value it meets, in the list as well as at both
    // ends of the range; a key compared with a plain text would not match.
    row("IN and BETWEEN on a text", "select age from staff where name in ('a', :p) and name between 'a' and 'b'",
        "SELECT \"Age\" FROM \"Staff\" WHERE ((zel.jet_key(\"Name\") IN (zel.jet_key('a'), zel.jet_key($1::text))) AND "
        "(zel.jet_key(\"Name\") BETWEEN zel.jet_key('a') AND zel.jet_key('b')))");
    row("IN a subquery on a number stays", "select name from staff where age in (select age from staff)",
        "SELECT \"Name\" FROM \"Staff\" WHERE (\"Age\" IN (SELECT \"Age\" FROM \"Staff\"))");
    row("UPDATE and INSERT", "update STAFF set AGE = 1 where NAME = 'x'",
        "UPDATE \"Staff\" SET \"Age\" = 1 WHERE (zel.jet_key(\"Name\") = zel.jet_key('x'))");
    row("INSERT column list", "insert into staff (name, AGE) values ('x', 2)",
        "INSERT INTO \"Staff\" (\"Name\", \"Age\") VALUES ('x', 2) RETURNING zel_rowid");
    row("index on a text and a number", "create index i on staff (NAME, age desc)",
        "CREATE INDEX \"i\" ON \"Staff\" (zel.jet_key(\"Name\") NULLS FIRST, \"Age\" DESC NULLS LAST)");
    row("names the catalog lacks stay as written", "select x from Other where x = 1",
        "SELECT \"x\" FROM \"Other\" WHERE (\"x\" = 1)");
}

void PgBackendTest::translationWithCatalog()
{
    QFETCH(QString, jet);
    QFETCH(QString, expected);
    const FixedCatalog catalog;
    // Reads the single statement and not the script, so a row belongs here if its translation
    // comes in sql, as the one for create index does.
    QCOMPARE(QString::fromUtf8(JetTranslator::translate(jet, SqlTarget::PostgreSQL, &catalog).sql), expected);
}

// ---- Both backends ----

void PgBackendTest::columnChanges()
{
    // The server changes columns in place, keeping the rows.
    const char* const steps[] = {
        "create table 变更 (id counter, 名称 varchar(10))",
        "insert into 变更 (名称) values ('甲')",
        "alter table 变更 add column 数量 integer not null default 0, 备注 memo",
        "alter table 变更 alter column 名称 varchar(40) not null",
        "alter table 变更 drop column 备注",
        "insert into 变更 (名称, 数量) values ('乙', 2)",
    };
    // The steps build on each other and must run in this order. The result and the error message
    // are compared together, so a failed step shows the server's reason.
    for (const char* s : steps) {
        QString why;
        QCOMPARE(onServer(QString::fromUtf8(s), &why) + why, QString());
    }
    // The first row was there before 数量 was added and so carries its default 0; the counter goes
    // on to 2 for the second.
    QCOMPARE(onServer(QStringLiteral("select id, 名称, 数量 from 变更 order by id")), QStringLiteral("1,甲,0|2,乙,2"));
    const PgResult cols = pg_.exec(
        QStringLiteral(
            "SELECT column_name, data_type, character_maximum_length, is_nullable FROM information_schema.columns "
            "WHERE table_name = $1 ORDER BY ordinal_position"),
        {QStringLiteral("变更")});
    QStringList shape;
    for (int i = 0; i < cols.rowCount(); ++i)
        shape << cols.text(i, 0) + u' ' + cols.text(i, 1) + u' ' + cols.text(i, 2) + u' ' + cols.text(i, 3);
    // The row key stands third because it was made with the table, while 数量 was appended later; 备注
    // is gone. Types without a length give an empty cell, hence the two spaces in "bigint  NO".
    QCOMPARE(shape.join(u'|'),
             QStringLiteral("id bigint  NO|名称 character varying 40 NO|zel_rowid bigint  NO|数量 integer  NO"));
}

void PgBackendTest::likeOverDates()
{
    // A date matches by the text Jet writes for it: a date alone at midnight, a time of day
    // alone on day 0, both otherwise.
    for (const char* s :
         {"create table 日程 (id integer, 时间 datetime)", "insert into 日程 values (1, #2024-12-01#)",
          "insert into 日程 values (2, #2024-03-12 08:30:00#)", "insert into 日程 values (3, #1899-12-30 12:05:00#)",
          "insert into 日程 values (4, #2024-01-01#)"}) {
        QString why;
        QCOMPARE(onServer(QString::fromUtf8(s), &why) + why, QString());
    }
    // Row 1 matches by its month, row 2 by its day and row 3 by its hour; 2024-01-01 has no 12 in
    // it.
    QCOMPARE(onServer(QStringLiteral("select id from 日程 where 时间 like '*12*' order by id")),
             QStringLiteral("1|2|3"));
    QCOMPARE(onServer(QStringLiteral("select CStr(时间) from 日程 order by id")),
             QStringLiteral("2024-12-01|2024-03-12 08:30:00|12:05:00|2024-01-01"));
    // Rows 1 and 4 are stored at midnight, but their text has no time part, so the pattern finds
    // nothing.
    QCOMPARE(onServer(QStringLiteral("select id from 日程 where 时间 like '*00:00*'")), QString());
    // The find bar's term runs inline over a million rows: no call of the conversion per row.
    const JetTranslation t = JetTranslator::translate(QStringLiteral("select id from 日程 where 时间 like '*12*'"),
                                                      SqlTarget::PostgreSQL, nullptr);
    // VERBOSE prints the filter expression without running the query. The plan must show to_char
    // directly; a remaining cstr( would mean a function call for each row.
    const PgResult plan = pg_.exec("EXPLAIN VERBOSE " + t.sql);
    QString text;
    for (int i = 0; i < plan.rowCount(); ++i)
        text += plan.text(i, 0) + u'\n';
    QVERIFY2(text.contains(QLatin1String("to_char")) && !text.contains(QLatin1String("cstr(")), qPrintable(text));
}

// Supplies a main without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(PgBackendTest)
#include "PgBackendTest.moc"
