// The dataset exports: a saved workbook with its pictures in the download folder (names made
// safe), new workbooks and documents shown through the desktop, the import template, the Excel
// template row; each read back by our readers and by LibreOffice.

#include "OfficeLibrary.h"
#include "support/OfficeFixtures.h"

#include "library/output/ExcelOutput.h"
#include "library/output/WordOutput.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/XlsxDocument.h"
#include "platform/sys/TempFolder.h"

#include <QtTest>

using namespace zel;

using testsupport::messages;
using testsupport::OfficeLibrary;
using testsupport::openedDocuments;
using testsupport::questions;
using zel::office::DocxDocument;
using zel::office::XlsxDocument;

namespace {

// Rows picked for values that are easily spoiled on the way into a workbook: ID numbers of 18
// digits, one ending in X, one with a leading zero, a note with a comma, a note with a line break,
// and a name made of path parts. The first person has no picture, the second a PNG, the third a
// JPEG. Job title, price and count stay null through the defaults of addPerson.
void fillPeople(OfficeLibrary& lib)
{
    lib.addPerson(QStringLiteral("刘洋"), QStringLiteral("男"), QStringLiteral("1985-02-03"), QStringLiteral("办公室"),
                  QStringLiteral("110105198502030011"), 5200.5, QStringLiteral("党员,优秀员工"));
    // The picture is a PNG while the stored extension is a piece of a path, so the export has to
    // cope with both name and extension as they come from the data.
    lib.addPerson(QStringLiteral("../../李娜"), QStringLiteral("女"), QString(), QStringLiteral("财务科"),
                  QStringLiteral("11010519800501002X"), 4800, QString(), testsupport::pictureBytes(),
                  QStringLiteral("../x"));
    lib.addPerson(QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("1990-12-31"), QString(),
                  QStringLiteral("073184123456"), 0, QStringLiteral("第一行\r\n第二行"),
                  testsupport::pictureBytes("JPEG"), QStringLiteral(".jpg"));
}

} // namespace

// Each slot builds its own OfficeLibrary, whose constructor empties the recorded messages,
// questions and opened documents. The slots therefore do not depend on their order, and a count of
// 1 means one since that constructor or the last clear.
class OfficeExportTest : public QObject {
    Q_OBJECT
private slots:
    void savedWorkbookWithPictures();
    void savedWorkbookFailureIsReported();
    void newWorkbookIsShown();
    void importTemplateHoldsFieldNames();
    void gridToWordKeepsCellsWhole();
    void excelTemplateRow();
};

// Follows one export from its effects on the desktop (question, opened file) to the picture files,
// then the cells as our reader sees them and at last as LibreOffice shows them.
void OfficeExportTest::savedWorkbookWithPictures()
{
    OfficeLibrary lib;
    fillPeople(lib);
    auto people = lib.people();
    // The middle record, so that an export which walks the table and leaves the cursor at either
    // end is noticed by the recNo check below.
    people->setRecNo(2);
    QString written;
    // An .xls name gets the extension of what is written.
    QVERIFY(ExportDatasetToExcel(QStringLiteral("人员档案"), lib.dir.filePath(QStringLiteral("人员.xls")), people.get(),
                                 &written));
    QCOMPARE(written, lib.dir.filePath(QStringLiteral("人员.xlsx")));
    QCOMPARE(people->recNo(), 2);
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
    // The question comes once and the fixture answers yes, which is why the written file then
    // appears in openedDocuments.
    QCOMPARE(questions.size(), 1);
    QCOMPARE(questions[0].text, QDir::toNativeSeparators(written) + QStringLiteral("文件已生成!打开吗？"));
    QCOMPARE(questions[0].caption, QStringLiteral("系统提示！"));
    QCOMPARE(openedDocuments, QStringList{written});

    // The pictures: a name from the data cannot leave the download folder, an odd extension is
    // not taken: the picture is then named by what it holds (a PNG), never ".bmp".
    const QString download = lib.program.filePath(QStringLiteral("download"));
    // The full list is compared, so a stray file fails too. The number in a name is the record
    // number: the first person has no picture and gives no file, and the others keep 2 and 3.
    QCOMPARE(QDir(download).entryList(QDir::Files), (QStringList{"____李娜_照片2.png", "张三_照片3.jpg"}));
    QCOMPARE(QFile(download + QStringLiteral("/张三_照片3.jpg")).size(), testsupport::pictureBytes("JPEG").size());

    // Loaded from the path the export reported, not from the .xls name that was asked for.
    XlsxDocument doc = XlsxDocument::load(written);
    QCOMPARE(doc.sheetNames(), QStringList{QStringLiteral("人员档案")});
    const QList<QStringList> rows = doc.rows(0);
    // No column for the auto-increment ID: 姓名 is column A.
    QCOMPARE(rows[0],
             (QStringList{"姓名", "性别", "出生年月", "部门", "职务", "身份证号", "工资", "单价", "数量", "备注",
                          "照片", "照片kzm"}));
    // Row 0 holds the headings, so rows[1] is the first person. Eighteen digits are more than a
    // double can hold exactly, so the number survives whole only as text.
    QCOMPARE(rows[1].value(5), QStringLiteral("110105198502030011"));
    // The cell holds a path relative to the program folder, with a backslash, not the picture
    // itself.
    QCOMPARE(rows[3].value(10), QStringLiteral("download\\张三_照片3.jpg"));
    QCOMPARE(rows[2].value(10), QStringLiteral("download\\____李娜_照片2.png"));

    // QSKIP leaves the function, so the checks that need no LibreOffice stand above it and have
    // already run.
    if (!zel::office::LibreOffice::isInstalled())
        QSKIP("LibreOffice is not installed");
    const QList<QStringList> shown = testsupport::libreOfficeCsv(written);
    // One heading row and three people; the line break inside the third note must not add a row.
    QCOMPARE(shown.size(), 4);
    // The seven columns up to the pay. The fifth is empty because the job title was stored as
    // null.
    QCOMPARE(shown[1].mid(0, 7),
             (QStringList{"刘洋", "男", "1985-02-03", "办公室", "", "110105198502030011", "5200.5"}));
    QCOMPARE(shown[2].value(5), QStringLiteral("11010519800501002X"));
    // Read as a number, this value would lose its leading zero.
    QCOMPARE(shown[3].value(5), QStringLiteral("073184123456"));
    // Stored with a carriage return and a line feed; one line feed is left inside the cell.
    QCOMPARE(shown[3].value(9), QStringLiteral("第一行\n第二行"));
    QCOMPARE(shown[1].value(9), QStringLiteral("党员,优秀员工"));
}

