// The record form's outputs: which grid a template's detail table comes from, the training
// records of a cadre's document, the template menus, and the Word and Excel merges run from the
// form over its records and detail tab.

#include "../library/output/officeoutput/OfficeLibrary.h"
#include "support/OfficeFixtures.h"

#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/output/TemplateOutput.h"
#include "platform/db/DataSet.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/DocxTableWriter.h"
#include "platform/office/XlsxDocument.h"
#include "platform/text/IniFile.h"
#include "platform/ui/PrintFormControl.h"
#include "recordform/FormOutput.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/OutputRules.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

using namespace zel;
using testsupport::openedDocuments;
using zel::db::DataSet;
using zel::form::DetailGridChoice;
using zel::office::DocxDocument;

namespace {

// 人员档案 on the table of people, with its family as detail tab 1 and the templates below the
// program folder.
class OutputLibrary : public testsupport::OfficeLibrary {
public:
    // Prepares folders, global settings and rows before a test opens a form. The literals have to
    // agree: the title 人员档案 matches AppName in the template rows, and id 3 joins the usys_system
    // row, the detail row and appId.
    OutputLibrary()
    {
        QDir(program.path()).mkpath(QStringLiteral("ini"));
        QDir(program.path()).mkpath(QStringLiteral("模板"));
        for (const char* name : {"人员登记表.docx", "人员名册.xlsx"})
            testsupport::copyFixture(QStringLiteral("templates/") + QString::fromUtf8(name),
                                     program.filePath(QStringLiteral("模板")));
        // These globals and static hooks outlive the library object, so each construction sets
        // them again. That is how a test that replaces PrinterNames leaves no trace in the next
        // test that builds a library.
        FullUIMode = true;
        session().UserLevel = 0;
        zel::ui::TPrintFormControl::ProgramFolder() = ProgramDir;
        // One fixed printer name makes the page print independent of the printers installed on the
        // machine.
        zel::ui::TPrintFormControl::PrinterNames() = [] { return QStringList{QStringLiteral("PDF")}; };
        db().execute(
            QStringLiteral("create table 家庭 (ID counter, 姓名 varchar(20), 称谓 varchar(10), 工作单位 varchar(40))"));
        db().execute(QStringLiteral("insert into usys_system (id, AppTitle) values (3, '人员档案')"));
        // Detail 1 joins on 姓名 in both tables, so a family row shows up only under the person
        // whose name it carries.
        db().execute(
            QStringLiteral("insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, DField1)"
                           " values (3, 1, '家庭', '家庭成员', '姓名', '姓名')"));
        app.title = QStringLiteral("人员档案");
        app.appId = 3;
        app.appIdText = QStringLiteral("3");
        app.pageCount = 1;
        ::FormTableName = QStringLiteral("人员");
    }
    // Tests may still change it after construction, as assetLabelWithoutTableWindow does with the
    // title, but must do so before they build the form from it.
    zel::AppContext app;
    // Looks for the Word template only; the Excel tests rely on the same answer, so both fixtures
    // are expected to be there or absent together.
    bool haveFixtures() const { return QFileInfo::exists(program.filePath(QStringLiteral("模板/人员登记表.docx"))); }

