/*
 * Turns doubles, dates and times into text by the masks of two dialects, Delphi and Jet. A number
 * becomes decimal digits in toDecimal and is rounded as decimal text by roundDigits; then
 * generalText lays it out without a mask, or formatNumberSection fills in the tokens that
 * scanNumberSection read from one ";" section. Dates go through appendDate, which walks the mask
 * once and calls itself for composite letters such as "c" or "ddddd". formatJet picks the number
 * or date path from the value's type and isJetDateMask, and crosses between them with toDayNumber
 * and fromDayNumber. The file-level data is constant, so calls share no changing state and need no
 * set order.
 */
#include "platform/text/DelphiFormat.h"

#include <QList>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zel::text {

namespace {

// Passed down through the parsers and formatters. Jet reads "\" escapes, "%" and the extra date
// letters; Delphi reads single quotes as literal marks too.
enum class Dialect { Delphi, Jet };

// It also stands for "no date": formatJet gives it to a bare QTime, and appendGeneralDate leaves
// the date out on this day unless the time is midnight.
const QDate zeroDate(1899, 12, 30); // day 0 of Jet's date numbers

// ---------------------------------------------------------------------------------------------
// Decimal digits of a number

// value = 0.d1d2d3... x 10^exponent; digits without trailing zeros, empty for zero.
struct Decimal {
    // ASCII digits, first one nonzero. 12.5 is "125" with exponent 2, and 0.05 is "5" with
    // exponent -1.
    QByteArray digits;
    int exponent = 0;
    bool isZero() const { return digits.isEmpty(); }
};

void roundDigits(Decimal& d, int keep);

// Whether the exact binary value of v lies below the 15-digit tie that its 18 digits (ending in
// "500") round to. Rare, so the exact expansion (at most 767 significant digits) is written out.
bool belowTie(double v)
{
    // v must not be negative: one digit, the point, 780 decimals, an exponent of up to five
    // characters and the final NUL make 788 bytes.
    char buffer[800];
    std::snprintf(buffer, sizeof buffer, "%.780e", v); // "d.ddd...e+XX", every digit exact
    // A value at or above the tie has 5 as its 16th digit; one just below it has 4 followed by
    // nines, which the 18-digit text had rounded up to "500".
    return buffer[16] < '5';                           // the 16th significant digit ("d." takes two places)
}

// The digits of a finite non-negative number: its 15 significant digits, an exact tie rounded
// away from zero, or every digit of a whole number too large for 15.
Decimal toDecimal(double v)
{
    Decimal d;
    if (v == 0)
        return d;
    // The upper bound keeps the cast inside qint64. Keeping every digit lets a fixed mask print
    // 1234567890123456 in full; generalText cuts it to 15 digits later.
    if (v >= 1e15 && v < 9.2e18 && std::floor(v) == v) {
        d.digits = QByteArray::number(static_cast<qint64>(v));
        d.exponent = int(d.digits.size());
    } else {
        // 18 correctly rounded digits decide the 15th, except where they end in "500": the
        // value is then an exact tie (rounded up) or lies just above or below it.
        char buffer[40];
        // 17 decimals plus the leading digit make the 18 significant digits.
        std::snprintf(buffer, sizeof buffer, "%.17e", v); // "d.ddddddddddddddddde+XX"
        const char* e = std::strchr(buffer, 'e');
        d.digits.append(buffer[0]);
        d.digits.append(buffer + 2, e - (buffer + 2));
        // printf puts the point after the first digit and Decimal puts it before, hence the + 1:
        // 12.5 prints as 1.25e+01 and becomes 0.125 x 10^2.
        d.exponent = std::atoi(e + 1) + 1;
        if (d.digits.endsWith("500") && belowTie(v))
            d.digits[15] = '4'; // just below the tie: rounds down
        // Rounding can carry into a new leading digit, which roundDigits makes good in the
        // exponent, so d.exponent has to be set before this call.
        roundDigits(d, 15);
    }
    // Needed for the whole-number branch, which skips roundDigits: 1e15 arrives as sixteen digits
    // and leaves as "1" with exponent 16.
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
    return d;
}

// Keeps `keep` significant digits, rounding half away from zero.
void roundDigits(Decimal& d, int keep)
{
    // With no more digits than asked for, the number is already exact. Trailing zeros are not
    // stripped on this path, so the input must come without them.
    if (d.isZero() || keep >= d.digits.size())
        return;
    // The value is below half a unit of the last place kept. 0.004 with one decimal has exponent
    // -2, so keep is -1 and the result is zero.
    if (keep < 0) {
        d = Decimal();
        return;
    }
    // keep may be 0 here, when the first digit alone decides: 0.006 to two decimals rounds up to
    // 0.01, while 0.004 becomes zero.
    const bool up = d.digits.at(keep) >= '5';
    d.digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        // Carries through nines. 9.99 to one decimal keeps "99", turns it into "00", gains a
        // leading "1" and a higher exponent, and ends as "1" with exponent 2, which is 10.
        while (i >= 0 && d.digits.at(i) == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            d.digits[i] = char(d.digits.at(i) + 1);
        } else {
            // Reached when all kept digits were nines or none were kept; the new digit stands one
            // place higher, so the exponent grows with it.
            d.digits.prepend('1');
            ++d.exponent;
        }
    }
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
    // Gives zero a single form, empty digits with exponent 0, whatever number was rounded away.
    if (d.isZero())
        d.exponent = 0;
}