// Two failures with different results: when the workbook cannot be written the export returns
// false with an error, and when just the pictures cannot be written it returns true with a
// warning.
void OfficeExportTest::savedWorkbookFailureIsReported()
{
    OfficeLibrary lib;
    fillPeople(lib);
    auto people = lib.people();
    const QString taken = lib.dir.filePath(QStringLiteral("taken.xlsx"));
    // A folder now occupies the target name, so no file can be created under it.
    QVERIFY(QDir().mkpath(taken));
    QVERIFY(!ExportDatasetToExcel(QStringLiteral("人员"), taken, people.get()));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].icon, MessageIcon::Error);
    QVERIFY(messages[0].text.contains(QStringLiteral("taken.xlsx")));
    // A failed export must neither ask whether to open the file nor open it.
    QVERIFY(questions.isEmpty());
    QVERIFY(openedDocuments.isEmpty());

    // A download folder that cannot be made: the workbook is written, the pictures are listed.
    messages.clear();
    // A plain file named like the download folder keeps that folder from being created.
    QFile blocker(lib.program.filePath(QStringLiteral("download")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(ExportDatasetToExcel(QStringLiteral("人员"), lib.dir.filePath(QStringLiteral("b.xlsx")), people.get()));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].icon, MessageIcon::Warning);
    QVERIFY(messages[0].text.contains(QStringLiteral("download")));
    XlsxDocument doc = XlsxDocument::load(lib.dir.filePath(QStringLiteral("b.xlsx")));
    // cellText counts rows and columns from 1, whereas rows() is a list counted from 0. Row 4,
    // column 11 is thus the picture cell of the third person, rows[3][10], and it stays empty
    // because no picture file was written.
    QCOMPARE(doc.cellText(0, 4, 11), QString());
}

void OfficeExportTest::newWorkbookIsShown()
{
    OfficeLibrary lib;
    fillPeople(lib);
    auto people = lib.people();
    // The second argument, the file name, is empty; the file is then named after the title given
    // third.
    QVERIFY(ExportDataSourceToExcel(people.get(), QString(), QStringLiteral("人员档案")));
    QCOMPARE(openedDocuments.size(), 1);
    QVERIFY(openedDocuments[0].endsWith(QStringLiteral("人员档案.xlsx")));
    // The desktop's program may still have it open when this program ends: it is written to the
    // documents folder, which outlives the program's temporary folder.
    QVERIFY2(openedDocuments[0].startsWith(zel::sys::documentsDir() + QLatin1Char('/')),
             qPrintable(openedDocuments[0]));
    XlsxDocument doc = XlsxDocument::load(openedDocuments[0]);
    QList<QStringList> rows = doc.rows(0);
    // Unlike the saved workbook, this one keeps the ID column, so each later field lies one place
    // further right: the pay is at index 7 here and at 6 there.
    QCOMPARE(rows[0].mid(0, 3), (QStringList{"ID", "姓名", "性别"}));
    QCOMPARE(rows[1].value(7), QStringLiteral("5200.5"));
    QCOMPARE(rows[3].value(11), QString()); // the picture column is there, empty
    QCOMPARE(rows[3].value(12), QStringLiteral(".jpg"));

    // With a skip list the listed fields close up and every value is text.
    openedDocuments.clear();
    // The lower-case id also removes the field ID, so the names are matched without regard to
    // case.
    const QStringList skip = {"id", "照片", "照片kzm", "单价", "数量"};
    QVERIFY(ExportDataSourceToExcel(people.get(), QString(), QString(), &skip));
    // value(0) gives an empty string when nothing was opened, where an index would go out of
    // range.
    doc = XlsxDocument::load(openedDocuments.value(0));
    rows = doc.rows(0);
    QCOMPARE(rows[0], (QStringList{"姓名", "性别", "出生年月", "部门", "职务", "身份证号", "工资", "备注"}));
    // With ID gone the pay moves back from index 7 to 6.
    QCOMPARE(rows[1].value(6), QStringLiteral("5200.5"));
    QCOMPARE(rows[1].value(2), QStringLiteral("1985-02-03"));
}

