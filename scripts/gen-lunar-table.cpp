// Prints the lunar year table for the lunar years that begin in the Gregorian years 1899 to 2100,
// read from ICU's Chinese calendar, one 9-digit entry a line:
//   characters 1-2  the month followed by the leap month (1..12), "13" when there is none;
//   characters 3-6  the sizes of the 12 regular months, bit 11 month 1 .. bit 0 month 12, a set
//                   bit 30 days, a clear one 29;
//   character 7     the leap month's size: 0 none, 1 29 days, 2 30 days;
//   characters 8-9  the day of the Gregorian year on which the lunar year begins, minus 1.
// Run by scripts/gen-lunar-table; exits non-zero when a known entry does not come out as expected.

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int FirstYear = 1899;
constexpr int LastYear = 2100;

struct Year {
    int regular[13] = {};  // days of months 1..12
    int leapMonth = 0;     // month followed by the leap month, 0 none
    int leapDays = 0;
    int newYearDoy = 0;    // day of the Gregorian year of month 1 day 1
};

bool failed(UErrorCode status, const char* what)
{
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "%s: %s\n", what, u_errorName(status));
        return true;
    }
    return false;
}

} // namespace

int main()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> chinese(
        icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale("zh_CN@calendar=chinese"), status));
    if (failed(status, "chinese calendar"))
        return 1;
    icu::GregorianCalendar gregorian(icu::TimeZone::getGMT()->clone(), status);
    if (failed(status, "gregorian calendar"))
        return 1;

    std::map<int, Year> years;
    // Every day from the first year's possible new year to past the last year's end.
    gregorian.clear();
    gregorian.set(FirstYear, UCAL_JANUARY, 1, 12, 0, 0);
    for (;;) {
        const int gy = gregorian.get(UCAL_YEAR, status);
        const int doy = gregorian.get(UCAL_DAY_OF_YEAR, status);
        if (gy == LastYear + 1 && doy > 70)
            break;
        chinese->setTime(gregorian.getTime(status), status);
        const int ly = chinese->get(UCAL_EXTENDED_YEAR, status) - 2637;
        const int month = chinese->get(UCAL_MONTH, status) + 1;
        const bool leap = chinese->get(UCAL_IS_LEAP_MONTH, status) != 0;
        const int day = chinese->get(UCAL_DATE, status);
        if (failed(status, "conversion"))
            return 1;
        if (ly >= FirstYear && ly <= LastYear) {
            Year& y = years[ly];
            if (leap) {
                y.leapMonth = month;
                y.leapDays = std::max(y.leapDays, day);
            } else {
                y.regular[month] = std::max(y.regular[month], day);
            }
            if (month == 1 && !leap && day == 1) {
                if (gy != ly) {
                    std::fprintf(stderr, "lunar year %d begins in %d\n", ly, gy);
                    return 1;
                }
                y.newYearDoy = doy;
            }
        }
        gregorian.add(UCAL_DATE, 1, status);
    }

    std::map<int, std::string> entries;
    for (int ly = FirstYear; ly <= LastYear; ++ly) {
        const Year& y = years[ly];
        int bits = 0;
        for (int m = 1; m <= 12; ++m) {
            if (y.regular[m] != 29 && y.regular[m] != 30) {
                std::fprintf(stderr, "lunar year %d month %d has %d days\n", ly, m, y.regular[m]);
                return 1;
            }
            bits = bits * 2 + (y.regular[m] == 30 ? 1 : 0);
        }
        if (y.leapMonth && y.leapDays != 29 && y.leapDays != 30) {
            std::fprintf(stderr, "lunar year %d leap month has %d days\n", ly, y.leapDays);
            return 1;
        }
        if (y.newYearDoy < 2 || y.newYearDoy > 99) {
            std::fprintf(stderr, "lunar year %d begins on day %d\n", ly, y.newYearDoy);
            return 1;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%02d%04d%d%02d", y.leapMonth ? y.leapMonth : 13, bits,
                      y.leapMonth ? y.leapDays - 28 : 0, y.newYearDoy - 1);
        entries[ly] = text;
    }

    // Entries published in this encoding; ICU must give them unchanged.
    const std::map<int, std::string> known{{1912, "132637048"}, {1914, "053365225"}, {2000, "133222035"},
                                           {2001, "043477123"}, {2004, "021877121"}, {2011, "132890033"}};
    for (const auto& [ly, text] : known) {
        if (entries[ly] != text) {
            std::fprintf(stderr, "lunar year %d: ICU gives %s, expected %s\n", ly, entries[ly].c_str(), text.c_str());
            return 1;
        }
    }

    for (const auto& [ly, text] : entries)
        std::printf("%d %s\n", ly, text.c_str());
    return 0;
}
