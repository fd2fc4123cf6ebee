// The GBK codec and the Delphi colour values.

#include "platform/text/GbkCodec.h"
#include "platform/text/DelphiColor.h"

#include <QtTest>

#include <iconv.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace zel::text;

// Checks the conversion between Unicode text and GBK bytes, and between Delphi colour numbers,
// colour names and QColor. The data functions hold the expected values and the functions of the
// same name without _data run once per row. Fixed samples cover both directions and their
// replacement characters, and a sweep over the double-byte range compares decoding with iconv. One
// test runs the codec from several threads at once.
class TestTextCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void unencodable_data();
    void unencodable();
    void invalidBytes_data();
    void invalidBytes();
    void everyCodeAsTheConverterReadsIt();
    void leadBytesAndLength();
    void concurrentUse();

    void colorFromDelphi_data();
    void colorFromDelphi();
    void colorToDelphi();
    void colorFromName_data();
    void colorFromName();
};

void TestTextCodec::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // Empty text counts as exact and gives no bytes.
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ascii") << u"Control=1"_qs << QByteArray("Control=1");
    QTest::newRow("chinese") << u"中文"_qs << QByteArray("\xD6\xD0\xCE\xC4");
    QTest::newRow("mixed") << u"ini\\系统管理员.doc"_qs
                           << QByteArray("ini\\\xCF\xB5\xCD\xB3\xB9\xDC\xC0\xED\xD4\xB1.doc");
    // Code page 936 as Windows has it: the euro sign is the single byte 0x80, the middle dot
    // and the em dash are in row A1.
    QTest::newRow("euro") << u"€5"_qs
                          << QByteArray("\x80"
                                        "5");
    QTest::newRow("punctuation") << u"·—"_qs << QByteArray("\xA1\xA4\xA1\xAA");
    // Second byte "]" and "\\": byte-level code must not take them for ASCII.
    QTest::newRow("ascii trail bytes") << u"郵昞"_qs << QByteArray("\xE0\x5D\x95\x5C");
}

void TestTextCodec::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Starts at the opposite of the expected result, so the check proves that encode sets it;
    // unencodable does the same with true.
    bool exact = false;
    QCOMPARE(Gbk::encode(text, &exact), bytes);
    QVERIFY(exact);
    QCOMPARE(Gbk::decode(bytes), text);
    // The length must agree with what encode really produced, as callers may use it without
    // encoding.
    QCOMPARE(Gbk::byteLength(text), bytes.size());
}

void TestTextCodec::unencodable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("thai") << u"a\u0E01b"_qs << QByteArray("a?b");
    // Two UTF-16 units but one character, hence a single question mark.
    QTest::newRow("emoji is one character") << u"中\U0001F600文"_qs << QByteArray("\xD6\xD0?\xCE\xC4");
    QTest::newRow("lone surrogate") << u"x"_qs + QChar(0xD800) + u"y"_qs << QByteArray("x?y");
    QTest::newRow("high surrogate at end") << u"x"_qs + QChar(0xD83D) << QByteArray("x?");
    // The converter would drop these silently and call the text exact.
    QTest::newRow("tag characters") << u"中\U000E0001\U000E007F文"_qs << QByteArray("\xD6\xD0??\xCE\xC4");
    QTest::newRow("tag character alone") << u"\U000E0041"_qs << QByteArray("?");
    // The units are D800 DB40 DC20 and x. D800 has no low surrogate after it and gives one
    // question mark; DB40 DC20 is a valid pair and gives the second.
    QTest::newRow("lone high surrogate before a tag") << QChar(0xD800) + u"\U000E0020x"_qs << QByteArray("??x");
}

void TestTextCodec::unencodable()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    bool exact = true;
    QCOMPARE(Gbk::encode(text, &exact), bytes);
    QVERIFY(!exact);
}

void TestTextCodec::invalidBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QString bad(QChar(0xFFFD));
    // 0xFF cannot start a pair, so it is replaced alone and the next character is still read from
    // its own first byte.
    QTest::newRow("0xFF between characters") << QByteArray("\xD6\xD0\xFF\xCE\xC4") << u"中"_qs + bad + u"文"_qs;
    QTest::newRow("lead byte at end") << QByteArray("ab\xD6") << u"ab"_qs + bad;
    // A space is no trail byte. Only the lead byte is replaced and the space is kept, so a damaged
    // character does not swallow the text after it.
    QTest::newRow("lead byte before ASCII") << QByteArray("\x81 x=1") << bad + u" x=1"_qs;
    // Both bytes are in range, so they are consumed together and give one U+FFFD, not two.
    QTest::newRow("unassigned pair is one character") << QByteArray("\xA2\xE3\xD6\xD0") << bad + u"中"_qs;
    // The length is passed because the constructor would otherwise stop at the NUL.
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << u"a"_qs + QChar(0) + u"b"_qs;
}

