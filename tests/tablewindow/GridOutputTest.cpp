// The table window's printing and export: the page layout of a grid (every row printed once,
// lazily counted pages), the grid printed to PDF and checked as a picture and as text, the
// export dialog writing the format chosen, the print setup, the output options, the template
// menus and the print button's preview.

#include "TableFixture.h"

#include "dataview/GridPrintPreview.h"
#include "dataview/TfrmPrint.h"
#include "dataview/TfrmPrintSet.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/output/FtpDocument.h"
#include "library/output/TemplateOutput.h"
#include "library/output/TemplateSource.h"
#include "platform/db/DataSet.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/XlsxDocument.h"
#include "platform/text/GbkCodec.h"
#include "platform/ui/DataGrid.h"
#include "support/ModalDialogs.h"
#include "support/OfficeFixtures.h"
#include "tablewindow/GridOutput.h"
#include "tablewindow/TableWindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace zel;

using testsupport::messages;
using testsupport::onModal;

namespace {

// Drives the window's output from two sides. The layout tests build a GridPrintLayout straight
// from a cell callback, with no database, and walk its pages. The window tests fill a
// PeopleFixture, open the application and then work through the global frmDBGrid. A modal dialog
// blocks the trigger that opens it, so its answer is registered with onModal beforehand and runs
// while the dialog is up. Messages gather in the shared list, which the export tests expect to
// stay empty. Checks that read a PDF back depend on the poppler tools and are skipped where those
// are not installed.
const QString App = QStringLiteral("人员档案");

// Holds the table 人员 with three records, entered as 甲, 乙, 丙, and a session signed in as admin. It
// does not open the window: a test first adds fields, dictionary entries, rights or templates,
// then calls OpenApplication itself.
class PeopleFixture : public TableFixture {
public:
    // The table must exist before the inserts, and the session is set here so that a test can
    // still replace it before opening the window, as hiddenFieldInNoOutput does.
    PeopleFixture()
    {
        exec(QStringLiteral("create table 人员 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 电话 varchar(20), "
                            "工资 Currency, 备注 Text)"));
        // The values are picked for the export formats: 010,1 holds the CSV separator, 13800000000
        // is a long number that has to stay text, and the remarks bring a line break, quotation
        // marks and an empty string.
        const QList<QVariantList> rows = {{"甲", "010,1", 100, "一行\n二行"},
                                          {"乙", "13800000000", 200, "引号\"在内"},
                                          {"丙", "3", 300, ""}};
        for (const QVariantList& r : rows)
            insert(QStringLiteral("人员"), {{"姓名", r[0]}, {"电话", r[1]}, {"工资", r[2]}, {"备注", r[3]}});
        session().UserLevel = 0;
        session().CurrentUserName = QStringLiteral("admin");
    }

    // The application of the window, with its report title.
    static AppContext people()
    {
        AppContext a = app(App);
        // The report title becomes the centred page header, which the preview tests compare with
        // this text.
        a.reportTitle = QStringLiteral("人员名册");
        return a;
    }
};

// Gives a cell a text that names its place, counted from one: row 0, column 2 reads R1C3. Text
// extracted from a PDF then tells which rows landed on which page.
GridPrintLayout::CellText numbered()
{
    return [](int row, int column) { return QStringLiteral("R%1C%2").arg(row + 1).arg(column + 1); };
}

// Three columns of 120 pixels, which print as 90 points each. gridToPdf works out from these
// widths where the second column ends, so a change here moves its measuring line.
QList<GridPrintColumn> threeColumns()
{
    return {{QStringLiteral("姓名"), 120, Qt::AlignLeft},
            {QStringLiteral("电话"), 120, Qt::AlignLeft},
            {QStringLiteral("工资"), 120, Qt::AlignRight}};
}

// Runs a command line tool and returns its standard output as text. A tool that does not start or
// takes longer than 60 seconds gives an empty string, so the caller's check on the text fails
// instead of hanging.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Text compared with the result must itself be in compatibility form. Normalizing also changes
    // other characters: an ellipsis U+2026, for one, comes back as three full stops.
    if (!p.waitForFinished(60000))
        return {};
    // CJK fonts map some characters to their Kangxi radicals in the PDF's text: read them back
    // in their compatibility form.
    // (页 comes back as the radical U+2EDA, which has no compatibility form).
    return QString::fromUtf8(p.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC)
        .replace(QChar(0x2EDA), QStringLiteral("页"));
}

// The text of the grid's pages printed to PDF (pdftotext -layout), or why they were not printed.
QString printedText(zel::ui::DataGrid& grid)
{
    // The layout is made from the live grid with default page texts, so its columns, titles and
    // footer rows are those of the window.
    auto layout = MakeGridPrintLayout(grid, GridPrintTexts());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    QString error;
    // The reason is returned in place of the text, so that a caller's QVERIFY2 prints it when the
    // expected words are not found.
    if (!PrintGridLayoutToPdf(*layout, pdf, &error))
        return QStringLiteral("not printed: ") + error;
    // With -layout pdftotext keeps cells of one printed line on one text line, which lets a caller
    // match a footer's label and its value together. The last argument, a dash, sends the text to
    // standard output.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data feeds rows to the slot of
// the same name. init is the exception: it is called before each test and before each of its data
// rows.
class GridOutputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Set again before each run, and the list emptied, so that a message left by an earlier
        // test cannot fail the check of a later one.
        ShowMessageHook = testsupport::recordMessage;
        messages.clear();
    }
    void everyRowPrintedOnce_data();
    void everyRowPrintedOnce();
    void millionRowsCountedWithoutReading();
    void printsRowsNotReadYet();
    void gridToPdf();
    void wideGridKeepsWholeTexts();
    void previewHasWholeTitlesAndFooters();
    void exportWritesTheChosenFormat_data();
    void exportWritesTheChosenFormat();
    void hiddenFieldInNoOutput_data();
    void hiddenFieldInNoOutput();
    void exportTakesTheGridLastEntered();
    void outputReadsAsTheGridShows();
    void exportFileNames_data();
    void exportFileNames();
    void textFormats();
    void printSetupWritesOnConfirm();
    void printSetupCancelKeepsPrinter();
    void outputOptions();
    void templateMenus();
    void wordMenuItemMergesTheRange();
    void excelMenuItemFillsTheSheet();
    void printButtonPreviewsWithoutTemplates();
    void previewPrintsTheWindowHeader();
};

