// Number and date masks: Delphi's FormatFloat/FormatDateTime and Jet's Format().

#include "platform/text/DelphiFormat.h"

#include <QtTest>

#include <limits>

using namespace zel::text;

// Pins down how numbers and dates turn into text under two mask dialects that look alike but
// differ in detail: Delphi's, through formatFloat and formatDateTime, and Jet's, through
// formatJet. Further tests cover the choice between date and number masks and the plain number
// texts of both dialects. Qt Test runs each slot ending in _data before its partner and then calls
// the partner once per row, with the columns fetched by name and type. The rows hold no shared
// state, so they can be reordered or extended freely, but a changed expectation in one dialect
// says nothing about the other.
class TestDelphiFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatFloat_data();
    void formatFloat();
    void formatDateTime_data();
    void formatDateTime();
    void formatJet_data();
    void formatJet();
    void dateMaskKind_data();
    void dateMaskKind();
    void jetNumberText_data();
    void jetNumberText();
    void floatToStr_data();
    void floatToStr();
};

void TestDelphiFormat::formatFloat_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Grouping and decimals.
    QTest::newRow("standard") << u"#,##0.00"_qs << 1234567.891 << u"1,234,567.89"_qs;
    QTest::newRow("group negative") << u"#,##0"_qs << -1234.0 << u"-1,234"_qs;
    // The separator appears only when there are digits on both sides of it, so the comma in the
    // mask leaves nothing behind for 999.
    QTest::newRow("group below 1000") << u"#,##0"_qs << 999.0 << u"999"_qs;
    QTest::newRow("optional decimals dropped") << u"#,##0.##"_qs << 1000.0 << u"1,000"_qs;
    QTest::newRow("grid masks 3 digits") << u"###,###,###"_qs << 123456789.0 << u"123,456,789"_qs;
    // Digit places set a minimum, not a limit: ten digits under a nine-place mask are all shown,
    // and grouping continues to the left.
    QTest::newRow("more digits than places") << u"###,###,###"_qs << 1234567890.0 << u"1,234,567,890"_qs;
    QTest::newRow("dollar prefix") << u"$###,###,###.00"_qs << 1234.5 << u"$1,234.50"_qs;
    QTest::newRow("dollar suffix") << u"###,###,###.00$"_qs << 1234.5 << u"1,234.50$"_qs;
    // The position of the commas does not matter. Their presence turns on grouping by three, so a
    // mask with pairs still gives 123,456,789.
    QTest::newRow("indian-looking commas still group by 3")
        << u"￥##,##,##,###"_qs << 123456789.0 << u"￥123,456,789"_qs;
    // The sign goes before the whole formatted text, ahead of a literal prefix. Jet's Currency
    // format below puts it after the currency sign instead.
    QTest::newRow("minus before the literal") << u"$###,###,###"_qs << -5.0 << u"-$5"_qs;
    QTest::newRow("yuan suffix negative") << u"###,###,###.00￥"_qs << -1234.5 << u"-1,234.50￥"_qs;

    // Optional digits and zero.
    QTest::newRow("# of zero is empty") << u"#"_qs << 0.0 << QString();
    QTest::newRow("#.## of zero is empty") << u"#.##"_qs << 0.0 << QString();
    QTest::newRow("#.## trims zeros") << u"#.##"_qs << 2.5 << u"2.5"_qs;
    QTest::newRow("#.## whole") << u"#.##"_qs << 2.0 << u"2"_qs;
    QTest::newRow("#.## rounds") << u"#.##"_qs << 3.14159 << u"3.14"_qs;
    // Without a 0 before the point no integer digit is forced, so 0.5 starts with the point.
    QTest::newRow("#.00 no leading zero") << u"#.00"_qs << 0.5 << u".50"_qs;
    QTest::newRow("##.00") << u"##.00"_qs << 5.0 << u"5.00"_qs;
    QTest::newRow("leading zeros") << u"00000"_qs << 42.0 << u"00042"_qs;
    // The sign takes up none of the forced places: -1.5 still gets four integer digits after the
    // minus.
    QTest::newRow("leading zeros negative") << u"0000.00"_qs << -1.5 << u"-0001.50"_qs;
    QTest::newRow("0.0# forced and optional") << u"0.0#"_qs << 1.0 << u"1.0"_qs;

    // Rounding: half away from zero on 15 significant digits; no "-0".
    QTest::newRow("half up") << u"0"_qs << 2.5 << u"3"_qs;
    QTest::newRow("half away from zero") << u"0"_qs << -2.5 << u"-3"_qs;
    // The double nearest 1.005 lies slightly below it, so rounding the binary value directly to
    // two places would give 1.00. Reducing it to 15 significant digits first restores 1.005, which
    // then rounds up to 1.01.
    QTest::newRow("1.005 as written") << u"0.00"_qs << 1.005 << u"1.01"_qs;
    QTest::newRow("carry into new digit") << u"#,##0.00"_qs << 999.999 << u"1,000.00"_qs;
    // The sign is settled after rounding, so a value that becomes zero loses its minus.
    QTest::newRow("negative rounding to zero") << u"0.00"_qs << -0.001 << u"0.00"_qs;
    QTest::newRow("tiny to zero") << u"0.##"_qs << 0.001 << u"0"_qs;
    // The 15-digit step: an exact binary tie rounds away from zero, as the shown value does.
    QTest::newRow("2.675 as shown") << u"0.00"_qs << 2.675 << u"2.68"_qs;
    // The value has 16 significant digits and is exact in binary, so the 15-digit step itself
    // meets a tie. Away from zero gives .13; rounding half to even would give .12.
    QTest::newRow("exact tie at the 16th digit") << u"0.00"_qs << 1234567890123.125 << u"1234567890123.13"_qs;
    QTest::newRow("exact tie, negative") << u"#,##0.00"_qs << -1234567890123.125 << u"-1,234,567,890,123.13"_qs;
    QTest::newRow("exact tie of a half") << u"0"_qs << 100000000000000.5 << u"100000000000001"_qs;

    // Sections.
    QTest::newRow("negative section") << u"0.00;(0.00);零"_qs << -3.456 << u"(3.46)"_qs;
    QTest::newRow("zero section") << u"0.00;(0.00);零"_qs << 0.0 << u"零"_qs;
    // The section is chosen by the rounded value: 0.001 becomes 0.00 in the first section and then
    // moves to the zero section.
    QTest::newRow("rounds into zero section") << u"0.00;(0.00);零"_qs << 0.001 << u"零"_qs;
    // An empty negative section falls back to the first one, and the minus comes back with it.
    QTest::newRow("empty negative section") << u"0.00;;zero"_qs << -2.0 << u"-2.00"_qs;
    QTest::newRow("empty sections are general") << u";;"_qs << 0.5 << u"0.5"_qs;
    QTest::newRow("empty sections, negative") << u";;"_qs << -1234.5 << u"-1234.5"_qs;
    QTest::newRow("empty sections, zero") << u";;"_qs << 0.0 << u"0"_qs;
    // An empty first section means general notation for positive values, even though the section
    // after it has a mask. The next row shows that the negative section is still used, without a
    // minus.
    QTest::newRow("empty positive section") << u";0.00"_qs << 0.5 << u"0.5"_qs;
    QTest::newRow("negative section after an empty one") << u";0.00"_qs << -0.5 << u"0.50"_qs;
    // A quoted semicolon does not split the mask. It stays between the two digit places, so 12 is
    // shown as 1;2.
    QTest::newRow("semicolon inside quotes") << u"0\";\"0"_qs << 12.0 << u"1;2"_qs;

    // Literals and scientific.
    QTest::newRow("double-quoted literal") << u"\"合计:\"#,##0.00"_qs << 1234.0 << u"合计:1,234.00"_qs;
    QTest::newRow("single-quoted literal") << u"0'#'"_qs << 7.0 << u"7#"_qs;
    QTest::newRow("literal between digits") << u"00-00"_qs << 1234.0 << u"12-34"_qs;
    // The point is written together with the first decimal shown, not where it stands in the mask,
    // so a literal between them comes out before the point. The forced 0 in the second decimal
    // place also makes the optional place before it show its zero.
    QTest::newRow("literal after the point") << u".'lit'#0"_qs << 0.05 << u"lit.05"_qs;
    QTest::newRow("literal after the point, integer digits") << u".'lit'#0"_qs << 12.05 << u"12lit.05"_qs;
    QTest::newRow("literal after the point, zeros") << u"0.\"元\"00"_qs << 1.5 << u"1元.50"_qs;
    // With no decimals to show the point is never written, but the literal after it remains.
    QTest::newRow("literal after an unshown point") << u"0.'x'##"_qs << 5.0 << u"5x"_qs;
    // The percent sign does not scale in this dialect, so 0.25 rounds to 0. The same mask gives
    // 25% in formatJet.
    QTest::newRow("percent is a literal") << u"0%"_qs << 0.25 << u"0%"_qs;
    QTest::newRow("E+") << u"0.00E+00"_qs << 12345.0 << u"1.23E+04"_qs;
    QTest::newRow("E+ small") << u"0.00E+00"_qs << 0.000123 << u"1.23E-04"_qs;
    // E- writes a sign for negative exponents only, while E+ writes one for both. The zeros after
    // it set the minimum number of exponent digits.
    QTest::newRow("E- positive exponent") << u"0.0E-0"_qs << 12345.0 << u"1.2E4"_qs;
    // 9.96 rounds to 10.0 at one decimal, so the mantissa has to be brought back to 1.0 and the
    // exponent raised by one.
    QTest::newRow("E+ carry") << u"0.0E+0"_qs << 9.96 << u"1.0E+1"_qs;
    QTest::newRow("E+ zero") << u"0.00E+00"_qs << 0.0 << u"0.00E+00"_qs;

    // Beyond a fixed mask.
    QTest::newRow("huge falls back") << u"#,##0"_qs << 1e20 << u"1E20"_qs;
    QTest::newRow("empty mask") << QString() << 1.5 << u"1.5"_qs;
    QTest::newRow("nan") << u"0.00"_qs << std::numeric_limits<double>::quiet_NaN() << u"NAN"_qs;
    QTest::newRow("-inf") << u"0.00"_qs << -std::numeric_limits<double>::infinity() << u"-INF"_qs;
}

