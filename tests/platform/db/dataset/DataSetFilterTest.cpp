// Filters in the ADO syntax over a real library table.

#include "DbFixture.h"

#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zel::db;

// Filter texts are set on a table of ten goods, and the ids of the rows still visible show what
// each text means. While filtering is on, a new text is parsed at once; while it is off, or the
// dataset is closed, the text is only kept, and its errors appear when filtering is turned on or
// the dataset opened. A refused text must leave the earlier filter, or the unfiltered state, as it
// was. Besides fixed good and bad texts, the cases try very deep nesting and randomly damaged
// filters.
class DataSetFilterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void filter_data();
    void filter();
    void invalidFilter_data();
    void invalidFilter();
    void filterWaitsForFiltered();
    void deepNesting_data();
    void deepNesting();
    void mangledFiltersNeverCrash();

private:
    QStringList visibleIds();

    // Must outlive the table, which points to its database; hence the order here and in cleanup().
    std::unique_ptr<DbFixture> fx_;
    std::unique_ptr<Table> t_;
};

void DataSetFilterTest::init()
{
    // Ids follow the order of the inserts, and the expected lists name them: 1 苹果, 2 香蕉, 3 apple,
    // 4 Apple with two blanks, 5 a null name, 6 an empty one, 7 a_b, 8 the text 100, 9 axb, 10
    // It's. Rows 7 to 10 have no price, day or flag. Reordering the inserts would break nearly
    // every expectation.
    fx_ = std::make_unique<DbFixture>(QStringList{
        QStringLiteral("create table goods (id int identity(1,1) primary key, 名称 varchar(20), "
                       "qty integer, price float, day datetime, flag bit, [单 价] currency, pic image)"),
        QStringLiteral("insert into goods (名称, qty, price, day, flag, [单 价]) values "
                       "('苹果', 10, 2.5, '2018-01-31', -1, 3)"),
        QStringLiteral("insert into goods (名称, qty, price, day, flag) values "
                       "('香蕉', 5, 1.25, '2018-02-01 10:00:00', 0)"),
        QStringLiteral("insert into goods (名称, qty, price, day, flag) values "
                       "('apple', 20, 10, '2017-12-31', 1)"),
        QStringLiteral("insert into goods (名称, qty, price, day, flag) values "
                       "('Apple  ', null, null, null, 0)"),
        QStringLiteral("insert into goods (名称, qty, price, day, flag) values "
                       "(null, 100, 0.5, '2018-01-31 23:59:59', null)"),
        QStringLiteral("insert into goods (名称, qty, price, day, flag) values "
                       "('', 9, 99, '2019-05-05', 0)"),
        QStringLiteral("insert into goods (名称, qty) values ('a_b', 1)"),
        QStringLiteral("insert into goods (名称, qty) values ('100', 2)"),
        QStringLiteral("insert into goods (名称, qty) values ('axb', 3)"),
        QStringLiteral("insert into goods (名称, qty) values ('It''s', 4)"),
    });
    t_ = std::make_unique<Table>(&fx_->db);
    t_->setTableName(QStringLiteral("goods"));
    t_->open();
}

void DataSetFilterTest::cleanup()
{
    t_.reset();
    fx_.reset();
}

// Walks the rows as a user of the dataset would, so the filter is tested through navigation. The
// cursor ends past the last row; a caller that needs its place must keep a bookmark.
QStringList DataSetFilterTest::visibleIds()
{
    QStringList ids;
    for (t_->first(); !t_->eof(); t_->next())
        ids << t_->fieldByName(QStringLiteral("id"))->asString();
    return ids;
}

