// Excel workbooks: what the writer writes reads back the same through our reader and through
// LibreOffice; a template made by LibreOffice filled with rows and borders.

#include "support/OfficeFixtures.h"

#include "platform/office/OfficeError.h"
#include "platform/office/XlsxDocument.h"
#include "platform/office/XlsxWriter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace zel::office;

class XlsxTest : public QObject {
    Q_OBJECT
private slots:
    void writtenValuesReadBack();
    void failedWriteLeavesTheOldFile();
    void keepsTheUsersUmask_data();
    void keepsTheUsersUmask();
    void fillsTemplateRowsAndBorders();

private:
    QTemporaryDir dir_;
};

// A workbook gets the permissions any new file of the user's gets under the umask, whatever the
// private temporary file it was written to had.
void XlsxTest::keepsTheUsersUmask_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("077") << 077 << 0600;
    QTest::newRow("002") << 002 << 0664;
}

void XlsxTest::keepsTheUsersUmask()
{
    QFETCH(int, umask);
    QFETCH(int, mode);
    const mode_t was = ::umask(mode_t(umask));
    const QString path = dir_.filePath(QStringLiteral("权限.xlsx"));
    QFile::remove(path);
    {
        XlsxWriter w(path);
        w.writeText(0, 0, QStringLiteral("甲"));
        w.close();
    }
    ::umask(was);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), mode);
}

void XlsxTest::writtenValuesReadBack()
{
    const QString path = dir_.filePath(QStringLiteral("人员.xlsx"));
    {
        XlsxWriter w(path);
        w.addSheet(QStringLiteral("人员/档案"));
        w.setTextColumn(1);
        const QStringList titles = {"姓名", "身份证号", "工资", "出生年月", "备注"};
        for (int c = 0; c < titles.size(); ++c)
            w.writeText(0, c, titles[c]);
        w.writeText(1, 0, QStringLiteral("张三"));
        w.writeText(1, 1, QStringLiteral("110105198005010021"));
        w.writeNumber(1, 2, 5200.5);
        w.writeDateTime(1, 3, QDateTime(QDate(1980, 5, 1), QTime()), false);
        w.writeText(1, 4, QStringLiteral("第一行\n第二行"));
        w.writeText(2, 0, QStringLiteral("李娜"));
        w.writeText(2, 1, QStringLiteral("11010519800501002X"));
        w.writeNumber(2, 2, 0.1);
        w.writeText(2, 4, QStringLiteral("外号\"小李飞刀\",党员"));
        w.close();
        QVERIFY(w.warnings().isEmpty());
    }
    XlsxDocument doc = XlsxDocument::load(path);
    QCOMPARE(doc.sheetNames(), QStringList{QStringLiteral("人员_档案")});
    const QList<QStringList> expected = {{"姓名", "身份证号", "工资", "出生年月", "备注"},
                                         {"张三", "110105198005010021", "5200.5", "29342", "第一行\n第二行"},
                                         {"李娜", "11010519800501002X", "0.1", "", "外号\"小李飞刀\",党员"}};
    QCOMPARE(doc.rows(0), expected);

    if (!LibreOffice::isInstalled())
        QSKIP("LibreOffice is not installed");
    QList<QStringList> shown = expected;
    shown[1][3] = QStringLiteral("1980-05-01"); // the date as its format shows it
    QCOMPARE(testsupport::libreOfficeCsv(path), shown);
}

void XlsxTest::failedWriteLeavesTheOldFile()
{
    try {
        XlsxWriter w(dir_.filePath(QStringLiteral("no/folder/a.xlsx")));
        QFAIL("a workbook was started in a missing folder");
    } catch (const OfficeError& e) {
        QVERIFY(e.message().contains(QStringLiteral("a.xlsx")));
    }

    // A folder where the workbook should be: refused, nothing left behind.
    const QString taken = dir_.filePath(QStringLiteral("taken.xlsx"));
    QVERIFY(QDir().mkpath(taken));
    try {
        XlsxWriter w(taken);
        w.close();
        QFAIL("a workbook replaced a folder");
    } catch (const OfficeError& e) {
        QVERIFY(e.message().contains(QStringLiteral("taken.xlsx")));
    }
    QVERIFY(QFileInfo(taken).isDir());
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("taken")).size(), 0);

    const QString locked = dir_.filePath(QStringLiteral("locked.xlsx"));
    {
        QFile f(locked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QFile::setPermissions(locked, QFile::ReadOwner);
    if (QFileInfo(locked).isWritable())
        QSKIP("running with rights that ignore file permissions");
    try {
        XlsxWriter w(locked);
        w.writeText(0, 0, QStringLiteral("new"));
        w.close();
        QFAIL("a read-only workbook was replaced");
    } catch (const OfficeError& e) {
        QVERIFY(e.message().contains(QStringLiteral("locked.xlsx")));
    }
    QFile f(locked);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("locked")).size(), 1);
}

void XlsxTest::fillsTemplateRowsAndBorders()
{
    const QString path = testsupport::copyFixture(QStringLiteral("templates/人员名册.xlsx"), dir_.path());
    if (path.isEmpty())
        QSKIP("shared fixtures not present");
    XlsxDocument doc = XlsxDocument::load(path);
    const int sheet = doc.sheetIndex(QStringLiteral("人员名册"));
    QCOMPARE(sheet, 0);
    QCOMPARE(doc.sheetIndex(QStringLiteral("Sheet9")), -1);
    const QList<QStringList> people = {{"1", "张三", "男", "办公室", "5200.5"},
                                       {"2", "李娜", "女", "财务科", "4800"},
                                       {"3", "王五", "男", "", "10"}};
    for (int r = 0; r < people.size(); ++r) {
        doc.setCellNumber(sheet, 3 + r, 1, people[r][0].toDouble());
        for (int c = 1; c < 4; ++c)
            doc.setCellText(sheet, 3 + r, c + 1, people[r][c]);
        doc.setCellNumber(sheet, 3 + r, 5, people[r][4].toDouble());
    }
    doc.setThinBorders(sheet, 3, 1, 5, 5);
    const QString filled = dir_.filePath(QStringLiteral("名册.xlsx"));
    doc.save(filled);

    XlsxDocument back = XlsxDocument::load(filled);
    QList<QStringList> expected = {{"人员名册"}, {"序号", "姓名", "性别", "部门", "工资"}};
    expected += people;
    QCOMPARE(back.rows(0), expected);
    QVERIFY(back.hasAllBorders(0, 2, 3)); // the template's own
    QVERIFY(back.hasAllBorders(0, 5, 4)); // an empty cell inside the frame
    QVERIFY(back.hasAllBorders(0, 3, 1));
    QVERIFY(!back.hasAllBorders(0, 6, 1));
    QVERIFY(!back.hasAllBorders(0, 3, 6));
    QCOMPARE(back.lastRow(0), 5);

    if (!LibreOffice::isInstalled())
        QSKIP("LibreOffice is not installed");
    QList<QStringList> shown = testsupport::libreOfficeCsv(filled);
    for (QStringList& r : shown) {
        while (!r.isEmpty() && r.last().isEmpty())
            r.removeLast();
    }
    QCOMPARE(shown, expected);
}

QTEST_GUILESS_MAIN(XlsxTest)
#include "XlsxTest.moc"
