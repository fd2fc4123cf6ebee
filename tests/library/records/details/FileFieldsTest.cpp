// Picture, attachment and document fields: pictures are recognised by their content, attachment
// cells say what they hold, an attachment goes in, opens through a working copy in the program's
// temporary folder under a cleaned name (a program or script never), and comes out again; a
// picture beyond the import limit is refused and changes nothing.

#include "../../LibraryFixture.h"

#include "library/records/FileFields.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/sys/TempFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTest>

using zel::db::Table;

using namespace zel;

namespace {

// Encodes through Qt into memory, so a format Qt can't write would come back as an empty array
// rather than fail here. The buffer writes straight into bytes, which is declared first and so
// outlives it.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Each channel follows a different formula, so the picture is not one flat colour: pixel (7, 5)
// gets red 264 % 256 = 8, green 55 and blue 35. The values are fixed, so a run can be repeated
// exactly.
QImage sample(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y) % 256, (y * 11) % 256, (x * y) % 256));
    return image;
}

// A GIF of one pixel (Qt reads GIF but does not write it).
const QByteArray OnePixelGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=");

// Creates or truncates the file, and the destructor of f flushes and closes it before the caller
// goes on to read the path. A failed QVERIFY leaves just this helper: the test is marked as failed
// but its own body continues.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Drives the file field functions against a one-row table in a database made anew for each test
// function and each data row. Insert, delete and clear calls change the current row and leave
// posting to the test, so checks on stored values come after post(). The _data slots supply rows
// to the slot of the same name. Tests that need files put them in the fixture's folder, while
// opened copies land in the program's temporary folder, which the tests compare before and after a
// refusal.
class FileFieldsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryFixture> lib;
    // Holds a pointer to the fixture's connection, so it must go before lib does. Declaring it
    // after lib gives that order on destruction too.
    std::unique_ptr<Table> table;

