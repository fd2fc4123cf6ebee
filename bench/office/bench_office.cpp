// Office output benchmark, ratios in one run:
//  - xlsx export of 100,000 rows x 8 columns through ExportDatasetToExcel (an open dataset)
//    against the same values written by bare libxlsxwriter in constant-memory mode;
//  - CSV export of 1,000,000 rows through ExportCsv (an open dataset) against the sqlite3
//    shell's CSV output of the same table (when the sqlite3 program is installed);
//  - the Word merge of 100 records into a one-page template (the fixture 人员登记表.docx).
//
// The comparisons alternate five rounds (ZEL_BENCH_ROUNDS) and give the best and the median.
//
// Usage: bench_office [xlsx rows] [csv rows]   (defaults 100000 and 1000000)

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/output/CsvExchange.h"
#include "library/output/ExcelOutput.h"
#include "library/output/TemplateOutput.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/sys/TempFolder.h"

#include "../BenchCommon.h"
#include "../BenchRounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace zel;

using namespace zel::bench;

namespace {

// A table of people: 4 texts, 2 numbers, a date and an identity number.
void fillTable(zel::db::Connection& db, const QString& table, int rows)
{
    // A table name cannot be a bound parameter, so it is put into the text. The callers pass only
    // literals.
    db.execute(
        QStringLiteral("create table %1 (姓名 varchar(20), 性别 varchar(2), 部门 varchar(20), 身份证号 varchar(18),"
                       " 工资 double, 工龄 integer, 出生年月 datetime, 备注 varchar(60))")
            .arg(table));
    // All inserts share one transaction, which spares a commit for each row. The commit at the end
    // also matters to the CSV part, where another process reads the table from the file.
    zel::db::Transaction t(db);
    // Row 41 becomes 人员41, 男, 部门4, 110105198000000041, 3051.25, 1, 1961-06-14 and a note. Values
    // depend on i alone, so every run of the program gets the same data.
    for (int i = 0; i < rows; ++i) {
        // Every fifth row, from row 0 on, gets a null note. The other notes contain a comma, which
        // a CSV field can hold only inside quotes.
        db.execute(QStringLiteral("insert into %1 values (:a, :b, :c, :d, :e, :f, :g, :h)").arg(table),
                   {{"a", QStringLiteral("人员%1").arg(i)},
                    {"b", i % 2 ? QStringLiteral("男") : QStringLiteral("女")},
                    {"c", QStringLiteral("部门%1").arg(i % 37)},
                    {"d", QStringLiteral("1101051980%1").arg(i % 100000000, 8, 10, QLatin1Char('0'))},
                    {"e", 3000.0 + (i % 1000) * 1.25},
                    {"f", i % 40},
                    {"g",
                     QStringLiteral("19%1-%2-%3")
                         .arg(60 + i % 40)
                         .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                    {"h", i % 5 ? QStringLiteral("备注,第%1条").arg(i) : QString()}});
    }
    t.commit();
}

// The same rows written by libxlsxwriter alone, from values already in memory; the time of the
// writing alone.
double bareXlsx(const QString& path, zel::db::DataSet& ds)
{
    // texts holds columns 0, 1, 2, 3 and 7 in that order, so texts[4] is the note from column 7.
    struct Row {
        std::vector<std::string> texts;
        double pay, years;
        lxw_datetime born;
    };
    std::vector<Row> rows;
    // The rows are copied before the clock starts, so reading the dataset is not in the returned
    // time. The walk starts with first() because the same open dataset serves each round.
    for (ds.first(); !ds.eof(); ds.next()) {
        Row r;
        for (int c : {0, 1, 2, 3, 7})
            r.texts.push_back(ds.field(c)->asString().toStdString());
        r.pay = ds.field(4)->asFloat();
        r.years = ds.field(5)->asFloat();
        const QDate d = ds.field(6)->asDateTime().date();
        r.born = {d.year(), d.month(), d.day(), 0, 0, 0};
        rows.push_back(std::move(r));
    }
    const double t = seconds([&] {
        // In constant-memory mode libxlsxwriter lets go of a row once a later one is begun, so
        // cells must be written in row order: the titles in row 0, then r counting up from 1.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "t");
        // Excel keeps only 15 digits of a number, and an identity number has 18, so column 3 is
        // written as strings in the text format "@".
        lxw_format* text = workbook_add_format(wb);
        format_set_num_format(text, "@");
        // A date is stored in the sheet as a serial number; without this format it would be shown
        // as a plain number.
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-mm-dd");
        worksheet_set_column(ws, 3, 3, LXW_DEF_COL_WIDTH, text);
        const char* titles[] = {"姓名", "性别", "部门", "身份证号", "工资", "工龄", "出生年月", "备注"};
        for (int c = 0; c < 8; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), titles[c], nullptr);
        lxw_row_t r = 1;
        // The reference is not const because worksheet_write_datetime takes a pointer to a
        // non-const lxw_datetime.
        for (Row& row : rows) {
            worksheet_write_string(ws, r, 0, row.texts[0].c_str(), nullptr);
            worksheet_write_string(ws, r, 1, row.texts[1].c_str(), nullptr);
            worksheet_write_string(ws, r, 2, row.texts[2].c_str(), nullptr);
            worksheet_write_string(ws, r, 3, row.texts[3].c_str(), text);
            worksheet_write_number(ws, r, 4, row.pay, nullptr);
            worksheet_write_number(ws, r, 5, row.years, nullptr);
            worksheet_write_datetime(ws, r, 6, &row.born, date);
            // An empty note gets no cell at all.
            if (!row.texts[4].empty())
                worksheet_write_string(ws, r, 7, row.texts[4].c_str(), nullptr);
            ++r;
        }
        // Closing assembles the xlsx file and frees the workbook with its sheet and formats. It
        // belongs inside the timed part, since much of the output work happens here.
        workbook_close(wb);
    });
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int xlsxRows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int csvRows = argc > 2 ? std::atoi(argv[2]) : 1000000;
    // Declared before the module, so destroyed after it: the library connection is gone by the
    // time the directory and its files are removed.
    QTemporaryDir dir;
    ProgramDir = dir.path() + QLatin1Char('/');
    // With a QCoreApplication no widget can be shown, so messages go to stderr. The two hooks
    // below likewise answer at once: documents count as opened, and questions get a no.
    ShowMessageHook = [](const QString& text, const QString&, MessageIcon) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    };
    OpenDocumentHook = [](const QString&) { return true; };
    AskYesNoHook = [](const QString&, const QString&, MessageIcon) { return false; };

