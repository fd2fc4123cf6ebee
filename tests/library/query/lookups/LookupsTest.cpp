// The postcode search condition, the seven-digit prefix of a mobile number, the ranges that hold
// it and the postcode of its city with the province's first row as fallback.

#include "../../LibraryFixture.h"

#include "library/query/Lookups.h"
#include "library/store/LibraryQuery.h"

#include <QTest>

using namespace zel;

using FieldList = QList<FindField>;
Q_DECLARE_METATYPE(FieldList)

namespace {

// The types steer the conditions: 邮编 is an Integer here although the test table below stores it as
// text, and 更新日期 exists only in this list. PostcodeCondition sees no table, so its cases can cover
// number and date fields that the stored table does not offer.
const FieldList postcodeFields = {{QStringLiteral("编号"), FieldType::Integer},
                                  {QStringLiteral("省份"), FieldType::String},
                                  {QStringLiteral("城市"), FieldType::String},
                                  {QStringLiteral("邮编"), FieldType::Integer},
                                  {QStringLiteral("区号"), FieldType::String},
                                  {QStringLiteral("更新日期"), FieldType::DateTime}};

// A library with a few postcode rows and mobile ranges.
struct Library : LibraryFixture {
    // The rows are chosen for the lookups. 河北 has three postcode rows with 石家庄 inserted first, so
    // its 050000 is the province's fallback. 沧州 has a mobile range but no postcode row, and 西藏 has
    // no postcode row at all. 唐'山% carries a quote and a percent sign to test escaping.
    Library()
    {
        for (const char* sql : {
                 "Create Table 邮编大全 (编号 integer NULL, 省份 varchar(20) NULL, 城市 varchar(30) NULL, 邮编 "
                 "varchar(6) NULL, 区号 varchar(6) NULL)",
                 "insert into 邮编大全 values (1, '北京', '北京', '100000', '010')",
                 "insert into 邮编大全 values (3, '河北', '石家庄', '050000', '0311')",
                 "insert into 邮编大全 values (3, '河北', '保定', '071000', '0312')",
                 "insert into 邮编大全 values (3, '河北', '唐''山%', '063000', '0315')",
                 "insert into 邮编大全 values (2, '天津', '天津', '300000', '022')",
                 "Create Table 手机归属地 (start integer NULL, [end] integer NULL, city varchar(20) NULL, city1 "
                 "varchar(20) NULL, url varchar(30) NULL)",
                 "insert into 手机归属地 values (1300000, 1300999, '北京', '北京', '联通卡')",
                 "insert into 手机归属地 values (1301000, 1301000, '河北', '保定', '联通卡')",
                 "insert into 手机归属地 values (1301001, 1301999, '河北', '沧州', '联通如意通卡')",
                 "insert into 手机归属地 values (1302000, 1302999, '西藏', '拉萨', '联通卡')",
             })
            db().execute(QString::fromUtf8(sql));
    }

    // Returns the cities in the order the query delivers them, so a comparison checks the sort
    // order as well as the rows. A query without rows gives an empty list.
    QStringList cities(const QString& sql)
    {
        QStringList out;
        LibraryQuery q(sql);
        for (q.first(); !q.eof(); q.next())
            out << q.text(QStringLiteral("城市"));
        return out;
    }
};

} // namespace

// Qt Test runs each slot once per row of the _data slot of the same name, so every QFETCH must
// name a column added there with the same type.
class LookupsTest : public QObject {
    Q_OBJECT

private slots:
    void postcodeCondition_data();
    void postcodeCondition();
    void postcodeSearchFindsItsValue_data();
    void postcodeSearchFindsItsValue();
    void phonePrefix_data();
    void phonePrefix();
    void phoneLocation_data();
    void phoneLocation();
};

