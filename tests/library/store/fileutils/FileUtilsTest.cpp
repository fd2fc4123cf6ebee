// File, picture and table routines: the import size limit, the key lookup of "update" imports,
// picture fields, the user-table list, work tables, column probes, file lists, application icons,
// deleting inside the program's folders and the desktop shortcut.

#include "../../LibraryFixture.h"

#include "library/store/FileUtils.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/GbkCodec.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Query;

using namespace zel;

namespace {

// A library for a test; the fixture starts from fresh globals, so the program folder is set again.
class ProgramLibrary : public LibraryFixture {
public:
    // The base constructor has finished by the time this body runs, so its reset cannot wipe the
    // assignment. Pass the folder without a trailing separator: "/x/prog" becomes "/x/prog/".
    explicit ProgramLibrary(const QString& programFolder) { ProgramDir = programFolder + QLatin1Char('/'); }
};

// A picture control as a record form has one.
class TestPicture : public PictureControl {
public:
    // The load tests give LoadPictureField no column name. The hint equals the one picture column
    // of their table, 照片, so the two must be changed together.
    QString hint() const override { return hint_; }
    int tag() const override { return tag_; }
    void setTag(int tag) override { tag_ = tag; }
    void setPicture(const QImage& picture) override { picture_ = picture; }

    QString hint_ = QStringLiteral("照片");
    // A start value different from the 3 expected after a successful load, so a test can tell a
    // control that was left alone from one that was filled.
    int tag_ = -3;
    // Stays a null image until setPicture is called, which the refusal test relies on.
    QImage picture_;
};

// Opening with WriteOnly truncates, so a file left by an earlier row is replaced whole. A failed
// QVERIFY2 normally returns from this helper alone: the failure is recorded, but the calling test
// goes on. The bytes reach the disk when f is destroyed at the end of the function.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

// A file that cannot be opened and an empty file both give an empty array. Comparing the result
// with expected content therefore also proves that the file exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two pixels, red then blue, in a format Qt writes.
QByteArray encodedPicture(const char* format)
{
    // The picture is two pixels wide, so its size of 2 x 1 differs from the 1 x 1 GIF and a test
    // can tell which picture was loaded. A format that Qt cannot write leaves the buffer empty;
    // loadPictureField checks for that before it uses the bytes.
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    writer.write(image);
    return buffer.data();
}

// Qt writes no GIF: a one-pixel GIF89a whose pixel is colour 0 (red) of a two-colour table.
QByteArray redGif()
{
    static const unsigned char bytes[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00,
                                          0x80, 0x00, 0x00,                                           // screen
                                          0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF,                         // colours
                                          0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, // image
                                          0x02, 0x02, 0x44, 0x01, 0x00,                               // LZW data
                                          0x3B};
    // The length is passed explicitly because the data contains zero bytes, at which a constructor
    // that measures a C string would stop.
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Compares with thresholds instead of exact values. The red pixel (255, 0, 0) passes; the blue one
// (0, 0, 255) fails on both its red and its blue part, so swapped colour channels are noticed.
bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

} // namespace

// Qt Test calls init() before each test function and before each data row, while the object and
// its temporary folder live for the whole run. Files written by one row are thus still there for
// the next unless init() or the test removes them. Functions ending in _data supply the rows of
// the test with the same name.
class TestFileUtils : public QObject {
    Q_OBJECT

private:
    QTemporaryDir programDir_;
    QString prog_; // program folder without the trailing separator

    // Call this after init(), which deletes the settings file. mkpath also succeeds when the ini
    // folder already exists, so a test may write the settings more than once.
    void writeSettings(const QString& text)
    {
        QDir(prog_).mkpath(QStringLiteral("ini"));
        writeFile(prog_ + QStringLiteral("/ini/zel2000.ini"), zel::text::Gbk::encode(text));
    }

private Q_SLOTS:
    void init()
    {
        // The reset has to come first, since ProgramDir is one of the globals and is assigned just
        // below.
        ResetGlobalState();
        prog_ = programDir_.path();
        ProgramDir = prog_ + QLatin1Char('/');
        // A settings file left by an earlier row would change the default limit, and a left-over
        // tmp.bmp would be picked up by the picture routines when they get no file name.
        QFile::remove(prog_ + QStringLiteral("/ini/zel2000.ini"));
        QFile::remove(prog_ + QStringLiteral("/tmp.bmp"));
    }

    // ---- import size limit ----

