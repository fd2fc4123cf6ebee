// The export of all applications to one workbook: the applications offered, one sheet per
// checked application in list order with the auto-increment field left out, pictures written to
// the download folder under safe names, the empty template, and the window driving it.

#include "../tablewindow/TableFixture.h"

#include "dataview/TfrmExport.h"
#include "library/core/OfficeHooks.h"
#include "library/output/ModuleExport.h"
#include "platform/office/XlsxDocument.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace zel;

using testsupport::messages;
using zel::office::XlsxDocument;

namespace {

// Two tables and eight application entries, of which four are to be offered. 人员统计 and 生日提醒 have
// the same table, flag and modes as 人员档案 and are still left out; 人员查询 is a query-mode entry and 菜单
// has another flag and no table. 坏表 names a table that does not exist and 无表 names none, yet both
// are offered, so the export has to cope with them.
class ModulesFixture : public TableFixture {
public:
    ModulesFixture()
    {
        exec(QStringLiteral(
            "create table 人员 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 身份证号 varchar(20), "
            "照片 Image, 照片kzm varchar(10))"));
        exec(QStringLiteral("create table 设备 (编号 varchar(10), 名称 varchar(20))"));
        insert(QStringLiteral("人员"), {{"姓名", "张三"}, {"身份证号", "110101199001011234"}});
        // The picture is bytes, so it is passed as a bound parameter. The name contains a folder
        // step on purpose: it must not lead the picture file out of the download folder.
        db().execute(QStringLiteral("insert into 人员 (姓名, 照片, 照片kzm) values (:n, :p, '.jpg')"),
                     {{QStringLiteral("n"), QStringLiteral("../李四")}, {QStringLiteral("p"), QByteArray("JPEGDATA")}});
        insert(QStringLiteral("设备"), {{"编号", "A1"}, {"名称", "电脑"}});
        // The table is a QVariant so that an entry can store null for it, which an empty string
        // would not do.
        auto app = [this](const char* title, const QVariant& table, const char* flag, bool query = false) {
            insert(QStringLiteral("usys_system"),
                   {{"AppTitle", QString::fromUtf8(title)},
                    {"FirstTable", table},
                    {"Flag", QString::fromUtf8(flag)},
                    {"querymode", query},
                    {"updateMode", false}});
        };
        app("人员档案", QStringLiteral("人员"), "1");
        app("设备台账", QStringLiteral("设备"), "1");
        app("人员统计", QStringLiteral("人员"), "1");
        app("生日提醒", QStringLiteral("人员"), "1");
        app("人员查询", QStringLiteral("人员"), "1", true);
        app("菜单", QVariant(), "3");
        app("坏表", QStringLiteral("无此表"), "1");
        app("无表", QVariant(), "1");
    }
};

} // namespace

class ModuleExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before each test function, so a message found in a test was raised by
    // that test.
    void init()
    {
        ShowMessageHook = testsupport::recordMessage;
        messages.clear();
    }
    void offersTheExportableApplications();
    void oneSheetPerApplication();
    void emptyTemplate();
    void windowExportsCheckedApplications();
};

void ModuleExportTest::offersTheExportableApplications()
{
    ModulesFixture f;
    QCOMPARE(LoadExportModules(), QStringList({"人员档案", "设备台账", "坏表", "无表"}));
}