void TestTextCodec::invalidBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Gbk::decode(bytes), text);
}

// Every single byte and every well-formed pair decodes to what the system's CP936 converter
// reads for it; a code it has no character for is one U+FFFD.
void TestTextCodec::everyCodeAsTheConverterReadsIt()
{
    // The byte order is named so that the output matches char16_t in memory and carries no byte
    // order mark, which plain UTF-16 could add.
    const iconv_t cd = iconv_open(Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE", "CP936");
    // iconv_open reports failure with -1 and not with a null pointer.
    QVERIFY(cd != reinterpret_cast<iconv_t>(-1));
    // Takes the code by value, since iconv wants a pointer to writable input.
    const auto converter = [cd](QByteArray code) {
        char16_t units[4];
        char* in = code.data();
        size_t inLeft = size_t(code.size());
        char* out = reinterpret_cast<char*>(units);
        size_t outLeft = sizeof(units);
        // Resets the conversion state, so that a code that failed cannot affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Covers invalid codes and also a lead byte on its own, which iconv reports as incomplete
        // input.
        if (iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1))
            return QString(QChar(0xFFFD));
        // outLeft is what remains of the 8 bytes: one character of one unit leaves 6, and (8 - 6)
        // / 2 = 1.
        return QString::fromUtf16(units, qsizetype((sizeof(units) - outLeft) / sizeof(char16_t)));
    };
    int checked = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QByteArray code(1, char(b));
        QCOMPARE(Gbk::decode(code), converter(code));
        ++checked;
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            // 0x40 to 0xFE are 191 values, of which exactly one must be refused to reach the 190
            // counted at the end.
            if (!Gbk::isTrailByte(uchar(trail)))
                continue;
            const QByteArray code = QByteArray(1, char(lead)) + char(trail);
            // Between other text, as a file has it.
            QCOMPARE(Gbk::decode("a" + code + "\xD6\xD0"), u"a"_qs + converter(code) + u"中"_qs);
            ++checked;
        }
    iconv_close(cd);
    // 128 single bytes plus 126 lead bytes with 190 trail bytes each make 24068. The count fails
    // if isTrailByte skips too many codes, which the comparisons alone would not show.
    QCOMPARE(checked, 128 + 126 * 190);
}

void TestTextCodec::leadBytesAndLength()
{
    // Checks both sides of each limit: lead bytes run from 0x81 to 0xFE, and 0x80 is the euro sign
    // by itself.
    QVERIFY(!Gbk::isLeadByte(0x80));
    QVERIFY(Gbk::isLeadByte(0x81));
    QVERIFY(Gbk::isLeadByte(0xA0));
    QVERIFY(Gbk::isLeadByte(0xFE));
    QVERIFY(!Gbk::isLeadByte(0xFF));
    QVERIFY(!Gbk::isLeadByte('a'));
    // Four Chinese characters of two bytes each and two letters: 4 * 2 + 2 = 10.
    QCOMPARE(Gbk::byteLength(u"资源中心ab"_qs), 10);
    // The emoji counts as the one question mark that encode writes for it, so the length is 1 + 1.
    QCOMPARE(Gbk::byteLength(u"a\U0001F600"_qs), 2);
}

// Each thread converts with its own handles; a shared handle would mix up the texts.
void TestTextCodec::concurrentUse()
{
    const QString text = u"泽尔资源中心 settings 设备管理"_qs.repeated(50);
    // Computed before any thread starts and only read afterwards, so the threads can share it
    // without a lock.
    const QByteArray bytes = Gbk::encode(text);
    // The threads only count. The verdict is given on the main thread, as a QCOMPARE inside the
    // lambda would merely return from the lambda.
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                if (Gbk::encode(text) != bytes || Gbk::decode(bytes) != text)
                    ++failures;
            }
        });
    }
    // The threads hold references to the locals above, so they must end before this function does.
    for (std::thread& t : threads)
        t.join();
    QCOMPARE(failures.load(), 0);
}

