// Text, number and font routines: lists, codes, padding, font texts, pinyin initials, money
// amounts, Chinese dates and captions.

#include "library/core/TextUtils.h"
#include "platform/text/GbkCodec.h"

#include <QtTest>

#include <algorithm>

using zel::text::Gbk;

using namespace zel;

namespace {

// The character with the given GBK bytes, so that a test names the exact code position.
QString gbkChar(const char* bytes)
{
    // QByteArray reads up to the first zero byte, so the bytes passed in must be zero-terminated.
    return Gbk::decode(QByteArray(bytes));
}

} // namespace

// Runs the text routines on tables of input and expected output. A function ending in _data
// supplies the rows for its namesake, and the tests share no state, so a row can be added or moved
// without touching another test. Invalid input has tables of its own, because those tests expect a
// ConversionError instead of a result. Widths in several routines count GBK bytes, two for a
// Chinese character, which explains many of the expected values.
class TestTextUtils : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitString_data();
    void splitString();

    void incrementCode_data();
    void incrementCode();

    void padding_data();
    void padding();

    void fontRoundTrip_data();
    void fontRoundTrip();
    void fontFromString();
    void fontFromStringBadNumber_data();
    void fontFromStringBadNumber();
    void fontToStringPointSize();

    void compareControlPosition();

    void pinyinInitial_data();
    void pinyinInitial();
    void pinyinLevel2Rows_data();
    void pinyinLevel2Rows();
    void filterByPinyinInitials_data();
    void filterByPinyinInitials();

    void moneyInWords_data();
    void moneyInWords();
    void moneyInWordsInvalid_data();
    void moneyInWordsInvalid();

    void chineseDate_data();
    void chineseDate();
    void chineseDateInvalid_data();
    void chineseDateInvalid();
    void numberAndYearInWords();

    void spaceCaption_data();
    void spaceCaption();
};

void TestTextUtils::splitString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("items");

    // A row stores its operands with their own types and Qt Test checks them against the column,
    // so the separator has to be a QChar; a bare u',' would be a char16_t.
    const QChar comma(u',');
    QTest::newRow("leading and single trailing") << u",a,b,"_qs << comma << QStringList{u"a"_qs, u"b"_qs, QString()};
    QTest::newRow("repeated in the middle") << u"a,,b"_qs << comma << QStringList{u"a"_qs, u"b"_qs};
    // Two separators at the end leave no empty item, whereas the single one in the first row does.
    QTest::newRow("two trailing") << u"a,,"_qs << comma << QStringList{u"a"_qs};
    // Blanks inside the list belong to the items: " a " keeps both of its own, and only the last
    // item is trimmed.
    QTest::newRow("only the last trimmed") << u" a , b "_qs << comma << QStringList{u" a "_qs, u"b"_qs};
    QTest::newRow("last trims to empty") << u"a,b, "_qs << comma << QStringList{u"a"_qs, u"b"_qs, QString()};
    QTest::newRow("empty") << QString() << comma << QStringList();
    QTest::newRow("separators only") << u",,,"_qs << comma << QStringList();
    QTest::newRow("one item") << u"  a\t"_qs << comma << QStringList{u"a"_qs};
    QTest::newRow("chinese, other separator")
        << u"姓名*性别*出生日期"_qs << QChar(u'*') << QStringList{u"姓名"_qs, u"性别"_qs, u"出生日期"_qs};
}

void TestTextUtils::splitString()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(QStringList, items);
    QCOMPARE(SplitString(text, separator), items);
}

