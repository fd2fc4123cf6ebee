// Detail tables that follow a master record: the filter keeps to the master's value even with a
// quote in it, a detail that cannot be filtered shows no rows and says why, new rows get the
// links, and the columns a detail grid shows.

#include "../../LibraryFixture.h"

#include "library/core/Messages.h"
#include "library/records/DetailBinding.h"
#include "library/records/RecordRules.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QSignalSpy>
#include <QTest>

using zel::db::Table;

using namespace zel;

namespace {

// The values of one field over the visible records, in order.
QStringList values(Table& t, const QString& field)
{
    QStringList list;
    // A closed table gives an empty list, just like an open one without rows. Where the difference
    // matters a test has to check isActive() as well.
    if (!t.isActive())
        return list;
    // Walks the table's own cursor and leaves it past the last record, so a caller that needs a
    // certain record afterwards has to locate it again.
    for (t.first(); !t.eof(); t.next())
        list << t.fieldByName(field)->asString();
    return list;
}

// The defaults leave the second field pair and the link's own filter empty. The detail table is
// fixed to 明细; a test that needs another one sets table afterwards.
DetailLink makeLink(const QString& m1, const QString& d1, const QString& m2 = {}, const QString& d2 = {},
                    const QString& filter = {})
{
    DetailLink l;
    l.number = 1;
    l.table = QStringLiteral("明细");
    l.masterField1 = m1;
    l.detailField1 = d1;
    l.masterField2 = m2;
    l.detailField2 = d2;
    l.filter = filter;
    return l;
}

} // namespace

// Lets a QTest data column hold a DetailLink. The macro specializes a Qt template, so it has to
// stand outside the unnamed namespace and before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(DetailLink)

class DetailBindingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryFixture> lib;

    // Takes the statements one by one and does not split a text at semicolons, so a value may hold
    // any character.
    void script(const QStringList& statements)
    {
        for (const QString& s : statements)
            lib->db().execute(s);
    }

