// Office tools benchmark. Each measure is a function of its own, listed in `measures` and picked
// by its name on the command line; every figure is the best and the median of several runs (five
// by default, ZEL_BENCH_ROUNDS when set) alternating with its reference's.
//  - lunar: the lunar date of every day from 1 January 1900 to 31 December 2100 (73,414 days)
//    through SolarToLunar against ICU's Chinese calendar converting the same days (goal: ours
//    within 10 ms in all). ICU's calendar is only the reference for speed: it differs from the
//    published calendar in some years, so the dates themselves are not compared.
//  - reminders: the reminder window over a library table of 1,000,000 rows whose dates span
//    twenty years: the window opened (its date tab, current, selecting this month and its 出生日期
//    tab today), the 出生日期 tab made current and "本周" chosen, until every tab holds
//    its rows (goal: within 1.3 times the same selections as bare SQLite statements on the same
//    connection, no index, ranges on the date text and strftime('%m-%d', F) for the anniversaries,
//    stepped to the end); and one period choice on a tab against its bare statement (goal 1.2).
//
// Usage: bench_officetools [runs] [measure]   (runs default 5, at least 3; measure default all)

#include "../BenchCommon.h"
#include "../BenchRounds.h"
#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "office/TfrmEvent.h"
#include "platform/db/Connection.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"
#include "platform/text/Lunar.h"
#include "platform/ui/StandardIcons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDate>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>

#include <sqlite3.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace zel::text;
using namespace zel::bench;

namespace {

struct Day {
    int year, month, day;
};

std::vector<Day> lunarRangeDays()
{
    std::vector<Day> days;
    for (QDate d(1900, 1, 1); d <= QDate(2100, 12, 31); d = d.addDays(1))
        days.push_back({d.year(), d.month(), d.day()});
    return days;
}

bool lunarMeasure(int runs)
{
    const std::vector<Day> days = lunarRangeDays();

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> chinese(
        icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale("zh_CN@calendar=chinese"), status));
    icu::GregorianCalendar gregorian(icu::TimeZone::getGMT()->clone(), status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "ICU: %s\n", u_errorName(status));
        return false;
    }

    // Sums of the results, so that neither loop is optimised away.
    long long icuSum = 0;
    long long ourSum = 0;
    int failures = 0;
    const RoundsComparison c = alternatingRounds(
        runs,
        [&](int) {
            return timed([&] {
                icuSum = 0;
                for (const Day& d : days) {
                    gregorian.clear();
                    gregorian.set(d.year, d.month - 1, d.day, 12, 0, 0);
                    chinese->setTime(gregorian.getTime(status), status);
                    const int month = chinese->get(UCAL_MONTH, status) + 1;
                    icuSum += (chinese->get(UCAL_EXTENDED_YEAR, status) - 2637 - 1911) * 10000LL
                        + (chinese->get(UCAL_IS_LEAP_MONTH, status) ? -month : month) * 100
                        + chinese->get(UCAL_DATE, status);
                }
            });
        },
        [&](int) {
            return timed([&] {
                ourSum = 0;
                failures = 0;
                for (const Day& d : days) {
                    const std::optional<LunarDate> l = SolarToLunar(d.year - 1911, d.month, d.day);
                    if (!l) {
                        ++failures;
                        continue;
                    }
                    ourSum += l->year * 10000LL + l->month * 100 + l->day;
                }
            });
        });
    std::printf("lunar dates of %zu days (1900-2100): ICU best %.3f s, median %.3f s, SolarToLunar best %.4f s, "
                "median %.4f s (goal <= 0.010 s), ratio best %.4f, median %.4f; processor time ICU best %.3f s, "
                "median %.3f s, ours best %.4f s, median %.4f s\n",
                days.size(), c.reference.best(), c.reference.median(), c.measured.best(), c.measured.median(),
                c.bestRatio(), c.medianRatio(), c.reference.bestCpu(), c.reference.medianCpu(), c.measured.bestCpu(),
                c.measured.medianCpu());
    if (U_FAILURE(status) || failures != 0 || ourSum == 0 || icuSum == 0) {
        std::printf("lunar: ICU failed or %d days without a date\n", failures);
        return false;
    }
    return true;
}

// The reminders' library: a table 档案 of people with a due date over twenty years and a birth
// date, a date tab on the due date and a birthday tab on the birth date. No index: the program
// creates none.
struct ReminderLibrary {
    QTemporaryDir dir;
    std::unique_ptr<zel::TDModule> module;
    static constexpr int Rows = 1000000;
    const QDate today{2026, 12, 16};