// Delphi's FloatToStr (Delphi) or Jet's text of a number (Jet): 15 significant digits,
// scientific outside 1E-4 <= |v| < 1E15; Delphi writes "1E20", "1E-5", Jet "1E+20", "1E-05".
QString generalText(double value, Dialect dialect)
{
    // NaN and the infinities must leave before toDecimal, which parses printed digits and an
    // exponent that they do not have.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    Decimal d = toDecimal(std::fabs(value));
    // Changes only the large whole numbers that toDecimal keeps in full: 1234567890123456 becomes
    // 1.23456789012346E15 in the Delphi dialect.
    roundDigits(d, 15);
    // Returning before the sign is written makes negative zero print as "0".
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    if (value < 0)
        out += u'-';
    const QString digits = QString::fromLatin1(d.digits);
    const int x = d.exponent;
    // The choice is made on the rounded number. 0.0001 is 0.1 x 10^-3, so x is -3 and it stays
    // plain; 1E15 has x = 16 and turns scientific.
    if (x > 15 || x < -3) {
        out += digits.at(0);
        if (digits.size() > 1)
            out += u'.' + digits.mid(1);
        const int e = x - 1;
        out += u'E';
        if (dialect == Dialect::Jet) {
            out += e < 0 ? u'-' : u'+';
            out += QString::number(std::abs(e)).rightJustified(2, u'0');
        } else {
            if (e < 0)
                out += u'-';
            out += QString::number(std::abs(e));
        }
    } else if (x <= 0) {
        // 0.0015 has digits "15" and x = -2, so two zeros go between the point and the digits.
        out += QStringLiteral("0.") + QString(-x, u'0') + digits;
    } else if (x >= digits.size()) {
        // A whole number whose trailing zeros were stripped: 1500 has digits "15" and x = 4, so
        // two zeros are put back.
        out += digits + QString(x - digits.size(), u'0');
    } else {
        out += digits.left(x) + u'.' + digits.mid(x);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Number masks

// Splits a mask into its ";" sections, leaving quoted text (and, in Jet masks, "\" escapes)
// alone.
QList<QStringView> splitSections(QStringView mask, Dialect dialect)
{
    // The sections are views into the mask and must not outlive its text. Even an empty mask gives
    // one section, because the last piece is appended unconditionally.
    QList<QStringView> sections;
    qsizetype start = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'"' || (c == u'\'' && dialect == Dialect::Delphi)) {
            const qsizetype close = mask.indexOf(c, i + 1);
            // An unclosed quote runs to the end of the mask, so a ";" after it does not split.
            i = close < 0 ? mask.size() : close;
        } else if (c == u'\\' && dialect == Dialect::Jet) {
            ++i;
        } else if (c == u';') {
            sections.append(mask.mid(start, i - start));
            start = i + 1;
        }
    }
    sections.append(mask.mid(start));
    return sections;
}

// One step of the output, in mask order. Digit tokens hold no text, since formatNumberSection
// decides at output time which digit, if any, falls on each.
struct NumberToken {
    enum Kind { IntDigit, FracDigit, Point, Exponent, Literal } kind;
    QString text;          // Literal; Exponent: the letter "E" or "e"
    bool plusSign = false; // Exponent: "E+" shows the sign of a positive exponent too
    int minDigits = 0;     // Exponent: digits shown at least
};

// Zero positions count integer and fraction placeholders in one row. "#0.0#" has intPlaces 2,
// fracPlaces 2, firstZero 1 and lastZero 3: one integer digit and one decimal are forced.
struct NumberSection {
    QList<NumberToken> tokens;
    int intPlaces = 0;       // digit placeholders before the decimal point
    int fracPlaces = 0;      // digit placeholders after it
    int firstZero = INT_MAX; // index of the first "0" placeholder
    int lastZero = 0;        // index after the last "0" placeholder
    bool thousands = false;
    bool scientific = false;
    bool percent = false;
};

