/*
 * Converts values between the types callers use and the form kept in the database: qint64 for
 * whole numbers, double for reals, bytes for blobs, text for the rest, dates included. toStored()
 * is the way in and throws DbError for a value its type cannot take; fromStored(),
 * storedToString() and storedTruth() are the way out and tolerate a value that does not match.
 * Both directions read date texts with parseDateTimeText(), and storedDateText() writes them, so a
 * change to one format must be matched in the other. An invalid QVariant stands for Null, and the
 * functions keep no state between calls.
 */
#include "platform/db/FieldValues.h"

#include "platform/text/DelphiFormat.h"

#include <cmath>

namespace zel::db {

bool isIntegerType(FieldType t)
{
    switch (t) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
    // A yes/no value is stored as a whole number, -1 or 0, so it belongs here. Code that treats it
    // differently has to test for Boolean before calling this function, as toStored() and
    // fromStored() do.
    case FieldType::Boolean:
        return true;
    default:
        return false;
    }
}

bool isFloatType(FieldType t)
{
    // Currency and BCD are held as doubles too, so a decimal fraction such as 0.1 is not exact in
    // them.
    return t == FieldType::Float || t == FieldType::Currency || t == FieldType::BCD;
}

bool isNumericType(FieldType t)
{
    return isIntegerType(t) || isFloatType(t);
}

bool isDateType(FieldType t)
{
    return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime;
}

bool isBlobType(FieldType t)
{
    // Memo and FmtMemo are left out on purpose of storage: their content is kept as text, not as
    // bytes.
    switch (t) {
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
        return true;
    default:
        return false;
    }
}

bool isSizedText(FieldType t)
{
    return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::WideString;
}

RowStore::Kind storageKind(FieldType t)
{
    if (isIntegerType(t))
        return RowStore::Kind::Integer;
    if (isFloatType(t))
        return RowStore::Kind::Real;
    if (isBlobType(t))
        return RowStore::Kind::Blob;
    // Dates fall through to here along with strings and memos.
    return RowStore::Kind::Text;
}

