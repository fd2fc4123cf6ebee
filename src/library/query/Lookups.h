#pragma once
// The reference lookups over tables of the library that the system does not create: postcodes
// and area codes (邮编大全: 编号, 省份, 城市, 邮编, 区号) and the places of mobile-number ranges
// (手机归属地: start and end, the first and last seven-digit prefix of a range, city the
// province, city1 the city, url the card type).
//
// Values the user types are bound as parameters or, in the postcode search whose condition is
// text, written through QuotedStr and the LIKE escape: a quote or a wildcard finds itself.
// Routines that read the library throw zel::db::DbError.

#include "library/query/FindRules.h"
#include "platform/db/DbTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zel {

// A statement with its bound values.
struct LookupQuery {
    QString sql;
    zel::db::Params params;
};

// ---- Postcodes ----

// The choices of the postcode search, in the list's order; the first, "全部", covers every field.
QStringList PostcodeSearchChoices();

// The condition of the postcode search for the typed value over the table's fields in table
// order. With "全部" every field but 编号 is covered, with another choice that field only (as a
// text field when the table has no such field). Per field: a number field (small integer,
// integer, word, float, large integer) with a whole-number value "[f] =v"; a date or date-time
// field with a date value "[f] =" and a date literal of the dialect (#...# when jetDates); every
// other case "[f] like '%v%'" with the value's quotes doubled and its wildcards escaped. Terms
// are joined with " or ". Empty for an empty value.
QString PostcodeCondition(const QList<FindField>& fields, const QString& choice, const QString& value, bool jetDates);

// "select * from 邮编大全", with " where " and the condition when there is one.
QString PostcodeSearchSql(const QString& condition);

// The provinces of the tree in the order of their 编号.
QString ProvinceListSql();

// The rows of one province.
LookupQuery ProvincePostcodesQuery(const QString& province);

// ---- Mobile numbers ----

// The seven-digit prefix a lookup uses: the first seven characters of the trimmed text, when
// there are seven and all are digits.
std::optional<qint64> PhonePrefix(const QString& typed);

// The ranges holding the prefix: start <= prefix <= end.
LookupQuery PhoneRangeQuery(qint64 prefix);

// One row of 邮编大全 as the mobile lookup reads it.
struct PostcodeRow {
    QString city, postcode, areaCode;
};

// The postcode row of a city among its province's rows (in table order): the row of the city
// (blanks around either name ignored), else the province's first row; nothing when the province
// has no row.
std::optional<PostcodeRow> PostcodeFallback(const QList<PostcodeRow>& provinceRows, const QString& city);

// What the mobile lookup shows of a number.
struct PhoneLocation {
    QString number;   // as typed (trimmed)
    QString province; // city
    QString city;     // city1
    QString cardType; // url
    QString postcode, areaCode;
};

// Looks a typed number up: the range of its prefix in 手机归属地 (the first in table order when
// ranges overlap), the postcode and area code of its city or, failing that, its province in
// 邮编大全. Nothing when the text has no prefix or no range holds it.
std::optional<PhoneLocation> LookupPhoneLocation(const QString& typed);

// The memo line "手机号:<number> 省份:<p> 城市:<c> 邮编:<postcode> 区号:<area code>".
QString PhoneLocationLine(const PhoneLocation& location);

} // namespace zel
