// Conditions built from what a user types: the input is up to three lines of typed values (the
// second also serves as the user name of the row-filter macros). Every condition the find and
// query rules and the macros build must be accepted by the library: the SQL conditions run, the
// dataset filters apply. A typed value only ever selects itself, so no value may break the
// condition around it. A number or date that does not read throws ConversionError, as documented.

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/query/Conditions.h"
#include "library/query/FindRules.h"
#include "library/query/Lookups.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"

#include <cstdint>
#include <cstdlib>

using namespace zel;

using namespace zel::db;

namespace {

Connection& db()
{
    static Connection c;
    static bool ready = [] {
        c.openFile(QStringLiteral(":memory:"), true);
        c.execute(QStringLiteral(
            "create table goods (ID COUNTER PRIMARY KEY, 名称 varchar(40), 数量 integer, 单价 float, 日期 datetime,"
            " 金额 currency, 备注 memo, 编码 decimal(10,2))"));
        c.execute(QStringLiteral("insert into goods (名称, 数量, 单价, 日期, 金额, 备注, 编码) values"
                                 " ('It''s 苹果', 10, 2.5, '2018-01-31', 3, 'a*b%c_d', 12.5)"));
        c.execute(QStringLiteral("insert into goods (名称) values (null)"));
        return true;
    }();
    (void)ready;
    return c;
}

Table& goods()
{
    static Table* t = [] {
        auto* table = new Table(&db());
        table->setTableName(QStringLiteral("goods"));
        table->open();
        return table;
    }();
    return *t;
}

const QList<FindField> Fields = {{"名称", FieldType::String},   {"数量", FieldType::Integer},
                                 {"单价", FieldType::Float},    {"日期", FieldType::DateTime},
                                 {"金额", FieldType::Currency}, {"备注", FieldType::Memo},
                                 {"编码", FieldType::BCD}};

void sqlRuns(const QString& condition)
{
    if (!condition.trimmed().isEmpty())
        db().scalar(QStringLiteral("select count(*) from goods where ") + condition); // DbError: a broken condition
}

void filterApplies(const QString& filter)
{
    Table& t = goods();
    t.setFilter(filter);
    t.setFiltered(true);
    for (t.first(); !t.eof(); t.next()) {
    }
    t.setFiltered(false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What a user types holds no NUL character (SQL text could not carry it).
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).remove(QChar(0)).split(u'\n');
    const QString typed = lines.value(0), other = lines.value(1), third = lines.value(2);
    const QDate today(2024, 5, 6);
    // The input's length picks the SQL dialect and the field whose query operators are tried, so
    // that each run prepares a few dozen statements only.
    const bool jet = size % 2 == 0;
    const FindField& queried = Fields[qsizetype(size / 2 % size_t(Fields.size()))];
    try {
        for (int chosen = -1; chosen < Fields.size(); ++chosen)
            sqlRuns(FuzzyQueryCondition(Fields, chosen, typed, jet));
        sqlRuns(PickerSearchCondition(Fields, typed, jet));
        for (const char* choice : {"全部", "名称", "日期", "数量"})
            sqlRuns(PostcodeCondition(Fields, QString::fromUtf8(choice), typed, jet));
        const int operators = int(QueryOperatorCaptions(queried.type).size());
        for (int op = 0; op < operators; ++op) {
            try {
                sqlRuns(BuildCondition(queried, QueryOperator(op), typed, true, false, jet, false, today));
            } catch (const ConversionError&) {
            }
        }
        try {
            sqlRuns(QueryPanelCondition(QueryPanelLayout(Fields), {typed, other, third, typed, other, third, typed},
                                        jet, false));
        } catch (const ConversionError&) {
        }
        sqlRuns(QStringLiteral("名称 like ") + LikeContainsLiteral(typed) + QStringLiteral(" or 名称 like ")
                + LikeStartsLiteral(typed));
        QString anniversary;
        AnniversaryCondition(ConditionFieldName(QStringLiteral("日期")), int(typed.size() % 120) - 60, anniversary,
                             today);
        sqlRuns(anniversary);

        // An empty value compares with null, which the dataset takes only with = and <>.
        for (const FindField& f : {Fields[0], Fields[5]}) {
            for (auto c :
                 {FindComparison::Equal, FindComparison::Greater, FindComparison::GreaterEqual, FindComparison::Less,
                  FindComparison::LessEqual, FindComparison::NotEqual, FindComparison::Fuzzy}) {
                if (typed.isEmpty() && c != FindComparison::Equal && c != FindComparison::NotEqual
                    && c != FindComparison::Fuzzy)
                    continue;
                filterApplies(FieldFilterCondition(f, c, typed, {other, third, typed + other}));
            }
        }
        filterApplies(PinyinFilterCondition(QStringLiteral("名称"), {typed, other}, QStringLiteral("[数量] > 1")));
        filterApplies(DuplicateGroupFilter(Fields,
                                           {typed, qint64(typed.size()), 2.5, QDate(2018, 1, 31), QVariant(), other,
                                            QVariant()}));
        session().CurrentUserName = other;
        QString expanded;
        ExpandMacros(QStringLiteral("[名称]=UserName or [日期]=&Now"), expanded, today);
        filterApplies(expanded);
    } catch (const DbError& e) {
        qFatal("a condition built from typed values is broken: %s", qPrintable(e.message()));
    }

    // Routines that read typed texts without building conditions: no crash, no other error.
    QString expanded, field, value;
    ExpandMacros(typed, expanded, today);
    SplitFieldValue(typed, field, value);
    QStringList names;
    SqlParamNames(typed, names);
    AndFilter(typed, other);
    PhonePrefix(typed);
    Table& t = goods();
    t.append();
    FillFieldsFromFilter(typed, &t);
    t.cancel();
    for (const FindField& f : Fields) {
        try {
            const FindTest test(f.type, FindComparison(typed.size() % 7), other);
            test.matches(typed);
            test.matches(2.5);
            test.matches(QDate(2018, 1, 31));
        } catch (const ConversionError&) {
        }
    }
    FieldExpressionValue(typed, [&](const QString& name) -> std::optional<QString> {
        if (name.compare(QStringLiteral("名称"), Qt::CaseInsensitive) == 0)
            return other;
        return std::nullopt;
    });
    ReplacedValue(other, typed, third, typed.size() % 2, false);
    LocateMatches(other, typed, true, false);
    ReplaceMatches(other, typed, true, false);
    return 0;
}