// The table is left empty and the whole sheet is compared, so the template must consist of exactly
// one row of field names, again without the auto-increment ID.
void OfficeExportTest::importTemplateHoldsFieldNames()
{
    OfficeLibrary lib;
    auto people = lib.people();
    QVERIFY(OpenExcelImportTemplate(QStringLiteral("人员"), people.get()));
    QCOMPARE(openedDocuments.size(), 1);
    XlsxDocument doc = XlsxDocument::load(openedDocuments[0]);
    QCOMPARE(doc.rows(0),
             (QList<QStringList>{{"姓名", "性别", "出生年月", "部门", "职务", "身份证号", "工资", "单价", "数量",
                                  "备注", "照片", "照片kzm"}}));
}

void OfficeExportTest::gridToWordKeepsCellsWhole()
{
    OfficeLibrary lib;
    fillPeople(lib);
    auto people = lib.people();
    // Each pair is the heading, then the field. The second column shows the difference: it is
    // headed 身份证 but reads 身份证号.
    const QList<GridColumnInfo> columns = {{"姓名", "姓名"},
                                           {"身份证", "身份证号"},
                                           {"备注", "备注"},
                                           {"照片", "照片"}};
    // The last argument lists fields by field name, not by heading. Such a column keeps its place
    // and heading, and its cells come out empty.
    QVERIFY(ExportGridToWord(columns, people.get(), {QStringLiteral("身份证号")}));
    QCOMPARE(openedDocuments.size(), 1);
    DocxDocument doc = DocxDocument::load(openedDocuments[0]);
    // The picture field gives the word 图象 in every row, also for the first person, who has no
    // picture. The name with path parts stays as it is, since here it is text and not a file name.
    QCOMPARE(doc.tableText(0),
             (QList<QStringList>{{"姓名", "身份证", "备注", "照片"},
                                 {"刘洋", "", "党员,优秀员工", "图象"},
                                 {"../../李娜", "", "", "图象"},
                                 {"张三", "", "第一行\n第二行", "图象"}}));

    if (!zel::office::LibreOffice::isInstalled())
        QSKIP("LibreOffice is not installed");
    const QString text = testsupport::libreOfficeText(openedDocuments[0]);
    QVERIFY2(text.contains(QStringLiteral("党员,优秀员工")), qPrintable(text));
}

// Looks up template rows by application title and a position that starts at 1. The result is 1 for
// a hit and 0 for none.
void OfficeExportTest::excelTemplateRow()
{
    OfficeLibrary lib;
    lib.db().execute(
        QStringLiteral("insert into usys_xlstab (TableName, AppName, xlsFileName, Firstrow, sheetname,"
                       " reportname) values ('人员', '人员档案', '模板\\人员名册.xlsx', 3, '人员名册', '名册')"));
    lib.db().execute(QStringLiteral("insert into usys_xlstab (TableName, AppName, xlsFileName, Firstrow, sheetname,"
                                    " reportname) values ('设备', '设备管理', 'x.xlsx', 2, 'S', 'R')"));
    QString file;
    QString sheet;
    // Starts at a value that neither call returns, so both the 3 and the later 0 must have been
    // written by the function.
    int first = -1;
    QCOMPARE(GetExcelTemplate(lib.appTitle, 1, file, sheet, first), 1);
    QCOMPARE(file, QStringLiteral("模板\\人员名册.xlsx"));
    QCOMPARE(sheet, QStringLiteral("人员名册"));
    QCOMPARE(first, 3);
    // Another application's template is not this application's.
    QCOMPARE(GetExcelTemplate(lib.appTitle, 2, file, sheet, first), 0);
    // The variables still held the first template's values, so a miss has to clear them and not
    // just leave them alone.
    QCOMPARE(file, QString());
    QCOMPARE(first, 0);
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here, after the class.
QTEST_MAIN(OfficeExportTest)
#include "OfficeExportTest.moc"