void TestDelphiFormat::formatFloat()
{
    QFETCH(QString, mask);
    QFETCH(double, value);
    QFETCH(QString, expected);
    // The qualified name is required: inside the class, plain formatFloat would find the test
    // slot, which takes no arguments. The other test slots named like library functions need it
    // for the same reason.
    QCOMPARE(zel::text::formatFloat(mask, value), expected);
}

void TestDelphiFormat::formatDateTime_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("expected");

    // The parts of this time are all different, so a mask letter that picks the wrong part shows
    // up in the text. The single-digit parts also tell padded from unpadded forms.
    const QDateTime morning(QDate(2018, 1, 5), QTime(9, 7, 3, 45)); // a Friday
    const QDateTime evening(QDate(2018, 12, 31), QTime(21, 5, 0));
    const QDateTime midnight(QDate(2018, 1, 5), QTime(0, 0));

    QTest::newRow("iso date") << u"yyyy-mm-dd"_qs << morning << u"2018-01-05"_qs;
    // The slash is a placeholder for the date separator, which is a hyphen here, and so is not
    // copied as written.
    QTest::newRow("slash is the date separator") << u"yyyy/mm/dd"_qs << morning << u"2018-01-05"_qs;
    QTest::newRow("short parts") << u"yy-m-d"_qs << morning << u"18-1-5"_qs;
    QTest::newRow("y is two digits") << u"y"_qs << morning << u"18"_qs;
    QTest::newRow("mm after hh is minutes") << u"hh:mm:ss"_qs << morning << u"09:07:03"_qs;
    QTest::newRow("mm after date then hh") << u"yyyy-mm-dd hh:mm"_qs << morning << u"2018-01-05 09:07"_qs;
    QTest::newRow("mm without hh is month") << u"mm:ss"_qs << morning << u"01:03"_qs;
    // A quoted literal between the hour and mm does not break their link, so mm still means
    // minutes.
    QTest::newRow("mm after a quoted text after h") << u"h\"点\"mm\"分\""_qs << morning << u"9点07分"_qs;
    QTest::newRow("single letters") << u"h:n:s"_qs << morning << u"9:7:3"_qs;
    // The same two letters are read twice with different meanings: the first MM is month 12, and
    // the second, following HH, is minute 05.
    QTest::newRow("upper case backup stamp") << u"YYMMDDHHMM"_qs << evening << u"1812312105"_qs;
    QTest::newRow("chinese date") << u"YYYY年MM月DD日"_qs << morning << u"2018年01月05日"_qs;
    QTest::newRow("day name") << u"dddd"_qs << morning << u"星期五"_qs;
    QTest::newRow("short day name") << u"ddd"_qs << evening << u"星期一"_qs;
    QTest::newRow("month name") << u"mmmm"_qs << evening << u"十二月"_qs;
    QTest::newRow("short date") << u"ddddd"_qs << morning << u"2018-01-05"_qs;
    QTest::newRow("long date") << u"dddddd"_qs << morning << u"2018年1月5日"_qs;
    QTest::newRow("c with time") << u"c"_qs << morning << u"2018-01-05 09:07:03"_qs;
    // The c format leaves out the time when it is exactly midnight.
    QTest::newRow("c at midnight") << u"c"_qs << midnight << u"2018-01-05"_qs;
    QTest::newRow("empty mask is c") << QString() << evening << u"2018-12-31 21:05:00"_qs;
    QTest::newRow("t and tt") << u"t|tt"_qs << morning << u"09:07|09:07:03"_qs;
    QTest::newRow("milliseconds") << u"ss.zzz"_qs << morning << u"03.045"_qs;
    QTest::newRow("am/pm keeps its case") << u"hh:nn am/pm"_qs << evening << u"09:05 pm"_qs;
    QTest::newRow("AM/PM upper") << u"h AM/PM"_qs << morning << u"9 AM"_qs;
    QTest::newRow("a/p") << u"h:nn a/p"_qs << evening << u"9:05 p"_qs;
    QTest::newRow("ampm is 上午/下午") << u"h ampm"_qs << evening << u"9 下午"_qs;
    QTest::newRow("noon on 12-hour clock")
        << u"h am/pm"_qs << QDateTime(QDate(2018, 1, 5), QTime(12, 0)) << u"12 pm"_qs;
    QTest::newRow("midnight on 12-hour clock") << u"hh am/pm"_qs << midnight << u"12 am"_qs;
    // The marker affects hours on either side of it. Midnight is hour 12 on this clock, never 0.
    QTest::newRow("hour after the marker, midnight") << u"am/pm hh"_qs << midnight << u"am 12"_qs;
    QTest::newRow("hour after the marker, evening") << u"ampm h:nn"_qs << evening << u"下午 9:05"_qs;
    QTest::newRow("hour after a/p, midnight") << u"a/p hh"_qs << midnight << u"a 12"_qs;
    // An hour looks ahead for a marker only as far as the next hour, so the first hh stays on the
    // 24-hour clock at 21 while the second becomes 09.
    QTest::newRow("look-ahead stops at the next h") << u"hh|hh am/pm"_qs << evening << u"21|09 pm"_qs;
    QTest::newRow("hours on both sides of the marker") << u"h am/pm h"_qs << evening << u"9 pm 9"_qs;
    QTest::newRow("quoted letters are literal") << u"'yyyy'yyyy"_qs << morning << u"yyyy2018"_qs;
    QTest::newRow("unknown letters stay") << u"yyyy x"_qs << morning << u"2018 x"_qs;
    QTest::newRow("invalid date") << u"yyyy-mm-dd"_qs << QDateTime() << QString();
}

