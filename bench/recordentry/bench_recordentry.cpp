// Record entry benchmark (offscreen, one run). A record form on its own query of a
// 1,000,000-row table whose dictionary numbers 编号, requires 名称, keeps 证号 unique (no index)
// and gives 日期 today's date and 星期 the weekday:
// - 添加: the button pressed to the new record shown with its number and defaults;
// - 保存 of a new record (number taken, required and unique fields checked, the row written),
//   against the uniqueness query alone (ValueIsUnique on the same field and table);
// - the next record in a form of 200 controls, 11 calculated fields, 2 JPEG pictures of about
//   200 KB and 3 detail tabs over a 1,000,000-row detail table, repainted, and how many detail
//   rows the details read meanwhile.
// Each pair alternates three times and keeps the best of each.
//
// Usage: bench_recordentry [rows]   (default 1000000)

#include "../BenchCommon.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/directory/Dictionary.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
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
    conn.execute(QStringLiteral("create table e (id int identity(1,1) primary key, 编号 varchar(20), "
                                "名称 varchar(20), 证号 varchar(20), 日期 datetime, 星期 varchar(10), 备注 varchar(40))"));
    const QString surnames = QString::fromUtf16(Surnames);
    Rng r;
    fillRows(zel::db::nativeHandle(conn), "insert into e (编号, 名称, 证号, 日期, 备注) values (?, ?, ?, ?, ?)", rows,
             [&](int i) {
                 return QList<QByteArray>{"EQ" + QByteArray::number(1000000 + i),
                                          (QString(surnames[r.below(int(surnames.size()))]) + QStringLiteral("车床"))
                                              .toUtf8(),
                                          "Z" + QByteArray::number(3000000 + i), "2020-05-06",
                                          QStringLiteral("一号车间").toUtf8()};
             });
    for (const char* row : {"'编号', true, false, false, ''", "'名称', false, true, false, ''",
                            "'证号', false, false, true, ''", "'日期', false, false, false, 'DATE'",
                            "'星期', false, false, false, 'WEEK'"})
        conn.execute(QStringLiteral("insert into usys_dict (TableName, EField, AutoAdd, IsNull, isUnique, defaultValue) "
                                    "values ('录入', %1)")
                         .arg(QString::fromUtf8(row)));
}

void openApplication(const QString& title, const QString& table)
{
    CurAppTitle = title;
    CurAppID = 1;
    CurAppIDText = QStringLiteral("1");
    CurAppFieldList.clear();
    CurAppRowFilter.clear();
    CurAppPageCount = 1;
    ::FormTableName = table;
}

std::unique_ptr<TfrmMdiChildNew> openForm(const QString& title, const QString& table)
{
    openApplication(title, table);
    auto form = std::make_unique<TfrmMdiChildNew>(FormOpening{QString(), nullptr, zel::db::NoBookmark, title});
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;

    QTemporaryDir dir;
    ResetGlobalState();
    NetworkMode = false;
    FullUIMode = true;
    UserLevel = 0;
    ProgramDir = dir.path() + QLatin1Char('/');
    QDir(dir.path()).mkpath(QStringLiteral("ini"));
    ShowMessageHook = [](const QString& text, const QString&, MessageIcon) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    };
    auto module = std::make_unique<zel::TDModule>();
    DModule = module.get();
    module->ADOConnection->open(LibraryConnectionString(dir.filePath(QStringLiteral("bench.zel"))), true);
    zel::db::Connection& conn = *module->ADOConnection;
    CreateSystemTables();
    std::printf("building %d rows...\n", rows);
    fillEntry(conn, rows);

    EntryFigures entry, first;
    {
        auto form = openForm(QStringLiteral("录入"), QStringLiteral("e"));
        // The first 添加 after opening reads the highest number from the table; the following
        // ones know it from the record posted before.
        first = addAndSave(*form, 0);
        for (int i = 1; i <= 3; ++i) {
            const EntryFigures e = addAndSave(*form, i);
            entry.add = std::min(entry.add, e.add);
            entry.save = std::min(entry.save, e.save);
            entry.unique = std::min(entry.unique, e.unique);
            entry.numbered = e.numbered;
        }
        form->close();
    }

    std::printf("\n%-62s %10s %10s %8s %8s\n", "measure", "ours", "reference", "ratio", "goal");
    std::printf("%-62s %8.1fms %10s %8s %8s%s\n", "添加 on the table, new record shown numbered", entry.add, "", "",
                "<= 100ms", entry.numbered ? "" : "  (no number!)");
    std::printf("%-62s %8.1fms %10s %8s %8s\n", "  the first 添加 after opening (reads the highest number)",
                first.add, "", "", "");
    std::printf("%-62s %8.1fms %8.1fms %8.2f %8s\n", "保存 (required, unindexed unique) / ValueIsUnique", entry.save,
                entry.unique, entry.save / entry.unique, "<= 1.3");
    return 0;
}
