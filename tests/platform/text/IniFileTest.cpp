// Windows INI files: GBK bytes kept exactly, Windows reading rules, write-through between
// objects and processes.

#include "platform/text/IniFile.h"
#include "platform/text/GbkCodec.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>
#include <vector>

using namespace zel::text;

namespace {

// A file that cannot be opened reads as an empty array, so a missing file fails a comparison
// against expected text instead of stopping the run.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Truncates and rewrites the file in place, without going through IniFile, so the tests also use
// it to play another program. QVERIFY and QCOMPARE return only from this helper: a failure is
// recorded, but the calling test runs on to its next line.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Expected bytes made here depend on the project's own codec. gbkFileKeepsBytes spells its file
// contents as hex bytes instead, so that the file does not come from the encoder.
QByteArray gbk(const QString& text)
{
    return Gbk::encode(text);
}

} // namespace

// Qt Test calls the private slots one by one. Most tests follow one path: put known bytes on disk,
// act through an IniFile or an IniSection, then compare either the values read or the whole file
// byte for byte. Comparing the whole file is what shows that a write left the neighbouring lines
// alone.
class TestIniFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void gbkFileKeepsBytes();
    void newKeysAndSections();
    // A slot ending in _data fills a table for the slot of the same name, which then runs once per
    // row.
    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void floatRoundTrip_data();
    void floatRoundTrip();
    void sectionListing();
    void eraseAndDelete();
    void writeReadsBackUnchanged_data();
    void writeReadsBackUnchanged();
    void bytesRoundTrip();
    void refusedWrites_data();
    void refusedWrites();
    void unencodableValueBecomesQuestionMark();
    void noFileCreatedByReading();
    void missingFolderFailsWrite();
    void unreadableFileNotOverwritten();
    void permissionsKept();
    void objectsShareWrites();
    void otherProcessWriteSeen();
    void concurrentWriters();
    void memoryDocumentReadsAndWrites();
    void memoryDocumentLineEnds_data();
    void memoryDocumentLineEnds();
    void manyNames();
    void sectionReadInAnyOrder();
    void sectionKeepsWhatItTook();

private:
    // Only builds a name inside the current temporary folder and creates nothing, so a test
    // decides itself whether the file exists.
    QString path(const QString& name = u"test.ini"_qs) const { return dir_->filePath(name); }
    // Owns the folder on disk. Replacing the pointer deletes the previous folder with its
    // contents.
    std::unique_ptr<QTemporaryDir> dir_;
};

// Qt Test runs this before every test function and before every data row, so each row starts with
// an empty folder. The rows that depend on a missing file need this.
void TestIniFile::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// A GBK file with Chinese names, mixed line ends, a comment, blanks and a last line without
// a line end: changing one value rewrites that line only.
void TestIniFile::gbkFileKeepsBytes()
{
    // The file is cut into head, old value and tail so that the expected result can be put
    // together from the same pieces, with nothing but the value exchanged.
    const QByteArray head = "; settings\r\n"
                            "[Control]\r\n"
                            "InfoPlat=\xD7\xCA\xD4\xB4\xD6\xD0\xD0\xC4\r\n" // 资源中心
                            "  Mutex = 1 \n"
                            "\r\n"
                            "[\xC9\xE8\xB1\xB8\xB9\xDC\xC0\xED]\r\n" // [设备管理]
                            "\xCA\xB9\xD3\xC3\xC7\xE9\xBF\xF6=";     // 使用情况=
    const QByteArray oldValue = "0";
    // The tail opens with the line end of the line to be changed. The expected texts below drop
    // those two bytes with mid(2), because they spell the rewritten line with its own CR LF.
    const QByteArray tail = "\r\n"
                            "\xE0\x5D\xBC\xFE=x\r\n" // 郵件=x ("]" as second byte)
                            "[Login]\n"
                            "UserName=\xCF\xB5\xCD\xB3\xB9\xDC\xC0\xED\xD4\xB1"; // 系统管理员
    writeAll(path(), head + oldValue + tail);

    IniFile ini(path());
    QCOMPARE(ini.readString(u"Control"_qs, u"InfoPlat"_qs), u"资源中心"_qs);
    QCOMPARE(ini.readString(u"CONTROL"_qs, u"mutex"_qs), u"1"_qs);
    // The default is true, so false can come only from the stored "0".
    QCOMPARE(ini.readBool(u"设备管理"_qs, u"使用情况"_qs, true), false);
    // The first character of this key is the bytes E0 5D, and 5D alone is "]". A parser working on
    // single bytes could take it for a bracket.
    QCOMPARE(ini.readString(u"设备管理"_qs, u"郵件"_qs), u"x"_qs);
    QCOMPARE(ini.readString(u"login"_qs, u"USERNAME"_qs), u"系统管理员"_qs);

    QVERIFY(ini.writeBool(u"设备管理"_qs, u"使用情况"_qs, true));
    // The last line, UserName, must still have no line end: the write touches neither that nor the
    // bare LF after "[Login]".
    QCOMPARE(readAll(path()), head + "1\r\n" + tail.mid(2));

    // Writing the same value again leaves the file as it is.
    QVERIFY(ini.writeString(u"设备管理"_qs, u"使用情况"_qs, u"1"_qs));
    QCOMPARE(readAll(path()), head + "1\r\n" + tail.mid(2));

    // The key keeps its spelling and the blanks before "=".
    QVERIFY(ini.writeInteger(u"control"_qs, u"MUTEX"_qs, 0));
    QByteArray expected = head + "1\r\n" + tail.mid(2);
    // On the value side nothing is kept: the blank after "=", the blank after the old value and
    // the bare LF all go, and the new line ends in CR LF.
    expected.replace("  Mutex = 1 \n", "  Mutex =0\r\n");
    QCOMPARE(readAll(path()), expected);
}

