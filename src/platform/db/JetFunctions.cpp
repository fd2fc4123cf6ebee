/*
 * Gives SQLite the operators, functions and text order of Jet SQL. registerJetFunctions enters a
 * table of names on one connection, and the entries share a single callback, dispatch, which finds
 * its table row through SQLite's user data, wraps the arguments in a Call and runs the row's
 * implementation. An implementation reads its arguments through helpers that convert them the Jet
 * way (numberArg, longArg, textOf, stampArg) and writes its result through the same Call. Dates
 * travel as text such as "2018-01-31 10:20:30" and become a Stamp for calculation. Failures are
 * thrown as JetError and leave dispatch as SQL errors; nothing is kept between calls but the
 * compiled LIKE pattern, which SQLite holds.
 */
#include "platform/db/JetFunctions.h"

#include "platform/db/DbTypes.h"
#include "platform/db/FieldValues.h"
#include "platform/text/DelphiFormat.h"
#include "platform/text/JetCompare.h"
#include "platform/text/Wildcard.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::db {

namespace {

// ---------------------------------------------------------------------------------------------
// Calls and errors

// An error raised inside a function; the dispatcher turns it into an SQL error.
struct JetError {
    // Points at a string literal, so the error can be copied and thrown without owning memory.
    const char* message;
};

// Shared errors of the helpers below. A throw copies them, and dispatch puts the Jet name of the
// function in front, as in "CInt: overflow".
const JetError typeMismatch{"type mismatch"};
const JetError invalidCall{"invalid procedure call or argument"};
const JetError overflow{"overflow"};
const JetError dateOutOfRange{"date out of range"};

// Declared ahead because Impl takes a Call, while Call is defined after the table row type that
// uses Impl.
struct Call;
using Impl = void (*)(Call&);

// One row of the registration table. SQLite keeps a pointer to the row and hands it back at each
// call, so a row must outlive the connections it is registered on.
struct FunctionDef {
    const char* name;    // SQL name
    const char* jetName; // name in error messages
    // SQLite checks this count before it calls, so an implementation may read the arguments below
    // it without testing argc. A function with an optional argument has two rows and looks at
    // argc.
    int argCount;
    // False for the clock functions: SQLite may reuse the result of a deterministic function for
    // equal arguments.
    bool deterministic;
    Impl impl;
};

// The arguments and the result slot of one running call. It owns nothing, and its pointers are
// valid only until the implementation returns.
struct Call {
    sqlite3_context* ctx;
    int argc;
    sqlite3_value** argv;

    sqlite3_value* arg(int i) const { return argv[i]; }
    int type(int i) const { return sqlite3_value_type(argv[i]); }
    bool isNull(int i) const { return type(i) == SQLITE_NULL; }
    // Used by the functions in which a single Null argument makes the result Null. It must run
    // before the argument helpers, since numberArg would read a Null as an empty text and raise a
    // type mismatch.
    bool anyNull() const
    {
        for (int i = 0; i < argc; ++i)
            if (isNull(i))
                return true;
        return false;
    }
    QByteArrayView bytes(int i) const
    {
        // The text is asked for before the byte count, because the request may convert the value
        // and the count then belongs to the converted text. The view points into SQLite's memory
        // and must not be kept after the call.
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
        return QByteArrayView(p, sqlite3_value_bytes(argv[i]));
    }