    ReminderLibrary()
    {
        zel::ResetGlobalState();
        zel::session().NetworkMode = false;
        zel::session().UserLevel = 0;
        zel::ProgramDir = dir.path() + QLatin1Char('/');
        QDir(dir.path()).mkpath(QStringLiteral("ini"));
        zel::ShowMessageHook = [](const QString& text, const QString&, zel::MessageIcon) {
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
        };
        const QDate day = today;
        zel::ClockHook = [day] { return QDateTime(day, QTime(10, 0)); };
        module = std::make_unique<zel::TDModule>();
        zel::DModule = module.get();
        module->ADOConnection->open(zel::LibraryConnectionString(dir.filePath(QStringLiteral("bench.zel"))), true);
        zel::CreateSystemTables();
        zel::UpgradeDictTable();
        zel::db::Connection& db = *module->ADOConnection;
        db.execute(QStringLiteral("create table 档案 (ID counter primary key, 姓名 char(20), 到期日期 datetime, "
                                  "出生日期 datetime, 备注 char(50))"));
        db.execute(QStringLiteral("insert into usys_system (parent,child,AppTitle,FirstTable,Flag,dispID,ShareFlag) "
                                  "values ('0','1','档案管理','档案','1',1,false)"));
        db.execute(QStringLiteral("insert into usys_dict (TableName,EField,CField,Event,EventName,EventField) "
                                  "values ('档案管理','到期日期','到期日期',true,'到期提醒','')"));
        db.execute(QStringLiteral("insert into usys_dict (TableName,EField,CField,Event,EventName,EventField) "
                                  "values ('档案管理','出生日期','出生日期',true,'生日提醒','')"));
        zel::session().PermittedModules = {QStringLiteral("档案管理")};

        sqlite3* h = zel::db::nativeHandle(db);
        sqlite3_exec(h, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "insert into 档案 (姓名,到期日期,出生日期,备注) values (?,?,?,?)", -1, &st, nullptr);
        Rng rng;
        const QDate dueStart(2012, 1, 1);
        const QDate birthStart(1960, 1, 1);
        const int span = int(dueStart.daysTo(QDate(2031, 12, 31)));
        for (int i = 0; i < Rows; ++i) {
            const QByteArray name =
                QString(QChar(Surnames[rng.below(30)])).append(QChar(Given[rng.below(30)])).toUtf8();
            const QByteArray due = dueStart.addDays(rng.below(span + 1)).toString(Qt::ISODate).toUtf8();
            const QByteArray birth = birthStart.addDays(rng.below(span + 1)).toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, due.constData(), int(due.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, birth.constData(), int(birth.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, "", 0, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "commit", nullptr, nullptr, nullptr);
    }
    ~ReminderLibrary()
    {
        zel::ClockHook = nullptr;
        module.reset();
        zel::DModule = nullptr;
    }

    // Both sides start from an empty page cache: the window's datasets give the cache back after
    // a scan larger than it, which would otherwise leave the refilling to the bare statement run
    // after them.
    void emptyCache() const
    {
        sqlite3_db_release_memory(zel::db::nativeHandle(*module->ADOConnection));
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }

    // A bare statement stepped to the end; its number of rows.
    long long bare(const QString& sql) const
    {
        sqlite3* h = zel::db::nativeHandle(*module->ADOConnection);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "bare statement failed: %s\n", sqlite3_errmsg(h));
            return -1;
        }
        long long n = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++n;
        sqlite3_finalize(st);
        return n;
    }

