/*
 * Checks the rules that turn search input into SQL conditions and record filters, and those that
 * find, replace and compute values in records. Most tests compare a generated text with a literal
 * one, so blanks, brackets and letter case in the expected strings count. Others run the generated
 * text against a small database and compare the rows it selects with a result worked out
 * separately, which shows that the quoting of special characters really holds. Those tests create
 * their own LibraryFixture and tables inside the test function, so no data passes from one row or
 * test to the next.
 */
#include "library/query/FindRules.h"
#include "../../LibraryFixture.h"
#include "library/core/TextUtils.h"
#include "library/query/Conditions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QtTest>

using zel::db::FieldType;

using namespace zel;
// The data tables keep their cells as QVariant, so the three enumerations have to be known to the
// meta-type system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(FieldType)
Q_DECLARE_METATYPE(QueryOperator)
Q_DECLARE_METATYPE(FindComparison)

class FindRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The column first tells whether the condition opens the text; if it does not, the joining
    // word is put in front. Trailing blanks in the expected texts are part of the result, because
    // further conditions are appended to it directly.
    void buildCondition_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QueryOperator>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("jet");
        QTest::addColumn<QString>("expected");
        const FieldType S = FieldType::String, I = FieldType::Integer, D = FieldType::Date;
        QTest::newRow("integer greater") << I << QueryOperator::Greater << "5" << true << true << "[f]>5 ";
        QTest::newRow("integer less, or") << I << QueryOperator::Less << "5" << false << true << " Or [f]< 5 ";
        // An empty value turns into a test for null whatever the field type, so the integer field
        // is not compared with an empty text.
        QTest::newRow("empty is null") << I << QueryOperator::Equal << "" << true << true << "[f]is null";
        QTest::newRow("text equal quoted") << S << QueryOperator::Equal << "O'Neil" << true << true << "[f]='O''Neil' ";
        QTest::newRow("text starts") << S << QueryOperator::StartsWith << "zh" << true << true << "[f] LIKE 'zh%' ";
        // The characters %, _ and [ are each set in brackets so that LIKE takes them literally; a
        // closing bracket needs no such care. So 5%_[x] becomes 5[%][_][[]x] between the two outer
        // wildcards.
        QTest::newRow("text contains wildcards")
            << S << QueryOperator::Contains << "5%_[x]" << true << true << "[f] LIKE '%5[%][_][[]x]%' ";
        // A year alone names a span: Equal becomes a range from 1 January to 31 December. Jet
        // takes dates between # marks, other dialects as quoted text, as the next row shows.
        QTest::newRow("year jet") << D << QueryOperator::Equal << "2018" << true << true
                                  << "[f]>=#1/1/2018# and [f]<=#12/31/2018#";
        QTest::newRow("year other dialect")
            << D << QueryOperator::Equal << "2018" << true << false << "[f]>='1/1/2018' and [f]<='12/31/2018'";
        // The value is typed year first but written month/day/year, without leading zeros.
        QTest::newRow("date jet") << D << QueryOperator::GreaterEqual << "2018-9-1" << true << true
                                  << "[f]>=#9/1/2018# ";
        QTest::newRow("date other dialect")
            << D << QueryOperator::NotEqual << "2018-09-01" << true << false << "[f]<>'9/1/2018' ";
    }
    void buildCondition()
    {
        QFETCH(FieldType, type);
        QFETCH(QueryOperator, op);
        QFETCH(QString, value);
        QFETCH(bool, first);
        QFETCH(bool, jet);
        QFETCH(QString, expected);
        // A fixed date is passed as the last argument so that no row leans on the day of the run.
        QCOMPARE(BuildCondition({QStringLiteral("f"), type}, op, value, first, true, jet, false, QDate(2026, 1, 1)),
                 expected);
    }
    // A condition typed by a user who is no administrator keeps to what the dialog builds: every
    // kind of line it builds passes, and a way out of the application's own fields is refused,
    // the message naming it.
    void typedConditionRefusal_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("refused"); // a part of the message; empty: accepted
        // Holds the shapes BuildCondition writes: the bracketed wildcards, the year as a range,
        // the test for null and the blank after <. If the builder's output changes, this row
        // should change with it, or users could no longer submit what the dialog made.
        QTest::newRow("built lines")
            << "[姓名] LIKE '%5[%][_][[]x]%'  Or [出生日期]>=#1/1/2018# and [出生日期]<=#12/31/2018# "
               "And [数量]is null Or [数量]< 5 "
            << "";
        QTest::newRow("other dialect, bare names") << "姓名='O''Neil' and 出生日期<>'9/1/2018'"
                                                   << "";
        // Shows how wide the accepted language is: the alias T, nested function calls, arithmetic
        // with Mod, texts in double quotes, lists, between and a number with an exponent.
        QTest::newRow("functions, alias, arithmetic")
            << "Year(T.[出生日期]) = 2018 and ([数量]*2 + 1) Mod 3 <> 0 and "
               "Left(Trim(姓名), 1) & \"x\" In ('张x', '李x') and not 数量 between 1 and 2.5e1"
            << "";
        QTest::newRow("subquery probing another table")
            << "exists (select 1 from usys_users where uid='admin' and ulevel='0')"
            << "子查询";
        // The comparison starts with a known field, but every name counts, also on the right-hand
        // side; the table name is the part reported.
        QTest::newRow("other table's column") << "[姓名] = usys_users.upass"
                                              << "“usys_users”不是本应用的字段";
        QTest::newRow("bracketed unknown column") << "[密码] = '1'"
                                                  << "“密码”不是本应用的字段";
        QTest::newRow("word that is no function") << "sqlite_version() > '1'"
                                                  << "“sqlite_version”";
        // A function name is accepted as a call, as Year( is above. Without its parenthesis it
        // stands as a column, and the application has no such field.
        QTest::newRow("function name as a column") << "[姓名] = year"
                                                   << "“year”";
        QTest::newRow("statement separator") << "[数量] = 1; delete from 人员"
                                             << "语句分隔符";
        // A line comment would swallow whatever is appended after the condition on the same line,
        // such as a closing parenthesis.
        QTest::newRow("line comment") << "[数量] = 1 -- and [姓名]='x'"
                                      << "注释";
        QTest::newRow("block comment") << "[数量] = 1 /* x */"
                                       << "注释";
        QTest::newRow("parameter") << "[数量] = :p"
                                   << "参数";
        QTest::newRow("text without its end") << "[姓名] = 'x"
                                              << "引号";
        // The condition is placed inside parentheses of a larger statement, as narrowedStatement()
        // shows, so its own have to balance.
        QTest::newRow("unbalanced parenthesis") << "([数量] = 1"
                                                << "括号";
        // The contents of a date literal are checked and not just its # marks: there is no month
        // 13.
        QTest::newRow("bad date") << "[出生日期] = #2018-13-45#"
                                  << "日期";
    }
    void typedConditionRefusal()
    {
        QFETCH(QString, condition);
        QFETCH(QString, refused);
        // The list holds the fields the condition may name. The result is the message to show, and
        // an empty one means the condition is accepted.
        const QString got = TypedConditionRefusal(condition,
                                                  {QStringLiteral("姓名"), QStringLiteral("出生日期"),
                                                   QStringLiteral("数量")});
        if (refused.isEmpty())
            QVERIFY2(got.isEmpty(), qPrintable(got));
        else
            QVERIFY2(got.contains(refused), qPrintable(got));
    }

    // The field name by dialect: the library (Jet dates), SQL Server and xBase keep brackets, Oracle
    // writes it bare.
    // A condition narrows a statement without changing what its own clauses mean: an own "or"
    // stays bound in parentheses, the closing clauses stay last, and words inside texts and
    // brackets are not clauses.
    void narrowedStatement_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no where") << "select * from t"
                                  << "select * from t\n where ([x]=1)";
        // In SQL "and" binds tighter than "or". Without the parentheses the statement would read
        // a=1 or (b=2 and [x]=1), and rows with a=1 would come through whatever x is.
        QTest::newRow("own or stays bound") << "select * from t where a=1 or b=2"
                                            << "select * from t where (a=1 or b=2)\n and ([x]=1)";
        QTest::newRow("order by stays last") << "select * from t where a=1 order by id"
                                             << "select * from t where (a=1)\n and ([x]=1)\norder by id";
        // The closing clause is recognised in any letter case and with several blanks between its
        // words, and is carried over as typed; the blanks before it are dropped.
        QTest::newRow("order by without where") << "select * from t  ORDER  BY id"
                                                << "select * from t\n where ([x]=1)\nORDER  BY id";
        // The new where goes in front of group by, where SQL requires it, so it limits the rows
        // that are counted; having still judges the finished groups.
        QTest::newRow("group by") << "select a, count(*) from t group by a having count(*)>1"
                                  << "select a, count(*) from t\n where ([x]=1)\ngroup by a having count(*)>1";
        QTest::newRow("where in a text") << "select * from t where n='x where y order by z'"
                                         << "select * from t where (n='x where y order by z')\n and ([x]=1)";
        QTest::newRow("where in brackets") << "select [where], [order by] from t"
                                           << "select [where], [order by] from t\n where ([x]=1)";
        // The where inside the inner select belongs to that select. The condition has to join the
        // outer clause, so the whole outer part is put in parentheses.
        QTest::newRow("subquery") << "select * from t where id in (select id from u where v=1)"
                                  << "select * from t where (id in (select id from u where v=1))\n and ([x]=1)";
        // A where added at the end would limit only the second select of the union, so the union
        // becomes an inner query and the condition is applied to its result.
        QTest::newRow("union wrapped") << "select a from t union select a from u"
                                       << "select * from (select a from t union select a from u) where ([x]=1)";
        // The letters of where inside a longer name do not make a clause; a plain search for the
        // word would take this statement to have one.
        QTest::newRow("a name holding where") << "select * from somewhere_t"
                                              << "select * from somewhere_t\n where ([x]=1)";
    }
    void narrowedStatement()
    {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        QCOMPARE(NarrowedStatement(statement, QStringLiteral("[x]=1")), expected);
        // A condition of blanks counts as none. The statement must come back untouched, without an
        // empty pair of parentheses.
        QCOMPARE(NarrowedStatement(statement, QStringLiteral("  ")), statement);
    }
    // The two flags act on different parts: oracle drops the brackets around the name, jet picks
    // the # marks for dates. With both false the name keeps its brackets and dates are quoted
    // texts.
    void buildConditionNames_data()
    {
        QTest::addColumn<bool>("jet");
        QTest::addColumn<bool>("oracle");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QueryOperator>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const FieldType S = FieldType::String, I = FieldType::Integer, D = FieldType::Date;
        const auto E = QueryOperator::Equal;
        QTest::newRow("library") << true << false << S << E << "a"
                                 << "[单价]='a' ";
        QTest::newRow("SQL Server") << false << false << I << E << "5"
                                    << "[单价]=5 ";
        QTest::newRow("xBase") << false << false << S << QueryOperator::Contains << "a"
                               << "[单价] LIKE '%a%' ";
        QTest::newRow("Oracle text") << false << true << S << E << "a"
                                     << "单价='a' ";
        QTest::newRow("Oracle number") << false << true << I << QueryOperator::Greater << "5"
                                       << "单价>5 ";
        QTest::newRow("Oracle like") << false << true << S << QueryOperator::StartsWith << "a"
                                     << "单价 LIKE 'a%' ";
        QTest::newRow("Oracle null") << false << true << S << E << ""
                                     << "单价is null";
        QTest::newRow("Oracle date") << false << true << D << E << "2018-9-1"
                                     << "单价='9/1/2018' ";
        // A year names the field twice, and both places have to be written without brackets.
        QTest::newRow("Oracle year") << false << true << D << E << "2018"
                                     << "单价>='1/1/2018' and 单价<='12/31/2018'";
    }
    void buildConditionNames()
    {
        QFETCH(bool, jet);
        QFETCH(bool, oracle);
        QFETCH(FieldType, type);
        QFETCH(QueryOperator, op);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(BuildCondition({QStringLiteral("单价"), type}, op, value, true, true, jet, oracle, QDate(2026, 1, 1)),
                 expected);
    }
    // A value that is no number or no date is refused, never turned into another condition; a
    // date gets the message a grid cell gives for it.
    void buildConditionRefusesBadValues_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QueryOperator>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // A number is written into the condition without quotes, so this text would turn the
        // comparison into one that holds for every row. It has to be recognised as no number
        // first.
        QTest::newRow("no number") << FieldType::Integer << QueryOperator::Equal << "1 or 1=1"
                                   << "'1 or 1=1' 不是有效的数值";
        QTest::newRow("no such day") << FieldType::Date << QueryOperator::Equal << "2024-02-30"
                                     << "字段 'f' 的值 '2024-02-30' 不是有效的日期";
        // Year and month alone are a valid form of date text, so what is refused here is the month
        // 13 and not the missing day.
        QTest::newRow("no such month") << FieldType::DateTime << QueryOperator::Greater << "2024-13"
                                       << "字段 'f' 的值 '2024-13' 不是有效的日期";
        // Four characters have the length of a year, but the short way that builds a range for a
        // year must not take them without digits.
        QTest::newRow("words as a year") << FieldType::Date << QueryOperator::Equal << "abcd"
                                         << "字段 'f' 的值 'abcd' 不是有效的日期";
    }
    void buildConditionRefusesBadValues()
    {
        QFETCH(FieldType, type);
        QFETCH(QueryOperator, op);
        QFETCH(QString, value);
        QFETCH(QString, message);
        try {
            BuildCondition({QStringLiteral("f"), type}, op, value, true, true, true, false, QDate(2026, 1, 1));
            // QFAIL records the failure and returns from the function. It is reached when no
            // exception came, that is, when a condition was built from the bad value.
            QFAIL("no refusal");
        } catch (const ConversionError& e) {
            // ConversionError alone is caught; an exception of another type leaves the function
            // and fails the test.
            QCOMPARE(e.message(), message);
        }
    }
    void operatorsByType()
    {
        QCOMPARE(QueryOperatorCaptions(FieldType::Integer).size(), 6);
        QCOMPARE(QueryOperatorCaptions(FieldType::String).size(), 8);
        // The descending column gets Desc, while the ascending one is written without a direction.
        // The mark passed in goes around both the alias T and the name, so the same code can serve
        // dialects that quote in different ways.
        QCOMPARE(QueryOrderClause({{QStringLiteral("A"), true}, {QStringLiteral("B"), false}}, QStringLiteral("\"")),
                 QStringLiteral("Order by \"T\".\"A\" Desc,\"T\".\"B\""));
    }

    void panelLayout()
    {
        const QList<FindField> fields = {{"NAME", FieldType::String},       {"AGE", FieldType::Integer},
                                         {"BIRTHDAY", FieldType::DateTime}, {"A", FieldType::String},
                                         {"B", FieldType::String},          {"C", FieldType::String}};
        // Six fields give eight edits, because the number and the date field each take two for a
        // range. A range starts on a new line so that both edits stand side by side: NAME is alone
        // at top 8, AGE takes both columns at 38, BIRTHDAY both at 68, and the remaining texts
        // fill the columns in turn.
        const auto s = QueryPanelLayout(fields);
        struct E {
            int left, top, tag;
            bool browse;
            const char* label;
        };
        const E expected[] = {{140, 8, 0, true, ""},   {140, 38, 1, false, ""},    {450, 38, 2, false, "小于等于:"},
                              {140, 68, 3, false, ""}, {450, 68, 4, false, "至:"}, {140, 98, 0, true, ""},
                              {450, 98, 0, true, ""},  {140, 128, 0, true, ""}};
        // Comes before the loop, because a failed QCOMPARE returns; with more slots than expected
        // the loop would read past the end of the array.
        QCOMPARE(s.size(), qsizetype(std::size(expected)));
        for (qsizetype i = 0; i < s.size(); ++i) {
            QCOMPARE(s[i].left, expected[i].left);
            QCOMPARE(s[i].top, expected[i].top);
            QCOMPARE(s[i].tag, expected[i].tag);
            QCOMPARE(s[i].browse, expected[i].browse);
            QCOMPARE(s[i].label, QString::fromUtf8(expected[i].label));
        }
        // 50 slots at most; a range begun in slot 49 still gets its second edit.
        QList<FindField> many(49, {"T", FieldType::Time});
        // The 49 time fields take one slot each, 0 to 48. N starts in slot 49 and its second edit
        // makes 51 slots in all, and X gets none.
        many << FindField{"N", FieldType::Integer} << FindField{"X", FieldType::Integer};
        QCOMPARE(QueryPanelLayout(many).size(), 51);
    }
    // The texts are matched to the slots by position: 0 is NAME, 1 and 2 are AGE, 3 and 4 are
    // BIRTHDAY. A list that ends early leaves the remaining slots empty.
    void panelCondition_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("expected");
        // A lower end without an upper one means equality and not "at least"; the comparison turns
        // into a range once both edits are filled.
        QTest::newRow("lower only") << QStringList{"", "20", ""} << "[AGE]=20";
        QTest::newRow("range") << QStringList{"", "20", "30"} << "[AGE]>=20 and [AGE]<=30";
        // The quote is doubled for the SQL text and the percent sign is bracketed for LIKE, both
        // inside the wildcards that the panel adds itself.
        QTest::newRow("text like") << QStringList{"张'%"} << "[NAME] like '%张''[%]%'";
        // Both ways of typing a date come out as yyyy-MM-dd with leading zeros, unlike the
        // month/day/year form that BuildCondition writes.
        QTest::newRow("date range") << QStringList{"", "", "", "2018-1-1", "2018/12/31"}
                                    << "[BIRTHDAY]>=#2018-01-01# and [BIRTHDAY]<=#2018-12-31#";
        QTest::newRow("date alone") << QStringList{"x", "", "", "2018-1-1"}
                                    << "[NAME] like '%x%' and [BIRTHDAY]=#2018-01-01#";
    }
    void panelCondition()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, expected);
        const auto s = QueryPanelLayout(
            {{"NAME", FieldType::String}, {"AGE", FieldType::Integer}, {"BIRTHDAY", FieldType::Date}});
        QCOMPARE(QueryPanelCondition(s, texts, true, false), expected);
    }
    void panelConditionRefusesBadDate()
    {
        const auto s = QueryPanelLayout({{"D", FieldType::Date}});
        // Written out unchecked, this text would close the date literal early and add an
        // alternative of its own. It is no date, so the call throws and returns no condition.
        QVERIFY_THROWS_EXCEPTION(ConversionError, QueryPanelCondition(s, {"#1#) or (1=1"}, true, false));
    }

    // The column chosen is the index of one field, or -1 for all fields joined by "or".
    void fuzzyCondition_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The typed text decides the form for each field: D compares as a date because the text is
        // one, while the integer I, for which it is no number, is searched as text.
        QTest::newRow("all, date") << -1 << "2018-01-01"
                                   << "[N] like '%2018-01-01%' or [D] =#2018-01-01# or [I] like '%2018-01-01%'";
        QTest::newRow("all, integer") << -1 << "12"
                                      << "[N] like '%12%' or [D] like '%12%' or [I] =12 or [B] =12";
        // The list breaks off at the BCD field B when the text is no number, so the text field Z
        // after it is not searched either. The date row above ends early for the same reason.
        QTest::newRow("all, BCD stops") << -1 << "x"
                                        << "[N] like '%x%' or [D] like '%x%' or [I] like '%x%'";
        // One field with an empty text asks for its empty records; with all fields, as in the next
        // row, an empty text gives no condition at all.
        QTest::newRow("one, empty") << 0 << ""
                                    << "[N] is null";
        QTest::newRow("all, empty") << -1 << ""
                                    << "";
        QTest::newRow("one, quote and star") << 0 << "a'*"
                                             << "[N] like '%a''[*]%'";
    }
    void fuzzyCondition()
    {
        QFETCH(int, chosen);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The order matters: Z stands behind the BCD field to show whether the list goes on past
        // it. 书报费 is an integer field like I, yet it appears in none of the expected conditions,
        // so it is left out by name.
        const QList<FindField> fields = {{"N", FieldType::String}, {"书报费", FieldType::Integer},
                                         {"D", FieldType::Date},   {"I", FieldType::Integer},
                                         {"B", FieldType::BCD},    {"Z", FieldType::String}};
        QString got = FuzzyQueryCondition(fields, chosen, text, true);
        // For 12 the BCD field is a valid comparison and does not end the list, so Z follows. The
        // data row stops at B, and the last part is added here.
        if (chosen < 0 && text == QLatin1String("12"))
            expected += QStringLiteral(" or [Z] like '%12%'");
        QCOMPARE(got, expected);
    }

    void fieldFilter_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<FindComparison>("cmp");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // A record filter writes the test for null as =null, where the SQL built by BuildCondition
        // uses "is null".
        QTest::newRow("empty") << FieldType::String << FindComparison::Equal << ""
                               << "[f]=null";
        // Fuzzy means "starts with" here, and the filter's wildcard is a star, not the percent
        // sign used in SQL.
        QTest::newRow("fuzzy text") << FieldType::String << FindComparison::Fuzzy << "abc"
                                    << "[f] LIKE 'abc*'";
        // A prefix makes no sense for a number, so the fuzzy comparison falls back to equality,
        // with the value in quotes.
        QTest::newRow("fuzzy integer") << FieldType::Integer << FindComparison::Fuzzy << "5"
                                       << "[f]='5'";
        QTest::newRow("quote") << FieldType::String << FindComparison::Greater << "O'N"
                               << "[f]>'O''N'";
        // A star in the typed text would act as a wildcard, so the condition names the matching
        // values one by one. Of the values handed in, a*b and A* start with "a*" when letter case
        // is ignored; ab and x do not.
        QTest::newRow("fuzzy star") << FieldType::String << FindComparison::Fuzzy << "a*"
                                    << "[f]='a*b' or [f]='A*'";
        // No known value starts with q%. The condition then has to select no rows, and two
        // contradictory tests for null do that; an empty condition would show every record.
        QTest::newRow("fuzzy star none") << FieldType::String << FindComparison::Fuzzy << "q%"
                                         << "[f] = null and [f] <> null";
    }
    void fieldFilter()
    {
        QFETCH(FieldType, type);
        QFETCH(FindComparison, cmp);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(FieldFilterCondition({QStringLiteral("f"), type}, cmp, value, {"a*b", "ab", "A*", "x"}), expected);
    }

    // The typed letters are compared with the first letters of the syllables from the start of a
    // value, and the value may be longer. The value of two blanks is in every expected list,
    // whatever was typed.
    void pinyin_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("initials") << "rmrb" << QStringList{"人民日报", "人民日报社", "  "};
        // The question mark stands for any one character, so both 日 and 画 fit in third place.
        QTest::newRow("any position") << "rm?b" << QStringList{"人民日报", "人民日报社", "人民画报", "  "};
        // Latin letters in a value stand for themselves, in either case, and mix with Chinese
        // ones: A, B, then z for 张.
        QTest::newRow("latin and chinese") << "abz" << QStringList{"AB张三", "  "};
        QTest::newRow("lower-case latin") << "x1" << QStringList{"x1号楼", "  "};
        // Six letters cannot fit 人民日报社, which has five characters, so just the blank value is
        // left.
        QTest::newRow("too long") << "rmrbsx" << QStringList{"  "};
    }
    void pinyin()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        const QStringList values = {"人民日报", "人民日报社", "人民画报", "AB张三", "x1号楼", "  "};
        PinyinIndex index;
        // The values have to be set before matches() is called; after that the same index can be
        // asked repeatedly.
        index.setValues(values);
        QCOMPARE(index.matches(typed), expected);
        // The index must give the same values in the same order as the plain function that takes
        // the list directly, so either can be used in place of the other.
        QCOMPARE(index.matches(typed), FilterByPinyinInitials(values, typed));
    }
    void pinyinCondition()
    {
        // The existing condition has an "or" of its own and is put in parentheses, as is the list
        // of values. Otherwise the "and" would bind to the nearest alternatives alone.
        QCOMPARE(PinyinFilterCondition("f", {"O'Neil", "x"}, "[d]='1' or [d]='2'"),
                 QStringLiteral("([d]='1' or [d]='2') and ([f]='O''Neil' or [f]='x')"));
        // An empty list adds nothing and leaves the existing condition as it is; it does not mean
        // "no rows".
        QCOMPARE(PinyinFilterCondition("f", {}, "[d]='1'"), QStringLiteral("[d]='1'"));
    }

    // The pinyin filter shows exactly the rows whose value matched: values with quotes,
    // wildcards, letter case, blanks and characters outside the basic plane among many others.
    void pinyinFilterRows_data()
    {
        QTest::addColumn<QString>("typed");
        for (const char* t : {"z", "zs", "z?f", "l", "w", "x", "?", "q"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void pinyinFilterRows()
    {
        QFETCH(QString, typed);
        LibraryFixture lib;
        auto& db = lib.db();
        db.execute("create table t (n text(20))");
        QStringList values;
        for (const char* f : {"张", "赵", "李", "王", "周"})
            for (const char* g : {"三", "四", "芳", "伟", "峰", "丽", "x*", "X%"})
                for (const char* h : {"", "明", "方"})
                    values << QString::fromUtf8(f) + QString::fromUtf8(g) + QString::fromUtf8(h);
        // These add to the 5 * 8 * 3 = 120 names made above. They hold a quote, the wildcards _
        // and %, an empty text, accented letters in both cases, and 𠮷, which takes two UTF-16
        // units in a QString and would upset code that counts one unit per character.
        values << "zz"
               << "Zy"
               << "z'q"
               << ""
               << "Éa1"
               << "éa2"
               << "𠮷野1"
               << "𠮷野2"
               << "q_"
               << "Q%";
        {
            // One transaction spans all the inserts, and the block ends it before the query below
            // opens.
            zel::db::Transaction tr(db);
            for (const QString& v : values)
                db.execute("insert into t (n) values (:v)", {{"v", v}});
            tr.commit();
        }
        PinyinIndex index;
        index.setValues(values);
        QStringList matches = index.matches(typed);
        // With an empty list PinyinFilterCondition would add no condition, and the comparison
        // below would no longer test the filter.
        QVERIFY(!matches.isEmpty());
        zel::db::Query q(&db);
        q.setSql("select * from t");
        q.open();
        // Filtering is switched on before the filter text is set, the other way round from
        // valuesFindThemselves(); both orders have to work.
        q.setFiltered(true);
        q.setFilter(PinyinFilterCondition("n", matches, QString()));
        QStringList shown;
        for (q.first(); !q.eof(); q.next())
            shown << q.fieldByName("n")->asString();
        // Records come in table order and matches in the order of the index, so both lists are
        // sorted. Repeats are kept, so a row shown twice or missing changes the result.
        shown.sort();
        matches.sort();
        QCOMPARE(shown, matches);
    }

    // The numbers are 1, 5, 9, 1, Null and the texts a, b, B, 张zz, Null, at positions 0 to 4. A
    // search includes its starting position.
    void findNext_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<FindComparison>("cmp");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        const FieldType S = FieldType::String, I = FieldType::Integer;
        QTest::newRow("number greater") << I << FindComparison::Greater << "5" << 0 << 2;
        // Position 4 is Null and does not match, so the first pass finds nothing and the second
        // one, from the start, gives 0.
        QTest::newRow("number equal wraps") << I << FindComparison::Equal << "1" << 4 << 0;
        QTest::newRow("number not equal") << I << FindComparison::NotEqual << "1" << 0 << 1;
        QTest::newRow("number less equal") << I << FindComparison::LessEqual << "1" << 1 << 3;
        // An empty text looks for a Null value whatever the comparison is, so even Greater finds
        // position 4.
        QTest::newRow("empty finds null") << I << FindComparison::Greater << "" << 0 << 4;
        QTest::newRow("text greater bytes") << S << FindComparison::Greater << "a" << 0 << 1;
        // Texts compare by byte value and not by the alphabet: B is 66 and a is 97, so B at
        // position 2 is less than a.
        QTest::newRow("upper before lower") << S << FindComparison::Less << "a" << 0 << 2;
        // The bytes of a Chinese character in GBK lie above those of the Latin letters, so 张zz is
        // greater than b; the capital B at position 2 is not.
        QTest::newRow("chinese gbk order") << S << FindComparison::Greater << "b" << 0 << 3;
        // The search text may stand anywhere in the value, here after a Chinese character, and
        // letter case is ignored.
        QTest::newRow("fuzzy ignores case") << S << FindComparison::Fuzzy << "ZZ" << 0 << 3;
        QTest::newRow("empty text") << S << FindComparison::Equal << "" << 0 << 4;
        QTest::newRow("no match anywhere") << S << FindComparison::Equal << "nope" << 0 << -1;
    }
    void findNext()
    {
        QFETCH(FieldType, type);
        QFETCH(FindComparison, cmp);
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, expected);
        const bool number = type == FieldType::Integer;
        const QList<QVariant> values = number ? QList<QVariant>{1, 5, 9, 1, QVariant()}
                                              : QList<QVariant>{"a", "b", "B", "张zz", QVariant()};
        const FindTest test(type, cmp, text);
        // FindNextPosition gets each value through this function and needs no list, so a caller
        // can read the records one at a time.
        auto at = [&](int p) { return values.at(p); };
        // find next from the position, then once more from the first record
        int found = FindNextPosition(test, from, int(values.size()), at);
        // A negative result means "not found". The second pass goes over the whole range again, so
        // a result that is still negative means that no value matches.
        if (found < 0)
            found = FindNextPosition(test, 0, int(values.size()), at);
        QCOMPARE(found, expected);
    }

    void locateAndReplace_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fuzzy");
        QTest::addColumn<bool>("prefix");
        QTest::addColumn<bool>("located");
        QTest::addColumn<bool>("replaceable");
        QTest::newRow("prefix") << "张三"
                                << "张" << false << true << true << false;
        // The value has to equal the whole search text; being the beginning of it is not enough.
        QTest::newRow("whole only: part") << "张"
                                          << "张三" << false << false << false << false;
        QTest::newRow("whole only: same") << "张三"
                                          << "张三" << false << false << true << true;
        QTest::newRow("fuzzy anywhere") << "xAbCy"
                                        << "ab" << true << false << true << true;
        // Fuzzy asks whether the value contains the text and not the other way round.
        QTest::newRow("fuzzy: text longer") << "ab"
                                            << "xAbCy" << true << false << false << false;
    }
    void locateAndReplace()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(bool, fuzzy);
        QFETCH(bool, prefix);
        QFETCH(bool, located);
        QFETCH(bool, replaceable);
        // The prefix flag goes to LocateMatches alone. A value found by its first characters, like
        // 张三 by 张, is therefore located but not replaceable.
        QCOMPARE(LocateMatches(value, text, fuzzy, prefix), located);
        QCOMPARE(ReplaceMatches(value, text, fuzzy, false), replaceable);
    }
    void replacedValue_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("expected"); // "-" for no change
        // The match ignores letter case, and the characters around it keep theirs: Ab gives way to
        // X between x and Cy.
        QTest::newRow("case ignored") << "xAbCy" << false << false << "xXCy";
        QTest::newRow("case kept, absent") << "xAbCy" << true << false << "-";
        QTest::newRow("first only") << "abab" << true << false << "Xab";
        // With whole set the result is the replacement itself. The text ab does not occur in xAbCy
        // when case counts, yet the value is replaced, so the caller has to test for a match
        // beforehand.
        QTest::newRow("whole content") << "xAbCy" << true << true << "X";
    }
    void replacedValue()
    {
        QFETCH(QString, current);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, whole);
        QFETCH(QString, expected);
        const auto got = ReplacedValue(current, "ab", "X", caseSensitive, whole);
        // No value means there is nothing to change. The dash stands for that case, which differs
        // from a change to an empty text.
        QCOMPARE(got.value_or(QStringLiteral("-")), expected);
    }

    void fieldExpression_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        QTest::newRow("product") << "单价*数量"
                                 << "7.5";
        QTest::newRow("constant factor") << "单价*1.05"
                                         << "2.625";
        // Multiplication comes first: 3 + 2.5 * 2 = 8, where plain left-to-right reading would
        // give 11.
        QTest::newRow("precedence") << "数量+单价*2"
                                    << "8";
        // Division by zero gives an empty result and neither an error nor an infinite value.
        QTest::newRow("division by zero") << "单价/0"
                                          << "";
        QTest::newRow("texts joined") << "姓名+职务"
                                      << "张三 科长";
        // Between texts, minus takes the second out of the first: 张三 科长 without 张三 leaves the
        // blank and 科长. The last 张三 is no field name, so it is taken as the text itself.
        QTest::newRow("text minus") << "姓名+职务-张三"
                                    << " 科长";
        // Texts can be joined and taken apart, but there is no product of a text, so the result is
        // empty.
        QTest::newRow("text times") << "姓名*2"
                                    << "";
    }
    void fieldExpression()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        const QHash<QString, QString> record = {{"单价", "2.5"}, {"数量", "3"}, {"姓名", "张三"}, {"职务", " 科长"}};
        // Returning no value tells the evaluator that a word is not a field. An empty string would
        // instead mean a field that is empty.
        auto lookup = [&](const QString& name) -> std::optional<QString> {
            if (record.contains(name))
                return record.value(name);
            return std::nullopt;
        };
        QCOMPARE(FieldExpressionValue(expression, lookup), expected);
    }

    void pickers()
    {
        const QList<FindField> fields = {{"编号", FieldType::Integer}, {"姓名", FieldType::String}};
        // The integer field is compared by value because 12 is a number. In the next check O'N is
        // none, so the same field is searched as text, with the quote doubled.
        QCOMPARE(PickerSearchCondition(fields, "12", true), QStringLiteral("[编号] =12 or [姓名] like '%12%'"));
        QCOMPARE(PickerSearchCondition(fields, "O'N", true),
                 QStringLiteral("[编号] like '%O''N%' or [姓名] like '%O''N%'"));
        QCOMPARE(PickerSearchCondition(fields, "", true), QString());
        const QStringList choices = {"a", "b", "c"};
        // The flags belong to the choices by position, and the chosen ones are joined by commas in
        // the order of the list; with none chosen the result is empty.
        QCOMPARE(MultiChooseResult(choices, {true, false, true}), QStringLiteral("a,c"));
        QCOMPARE(MultiChooseResult(choices, {false, false, false}), QString());
    }

    // Values with quotes, brackets and wildcards select exactly themselves in SQL and in filters.
    void valuesFindThemselves_data()
    {
        QTest::addColumn<QString>("value");
        for (const char* v : {"a'b", "a%b", "a_b", "a[b]", "a*b", "a?b", "a#b", "]"})
            QTest::newRow(v) << QString::fromUtf8(v);
    }
    void valuesFindThemselves()
    {
        QFETCH(QString, value);
        LibraryFixture lib;
        auto& db = lib.db();
        db.execute("create table t (n text(20), i integer)");
        int containing = 0, starting = 0;
        // The last two values are there to be found by mistake: a _ or ? left as a wildcard in a_b
        // or a?b would also match axb, and a'bc contains and starts with a'b without being equal
        // to it.
        for (const char* v : {"a'b", "a%b", "a_b", "a[b]", "a*b", "a?b", "a#b", "]", "axb", "a'bc"}) {
            const QString text = QString::fromUtf8(v);
            db.execute("insert into t (n, i) values (:v, 1)", {{"v", text}});
            // The expected counts come from plain string comparison, each match adding 1. For the
            // value ] two rows contain it, a[b] and ] itself, while one starts with it.
            containing += text.contains(value);
            starting += text.startsWith(value);
        }
        const QString fuzzy = FuzzyQueryCondition({{"n", FieldType::String}}, 0, value, true);
        QCOMPARE(db.scalar("select count(*) from t where " + fuzzy).toInt(), containing);
        QCOMPARE(db.scalar(
                       "select count(*) from t where "
                       + BuildCondition({"n", FieldType::String}, QueryOperator::Equal, value, true, true, true, false))
                     .toInt(),
                 1);
        zel::db::Query q(&db);
        q.setSql("select * from t");
        q.open();
        q.setFilter(FieldFilterCondition({"n", FieldType::String}, FindComparison::Equal, value, {}));
        q.setFiltered(true);
        QCOMPARE(q.recordCount(), 1);
        QStringList all;
        // The fuzzy filter needs the column's values, because a text with wildcard characters is
        // turned into a list of the values that match.
        GetDistinctValues("t", "n", all);
        q.setFilter(FieldFilterCondition({"n", FieldType::String}, FindComparison::Fuzzy, value, all));
        QCOMPARE(q.recordCount(), starting);
        // The second condition holds for every row, so the count of 1 comes from the value alone
        // and shows that the two parts are joined correctly.
        q.setFilter(PinyinFilterCondition("n", {value}, "[i]=1"));
        QCOMPARE(q.recordCount(), 1);
    }

    void duplicateGroups()
    {
        LibraryFixture lib;
        auto& db = lib.db();
        db.execute("create table p (id counter, a text(20), b integer, c text(20))");
        // The counter numbers these rows 1 to 6. By a and b there are three groups: rows 1 to 3,
        // row 4 alone, and rows 5 and 6, whose a is Null. A null pointer here becomes a Null in
        // the table.
        const char* rows[][3] = {{"O'Brien", "1", "x"}, {"O'Brien", "1", "y"}, {"O'Brien", "1", "z"},
                                 {"u", "2", "x"},       {nullptr, "3", "x"},   {nullptr, "3", "y"}};
        for (auto& r : rows)
            db.execute("insert into p (a, b, c) values (:a, :b, :c)",
                       {{"a", r[0] ? QVariant(QString::fromUtf8(r[0])) : QVariant()}, {"b", r[1]}, {"c", r[2]}});
        // c differs but is not checked: still duplicates
        auto st = db.prepare(DuplicateGroupSql("[p]", {"a", "b"}, false));
        QList<QList<QVariant>> groups;
        // The rows hold the two checked columns and then the size of the group. They are all read
        // before the loop below opens further queries on the same connection.
        while (st.step())
            groups << QList<QVariant>{st.value(0), st.value(1), st.value(2)};
        // The single u row forms no group of duplicates, while the two rows with Null in a do: for
        // this purpose two Nulls count as equal.
        QCOMPARE(groups.size(), 2);
        int total = 0;
        for (const auto& g : groups) {
            zel::db::Query q(&db);
            q.setSql("select * from p");
            q.open();
            // The filter is built from the group's own values and the field types. It has to find
            // the Null group as well, where a plain comparison in SQL would select nothing.
            q.setFilter(DuplicateGroupFilter({{"a", FieldType::String}, {"b", FieldType::Integer}}, {g[0], g[1]}));
            q.setFiltered(true);
            // The filter must show as many records as the grouping counted, 3 for O'Brien and 2
            // for Null; together they make the total of 5 below.
            QCOMPARE(q.recordCount(), g[2].toInt());
            total += g[2].toInt();
        }
        QCOMPARE(total, 5);
        QCOMPARE(db.scalar("select count(*) from (" + DuplicateGroupSql("[p]", {"a", "b"}, true) + ")").toInt(), 3);
        {
            zel::db::Transaction tr(db);
            // One record of each group stays, so 2 of the three O'Brien rows and 1 of the two Null
            // rows go, 3 in all.
            QCOMPARE(db.execute(DuplicateSurplusDeleteSql("[p]", {"a", "b"})), 3);
            tr.commit();
        }
        auto left = db.prepare("select id from p order by id");
        QList<int> ids;
        while (left.step())
            ids << left.value(0).toInt();
        // The record with the lowest id in each group is the one kept: 1 of 1 to 3, the single 4,
        // and 5 of 5 and 6.
        QCOMPARE(ids, (QList<int>{1, 4, 5}));
    }
};

// The macro defines main, so this file makes a test program of its own, without a display.
QTEST_GUILESS_MAIN(FindRulesTest)
#include "FindRulesTest.moc"
