// The PostgreSQL side of the data engine on a private server: the libpq client (typed cells,
// parameters, SQLSTATE on errors, lock waiting), and the Jet dialect translated for the server
// with the functions of the schema "zel", compared cell by cell with the file library.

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

    void textKeys();
    void translation_data();
    void translation();
    void translationWithCatalog_data();
    void translationWithCatalog();
    void statementsOnBothBackends_data();
    void statementsOnBothBackends();
    void changesOnBothBackends_data();
    void changesOnBothBackends();
    void columnChanges();

private:
    testsupport::PgTestServer server_;
    PgClient pg_;
    QTemporaryDir dir_;
    Connection lite_;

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
    QString onFile(const QString& jet, QString* why = nullptr);
};

namespace {

// The server's own catalog (the schema tables are made in), asked afresh each time (the connection keeps a cache).
class ClientCatalog : public JetCatalog {
public:
    explicit ClientCatalog(PgClient& pg) : pg_(pg) {}
    QString tableName(QStringView written) const override
    {
        const PgResult r = pg_.exec(QStringLiteral("SELECT relname::text FROM pg_class WHERE relnamespace = "
                                                   "current_schema()::regnamespace AND relkind IN ('r', 'v') "
                                                   "AND lower(relname::text) = lower($1)"),
                                    {written.toString()});
        return r.rowCount() == 1 ? r.text(0, 0) : QString();
    }
    QString columnName(QStringView table, QStringView written, bool* text) const override
    {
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

// One cell as both sides are compared: Yes/No as the -1/0 it is stored as, numbers in their
// shortest form, dates in the library's text form.
QString canonical(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    return dbtest::render(v);
}

const char* const fixtureSql[] = {
    "Create Table 设备 (id AUTOINCREMENT, 编号 varchar(10), 名称 varchar(20), 部门 char(10), 价格 Currency, "
    "数量 integer, 购买日期 DateTime, 在用 bit, 备注 Memo, [规格(型号)/说明] varchar(30))",
    "insert into 设备 (编号, 名称, 部门, 价格, 数量, 购买日期, 在用, 备注, [规格(型号)/说明]) "
    "values ('A001', '电脑', '办公室', 5000.5, 2, #2018-01-15#, true, '00123', 'X(1)/Y')",
    "insert into 设备 (编号, 名称, 部门, 价格, 数量, 购买日期, 在用) "
    "values ('a002', '打印机', '财务科', 1200, 1, #3/1/2018 10:30:00#, false)",
    "insert into 设备 (编号, 名称, 部门, 价格, 数量, 购买日期, 在用, 备注) "
    "values ('B003', '扫描仪', '办公室', 800, 3, #2017-12-31#, -1, 'memo')",
    "insert into 设备 (编号, 名称, 部门) values ('b004', 'Zebra', 'store')",
    "insert into 设备 (编号, 名称, 部门, 价格, 数量, 购买日期, 在用, 备注) "
    "values ('C005', 'zebra ', 'STORE ', 10, 1, #2019-06-30 08:00:00#, 0, '')",
    "Create Table 部门表 (名称 varchar(10), 负责人 varchar(10))",
    "insert into 部门表 values ('办公室', '张三')",
    "insert into 部门表 values ('财务科', '李四')",
    // Texts whose order tells the rules apart: case, trailing blanks, a tab, GBK order against
    // code point order, the euro sign, characters GBK lacks (emoji, a rare character), Null.
    "Create Table TextOrder (K integer, Word varchar(20))",
    "insert into TextOrder values (1, 'b')",
    "insert into TextOrder values (2, 'B  ')",
    "insert into TextOrder values (3, 'a')",
    "insert into TextOrder values (4, '中文')",
    "insert into TextOrder values (5, '啊')",
    "insert into TextOrder values (6, '😀')",
    "insert into TextOrder values (7, '䶮')",
    "insert into TextOrder values (8, '€')",
    "insert into TextOrder values (9, 'x\t')",
    "insert into TextOrder values (10, 'x')",
    "insert into TextOrder values (11, Null)",
    "insert into TextOrder values (12, 'Ab😀c')",
    "insert into TextOrder values (13, 'ab中')",
    "insert into TextOrder values (14, '')",
};

} // namespace

QString PgBackendTest::onServer(const QString& jet, QString* why)
{
    try {
        const ClientCatalog catalog(pg_);
        const JetTranslation t = JetTranslator::translate(jet, SqlTarget::PostgreSQL, &catalog);
        if (t.kind == JetTranslation::Kind::Script) {
            for (const QByteArray& s : t.script)
                pg_.exec(s);
            return {};
        }
        if (t.kind == JetTranslation::Kind::SelectInto) {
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
            for (int c = 0; c < r.columnCount(); ++c)
                if (r.columnName(c) != QLatin1String("zel_rowid"))
                    cells << canonical(r.value(i, c));
            rows << cells.join(u',');
        }
        return rows.join(u'|');
    } catch (const DbError& e) {
        if (why)
            *why = e.message();
        return QStringLiteral("error");
    }
}

QString PgBackendTest::onFile(const QString& jet, QString* why)
{
    try {
        Statement st = lite_.prepare(jet);
        QStringList rows;
        while (st.step()) {
            QStringList cells;
            for (int c = 0; c < st.columnCount(); ++c)
                cells << canonical(st.value(c));
            rows << cells.join(u',');
        }
        return rows.join(u'|');
    } catch (const DbError& e) {
        if (why)
            *why = e.message();
        return QStringLiteral("error");
    }
}

void PgBackendTest::initTestCase()
{
    QElapsedTimer timer;
    timer.start();
    if (!server_.start()) {
        if (server_.binariesMissing())
            QSKIP(qPrintable(server_.error()));
        QFAIL(qPrintable(server_.error()));
    }
    qInfo("private server started in %lld ms", timer.elapsed());
    pg_.open(options());
    pg_.execScript(pgJetFunctionsSql());
    QVERIFY(dir_.isValid());
    lite_.open(dbtest::libraryConnectionString(dir_.filePath(QStringLiteral("both.zel"))), true);
    for (const char* sql : fixtureSql) {
        const QString jet = QString::fromUtf8(sql);
        lite_.execute(jet);
        QString why;
        QCOMPARE(onServer(jet, &why) + why, QString());
    }
}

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
    auto row = [](const char* name, const char* sql, PgCellType t, const char* text, const QVariant& v) {
        QTest::newRow(name) << QString::fromUtf8(sql) << int(t) << QString::fromUtf8(text) << v;
    };
    row("null", "SELECT NULL::int", PgCellType::Null, "", QVariant());
    row("smallint", "SELECT (-1)::smallint", PgCellType::Integer, "-1", QVariant(qlonglong(-1)));
    row("integer", "SELECT 2147483647", PgCellType::Integer, "2147483647", QVariant(qlonglong(2147483647)));
    row("bigint", "SELECT (-9007199254740993)::bigint", PgCellType::Integer, "-9007199254740993",
        QVariant(qlonglong(-9007199254740993LL)));
    row("boolean as -1", "SELECT true", PgCellType::Integer, "-1", QVariant(qlonglong(-1)));
    row("double", "SELECT 1.5::float8", PgCellType::Real, "1.5", QVariant(1.5));
    row("real", "SELECT 0.25::float4", PgCellType::Real, "0.25", QVariant(0.25));
    row("numeric", "SELECT 5000.5::numeric(19,4)", PgCellType::Real, "5000.5", QVariant(5000.5));
    row("negative small numeric", "SELECT (-0.00012)::numeric", PgCellType::Real, "-0.00012", QVariant(-0.00012));
    row("big numeric", "SELECT 123456789012.25::numeric", PgCellType::Real, "123456789012.25", QVariant(123456789012.25));
    row("text", "SELECT '中文 '::varchar", PgCellType::Text, "中文 ", QVariant(QStringLiteral("中文 ")));
    row("char keeps its padding", "SELECT 'ab'::char(4)", PgCellType::Text, "ab  ", QVariant(QStringLiteral("ab  ")));
    row("timestamp at midnight", "SELECT TIMESTAMP '2018-01-15 00:00:00'", PgCellType::Text, "2018-01-15",
        QVariant(QStringLiteral("2018-01-15")));
    row("timestamp with time", "SELECT TIMESTAMP '1899-12-30 10:30:05'", PgCellType::Text, "1899-12-30 10:30:05",
        QVariant(QStringLiteral("1899-12-30 10:30:05")));
    row("date", "SELECT DATE '1999-12-31'", PgCellType::Text, "1999-12-31", QVariant(QStringLiteral("1999-12-31")));
    row("bytes", "SELECT '\\x00ff41'::bytea", PgCellType::Bytes, QByteArray("\x00\xff" "A", 3).constData(),
        QVariant(QByteArray("\x00\xff" "A", 3)));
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
    if (type != int(PgCellType::Bytes))
        QCOMPARE(r.text(0, 0), text);
    QCOMPARE(r.value(0, 0), value);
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
    row("big integer", "SELECT $1 - 1", QVariant(qlonglong(9007199254740993LL)), "9007199254740992");
    row("double", "SELECT $1 * 2", QVariant(0.75), "1.5");
    row("Boolean as -1", "SELECT $1::int", QVariant(true), "-1");
    row("text as the type it meets", "SELECT $1 + 1", QVariant(QStringLiteral("41")), "42");
    row("text with quotes stays a value", "SELECT length($1)", QVariant(QStringLiteral("'); DROP TABLE x; --")), "20");
    row("Chinese text", "SELECT $1 || '!'", QVariant(QStringLiteral("资源库")), "资源库!");
    row("date into a timestamp", "SELECT $1::timestamp + interval '1 day'", QVariant(QDate(2018, 2, 28)), "2018-03-01");
    row("date and time", "SELECT $1::timestamp", QVariant(QDateTime(QDate(2018, 3, 1), QTime(10, 30))), "2018-03-01 10:30:00");
    row("bytes kept as given", "SELECT length($1)", QVariant(QByteArray("\0\1\2\0", 4)), "4");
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
    pg_.exec(QStringLiteral("INSERT INTO keyed VALUES ($1)"), {1});
    struct Case {
        const char* sql;
        const char* state;
    } cases[] = {
        {"SELEC 1", "42601"},
        {"SELECT * FROM no_such_table", "42P01"},
        {"INSERT INTO keyed VALUES (1)", "23505"},
        {"SELECT 1 / 0", "22012"},
        {"SELECT zel.mid('abc', 0)", "22023"},
    };
    for (const Case& c : cases) {
        try {
            pg_.exec(QString::fromUtf8(c.sql));
            QFAIL(c.sql);
        } catch (const PgError& e) {
            QCOMPARE(e.sqlState(), QString::fromLatin1(c.state));
            QVERIFY2(e.message().contains(QString::fromUtf8(c.sql)), qPrintable(e.message()));
        }
    }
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
    other.exec(QStringLiteral("LOCK TABLE locked IN ACCESS EXCLUSIVE MODE"));
    pg_.setLockTimeout(200);
    QElapsedTimer timer;
    timer.start();
    try {
        pg_.exec(QStringLiteral("SELECT * FROM locked"));
        QFAIL("the locked table was read");
    } catch (const PgError& e) {
        QCOMPARE(e.sqlState(), QStringLiteral("55P03"));
    }
    QVERIFY(timer.elapsed() < 20000); // waited for the time-out, not for ever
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
    QVERIFY(!c.isOpen());
    QVERIFY_THROWS_EXCEPTION(PgError, c.exec(QStringLiteral("SELECT 1")));
}

// ---- The library's text order ----

// Every character of the Basic Multilingual Plane (but surrogates and U+0001, the separator),
// some beyond it, and texts that tell the rules apart: sorted by the server's zel.jet_key, they
// come in the order of compareJetText, and two keys are equal exactly where it calls the texts
// equal.
void PgBackendTest::textKeys()
{
    QStringList texts;
    for (char32_t c = 2; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            texts << QString::fromUcs4(&c, 1);
    for (char32_t c : {char32_t(0x10000), char32_t(0x1F600), char32_t(0x20000), char32_t(0x10FFFF)})
        texts << QString::fromUcs4(&c, 1);
    texts << QString() << QStringLiteral(" ") << QStringLiteral("a") << QStringLiteral("A  ") << QStringLiteral("a\t")
          << QStringLiteral("ab") << QStringLiteral("aB ") << QStringLiteral("a b") << QStringLiteral("中") << QStringLiteral("中文")
          << QStringLiteral("中A") << QStringLiteral("中a ") << QStringLiteral("€") << QStringLiteral("€1") << QStringLiteral("😀")
          << QStringLiteral("😀a") << QStringLiteral("a😀") << QStringLiteral("A😀 ") << QStringLiteral("䶮中") << QStringLiteral("中䶮")
          << QStringLiteral("ÀB") << QStringLiteral("àb") << QStringLiteral("z\u00a0") << QStringLiteral("z ");
    const PgResult r = pg_.exec(QStringLiteral("SELECT n, zel.jet_key(t) FROM unnest(string_to_array($1, chr(1))) "
                                               "WITH ORDINALITY AS u(t, n) ORDER BY zel.jet_key(t), n"),
                                {texts.join(QChar(1))});
    QCOMPARE(r.rowCount(), int(texts.size()));
    QList<int> expected(texts.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return zel::text::compareJetText(texts[a], texts[b]) < 0; });
    for (int i = 0; i < r.rowCount(); ++i) {
        const int at = int(r.integer(i, 0)) - 1;
        if (at != expected[i])
            QFAIL(qPrintable(QStringLiteral("position %1: the server gives U+%2 \"%3\", the library U+%4 \"%5\"")
                                 .arg(i)
                                 .arg(texts[at].isEmpty() ? 0 : texts[at].toUcs4().first(), 4, 16, QLatin1Char('0'))
                                 .arg(texts[at])
                                 .arg(texts[expected[i]].isEmpty() ? 0 : texts[expected[i]].toUcs4().first(), 4, 16, QLatin1Char('0'))
                                 .arg(texts[expected[i]])));
        if (i > 0) {
            const bool sameKey = r.value(i, 1) == r.value(i - 1, 1);
            const bool equal = zel::text::compareJetText(texts[at], texts[int(r.integer(i - 1, 0)) - 1]) == 0;
            QVERIFY2(sameKey == equal, qPrintable(texts[at]));
        }
    }
    QVERIFY(pg_.exec(QStringLiteral("SELECT zel.jet_key(NULL::text) IS NULL")).integer(0, 0) != 0);
}

// ---- Translation ----

void PgBackendTest::translation_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const char* jet, const char* sql) {
        QTest::newRow(name) << QString::fromUtf8(jet) << QString::fromUtf8(sql);
    };
    row("date literal", "select * from t where d = #3/1/2018 10:30:00#",
        "SELECT * FROM \"t\" WHERE (\"d\" = TIMESTAMP '2018-03-01 10:30:00')");
    row("time literal on day 0", "select #10:30:00#", "SELECT TIMESTAMP '1899-12-30 10:30:00' AS \"Expr1000\"");
    row("double-quoted value", "select * from t where a = \"x'y\"",
        "SELECT * FROM \"t\" WHERE (zel.jet_key(\"a\") = zel.jet_key('x''y'))");
    row("rowid is the row key", "select t.rowid, rowid as k from t where rowid = 3",
        "SELECT \"t\".\"zel_rowid\" AS \"rowid\", \"zel_rowid\" AS \"k\" FROM \"t\" WHERE (\"zel_rowid\" = 3)");
    row("INSERT returns its keys", "insert into t (a) values (1)", "INSERT INTO \"t\" (\"a\") VALUES (1) RETURNING zel_rowid");
    row("ORDER BY an output name or number stays", "select a as k from t order by k, 1 desc",
        "SELECT \"a\" AS \"k\" FROM \"t\" ORDER BY \"k\" NULLS FIRST, 1 DESC NULLS LAST");
    row("index on a column by its key", "create unique index i on t (a, b desc)",
        "CREATE UNIQUE INDEX \"i\" ON \"t\" (zel.jet_key(\"a\") NULLS FIRST, zel.jet_key(\"b\") DESC NULLS LAST)");
    row("table with a primary key keeps the row key unique", "create table t (a text primary key)",
        "CREATE TABLE \"t\" (\"a\" text PRIMARY KEY, \"zel_rowid\" bigint GENERATED BY DEFAULT AS IDENTITY UNIQUE)");
    row("placeholders", "select * from t where a = :p and b > :q and c < :P",
        "SELECT * FROM \"t\" WHERE (((\"a\" = $1) AND (\"b\" > $2)) AND (\"c\" < $1))");
    row("bare Yes/No condition", "select id from t where flag and not flag2",
        "SELECT \"id\" FROM \"t\" WHERE ((\"flag\" <> 0) AND (NOT (\"flag2\" <> 0)))");
    row("comparison as a value is -1/0", "select a > 1 from t", "SELECT (-(((\"a\" > 1))::int)) AS \"Expr1000\" FROM \"t\"");
    row("true matches any non-zero", "select id from t where flag = true", "SELECT \"id\" FROM \"t\" WHERE (\"flag\" <> 0)");
    row("LIKE with runs", "select * from t where a like 'a*b_c%'", "SELECT * FROM \"t\" WHERE (zel.cstr(\"a\") ILIKE 'a%b_c%')");
    row("LIKE keeps a backslash", "select * from t where a like 'a\\*'", "SELECT * FROM \"t\" WHERE (zel.cstr(\"a\") ILIKE 'a\\\\%')");
    row("LIKE with digit and set", "select * from t where a not like '[!a-c]#.?'",
        "SELECT * FROM \"t\" WHERE (zel.cstr(\"a\") !~* '^[^a-c][0-9]\\..$')");
    row("LIKE with a computed pattern", "select * from t where a like b & '*'",
        "SELECT * FROM \"t\" WHERE (zel.like(zel.cstr(\"a\"), zel.concat(zel.cstr(\"b\"), '*')))");
    row("IIf as CASE", "select IIf(a, 'y', 'n') from t", "SELECT (CASE WHEN (\"a\" <> 0) THEN 'y' ELSE 'n' END) AS \"Expr1000\" FROM \"t\"");
    row("functions in the schema zel", "select Left$(a, 2), Year(d), Count(a) from t",
        "SELECT zel.left(zel.cstr(\"a\"), 2) AS \"Expr1000\", zel.year(\"d\") AS \"Expr1001\", count(\"a\") AS \"Expr1002\" FROM \"t\"");
    row("Mod operator", "select a mod 2 from t", "SELECT zel.mod(\"a\", 2) AS \"Expr1000\" FROM \"t\"");
    row("subquery of FROM gets a name", "select count(*) from (select distinct a from t)",
        "SELECT count(*) AS \"Expr1000\" FROM (SELECT DISTINCT \"a\" FROM \"t\") AS \"zel_q1\"");
    row("TOP", "select top 3 a from t order by a desc", "SELECT \"a\" FROM \"t\" ORDER BY zel.jet_key(\"a\") DESC NULLS LAST LIMIT 3");
    row("ORDER BY the row key", "select a from t order by rowid", "SELECT \"a\" FROM \"t\" ORDER BY \"zel_rowid\"");
    row("table with Jet types",
        "create table t (id counter, n varchar(10) not null, m memo, b bit default false, c currency, d datetime, p image)",
        "CREATE TABLE \"t\" (\"id\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, \"n\" varchar(10) NOT NULL, "
        "\"m\" text, \"b\" smallint DEFAULT 0, \"c\" numeric(19,4), \"d\" timestamp(0), \"p\" bytea, "
        "\"zel_rowid\" bigint GENERATED BY DEFAULT AS IDENTITY UNIQUE)");
}