NumberSection scanNumberSection(QStringView s, Dialect dialect)
{
    NumberSection sec;
    bool pointSeen = false;
    // Joins neighbouring literal characters into one token, so plain text costs one step when
    // printing.
    auto literal = [&sec](const QString& text) {
        if (!sec.tokens.isEmpty() && sec.tokens.last().kind == NumberToken::Literal)
            sec.tokens.last().text += text;
        else
            sec.tokens.append(NumberToken{NumberToken::Literal, text});
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'"' || (c == u'\'' && dialect == Dialect::Delphi)) {
            qsizetype close = s.indexOf(c, i + 1);
            if (close < 0)
                close = s.size();
            literal(s.mid(i + 1, close - i - 1).toString());
            i = close;
        } else if (c == u'\\' && dialect == Dialect::Jet) {
            if (i + 1 < s.size())
                literal(QString(s.at(++i)));
        } else if (c == u'0' || c == u'#') {
            const int index = sec.intPlaces + sec.fracPlaces;
            if (c == u'0') {
                sec.firstZero = std::min(sec.firstZero, index);
                sec.lastZero = index + 1;
            }
            if (sec.scientific)
                continue; // digits after the exponent have no place
            if (pointSeen) {
                ++sec.fracPlaces;
                sec.tokens.append(NumberToken{NumberToken::FracDigit, {}});
            } else {
                ++sec.intPlaces;
                sec.tokens.append(NumberToken{NumberToken::IntDigit, {}});
            }
        } else if (c == u'.') {
            // Further points, and points after the exponent, are dropped without leaving any text.
            if (!pointSeen && !sec.scientific) {
                pointSeen = true;
                sec.tokens.append(NumberToken{NumberToken::Point, {}});
            }
        } else if (c == u',') {
            // The comma's place in the mask does not matter and the comma itself is not printed
            // here; emitInt puts separators where the digits need them.
            sec.thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s.at(i + 1) == u'+' || s.at(i + 1) == u'-')
                   && !sec.scientific) {
            // An "E" with no sign after it never gets here and stays a literal letter.
            NumberToken t{NumberToken::Exponent, QString(c)};
            t.plusSign = s.at(i + 1) == u'+';
            i += 1;
            // Delphi reads up to four zeros as the exponent's minimum width. Jet has no such limit
            // and also consumes "#", which adds nothing to the minimum.
            const int maxDigits = dialect == Dialect::Delphi ? 4 : INT_MAX;
            while (i + 1 < s.size() && t.minDigits < maxDigits
                   && (s.at(i + 1) == u'0' || (dialect == Dialect::Jet && s.at(i + 1) == u'#'))) {
                if (s.at(i + 1) == u'0')
                    ++t.minDigits;
                ++i;
            }
            sec.scientific = true;
            sec.tokens.append(t);
        } else if (c == u'%' && dialect == Dialect::Jet) {
            // The flag makes formatNumber scale the value by 100, while the sign itself stays a
            // literal at its place in the mask.
            sec.percent = true;
            literal(QStringLiteral("%"));
        } else {
            literal(QString(c));
        }
    }
    return sec;
}