    void resultNull() { sqlite3_result_null(ctx); }
    void resultInt(qint64 v) { sqlite3_result_int64(ctx, v); }
    void resultReal(double v) { sqlite3_result_double(ctx, v); }
    // Jet's True is -1, so a comparison result can be used in arithmetic as it would be there.
    // fnTruth returns 1 instead.
    void resultBool(bool v) { sqlite3_result_int(ctx, v ? -1 : 0); }
    void resultUtf8(QByteArrayView v)
    {
        // A null pointer would make the result Null rather than an empty text, hence the "" in its
        // place. SQLITE_TRANSIENT makes SQLite copy the bytes, which callers need because they
        // pass views of local buffers.
        sqlite3_result_text64(ctx, v.data() ? v.data() : "", sqlite3_uint64(v.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void resultText(const QString& v) { resultUtf8(v.toUtf8()); }
    void resultValue(int i) { sqlite3_result_value(ctx, argv[i]); }
};

// The callback SQLite runs for every row of the table. It catches whatever the implementation
// throws, since a C++ exception must not unwind through SQLite's C code. bad_alloc is caught ahead
// of std::exception, its base class, so that it is reported as SQLite's own out-of-memory error.
void dispatch(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto* def = static_cast<const FunctionDef*>(sqlite3_user_data(ctx));
    Call call{ctx, argc, argv};
    try {
        def->impl(call);
    } catch (const JetError& e) {
        const QByteArray message = QByteArray(def->jetName) + ": " + e.message;
        sqlite3_result_error(ctx, message.constData(), int(message.size()));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        const QByteArray message = QByteArray(def->jetName) + ": " + e.what();
        sqlite3_result_error(ctx, message.constData(), int(message.size()));
    } catch (...) {
        sqlite3_result_error(ctx, def->jetName, -1);
    }
}

// Longest text a function may return on this connection.
void checkLength(Call& c, qint64 characters)
{
    // A limit of -1 asks for the current value without changing it. Callers check before they
    // build the text, so an enormous count fails without first claiming the memory.
    const int limit = sqlite3_limit(sqlite3_context_db_handle(c.ctx), SQLITE_LIMIT_LENGTH, -1);
    if (characters > limit)
        throw JetError{"string or blob too big"};
}

// ---------------------------------------------------------------------------------------------
// Numbers

struct Number {
    // Tells which of the two values counts. Whole numbers stay apart from floating-point ones
    // because a double holds whole numbers exactly only up to 2^53.
    bool isInt = true;
    qint64 i = 0;
    double d = 0;
    double value() const { return isInt ? double(i) : d; }
};

// The blanks dropped around numbers, dates and keywords. The trim functions use isTrimBlank, which
// has a different set.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Returns a view into the same bytes, so the result lives no longer than the text passed in. A
// text of blanks gives an empty view.
QByteArrayView trimmedAscii(QByteArrayView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// "&H..." and "&O..." numbers: up to 16 bits (4 hex or 6 octal digits) they are an Integer,
// up to 32 bits a Long, so "&HFFFF" is -1.
std::optional<qint64> radixNumber(QByteArrayView s, qsizetype* used)
{
    // No value means the text has no radix prefix and the caller should read it as a decimal
    // number. Once the prefix is recognised there is a value, and the count of characters read
    // tells the caller whether something follows.
    if (s.size() < 2 || s[0] != '&')
        return std::nullopt;
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "&H" and "&h" are the
    // same.
    const char kind = char(s[1] | 0x20);
    const int base = kind == 'h' ? 16 : kind == 'o' ? 8 : 0;
    if (base == 0)
        return std::nullopt;
    quint64 value = 0;
    qsizetype i = 2;
    int digits = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            d = (c | 0x20) - 'a' + 10;
        else
            break;
        if (d >= base)
            break;
        value = value * base + d;
        // Checked after every digit, so the 64-bit value stays far from its own limit however long
        // the text is.
        if (value > 0xFFFFFFFFu)
            throw overflow;
        ++digits;
    }
    *used = i;
    // A bare "&H" or "&O" reads as 0.
    if (digits == 0)
        return 0;
    // The digit count decides as well as the value: "&HFFFF" has 4 digits and gives 65535 - 65536
    // = -1, while "&H0FFFF" has 5 and stays 65535. In octal, "&O177777" is -1 in the same way.
    if (value <= 0xFFFF && value > 0x7FFF && (base == 16 ? digits <= 4 : digits <= 6))
        return qint64(value) - 0x10000;
    // The same wrap for 32 bits: "&HFFFFFFFF" is 4294967295 - 4294967296 = -1.
    if (value > 0x7FFFFFFF)
        return qint64(value) - 0x100000000LL;
    return qint64(value);
}

// The number a text cleaned to "[-]digits[.digits][e[+-]digits]" stands for: a whole number
// when `whole` (no point, no exponent) and it fits in 64 bits, else a floating-point one; none
// when the text is no number. Beyond the range of a double it is an overflow.
std::optional<Number> cleanNumber(const std::string& clean, bool whole)
{
    const char* b = clean.data();
    const char* e = b + clean.size();
    Number n;
    // A whole number too long for 64 bits falls through and is read as a double:
    // "9223372036854775808" becomes about 9.22e18 rather than an error.
    if (whole) {
        const auto r = std::from_chars(b, e, n.i);
        if (r.ec == std::errc() && r.ptr == e)
            return n;
    }
    n.isInt = false;
    const auto r = std::from_chars(b, e, n.d);
    if (r.ec == std::errc::result_out_of_range)
        throw overflow;
    // The parse must reach the end of the text; a number followed by anything else is no number.
    if (r.ec != std::errc() || r.ptr != e)
        return std::nullopt;
    return n;
}

// A text that reads as a number as a whole: blanks around it, a sign, digits with "," between
// groups, a decimal point, an exponent; or "&H"/"&O".
std::optional<Number> parseNumber(QByteArrayView text)
{
    const QByteArrayView s = trimmedAscii(text);
    if (s.isEmpty())
        return std::nullopt;
    qsizetype used = 0;
    // Blanks are already trimmed, so a radix number has to use the whole text: "&H1F" is 31,
    // "&H1Fx" is no number.
    if (auto r = radixNumber(s, &used)) {
        if (used != s.size())
            return std::nullopt;
        return Number{true, *r, 0};
    }
    std::string clean;
    clean.reserve(size_t(s.size()));
    qsizetype i = 0;
    // The sign is taken off here because std::from_chars does not accept a leading plus.
    if (s[i] == '+' || s[i] == '-') {
        if (s[i] == '-')
            clean += '-';
        ++i;
    }
    bool digits = false;
    bool point = false;
    bool exponent = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            clean += c;
            digits = true;
        } else if (c == ',' && digits && !point) {
            // Commas are dropped without checking the group sizes, so "1,234.5" is 1234.5 and
            // "12,34" is 1234. A comma before the first digit or after the point makes the text no
            // number.
            continue;
        } else if (c == '.' && !point) {
            clean += c;
            point = true;
        } else if ((c | 0x20) == 'e' && digits) {
            clean += 'e';
            exponent = true;
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-'))
                clean += s[i++];
            // Catches "1e" and "1e+", which have an exponent sign or letter but no exponent
            // digits.
            if (i == s.size())
                return std::nullopt;
            for (; i < s.size(); ++i) {
                if (s[i] < '0' || s[i] > '9')
                    return std::nullopt;
                clean += s[i];
            }
            // The inner loop has used up the text or returned, so nothing is left for the outer
            // loop.
            break;
        } else {
            return std::nullopt;
        }
    }
    // Refuses texts such as "-" and ".", which pass the loop without a digit.
    if (!digits)
        return std::nullopt;
    return cleanNumber(clean, !point && !exponent);
}

// The number an argument holds or reads as; a text that is no number is a type mismatch.
Number numberArg(const Call& c, int i)
{
    switch (c.type(i)) {
    case SQLITE_INTEGER:
        return Number{true, sqlite3_value_int64(c.arg(i)), 0};
    case SQLITE_FLOAT:
        return Number{false, 0, sqlite3_value_double(c.arg(i))};
    // Texts and blobs are parsed. A Null also lands here, reads as an empty text and gives a type
    // mismatch, which is why callers test for Null first.
    default:
        if (auto n = parseNumber(c.bytes(i)))
            return *n;
        throw typeMismatch;
    }
}

double realArg(const Call& c, int i)
{
    return numberArg(c, i).value();
}

// Rounds half to even (as Jet's CInt, CLng and Round do).
double roundHalfEven(double v)
{
    // floor makes the remainder lie from 0 up to 1 for negative numbers too. 2.5 has floor 2,
    // which is even, so it gives 2; 3.5 gives 4; -2.5 has floor -3, which is odd, so it gives -2.
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff > 0.5)
        return f + 1;
    if (diff < 0.5)
        return f;
    return std::fmod(f, 2) == 0 ? f : f + 1;
}

// Rounds first and checks the range afterwards: for CInt 32767.4 gives 32767, while 32767.5 rounds
// to 32768 and overflows. NaN is refused separately because it would pass both comparisons, and
// converting it to an integer is undefined.
qint64 toWhole(double v, qint64 lo, qint64 hi)
{
    if (std::isnan(v))
        throw overflow;
    const double r = roundHalfEven(v);
    if (r < double(lo) || r > double(hi))
        throw overflow;
    return qint64(r);
}

// An argument rounded to a Long (32 bits), as Jet passes whole-number arguments.
qint64 longArg(const Call& c, int i)
{
    const Number n = numberArg(c, i);
    // A stored integer is compared as it is; no rounding is needed.
    if (n.isInt) {
        if (n.i < std::numeric_limits<qint32>::min() || n.i > std::numeric_limits<qint32>::max())
            throw overflow;
        return n.i;
    }
    return toWhole(n.d, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
}

// A whole-number result: an integer when it fits, else a floating-point number.
void resultWhole(Call& c, double v)
{
    // The bound lies a little below 2^63 (about 9.223e18), so the conversion to 64 bits cannot
    // overflow. NaN fails both comparisons and goes out as a floating-point result, which SQLite
    // turns into Null.
    if (v >= -9.2e18 && v <= 9.2e18)
        c.resultInt(qint64(v));
    else
        c.resultReal(v);
}

// ---------------------------------------------------------------------------------------------
// Texts

// The text of a value as Jet writes it: numbers "3", "1.5".
QByteArray textOf(const Call& c, int i)
{
    switch (c.type(i)) {
    case SQLITE_INTEGER:
        return QByteArray::number(sqlite3_value_int64(c.arg(i)));
    case SQLITE_FLOAT:
        return text::jetNumberText(sqlite3_value_double(c.arg(i))).toUtf8();
    // Null becomes an empty text; fnConcat relies on this when one of its operands is Null.
    case SQLITE_NULL:
        return QByteArray();
    default:
        return c.bytes(i).toByteArray();
    }
}

// The UTF-16 form, for functions that need Qt's letter case, searching or trimming. Those that
// just count or cut characters work on the UTF-8 bytes of textOf.
QString stringOf(const Call& c, int i)
{
    if (c.type(i) == SQLITE_TEXT || c.type(i) == SQLITE_BLOB)
        return QString::fromUtf8(c.bytes(i));
    return QString::fromUtf8(textOf(c, i));
}

// Blobs count as text, so their bytes are read as UTF-8.
bool isTextValue(const Call& c, int i)
{
    return c.type(i) == SQLITE_TEXT || c.type(i) == SQLITE_BLOB;
}

// Pointer past the first n characters (code points) of UTF-8 text, or end.
const char* utf8Skip(const char* p, const char* end, qint64 n)
{
    // A byte of the form 10xxxxxx continues a character. Each turn passes one leading byte and its
    // continuation bytes, so a cut does not split a valid character: in "单价" a count of 1 skips 3
    // bytes.
    while (p < end && n > 0) {
        ++p;
        while (p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80)
            ++p;
        --n;
    }
    return p;
}

// Counts the bytes that begin a character, so "单价" has 6 bytes and length 2.
qint64 utf8Length(QByteArrayView s)
{
    qint64 n = 0;
    for (const char ch : s)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
            ++n;
    return n;
}

// Code-point position of a UTF-16 index.
qint64 codePointIndex(const QString& s, qsizetype utf16Index)
{
    return textLength(QStringView(s).first(utf16Index));
}

// The reverse of codePointIndex: a surrogate pair counts as one character but two units. A count
// past the end gives the text's size.
qsizetype utf16Index(const QString& s, qint64 codePoints)
{
    qsizetype i = 0;
    while (i < s.size() && codePoints > 0) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        ++i;
        --codePoints;
    }
    return i;
}

// Trim removes the ordinary blank and the wide ideographic blank U+3000, but leaves tabs and line
// breaks.
bool isTrimBlank(QChar c)
{
    return c == u' ' || c == u'\u3000';
}

// ---------------------------------------------------------------------------------------------
// Dates

const QDate zeroDate(1899, 12, 30); // day 0 of Jet's date numbers; the date of a bare time

// A date, a time or both, with flags telling which parts were written, so that resultStamp writes
// back the same parts. A bare time sits on zeroDate, which lets it take part in date arithmetic.
struct Stamp {
    QDate date = zeroDate;
    int secs = 0;         // seconds since midnight
    bool hasDate = true;  // false for a bare time
    bool hasTime = false; // written with its time part
};

// The years Jet dates can hold. An impossible date such as 30 February is an invalid QDate and is
// refused here too.
bool inRange(const QDate& d)
{
    return d.isValid() && d.year() >= 100 && d.year() <= 9999;
}

// Splits "a<sep>b<sep>c" into unsigned numbers; false unless every part is 1..4 digits.
bool splitNumbers(QByteArrayView s, const char* separators, int* parts, int* widths, int maxParts, int* count)
{
    *count = 0;
    qsizetype i = 0;
    while (true) {
        // Reached after a separator, so a further part or a trailing separator after the last
        // allowed part fails.
        if (*count == maxParts)
            return false;
        int value = 0;
        int width = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // Four digits at most also keep the value below 10000, so it cannot overflow.
            if (++width > 4)
                return false;
            value = value * 10 + (s[i] - '0');
            ++i;
        }
        if (width == 0)
            return false;
        parts[*count] = value;
        widths[*count] = width;
        ++*count;
        if (i == s.size())
            return true;
        // strchr finds the terminating zero of the separator list as well, so a zero byte in the
        // text has to be refused by itself. Separators may be mixed: "2018-1/31" is accepted.
        if (std::strchr(separators, s[i]) == nullptr || s[i] == '\0')
            return false;
        ++i;
    }
}

