// CSV text: quoting on the way out, the reader's quoting rules on the way in, GBK both ways, and
// the peer file written by LibreOffice.

#include "support/OfficeFixtures.h"

#include "platform/office/CsvCodec.h"
#include "platform/text/DelphiFormat.h"

#include <QtTest>

using namespace zel::office;

// Checks the CSV codec in both directions. Single values go through csvField against fixed
// expectations, and texts go through CsvReader, which is drained by calling readRecord until
// atEnd. The round trip joins the halves: csvLine, encodeCsv, decodeCsv, then the reader. The last
// test compares quickFloatText with the general number formatter. No state is shared, so the tests
// can run in any order.
class CsvCodecTest : public QObject {
    Q_OBJECT
private slots:
    void quotesOnlyWhatNeedsIt_data();
    void quotesOnlyWhatNeedsIt();
    void readsRecords_data();
    void readsRecords();
    void writtenValuesReadBackThroughGbk();
    void readsLibreOfficeFile();
    void quickNumbersMatchTheGeneralFormat();
};

// Qt Test pairs this with the test of the same name without "_data". The column names and types
// must match its QFETCH lines, or the fetch fails at run time.
void CsvCodecTest::quotesOnlyWhatNeedsIt_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << QStringLiteral("张三") << QStringLiteral("张三");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("comma") << QStringLiteral("党员,优秀员工") << QStringLiteral("\"党员,优秀员工\"");
    // The value ends in a quote, so the output ends in three: two for the doubled inner quote and
    // one that closes the field.
    QTest::newRow("quote") << QStringLiteral("外号\"小李飞刀\"") << QStringLiteral("\"外号\"\"小李飞刀\"\"\"");
    QTest::newRow("line break") << QStringLiteral("一行\r\n二行") << QStringLiteral("\"一行\r\n二行\"");
    // The reader trims unquoted values, so without quotes this blank would be lost on the way
    // back. The inner blank in the next row is not at an edge and needs none.
    QTest::newRow("leading blank") << QStringLiteral(" 前") << QStringLiteral("\" 前\"");
    QTest::newRow("inner blank") << QStringLiteral("a b") << QStringLiteral("a b");
}

void CsvCodecTest::quotesOnlyWhatNeedsIt()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    QCOMPARE(csvField(value), written);
}

void CsvCodecTest::readsRecords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::newRow("trimmed plain values") << QStringLiteral(" a , b ,c\r\n") << QList<QStringList>{{"a", "b", "c"}};
    QTest::newRow("quoted comma and doubled quote")
        << QStringLiteral("\"网络,机房\",\"称\"\"赵科\"\"\"\r\n")
        << QList<QStringList>{{QStringLiteral("网络,机房"), QStringLiteral("称\"赵科\"")}};
    QTest::newRow("quoted value over two lines")
        << QStringLiteral("1,\"一行\r\n二行\",3\r\n4\r\n")
        << QList<QStringList>{{"1", QStringLiteral("一行\r\n二行"), "3"}, {"4"}};
    // The text has no final line break, yet its last record must still be delivered. "cd" is
    // skipped up to the comma, and "e" starts a fresh value.
    QTest::newRow("text after the closing quote dropped")
        << QStringLiteral("\"ab\"cd,e") << QList<QStringList>{{"ab", "e"}};
    QTest::newRow("blanks kept inside quotes") << QStringLiteral("\" x \",y") << QList<QStringList>{{" x ", "y"}};
    // The middle record has no values at all, which differs from one empty value. The last line
    // break ends "b" and does not open a fourth record.
    QTest::newRow("empty line is an empty record")
        << QStringLiteral("a\r\n\r\nb\r\n") << QList<QStringList>{{"a"}, {}, {"b"}};
    // A bare line feed ends a record just as CR LF does.
    QTest::newRow("trailing comma gives an empty last value")
        << QStringLiteral("a,\n") << QList<QStringList>{{"a", ""}};
    QTest::newRow("unclosed quote runs to the end")
        << QStringLiteral("\"abc\r\ndef") << QList<QStringList>{{QStringLiteral("abc\r\ndef")}};
}

void CsvCodecTest::readsRecords()
{
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, records);
    CsvReader reader(text);
    QList<QStringList> read;
    while (!reader.atEnd())
        read << reader.readRecord();
    QCOMPARE(read, records);
}