// Formats a finite non-negative number (already scaled for "%") with one section.
// *roundedToZero tells whether nothing but zeros was left after rounding.
QString formatNumberSection(const NumberSection& sec, double v, Dialect dialect, bool* roundedToZero)
{
    // v carries no sign; formatNumber handles that before and after this call.
    Decimal d = toDecimal(v);
    QString intDigits;
    QString fracDigits;
    int exponent = 0;
    const int places = sec.intPlaces;
    if (sec.scientific) {
        // In scientific form the placeholders before and after the point together give the number
        // of significant digits, at least one.
        roundDigits(d, std::max(1, sec.intPlaces + sec.fracPlaces));
        if (!d.isZero()) {
            // Taken after rounding, so a carry is included. 12345 with "0.00E+00" rounds to "123"
            // with exponent 5; one integer place leaves 4, printed as "1.23E+04".
            exponent = d.exponent - places;
            const QString all = QString::fromLatin1(d.digits);
            intDigits = all.left(places).leftJustified(places, u'0');
            fracDigits = all.mid(places);
        }
    } else {
        // Digits before the point plus the mask's decimals. 2.675 with "0.00" has exponent 1,
        // keeps 3 of the digits "2675" and gives 2.68.
        roundDigits(d, d.exponent + sec.fracPlaces);
        const QString all = QString::fromLatin1(d.digits);
        if (d.isZero()) {
            // nothing
        } else if (d.exponent <= 0) {
            // Puts back the zeros between the point and the first digit: 0.05 has exponent -1, so
            // the fraction is "05".
            fracDigits = QString(-d.exponent, u'0') + all;
        } else {
            // The padding restores stripped zeros, as in 1500, held as "15" with exponent 4.
            intDigits = all.left(d.exponent).leftJustified(d.exponent, u'0');
            fracDigits = all.mid(d.exponent);
        }
    }
    *roundedToZero = d.isZero();

    // Integer digits from the first "0" to the point are forced: "#00" has firstZero 1 of 3
    // places, so 7 prints as "07".
    const int forcedInt = sec.firstZero < places ? places - sec.firstZero : 0;
    if (intDigits.size() < forcedInt)
        intDigits = intDigits.rightJustified(forcedInt, u'0');
    // Decimals reach to the last "0" or to the last nonzero digit, whichever is further: with
    // "0.0#", 1.5 shows one and 1.25 two. The first term can be negative when the last "0" stands
    // before the point, and the fraction's length then decides.
    const int shownFrac = std::min<int>(sec.fracPlaces, std::max<int>(sec.lastZero - places, int(fracDigits.size())));

    QString out;
    const int total = int(intDigits.size());
    // A comma follows a digit when a multiple of three digits remains, so 1234567 gets one after
    // the 1 and one after the 4.
    auto emitInt = [&](int from, int to) { // digits [from, to) of intDigits
        for (int k = from; k < to; ++k) {
            out += intDigits.at(k);
            const int remaining = total - k - 1;
            if (sec.thousands && remaining > 0 && remaining % 3 == 0)
                out += u',';
        }
    };
    int intIndex = 0;
    int fracIndex = 0;
    for (const NumberToken& t : sec.tokens) {
        switch (t.kind) {
        case NumberToken::IntDigit: {
            // The first placeholder also takes the digits the mask has no room for, and later ones
            // take one each. 12345 with "#-##" prints "123", the dash, then "45". A placeholder
            // with no digit prints nothing.
            const int position = places - intIndex; // places left, this one included
            if (intIndex == 0)
                emitInt(0, std::max(0, total - position + 1));
            else if (total >= position)
                emitInt(total - position, total - position + 1);
            ++intIndex;
            break;
        }
        // With no integer placeholder, as in ".00", the integer digits are written here; 12.5
        // would otherwise lose its 12.
        case NumberToken::Point:
            // The point itself goes right before the first fractional digit shown, past any
            // literal text between; Jet shows it here when no fractional digit is shown.
            if (places == 0)
                emitInt(0, total);
            if (shownFrac == 0 && dialect == Dialect::Jet)
                out += u'.';
            break;
        case NumberToken::FracDigit:
            ++fracIndex;
            if (fracIndex == 1 && shownFrac > 0)
                out += u'.';
            // When the value's own digits run out before shownFrac, zeros fill the rest: 1.5 with
            // "0.000" gives "1.500".
            if (fracIndex <= shownFrac)
                out += fracIndex <= fracDigits.size() ? fracDigits.at(fracIndex - 1) : u'0';
            break;
        case NumberToken::Exponent:
            out += t.text;
            if (exponent < 0)
                out += u'-';
            else if (t.plusSign)
                out += u'+';
            out += QString::number(std::abs(exponent)).rightJustified(t.minDigits, u'0');
            break;
        case NumberToken::Literal:
            out += t.text;
            break;
        }
    }
    return out;
}

QString formatNumber(QStringView mask, double value, Dialect dialect)
{
    if (std::isnan(value) || std::isinf(value) || mask.isEmpty())
        return generalText(value, dialect);
    const QList<QStringView> sections = splitSections(mask, dialect);
    // Sections are ordered positive, negative, zero. Negative zero counts as zero here.
    int index = value < 0 ? 1 : value == 0 ? 2 : 0;
    if (index >= sections.size() || sections.at(index).isEmpty())
        index = 0;
    if (sections.at(index).isEmpty()) // ";;", ";0.00": an empty positive section is the general format
        return generalText(value, dialect);
    const NumberSection sec = scanNumberSection(sections.at(index), dialect);
    // Delphi gives up on a fixed mask for numbers of more than 18 integer digits.
    if (dialect == Dialect::Delphi && !sec.scientific && std::fabs(value) >= 1e18)
        return generalText(value, dialect);
    // "%" scales by 100, which can overflow a finite number to infinity.
    const double scaled = sec.percent ? std::fabs(value) * 100 : std::fabs(value);
    if (std::isinf(scaled))
        return generalText(value, dialect);
    bool zero = false;
    QString out = formatNumberSection(sec, scaled, dialect, &zero);
    // A nonzero number that rounds away takes the zero section: -0.001 with "0.00;(0.00);nil"
    // gives "nil".
    if (zero && value != 0 && sections.size() > 2 && !sections.at(2).isEmpty())
        return formatNumberSection(scanNumberSection(sections.at(2), dialect), 0, dialect, &zero);
    // The sign is added only when the positive section stands in for the negative one, and goes
    // before any literal: -5 with "$0.00" gives "-$5.00". A negative section writes its own sign,
    // so "0.00;(0.00)" gives "(5.00)".
    if (value < 0 && index == 0 && !zero)
        out.prepend(u'-');
    return out;
}