void LookupsTest::postcodeCondition_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("jet");
    QTest::addColumn<QString>("condition");

    // 100000 reads as a number, so the Integer field 邮编 is compared by value without quotes, while
    // the text and date fields still use like. 编号 is left out of the search over every field.
    QTest::newRow("six digits over every field but 编号")
        << "全部"
        << "100000" << true
        << "[省份] like '%100000%' or [城市] like '%100000%' or [邮编] =100000 or [区号] like '%100000%' or [更新日期] "
           "like '%100000%'";
    // Here the roles change: the value is a date and no number, so 更新日期 gets an equality with a #
    // literal and 邮编 falls back to like.
    QTest::newRow("a date over every field")
        << "全部"
        << "2024-03-01" << true
        << "[省份] like '%2024-03-01%' or [城市] like '%2024-03-01%' or [邮编] like '%2024-03-01%' or [区号] like "
           "'%2024-03-01%' or [更新日期] =#2024-03-01#";
    // With jet false the date literal takes single quotes. The typed 2024/3/1 is also rewritten to
    // 2024-03-01, so the condition does not depend on how the day was typed.
    QTest::newRow("a chosen date field keeps the literal") << "更新日期"
                                                           << "2024/3/1" << false << "[更新日期] ='2024-03-01'";
    QTest::newRow("one text field") << "城市"
                                    << "石家" << true << "[城市] like '%石家%'";
    // The field's type decides, not the look of the value: 0311 stays a text and keeps its leading
    // zero, which a numeric comparison would lose.
    QTest::newRow("a number in a text field is contained") << "区号"
                                                           << "0311" << true << "[区号] like '%0311%'";
    QTest::newRow("a number field with a text") << "邮编"
                                                << "10000a" << true << "[邮编] like '%10000a%'";
    QTest::newRow("quote doubled") << "城市"
                                   << "唐'山" << true << "[城市] like '%唐''山%'";
    // Each wildcard is put in brackets so that it stands for itself; only the outer percent signs
    // keep their meaning.
    QTest::newRow("wildcards escaped") << "省份"
                                       << "%_*" << true << "[省份] like '%[%][_][*]%'";
    QTest::newRow("a field the table lacks is a text") << "备注"
                                                       << "7" << true << "[备注] like '%7%'";
    QTest::newRow("empty value: no condition") << "全部"
                                               << "" << true << "";
}

void LookupsTest::postcodeCondition()
{
    QFETCH(QString, choice);
    QFETCH(QString, value);
    QFETCH(bool, jet);
    QFETCH(QString, condition);
    QCOMPARE(PostcodeCondition(postcodeFields, choice, value, jet), condition);
}

void LookupsTest::postcodeSearchFindsItsValue_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("cities");

    QTest::newRow("postcode over every field") << "全部"
                                               << "100000" << QStringList{"北京"};
    // All five postcodes contain 000, so this needs a like on the stored text column; an equality
    // with 000 would find none. The expected order is that of insertion: by 编号, 天津 (2) would come
    // before the three cities of 河北 (3).
    QTest::newRow("part of a postcode") << "邮编"
                                        << "000" << QStringList{"北京", "石家庄", "保定", "唐'山%", "天津"};
    QTest::newRow("a quote finds itself") << "全部"
                                          << "'" << QStringList{"唐'山%"};
    QTest::newRow("a percent sign finds itself") << "城市"
                                                 << "%" << QStringList{"唐'山%"};
    // No stored value contains an underscore. Unescaped it would match any single character and
    // return the whole table.
    QTest::newRow("an underscore finds nothing") << "全部"
                                                 << "_" << QStringList{};
    QTest::newRow("empty: every row") << "全部"
                                      << "" << QStringList{"北京", "石家庄", "保定", "唐'山%", "天津"};
}