// A year of one or two digits falls in 1930 to 2029: 29 is 2029, 30 is 1930. Three or four digits
// are taken as written. fnCtod has its own split, at 50.
int windowYear(int y, int width)
{
    if (width > 2)
        return y;
    return y < 30 ? 2000 + y : 1900 + y;
}

// The widths decide the order of the parts. "2018-1-31" has the year first; "2/3/2018" is 3
// February; "31/1/2018" has no month 31 and so becomes 31 January; "18-1-31" is 2018-01-31.
std::optional<QDate> parseDatePart(QByteArrayView s)
{
    int p[3];
    int w[3];
    int n = 0;
    if (!splitNumbers(s, "-/.", p, w, 3, &n) || n != 3)
        return std::nullopt;
    int y;
    int m;
    int d;
    if (w[0] > 2) { // year first
        y = p[0];
        m = p[1];
        d = p[2];
    } else if (w[2] > 2) { // year last: month first, unless that cannot be a month
        y = p[2];
        if (p[0] <= 12) {
            m = p[0];
            d = p[1];
        } else {
            m = p[1];
            d = p[0];
        }
    } else { // all short: year-month-day, the program's order
        y = windowYear(p[0], w[0]);
        m = p[1];
        d = p[2];
    }
    const QDate date(y, m, d);
    if (!inRange(date))
        return std::nullopt;
    return date;
}

// Seconds since midnight for "h:n" or "h:n:s" on a 24-hour clock: "7:05" gives 7 * 3600 + 5 * 60 =
// 25500. There is no value for 24:00 or for an AM or PM mark.
std::optional<int> parseTimePart(QByteArrayView s)
{
    // Fractions of a second are dropped.
    if (const qsizetype dot = s.indexOf('.'); dot >= 0) {
        for (qsizetype k = dot + 1; k < s.size(); ++k)
            if (s[k] < '0' || s[k] > '9')
                return std::nullopt;
        s = s.first(dot);
    }
    int p[3];
    int w[3];
    int n = 0;
    if (!splitNumbers(s, ":", p, w, 3, &n) || n < 2 || w[0] > 2 || w[1] > 2 || (n == 3 && w[2] > 2))
        return std::nullopt;
    const int h = p[0];
    const int m = p[1];
    const int sec = n == 3 ? p[2] : 0;
    if (h > 23 || m > 59 || sec > 59)
        return std::nullopt;
    return h * 3600 + m * 60 + sec;
}

// "yyyy-mm-dd", "yyyy/mm/dd", "yyyy-m-d", "m/d/yyyy", "yy-m-d", each optionally followed by a
// time "hh:nn[:ss]"; or a bare time.
std::optional<Stamp> parseStamp(QByteArrayView text)
{
    const QByteArrayView s = trimmedAscii(text);
    if (s.isEmpty())
        return std::nullopt;
    // The first blank or "T" parts the date from the time, so the ISO form "2018-01-31T10:20" is
    // read too. Further blanks before the time are trimmed below.
    qsizetype split = -1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == ' ' || s[i] == 'T') {
            split = i;
            break;
        }
    }
    Stamp st;
    if (split < 0) {
        // Without a split the text is a single part, and a colon marks it as a time because date
        // parts do not contain one.
        if (s.contains(':')) {
            const auto t = parseTimePart(s);
            if (!t)
                return std::nullopt;
            st.hasDate = false;
            st.hasTime = true;
            st.secs = *t;
            return st;
        }
        const auto d = parseDatePart(s);
        if (!d)
            return std::nullopt;
        st.date = *d;
        return st;
    }
    // With a split both parts must be good; a date followed by something that is no time is
    // rejected as a whole.
    const auto d = parseDatePart(s.first(split));
    const auto t = parseTimePart(trimmedAscii(s.sliced(split + 1)));
    if (!d || !t)
        return std::nullopt;
    st.date = *d;
    st.secs = *t;
    st.hasTime = true;
    return st;
}

// The date an argument holds; none for Null, a number or a text that is no date.
std::optional<Stamp> stampArg(const Call& c, int i)
{
    if (!isTextValue(c, i))
        return std::nullopt;
    return parseStamp(c.bytes(i));
}

// Seconds since the start of day 0, negative for earlier dates: 1899-12-29 23:59:59 is -86400 +
// 86399 = -1.
qint64 secondsOf(const Stamp& s)
{
    return zeroDate.daysTo(s.date) * 86400 + s.secs;
}

// Rounds the quotient down, where C++ rounds toward zero: floorDiv(-1, 60) is -1. Without this,
// times just before and just after day 0 would fall in the same minute, hour or day.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The reverse of secondsOf. Rounding the day down keeps the seconds from 0 to 86399: -1 gives day
// -1 and second 86399. The caller sets hasTime and, for a bare time, hasDate.
Stamp stampFromSeconds(qint64 t)
{
    Stamp s;
    const qint64 days = floorDiv(t, 86400);
    s.date = zeroDate.addDays(days);
    s.secs = int(t - days * 86400);
    return s;
}

void resultStamp(Call& c, const Stamp& s)
{
    // The longest form, "yyyy-mm-dd hh:nn:ss", takes 19 characters and a terminating zero.
    char buffer[32];
    const int h = s.secs / 3600;
    const int n = s.secs / 60 % 60;
    const int sec = s.secs % 60;
    int len;
    if (!s.hasDate)
        len = std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, n, sec);
    else if (!s.hasTime)
        len = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", s.date.year(), s.date.month(), s.date.day());
    else
        len = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", s.date.year(), s.date.month(),
                            s.date.day(), h, n, sec);
    c.resultUtf8(QByteArrayView(buffer, len));
}

// For calculated dates, which can leave the allowed years. A bare time that has moved off day 0
// must show its date, or the carried day would be lost: TimeSerial(25, 0, 0) gives "1899-12-31
// 01:00:00".
void resultCheckedStamp(Call& c, Stamp s)
{
    if (!inRange(s.date))
        throw dateOutOfRange;
    if (s.date != zeroDate)
        s.hasDate = true;
    resultStamp(c, s);
}

int weekdayOf(const QDate& d) // 1 = Sunday
{
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and then 1, and Saturday
    // into 7.
    return d.dayOfWeek() % 7 + 1;
}

int weekOfYear(const QDate& d) // weeks begin on Sunday, week 1 holds 1 January
{
    // The weekday of 1 January shifts the count to Sunday weeks. 2018 began on a Monday (2): 6
    // January gives (6 + 2 - 2) / 7 + 1 = 1, and Sunday 7 January gives (7 + 2 - 2) / 7 + 1 = 2.
    return (d.dayOfYear() + weekdayOf(QDate(d.year(), 1, 1)) - 2) / 7 + 1;
}