void DataSetFilterTest::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("ids");

    QTest::newRow("text equal") << "名称 = '苹果'"
                                << "1";
    // 'APPLE' finds apple in row 3 and also row 4, whose name has capitals and two trailing
    // blanks.
    QTest::newRow("bracketed, case and trailing blanks ignored") << "[名称]='APPLE'"
                                                                 << "3,4";
    // Unlike in SQL, = null finds the null. The empty name of row 6 is not null and stays out.
    QTest::newRow("= null") << "名称 = null"
                            << "5";
    QTest::newRow("is null") << "名称 IS NULL"
                             << "5";
    QTest::newRow("<> null") << "名称 <> NULL"
                             << "1,2,3,4,6,7,8,9,10";
    QTest::newRow("is not null") << "名称 is not null"
                                 << "1,2,3,4,6,7,8,9,10";
    QTest::newRow("null or empty, no parentheses") << "[名称] = null or [名称]=''"
                                                   << "5,6";
    // 10, 20 and 100 pass. Compared as text, all three would sort before 9 and none would be
    // found.
    QTest::newRow("numbers compare as numbers") << "qty > 9"
                                                << "1,3,5";
    QTest::newRow("quoted number") << "qty >= '10'"
                                   << "1,3,5";
    // 1.25 and 0.5 pass; the rows without a price are not taken for zero.
    QTest::newRow("float") << "price < 2"
                           << "2,5";
    // A date without a time means midnight, so row 5, at 23:59:59 on the same day, is not equal.
    QTest::newRow("date literal") << "day = #2018-01-31#"
                                  << "1";
    // The usual way to ask for a whole day: row 5 at 23:59:59 is inside, row 2 at 10:00 the next
    // day is outside.
    QTest::newRow("unquoted dates") << "day >= 2018-01-31 and day < 2018-02-01"
                                    << "1,5";
    QTest::newRow("quoted date with slashes") << "day > '2018/1/31'"
                                              << "2,5,6";
    QTest::newRow("month-first date literal") << "day < #1/1/2018#"
                                              << "3";
    QTest::newRow("boolean true is any non-zero") << "flag = true"
                                                  << "1,3";
    // Row 3 was stored with 1, yet -1 finds it: both sides are compared as true or false, not as
    // numbers.
    QTest::newRow("boolean -1") << "flag = -1"
                                << "1,3";
    // Null flags, as in row 5, are neither true nor false and appear in neither list.
    QTest::newRow("boolean false") << "flag = False"
                                   << "2,4,6";
    QTest::newRow("like star") << "名称 like '苹*'"
                               << "1";
    QTest::newRow("like percent both ends") << "名称 LIKE '%pp%'"
                                            << "3,4";
    // In SQL the underscore would match any one character and row 9, axb, would be found too.
    QTest::newRow("like underscore is literal") << "名称 like 'a_b'"
                                                << "7";
    // The parentheses give rows 1, 3, 5 and 6; row 5 then drops out for its null name.
    QTest::newRow("and or with parentheses") << "(qty > 9 or price > 50) and 名称 <> null"
                                             << "1,3,6";
    QTest::newRow("mixed case keywords") << "qty > 9 AnD (名称 = '苹果' oR 名称 = 'apple')"
                                         << "1,3";
    // Row 7 passes by qty = 1 alone. Were the or taken first, its null flag would fail the and,
    // and no row would be left.
    QTest::newRow("and binds tighter than or") << "qty = 1 or qty = 10 and flag = 0"
                                               << "7";
    QTest::newRow("bracketed name with blank") << "[单 价] > 0"
                                               << "1";
    QTest::newRow("number against text field") << "名称 = 100"
                                               << "8";
    QTest::newRow("gbk order: chinese after ascii") << "名称 > 'z'"
                                                    << "1,2";
    QTest::newRow("doubled quote") << "名称 = 'It''s'"
                                   << "10";
    QTest::newRow("double-quoted value") << "名称 = \"香蕉\""
                                         << "2";
    // Row 4 has no qty and is left out, although its value is not 10; only a comparison with null
    // itself deals with nulls.
    QTest::newRow("not equal skips null") << "qty <> 10"
                                          << "2,3,5,6,7,8,9,10";
    QTest::newRow("empty filter") << "  "
                                  << "1,2,3,4,5,6,7,8,9,10";
    // A long or-chain of equalities of one field is looked up as a set, with the same rules.
    QTest::newRow("equality chain: case, blanks, chinese, quote, empty")
        << "名称 = 'APPLE' or 名称='苹果' or 名称='It''s' or [名称]='' or 名称='无'"
        << "1,3,4,6,10";
    QTest::newRow("equality chain: number literal against text") << "名称 = 100 or 名称='x' or 名称='y' or 名称='z'"
                                                                 << "8";
    // Terms of other kinds stand between the equalities and must still count: = null gives row 5,
    // qty = 1 row 7, like row 9, and the chain itself row 2.
    QTest::newRow("equality chain with other terms")
        << "名称 = null or 名称='x' or qty = 1 or 名称='y' or 名称='香蕉' or 名称 like 'ax*' or 名称='w'"
        << "2,5,7,9";
    // The chain alone gives 1, 2, 3, 4 and 9. Row 4 falls out for its null qty and row 9 because 3
    // is not above 3.
    QTest::newRow("equality chain inside and")
        << "qty > 3 and (名称='apple' or 名称='苹果' or 名称='香蕉' or 名称='axb')"
        << "1,2,3";
    QTest::newRow("equality chain growing past the set, between other terms")
        << "名称='x' or qty=1 or 名称='香蕉' or qty=2 or 名称='y' or 名称='苹果' or 名称='axb' or 名称='z'"
        << "1,2,7,8,9";
    // Equalities of one field must not be looked up in the set of the other: the names give 3 and
    // 4, the quantities 7 to 10.
    QTest::newRow("equality chains of two fields")
        << "名称='apple' or 名称='x' or 名称='y' or 名称='z' or qty=1 or qty=2 or qty=3 or qty=4"
        << "3,4,7,8,9,10";
}