private Q_SLOTS:
    // Qt Test runs this before each data row as well as each plain test, so nothing stored by one
    // row is seen by the next.
    void init()
    {
        lib = std::make_unique<LibraryFixture>();
        ProgramDir = lib->dir.path() + QLatin1Char('/'); // no settings file: the limit is 100 KB
        // An attachment takes three columns tied by name: the content column, the same name plus
        // kzm for its extension, and the same name plus 名称 for its file name. A picture needs just
        // its own column.
        lib->db().execute(QStringLiteral("create table 档案 (ID int IDENTITY(1,1) PRIMARY KEY, 附件 image, 附件kzm "
                                         "varchar(10), 附件名称 varchar(100), 照片 image)"));
        // The tests edit this one row. 附件 and 照片 are not given and so start as null, which the
        // picture test relies on after a refused import.
        lib->db().execute(QStringLiteral("insert into 档案 (附件名称) values ('')"));
        table = std::make_unique<Table>(&lib->db());
        table->setTableName(QStringLiteral("档案"));
        table->open();
    }
    // Reverse order of init(): the table uses the connection owned by lib.
    void cleanup()
    {
        table.reset();
        lib.reset();
    }

    void pictureFormats_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("format");
        QTest::newRow("jpeg") << encoded(sample(8, 6), "JPG") << int(PictureFormat::Jpeg);
        QTest::newRow("png") << encoded(sample(8, 6), "PNG") << int(PictureFormat::Png);
        QTest::newRow("bmp") << encoded(sample(8, 6), "BMP") << int(PictureFormat::Bmp);
        QTest::newRow("gif") << OnePixelGif << int(PictureFormat::Gif);
        // Starts with the two letters that open a BMP file, so a match on those alone would
        // wrongly report a bitmap.
        QTest::newRow("text") << QByteArray("BM is not enough") << int(PictureFormat::None);
        QTest::newRow("empty") << QByteArray() << int(PictureFormat::None);
        // Twenty bytes keep the 8-byte signature, the 8-byte header of the first chunk and the
        // width, but lose the height. The format can still be named, though there is nothing to
        // decode.
        QTest::newRow("truncated png") << encoded(sample(8, 6), "PNG").left(20) << int(PictureFormat::Png);
        // A few bytes that claim 65,280 x 255 pixels are not decoded; a blank picture of nine
        // million pixels that packs into a few kilobytes is.
        QByteArray huge = OnePixelGif;
        // The size stands at both offsets, width then height, low byte first: 00 FF reads as
        // 0xFF00 = 65,280 and FF 00 as 255. Both are changed so that the two agree.
        for (int at : {6, 24}) {
            huge[at] = char(0x00);
            huge[at + 1] = char(0xFF);
            huge[at + 2] = char(0xFF);
            huge[at + 3] = char(0x00);
        }
        QTest::newRow("gif claiming 65280x255") << huge << int(PictureFormat::Gif);
        // Together with the row above this brackets the decoder's guard: 9 million pixels from a
        // few kilobytes must pass, 16.6 million from a few dozen bytes must not. A guard made
        // stricter could start to refuse plain white scans.
        QImage blank(3000, 3000, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QTest::newRow("blank png 3000x3000") << encoded(blank, "PNG") << int(PictureFormat::Png);
    }
    void pictureFormats()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        QCOMPARE(int(DetectPictureFormat(bytes)), format);
        const QImage image = DecodePicture(bytes);
        const QByteArray tag = QTest::currentDataTag();
        // Two rows have a recognised format yet must decode to a null image, and they are picked
        // out by tag. Renaming one of them, or adding another such row, means changing this
        // condition as well.
        const bool whole = format != int(PictureFormat::None) && tag != "truncated png"
            && tag != "gif claiming 65280x255";
        QCOMPARE(!image.isNull(), whole);
    }

    void cellTexts_data()
    {
        QTest::addColumn<bool>("content");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("text");
        // Plain literals go into a QString column because Qt Test converts them from UTF-8. A
        // QStringLiteral is not needed here.
        QTest::newRow("document") << true << ".doc"
                                  << "包含附件:(.doc)";
        QTest::newRow("no extension") << true << ""
                                      << "包含附件:";
        // The extension is left filled in on purpose: without content it must not show up in the
        // text.
        QTest::newRow("empty") << false << ".doc"
                               << "无附件";
    }
    void cellTexts()
    {
        QFETCH(bool, content);
        QFETCH(QString, extension);
        QFETCH(QString, text);
        QCOMPARE(AttachmentCellText(content, extension), text);
        // The extension is accepted with or without its dot and in either case.
        QVERIFY(IsPictureExtension(QStringLiteral(".jpg")) && IsPictureExtension(QStringLiteral("BMP")));
        QVERIFY(!IsPictureExtension(QStringLiteral(".doc")));
    }

    // The record form's attachment line.
    void editTexts_data()
    {
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("modifyVisible");
        QTest::addColumn<QString>("text");
        QTest::newRow("none, may change") << true << "" << true << "无附件,鼠标右键编辑";
        // Null wins over a leftover extension: .doc is still given, but the line says there is no
        // attachment. The right-click hint is dropped because the user may not change the field.
        QTest::newRow("none, may not change") << true << ".doc" << false << "无附件";
        QTest::newRow("with extension") << false << ".doc" << true << "包含附件(.doc)|双击打开";
        QTest::newRow("without extension") << false << "" << false << "包含附件";
    }
    void editTexts()
    {
        QFETCH(bool, isNull);
        QFETCH(QString, extension);
        QFETCH(bool, modifyVisible);
        QFETCH(QString, text);
        QCOMPARE(AttachmentEditText(isNull, extension, modifyVisible), text);
    }

    void insertOpenDelete()
    {
        const QString source = lib->dir.filePath(QStringLiteral("季度报告.txt"));
        writeFile(source, "第一季度");
        // Sets the content, extension and name fields from the one path but does not post, so the
        // caller still decides whether the change is kept.
        const FileFieldResult inserted = InsertAttachment(*table, QStringLiteral("附件"), source);
        QVERIFY2(inserted.ok, qPrintable(inserted.message));
        table->post();
        // Reads the row again, so the checks below look at what was stored and not at values left
        // over from the edit.
        table->refresh();
        QCOMPARE(table->fieldByName(QStringLiteral("附件kzm"))->asString(), QStringLiteral(".txt"));
        QCOMPARE(table->fieldByName(QStringLiteral("附件名称"))->asString(), QStringLiteral("季度报告.txt"));

        const FileFieldResult opened = OpenAttachment(*table, QStringLiteral("附件"));
        QVERIFY2(opened.ok, qPrintable(opened.message));
        QCOMPARE(QFileInfo(opened.path).absolutePath(), QFileInfo(zel::sys::programTempDir()).absoluteFilePath());
        QFile copy(opened.path);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // Both sides are the UTF-8 bytes of the same literal, so this compares raw content with no
        // text decoding in between.
        QCOMPARE(copy.readAll(), QByteArray("第一季度"));

        // A stored name that climbs out of the folder is written inside it.
        table->edit();
        // Mixes both separators because a backslash is an ordinary name character on some
        // platforms. Cleaning that handled just the native one would miss half of this name.
        table->fieldByName(QStringLiteral("附件名称"))->setAsString(QStringLiteral("..\\..\\etc/passwd"));
        table->post();
        const FileFieldResult climbed = OpenAttachment(*table, QStringLiteral("附件"));
        QVERIFY(climbed.ok);
        QCOMPARE(QFileInfo(climbed.path).absolutePath(), QFileInfo(zel::sys::programTempDir()).absoluteFilePath());

        // Empties the extension along with the content. If the extension stayed, it would describe
        // an attachment that is gone.
        QVERIFY(DeleteAttachment(*table, QStringLiteral("附件")).ok);
        table->post();
        QVERIFY(table->fieldByName(QStringLiteral("附件"))->isNull());
        QVERIFY(table->fieldByName(QStringLiteral("附件kzm"))->isNull());
        // A null field gives a failure with a message to show, not an empty working copy.
        const FileFieldResult none = OpenAttachment(*table, QStringLiteral("附件"));
        QVERIFY(!none.ok);
        QVERIFY(!none.message.isEmpty());
    }

    void executableRefused_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        // The length is given because the content ends in a zero byte, at which a plain literal
        // would be cut to three bytes.
        QTest::newRow("windows program") << "setup.exe" << QByteArray("MZ\x90\x00", 4);
        QTest::newRow("script by extension") << "run.sh" << QByteArray("echo hi");
        // The name looks like a document, so the refusal has to come from the leading #! of the
        // content.
        QTest::newRow("script by content") << "notes.doc" << QByteArray("#!/bin/sh\nrm -rf ~\n");
        // The literal is split after \x7f because E is a hexadecimal digit: written in one piece,
        // the escape would run on and take it in.
        QTest::newRow("elf by content") << "picture.txt"
                                        << QByteArray("\x7f"
                                                      "ELF\x02\x01\x01");
    }
    void executableRefused()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        const QString source = lib->dir.filePath(fileName);
        writeFile(source, content);
        // Storing such a file is allowed; it is opening it that gets refused.
        QVERIFY(InsertAttachment(*table, QStringLiteral("附件"), source).ok);
        table->post();
        // The folder may already hold copies from earlier tests, so the listing is compared with
        // itself and not expected to be empty. Equal lists show that the refusal left no new file
        // behind.
        const QStringList before = QDir(zel::sys::programTempDir()).entryList(QDir::Files);
        const FileFieldResult opened = OpenAttachment(*table, QStringLiteral("附件"));
        QVERIFY(!opened.ok);
        QVERIFY(opened.message.contains(QStringLiteral("不能打开")));
        QCOMPARE(QDir(zel::sys::programTempDir()).entryList(QDir::Files), before);
        // It can still be saved for the user to look at.
        const QString saved = lib->dir.filePath(QStringLiteral("saved.bin"));
        QVERIFY(SaveFieldToFile(*table, QStringLiteral("附件"), saved).ok);
        // The full size must come back, including the zero byte in the Windows row.
        QCOMPARE(QFileInfo(saved).size(), qint64(content.size()));
    }

    // Only "." and 1 to 10 letters or digits is an extension; anything else is none.
    void cleanExtensions_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("clean");
        QTest::newRow("with dot") << ".docx"
                                  << ".docx";
        // A missing dot is added, so callers get one form whichever way the extension was stored.
        QTest::newRow("without dot") << "pdf"
                                     << ".pdf";
        QTest::newRow("climbing") << "../x.sh"
                                  << "";
        QTest::newRow("two dots") << ".tar.gz"
                                  << "";
        // Eleven letters after the dot, one more than the limit.
        QTest::newRow("too long") << ".abcdefghijk"
                                  << "";
        QTest::newRow("space") << ".d oc"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cleanExtensions()
    {
        QFETCH(QString, stored);
        QFETCH(QString, clean);
        QCOMPARE(CleanAttachmentExtension(stored), clean);
    }

    // A stored extension that is no plain one is refused before anything is written; two opens
    // of one attachment write two copies.
    void openedUnderOwnNames()
    {
        const QString source = lib->dir.filePath(QStringLiteral("简历.docx"));
        writeFile(source, "PK\x03\x04 document");
        QVERIFY(InsertAttachment(*table, QStringLiteral("附件"), source).ok);
        table->post();
        const FileFieldResult first = OpenAttachment(*table, QStringLiteral("附件"));
        const FileFieldResult second = OpenAttachment(*table, QStringLiteral("附件"));
        QVERIFY(first.ok && second.ok);
        // Distinct paths keep the second open from overwriting a copy that may still be in use.
        QVERIFY(first.path != second.path);
        // Whatever makes the names differ must leave the extension at the end, since that is how a
        // desktop picks the program to open a file with.
        QCOMPARE(QFileInfo(first.path).suffix(), QStringLiteral("docx"));

        table->edit();
        // Written straight to the field, past InsertAttachment, to stand for a bad value already
        // in the database. The cleaning rule turns this same text into an empty extension.
        table->fieldByName(QStringLiteral("附件kzm"))->setAsString(QStringLiteral("../x.sh"));
        table->post();
        const QStringList before = QDir(zel::sys::programTempDir()).entryList(QDir::Files);
        const FileFieldResult refused = OpenAttachment(*table, QStringLiteral("附件"));
        QVERIFY(!refused.ok);
        // The message quotes the extension as stored, so the user can see what was wrong with it.
        QVERIFY(refused.message.contains(QStringLiteral("../x.sh")));
        QCOMPARE(QDir(zel::sys::programTempDir()).entryList(QDir::Files), before);
    }

    void pictureLimit()
    {
        const QString small = lib->dir.filePath(QStringLiteral("small.png"));
        const QString large = lib->dir.filePath(QStringLiteral("large.bmp"));
        const QString fake = lib->dir.filePath(QStringLiteral("fake.jpg"));
        QVERIFY(sample(20, 20).save(small, "PNG"));
        QVERIFY(sample(200, 200).save(large, "BMP")); // 120 KB
        writeFile(fake, "not a picture");
        // Makes sure the file really is over the limit, so the refusal below is about size. At
        // three bytes a pixel it has 200 * 200 * 3 = 120,000 bytes plus headers, and whole-number
        // division by 1024 gives 117.
        QVERIFY(QFileInfo(large).size() / 1024 > 100);

        const FileFieldResult refused = InsertPicture(*table, QStringLiteral("照片"), large);
        QVERIFY(!refused.ok);
        QCOMPARE(refused.message, QStringLiteral("文件大小不要超过100K，请编辑后再上传!"));
        // A refusal must not leave the row in edit state, or a later post or cancel would act on
        // an edit the user never began.
        QCOMPARE(table->state(), zel::db::DataSet::State::Browse);
        QVERIFY(table->fieldByName(QStringLiteral("照片"))->isNull());

        // The name ends in .jpg and the file is tiny, so what is left to refuse it is its content.
        QVERIFY(!InsertPicture(*table, QStringLiteral("照片"), fake).ok);
        QVERIFY(table->fieldByName(QStringLiteral("照片"))->isNull());

        QVERIFY(InsertPicture(*table, QStringLiteral("照片"), small).ok);
        table->post();
        // Decodes what the field holds after posting, which shows that the bytes survived storage
        // as a usable picture.
        QCOMPARE(DecodePicture(table->fieldByName(QStringLiteral("照片"))->asBytes()).size(), QSize(20, 20));
        QVERIFY(ClearPicture(*table, QStringLiteral("照片")).ok);
        table->post();
        QVERIFY(table->fieldByName(QStringLiteral("照片"))->isNull());
    }

    void cameraJpeg()
    {
        const QByteArray jpeg = EncodeCameraJpeg(sample(64, 48));
        QCOMPARE(DetectPictureFormat(jpeg), PictureFormat::Jpeg);
        // Takes bytes already in memory, so a camera shot needs no file on the way. Like the other
        // store calls it leaves the post to the caller.
        QVERIFY(StorePictureBytes(*table, QStringLiteral("照片"), jpeg).ok);
        table->post();
        // JPEG loses detail, so the size is compared and not the pixels.
        QCOMPARE(DecodePicture(table->fieldByName(QStringLiteral("照片"))->asBytes()).size(), QSize(64, 48));
    }

    void documentTargets_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("folder");
        // Blanks alone count as an empty value.
        QTest::newRow("empty") << "  " << int(DocumentTarget::None) << ""
                               << "";
        // An address in the middle of other text makes the whole value an address, and the text is
        // passed on unchanged, leading words included.
        QTest::newRow("web") << "见 http://example.com/a" << int(DocumentTarget::Address) << "见 http://example.com/a"
                             << "";
        QTest::newRow("mail") << "zhang@example.com" << int(DocumentTarget::Address) << "mailto:zhang@example.com"
                              << "";
        // A bare name is joined to the folder given by the caller, and that folder is returned as
        // it came, with its closing slash. Folders cut from a full path have none.
        QTest::newRow("bare name") << "合同.doc" << int(DocumentTarget::File) << "/prog/合同.doc"
                                   << "/prog/";
        QTest::newRow("full path") << "/data/docs/合同.doc" << int(DocumentTarget::File) << "/data/docs/合同.doc"
                                   << "/data/docs";
        // The drive letter and colon must not be taken for a scheme such as ftp:, and backslashes
        // become forward slashes in both results.
        QTest::newRow("windows path") << "d:\\docs\\a.xls" << int(DocumentTarget::File) << "d:/docs/a.xls"
                                      << "d:/docs";
        QTest::newRow("https") << "https://example.com/x?a=1" << int(DocumentTarget::Address)
                               << "https://example.com/x?a=1"
                               << "";
        QTest::newRow("other scheme") << "ftp://files.example.com/a.zip" << int(DocumentTarget::Address)
                                      << "ftp://files.example.com/a.zip"
                                      << "";
        // The last part counts as the file name even without an extension, so the working folder
        // is its parent.
        QTest::newRow("folder") << "/data/docs" << int(DocumentTarget::File) << "/data/docs"
                                << "/data";
        // A file: address is reduced to its local path and reported as a file. Treated like the
        // other schemes it would come out as an address, with no working folder.
        QTest::newRow("file address is a file")
            << "file:///data/docs/run.sh" << int(DocumentTarget::File) << "/data/docs/run.sh"
            << "/data/docs";
    }
    void documentTargets()
    {
        QFETCH(QString, value);
        QFETCH(int, kind);
        QFETCH(QString, target);
        QFETCH(QString, folder);
        const DocumentTarget t = DocumentFieldTarget(value, QStringLiteral("/prog/"));
        QCOMPARE(int(t.kind), kind);
        QCOMPARE(t.target, target);
        QCOMPARE(t.workingFolder, folder);
    }
};

int main(int argc, char** argv)
{
    // Must exist before any image is read or written, and being declared first it also outlives
    // the test object.
    QGuiApplication app(argc, argv); // picture codecs
    FileFieldsTest test;
    // The result is the number of failed tests, so the process exits with zero when all of them
    // pass.
    return QTest::qExec(&test, argc, argv);
}
#include "FileFieldsTest.moc"