namespace {

// Day 0 of the numbers that count dates in days: 1 is 1899-12-31 and 2 is 1900-01-01. It also
// fills in the date of a value that has only a time.
const QDate DelphiDayZero(1899, 12, 30);

// Reads up to maxDigits digits at text[pos]; -1 when there is none.
int readNumber(QStringView text, qsizetype& pos, int maxDigits, int* digits = nullptr)
{
    int value = 0;
    int n = 0;
    // The explicit range takes ASCII digits only, while QChar::isDigit() would let in digits of
    // other scripts that the subtraction below cannot turn into a value. Callers ask for at most 4
    // digits, so the int cannot overflow.
    while (pos < text.size() && n < maxDigits && text[pos].unicode() >= u'0' && text[pos].unicode() <= u'9') {
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++n;
    }
    if (digits)
        *digits = n;
    return n ? value : -1;
}

// Reads h:n with optional seconds and fraction. pos moves forward even when the reading fails, so
// a caller that wants to try something else afterwards must pass a copy.
bool readTime(QStringView text, qsizetype& pos, QTime& out)
{
    const int h = readNumber(text, pos, 2);
    if (h < 0 || pos >= text.size() || text[pos] != u':')
        return false;
    ++pos;
    const int n = readNumber(text, pos, 2);
    if (n < 0)
        return false;
    int s = 0;
    int ms = 0;
    if (pos < text.size() && text[pos] == u':') {
        ++pos;
        s = readNumber(text, pos, 2);
        if (s < 0)
            return false;
        if (pos < text.size() && text[pos] == u'.') {
            ++pos;
            int digits = 0;
            const int frac = readNumber(text, pos, 3, &digits);
            if (frac < 0)
                return false;
            // The digits read are scaled by their count: ".5" gives 500 ms, ".25" gives 250 and
            // ".125" gives 125. Digits after the third are skipped without rounding.
            ms = frac * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
            while (pos < text.size() && text[pos].isDigit())
                ++pos;
        }
    }
    out = QTime(h, n, s, ms);
    // The ranges are checked here by QTime: "24:00" has the right shape and is still refused.
    return out.isValid();
}

QVariant oleDateToStored(double days, FieldType t)
{
    // An invalid result tells the caller that the number is no usable date. The limit also keeps
    // the conversion to whole days in range.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return {};
    const double whole = std::floor(days);
    // Rounding to milliseconds comes before storedDateText() cuts to seconds; otherwise a double a
    // hair below 18:00:00 would be stored as 17:59:59. For example 2.75 gives day 2 and 64800000
    // ms, which is 1900-01-01 18:00:00.
    const qint64 msecs = qRound64((days - whole) * 86400000.0);
    // A fraction just under 1 can round up to 86400000 ms, which is no time of day, so it is held
    // at the last millisecond.
    return storedDateText(DelphiDayZero.addDays(qint64(whole)),
                          QTime::fromMSecsSinceStartOfDay(int(qMin<qint64>(msecs, 86399999))), t);
}

[[noreturn]] void badValue(const QVariant& value, const QString& fieldName)
{
    throw DbError(QStringLiteral("'%1' 不是字段 '%2' 的有效值").arg(value.toString(), fieldName));
}

// Bool is not a number here: callers handle it first, because true has to be stored as -1 and a
// plain conversion would give 1.
bool isNumberVariant(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isFloatVariant(const QVariant& v)
{
    return v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

std::optional<bool> truthOfWord(const QString& text)
{
    const QString s = text.trimmed().toLower();
    if (s == u"true" || s == u"yes" || s == u"是" || s == u"真" || s == u"on")
        return true;
    if (s == u"false" || s == u"no" || s == u"否" || s == u"假" || s == u"off")
        return false;
    // A text that is none of the words may still be a number: "-1" and "0.5" are true, "0" is
    // false. No value means the text is neither, and each caller decides what that means.
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (ok)
        return d != 0;
    return std::nullopt;
}

} // namespace

// Accepts a time alone, a date alone, or a date followed by a time. The part that is not given
// stays invalid in the result, so callers check date and time separately before using them.
std::optional<DateTimeText> parseDateTimeText(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    DateTimeText out;
    qsizetype pos = 0;
    // A time alone.
    {
        // The attempt runs on its own position, so that the date reading below still starts at the
        // first character.
        qsizetype p = 0;
        QTime t;
        if (readTime(text, p, t) && p == text.size()) {
            out.time = t;
            return out;
        }
    }
    int d1 = 0;
    const int a = readNumber(text, pos, 4, &d1);
    if (a < 0 || pos >= text.size())
        return std::nullopt;
    const QChar sep = text[pos];
    if (sep != u'-' && sep != u'/' && sep != u'.')
        return std::nullopt;
    ++pos;
    const int b = readNumber(text, pos, 2);
    // Both separators must be the same: "2018-1-31" passes, "2018-1/31" does not.
    if (b < 0 || pos >= text.size() || text[pos] != sep)
        return std::nullopt;
    ++pos;
    int d3 = 0;
    const int c = readNumber(text, pos, 4, &d3);
    if (c < 0)
        return std::nullopt;
    // The part with four digits is the year. "2018-1-31" takes the first branch; "1/31/2018" has
    // a=1, b=31, c=2018 and takes the second. With "1/2/18" neither applies, the date stays
    // invalid and the text is refused, as is "31/1/2018", whose month would be 31.
    if (d1 == 4)
        out.date = QDate(a, b, c);
    else if (d3 == 4 && d1 <= 2)
        out.date = QDate(c, a, b); // month first, as Jet reads "#1/31/2018#"
    if (!out.date.isValid())
        return std::nullopt;
    if (pos == text.size())
        return out;
    if (text[pos] != u' ' && text[pos] != u'T')
        return std::nullopt;
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'T'))
        ++pos;
    QTime t;
    if (!readTime(text, pos, t))
        return std::nullopt;
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
    if (pos != text.size())
        return std::nullopt;
    out.time = t;
    return out;
}

std::optional<qint64> dateTimeKey(QStringView text)
{
    const auto dt = parseDateTimeText(text);
    if (!dt)
        return std::nullopt;
    const QDate d = dt->date.isValid() ? dt->date : DelphiDayZero;
    const qint64 ms = dt->time.isValid() ? dt->time.msecsSinceStartOfDay() : 0;
    // The key counts milliseconds from 0001-01-01, so dates compare as plain integers: 0001-01-02
    // 00:00:01 gives 86401000. A time alone is placed on DelphiDayZero, the same day toStored()
    // gives it.
    return (d.toJulianDay() - QDate(1, 1, 1).toJulianDay()) * 86400000LL + ms;
}