void GridOutputTest::everyRowPrintedOnce_data()
{
    // The rows pair the grid's length with text before it, text after it and footer rows, so that
    // each kind of page break is met: inside the grid, inside the text, and between the last
    // record and its footers.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("beforeLines");
    QTest::addColumn<int>("afterLines");
    QTest::addColumn<int>("footers"); // 0: none; -1: as many as fill the last page with the rows
    QTest::newRow("empty grid") << 0 << 0 << 0 << 0;
    QTest::newRow("one page") << 10 << 0 << 0 << 0;
    QTest::newRow("many pages") << 500 << 0 << 0 << 0;
    QTest::newRow("before text") << 500 << 5 << 0 << 0;
    QTest::newRow("before text of two pages") << 100 << 120 << 0 << 0;
    QTest::newRow("after text past the end") << 100 << 0 << 150 << 0;
    QTest::newRow("footers of an empty grid") << 0 << 0 << 0 << 3;
    QTest::newRow("footers after many pages") << 500 << 0 << 0 << 3;
    // The row count given here is a placeholder: the test replaces it, since how many rows fill a
    // page is known only to the layout.
    QTest::newRow("footers past a full page") << 0 << 0 << 0 << -1;
    QTest::newRow("footers and after text") << 100 << 0 << 150 << 2;
}

// Walks the pages in order and keeps count of the rows and footers met so far. Each page has to
// carry on exactly where the one before it stopped, which rules out a gap as well as a repeat.
void GridOutputTest::everyRowPrintedOnce()
{
    QFETCH(int, rows);
    QFETCH(int, beforeLines);
    QFETCH(int, afterLines);
    QFETCH(int, footers);
    GridPrintTexts texts;
    texts.headerCentre = QStringLiteral("人员名册");
    texts.beforeHtml = QStringList(beforeLines, QStringLiteral("前言")).join(QLatin1Char('\n'));
    texts.afterHtml = QStringList(afterLines, QStringLiteral("后记")).join(QLatin1Char('\n'));
    if (footers < 0) { // the rows fill the first page all but one line: two footers, one goes over
        // A trial layout of 1000 rows, more than one page takes, tells how many fit on the first
        // page. If it were 40, the grid gets 39 rows: the first footer takes the last line and the
        // second goes to page 1.
        rows = GridPrintLayout(texts, threeColumns(), 1000, numbered()).pageRows(0).second - 1;
        footers = 2;
    }
    GridPrintLayout layout(texts, threeColumns(), rows, numbered());
    layout.setFooterRows(footers,
                         [](int row, int column) { return QStringLiteral("F%1C%2").arg(row + 1).arg(column + 1); });
    // The index of the row expected next, which is also the number of rows already met.
    int next = 0;
    int firstGridPage = -1;
    int lastRowPage = -1;
    int nextFooter = 0;
    for (int p = 0; p < layout.pageCount(); ++p) {
        const auto [first, count] = layout.pageRows(p);
        if (count > 0) {
            // Once a footer row was printed no record may follow it.
            QCOMPARE(nextFooter, 0);
            if (firstGridPage < 0)
                firstGridPage = p;
            // Stays at -1 for a grid without rows, so the later test that footers are not above
            // the last record holds there too.
            lastRowPage = p;
            // The page starts with the row after the last one printed: after pages of 40 and 45
            // rows the next first row is 85.
            QCOMPARE(first, next);
            next += count;
        }
        // Looked at after the page's records, because footers may share the page on which the last
        // record stands.
        const auto [firstFooter, footerCount] = layout.pageFooterRows(p);
        if (footerCount > 0) { // below the last record, each footer row once
            QCOMPARE(next, rows);
            QVERIFY(p >= lastRowPage);
            QCOMPARE(firstFooter, nextFooter);
            nextFooter += footerCount;
        }
    }
    // Matching the totals catches rows lost at the end, which the page by page comparison alone
    // would not notice.
    QCOMPARE(next, rows);
    QCOMPARE(nextFooter, footers);
    // The 120 lines of text before the grid do not fit on one page, so the grid cannot begin on
    // page 0.
    if (beforeLines > 100)
        QVERIFY(firstGridPage >= 1);
    // The pair is the first footer's index and the number of footers: page 1 holds just the second
    // of the two.
    if (QTest::currentDataTag() == QByteArrayLiteral("footers past a full page"))
        QCOMPARE(layout.pageFooterRows(1), std::make_pair(1, 1));
    // The pages beyond the grid hold the after text only.
    const auto [lastFirst, lastCount] = layout.pageRows(layout.pageCount() - 1);
    const int lastFooters = layout.pageFooterRows(layout.pageCount() - 1).second;
    Q_UNUSED(lastFirst);
    // Without text after the grid the last page must not be blank. A grid with neither rows nor
    // footers is left out, as its page has nothing to show.
    if (afterLines == 0 && rows + footers > 0)
        QVERIFY(lastCount + lastFooters > 0);
    if (afterLines > 100)
        QCOMPARE(lastCount + lastFooters, 0);
    // Every page paints.
    QImage image(200, 280, QImage::Format_RGB32);
    // A4 at 24 dots per inch is about 198 by 281 dots, hence the small image. The picture is not
    // examined; the loop only takes the painting code through the first, middle and last kinds of
    // page.
    QPainter painter(&image);
    for (int p = 0; p < layout.pageCount(); ++p)
        layout.paintPage(painter, p, 24);
}

// Pages have to be counted from the number of rows alone. Were the layout to measure cell texts,
// opening a preview of a large table would read all of it.
void GridOutputTest::millionRowsCountedWithoutReading()
{
    int reads = 0;
    GridPrintLayout layout(GridPrintTexts(), threeColumns(), 1000000, [&](int, int) {
        ++reads;
        return QStringLiteral("x");
    });
    // More than 10000 pages means fewer than 100 rows to a page on average, a rough check that the
    // count is not a stub.
    QVERIFY(layout.pageCount() > 1000000 / 100);
    QCOMPARE(reads, 0);
    QImage image(595, 842, QImage::Format_RGB32);
    QPainter painter(&image);
    layout.paintPage(painter, 0, 72);
    // Painting reads the cells of the painted page only, and each once: its rows times the three
    // columns.
    QCOMPARE(reads, layout.pageRows(0).second * 3);
}