// The last run of digits counts up by one and keeps its width through leading zeros, growing only
// when the carry needs another digit: ZX099 gives ZX100, 99 gives 100. Text before and after the
// run stays, as in 12AB to 13AB.
void TestTextUtils::incrementCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("next");

    QTest::newRow("empty") << QString() << u"1"_qs;
    // The text "9" alone is a special case and starts a new series; 09, 99 and 设备9 carry in the
    // usual way.
    QTest::newRow("nine") << u"9"_qs << u"BH0001"_qs;
    QTest::newRow("eight") << u"8"_qs << u"9"_qs;
    QTest::newRow("09") << u"09"_qs << u"10"_qs;
    QTest::newRow("99 grows") << u"99"_qs << u"100"_qs;
    QTest::newRow("zeros kept") << u"0012"_qs << u"0013"_qs;
    QTest::newRow("099") << u"099"_qs << u"100"_qs;
    QTest::newRow("prefix") << u"AB12"_qs << u"AB13"_qs;
    QTest::newRow("prefix carry") << u"ZX099"_qs << u"ZX100"_qs;
    QTest::newRow("last digit run") << u"A1B2"_qs << u"A1B3"_qs;
    QTest::newRow("digits first") << u"12AB"_qs << u"13AB"_qs;
    QTest::newRow("run after a dash") << u"LF2018-009"_qs << u"LF2018-010"_qs;
    QTest::newRow("folder code") << u"A00001"_qs << u"A00002"_qs;
    // Without digits the result is zeros only, as many as the code has GBK bytes: two for AB, four
    // for 编号.
    QTest::newRow("no digits") << u"AB"_qs << u"00"_qs;
    QTest::newRow("no digits, width in bytes") << u"编号"_qs << u"0000"_qs;
    QTest::newRow("chinese prefix") << u"设备9"_qs << u"设备10"_qs;
    QTest::newRow("dated number") << u"20180918001"_qs << u"20180918002"_qs;
    // Beyond 64-bit numbers the code still counts on.
    QTest::newRow("largest 64-bit") << u"9223372036854775807"_qs << u"9223372036854775808"_qs;
    // Twenty digits do not fit a 64-bit integer, so a carry by way of a number type would overflow
    // here.
    QTest::newRow("twenty nines") << u"99999999999999999999"_qs << u"100000000000000000000"_qs;
    QTest::newRow("long run after a prefix") << u"X99999999999999999999"_qs << u"X100000000000000000000"_qs;
    // With nothing but a number behind it the minus is a sign, so the value rises from -5 to -4.
    // In LF2018-009 the dash is plain text and the run after it counts up.
    QTest::newRow("negative") << u"-5"_qs << u"-4"_qs;
}

void TestTextUtils::incrementCode()
{
    QFETCH(QString, code);
    QFETCH(QString, next);
    QCOMPARE(IncrementCode(code), next);
}

void TestTextUtils::padding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("spaces");
    QTest::addColumn<QString>("zeros");

    QTest::newRow("short") << u"ab"_qs << 5 << u"ab   "_qs << u"000ab"_qs;
    // 张三 takes four of the six columns, which leaves room for two fill characters, not four.
    QTest::newRow("chinese counts two") << u"张三"_qs << 6 << u"张三  "_qs << u"00张三"_qs;
    QTest::newRow("as wide") << u"abc"_qs << 3 << u"abc"_qs << u"abc"_qs;
    // Ten bytes against a width of four: text that is too wide comes back whole, not cut.
    QTest::newRow("wider") << u"系统管理员"_qs << 4 << u"系统管理员"_qs << u"系统管理员"_qs;
    QTest::newRow("empty") << QString() << 2 << u"  "_qs << u"00"_qs;
}

void TestTextUtils::padding()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, spaces);
    QFETCH(QString, zeros);
    QCOMPARE(PadRightSpaces(text, width), spaces);
    QCOMPARE(PadLeftZeros(text, width), zeros);
}

// A text survives the round trip only if its height agrees with its size at 96 pixels per inch,
// because writing derives the height again: 9 points give 9 * 96 / 72 = 12, written -12, and 10
// points give 13.33, written -13. A new row has to keep to this.
void TestTextUtils::fontRoundTrip_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("usual") << u"-16777208|-12|宋体|0|96|9|nnnn"_qs;
    QTest::newRow("styles and colour") << u"255|-16|黑体|0|96|12|ynyn"_qs;
    QTest::newRow("all styles") << u"0|-13|Arial|0|96|10|yyyy"_qs;
    QTest::newRow("fixed pitch") << u"8388608|-15|Courier New|2|96|11|nynn"_qs;
}

