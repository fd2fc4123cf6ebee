#pragma once
// Pieces every benchmark program uses: timing, a repeatable random source, Chinese sample texts,
// the process's memory figures and a stop on any SQLite error.

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace zel::bench {

// Wall time of one call, in seconds.
inline double seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The fastest of several calls, in seconds.
inline double best(int runs, const std::function<void()>& f)
{
    double b = 1e300;
    for (int i = 0; i < runs; ++i)
        b = std::min(b, seconds(f));
    return b;
}

// Wall and processor time of one call, in seconds: on a machine busy with other work the
// processor time varies less.
struct Timing {
    double wall = 1e300;
    double cpu = 1e300;
};

inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline Timing timed(const std::function<void()>& f)
{
    const double c0 = processCpuSeconds();
    const double wall = seconds(f);
    return {wall, processCpuSeconds() - c0};
}

// xorshift64: the same rows on every run.
struct Rng {
    quint64 s = 88172645463325252ULL;
    quint32 next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return quint32(s);
    }
    int below(int n) { return int(next() % quint32(n)); }
};

inline constexpr const char16_t* Surnames = u"赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张孔曹严华金魏陶姜";
inline constexpr const char16_t* Given = u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华玉萍红娥玲芬";
inline constexpr const char16_t* MemoPool = u"设备运行正常按期保养更换零件检查完毕待复核已报修需要采购备件使用良好";

// A value of /proc/self/status ("VmRSS:", "VmHWM:"), in bytes; -1 when it cannot be read.
inline qint64 statusValue(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const QByteArray v = line.mid(qsizetype(qstrlen(key))).trimmed();
            return v.left(v.indexOf(' ')).toLongLong() * 1024;
        }
    }
    return -1;
}

// Starts the peak resident figure (VmHWM) again from the present one.
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Stops the program on any SQLite result that is not a success.
inline void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// A statement run by SQLite alone, every column of every row read; the number of rows.
inline qint64 scanRows(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    qint64 n = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            (void)sqlite3_column_text(st, c);
        ++n;
    }
    check(rc, db);
    sqlite3_finalize(st);
    return n;
}

} // namespace zel::bench
