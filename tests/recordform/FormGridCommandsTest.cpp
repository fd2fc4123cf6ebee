// The record form's grids: the columns of each grid (links, "kzm" companions, unit columns, the
// grid view's calculated fields), the export of the grid entered last in each format (its own
// rows, the file there before the question, the selection of several rows alone), the title sort
// of an embedded detail grid, and the detail menu's "添加", "查询" and the enlarged detail area.

#include "EntryFormFixture.h"
#include "FormFixture.h"

#include "library/core/OfficeHooks.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/office/XlsxDocument.h"
#include "platform/text/GbkCodec.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "recordform/FormDesigner.h"
#include "recordform/FormDetails.h"
#include "recordform/FormGridCommands.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

using namespace zel;
using zel::db::DataSet;
using zel::form::Answer;
using zel::ui::DataGrid;

Q_DECLARE_METATYPE(GridExportFormat)

namespace {

// 设备登记 with three details linked by 编号 to 设备编号, the first two embedded in the page.
class GridsFixture : public FormLibrary {
public:
    explicit GridsFixture(bool withMasterRecords = true)
    {
        exec("create table 设备 (编号 char(10), 名称 char(20), 设备编号 char(10), 单位名称 char(20))");
        exec("create table 维修 (ID int IDENTITY(1,1) PRIMARY KEY, 设备编号 char(10), 内容 char(20), 附件 blob, "
             "附件kzm char(10), 单位名称 char(20))");
        exec("create table 配件 (ID int IDENTITY(1,1) PRIMARY KEY, 设备编号 char(10), 配件名 char(20))");
        exec("create table 保养 (ID int IDENTITY(1,1) PRIMARY KEY, 设备编号 char(10), 项目 char(20))");
        if (withMasterRecords) {
            exec("insert into 设备 (编号, 名称) values ('A1', '车床')");
            exec("insert into 设备 (编号, 名称) values ('A2', '铣床')");
        }
        for (const char* text : {"r2", "r1", "r3"})
            db().execute(QStringLiteral("insert into 维修 (设备编号, 内容) values ('A1', :t)"),
                         {{"t", QString::fromUtf8(text)}});
        exec("insert into 维修 (设备编号, 内容) values ('A2', 'other')");
        exec("insert into 配件 (设备编号, 配件名) values ('A1', 'p1')");
        exec("insert into usys_system (id, AppTitle, DetailTable) values (7, '设备登记', 1)");
        int n = 0;
        for (const char* table : {"维修", "配件", "保养"})
            db().execute(QStringLiteral("insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, "
                                        "DField1) values (7, :n, :t, :t, '编号', '设备编号')"),
                         {{"n", ++n}, {"t", QString::fromUtf8(table)}});
        openApplication(QStringLiteral("设备登记"), 7, QStringLiteral("设备"));
        AskYesNoHook = [this](const QString& text, const QString& caption, MessageIcon) {
            questions << caption + QLatin1Char('|') + text;
            filesAtQuestion << QFile::exists(questionFile);
            return false;
        };
    }
    ~GridsFixture() { AskYesNoHook = nullptr; }

    void exec(const char* sql) { db().execute(QString::fromUtf8(sql)); }

    std::unique_ptr<TfrmMdiChildNew> open()
    {
        auto form = std::make_unique<TfrmMdiChildNew>(app,
                                                      FormOpening{QString(), nullptr, zel::db::NoBookmark,
                                                                  QStringLiteral("设备登记")});
        form->setWindowTitle(QStringLiteral("设备登记"));
        form->askQuestion = [](const QString&, bool) { return Answer::No; };
        form->resize(800, 600);
        form->show();
        return form;
    }

    QStringList questions;
    QList<bool> filesAtQuestion;
    QString questionFile;
};

QStringList columnsOf(const DataGrid* grid)
{
    QStringList names;
    for (int c = 0; grid && c < grid->gridColumnCount(); ++c)
        names << grid->gridColumn(c).fieldName;
    return names;
}

QStringList valuesOf(DataSet* ds, const QString& field)
{
    QStringList list;
    for (ds->first(); !ds->eof(); ds->next())
        list << ds->fieldByName(field)->asString().trimmed();
    return list;
}

// A grid of the form by name; the grid view with its columns, made when it is first wanted.
DataGrid* gridOf(TfrmMdiChildNew& form, const QString& name)
{
    return name == QStringLiteral("DBGridEh1") ? form.gridView() : form.findChild<DataGrid*>(name);
}

} // namespace

class FormGridCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void columnsPerGrid_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("grid view: no link, no unit column") << "DBGridEh1" << QStringList{"编号", "名称"};
        QTest::newRow("embedded detail: no key, kzm, unit or ID") << "DBGridEhDetail1" << QStringList{"内容", "附件"};
        QTest::newRow("second embedded detail") << "DBGridEhDetail2" << QStringList{"配件名"};
        QTest::newRow("tab grid") << "GRID3" << QStringList{"项目"};
    }
    void columnsPerGrid()
    {
        QFETCH(QString, grid);
        QFETCH(QStringList, columns);
        GridsFixture lib;
        auto form = lib.open();
        QCOMPARE(columnsOf(gridOf(*form, grid)), columns);
    }

    // The grid view's grid is made when first wanted: made after the form opened, after a new
    // record was begun, it is what a grid made at the opening would be by then.
    void gridViewMadeLaterIsTheSame()
    {
        GridsFixture lib;
        auto fresh = lib.open();
        QVERIFY(!fresh->DBGridEh1); // not made for a form that never shows it
        QVERIFY(fresh->gridView()->isReadOnly());

        auto form = lib.open();
        form->addRecord(); // takes edits from the first new record on
        form->cancelRecord();
        DataGrid* grid = form->gridView();
        QVERIFY(!grid->isReadOnly());
        QCOMPARE(grid->parentWidget(), form->GridPanel);
        QVERIFY(grid->property("attachmentCellsWired").toBool()); // its attachment cells open on a click
        // The detail pages share the width the form had when they were loaded, as before the grid.
        QCOMPARE(grid->width(), 800);
        const DataGrid* tab = form->findChild<DataGrid*>(QStringLiteral("GRID3"));
        QVERIFY(tab && tab->gridColumnCount() == 1);
        const int before = tab->gridColumn(0).width;
        QCOMPARE(before, 800);
        for (int i = 0; i < int(form->Details->pages()->pages().size()); ++i)
            form->Details->pages()->setupColumns(i);
        QCOMPARE(tab->gridColumn(0).width, before);
        for (auto* f : {fresh.get(), form.get()})
            f->close();
    }

    void calcColumnsOfTheGridView()
    {
        EntryFormFixture lib(
            QStringLiteral("CalcCount1=1\r\nCalcCount2=2\r\n[CalcField]\r\nCalcField0=合计:单价*数量\r\n"
                           "CalcField1=单价*2\r\nCalcField2=件:数量\r\n"));
        lib.app.pageCount = 2;
        TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
        const DataGrid* grid = form.gridView();
        QStringList titles;
        QList<int> widths;
        for (int c = 0; c < grid->gridColumnCount(); ++c)
            if (grid->gridColumn(c).fieldName.startsWith(QLatin1String("CalcField"))) {
                titles << grid->gridColumn(c).fieldName + QLatin1Char('=') + grid->gridColumn(c).title;
                widths << grid->gridColumn(c).width;
                QVERIFY(grid->gridColumn(c).alignment & Qt::AlignRight);
            }
        QCOMPARE(titles, (QStringList{"CalcField0=合计", "CalcField1=计算1", "CalcField2=件"}));
        QCOMPARE(widths, (QList<int>{70, -1, 70}));
        form.askQuestion = [](const QString&, bool) { return Answer::No; };
        form.close();
    }

    void exportWritesTheGridsOwnRows_data()
    {
        QTest::addColumn<GridExportFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("text, no suffix") << GridExportFormat::Text << "out"
                                         << "out.txt";
        QTest::newRow("csv with its suffix") << GridExportFormat::Csv << "out.CSV"
                                             << "out.CSV";
        QTest::newRow("web page keeps htm") << GridExportFormat::Html << "out.htm"
                                            << "out.htm";
        QTest::newRow("xhtm is no htm") << GridExportFormat::Html << "out.xhtm"
                                        << "out.xhtm.htm";
        QTest::newRow("rtf") << GridExportFormat::Rtf << "out"
                             << "out.rtf";
        QTest::newRow("excel as xlsx") << GridExportFormat::Xlsx << "out.xls"
                                       << "out.xlsx";
    }
    void exportWritesTheGridsOwnRows()
    {
        QFETCH(GridExportFormat, format);
        QFETCH(QString, name);
        QFETCH(QString, written);
        GridsFixture lib;
        auto form = lib.open();
        FormGridCommands& commands = *form->GridCommands;
        commands.DBGridEh1Enter(*form->Details->DBGridEhDetail1);
        commands.chooseExportFile = [&](QString& file, GridExportFormat& f) {
            file = lib.dir.filePath(name);
            f = format;
            return true;
        };
        const QString path = lib.dir.filePath(written);
        lib.questionFile = path;
        form->Details->N54->trigger(); // "导出" of the detail menu exports the grid entered last
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(lib.questions.size(), 1);
        QVERIFY2(lib.questions[0].startsWith(QStringLiteral("系统提示！|")), qPrintable(lib.questions[0]));
        QVERIFY(lib.questions[0].endsWith(QStringLiteral("文件已生成!打开吗？")));
        QCOMPARE(lib.filesAtQuestion, QList<bool>{true});

        QString text;
        if (format == GridExportFormat::Xlsx) {
            office::XlsxDocument book = office::XlsxDocument::load(path);
            for (const QStringList& row : book.rows(0))
                text += row.join(QLatin1Char(',')) + QLatin1Char('\n');
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            text = format == GridExportFormat::Html ? QString::fromUtf8(bytes) : text::Gbk::decode(bytes);
        }
        // The detail's rows of the master A1, not the master's records nor the other details.
        for (const char* v : {"r1", "r2", "r3"})
            QVERIFY2(text.contains(QLatin1String(v)), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("车床")));
        QVERIFY(!text.contains(QLatin1String("other")));
        QVERIFY(!text.contains(QLatin1String("p1")));
    }

    void exportCancelledWritesNothing()
    {
        GridsFixture lib;
        auto form = lib.open();
        form->GridCommands->chooseExportFile = [](QString&, GridExportFormat&) { return false; };
        form->GridCommands->MenuItem2->trigger();
        QVERIFY(lib.questions.isEmpty());
    }

    void selectionOfSeveralRowsWrittenAlone_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("two rows") << QStringList{"r1", "r3"} << QStringList{"r1", "r3"};
        QTest::newRow("one row: every row") << QStringList{"r1"} << QStringList{"r2", "r1", "r3"};
    }
    void selectionOfSeveralRowsWrittenAlone()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, written);
        GridsFixture lib;
        auto form = lib.open();
        DataGrid* grid = form->Details->DBGridEhDetail1;
        DataSet* ds = grid->dataSet();
        QList<zel::db::Bookmark> marks;
        for (ds->first(); !ds->eof(); ds->next())
            if (selected.contains(ds->fieldByName(QStringLiteral("内容"))->asString().trimmed()))
                marks << ds->bookmark();
        grid->selectBookmarks(marks);
        form->GridCommands->DBGridEh1Enter(*grid);
        const QString path = lib.dir.filePath(QStringLiteral("sel.txt"));
        form->GridCommands->chooseExportFile = [&](QString& file, GridExportFormat& f) {
            file = path;
            f = GridExportFormat::Text;
            return true;
        };
        form->GridCommands->MenuItem2Click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = text::Gbk::decode(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        lines.removeFirst(); // the titles
        QStringList firsts;
        for (const QString& line : lines)
            firsts << line.section(QLatin1Char('\t'), 0, 0).trimmed();
        QCOMPARE(firsts, written);
    }

    void titleSortDescendingFirst()
    {
        GridsFixture lib;
        auto form = lib.open();
        DataGrid* grid = form->Details->DBGridEhDetail1;
        DataSet* ds = grid->dataSet();
        const int column = grid->findColumn(QStringLiteral("内容"));
        form->Details->DBGridTitle(*grid, column);
        QCOMPARE(ds->sort(), QStringLiteral("[内容] DESC"));
        QCOMPARE(valuesOf(ds, QStringLiteral("内容")), (QStringList{"r3", "r2", "r1"}));
        QCOMPARE(grid->sortMarker(column), zel::ui::SortMarker::Descending);
        form->Details->DBGridTitle(*grid, column);
        QCOMPARE(ds->sort(), QStringLiteral("[内容]"));
        QCOMPARE(valuesOf(ds, QStringLiteral("内容")), (QStringList{"r1", "r2", "r3"}));
        // A blob column does not sort.
        form->Details->DBGridTitle(*grid, grid->findColumn(QStringLiteral("附件")));
        QCOMPARE(ds->sort(), QStringLiteral("[内容]"));
    }

    void addNeedsAMasterRecord_data()
    {
        QTest::addColumn<bool>("masterRecords");
        QTest::newRow("empty master") << false;
        QTest::newRow("master record") << true;
    }
    void addNeedsAMasterRecord()
    {
        QFETCH(bool, masterRecords);
        GridsFixture lib(masterRecords);
        auto form = lib.open();
        DataSet* detail = form->Details->DetailShown(2);
        QVERIFY(detail);
        form->Details->N49Click(2);
        QCOMPARE(detail->state() == DataSet::State::Insert, masterRecords);
        if (masterRecords)
            QCOMPARE(detail->fieldByName(QStringLiteral("设备编号"))->asString().trimmed(), QStringLiteral("A1"));
    }

    void queryMarkPerDetail()
    {
        GridsFixture lib;
        auto form = lib.open();
        FormDetails& details = *form->Details;
        zel::db::Table* table1 = details.pages()->pages()[0].table;
        zel::db::Table* table2 = details.pages()->pages()[1].table;
        int dialogs = 0;
        details.runQueryDialog = [&](DataSet* base, const QString& table, DataSet*, zel::db::Query* result) {
            ++dialogs;
            if (base != table1 || table != QStringLiteral("维修"))
                return false;
            result->setSql(QStringLiteral("select * from 维修 where 内容='r2'"));
            result->open();
            return true;
        };
        details.mnuDetailQueryClick(1);
        QVERIFY(details.mnuDetailQuery->isChecked());
        zel::db::Query* result = details.DetailResultQuery(1);
        QVERIFY(result);
        QCOMPARE(details.DetailShown(1), result);
        QCOMPARE(details.DBGridEhDetail1->dataSet(), result);
        // Cleared on the second grid, which never had a result query: nothing changes for it, and
        // the first keeps its result.
        details.mnuDetailQueryClick(2);
        QVERIFY(!details.mnuDetailQuery->isChecked());
        QCOMPARE(dialogs, 1);
        QVERIFY(!details.DetailResultQuery(2));
        QCOMPARE(details.DetailShown(2), table2);
        QCOMPARE(details.DetailShown(1), result);
        QVERIFY(result->isActive());
        QCOMPARE(valuesOf(result, QStringLiteral("内容")), QStringList{"r2"});
        // Set and cleared again on the first grid: its table is back.
        details.runQueryDialog = [](DataSet*, const QString&, DataSet*, zel::db::Query*) { return false; };
        details.mnuDetailQueryClick(1);
        QCOMPARE(details.DetailShown(1), result); // a dialog without a result changes nothing
        details.mnuDetailQueryClick(1);
        QCOMPARE(details.DetailShown(1), table1);
        QVERIFY(!result->isActive());
    }

    void pageChange()
    {
        EntryFormFixture lib;
        lib.app.pageCount = 2;
        TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
        form.show();
        form.PageControl2->setCurrentIndex(1);
        QCOMPARE(form.CurrentPage, 2);
        QVERIFY(!form.PagePanels[1]->Designing);
        form.PageControl2->setCurrentIndex(0);
        QCOMPARE(form.CurrentPage, 1);
        // Back on a page that is being designed, the page change switches design mode off.
        form.Designer->Design1Click();
        QVERIFY(form.PagePanels[0]->Designing);
        form.PageControl2->setCurrentIndex(1);
        QCOMPARE(form.CurrentPage, 2);
        form.PageControl2->setCurrentIndex(0);
        QVERIFY(!form.Designer->InDesignMode);
        QVERIFY(!form.PagePanels[0]->Designing);
        form.askQuestion = [](const QString&, bool) { return Answer::No; };
        form.close();
    }

    void enlargeAndRestoreTheDetailArea()
    {
        GridsFixture lib;
        auto form = lib.open();
        FormDetails& details = *form->Details;
        QVERIFY(details.up && details.down);
        QSplitter* splitter = form->Splitter1;
        const int total = splitter->height() - splitter->handleWidth();
        details.up->trigger();
        QVERIFY(!details.up->isVisible() && details.down->isVisible());
        QCOMPARE(splitter->sizes().constFirst(), 10);
        details.down->trigger();
        QVERIFY(details.up->isVisible() && !details.down->isVisible());
        // 120 pixels, or what the detail area's tabs and tool bar need at least.
        const int wanted = qMax(120, details.DetailGridPanel->minimumSizeHint().height());
        QCOMPARE(details.DetailGridPanel->height(), wanted);
        QCOMPARE(splitter->sizes().constFirst(), total - wanted);
    }
};

QTEST_MAIN(FormGridCommandsTest)
#include "FormGridCommandsTest.moc"
