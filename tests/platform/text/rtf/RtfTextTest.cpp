// Plain text of rich-text documents: destinations, escapes, Unicode with fallbacks, bad input.

#include "platform/text/RtfText.h"

#include <QtTest>

using namespace zel::text;

// Checks the conversion of RTF bytes to plain text and the test for whether data is RTF at all. Qt
// Test runs each function with a _data partner once per row of that partner's table, so a new case
// is usually just a new row. The rows are small hand-written documents, each aimed at one rule of
// the reader, and they share no state. Damaged input is expected to yield the text readable up to
// the damage, not an error.
class TestRtfText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plainText_data();
    void plainText();
    void detection_data();
    void detection();
};

void TestRtfText::plainText_data()
{
    // Names and types here must match the QFETCH calls in plainText(), and each row streams its
    // values in this column order.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // What a rich-edit control writes for two lines of Chinese text: the font name in the font
    // table is GBK too and must not leak into the text.
    QTest::newRow("rich edit document") << QByteArray("{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052"
                                                      "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n"
                                                      "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                                                      "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
                                                      "\\pard\\lang2052\\f0\\fs18\\'d6\\'d0\\'ce\\'c4 abc\\par\r\n"
                                                      "\\cf1 def\\par\r\n}\r\n")
                                        << QStringLiteral("中文 abc\r\ndef");
    // Two \par give two line ends, and only the last is removed, so a deliberate blank line at the
    // end survives.
    QTest::newRow("only one closing paragraph mark dropped")
        << QByteArray("{\\rtf1 a\\par\\par}") << QStringLiteral("a\r\n");
    QTest::newRow("line breaks in the source are not text")
        << QByteArray("{\\rtf1 ab\r\ncd\ne}") << QStringLiteral("abcde");
    QTest::newRow("tab, line, cell, row")
        << QByteArray("{\\rtf1 a\\tab b\\line c\\cell d\\row e}") << QStringLiteral("a\tb\r\nc\td\r\ne");
    // The blank after the escaped backslash is text, since control symbols, unlike control words,
    // take no delimiter. \- leaves nothing, while \_ leaves a hyphen.
    QTest::newRow("escaped symbols") << QByteArray("{\\rtf1 \\\\ \\{x\\} a\\~b\\-c\\_d}")
                                     << QStringLiteral("\\ {x} a bc-d");
    QTest::newRow("control symbol newline is a paragraph") << QByteArray("{\\rtf1 a\\\nb}") << QStringLiteral("a\r\nb");
    QTest::newRow("typographic words") << QByteArray("{\\rtf1 \\ldblquote x\\rdblquote \\emdash \\bullet}")
                                       << QStringLiteral("\u201Cx\u201D\u2014\u2022");

    // One GBK character may be written as two escapes with a formatting word between them.
    QTest::newRow("GBK character across a formatting word")
        << QByteArray("{\\rtf1 \\'d6\\b \\'d0\\b0}") << QStringLiteral("中");
    // No \ansicpg here, so this also pins GBK as the code page when none is declared.
    QTest::newRow("raw GBK bytes") << QByteArray("{\\rtf1 \xd6\xd0\xce\xc4}") << QStringLiteral("中文");

    // \uN with its fallback: the fallback characters (a plain byte, an escape) are dropped.
    QTest::newRow("unicode, default fallback of one")
        << QByteArray("{\\rtf1 \\u20013?\\u25991?!}") << QStringLiteral("中文!");
    QTest::newRow("unicode with a GBK fallback of two")
        << QByteArray("{\\rtf1\\uc2 \\u20013\\'d6\\'d0x}") << QStringLiteral("中x");
    QTest::newRow("unicode without fallback") << QByteArray("{\\rtf1\\uc0 \\u20013 x}") << QStringLiteral("中x");
    // Parameters are signed 16-bit: -10179 + 65536 = 0xD83D and -8704 + 65536 = 0xDE00, which
    // together form U+1F600.
    QTest::newRow("negative unicode, surrogate pair")
        << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << QStringLiteral("\U0001F600");
    // The group closes with one fallback character still owed; carrying the debt over would
    // swallow the a.
    QTest::newRow("fallback count ends with the group")
        << QByteArray("{\\rtf1 {\\uc1\\u20013}ab}") << QStringLiteral("中ab");
    QTest::newRow("fallback count is per group")
        << QByteArray("{\\rtf1 {\\uc2 x}\\u20013?y}") << QStringLiteral("x中y");

    // Destinations that are not body text.
    QTest::newRow("unknown optional destination")
        << QByteArray("{\\rtf1 a{\\*\\unknowndest secret {nested}}b}") << QStringLiteral("ab");
    QTest::newRow("document information")
        << QByteArray("{\\rtf1{\\info{\\title T}{\\author A}}body}") << QStringLiteral("body");
    QTest::newRow("field shows its result only")
        << QByteArray("{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}.}")
        << QStringLiteral("see link.");
    QTest::newRow("picture data") << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e47}b}") << QStringLiteral("ab");
    // The three bytes after the delimiter blank are {, } and the backslash, so y is plain text and
    // the group nesting is undisturbed.
    QTest::newRow("binary data may hold braces") << QByteArray("{\\rtf1 x\\bin3 {}\\y}") << QStringLiteral("xy");

    // Bad input gives what can be read.
    QTest::newRow("unclosed document") << QByteArray("{\\rtf1 abc") << QStringLiteral("abc");
    QTest::newRow("cut-off escape") << QByteArray("{\\rtf1 abc\\'d") << QStringLiteral("abc");
    QTest::newRow("trailing backslash") << QByteArray("{\\rtf1 abc\\") << QStringLiteral("abc");
    QTest::newRow("stray closing brace") << QByteArray("}{\\rtf1 a}") << QStringLiteral("a");
    QTest::newRow("text after the document") << QByteArray("{\\rtf1 a}b") << QStringLiteral("a");
    QTest::newRow("huge parameter") << QByteArray("{\\rtf1 \\u99999999999999999?a\\bin99999999999}")
                                    << QStringLiteral("a");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestRtfText::plainText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(rtfToPlainText(rtf), text);
}

void TestRtfText::detection_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("rtf");
    QTest::newRow("rtf") << QByteArray("{\\rtf1\\ansi x}") << true;
    QTest::newRow("leading blanks") << QByteArray(" \r\n{\\rtf1}") << true;
    // Only blanks may precede the opening brace; RTF further inside other text does not count.
    QTest::newRow("plain text") << QByteArray("备注 {\\rtf1}") << false;
    QTest::newRow("no backslash") << QByteArray("{rtf1}") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestRtfText::detection()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, rtf);
    QCOMPARE(isRtf(data), rtf);
}

QTEST_APPLESS_MAIN(TestRtfText)
#include "RtfTextTest.moc"