std::optional<qint64> dateTimeKey(QByteArrayView utf8)
{
    // Fast path for the stored forms "yyyy-mm-dd" and "yyyy-mm-dd hh:nn:ss".
    const char* s = utf8.data();
    auto dig = [&](int i) { return s[i] >= '0' && s[i] <= '9'; };
    auto num = [&](int i, int n) {
        int v = 0;
        for (int k = 0; k < n; ++k)
            v = v * 10 + (s[i + k] - '0');
        return v;
    };
    // The length test must stay first: dig() and num() index the bytes without checking bounds.
    if ((utf8.size() == 10 || utf8.size() == 19) && dig(0) && dig(1) && dig(2) && dig(3) && s[4] == '-' && dig(5)
        && dig(6) && s[7] == '-' && dig(8) && dig(9)) {
        const QDate d(num(0, 4), num(5, 2), num(8, 2));
        if (d.isValid()) {
            qint64 ms = 0;
            bool ok = true;
            if (utf8.size() == 19) {
                // A text of 19 bytes with another layout, such as a "T" between date and time,
                // only clears ok. It then falls through to the general parser below instead of
                // being refused.
                ok = s[10] == ' ' && dig(11) && dig(12) && s[13] == ':' && dig(14) && dig(15) && s[16] == ':' && dig(17)
                    && dig(18);
                const int h = ok ? num(11, 2) : 0;
                const int n = ok ? num(14, 2) : 0;
                const int sec = ok ? num(17, 2) : 0;
                ok = ok && h < 24 && n < 60 && sec < 60;
                ms = (h * 3600 + n * 60 + sec) * 1000LL;
            }
            // The formula must stay the same as in the other overload, or keys from the two paths
            // would not compare with each other.
            if (ok)
                return (d.toJulianDay() - QDate(1, 1, 1).toJulianDay()) * 86400000LL + ms;
        }
    }
    return dateTimeKey(QStringView(QString::fromUtf8(utf8)));
}

QString storedDateText(const QDateTime& value, FieldType t)
{
    return storedDateText(value.date(), value.time(), t);
}

QString storedDateText(QDate d, QTime tm, FieldType t)
{
    // Room for exactly "yyyy-mm-dd hh:nn:ss". There is no terminating zero, so each return passes
    // its length.
    char16_t buf[19];
    auto put = [&buf](int at, int v, int digits) {
        // Filling from the last digit backwards gives the leading zeros: put(5, 3, 2) writes "03"
        // at positions 5 and 6.
        for (int i = digits - 1; i >= 0; --i) {
            buf[at + i] = char16_t(u'0' + v % 10);
            v /= 10;
        }
    };
    if (t == FieldType::Time) {
        put(0, tm.hour(), 2);
        buf[2] = u':';
        put(3, tm.minute(), 2);
        buf[5] = u':';
        put(6, tm.second(), 2);
        return QString(reinterpret_cast<const QChar*>(buf), 8);
    }
    // The field has four places, and put() would drop the higher digits of a longer year and write
    // wrong characters for a negative one.
    put(0, qBound(0, d.year(), 9999), 4);
    buf[4] = u'-';
    put(5, d.month(), 2);
    buf[7] = u'-';
    put(8, d.day(), 2);
    // Seconds are the smallest unit stored, so a time within the first second of the day counts as
    // none and the text is the date alone. A DateTime field can therefore hold both lengths.
    if (t == FieldType::Date || tm.msecsSinceStartOfDay() < 1000)
        return QString(reinterpret_cast<const QChar*>(buf), 10);
    buf[10] = u' ';
    put(11, tm.hour(), 2);
    buf[13] = u':';
    put(14, tm.minute(), 2);
    buf[16] = u':';
    put(17, tm.second(), 2);
    return QString(reinterpret_cast<const QChar*>(buf), 19);
}

// "yyyy-mm-dd" naming a real day: the stored text of a date without a time of day.
static bool isStoredDate(const QString& s)
{
    if (s.size() != 10 || s[4] != u'-' || s[7] != u'-')
        return false;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < lengths[k]; ++i) {
            const char16_t c = s[starts[k] + i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            parts[k] = parts[k] * 10 + (c - u'0');
        }
    }
    // QDate checks the day against its month, so "2018-02-30" is not taken as a stored date.
    return parts[0] >= 1 && QDate::isValid(parts[0], parts[1], parts[2]);
}