// ---------------------------------------------------------------------------------------------
// Date masks

const char16_t* const dayNames[7] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
// Indexed by month minus one, so the date must be valid; an invalid QDate has month 0.
const char16_t* const monthNames[12] = {u"一月", u"二月", u"三月", u"四月", u"五月",   u"六月",
                                        u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};

// These four masks expand the composite letters in appendDate and some of Jet's named formats.
// They must hold simple letters only, or the expansion would nest.
const QString shortDateMask = QStringLiteral("yyyy-mm-dd");
const QString longDateMask = QStringLiteral("yyyy年m月d日");
const QString shortTimeMask = QStringLiteral("hh:nn");
const QString longTimeMask = QStringLiteral("hh:nn:ss");

bool startsWithCi(QStringView s, qsizetype at, QStringView what)
{
    // mid() stops at the end of the mask, so a remainder that is too short simply compares unequal
    // and needs no bounds check.
    return s.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Length of an am/pm marker at position i (0 when none): "am/pm", "a/p", "ampm".
int ampmLength(QStringView mask, qsizetype i)
{
    // The length also tells appendDate which of the three forms it met, so the three must stay
    // different.
    if (startsWithCi(mask, i, u"am/pm"))
        return 5;
    if (startsWithCi(mask, i, u"a/p"))
        return 3;
    if (startsWithCi(mask, i, u"ampm"))
        return 4;
    return 0;
}

// True when an am/pm marker follows position i (outside quoted text) before the next "h": the
// hour is on a 12-hour clock then.
bool ampmFollows(QStringView mask, qsizetype i, Dialect dialect)
{
    for (; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'"' || (c == u'\'' && dialect == Dialect::Delphi)) {
            const qsizetype close = mask.indexOf(c, i + 1);
            // The rest of the mask is literal text, so no marker can follow.
            if (close < 0)
                return false;
            i = close;
        } else if (c == u'\\' && dialect == Dialect::Jet) {
            ++i;
        } else if (ampmLength(mask, i) > 0) {
            return true;
        } else if (c == u'h' || c == u'H') {
            // Each hour looks no further than the next one: in "hh - hh am/pm" the first hour
            // stays on the 24-hour clock and the second uses 12 hours.
            return false;
        }
    }
    return false;
}

int weekdayOf(const QDate& d) // 1 = Sunday
{
    // Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 1 and Saturday into
    // 7.
    return d.dayOfWeek() % 7 + 1;
}

void appendNumber(QString& out, int n, int width)
{
    // The width is a minimum: longer numbers are written whole.
    out += QString::number(n).rightJustified(width, u'0');
}

void appendDate(QString& out, QStringView mask, const QDate& date, const QTime& time, Dialect dialect, int depth);

// Date and time as "General Date" (and Jet's "c") shows it.
void appendGeneralDate(QString& out, const QDate& date, const QTime& time, Dialect dialect, int depth)
{
    // Milliseconds do not count, so half a second past midnight still shows as a date alone.
    const bool hasTime = time.hour() != 0 || time.minute() != 0 || time.second() != 0;
    if (date != zeroDate || !hasTime) {
        appendDate(out, shortDateMask, date, time, dialect, depth + 1);
        if (hasTime)
            out += u' ';
    }
    if (hasTime)
        appendDate(out, longTimeMask, date, time, dialect, depth + 1);
}