void TestTextUtils::fontRoundTrip()
{
    QFETCH(QString, text);
    QFont font;
    // None of the rows has colour 1, so a colour that was not read would show up in the text.
    qint64 color = 1;
    FontFromString(text, font, &color);
    QCOMPARE(FontToString(font, color), text);
}

void TestTextUtils::fontFromString()
{
    // Bold and 30 pixels are set first so that both an untouched font and a cleared style can be
    // told apart from the defaults.
    QFont font(u"Arial"_qs);
    font.setBold(true);
    font.setPixelSize(30);

    // An empty text changes nothing.
    FontFromString(QString(), font);
    QCOMPARE(font.pixelSize(), 30);
    QVERIFY(font.bold());

    // Size wins over Height, at the text's pixels per inch; missing style letters clear styles.
    qint64 color = 0;
    FontFromString(u"-16777201|-99|宋体|0|120|12|"_qs, font, &color);
    QCOMPARE(color, -16777201);
    QCOMPARE(font.family(), u"宋体"_qs);
    // 12 points at 120 pixels per inch are 12 * 120 / 72 = 20 pixels; the height token would have
    // given 99.
    QCOMPARE(font.pixelSize(), 20);
    QVERIFY(!font.bold());
    QVERIFY(!font.italic());

    // Extra "|" before a token are skipped; the four letters follow the "|" after Size.
    FontFromString(u"0||-12|Arial|0|96|9|nyny"_qs, font);
    QCOMPARE(font.pixelSize(), 12);
    // The four letters stand for bold, italic, underline and strike-out, in this order, so "nyny"
    // sets the second and the fourth.
    QVERIFY(!font.bold());
    QVERIFY(font.italic());
    QVERIFY(!font.underline());
    QVERIFY(font.strikeOut());

    // A colour written unsigned reads as well.
    FontFromString(u"4278190095|-12|Arial|0|96|9|nnnn"_qs, font, &color);
    // The same 32 bits as -16777201 above, yet the number is kept as written and not wrapped to
    // the negative one, which is why the colour is a qint64.
    QCOMPARE(color, 4278190095LL);
}

void TestTextUtils::fontFromStringBadNumber_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("colour") << u"red|-12|宋体|0|96|9|nnnn"_qs;
    QTest::newRow("pitch") << u"0|-12|宋体|x|96|9|nnnn"_qs;
    // The faulty token comes after colour, height, name and pitch, so a reader that applied tokens
    // as it went would already have changed the font.
    QTest::newRow("size") << u"0|-12|宋体|0|96|9.5|nnnn"_qs;
    QTest::newRow("tokens missing") << u"0|-12"_qs;
    QTest::newRow("size beyond 32 bits") << u"0|-12|宋体|0|96|99999999999|nnnn"_qs;
}

void TestTextUtils::fontFromStringBadNumber()
{
    QFETCH(QString, text);
    QFont font(u"Arial"_qs);
    font.setPixelSize(30);
    // Font and colour start with values that no row contains, so a partial change by a refused
    // text cannot go unseen.
    qint64 color = 7;
    QVERIFY_THROWS_EXCEPTION(ConversionError, FontFromString(text, font, &color));
    // Nothing was applied.
    QCOMPARE(font.family(), u"Arial"_qs);
    QCOMPARE(font.pixelSize(), 30);
    QCOMPARE(color, 7);
}

void TestTextUtils::fontToStringPointSize()
{
    QFont font(u"Arial"_qs);
    font.setPointSize(10);
    font.setUnderline(true);
    // The font was given in points, so the pixel height is worked out at 96 per inch: 10 * 96 / 72
    // = 13.33, rounded to 13.
    QCOMPARE(FontToString(font, 0), u"0|-13|Arial|0|96|10|nnyn"_qs);
}