// Counts characters beyond the 16-bit range once, although they take two units in a QString: a
// letter followed by one of them has size 3 and length 2.
qsizetype textLength(QStringView text)
{
    qsizetype n = text.size();
    for (QChar c : text)
        if (c.isLowSurrogate())
            --n;
    return n;
}

QString invalidDateMessage(FieldType t, const QString& text, const QString& fieldName)
{
    return QStringLiteral("字段 '%1' 的值 '%2' 不是有效的%3")
        .arg(fieldName, text, t == FieldType::Time ? QStringLiteral("时间") : QStringLiteral("日期"));
}

QVariant toStored(FieldType t, const QVariant& value, const QString& fieldName)
{
    // Null stays Null for all types. Further down, a blank text also becomes Null for yes/no,
    // number and date fields, while a text field keeps it as an empty text.
    if (!value.isValid() || value.isNull())
        return {};
    const int id = value.metaType().id();

    // This must come before the integer branch, which accepts Boolean as well and would store 5 as
    // 5 instead of -1.
    if (t == FieldType::Boolean) {
        if (id == QMetaType::Bool)
            return QVariant(qint64(value.toBool() ? -1 : 0));
        if (isNumberVariant(value))
            return QVariant(qint64(value.toDouble() != 0 ? -1 : 0));
        const QString s = value.toString().trimmed();
        if (s.isEmpty())
            return {};
        const auto truth = truthOfWord(s);
        if (!truth)
            badValue(value, fieldName);
        return QVariant(qint64(*truth ? -1 : 0));
    }
    if (isIntegerType(t)) {
        if (id == QMetaType::Bool)
            return QVariant(qint64(value.toBool() ? -1 : 0));
        if (isFloatVariant(value)) {
            const double d = value.toDouble();
            // Converting a double outside the range of qint64 is undefined, so such values,
            // infinities and NaN are refused before rounding. 2.6 is stored as 3.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
                badValue(value, fieldName);
            return QVariant(qRound64(d));
        }
        if (isNumberVariant(value))
            return QVariant(value.toLongLong());
        const QString s = value.toString().trimmed();
        if (s.isEmpty())
            return {};
        bool ok = false;
        // Whole numbers are read without passing through a double, which keeps all digits beyond
        // 2^53; only a text such as "12.6" goes on to be rounded.
        const qint64 i = s.toLongLong(&ok);
        if (ok)
            return QVariant(i);
        const double d = s.toDouble(&ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) >= 9.2e18)
            badValue(value, fieldName);
        return QVariant(qRound64(d));
    }
    if (isFloatType(t)) {
        if (id == QMetaType::Bool)
            return QVariant(value.toBool() ? -1.0 : 0.0);
        if (isNumberVariant(value))
            return QVariant(value.toDouble());
        const QString s = value.toString().trimmed();
        if (s.isEmpty())
            return {};
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            badValue(value, fieldName);
        return QVariant(d);
    }
    if (isDateType(t)) {
        switch (id) {
        case QMetaType::QDate:
            return storedDateText(value.toDate(), QTime(0, 0), t);
        case QMetaType::QTime:
            return storedDateText(DelphiDayZero, value.toTime(), t);
        case QMetaType::QDateTime:
            return storedDateText(value.toDateTime(), t);
        default:
            break;
        }
        // A number counts days from DelphiDayZero: 43131.5 is stored as "2018-01-31 12:00:00" in a
        // DateTime field and as "2018-01-31" in a Date field.
        if (isNumberVariant(value)) {
            QVariant v = oleDateToStored(value.toDouble(), t);
            if (!v.isValid())
                badValue(value, fieldName);
            return v;
        }
        const QString s = value.toString().trimmed();
        if (s.isEmpty())
            return {};
        // A Time field cannot take this shortcut, since its stored form has no date: there
        // "2018-01-31" goes through the parser and becomes "00:00:00".
        if (t != FieldType::Time && isStoredDate(s))
            return s; // already as stored: "yyyy-mm-dd"
        const auto dt = parseDateTimeText(s);
        if (!dt)
            throw DbError(invalidDateMessage(t, value.toString(), fieldName));
        // The missing half is filled in: "10:30" becomes "1899-12-30 10:30:00" in a DateTime
        // field, and "10:30:00" in a Time field.
        return storedDateText(dt->date.isValid() ? dt->date : DelphiDayZero,
                              dt->time.isValid() ? dt->time : QTime(0, 0), t);
    }
    if (isBlobType(t)) {
        if (id == QMetaType::QByteArray)
            return value;
        return QVariant(value.toString().toUtf8());
    }
    // Texts.
    switch (id) {
    case QMetaType::QString:
        return value;
    case QMetaType::Bool:
        // The same words that storedToString() gives for a yes/no field, and that truthOfWord()
        // reads back.
        return QVariant(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(text::floatToStr(value.toDouble()));
    case QMetaType::QDate:
        return storedDateText(value.toDate(), QTime(0, 0), FieldType::Date);
    case QMetaType::QDateTime:
        return storedDateText(value.toDateTime(), FieldType::DateTime);
    case QMetaType::QTime:
        return storedDateText(DelphiDayZero, value.toTime(), FieldType::Time);
    case QMetaType::QByteArray:
        return QVariant(QString::fromUtf8(value.toByteArray()));
    default:
        break;
    }
    return QVariant(value.toString());
}