void TestIniFile::newKeysAndSections()
{
    // The text holds both awkward places for an insertion: a blank line that closes [A], and a
    // last line without a line end. Were "w=4" appended as it is, the result would be "y=2w=4", so
    // the line end has to be added first.
    writeAll(path(), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2");
    IniFile ini(path());
    QVERIFY(ini.writeString(u"a"_qs, u"z"_qs, u"3"_qs));      // end of [A], before the blank line
    QVERIFY(ini.writeString(u"B"_qs, u"w"_qs, u"4"_qs));      // last line had no line end
    QVERIFY(ini.writeString(u"新节"_qs, u"键"_qs, u"值"_qs)); // new section at the end
    // The new section is set off by a blank line from what stands before it. The fresh file below
    // gets no such line, as nothing precedes its section.
    QCOMPARE(readAll(path()),
             QByteArray("[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\nw=4\r\n\r\n[") + gbk(u"新节"_qs) + "]\r\n"
                 + gbk(u"键=值"_qs) + "\r\n");

    // A new file starts with its section line.
    IniFile fresh(path(u"new.ini"_qs));
    QVERIFY(fresh.writeBool(u"Splash"_qs, u"Display"_qs, false));
    QCOMPARE(readAll(path(u"new.ini"_qs)), QByteArray("[Splash]\r\nDisplay=0\r\n"));
}

void TestIniFile::readString_data()
{
    // The value "<default>" marks a row where the key must not be found. readString passes that
    // same text as the default, so one column covers both outcomes.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("= in value") << QByteArray("[S]\nk=a=b==c\n") << u"S"_qs << u"k"_qs << u"a=b==c"_qs;
    // Blanks and tabs go inside the brackets, around the key and around the value; the blank
    // within "v w" stays.
    QTest::newRow("blanks trimmed") << QByteArray("[ S ]\n\t k \t= \t v w \t\r\n") << u"S"_qs << u"k"_qs << u"v w"_qs;
    // The order of steps shows here: the outer blanks are cut first, then the quotes come off, and
    // the blanks that stood inside the quotes are kept.
    QTest::newRow("double quotes") << QByteArray("[S]\nk= \" v \" \n") << u"S"_qs << u"k"_qs << u" v "_qs;
    QTest::newRow("single quotes") << QByteArray("[S]\nk='v'\n") << u"S"_qs << u"k"_qs << u"v"_qs;
    QTest::newRow("one pair only") << QByteArray("[S]\nk=\"\"v\"\"\n") << u"S"_qs << u"k"_qs << u"\"v\""_qs;
    QTest::newRow("unmatched quotes kept") << QByteArray("[S]\nk=\"v'\n") << u"S"_qs << u"k"_qs << u"\"v'"_qs;
    // A single character cannot be both the opening and the closing quote, so it stays as the
    // value.
    QTest::newRow("lone quote kept") << QByteArray("[S]\nk=\"\n") << u"S"_qs << u"k"_qs << u"\""_qs;
    QTest::newRow("empty value") << QByteArray("[S]\nk=\n") << u"S"_qs << u"k"_qs << QString();
    QTest::newRow("case-insensitive names")
        << QByteArray("[GridColor]\nFieldList=a,b\n") << u"gRIDcOLOR"_qs << u"fieldlist"_qs << u"a,b"_qs;
    // Case folding reaches beyond ASCII: the stored Ａ and Ｂ are two-byte GBK characters and must
    // match their small forms.
    QTest::newRow("full-width letters fold") << gbk(u"[表Ａ]\n键Ｂ=1\n"_qs) << u"表ａ"_qs << u"键ｂ"_qs << u"1"_qs;
    // A plain prefix followed by wide letters: a comparison that starts out on ASCII must still
    // fold correctly once it meets the first wide character.
    QTest::newRow("ascii then wide letters") << gbk(u"[Ab表]\nxＹ=1\n"_qs) << u"aB表"_qs << u"Xｙ"_qs << u"1"_qs;
    QTest::newRow("long names in mixed case")
        << QByteArray("[S]\nDBEdit12_BorderStyle=1\n") << u"s"_qs << u"dbedit12_borderSTYLE"_qs << u"1"_qs;
    // "@" and "[" stand beside the capitals, "`" and "{" beside the small letters: no case of
    // each other.
    QTest::newRow("signs beside the letters")
        << QByteArray("[S]\nAB@[cd=1\n") << u"S"_qs << u"ab`{cd"_qs << u"<default>"_qs;
    // The name asked for is not ASCII, yet it folds to a plain "k". A non-ASCII name therefore
    // cannot be ruled out just because the stored key is all ASCII.
    QTest::newRow("kelvin sign folds to k") << QByteArray("[S]\nkey=1\n") << u"S"_qs << u"\u212Aey"_qs << u"1"_qs;
    // Same length and same start, with only the last letter different, so a match on length or on
    // a prefix is not enough.
    QTest::newRow("names differing in one letter")
        << QByteArray("[S]\nDBEdit1_Left=1\n") << u"s"_qs << u"dbedit1_lefu"_qs << u"<default>"_qs;
    // Colons, backslashes and dots in a section name are ordinary characters.
    QTest::newRow("windows path section")
        << QByteArray("[C:\\data\\x.mdb]\nPWD=abc\n") << u"c:\\DATA\\x.mdb"_qs << u"PWD"_qs << u"abc"_qs;
    QTest::newRow("unix path section") << QByteArray("[/home/a/b.mdb]\nPWD=q\n") << u"/home/a/b.mdb"_qs << u"pwd"_qs
                                       << u"q"_qs;
    QTest::newRow("chinese value") << gbk(u"[S]\nk=标签\n"_qs) << u"S"_qs << u"k"_qs << u"标签"_qs;
    QTest::newRow("first of repeated keys") << QByteArray("[S]\nk=1\nK=2\n") << u"S"_qs << u"k"_qs << u"1"_qs;
    // The second [s] is not merged into the first: "j" exists only there and so is not found.
    QTest::newRow("first of repeated sections")
        << QByteArray("[S]\nk=1\n[s]\nk=2\nj=3\n") << u"S"_qs << u"j"_qs << u"<default>"_qs;
    QTest::newRow("comment is no key") << QByteArray("[S]\n;k=1\n") << u"S"_qs << u";k"_qs << u"<default>"_qs;
    QTest::newRow("key before any section") << QByteArray("k=1\n[S]\n") << u"S"_qs << u"k"_qs << u"<default>"_qs;
    QTest::newRow("key of another section") << QByteArray("[S]\n[T]\nk=1\n") << u"S"_qs << u"k"_qs << u"<default>"_qs;
}

// Runs each row twice, once through the file object and once through a section taken from it, and
// requires the same answer from both.
void TestIniFile::readString()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    writeAll(path(), file);
    IniFile ini(path());
    QCOMPARE(ini.readString(section, key, u"<default>"_qs), value);
    // Existence is checked apart from the value, so an empty value, as in "k=", still counts as
    // present.
    QCOMPARE(ini.valueExists(section, key), value != u"<default>"_qs);
    // A section taken once reads as the file does.
    const IniSection taken = ini.section(section);
    QCOMPARE(taken.readString(key, u"<default>"_qs), value);
    QCOMPARE(taken.valueExists(key), value != u"<default>"_qs);
    // A default the stored text spells, or nearly spells, changes nothing.
    QCOMPARE(taken.readString(key, value), value);
    // Rows without the key are left out, because there the altered default itself would rightly
    // come back.
    if (value != u"<default>"_qs) {
        // A default that is longer and in another case: for "v w" it is "V Wx". The stored
        // spelling must come back.
        QCOMPARE(taken.readString(key, value.toUpper() + u'x'), value);
        // A default that goes wrong only in its last character: for "v w" it is "v ?". An empty
        // value has nothing to cut, so it is tried with an empty default.
        QCOMPARE(taken.readString(key, value.isEmpty() ? QString() : value.chopped(1) + u'?'), value);
    }
}

