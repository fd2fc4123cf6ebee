// Office tools benchmark. Each measure is a function of its own, listed in `measures` and picked
// by its name on the command line; every figure is the best of several runs alternating with its
// reference's.
//  - lunar: the lunar date of every day from 1 January 1900 to 31 December 2100 (73,414 days)
//    through SolarToLunar against ICU's Chinese calendar converting the same days (goal: ours
//    within 10 ms in all).
//
// Usage: bench_officetools [runs] [measure]   (runs default 3, at least 3; measure default all)

#include "../BenchCommon.h"
#include "platform/text/Lunar.h"

#include <QDate>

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
    std::unique_ptr<icu::Calendar> chinese(icu::Calendar::createInstance(
        icu::TimeZone::getGMT()->clone(), icu::Locale("zh_CN@calendar=chinese"), status));
    icu::GregorianCalendar gregorian(icu::TimeZone::getGMT()->clone(), status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "ICU: %s\n", u_errorName(status));
        return false;
    }

    // Sums of the results, so that neither loop is optimised away and both can be compared.
    long long icuSum = 0;
    long long ourSum = 0;
    int failures = 0;
    const Comparison c = fastestAlternating(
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
    std::printf("lunar dates of %zu days (1900-2100): ICU %.3f s, SolarToLunar %.4f s (goal <= 0.010 s), "
                "ratio %.4f; processor time ICU %.3f s, ours %.4f s\n",
                days.size(), c.reference.wall, c.measured.wall, c.ratio(), c.reference.cpu, c.measured.cpu);
    if (U_FAILURE(status) || failures != 0 || ourSum != icuSum) {
        std::printf("lunar: results differ from ICU (%d days without a date)\n", failures);
        return false;
    }
    return true;
}

struct Measure {
    const char* name;
    bool (*run)(int runs);
};

constexpr Measure measures[] = {
    {"lunar", lunarMeasure},
};

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 3;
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