void CsvCodecTest::writtenValuesReadBackThroughGbk()
{
    // The data rows cover a plain value, a comma, quotes, a line break and outer blanks, with an
    // empty last value in the final row.
    const QList<QStringList> rows = {
        {QStringLiteral("姓名"), QStringLiteral("备注")},
        {QStringLiteral("胡喆"), QStringLiteral("党员,优秀员工")},
        {QStringLiteral("李娜"), QStringLiteral("外号\"小李飞刀\"")},
        {QStringLiteral("陈静"), QStringLiteral("第一行\r\n第二行")},
        {QStringLiteral(" 留空 "), QString()},
    };
    QString text;
    // csvLine returns the record without its line end, so the caller adds it.
    for (const QStringList& r : rows)
        text += csvLine(r) + QStringLiteral("\r\n");
    bool exact = false;
    const QByteArray bytes = encodeCsv(text, &exact);
    QVERIFY(exact);
    // The lead byte 0x86 lies below 0xA1, where GB2312 starts, so this character shows that the
    // wider GBK set is used.
    QVERIFY(bytes.contains("\x86\xB4")); // 喆 in GBK
    CsvReader reader(decodeCsv(bytes));
    QList<QStringList> read;
    while (!reader.atEnd())
        read << reader.readRecord();
    QCOMPARE(read, rows);

    // A character GBK cannot hold is reported, not silently dropped.
    encodeCsv(QStringLiteral("😀"), &exact);
    // The flag was true after the first call, so false here proves that encodeCsv sets it on every
    // outcome.
    QVERIFY(!exact);
}

void CsvCodecTest::readsLibreOfficeFile()
{
    const QString path = testsupport::sharedFixture(QStringLiteral("import/通讯录.csv"));
    if (path.isEmpty())
        QSKIP("shared fixtures not present");
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    CsvReader reader(decodeCsv(f.readAll()));
    QList<QStringList> rows;
    while (!reader.atEnd())
        rows << reader.readRecord();
    QCOMPARE(rows.size(), 16);
    QCOMPARE(rows[0], (QStringList{"姓名", "单位", "电话", "手机", "地址", "备注"}));
    // An unknown name gives an empty list. value(5) on that is an empty string, so the comparison
    // fails instead of reading out of range.
    auto find = [&](const QString& name) {
        for (const QStringList& r : rows) {
            if (r.value(0) == name)
                return r;
        }
        return QStringList();
    };
    QCOMPARE(find(QStringLiteral("陈静")).value(5), QStringLiteral("网络,机房"));
    QCOMPARE(find(QStringLiteral("赵敏")).value(5), QStringLiteral("称\"赵科\""));
    // The leading zero survives because values stay text and are never turned into numbers.
    QCOMPARE(find(QStringLiteral("周婷")).value(2), QStringLiteral("073184123456"));
    QVERIFY(!find(QStringLiteral("胡喆")).isEmpty());
    for (const QStringList& r : rows)
        QCOMPARE(r.size(), 6);
}

void CsvCodecTest::quickNumbersMatchTheGeneralFormat()
{
    // Every value the quick path takes gives the text of the general formatter.
    QList<double> values = {0,          1,       -1,      0.1,       0.2,    0.3,        5200.5,
                            19.99,      59.97,   3001.25, -0.0001,   0.0001, 1e12 + 0.5, 9999999999999.0,
                            123456.789, 0.00005, 1e13,    2.0 / 3.0, 1e-5};
    // Each step adds two values. For k = -199993 they are -19.9993 and about -5999.79. The second
    // is rounded by both the division and the multiplication, so it may miss the double nearest
    // its short decimal.
    for (qint64 k = -200000; k <= 200000; k += 7)
        values << double(k) / 10000.0 << double(k) / 100.0 * 3.0;
    int quick = 0;
    for (const double v : values) {
        // An empty text means that the quick path declines the value, so there is nothing to
        // compare.
        const QString text = quickFloatText(v);
        if (text.isEmpty())
            continue;
        ++quick;
        QCOMPARE(text, zel::text::floatToStr(v));
    }
    // Without this count, a quick path that declined everything would pass.
    QVERIFY(quick > values.size() / 2);
    QVERIFY(quickFloatText(2.0 / 3.0).isEmpty());
    QVERIFY(quickFloatText(1e-5).isEmpty());
}

QTEST_GUILESS_MAIN(CsvCodecTest)
#include "CsvCodecTest.moc"