// -99 stands for "not a number, default returned". No row stores -99 as its text, so the two cases
// cannot be mixed up.
void TestIniFile::readInteger_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << QByteArray("344") << 344;
    QTest::newRow("negative") << QByteArray("-16777201") << -16777201;
    QTest::newRow("plus") << QByteArray("+5") << 5;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("minus zero") << QByteArray("-0") << 0;
    QTest::newRow("nine digits") << QByteArray("-999999999") << -999999999;
    // Ten digits can still fit an int, so the digit count alone does not decide on overflow;
    // compare the overflow row, which has ten digits too.
    QTest::newRow("ten digits") << QByteArray("1234567890") << 1234567890;
    QTest::newRow("minus alone") << QByteArray("-") << -99;
    QTest::newRow("sign twice") << QByteArray("--5") << -99;
    QTest::newRow("sign after") << QByteArray("5-") << -99;
    QTest::newRow("blank inside") << QByteArray("1 2") << -99;
    QTest::newRow("blanks") << QByteArray("  7  ") << 7;
    QTest::newRow("dollar hex") << QByteArray("$C0C0C0") << 0xC0C0C0;
    QTest::newRow("0x hex") << QByteArray("0x1f") << 31;
    // Eight hex digits are taken as a 32-bit pattern: FF00000F is 4278190095, and less 4294967296
    // that gives -16777201.
    QTest::newRow("system colour in hex") << QByteArray("$FF00000F") << -16777201;
    QTest::newRow("negative hex") << QByteArray("-$10") << -16;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
    // The positive number 2147483648 does not fit an int, so the literal is written as long long
    // and cast back. The cell must have the column's type, int.
    QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483648LL);
    // One above the largest int gives the default; it must not wrap round to a negative number.
    QTest::newRow("overflow") << QByteArray("2147483648") << -99;
    // Nine hex digits need 33 bits. Keeping just the low 32 would give 0, which looks like a valid
    // value.
    QTest::newRow("hex overflow") << QByteArray("$100000000") << -99;
    // Text after the digits spoils the whole value: the result is the default, not 12.
    QTest::newRow("trailing text") << QByteArray("12abc") << -99;
    QTest::newRow("decimal point") << QByteArray("1.0") << -99;
    QTest::newRow("bare $") << QByteArray("$") << -99;
    QTest::newRow("bare 0x") << QByteArray("0x") << -99;
    // The key is there but has no text, and this too gives the default.
    QTest::newRow("empty") << QByteArray("") << -99;
}

void TestIniFile::readInteger()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    writeAll(path(), "[S]\nk=" + text + "\n");
    QCOMPARE(IniFile(path()).readInteger(u"S"_qs, u"k"_qs, -99), value);
}

// Each row is read with both defaults. Equal columns mean that the stored text decided; columns
// that differ mean that the default came back.
void TestIniFile::readBool_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("whenDefaultFalse");
    QTest::addColumn<bool>("whenDefaultTrue");

    QTest::newRow("1") << QByteArray("[S]\nk=1\n") << true << true;
    QTest::newRow("0") << QByteArray("[S]\nk=0\n") << false << false;
    // Any number but 0 counts as true, negative ones included, as the next row shows.
    QTest::newRow("2") << QByteArray("[S]\nk=2\n") << true << true;
    QTest::newRow("-1") << QByteArray("[S]\nk=-1\n") << true << true;
    // Words are not understood: "True" is not a number, so the result follows the default.
    QTest::newRow("True") << QByteArray("[S]\nk=True\n") << false << true;
    QTest::newRow("empty") << QByteArray("[S]\nk=\n") << false << true;
    QTest::newRow("missing key") << QByteArray("[S]\nj=1\n") << false << true;
    QTest::newRow("missing file") << QByteArray() << false << true;
}

void TestIniFile::readBool()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, whenDefaultFalse);
    QFETCH(bool, whenDefaultTrue);
    // The row with empty bytes stands for a missing file, so nothing is written and the folder
    // stays empty.
    if (!file.isEmpty())
        writeAll(path(), file);
    IniFile ini(path());
    QCOMPARE(ini.readBool(u"S"_qs, u"k"_qs, false), whenDefaultFalse);
    QCOMPARE(ini.readBool(u"S"_qs, u"k"_qs, true), whenDefaultTrue);
}