void TestDelphiFormat::formatDateTime()
{
    QFETCH(QString, mask);
    QFETCH(QDateTime, value);
    QFETCH(QString, expected);
    QCOMPARE(zel::text::formatDateTime(mask, value), expected);
}

void TestDelphiFormat::formatJet_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");

    const QVariant stamp = QDateTime(QDate(2018, 1, 5), QTime(10, 20, 30));

    // Named number formats (any case).
    QTest::newRow("Currency") << QVariant(1234.5) << u"Currency"_qs << u"￥1,234.50"_qs;
    // The minus follows the currency sign here, unlike the Delphi rows where it precedes a literal
    // prefix. The lower-case name checks that names match in any case.
    QTest::newRow("Currency negative") << QVariant(-1234.5) << u"currency"_qs << u"￥-1,234.50"_qs;
    QTest::newRow("Fixed") << QVariant(1234.5) << u"Fixed"_qs << u"1234.50"_qs;
    QTest::newRow("Standard") << QVariant(1234.5) << u"Standard"_qs << u"1,234.50"_qs;
    QTest::newRow("Percent") << QVariant(0.256) << u"Percent"_qs << u"25.60%"_qs;
    QTest::newRow("General Number") << QVariant(1234.5) << u"General Number"_qs << u"1234.5"_qs;
    QTest::newRow("Scientific") << QVariant(12345) << u"Scientific"_qs << u"1.23E+04"_qs;
    QTest::newRow("Yes/No true") << QVariant(-1) << u"Yes/No"_qs << u"Yes"_qs;
    QTest::newRow("Yes/No false") << QVariant(0) << u"yes/no"_qs << u"No"_qs;
    QTest::newRow("True/False") << QVariant(true) << u"True/False"_qs << u"True"_qs;
    QTest::newRow("On/Off") << QVariant(0.0) << u"On/Off"_qs << u"Off"_qs;

    // Number masks: Jet scales "%", escapes with "\", always shows a written point.
    QTest::newRow("percent scales") << QVariant(0.25) << u"0%"_qs << u"25%"_qs;
    // Jet keeps the point even with no decimals after it, where formatFloat gives a bare 2 for the
    // value 2.0 under this mask.
    QTest::newRow("point always shown") << QVariant(5) << u"#.##"_qs << u"5."_qs;
    QTest::newRow("point before the first decimal") << QVariant(5) << u"0.\"x\"00"_qs << u"5x.00"_qs;
    // A forced decimal in the row above pulls the point past the literal. Here no decimal is
    // shown, so the point stays where the mask has it, ahead of the x.
    QTest::newRow("point kept without decimals") << QVariant(5) << u"0.\"x\"##"_qs << u"5.x"_qs;
    QTest::newRow("empty sections are general") << QVariant(0.5) << u";;"_qs << u"0.5"_qs;
    QTest::newRow("grouping") << QVariant(qint64(1234567)) << u"#,##0"_qs << u"1,234,567"_qs;
    QTest::newRow("backslash escape") << QVariant(5) << u"\\(0\\)"_qs << u"(5)"_qs;
    // Single quotes do not quote in this dialect. They are printed, and the 0 between them is
    // still a digit place.
    QTest::newRow("single quote is literal") << QVariant(5) << u"'0'"_qs << u"'5'"_qs;
    // This is 2 to the 53rd plus 1, which a double cannot hold, so integers without a mask must
    // not pass through one.
    QTest::newRow("no mask integer") << QVariant(qint64(9007199254740993)) << QString() << u"9007199254740993"_qs;
    QTest::newRow("no mask real") << QVariant(3.0) << QString() << u"3"_qs;

    // Date masks; "mm" after an hour and "n" are minutes.
    QTest::newRow("yyyy-mm-dd") << stamp << u"yyyy-mm-dd"_qs << u"2018-01-05"_qs;
    QTest::newRow("yyyy") << stamp << u"yyyy"_qs << u"2018"_qs;
    QTest::newRow("mm") << stamp << u"mm"_qs << u"01"_qs;
    QTest::newRow("yyyymm") << stamp << u"yyyymm"_qs << u"201801"_qs;
    QTest::newRow("chinese") << stamp << u"yyyy年mm月dd日"_qs << u"2018年01月05日"_qs;
    QTest::newRow("hh:mm") << stamp << u"hh:mm"_qs << u"10:20"_qs;
    QTest::newRow("hh:nn:ss") << stamp << u"hh:nn:ss"_qs << u"10:20:30"_qs;
    // A lone y is the day of the year in Jet, but the two-digit year in formatDateTime.
    QTest::newRow("y is day of year") << stamp << u"y"_qs << u"5"_qs;
    QTest::newRow("q") << QVariant(QDate(2018, 8, 1)) << u"q"_qs << u"3"_qs;
    QTest::newRow("w, 1 = Sunday") << stamp << u"w"_qs << u"6"_qs;
    // 1 January 2018 was a Monday and weeks start on Sunday, so week 1 ends on Saturday the 6th
    // and the 7th opens week 2.
    QTest::newRow("ww") << QVariant(QDate(2018, 1, 7)) << u"ww"_qs << u"2"_qs;
    QTest::newRow("dddd") << stamp << u"dddd"_qs << u"星期五"_qs;
    QTest::newRow("escaped letter") << stamp << u"yyyy\\y"_qs << u"2018y"_qs;
    QTest::newRow("AM/PM") << stamp << u"hh:nn AM/PM"_qs << u"10:20 AM"_qs;
    QTest::newRow("AM/PM before the hour")
        << QVariant(QDateTime(QDate(2018, 1, 5), QTime(0, 30))) << u"AM/PM hh:nn"_qs << u"AM 12:30"_qs;

    // Named date formats and the general date.
    QTest::newRow("Short Date") << stamp << u"Short Date"_qs << u"2018-01-05"_qs;
    QTest::newRow("Long Date") << stamp << u"Long Date"_qs << u"2018年1月5日"_qs;
    QTest::newRow("Long Time") << stamp << u"Long Time"_qs << u"10:20:30"_qs;
    QTest::newRow("Short Time") << stamp << u"short time"_qs << u"10:20"_qs;
    QTest::newRow("Medium Date") << stamp << u"Medium Date"_qs << u"18-01-05"_qs;
    QTest::newRow("Medium Time") << QVariant(QDateTime(QDate(2018, 1, 5), QTime(21, 5))) << u"medium time"_qs
                                 << u"09:05 下午"_qs;
    QTest::newRow("General Date") << stamp << u"General Date"_qs << u"2018-01-05 10:20:30"_qs;
    QTest::newRow("no mask date-time") << stamp << QString() << u"2018-01-05 10:20:30"_qs;
    QTest::newRow("no mask midnight") << QVariant(QDateTime(QDate(2018, 1, 5), QTime(0, 0))) << QString()
                                      << u"2018-01-05"_qs;
    QTest::newRow("no mask date") << QVariant(QDate(2018, 1, 5)) << QString() << u"2018-01-05"_qs;
    QTest::newRow("no mask time") << QVariant(QTime(10, 20, 30)) << QString() << u"10:20:30"_qs;
    QTest::newRow("c") << stamp << u"c"_qs << u"2018-01-05 10:20:30"_qs;

    // Day numbers between dates and numbers.
    QTest::newRow("number with date mask") << QVariant(43105.5) << u"yyyy-mm-dd hh:nn"_qs << u"2018-01-05 12:00"_qs;
    QTest::newRow("date with number mask") << QVariant(QDate(2018, 1, 5)) << u"0"_qs << u"43105"_qs;

    // Numbers no mask can show come back as Jet writes them: a percent that overflows when
    // scaled, a day number outside the years 100 to 9999, NaN and infinities.
    const double inf = std::numeric_limits<double>::infinity();
    // Scaling by 100 gives 1e302, still within a double's range, so the mask applies and prints 1
    // followed by 302 zeros.
    QTest::newRow("percent just below overflow")
        << QVariant(1e300) << u"0%"_qs << u"1"_qs + QString(302, u'0') + u"%"_qs;
    // 1e307 times 100 exceeds the largest double, about 1.8e308. The text then shows the original
    // value, not the scaled one, and has no percent sign.
    QTest::newRow("percent overflows") << QVariant(1e307) << u"0%"_qs << u"1E+307"_qs;
    QTest::newRow("Percent overflows") << QVariant(1e308) << u"Percent"_qs << u"1E+308"_qs;
    QTest::newRow("negative percent overflows") << QVariant(-1e307) << u"#,##0.00%"_qs << u"-1E+307"_qs;
    QTest::newRow("percent of infinity") << QVariant(-inf) << u"0%"_qs << u"-INF"_qs;
    // The last day is accepted up to its fraction: 2958465.5 is noon on 31 December 9999, while
    // 2958466 is already out of range and is printed as a number.
    QTest::newRow("last day number") << QVariant(2958465.5) << u"yyyy-mm-dd hh:nn"_qs << u"9999-12-31 12:00"_qs;
    QTest::newRow("first day number") << QVariant(-657434.0) << u"yyyy-mm-dd"_qs << u"0100-01-01"_qs;
    QTest::newRow("day number after 9999") << QVariant(2958466.0) << u"yyyy"_qs << u"2958466"_qs;
    QTest::newRow("day number before 100") << QVariant(-657435.0) << u"yyyy"_qs << u"-657435"_qs;
    QTest::newRow("huge day number") << QVariant(1e300) << u"yyyy"_qs << u"1E+300"_qs;
    QTest::newRow("huge negative day number") << QVariant(-1e300) << u"Short Date"_qs << u"-1E+300"_qs;
    QTest::newRow("infinite day number") << QVariant(inf) << u"yyyy"_qs << u"INF"_qs;
    QTest::newRow("-infinite day number") << QVariant(-inf) << u"yyyy-mm-dd"_qs << u"-INF"_qs;
    QTest::newRow("NaN day number") << QVariant(std::numeric_limits<double>::quiet_NaN()) << u"yyyy"_qs << u"NAN"_qs;

    // Texts and nulls.
    QTest::newRow("text unchanged") << QVariant(u"abc"_qs) << u"0.00"_qs << u"abc"_qs;
    QTest::newRow("null") << QVariant() << u"0.00"_qs << QString();
    // The variant does hold a QDate, just not a valid one, and the result is empty as it is for
    // null.
    QTest::newRow("invalid date") << QVariant(QDate()) << u"yyyy"_qs << QString();
}