    // person must equal the 姓名 of an added person, or the row belongs to nobody's detail tab. The
    // values are bound as parameters, so a comma or quote in them needs no care.
    void addFamily(const QString& person, const QString& relation, const QString& work)
    {
        db().execute(QStringLiteral("insert into 家庭 (姓名, 称谓, 工作单位) values (:a, :b, :c)"),
                     {{"a", person}, {"b", relation}, {"c", work}});
    }
    // Adds the template's row and then one rule per pair of field and bookmark. An empty dotName
    // is stored as it is, which templateMenus uses for a row that must give no menu item.
    int addWordTemplate(const QString& dotName, const QList<std::pair<QString, QString>>& rules)
    {
        db().execute(QStringLiteral(
                         "insert into usys_dotab (TableName, AppName, DotName) values ('人员', '人员档案', :d)"),
                     {{"d", dotName}});
        // The new row's key is read back as the highest Tableid, which holds as long as keys grow
        // and nothing else inserts in between.
        const int id = db().scalar(QStringLiteral("select max(Tableid) from usys_dotab")).toInt();
        for (const auto& [field, bookmark] : rules)
            db().execute(QStringLiteral("insert into usys_dotab1 (Tableid, Field, BookMark) values (:i, :f, :b)"),
                         {{"i", id}, {"f", field}, {"b", bookmark}});
        return id;
    }
    // Each template made here shares one workbook and starts its data at row 3; only the sheet and
    // the column rules differ. Columns count from 1, so {"姓名", 2} lands in the second column.
    int addExcelTemplate(const QString& sheet, const QList<std::pair<QString, int>>& rules)
    {
        db().execute(QStringLiteral(
                         "insert into usys_xlstab (TableName, AppName, xlsFileName, Firstrow, sheetname,"
                         " reportname) values ('人员', '人员档案', '模板\\人员名册.xlsx', 3, :s, '人员名册')"),
                     {{"s", sheet}});
        const int id = db().scalar(QStringLiteral("select max(Tableid) from usys_xlstab")).toInt();
        for (const auto& [field, col] : rules)
            db().execute(QStringLiteral("insert into usys_xlstab1 (Tableid, Field, col) values (:i, :f, :c)"),
                         {{"i", id}, {"f", field}, {"c", col}});
        return id;
    }

    // Shows the form and answers its range question with the choice member instead of a dialog.
    // The lambda holds this library's address, so the library has to outlive the form: declare lib
    // before form, as the tests do.
    std::unique_ptr<TfrmMdiChildNew> open()
    {
        auto form = std::make_unique<TfrmMdiChildNew>(
            app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("人员档案"), {}, {}});
        form->show();
        form->Output->chooseRange = [this](OutputChoice& c) {
            c = choice;
            return true;
        };
        return form;
    }

    // What chooseRange hands back on each run. Left at its defaults it gives one document for the
    // current record in the Word test and all three records in the Excel test.
    OutputChoice choice;
};

// An item of a template menu of the menu of "打印", opened for it.
QAction* templateItem(FormOutput& out, QAction* menuItem, int index)
{
    // The items are looked up after printMenu has run, the same step as opening the menu by hand,
    // so templates added to the tables beforehand can be found.
    out.printMenu();
    // value() gives a null action for an index out of range, so a missing template shows up as a
    // null pointer and not as a failed list assertion.
    return menuItem->menu()->actions().value(index);
}

} // namespace

// Each test that needs a form builds its own OutputLibrary, so records and templates do not carry
// over. A slot ending in _data is not run as a test: Qt Test calls it to supply the rows for the
// slot of the same name without the suffix.
class FormOutputTest : public QObject {
    Q_OBJECT

private slots:
    void detailGrid_data();
    void detailGrid();
    void trainingTable_data();
    void trainingTable();
    void templateMenus();
    void wordFromTheForm();
    void excelFromTheForm();
    void excelWithoutRecordsStops();
    void pagePrintKeepsOrientationAndScroll();
    void pagePrintWithoutPrinter();
    void assetLabelWithoutTableWindow();
};

// The rows pin the order of preference: tables 1 and 2 take their embedded grid when it is shown,
// otherwise tab n if there is one, otherwise nothing. The tab column is 0 whenever the source is
// not a tab.
void FormOutputTest::detailGrid_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("embedded1");
    QTest::addColumn<bool>("embedded2");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<bool>("wps");
    // The enum travels as int, so it needs no metatype declaration to be a test column.
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("tab");
    using S = DetailGridChoice::Source;
    QTest::newRow("1 embedded shown") << 1 << true << false << 2 << false << int(S::Embedded1) << 0;
    QTest::newRow("1 embedded hidden: tab 1") << 1 << false << false << 2 << false << int(S::Tab) << 1;
    QTest::newRow("2 embedded shown") << 2 << true << true << 2 << false << int(S::Embedded2) << 0;
    QTest::newRow("2 without tabs") << 2 << false << false << 1 << false << int(S::None) << 0;
    // Tab numbers count from 1, so n equal to the number of tabs is still in range. The embedded
    // grids are both shown here and must not matter for table 3.
    QTest::newRow("3 from its tab") << 3 << true << true << 3 << false << int(S::Tab) << 3;
    QTest::newRow("8 beyond the tabs") << 8 << false << false << 7 << false << int(S::None) << 0;
    // The same embedded grid that wins in the first row is passed over when wps is set.
    QTest::newRow("WPS takes the tab") << 1 << true << false << 1 << true << int(S::Tab) << 1;
    // Ten tabs would cover number 9, so the refusal comes from the limit on n itself and not from
    // the tab count.
    QTest::newRow("9 is no table") << 9 << false << false << 10 << false << int(S::None) << 0;
}