// The text column fixes the written form: a point as decimal sign, no padding zeros, and a capital
// E without a plus sign when an exponent is needed. 0.0001 is still written out, while 1.5e-7
// takes an exponent.
void TestIniFile::floatRoundTrip_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("plain") << 1.5 << QByteArray("1.5");
    QTest::newRow("tenth") << 0.1 << QByteArray("0.1");
    QTest::newRow("negative") << -0.25 << QByteArray("-0.25");
    QTest::newRow("integer") << 100.0 << QByteArray("100");
    // Fifteen digits are written in full; 1e20 in the next row takes the exponent form.
    QTest::newRow("15 digits") << 123456789012345.0 << QByteArray("123456789012345");
    QTest::newRow("large") << 1e20 << QByteArray("1E20");
    QTest::newRow("1e-4") << 0.0001 << QByteArray("0.0001");
    QTest::newRow("small") << 1.5e-7 << QByteArray("1.5E-7");
    QTest::newRow("zero") << 0.0 << QByteArray("0");
}

void TestIniFile::floatRoundTrip()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    IniFile ini(path());
    QVERIFY(ini.writeFloat(u"S"_qs, u"f"_qs, value));
    // The raw bytes are compared as well, because QCOMPARE on doubles accepts a tiny relative
    // difference and so would not notice a lost last digit.
    QCOMPARE(ini.readBytes(u"S"_qs, u"f"_qs), text);
    QCOMPARE(ini.readFloat(u"S"_qs, u"f"_qs, -1), value);

    // The file changes behind the open object, which must read the new text. Reading is wider than
    // writing: a small "e" and a plus sign are accepted, but a decimal comma is not, so "1,5"
    // gives the default and not 1.
    writeAll(path(), "[S]\nf=2.5e+3\ng=1,5\nh=abc\n");
    QCOMPARE(ini.readFloat(u"S"_qs, u"f"_qs, -1), 2500.0);
    QCOMPARE(ini.readFloat(u"S"_qs, u"g"_qs, -1), -1.0);
    QCOMPARE(ini.readFloat(u"S"_qs, u"h"_qs, -1), -1.0);
}

void TestIniFile::sectionListing()
{
    // 应用 appears twice, and its first part holds a comment and a repeated key, so the lists below
    // show what is left out.
    writeAll(path(),
             gbk(u"[应用]\nFieldList=a\nClassField=\"b\"\n;c=1\nfieldlist=x\n"
                 "[Empty]\n\n[应用]\nlater=1\n[Grid]\nHCenterText=t\n"_qs));
    IniFile ini(path());
    // A repeated name is listed once, at its first place. An empty section is listed too, although
    // sectionExists denies it below.
    QCOMPARE(ini.readSections(), (QStringList{u"应用"_qs, u"Empty"_qs, u"Grid"_qs}));
    // The comment, the repeat "fieldlist" and the key "later" from the second 应用 are all missing;
    // the names keep the spelling of the file.
    QCOMPARE(ini.readSection(u"应用"_qs), (QStringList{u"FieldList"_qs, u"ClassField"_qs}));
    // Values come out as a reader sees them, so ClassField has lost its quotes.
    QCOMPARE(ini.readSectionValues(u"应用"_qs), (QStringList{u"FieldList=a"_qs, u"ClassField=b"_qs}));
    QVERIFY(ini.sectionExists(u"grid"_qs));
    QVERIFY(!ini.sectionExists(u"Empty"_qs)); // a section exists when it holds a key
    QVERIFY(!ini.sectionExists(u"None"_qs));
    QVERIFY(ini.readSection(u"None"_qs).isEmpty());
}

void TestIniFile::eraseAndDelete()
{
    writeAll(path(), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nY=3\r\nz=4\r\n[a]\r\nw=5\r\n[C]\r\nv=6\r\n");
    IniFile ini(path());
    // Both "y=2" and "Y=3" have to go. If only the first went, the second would become visible and
    // the key would seem to have changed its value instead of vanishing.
    QVERIFY(ini.deleteKey(u"b"_qs, u"y"_qs));
    QCOMPARE(readAll(path()), QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\nz=4\r\n[a]\r\nw=5\r\n[C]\r\nv=6\r\n"));
    QVERIFY(ini.eraseSection(u"A"_qs)); // both sections of that name
    // The blank line after "x=1" belonged to [A] and goes with it.
    QCOMPARE(readAll(path()), QByteArray("[B]\r\nz=4\r\n[C]\r\nv=6\r\n"));
    QCOMPARE(ini.readString(u"A"_qs, u"w"_qs, u"gone"_qs), u"gone"_qs);

    // Removing something that is not there counts as success and leaves the bytes as they were.
    const QByteArray before = readAll(path());
    QVERIFY(ini.deleteKey(u"B"_qs, u"none"_qs));
    QVERIFY(ini.deleteKey(u"none"_qs, u"z"_qs));
    QVERIFY(ini.eraseSection(u"none"_qs));
    QCOMPARE(readAll(path()), before);
}

// Values that Windows would read back altered (blanks at the ends, enclosing quotes) are
// written so that they read back as written.
void TestIniFile::writeReadsBackUnchanged_data()
{
    // The second column is the exact line expected on disk, so a row shows whether quotes were
    // added as well as what comes back.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("plain") << u"a b"_qs << QByteArray("k=a b");
    QTest::newRow("leading blank") << u" a"_qs << QByteArray("k=\" a\"");
    QTest::newRow("trailing tab") << u"a\t"_qs << QByteArray("k=\"a\t\"");
    // A reader takes off one pair of quotes, so a value that has its own pair needs a second one
    // around it.
    QTest::newRow("quoted") << u"\"a\""_qs << QByteArray("k=\"\"a\"\"");
    QTest::newRow("single-quoted") << u"'a'"_qs << QByteArray("k=\"'a'\"");
    // A quote in the middle is not taken off by a reader, so no extra pair is written.
    QTest::newRow("quote inside") << u"a\"b"_qs << QByteArray("k=a\"b");
    QTest::newRow("equals") << u"x=y"_qs << QByteArray("k=x=y");
    QTest::newRow("empty") << QString() << QByteArray("k=");
    QTest::newRow("chinese") << u"泽尔用户手册.doc"_qs << "k=" + gbk(u"泽尔用户手册.doc"_qs);
}

void TestIniFile::writeReadsBackUnchanged()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    IniFile ini(path());
    QVERIFY(ini.writeString(u"S"_qs, u"k"_qs, value));
    // The file did not exist before the write, so its whole content is known: the section line and
    // this one line.
    QCOMPARE(readAll(path()), "[S]\r\n" + line + "\r\n");
    QCOMPARE(ini.readString(u"S"_qs, u"k"_qs), value);
}

// Scrambled passwords are arbitrary bytes: every byte but CR and LF survives.
void TestIniFile::bytesRoundTrip()
{
    QByteArray all;
    // Starts at 1 because a NUL byte is refused, as refusedWrites shows. Without CR and LF, 253
    // byte values remain.
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            all.append(char(b));
    }
    IniFile ini(path());
    // The other values strain the quoting: high bytes first and low bytes last, a value already in
    // quotes, one with a leading blank that ends in a lone GBK lead byte, and one ending in a tab.
    const QByteArray values[] = {all, all.right(40) + all.left(40), "\"" + all + "\"", QByteArray(" \x81"),
                                 QByteArray("\xFE\t")};
    for (const QByteArray& value : values) {
        // Section and key stay the same through the loop, so every value after the first replaces
        // an existing line.
        QVERIFY(ini.writeBytes(u"C:\\db\\x.mdb"_qs, u"PWD"_qs, value));
        QCOMPARE(ini.readBytes(u"c:\\DB\\x.mdb"_qs, u"pwd"_qs), value);
        // A second object reads the value too, besides the one that wrote it.
        QCOMPARE(IniFile(path()).readBytes(u"C:\\db\\x.mdb"_qs, u"PWD"_qs), value);
    }
}