void GridOutputTest::printsRowsNotReadYet()
{
    PeopleFixture f;
    // Each insert copies the table into itself and so doubles it. This one and the eleven of the
    // loop make twelve: 3 × 4096 = 12288 rows.
    f.exec(QStringLiteral("insert into 人员 (姓名) select 姓名 from 人员"));
    for (int i = 0; i < 11; ++i) // 3 × 2^12 rows: more than the window reads at first
        f.exec(QStringLiteral("insert into 人员 (姓名) select 姓名 from 人员"));
    const int rows = 3 * 4096;
    // The numbers run from 1 in the order of the rows, so row index 499 prints 500 and a row in
    // the wrong place shows in the text.
    f.exec(QStringLiteral("update 人员 set 电话 = ID")); // each row printed with its number
    OpenApplication(PeopleFixture::people(), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    zel::db::DataSet* ds = frmDBGrid->DBGrid1->dataSet();
    QVERIFY(ds->recordCount() < rows);
    // Kept now, because the data set goes on reading and its count may grow before the page is
    // chosen below.
    const int read = ds->recordCount();
    // The pages are counted at once, without waiting for the rows still to come.
    auto layout = MakeGridPrintLayout(*frmDBGrid->DBGrid1, GridPrintTexts());
    // Still loading after the layout was made, which shows that making it did not wait for the
    // rest.
    QVERIFY(ds->isLoading());
    // The last page must end at row 12288 although only part of the rows has been read: the layout
    // uses the table's full count.
    const auto [first, count] = layout->pageRows(layout->pageCount() - 1);
    QCOMPARE(first + count, rows);

    // A page past the rows read first prints its own rows in their places (the rows read ahead
    // from the table's end stand after them until the reading reaches them).
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        // Finds the first page that reaches past the rows read at first. With 500 read, a page
        // ending at row 480 is passed over and one ending at 520 is taken.
        int page = 0;
        while (layout->pageRows(page).first + layout->pageRows(page).second <= read)
            ++page;
        const auto [pageFirst, pageCount] = layout->pageRows(page);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        // The printer takes the layout's own paper and margins; with others the page would not
        // match the one whose rows were counted.
        printer.setPageLayout(layout->pageLayout());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("page.pdf")));
        // The print range counts pages from one, while the layout's indexes count from zero.
        QVERIFY(PrintGridLayout(*layout, printer, page + 1, page + 1));
        // Split into whole words, so that 50 is not found inside 501.
        const QStringList words = run(QStringLiteral("pdftotext"), {printer.outputFileName(), QStringLiteral("-")})
                                      .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (int id = pageFirst + 1; id <= pageFirst + pageCount; ++id)
            QVERIFY2(words.contains(QString::number(id)), qPrintable(QString::number(id)));
        // The table's last number on this page would mean that rows read ahead from the end were
        // printed in the place of rows not yet read.
        QVERIFY(!words.contains(QString::number(rows)));
    }
    // The export table, unlike the layout, needs the whole table: making it finishes the reading,
    // after which the data set no longer loads.
    QCOMPARE(GridExportTableOf(*frmDBGrid->DBGrid1).rowCount, rows);
    QVERIFY(!ds->isLoading());
}

// A grid wider than the page is printed smaller as a whole: a text that fits its column on
// screen is printed whole, not cut off with an ellipsis.
void GridOutputTest::wideGridKeepsWholeTexts()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils is not installed");
    // A number that fills most of a column of 120 pixels (90 points) at the grid's own size.
    QImage points(8, 8, QImage::Format_RGB32);
    // 72 dots to the inch make one dot of this image one point, so the font metrics below come out
    // in points.
    points.setDotsPerMeterX(qRound(72 / 0.0254));
    points.setDotsPerMeterY(qRound(72 / 0.0254));
    const QFontMetricsF fm(QFont(), &points);
    QString number = QStringLiteral("1");
    // Adds zeros while the longer number still stays under 80 points, which leaves some 10 of the
    // column's 90 points free for the space around the text.
    while (fm.horizontalAdvance(number + QLatin1Char('0')) < 80)
        number += QLatin1Char('0');
    QList<GridPrintColumn> columns;
    for (int c = 0; c < 8; ++c) // 720 points, wider than the 510 of an A4 page within its margins
        columns << GridPrintColumn{QStringLiteral("列%1").arg(c + 1), 120, Qt::AlignRight};
    // Each cell prints the same number, so the 24 cells can be counted afterwards. The page offers
    // 510 points for 720, a scale of about 0.71, and the font has to shrink by the same factor as
    // the columns.
    GridPrintLayout layout(GridPrintTexts{}, columns, 3, [&number](int, int) { return number; });
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("wide.pdf"));
    QString error;
    QVERIFY2(PrintGridLayoutToPdf(layout, pdf, &error), qPrintable(error));
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // run has already turned U+2026 into three full stops, so the second condition is the one that
    // notices a shortened text.
    QVERIFY2(!text.contains(QChar(0x2026)) && !text.contains(QStringLiteral("...")), qPrintable(text));
    // A number cut off without an ellipsis would be missed by the check above but lowers this
    // count.
    QCOMPARE(text.count(number), 3 * 8);
}

// The window's grid printed: a narrow column (性别 of two characters) prints its whole title in
// the bold print font, and the footer rows 合计 and 记数 follow the last record, a sum wider than
// its column's records whole.
void GridOutputTest::previewHasWholeTitlesAndFooters()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils is not installed");
    PeopleFixture f;
    f.exec(QStringLiteral("alter table 人员 add 性别 varchar(2)"));
    // With the same pay in three records the sum is 3 × 533600.33 = 1600800.99, wider once its
    // separators are added than any single value in the column.
    f.exec(QStringLiteral("update 人员 set 性别='男', 工资=533600.33"));
    // The dictionary entries have to be there before the window opens, since the grid takes its
    // format and its footer rows from them.
    f.dict(App, QStringLiteral("工资"), {{"DisplayFormat", "123,456,789"}, {"Digit", "2"}, {"fvtSum", true}});
    f.dict(App, QStringLiteral("电话"), {{"fvtCount", true}});
    OpenApplication(PeopleFixture::people(), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    zel::ui::DataGrid* grid = frmDBGrid->DBGrid1;
    // One footer row for the sums and one for the counts, even though each is asked for by a
    // different field.
    QCOMPARE(grid->footerRowCount(), 2);
    const QString text = printedText(*grid);
    QVERIFY2(text.contains(QStringLiteral("性别")), qPrintable(text));
    QVERIFY2(!text.contains(QChar(0x2026)) && !text.contains(QStringLiteral("...")), qPrintable(text));
    // The label and the value stand in different columns, so any amount of blank space may lie
    // between them.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("合计\\s+1,600,800\\.99"))), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("记数\\s+3"))), qPrintable(text));
    QVERIFY(text.indexOf(QStringLiteral("丙")) < text.indexOf(QStringLiteral("合计"))); // below the last record
}