void DataSetFilterTest::filter()
{
    QFETCH(QString, filter);
    QFETCH(QString, ids);
    t_->setFilter(filter);
    t_->setFiltered(true);
    QCOMPARE(visibleIds().join(u','), ids);
    // Splitting an empty text still gives one part, so each data row needs at least one expected
    // id.
    QCOMPARE(t_->recordCount(), int(ids.split(u',').size()));
    t_->setFiltered(false);
    // The filter only hides rows; turned off, all ten are back without opening again.
    QCOMPARE(t_->recordCount(), 10);
}

void DataSetFilterTest::invalidFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::newRow("missing value") << "qty >";
    QTest::newRow("value of wrong type") << "qty = 'abc'";
    QTest::newRow("unknown field") << "nosuch = 1";
    QTest::newRow("open parenthesis") << "(qty = 1";
    QTest::newRow("extra parenthesis") << "qty = 1)";
    QTest::newRow("open quote") << "名称 = 'abc";
    // Null has no order, so it goes with = and <> but not with <.
    QTest::newRow("null with <") << "qty < null";
    QTest::newRow("is without null") << "qty is 5";
    // Refused rather than carried over into March.
    QTest::newRow("impossible date") << "day = '2018-02-30'";
    QTest::newRow("double equals") << "qty == 1";
    QTest::newRow("starts with and") << "and qty = 1";
    QTest::newRow("open bracket") << "[名称 = 1";
    QTest::newRow("missing and") << "qty = 1 名称 = '2'";
    QTest::newRow("dangling or") << "qty = 1 or";
    QTest::newRow("blob field") << "pic = 1";
    // Dates may stand without quotes, but other text may not.
    QTest::newRow("unquoted text") << "名称 = 苹果";
    QTest::newRow("like without text") << "名称 like";
}

void DataSetFilterTest::invalidFilter()
{
    QFETCH(QString, filter);
    // A working filter has to be in force first, so that the refusal has something to preserve.
    t_->setFilter(QStringLiteral("qty > 9"));
    t_->setFiltered(true);
    t_->last();
    const Bookmark before = t_->bookmark();
    try {
        t_->setFilter(filter);
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("过滤条件有错误")), qPrintable(e.message()));
    }
    // The previous filter stays in force, and the cursor did not move.
    QCOMPARE(t_->filter(), QStringLiteral("qty > 9"));
    QCOMPARE(visibleIds().join(u','), QStringLiteral("1,3,5"));
    QVERIFY(t_->bookmarkValid(before));

    // Turning on a filter that was set while off is checked the same way.
    t_->setFiltered(false);
    // With filtering off this call accepts the bad text silently; the error comes from
    // setFiltered(true).
    t_->setFilter(filter);
    QVERIFY_THROWS_EXCEPTION(DbError, t_->setFiltered(true));
    QVERIFY(!t_->isFiltered());
    QCOMPARE(t_->recordCount(), 10);
}