    QString range(const char* field, const QDate& first, const QDate& end) const
    {
        return QStringLiteral("select * from 档案 where %1 >= '%2' and %1 < '%3'")
            .arg(QString::fromUtf8(field), first.toString(Qt::ISODate), end.toString(Qt::ISODate));
    }
    QString monthDays(const QList<QDate>& days) const
    {
        QStringList texts;
        for (const QDate& d : days)
            texts << QLatin1Char('\'') + d.toString(QStringLiteral("MM-dd")) + QLatin1Char('\'');
        return QStringLiteral("select * from 档案 where strftime('%m-%d', 出生日期) in (")
            + texts.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    QString month(int m) const
    {
        return QStringLiteral("select * from 档案 where strftime('%m', 出生日期) = '%1'")
            .arg(m, 2, 10, QLatin1Char('0'));
    }
    QList<QDate> week() const
    {
        QList<QDate> days;
        for (int i = 0; i < 7; ++i)
            days << today.addDays(1 - today.dayOfWeek() + i);
        return days;
    }
};

bool remindersMeasure(int runs)
{
    std::printf("reminders: building a library of %d rows...\n", ReminderLibrary::Rows);
    ReminderLibrary lib;
    const QDate today = lib.today;
    const QDate monthStart(today.year(), today.month(), 1);
    long long ourRows = 0;
    long long bareRows = 0;
    int tabs = 0;

    // The window: opened (the date tab, current, this month; the birthday tab today), the
    // birthday tab made current (this month's birthdays) and this week chosen.
    const RoundsComparison window = alternatingRounds(
        runs,
        [&](int) {
            lib.emptyCache();
            return timed([&] {
                bareRows = lib.bare(lib.monthDays({today}));
                bareRows += lib.bare(lib.range("到期日期", monthStart, monthStart.addMonths(1)));
                bareRows += lib.bare(lib.month(today.month()));
                bareRows += lib.bare(lib.monthDays(lib.week()));
            });
        },
        [&](int) {
            lib.emptyCache();
            return timed([&] {
                TfrmEvent w;
                tabs = w.tabCount();
                ourRows = 0;
                if (tabs != 2)
                    return;
                ourRows += w.tabQuery(0)->recordCount(); // this month
                ourRows += w.tabQuery(1)->recordCount(); // today's birthdays
                w.PageControl1->setCurrentIndex(1);
                ourRows += w.tabQuery(1)->recordCount(); // this month's birthdays
                w.ChoosePeriod(zel::ReminderChoice::ThisWeek);
                ourRows += w.tabQuery(1)->recordCount();
            });
        });
    std::printf("reminder window over %d rows (two tabs, four selections): bare SQLite best %.3f s, median %.3f s, "
                "window best %.3f s, median %.3f s, ratio best %.3f, median %.3f (goal <= 1.3); processor time ratio "
                "best %.3f, median %.3f\n",
                ReminderLibrary::Rows, window.reference.best(), window.reference.median(), window.measured.best(),
                window.measured.median(), window.bestRatio(), window.medianRatio(), window.bestCpuRatio(),
                window.medianCpuRatio());

    // The same bare statements, each given the page cache back afterwards as the engine's datasets
    // do after a scan larger than the cache: what the window's ratio owes to that.
    const RoundsComparison released = alternatingRounds(
        runs,
        [&](int) {
            lib.emptyCache();
            return timed([&] {
                lib.bare(lib.monthDays({today}));
                lib.emptyCache();
                lib.bare(lib.range("到期日期", monthStart, monthStart.addMonths(1)));
                lib.emptyCache();
                lib.bare(lib.month(today.month()));
                lib.emptyCache();
                lib.bare(lib.monthDays(lib.week()));
                lib.emptyCache();
            });
        },
        [&](int) {
            lib.emptyCache();
            return timed([&] {
                TfrmEvent w;
                w.PageControl1->setCurrentIndex(1);
                w.ChoosePeriod(zel::ReminderChoice::ThisWeek);
            });
        });
    std::printf("  the same against bare statements that give the cache back after each: bare best %.3f s, median "
                "%.3f s, window best %.3f s, median %.3f s, ratio best %.3f, median %.3f\n",
                released.reference.best(), released.reference.median(), released.measured.best(),
                released.measured.median(), released.bestRatio(), released.medianRatio());

    // One period choice on each tab.
    TfrmEvent w;
    if (w.tabCount() != 2 || tabs != 2 || ourRows != bareRows) {
        std::printf("reminders: the window has %d tabs, not 2, or its rows (%lld) differ from the bare ones (%lld)\n",
                    w.tabCount(), ourRows, bareRows);
        return false;
    }
    long long choiceRows = 0;
    long long choiceBare = 0;
    const RoundsComparison month = alternatingRounds(
        runs,
        [&](int) {
            lib.emptyCache();
            return timed([&] { choiceBare = lib.bare(lib.range("到期日期", monthStart, monthStart.addMonths(1))); });
        },
        [&](int) {
            lib.emptyCache();
            return timed([&] {
                w.ChoosePeriod(zel::ReminderChoice::ThisMonth);
                choiceRows = w.tabQuery(0)->recordCount();
            });
        });
    std::printf("\"本月\" on the date tab (%lld rows): bare SQLite best %.4f s, median %.4f s, window best %.4f s, "
                "median %.4f s, ratio best %.3f, median %.3f (goal <= 1.2)\n",
                choiceRows, month.reference.best(), month.reference.median(), month.measured.best(),
                month.measured.median(), month.bestRatio(), month.medianRatio());
    bool ok = choiceRows == choiceBare;
    w.PageControl1->setCurrentIndex(1);
    const RoundsComparison birthdays = alternatingRounds(
        runs,
        [&](int) {
            lib.emptyCache();
            return timed([&] { choiceBare = lib.bare(lib.monthDays(lib.week())); });
        },
        [&](int) {
            lib.emptyCache();
            return timed([&] {
                w.ChoosePeriod(zel::ReminderChoice::ThisWeek);
                choiceRows = w.tabQuery(1)->recordCount();
            });
        });
    std::printf("\"本周  \" on the 出生日期 tab (%lld rows): bare SQLite best %.4f s, median %.4f s, window best %.4f "
                "s, median %.4f s, ratio best %.3f, median %.3f (goal <= 1.2)\n",
                choiceRows, birthdays.reference.best(), birthdays.reference.median(), birthdays.measured.best(),
                birthdays.measured.median(), birthdays.bestRatio(), birthdays.medianRatio());
    ok = ok && choiceRows == choiceBare;
    if (!ok)
        std::printf("reminders: the window's rows differ from the bare statements'\n");
    return ok;
}

struct Measure {
    const char* name;
    bool (*run)(int runs);
};

constexpr Measure measures[] = {
    {"lunar", lunarMeasure},
    {"reminders", remindersMeasure},
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zel::ui::installIconKeepingStyle(); // as the program sets itself up
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    const char* only = argc > 2 ? argv[2] : nullptr;
    bool ok = true;
    bool ran = false;
    for (const Measure& m : measures) {
        if (only && std::strcmp(only, m.name) != 0)
            continue;
        ran = true;
        ok = m.run(runs) && ok;
    }
    if (!ran) {
        std::fprintf(stderr, "no measure named %s\n", only);
        return 2;
    }
    return ok ? 0 : 1;
}
