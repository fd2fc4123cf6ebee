/*
 * Builds the statements of the postcode and mobile-number lookups apart from running them;
 * LookupPhoneLocation is the one routine here that queries the library. It goes from typed text to
 * prefix, from prefix to number range, and from the range's province to the postcode rows. A
 * failure in the first two steps ends the lookup, while a province without rows just leaves
 * postcode and area code empty.
 */
#include "library/query/Lookups.h"

#include "library/core/SqlText.h"
#include "library/store/LibraryQuery.h"

using namespace zel;

namespace zel {

namespace {

const QString AllFieldsChoice = QStringLiteral("全部");

// The same day is written #2018-09-01# with jetDates and '2018-09-01' without.
QString postcodeDateLiteral(const QDate& date, bool jetDates)
{
    const QChar q = jetDates ? u'#' : u'\'';
    return q + date.toString(QStringLiteral("yyyy-MM-dd")) + q;
}

} // namespace

QStringList PostcodeSearchChoices()
{
    return {AllFieldsChoice, QStringLiteral("省份"), QStringLiteral("城市"), QStringLiteral("区号"),
            QStringLiteral("邮编")};
}

QString PostcodeCondition(const QList<FindField>& fields, const QString& choice, const QString& value, bool jetDates)
{
    if (value.isEmpty())
        return QString();
    QList<FindField> covered;
    if (choice == AllFieldsChoice) {
        for (const FindField& f : fields)
            if (f.name != QStringLiteral("编号"))
                covered << f;
    } else {
        // Starts as a text field under the chosen name, so a choice missing from the fields still
        // yields a like term.
        FindField chosen{choice, FieldType::String};
        for (const FindField& f : fields)
            if (f.name == choice)
                chosen = f;
        covered << chosen;
    }
    // The value is parsed once, and each field then uses the reading that suits its type. Typing
    // 2018 compares a number field with =2018 but searches a text field for '%2018%'; a number
    // field also falls back to like when the value is no whole number.
    const auto whole = WholeNumberText(value);
    const auto date = DateText(value);
    QStringList terms;
    for (const FindField& f : covered) {
        const QString name = BracketName(f.name);
        if (IsNumericForComparison(f.type) && whole)
            terms << name + QStringLiteral(" =") + QString::number(*whole);
        else if ((f.type == FieldType::Date || f.type == FieldType::DateTime) && date)
            terms << name + QStringLiteral(" =") + postcodeDateLiteral(*date, jetDates);
        else
            terms << name + QStringLiteral(" like ") + LikeContainsLiteral(value);
    }
    return terms.join(QStringLiteral(" or "));
}

QString PostcodeSearchSql(const QString& condition)
{
    QString sql = QStringLiteral("select * from 邮编大全");
    if (!condition.isEmpty())
        sql += QStringLiteral(" where ") + condition;
    return sql;
}

QString ProvinceListSql()
{
    // 编号 is selected along with the province because a distinct query generally has to list the
    // columns it sorts by.
    return QStringLiteral("select distinct 省份,编号 from 邮编大全 order by 编号");
}

LookupQuery ProvincePostcodesQuery(const QString& province)
{
    return {QStringLiteral("select * from 邮编大全 where 省份=:province"), {{QStringLiteral("province"), province}}};
}

std::optional<qint64> PhonePrefix(const QString& typed)
{
    const QString text = typed.trimmed();
    // Checked on the trimmed text, so the loop below can read seven characters without a further
    // bound check.
    if (text.size() < 7)
        return std::nullopt;
    qint64 prefix = 0;
    for (int i = 0; i < 7; ++i) {
        const QChar c = text.at(i);
        // Accepts ASCII digits only; full-width digits end the lookup. Characters after the
        // seventh are not examined.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Shifts the digits read so far one decimal place: 13812345678 gives 1381234.
        prefix = prefix * 10 + (c.unicode() - u'0');
    }
    return prefix;
}

LookupQuery PhoneRangeQuery(qint64 prefix)
{
    // Both bounds are inclusive, so a range whose start equals its end still matches. The brackets
    // are needed because end is an SQL keyword.
    return {QStringLiteral("select * from 手机归属地 where [start]<=:prefix and [end]>=:prefix"),
            {{QStringLiteral("prefix"), prefix}}};
}

std::optional<PostcodeRow> PostcodeFallback(const QList<PostcodeRow>& provinceRows, const QString& city)
{
    if (provinceRows.isEmpty())
        return std::nullopt;
    const QString wanted = city.trimmed();
    for (const PostcodeRow& row : provinceRows)
        if (row.city.trimmed() == wanted)
            return row;
    return provinceRows.first();
}

std::optional<PhoneLocation> LookupPhoneLocation(const QString& typed)
{
    const auto prefix = PhonePrefix(typed);
    if (!prefix)
        return std::nullopt;
    const LookupQuery range = PhoneRangeQuery(*prefix);
    PhoneLocation location;
    {
        // The block ends the range query before the province query is opened, and only the first
        // matching range is read.
        LibraryQuery q(range.sql, range.params);
        q.first();
        if (q.eof())
            return std::nullopt;
        location.number = typed.trimmed();
        location.province = q.trimmed(QStringLiteral("city"));
        location.city = q.trimmed(QStringLiteral("city1"));
        location.cardType = q.trimmed(QStringLiteral("url"));
    }
    const LookupQuery rows = ProvincePostcodesQuery(location.province);
    QList<PostcodeRow> provinceRows;
    LibraryQuery q(rows.sql, rows.params);
    for (q.first(); !q.eof(); q.next())
        provinceRows.append(
            {q.text(QStringLiteral("城市")), q.trimmed(QStringLiteral("邮编")), q.trimmed(QStringLiteral("区号"))});
    // The first row of the province stands in for an unknown city, so the postcode may belong to
    // another city while location.city keeps the name from the range.
    if (const auto row = PostcodeFallback(provinceRows, location.city)) {
        location.postcode = row->postcode;
        location.areaCode = row->areaCode;
    }
    return location;
}

QString PhoneLocationLine(const PhoneLocation& l)
{
    // One arg call with all five values replaces the markers in a single pass, so a %1 inside a
    // value is not replaced again.
    return QStringLiteral("手机号:%1 省份:%2 城市:%3 邮编:%4 区号:%5")
        .arg(l.number, l.province, l.city, l.postcode, l.areaCode);
}

} // namespace zel