// Each row would damage the file's structure or could not be stored under its name. A line break
// in a value would start a new line, and a key beginning with ";" or "[" would read back as a
// comment or a section line.
void TestIniFile::refusedWrites_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("CR in value") << u"S"_qs << u"k"_qs << QByteArray("a\rb");
    QTest::newRow("LF in value") << u"S"_qs << u"k"_qs << QByteArray("a\nb");
    // The length is given because the constructor would otherwise stop at the NUL and leave a
    // harmless "a".
    QTest::newRow("NUL in value") << u"S"_qs << u"k"_qs << QByteArray("a\0b", 3);
    // A key of blanks is empty once trimmed, and names are trimmed on reading.
    QTest::newRow("empty key") << u"S"_qs << u" "_qs << QByteArray("v");
    QTest::newRow("= in key") << u"S"_qs << u"a=b"_qs << QByteArray("v");
    QTest::newRow("comment key") << u"S"_qs << u";k"_qs << QByteArray("v");
    QTest::newRow("bracket key") << u"S"_qs << u"[k"_qs << QByteArray("v");
    QTest::newRow("LF in key") << u"S"_qs << u"a\nb"_qs << QByteArray("v");
    QTest::newRow("empty section") << QString() << u"k"_qs << QByteArray("v");
    QTest::newRow("] in section") << u"a]b"_qs << u"k"_qs << QByteArray("v");
    // Names are treated more strictly than values: a character outside GBK becomes "?" in a value,
    // but in a name that would address a different section or key.
    QTest::newRow("section not in GBK") << u"\u0E01"_qs << u"k"_qs << QByteArray("v");
    QTest::newRow("key not in GBK") << u"S"_qs << u"\U0001F600"_qs << QByteArray("v");
}

void TestIniFile::refusedWrites()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    const QByteArray before = "[S]\r\nk=old\r\n";
    writeAll(path(), before);
    IniFile ini(path());
    // Each call covers one message, and Qt Test fails the test if an expected message does not
    // come. Two calls therefore demand one warning from each of the two refused writes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not writing"_qs));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not writing"_qs));
    QVERIFY(!ini.writeBytes(section, key, value));
    QVERIFY(!ini.writeString(section, key, Gbk::decode(value)));
    QCOMPARE(readAll(path()), before);

    // A "]" that is the second byte of a GBK character is no bracket.
    QVERIFY(ini.writeString(u"郵件"_qs, u"郵"_qs, u"1"_qs));
    QCOMPARE(IniFile(path()).readString(u"郵件"_qs, u"郵"_qs), u"1"_qs);
}

void TestIniFile::unencodableValueBecomesQuestionMark()
{
    IniFile ini(path());
    // The write succeeds although one character is lost: U+0E01 has no GBK form and is replaced,
    // while its neighbours are kept.
    QVERIFY(ini.writeString(u"S"_qs, u"k"_qs, u"a\u0E01中"_qs));
    QCOMPARE(ini.readString(u"S"_qs, u"k"_qs), u"a?中"_qs);
}