void LookupsTest::postcodeSearchFindsItsValue()
{
    QFETCH(QString, choice);
    QFETCH(QString, value);
    QFETCH(QStringList, cities);
    Library lib;
    // The fields come from the real table, not from postcodeFields, so the condition names
    // existing columns only and 邮编 has the type the table gives it. A condition over 更新日期 would
    // fail here, since the table has no such column.
    QList<FindField> fields;
    for (const zel::db::ColumnInfo& c : lib.db().columns(QStringLiteral("邮编大全")))
        fields.append({c.name, c.type});
    // An empty condition passes through the same call and has to yield a statement that selects
    // every row.
    QCOMPARE(lib.cities(PostcodeSearchSql(PostcodeCondition(fields, choice, value, true))), cities);
}

void LookupsTest::phonePrefix_data()
{
    QTest::addColumn<QString>("typed");
    // Seven digits never form a negative number, so -1 can stand for a missing prefix.
    QTest::addColumn<qint64>("prefix"); // -1: none

    QTest::newRow("seven digits") << "1380013" << qint64(1380013);
    // The blanks must go before the first seven characters are taken; otherwise the leading blank
    // would take one of the seven places.
    QTest::newRow("eleven digits, blanks around") << " 13800138000 " << qint64(1380013);
    QTest::newRow("six digits") << "138001" << qint64(-1);
    QTest::newRow("a letter in the first seven") << "138a0013" << qint64(-1);
    // Only the first seven characters are checked, so what follows them may be anything.
    QTest::newRow("a letter after the seventh") << "1380013x" << qint64(1380013);
    QTest::newRow("empty") << "" << qint64(-1);
}

void LookupsTest::phonePrefix()
{
    QFETCH(QString, typed);
    QFETCH(qint64, prefix);
    const auto got = PhonePrefix(typed);
    QCOMPARE(got ? *got : qint64(-1), prefix);
}

void LookupsTest::phoneLocation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("line"); // empty: not found

    QTest::newRow("first of a range") << "1300000"
                                      << "手机号:1300000 省份:北京 城市:北京 邮编:100000 区号:010";
    // The prefix 1300999 is the end of its range, so both ends are inclusive. The line repeats the
    // number as typed, all eleven digits, not the prefix used for the search.
    QTest::newRow("last of a range, eleven digits") << "13009991234"
                                                    << "手机号:13009991234 省份:北京 城市:北京 邮编:100000 区号:010";
    // Start and end are both 1301000, and the next range begins at 1301001 with another city, so
    // an error of one at either boundary would show as 沧州 or as no result.
    QTest::newRow("a range of one prefix") << "1301000"
                                           << "手机号:1301000 省份:河北 城市:保定 邮编:071000 区号:0312";
    // 1301500 lies in the range of 沧州, which has no postcode row. The postcode and area code come
    // from 石家庄, the first row of 河北, while the line still names 沧州.
    QTest::newRow("city missing: the province's first row")
        << "1301500"
        << "手机号:1301500 省份:河北 城市:沧州 邮编:050000 区号:0311";
    // Without a row for the province the number still counts as found: province and city are shown
    // and the last two labels stay empty.
    QTest::newRow("province missing: no postcode") << "1302000"
                                                   << "手机号:1302000 省份:西藏 城市:拉萨 邮编: 区号:";
    QTest::newRow("below every range") << "1299999"
                                       << "";
    // The last range ends at 1302999, so this is the first prefix behind it.
    QTest::newRow("above every range") << "1303000"
                                       << "";
    QTest::newRow("fewer than seven digits") << "130000"
                                             << "";
}

void LookupsTest::phoneLocation()
{
    QFETCH(QString, typed);
    QFETCH(QString, line);
    // LookupPhoneLocation gets only the typed text and no connection, so the fixture must be built
    // before the call although nothing else here uses it.
    Library lib;
    const auto location = LookupPhoneLocation(typed);
    QCOMPARE(location ? PhoneLocationLine(*location) : QString(), line);
}

// A QCoreApplication is enough for these tests. The moc file is included in this source because
// the class with Q_OBJECT is defined here and not in a header.
QTEST_GUILESS_MAIN(LookupsTest)
#include "LookupsTest.moc"