    void fileWithinImportLimit_data()
    {
        QTest::addColumn<QString>("settingsText"); // empty: no settings file
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<bool>("within");
        QTest::addColumn<int>("limitKB"); // -7: the limit given left as it was

        // Sizes count in whole kilobytes, rounded down. 100 * 1024 + 1023 = 103423 bytes still
        // count as 100 KB and pass; one byte more, 101 * 1024 = 103424, counts as 101 KB and is
        // refused.
        QTest::newRow("default 100 KB, 100 KB + 1023 bytes") << QString() << qint64(100 * 1024 + 1023) << true << 100;
        QTest::newRow("default 100 KB, 101 KB") << QString() << qint64(101 * 1024) << false << 100;
        // A configured size above 500 is expected to act as 500, in the decision as well as in the
        // limit reported back. The two rows sit one byte apart on either side of that cap.
        const QString size800 = QStringLiteral("[Import]\r\nSize=800\r\n");
        QTest::newRow("Size 800 capped at 500, 500 KB + 1023 bytes")
            << size800 << qint64(500 * 1024 + 1023) << true << 500;
        QTest::newRow("Size 800 capped at 500, 501 KB") << size800 << qint64(501 * 1024) << false << 500;
        // Section and key are in lower case here, so the row also checks that the settings are
        // read without regard to letter case. 21 KB is over the limit of 20.
        QTest::newRow("Size 20, 21 KB") << QStringLiteral("[import]\r\nsize=20\r\n") << qint64(21 * 1024) << false
                                        << 20;
        // With ControlSize=0 a file of 10 MB passes although Size=1 would refuse it, and the
        // caller's variable keeps its -7.
        QTest::newRow("ControlSize off") << QStringLiteral("[Import]\r\nControlSize=0\r\nSize=1\r\n")
                                         << qint64(10 * 1024 * 1024) << true << -7;
    }

