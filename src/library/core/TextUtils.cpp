// Text, number and font routines shared by the windows.

#include "library/core/TextUtils.h"

#include "platform/text/FontTextParts.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/Pinyin.h"

#include <array>
#include <limits>

using zel::text::Gbk;

namespace zel {

namespace {

// Trims control characters and blanks (everything up to U+0020) at both ends, as the stored
// texts are trimmed everywhere else in the system.
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool allAsciiDigits(QStringView text)
{
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

// A run of decimal digits plus one, keeping its width: "099" gives "100", "0012" "0013", and a
// run of nines grows by one digit ("99" gives "100").
QString incrementDigits(const QString& digits)
{
    QString result = digits;
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        if (result[i] != u'9') {
            result[i] = QChar(result[i].unicode() + 1);
            return result;
        }
        result[i] = u'0';
    }
    return u'1' + result;
}

// a * b / c rounded half away from zero, in 64 bits.
qint64 mulDiv(qint64 a, qint64 b, qint64 c)
{
    const qint64 product = a * b;
    const qint64 half = c / 2;
    return product >= 0 ? (product + half) / c : (product - half) / c;
}

constexpr std::array<char16_t, 10> capitalDigits{u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
constexpr std::array<char16_t, 5> groupUnits{u'圆', u'万', u'亿', u'万', u'亿'};
constexpr std::array<char16_t, 4> positionUnits{0, u'拾', u'佰', u'仟'};
constexpr std::array<char16_t, 10> plainDigits{u'〇', u'一', u'二', u'三', u'四', u'五', u'六', u'七', u'八', u'九'};

constexpr int maxIntegerDigits = 4 * int(groupUnits.size());

// The integer part in capitals; the digits carry no leading zeros and are not "0".
//
// Each group of four digits from the right ends in its unit (圆, 万, 亿, then 万 and 亿 again,
// which read together with the 亿 of the third group: 壹万亿 is 10^12). A group of four zeros
// writes no unit of its own, except 圆, which is always written, and the 亿 of the third group,
// which the higher groups need. A zero writes "零" when the digit to its right is not zero and
// it is not the last digit of its group.
QString integerInWords(const QString& digits)
{
    const qsizetype length = digits.size();
    auto digitAt = [&](qsizetype i) { return digits[length - 1 - i].unicode() - u'0'; };
    auto groupHasDigit = [&](qsizetype group) {
        for (qsizetype i = group * 4; i < qMin(length, group * 4 + 4); ++i) {
            if (digitAt(i) != 0)
                return true;
        }
        return false;
    };

    QString words;
    for (qsizetype i = 0; i < length; ++i) {
        const int digit = digitAt(i);
        const qsizetype group = i / 4;
        const qsizetype position = i % 4;
        QString piece;
        if (position == 0) {
            if (digit != 0)
                piece += capitalDigits[digit];
            const bool writeUnit = digit != 0 || group == 0 || (group == 2 && length > 8) || groupHasDigit(group);
            if (writeUnit)
                piece += groupUnits[group];
        } else if (digit != 0) {
            piece += capitalDigits[digit];
            piece += positionUnits[position];
        } else if (digitAt(i - 1) != 0) {
            piece += u'零';
        }
        words.prepend(piece);
    }
    return words;
}

QString invalidAmount(const QString& amount)
{
    return QStringLiteral("“%1”不是有效的金额").arg(amount);
}

} // namespace

QStringList SplitString(const QString& text, QChar separator)
{
    QStringList items;
    qsizetype pos = 0;
    const qsizetype length = text.size();
    auto skipSeparators = [&] {
        while (pos < length && text.at(pos) == separator)
            ++pos;
    };

    skipSeparators();
    while (pos < length) {
        const qsizetype next = text.indexOf(separator, pos);
        if (next < 0)
            break;
        items << text.mid(pos, next - pos);
        pos = next + 1;
        if (pos == length) {
            // A single trailing separator: one empty last item.
            items << QString();
            return items;
        }
        skipSeparators();
    }
    if (pos < length)
        items << trimBlanks(text.mid(pos));
    return items;
}

QString IncrementCode(const QString& code)
{
    if (code.isEmpty())
        return QStringLiteral("1");
    if (code == u"9")
        return QStringLiteral("BH0001");

    QString result;
    const bool signedNumber = (code.startsWith(u'-') || code.startsWith(u'+')) && code.size() > 1
        && allAsciiDigits(QStringView(code).mid(1));
    bool ok = false;
    const qint64 value = signedNumber ? code.toLongLong(&ok) : 0;
    if (allAsciiDigits(code)) {
        result = incrementDigits(code);
    } else if (ok && value < std::numeric_limits<qint64>::max()) {
        result = QString::number(value + 1);
    } else {
        // Runs of digits and runs of other characters.
        QStringList runs;
        for (qsizetype i = 0; i < code.size();) {
            const bool digit = isAsciiDigit(code[i]);
            qsizetype end = i + 1;
            while (end < code.size() && isAsciiDigit(code[end]) == digit)
                ++end;
            runs << code.mid(i, end - i);
            i = end;
        }
        if (runs.size() > 1) {
            // The last digit run after a run of other characters; else the first run, which is
            // then a digit run (a code of two runs or more always holds one).
            qsizetype target = 0;
            for (qsizetype r = 1; r < runs.size(); ++r) {
                if (isAsciiDigit(runs[r][0]))
                    target = r;
            }
            runs[target] = incrementDigits(runs[target]);
            result = runs.join(QString());
        }
    }
    return PadLeftZeros(result, int(Gbk::byteLength(code)));
}

QString PadRightSpaces(const QString& text, int width)
{
    const qsizetype missing = width - Gbk::byteLength(text);
    return missing > 0 ? text + QString(missing, u' ') : text;
}

QString PadLeftZeros(const QString& text, int width)
{
    const qsizetype missing = width - Gbk::byteLength(text);
    return missing > 0 ? QString(missing, u'0') + text : text;
}

QString FontToString(const QFont& font, qint64 color)
{
    constexpr int pixelsPerInch = 96;
    int pixels = 0;
    int size = 0;
    if (font.pixelSize() > 0) {
        pixels = font.pixelSize();
        size = int(mulDiv(pixels, 72, pixelsPerInch));
    } else {
        size = qRound(font.pointSizeF());
        pixels = int(mulDiv(size, pixelsPerInch, 72));
    }
    const int pitch = font.fixedPitch() ? 2 : 0;
    auto flag = [](bool on) { return on ? u'y' : u'n'; };
    // Joined piece by piece: the family name may hold any character.
    return QString::number(color) + u'|' + QString::number(-pixels) + u'|' + font.family() + u'|'
        + QString::number(pitch & 0x7F) + u'|' + QString::number(pixelsPerInch) + u'|' + QString::number(size) + u'|'
        + flag(font.bold()) + flag(font.italic()) + flag(font.underline()) + flag(font.strikeOut());
}

void FontFromString(const QString& text, QFont& font, qint64* color)
{
    if (text.isEmpty())
        return;

    const zel::text::FontTextParts parts = zel::text::SplitFontText(text);
    auto number = [&](QStringView token, qint64 low, qint64 high) {
        bool ok = false;
        const qint64 value = token.toLongLong(&ok);
        if (!ok || value < low || value > high)
            throw ConversionError(QStringLiteral("字体“%1”中的“%2”不是有效的数字").arg(text, token));
        return value;
    };
    constexpr qint64 intMin = std::numeric_limits<int>::min();
    constexpr qint64 intMax = std::numeric_limits<int>::max();

    // A colour is a 32-bit value, written signed or unsigned.
    const qint64 newColor = number(parts.color, intMin, 0xFFFFFFFFLL);
    number(parts.height, intMin, intMax); // Height: Size below decides the size
    const qint64 pitch = number(parts.pitch, intMin, intMax);
    qint64 pixelsPerInch = number(parts.pixelsPerInch, intMin, intMax);
    const qint64 size = number(parts.size, intMin, intMax);

    if (pixelsPerInch <= 0)
        pixelsPerInch = 96;
    const qint64 pixels = mulDiv(qAbs(size), pixelsPerInch, 72);
    if (pixels > intMax)
        throw ConversionError(QStringLiteral("字体“%1”的大小超出范围").arg(text));

    if (color)
        *color = newColor;
    font.setFamily(parts.name.toString());
    font.setFixedPitch((pitch & 0x7F) == 2);
    if (pixels > 0)
        font.setPixelSize(int(pixels));
    font.setBold(parts.style(0));
    font.setItalic(parts.style(1));
    font.setUnderline(parts.style(2));
    font.setStrikeOut(parts.style(3));
}

int CompareControlPosition(const QRect& a, const QRect& b)
{
    if (a.top() != b.top())
        return a.top() < b.top() ? -1 : 1;
    if (a.left() != b.left())
        return a.left() < b.left() ? -1 : 1;
    return 0;
}

QString PinyinInitial(const QString& character)
{
    const QByteArray bytes = Gbk::encode(character);
    if (bytes.size() == 1)
        return character;
    if (bytes.isEmpty())
        return QStringLiteral("?");
    return QString(QChar::fromLatin1(zel::text::pinyinInitial(uchar(bytes.at(0)), uchar(bytes.at(1)))));
}

QStringList FilterByPinyinInitials(const QStringList& strings, const QString& pattern)
{
    QStringList kept;
    for (const QString& string : strings) {
        bool take = true;
        if (!trimBlanks(string).isEmpty()) {
            for (qsizetype j = 0; j < pattern.size() && take; ++j) {
                const QChar wanted = pattern.at(j);
                if (wanted == u'?' || wanted == u' ')
                    continue;
                take = j < string.size() && PinyinInitial(string.at(j)).toUpper() == QString(wanted.toUpper());
            }
        }
        if (take)
            kept << string;
    }
    return kept;
}

QString MoneyInWords(const QString& amount)
{
    QString text = amount;
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);

