// Gregorian dates to Chinese lunar dates.

#include "platform/text/Lunar.h"

namespace zel::text {

constexpr std::array<const char*, LunarYearCount> LunarYearTable{{
#include "platform/text/LunarYearTable.inc"
}};

namespace {

// Runs at compile time. A null entry catches a table with fewer initializers than LunarYearCount,
// and the exact length lets LoadLunarYear read fixed offsets without checks.
constexpr bool lunarEntriesWellFormed()
{
    for (const char* entry : LunarYearTable) {
        if (!entry)
            return false;
        int i = 0;
        for (; entry[i]; ++i) {
            if (entry[i] < '0' || entry[i] > '9')
                return false;
        }
        if (i != 9)
            return false;
    }
    return true;
}
static_assert(lunarEntriesWellFormed(), "every lunar table entry holds 9 digits");

int lunarDigits(const char* text, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i)
        v = v * 10 + (text[i] - '0');
    return v;
}

constexpr int LunarFirstGregorianYear = 1900;
constexpr int LunarLastGregorianYear = 2100;

} // namespace

bool IsGregorianLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int GregorianMonthDays(int year, int month)
{
    // Index 0 is a filler so that months index directly. A month outside 1..12 returns 0 days,
    // which makes SolarToLunar refuse whatever day comes with it.
    static constexpr std::array<int, 13> days{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsGregorianLeapYear(year) ? 29 : days[month];
}

// Reads the number as twelve bits, the lowest for month 12 and the highest for month 1; a set bit
// means 30 days. So 1 makes only month 12 long, and 2048 only month 1.
std::array<int, 13> DecodeLunarMonthSizes(int number)
{
    std::array<int, 13> sizes{};
    for (int k = 12; k >= 1; --k) {
        sizes[k] = number % 2 ? 30 : 29;
        number /= 2;
    }
    return sizes;
}

std::optional<LunarYear> LoadLunarYear(int n)
{
    if (n < LunarFirstYear || n > LunarLastYear)
        return std::nullopt;
    // Entry layout: two digits of leap month, four of month sizes, one for the leap month's
    // length, two for the new year offset.
    const char* entry = LunarYearTable[n - LunarFirstYear];
    LunarYear y;
    y.leapMonth = lunarDigits(entry, 2);
    y.monthDays = DecodeLunarMonthSizes(lunarDigits(entry + 2, 4));
    const int leapSize = entry[6] - '0';
    y.leapMonthDays = leapSize == 1 ? 29 : leapSize == 2 ? 30 : 0;
    // 13 matches no month in the loops of SolarToLunar, so a year without a leap month never
    // enters their leap branches.
    if (y.leapMonthDays == 0)
        y.leapMonth = 13;
    y.newYearOffset = lunarDigits(entry + 7, 2);
    return y;
}

std::optional<LunarDate> SolarToLunar(int n, int month, int day)
{
    // Years are counted from 1911, so n = 113 is 2024.
    const int year = n + 1911;
    if (year < LunarFirstGregorianYear || year > LunarLastGregorianYear || day < 1
        || day > GregorianMonthDays(year, month))
        return std::nullopt;
    int doy = day;
    for (int m = 1; m < month; ++m)
        doy += GregorianMonthDays(year, m);

    const std::optional<LunarYear> current = LoadLunarYear(n);
    if (!current)
        return std::nullopt;
    // The offset is the number of days in the Gregorian year before the lunar new year: with 40,
    // day 41 gives e = 1 and day 40 gives e = 0.
    int e = doy - current->newYearOffset;

    if (e <= 0) {
        // Before the new year: walk back from the end of the previous lunar year, through its
        // leap month, which follows the month of its number.
        const std::optional<LunarYear> previous = LoadLunarYear(n - 1);
        if (!previous)
            return std::nullopt;
        // e = 0 is the last day of the previous lunar year. Adding month lengths backwards until e
        // turns positive yields the day: with a 30-day month 12, e = 0 becomes day 30, while e =
        // -30 becomes 0 and moves on to the month before.
        for (int k = 12; k >= 1; --k) {
            if (k == previous->leapMonth) {
                e += previous->leapMonthDays;
                if (e > 0)
                    return LunarDate{n - 1, -k, e};
            }
            e += previous->monthDays[k];
            if (e > 0)
                return LunarDate{n - 1, k, e};
        }
        return std::nullopt;
    }

    // e is the day count from the new year, 1 on the new year's day.
    for (int k = 1; k <= 12; ++k) {
        if (e <= current->monthDays[k])
            return LunarDate{n, k, e};
        e -= current->monthDays[k];
        // The leap month is tried only after the ordinary month of the same number is used up; its
        // result carries the negated number.
        if (k == current->leapMonth) {
            if (e <= current->leapMonthDays)
                return LunarDate{n, -k, e};
            e -= current->leapMonthDays;
        }
    }
    return std::nullopt;
}

// A negative month is printed as its number behind the leap sign: {112, -2, 5} with an empty
// prefix gives "2023年闰2月5日". The year is the lunar one, so a date before the new year shows the
// preceding year.
QString LunarDateText(const std::optional<LunarDate>& date, const QString& prefix)
{
    if (!date)
        return QString();
    QString text = prefix + QString::number(date->year + 1911) + QStringLiteral("年");
    if (date->month < 0)
        text += QStringLiteral("闰");
    text += QString::number(date->month < 0 ? -date->month : date->month) + QStringLiteral("月")
        + QString::number(date->day) + QStringLiteral("日");
    return text;
}

} // namespace zel::text