    void fileWithinImportLimit()
    {
        QFETCH(QString, settingsText);
        QFETCH(qint64, fileSize);
        QFETCH(bool, within);
        QFETCH(int, limitKB);
        if (!settingsText.isEmpty())
            writeSettings(settingsText);
        // The inner block closes the file before its size is asked for. resize() sets the length
        // without writing content, which keeps the 10 MB row cheap.
        const QString file = prog_ + QStringLiteral("/picture.jpg");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(fileSize));
        }
        // -7 cannot be mistaken for a real limit, so the comparison below shows whether the
        // routine wrote to the variable.
        int limit = -7;
        QCOMPARE(FileWithinImportLimit(file, &limit), within);
        QCOMPARE(limit, limitKB);
    }

    void fileWithinImportLimitMissingFile()
    {
        // The first two calls run under the default limit, because init() has removed the settings
        // file. They expect an exception, not false, so a caller can tell "too large" from "cannot
        // be measured". The settings written afterwards must take effect at once, so the routine
        // may not keep values from an earlier call.
        const QString missing = prog_ + QStringLiteral("/nothing.jpg");
        QVERIFY_THROWS_EXCEPTION(FileError, FileWithinImportLimit(missing));
        QVERIFY_THROWS_EXCEPTION(FileError, FileWithinImportLimit(prog_)); // a folder
        writeSettings(QStringLiteral("[Import]\r\nControlSize=0\r\n"));
        QVERIFY(FileWithinImportLimit(missing)); // no limit: the file is not looked at
    }

    // ---- key lookup of "update" imports ----

    void locateKeyValue_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("currentId"); // 0: not checked

        const QStringList abc{QStringLiteral("ABC"), QStringLiteral("DEF")};
        // Records are numbered from 1 in the order of the key list, so DEF, the second key, is id
        // 2.
        QTest::newRow("exact key") << abc << QStringLiteral("编号") << QStringLiteral("DEF") << true << 2;
        QTest::newRow("key column name in another case")
            << abc << QStringLiteral("编号") << QStringLiteral("ABC") << true << 1;
        // The result is false, yet the query is expected to stand on id 1, the record whose key
        // matches apart from letter case. A false result therefore does not mean that the cursor
        // has stayed where it was.
        QTest::newRow("differs in letter case only")
            << abc << QStringLiteral("编号") << QStringLiteral("abc") << false << 1;
        // The search must not settle for ABC in record 1: it has to go on to record 3, where the
        // key matches exactly, and return true there.
        QTest::newRow("exact key after a case variant")
            << QStringList{QStringLiteral("ABC"), QStringLiteral("x"), QStringLiteral("abc")} << QStringLiteral("编号")
            << QStringLiteral("abc") << true << 3;
        QTest::newRow("missing key") << abc << QStringLiteral("编号") << QStringLiteral("XYZ") << false << 0;
        // An unknown key column gives false, just like a missing key; no exception is expected.
        QTest::newRow("no such key column") << abc << QStringLiteral("代码") << QStringLiteral("ABC") << false << 0;
        QTest::newRow("empty source") << QStringList() << QStringLiteral("编号") << QStringLiteral("ABC") << false << 0;
    }

    void locateKeyValue()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, keyField);
        QFETCH(QString, value);
        QFETCH(bool, found);
        QFETCH(int, currentId);
        ProgramLibrary lib(prog_);
        lib.db().execute(QStringLiteral("create table t (id integer primary key, 编号 text(20))"));
        for (int i = 0; i < keys.size(); ++i)
            lib.db().execute(QStringLiteral("insert into t (id, 编号) values (:id, :k)"),
                             {{QStringLiteral("id"), i + 1}, {QStringLiteral("k"), keys[i]}});
        // Declared after lib and therefore destroyed before it, while the connection it was given
        // still exists.
        Query q(&lib.db());
        q.setSql(QStringLiteral("select * from t order by id"));
        q.open();
        // Starts the search from the last record. ABC in record 1 can then be found only if the
        // lookup goes back to the beginning instead of searching on from the current position.
        q.last();
        QCOMPARE(LocateKeyValue(q, keyField, value), found);
        if (currentId)
            QCOMPARE(q.fieldByName(QStringLiteral("id"))->asInteger(), currentId);
    }

    void fieldNamesAndValues()
    {
        ProgramLibrary lib(prog_);
        lib.db().execute(QStringLiteral("create table t (id integer, 名称 text(20), 数量 integer)"));
        lib.db().execute(QStringLiteral("insert into t values (1, '钢笔', 12)"));
        Query q(&lib.db());
        q.setSql(QStringLiteral("select * from t"));
        q.open();
        // The entry already in the list must survive: GetFieldNames appends the columns in query
        // order and does not clear the list.
        QStringList names{QStringLiteral("before")};
        GetFieldNames(names, q);
        QCOMPARE(names,
                 (QStringList{QStringLiteral("before"), QStringLiteral("id"), QStringLiteral("名称"),
                              QStringLiteral("数量")}));

        // The old text makes a missing assignment visible. The same variable goes through all the
        // calls, so the unknown column and the closed query each have to overwrite it with an
        // empty string. A number arrives as plain text, 12 as "12".
        QString text = QStringLiteral("stale");
        FieldValueOrEmpty(QStringLiteral("名称"), q, text);
        QCOMPARE(text, QStringLiteral("钢笔"));
        FieldValueOrEmpty(QStringLiteral("数量"), q, text);
        QCOMPARE(text, QStringLiteral("12"));
        FieldValueOrEmpty(QStringLiteral("编号"), q, text);
        QCOMPARE(text, QString());
        q.close();
        text = QStringLiteral("stale");
        FieldValueOrEmpty(QStringLiteral("名称"), q, text);
        QCOMPARE(text, QString());
    }

    // ---- picture fields ----

    void loadPictureField_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        // False for JPEG, whose compression may shift the colours even at quality 100. For those
        // rows the size is compared but the pixel is not.
        QTest::addColumn<bool>("lossless");

        QTest::newRow("BMP") << QStringLiteral("a.bmp") << encodedPicture("bmp") << QSize(2, 1) << true;
        QTest::newRow("PNG") << QStringLiteral("a.png") << encodedPicture("png") << QSize(2, 1) << true;
        QTest::newRow("JPEG") << QStringLiteral("a.jpg") << encodedPicture("jpeg") << QSize(2, 1) << false;
        QTest::newRow("GIF") << QStringLiteral("a.gif") << redGif() << QSize(1, 1) << true;
        // Together with the next row this shows that the format is recognised from the content: a
        // JPEG named .bmp and a PNG without an extension must both load.
        QTest::newRow("JPEG named .bmp") << QStringLiteral("b.bmp") << encodedPicture("jpeg") << QSize(2, 1) << false;
        QTest::newRow("PNG without extension")
            << QStringLiteral("scan") << encodedPicture("png") << QSize(2, 1) << true;
    }

    void loadPictureField()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(bool, lossless);
        // Stops the row with a clear failure if Qt could not write the format, before an empty
        // file can confuse the later checks.
        QVERIFY(!bytes.isEmpty());
        ProgramLibrary lib(prog_);
        lib.db().execute(QStringLiteral("create table p (id integer primary key, 照片 longbinary)"));
        lib.db().execute(QStringLiteral("insert into p (id) values (1)"));
        const QString file = prog_ + QLatin1Char('/') + fileName;
        writeFile(file, bytes);
        // A hand-over file lies ready although a file name is given. The named file must win, and
        // tmp.bmp must still be there afterwards.
        writeFile(prog_ + QStringLiteral("/tmp.bmp"), encodedPicture("bmp"));

        Query q(&lib.db());
        q.setSql(QStringLiteral("select * from p"));
        q.open();
        TestPicture image;
        LoadPictureField(image, q, file);

        // LoadPictureField puts the query into edit state and leaves posting to its caller, hence
        // the explicit post() further down.
        QCOMPARE(q.state(), DataSet::State::Edit);
        QCOMPARE(image.tag_, 3);
        QCOMPARE(image.picture_.size(), size);
        if (lossless)
            QVERIFY(isRed(image.picture_.pixel(0, 0)));
        QVERIFY(QFile::exists(prog_ + QStringLiteral("/tmp.bmp"))); // not the hand-over case
        // After posting, the value is read back through separate SQL. It must equal the file byte
        // for byte: the original is stored, not a picture decoded and encoded again.
        q.post();
        QCOMPARE(lib.db().scalar(QStringLiteral("select 照片 from p where id=1")).toByteArray(), bytes);
    }

    void loadPictureFieldFromHandOverFile()
    {
        ProgramLibrary lib(prog_);
        lib.db().execute(QStringLiteral("create table p (id integer primary key, 照片 longbinary)"));
        lib.db().execute(QStringLiteral("insert into p (id, 照片) values (1, 'old')"));
        // PNG bytes under the name tmp.bmp, so decoding must again go by content and not by
        // extension.
        writeFile(prog_ + QStringLiteral("/tmp.bmp"), encodedPicture("png")); // any format
        Query q(&lib.db());
        q.setSql(QStringLiteral("select * from p"));
        q.open();
        // Starts a new record, to check that loading does not switch an insert to an edit.
        q.append();
        TestPicture image;
        // An empty file name selects the hand-over file. It is shown in the control and then
        // deleted, but its bytes do not go into the field; StorePictureFile is the routine that
        // writes them there.
        LoadPictureField(image, q, QString());

        QCOMPARE(q.state(), DataSet::State::Insert); // an inserted record stays inserted
        QCOMPARE(image.tag_, 3);
        QCOMPARE(image.picture_.size(), QSize(2, 1));
        QVERIFY(q.fieldByName(QStringLiteral("照片"))->isNull()); // the field is not touched
        QVERIFY(!QFile::exists(prog_ + QStringLiteral("/tmp.bmp")));

        // Without a hand-over file nothing happens.
        q.cancel();
        // A fresh control, because the first one already carries tag 3. The hand-over file was
        // used up by the call above, so this call must change neither the control nor the state of
        // the query.
        TestPicture untouched;
        LoadPictureField(untouched, q, QString());
        QCOMPARE(q.state(), DataSet::State::Browse);
        QCOMPARE(untouched.tag_, -3);
    }

    void loadPictureFieldRefusesNonPicture_data()
    {
        // A null array and an empty one differ here: null means that no file is written at all, so
        // the load meets a missing file.
        QTest::addColumn<QByteArray>("bytes"); // null: no file
        QTest::newRow("text file") << QByteArray("这不是图片");
        // Twenty bytes hold the 8-byte PNG signature but end inside the header chunk. The file can
        // still be recognised as PNG, so the refusal has to come from the failed decoding.
        QTest::newRow("truncated PNG") << encodedPicture("png").left(20);
        QTest::newRow("missing file") << QByteArray();
    }

    void loadPictureFieldRefusesNonPicture()
    {
        QFETCH(QByteArray, bytes);
        ProgramLibrary lib(prog_);
        lib.db().execute(QStringLiteral("create table p (id integer primary key, 照片 longbinary)"));
        lib.db().execute(QStringLiteral("insert into p (id, 照片) values (1, 'old')"));
        const QString file = prog_ + QStringLiteral("/bad.jpg");
        // The rows share one folder, so the file of the row before has to go or the "missing file"
        // row would find it.
        QFile::remove(file);
        if (!bytes.isNull())
            writeFile(file, bytes);
        Query q(&lib.db());
        q.setSql(QStringLiteral("select * from p"));
        q.open();
        TestPicture image;
        // The picture has to be decoded before anything is changed. After the exception the query
        // is still browsing, the control keeps its tag and its null image, and the field holds its
        // old bytes.
        QVERIFY_THROWS_EXCEPTION(FileError, LoadPictureField(image, q, file));
        QCOMPARE(q.state(), DataSet::State::Browse);
        QCOMPARE(image.tag_, -3);
        QVERIFY(image.picture_.isNull());
        QCOMPARE(q.fieldByName(QStringLiteral("照片"))->asBytes(), QByteArray("old"));
    }

    void storePictureFile_data()
    {
        QTest::addColumn<bool>("chosen");    // a file chosen, naming an existing file
        QTest::addColumn<bool>("handOver");  // tmp.bmp exists
        QTest::addColumn<QString>("stored"); // "chosen", "handOver" or "old"

        // Both sources exist: the chosen file is stored, and the hand-over file is expected to be
        // gone all the same, so that a later record cannot pick it up.
        QTest::newRow("chosen file") << true << true << QStringLiteral("chosen");
        QTest::newRow("chosen file, no hand-over file") << true << false << QStringLiteral("chosen");
        QTest::newRow("hand-over file") << false << true << QStringLiteral("handOver");
        QTest::newRow("nothing to store") << false << false << QStringLiteral("old");
    }

    void storePictureFile()
    {
        QFETCH(bool, chosen);
        QFETCH(bool, handOver);
        QFETCH(QString, stored);
        ProgramLibrary lib(prog_);
        lib.db().execute(QStringLiteral("create table p (id integer primary key, 图片 longbinary)"));
        lib.db().execute(QStringLiteral("insert into p (id, 图片) values (1, 'old')"));
        const QByteArray chosenBytes = encodedPicture("jpeg");
        const QByteArray handOverBytes = encodedPicture("bmp");
        const QString chosenFile = prog_ + QStringLiteral("/chosen.jpg");
        // Written in every row, also where its name is not passed, so the last check can require
        // that the user's own file is left in place. The two sources use different formats, which
        // makes their bytes easy to tell apart.
        writeFile(chosenFile, chosenBytes);
        if (handOver)
            writeFile(prog_ + QStringLiteral("/tmp.bmp"), handOverBytes);

        Query q(&lib.db());
        q.setSql(QStringLiteral("select * from p"));
        q.open();
        StorePictureFile(QStringLiteral("图片"), q, chosen ? chosenFile : QString());

        const QByteArray expected = stored == QLatin1String("chosen") ? chosenBytes
            : stored == QLatin1String("handOver")                     ? handOverBytes
                                                                      : QByteArray("old");
        // When there is nothing to store, the record must not even enter edit state. Otherwise the
        // new bytes stay in the edit buffer, as nothing here posts them.
        QCOMPARE(q.state(), stored == QLatin1String("old") ? DataSet::State::Browse : DataSet::State::Edit);
        QCOMPARE(q.fieldByName(QStringLiteral("图片"))->asBytes(), expected);
        QVERIFY(!QFile::exists(prog_ + QStringLiteral("/tmp.bmp")));
        QVERIFY(QFile::exists(chosenFile));
    }

    void isPictureFieldName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("picture");
        for (const char* n : {"照片", "图片", "图像", "pictuer", "image", "photo"})
            QTest::newRow(n) << QString::fromUtf8(n) << true;
        // Names are compared exactly: photo is accepted but Photo is not, and one trailing blank
        // is enough for a refusal. The list of accepted names holds pictuer, while picture counts
        // as an ordinary field.
        for (const char* n : {"Photo", "IMAGE", "picture", "照片 ", "相片", ""})
            QTest::newRow(qPrintable(QStringLiteral("not '%1'").arg(QString::fromUtf8(n))))
                << QString::fromUtf8(n) << false;
    }

    void isPictureFieldName()
    {
        QFETCH(QString, name);
        QFETCH(bool, picture);
        QCOMPARE(IsPictureFieldName(name), picture);
    }

    // ---- tables of the library ----

    void userTableNames()
    {
        ProgramLibrary lib(prog_);
        CreateSystemTables();
        // Sfz, tjtmp and 一周工作安排 must be left out along with the system tables. usys_mine must be
        // listed, so the filter cannot simply hide whatever starts with usys_.
        for (const char* t : {"设备台账", "Sfz", "tjtmp", "usys_mine", "一周工作安排"})
            lib.db().execute(QStringLiteral("create table [%1] (id integer)").arg(QString::fromUtf8(t)));
        // This list is replaced, unlike the one given to GetFieldNames, which is appended to.
        QStringList list{QStringLiteral("stale")};
        GetUserTableNames(list);
        // Sorting makes the comparison independent of the order in which the library reports its
        // tables.
        list.sort();
        QCOMPARE(list, (QStringList{QStringLiteral("usys_mine"), QStringLiteral("设备台账")}));
    }

    void userTableNamesWithoutLibrary()
    {
        // No library is created in this test. The routine must throw, since an empty list would
        // look like a library without user tables.
        ResetGlobalState();
        QStringList list;
        QVERIFY_THROWS_EXCEPTION(DbError, GetUserTableNames(list));
    }

    void dropTables()
    {
        ProgramLibrary lib(prog_);
        for (const char* t : {"TJTmp", "tjtmp0", "tjtmp1", "tjtmp2", "keep"})
            lib.db().execute(QStringLiteral("create table %1 (id integer)").arg(QLatin1String(t)));

        // A count of 5 covers the numbers 0 to 4, so tjtmp0 to tjtmp2 go and the two missing names
        // are skipped. The table without a number is not part of the series and has to stay until
        // DropTable names it.
        DropNumberedTables(QStringLiteral("tjtmp"), 5); // 3 and 4 do not exist
        QVERIFY(!lib.db().tableExists(QStringLiteral("tjtmp0")));
        QVERIFY(!lib.db().tableExists(QStringLiteral("tjtmp2")));
        QVERIFY(lib.db().tableExists(QStringLiteral("TJTmp")));
        DropTable(QStringLiteral("TJTmp"));
        QVERIFY(!lib.db().tableExists(QStringLiteral("TJTmp")));
        DropTable(QStringLiteral("TJTmp")); // gone already: ignored

        // A name is one name, never more SQL.
        DropTable(QStringLiteral("nosuch]; drop table keep; --"));
        // The name above would end an identifier quoted in brackets; this one would end an
        // unquoted identifier. Both must be treated as the name of a table that does not exist,
        // and keep has to survive both.
        DropTable(QStringLiteral("nosuch; drop table keep"));
        QVERIFY(lib.db().tableExists(QStringLiteral("keep")));

        // With the connection closed, DropTable returns quietly, whereas GetUserTableNames throws
        // when there is no library.
        lib.db().close();
        DropTable(QStringLiteral("keep")); // no library: ignored
    }

    void columnSelectable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<bool>("selectable");
        QTest::newRow("one column") << QStringLiteral("设备") << QStringLiteral("名称") << true;
        QTest::newRow("column list") << QStringLiteral("设备") << QStringLiteral("名称, 部门,类别") << true;
        QTest::newRow("letter case") << QStringLiteral("设备") << QStringLiteral("ID") << true;
        QTest::newRow("one column missing") << QStringLiteral("设备") << QStringLiteral("名称,型号") << false;
        QTest::newRow("no such table") << QStringLiteral("仪器") << QStringLiteral("名称") << false;
        // The trailing comma leaves an empty second item, which makes the whole list unusable even
        // though 名称 exists.
        QTest::newRow("empty list item") << QStringLiteral("设备") << QStringLiteral("名称,") << false;
        QTest::newRow("SQL in a name") << QStringLiteral("设备") << QStringLiteral("名称 from 设备; drop table 设备 --")
                                       << false;
    }

    void columnSelectable()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        QFETCH(bool, selectable);
        ProgramLibrary lib(prog_);
        lib.db().execute(QStringLiteral("create table 设备 (id integer, 名称 text(20), 部门 text(20), 类别 text(20))"));
        // The one record has a value in id alone, so the columns probed are null. Whether a column
        // can be selected must not depend on what it contains.
        lib.db().execute(QStringLiteral("insert into 设备 (id) values (1)"));
        QCOMPARE(ColumnSelectable(table, columns), selectable);
        // Checked in every row, but aimed at the one whose column text contains a drop statement.
        QVERIFY(lib.db().tableExists(QStringLiteral("设备")));
    }

    void appIconIndex_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("index");
        QTest::newRow("stored index") << QStringLiteral("设备台账") << 7;
        // Zero is a valid stored index and must come back as 0, not be taken for "nothing stored"
        // and replaced by the default 4.
        QTest::newRow("stored zero") << QStringLiteral("文件夹") << 0;
        QTest::newRow("no such application: the default") << QStringLiteral("没有") << 4;
        // The application exists but its index is null, which gives 1. The caller's default of 4
        // applies when no record is found.
        QTest::newRow("null index: 1") << QStringLiteral("空图标") << 1;
    }

    void appIconIndex()
    {
        QFETCH(QString, title);
        QFETCH(int, index);
        ProgramLibrary lib(prog_);
        CreateSystemTables();
        // The empty QVariant in the last row is bound as SQL null, which produces the "null index"
        // case.
        const zel::db::Params rows[] = {
            {{QStringLiteral("t"), QStringLiteral("设备台账")}, {QStringLiteral("i"), 7}},
            {{QStringLiteral("t"), QStringLiteral("文件夹")}, {QStringLiteral("i"), 0}},
            {{QStringLiteral("t"), QStringLiteral("空图标")}, {QStringLiteral("i"), QVariant()}},
        };
        for (const zel::db::Params& r : rows)
            lib.db().execute(QStringLiteral("insert into usys_system (AppTitle, IconIndex) values (:t, :i)"), r);
        QCOMPARE(GetAppIconIndex(title, 4), index);
    }

    void appIconIndexWithoutColumn()
    {
        LibraryFixture lib;
        // The table lacks the IconIndex column. An application that is found then gives 1, as with
        // a null index, and an unknown one still gives the default.
        lib.db().execute(QStringLiteral("create table usys_system (AppTitle varchar(50))"));
        lib.db().execute(QStringLiteral("insert into usys_system (AppTitle) values ('设备台账')"));
        QCOMPARE(GetAppIconIndex(QStringLiteral("设备台账"), 4), 1);
        QCOMPARE(GetAppIconIndex(QStringLiteral("没有"), 4), 4);
    }

    void appIconIndexFailingQuery()
    {
        LibraryFixture lib; // no system tables
        // A missing table is an error and must reach the caller; it may not be covered up by the
        // default index.
        QVERIFY_THROWS_EXCEPTION(DbError, GetAppIconIndex(QStringLiteral("设备台账"), 1));
    }

    // ---- files ----

    void listFiles_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<QStringList>("names");

        // With attributes 0 the hidden file .h.db and the folder d.db are left out; faAnyFile in
        // the next row brings in both. The expected order ignores letter case, so B.DB follows
        // a.db.
        QTest::newRow("*.db, either case")
            << QStringLiteral("*.db") << 0
            << QStringList{QStringLiteral("a.db"), QStringLiteral("B.DB"), QStringLiteral("数据 1.db")};
        QTest::newRow("*.db, any file") << QStringLiteral("*.db") << faAnyFile
                                        << QStringList{QStringLiteral(".h.db"), QStringLiteral("a.db"),
                                                       QStringLiteral("B.DB"), QStringLiteral("d.db"),
                                                       QStringLiteral("数据 1.db")};
        // *.* is expected to match any name, even readme, which has no dot. The hidden file stays
        // out because attributes is 0.
        QTest::newRow("*.*, names without extension too")
            << QStringLiteral("*.*") << 0
            << QStringList{QStringLiteral("a.db"), QStringLiteral("B.DB"), QStringLiteral("c.txt"),
                           QStringLiteral("readme"), QStringLiteral("数据 1.db")};
        QTest::newRow("? and a blank") << QStringLiteral("数据 ?.DB") << 0 << QStringList{QStringLiteral("数据 1.db")};
        QTest::newRow("nothing") << QStringLiteral("*.xls") << faAnyFile << QStringList();
    }

    void listFiles()
    {
        QFETCH(QString, pattern);
        QFETCH(int, attributes);
        QFETCH(QStringList, names);
        // A folder of its own, because the shared program folder collects files from other tests
        // that could match the patterns.
        QTemporaryDir dir;
        for (const char* f : {"a.db", "B.DB", "c.txt", "readme", ".h.db", "数据 1.db"})
            writeFile(dir.filePath(QString::fromUtf8(f)), "x");
        // A folder whose name fits *.db, to show that folders are listed with faAnyFile alone.
        QDir(dir.path()).mkdir(QStringLiteral("d.db"));

        QStringList list{QStringLiteral("before")};
        QString mask = dir.path() + QLatin1Char('/') + pattern;
        // Turns every separator of the mask into a backslash, so ListFiles has to translate the
        // path before it can search.
        mask.replace(QLatin1Char('/'), QLatin1Char('\\')); // stored form
        QCOMPARE(ListFiles(mask, attributes, list), !names.isEmpty());
        // The found names follow the entry that was already there. The return value says whether
        // this call found anything, not whether the list is empty.
        QCOMPARE(list, QStringList{QStringLiteral("before")} + names);
    }

    // ---- deleting inside the program's folders ----

    void deleteFolder_data()
    {
        // {prog}: the program folder, {out}: a folder outside it, {tmp}: the program's
        // temporary folder. The program folder holds temp/ with a file, a subfolder, a link to
        // {out} and a link to a file in {out}; {out} holds keep.txt.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("gone"); // checked when deleted

        QTest::newRow("temp folder of the program")
            << QStringLiteral("{prog}/temp") << true << QStringLiteral("{prog}/temp");
        QTest::newRow("relative to the current folder")
            << QStringLiteral("temp") << true << QStringLiteral("{prog}/temp");
        // Backslashes and TEMP must be resolved to the folder temp on disk before the location
        // check and the deletion.
        QTest::newRow("stored separators and case")
            << QStringLiteral("{prog}\\TEMP\\sub") << true << QStringLiteral("{prog}/temp/sub");
        QTest::newRow("one file") << QStringLiteral("{prog}/temp/f.txt") << true << QStringLiteral("{prog}/temp/f.txt");
        QTest::newRow("a link itself, not its folder")
            << QStringLiteral("{prog}/temp/out-link") << true << QStringLiteral("{prog}/temp/out-link");
        QTest::newRow("inside the temporary folder")
            << QStringLiteral("{tmp}/work") << true << QStringLiteral("{tmp}/work");

        QTest::newRow("outside") << QStringLiteral("{out}") << false << QString();
        QTest::newRow("outside, file") << QStringLiteral("{out}/keep.txt") << false << QString();
        // Written as text, this path lies below the program folder, but its link leads to {out}.
        // The link may be deleted itself, as in the row above, but not used as a way to files
        // elsewhere.
        QTest::newRow("through a link") << QStringLiteral("{prog}/temp/out-link/keep.txt") << false << QString();
        // {prog}/../out begins with the program folder as text but names its neighbour, so
        // comparing path prefixes without resolving the dots would let it pass.
        QTest::newRow("up and out") << QStringLiteral("{prog}/../out") << false << QString();
        QTest::newRow("the program folder itself") << QStringLiteral("{prog}") << false << QString();
        QTest::newRow("the program folder, trailing slash") << QStringLiteral("{prog}/") << false << QString();
        QTest::newRow("the temporary folder itself") << QStringLiteral("{tmp}") << false << QString();
        QTest::newRow("missing") << QStringLiteral("{prog}/nothing") << false << QString();
        // An empty path must not be taken for the current folder, which is the program folder
        // during this test.
        QTest::newRow("empty") << QString() << false << QString();
    }

    void deleteFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, deleted);
        QFETCH(QString, gone);

        QTemporaryDir base;
        const QString prog = base.filePath(QStringLiteral("prog"));
        const QString out = base.filePath(QStringLiteral("out"));
        const QString tmp = zel::sys::programTempDir();
        QVERIFY(QDir().mkpath(prog + QStringLiteral("/temp/sub")));
        QVERIFY(QDir().mkpath(out));
        QVERIFY(QDir().mkpath(tmp + QStringLiteral("/work/deeper")));
        writeFile(out + QStringLiteral("/keep.txt"), "keep");
        writeFile(prog + QStringLiteral("/temp/f.txt"), "f");
        writeFile(prog + QStringLiteral("/temp/sub/g.txt"), "g");
        writeFile(tmp + QStringLiteral("/work/deeper/h.txt"), "h");
        // Links to a folder and to a file outside. Deleting temp recursively has to remove the
        // links without following them, and keep.txt is read back in every row to prove it.
        QVERIFY(QFile::link(out, prog + QStringLiteral("/temp/out-link")));
        QVERIFY(QFile::link(out + QStringLiteral("/keep.txt"), prog + QStringLiteral("/temp/sub/file-link")));
        // Replaces the folder set by init(), since this test builds its own tree for each row.
        ProgramDir = prog + QLatin1Char('/');
        const QString oldCurrent = QDir::currentPath();
        // Needed by the row with the relative path. The old folder is restored right after the
        // call and before the first check, because a failing check leaves the function at once.
        QDir::setCurrent(prog);

        // Takes the text by value because replace() changes the string it is called on; path and
        // gone stay as fetched.
        auto expand = [&](QString p) {
            return p.replace(QStringLiteral("{prog}"), prog)
                .replace(QStringLiteral("{out}"), out)
                .replace(QStringLiteral("{tmp}"), tmp);
        };
        const bool result = DeleteFolder(expand(path));
        QDir::setCurrent(oldCurrent);

        QCOMPARE(result, deleted);
        // exists() follows links and is false for one whose target is missing, so isSymLink() is
        // asked as well to catch a link that was left behind. For a refused path, f.txt must still
        // be there.
        if (deleted)
            QVERIFY(!QFileInfo(expand(gone)).exists() && !QFileInfo(expand(gone)).isSymLink());
        else
            QVERIFY(QFileInfo::exists(prog + QStringLiteral("/temp/f.txt")));
        QCOMPARE(readFile(out + QStringLiteral("/keep.txt")), QByteArray("keep"));
        QVERIFY(QFileInfo::exists(prog));
        QVERIFY(QFileInfo::exists(tmp));
        // The program's temporary folder lies outside base and is not removed with it, so the work
        // folder of this row is cleared by hand.
        QDir(tmp + QStringLiteral("/work")).removeRecursively();
    }

    // ---- desktop shortcut ----

    void desktopShortcut()
    {
        QTemporaryDir home;
        // Both variables are saved because the test points them at a temporary home. Without that,
        // the shortcut would land on the desktop of whoever runs the tests.
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        QDir(home.path()).mkpath(QStringLiteral(".config"));
        // Names a desktop folder that does not exist yet: the test itself creates nothing but
        // .config. The routine must read this setting and create the folder before it writes the
        // shortcut.
        writeFile(home.filePath(QStringLiteral(".config/user-dirs.dirs")),
                  QByteArray("XDG_DESKTOP_DIR=\"$HOME/\xE6\xA1\x8C\xE9\x9D\xA2\"\n")); // 桌面

        const QString name = QStringLiteral("泽尔装备管理系统2018");
        // The program path contains a blank and a dollar sign, the two characters that need
        // quoting and escaping in the Exec line.
        CreateDesktopShortcut(name, QStringLiteral("/opt/zel 2000/bin$/zel2000"));
        CreateDesktopShortcut(name, QStringLiteral("/opt/zel 2000/bin$/zel2000")); // replaces it
        const QString file = home.filePath(QStringLiteral("桌面/") + name + QStringLiteral(".desktop"));
        const QStringList lines = QString::fromUtf8(readFile(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

        // A slash would turn the name into a path, an empty name leaves no file name, and a line
        // break would split the Name entry. All three must be refused with an exception.
        QVERIFY_THROWS_EXCEPTION(FileError, CreateDesktopShortcut(QStringLiteral("a/b"), QStringLiteral("/bin/true")));
        QVERIFY_THROWS_EXCEPTION(FileError, CreateDesktopShortcut(QString(), QStringLiteral("/bin/true")));
        QVERIFY_THROWS_EXCEPTION(FileError, CreateDesktopShortcut(QStringLiteral("a\nb"), QStringLiteral("/bin/true")));
        qputenv("HOME", oldHome);
        // qgetenv gives a null array for a variable that was not set, as opposed to one set to
        // nothing. An unset variable is removed again instead of being left behind empty.
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);

        QVERIFY2(!lines.isEmpty(), qPrintable(file));
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
        QVERIFY(lines.contains(QStringLiteral("Name=") + name));
        // In the file the line reads bin\\$ with two backslashes. Quoting the argument turns $
        // into \$, and the escaping rule for string values in desktop files then doubles the
        // backslash.
        QVERIFY(lines.contains(QStringLiteral("Exec=\"/opt/zel 2000/bin\\\\$/zel2000\"")));
        // The working folder is the program path without its last part. It is no command line, so
        // the blank and the dollar sign stand there unquoted.
        QVERIFY(lines.contains(QStringLiteral("Path=/opt/zel 2000/bin$")));
        QVERIFY(QFileInfo(file).permissions() & QFile::ExeOwner);
    }
};

// The GUILESS main creates a QCoreApplication, so no display is needed. QImage works without a GUI
// application; a test using QPixmap or widgets would need a different main.
QTEST_GUILESS_MAIN(TestFileUtils)
#include "FileUtilsTest.moc"