void DataSetFilterTest::filterWaitsForFiltered()
{
    // A filter set before opening applies at open, and an invalid one keeps the dataset closed.
    Query q(&fx_->db);
    q.setSql(QStringLiteral("select * from goods"));
    q.setFilter(QStringLiteral("qty < 5"));
    q.open();
    QCOMPARE(q.recordCount(), 10);
    q.close();
    q.setFiltered(true);
    q.open();
    // Quantities 1 to 4, in rows 7 to 10; the null of row 4 doesn't count as less than 5.
    QCOMPARE(q.recordCount(), 4);
    q.close();
    // Filtering is still on, but a closed dataset doesn't parse, so the error waits for open().
    q.setFilter(QStringLiteral("qty < "));
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    QVERIFY(!q.isActive());
    // The bad text is still set; with filtering off it is ignored and the query opens with all
    // rows.
    q.setFiltered(false);
    q.open();
    QCOMPARE(q.recordCount(), 10);
}

void DataSetFilterTest::deepNesting_data()
{
    // Nesting is followed to 200 levels; deeper text is refused with an error, never by running
    // out of stack. Chains without nesting have no such limit.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("ids");   // visible rows when the filter is accepted
    QTest::addColumn<QString>("error"); // part of the message when it is refused
    auto brackets = [](int depth, const QString& inner) { return QString(depth, u'(') + inner + QString(depth, u')'); };
    // "qty > 9 and (qty > 9 and (...))": each level is a node of its own.
    auto nestedAnd = [](int depth) {
        // A depth of 2 gives "qty > 9 and (qty > 9 and (qty > 9))".
        return QStringLiteral("qty > 9 and (").repeated(depth) + QStringLiteral("qty > 9") + QString(depth, u')');
    };
    const QString tooDeep = QStringLiteral("括号嵌套超过 200 层");
    QTest::newRow("200 brackets") << brackets(200, QStringLiteral("qty > 9")) << "1,3,5"
                                  << "";
    // One level past the limit; with the row before it, this pins the limit at exactly 200.
    QTest::newRow("201 brackets") << brackets(201, QStringLiteral("qty > 9")) << "" << tooDeep;
    QTest::newRow("30,000 brackets") << brackets(30000, QStringLiteral("qty > 9")) << "" << tooDeep;
    // The brackets are never closed, but the depth is exceeded before the end of the text is
    // reached, so that is the error reported.
    QTest::newRow("30,000 open brackets") << QString(30000, u'(') << "" << tooDeep;
    QTest::newRow("30,000 brackets after a condition")
        << QStringLiteral("qty > 9 or ") + brackets(30000, QStringLiteral("qty = 1")) << "" << tooDeep;
    QTest::newRow("200 nested conditions") << nestedAnd(200) << "1,3,5"
                                           << "";
    QTest::newRow("30,000 nested conditions") << nestedAnd(30000) << "" << tooDeep;
    // The syntax has no NOT before a condition: the word is read as a field name, and the first
    // one already ends the parse.
    QTest::newRow("30,000 NOTs") << QStringLiteral("not ").repeated(30000) + QStringLiteral("qty > 9") << ""
                                 << "字段 'not' 不存在";
    // A minus is accepted as part of a number, as in flag = -1, but not as an operator that can be
    // repeated.
    QTest::newRow("30,000 signs") << QStringLiteral("qty > ") + QStringLiteral("- ").repeated(30000) + u'9' << ""
                                  << "无法识别的字符 '-'";
    QTest::newRow("30,000 signs unspaced") << QStringLiteral("qty > ") + QString(30000, u'-') + u'9' << ""
                                           << "无法识别的字符 '-'";
    // A parser or evaluation that called itself once for each term would go 30,000 deep here. Row
    // 7 comes from qty = 1, the others from qty > 9.
    QTest::newRow("30,000 ORs in a row") << QStringLiteral("qty = 1 or ").repeated(30000) + QStringLiteral("qty > 9")
                                         << "1,3,5,7"
                                         << "";
    QTest::newRow("30,000 ANDs in a row")
        << QStringLiteral("qty > 9 and ").repeated(30000) + QStringLiteral("qty < 50") << "1,3"
        << "";
}