// The order matters: fnDateAdd uses these values as indexes into its table of limits.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

Interval intervalArg(const Call& c, int i)
{
    // Blanks and letter case do not matter, but the whole text must match: "m" is the month and
    // "n" the minute. An unknown interval is an SQL error, not Null.
    const QByteArray s = trimmedAscii(c.bytes(i)).toByteArray().toLower();
    static const struct {
        const char* name;
        Interval interval;
    } names[] = {{"yyyy", Interval::Year}, {"q", Interval::Quarter}, {"m", Interval::Month}, {"y", Interval::DayOfYear},
                 {"d", Interval::Day},     {"w", Interval::Weekday}, {"ww", Interval::Week}, {"h", Interval::Hour},
                 {"n", Interval::Minute},  {"s", Interval::Second}};
    for (const auto& n : names)
        if (s == n.name)
            return n.interval;
    throw JetError{"invalid interval (use yyyy, q, m, y, d, w, ww, h, n or s)"};
}

// ---------------------------------------------------------------------------------------------
// Operators

void fnAdd(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    // One text operand is enough to join instead of add: 1 + '2' gives "12". This is tested before
    // numberArg, which would turn the text into a number.
    if (isTextValue(c, 0) || isTextValue(c, 1))
        return c.resultUtf8(textOf(c, 0) + textOf(c, 1));
    const Number a = numberArg(c, 0);
    const Number b = numberArg(c, 1);
    qint64 sum;
    // Whole numbers stay whole unless the sum leaves 64 bits; then the addition is done again in
    // floating point.
    if (a.isInt && b.isInt && !__builtin_add_overflow(a.i, b.i, &sum))
        return c.resultInt(sum);
    c.resultReal(a.value() + b.value());
}

void fnConcat(Call& c)
{
    // Unlike "+", a single Null operand counts as an empty text; the result is Null when both are.
    if (c.isNull(0) && c.isNull(1))
        return c.resultNull();
    c.resultUtf8(textOf(c, 0) + textOf(c, 1));
}

void fnDiv(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    const double a = realArg(c, 0);
    const double b = realArg(c, 1);
    // Division by zero gives Null rather than an error, here and in "\" and Mod. The quotient is
    // floating-point even when it comes out whole.
    if (b == 0)
        return c.resultNull();
    c.resultReal(a / b);
}

// Operands of "\" and Mod: rounded to whole numbers.
qint64 wholeArg(const Call& c, int i)
{
    const Number n = numberArg(c, i);
    // The limits are halved to about 2^62 because the largest 64-bit integer becomes 2^63 as a
    // double, and a value of 2^63 would pass the check yet not fit.
    return n.isInt ? n.i : toWhole(n.d, std::numeric_limits<qint64>::min() / 2, std::numeric_limits<qint64>::max() / 2);
}

void fnIntDiv(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    const qint64 a = wholeArg(c, 0);
    const qint64 b = wholeArg(c, 1);
    if (b == 0)
        return c.resultNull();
    // Dividing by -1 has its own branch because the smallest 64-bit integer divided by -1
    // overflows in C++ and can stop the program.
    if (b == -1)
        return c.resultInt(a == std::numeric_limits<qint64>::min() ? a : -a);
    c.resultInt(a / b);
}

void fnMod(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    const qint64 a = wholeArg(c, 0);
    const qint64 b = wholeArg(c, 1);
    if (b == 0)
        return c.resultNull();
    // A remainder by -1 is 0; working it out would hit the same overflow as in fnIntDiv.
    if (b == -1)
        return c.resultInt(0);
    c.resultInt(a % b); // the sign of the dividend, as Jet's Mod
}

// Reduces a value to 1 or 0 as a condition. Null counts as false, and a text counts as true when
// it is "true" or a number other than 0, so "0" and "abc" are false. It raises no type mismatch,
// unlike fnCBool.
void fnTruth(Call& c)
{
    switch (c.type(0)) {
    case SQLITE_NULL:
        return c.resultInt(0);
    case SQLITE_INTEGER:
        return c.resultInt(sqlite3_value_int64(c.arg(0)) != 0 ? 1 : 0);
    case SQLITE_FLOAT:
        return c.resultInt(sqlite3_value_double(c.arg(0)) != 0 ? 1 : 0);
    default: {
        const QByteArrayView s = trimmedAscii(c.bytes(0));
        if (s.compare("true", Qt::CaseInsensitive) == 0)
            return c.resultInt(1);
        std::optional<Number> n;
        try {
            n = parseNumber(s);
        } catch (const JetError&) {
            return c.resultInt(1); // too large to hold, but not zero
        }
        c.resultInt(n && n->value() != 0 ? 1 : 0);
    }
    }
}

// Jet LIKE: "*" or "%" any run, "?" or "_" one character, "#" one digit, "[...]" one of a set
// ("[!...]" none of it, "a-z" ranges). Letter case is ignored.
struct LikeToken {
    // ch belongs to a Char token; negate and ranges belong to a Set token.
    enum Kind { Any, One, Digit, Char, Set } kind = Char;
    char32_t ch = 0;
    bool negate = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
};

struct LikePattern {
    std::vector<LikeToken> tokens;
};

char32_t foldCase(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// Gives one element per character, so "?" also takes a single character outside the 16-bit range.
// The pattern and the text both pass through here, which makes the match ignore letter case.
std::u32string foldedUcs4(const QString& s)
{
    std::u32string out;
    out.reserve(size_t(s.size()));
    for (const char32_t c : s.toUcs4())
        out.push_back(foldCase(c));
    return out;
}

// Turns a pattern into tokens, one for each character of text to match plus one for each run. The
// caller owns the returned object; until then a unique_ptr frees it if a bad pattern throws.
LikePattern* compileLike(const QString& text)
{
    auto pattern = std::make_unique<LikePattern>();
    const std::u32string p = foldedUcs4(text);
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        LikeToken t;
        t.kind = LikeToken::Char;
        if (c == U'*' || c == U'%') {
            // Neighbouring runs match the same as one, so "a**b" compiles like "a*b" and there is
            // less for the matcher to try.
            if (!pattern->tokens.empty() && pattern->tokens.back().kind == LikeToken::Any)
                continue;
            t.kind = LikeToken::Any;
        } else if (c == U'?' || c == U'_') {
            t.kind = LikeToken::One;
        } else if (c == U'#') {
            t.kind = LikeToken::Digit;
        } else if (c == U'[') {
            // The first "]" closes the set, so a set cannot contain that character.
            const size_t close = p.find(U']', i + 1);
            if (close == std::u32string::npos)
                throw JetError{"invalid pattern string (a \"[\" without \"]\")"};
            size_t k = i + 1;
            if (k == close) { // "[]" matches nothing and takes no character
                i = close;
                continue;
            }
            t.kind = LikeToken::Set;
            if (p[k] == U'!') {
                t.negate = true;
                ++k;
            }
            for (; k < close; ++k) {
                // A "-" makes a range when a character follows it inside the set: "[a-c]" is one
                // range, while "[a-]" stands for "a" and "-" themselves.
                if (k + 2 < close && p[k + 1] == U'-') {
                    t.ranges.emplace_back(p[k], p[k + 2]);
                    k += 2;
                } else {
                    t.ranges.emplace_back(p[k], p[k]);
                }
            }
            i = close;
        } else {
            t.ch = c;
        }
        pattern->tokens.push_back(std::move(t));
    }
    return pattern.release();
}

bool tokenMatches(const LikeToken& t, char32_t c)
{
    switch (t.kind) {
    case LikeToken::One:
        return true;
    case LikeToken::Digit:
        return c >= U'0' && c <= U'9';
    case LikeToken::Char:
        return t.ch == c;
    case LikeToken::Set: {
        bool in = false;
        for (const auto& [lo, hi] : t.ranges) {
            // A single character must be equal; a range compares weights in the library's text
            // order, so it does not follow code points.
            if (lo == hi ? c == lo
                         : text::jetCharWeight(lo) <= text::jetCharWeight(c)
                        && text::jetCharWeight(c) <= text::jetCharWeight(hi)) {
                in = true;
                break;
            }
        }
        // For "[!...]" the answer is reversed: a character found in the set fails.
        return in != t.negate;
    }
    case LikeToken::Any:
        // A run takes no single character; likeMatches reports it to the matcher through its other
        // callback.
        break;
    }
    return false;
}