void PgBackendTest::translation()
{
    QFETCH(QString, jet);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromUtf8(JetTranslator::translate(jet, SqlTarget::PostgreSQL).sql), expected);
}

// A catalog of two tables: Staff (Name text, Age number) and Dept (Title text).
class FixedCatalog : public JetCatalog {
public:
    QString tableName(QStringView written) const override
    {
        for (const char* t : {"Staff", "Dept"})
            if (written.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
                return QLatin1String(t);
        return {};
    }
    QString columnName(QStringView table, QStringView written, bool* text) const override
    {
        struct Column {
            const char* table;
            const char* name;
            bool text;
        };
        for (const Column& c : {Column{"Staff", "Name", true}, Column{"Staff", "Age", false}, Column{"Dept", "Title", true}}) {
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
    row("names as stored, texts by key, numbers as they are",
        "select NAME, age from STAFF where name = :n and AGE > :a order by NAME, age",
        "SELECT \"Name\", \"Age\" FROM \"Staff\" WHERE ((zel.jet_key(\"Name\") = zel.jet_key($1::text)) AND (\"Age\" > $2)) "
        "ORDER BY zel.jet_key(\"Name\") NULLS FIRST, \"Age\" NULLS FIRST");
    row("aliases and a correlated subquery",
        "select s.name from staff s where exists (select * from dept d where d.title = s.NAME)",
        "SELECT \"s\".\"Name\" FROM \"Staff\" AS \"s\" WHERE EXISTS (SELECT * FROM \"Dept\" AS \"d\" "
        "WHERE (zel.jet_key(\"d\".\"Title\") = zel.jet_key(\"s\".\"Name\")))");
    row("Min and Max of a text, of a number", "select max(name), min(name), max(age) from staff",
        "SELECT zel.jet_max(\"Name\") AS \"Expr1000\", zel.jet_min(\"Name\") AS \"Expr1001\", max(\"Age\") AS \"Expr1002\" FROM \"Staff\"");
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
    QCOMPARE(QString::fromUtf8(JetTranslator::translate(jet, SqlTarget::PostgreSQL, &catalog).sql), expected);
}

// ---- Both backends ----

void PgBackendTest::statementsOnBothBackends_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("differs");
    auto row = [](const char* name, const char* sql, const char* differs = "") {
        QTest::newRow(name) << QString::fromUtf8(sql) << QString::fromUtf8(differs);
    };
    const char* const textGroups = "DISTINCT and GROUP BY on the server group texts by their value: letter case and "
                                   "trailing blanks make groups of their own";
    // Dates.
    row("iso date literal", "select 编号 from 设备 where 购买日期 = #2018-01-15#");
    row("month-first date literal", "select 编号 from 设备 where 购买日期 >= #1/1/2018# and 购买日期 < #1/1/2019# order by id");
    row("date literal with time", "select 编号 from 设备 where 购买日期 = #3/1/2018 10:30:00#");
    row("date literal with PM time", "select 编号 from 设备 where 购买日期 = #2018-03-01 10:30:00 AM#");
    row("date read back", "select 购买日期 from 设备 where id <= 2 order by id");
    row("between dates", "select 编号 from 设备 where 购买日期 between #2017-12-01# and #2018-01-31# order by id");
    // Yes/No.
    row("true matches any non-zero", "select id from 设备 where 在用 = true order by id");
    row("true on the left", "select id from 设备 where true = 在用 order by id");
    row("false", "select id from 设备 where 在用 = false order by id");
    row("not true", "select id from 设备 where 在用 <> true order by id");
    row("Yes/No read back", "select 在用 from 设备 order by id");
    row("bare Yes/No condition", "select id from 设备 where 在用 order by id");
    row("not Yes/No", "select id from 设备 where not 在用 order by id");
    row("Now", "select count(*) from 设备 where Now() > 购买日期");
    row("Now without parentheses, Date(), getdate()",
        "select count(*) from 设备 where Now > #2020-01-01# and Date() > #2020-01-01# and getdate() >= Date()");
    // Operators and functions on columns.
    row("+ between texts concatenates", "select 编号 + 名称 from 设备 where id = 1");
    row("+ between numbers adds", "select 价格 + 数量 from 设备 where id = 1");
    row("& with Null as empty", "select 名称 & 价格 & 'x' from 设备 where id = 4");
    row("& of a date", "select 编号 & 购买日期 from 设备 where id <= 2 order by id");
    row("functions of columns", "select year(购买日期), month(购买日期), day(购买日期), hour(购买日期) from 设备 order by id");
    row("DateDiff of a column", "select DateDiff(\"d\", 购买日期, #2018-01-20#) from 设备 where id = 1");
    row("IIf over a column", "select IIf(数量 > 1, 'many', 'one') from 设备 order by id");
    row("Nz of a memo", "select Nz(备注, '无') from 设备 order by id");
    row("IsNull", "select id from 设备 where IsNull(备注) order by id");
    row("nested functions", "select ltrim(str(YEAR(购买日期))) + ltrim(str(month(购买日期))) from 设备 where id = 1");
    row("Len of a number column", "select Len(数量) from 设备 order by id");
    row("strange column name", "select [规格(型号)/说明] from 设备 where id = 1");
    // Statements.
    row("TOP n", "select top 2 编号 from 设备 order by id");
    row("TOP n with where", "SELECT TOP 1 编号 FROM 设备 WHERE 在用 = true ORDER BY id DESC");
    row("DISTINCT", "select count(*) from (select distinct 部门 from 设备)", textGroups);
    row("DISTINCTROW", "select distinctrow 部门 from 设备 where id = 1");
    row("comma join with aliases", "select t1.编号, t2.负责人 from 设备 t1, 部门表 as t2 where t1.部门 = t2.名称 and t1.id = 2");
    row("long IN list", ("select count(*) from 设备 where id in (" + QStringList(QList<QString>(3000, QStringLiteral("5"))).join(u',').toStdString() + ")").c_str());
    row("trailing semicolon, tabs and new lines", "select\tcount(*)\r\nfrom 设备;\n");
    row("GROUP BY", "select 部门, count(*) from 设备 group by 部门 order by count(*) desc, 部门", textGroups);
    row("comma join", "select 设备.编号, 部门表.负责人 from 设备, 部门表 where 设备.部门 = 部门表.名称 order by 设备.id");
    row("inner join", "select a.编号 from 设备 a inner join 部门表 b on a.部门 = b.名称 where b.负责人 = '张三' order by a.id");
    row("left join", "select a.编号, b.负责人 from 设备 a left join 部门表 b on a.部门 = b.名称 where a.id in (2, 4) order by a.id");
    row("nested join", "select a.编号 from (设备 a inner join 部门表 b on a.部门 = b.名称) inner join 设备 c on c.id = a.id where a.id = 1");
    row("IN subquery", "select 编号 from 设备 where 部门 in (select 名称 from 部门表 where 负责人 = '李四')");
    row("NOT IN list", "select id from 设备 where id not in (1, 2, 3) order by id");
    row("EXISTS", "select count(*) from 部门表 t where exists (select * from 设备 where 部门 = t.名称 and 在用 = true)");
    row("subquery as a value", "select 编号 from 设备 where 价格 = (select max(价格) from 设备)");
    row("UNION", "select 名称 from 部门表 union select 部门 from 设备 where id = 4 order by 1");
    row("HAVING", "select 部门 from 设备 group by 部门 having count(*) > 1 order by 部门", textGroups);
    row("aggregates", "select count(*), sum(数量), max(价格), min(购买日期) from 设备");
    // LIKE.
    row("LIKE with %", "select 编号 from 设备 where 名称 like '电%'");
    row("LIKE with _", "select 编号 from 设备 where 名称 like '打_机'");
    row("LIKE with *", "select 编号 from 设备 where 名称 like '电*'");
    row("LIKE with ?", "select 编号 from 设备 where 名称 like '?印机'");
    row("LIKE with #", "select 编号 from 设备 where 编号 like 'A#01'");
    row("LIKE ignores case", "select count(*) from 设备 where 编号 like 'a%'");
    row("NOT LIKE", "select count(*) from 设备 where 编号 not like 'a*'");
    row("LIKE with an expression pattern", "select 编号 from 设备 where 名称 like '%' & '印' & '%'");
    // Text comparison and order.
    row("= ignores case", "select id from 设备 where 编号 = 'a001'");
    row("= ignores trailing blanks", "select id from 设备 where 名称 = 'ZEBRA' order by id");
    row("order ignores case", "select 编号 from 设备 order by 编号");
    row("Chinese in GBK order", "select 名称 from 设备 where id <= 3 order by 名称");
    row("max of text", "select max(编号), max(名称) from 设备");
    row("< on text", "select count(*) from 设备 where 编号 < 'b'");
    row("min of text", "select min(名称) from 设备 where id in (1, 3)");
    row("expression = ignores case", "select id from 设备 where trim(编号) = 'a001'");
    row("expression IN ignores case", "select id from 设备 where Left(编号, 4) in ('a001', 'x')");
    row("GROUP BY an expression ignores case",
        "select count(*) from (select Left(编号, 1) as k from 设备 group by Left(编号, 1))", textGroups);
    row("order with emoji, rare characters, the euro sign and Null", "select K from TextOrder order by Word, K");
    row("descending order", "select K from TextOrder order by Word desc, K");
    row("max and min with emoji", "select max(Word), min(Word) from TextOrder");
    row("equal texts by case and blanks", "select count(*) from TextOrder where Word = 'B'");
    row("BETWEEN on text", "select K from TextOrder where Word between 'A' and 'b' order by K");
    row("IN subquery on text", "select K from TextOrder where Word in (select 'AB中' from 部门表) order by K");
    row("names in another letter case", "select textorder.k from TEXTORDER where WORD = 'x' order by textorder.K");
    row("numbers with Null first", "select id from 设备 order by 价格, id");
    row("numbers with Null last descending", "select id from 设备 order by 购买日期 desc, id");
    row("numbers still compare as numbers", "select count(*) from 设备 where 数量 * 1 > 2 and 10 > 数量 + 0");
    // Names and texts.
    row("bracketed names", "select [规格(型号)/说明] from [设备] where [id] = 1");
    row("bracketed table and column", "select [设备].[编号] from [设备] where [设备].id = 1");
    row("double-quoted text is a value", "select id from 设备 where 编号 = \"A001\"");
    row("double-quoted text with a quote", "select \"a\"\"b\" & 'c''d'");
    row("double-quoted table name", "select count(*) from \"设备\"");
    row("select star with a table star", "select 设备.*, 1 from 设备 where id = 4");
    row("memo keeps leading zeros", "select 备注 from 设备 where id = 1");
    row("is null / is not null", "select count(*) from 设备 where 价格 is null or 备注 is not null");
    row("= null matches nothing", "select count(*) from 设备 where 备注 <> null");
    row("count with LIKE", "select count(*) as n from 设备 where 名称 like 'zebra*'");
}

void PgBackendTest::statementsOnBothBackends()
{
    QFETCH(QString, sql);
    QFETCH(QString, differs);
    QString fileWhy;
    QString serverWhy;
    const QString file = onFile(sql, &fileWhy);
    const QString server = onServer(sql, &serverWhy);
    QVERIFY2(file != QLatin1String("error"), qPrintable(fileWhy));
    QVERIFY2(server != QLatin1String("error"), qPrintable(serverWhy));
    if (!differs.isEmpty())
        QEXPECT_FAIL("", qPrintable(differs), Continue);
    QCOMPARE(server, file);
}

void PgBackendTest::changesOnBothBackends_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("check");
    auto row = [](const char* name, std::initializer_list<const char*> sql, const char* check) {
        QStringList list;
        for (const char* s : sql)
            list << QString::fromUtf8(s);
        QTest::newRow(name) << list << QString::fromUtf8(check);
    };
    row("DELETE * FROM", {"DELETE * FROM 设备 WHERE 部门 = '办公室'"}, "select id from 设备 order by id");
    row("DELETE t.* FROM", {"delete 设备.* from 设备 where id > 1"}, "select count(*) from 设备");
    row("DELETE with IN subqueries",
        {"DELETE * FROM 设备 WHERE 部门 in (select 名称 from 部门表) and 名称 in (select 名称 from 设备 where 在用 = true)"},
        "select id from 设备 order by id");
    row("UPDATE with true", {"Update 设备 Set 在用 =True where id = 2"}, "select 在用 * 1 from 设备 where id = 2");
    row("UPDATE with expressions", {"update 设备 set 价格 = 价格 * 2, 名称 = 名称 & '!' where id = 3"},
        "select 价格, 名称 from 设备 where id = 3");
    row("UPDATE of a qualified column", {"update 设备 set 设备.数量 = 9 where 设备.id = 1"}, "select 数量 from 设备 where id = 1");
    row("INSERT with double-quoted texts", {"insert into \"部门表\" (名称, 负责人) values (\"仓库\", \"\"\"王五\"\"\")"},
        "select 负责人 from 部门表 where 名称 = '仓库'");
    row("INSERT with a month-first date and time", {"insert into 设备 (编号, 购买日期) values ('D1', #12/25/2018 1:05:09 PM#)"},
        "select id, 购买日期 from 设备 where 编号 = 'D1'");
    row("INSERT without a column list", {"insert into 部门表 values ('后勤', Null)"},
        "select count(*) from 部门表 where 负责人 is null");
    row("INSERT ... SELECT", {"insert into 部门表 (名称, 负责人) select 部门, 编号 from 设备 where id = 4"},
        "select 负责人 from 部门表 where 名称 = 'store'");
    row("SELECT INTO", {"SELECT * INTO 副本 FROM 设备 WHERE 在用 = true"}, "select 编号, 备注 from 副本 order by id");
    row("SELECT INTO of structure only", {"Select * into 待统计设备 from 设备 where 1=2"}, "select count(*) from 待统计设备");
    row("SELECT INTO with a year grouping",
        {"SELECT ltrim(str(YEAR(购买日期))) as 年度 , sum(价格) as 求和 into TJTmp FROM 设备 where 购买日期 is not null\n"
         "Group by ltrim(str(YEAR(购买日期)))"},
        "select 年度, 求和 from TJTmp order by 年度");
    row("create table with identity and insert",
        {"Create Table 新表 (id int IDENTITY(1,1) PRIMARY KEY, 名称 varchar(10) NULL)", "insert into 新表 (名称) values ('a')",
         "insert into 新表 (名称) values ('b')"},
        "select id, 名称 from 新表 order by id");
    row("drop table", {"drop table 部门表"}, "select count(*) from 设备");
}

// Each change runs in a transaction on both backends, rolled back after the check.
void PgBackendTest::changesOnBothBackends()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, check);
    lite_.beginTransaction();
    pg_.exec(QStringLiteral("BEGIN"));
    QString file;
    QString server;
    QString why;
    for (const QString& sql : statements) {
        file += onFile(sql, &why);
        server += onServer(sql, &why);
    }
    file += onFile(check, &why);
    server += onServer(check, &why);
    lite_.rollback();
    pg_.exec(QStringLiteral("ROLLBACK"));
    QVERIFY2(!file.contains(QLatin1String("error")) && !server.contains(QLatin1String("error")), qPrintable(why));
    QCOMPARE(server, file);
}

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
    for (const char* s : steps) {
        QString why;
        QCOMPARE(onServer(QString::fromUtf8(s), &why) + why, QString());
    }
    QCOMPARE(onServer(QStringLiteral("select id, 名称, 数量 from 变更 order by id")), QStringLiteral("1,甲,0|2,乙,2"));
    const PgResult cols = pg_.exec(QStringLiteral(
        "SELECT column_name, data_type, character_maximum_length, is_nullable FROM information_schema.columns "
        "WHERE table_name = $1 ORDER BY ordinal_position"),
                                   {QStringLiteral("变更")});
    QStringList shape;
    for (int i = 0; i < cols.rowCount(); ++i)
        shape << cols.text(i, 0) + u' ' + cols.text(i, 1) + u' ' + cols.text(i, 2) + u' ' + cols.text(i, 3);
    QCOMPARE(shape.join(u'|'), QStringLiteral("id bigint  NO|名称 character varying 40 NO|zel_rowid bigint  NO|数量 integer  NO"));
}

QTEST_GUILESS_MAIN(PgBackendTest)
#include "PgBackendTest.moc"
