// The server connection string: values written and read back, the ADO quoting of values that
// hold ';', '=' or quotes, and the texts that are not a server connection.

#include "library/core/ServerConnection.h"

#include <QtTest>

using namespace zel;

// Checks that a ServerConnection and its text turn into one another, and that faulty texts are
// refused with a reason. Qt Test calls the function ending in _data first, which fills a table of
// named rows; the function without that ending then runs once per row and fetches the columns by
// name. Writing is compared with exact texts, reading with exact parts. The metatype declaration
// has to come before the table functions, since a ServerConnection travels from row to test inside
// a QVariant.
Q_DECLARE_METATYPE(zel::ServerConnection)

class TestServerConnection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void parse_data();
    void parse();
    void refused_data();
    void refused();
};

void TestServerConnection::roundTrip_data()
{
    QTest::addColumn<ServerConnection>("parts");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << ServerConnection{QStringLiteral("db.office"), 5433, QStringLiteral("vobn"),
                                               QStringLiteral("zel"), QStringLiteral("804297")}
                           << QStringLiteral("Provider=PostgreSQL;Data Source=db.office;Port=5433;Initial Catalog=vobn;"
                                             "User ID=zel;Password=804297");
    // Left bare, the ';' in 库;1 would end the part early, so a value with ';' or '=' goes into
    // double quotes; h has neither and stays bare.
    QTest::newRow("semicolon and equals")
        << ServerConnection{QStringLiteral("h"), 5432, QStringLiteral("库;1"), QStringLiteral("u=v"),
                            QStringLiteral("a;b=c")}
        << QStringLiteral("Provider=PostgreSQL;Data Source=h;Port=5432;Initial Catalog=\"库;1\";"
                          "User ID=\"u=v\";Password=\"a;b=c\"");
    QTest::newRow("double quote in single quotes")
        << ServerConnection{QStringLiteral("h"), 5432, QStringLiteral("d"), QStringLiteral("u"),
                            QStringLiteral("say \"hi\"")}
        << QStringLiteral(
               "Provider=PostgreSQL;Data Source=h;Port=5432;Initial Catalog=d;User ID=u;Password='say \"hi\"'");
    // The password holds both kinds of quote, so it is put in double quotes and its inner double
    // quote is written twice. The user o'n holds only a single quote and needs no doubling.
    QTest::newRow("both quotes doubled")
        << ServerConnection{QStringLiteral("h"), 5432, QStringLiteral("d"), QStringLiteral("o'n"),
                            QStringLiteral("'\";")}
        << QStringLiteral(
               "Provider=PostgreSQL;Data Source=h;Port=5432;Initial Catalog=d;User ID=\"o'n\";Password=\"'\"\";\"");
    // Blanks around a bare value are dropped on reading, so a value that begins or ends with one
    // has to be quoted.
    QTest::newRow("blanks kept")
        << ServerConnection{QStringLiteral("h"), 5432, QStringLiteral("d"), QStringLiteral("u"), QStringLiteral(" pw ")}
        << QStringLiteral("Provider=PostgreSQL;Data Source=h;Port=5432;Initial Catalog=d;User ID=u;Password=\" pw \"");
    // The time-out is set apart from the other members; the rows that leave it alone expect no
    // Connect Timeout part. The empty password still writes its key, without quotes.
    ServerConnection timed{QStringLiteral("127.0.0.1"), 5432, QStringLiteral("vobn"), QStringLiteral("sa"), QString()};
    timed.connectTimeout = 2;
    QTest::newRow("empty password, time-out")
        << timed
        << QStringLiteral(
               "Provider=PostgreSQL;Data Source=127.0.0.1;Port=5432;Initial Catalog=vobn;User ID=sa;Password=;"
               "Connect Timeout=2");
}

void TestServerConnection::roundTrip()
{
    QFETCH(ServerConnection, parts);
    QFETCH(QString, text);
    QCOMPARE(BuildServerConnectionString(parts), text);
    QString error;
    const auto back = ParseServerConnectionString(text, &error);
    // Ends the test before an empty optional would be dereferenced, and shows the parser's reason.
    QVERIFY2(back.has_value(), qPrintable(error));
    QCOMPARE(*back, parts);
}

void TestServerConnection::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ServerConnection>("parts");
    // None of the texts below names a port, so 5432 has to come from the parser.
    const ServerConnection defaultPort{QStringLiteral("srv"), 5432, QStringLiteral("vobn"), QStringLiteral("sa"),
                                       QStringLiteral("x")};
    QTest::newRow("keys in any case and order, port missing")
        << QStringLiteral("password=x; user id = sa ;INITIAL CATALOG=vobn;data source=srv;provider=postgresql")
        << defaultPort;
    // Nothing between two semicolons is skipped, unlike a part with text but no '=', which
    // refused_data lists.
    QTest::newRow("blank parts and a trailing semicolon")
        << QStringLiteral(";Provider=PostgreSQL;;Data Source=srv;Initial Catalog=vobn;User ID=sa;Password=x;")
        << defaultPort;
    QTest::newRow("blanks around a quoted value")
        << QStringLiteral("Provider=PostgreSQL;Data Source=srv;Initial Catalog= 'vobn' ;User ID=sa;Password=x")
        << defaultPort;
}

void TestServerConnection::parse()
{
    QFETCH(QString, text);
    QFETCH(ServerConnection, parts);
    QString error;
    const auto c = ParseServerConnectionString(text, &error);
    QVERIFY2(c.has_value(), qPrintable(error));
    QCOMPARE(*c, parts);
    QVERIFY(IsServerConnectionString(text));
}

void TestServerConnection::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("file library") << QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=data/vobn.zel");
    QTest::newRow("no provider") << QStringLiteral("Data Source=srv;Initial Catalog=vobn");
    QTest::newRow("quote left open") << QStringLiteral(
        "Provider=PostgreSQL;Data Source=srv;Initial Catalog=vobn;Password=\"abc");
    // After the closing quote only blanks may stand before the next ';'.
    QTest::newRow("text after the quote")
        << QStringLiteral("Provider=PostgreSQL;Data Source=srv;Initial Catalog=\"vo\"bn");
    QTest::newRow("port not a number") << QStringLiteral(
        "Provider=PostgreSQL;Data Source=srv;Port=54x;Initial Catalog=vobn");
    // A port number has 16 bits, so 70000 lies above the highest, 65535.
    QTest::newRow("port out of range") << QStringLiteral(
        "Provider=PostgreSQL;Data Source=srv;Port=70000;Initial Catalog=vobn");
    QTest::newRow("no host") << QStringLiteral("Provider=PostgreSQL;Initial Catalog=vobn");
    QTest::newRow("no database") << QStringLiteral("Provider=PostgreSQL;Data Source=srv");
    QTest::newRow("part without a value")
        << QStringLiteral("Provider=PostgreSQL;Data Source=srv;vobn;Initial Catalog=vobn");
}

void TestServerConnection::refused()
{
    QFETCH(QString, text);
    QString error;
    QVERIFY(!ParseServerConnectionString(text, &error).has_value());
    // The wording is not compared, so a row refused for another reason than its name gives would
    // still pass.
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestServerConnection)
#include "ServerConnectionTest.moc"