void GridOutputTest::gridToPdf()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("poppler-utils is not installed");
    QTemporaryDir dir;
    // Setting ZEL_KEEP_OUTPUT to any text keeps the folder with the PDF and the page picture for a
    // look by eye; its path is then written to the test log.
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("ZEL_KEEP_OUTPUT"));
    if (!dir.autoRemove())
        qInfo() << dir.path();
    GridPrintTexts texts;
    texts.headerCentre = QStringLiteral("人员名册");
    texts.beforeHtml = QStringLiteral("<p>表格打印前输出的内容</p>");
    // Enough rows for at least two pages, so that the page numbers and the text printed on the
    // first page only can be told apart.
    const int rows = 80;
    GridPrintLayout layout(texts, threeColumns(), rows, numbered());
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    QString error;
    QVERIFY2(PrintGridLayoutToPdf(layout, pdf, &error), qPrintable(error));
    QVERIFY(layout.pageCount() >= 2);

    // As text: the pages, the header, the footers with their numbers, the rows at their pages.
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    // The word boundary keeps a count of 2 from matching 20.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(layout.pageCount()))),
             qPrintable(info));
    for (int p = 1; p <= layout.pageCount(); ++p) {
        const QString text = run(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"), QString::number(p),
                                  pdf, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("人员名册")), qPrintable(text));
        // The blanks are optional because the extraction may put spaces between the number and the
        // characters around it.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("第\\s*%1\\s*页").arg(p))), qPrintable(text));
        const auto [first, count] = layout.pageRows(p - 1);
        // The page's first row is looked up by its first cell and the last row by its last cell.
        // The row after it must be absent: it belongs to the next page or, on the last page, does
        // not exist.
        QVERIFY(text.contains(QStringLiteral("R%1C1").arg(first + 1)));
        QVERIFY(text.contains(QStringLiteral("R%1C3").arg(first + count)));
        QVERIFY(!text.contains(QStringLiteral("R%1C1\n").arg(first + count + 1)));
        // The text before the grid is printed once, above the first rows, while the header returns
        // on each page.
        QCOMPARE(text.contains(QStringLiteral("表格打印前输出的内容")), p == 1);
    }

    // As a picture at 72 dots per inch (one dot a point): the lines of the grid's rows cross a
    // vertical line through the end of the second column: the titles' two and one per row.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
         QStringLiteral("1"), QStringLiteral("-gray"), QStringLiteral("-png"), pdf,
         dir.filePath(QStringLiteral("page"))});
    QDir out(dir.path());
    // The name is matched by pattern because pdftoppm adds the page number to it, with as many
    // digits as the page count calls for.
    const QStringList pngs = out.entryList({QStringLiteral("page*.png")});
    QCOMPARE(pngs.size(), 1);
    const QImage page(out.filePath(pngs.first()));
    QVERIFY(!page.isNull());
    const QRectF paint = layout.pageLayout().paintRect(QPageLayout::Point);
    // Two columns of 120 pixels at 0.75 points a pixel end at 180 points; 6 less is 174, inside
    // the second column but right of its short, left aligned texts. Only the horizontal lines are
    // crossed there.
    const int x = qRound(paint.left() + 2 * 120 * 0.75 - 6);
    int lines = 0;
    bool dark = false;
    for (int y = qRound(paint.top()); y < qRound(paint.bottom()); ++y) {
        const bool d = qGray(page.pixel(x, y)) < 160;
        // Counts a line where light turns to dark, so a line several dots thick still counts once.
        if (d && !dark)
            ++lines;
        dark = d;
    }
    QCOMPARE(lines, layout.pageRows(0).second + 2);
    // The header's text is centred above the grid.
    int headerInk = 0;
    // Looks at a box 60 points wide and 14 high in the middle of the top edge. More than 20 dark
    // dots there mean that text was drawn, not just a stray line.
    for (int y = qRound(paint.top()); y < qRound(paint.top()) + 14; ++y)
        for (int xx = qRound(paint.center().x()) - 30; xx < qRound(paint.center().x()) + 30; ++xx)
            headerInk += qGray(page.pixel(xx, y)) < 128;
    QVERIFY(headerInk > 20);
}

void GridOutputTest::exportWritesTheChosenFormat_data()
{
    // The choice is an index into GridExportChoices: 0 workbook, 1 CSV, 2 text, 3 web page, 4 RTF.
    // The first bytes show that the content is of that format and not merely the name; a workbook
    // is a zip archive and so starts with PK.
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("xlsx") << 0 << "导出"
                          << "导出.xlsx" << QByteArray("PK");
    // The filter chosen in the dialog wins over the extension typed, which is replaced and not
    // added to.
    QTest::newRow("workbook never under .csv") << 0 << "导出.csv"
                                               << "导出.xlsx" << QByteArray("PK");
    // The CSV begins with the field ID, while the text file begins with 姓名, the first column of
    // the grid.
    QTest::newRow("csv") << 1 << "导出"
                         << "导出.csv" << zel::text::Gbk::encode(QStringLiteral("ID,姓名,"));
    QTest::newRow("txt") << 2 << "导出.txt"
                         << "导出.txt" << zel::text::Gbk::encode(QStringLiteral("姓名\t"));
    QTest::newRow("htm") << 3 << "导出"
                         << "导出.htm" << QByteArray("<!DOCTYPE html>");
    QTest::newRow("rtf") << 4 << "导出"
                         << "导出.rtf" << QByteArray("{\\rtf1");
}

void GridOutputTest::exportWritesTheChosenFormat()
{
    QFETCH(int, choice);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, starts);
    PeopleFixture f;
    OpenApplication(PeopleFixture::people(), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    QTemporaryDir out;
    // Registered before the trigger, because the save dialog holds up the trigger until it is
    // closed.
    onModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("SaveDialog1"));
        dialog->selectNameFilter(GridExportChoices().at(choice).filter);
        dialog->selectFile(out.filePath(typed));
        // QFileDialog declares accept as protected, while it is public in QDialog. The call
        // through the base class is virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    frmDBGrid->item(QStringLiteral("mnuExport"))->trigger();
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    // Exactly one file, under the corrected name: nothing may be left behind under the name as
    // typed.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
    QFile file(out.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY2(bytes.startsWith(starts), bytes.left(40).constData());
    if (choice == 0) {
        auto book = zel::office::XlsxDocument::load(file.fileName());
        // The sheet counts from zero, rows and columns from one. Row 1 holds the titles, so 甲
        // stands in row 2 and the telephone of 乙 in row 3, with its digits complete.
        QCOMPARE(book.cellText(0, 2, 1), QStringLiteral("甲"));
        QCOMPARE(book.cellText(0, 3, 2), QStringLiteral("13800000000"));
    } else {
        // The web page is UTF-8; the other text formats are read back as GBK.
        const QString text = choice == 3 ? QString::fromUtf8(bytes) : zel::text::Gbk::decode(bytes);
        // RTF writes characters outside ASCII as decimal codes: 乙 is U+4E59, which is 20057.
        QVERIFY(text.contains(choice == 4 ? QStringLiteral("\\u20057?") : QStringLiteral("乙")));
        // A value with a comma has to be quoted, or it would be read as two fields.
        if (choice == 1)
            QVERIFY(text.contains(QStringLiteral("\"010,1\"")));
    }
}

void GridOutputTest::hiddenFieldInNoOutput_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("written");
    QTest::newRow("xlsx") << 0 << "导出.xlsx";
    QTest::newRow("csv") << 1 << "导出.csv";
    QTest::newRow("txt") << 2 << "导出.txt";
    QTest::newRow("htm") << 3 << "导出.htm";
    QTest::newRow("rtf") << 4 << "导出.rtf";
}