    const qsizetype dot = text.indexOf(u'.');
    QString integerPart = dot < 0 ? text : text.left(dot);
    const QString afterDot = dot < 0 ? QString() : text.mid(dot + 1);
    if (text.isEmpty() || (integerPart.isEmpty() && afterDot.isEmpty()) || !allAsciiDigits(integerPart)
        || !allAsciiDigits(afterDot))
        throw ConversionError(invalidAmount(amount));

    // Leading zeros do not count ("007" is seven, ".5" is half).
    qsizetype firstDigit = 0;
    while (firstDigit < integerPart.size() - 1 && integerPart.at(firstDigit) == u'0')
        ++firstDigit;
    integerPart = integerPart.mid(firstDigit);
    if (integerPart.isEmpty())
        integerPart = QStringLiteral("0");
    if (integerPart.size() > maxIntegerDigits)
        throw ConversionError(QStringLiteral("金额“%1”太大：大写金额最多%2位整数").arg(amount).arg(maxIntegerDigits));

    QString decimals = afterDot.left(2);
    const bool integerZero = integerPart == u"0";
    if (integerZero && (decimals.isEmpty() || decimals == u"00"))
        return QStringLiteral("人民币零圆整");
    if (dot >= 0 && decimals.isEmpty())
        return QString();
    if (decimals.size() == 1)
        decimals += u'0';

