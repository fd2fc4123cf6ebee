// Sorting with the JET collation against SQLite's own BINARY and NOCASE on the same rows.
// Usage: bench_jetcollation [rows]   (default 1,000,000)
// Prints the time of each ORDER BY (the best and the median of five runs in turns,
// ZEL_BENCH_ROUNDS) and its ratio to BINARY, for ASCII names and Chinese names.

#include "platform/db/JetFunctions.h"

#include "../BenchCommon.h"
#include "../BenchRounds.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace zel::bench;

namespace {

void fill(sqlite3* db, const char* table, int rows, bool chinese)
{
    static const char16_t surnames[] = u"张王李赵刘陈杨黄周吴徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭";
    QRandomGenerator rng(42);
    check(sqlite3_exec(db, QByteArray("create table ").append(table).append("(n text)").constData(), nullptr, nullptr,
                       nullptr),
          db);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, QByteArray("insert into ").append(table).append(" values (?)").constData(), -1, &st,
                             nullptr),
          db);
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    for (int i = 0; i < rows; ++i) {
        QString name;
        if (chinese) {
            for (int k = 0; k < 3; ++k)
                name += QChar(surnames[rng.bounded(int(std::size(surnames)) - 1)]);
        } else {
            const int len = 6 + rng.bounded(6);
            for (int k = 0; k < len; ++k) {
                const int c = rng.bounded(52);
                name += QChar(c < 26 ? 'a' + c : 'A' + c - 26);
            }
        }
        if (rng.bounded(4) == 0)
            name += QStringLiteral("  ");
        const QByteArray u = name.toUtf8();
        sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
}

double sortSeconds(sqlite3* db, const char* table, const char* collation)
{
    const QByteArray sql = QByteArray("select n from ") + table + " order by n collate " + collation;
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db);
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        bytes += sqlite3_column_bytes(st, 0);
    const double seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_finalize(st);
    return bytes >= 0 ? seconds : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    sqlite3* db = nullptr;
    check(sqlite3_open(":memory:", &db), db);
    zel::db::registerJetFunctions(db);
    fill(db, "ascii", rows, false);
    fill(db, "chinese", rows, true);
    std::printf("%d rows\n", rows);
    for (const char* table : {"ascii", "chinese"}) {
        // Rounds in turns, the best and the median of each kept (wall time only).
        Rounds binary, nocase, jet;
        for (int run = 0; run < benchRounds(5); ++run) {
            binary.add({sortSeconds(db, table, "BINARY"), 0});
            nocase.add({sortSeconds(db, table, "NOCASE"), 0});
            jet.add({sortSeconds(db, table, "JET"), 0});
        }
        std::printf("%-8s BINARY best %.3f s, median %.3f s; NOCASE best %.3f s, median %.3f s (x%.2f, median x%.2f); "
                    "JET best %.3f s, median %.3f s (x%.2f, median x%.2f)\n",
                    table, binary.best(), binary.median(), nocase.best(), nocase.median(),
                    nocase.best() / binary.best(), nocase.median() / binary.median(), jet.best(), jet.median(),
                    jet.best() / binary.best(), jet.median() / binary.median());
    }
    sqlite3_close(db);
    return 0;
}