// A clerk who may not read 电话 finds it nowhere in the window: not in the grid, the find and
// filter lists or a template's fields, and no export writes its title or its values.
void GridOutputTest::hiddenFieldInNoOutput()
{
    QFETCH(int, choice);
    QFETCH(QString, written);
    PeopleFixture f;
    // Replaces the fixture's admin before the window opens, so that the window is built with this
    // user's rights.
    session().UserLevel = 2;
    session().CurrentUserName = session().LoggedInUser = QStringLiteral("wangwu");
    // The rights on the table are granted in full, the export among them. What is missing from the
    // output is then due to the field's entry alone.
    f.insert(QStringLiteral("usys_dispList"),
             {{"UserID", "wangwu"},
              {"AppID", 1},
              {"addRight", true},
              {"deleteRight", true},
              {"browseRight", true},
              {"updateRight", true},
              {"printRight", true},
              {"exportRight", true}});
    f.insert(QStringLiteral("usys_dispField"),
             {{"Uid", "wangwu"}, {"TableID", 1}, {"FieldName", "电话"}, {"WriteRight", false}, {"ReadRight", false}});
    OpenApplication(PeopleFixture::people(), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    QCOMPARE(frmDBGrid->DBGrid1->findColumn(QStringLiteral("电话")), -1);
    QVERIFY(frmDBGrid->DBGrid1->findColumn(QStringLiteral("姓名")) >= 0);
    QVERIFY(frmDBGrid->ComboFieldNames.contains(QStringLiteral("姓名")));
    QVERIFY(!frmDBGrid->ComboFieldNames.contains(QStringLiteral("电话")));
    {
        // Templates take their values through this source. Asked for the hidden field by name it
        // must give an empty text, since a template may still mention the field.
        DataSetRecordSource source(*frmDBGrid->ADOQuery, {});
        QVERIFY(!source.fieldNames().contains(QStringLiteral("电话")));
        QCOMPARE(source.value(QStringLiteral("电话")).text, QString());
    }

    QTemporaryDir out;
    onModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        dialog->selectNameFilter(GridExportChoices().at(choice).filter);
        dialog->selectFile(out.filePath(written));
        static_cast<QDialog*>(dialog)->accept();
    });
    frmDBGrid->item(QStringLiteral("mnuExport"))->trigger();
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    QFile file(out.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text;
    if (choice == 0) {
        auto book = zel::office::XlsxDocument::load(file.fileName());
        // One row of titles and three records. Six columns are more than the user can see, so a
        // hidden column written further to the right would be found as well.
        for (int row = 1; row <= 4; ++row)
            for (int column = 1; column <= 6; ++column)
                text += book.cellText(0, row, column) + QLatin1Char(' ');
    } else {
        const QByteArray bytes = file.readAll();
        text = choice == 3 ? QString::fromUtf8(bytes) : zel::text::Gbk::decode(bytes);
    }
    // A record that must be there is looked for first: an empty export would pass the two checks
    // below.
    QVERIFY2(text.contains(choice == 4 ? QStringLiteral("\\u20057?") : QStringLiteral("乙")),
             qPrintable(text.left(200)));
    QVERIFY2(!text.contains(QStringLiteral("13800000000")), qPrintable(text.left(200)));
    // In RTF the title would appear in coded form, so its first character is looked for as a code:
    // 电 is U+7535, which is 30005.
    QVERIFY(!text.contains(choice == 4 ? QStringLiteral("\\u30005?") : QStringLiteral("电话")));
}

// A yes/no field prints and exports as 是/否 (or the texts its format gives), never True/False,
// and the workbook's columns carry the grid's captions, not the field names.
void GridOutputTest::outputReadsAsTheGridShows()
{
    PeopleFixture f;
    f.exec(QStringLiteral("alter table 人员 add 在职 bit"));
    f.exec(QStringLiteral("alter table 人员 add 党员 bit"));
    // The added fields start out empty, so both are set to false first. Then 甲 is true only in 在职
    // and 乙 only in 党员, which gives the two columns opposite patterns.
    f.exec(QStringLiteral("update 人员 set 在职=false, 党员=false"));
    f.exec(QStringLiteral("update 人员 set 在职=true where 姓名='甲'"));
    f.exec(QStringLiteral("update 人员 set 党员=true where 姓名='乙'"));
    f.dict(App, QStringLiteral("姓名"), {{"Cfield", "员工姓名"}});
    f.dict(App, QStringLiteral("在职"), {{"Cfield", "是否在职"}});
    OpenApplication(PeopleFixture::people(), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    zel::ui::DataGrid* grid = frmDBGrid->DBGrid1;
    // The format gives the text for true before the semicolon and the text for false after it: a
    // tick for true, nothing for false.
    frmDBGrid->dataSet()->fieldByName(QStringLiteral("党员"))->setDisplayFormat(QStringLiteral("√;"));

    // The printed cells.
    const GridExportTable table = GridExportTableOf(*grid);
    // 在职 is found by its caption from the dictionary; 党员 has none and keeps its field name.
    const int onDuty = int(table.titles.indexOf(QStringLiteral("是否在职")));
    const int member = int(table.titles.indexOf(QStringLiteral("党员")));
    QVERIFY2(onDuty >= 0 && member >= 0, qPrintable(table.titles.join(u',')));
    QCOMPARE((QStringList{table.cell(0, onDuty), table.cell(1, onDuty)}), (QStringList{"是", "否"}));
    QCOMPARE((QStringList{table.cell(0, member), table.cell(1, member)}), (QStringList{"", "√"}));
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const QString text = printedText(*grid);
        QVERIFY2(text.contains(QStringLiteral("是")) && !text.contains(QStringLiteral("True"))
                     && !text.contains(QStringLiteral("False")),
                 qPrintable(text));
    }

    // The workbook.
    QTemporaryDir out;
    onModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        dialog->selectNameFilter(GridExportChoices().at(0).filter);
        dialog->selectFile(out.filePath(QStringLiteral("导出")));
        static_cast<QDialog*>(dialog)->accept();
    });
    frmDBGrid->item(QStringLiteral("mnuExport"))->trigger();
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    const QList<QStringList> rows = zel::office::XlsxDocument::load(out.filePath(QStringLiteral("导出.xlsx"))).rows(0);
    // The titles are the captions in the grid's order, without ID. This also fixes columns 4 and
    // 5, counted from zero, for the two comparisons below.
    QCOMPARE(rows.value(0), (QStringList{"员工姓名", "电话", "工资", "备注", "是否在职", "党员"}));
    QCOMPARE((QStringList{rows.value(1).value(4), rows.value(1).value(5)}), (QStringList{"是", ""}));
    QCOMPARE((QStringList{rows.value(2).value(4), rows.value(2).value(5)}), (QStringList{"否", "√"}));
}