void appendDate(QString& out, QStringView mask, const QDate& date, const QTime& time, Dialect dialect, int depth)
{
    // Limits the nesting of composite letters, each of which passes depth + 1.
    if (depth > 2)
        return;
    // The last format letter met, kept across literals and separators so that the "m" in "hh:mm"
    // is still seen to follow an hour.
    QChar lastToken;
    bool ampmSeen = false; // every hour after an am/pm marker is on the 12-hour clock
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'"' || (c == u'\'' && dialect == Dialect::Delphi)) {
            qsizetype close = mask.indexOf(c, i + 1);
            if (close < 0)
                close = mask.size();
            out += mask.mid(i + 1, close - i - 1);
            i = close;
            continue;
        }
        if (c == u'\\' && dialect == Dialect::Jet) {
            if (i + 1 < mask.size())
                out += mask.at(++i);
            continue;
        }
        if (c == u'/') {
            out += u'-';
            continue;
        }
        // Checked before letters are grouped into runs, so the marker's "m" is not taken for a
        // month and its "/" does not become "-".
        if (const int n = ampmLength(mask, i)) {
            const bool pm = time.hour() >= 12;
            // The two Latin forms are copied from the mask and so keep its case: "AM/PM" gives
            // "PM" in the afternoon.
            if (n == 5)
                out += pm ? mask.mid(i + 3, 2) : mask.mid(i, 2);
            else if (n == 3)
                out += pm ? mask.at(i + 2) : mask.at(i);
            else
                out += pm ? u"下午" : u"上午";
            i += n - 1;
            // An "m" after the marker is a month again, even if an hour came before it.
            lastToken = u'a';
            ampmSeen = true;
            continue;
        }
        // Anything outside ASCII becomes 0, fails the letter test and is copied, as the "年" of the
        // long date mask is.
        const char16_t letter = c.unicode() < 0x80 ? QChar::toLower(c.unicode()) : 0;
        if (letter < u'a' || letter > u'z') {
            out += c;
            continue;
        }
        int count = 1;
        while (i + count < mask.size() && QChar::toLower(mask.at(i + count).unicode()) == letter)
            ++count;
        // Leaves i on the last letter of the run, which is why mid(i - count + 1, count) below
        // gives back the run as written.
        i += count - 1;
        QChar token = letter;
        if (token == u'm' && lastToken == u'h')
            token = u'n';
        // Stores the letter after the change to "n", so in "hh:mm:mm" the second "mm" is the
        // month.
        lastToken = token;

        switch (token.unicode()) {
        case u'y':
            // One "y" is the day of the year in Jet but a two-digit year in Delphi; "yyy" is two
            // digits in Jet and four in Delphi.
            if (dialect == Dialect::Jet && count == 1)
                out += QString::number(date.dayOfYear());
            else if (count <= 2 || (dialect == Dialect::Jet && count == 3))
                appendNumber(out, date.year() % 100, 2);
            else
                appendNumber(out, date.year(), 4);
            break;
        case u'm':
            if (count == 1)
                out += QString::number(date.month());
            else if (count == 2)
                appendNumber(out, date.month(), 2);
            else
                out += QString::fromUtf16(monthNames[date.month() - 1]);
            break;
        case u'd':
            if (count == 1)
                out += QString::number(date.day());
            else if (count == 2)
                appendNumber(out, date.day(), 2);
            else if (count <= 4)
                out += QString::fromUtf16(dayNames[weekdayOf(date) - 1]);
            else if (count == 5)
                appendDate(out, shortDateMask, date, time, dialect, depth + 1);
            else
                appendDate(out, longDateMask, date, time, dialect, depth + 1);
            break;
        case u'h': {
            int hour = time.hour();
            if (ampmSeen || ampmFollows(mask, i + 1, dialect)) {
                // 13 becomes 1, while 0 and 12 both give remainder 0 and show as 12.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            appendNumber(out, hour, count >= 2 ? 2 : 1);
            break;
        }
        case u'n':
            appendNumber(out, time.minute(), count >= 2 ? 2 : 1);
            break;
        case u's':
            appendNumber(out, time.second(), count >= 2 ? 2 : 1);
            break;
        case u't':
            appendDate(out, count == 1 ? shortTimeMask : longTimeMask, date, time, dialect, depth + 1);
            break;
        case u'c':
            if (dialect == Dialect::Jet) {
                appendGeneralDate(out, date, time, dialect, depth);
            } else {
                appendDate(out, shortDateMask, date, time, dialect, depth + 1);
                // Unlike appendGeneralDate, this counts milliseconds as a time and writes the date
                // even on day 0.
                if (time.hour() != 0 || time.minute() != 0 || time.second() != 0 || time.msec() != 0) {
                    out += u' ';
                    appendDate(out, longTimeMask, date, time, dialect, depth + 1);
                }
            }
            break;
        case u'z':
            if (dialect == Dialect::Delphi) {
                // Fewer than three letters print the milliseconds unpadded: 5 gives "5" with "z"
                // and "005" with "zzz".
                appendNumber(out, time.msec(), count >= 3 ? 3 : 1);
                break;
            }
            out += mask.mid(i - count + 1, count);
            break;
        case u'w':
            if (dialect == Dialect::Jet) {
                if (count == 1) {
                    out += QString::number(weekdayOf(date));
                } else {
                    // Weeks begin on Sunday; week 1 holds 1 January.
                    const int jan1 = weekdayOf(QDate(date.year(), 1, 1));
                    // jan1 shifts the count so the number steps up on Sundays. If 1 January is a
                    // Saturday (7), day 1 gives 6 / 7 + 1 = 1 and day 2, a Sunday, gives 7 / 7 + 1
                    // = 2.
                    out += QString::number((date.dayOfYear() + jan1 - 2) / 7 + 1);
                }
                break;
            }
            out += mask.mid(i - count + 1, count);
            break;
        case u'q':
            if (dialect == Dialect::Jet) {
                // Each "q" prints the quarter again, so "qq" in May gives "22".
                for (int k = 0; k < count; ++k)
                    out += QString::number((date.month() - 1) / 3 + 1);
                break;
            }
            out += mask.mid(i - count + 1, count);
            break;
        default:
            out += mask.mid(i - count + 1, count);
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Jet's named formats and day numbers

enum class Named {
    None,
    GeneralNumber,
    Currency,
    Fixed,
    Standard,
    Percent,
    Scientific,
    YesNo,
    TrueFalse,
    OnOff,
    // isDateNamed compares by order, so the date formats must stay together from here to the end
    // of the list.
    GeneralDate,
    LongDate,
    MediumDate,
    ShortDate,
    LongTime,
    MediumTime,
    ShortTime,
};

Named namedFormat(const QString& mask)
{
    static const struct {
        const char16_t* name;
        Named kind;
    } names[] = {
        {u"general number", Named::GeneralNumber},
        {u"currency", Named::Currency},
        {u"fixed", Named::Fixed},
        {u"standard", Named::Standard},
        {u"percent", Named::Percent},
        {u"scientific", Named::Scientific},
        {u"yes/no", Named::YesNo},
        {u"true/false", Named::TrueFalse},
        {u"on/off", Named::OnOff},
        {u"general date", Named::GeneralDate},
        {u"long date", Named::LongDate},
        {u"medium date", Named::MediumDate},
        {u"short date", Named::ShortDate},
        {u"long time", Named::LongTime},
        {u"medium time", Named::MediumTime},
        {u"short time", Named::ShortTime},
    };
    // Spaces around a name are ignored, so " Fixed " still matches.
    const QString key = mask.trimmed();
    for (const auto& n : names)
        if (key.compare(QStringView(n.name), Qt::CaseInsensitive) == 0)
            return n.kind;
    return Named::None;
}

bool isDateNamed(Named n)
{
    return n >= Named::GeneralDate;
}

double toDayNumber(const QDate& date, const QTime& time)
{
    const double days = double(zeroDate.daysTo(date));
    const double fraction = time.msecsSinceStartOfDay() / 86400000.0;
    // Before day 0 the time is still a positive part of the day but extends the number away from
    // zero: 06:00 on 1899-12-29 is -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

// A day number as a date-time; invalid outside Jet's dates (years 100 to 9999), NaN and
// infinities included.
QDateTime fromDayNumber(double n)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. It also keeps the cast to qint64 below in range.
    if (!(n > -657435.0 && n < 2958466.0))
        return QDateTime();
    const double whole = std::trunc(n);
    // The fraction counts forward from midnight on either side of day 0, so its sign is dropped:
    // -1.25 gives 06:00 on 1899-12-29.
    qint64 ms = std::llround(std::fabs(n - whole) * 86400000.0);
    QDate date = zeroDate.addDays(static_cast<qint64>(whole));
    // Rounding to milliseconds can reach a full 24 hours, which QTime cannot hold, so it becomes
    // midnight of the next day.
    if (ms >= 86400000) {
        ms -= 86400000;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString formatJetNumber(double value, const QString& mask)
{
    switch (namedFormat(mask)) {
    case Named::GeneralNumber:
        return generalText(value, Dialect::Jet);
    case Named::Currency:
        // The negative section puts the minus after the currency sign: -5 gives "￥-5.00".
        return formatNumber(u"￥#,##0.00;￥-#,##0.00", value, Dialect::Jet);
    case Named::Fixed:
        return formatNumber(u"0.00", value, Dialect::Jet);
    case Named::Standard:
        return formatNumber(u"#,##0.00", value, Dialect::Jet);
    case Named::Percent:
        return formatNumber(u"0.00%", value, Dialect::Jet);
    case Named::Scientific:
        return formatNumber(u"0.00E+00", value, Dialect::Jet);
    case Named::YesNo:
        return value != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    case Named::TrueFalse:
        return value != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case Named::OnOff:
        return value != 0 ? QStringLiteral("On") : QStringLiteral("Off");
    default:
        break;
    }
    if (mask.isEmpty())
        return generalText(value, Dialect::Jet);
    return formatNumber(mask, value, Dialect::Jet);
}

QString formatJetDate(const QDate& date, const QTime& time, const QString& mask)
{
    QStringView dateMask;
    switch (namedFormat(mask)) {
    case Named::LongDate:
        dateMask = longDateMask;
        break;
    case Named::MediumDate:
        dateMask = u"yy-mm-dd";
        break;
    case Named::ShortDate:
        dateMask = shortDateMask;
        break;
    case Named::LongTime:
        dateMask = longTimeMask;
        break;
    case Named::MediumTime:
        // 13:05 prints as "01:05 下午", because the marker after the hour puts it on the 12-hour
        // clock.
        dateMask = u"hh:nn ampm";
        break;
    case Named::ShortTime:
        dateMask = shortTimeMask;
        break;
    case Named::None:
        dateMask = mask;
        break;
    default: // "General Date"
        break;
    }
    QString out;
    // "General Date" leaves dateMask empty, as an empty mask does, so both share this path.
    if (dateMask.isEmpty())
        appendGeneralDate(out, date, time, Dialect::Jet, 0);
    else
        appendDate(out, dateMask, date, time, Dialect::Jet, 0);
    return out;
}

// True when the mask has a digit placeholder outside quoted text.
bool hasDigitPlaceholder(QStringView mask)
{
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'"') {
            const qsizetype close = mask.indexOf(c, i + 1);
            if (close < 0)
                return false;
            i = close;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'0' || c == u'#') {
            return true;
        }
    }
    return false;
}

} // namespace

QString formatFloat(const QString& mask, double value)
{
    return formatNumber(mask, value, Dialect::Delphi);
}

QString formatDateTime(const QString& mask, const QDateTime& value)
{
    // This also protects the name tables in appendDate, which are indexed by month and weekday.
    if (!value.isValid())
        return QString();
    QString out;
    appendDate(out, mask.isEmpty() ? QStringView(u"c") : QStringView(mask), value.date(), value.time(), Dialect::Delphi,
               0);
    return out;
}

bool isJetDateMask(const QString& mask)
{
    const Named named = namedFormat(mask);
    // Names are settled first, since "Fixed" and "Standard" contain date letters and would pass
    // the scan below.
    if (named != Named::None)
        return isDateNamed(named);
    // One digit placeholder outweighs any date letters, so "0 days" is a number mask.
    if (hasDigitPlaceholder(mask))
        return false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'"') {
            const qsizetype close = mask.indexOf(c, i + 1);
            if (close < 0)
                return false;
            i = close;
        } else if (c == u'\\') {
            ++i;
        } else if (c.unicode() < 0x80 && std::strchr("dmyhnswqc", QChar::toLower(c.unicode())) != nullptr
                   && QChar::toLower(c.unicode()) != 0) {
            // strchr also finds the string's closing NUL, so the condition's last part keeps a NUL
            // character in the mask from counting as a letter.
            return true;
        } else if (ampmLength(mask, i) > 0) {
            return true;
        }
    }
    return false;
}

