// Word documents: the template fixtures made by LibreOffice filled at their bookmarks, form
// fields, the detail-table bookmark and the picture bookmark, then read back by our reader and
// by LibreOffice; the table writer's documents likewise.

#include "support/OfficeFixtures.h"

#include "platform/office/DocxDocument.h"
#include "platform/office/DocxTableWriter.h"
#include "platform/office/OfficeError.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace zel::office;
using testsupport::copyFixture;

namespace {

// Despite the name, the bytes returned are a BMP, so a caller can check that the document accepts
// a format other than the one it stores.
QByteArray pngPicture()
{
    QImage image(300, 400, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels. Filling it makes the picture the same on every run.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP"); // stored as PNG by the document
    return bytes;
}

} // namespace

// Each test loads a template or builds a document, changes it, saves it and loads the result into
// a new DocxDocument, so the checks see what reached the file and not what was left in memory. The
// tests that go on to LibreOffice do so last, since a skip there ends the test after our own
// reader's checks have run.
class DocxDocumentTest : public QObject {
    Q_OBJECT
private slots:
    void fillsTemplateBookmarksTableAndPicture();
    void fillsOnlyTheRealPairOfARepeatedBookmark();
    void fillsLegacyFormFields();
    void missingBookmarkChangesNothing();
    void refusesWhatIsNoDocx();
    void tableWriterKeepsCellsWhole();

private:
    // One folder serves all tests and is removed with the test object. Templates are copied into
    // it, so the shared originals stay untouched, and each test saves under its own file name.
    QTemporaryDir dir_;
};

void DocxDocumentTest::fillsTemplateBookmarksTableAndPicture()
{
    const QString path = copyFixture(QStringLiteral("templates/人员登记表.docx"), dir_.path());
    if (path.isEmpty())
        QSKIP("shared fixtures not present");
    DocxDocument doc = DocxDocument::load(path);
    // The list comparison covers order as well as names, so a bookmark that is missing, extra or
    // moved fails here before anything is filled.
    QCOMPARE(doc.bookmarkNames(),
             (QStringList{"姓名", "性别", "照片", "出生年月", "部门", "身份证号", "日期大写", "当前日期", "@GRID1"}));
    // Some values end in a blank, which must survive saving and loading. The department holds a CR
    // LF to test a line break inside a bookmark.
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("姓名"), QStringLiteral("张三 ")},
        {QStringLiteral("性别"), QStringLiteral("男 ")},
        {QStringLiteral("出生年月"), QStringLiteral("1980-05-01 ")},
        {QStringLiteral("部门"), QStringLiteral("办公室\r\n综合科")},
        {QStringLiteral("身份证号"), QStringLiteral("11010519800501002X")},
        {QStringLiteral("日期大写"), QStringLiteral("一九八〇年五月一日")},
        {QStringLiteral("当前日期"), QStringLiteral("2024年03月05日")},
    };
    for (const auto& [name, text] : values)
        QVERIFY2(doc.setBookmarkText(name, text), qPrintable(name));
    // The call gets BMP bytes and must return true, so the conversion happens inside the document.
    QVERIFY(doc.setBookmarkPicture(QStringLiteral("照片"), pngPicture()));
    const QList<QStringList> family = {{"称谓", "姓名", "工作单位"},
                                       {"父亲", "张大山", "红星机械厂, 车间"},
                                       {"母亲", "李梅", "退休"}};
    QVERIFY(doc.insertTableAtBookmark(QStringLiteral("@GRID1"), family, false));
    const QString filled = dir_.filePath(QStringLiteral("filled.docx"));
    doc.save(filled);

    // Our reader: the texts at their bookmarks, the table after the form, the picture.
    DocxDocument back = DocxDocument::load(filled);
    for (const auto& [name, text] : values) {
        // A line break comes back as a single line feed, whichever form went in: "办公室\r\n综合科" is
        // read as "办公室\n综合科".
        QString expected = text;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(back.bookmarkText(name), expected);
    }
    // The form itself is table 0, so the inserted family table is table 1.
    QCOMPARE(back.tableCount(), 2);
    QCOMPARE(back.tableText(1), family);
    QCOMPARE(back.pictureCount(), 1);
    QVERIFY(back.text().indexOf(QStringLiteral("家庭成员及主要社会关系"))
            < back.text().indexOf(QStringLiteral("张大山")));

    if (!LibreOffice::isInstalled())
        QSKIP("LibreOffice is not installed");
    // LibreOffice's text: the values beside their labels, the table rows, Chinese intact.
    const QString text = testsupport::libreOfficeText(filled);
    // LibreOffice's text puts the label cell and the value cell on separate lines, so this match
    // also shows that the value landed beside its own label. On failure the whole text is printed.
    QVERIFY2(text.contains(QStringLiteral("姓名\n张三")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("11010519800501002X")));
    QVERIFY(text.contains(QStringLiteral("出生日期（大写）\n一九八〇年五月一日")));
    QVERIFY(text.contains(QStringLiteral("填表日期：2024年03月05日")));
    QVERIFY(text.contains(QStringLiteral("红星机械厂, 车间")));
    QVERIFY(text.indexOf(QStringLiteral("家庭成员及主要社会关系")) < text.indexOf(QStringLiteral("张大山")));
    // Together with the line above, this pins the table between its heading and the signature
    // line.
    QVERIFY(text.indexOf(QStringLiteral("张大山")) < text.indexOf(QStringLiteral("本人签名")));
    // What LibreOffice keeps when it saves the document again: bookmarks, table and picture.
    QTemporaryDir again;
    // The second folder lives until the end of the test, so the resaved file still exists while it
    // is loaded.
    DocxDocument resaved = DocxDocument::load(testsupport::libreOfficeResave(filled, again.path()));
    QCOMPARE(resaved.bookmarkText(QStringLiteral("姓名")), QStringLiteral("张三 "));
    QCOMPARE(resaved.tableText(1), family);
    QCOMPARE(resaved.pictureCount(), 1);
}