bool likeMatches(const LikePattern& pattern, const std::u32string& s)
{
    const auto& tokens = pattern.tokens;
    // The first callback tells whether a token is a run; the second compares token p with
    // character t of the text.
    return text::matchesWildcards(
        s.size(), tokens.size(), [&](size_t p) { return tokens[p].kind == LikeToken::Any; },
        [&](size_t p, size_t t) { return tokenMatches(tokens[p], s[t]); });
}

void fnLike(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    // The compiled pattern is kept with the statement while the pattern argument stays the same.
    if (const auto* kept = static_cast<const LikePattern*>(sqlite3_get_auxdata(c.ctx, 1)))
        return c.resultBool(likeMatches(*kept, foldedUcs4(stringOf(c, 0))));
    // The unique_ptr frees the pattern if matching throws before SQLite takes it over.
    std::unique_ptr<LikePattern> pattern(compileLike(stringOf(c, 1)));
    c.resultBool(likeMatches(*pattern, foldedUcs4(stringOf(c, 0))));
    // Comes after the match on purpose: SQLite may discard the data at once and run the deleter
    // inside this very call, so the pattern must not be touched afterwards.
    sqlite3_set_auxdata(c.ctx, 1, pattern.release(), [](void* p) { delete static_cast<LikePattern*>(p); });
}

// ---------------------------------------------------------------------------------------------
// Date functions

template <int Part>
void fnDatePiece(Call& c)
{
    // A number or a text that is no date gives Null, not an error. For "2018-01-31 10:20:30" the
    // seconds are 37230: 37230 / 3600 = 10, 37230 / 60 % 60 = 20 and 37230 % 60 = 30. A date
    // without a time has 0 for these three.
    const auto s = stampArg(c, 0);
    if (!s)
        return c.resultNull();
    switch (Part) {
    case 0:
        return c.resultInt(s->date.year());
    case 1:
        return c.resultInt(s->date.month());
    case 2:
        return c.resultInt(s->date.day());
    case 3:
        return c.resultInt(s->secs / 3600);
    case 4:
        return c.resultInt(s->secs / 60 % 60);
    case 5:
        return c.resultInt(s->secs % 60);
    default:
        return c.resultInt(weekdayOf(s->date));
    }
}

// Counts the boundaries crossed between two dates rather than the time elapsed: from 2017-12-31 to
// 2018-01-01 is one year, one quarter and one month. The result is negative when the second date
// is the earlier one.
void fnDateDiff(Call& c)
{
    // The interval needs its own Null test because intervalArg would raise an error; Null dates
    // are covered by stampArg. A wrong interval is therefore an error even when a date is Null.
    if (c.isNull(0))
        return c.resultNull();
    const Interval interval = intervalArg(c, 0);
    const auto a = stampArg(c, 1);
    const auto b = stampArg(c, 2);
    if (!a || !b)
        return c.resultNull();
    const QDate& d1 = a->date;
    const QDate& d2 = b->date;
    const qint64 days = d1.daysTo(d2);
    switch (interval) {
    case Interval::Year:
        return c.resultInt(d2.year() - d1.year());
    case Interval::Quarter:
        return c.resultInt((d2.year() * 4 + (d2.month() - 1) / 3) - (d1.year() * 4 + (d1.month() - 1) / 3));
    case Interval::Month:
        return c.resultInt((d2.year() * 12 + d2.month()) - (d1.year() * 12 + d1.month()));
    case Interval::DayOfYear:
    case Interval::Day:
        return c.resultInt(days);
    case Interval::Weekday:
        // Whole spans of seven days, while "ww" below counts the Sundays crossed. From Saturday
        // 2018-01-06 to Sunday 2018-01-07 "w" gives 0 and "ww" gives 1.
        return c.resultInt(days / 7);
    case Interval::Week: {
        // Moves both dates back to the Sunday that begins their week, so the distance is a
        // multiple of 7.
        const QDate w1 = d1.addDays(1 - weekdayOf(d1));
        const QDate w2 = d2.addDays(1 - weekdayOf(d2));
        return c.resultInt(w1.daysTo(w2) / 7);
    }
    case Interval::Hour:
        // Both times are cut to whole hours before subtracting, so 10:59 to 11:00 is one hour.
        return c.resultInt(floorDiv(secondsOf(*b), 3600) - floorDiv(secondsOf(*a), 3600));
    case Interval::Minute:
        return c.resultInt(floorDiv(secondsOf(*b), 60) - floorDiv(secondsOf(*a), 60));
    case Interval::Second:
        return c.resultInt(secondsOf(*b) - secondsOf(*a));
    }
}

void fnDateAdd(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    const Interval interval = intervalArg(c, 0);
    const qint64 n = longArg(c, 1);
    const auto s = stampArg(c, 2);
    if (!s)
        return c.resultNull();
    // Beyond these the result is out of range anyway; they keep the arithmetic in bounds.
    static constexpr qint64 limits[] = {10000,   40000,  120000,   3700000,      3700000,
                                        3700000, 530000, 88000000, 5300000000LL, 0};
    // The entries follow the order of Interval. 0 means no limit: for seconds the 32-bit count is
    // already small enough.
    const qint64 limit = limits[int(interval)];
    if (limit > 0 && (n > limit || n < -limit))
        throw dateOutOfRange;
    // Starts as a copy, so the date intervals keep the time of day and the flags.
    Stamp r = *s;
    switch (interval) {
    case Interval::Year:
        // Qt moves a day the target month lacks back to its last day: 2018-01-31 plus one month is
        // 2018-02-28. The month steps below do the same.
        r.date = s->date.addYears(int(n));
        break;
    case Interval::Quarter:
        r.date = s->date.addMonths(int(n * 3));
        break;
    case Interval::Month:
        r.date = s->date.addMonths(int(n));
        break;
    case Interval::DayOfYear:
    case Interval::Day:
    // "w", "y" and "d" all add plain days; weekends are not skipped.
    case Interval::Weekday:
        r.date = s->date.addDays(n);
        break;
    case Interval::Week:
        r.date = s->date.addDays(n * 7);
        break;
    case Interval::Hour:
    case Interval::Minute:
    case Interval::Second: {
        const qint64 unit = interval == Interval::Hour ? 3600 : interval == Interval::Minute ? 60 : 1;
        // Works on total seconds so that the hours carry into the date: "2018-01-31 23:00" plus 2
        // hours is "2018-02-01 01:00:00". The rebuilt stamp has lost its flags, so they are set
        // again; a date given without a time gets one.
        r = stampFromSeconds(secondsOf(*s) + n * unit);
        r.hasDate = s->hasDate;
        r.hasTime = true;
        break;
    }
    }
    resultCheckedStamp(c, r);
}

void fnDatePart(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    const Interval interval = intervalArg(c, 0);
    const auto s = stampArg(c, 1);
    if (!s)
        return c.resultNull();
    const QDate& d = s->date;
    switch (interval) {
    case Interval::Year:
        return c.resultInt(d.year());
    case Interval::Quarter:
        return c.resultInt((d.month() - 1) / 3 + 1);
    case Interval::Month:
        return c.resultInt(d.month());
    case Interval::DayOfYear:
        return c.resultInt(d.dayOfYear());
    case Interval::Day:
        return c.resultInt(d.day());
    case Interval::Weekday:
        return c.resultInt(weekdayOf(d));
    case Interval::Week:
        return c.resultInt(weekOfYear(d));
    case Interval::Hour:
        return c.resultInt(s->secs / 3600);
    case Interval::Minute:
        return c.resultInt(s->secs / 60 % 60);
    case Interval::Second:
        return c.resultInt(s->secs % 60);
    }
}