void FormOutputTest::detailGrid()
{
    QFETCH(int, n);
    QFETCH(bool, embedded1);
    QFETCH(bool, embedded2);
    QFETCH(int, tabs);
    QFETCH(bool, wps);
    QFETCH(int, source);
    QFETCH(int, tab);
    const DetailGridChoice c = zel::form::ChooseDetailGrid(n, embedded1, embedded2, tabs, wps);
    QCOMPARE(int(c.source), source);
    QCOMPARE(c.tab, tab);
}

// The template's table: 17 rows of 6 columns, nine training rows from row 7 and the total in row
// 17 (1-based). Records beyond nine add rows and push the total down; eight and nine records put
// the total in the same row.
void FormOutputTest::trainingTable_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("rows");
    // A 0-based index, unlike the row numbers above: 16 is row 17. Twelve records are three more
    // than the nine rows hold, so the table grows from 17 to 20 rows and the total moves from
    // index 16 to 19.
    QTest::addColumn<int>("totalRow");
    QTest::newRow("none") << 0 << 17 << 16;
    QTest::newRow("eight") << 8 << 17 << 16;
    QTest::newRow("nine") << 9 << 17 << 16;
    QTest::newRow("twelve") << 12 << 20 << 19;
}

// Builds the template table in code, saves and reloads it, then fills it, so the test needs no
// fixture file.
void FormOutputTest::trainingTable()
{
    QFETCH(int, records);
    QFETCH(int, rows);
    QFETCH(int, totalRow);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("干部.docx"));
    zel::office::DocxTableWriter writer(6);
    // The first cell of each row holds its original row number, which lets the last check
    // recognise a template row after others were inserted above it.
    for (int r = 1; r <= 17; ++r)
        writer.addRow({QString::number(r), QString(), QString(), QString(), QString(), QString()});
    writer.save(file);
    DocxDocument doc = DocxDocument::load(file);
    QList<TrainingRecord> list;
    // The names differ so that order can be checked. 2.5 is exact in binary, so the sum can be
    // compared as text without rounding noise.
    for (int i = 0; i < records; ++i)
        list << TrainingRecord{QStringLiteral("班%1").arg(i), QStringLiteral("组织部"), QStringLiteral("党校, 分校"),
                               QStringLiteral("2024-01-01-2024-01-05"), QStringLiteral("2.5")};
    QVERIFY(FillTrainingTable(doc, list));
    const QList<QStringList> table = doc.tableText(0);
    QCOMPARE(table.size(), rows);
    for (int i = 0; i < records; ++i) {
        // Record i sits at index 6 + i because the training rows begin at row 7.
        QCOMPARE(table[6 + i][1], QStringLiteral("班%1").arg(i));
        QCOMPARE(table[6 + i][3], QStringLiteral("党校, 分校")); // a comma stays in its cell
    }
    // Twelve records give 30, nine give 22.5 and none gives 0. The number in the first cell must
    // still be the template's 17: for twelve records, index 19 plus 1 less the 3 inserted rows.
    QCOMPARE(table[totalRow][2], QString::number(2.5 * records));
    // The rows between the records and the total are the template's own.
    QCOMPARE(table[totalRow][0], QString::number(totalRow + 1 - std::max(0, records - 9)));
}