void TestTextUtils::compareControlPosition()
{
    // Top to bottom, then left to right, whatever the sizes.
    QList<QRect> rects{QRect(200, 40, 10, 10), QRect(10, 40, 500, 30), QRect(300, 5, 10, 10), QRect(0, 100, 10, 10),
                       QRect(50, 40, 10, 10)};
    // std::sort wants a strict "less than", so the three-way result is tested with < 0; with <= 0
    // equal positions would break the ordering it relies on.
    std::sort(rects.begin(), rects.end(),
              [](const QRect& a, const QRect& b) { return CompareControlPosition(a, b) < 0; });
    const QList<QPoint> order{{300, 5}, {10, 40}, {50, 40}, {200, 40}, {0, 100}};
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(rects[i].topLeft(), order[i]);
    // Same corner but different sizes: the result has to be 0, as size takes no part.
    QCOMPARE(CompareControlPosition(QRect(5, 5, 1, 1), QRect(5, 5, 9, 9)), 0);
}

// GB2312 sorts its level 1 characters by pinyin, so an initial there follows from the code range;
// level 2 is sorted by radical and needs an entry per character. The rows therefore probe both
// sides of a range boundary, the ends of both levels and single level 2 characters.
void TestTextUtils::pinyinInitial_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initial");

    QTest::newRow("啊, first of level 1") << u"啊"_qs << u"A"_qs;
    QTest::newRow("end of A (B0C4)") << gbkChar("\xB0\xC4") << u"A"_qs;
    QTest::newRow("start of B (B0C5)") << gbkChar("\xB0\xC5") << u"B"_qs;
    QTest::newRow("中") << u"中"_qs << u"Z"_qs;
    QTest::newRow("国") << u"国"_qs << u"G"_qs;
    QTest::newRow("而, the E range") << u"而"_qs << u"E"_qs;
    QTest::newRow("last of level 1 (D7F9)") << gbkChar("\xD7\xF9") << u"Z"_qs;
    QTest::newRow("first of level 2 (D8A1)") << gbkChar("\xD8\xA1") << u"C"_qs;
    QTest::newRow("last of level 2 (F7FE)") << gbkChar("\xF7\xFE") << u"Z"_qs;
    QTest::newRow("琪, level 2") << u"琪"_qs << u"Q"_qs;
    QTest::newRow("鑫, level 2") << u"鑫"_qs << u"X"_qs;
    QTest::newRow("懿, level 2") << u"懿"_qs << u"Y"_qs;
    QTest::newRow("first character counts") << u"张三"_qs << u"Z"_qs;
    // A single-byte character comes back as it is, lower case included; it is not turned into a
    // capital like the initials.
    QTest::newRow("one byte unchanged") << u"a"_qs << u"a"_qs;
    QTest::newRow("digit unchanged") << u"7"_qs << u"7"_qs;
    QTest::newRow("empty") << QString() << u"?"_qs;
    // Two letters are as long in bytes as one Chinese character, but must not be taken for one.
    QTest::newRow("two letters") << u"ab"_qs << u"?"_qs;
    QTest::newRow("full-width comma") << u"，"_qs << u"?"_qs;
    QTest::newRow("symbol row") << u"※"_qs << u"?"_qs;
    // GBK extension characters share lead bytes with level 1 but have trail bytes below 0xA1.
    QTest::newRow("GBK extension (B140)") << gbkChar("\xB1\x40") << u"?"_qs;
    QTest::newRow("GBK extension (DA40)") << gbkChar("\xDA\x40") << u"?"_qs;
}

void TestTextUtils::pinyinInitial()
{
    QFETCH(QString, text);
    QFETCH(QString, initial);
    QCOMPARE(PinyinInitial(text), initial);
}

// A row number is the lead byte less 0xA0: 0xD8 - 0xA0 = 56 and 0xF7 - 0xA0 = 87. The ten letters
// are the initials of the first ten cells of the row, so a table shifted by a single entry shows
// at once.
void TestTextUtils::pinyinLevel2Rows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("initials");

    QTest::newRow("row 56") << 0xD8 << u"CJWGNSPGCG"_qs;
    QTest::newRow("row 57") << 0xD9 << u"TTNJJNYKKZ"_qs;
    QTest::newRow("row 87") << 0xF7 << u"AQTGYLBXMM"_qs;
}