void fnDateSerial(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    qint64 y = longArg(c, 0);
    const qint64 m = longArg(c, 1);
    const qint64 d = longArg(c, 2);
    if (y >= 0 && y <= 99)
        y = windowYear(int(y), 2);
    // Months and days out of their ranges carry into the years and months.
    const qint64 months = y * 12 + (m - 1);
    // Month 14 of 2018 gives 2018 * 12 + 13 = 24229 months, which is year 2019 with 1 left over,
    // so February. Rounding down makes month 0 the December of the year before.
    const qint64 year = floorDiv(months, 12);
    if (year < 100 || year > 9999)
        throw dateOutOfRange;
    Stamp s;
    // The day is added to the first of the month, so day 0 is the last day of the previous month.
    // The resulting year is checked again when the result is written.
    s.date = QDate(int(year), int(months - year * 12) + 1, 1).addDays(d - 1);
    resultCheckedStamp(c, s);
}

void fnTimeSerial(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    // The arguments are 32-bit values held in 64 bits, so the products cannot overflow. Hours,
    // minutes and seconds may be negative or exceed their usual ranges.
    const qint64 total = longArg(c, 0) * 3600 + longArg(c, 1) * 60 + longArg(c, 2);
    Stamp s = stampFromSeconds(total);
    s.hasTime = true;
    s.hasDate = false;
    resultCheckedStamp(c, s);
}

void fnNow(Call& c)
{
    // The clock is read once, so the date and the time belong together even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    Stamp s;
    s.date = now.date();
    s.secs = now.time().msecsSinceStartOfDay() / 1000;
    s.hasTime = true;
    resultStamp(c, s);
}

void fnDate(Call& c)
{
    Stamp s;
    s.date = QDate::currentDate();
    resultStamp(c, s);
}

void fnTime(Call& c)
{
    Stamp s;
    s.secs = QTime::currentTime().msecsSinceStartOfDay() / 1000;
    s.hasDate = false;
    s.hasTime = true;
    resultStamp(c, s);
}

// A number as a date: days since 1899-12-30, the fraction the time of day.
Stamp stampFromDayNumber(double n)
{
    // Written as a negated test so that NaN, which fails every comparison, is refused as well.
    if (!(n > -657435.0 && n < 2958466.0)) // years 100 to 9999
        throw dateOutOfRange;
    const double whole = std::trunc(n);
    // The fraction counts forward from the start of its day even for negative numbers: 43131.75 is
    // 2018-01-31 18:00:00, and -1.25 is 1899-12-29 06:00:00.
    qint64 secs = std::llround(std::fabs(n - whole) * 86400.0);
    Stamp s;
    s.date = zeroDate.addDays(qint64(whole));
    // Rounding to whole seconds can reach a full day: 0.999999 of a day is 86399.9 seconds, which
    // becomes 86400 and so midnight of the next day.
    if (secs >= 86400) {
        secs -= 86400;
        s.date = s.date.addDays(1);
    }
    s.secs = int(secs);
    s.hasTime = secs != 0;
    // A number below one day is a bare time, so 0.5 gives "12:00:00"; 0 has no time to show and
    // gives "1899-12-30".
    s.hasDate = s.date != zeroDate || secs == 0;
    return s;
}

void fnCDate(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    // Numbers go through the checked writer because rounding up in the last second of 9999 can
    // leave the allowed years.
    if (!isTextValue(c, 0))
        return resultCheckedStamp(c, stampFromDayNumber(realArg(c, 0)));
    // The text comes back in the standard form, "1/31/2018" as "2018-01-31"; a text that is no
    // date gives Null.
    const auto s = parseStamp(c.bytes(0));
    if (!s)
        return c.resultNull();
    resultStamp(c, *s);
}

// Writes "mm/dd/yy" and drops both the century and the time of day.
void fnDtoc(Call& c)
{
    const auto s = stampArg(c, 0);
    if (!s)
        return c.resultNull();
    char buffer[16];
    const int len = std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d", s->date.month(), s->date.day(),
                                  s->date.year() % 100);
    c.resultUtf8(QByteArrayView(buffer, len));
}

// "mm/dd/yy" (years below 50 in this century) or "mm/dd/yyyy"; the program's own "yyyy-mm-dd"
// is read as well.
void fnCtod(Call& c)
{
    if (!isTextValue(c, 0))
        return c.resultNull();
    const QByteArrayView s = trimmedAscii(c.bytes(0));
    int p[3];
    int w[3];
    int n = 0;
    if (!splitNumbers(s, "/-.", p, w, 3, &n) || n != 3)
        return c.resultNull();
    QDate date;
    // Unless the year comes first, the month does, without the swap parseDatePart makes:
    // "31/1/2018" is Null here. Of the short years, 49 is 2049 and 50 is 1950.
    if (w[0] > 2)
        date = QDate(p[0], p[1], p[2]);
    else if (w[2] <= 2)
        date = QDate(p[2] < 50 ? 2000 + p[2] : 1900 + p[2], p[0], p[1]);
    else
        date = QDate(p[2], p[0], p[1]);
    if (!inRange(date))
        return c.resultNull();
    Stamp st;
    st.date = date;
    resultStamp(c, st);
}

// ---------------------------------------------------------------------------------------------
// Conversions

void fnCStr(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    c.resultUtf8(textOf(c, 0));
}

template <qint64 Lo, qint64 Hi>
void fnCWhole(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    const Number n = numberArg(c, 0);
    if (n.isInt) {
        // The bounds come from the table row, so CInt and CLng share this code; a number outside
        // them is an error, not a wrapped value.
        if (n.i < Lo || n.i > Hi)
            throw overflow;
        return c.resultInt(n.i);
    }
    c.resultInt(toWhole(n.d, Lo, Hi));
}

void fnCDbl(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    c.resultReal(realArg(c, 0));
}

void fnCCur(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    const Number n = numberArg(c, 0);
    if (n.isInt)
        return c.resultInt(n.i);
    // Currency keeps four decimal places: 1.23456 becomes 12345.6, rounds to 12346 and gives
    // 1.2346.
    c.resultReal(roundHalfEven(n.d * 10000) / 10000);
}

void fnCBool(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    if (isTextValue(c, 0)) {
        const QByteArrayView s = trimmedAscii(c.bytes(0));
        if (s.compare("true", Qt::CaseInsensitive) == 0)
            return c.resultBool(true);
        if (s.compare("false", Qt::CaseInsensitive) == 0)
            return c.resultBool(false);
    }
    // Other texts must read as numbers, or numberArg raises a type mismatch. The result is -1 or
    // 0, and Null stays Null.
    c.resultBool(realArg(c, 0) != 0);
}

// Val: the number at the start of a text; blanks, tabs and line feeds anywhere are skipped.
void fnVal(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    if (!isTextValue(c, 0))
        return c.resultValue(0);
    // Blanks go first because Val reads across them: "1 234 m" becomes "1234m" and gives 1234.
    std::string s;
    for (const char ch : c.bytes(0))
        if (!isBlank(ch))
            s += ch;
    qsizetype used = 0;
    // What follows the radix digits is ignored, so the count of characters read is not looked at,
    // unlike in parseNumber.
    if (auto r = radixNumber(QByteArrayView(s.data(), qsizetype(s.size())), &used))
        return c.resultInt(*r);
    size_t i = 0;
    std::string clean;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            clean += '-';
        ++i;
    }
    bool point = false;
    bool exponent = false;
    bool digits = false;
    for (; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch >= '0' && ch <= '9') {
            clean += ch;
            digits = true;
        } else if (ch == '.' && !point) {
            clean += ch;
            // The letter "d" starts an exponent as "e" does. The exponent is gathered apart and
            // added when it has digits, so "12e" still gives 12 and "12e3" gives 12000.
            point = true;
        } else if ((ch | 0x20) == 'e' || (ch | 0x20) == 'd') {
            size_t k = i + 1;
            std::string e = "e";
            if (k < s.size() && (s[k] == '+' || s[k] == '-'))
                e += s[k++];
            const size_t digitsStart = k;
            while (k < s.size() && s[k] >= '0' && s[k] <= '9')
                e += s[k++];
            if (k > digitsStart && digits) {
                clean += e;
                exponent = true;
            }
            break;
        } else {
            // The first character that does not fit ends the number without an error, so "1,234"
            // gives 1.
            break;
        }
    }
    if (!digits)
        return c.resultInt(0);
    const std::optional<Number> n = cleanNumber(clean, !point && !exponent);
    if (n && n->isInt)
        return c.resultInt(n->i);
    c.resultReal(n ? n->d : 0);
}