    auto module = std::make_unique<TDModule>();
    // DModule only points to the module; the unique_ptr in main keeps the ownership.
    DModule = module.get();
    zel::db::Connection& db = *module->ADOConnection;
    const QString libraryFile = dir.filePath(QStringLiteral("bench.zel"));
    db.open(LibraryConnectionString(libraryFile), true);

    // xlsx
    {
        fillTable(db, QStringLiteral("x"), xlsxRows);
        zel::db::Query q(&db);
        q.setSql(QStringLiteral("select * from x"));
        q.open();
        // Alternating rounds, so that a busy moment of the machine falls on both.
        const RoundsComparison c = alternatingRounds(
            5,
            [&](int) {
                // bareXlsx does its own timing, because a clock around the whole call would
                // include copying the rows. Its single figure fills both fields of Timing.
                const double bare = bareXlsx(dir.filePath(QStringLiteral("bare.xlsx")), q);
                return Timing{bare, bare};
            },
            [&](int) {
                return timed([&] {
                    // A failed export is reported on stderr, but its time still counts as a round.
                    if (!ExportDatasetToExcel(QStringLiteral("人员"), dir.filePath(QStringLiteral("ours.xlsx")), &q))
                        std::fprintf(stderr, "export failed\n");
                });
            });
        std::printf("xlsx export of %d rows x 8 columns\n", xlsxRows);
        std::printf("  bare libxlsxwriter (values in memory): best %.3f s, median %.3f s\n", c.reference.best(),
                    c.reference.median());
        std::printf("  ExportDatasetToExcel (open dataset):   best %.3f s, median %.3f s\n", c.measured.best(),
                    c.measured.median());
        std::printf("  ratio: best %.2f, median %.2f (goal <= 1.2)\n", c.bestRatio(), c.medianRatio());
        db.execute(QStringLiteral("drop table x"));
    }

