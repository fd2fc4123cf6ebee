#pragma once
// Number and date formatting with the masks of Delphi (FormatFloat, FormatDateTime: display
// formats of fields, texts the program writes) and of Jet's Format() in SQL.
//
// The program's formats: decimal point ".", thousands separator ",", date separator "-" (a "/"
// in a mask), time separator ":", short date "yyyy-mm-dd", long date "yyyy年m月d日", short time
// "hh:nn", long time "hh:nn:ss", "上午"/"下午" for "ampm", day names "星期日".."星期六", month
// names "一月".."十二月".

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zel::text {

// Delphi's FormatFloat. Sections "positive;negative;zero"; an empty negative or zero section
// takes the positive one, an empty positive section (";;", ";0.00") the general format of
// floatToStr. "0" a digit always shown, "#" a digit shown when significant, the first "." the
// decimal point (written right before the first fractional digit shown, so literal text between
// them comes first), any "," turns on thousands grouping, "E+"/"E-" (or "e") followed by up to
// four "0" a scientific exponent, text between single or double quotes literal, any other
// character literal. Rounding is on the decimal value the number shows: its 15 significant
// digits (an exact tie rounded away from zero, 1234567890123.125 to ...123.13) rounded half away
// from zero to the mask's places, so 2.675, held in binary just below it, gives "2.68" with
// "0.00" as a user reading 2.675 expects. A number rounding to zero prints without a minus sign.
QString formatFloat(const QString& mask, double value);

// Delphi's FormatDateTime. Letters in any case: "yy"/"yyyy", "m", "mm", "mmm", "mmmm" (month;
// minutes right after an hour), "d", "dd", "ddd"/"dddd" (day name), "ddddd" (short date),
// "dddddd" (long date), "h", "hh", "n", "nn", "s", "ss", "z", "zzz", "t" (short time),
// "tt" (long time), "c" (short date, then long time unless midnight), "am/pm", "a/p", "ampm".
// An hour is on the 12-hour clock (12 for noon and midnight) after any am/pm marker of the mask,
// and before one when the marker comes ahead of the next "h" ("am/pm hh" and "hh am/pm" at
// 00:00 give "am 12" and "12 am"). An empty mask means "c"; an invalid date-time gives an empty
// text.
QString formatDateTime(const QString& mask, const QDateTime& value);

// Jet's Format(value[, mask]). The value is a number (integer or floating), a date/time
// (QDateTime, QDate, QTime) or a text, which comes back unchanged. Masks: the named formats
// "General Number", "Currency", "Fixed", "Standard", "Percent", "Scientific", "Yes/No",
// "True/False", "On/Off", "General Date", "Long Date", "Medium Date", "Short Date", "Long Time",
// "Medium Time", "Short Time" (any case); number masks as in formatFloat, plus "%" (percent),
// "\" (next character literal), only double quotes for literals, and a "." always shown;
// date masks as in formatDateTime, plus "y" (day of the year), "w" (weekday, 1 = Sunday), "ww"
// (week of the year), "q" (quarter), "ttttt" (long time). A number with a date mask counts as
// the days since 1899-12-30, a date with a number mask likewise. Without a mask a number
// prints as jetNumberText gives it and a date as "General Date" (date only at midnight, time
// only on 1899-12-30). A null value or an invalid date gives an empty text.
QString formatJet(const QVariant& value, const QString& mask = QString());

// True when formatJet treats the mask as a date mask: a named date format, or a mask with date
// letters and no "0" or "#".
bool isJetDateMask(const QString& mask);

// Delphi's FloatToStr: up to 15 significant digits rounded half away from zero, no trailing
// zeros ("1.5", "100"), scientific for 1E15 and above and below 0.0001 ("1E20", "1.5E-7");
// "NAN", "INF", "-INF".
QString floatToStr(double value);

// A number as Jet writes it in text: up to 15 significant digits, no trailing zeros ("3", "1.5",
// "0.1"), scientific for 1E+15 and above and below 0.0001 ("1E+15", "1.5E-05").
QString jetNumberText(double value);

} // namespace zel::text
