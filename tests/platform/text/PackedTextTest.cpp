// The row store's packed texts: every text reads back byte for byte, Chinese takes two bytes a
// character, and packed texts compare and key as their UTF-8 does in the library's text order.

#include "platform/text/PackedText.h"
#include "platform/text/JetCompare.h"

#include <QTest>

using namespace zel::text;

class PackedTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void orderAndKeys();
};

void PackedTextTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<int>("packedSize");
    QTest::addColumn<bool>("asUtf8"); // the packed bytes are its UTF-8 (after the mark)
    QTest::newRow("empty") << QByteArray() << 0 << true;
    QTest::newRow("ascii") << QByteArray("EQ1000001 abc") << 13 << true;
    QTest::newRow("nul inside") << QByteArray("a\0b", 3) << 3 << true;
    QTest::newRow("chinese") << QByteArray("设备运行正常") << 12 << false;
    QTest::newRow("mixed") << QByteArray("2024年3月 备注:OK") << 17 << false;
    QTest::newRow("gbk punctuation") << QByteArray("“你好”、。") << 12 << false;
    QTest::newRow("trail byte in ascii range") << QByteArray("丂@") << 3 << false; // GBK 8140
    QTest::newRow("pinyin letter") << QByteArray("é") << 2 << false;
    QTest::newRow("kana") << QByteArray("あ") << 2 << false;
    // Kept as UTF-8 behind the mark.
    QTest::newRow("euro, one byte in code page 936") << QByteArray("€5") << 5 << true;
    QTest::newRow("hangul, not in gbk") << QByteArray("한국") << 7 << true;
    QTest::newRow("outside the bmp") << QByteArray("设备😀") << 11 << true;
    QTest::newRow("invalid byte") << QByteArray("ab\xff") << 4 << true;
    QTest::newRow("lone continuation") << QByteArray("\x80") << 2 << true;
    QTest::newRow("overlong nul") << QByteArray("\xc0\x80") << 3 << true;
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x81\xbf") << 4 << true;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << 4 << true;
    QTest::newRow("cut short") << QByteArray("设\xe5\xa4") << 6 << true;
}

void PackedTextTest::roundTrip()
{
    QFETCH(QByteArray, utf8);
    QFETCH(int, packedSize);
    QFETCH(bool, asUtf8);
    const QByteArray packed = packText(utf8);
    QCOMPARE(packed.size(), packedSize);
    QByteArray back("stale");
    unpackText(packed, back);
    QCOMPARE(back, utf8);
    QCOMPARE(unpackedString(packed), QString::fromUtf8(utf8));
    QCOMPARE(packedIsUtf8(packed), asUtf8);
    if (asUtf8)
        QCOMPARE(packedUtf8View(packed), QByteArrayView(utf8));
}

// Every pair of these, packed, compares as its UTF-8 does; equal keys exactly for equal texts.
void PackedTextTest::orderAndKeys()
{
    const QList<QByteArray> texts = {"",      " ",     "a",    "A",         "abc  ",       "ABC",  "ab",   "_",
                                     "x",     "x\t",   "z",    "啊",        "不",          "李四", "王五", "张三",
                                     "张三 ", "座",    "亍",   "齄",        "丂",          "é",    "€",    "한",
                                     "😀",     "设备😀", "\xff", "a\xc0\x80", "\xed\xa0\x80"};
    auto sgn = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const QByteArray& a : texts) {
        std::u32string keyA;
        const bool validA = packedTextKey(packText(a), keyA);
        for (const QByteArray& b : texts) {
            const int expected = sgn(compareJetUtf8(a, b));
            QCOMPARE(sgn(compareJetPacked(packText(a), packText(b))), expected);
            std::u32string keyB;
            if (validA && packedTextKey(packText(b), keyB))
                QCOMPARE(keyA == keyB, expected == 0);
        }
    }
}

QTEST_APPLESS_MAIN(PackedTextTest)
#include "PackedTextTest.moc"