void TestIniFile::noFileCreatedByReading()
{
    const QString file = path(u"ini/zel2000.ini"_qs);
    // The folder is made so that a file could be created in it. Without the folder, the checks
    // below would pass even if reading tried to create one.
    QVERIFY(QDir(dir_->path()).mkdir(u"ini"_qs));
    IniFile ini(file);
    QCOMPARE(ini.readString(u"Control"_qs, u"InfoPlat"_qs, u"资源中心"_qs), u"资源中心"_qs);
    QCOMPARE(ini.readInteger(u"Control"_qs, u"LoginCount"_qs, 3), 3);
    QVERIFY(!ini.valueExists(u"Control"_qs, u"Mutex"_qs));
    QVERIFY(!ini.sectionExists(u"Control"_qs));
    QVERIFY(ini.readSections().isEmpty());
    // Deleting from a file that does not exist succeeds without creating it.
    QVERIFY(ini.deleteKey(u"Control"_qs, u"Mutex"_qs));
    QVERIFY(ini.eraseSection(u"Control"_qs));
    QVERIFY(!QFile::exists(file));
    // Hidden entries are listed too, so a leftover helper file would also be noticed.
    QCOMPARE(QDir(dir_->path() + u"/ini"_qs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestIniFile::missingFolderFailsWrite()
{
    const QString file = path(u"missing/zel.ini"_qs);
    IniFile ini(file);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot write"_qs));
    QVERIFY(!ini.writeString(u"S"_qs, u"k"_qs, u"v"_qs));
    QVERIFY(!QFileInfo::exists(path(u"missing"_qs)));
    // The refused value must not live on in memory: a reader gets the default, in step with the
    // disk.
    QCOMPARE(ini.readString(u"S"_qs, u"k"_qs, u"d"_qs), u"d"_qs);
}

void TestIniFile::unreadableFileNotOverwritten()
{
    const QString locked = path(u"locked.ini"_qs);
    writeAll(locked, "[S]\nk=v\n");
    // The file can be written but not read. Taking it for empty would replace it with the new key
    // alone and lose "k=v".
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    // Some accounts, such as root, can read the file whatever its permissions, and then the case
    // cannot be set up.
    if (QFile(locked).open(QIODevice::ReadOnly))
        QSKIP("running with rights that read any file");
    IniFile lockedIni(locked);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot read"_qs));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not writing"_qs));
    QVERIFY(!lockedIni.writeString(u"S"_qs, u"j"_qs, u"w"_qs));
    // Reading is allowed again only so that the test can compare the content.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readAll(locked), QByteArray("[S]\nk=v\n"));
}

// The file is replaced on every write; it keeps its permissions.
void TestIniFile::permissionsKept()
{
    writeAll(path(), "[S]\nk=1\n");
    // Group read is set on purpose: a newly created replacement file might well lack it, so its
    // survival shows that the mode was carried over.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path(), mode));
    IniFile ini(path());
    QVERIFY(ini.writeInteger(u"S"_qs, u"k"_qs, 2));
    // Qt also reports the rights of the current user in separate bits, which were not part of the
    // mode set above, so they are masked out.
    QCOMPARE(QFile::permissions(path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), mode);
}

void TestIniFile::objectsShareWrites()
{
    IniFile a(path());
    // The folder "sub" does not exist, so the path has to be simplified as text for both objects
    // to mean the same file.
    IniFile b(dir_->path() + u"/./sub/../test.ini"_qs);
    // This reads before the file exists, so the object has already seen "missing" when the other
    // one writes. It must not hold on to that answer.
    QCOMPARE(b.readString(u"Login"_qs, u"UserName"_qs, u"admin"_qs), u"admin"_qs);
    QVERIFY(a.writeString(u"Login"_qs, u"UserName"_qs, u"张三"_qs));
    QCOMPARE(b.readString(u"login"_qs, u"username"_qs), u"张三"_qs);
    QVERIFY(b.writeBool(u"Control"_qs, u"Link"_qs, true));
    QVERIFY(a.readBool(u"Control"_qs, u"Link"_qs, false));
    QVERIFY(b.deleteKey(u"Login"_qs, u"UserName"_qs));
    QVERIFY(!a.valueExists(u"Login"_qs, u"UserName"_qs));
}

// Another process rewrites the file: in place with the same size, then by renaming a new
// file over it, then by deleting it.
void TestIniFile::otherProcessWriteSeen()
{
    IniFile ini(path());
    QVERIFY(ini.writeString(u"S"_qs, u"k"_qs, u"aaaa"_qs));
    QCOMPARE(ini.readString(u"S"_qs, u"k"_qs), u"aaaa"_qs);

    // Both texts are 13 bytes long, so the file size gives no hint that anything changed.
    writeAll(path(), "[S]\r\nk=bbbb\r\n");
    QCOMPARE(ini.readString(u"S"_qs, u"k"_qs), u"bbbb"_qs);

    writeAll(path(u"other.ini"_qs), "[S]\r\nk=cccc\r\n");
    // The rename puts a different file under the same name, while the object still knows the old
    // one.
    QVERIFY(::rename(QFile::encodeName(path(u"other.ini"_qs)).constData(), QFile::encodeName(path()).constData()) == 0);
    QCOMPARE(ini.readString(u"S"_qs, u"k"_qs), u"cccc"_qs);

    // A write now keeps the other process's content.
    QVERIFY(ini.writeString(u"S"_qs, u"j"_qs, u"1"_qs));
    QCOMPARE(readAll(path()), QByteArray("[S]\r\nk=cccc\r\nj=1\r\n"));

    // After the removal the old content must not be served from memory.
    QVERIFY(QFile::remove(path()));
    QCOMPARE(ini.readString(u"S"_qs, u"k"_qs, u"none"_qs), u"none"_qs);

    // A document kept in memory after its last holder went still sees a change made meanwhile.
    {
        // The inner block ends the object's life before the file is changed, so no IniFile for
        // this path is in use in between except the outer one.
        IniFile first(path());
        QVERIFY(first.writeString(u"S"_qs, u"k"_qs, u"dddd"_qs));
    }
    writeAll(path(), "[S]\r\nk=eeeee\r\n");
    QCOMPARE(IniFile(path()).readString(u"S"_qs, u"k"_qs), u"eeeee"_qs);
}

// Writers in several threads through their own objects: no write is lost.
void TestIniFile::concurrentWriters()
{
    // Four threads with 25 keys each make 100 writes to one file. Each thread has a section of its
    // own, but a write replaces the whole file, so one based on old content would drop another
    // thread's keys.
    constexpr int threads = 4;
    constexpr int keys = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The results
        // of the writes are not checked here; a lost one shows up in the counts below.
        workers.emplace_back([this, t] {
            IniFile ini(path());
            for (int k = 0; k < keys; ++k)
                ini.writeInteger(u"T"_qs + QString::number(t), u"k"_qs + QString::number(k), k);
        });
    }
    // All threads must have ended before the file is judged, and a std::thread destroyed without a
    // join would end the program.
    for (std::thread& w : workers)
        w.join();
    IniFile ini(path());
    for (int t = 0; t < threads; ++t) {
        QCOMPARE(ini.readSection(u"T"_qs + QString::number(t)).size(), keys);
        QCOMPARE(ini.readInteger(u"t"_qs + QString::number(t), u"K24"_qs, -1), 24);
    }
}