void TestTextCodec::colorFromDelphi_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QColor>("color");

    QTest::newRow("clRed") << qint64(0x0000FF) << QColor(255, 0, 0);
    QTest::newRow("clBlue") << qint64(0xFF0000) << QColor(0, 0, 255);
    // The lowest byte is red: 0x123456 has red 0x56, green 0x34 and blue 0x12.
    QTest::newRow("BGR order") << qint64(0x123456) << QColor(0x56, 0x34, 0x12);
    QTest::newRow("navigator default $C0C0C0") << qint64(0xC0C0C0) << QColor(192, 192, 192);
    // As a signed 32-bit number 0xFF00000F is -16777201. Both spellings must give the same colour;
    // the low byte, 15, is the index of the system colour.
    QTest::newRow("clBtnFace as Integer") << qint64(-16777201) << QColor(0xD4, 0xD0, 0xC8);
    QTest::newRow("clBtnFace unsigned") << qint64(0xFF00000F) << QColor(0xD4, 0xD0, 0xC8);
    QTest::newRow("clWindowText") << qint64(-16777208) << QColor(0, 0, 0);
    QTest::newRow("clWindow") << qint64(0xFF000005) << QColor(255, 255, 255);
    QTest::newRow("clHighlight") << qint64(0xFF00000D) << QColor(0x0A, 0x24, 0x6A);
    QTest::newRow("clInfoBk") << qint64(0xFF000018) << QColor(0xFF, 0xFF, 0xE1);
    QTest::newRow("clMenuBar (30)") << qint64(0xFF00001E) << QColor(0xD4, 0xD0, 0xC8);
    // Index 30 is the last one known, so this gives an invalid colour and not some default.
    QTest::newRow("system index 31") << qint64(0xFF00001F) << QColor();
    QTest::newRow("clNone") << clNone << QColor();
    QTest::newRow("clDefault") << clDefault << QColor();
    // The lower 32 bits are all zero, so cutting the value down would wrongly give black.
    QTest::newRow("beyond 32 bits") << (qint64(1) << 40) << QColor();
}

void TestTextCodec::colorFromDelphi()
{
    QFETCH(qint64, value);
    QFETCH(QColor, color);
    // The namespace is needed because the test method has the same name and would hide the
    // function.
    QCOMPARE(zel::text::colorFromDelphi(value), color);
}

void TestTextCodec::colorToDelphi()
{
    QCOMPARE(zel::text::colorToDelphi(QColor(0x56, 0x34, 0x12)), qint64(0x123456));
    // The alpha value of 10 is dropped, as the number only has room for three channels.
    QCOMPARE(zel::text::colorToDelphi(QColor(255, 255, 255, 10)), qint64(0xFFFFFF));
    // An invalid colour becomes clNone, which colorFromDelphi turns back into an invalid colour.
    QCOMPARE(zel::text::colorToDelphi(QColor()), clNone);
    const QColor c(12, 200, 99);
    QCOMPARE(zel::text::colorFromDelphi(zel::text::colorToDelphi(c)), c);
}

void TestTextCodec::colorFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<qint64>("value");

    QTest::newRow("clBtnFace") << u"clBtnFace"_qs << true << qint64(-16777201);
    QTest::newRow("case-insensitive") << u"CLBTNFACE"_qs << true << qint64(-16777201);
    QTest::newRow("clWindowText") << u"clWindowText"_qs << true << qint64(-16777208);
    QTest::newRow("clRed") << u"clred"_qs << true << qint64(0x0000FF);
    // The value 0 is a real colour, so only the returned bool tells whether a name was known.
    QTest::newRow("clBlack") << u"clBlack"_qs << true << qint64(0);
    QTest::newRow("clMoneyGreen") << u"clMoneyGreen"_qs << true << qint64(0xC0DCC0);
    QTest::newRow("clNone") << u"clNone"_qs << true << clNone;
    // For an unknown name the result must still read -1, the value it has before the call.
    QTest::newRow("unknown") << u"clRedd"_qs << false << qint64(-1);
    // Digits are not taken as a colour number here; only names are looked up.
    QTest::newRow("number") << u"255"_qs << false << qint64(-1);
    QTest::newRow("empty") << QString() << false << qint64(-1);
}

void TestTextCodec::colorFromName()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(qint64, value);
    qint64 result = -1;
    QCOMPARE(zel::text::colorFromName(name, &result), known);
    QCOMPARE(result, value);
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "GbkCodecTest.moc"