void TestTextUtils::pinyinLevel2Rows()
{
    QFETCH(int, row);
    QFETCH(QString, initials);
    QString got;
    for (int cell = 0; cell < initials.size(); ++cell) {
        // Cell 0 has the trail byte 0xA1 and cell 9 has 0xAA. The casts are needed because these
        // values do not fit a signed char without narrowing, and the final 0 ends the string for
        // gbkChar.
        const char bytes[] = {char(row), char(0xA1 + cell), 0};
        got += PinyinInitial(gbkChar(bytes));
    }
    QCOMPARE(got, initials);
}

// The pattern is compared position by position with the initials from the start of the string, and
// what follows the pattern does not matter. For "Z?", 张三 (Z, S) and 赵六 (Z, L) stay while 李四 (L, S)
// goes.
void TestTextUtils::filterByPinyinInitials_data()
{
    QTest::addColumn<QStringList>("strings");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("kept");

    const QStringList names{u"张三"_qs, u"李四"_qs, u"赵六"_qs};
    QTest::newRow("Z?") << names << u"Z?"_qs << QStringList{u"张三"_qs, u"赵六"_qs};
    QTest::newRow("lower case") << names << u"zl"_qs << QStringList{u"赵六"_qs};
    QTest::newRow("blank matches any") << names << u" S"_qs << QStringList{u"张三"_qs, u"李四"_qs};
    QTest::newRow("empty pattern keeps all") << names << QString() << names;
    QTest::newRow("no match") << names << u"W"_qs << QStringList();
    QTest::newRow("beyond the end fails") << QStringList{u"张"_qs, u"张三"_qs} << u"ZS"_qs << QStringList{u"张三"_qs};
    // Blank strings stay although they have no initial to match, unlike 张 above, which is dropped
    // for being shorter than its pattern.
    QTest::newRow("blank strings always kept")
        << QStringList{QString(), u"  "_qs, u"李四"_qs} << u"Z"_qs << QStringList{QString(), u"  "_qs};
    // Characters, not byte pairs: a Latin letter in front keeps the Chinese ones aligned.
    QTest::newRow("mixed") << QStringList{u"A张三"_qs, u"b赵六"_qs, u"1号楼"_qs} << u"?Z"_qs
                           << QStringList{u"A张三"_qs, u"b赵六"_qs};
    QTest::newRow("latin letter, either case")
        << QStringList{u"A张三"_qs, u"b赵六"_qs} << u"b"_qs << QStringList{u"b赵六"_qs};
    QTest::newRow("level 2") << QStringList{u"琪琪"_qs, u"鑫源"_qs} << u"XY"_qs << QStringList{u"鑫源"_qs};
}

void TestTextUtils::filterByPinyinInitials()
{
    QFETCH(QStringList, strings);
    QFETCH(QString, pattern);
    QFETCH(QStringList, kept);
    QCOMPARE(FilterByPinyinInitials(strings, pattern), kept);
}

