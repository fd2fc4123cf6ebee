// Record entry benchmark (offscreen, one run). A record form on its own query of a
// 1,000,000-row table whose dictionary numbers 编号, requires 名称, keeps 证号 unique (no index)
// and gives 日期 today's date and 星期 the weekday:
// - 添加: the button pressed to the new record shown with its number and defaults;
// - 保存 of a new record (number taken, required and unique fields checked, the row written),
//   against the uniqueness query alone (ValueIsUnique on the same field and table);
// - the next record in a form of 200 controls, 11 calculated fields, 2 JPEG pictures of about
//   200 KB and 3 detail tabs over a 1,000,000-row detail table, repainted, and how many detail
//   rows the details read meanwhile.
// Each pair alternates five times (ZEL_BENCH_ROUNDS); the best and the median of each.
//
// Usage: bench_recordentry [rows]   (default 1000000)

#include "../BenchCommon.h"
#include "../BenchLibrary.h"
#include "../BenchRounds.h"

#include "dataview/DetailPages.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/directory/Dictionary.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "recordform/FormDetails.h"
#include "recordform/FormPictures.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "platform/db/NativeHandle.h"
#include "platform/ui/StandardIcons.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

using namespace zel;
using namespace zel::bench;

namespace {

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs a statement with text parameters, raw, over many rows in one transaction.
void fillRows(sqlite3* db, const char* sql, int rows, const std::function<QList<QByteArray>(int)>& values)
{
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    for (int i = 0; i < rows; ++i) {
        const QList<QByteArray> v = values(i);
        for (int k = 0; k < v.size(); ++k)
            sqlite3_bind_text(st, k + 1, v[k].constData(), int(v[k].size()), SQLITE_TRANSIENT);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(st);
}

// The entry table e and its dictionary: 编号 numbered, 名称 required, 证号 unique, 日期 DATE,
// 星期 WEEK.
void fillEntry(zel::db::Connection& conn, int rows)
{
    conn.execute(
        QStringLiteral("create table e (id int identity(1,1) primary key, 编号 varchar(20), "
                       "名称 varchar(20), 证号 varchar(20), 日期 datetime, 星期 varchar(10), 备注 varchar(40))"));
    const QString surnames = QString::fromUtf16(Surnames);
    Rng r;
    fillRows(zel::db::nativeHandle(conn), "insert into e (编号, 名称, 证号, 日期, 备注) values (?, ?, ?, ?, ?)", rows,
             [&](int i) {
                 return QList<QByteArray>{
                     "EQ" + QByteArray::number(1000000 + i),
                     (QString(surnames[r.below(int(surnames.size()))]) + QStringLiteral("车床")).toUtf8(),
                     "Z" + QByteArray::number(3000000 + i), "2020-05-06", QStringLiteral("一号车间").toUtf8()};
             });
    for (const char* row :
         {"'编号', true, false, false, ''", "'名称', false, true, false, ''", "'证号', false, false, true, ''",
          "'日期', false, false, false, 'DATE'", "'星期', false, false, false, 'WEEK'"})
        conn.execute(
            QStringLiteral("insert into usys_dict (TableName, EField, AutoAdd, IsNull, isUnique, defaultValue) "
                           "values ('录入', %1)")
                .arg(QString::fromUtf8(row)));
}

zel::AppContext openApplication(const QString& title, const QString& table)
{
    return BenchLibrary::openApplication(title, 1, table);
}

std::unique_ptr<TfrmMdiChildNew> openForm(const QString& title, const QString& table)
{
    const zel::AppContext app = openApplication(title, table);
    auto form = std::make_unique<TfrmMdiChildNew>(app, FormOpening{QString(), nullptr, zel::db::NoBookmark, title});
    form->askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
    form->resize(1000, 700);
    form->show();
    form->repaint();
    if (form->Query1->isLoading())
        form->Query1->waitForLoaded();
    return form;
}

struct EntryFigures {
    double add = 1e300;
    double save = 1e300;
    double unique = 1e300;
    bool numbered = false;
};

// 添加 to the new record painted, 保存 of it, and the uniqueness query alone; ms.
EntryFigures addAndSave(TfrmMdiChildNew& form, int round)
{
    EntryFigures f;
    zel::db::DataSet* ds = form.dataSet();
    QElapsedTimer t;
    t.start();
    form.btnAdd->trigger();
    form.repaint();
    f.add = msSince(t);
    f.numbered = !ds->fieldByName(QStringLiteral("编号"))->asString().isEmpty()
        && !ds->fieldByName(QStringLiteral("日期"))->asString().isEmpty();
    ds->fieldByName(QStringLiteral("名称"))->setAsString(QStringLiteral("新车床"));
    const QString number = QStringLiteral("N%1").arg(round);
    ds->fieldByName(QStringLiteral("证号"))->setAsString(number);
    t.restart();
    form.btnSave->trigger();
    form.repaint();
    f.save = msSince(t);
    if (ds->state() != zel::db::DataSet::State::Browse)
        std::fprintf(stderr, "the record was not saved\n");
    t.restart();
    ValueIsUnique(QStringLiteral("e"), QStringLiteral("证号"), number + QStringLiteral("x"));
    f.unique = msSince(t);
    return f;
}

// A JPEG of about 200 KB: noise compresses badly.
QByteArray photo(quint32 seed)
{
    QImage image(480, 360, QImage::Format_RGB32);
    Rng r;
    r.s += seed;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(r.below(256), r.below(256), r.below(256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 60);
    return bytes;
}

// The heavy form's table h (198 text columns, 照片 and 图片), 20 records with two pictures each,
// its application row with 11 calculated fields, and three details over the 1,000,000-row table
// hd (indexed on its link column, as a detail table's key is).
void fillHeavy(zel::db::Connection& conn, int rows)
{
    QStringList columns{QStringLiteral("编号 varchar(20)")};
    for (int c = 2; c <= 198; ++c)
        columns << QStringLiteral("c%1 varchar(20)").arg(c);
    columns << QStringLiteral("照片 image") << QStringLiteral("图片 image");
    conn.execute(QStringLiteral("create table h (") + columns.join(QStringLiteral(", ")) + QStringLiteral(")"));
    for (int r = 0; r < 20; ++r) {
        QStringList values{QStringLiteral("'H%1'").arg(100000 + r * 37)};
        for (int c = 2; c <= 198; ++c)
            values << QStringLiteral("'%1'").arg((r + 1) * c % 97);
        conn.execute(QStringLiteral("insert into h values (") + values.join(QStringLiteral(", "))
                         + QStringLiteral(", :a, :b)"),
                     {{QStringLiteral("a"), photo(quint32(r * 2 + 1))},
                      {QStringLiteral("b"), photo(quint32(r * 2 + 2))}});
    }
    conn.execute(
        QStringLiteral("create table hd (id int identity(1,1) primary key, 编号 varchar(20), 内容 varchar(40), "
                       "数量 integer)"));
    fillRows(zel::db::nativeHandle(conn), "insert into hd (编号, 内容, 数量) values (?, ?, ?)", rows, [](int i) {
        return QList<QByteArray>{"H" + QByteArray::number(100000 + i / 3), QStringLiteral("保养").toUtf8(),
                                 QByteArray::number(i % 9)};
    });
    conn.execute(QStringLiteral("create index hd_key on hd (编号)"));
    QString layout = QStringLiteral("[h-2]\r\nCalcCount1=11\r\n[CalcField]\r\nCalcFieldCount=11\r\n");
    for (int c = 0; c < 11; ++c)
        layout += QStringLiteral("CalcField%1=合计%1:c%2*c%3+%1\r\n").arg(c).arg(c + 2).arg(c + 3);
    conn.execute(QStringLiteral("insert into usys_system (ID, AppTitle, FirstTable, Flag, PageCount, FormData) "
                                "values (2, '重表单', 'h', '0', 1, :layout)"),
                 {{QStringLiteral("layout"), layout}});
    for (int n = 1; n <= 3; ++n)
        conn.execute(QStringLiteral("insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, "
                                    "DField1) values (2, :n, 'hd', :title, '编号', '编号')"),
                     {{QStringLiteral("n"), n}, {QStringLiteral("title"), QStringLiteral("明细%1").arg(n)}});
}

struct HeavyFigures {
    std::vector<double> moves; // ms
    qint64 detailRows = 0;     // the rows the three detail tables hold after a move
    int calcFields = 0, pictures = 0, tabs = 0, controls = 0;
};

// The next record shown in the heavy form and repainted, five times; each in ms.
HeavyFigures heavyNext(zel::db::Table& registry)
{
    HeavyFigures f;
    registry.first();
    registry.locate(QStringLiteral("ID"), {2});
    RecordFormHost().registry = [&registry] { return &registry; };
    const zel::AppContext app = BenchLibrary::openApplication(QStringLiteral("重表单"), 2, QStringLiteral("h"));
    TfrmMdiChildNew form(app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("重表单")});
    form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
    form.resize(1200, 800);
    form.show();
    if (form.Query1->isLoading())
        form.Query1->waitForLoaded();
    form.repaint();
    zel::db::DataSet* ds = form.dataSet();
    for (const zel::db::Field* field : ds->fields())
        f.calcFields += field->isCalculated() ? 1 : 0;
    for (QWidget* w : form.findChildren<QWidget*>())
        f.controls += w->property("controlNumber").isValid() ? 1 : 0;
    f.pictures = int(form.Pictures ? form.Pictures->controls().size() : 0);
    zel::DetailPages* pages = form.Details ? form.Details->pages() : nullptr;
    f.tabs = pages ? int(pages->pages().size()) : 0;
    QElapsedTimer t;
    for (int i = 0; i < 5 && !ds->eof(); ++i) {
        t.restart();
        ds->next();
        form.repaint();
        f.moves.push_back(msSince(t));
    }
    if (pages)
        for (const auto& page : pages->pages())
            if (page.table && page.table->isActive())
                f.detailRows += page.table->recordCount();
    form.close();
    RecordFormHost().registry = nullptr;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zel::ui::installIconKeepingStyle(); // as the program sets itself up
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;

    BenchLibrary library;
    zel::db::Connection& conn = library.connection();
    std::printf("building %d rows...\n", rows);
    fillEntry(conn, rows);
    fillHeavy(conn, rows);
    zel::db::Table registry(&conn);
    registry.setTableName(QStringLiteral("usys_system"));
    registry.open();

    EntryFigures first;
    std::vector<double> adds; // ms
    RoundsComparison saved;   // 保存 against the uniqueness query alone, ms (no processor time)
    bool numbered = true;
    {
        auto form = openForm(QStringLiteral("录入"), QStringLiteral("e"));
        // The first 添加 after opening reads the highest number from the table; the following
        // ones know it from the record posted before.
        first = addAndSave(*form, 0);
        for (int i = 1; i <= benchRounds(5); ++i) {
            const EntryFigures e = addAndSave(*form, i);
            adds.push_back(e.add);
            saved.measured.add({e.save, 0});
            saved.reference.add({e.unique, 0});
            numbered = numbered && e.numbered;
        }
        form->close();
    }

    HeavyFigures heavy;
    std::vector<double> moves;
    heavyNext(registry); // warm-up
    for (int i = 0; i < benchRounds(5); ++i) {
        heavy = heavyNext(registry);
        moves.insert(moves.end(), heavy.moves.begin(), heavy.moves.end());
    }

    std::printf("\n%-62s %10s %10s %8s %8s %8s\n", "measure", "ours best", "reference", "ratio", "median", "goal");
    std::printf("%-62s %8.1fms %10s %8s %8s %8s%s\n", "添加 on the table, new record shown numbered",
                *std::min_element(adds.begin(), adds.end()), "", "", "", "<= 100ms", numbered ? "" : "  (no number!)");
    std::printf("%-62s %8.1fms %10s %8s %8s %8s\n", "  the same, median", medianOf(adds), "", "", "", "<= 100ms");
    std::printf("%-62s %8.1fms %10s %8s %8s %8s\n", "  the first 添加 after opening (reads the highest number)",
                first.add, "", "", "", "");
    std::printf("%-62s %8.1fms %8.1fms %8.2f %8.2f %8s\n", "保存 (required, unindexed unique) / ValueIsUnique",
                saved.measured.best(), saved.reference.best(), saved.bestRatio(), saved.medianRatio(), "<= 1.3");
    std::printf("%-62s %8.1fms %10s %8s %8s %8s\n", "next record: heavy form, repainted",
                *std::min_element(moves.begin(), moves.end()), "", "", "", "<= 50ms");
    std::printf("%-62s %8.1fms %10s %8s %8s %8s\n", "  the same, median", medianOf(moves), "", "", "", "<= 50ms");
    std::printf(
        "  (%d controls, %d calculated fields, %d pictures, %d detail tabs; the details hold %lld of %d rows)\n",
        heavy.controls, heavy.calcFields, heavy.pictures, heavy.tabs, static_cast<long long>(heavy.detailRows),
        3 * rows);
    return 0;
}