// Exports a good table, a missing one, an entry without a table and one with a picture in a single
// call, and expects success without any message.
void ModuleExportTest::oneSheetPerApplication()
{
    ModulesFixture f;
    const QString file = f.dir.filePath(QStringLiteral("out.xlsx"));
    QVERIFY(ExportModulesToExcel({QStringLiteral("设备台账"), QStringLiteral("坏表"), QStringLiteral("无表"),
                                  QStringLiteral("人员档案")},
                                 file, {}));
    // The condition in the second argument guards first(), which must not be called on an empty
    // list.
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    XlsxDocument book = XlsxDocument::load(file);
    // The entries without data still hold their places, so 人员档案 is the fourth sheet, index 3. 坏表
    // appears with its position added as 坏表2, while the entry without a table has the plain name
    // Sheet3.
    QCOMPARE(book.sheetNames(), QStringList({"设备台账", "坏表2", "Sheet3", "人员档案"}));
    QCOMPARE(book.rows(0), QList<QStringList>({{"编号", "名称"}, {"A1", "电脑"}}));
    QVERIFY(book.rows(1).isEmpty());
    // The auto-increment ID takes no column; the picture is a file in the download folder,
    // named without the folder part the name held.
    const QList<QStringList> people = book.rows(3);
    QCOMPARE(people.at(0), QStringList({"姓名", "身份证号", "照片", "照片kzm"}));
    // Only the first two cells are compared, because this person has no picture.
    QCOMPARE(people.at(1).mid(0, 2), QStringList({"张三", "110101199001011234"}));
    QCOMPARE(people.at(2).at(0), QStringLiteral("../李四"));
    const QString cell = people.at(2).at(2);
    QVERIFY2(cell.startsWith(QStringLiteral("download\\")) && !cell.mid(9).contains(QLatin1Char('/')),
             qPrintable(cell));
    QVERIFY(cell.endsWith(QStringLiteral("照片2.jpg")));
    // The cell is written with a backslash, but the file is opened through a forward slash, which
    // Qt accepts on every platform.
    QFile picture(QDir(ProgramDir).filePath(QStringLiteral("download/") + cell.mid(9)));
    QVERIFY(picture.open(QIODevice::ReadOnly));
    QCOMPARE(picture.readAll(), QByteArray("JPEGDATA"));
}

// With emptyTemplate set the sheet holds the header row and no records. One application fills only
// the first of three sheets, and the other two keep their plain names.
void ModuleExportTest::emptyTemplate()
{
    ModulesFixture f;
    const QString file = f.dir.filePath(QStringLiteral("empty.xlsx"));
    ModuleExportOptions options;
    options.emptyTemplate = true;
    QVERIFY(ExportModulesToExcel({QStringLiteral("人员档案")}, file, options));
    XlsxDocument book = XlsxDocument::load(file);
    QCOMPARE(book.sheetNames(), QStringList({"人员档案", "Sheet2", "Sheet3"}));
    QCOMPARE(book.rows(0), QList<QStringList>({{"姓名", "身份证号", "照片", "照片kzm"}}));
    // No picture may be written for a template. The check relies on a ProgramDir in which no
    // earlier export has left a download folder.
    QVERIFY(!QDir(QDir(ProgramDir).filePath(QStringLiteral("download"))).exists());
}

void ModuleExportTest::windowExportsCheckedApplications()
{
    ModulesFixture f;
    QString opened;
    // The window hands the finished file to this hook, and that is how the test learns where the
    // workbook was written.
    OpenDocumentHook = [&](const QString& file) {
        opened = file;
        return true;
    };
    AskYesNoHook = [](const QString&, const QString&, MessageIcon) { return true; };
    TfrmExport window;
    QCOMPARE(window.windowTitle(), QStringLiteral("数据导出"));
    QCOMPARE(window.CheckListBox1->count(), 4);
    // CheckBox1 acts on the whole list: clearing it leaves no title checked, and setting it checks
    // them all. Item 0, 人员档案, is then cleared by hand, which leaves the other three in their
    // order.
    window.CheckBox1->setChecked(false);
    QVERIFY(window.checkedTitles().isEmpty());
    window.CheckBox1->setChecked(true);
    window.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
    window.CheckBox2->setChecked(false);
    window.btnExport->click();
    QVERIFY(!opened.isEmpty());
    XlsxDocument book = XlsxDocument::load(opened);
    QCOMPARE(book.sheetNames(), QStringList({"设备台账", "坏表2", "Sheet3"}));
    QVERIFY(!window.ProgressBar1->isVisible());
    // The earlier hook refers to the local variable opened, so it has to be replaced before this
    // function returns.
    OpenDocumentHook = [](const QString&) { return false; };
    AskYesNoHook = [](const QString&, const QString&, MessageIcon) { return false; };
}

QTEST_MAIN(ModuleExportTest)
#include "ModuleExportTest.moc"