void TestDelphiFormat::formatJet()
{
    QFETCH(QVariant, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(zel::text::formatJet(value, mask), expected);
}

void TestDelphiFormat::dateMaskKind_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("isDate");

    QTest::newRow("yyyy-mm-dd") << u"yyyy-mm-dd"_qs << true;
    QTest::newRow("hh:nn") << u"hh:nn"_qs << true;
    QTest::newRow("Short Date") << u"short date"_qs << true;
    QTest::newRow("am/pm alone") << u"AM/PM"_qs << true;
    // The name decides before any letter is looked at; otherwise the d in Fixed would make it a
    // date mask.
    QTest::newRow("Fixed") << u"Fixed"_qs << false;
    QTest::newRow("digits") << u"#,##0.00"_qs << false;
    // A digit place makes this a number mask although the m stands outside the quotes.
    QTest::newRow("digits win over letters") << u"0.00 \"d\"m"_qs << false;
    QTest::newRow("quoted letters only") << u"\"yyyy\""_qs << false;
    QTest::newRow("empty") << QString() << false;
}

void TestDelphiFormat::dateMaskKind()
{
    QFETCH(QString, mask);
    QFETCH(bool, isDate);
    QCOMPARE(isJetDateMask(mask), isDate);
}

void TestDelphiFormat::jetNumberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole") << 3.0 << u"3"_qs;
    QTest::newRow("fraction") << 1.5 << u"1.5"_qs;
    QTest::newRow("negative") << -2.25 << u"-2.25"_qs;
    // The sum is stored as 0.30000000000000004; cutting it to 15 significant digits hides the
    // tail.
    QTest::newRow("binary noise hidden") << 0.1 + 0.2 << u"0.3"_qs;
    QTest::newRow("15 digits") << 1.0 / 3 << u"0.333333333333333"_qs;
    QTest::newRow("largest fixed") << 123456789012345.0 << u"123456789012345"_qs;
    // A whole number stays fixed up to 15 digits, and 1e15 has 16. Jet's exponent has a plus sign
    // and at least two digits, whereas floatToStr below writes 1E15.
    QTest::newRow("1E+15") << 1e15 << u"1E+15"_qs;
    QTest::newRow("mantissa") << -1.5e20 << u"-1.5E+20"_qs;
    QTest::newRow("0.0001 fixed") << 0.0001 << u"0.0001"_qs;
    QTest::newRow("1E-05") << 0.00001 << u"1E-05"_qs;
    QTest::newRow("zero") << 0.0 << u"0"_qs;
}