// Str: a number as text with a blank in place of the plus sign and no zero before the point.
void fnStr(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    const Number n = numberArg(c, 0);
    QByteArray t = n.isInt ? QByteArray::number(n.i) : text::jetNumberText(n.d).toUtf8();
    // "0.5" becomes ".5" and then " .5", while "-0.5" becomes "-.5" and gets no blank.
    if (t.startsWith("0."))
        t.remove(0, 1);
    else if (t.startsWith("-0."))
        t.remove(1, 1);
    if (!t.startsWith('-'))
        t.prepend(' ');
    c.resultUtf8(t);
}

// Replaces Null by the second argument, or by an empty text when there is none. Values are passed
// through with their SQLite type unchanged.
void fnNz(Call& c)
{
    if (!c.isNull(0))
        return c.resultValue(0);
    if (c.argc > 1)
        return c.resultValue(1);
    c.resultUtf8(QByteArrayView(""));
}

// ---------------------------------------------------------------------------------------------
// Text functions

void fnLen(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    if (isTextValue(c, 0))
        return c.resultInt(utf8Length(c.bytes(0)));
    // The length of a number is that of its text, so 1234 gives 4.
    c.resultInt(utf8Length(textOf(c, 0)));
}

// A count of characters: rounded to a Long, and an error when negative.
qint64 countArg(const Call& c, int i)
{
    const qint64 n = longArg(c, i);
    if (n < 0)
        throw invalidCall;
    return n;
}

void fnLeft(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    const qint64 n = countArg(c, 1);
    const QByteArray s = textOf(c, 0);
    const char* b = s.constData();
    // A count beyond the length stops at the end and gives the whole text. resultUtf8 copies the
    // bytes before the local text goes away.
    c.resultUtf8(QByteArrayView(b, utf8Skip(b, b + s.size(), n)));
}

void fnRight(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    const qint64 n = countArg(c, 1);
    const QByteArray s = textOf(c, 0);
    const qint64 len = utf8Length(s);
    const char* b = s.constData();
    const char* e = b + s.size();
    // UTF-8 is walked from the front, so the last n characters are found by skipping the others:
    // for "abcde" and 2, it skips 5 - 2 = 3.
    c.resultUtf8(QByteArrayView(n >= len ? b : utf8Skip(b, e, len - n), e));
}

void fnMid(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    const qint64 start = longArg(c, 1);
    if (start < 1)
        throw invalidCall;
    const qint64 n = c.argc > 2 ? countArg(c, 2) : std::numeric_limits<qint64>::max();
    const QByteArray s = textOf(c, 0);
    const char* e = s.constData() + s.size();
    // Positions count from 1. A start past the end leaves nothing and gives an empty text, while a
    // start below 1 is an error. Without a third argument the count is so large that the rest of
    // the text is taken.
    const char* from = utf8Skip(s.constData(), e, start - 1);
    c.resultUtf8(QByteArrayView(from, utf8Skip(from, e, n)));
}

void fnInStr(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    // With three arguments the start position comes first and shifts the two texts by one place.
    const int first = c.argc == 3 ? 1 : 0;
    const qint64 start = c.argc == 3 ? longArg(c, 0) : 1;
    if (start < 1)
        throw invalidCall;
    const QString text = stringOf(c, first);
    const QString find = stringOf(c, first + 1);
    if (text.isEmpty() || start > codePointIndex(text, text.size()))
        return c.resultInt(0);
    if (find.isEmpty())
        return c.resultInt(start);
    // Positions are converted from characters to UTF-16 units for Qt and back again. For "abcabc",
    // "a" and start 2 the search begins at index 1, finds index 3 and returns 4.
    const qsizetype from = utf16Index(text, start - 1);
    const qsizetype at = text.indexOf(find, from, Qt::CaseInsensitive);
    c.resultInt(at < 0 ? 0 : codePointIndex(text, at) + 1);
}

// Trim, LTrim and RTrim share this code; the two flags choose the ends to cut.
template <bool Left, bool Right>
void fnTrim(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    const QString s = stringOf(c, 0);
    qsizetype b = 0;
    qsizetype e = s.size();
    if (Left)
        while (b < e && isTrimBlank(s.at(b)))
            ++b;
    if (Right)
        while (e > b && isTrimBlank(s.at(e - 1)))
            --e;
    c.resultText(s.mid(b, e - b));
}

void fnUCase(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    c.resultText(stringOf(c, 0).toUpper());
}

void fnLCase(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    c.resultText(stringOf(c, 0).toLower());
}

void fnSpace(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    const qint64 n = countArg(c, 0);
    checkLength(c, n);
    c.resultUtf8(QByteArray(n, ' '));
}

void fnString(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    const qint64 n = countArg(c, 0);
    QString ch;
    if (isTextValue(c, 1)) {
        const QString s = stringOf(c, 1);
        if (s.isEmpty())
            throw invalidCall;
        // Takes the first character whole, even if it needs two UTF-16 units.
        ch = s.left(utf16Index(s, 1));
    } else {
        const qint64 code = wholeArg(c, 1);
        // Adding 256 before the second remainder makes negative codes positive: -1 gives 255, and
        // 321 gives 65, the letter "A".
        ch = QChar(char16_t(((code % 256) + 256) % 256)); // a character code counts modulo 256
    }
    const QByteArray one = ch.toUtf8();
    // Counts bytes rather than characters, since a character may take up to four bytes in UTF-8.
    checkLength(c, n * one.size());
    c.resultUtf8(one.repeated(n));
}

void fnReplace(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    QString s = stringOf(c, 0);
    const QString find = stringOf(c, 1);
    // An empty search text leaves the text as it is. The search respects letter case, unlike
    // fnInStr.
    if (!find.isEmpty()) {
        // The result's length is checked before it is built: a long replacement of many matches
        // would otherwise ask for gigabytes.
        const QString with = stringOf(c, 2);
        const qint64 matches = s.count(find, Qt::CaseSensitive);
        checkLength(c, s.size() + matches * (qint64(with.size()) - find.size()));
        s.replace(find, with, Qt::CaseSensitive);
    }
    c.resultText(s);
}

void fnFormat(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    // A Null mask counts as no mask, and a text without a mask comes back unchanged below.
    const QString mask = c.argc > 1 && !c.isNull(1) ? stringOf(c, 1) : QString();
    QVariant value;
    switch (c.type(0)) {
    case SQLITE_INTEGER:
        value = qint64(sqlite3_value_int64(c.arg(0)));
        break;
    case SQLITE_FLOAT:
        value = sqlite3_value_double(c.arg(0));
        break;
    default: {
        // A text is formatted as the date or the number it reads as, the date first for a date
        // mask; otherwise it comes back as it is.
        const QByteArrayView bytes = c.bytes(0);
        const bool dateMask = text::isJetDateMask(mask);
        std::optional<Stamp> stamp;
        if (dateMask || !mask.isEmpty())
            stamp = parseStamp(bytes);
        std::optional<Number> number;
        // A number is tried when a date has not already won. With a numeric mask "12.5" is read as
        // a number; with a date mask a text that is no date, such as "43131", is still passed on
        // as a number.
        if (!mask.isEmpty() && (!dateMask || !stamp)) {
            try {
                number = parseNumber(bytes);
            } catch (const JetError&) {
                // Beyond the range of a double: not a number to format, so the text is
                // formatted as a date or comes back as it is, like any other text.
            }
        }
        if (stamp && (dateMask || !number)) {
            // A bare time is passed as a QTime rather than a full date on day 0, so formatJet can
            // tell the two apart.
            if (!stamp->hasDate)
                value = QTime::fromMSecsSinceStartOfDay(stamp->secs * 1000);
            else
                value = QDateTime(stamp->date, QTime::fromMSecsSinceStartOfDay(stamp->secs * 1000));
        } else if (number) {
            value = number->isInt ? QVariant(number->i) : QVariant(number->d);
        } else {
            return c.resultUtf8(bytes);
        }
        break;
    }
    }
    c.resultText(text::formatJet(value, mask));
}

// ---------------------------------------------------------------------------------------------
// Arithmetic functions

