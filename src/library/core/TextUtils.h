#pragma once
// Text routines shared by the windows: splitting lists, incrementing codes, filling texts to a
// width, the font text of the record-form layouts, the tab-order comparer, pinyin initials and
// the pinyin search over value lists, money amounts in Chinese capitals, dates in Chinese
// numerals and the spacing of short captions.
//
// Widths and lengths count GBK bytes, as the files and the library hold the texts: a Chinese
// character is two bytes wide.

#include "platform/base/Error.h"
#include "platform/text/FieldText.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>

namespace zel {

// A text that does not convert to the number, amount, date or font it should hold.
class ConversionError : public zel::Error {
public:
    using Error::Error;
};

// The items of a separated list. Leading separators and separators repeated in the middle give
// no items; a single trailing separator gives one empty last item, two or more give none. Only
// the last item is trimmed.  ",a,b," gives a, b, "";  " a , b " gives " a ", "b".
QStringList SplitString(const QString& text, QChar separator);

// A field or table name as the library compares names (letter case and trailing blanks ignored),
// for keys of a hash.
QString NameKey(const QString& name);

// The code after the given one: "" gives "1", "9" gives "BH0001", a number gives the number
// plus one, otherwise the last digit run that follows other characters (else the first run) is
// incremented within the code ("AB12" gives "AB13", "12AB" gives "13AB", "ZX099" gives "ZX100").
// The result is filled with "0" on the left to the code's length; a code without both digits
// and other characters gives only those zeros ("AB" gives "00"). Digit runs of any length count
// on; this never fails.
QString IncrementCode(const QString& code);

// The text followed by blanks, or preceded by "0" characters, up to the width in GBK bytes; a
// text as wide or wider comes back unchanged.
QString PadRightSpaces(const QString& text, int width);
QString PadLeftZeros(const QString& text, int width);

// The font text of the layouts, "Color|Height|Name|Pitch|PixelsPerInch|Size|" followed by
// y or n for bold, italic, underline and strike-out: "-16777208|-12|宋体|0|96|9|nnnn".
// Color is a TColor value (it may name a system colour, such as clWindowText, -16777208), which
// a QFont does not carry. Height is the font's em height in pixels (negative) at PixelsPerInch,
// Size its points; Pitch is 2 for a fixed-pitch font, else 0. A font with a point size is
// written at 96 pixels per inch.
QString FontToString(const QFont& font, qint64 color);

// Reads a font text into the font (and the colour, when asked): the pixel size becomes
// Size * PixelsPerInch / 72 (Size wins over Height; a Size of 0 keeps the font's size), the
// family Name, fixed pitch when Pitch is 2, and the four styles. An empty text changes nothing.
// A number that does not read throws ConversionError and changes nothing.
void FontFromString(const QString& text, QFont& font, qint64* color = nullptr);

// Sort comparer of two control geometries: top to bottom, then left to right. Negative when a
// comes first, 0 when both are at the same place, positive otherwise.
int CompareControlPosition(const QRect& a, const QRect& b);

// The pinyin initial ("A".."Z") of the first character of a text, taken from its first two GBK
// bytes; "[" for a level-2 character without a reading, "?" for any other two-byte start. A
// text of one GBK byte comes back unchanged, an empty text gives "?".
QString PinyinInitial(const QString& character);

// The strings, in order, whose characters have the pattern's letters as pinyin initials: for
// every position of the pattern that is neither "?" nor a blank, the string's character at that
// position must have that letter (either case) as its initial, and a position beyond the end of
// the string fails. A one-byte character stands for itself, in either case. A string that is
// blank after trimming is always kept.
QStringList FilterByPinyinInitials(const QStringList& strings, const QString& pattern);

// An amount in Chinese capitals for cheques and vouchers: "101" gives "壹佰零壹圆整",
// "1010.5" gives "壹仟零壹拾圆伍角", "0.05" gives "伍分", "100000001" gives "壹亿零壹圆整", zero
// gives "人民币零圆整", a negative amount starts with "负". Digits after the second decimal
// are cut off; a "." followed by no digit gives an empty text. An amount with a character that
// is not a digit, an empty amount, or more than 20 integer digits throws ConversionError.
QString MoneyInWords(const QString& amount);

// A "yyyy-mm-dd" date in Chinese numerals: "2018-09-18" gives "二〇一八年九月十八日". The year
// is read from characters 1 to 4, the month from 6 and 7, the day from 9 and 10; a part that is
// not a number throws ConversionError.
QString ChineseDate(const QString& date);

// 0..99 in Chinese numerals: 9 gives "九", 10 "十", 15 "十五", 20 "二十", 31 "三十一".
// Another number throws ConversionError.
QString NumberInWords(int n);

// A year digit by digit: 2018 gives "二〇一八". Only 0..9999; another year throws
// ConversionError.
QString YearInWords(int year);

using zel::text::SpaceCaption;

// The weekday names indexed 1..7 from Sunday ("星期日" .. "星期六"); [0] is empty.
const std::array<QString, 8>& WeekDayNames();

} // namespace zel