QString floatToStr(double value)
{
    return generalText(value, Dialect::Delphi);
}

QString jetNumberText(double value)
{
    return generalText(value, Dialect::Jet);
}

QString formatJet(const QVariant& value, const QString& mask)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return QString();
        // The empty mask is tested separately because isJetDateMask is false for it, yet it means
        // "General Date" here. Noon on 1900-01-01 with "0.0" becomes 2.5.
        if (!isJetDateMask(mask) && !mask.isEmpty())
            return formatJetNumber(toDayNumber(dt.date(), dt.time()), mask);
        return formatJetDate(dt.date(), dt.time(), mask);
    }
    case QMetaType::QDate:
    case QMetaType::QTime: {
        // The missing half is filled with day 0 or midnight, values that appendGeneralDate knows
        // to leave out.
        const QDate date = value.typeId() == QMetaType::QDate ? value.toDate() : zeroDate;
        const QTime time = value.typeId() == QMetaType::QTime ? value.toTime() : QTime(0, 0);
        if (!date.isValid() || !time.isValid())
            return QString();
        if (!isJetDateMask(mask) && !mask.isEmpty())
            return formatJetNumber(toDayNumber(date, time), mask);
        return formatJetDate(date, time, mask);
    }
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        // True counts as -1, Jet's number for it, so without a mask it prints "-1".
        return formatJetNumber(value.toBool() ? -1 : 0, mask);
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Avoids the 15-digit limit of the double path, which would print 1234567890123456 as
        // "1.23456789012346E+15".
        if (mask.isEmpty())
            return QString::number(value.toLongLong());
        break;
    default:
        break;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    if (isJetDateMask(mask)) {
        // 2.5 with "yyyy-mm-dd hh:nn" gives "1900-01-01 12:00"; a number outside the date range
        // prints as a plain number instead.
        const QDateTime dt = fromDayNumber(number);
        if (!dt.isValid())
            return generalText(number, Dialect::Jet);
        return formatJetDate(dt.date(), dt.time(), mask);
    }
    return formatJetNumber(number, mask);
}

} // namespace zel::text