// A document made from text: Windows reading rules (names without case, the first of two keys
// with one name), a write that changes the first of them and keeps every other line as it was,
// and no file anywhere.
void TestIniFile::memoryDocumentReadsAndWrites()
{
    const QString previous = QDir::currentPath();
    // The guard restores the working folder even when a failed check leaves the function early;
    // otherwise later tests would run from a folder that gets deleted.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    // The working folder becomes the empty temporary one, so a file created under a relative name
    // would land there and be found by the last check.
    QVERIFY(QDir::setCurrent(dir_->path()));
    const QString text = u"[人员-12]\r\n"
                         "Formwidth = 800\r\n"
                         "; 注释\r\n"
                         "DBEdit1_Left=10\r\n"
                         "dbedit1_left=99\r\n"
                         "Caption=\"  带空格  \"\r\n"
                         "[CalcField]\r\n"
                         "CalcFieldCount=1\r\n"_qs;
    auto ini = IniFile::fromText(text);
    QVERIFY(ini->fileName().isEmpty());
    QCOMPARE(ini->text(), text);
    QCOMPARE(ini->readInteger(u"人员-12"_qs, u"DBEDIT1_LEFT"_qs, -1), 10);
    QCOMPARE(ini->readInteger(u"人员-12"_qs, u"formWIDTH"_qs, -1), 800);
    QCOMPARE(ini->readString(u"人员-12"_qs, u"Caption"_qs), u"  带空格  "_qs);
    QCOMPARE(ini->readSection(u"人员-12"_qs), QStringList({u"Formwidth"_qs, u"DBEdit1_Left"_qs, u"Caption"_qs}));
    QCOMPARE(ini->readSections(), QStringList({u"人员-12"_qs, u"CalcField"_qs}));

    // The name is given in a third spelling. The line found first changes to 42 and keeps its own
    // spelling, and the repeat with 99 stays.
    QVERIFY(ini->writeInteger(u"人员-12"_qs, u"dbEdit1_LEFT"_qs, 42));
    // Brackets within a value are plain text; only the start of a line makes a section.
    QVERIFY(ini->writeString(u"calcfield"_qs, u"CalcField0"_qs, u"合计:[a]+[b]"_qs));
    QVERIFY(ini->writeInteger(u"TitlePanel"_qs, u"k"_qs, 1));
    QCOMPARE(ini->text(),
             u"[人员-12]\r\n"
             "Formwidth = 800\r\n"
             "; 注释\r\n"
             "DBEdit1_Left=42\r\n"
             "dbedit1_left=99\r\n"
             "Caption=\"  带空格  \"\r\n"
             "[CalcField]\r\n"
             "CalcFieldCount=1\r\n"
             "CalcField0=合计:[a]+[b]\r\n"
             "\r\n"
             "[TitlePanel]\r\n"
             "k=1\r\n"_qs);
    QVERIFY(ini->deleteKey(u"人员-12"_qs, u"DBEdit1_Left"_qs));
    // The default shows that both lines are gone. Had the repeat stayed, this would read 99.
    QCOMPARE(ini->readInteger(u"人员-12"_qs, u"DBEdit1_Left"_qs, -1), -1);
    QVERIFY(ini->eraseSection(u"TitlePanel"_qs));
    QVERIFY(!ini->sectionExists(u"TitlePanel"_qs));

    // Another document of the same text is a document of its own.
    QCOMPARE(IniFile::fromText(text)->readInteger(u"人员-12"_qs, u"DBEdit1_Left"_qs, -1), 10);
    QVERIFY(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestIniFile::memoryDocumentLineEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // An empty text gives an empty document, without a line end of its own.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("LF") << u"[S]\nk=1\n"_qs << u"[S]\r\nk=1\r\n"_qs;
    // A lone CR ends a line as well, and the last line is given the line end it lacked.
    QTest::newRow("CR") << u"[S]\rk=1"_qs << u"[S]\r\nk=1\r\n"_qs;
    // CR LF counts as one line end, so the LF after it makes exactly one blank line and not two.
    QTest::newRow("mixed, blank line kept") << u"[S]\r\n\nk=1\r"_qs << u"[S]\r\n\r\nk=1\r\n"_qs;
}

// Whatever line ends the text comes with, the document's lines end in CR LF.
void TestIniFile::memoryDocumentLineEnds()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    auto ini = IniFile::fromText(text);
    QCOMPARE(ini->text(), expected);
    // The empty row has no key to read.
    if (!text.isEmpty())
        QCOMPARE(ini->readInteger(u"s"_qs, u"K"_qs, -1), 1);
}

// Hundreds of keys and sections: every one is found, in any case, and a repeated name still reads
// its first line however many names came between.
void TestIniFile::manyNames()
{
    QString text;
    for (int s = 0; s < 40; ++s) {
        text += u"[Page%1]\r\n"_qs.arg(s);
        // Each value is the section number times 1000 plus the key number, and key numbers stay
        // below 1000. No value occurs twice, so a hit in the wrong section or on the wrong key is
        // noticed: key 14 of page 7 reads 7014.
        for (int k = 0; k < 300; ++k)
            text += u"DBEdit%1_Left=%2\r\n"_qs.arg(k).arg(s * 1000 + k);
        // Repeats key 0 after 299 others, in another case. It must neither hide the first line nor
        // add to the key count of 300.
        text += u"dbedit0_LEFT=-1\r\n"_qs;
    }
    // A second page 7, in another case. The checks at the end require that it adds no section to
    // the 40 and that its key is not found.
    text += u"[page7]\r\nExtra=1\r\n"_qs;
    const auto ini = IniFile::fromText(text);
    for (int s = 0; s < 40; ++s) {
        const QString section = (s % 2 ? u"PAGE%1"_qs : u"page%1"_qs).arg(s);
        QCOMPARE(ini->keyCount(section), 300);
        for (int k = 0; k < 300; k += 7)
            QCOMPARE(ini->readInteger(section, u"dbEDIT%1_left"_qs.arg(k), -2), s * 1000 + k);
        QCOMPARE(ini->readInteger(section, u"DBEdit0_Left"_qs, -2), s * 1000);
        // Key 300 is one past the last. The default is -2 because -1 is stored in the repeated
        // lines and would not tell the two apart.
        QCOMPARE(ini->readInteger(section, u"DBEdit300_Left"_qs, -2), -2);
    }
    QCOMPARE(ini->readSections().size(), 40);
    QVERIFY(!ini->valueExists(u"Page7"_qs, u"Extra"_qs));
    QVERIFY(!ini->sectionExists(u"Page40"_qs));
}