    // CSV
    {
        fillTable(db, QStringLiteral("c"), csvRows);
        zel::db::Query q(&db);
        q.setSql(QStringLiteral("select * from c"));
        // Opening is timed apart and only once, because ExportCsv starts from an open dataset
        // while the shell runs its query afresh in each round.
        const double open = seconds([&] { q.open(); });
        // The result is empty when the program is not on the search path; the choice of reference
        // and the printing below depend on that.
        const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        const QString out = dir.filePath(QStringLiteral("shell.csv"));
        auto oursRun = [&](int) {
            return timed([&] {
                if (!ExportCsv(&q, dir.filePath(QStringLiteral("ours.csv"))))
                    std::fprintf(stderr, "export failed\n");
            });
        };
        // The shell in turns with ours.
        auto shellRun = [&](int) {
            // This time covers starting the process, opening the library file, the query and the
            // writing.
            return timed([&] {
                QProcess p;
                // The output goes straight to the file, so none of it passes through this process.
                p.setStandardOutputFile(out);
                p.start(sqlite3,
                        {QStringLiteral("-csv"), QStringLiteral("-header"), libraryFile,
                         QStringLiteral("select * from c")});
                // -1 waits without limit; the default of 30 seconds could end the wait before a
                // large table is written.
                p.waitForFinished(-1);
            });
        };
        const RoundsComparison c = sqlite3.isEmpty() ? alternatingRounds(
                                       5,
                                       [](int) {
                                           // Without the shell the reference is a dummy of zeros
                                           // that only lets ExportCsv run its rounds. No ratio may
                                           // be printed from it, and the branch on
                                           // sqlite3.isEmpty() below sees to that.
                                           return Timing{0, 0};
                                       },
                                       oursRun)
                                                     : alternatingRounds(5, shellRun, oursRun);
        const double ours = c.measured.best();
        std::printf("CSV export of %d rows x 8 columns\n", csvRows);
        std::printf("  dataset open (not in the ratio):       %.3f s\n", open);
        std::printf("  ExportCsv (open dataset):              %.3f s  (%lld bytes)\n", ours,
                    qint64(QFileInfo(dir.filePath(QStringLiteral("ours.csv"))).size()));
        if (sqlite3.isEmpty()) {
            std::printf("  sqlite3 shell not installed: no ratio (apt-get install sqlite3)\n");
        } else {
            const double shell = c.reference.best();
            std::printf("  sqlite3 -csv (process, file):          %.3f s  (%lld bytes)\n", shell,
                        qint64(QFileInfo(out).size()));
            std::printf("  ratio: best %.2f, median %.2f (goal <= 1.5)\n", c.bestRatio(), c.medianRatio());
            // Adds the single opening time to the best export: 0.9 s and 0.6 s against a shell
            // time of 1.0 s give 1.50.
            std::printf("  ratio with the dataset open: %.2f\n", (ours + open) / shell);
        }
        db.execute(QStringLiteral("drop table c"));
    }

    // Word merge
    {
        QString templateFile;
        // Both places are tried without stopping at the first hit, so if the template is in both,
        // the second wins.
        for (const char* up : {"/../shared/fixtures/", "/../../shared/fixtures/"}) {
            const QString p = QDir::cleanPath(QStringLiteral(ZEL_SOURCE_DIR) + QLatin1String(up)
                                              + QStringLiteral("templates/人员登记表.docx"));
            if (QFileInfo::exists(p))
                templateFile = p;
        }
        // A missing template is no failure: the figures for xlsx and CSV are already printed, and
        // the exit code stays 0.
        if (templateFile.isEmpty()) {
            std::printf("Word merge: the template fixture is not there\n");
            return 0;
        }
        fillTable(db, QStringLiteral("w"), 100);
        zel::db::Query q(&db);
        q.setSql(QStringLiteral("select * from w"));
        q.open();
        // Apart from @GRID1, the first name in each rule is a column made by fillTable, so
        // renaming a column there means changing it here.
        const QList<WordMergeRule> rules = {{"姓名", "姓名"},         {"性别", "性别"},
                                            {"出生年月", "出生年月"}, {"部门", "部门"},
                                            {"身份证号", "身份证号"}, {"出生年月", "日期大写,日期大写"},
                                            {"@GRID1", "@GRID1"}};
        WordMergeOptions options;
        // Has to agree with the 100 rows put into table w above.
        options.recordCount = 100;
        int documents = 0;
        // Three runs, whatever ZEL_BENCH_ROUNDS says about the comparisons, and the best one
        // counts. There is no reference to alternate with.
        const double t = best(3, [&] {
            // Every record gets the same fixed detail table, two columns and two rows, so no
            // detail query is in the time.
            DataSetRecordSource source(q, [](int) {
                return std::optional<DetailTable>(DetailTable{{"称谓", "姓名"}, {{"父亲", "某某"}, {"母亲", "某某"}}});
            });
            // The three runs share the query q, so each goes back to the first record before
            // merging.
            source.first();
            documents = int(MergeWordTemplate(templateFile, rules, source, options).size());
        });
        std::printf("Word merge of %d records into a one-page template: %.3f s (goal <= 2 s)\n", documents, t);
    }
    // The goals are only printed, not enforced: a ratio above its goal still ends with 0.
    return 0;
}
