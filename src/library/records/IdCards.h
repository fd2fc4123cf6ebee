#pragma once
// Citizen identity-card numbers (身份证号): the check and report of a number, the conversion of
// the old fifteen-digit form to eighteen digits, the person fields of a record filled from its
// number, and ages and years of service counted to today (today from the clock of Clock.h).
//
// An eighteen-digit number is six digits of region, the birth date yyyymmdd, a three-digit
// sequence whose last digit is odd for men, and a check character. The region names come from
// the library's table SFZ (BM the six-digit code, DQ the region's name, JG the native-place
// text), which the system does not create.

#include <QDate>
#include <QString>

namespace zel::db {
class DataSet;
}

namespace zel {

// The number last examined by IdCardInfo, in eighteen digits, and the native place (JG) of its
// region; both empty after a number that is not valid.
extern QString IdCardNumber;
extern QString IdCardRegion;

// Checks a number (trimmed; fifteen digits are converted first) and writes the report, lines
// separated by CR LF: "查身份证：" and the number as typed, "原户籍地：" and the region when
// SFZ knows its six digits (else the first four followed by "00", else the first two followed
// by "0000"), "出生日期：" yyyy年mm月dd日, "新身份证：" and the eighteen digits for a converted
// number, and the sex line "性　  别：男" or "性　  别: 女". Sets IdCardNumber and IdCardRegion.
// A number of another length gets the report "输入的身份证号码不对，应该是15或者18位", one with a
// month or day out of range, a character other than a digit or X, or no sex digit gets
// "输入身份证号码无效，请检查"; both return false and leave IdCardNumber empty. True when the
// number is valid and its birth date is a date of the calendar.
bool IdCardInfo(const QString& number, QString& report);

// The check character of an eighteen-digit number from its first seventeen digits (the weighted
// sum modulo 11 of GB 11643, a lower-case "x" for 2); a null character when those are not 17
// digits.
QChar IdCardCheckCharacter(const QString& number);
// True when the (trimmed) eighteen-character number ends in another check character than its
// first seventeen digits give (X in either case); false for any other text.
bool IdCardCheckCharacterWrong(const QString& number);

// The eighteen-digit form of a fifteen-digit number: century "19" inserted after the region
// (fifteen-digit numbers were issued before 2000) and the check character of the weighted sum
// of the seventeen digits (a lower-case "x" for 2). Empty for any other text.
QString Convert15To18(const QString& number);

// Fills the person fields of the dataset's current record (in edit or insert state) from its
// 身份证号: the birth date into 出生年月 and 出生日期, the native place into 籍贯, 男 or 女 into
// 性别, then FillAgeAndSeniority; in the application 人员档案 also the retirement date 退休时间
// (the birth date plus 60 years for men, 50 for women, as "1960/3/7"). A field the dataset does
// not have is skipped. Nothing is written when the number is empty or not valid. Never throws.
// The title is the application of the window the record belongs to.
void FillFromIdNumber(zel::db::DataSet& source, const QString& title);

// 年龄 from the birth date (出生年月, or 出生日期 when that is not there or empty) and 工龄 from
// the start of work (工作时间, or 参加工作时间), each counted by YearsToToday; a target that is
// missing or a date that is empty leaves that field as it is. Never throws.
void FillAgeAndSeniority(zel::db::DataSet& source);

// Today's year less the year of the date, plus one once the anniversary has passed: for
// 1 March 2000 it is 18 on 1 February and on 1 March 2018, and 19 on 2 March 2018. Throws
// ConversionError for an invalid date.
int YearsToToday(const QDate& date);
// The same count to a given day instead of today; both dates valid.
int YearsBetween(const QDate& date, const QDate& today);

// Whether the dataset has the field and its value can be read.
bool FieldReadable(const QString& name, const zel::db::DataSet& source);

} // namespace zel