// In this template the bookmark name occurs more than once. Filling it must write the text in one
// place, and reading it must look in that same place.
void DocxDocumentTest::fillsOnlyTheRealPairOfARepeatedBookmark()
{
    const QString path = copyFixture(QStringLiteral("templates/人员登记表-重复书签.docx"), dir_.path());
    if (path.isEmpty())
        QSKIP("shared fixtures not present");
    DocxDocument doc = DocxDocument::load(path);
    QVERIFY(doc.setBookmarkText(QStringLiteral("姓名"), QStringLiteral("王五")));
    QVERIFY(doc.insertTableAtBookmark(QStringLiteral("@GRID1"), {{"a", "b"}, {"1", "2"}}, true));
    // Counting in the whole text catches a second copy that bookmarkText alone would not show.
    QCOMPARE(doc.text().count(QStringLiteral("王五")), 1);
    QCOMPARE(doc.bookmarkText(QStringLiteral("姓名")), QStringLiteral("王五"));
    QCOMPARE(doc.tableCount(), 2);
}

void DocxDocumentTest::fillsLegacyFormFields()
{
    const QString path = copyFixture(QStringLiteral("templates/人员登记表-套打.docx"), dir_.path());
    if (path.isEmpty())
        QSKIP("shared fixtures not present");
    DocxDocument doc = DocxDocument::load(path);
    QCOMPARE(doc.formFieldNames(), (QStringList{"姓名", "性别", "部门"}));
    // An unfilled legacy text field holds five en spaces (U+2002), Word's usual placeholder, and
    // these count as its text.
    QCOMPARE(doc.formFieldText(QStringLiteral("姓名")), QString(5, QChar(0x2002)));
    QVERIFY(doc.setFormFieldText(QStringLiteral("姓名"), QStringLiteral("赵六 ")));
    QVERIFY(doc.setFormFieldText(QStringLiteral("部门"), QStringLiteral("财务科 ")));
    // A name with no matching field returns false and does not throw.
    QVERIFY(!doc.setFormFieldText(QStringLiteral("职务"), QStringLiteral("x")));
    const QString filled = dir_.filePath(QStringLiteral("overprint.docx"));
    doc.save(filled);
    DocxDocument back = DocxDocument::load(filled);
    QCOMPARE(back.formFieldText(QStringLiteral("姓名")), QStringLiteral("赵六 "));
    QCOMPARE(back.formFieldText(QStringLiteral("部门")), QStringLiteral("财务科 "));
    // The field that was not set keeps its placeholder, which shows that filling the others did
    // not spill over.
    QCOMPARE(back.formFieldText(QStringLiteral("性别")), QString(5, QChar(0x2002)));

    if (!LibreOffice::isInstalled())
        QSKIP("LibreOffice is not installed");
    const QString text = testsupport::libreOfficeText(filled);
    QVERIFY2(text.contains(QStringLiteral("赵六")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("财务科")));
}