void FormOutputTest::templateMenus()
{
    OutputLibrary lib;
    lib.addPerson(QStringLiteral("刘洋"), QStringLiteral("男"), QStringLiteral("1985-02-03"), QStringLiteral("办公室"),
                  QStringLiteral("110105198502030011"), 5200.5);
    lib.addWordTemplate(QStringLiteral("模板\\人员登记表.docx"), {{"姓名", "姓名"}});
    lib.addWordTemplate(QString(), {});
    auto form = lib.open();
    FormOutput& out = *form->Output;
    out.printMenu(); // the menu of "打印" opened
    QVERIFY(out.mnuDataToDoc->isVisible());
    // The row without a file name gives no item.
    QCOMPARE(out.mnuDataToDoc->menu()->actions().size(), 1);
    // The item shows the file name without folder and suffix, while the tooltip keeps the path as
    // the table stores it.
    QCOMPARE(templateItem(out, out.mnuDataToDoc, 0)->text(), QStringLiteral("人员登记表"));
    QCOMPARE(templateItem(out, out.mnuDataToDoc, 0)->toolTip(), QStringLiteral("模板\\人员登记表.docx"));
    // No Excel template was added, so the Excel entry is hidden and not merely empty.
    QVERIFY(!out.mnuDataToxls->isVisible());
    QVERIFY(out.MenuItemTemp->isVisible());
    QVERIFY(out.PopupMenuPrint->actions().contains(form->FormPrint));
    QCOMPARE(out.N15->text(), QStringLiteral("打印"));
}

void FormOutputTest::wordFromTheForm()
{
    OutputLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("the shared template fixtures are not there");
    lib.addPerson(QStringLiteral("刘洋"), QStringLiteral("男"), QStringLiteral("1985-02-03"), QStringLiteral("办公室"),
                  QStringLiteral("110105198502030011"), 5200.5);
    lib.addPerson(QStringLiteral("李娜"), QStringLiteral("女"), QStringLiteral("1980-05-01"), QStringLiteral("财务科"),
                  QStringLiteral("11010519800501002X"), 4800);
    // Two of the three rows are 李娜's. The row of 刘洋 is there to show that the detail table takes
    // only the merged person's family.
    lib.addFamily(QStringLiteral("李娜"), QStringLiteral("父亲"), QStringLiteral("红星厂, 车间"));
    lib.addFamily(QStringLiteral("李娜"), QStringLiteral("母亲"), QStringLiteral("退休"));
    lib.addFamily(QStringLiteral("刘洋"), QStringLiteral("妻子"), QStringLiteral("医院"));
    // The rules cover a plain field, a date written out in Chinese numerals (1980-05-01 becomes
    // 一九八〇年五月一日) and a whole detail grid.
    lib.addWordTemplate(QStringLiteral("模板\\人员登记表.docx"),
                        {{"姓名", "姓名"}, {"出生年月", "日期大写,日期大写"}, {"@GRID1", "@GRID1"}});
    auto form = lib.open();
    DataSet* ds = form->dataSet();
    ds->last(); // 李娜: the last record, the dataset at its end, is merged too
    form->Output->WordTemplateClick(templateItem(*form->Output, form->Output->mnuDataToDoc, 0));
    QCOMPARE(openedDocuments.size(), 1);
    // The form stays on its record.
    QCOMPARE(ds->fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("李娜"));
    DocxDocument doc = DocxDocument::load(openedDocuments.first());
    QCOMPARE(doc.bookmarkText(QStringLiteral("姓名")).trimmed(), QStringLiteral("李娜"));
    QCOMPARE(doc.bookmarkText(QStringLiteral("日期大写")), QStringLiteral("一九八〇年五月一日"));
    // "@GRID1": the family tab's rows under the grid's titles, a comma kept in its cell.
    bool found = false;
    // The search goes by content because the table's position in the document is not fixed here.
    // Three rows are the titles plus two relatives; a third relative would make four and the match
    // would fail.
    for (int t = 0; t < doc.tableCount(); ++t) {
        const QList<QStringList> rows = doc.tableText(t);
        if (rows.size() == 3 && rows[1].contains(QStringLiteral("红星厂, 车间"))) {
            found = true;
            QVERIFY(rows[2].contains(QStringLiteral("母亲")));
        }
    }
    QVERIFY(found);
}