void fnAbs(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    const Number n = numberArg(c, 0);
    // The smallest 64-bit integer has no positive counterpart in 64 bits, so it takes the
    // floating-point path.
    if (n.isInt && n.i != std::numeric_limits<qint64>::min())
        return c.resultInt(n.i < 0 ? -n.i : n.i);
    c.resultReal(std::fabs(n.value()));
}

template <bool Floor>
void fnIntFix(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    const Number n = numberArg(c, 0);
    if (n.isInt)
        return c.resultInt(n.i);
    // Int rounds down and Fix cuts toward zero, so they differ for negative numbers: -1.5 gives -2
    // and -1.
    resultWhole(c, Floor ? std::floor(n.d) : std::trunc(n.d));
}

void fnRound(Call& c)
{
    if (c.anyNull())
        return c.resultNull();
    const Number n = numberArg(c, 0);
    const qint64 digits = c.argc > 1 ? longArg(c, 1) : 0;
    // A negative number of places is an error even if the value is whole and needs no rounding.
    if (digits < 0)
        throw invalidCall;
    if (n.isInt)
        return c.resultInt(n.i);
    if (c.argc == 1 || digits == 0)
        return resultWhole(c, roundHalfEven(n.d));
    // A double holds about 15 to 17 significant digits, so rounding to more than 15 places is
    // skipped and the value returned as it is.
    if (digits > 15 || !std::isfinite(n.d))
        return c.resultReal(n.d);
    const double scale = std::pow(10.0, double(digits));
    const double scaled = n.d * scale;
    // Scaling a huge number can pass the range of a double; such a number has no decimal places to
    // round.
    if (!std::isfinite(scaled))
        return c.resultReal(n.d);
    // 0.125 to 2 places scales to 12.5, rounds to the even 12 and gives 0.12.
    c.resultReal(roundHalfEven(scaled) / scale);
}

void fnSgn(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    const double v = realArg(c, 0);
    c.resultInt(v > 0 ? 1 : v < 0 ? -1 : 0);
}

void fnSqr(Call& c)
{
    if (c.isNull(0))
        return c.resultNull();
    const double v = realArg(c, 0);
    if (v < 0)
        throw invalidCall;
    c.resultReal(std::sqrt(v));
}

// ---------------------------------------------------------------------------------------------
// Collation

// Case-insensitive, trailing blanks ignored, GBK order: the shared text order of the library.
int jetCollate(void*, int n1, const void* p1, int n2, const void* p2)
{
    // SQLite passes lengths in bytes, and the texts need not end in a zero, so the lengths must go
    // along.
    return text::compareJetUtf8(QByteArrayView(static_cast<const char*>(p1), n1),
                                QByteArrayView(static_cast<const char*>(p2), n2));
}

// ---------------------------------------------------------------------------------------------
// Registration

const FunctionDef functions[] = {
    {"jet_add", "+", 2, true, fnAdd},
    {"jet_concat", "&", 2, true, fnConcat},
    {"jet_div", "/", 2, true, fnDiv},
    {"jet_idiv", "\\", 2, true, fnIntDiv},
    {"jet_mod", "Mod", 2, true, fnMod},
    {"jet_truth", "True", 1, true, fnTruth},
    {"jet_like", "Like", 2, true, fnLike},
    {"jet_year", "Year", 1, true, fnDatePiece<0>},
    {"jet_month", "Month", 1, true, fnDatePiece<1>},
    {"jet_day", "Day", 1, true, fnDatePiece<2>},
    {"jet_hour", "Hour", 1, true, fnDatePiece<3>},
    {"jet_minute", "Minute", 1, true, fnDatePiece<4>},
    {"jet_second", "Second", 1, true, fnDatePiece<5>},
    {"jet_weekday", "Weekday", 1, true, fnDatePiece<6>},
    {"jet_datediff", "DateDiff", 3, true, fnDateDiff},
    {"jet_dateadd", "DateAdd", 3, true, fnDateAdd},
    {"jet_datepart", "DatePart", 2, true, fnDatePart},
    {"jet_dateserial", "DateSerial", 3, true, fnDateSerial},
    {"jet_timeserial", "TimeSerial", 3, true, fnTimeSerial},
    {"jet_now", "Now", 0, false, fnNow},
    {"jet_date", "Date", 0, false, fnDate},
    {"jet_time", "Time", 0, false, fnTime},
    {"jet_cdate", "CDate", 1, true, fnCDate},
    {"jet_cstr", "CStr", 1, true, fnCStr},
    {"jet_cint", "CInt", 1, true, fnCWhole<-32768, 32767>},
    {"jet_clng", "CLng", 1, true, fnCWhole<-2147483648LL, 2147483647LL>},
    {"jet_cdbl", "CDbl", 1, true, fnCDbl},
    {"jet_ccur", "CCur", 1, true, fnCCur},
    {"jet_cbool", "CBool", 1, true, fnCBool},
    {"jet_val", "Val", 1, true, fnVal},
    {"jet_str", "Str", 1, true, fnStr},
    {"jet_nz", "Nz", 1, true, fnNz},
    {"jet_nz", "Nz", 2, true, fnNz},
    {"jet_len", "Len", 1, true, fnLen},
    {"jet_left", "Left", 2, true, fnLeft},
    {"jet_right", "Right", 2, true, fnRight},
    {"jet_mid", "Mid", 2, true, fnMid},
    {"jet_mid", "Mid", 3, true, fnMid},
    {"jet_instr", "InStr", 2, true, fnInStr},
    {"jet_instr", "InStr", 3, true, fnInStr},
    {"jet_trim", "Trim", 1, true, fnTrim<true, true>},
    {"jet_ltrim", "LTrim", 1, true, fnTrim<true, false>},
    {"jet_rtrim", "RTrim", 1, true, fnTrim<false, true>},
    {"jet_ucase", "UCase", 1, true, fnUCase},
    {"jet_lcase", "LCase", 1, true, fnLCase},
    {"jet_space", "Space", 1, true, fnSpace},
    {"jet_string", "String", 2, true, fnString},
    {"jet_replace", "Replace", 3, true, fnReplace},
    {"jet_format", "Format", 1, true, fnFormat},
    {"jet_format", "Format", 2, true, fnFormat},
    {"jet_abs", "Abs", 1, true, fnAbs},
    {"jet_int", "Int", 1, true, fnIntFix<true>},
    {"jet_fix", "Fix", 1, true, fnIntFix<false>},
    {"jet_round", "Round", 1, true, fnRound},
    {"jet_round", "Round", 2, true, fnRound},
    {"jet_sgn", "Sgn", 1, true, fnSgn},
    {"jet_sqr", "Sqr", 1, true, fnSqr},
    {"jet_dtoc", "DToC", 1, true, fnDtoc},
    {"jet_ctod", "CToD", 1, true, fnCtod},
};

} // namespace

// Registration belongs to one connection, so this has to run for each connection whose SQL uses
// these names. A failure throws DbError and leaves the functions entered before it in place.
void registerJetFunctions(sqlite3* db)
{
    if (db == nullptr)
        throw DbError(QStringLiteral("registerJetFunctions: no database"));
    for (const FunctionDef& f : functions) {
        // SQLITE_INNOCUOUS declares that the functions have no side effects, which lets views and
        // triggers use them even where SQLite restricts functions in the schema.
        int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
        if (f.deterministic)
            flags |= SQLITE_DETERMINISTIC;
        // The address of the table row becomes the user data that dispatch reads; the table is
        // static, so no destructor is needed. Rows with the same name and different argument
        // counts are separate functions to SQLite.
        const int rc = sqlite3_create_function_v2(db, f.name, f.argCount, flags, const_cast<FunctionDef*>(&f), dispatch,
                                                  nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DbError(QStringLiteral("Cannot register the function %1: %2")
                              .arg(QLatin1StringView(f.name), QString::fromUtf8(sqlite3_errmsg(db))));
    }
    const int rc = sqlite3_create_collation_v2(db, JetCollation, SQLITE_UTF8, nullptr, jetCollate, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(QStringLiteral("Cannot register the collation %1: %2")
                          .arg(QLatin1StringView(JetCollation), QString::fromUtf8(sqlite3_errmsg(db))));
}

} // namespace zel::db
