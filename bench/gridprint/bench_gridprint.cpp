// Grid print preview benchmark: a grid over a dataset of 1,000,000 rows of 8 columns; the time
// from the preview command to its first page shown (the pages laid out, the preview window
// built and shown with its first page drawn), then a page far inside the table, and the PDF of
// the first 20 pages. The dataset is opened before the clock starts; then again progressively,
// as the table window opens it, five rounds (best and median), where the preview lays the pages
// out for the count the engine gives and reads the rest when a page needs it.
//
// Usage: bench_gridprint [rows]   (default 1000000; QT_QPA_PLATFORM=offscreen without a display)

#include "dataview/GridPrintPreview.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "tablewindow/GridOutput.h"

#include "../BenchCommon.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include "platform/db/NativeHandle.h"
#include "platform/ui/StandardIcons.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zel;

using namespace zel::bench;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zel::ui::installIconKeepingStyle(); // as the program sets itself up
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    zel::db::Connection conn;
    conn.openFile(dir.filePath(QStringLiteral("bench.zel")), true);
    conn.execute(QStringLiteral("create table t (id int identity(1,1) primary key, code varchar(20), name varchar(20), "
                                "dept varchar(20), qty integer, price float, day datetime, memo memo)"));
    const double build = seconds([&] {
        // Straight into SQLite: the rows are made by a recursive query.
        const QByteArray sql =
            QStringLiteral(
                "insert into t (code, name, dept, qty, price, day, memo) "
                "select 'C' || x, '姓名' || x, '部门' || (x % 17), x % 1000, x * 0.25, '2020-01-01', '备注' || x "
                "from (with recursive c(x) as (select 1 union all select x + 1 from c where x < %1) select x from c)")
                .arg(rows)
                .toUtf8();
        sqlite3_exec(zel::db::nativeHandle(conn), sql.constData(), nullptr, nullptr, nullptr);
    });
    std::printf("table: %d rows of 8 columns built in %.2f s\n", rows, build);

    zel::db::Query query(&conn, nullptr);
    query.setSql(QStringLiteral("select * from t"));
    const double open = seconds([&] { query.open(); });
    std::printf("dataset opened in %.2f s (%d records)\n", open, query.recordCount());

    zel::ui::DataGrid grid;
    grid.setDataSet(&query);
    std::vector<zel::ui::GridColumn> columns;
    for (const char* name : {"id", "code", "name", "dept", "qty", "price", "day", "memo"}) {
        zel::ui::GridColumn c;
        c.fieldName = QString::fromLatin1(name);
        c.title = c.fieldName;
        c.width = 80;
        columns.push_back(c);
    }
    grid.setColumns(columns);

    GridPrintTexts texts;
    texts.headerCentre = QStringLiteral("一百万行的表格");
    std::unique_ptr<GridPrintLayout> layout;
    std::unique_ptr<GridPrintPreview> preview;
    const double first = seconds([&] {
        layout = MakeGridPrintLayout(grid, texts);
        preview = std::make_unique<GridPrintPreview>(*layout);
        preview->show();
        QApplication::processEvents();
    });
    const int wholePages = layout->pageCount(); // before the printer lays the pages out for its paper
    std::printf("preview: %d pages, first page shown in %.3f s (goal <= 1 s)\n", wholePages, first);
    const double middle = seconds([&] {
        preview->showPage(layout->pageCount() / 2);
        QApplication::processEvents();
    });
    std::printf("preview: page %d shown in %.3f s\n", layout->pageCount() / 2 + 1, middle);
    const double pdf = seconds([&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("first.pdf")));
        PrintGridLayout(*layout, printer, 1, 20);
    });
    std::printf("pdf of 20 pages written in %.3f s\n", pdf);

    // As the table window opens its table: the first rows at once, the rest read behind. The
    // preview reads the rows not read yet before it lays the pages out.
    // Five rounds, the best and the median.
    std::vector<double> asyncFirst;
    int firstRows = 0;
    bool samePages = true;
    for (int round = 0; round < 5; ++round) {
        preview.reset();
        layout.reset();
        query.close();
        query.openAsync();
        firstRows = query.recordCount();
        asyncFirst.push_back(seconds([&] {
            layout = MakeGridPrintLayout(grid, texts);
            preview = std::make_unique<GridPrintPreview>(*layout);
            preview->show();
            QApplication::processEvents();
        }));
        samePages = samePages && layout->pageCount() == wholePages;
    }
    std::sort(asyncFirst.begin(), asyncFirst.end());
    std::printf("after a progressive open (%d rows read): %d pages%s, first page shown in best %.3f s, median %.3f s "
                "(goal <= 1 s)\n",
                firstRows, layout->pageCount(), samePages ? "" : " (NOT THE PAGES OF THE WHOLE TABLE)",
                asyncFirst.front(), asyncFirst[asyncFirst.size() / 2]);
    return 0;
}