// Amounts are texts, so no digit is lost in a floating-point number. 整 closes an amount only when
// neither 角 nor 分 follows.
void TestTextUtils::moneyInWords_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("words");

    QTest::newRow("101") << u"101"_qs << u"壹佰零壹圆整"_qs;
    // The zero between 1 and 1 is spoken as 零, the one at the end of 1010 is not.
    QTest::newRow("1010.5") << u"1010.5"_qs << u"壹仟零壹拾圆伍角"_qs;
    QTest::newRow("0.05") << u"0.05"_qs << u"伍分"_qs;
    QTest::newRow("12.3") << u"12.3"_qs << u"壹拾贰圆叁角"_qs;
    // The missing 角 leaves a 零 between 圆 and 分; in 0.05 nothing stands before the 分, so there is
    // none.
    QTest::newRow("1.05") << u"1.05"_qs << u"壹圆零伍分"_qs;
    QTest::newRow("10.00") << u"10.00"_qs << u"壹拾圆整"_qs;
    QTest::newRow("100.10") << u"100.10"_qs << u"壹佰圆壹角"_qs;
    // Decimals beyond the second are cut, not rounded: 1.239 gives 23 分 in all, not 24.
    QTest::newRow("third decimal cut") << u"1.239"_qs << u"壹圆贰角叁分"_qs;
    QTest::newRow("zero") << u"0"_qs << u"人民币零圆整"_qs;
    QTest::newRow("zero with decimals") << u"0.00"_qs << u"人民币零圆整"_qs;
    QTest::newRow("zero with a point") << u"0."_qs << u"人民币零圆整"_qs;
    QTest::newRow("point and nothing") << u"12."_qs << QString();
    QTest::newRow("leading zeros") << u"007"_qs << u"柒圆整"_qs;
    QTest::newRow("no integer digits") << u".5"_qs << u"伍角"_qs;
    QTest::newRow("negative") << u"-5"_qs << u"负伍圆整"_qs;
    QTest::newRow("negative with decimals") << u"-1010.5"_qs << u"负壹仟零壹拾圆伍角"_qs;
    // Zero has wording of its own and drops the minus.
    QTest::newRow("negative zero") << u"-0.00"_qs << u"人民币零圆整"_qs;
    QTest::newRow("ten thousand") << u"10000"_qs << u"壹万圆整"_qs;
    // The lower group is 0010; its leading zeros give one 零 after 万.
    QTest::newRow("zero between groups") << u"10010"_qs << u"壹万零壹拾圆整"_qs;
    // A group of four zeros writes no unit.
    QTest::newRow("one hundred million") << u"100000000"_qs << u"壹亿圆整"_qs;
    QTest::newRow("one hundred million and one") << u"100000001"_qs << u"壹亿零壹圆整"_qs;
    QTest::newRow("yi and wan") << u"100010000"_qs << u"壹亿零壹万圆整"_qs;
    QTest::newRow("10^12") << u"1000000000000"_qs << u"壹万亿圆整"_qs;
    // The groups are 1, 0001, 0000 and 0000. Both upper ones count in 亿, so the unit is written
    // once, after the lower of them, and the top group shows only 万.
    QTest::newRow("10^12 + 10^8") << u"1000100000000"_qs << u"壹万零壹亿圆整"_qs;
    QTest::newRow("10^16") << u"10000000000000000"_qs << u"壹亿亿圆整"_qs;
    // Split in fours this is 1234, 5678, 9012, 3456 and 7890, with the units 亿, 万, 亿, 万 and 圆.
    QTest::newRow("twenty digits")
        << u"12345678901234567890"_qs
        << u"壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾圆整"_qs;
    QTest::newRow("leading zeros do not count to twenty") << u"0000000000000000000001"_qs << u"壹圆整"_qs;
}

void TestTextUtils::moneyInWords()
{
    QFETCH(QString, amount);
    QFETCH(QString, words);
    QCOMPARE(MoneyInWords(amount), words);
}

void TestTextUtils::moneyInWordsInvalid_data()
{
    QTest::addColumn<QString>("amount");

    QTest::newRow("empty") << QString();
    QTest::newRow("minus only") << u"-"_qs;
    QTest::newRow("point only") << u"."_qs;
    QTest::newRow("letter") << u"12a"_qs;
    QTest::newRow("thousands separator") << u"1,000"_qs;
    QTest::newRow("letter in decimals") << u"1.2x"_qs;
    QTest::newRow("two points") << u"1.2.3"_qs;
    QTest::newRow("blank") << u" 5"_qs;
    QTest::newRow("21 digits") << u"100000000000000000000"_qs;
}

void TestTextUtils::moneyInWordsInvalid()
{
    QFETCH(QString, amount);
    // A plain try block instead of the exception macro, because the message of the caught error is
    // checked as well.
    try {
        MoneyInWords(amount);
        QFAIL("no error");
    } catch (const ConversionError& error) {
        QVERIFY(!error.message().isEmpty());
    }
}