// Each setter reports failure by returning false, and the text and picture count taken afterwards
// must equal those of the untouched template.
void DocxDocumentTest::missingBookmarkChangesNothing()
{
    const QString path = copyFixture(QStringLiteral("templates/人员登记表.docx"), dir_.path());
    if (path.isEmpty())
        QSKIP("shared fixtures not present");
    DocxDocument doc = DocxDocument::load(path);
    const QString before = doc.text();
    QVERIFY(!doc.setBookmarkText(QStringLiteral("职务"), QStringLiteral("x")));
    QVERIFY(!doc.setBookmarkPicture(QStringLiteral("职务"), pngPicture()));
    // Here the bookmark exists but the bytes are no image. The call must refuse before it alters
    // the bookmark, or the text comparison below would fail.
    QVERIFY(!doc.setBookmarkPicture(QStringLiteral("照片"), QByteArray("no picture")));
    QVERIFY(!doc.insertTableAtBookmark(QStringLiteral("@GRID2"), {{"a"}}, false));
    QCOMPARE(doc.text(), before);
    QCOMPARE(doc.pictureCount(), 0);
    // Bookmark names compare as Word compares them.
    QVERIFY(doc.setBookmarkText(QStringLiteral("@grid1"), QStringLiteral("x")));
}

void DocxDocumentTest::refusesWhatIsNoDocx()
{
    const QString text = dir_.filePath(QStringLiteral("plain.docx"));
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
    // Closing flushes the bytes to disk, so load meets the full content and not an empty file.
    f.close();
    try {
        DocxDocument::load(text);
        // Reached only if load returns normally. The expected path is an OfficeError whose message
        // names the file, so a user can tell which one was refused.
        QFAIL("a text file was read as a document");
    } catch (const OfficeError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("plain.docx")), qPrintable(e.message()));
    }
    try {
        DocxDocument::load(dir_.filePath(QStringLiteral("missing.docx")));
        QFAIL("a missing file was read");
    } catch (const OfficeError& e) {
        QVERIFY(e.message().contains(QStringLiteral("missing.docx")));
    }
}

void DocxDocumentTest::tableWriterKeepsCellsWhole()
{
    // The writer is given three columns, and every row below has three cells.
    DocxTableWriter writer(3);
    // The cells hold a comma, a line feed, quotes and an empty value. None of them may split,
    // shift or drop a cell, and numbers such as "5200.5" are passed and read back as text.
    const QList<QStringList> rows = {{"姓名", "备注", "工资"},
                                     {"刘洋", "党员,优秀员工", "5200.5"},
                                     {"陈静", "第一行\n第二行", ""},
                                     {"李娜", "外号\"小李飞刀\"", "4800"}};
    for (const QStringList& r : rows)
        writer.addRow(r);
    const QString path = dir_.filePath(QStringLiteral("grid.docx"));
    writer.save(path);
    DocxDocument back = DocxDocument::load(path);
    QCOMPARE(back.tableCount(), 1);
    QCOMPARE(back.tableText(0), rows);

    // A folder that is not there: the failure names the file.
    try {
        // The same writer saves a second time, so its rows are still there after the first save.
        // Missing folders are not created; the save throws instead.
        writer.save(dir_.filePath(QStringLiteral("no/such/folder/grid.docx")));
        QFAIL("saved into a missing folder");
    } catch (const OfficeError& e) {
        QVERIFY(e.message().contains(QStringLiteral("grid.docx")));
    }

    if (!LibreOffice::isInstalled())
        QSKIP("LibreOffice is not installed");
    const QString text = testsupport::libreOfficeText(path);
    QVERIFY2(text.contains(QStringLiteral("党员,优秀员工")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("外号\"小李飞刀\"")));
}

QTEST_MAIN(DocxDocumentTest)
#include "DocxDocumentTest.moc"