void TestDelphiFormat::jetNumberText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(zel::text::jetNumberText(value), expected);
}

void TestDelphiFormat::floatToStr_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole") << 100.0 << u"100"_qs;
    QTest::newRow("fraction") << -0.25 << u"-0.25"_qs;
    QTest::newRow("binary noise hidden") << 0.1 + 0.2 << u"0.3"_qs;
    QTest::newRow("largest fixed") << 123456789012345.0 << u"123456789012345"_qs;
    QTest::newRow("1E15") << 1e15 << u"1E15"_qs;
    QTest::newRow("mantissa") << 1.5e20 << u"1.5E20"_qs;
    QTest::newRow("0.0001 fixed") << 0.0001 << u"0.0001"_qs;
    QTest::newRow("1E-5") << 0.00001 << u"1E-5"_qs;
    QTest::newRow("small") << -1.5e-7 << u"-1.5E-7"_qs;
    // The 16th digit is an exact 5 after ...344, so rounding away from zero gives ...345, where
    // half to even would keep ...344.
    QTest::newRow("16th digit 5 rounds away from zero") << 1234567890123445.0 << u"1.23456789012345E15"_qs;
    QTest::newRow("likewise negative") << -1234567890123445.0 << u"-1.23456789012345E15"_qs;
    QTest::newRow("exact tie at the 16th digit") << 1234567890123.125 << u"1234567890123.13"_qs;
    // 18 digits ...5500 that stand for values just below and just above the tie.
    QTest::newRow("just below a tie") << 0.3559479688826655 << u"0.355947968882665"_qs;
    QTest::newRow("just above a tie") << 0.07576629587018055 << u"0.0757662958701806"_qs;
    QTest::newRow("zero") << 0.0 << u"0"_qs;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << u"NAN"_qs;
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << u"INF"_qs;
}

void TestDelphiFormat::floatToStr()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(zel::text::floatToStr(value), expected);
}

QTEST_GUILESS_MAIN(TestDelphiFormat)
#include "DelphiFormatTest.moc"