void DataSetFilterTest::deepNesting()
{
    QFETCH(QString, filter);
    QFETCH(QString, ids);
    QFETCH(QString, error);
    // Shows rows 7 to 10, unlike the accepted filters below, so a filter that wrongly took effect
    // would be noticed.
    t_->setFilter(QStringLiteral("qty < 5"));
    t_->setFiltered(true);
    t_->last();
    const Bookmark before = t_->bookmark();
    if (error.isEmpty()) {
        t_->setFilter(filter);
        QCOMPARE(visibleIds().join(u','), ids);
        return;
    }
    try {
        t_->setFilter(filter);
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("过滤条件有错误")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(error), qPrintable(e.message()));
    }
    // Refused like any other invalid filter: the previous one stays in force.
    QCOMPARE(t_->filter(), QStringLiteral("qty < 5"));
    QCOMPARE(visibleIds().join(u','), QStringLiteral("7,8,9,10"));
    QVERIFY(t_->bookmarkValid(before));
    // Also when it was set while off and is then turned on.
    t_->setFiltered(false);
    t_->setFilter(filter);
    QVERIFY_THROWS_EXCEPTION(DbError, t_->setFiltered(true));
    QVERIFY(!t_->isFiltered());
    QCOMPARE(t_->recordCount(), 10);
}

void DataSetFilterTest::mangledFiltersNeverCrash()
{
    const QStringList seeds = {
        QStringLiteral("(qty > 9 or price > 50) and [名称] <> null"),
        QStringLiteral("名称 like '%p*' or day >= #2018-01-31# and flag = true"),
        QStringLiteral("[单 价] >= '3' and day < 2018/02/01 10:00 or 名称 is not null"),
    };
    // Mostly characters that mean something to the parser: brackets, quotes, operators, wildcards,
    // parts of dates and letters of the keywords. Random letters would mostly end as unknown
    // fields.
    const QString alphabet = QStringLiteral("()[]'\"#=<>!*%_ .-:/,0129aznNoOrRdDlLiIkKeE名称");
    // A fixed seed gives the same 3000 texts in each run, so a failure can be repeated.
    QRandomGenerator rng(20180131);
    int parsed = 0;
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        QString s = seeds[i % seeds.size()];
        const int edits = 1 + int(rng.bounded(4));
        for (int e = 0; e < edits; ++e) {
            // The upper bound is exclusive, so the place may be the very end. The + 1 also keeps
            // the bound above zero once the text is empty.
            const int at = int(rng.bounded(qint64(s.size() + 1)));
            switch (rng.bounded(3)) {
            case 0:
                // At the very end there is nothing to remove; nearer the end, remove() stops at
                // the last character.
                if (at < s.size())
                    s.remove(at, 1 + int(rng.bounded(3)));
                break;
            case 1:
                s.insert(at, alphabet[int(rng.bounded(qint64(alphabet.size())))]);
                break;
            default:
                // A cut at 0 leaves an empty text, which counts as parsed, since an empty filter
                // is valid.
                s.truncate(at);
                break;
            }
        }
        try {
            t_->setFilter(s);
            // Filtering is off at the start of each round, so the parse happens here. A refusal
            // leaves it off, and a success turns it off again, which gives the next text the same
            // start.
            t_->setFiltered(true);
            ++parsed;
            t_->setFiltered(false);
        } catch (const DbError&) {
            // Only a DbError counts as a refusal; any other exception leaves the loop and fails
            // the case.
            ++refused;
        }
    }
    QCOMPARE(parsed + refused, 3000);
    // Both outcomes must occur, or a parser that refused everything, or accepted everything, would
    // pass.
    QVERIFY(parsed > 0);
    QVERIFY(refused > 0);
}

QTEST_GUILESS_MAIN(DataSetFilterTest)
#include "DataSetFilterTest.moc"
