#pragma once
// The server's binary forms read straight from a result's memory: big-endian integers, floats,
// numerics, and dates and times written as the library's texts. Shared by the libpq client and
// the server backend (platform/db only).

#include <QtGlobal>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace zel::db::pgwire {

// Type codes of the server's built-in types (pg_type.oid), fixed since long.
enum Oid : unsigned int {
    OidBool = 16,
    OidBytea = 17,
    OidChar = 18,
    OidName = 19,
    OidInt8 = 20,
    OidInt2 = 21,
    OidInt4 = 23,
    OidText = 25,
    OidOid = 26,
    OidJson = 114,
    OidXml = 142,
    OidFloat4 = 700,
    OidFloat8 = 701,
    OidUnknown = 705,
    OidBpchar = 1042,
    OidVarchar = 1043,
    OidDate = 1082,
    OidTime = 1083,
    OidTimestamp = 1114,
    OidTimestampTz = 1184,
    OidNumeric = 1700,
    OidUuid = 2950,
};

// Room a date, time or timestamp text needs (the longest: "-294276-12-31 23:59:59").
constexpr int DateTextCapacity = 32;

inline quint64 readBig(const char* p, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

inline void writeBig(char* p, quint64 v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = char(v & 0xFF);
        v >>= 8;
    }
}

inline double float8At(const char* p)
{
    const quint64 bits = readBig(p, 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

inline double float4At(const char* p)
{
    const quint32 bits = quint32(readBig(p, 4));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A numeric in the server's binary form (digit count, weight, sign, display scale, then digits
// in base 10000, the first of weight `weight`) written out as decimal text.
inline std::string numericText(const char* p, int len)
{
    if (len < 8)
        return "0";
    const int ndigits = qint16(readBig(p, 2));
    const int weight = qint16(readBig(p + 2, 2));
    const unsigned sign = unsigned(readBig(p + 4, 2));
    const int dscale = qint16(readBig(p + 6, 2));
    if (sign == 0xC000)
        return "NaN";
    if (sign == 0xD000)
        return "Infinity";
    if (sign == 0xF000)
        return "-Infinity";
    if (ndigits < 0 || len < 8 + 2 * ndigits)
        return "0";
    auto digit = [&](int i) { return i >= 0 && i < ndigits ? int(readBig(p + 8 + 2 * i, 2)) : 0; };
    std::string out;
    out.reserve(size_t(8 + 4 * qMax(0, weight + 1) + qMax(0, dscale)));
    if (sign == 0x4000)
        out += '-';
    char four[8];
    if (weight < 0) {
        out += '0';
    } else {
        for (int i = 0; i <= weight; ++i) {
            const int d = digit(i);
            if (i == 0) {
                const auto r = std::to_chars(four, four + sizeof four, d);
                out.append(four, r.ptr);
            } else {
                const char ds[4] = {char('0' + d / 1000 % 10), char('0' + d / 100 % 10), char('0' + d / 10 % 10),
                                    char('0' + d % 10)};
                out.append(ds, 4);
            }
        }
    }
    if (dscale > 0) {
        out += '.';
        int written = 0;
        for (int i = weight + 1; written < dscale; ++i) {
            const int d = digit(i);
            const int ds[4] = {d / 1000, d / 100 % 10, d / 10 % 10, d % 10};
            for (int k = 0; k < 4 && written < dscale; ++k, ++written)
                out += char('0' + ds[k]);
        }
    }
    return out;
}

// A numeric as the nearest double (read without the C library's locale).
inline double numericValue(const char* p, int len)
{
    const std::string text = numericText(p, len);
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (text == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    double d = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large for a double (or too small: then 0).
        const bool negative = text.front() == '-';
        const size_t intDigits = text.find('.') == std::string::npos ? text.size() : text.find('.');
        if (intDigits > 300)
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return negative ? -0.0 : 0.0;
    }
    return d;
}

namespace detail {

inline char* twoDigits(char* out, int v)
{
    *out++ = char('0' + v / 10 % 10);
    *out++ = char('0' + v % 10);
    return out;
}

// Days since 2000-01-01 as "yyyy-mm-dd" (proleptic Gregorian calendar).
inline char* writeDay(char* out, qint64 days)
{
    qint64 z = days + 10957 + 719468; // days since 0000-03-01
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    qint64 y = yoe + era * 400;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    if (m <= 2)
        ++y;
    if (y < 0) {
        *out++ = '-';
        y = -y;
    }
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, y);
    for (auto n = r.ptr - digits; n < 4; ++n)
        *out++ = '0';
    std::memcpy(out, digits, size_t(r.ptr - digits));
    out += r.ptr - digits;
    *out++ = '-';
    out = twoDigits(out, m);
    *out++ = '-';
    return twoDigits(out, d);
}

inline char* writeClock(char* out, qint64 seconds)
{
    out = twoDigits(out, int(seconds / 3600));
    *out++ = ':';
    out = twoDigits(out, int(seconds / 60 % 60));
    *out++ = ':';
    return twoDigits(out, int(seconds % 60));
}

inline int copyWord(char* out, const char* word)
{
    const size_t n = std::strlen(word);
    std::memcpy(out, word, n);
    return int(n);
}

} // namespace detail

// A timestamp (microseconds since 2000-01-01 00:00) as the library writes a date:
// "yyyy-mm-dd hh:nn:ss", or "yyyy-mm-dd" at midnight. `out` holds DateTextCapacity bytes;
// returns the length written.
inline int stampText(qint64 micros, char* out)
{
    if (micros == std::numeric_limits<qint64>::max())
        return detail::copyWord(out, "infinity");
    if (micros == std::numeric_limits<qint64>::min())
        return detail::copyWord(out, "-infinity");
    constexpr qint64 day = 86400LL * 1000000LL;
    qint64 days = micros / day;
    qint64 rest = micros % day;
    if (rest < 0) {
        rest += day;
        --days;
    }
    char* end = detail::writeDay(out, days);
    const qint64 secs = rest / 1000000;
    if (secs != 0) {
        *end++ = ' ';
        end = detail::writeClock(end, secs);
    }
    return int(end - out);
}

// A date (days since 2000-01-01) as "yyyy-mm-dd".
inline int dateText(qint32 days, char* out)
{
    if (days == std::numeric_limits<qint32>::max())
        return detail::copyWord(out, "infinity");
    if (days == std::numeric_limits<qint32>::min())
        return detail::copyWord(out, "-infinity");
    return int(detail::writeDay(out, days) - out);
}

// A time of day (microseconds since midnight) as "hh:nn:ss".
inline int timeText(qint64 micros, char* out)
{
    return int(detail::writeClock(out, qBound<qint64>(0, micros, 86400LL * 1000000LL) / 1000000) - out);
}

} // namespace zel::db::pgwire