private Q_SLOTS:
    void init()
    {
        lib = std::make_unique<LibraryFixture>();
        // The doubled quotes are SQL escapes: stored are O'Brien and x' or '1'='1. O'Brien has a
        // detail row in each of two years, A has two rows in one year, and O'Brien2 is there to
        // show up if a comparison went by the start of the value.
        script({QStringLiteral("create table 主表 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(20), 年度 "
                               "varchar(4), 单位名称 varchar(20))"),
                QStringLiteral("create table 明细 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(20), 年度 "
                               "varchar(4), 内容 varchar(20), 单位名称 varchar(20))"),
                QStringLiteral("insert into 主表 (编号, 年度, 单位名称) values ('O''Brien', '2020', '一厂')"),
                QStringLiteral("insert into 主表 (编号, 年度, 单位名称) values ('x'' or ''1''=''1', '2021', '二厂')"),
                QStringLiteral("insert into 主表 (编号, 年度, 单位名称) values ('A', '2020', '三厂')"),
                QStringLiteral("insert into 明细 (编号, 年度, 内容) values ('O''Brien', '2020', 'q1')"),
                QStringLiteral("insert into 明细 (编号, 年度, 内容) values ('O''Brien', '2021', 'q2')"),
                QStringLiteral("insert into 明细 (编号, 年度, 内容) values ('A', '2020', 'a1')"),
                QStringLiteral("insert into 明细 (编号, 年度, 内容) values ('A', '2020', 'a2')"),
                QStringLiteral("insert into 明细 (编号, 年度, 内容) values ('O''Brien2', '2020', 'z')")});
    }
    // The tables of a test point to the fixture's connection. They are locals of the test function
    // and are gone by the time the fixture is released here.
    void cleanup() { lib.reset(); }

    void filterText_data()
    {
        QTest::addColumn<DetailLink>("link");
        QTest::addColumn<QString>("value1");
        QTest::addColumn<QString>("value2");
        QTest::addColumn<QString>("expected"); // "-" for no filter
        // The value is quoted as text even when it looks like a number, which keeps the zeros of
        // 0001.
        QTest::newRow("first pair") << makeLink("编号", "编号") << "0001"
                                    << ""
                                    << "[编号]='0001'";
        QTest::newRow("quote doubled") << makeLink("编号", "编号") << "O'Brien"
                                       << ""
                                       << "[编号]='O''Brien'";
        // The filter is for the detail table, so it names the detail's fields 人员 and 年, not the
        // master's 编号 and 年度.
        QTest::newRow("second pair") << makeLink("编号", "人员", "年度", "年") << "1"
                                     << "2020"
                                     << "[人员]='1' and [年]='2020'";
        QTest::newRow("second pair alone is ignored") << makeLink("", "", "年度", "年") << "1"
                                                      << "2020"
                                                      << "-";
        // The brackets are needed because "and" binds tighter than "or": without them b=2 would
        // let in rows of other masters.
        QTest::newRow("own filter joined") << makeLink("编号", "编号", "", "", "a=1 or b=2") << "1"
                                           << ""
                                           << "[编号]='1' and (a=1 or b=2)";
        QTest::newRow("no first link") << makeLink("编号", "") << "1"
                                       << ""
                                       << "-";
        // A value of blanks counts as empty. The condition contradicts itself, so it stays a valid
        // filter that no row can meet; leaving the filter out would show the rows of all masters.
        QTest::newRow("empty master value matches no row") << makeLink("编号", "编号") << " "
                                                           << ""
                                                           << "[编号] IS NULL and [编号] IS NOT NULL";
        // The first value is there, but the filter does not fall back to the first pair alone,
        // which would show rows of other years.
        QTest::newRow("empty second value matches no row") << makeLink("编号", "人员", "年度", "年") << "1"
                                                           << ""
                                                           << "[人员] IS NULL and [人员] IS NOT NULL";
    }
    void filterText()
    {
        QFETCH(DetailLink, link);
        QFETCH(QString, value1);
        QFETCH(QString, value2);
        QFETCH(QString, expected);
        // No filter at all comes back as an empty optional, and value_or turns it into the "-" of
        // the data rows.
        const std::optional<QString> filter = DetailFilter(link, value1, value2);
        QCOMPARE(filter.value_or(QStringLiteral("-")), expected);
    }

    // The master value with a quote selects exactly its own rows; a value written to break out
    // of the quotes selects nothing.
    void followsMasterWithQuotes()
    {
        Table master(&lib->db());
        master.setTableName(QStringLiteral("主表"));
        master.open();
        // The detail is not opened here; RefilterDetail does that when the link can be followed.
        Table detail(&lib->db());
        detail.setTableName(QStringLiteral("明细"));
        const DetailLink l = makeLink(QStringLiteral("编号"), QStringLiteral("编号"));

        QVERIFY(master.locate(QStringLiteral("编号"), {QStringLiteral("O'Brien")}));
        QCOMPARE(RefilterDetail(l, master, detail), QString());
        // Without a year in the link both rows of O'Brien appear, and the row z of O'Brien2 does
        // not.
        QCOMPARE(values(detail, QStringLiteral("内容")), (QStringList{"q1", "q2"}));

        // 2021 occurs once in the master table, on the record whose 编号 is x' or '1'='1.
        QVERIFY(master.locate(QStringLiteral("年度"), {QStringLiteral("2021")}));
        QCOMPARE(RefilterDetail(l, master, detail), QString());
        // The detail is open and has no rows, which sets this apart from a failure, where it would
        // be closed.
        QVERIFY(detail.isActive());
        QCOMPARE(values(detail, QStringLiteral("内容")), QStringList());

        const DetailLink two = makeLink(QStringLiteral("编号"), QStringLiteral("编号"), QStringLiteral("年度"),
                                        QStringLiteral("年度"));
        QVERIFY(master.locate(QStringLiteral("编号"), {QStringLiteral("O'Brien")}));
        QCOMPARE(RefilterDetail(two, master, detail), QString());
        QCOMPARE(values(detail, QStringLiteral("内容")), QStringList{"q1"});

        // The detail table is read in the master's range only: without a filter of its own it
        // holds no other master's row; the same master again reads nothing anew.
        QVERIFY(!detail.isFiltered());
        // The range names parameters and holds no values, so a quote in the master's value cannot
        // end the text early.
        QCOMPARE(detail.range(), QStringLiteral("[编号]=:link1 and [年度]=:link2"));
        QCOMPARE(detail.recordCount(), 1);
        // The spy is set up after the detail has been read, so it counts just what the repeated
        // call with the same link and master sets off.
        QSignalSpy reread(&detail, &zel::db::DataSet::layoutChanged);
        QCOMPARE(RefilterDetail(two, master, detail), QString());
        QCOMPARE(reread.count(), 0);
    }

    // A detail that cannot be opened or filtered shows no rows, never every master's rows, and
    // the reason is given; the next master record that works shows its rows again.
    void failingDetailShowsNoRows_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("ownFilter");
        QTest::addColumn<QString>("masterField");
        QTest::newRow("bad own filter") << "明细"
                                        << "没有的字段='1'"
                                        << "编号";
        QTest::newRow("malformed own filter") << "明细"
                                              << "内容 = = '"
                                              << "编号";
        QTest::newRow("missing table") << "没有的表"
                                       << ""
                                       << "编号";
        QTest::newRow("master field missing") << "明细"
                                              << ""
                                              << "没有的字段";
    }
    void failingDetailShowsNoRows()
    {
        QFETCH(QString, table);
        QFETCH(QString, ownFilter);
        QFETCH(QString, masterField);
        Table master(&lib->db());
        master.setTableName(QStringLiteral("主表"));
        master.open();
        // A has two detail rows, so a detail left open by mistake would be noticed.
        QVERIFY(master.locate(QStringLiteral("编号"), {QStringLiteral("A")}));
        Table detail(&lib->db());
        detail.setTableName(table);
        DetailLink l = makeLink(masterField, QStringLiteral("编号"), QString(), QString(), ownFilter);
        // makeLink has put 明细 here; for the missing table the link and the Table object must name
        // the same one.
        l.table = table;
        // The detail showed a master's rows before.
        if (table == QStringLiteral("明细")) {
            // With rows on show first, the checks below prove that the failing call closes an open
            // detail. The missing table cannot be opened beforehand and skips this step.
            QCOMPARE(RefilterDetail(makeLink(QStringLiteral("编号"), QStringLiteral("编号")), master, detail),
                     QString());
            QCOMPARE(values(detail, QStringLiteral("内容")).size(), 2);
        }
        const QString reason = RefilterDetail(l, master, detail);
        QVERIFY2(!reason.isEmpty(), "the failure is reported");
        QVERIFY(!detail.isActive());
        QCOMPARE(detail.recordCount(), 0);
    }

    void noMasterRecordClosesDetail()
    {
        Table master(&lib->db());
        master.setTableName(QStringLiteral("主表"));
        master.open();
        // No master has this 编号: the master stays open but has no current record to follow.
        master.setFilter(QStringLiteral("[编号]='无'"));
        master.setFiltered(true);
        Table detail(&lib->db());
        detail.setTableName(QStringLiteral("明细"));
        // Opened without a range first, so that the closing can be seen. Having no master record
        // is no failure, and RefilterDetail returns no reason for it.
        detail.open();
        QCOMPARE(RefilterDetail(makeLink(QStringLiteral("编号"), QStringLiteral("编号")), master, detail), QString());
        QVERIFY(!detail.isActive());
    }

    // A new detail row gets the master's link values and unit; only the first pair when the
    // second is not complete.
    void newRowGetsLinks()
    {
        Table master(&lib->db());
        master.setTableName(QStringLiteral("主表"));
        master.open();
        QVERIFY(master.locate(QStringLiteral("编号"), {QStringLiteral("O'Brien")}));
        Table detail(&lib->db());
        detail.setTableName(QStringLiteral("明细"));
        // The second pair has a master field but no detail field, so it is not complete.
        const DetailLink firstOnly = makeLink(QStringLiteral("编号"), QStringLiteral("编号"), QStringLiteral("年度"),
                                              QString());
        // The handler holds firstOnly and master by reference, so both must live as long as rows
        // are appended to the detail.
        detail.onNewRecord.add(this, [&](zel::db::DataSet& ds) { FillDetailKeys(firstOnly, master, ds); });
        QCOMPARE(RefilterDetail(firstOnly, master, detail), QString());
        detail.append();
        detail.fieldByName(QStringLiteral("内容"))->setAsString(QStringLiteral("new"));
        detail.post();
        // The new row stays visible after the post because it carries the master's 编号 and so falls
        // into the detail's range.
        QCOMPARE(values(detail, QStringLiteral("内容")), (QStringList{"q1", "q2", "new"}));
        QVERIFY(detail.locate(QStringLiteral("内容"), {QStringLiteral("new")}));
        QCOMPARE(detail.fieldByName(QStringLiteral("编号"))->asString(), QStringLiteral("O'Brien"));
        QVERIFY(detail.fieldByName(QStringLiteral("年度"))->isNull());
        // The unit is copied although the link does not name it; both tables have a column 单位名称.
        QCOMPARE(detail.fieldByName(QStringLiteral("单位名称"))->asString(), QStringLiteral("一厂"));

        const DetailLink both = makeLink(QStringLiteral("编号"), QStringLiteral("编号"), QStringLiteral("年度"),
                                         QStringLiteral("年度"));
        Table other(&lib->db());
        other.setTableName(QStringLiteral("明细"));
        // Opened with no call to RefilterDetail: the keys come from the link and the master
        // record, not from the detail's range.
        other.open();
        other.onNewRecord.add(this, [&](zel::db::DataSet& ds) { FillDetailKeys(both, master, ds); });
        other.append();
        QCOMPARE(other.fieldByName(QStringLiteral("年度"))->asString(), QStringLiteral("2020"));
        // Drops the appended row, which was needed just to see the filled keys, so nothing is
        // posted.
        other.cancel();
    }

    // A detail post and the master's post after it are one write: the master's computation sees
    // the new detail row; when the master's post fails, neither row is written, the detail keeps
    // what the user typed and the master its stored values.
    void repostMaster_data()
    {
        QTest::addColumn<QString>("postStatement");
        QTest::addColumn<bool>("posted");
        QTest::newRow("master posts") << "" << true;
        // The statement names a table that does not exist, so it fails after the detail row has
        // been sent to the database, which puts the undoing to the test.
        QTest::newRow("master post statement fails") << "insert into 没有的表 (n) values (:编号)" << false;
    }
    void repostMaster()
    {
        QFETCH(QString, postStatement);
        QFETCH(bool, posted);
        // Static, because the lambda below captures nothing and can still name it. It outlives the
        // data row, hence the clear().
        static QStringList messages;
        messages.clear();
        const ShowMessageFn oldHook = ShowMessageHook;
        ShowMessageHook = [](const QString& text, const QString&, MessageIcon) { messages << text; };
        // Each detail row gets 数量 2, so A starts with a sum of 4. The columns must be added before
        // the master is opened, or its select * would not bring 合计.
        script({QStringLiteral("alter table 主表 add column 合计 integer"),
                QStringLiteral("alter table 明细 add column 数量 integer"), QStringLiteral("update 明细 set 数量=2")});

        zel::db::Query master(&lib->db());
        master.setSql(QStringLiteral("select * from 主表 where 编号='A'"));
        master.open();
        RecordRulesContext context;
        context.title = context.table = QStringLiteral("主表");
        context.postStatement = postStatement;
        context.postHint = QStringLiteral("OK");
        RecordRulesOptions options;
        options.qrCode = options.idCardFields = false;
        // Reads the sum from the database and not from the detail object. It runs on the
        // connection that has the transaction open, and so sees the detail row that is not yet
        // committed.
        options.titleRules = [this](zel::db::DataSet& ds) {
            ds.fieldByName(QStringLiteral("合计"))
                ->setValue(lib->db().scalar(QStringLiteral("select sum(数量) from 明细 where 编号='A'")));
        };
        RecordRules masterRules(context, options);
        masterRules.attach(master);

        Table detail(&lib->db());
        detail.setTableName(QStringLiteral("明细"));
        detail.open();
        const DetailLink link = makeLink(QStringLiteral("编号"), QStringLiteral("编号"));
        QCOMPARE(RefilterDetail(link, master, detail), QString());
        bool inside = false;
        // The callback runs as part of the detail's post. It notes whether the transaction is open
        // at that moment and then posts the master, whose rules compute 合计.
        DetailPosts posts(detail, QStringLiteral("明细"), [&](zel::db::DataSet&) {
            inside = lib->db().inTransaction();
            RepostMaster(master, &masterRules);
        });
        detail.onNewRecord.add([&](zel::db::DataSet& d) { FillDetailKeys(link, master, d); });
        detail.append();
        detail.fieldByName(QStringLiteral("内容"))->setAsString(QStringLiteral("a3"));
        detail.fieldByName(QStringLiteral("数量"))->setAsInteger(5);
        detail.post(); // as the grid posts it

        QVERIFY(inside);
        // The transaction must be closed in both outcomes, after the commit as well as after the
        // failure.
        QVERIFY(!lib->db().inTransaction());
        QCOMPARE(master.state(), zel::db::DataSet::State::Browse);
        // Asks the database and not the detail object, which in the failing case still holds the
        // typed row.
        const int stored = lib->db().scalar(QStringLiteral("select count(*) from 明细 where 内容='a3'")).toInt();
        const QVariant total = lib->db().scalar(QStringLiteral("select 合计 from 主表 where 编号='A'"));
        if (posted) {
            QCOMPARE(stored, 1);
            QCOMPARE(total.toInt(), 9); // 2 + 2 + the new 5
            QCOMPARE(detail.state(), zel::db::DataSet::State::Browse);
        } else {
            QCOMPARE(stored, 0);
            // 合计 was added empty and the failed post has written nothing to it; the next check
            // makes sure that the master's own buffer has no leftover 9 either.
            QVERIFY(total.isNull());
            QVERIFY(master.fieldByName(QStringLiteral("合计"))->isNull());
            // Still in Insert state, so the user can post the same row again without typing it
            // anew.
            QCOMPARE(detail.state(), zel::db::DataSet::State::Insert);
            QCOMPARE(detail.fieldByName(QStringLiteral("内容"))->asString(), QStringLiteral("a3"));
            QCOMPARE(detail.fieldByName(QStringLiteral("编号"))->asString(), QStringLiteral("A"));
            QCOMPARE(messages.size(), 2); // the master's failure, then that the detail was not saved
            QCOMPARE(messages.last(), QStringLiteral("主表记录没有保存，子表记录也没有保存。"));
            // Mended, the same detail row posts with its master.
            masterRules.context().postStatement.clear();
            // No second append: the row kept from the failed attempt is posted. The total is again
            // 2 + 2 + 5 = 9, so the first attempt has left no row behind that would be counted
            // twice.
            detail.post();
            QCOMPARE(lib->db().scalar(QStringLiteral("select 合计 from 主表 where 编号='A'")).toInt(), 9);
        }
        // The hook is global, so the former one has to go back for the tests that run after this
        // one.
        ShowMessageHook = oldHook;
    }

    void readLinks()
    {
        // The rows for ID 7 are inserted with DetailId 2, 1, 0, so the order of the result has to
        // come from DetailId. The row of ID 8 must not appear.
        script(
            {QStringLiteral("create table usys_mastdetail (ID integer, MField1 varchar(40), MField2 varchar(40), "
                            "SecondTable varchar(100), FieldList text, DetailId integer, FormData text, DField1 "
                            "varchar(40), DField2 varchar(40), DetailTitle varchar(50), sFilter varchar(80))"),
             QStringLiteral("insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, DField1) "
                            "values (7, 2, '明细', '第二', '编号', '编号')"),
             QStringLiteral(
                 "insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle) values (7, 1, '', '空')"),
             QStringLiteral(
                 "insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle) values (7, 0, '甲', '第一')"),
             QStringLiteral(
                 "insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle) values (8, 0, '乙', '别的')")});
        for (int i = 0; i < 12; ++i)
            lib->db().execute(
                QStringLiteral("insert into usys_mastdetail (ID, DetailId, SecondTable) values (9, %1, 'T')").arg(i));
        const QList<DetailLink> links = ReadDetailLinks(7);
        QCOMPARE(links.size(), 2);
        QCOMPARE(links[0].title, QStringLiteral("第一"));
        // Numbers count the links read, starting at 1; they are not the DetailId, which is 0 for
        // this one.
        QCOMPARE(links[0].number, 1);
        QCOMPARE(links[1].table, QStringLiteral("明细"));
        QCOMPARE(links[1].number, 2); // the row without a table takes no number
        int found = 0;
        QCOMPARE(ReadDetailLinks(9, &found).size(), MaxDetailTables);
        QCOMPARE(found, 12); // the tables beyond the limit are counted
        // For an ID without rows found is set to 0 and does not keep the 12 of the call before.
        QVERIFY(ReadDetailLinks(1, &found).isEmpty());
        QCOMPARE(found, 0);
    }

    void columns_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("expected");
        // With no saved list the fields of the table are shown in their order, less those held
        // back, the link field 编号 among them. 附件KZM goes but 说明kzm stays, so a name is not dropped
        // for those last letters alone, whatever their case.
        QTest::newRow("all fields") << ""
                                    << "人员档案" << QStringList{"内容", "附件", "照片", "说明kzm"};
        // Blanks around the names are ignored. 编号 is dropped as the link field, and 单位名称 is not
        // among the fields handed in.
        QTest::newRow("saved list") << " 内容 , 编号,单位名称"
                                    << "人员档案" << QStringList{"内容"};
        // For this caption the link field 编号 stays in the list, where the caption above loses it.
        QTest::newRow("training keeps links") << "内容,编号"
                                              << "培训资源" << QStringList{"内容", "编号"};
    }
    void columns()
    {
        QFETCH(QString, saved);
        QFETCH(QString, caption);
        QFETCH(QStringList, expected);
        const QList<DetailFieldInfo> fields{{"ID", true, false},       {"编号", false, false},
                                            {"内容", false, false},    {"附件", false, false},
                                            {"附件KZM", false, false}, {"照片", false, false},
                                            {"说明kzm", false, false}, {"ShareMemo", false, false},
                                            {"userid", false, false},  {"合计", false, true},
                                            {"二级单位", false, false}};
        QCOMPARE(DetailColumnFields(saved, fields, makeLink("编号", "编号"), caption), expected);
    }
};

QTEST_GUILESS_MAIN(DetailBindingTest)
#include "DetailBindingTest.moc"
