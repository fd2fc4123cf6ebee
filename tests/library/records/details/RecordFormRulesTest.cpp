// The customer applications' record rules: the gift issue against the stock read at the post
// (bounds, decimals, the bracketed name, a gift without stock), the case report and pass-on, the
// retirees' panel states and checks, the running records, the change field chosen by its caption,
// and the change and death registrations kept whole or undone whole.

#include "../../LibraryFixture.h"
#include "../../SqlScript.h"

#include "library/core/Messages.h"
#include "library/records/RecordFormRules.h"
#include "library/records/RecordRules.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "support/RecordedMessages.h"

#include <QTest>

using namespace zel;
using zel::db::DataSet;
using zel::db::Query;

// Runs the record-form rules in two ways. Those that work on plain text or an enum are called with
// literal values and their answers compared, mostly from data tables. Those that touch the
// database get new tables for each run, act on an open query, and are then judged both by that
// query's state and by the stored rows, read back through separate queries. Messages shown on the
// way go to a recorder that is emptied before each run, so a test sees just its own.
Q_DECLARE_METATYPE(zel::RetireeEntry)

namespace {

// 死亡人员 has no 联系电话 or 活动情况, while 死亡时间 and 异动时间 are missing from 退休在册人员, so archiving a person
// cannot be a plain copy of the row. The doubled quote stores the name as O'Hara 王, which would
// break a statement that put the name between quotes unescaped.
const char* const Retirees = R"(
create table 退休在册人员 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 参保编号 varchar(20),
  身份证号 varchar(18), 管理部门 varchar(30), 管理员 varchar(20), 联系电话 varchar(20), 退休日期 DateTime,
  活动情况 Text);
create table 异动情况 (ID int IDENTITY(1,1) PRIMARY KEY, 管理部门 varchar(30), 管理员 varchar(20),
  姓名 varchar(20), 参保编号 varchar(20), 身份证号 varchar(18), 异动类型 varchar(10), 变更字段 varchar(30),
  变更前信息 varchar(255), 变更后信息 varchar(255), 异动时间 varchar(20));
create table 死亡人员 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 参保编号 varchar(20),
  身份证号 varchar(18), 管理部门 varchar(30), 管理员 varchar(20), 退休日期 DateTime, 死亡时间 DateTime,
  异动时间 varchar(20));
insert into 退休在册人员 (姓名, 参保编号, 身份证号, 管理部门, 管理员, 联系电话, 退休日期)
  values ('O''Hara 王', 'CB01', '110101195001010000', '老干部科', '李四', '62345678', #2010-05-01#);
)";

// The retirees' tables with one person, an engine without an application and the person's query.
struct RetireeLibrary {
    // The tables have to exist before master opens its select. Afterwards master stands on the one
    // person, which is the record the registration tests change or delete.
    RetireeLibrary()
    {
        RunSqlScript(lib.db(), QString::fromUtf8(Retirees));
        master.setSql(QStringLiteral("select * from 退休在册人员"));
        master.open();
    }
    // Declared before master because master keeps a pointer to this database: members are built in
    // this order and destroyed in reverse, so the query goes first. The tests also unpack the
    // struct by position as lib, rules, master, so a reordering would change what those names
    // mean.
    LibraryFixture lib;
    RecordRules rules{{}, {}};
    Query master{&lib.db()};
};

// The table name is joined into the statement as it stands, so pass fixed names. A fresh query
// reads what is stored, whatever the form's own query currently shows.
qint64 count(zel::db::Connection& db, const QString& table)
{
    Query q(&db);
    q.setSql(QStringLiteral("select count(*) as n from ") + table);
    q.open();
    return q.fieldByName(QStringLiteral("n"))->asInteger();
}

QString stored(zel::db::Connection& db, const QString& sql)
{
    Query q(&db);
    q.setSql(sql);
    q.open();
    return q.isEmpty() ? QStringLiteral("<none>") : q.fields().first()->asString();
}

} // namespace

class RecordFormRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init before every data row as well as every plain test. The recorder has
        // to be emptied here, or the check in changeRefused that something was said could pass on
        // a message left by an earlier test.
        ShowMessageHook = testsupport::recordMessage;
        testsupport::messages.clear();
    }

    void giftIssue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message"); // empty: allowed
        QTest::addColumn<QString>("storedName");
        // The third column is the exact text CheckGiftIssue returns, with the stock figure at its
        // end. Zero is refused, and so is -1 further down.
        QTest::newRow("0") << "茶叶"
                           << "0"
                           << "出库数量应该是大于0，小于10"
                           << "茶叶";
        QTest::newRow("1") << "茶叶"
                           << "1"
                           << ""
                           << "茶叶";
        // The stock itself may still be issued: with 10 in stock 10 passes, and 11 in the next row
        // is refused.
        QTest::newRow("the stock") << "茶叶"
                                   << "10"
                                   << ""
                                   << "茶叶";
        QTest::newRow("stock + 1") << "茶叶"
                                   << "11"
                                   << "出库数量应该是大于0，小于10"
                                   << "茶叶";
        QTest::newRow("a decimal within") << "茶叶"
                                          << "2.5"
                                          << ""
                                          << "茶叶";
        QTest::newRow("negative") << "茶叶"
                                  << "-1"
                                  << "出库数量应该是大于0，小于10"
                                  << "茶叶";
        // The stock is looked up under the name without its bracket and the blank before it. 3 is
        // within the 10 of 茶叶, so the check passes and also rewrites the record's name to 茶叶.
        QTest::newRow("name with its part in brackets") << "茶叶 (礼盒装)"
                                                        << "3"
                                                        << ""
                                                        << "茶叶";
        // The lookup again finds the 10 of 茶叶, but 30 is too many. The name is shortened just when
        // the issue is allowed, so a refused record keeps what the user typed.
        QTest::newRow("refused name keeps its brackets") << "茶叶(礼盒装)"
                                                         << "30"
                                                         << "出库数量应该是大于0，小于10"
                                                         << "茶叶(礼盒装)";
        QTest::newRow("decimal stock") << "保温杯"
                                       << "1.5"
                                       << ""
                                       << "保温杯";
        // 1.75 is above 1.5, though both would round to 2, so the comparison must keep its
        // decimals. The message shows the stock as 1.5, not as a whole number.
        QTest::newRow("above a decimal stock") << "保温杯"
                                               << "1.75"
                                               << "出库数量应该是大于0，小于1.5"
                                               << "保温杯";
        // A gift without a row in 可用库存信息 counts as a stock of 0, so even 1 is refused and the
        // message ends in 0.
        QTest::newRow("no stock row") << "雨伞"
                                      << "1"
                                      << "出库数量应该是大于0，小于0"
                                      << "雨伞";
        QTest::newRow("a quote in the name") << "O'Tea"
                                             << "1"
                                             << ""
                                             << "O'Tea";
    }
    void giftIssue()
    {
        QFETCH(QString, name);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        QFETCH(QString, storedName);
        LibraryFixture lib;
        RunSqlScript(lib.db(), QStringLiteral(R"(
create table 可用库存信息 (ID int IDENTITY(1,1) PRIMARY KEY, 礼品名称 varchar(40), 库存总数 Currency);
create table 出库明细 (ID int IDENTITY(1,1) PRIMARY KEY, 出库单号 varchar(20), 礼品名称 varchar(40), 出库数量 Currency);
insert into 可用库存信息 (礼品名称, 库存总数) values ('茶叶', 10);
insert into 可用库存信息 (礼品名称, 库存总数) values ('保温杯', 1.5);
insert into 可用库存信息 (礼品名称, 库存总数) values ('O''Tea', 4);
)"));
        Query row(&lib.db());
        row.setSql(QStringLiteral("select * from 出库明细"));
        row.open();
        // The record is appended but not posted, so the check works on values still being edited,
        // and 出库明细 has no stored rows.
        row.append();
        row.fieldByName(QStringLiteral("礼品名称"))->setAsString(name);
        row.fieldByName(QStringLiteral("出库数量"))->setAsString(quantity);
        // The check comes before the name is compared because it is the step that may change the
        // name.
        QCOMPARE(CheckGiftIssue(row), message);
        QCOMPARE(row.fieldByName(QStringLiteral("礼品名称"))->asString(), storedName);
    }

    void giftBaseName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::newRow("plain") << "茶叶"
                               << "茶叶";
        QTest::newRow("bracket") << "茶叶(绿)"
                                 << "茶叶";
        // The name is cut at the first bracket, so both brackets go, and the blanks left at its
        // end are trimmed.
        QTest::newRow("blank before it") << "茶叶  (绿)(大)"
                                         << "茶叶";
        // Nothing stands before the bracket, so the base name is empty. A caller has to be ready
        // for that.
        QTest::newRow("only a bracket") << "(绿)"
                                        << "";
    }
    void giftBaseName()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QCOMPARE(GiftBaseName(name), base);
    }

    // The button's caption selects the whole set of texts and the date field to stamp. The two
    // sets also differ in saveFirst: 案件下发 asks for the record to be saved beforehand, 案件上报 does
    // not.
    void caseDispatch()
    {
        const CaseDispatch report = CaseDispatchFor(QStringLiteral("案件上报"));
        QCOMPARE(report.question, QStringLiteral("确定提交该案件到维稳办吗?"));
        QCOMPARE(report.dateField, QStringLiteral("上报日期"));
        QCOMPARE(report.confirmation, QStringLiteral("案件上报完成!"));
        QVERIFY(!report.saveFirst);
        const CaseDispatch passOn = CaseDispatchFor(QStringLiteral("案件下发"));
        QCOMPARE(passOn.question, QStringLiteral("确定下发该案件吗?"));
        QCOMPARE(passOn.dateField, QStringLiteral("下发日期"));
        QCOMPARE(passOn.confirmation, QStringLiteral("案件下发完成!"));
        QVERIFY(passOn.saveFirst);
    }

    void panelStates_data()
    {
        // Q_DECLARE_METATYPE at the top makes the enum known to Qt's type system, which carries it
        // through the data table to QFETCH.
        QTest::addColumn<RetireeEntry>("entry");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("death");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("死亡 button") << RetireeEntry::Death << "死亡" << false << true << true;
        QTest::newRow("an edit") << RetireeEntry::Change << "变更信息" << true << false << true;
        // A new person has neither sub-panel and no cancel, unlike the other two entries, which
        // open one panel each and can be cancelled.
        QTest::newRow("a new person") << RetireeEntry::New << "新增" << false << false << false;
    }
    void panelStates()
    {
        QFETCH(RetireeEntry, entry);
        QFETCH(QString, type);
        QFETCH(bool, change);
        QFETCH(bool, death);
        QFETCH(bool, cancel);
        const RetireePanelState state = RetireePanelFor(entry);
        QCOMPARE(state.type, type);
        QCOMPARE(state.changePanel, change);
        QCOMPARE(state.deathPanel, death);
        QCOMPARE(state.cancelEnabled, cancel);
        // The type chosen again gives the same sub-panels.
        const RetireeSubPanels panels = RetireeSubPanelsFor(type);
        QCOMPARE(panels.changePanel, change);
        QCOMPARE(panels.deathPanel, death);
    }

    void panelChecks_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("changePanel");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The checks stop at the first empty value, in the order type, field, new value. With
        // everything empty just the type is named, and the user meets the next message after
        // filling it.
        QTest::newRow("all empty: the type first") << "" << true << ""
                                                   << ""
                                                   << "异动类型不能为空!";
        QTest::newRow("field before value") << "变更信息" << true << ""
                                            << ""
                                            << "变更字段不能为空!";
        QTest::newRow("value") << "变更信息" << true << "姓名"
                               << ""
                               << "变更后信息不能为空!";
        QTest::newRow("complete") << "变更信息" << true << "姓名"
                                  << "x"
                                  << "";
        // With changePanel false the field and value are not asked for, so the type alone is
        // enough for a death.
        QTest::newRow("death needs no field") << "死亡" << false << ""
                                              << ""
                                              << "";
    }
    void panelChecks()
    {
        QFETCH(QString, type);
        QFETCH(bool, changePanel);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QCOMPARE(RetireePanelCheck(type, changePanel, field, value), message);
    }

    void runningRecord_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("result");
        // The entry is trimmed, and the first one gets no line break before it.
        QTest::newRow("empty field") << ""
                                     << "  春游  "
                                     << "春游";
        QTest::newRow("one entry") << "春游"
                                   << "慰问"
                                   << "春游\r\n慰问";
        // A blank entry is trimmed to nothing, but the line break is still added, so the text
        // grows by an empty line.
        QTest::newRow("blank entry after one") << "春游"
                                               << "   "
                                               << "春游\r\n";
    }
    void runningRecord()
    {
        QFETCH(QString, old);
        QFETCH(QString, entry);
        QFETCH(QString, result);
        QCOMPARE(AppendRunningRecord(old, entry), result);
        QVERIFY(IsRunningRecordField(QStringLiteral("活动情况")));
        QVERIFY(IsRunningRecordField(QStringLiteral("重点情况")));
        QVERIFY(!IsRunningRecordField(QStringLiteral("联系电话")));
    }

    void changeFieldOfEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("field");
        // Map entries read field=caption. The user picks the caption 电话号码 and the rule answers
        // with the field 联系电话, which is the name the dataset knows.
        QTest::newRow("caption differs from the name") << "电话号码"
                                                       << "联系电话";
        QTest::newRow("caption is the name") << "姓名"
                                             << "姓名";
        // 活动情况 has no entry in the map, so it is found in the list of field names instead. Text
        // found in neither place gives an empty result, as the next rows show.
        QTest::newRow("a memo listed by name") << "活动情况"
                                               << "活动情况";
        QTest::newRow("unknown") << "年龄"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void changeFieldOfEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QString, field);
        const QStringList map{QStringLiteral("联系电话=电话号码"), QStringLiteral("姓名=姓名")};
        const QStringList names{QStringLiteral("姓名"), QStringLiteral("联系电话"), QStringLiteral("活动情况")};
        QCOMPARE(ChangeFieldOfEntry(map, names, entry), field);
    }

    // A change chosen by its caption writes the field and its change row together.
    void changeRegistered()
    {
        RetireeLibrary f;
        auto& [lib, rules, master] = f;
        // The values go in by position: type, change-panel flag, caption, text before, text after,
        // date of the change. Several neighbours are strings, so a swapped pair would still
        // compile.
        const RetireeChange change{QStringLiteral("变更信息"),    true,
                                   QStringLiteral("电话号码"),    QStringLiteral("62345678"),
                                   QStringLiteral("13900000000"), QStringLiteral("2026-12-14")};
        // The real field name is passed beside the change, whose own field holds the caption. The
        // record is written under 联系电话, while the change row keeps 电话号码.
        QVERIFY(RegisterRetireeChange(master, rules, QStringLiteral("联系电话"), change.after, change));
        QCOMPARE(master.state(), DataSet::State::Browse);
        QCOMPARE(stored(lib.db(), QStringLiteral("select 联系电话 from 退休在册人员")), QStringLiteral("13900000000"));
        // Joining the columns with & checks the row in one comparison. The name, number and
        // department come from the person's record, the rest from the change.
        QCOMPARE(stored(lib.db(),
                        QStringLiteral(
                            "select 姓名 & '|' & 参保编号 & '|' & 管理部门 & '|' & 异动类型 & '|' & "
                            "变更字段 & '|' & 变更前信息 & '|' & 变更后信息 & '|' & 异动时间 from 异动情况")),
                 QStringLiteral("O'Hara 王|CB01|老干部科|变更信息|电话号码|62345678|13900000000|2026-12-14"));
    }

    // A value the field cannot take, or a change row that cannot be written: nothing is written.
    void changeRefused()
    {
        RetireeLibrary f;
        auto& [lib, rules, master] = f;
        // Month 13 does not exist, so 退休日期 cannot take the text. The call throws, the edit is
        // given up and the query is back in Browse without a change row.
        const RetireeChange badDate{QStringLiteral("变更信息"),   true,
                                    QStringLiteral("退休日期"),   QString(),
                                    QStringLiteral("2020-13-45"), QStringLiteral("2026-12-14")};
        QVERIFY_THROWS_EXCEPTION(zel::db::DbError,
                                 RegisterRetireeChange(master, rules, QStringLiteral("退休日期"), badDate.after,
                                                       badDate));
        QCOMPARE(master.state(), DataSet::State::Browse);
        QCOMPARE(count(lib.db(), QStringLiteral("异动情况")), 0);

        // With its table gone the change row cannot be written. This failure comes back as false
        // and a message, not as an exception, and the phone number must be the old one both in the
        // open query and in the table.
        lib.db().execute(QStringLiteral("drop table 异动情况"));
        const RetireeChange phone{QStringLiteral("变更信息"), true,
                                  QStringLiteral("联系电话"), QString(),
                                  QStringLiteral("139"),      QStringLiteral("2026-12-14")};
        QVERIFY(!RegisterRetireeChange(master, rules, QStringLiteral("联系电话"), phone.after, phone));
        QCOMPARE(master.state(), DataSet::State::Browse);
        QCOMPARE(master.fieldByName(QStringLiteral("联系电话"))->asString(), QStringLiteral("62345678"));
        QCOMPARE(stored(lib.db(), QStringLiteral("select 联系电话 from 退休在册人员")), QStringLiteral("62345678"));
        QVERIFY(!testsupport::messages.isEmpty()); // the failure was said
    }

    // A death moves the person into 死亡人员 with the change row; every column both tables have
    // is copied, the ID is the archive's own.
    void deathRegistered()
    {
        RetireeLibrary f;
        auto& [lib, rules, master] = f;
        // This row takes ID 1 in the archive, so the person has to arrive there as 2. Had the
        // person's own ID 1 been copied, the comparison below would show it.
        lib.db().execute(QStringLiteral("insert into 死亡人员 (姓名) values ('earlier')"));
        const RetireeChange change{QStringLiteral("死亡"),      false, QString(), QString(), QString(),
                                   QStringLiteral("2026-12-14")};
        QVERIFY(RegisterRetireeDeath(master, rules, change, QDateTime(QDate(2026, 12, 1), QTime(8, 30))));
        // The person was the sole row, so the open query must be empty too, not just the table.
        QVERIFY(master.isEmpty());
        QCOMPARE(count(lib.db(), QStringLiteral("退休在册人员")), 0);
        QCOMPARE(stored(lib.db(), QStringLiteral("select 异动类型 & '|' & 姓名 & '|' & 异动时间 from 异动情况")),
                 QStringLiteral("死亡|O'Hara 王|2026-12-14"));
        // In Format the minutes are nn, since mm means the month. The time of death keeps its
        // 08:30.
        QCOMPARE(stored(lib.db(),
                        QStringLiteral("select ID & '|' & 姓名 & '|' & 身份证号 & '|' & Format(退休日期, 'yyyy-mm-dd') "
                                       "& '|' & Format(死亡时间, 'yyyy-mm-dd hh:nn') & '|' & 异动时间 "
                                       "from 死亡人员 where 姓名<>'earlier'")),
                 QStringLiteral("2|O'Hara 王|110101195001010000|2010-05-01|2026-12-01 08:30|2026-12-14"));
    }

    // The archive row cannot be written: the change row and the deletion are undone, the person
    // is still shown, and the caller hears of it.
    void deathUndoneWhole()
    {
        RetireeLibrary f;
        auto& [lib, rules, master] = f;
        // The unique index and a row with the same name make the archive insert fail.
        lib.db().execute(QStringLiteral("create unique index 死亡人员_姓名 on 死亡人员 (姓名)"));
        lib.db().execute(QStringLiteral("insert into 死亡人员 (姓名) values ('O''Hara 王')"));
        const RetireeChange change{QStringLiteral("死亡"),      false, QString(), QString(), QString(),
                                   QStringLiteral("2026-12-14")};
        // An invalid QTime with a valid date makes Qt use midnight, so the time of death is a
        // proper value and does not cause the failure.
        QVERIFY_THROWS_EXCEPTION(zel::db::DbError,
                                 RegisterRetireeDeath(master, rules, change, QDateTime(QDate(2026, 12, 1), QTime())));
        QCOMPARE(master.recordCount(), 1);
        QCOMPARE(count(lib.db(), QStringLiteral("退休在册人员")), 1);
        QCOMPARE(count(lib.db(), QStringLiteral("异动情况")), 0);
        // The one archive row is the one inserted above. Together with the open transaction check
        // below, this shows that the rollback was complete and left the connection free for the
        // next change.
        QCOMPARE(count(lib.db(), QStringLiteral("死亡人员")), 1);
        QVERIFY(!lib.db().inTransaction());
    }
};

QTEST_GUILESS_MAIN(RecordFormRulesTest)
#include "RecordFormRulesTest.moc"
