// Legacy binary templates made by LibreOffice converted to docx and xlsx, once; and the message
// when LibreOffice is not installed.

#include "support/OfficeFixtures.h"

#include "platform/office/DocxDocument.h"
#include "platform/office/LibreOffice.h"
#include "platform/office/OfficeError.h"
#include "platform/office/XlsxDocument.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zel::office;

class LibreOfficeTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { LibreOffice::setProgram(QString()); }
    void convertsWordTemplates_data();
    void convertsWordTemplates();
    void convertsExcelTemplate();
    void convertsOnceAndTakesPackagesAsTheyAre();
    void namesFileAndPackagesWhenNotInstalled();
};

void LibreOfficeTest::convertsWordTemplates_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("doc") << QStringLiteral("templates/人员登记表.doc");
    QTest::newRow("dot") << QStringLiteral("templates/人员登记表.dot");
}

void LibreOfficeTest::convertsWordTemplates()
{
    QFETCH(QString, fixture);
    const QString source = testsupport::sharedFixture(fixture);
    if (source.isEmpty())
        QSKIP("shared fixtures not present");
    if (!LibreOffice::isInstalled())
        QSKIP("LibreOffice is not installed");
    QVERIFY(LibreOffice::isLegacyBinary(source));
    const QString docx = LibreOffice::openXmlFile(source);
    QVERIFY(docx.endsWith(QStringLiteral(".docx")));
    DocxDocument doc = DocxDocument::load(docx);
    for (const char* name : {"姓名", "性别", "照片", "出生年月", "部门", "身份证号", "日期大写", "当前日期", "@GRID1"})
        QVERIFY2(doc.hasBookmark(QString::fromUtf8(name)), name);
    QVERIFY(doc.setBookmarkText(QStringLiteral("姓名"), QStringLiteral("张三")));
    QCOMPARE(doc.bookmarkText(QStringLiteral("姓名")), QStringLiteral("张三"));
}

void LibreOfficeTest::convertsExcelTemplate()
{
    const QString source = testsupport::sharedFixture(QStringLiteral("templates/人员名册.xls"));
    if (source.isEmpty())
        QSKIP("shared fixtures not present");
    if (!LibreOffice::isInstalled())
        QSKIP("LibreOffice is not installed");
    XlsxDocument doc = XlsxDocument::load(LibreOffice::openXmlFile(source));
    QCOMPARE(doc.sheetNames(), QStringList{QStringLiteral("人员名册")});
    QCOMPARE(doc.rows(0).value(1), (QStringList{"序号", "姓名", "性别", "部门", "工资"}));
    QVERIFY(doc.hasAllBorders(0, 2, 1));
}

void LibreOfficeTest::convertsOnceAndTakesPackagesAsTheyAre()
{
    const QString docx = testsupport::sharedFixture(QStringLiteral("templates/人员登记表.docx"));
    const QString doc = testsupport::sharedFixture(QStringLiteral("templates/人员登记表-套打.doc"));
    if (docx.isEmpty())
        QSKIP("shared fixtures not present");
    QCOMPARE(LibreOffice::openXmlFile(docx), docx);
    if (!LibreOffice::isInstalled())
        QSKIP("LibreOffice is not installed");
    const QString first = LibreOffice::openXmlFile(doc);
    // The overprint template's form fields survive the conversion.
    QCOMPARE(DocxDocument::load(first).formFieldNames(), (QStringList{"姓名", "性别", "部门"}));
    // The second time the converted file is used without LibreOffice.
    const QTemporaryDir dir;
    LibreOffice::setProgram(dir.filePath(QStringLiteral("no-soffice")));
    QCOMPARE(LibreOffice::openXmlFile(doc), first);
}

void LibreOfficeTest::namesFileAndPackagesWhenNotInstalled()
{
    const QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("模板.xls"));
    QFile f(source);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0'));
    f.close();
    LibreOffice::setProgram(dir.filePath(QStringLiteral("no-soffice")));
    QVERIFY(!LibreOffice::isInstalled());
    try {
        LibreOffice::openXmlFile(source);
        QFAIL("converted without LibreOffice");
    } catch (const OfficeError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("模板.xls")), qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("libreoffice-calc-nogui")));
    }
    try {
        LibreOffice::openXmlFile(dir.filePath(QStringLiteral("missing.doc")));
        QFAIL("a missing file was converted");
    } catch (const OfficeError& e) {
        QVERIFY(e.message().contains(QStringLiteral("missing.doc")));
    }
}

QTEST_GUILESS_MAIN(LibreOfficeTest)
#include "LibreOfficeTest.moc"