// Provides main with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestIniFile)
// A section read key after key gives what the file's readers give, whatever the order: keys
// repeated in another case beside the one asked for still read their first line.
void TestIniFile::sectionReadInAnyOrder()
{
    QByteArray text = "[S]\r\n";
    QStringList keys;
    for (int e = 0; e < 30; ++e) {
        for (const char* suffix : {"_Font", "_Left", "_Top", "_Width", "_Height"}) {
            const QString key = u"DBEdit"_qs + QString::number(e) + QLatin1String(suffix);
            // Within an element the suffixes count from 0 to 4, so DBEdit3_Top holds 32. The
            // numbers are never negative, which sets them apart from the repeats.
            text += key.toLatin1() + '=' + QByteArray::number(e * 10 + int(keys.size() % 5)) + "\r\n";
            keys << key;
        }
        // A repeat of the element's left in another case, and one in the same spelling.
        text += "dbedit" + QByteArray::number(e) + "_LEFT=-1\r\n";
        // The repeats follow the element's own five keys. A search that went on from "_Height" and
        // took the next match for "_Left" would read -1 instead of the first line.
        text += "DBEdit" + QByteArray::number(e) + "_Top=-2\r\n";
    }
    auto ini = IniFile::fromText(QString::fromLatin1(text));
    QStringList asked = keys;
    // Beside the stored keys come the repeats' own spellings, an element that does not exist,
    // names with blanks around them, and the start of a key without its suffix.
    asked << u"dbedit3_left"_qs << u"DBEDIT4_TOP"_qs << u"DBEdit99_Left"_qs << u" DBEdit5_Width "_qs
          << u" DBEdit6_Height"_qs << u"DBEdit7"_qs;
    QStringList backwards = asked;
    std::reverse(backwards.begin(), backwards.end());
    QStringList scattered;
    for (int i = 0; i < asked.size(); ++i)
        scattered << asked[(i * 37) % asked.size()];
    for (const QStringList& order : {asked, backwards, scattered}) {
        // A new section is taken for each order, so reads made in an earlier order cannot
        // influence this one.
        const IniSection section = ini->section(u"s"_qs);
        for (const QString& key : order) {
            QCOMPARE(section.readInteger(key, -99), ini->readInteger(u"S"_qs, key, -99));
            QCOMPARE(section.readString(key, u"<default>"_qs), ini->readString(u"S"_qs, key, u"<default>"_qs));
        }
        // The same keys read as an element's name and a suffix.
        const IniSection byParts = ini->section(u"s"_qs);
        for (const QString& key : order) {
            // "DBEdit5_Width" is split into "DBEdit5" and "_Width"; the underscore goes with the
            // suffix.
            const qsizetype cut = key.indexOf(u'_');
            // Leaves out the name without an underscore and the one with a blank at its end. The
            // name with a leading blank stays in, so the two-part readers must trim that too.
            if (cut < 0 || key.endsWith(u' '))
                continue;
            const QStringView name = QStringView(key).left(cut);
            const QStringView suffix = QStringView(key).sliced(cut);
            QCOMPARE(byParts.readInteger(name, suffix, -99), ini->readInteger(u"S"_qs, key, -99));
            // This reader tells a missing key from a stored number by returning no value at all,
            // so it takes valueExists to work out the expected result.
            QCOMPARE(byParts.readStoredInteger(name, suffix, -99),
                     ini->valueExists(u"S"_qs, key) ? std::optional(ini->readInteger(u"S"_qs, key, -99))
                                                    : std::nullopt);
            QCOMPARE(byParts.valueExists(name, suffix), ini->valueExists(u"S"_qs, key));
            QCOMPARE(byParts.view(name, suffix).value_or("none"), QByteArrayView(ini->readBytes(u"S"_qs, key, "none")));
        }
    }
    QCOMPARE(ini->section(u"S"_qs).keyCount(), ini->keyCount(u"S"_qs));
}

// A section reads the document as it was when taken; a section taken afterwards sees the write. A
// missing section reads as empty.
void TestIniFile::sectionKeepsWhatItTook()
{
    writeAll(path(), "[S]\r\nk=1\r\n");
    IniFile ini(path());
    // Taken before both writes, so it must go on showing one key with the value 1, although the
    // same object then changes that key and adds another.
    const IniSection before = ini.section(u"S"_qs);
    QVERIFY(ini.writeInteger(u"S"_qs, u"k"_qs, 2));
    QVERIFY(ini.writeInteger(u"S"_qs, u"j"_qs, 3));
    QCOMPARE(before.readInteger(u"k"_qs, -1), 1);
    QVERIFY(!before.valueExists(u"j"_qs));
    QCOMPARE(before.keyCount(), 1);
    const IniSection after = ini.section(u"s"_qs);
    QCOMPARE(after.readInteger(u"k"_qs, -1), 2);
    // A view gives the stored bytes, or nothing when the key is missing; "none" makes the missing
    // case visible in a comparison.
    QCOMPARE(after.view(u"J"_qs).value_or("none"), QByteArrayView("3"));
    QCOMPARE(after.keyCount(), 2);

    const IniSection missing = ini.section(u"T"_qs);
    QCOMPARE(missing.keyCount(), 0);
    QCOMPARE(missing.readString(u"k"_qs, u"<default>"_qs), u"<default>"_qs);
    QVERIFY(!missing.view(u"k"_qs));
    // A section that was never taken from a file behaves like a missing one and returns the
    // default.
    QCOMPARE(IniSection().readInteger(u"k"_qs, 7), 7);
}

#include "IniFileTest.moc"