// Does not fail on a value that does not match the type: the text "abc" in an integer column comes
// back as that text. Callers that need the type must check it on the result, as
// Field::asDateTime() does.
QVariant fromStored(FieldType t, const QVariant& stored)
{
    if (!stored.isValid())
        return {};
    const int id = stored.metaType().id();
    if (t == FieldType::Boolean)
        return QVariant(storedTruth(stored));
    if (isIntegerType(t)) {
        if (id == QMetaType::LongLong)
            return stored;
        if (id == QMetaType::Double)
            return QVariant(qint64(qRound64(stored.toDouble())));
        return stored;
    }
    if (isFloatType(t)) {
        if (id == QMetaType::Double)
            return stored;
        if (id == QMetaType::LongLong)
            return QVariant(stored.toDouble());
        return stored;
    }
    if (isDateType(t)) {
        std::optional<DateTimeText> dt;
        if (id == QMetaType::QString)
            dt = parseDateTimeText(stored.toString());
        else if (id == QMetaType::LongLong || id == QMetaType::Double) {
            // A number in a date column is turned into the stored text and parsed again, so it
            // gets the same rounding and limits as a number written through toStored(). Out of
            // range, dt stays empty and the number itself is returned.
            const QVariant text = oleDateToStored(stored.toDouble(), FieldType::DateTime);
            if (text.isValid())
                dt = parseDateTimeText(text.toString());
        }
        if (!dt)
            return stored;
        const QDate d = dt->date.isValid() ? dt->date : DelphiDayZero;
        const QTime tm = dt->time.isValid() ? dt->time : QTime(0, 0);
        if (t == FieldType::Date)
            return QVariant(d);
        if (t == FieldType::Time)
            return QVariant(tm);
        return QVariant(QDateTime(d, tm));
    }
    if (isBlobType(t))
        return id == QMetaType::QByteArray ? stored : QVariant(stored.toString().toUtf8());
    if (id == QMetaType::QString)
        return stored;
    if (id == QMetaType::Double)
        return QVariant(text::floatToStr(stored.toDouble()));
    if (id == QMetaType::QByteArray)
        return QVariant(QString::fromUtf8(stored.toByteArray()));
    return QVariant(stored.toString());
}

QString storedToString(FieldType t, const QVariant& stored)
{
    if (!stored.isValid())
        return QString();
    const int id = stored.metaType().id();
    if (t == FieldType::Boolean)
        return storedTruth(stored) ? QStringLiteral("True") : QStringLiteral("False");
    if (id == QMetaType::Double)
        return text::floatToStr(stored.toDouble());
    if (id == QMetaType::QByteArray)
        return QString::fromUtf8(stored.toByteArray());
    // A whole number in a date column is shown as its date, so 43131 gives "2018-01-31" in a Date
    // field; a number out of range is shown by its digits.
    if (isDateType(t) && id == QMetaType::LongLong) {
        const QVariant text = oleDateToStored(stored.toDouble(), t);
        return text.isValid() ? text.toString() : stored.toString();
    }
    return stored.toString();
}

bool storedTruth(const QVariant& stored)
{
    if (!stored.isValid())
        return false;
    switch (stored.metaType().id()) {
    case QMetaType::LongLong:
        return stored.toLongLong() != 0;
    case QMetaType::Double:
        return stored.toDouble() != 0;
    case QMetaType::Bool:
        return stored.toBool();
    default:
        // An unknown word counts as false here, where toStored() would throw, so reading a yes/no
        // value raises no error over odd content.
        return truthOfWord(stored.toString()).value_or(false);
    }
}

} // namespace zel::db