// The grid to export is the one that last had the focus, with DBGrid1 as the answer when there is
// none.
void GridOutputTest::exportTakesTheGridLastEntered()
{
    PeopleFixture f;
    OpenApplication(PeopleFixture::people(), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    frmDBGrid->show();
    // Focus changes reach widgets only in an active window. They may also arrive late, which is
    // why the comparisons after setFocus are retried.
    QVERIFY(QTest::qWaitForWindowActive(frmDBGrid));
    // No grid entered yet: DBGrid1.
    QCOMPARE(ExportGridOf(*frmDBGrid), frmDBGrid->DBGrid1);
    auto* detail = new zel::ui::DataGrid(frmDBGrid->DBGrid1->parentWidget());
    detail->setObjectName(QStringLiteral("GRID1"));
    detail->show();
    detail->setFocus();
    QTRY_COMPARE(ExportGridOf(*frmDBGrid), detail);
    frmDBGrid->DBGrid1->setFocus();
    QTRY_COMPARE(ExportGridOf(*frmDBGrid), frmDBGrid->DBGrid1);
    // A detail grid that is gone: DBGrid1 again.
    detail->setFocus();
    QTRY_COMPARE(ExportGridOf(*frmDBGrid), detail);
    // Deleted while it is the grid last entered: the window must not hand out a pointer to it
    // afterwards.
    delete detail;
    QCOMPARE(ExportGridOf(*frmDBGrid), frmDBGrid->DBGrid1);
}

void GridOutputTest::exportFileNames_data()
{
    // Here a chosen filter settles the format. Without one the extension of the name does, and a
    // name without an extension becomes a workbook.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("file");
    QTest::newRow("filter decides") << "CSV格式(*.csv)"
                                    << "a.xlsx" << int(GridExportFormat::Csv) << "a.csv";
    QTest::newRow("extension without filter") << ""
                                              << "a.rtf" << int(GridExportFormat::Rtf) << "a.rtf";
    QTest::newRow("html is htm") << ""
                                 << "a.html" << int(GridExportFormat::Html) << "a.html";
    // The old extension is read as a workbook, but the file is written as xlsx, so a.xls becomes
    // a.xlsx.
    QTest::newRow("xls becomes xlsx") << ""
                                      << "a.xls" << int(GridExportFormat::Xlsx) << "a.xlsx";
    // An extension that names no export format is taken as part of the name, so .htm is added
    // after it; a known one, as in the first row, is replaced.
    QTest::newRow("unknown extension kept") << "Web页(*.htm)"
                                            << "a.b" << int(GridExportFormat::Html) << "a.b.htm";
    QTest::newRow("no extension") << ""
                                  << "人员" << int(GridExportFormat::Xlsx) << "人员.xlsx";
}

void GridOutputTest::exportFileNames()
{
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(QString, file);
    const GridExportFormat got = GridExportFormatOf(filter, name);
    QCOMPARE(int(got), format);
    QCOMPARE(GridExportFileName(name, got), file);
}

void GridOutputTest::textFormats()
{
    QTemporaryDir dir;
    GridExportTable t;
    t.titles = {QStringLiteral("姓名"), QStringLiteral("备注")};
    t.rowCount = 1;
    // One cell has characters that are markup in HTML and RTF, the other a tab, a line break and
    // braces. Between them they need each format's own treatment.
    t.cell = [](int, int c) { return c == 0 ? QStringLiteral("<张\\三>") : QStringLiteral("一\t二\r\n三{}"); };
    QString error;
    QVERIFY(WriteGridExport(t, GridExportFormat::Text, dir.filePath(QStringLiteral("a.txt")), &error));
    QFile txt(dir.filePath(QStringLiteral("a.txt")));
    QVERIFY(txt.open(QIODevice::ReadOnly));
    // A tab or a line break inside a cell would shift the columns or split the record, so each
    // becomes a single blank, the pair \r\n too.
    QCOMPARE(zel::text::Gbk::decode(txt.readAll()), QStringLiteral("姓名\t备注\r\n<张\\三>\t一 二 三{}\r\n"));
    QVERIFY(WriteGridExport(t, GridExportFormat::Html, dir.filePath(QStringLiteral("a.htm")), &error));
    QFile htm(dir.filePath(QStringLiteral("a.htm")));
    QVERIFY(htm.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(htm.readAll());
    QVERIFY(html.contains(QStringLiteral("<td>&lt;张\\三&gt;</td>")));
    QVERIFY(html.contains(QStringLiteral("三{}")));
    QVERIFY(WriteGridExport(t, GridExportFormat::Rtf, dir.filePath(QStringLiteral("a.rtf")), &error));
    QFile rtf(dir.filePath(QStringLiteral("a.rtf")));
    QVERIFY(rtf.open(QIODevice::ReadOnly));
    const QByteArray r = rtf.readAll();
    QVERIFY(r.contains("\\u24352?\\\\\\u19977?"));                // 张\三
    QVERIFY(r.contains("\\tab \\u20108?\\line \\u19977?\\{\\}")); // 二, line break, 三{}
    // Escaped braces are text and are taken off both counts; the remaining ones open and close
    // groups and must balance, or the document cannot be read.
    QCOMPARE(r.count('{') - r.count("\\{"), r.count('}') - r.count("\\}"));
    // A folder that cannot be written: the reason, and no file.
    QVERIFY(!WriteGridExport(t, GridExportFormat::Text, dir.filePath(QStringLiteral("无此目录/a.txt")), &error));
    QVERIFY(error.contains(QStringLiteral("无法写入")));
}

void GridOutputTest::printSetupWritesOnConfirm()
{
    GridPrintTexts texts;
    texts.headerCentre = QStringLiteral("旧标题");
    TfrmPrintSet dialog;
    // The dialog works on the caller's texts through this pointer, so they must outlive it.
    dialog.GridPrinter = &texts;
    dialog.FormActivate();
    QCOMPARE(dialog.PageHeaderCenter->toPlainText(), QStringLiteral("旧标题"));
    // Nothing was set for the footer, so this is the default text, with the page number still as
    // its placeholder.
    QCOMPARE(dialog.PageFooterCenter->toPlainText(), QStringLiteral("第 &[page] 页"));
    dialog.PageHeaderCenter->setPlainText(QStringLiteral("  人员名册\r\n"));
    dialog.PageHeaderLeft->setPlainText(QStringLiteral("  左 "));
    // 插入页码 types at the caret of the memo last edited.
    dialog.show();
    // The button inserts into the memo last edited, which takes real focus, and that needs an
    // active window with the memo's tab in front.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.PageControl1->setCurrentIndex(3);
    dialog.PageFooterRight->setPlainText(QStringLiteral("共页"));
    dialog.PageFooterRight->setFocus();
    QTextCursor c = dialog.PageFooterRight->textCursor();
    // The caret goes between the two characters, so the placeholder must land in the middle: 共 +
    // &[page] + 页.
    c.setPosition(1);
    dialog.PageFooterRight->setTextCursor(c);
    QTRY_VERIFY(dialog.PageFooterRight->hasFocus());
    dialog.SpeedButton1->click();
    QCOMPARE(dialog.PageFooterRight->toPlainText(), QStringLiteral("共&[page]页"));
    dialog.RichEdit1->setPlainText(QStringLiteral("前言"));
    dialog.BitBtn1->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The centre text loses the blanks and the line end around it, while the left one keeps its
    // blanks, as they set its distance from the margin.
    QCOMPARE(texts.headerCentre, QStringLiteral("人员名册"));
    QCOMPARE(texts.headerLeft, QStringLiteral("  左 "));
    QCOMPARE(texts.footerRight, QStringLiteral("共&[page]页"));
    QVERIFY(texts.beforeHtml.contains(QStringLiteral("前言")));
    // A memo left empty must give an empty string and not the markup of an empty document, which
    // would count as text to print.
    QVERIFY(texts.afterHtml.isEmpty());
    QCOMPARE(PageNumberText(texts.footerRight, 12), QStringLiteral("共12页"));
}

void GridOutputTest::printSetupCancelKeepsPrinter()
{
    GridPrintTexts texts;
    texts.headerCentre = QStringLiteral("标题");
    texts.headerFont = QFont(QStringLiteral("Noto Sans CJK SC"), 14);
    // A copy from before the dialog, to compare with after it was cancelled.
    const GridPrintTexts before = texts;
    onModal([](QWidget* w) {
        auto* d = qobject_cast<TfrmPrintSet*>(w);
        QVERIFY(d);
        // Both a text and a font are changed before BitBtn2 is clicked, so neither may be written
        // through while the dialog is still open.
        d->PageHeaderCenter->setPlainText(QStringLiteral("改了"));
        QFont big = d->HeaderFont->font();
        big.setPointSize(30);
        d->HeaderFont->setFont(big);
        d->BitBtn2->click();
    });
    QVERIFY(!ShowGridPrintSetup(texts));
    QCOMPARE(texts.headerCentre, before.headerCentre);
    QCOMPARE(texts.headerFont, before.headerFont);
}

void GridOutputTest::outputOptions()
{
    onModal([](QWidget* w) {
        auto* d = qobject_cast<TfrmPrint*>(w);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("输出选项"));
        QVERIFY(d->range->button(0)->isChecked());
        QVERIFY(d->CheckBox2->isChecked());
        // The third range takes a number of records, which is given as 5 in the field next.
        d->range->button(2)->setChecked(true);
        d->Edit1->setValue(5);
        d->CheckBox1->setChecked(true);
        d->CheckBox3->setChecked(true);
        d->BitBtn1->click();
    });
    OutputChoice choice;
    QVERIFY(ShowOutputOptions(nullptr, choice));
    QCOMPARE(choice.range, 2);
    QCOMPARE(choice.recordCount, 5);
    QVERIFY(!choice.showDocument);
    QVERIFY(choice.formFields);
    // The second call is cancelled: it returns false and the choice keeps the 5 from the first.
    onModal([](QWidget* w) { qobject_cast<TfrmPrint*>(w)->BitBtn2->click(); });
    QVERIFY(!ShowOutputOptions(nullptr, choice));
    QCOMPARE(choice.recordCount, 5);
}

void GridOutputTest::templateMenus()
{
    PeopleFixture f;
    // A path below the program's folder, an empty name and a full path. The empty one must give no
    // menu item, so two captions are left of three rows.
    for (const char* dot : {"模板\\人员登记表.doc", "", "D:\\模板\\合同.dot"})
        f.exec(QStringLiteral("insert into usys_dotab (TableName, AppName, DotName) values ('人员', :a, :d)"),
               {{QStringLiteral("a"), App}, {QStringLiteral("d"), QString::fromUtf8(dot)}});
    f.exec(QStringLiteral("insert into usys_xlstab (TableName, AppName, ReportName, xlsFileName, Firstrow, sheetname) "
                          "values ('人员', :a, '工资表', 'x.xls', 3, 'Sheet1')"),
           {{QStringLiteral("a"), App}});
    OpenApplication(PeopleFixture::people(), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    QAction* doc = frmDBGrid->item(QStringLiteral("mnuDataToDoc"));
    QVERIFY(doc->isVisible());
    QVERIFY(doc->menu());
    QStringList captions, hints;
    for (QAction* a : doc->menu()->actions()) {
        captions << a->text();
        hints << a->toolTip();
    }
    // The caption drops the leading folder and the extension .doc, but of the full path only the
    // drive goes and .dot stays. The tool tip keeps the path as stored.
    QCOMPARE(captions, QStringList({"人员登记表", "模板\\合同.dot"}));
    QCOMPARE(hints, QStringList({"模板\\人员登记表.doc", "D:\\模板\\合同.dot"}));
    QAction* xls = frmDBGrid->item(QStringLiteral("mnuDataToxls"));
    QVERIFY(xls->isVisible());
    QCOMPARE(xls->menu()->actions().size(), 1);
    QCOMPARE(xls->menu()->actions().first()->text(), QStringLiteral("工资表"));
}

void GridOutputTest::wordMenuItemMergesTheRange()
{
    PeopleFixture f;
    // The stored name 模板\人员登记表.docx is relative, so the template has to lie in this folder under
    // the program's directory.
    const QString templates = QDir(ProgramDir).filePath(QStringLiteral("模板"));
    QDir().mkpath(templates);
    if (testsupport::copyFixture(QStringLiteral("templates/人员登记表.docx"), templates).isEmpty())
        QSKIP("the shared template fixtures are not there");
    f.exec(QStringLiteral(
               "insert into usys_dotab (TableName, AppName, DotName) values ('人员', :a, '模板\\人员登记表.docx')"),
           {{QStringLiteral("a"), App}});
    // The highest number belongs to the template just entered; the line that ties the field 姓名 to
    // its bookmark refers to it.
    const int id = f.db().scalar(QStringLiteral("select max(Tableid) from usys_dotab")).toInt();
    f.exec(QStringLiteral("insert into usys_dotab1 (Tableid, Field, BookMark) values (:i, '姓名', '姓名')"),
           {{QStringLiteral("i"), id}});
    QStringList opened;
    // Takes the place of opening the files in an office program and notes their names; returning
    // true reports them as opened.
    OpenDocumentHook = [&](const QString& file) {
        opened << file;
        return true;
    };
    OpenApplication(PeopleFixture::people(), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    QAction* item = frmDBGrid->item(QStringLiteral("mnuDataToDoc"))->menu()->actions().value(0);
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("人员登记表"));
    // 全部: one document per record, shown.
    onModal([](QWidget* w) {
        auto* d = qobject_cast<TfrmPrint*>(w);
        QVERIFY(d);
        d->range->button(1)->setChecked(true);
        d->BitBtn1->click();
    });
    item->trigger();
    // The hook held a reference to the local list, so it is replaced as soon as the run is over.
    OpenDocumentHook = [](const QString&) { return false; };
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    QCOMPARE(opened.size(), 3);
    QStringList names;
    for (const QString& file : opened)
        names << zel::office::DocxDocument::load(file).bookmarkText(QStringLiteral("姓名")).trimmed();
    // The bookmark of each document is read back, which checks that no record was merged twice and
    // that the files come in record order.
    QCOMPARE(names, QStringList({"甲", "乙", "丙"}));
    // The documents are kept in one folder, which the status names.
    QCOMPARE(frmDBGrid->statusText(0),
             QStringLiteral("文件保存在“%1”").arg(QDir::toNativeSeparators(QFileInfo(opened.first()).absolutePath())));
}

void GridOutputTest::excelMenuItemFillsTheSheet()
{
    PeopleFixture f;
    const QString templates = QDir(ProgramDir).filePath(QStringLiteral("模板"));
    QDir().mkpath(templates);
    if (testsupport::copyFixture(QStringLiteral("templates/人员名册.xlsx"), templates).isEmpty())
        QSKIP("the shared template fixtures are not there");
    // The first record goes to row 3 of the sheet, so the three records fill rows 3 to 5.
    f.exec(QStringLiteral("insert into usys_xlstab (TableName, AppName, xlsFileName, Firstrow, sheetname, reportname) "
                          "values ('人员', :a, '模板\\人员名册.xlsx', 3, '人员名册', '人员名册')"),
           {{QStringLiteral("a"), App}});
    const int id = f.db().scalar(QStringLiteral("select max(Tableid) from usys_xlstab")).toInt();
    f.exec(QStringLiteral("alter table 人员 add 在职 bit"));
    f.exec(QStringLiteral("update 人员 set 在职=false"));
    f.exec(QStringLiteral("update 人员 set 在职=true where 姓名='甲'"));
    // Each pair gives a field and its column, counted from one. 序号 is no field of the table: its
    // column receives the running number of the record.
    for (const auto& [field, col] : {std::pair{"序号", 1}, {"姓名", 2}, {"工资", 3}, {"在职", 4}})
        f.exec(QStringLiteral("insert into usys_xlstab1 (Tableid, Field, col) values (:i, :f, :c)"),
               {{QStringLiteral("i"), id},
                {QStringLiteral("f"), QString::fromUtf8(field)},
                {QStringLiteral("c"), col}});
    QStringList opened;
    OpenDocumentHook = [&](const QString& file) {
        opened << file;
        return true;
    };
    OpenApplication(PeopleFixture::people(), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    QAction* item = frmDBGrid->item(QStringLiteral("mnuDataToxls"))->menu()->actions().value(0);
    QVERIFY(item);
    // No dialog handler is registered here, unlike for the Word documents: the whole table goes
    // into one workbook without asking.
    item->trigger();
    OpenDocumentHook = [](const QString&) { return false; };
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    QCOMPARE(opened.size(), 1);
    zel::office::XlsxDocument book = zel::office::XlsxDocument::load(opened.first());
    const int sheet = book.sheetIndex(QStringLiteral("人员名册"));
    QVERIFY(sheet >= 0);
    // Row 3 is the first record, with running number 1; row 5 below is the third, 丙.
    QCOMPARE(book.cellText(sheet, 3, 1), QStringLiteral("1"));
    QCOMPARE(book.cellText(sheet, 5, 2), QStringLiteral("丙"));
    QCOMPARE(book.cellText(sheet, 3, 4), QStringLiteral("是")); // a yes/no value as it is shown
    QCOMPARE(book.cellText(sheet, 4, 4), QStringLiteral("否"));
    // Checked on the last record's row, so the borders have to reach down to the end of the data.
    QVERIFY(book.hasAllBorders(sheet, 5, 3));
    // The status says where the workbook was kept.
    QCOMPARE(frmDBGrid->statusText(0),
             QStringLiteral("报表输出完成，共输出数据3条，文件保存在“%1”")
                 .arg(QDir::toNativeSeparators(QFileInfo(opened.first()).absolutePath())));
}

void GridOutputTest::printButtonPreviewsWithoutTemplates()
{
    PeopleFixture f;
    OpenApplication(PeopleFixture::people(), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    // No template was entered for the table, so the Word menu is hidden and the print button goes
    // to the preview.
    QVERIFY(!frmDBGrid->item(QStringLiteral("mnuDataToDoc"))->isVisible());
    int pages = 0;
    QImage first;
    onModal([&](QWidget* w) {
        auto* preview = qobject_cast<GridPrintPreview*>(w);
        QVERIFY(preview);
        // Rendered while the preview is open, since it is gone once the trigger returns.
        first = preview->renderPage(0, 1.0);
        // The page number field goes up to the number of pages, which is one for three records.
        pages = preview->findChild<QSpinBox*>(QStringLiteral("PageNumber"))->maximum();
        preview->reject();
    });
    frmDBGrid->item(QStringLiteral("btnPrint"))->trigger();
    QCOMPARE(pages, 1);
    QVERIFY(!first.isNull());
    QCOMPARE(GridPrinterOf(*frmDBGrid).texts.headerCentre, QStringLiteral("人员名册"));
}

// 打印预览 right after opening prints the header that the window's set-up chose: the report
// title, in the grid's title font four points larger.
void GridOutputTest::previewPrintsTheWindowHeader()
{
    PeopleFixture f;
    OpenApplication(PeopleFixture::people(), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    QString header;
    qreal size = 0;
    onModal([&](QWidget* w) {
        auto* preview = qobject_cast<GridPrintPreview*>(w);
        QVERIFY(preview);
        // Read while the preview stands open, so these are the values it was given and not ones
        // set later.
        header = GridPrinterOf(*frmDBGrid).texts.headerCentre;
        size = GridPrinterOf(*frmDBGrid).texts.headerFont.pointSizeF();
        preview->reject();
    });
    frmDBGrid->item(QStringLiteral("mnuPreview"))->trigger();
    QCOMPARE(header, QStringLiteral("人员名册"));
    // With titles of 9 points the header is expected at 13.
    QCOMPARE(size, qreal(qAbs(frmDBGrid->DBGrid1->horizontalHeader()->font().pointSize()) + 4));
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the test class is declared in a source file and not in a header.
QTEST_MAIN(GridOutputTest)
#include "GridOutputTest.moc"