// The year is read digit by digit, month and day as numbers: 2018 gives 二〇一八, but 18 gives 十八.
void TestTextUtils::chineseDate_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("words");

    QTest::newRow("2018-09-18") << u"2018-09-18"_qs << u"二〇一八年九月十八日"_qs;
    QTest::newRow("2000-10-01") << u"2000-10-01"_qs << u"二〇〇〇年十月一日"_qs;
    QTest::newRow("1999-12-31") << u"1999-12-31"_qs << u"一九九九年十二月三十一日"_qs;
    QTest::newRow("2021-01-20") << u"2021-01-20"_qs << u"二〇二一年一月二十日"_qs;
    QTest::newRow("time ignored") << u"2018-09-18 10:30:00"_qs << u"二〇一八年九月十八日"_qs;
}

void TestTextUtils::chineseDate()
{
    QFETCH(QString, date);
    QFETCH(QString, words);
    QCOMPARE(ChineseDate(date), words);
}

void TestTextUtils::chineseDateInvalid_data()
{
    QTest::addColumn<QString>("date");

    QTest::newRow("empty") << QString();
    // Month and day need two digits each, so a date without its leading zero is refused.
    QTest::newRow("short month") << u"2018-9-18"_qs;
    QTest::newRow("letters") << u"abcd-09-18"_qs;
    QTest::newRow("no day") << u"2018-09"_qs;
}

void TestTextUtils::chineseDateInvalid()
{
    QFETCH(QString, date);
    QVERIFY_THROWS_EXCEPTION(ConversionError, ChineseDate(date));
}

void TestTextUtils::numberAndYearInWords()
{
    const QList<QPair<int, QString>> numbers{{0, u"〇"_qs},      {9, u"九"_qs},     {10, u"十"_qs},
                                             {11, u"十一"_qs},   {19, u"十九"_qs},  {20, u"二十"_qs},
                                             {31, u"三十一"_qs}, {99, u"九十九"_qs}};
    for (const auto& [n, words] : numbers)
        QCOMPARE(NumberInWords(n), words);
    QVERIFY_THROWS_EXCEPTION(ConversionError, NumberInWords(100));
    QVERIFY_THROWS_EXCEPTION(ConversionError, NumberInWords(-1));

    // 10 as a year is 一〇, digit by digit, where the same number above is 十; years are not padded
    // to four digits either.
    const QList<QPair<int, QString>> years{
        {2018, u"二〇一八"_qs}, {1900, u"一九〇〇"_qs}, {10, u"一〇"_qs}, {5, u"五"_qs}, {0, u"〇"_qs}};
    for (const auto& [year, words] : years)
        QCOMPARE(YearInWords(year), words);
    QVERIFY_THROWS_EXCEPTION(ConversionError, YearInWords(10000));
}

void TestTextUtils::spaceCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("spaced");

    // Both spaced forms fill eight columns, the width of four Chinese characters: 4 bytes plus 4
    // blanks here, 6 bytes plus 2 blanks in the next row.
    QTest::newRow("two characters") << u"姓名"_qs << u"姓    名"_qs;
    QTest::newRow("three characters") << u"出生地"_qs << u"出 生 地"_qs;
    QTest::newRow("four characters") << u"身份证号"_qs << u"身份证号"_qs;
    QTest::newRow("one character") << u"单"_qs << u"单"_qs;
    QTest::newRow("empty") << QString() << QString();
    // Latin captions of four or six bytes keep every letter.
    QTest::newRow("four letters") << u"Name"_qs << u"Name"_qs;
    QTest::newRow("six letters") << u"Remark"_qs << u"Remark"_qs;
    // Four bytes like 姓名, but three characters of mixed width, so the byte count alone must not
    // decide.
    QTest::newRow("mixed four bytes") << u"A中B"_qs << u"A中B"_qs;
}

void TestTextUtils::spaceCaption()
{
    QFETCH(QString, caption);
    QFETCH(QString, spaced);
    QCOMPARE(SpaceCaption(caption), spaced);
}

// The font tests need a QGuiApplication, so the main function without a GUI would not do here.
QTEST_MAIN(TestTextUtils)
#include "TextUtilsTest.moc"