    QString words = integerZero ? QString() : integerInWords(integerPart);
    if (decimals.isEmpty() || decimals == u"00") {
        words += u'整';
    } else {
        const int jiao = decimals.at(0).unicode() - u'0';
        const int fen = decimals.at(1).unicode() - u'0';
        if (jiao != 0)
            words += QString(capitalDigits[jiao]) + u'角';
        else if (!integerZero)
            words += u'零';
        if (fen != 0)
            words += QString(capitalDigits[fen]) + u'分';
    }
    return negative ? u'负' + words : words;
}

QString ChineseDate(const QString& date)
{
    auto part = [&](qsizetype from, qsizetype count) {
        const QString digits = date.mid(from, count);
        if (digits.isEmpty() || !allAsciiDigits(digits))
            throw ConversionError(QStringLiteral("“%1”不是有效的日期").arg(date));
        return digits.toInt();
    };
    const int year = part(0, 4);
    const int month = part(5, 2);
    const int day = part(8, 2);
    return YearInWords(year) + u'年' + NumberInWords(month) + u'月' + NumberInWords(day) + u'日';
}

QString NumberInWords(int n)
{
    if (n < 0 || n > 99)
        throw ConversionError(QStringLiteral("%1 不在 0 到 99 之间").arg(n));
    if (n < 10)
        return QString(plainDigits[n]);
    QString words;
    if (n >= 20)
        words += plainDigits[n / 10];
    words += u'十';
    if (n % 10 != 0)
        words += plainDigits[n % 10];
    return words;
}

QString YearInWords(int year)
{
    if (year < 0 || year > 9999)
        throw ConversionError(QStringLiteral("年份 %1 不在 0 到 9999 之间").arg(year));
    QString words;
    for (int unit = 1000; unit >= 10; unit /= 10) {
        if (year >= unit)
            words += plainDigits[(year / unit) % 10];
    }
    words += plainDigits[year % 10];
    return words;
}

QString NameKey(const QString& name)
{
    QString key = name;
    while (!key.isEmpty() && key.back() == QLatin1Char(' '))
        key.chop(1);
    return key.toCaseFolded();
}

const std::array<QString, 8>& WeekDayNames()
{
    static const std::array<QString, 8> names = {
        QString(),
        QStringLiteral("星期日"),
        QStringLiteral("星期一"),
        QStringLiteral("星期二"),
        QStringLiteral("星期三"),
        QStringLiteral("星期四"),
        QStringLiteral("星期五"),
        QStringLiteral("星期六"),
    };
    return names;
}

} // namespace zel