void FormOutputTest::excelFromTheForm()
{
    OutputLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("the shared template fixtures are not there");
    // Everyone gets price 2.5 and quantity 4, so the rule 单价*数量 must come out as 10 in each row.
    for (const char* name : {"刘洋", "李娜", "张三"})
        lib.addPerson(QString::fromUtf8(name), QStringLiteral("男"), QString(), QStringLiteral("办公室"), QString(),
                      2.5, QString(), QByteArray(), QString(), 2.5, 4);
    lib.addExcelTemplate(QStringLiteral("人员名册"), {{"序号", 1}, {"姓名", 2}, {"单价*数量", 5}});
    // Names a sheet the workbook does not have, for the failing run at menu index 1.
    lib.addExcelTemplate(QStringLiteral("没有的表"), {{"姓名", 2}});
    auto form = lib.open();
    DataSet* ds = form->dataSet();
    // Starting on the second of three records shows two things at once: the output still begins
    // with the first record, and the form returns to where it was.
    ds->first();
    ds->next(); // 李娜
    form->Output->ExcelTemplateClick(templateItem(*form->Output, form->Output->mnuDataToxls, 0));
    QCOMPARE(openedDocuments.size(), 1);
    QCOMPARE(ds->fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("李娜"));
    auto book = zel::office::XlsxDocument::load(openedDocuments.first());
    // Sheets count from 0, rows and columns from 1. Data starts at row 3, so record k is in row 2
    // + k: 李娜, the second, in row 4 and the last number in row 5.
    QCOMPARE(book.cellText(0, 3, 1), QStringLiteral("1"));
    QCOMPARE(book.cellText(0, 5, 1), QStringLiteral("3"));
    QCOMPARE(book.cellText(0, 4, 2), QStringLiteral("李娜"));
    QCOMPARE(book.cellText(0, 3, 5), QStringLiteral("10")); // 2.5 × 4
    // The status says where the workbook was kept.
    QCOMPARE(form->Output->StatusText->text(),
             QStringLiteral("报表输出完成，共输出数据3条，文件保存在“%1”")
                 .arg(QDir::toNativeSeparators(QFileInfo(openedDocuments.first()).absolutePath())));

    // A missing sheet: said, nothing shown, the form where it was.
    openedDocuments.clear();
    // Emptied so that the counts below belong to the second run alone; likewise a status text that
    // stays empty proves the failed run wrote none.
    testsupport::messages.clear();
    form->Output->StatusText->clear();
    form->Output->ExcelTemplateClick(templateItem(*form->Output, form->Output->mnuDataToxls, 1));
    QVERIFY(openedDocuments.isEmpty());
    QCOMPARE(testsupport::messages.size(), 1);
    QVERIFY(testsupport::messages.first().text.contains(QStringLiteral("没有的表")));
    QVERIFY(form->Output->StatusText->text().isEmpty());
    QCOMPARE(ds->fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("李娜"));
}

void FormOutputTest::excelWithoutRecordsStops()
{
    OutputLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("the shared template fixtures are not there");
    // The template is valid and no person is added, so the empty record set is the only reason to
    // stop.
    lib.addExcelTemplate(QStringLiteral("人员名册"), {{"姓名", 2}});
    auto form = lib.open();
    form->Output->ExcelTemplateClick(templateItem(*form->Output, form->Output->mnuDataToxls, 0));
    QCOMPARE(testsupport::messages.size(), 1);
    QCOMPARE(testsupport::messages.first().text, QStringLiteral("当前的数据记录为空!"));
    QVERIFY(openedDocuments.isEmpty());
}

// The first print of an application is portrait; landscape chosen in the preview is where the
// next one starts. The page is laid out from its top and stays scrolled as it was.
void FormOutputTest::pagePrintKeepsOrientationAndScroll()
{
    OutputLibrary lib;
    lib.addPerson(QStringLiteral("刘洋"), QStringLiteral("男"), QStringLiteral("1985-02-03"), QStringLiteral("办公室"),
                  QStringLiteral("110105198502030011"), 5200.5);
    auto form = lib.open();
    // The window is made smaller than its page so that there is something to scroll; the pending
    // events have to run before the scroll bar knows its range.
    form->resize(320, 160);
    QCoreApplication::processEvents();
    TSizerPanel* surface = form->PagePanels.first();
    QScrollBar* bar = surface->verticalScrollBar();
    // With a range of 0 the scroll checks below would hold without proving anything.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    QList<QPageLayout::Orientation> seen;
    // Runs in place of the preview dialog, at the moment the page is laid out for printing, so it
    // can see the scroll position that is put back afterwards.
    form->Output->preview = [&](zel::ui::TPrintFormControl& printer) {
        QCOMPARE(printer.Control(), static_cast<QWidget*>(surface));
        QCOMPARE(bar->value(), 0);
        // Has to be read before the next line changes it: the first call sees the starting
        // orientation, the second what the first one left behind.
        seen << printer.Printer().pageLayout().orientation();
        printer.Printer().setPageOrientation(QPageLayout::Landscape);
    };
    form->FormPrint->trigger();
    QCOMPARE(bar->value(), scrolled);
    // Prints again through the menu's own item, which must take the same path as FormPrint and
    // find the stored orientation.
    form->Output->N15->trigger();
    QCOMPARE(seen, (QList<QPageLayout::Orientation>{QPageLayout::Portrait, QPageLayout::Landscape}));
    const zel::text::IniFile view(settings::viewFilePath());
    // The orientation is kept under the application's title, so each application has its own.
    QCOMPARE(view.readString(QStringLiteral("人员档案"), QStringLiteral("Print")), QStringLiteral("poLandscape"));
    QCOMPARE(view.readString(QStringLiteral("Application"), QStringLiteral("Name")), QStringLiteral("人员档案"));
}

void FormOutputTest::pagePrintWithoutPrinter()
{
    OutputLibrary lib;
    // Set after the library is built, since its constructor puts in the "PDF" printer.
    zel::ui::TPrintFormControl::PrinterNames() = [] { return QStringList(); };
    auto form = lib.open();
    bool previewed = false;
    form->Output->preview = [&](zel::ui::TPrintFormControl&) { previewed = true; };
    form->Output->PrintFormPage();
    QVERIFY(!previewed);
    QCOMPARE(testsupport::messages.size(), 1);
    QVERIFY(testsupport::messages.first().text.startsWith(QStringLiteral("打印之前必须已经安装打印机。")));
    const zel::text::IniFile view(settings::viewFilePath());
    // A print that never reached the preview must not leave an orientation behind.
    QVERIFY(!view.valueExists(QStringLiteral("人员档案"), QStringLiteral("Print")));
}

// 资产登记 prints its asset's label through the open table window: without one, nothing happens.
void FormOutputTest::assetLabelWithoutTableWindow()
{
    OutputLibrary lib;
    lib.app.title = QStringLiteral("资产登记");
    // Built directly and not with open(), because the action's text is compared before and after
    // show(): the label wording appears only once the form is shown.
    auto form = std::make_unique<TfrmMdiChildNew>(
        lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("资产登记"), {}, {}});
    QCOMPARE(form->FormPrint->text(), QStringLiteral("窗体打印"));
    form->show();
    QCOMPARE(form->FormPrint->text(), QStringLiteral("标签打印"));
    bool previewed = false;
    form->Output->preview = [&](zel::ui::TPrintFormControl&) { previewed = true; };
    // The precondition of the test: this global must be null, or printing would have a table
    // window to work through.
    QVERIFY(!frmDBGrid);
    form->Output->PrintFormPage();
    QVERIFY(!previewed);
    // Unlike the missing printer, this case ends without a message.
    QVERIFY(testsupport::messages.isEmpty());
}

// Supplies a main() with the application object that widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FormOutputTest)
#include "FormOutputTest.moc"
