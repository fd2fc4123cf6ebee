// The record-entry rules over a dataset: defaults and their keywords, automatic numbers, required
// and unique refusals, the post statement, copies and carries, bulk deletes, and several
// processes adding records to one library file at once.

#include "../../LibraryFixture.h"

#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/directory/OrgTree.h"
#include "library/records/RecordRules.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include "platform/db/NativeHandle.h"
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <memory>

#include <sqlite3.h>

using namespace zel;

using namespace zel::db;

namespace {

QStringList messages;
void recordMessage(const QString& text, const QString&, MessageIcon icon)
{
    messages << QString::number(int(icon)) + QLatin1Char(':') + text;
}

const char* const CreateTable =
    "create table 档案 (id counter primary key, 编号 varchar(20), 姓名 varchar(20), 证号 varchar(20), "
    "类别 varchar(10), 备注 varchar(50), 数量 integer, 金额 double, 入职 datetime, 简历 memo, 照片 image, 在职 bit)";

RecordRulesContext baseContext()
{
    RecordRulesContext c;
    c.title = QStringLiteral("档案");
    c.table = QStringLiteral("档案");
    return c;
}

std::unique_ptr<Query> openTable(Connection& c)
{
    auto q = std::make_unique<Query>(&c);
    q->setSql(QStringLiteral("select * from 档案"));
    q->open();
    return q;
}

int rowCount(Connection& c, const QString& where = QString())
{
    return c.scalar(QStringLiteral("select count(*) from 档案") + where).toInt();
}

// The stored names, numbers and remarks, row by row.
QString snapshot(Connection& c)
{
    Query q(&c);
    q.setSql(QStringLiteral("select 姓名, 证号, 备注 from 档案 order by id"));
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << q.field(0)->asString() + QLatin1Char('/') + q.field(1)->asString() + QLatin1Char('/')
                + q.field(2)->asString();
    return rows.join(QLatin1Char(';'));
}

QByteArray integrityCheck(Connection& c)
{
    QByteArray result;
    sqlite3_exec(
        zel::db::nativeHandle(c), "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<QByteArray*>(out) += values[0];
            return 0;
        },
        &result, nullptr);
    return result;
}

// A worker process: adds `count` records through the rules (automatic 编号, unique 证号 and 编号)
// and fails on any message its user would see.
int addRecords(const QString& path, int worker, int count)
{
    ResetGlobalState();
    session().NetworkMode = false;
    TDModule module;
    DModule = &module;
    module.ADOConnection->open(LibraryConnectionString(path), true);
    ShowMessageHook = [](const QString& text, const QString&, MessageIcon) {
        QTextStream(stderr) << text << '\n';
        std::exit(2);
    };
    RecordRulesContext ctx = baseContext();
    ctx.autoAddFields = {QStringLiteral("编号")};
    ctx.uniqueFields = {QStringLiteral("证号"), QStringLiteral("编号")};
    ctx.requiredFieldNames = ctx.requiredFieldCaptions = {QStringLiteral("姓名")};
    RecordRules rules(ctx, {});
    auto q = openTable(*module.ADOConnection);
    rules.attach(*q);
    for (int i = 0; i < count; ++i) {
        q->append();
        q->fieldByName(QStringLiteral("姓名"))->setAsString(QStringLiteral("员工"));
        q->fieldByName(QStringLiteral("证号"))->setAsString(QStringLiteral("%1-%2").arg(worker).arg(i));
        if (!rules.post(*q))
            return 1;
    }
    return 0;
}

} // namespace

class TestRecordRules : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LibraryFixture> lib;
    testsupport::PgTestServer server_; // started once, by the first case that needs it
    Connection& db() { return lib->db(); }

private Q_SLOTS:
    void init()
    {
        lib = std::make_unique<LibraryFixture>();
        CreateSystemTables();
        CreateOrgTables();
        db().execute(QString::fromUtf8(CreateTable));
        messages.clear();
        ShowMessageHook = recordMessage;
        ClockHook = [] { return QDateTime(QDate(2024, 3, 10), QTime(8, 5, 9)); }; // a Sunday
    }
    void cleanup()
    {
        lib.reset();
        ClockHook = {};
    }

    // On a server library a save that waits for another computer's write lock shows a notice,
    // and stopping the wait loses nothing: the record stays as typed and saves once the other
    // writer is done.
    void saveWaitingForAnotherWriter()
    {
        ZEL_START_TEST_SERVER(server_);
        const QString target = QStringLiteral(
                                   "Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
                                   .arg(server_.host())
                                   .arg(server_.port())
                                   .arg(server_.database(), server_.user());
        db().open(target);
        db().execute(QString::fromUtf8(CreateTable));
        Connection other;
        other.open(target);
        other.beginTransaction(); // another computer's write under way

        static QStringList shown;
        static int waits = 0;
        static int hidden = 0;
        shown.clear();
        waits = hidden = 0;
        WaitNoticeHook = {[](const QString& text) { shown << text; }, [] { return ++waits < 20; }, [] { ++hidden; }};
        struct Unhook {
            ~Unhook() { WaitNoticeHook = {}; }
        } unhook;
        RecordRules rules(baseContext(), {});
        auto q = openTable(db());
        rules.attach(*q);
        q->append();
        q->fieldByName(QStringLiteral("姓名"))->setAsString(QStringLiteral("等待者"));
        QVERIFY(!rules.post(*q));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(hidden, 1);
        QCOMPARE(waits, 20);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("已停止等待")), qPrintable(messages[0]));
        QCOMPARE(q->state(), DataSet::State::Insert);
        QCOMPARE(q->fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("等待者"));
        QCOMPARE(rowCount(db()), 0);

        other.commit();
        QVERIFY(rules.post(*q));
        QCOMPARE(rowCount(db()), 1);
        q.reset();
        db().execute(QStringLiteral("drop table 档案"));
    }

    // Every default keyword, written into a new record.
    void defaultKeywords_data()
    {
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("TIME") << "TIME"
                              << "08:05:09";
        QTest::newRow("DATETIME") << "datetime"
                                  << "2024-03-10 08:05:09";
        QTest::newRow("DATE") << "Date"
                              << "2024-03-10";
        QTest::newRow("YEAR") << "YEAR"
                              << "2024";
        QTest::newRow("MONTH") << "MONTH"
                               << "3";
        QTest::newRow("DAY") << "day"
                             << "10";
        QTest::newRow("WEEK on a Sunday") << "WEEK"
                                          << "星期日";
        QTest::newRow("plain text") << "甲类"
                                    << "甲类";
    }
    void defaultKeywords()
    {
        QFETCH(QString, defaultText);
        QFETCH(QString, expected);
        RecordRulesContext ctx = baseContext();
        ctx.defaultValues = {QStringLiteral("备注"), defaultText};
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        q->append();
        QCOMPARE(q->fieldByName(QStringLiteral("备注"))->asString(), expected);
        QVERIFY(rules.post(*q));
        QCOMPARE(db().scalar(QStringLiteral("select 备注 from 档案")).toString(), expected);
    }

    // Numbers: the first is 1, then incremented; a DATE default on a numbered field gives the
    // dated serial; two windows that show the same number post two different ones.
    void automaticNumbers()
    {
        RecordRulesContext ctx = baseContext();
        ctx.autoAddFields = {QStringLiteral("编号"), QStringLiteral("备注")};
        ctx.defaultValues = {QStringLiteral("备注"), QStringLiteral("DATE")};
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        q->append();
        QCOMPARE(q->fieldByName(QStringLiteral("编号"))->asString(), QStringLiteral("1"));
        QCOMPARE(q->fieldByName(QStringLiteral("备注"))->asString(), QStringLiteral("20240310001"));
        QVERIFY(rules.post(*q));
        q->append();
        QCOMPARE(q->fieldByName(QStringLiteral("编号"))->asString(), QStringLiteral("2"));
        QCOMPARE(q->fieldByName(QStringLiteral("备注"))->asString(), QStringLiteral("20240310002"));

        // A second window on its own connection starts a record at the same time.
        Connection other;
        other.openFile(lib->path);
        RecordRules rules2(ctx, {});
        auto q2 = openTable(other);
        rules2.attach(*q2);
        q2->append();
        QCOMPARE(q2->fieldByName(QStringLiteral("编号"))->asString(), QStringLiteral("2"));
        QVERIFY(rules.post(*q));
        q2->post(); // the dataset's own post goes through the rules as well
        QCOMPARE(q2->state(), DataSet::State::Browse);
        QCOMPARE(q2->fieldByName(QStringLiteral("编号"))->asString(), QStringLiteral("3"));
        QCOMPARE(q2->fieldByName(QStringLiteral("备注"))->asString(), QStringLiteral("20240310003"));
        QCOMPARE(db().scalar(QStringLiteral("select count(distinct 编号) from 档案")).toInt(), 3);
        QCOMPARE(messages, QStringList());
    }

    // In a run the number follows the one posted last; a change the engine did not make, a
    // failed post and a run taken back all make it read the stored numbers again, so no number
    // is skipped or given twice.
    void numbersInARun()
    {
        db().execute(QStringLiteral("insert into 档案 (编号, 证号) values ('100', 'A')"));
        RecordRulesContext ctx = baseContext();
        ctx.autoAddFields = {QStringLiteral("编号")};
        ctx.uniqueFields = {QStringLiteral("证号")};
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        Field* number = q->fieldByName(QStringLiteral("编号"));
        auto add = [&](const QString& id) {
            if (q->state() != DataSet::State::Insert)
                q->append();
            q->fieldByName(QStringLiteral("证号"))->setAsString(id);
            return rules.post(*q) ? number->asString() : QStringLiteral("refused");
        };
        {
            RecordRules::Run run(rules, db());
            QCOMPARE(add(QStringLiteral("B")), QStringLiteral("101"));
            QCOMPARE(add(QStringLiteral("C")), QStringLiteral("102"));
            db().execute(QStringLiteral("insert into 档案 (编号, 证号) values ('200', 'X')"));
            q->append();
            QCOMPARE(number->asString(), QStringLiteral("201"));
            QCOMPARE(add(QStringLiteral("D")), QStringLiteral("201"));
            rules.context().postStatement = QStringLiteral("insert into 没有的表 (n) values (:证号)");
            QCOMPARE(add(QStringLiteral("E")), QStringLiteral("refused"));
            rules.context().postStatement.clear();
            QCOMPARE(rowCount(db()), 5); // the run's rows before stay
            QCOMPARE(add(QStringLiteral("E")), QStringLiteral("202"));
            QCOMPARE(add(QStringLiteral("C")), QStringLiteral("refused")); // unique
            q->cancel();
        } // not committed: taken back
        QCOMPARE(rowCount(db()), 1);
        q->requery();
        QCOMPARE(add(QStringLiteral("F")), QStringLiteral("101"));
        QCOMPARE(messages.size(), 2);
    }

    // Within a run a number above the highest held one is posted without a look; that highest
    // is known only while the run's own rows are all the library gained, and only for the
    // category it was read in.
    void runNumbersAboveTheHighest()
    {
        db().execute(QStringLiteral("insert into 档案 (编号, 证号, 类别) values ('100', 'A', '甲')"));
        db().execute(QStringLiteral("insert into 档案 (编号, 证号, 类别) values ('109', 'Z', '乙')"));
        RecordRulesContext ctx = baseContext();
        ctx.autoAddFields = {QStringLiteral("编号")};
        RecordRulesOptions options;
        int writes = 0;
        options.afterWrite = [&](DataSet&) {
            if (++writes == 6) // a row written beside the post, with a number the run will reach
                db().execute(QStringLiteral("insert into 档案 (编号, 证号, 类别) values ('107', 'X', '甲')"));
        };
        RecordRules rules(ctx, options);
        auto q = openTable(db());
        rules.attach(*q);
        auto add = [&](const QString& category, const QString& typed) {
            q->append();
            q->fieldByName(QStringLiteral("类别"))->setAsString(category);
            q->fieldByName(QStringLiteral("编号"))->setAsString(typed);
            return rules.post(*q) ? q->fieldByName(QStringLiteral("编号"))->asString() : QStringLiteral("refused");
        };
        RecordRules::Run run(rules, db());
        QCOMPARE(add(QStringLiteral("甲"), QStringLiteral("101")), QStringLiteral("101"));
        QCOMPARE(add(QStringLiteral("甲"), QStringLiteral("102")), QStringLiteral("102"));
        // Above the highest of 甲, but held in 乙.
        QCOMPARE(add(QStringLiteral("乙"), QStringLiteral("109")), QStringLiteral("110"));
        QCOMPARE(add(QStringLiteral("甲"), QStringLiteral("103")), QStringLiteral("103"));
        QCOMPARE(add(QStringLiteral("甲"), QStringLiteral("104")), QStringLiteral("104"));
        QCOMPARE(add(QStringLiteral("甲"), QStringLiteral("105")), QStringLiteral("105"));
        QCOMPARE(add(QStringLiteral("甲"), QStringLiteral("106")), QStringLiteral("106"));
        QCOMPARE(add(QStringLiteral("甲"), QStringLiteral("107")), QStringLiteral("108"));
        run.commit();
        QVERIFY(messages.isEmpty());
    }

    // A run that defers its unique checks to its end refuses the record the check at each post
    // would have refused, with the same message. "~" stands for a null value (looked for as an
    // empty text), letter case and trailing blanks compare as the library compares texts.
    void deferredUniqueChecks_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("posted");
        QTest::addColumn<int>("refused");
        QTest::addColumn<bool>("binary"); // columns compared byte by byte (a table made elsewhere)
        QTest::newRow("all unique") << QStringList{"A"} << QStringList{"B", "C", "~", "~"} << 0 << false;
        QTest::newRow("a stored value") << QStringList{"A"} << QStringList{"B", "C", "a", "D"} << 3 << false;
        QTest::newRow("an earlier record") << QStringList{} << QStringList{"B", "C", "D", "c ", "B"} << 4 << false;
        QTest::newRow("stored twice already") << QStringList{"A", "A"} << QStringList{"B"} << 0 << false;
        QTest::newRow("null after an empty text") << QStringList{"A", ""} << QStringList{"B", "~"} << 2 << false;
        QTest::newRow("empty text after a null") << QStringList{} << QStringList{"~", ""} << 0 << false;
        QTest::newRow("empty text twice") << QStringList{} << QStringList{"", "~", ""} << 2 << false;
        QTest::newRow("binary: other letter case") << QStringList{"A"} << QStringList{"B", "a"} << 0 << true;
        QTest::newRow("binary: a stored value") << QStringList{"A"} << QStringList{"B", "A"} << 2 << true;
        QTest::newRow("binary: an earlier record") << QStringList{} << QStringList{"B", "C", "B"} << 3 << true;
        QTest::newRow("binary: null after an empty text") << QStringList{""} << QStringList{"~"} << 1 << true;
    }
    void deferredUniqueChecks()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, posted);
        QFETCH(int, refused);
        QFETCH(bool, binary);
        if (binary)
            QCOMPARE(sqlite3_exec(
                         zel::db::nativeHandle(db()),
                         "drop table 档案; create table 档案 (id integer primary key autoincrement, 编号 varchar(20), "
                         "姓名 varchar(20), 证号 varchar(20), 类别 varchar(10), 备注 varchar(50), 数量 integer, "
                         "金额 double, 入职 datetime, 简历 text, 照片 blob, 在职 bit)",
                         nullptr, nullptr, nullptr),
                     SQLITE_OK);
        for (const QString& v : stored)
            db().execute(QStringLiteral("insert into 档案 (证号) values (:v)"), {{QStringLiteral("v"), v}});
        RecordRulesContext ctx = baseContext();
        ctx.uniqueFields = {QStringLiteral("编号"), QStringLiteral("证号")};
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        const auto post = [&](const QString& v) {
            q->append();
            if (v != QLatin1String("~"))
                q->fieldByName(QStringLiteral("证号"))->setAsString(v);
            q->fieldByName(QStringLiteral("编号"))->setAsString(QString::number(q->recordCount()));
            return rules.post(*q);
        };
        // At each post: the first refusal.
        int atEachPost = 0;
        {
            RecordRules::Run run(rules, db());
            for (int i = 0; i < posted.size() && !atEachPost; ++i)
                if (!post(posted[i]))
                    atEachPost = i + 1;
            q->cancel();
        }
        QCOMPARE(atEachPost, refused);
        const QStringList messagesAtEachPost = messages;
        messages.clear();
        q->requery();
        // Deferred, the rows written two at a time: every post goes through, the check at the
        // end refuses.
        {
            RecordRules::Run run(rules, db());
            run.deferUniqueChecks(*q);
            QVERIFY(!rules.postsReadTheLibrary(*q));
            q->setAppendBatch(2);
            for (const QString& v : posted)
                QVERIFY(post(v));
            QVERIFY(messages.isEmpty());
            QCOMPARE(run.checkDeferred(), qint64(refused));
            QCOMPARE(messages, messagesAtEachPost);
            q->setAppendBatch(0);
            run.commit();
        }
        QCOMPARE(rowCount(db()), int(stored.size() + posted.size()));
    }

    // A change the run's posts did not make ends the deferral: the records before are checked,
    // the next ones at their posts; a run with a refused record is not kept.
    void deferredUniqueChecksEndWithAnotherChange()
    {
        RecordRulesContext ctx = baseContext();
        ctx.uniqueFields = {QStringLiteral("证号")};
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        const auto post = [&](const QString& v) {
            q->append();
            q->fieldByName(QStringLiteral("证号"))->setAsString(v);
            return rules.post(*q);
        };
        {
            RecordRules::Run run(rules, db());
            run.deferUniqueChecks(*q);
            QVERIFY(post(QStringLiteral("A")));
            QVERIFY(post(QStringLiteral("A")));
            db().execute(QStringLiteral("insert into 档案 (证号) values ('B')"));
            QVERIFY(!post(QStringLiteral("B"))); // checked at its post
            q->cancel();
            QCOMPARE(messages.size(), 1);
            QVERIFY(post(QStringLiteral("C")));
            QVERIFY_THROWS_EXCEPTION(zel::db::DbError, run.commit());
            QCOMPARE(messages.size(), 2);
        }
        QCOMPARE(rowCount(db()), 0);
    }

    // A table whose records may give their rowid (a number key typed in) is checked at each post
    // even in a run that would defer the checks.
    void uniqueChecksOfRecordsGivingTheirRowid()
    {
        db().execute(QStringLiteral("create table 名册 (n integer primary key, 证号 varchar(20))"));
        db().execute(QStringLiteral("insert into 名册 (n, 证号) values (10, 'A')"));
        RecordRulesContext ctx = baseContext();
        ctx.title = ctx.table = QStringLiteral("名册");
        ctx.uniqueFields = {QStringLiteral("证号")};
        RecordRules rules(ctx, {});
        Query q(&db());
        q.setSql(QStringLiteral("select * from 名册"));
        q.open();
        rules.attach(q);
        const auto post = [&](int n, const QString& v) {
            q.append();
            if (n)
                q.fieldByName(QStringLiteral("n"))->setAsInteger(n);
            q.fieldByName(QStringLiteral("证号"))->setAsString(v);
            return rules.post(q);
        };
        RecordRules::Run run(rules, db());
        run.deferUniqueChecks(q);
        QVERIFY(post(0, QStringLiteral("B")));
        QVERIFY(post(5, QStringLiteral("C")));
        QVERIFY(!post(0, QStringLiteral("c")));
        q.cancel();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(run.checkDeferred(), qint64(0));
    }

    // The statements the engine keeps belong to the library they were prepared on: once the
    // library is opened again, the checks read it anew.
    void checksAfterTheLibraryIsOpenedAgain()
    {
        RecordRulesContext ctx = baseContext();
        ctx.autoAddFields = {QStringLiteral("编号")};
        ctx.uniqueFields = {QStringLiteral("证号")};
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        auto add = [&](const QString& id) {
            if (q->state() != DataSet::State::Insert)
                q->append();
            q->fieldByName(QStringLiteral("证号"))->setAsString(id);
            return rules.post(*q) ? q->fieldByName(QStringLiteral("编号"))->asString() : QStringLiteral("refused");
        };
        QCOMPARE(add(QStringLiteral("A")), QStringLiteral("1"));
        q->close();
        db().close();
        db().openFile(lib->path);
        db().execute(QStringLiteral("insert into 档案 (编号, 证号) values ('5', 'B')"));
        q->open();
        QCOMPARE(add(QStringLiteral("B")), QStringLiteral("refused"));
        QCOMPARE(add(QStringLiteral("C")), QStringLiteral("6"));
        QCOMPARE(messages, QStringList{QStringLiteral("0:【证号】字段内容不能重复,请检查!")});
    }

    // The window's parts: a tree node naming one field and one value fills the new record; a
    // condition of several terms fills nothing.
    void newRecordTakesTheTreeValue_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("category");
        QTest::newRow("one value") << "[类别]='甲''乙'"
                                   << "甲'乙";
        QTest::newRow("values or-ed") << "([类别]='甲' OR [类别]='乙')"
                                      << "";
        QTest::newRow("fields and-ed") << "[类别]='甲' and [姓名]='张'"
                                       << "";
        QTest::newRow("no selection") << ""
                                      << "";
        QTest::newRow("unknown field") << "[没有]='甲'"
                                       << "";
    }
    void newRecordTakesTheTreeValue()
    {
        QFETCH(QString, condition);
        QFETCH(QString, category);
        RecordRulesOptions options;
        options.treeCondition = [condition] { return condition; };
        RecordRules rules(baseContext(), options);
        auto q = openTable(db());
        rules.attach(*q);
        q->append();
        QCOMPARE(q->state(), DataSet::State::Insert);
        QCOMPARE(q->fieldByName(QStringLiteral("类别"))->asString(), category);
    }

    // Before a post: the calculated text of a field with a computed default (a null text leaves
    // the field to the engine), then the title computations, whose errors are ignored.
    void computedTextAndTitleRules()
    {
        RecordRulesOptions options;
        QStringList asked;
        options.computedText = [&asked](DataSet&, const QString& field) {
            asked << field;
            return field == QStringLiteral("备注") ? QStringLiteral("算出") : QString();
        };
        options.titleRules = [](DataSet& ds) {
            ds.fieldByName(QStringLiteral("数量"))->setAsInteger(7);
            throw DbError(QStringLiteral("ignored"));
        };
        db().execute(QStringLiteral("insert into usys_dict (EField, TableName, DefaultValue) values "
                                    "('备注', '档案', '数量+1'), ('金额', '档案', '数量*2')"));
        // The expressions are recorded in the view settings of a program folder of the test's own.
        QTemporaryDir program;
        const QString oldProgramDir = ProgramDir;
        ProgramDir = program.path() + QLatin1Char('/');
        QVERIFY(QDir(program.path()).mkpath(QStringLiteral("ini")));
        CurAppTitle = QStringLiteral("档案");
        RecordRules rules(baseContext(), options);
        auto q = openTable(db());
        rules.attach(*q);
        q->append();
        q->fieldByName(QStringLiteral("数量"))->setAsInteger(3);
        QVERIFY(rules.post(*q));
        CurAppTitle.clear();
        ProgramDir = oldProgramDir;
        QCOMPARE(asked, (QStringList{QStringLiteral("备注"), QStringLiteral("金额")}));
        QCOMPARE(db().scalar(QStringLiteral("select 备注 from 档案")).toString(), QStringLiteral("算出"));
        QCOMPARE(db().scalar(QStringLiteral("select 金额 from 档案")).toInt(), 6); // evaluated before the title rules
        QCOMPARE(db().scalar(QStringLiteral("select 数量 from 档案")).toInt(), 7);
        QCOMPARE(messages, QStringList());
    }

    // Refusals: the message, the record still in its state, the library unchanged.
    void refusals_data()
    {
        QTest::addColumn<bool>("editing");  // edit the stored record 1 instead of adding one
        QTest::addColumn<QString>("field"); // the field set to the value
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message"); // empty: posted
        QTest::newRow("required, other caption") << false << "证号"
                                                 << "X9"
                                                 << "1:姓名(职工姓名)字段不能为空,请检查!";
        QTest::newRow("required, same caption") << false << "姓名"
                                                << "李四"
                                                << "0:【证号】字段不能为空,请检查!";
        QTest::newRow("unique on a new record") << false << "*"
                                                << "A1"
                                                << "0:【证号】字段内容不能重复,请检查!";
        QTest::newRow("unique kept while editing") << true << "备注"
                                                   << "新备注"
                                                   << "";
        QTest::newRow("unique changed to another's") << true << "证号"
                                                     << "A2"
                                                     << "0:【证号】字段内容不能重复,请检查!";
    }
    void refusals()
    {
        QFETCH(bool, editing);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        db().execute(QStringLiteral(
            "insert into 档案 (编号, 姓名, 证号, 备注) values ('1', '张三', 'A1', '旧'), ('2', '王五', 'A2', '旧')"));
        RecordRulesContext ctx = baseContext();
        ctx.requiredFieldNames = {QStringLiteral("姓名"), QStringLiteral("证号")};
        ctx.requiredFieldCaptions = {QStringLiteral("职工姓名"), QStringLiteral("证号")};
        ctx.uniqueFields = {QStringLiteral("证号")};
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        if (editing) {
            q->first();
            q->edit();
        } else {
            q->append();
            if (field == QLatin1String("*")) {
                q->fieldByName(QStringLiteral("姓名"))->setAsString(QStringLiteral("赵六"));
                field = QStringLiteral("证号");
            }
        }
        q->fieldByName(field)->setAsString(value);
        const QString before = snapshot(db());
        const bool posted = rules.post(*q);
        QCOMPARE(posted, message.isEmpty());
        QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
        if (!posted) {
            QCOMPARE(q->state(), editing ? DataSet::State::Edit : DataSet::State::Insert);
            QCOMPARE(q->fieldByName(field)->asString(), value);
            QCOMPARE(snapshot(db()), before);
        } else {
            QCOMPARE(db().scalar(QStringLiteral("select 备注 from 档案 where 编号='1'")).toString(), value);
        }
    }

    // The post statement runs after the row is written, in the post's transaction: it sees the
    // row; when it fails, the row is not written either and the user keeps the record.
    void postStatement_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<int>("logRows");
        QTest::addColumn<QString>("logged");
        QTest::newRow("sees the new row")
            << "档案"
            << "insert into 日志 (n) select 编号 from 档案 where 证号=:证号" << true << 1 << "1";
        QTest::newRow("fails") << "档案"
                               << "insert into 没有的表 (n) values (:证号)" << false << 0 << "";
        QTest::newRow("ok only shows") << "档案"
                                       << " ok " << true << 0 << "";
        QTest::newRow("设备维修 passes 维修完成 as 使用")
            << "设备维修"
            << "insert into 日志 (n) values (:备注)" << true << 1 << "使用";
        QTest::newRow("other titles pass it as it is")
            << "档案"
            << "insert into 日志 (n) values (:备注)" << true << 1 << "维修完成";
    }
    void postStatement()
    {
        QFETCH(QString, title);
        QFETCH(QString, sql);
        QFETCH(bool, posted);
        QFETCH(int, logRows);
        QFETCH(QString, logged);
        db().execute(QStringLiteral("create table 日志 (n varchar(20))"));
        RecordRulesContext ctx = baseContext();
        ctx.title = title;
        ctx.postStatement = sql;
        ctx.autoAddFields = {QStringLiteral("编号")};
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        q->append();
        q->fieldByName(QStringLiteral("证号"))->setAsString(QStringLiteral("Z1"));
        q->fieldByName(QStringLiteral("备注"))->setAsString(QStringLiteral("维修完成"));
        QCOMPARE(rules.post(*q), posted);
        QCOMPARE(rowCount(db()), posted ? 1 : 0);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from 日志")).toInt(), logRows);
        if (posted) {
            QCOMPARE(messages, QStringList{QStringLiteral("2:记录更新成功!")});
            if (logRows)
                QCOMPARE(db().scalar(QStringLiteral("select n from 日志")).toString(), logged);
        } else {
            QCOMPARE(messages.size(), 1);
            QVERIFY(messages[0].startsWith(QStringLiteral("0:")));
            QCOMPARE(q->state(), DataSet::State::Insert);
            QCOMPARE(q->fieldByName(QStringLiteral("证号"))->asString(), QStringLiteral("Z1"));
            QCOMPARE(q->recordCount(), 0);
            // Mended, the same record posts.
            rules.context().postStatement.clear();
            messages.clear();
            QVERIFY(rules.post(*q));
            QCOMPARE(rowCount(db()), 1);
        }
    }

    // Two windows of different applications post in turn: each engine runs the statement, title
    // and hint of its own window, whatever another window left in the current-application
    // variables.
    // A statement of several parts is narrowed, post by post, to the part of the lookup table
    // picked for that record; the application's statement itself stays whole.
    void postStatementNarrowedPerPost()
    {
        db().execute(QStringLiteral("create table 日志 (n varchar(20))"));
        db().execute(QStringLiteral("create table 日志2 (n varchar(20))"));
        db().execute(QStringLiteral("create table 甲表 (x integer)"));
        db().execute(QStringLiteral("create table 乙表 (x integer)"));
        db().execute(QStringLiteral("insert into 甲表 (x) values (1)"));
        db().execute(QStringLiteral("insert into 乙表 (x) values (1)"));
        RecordRulesContext ctx = baseContext();
        ctx.postStatement = QStringLiteral("insert into 日志 (n) select :证号 from 甲表 ;"
                                           "insert into 日志2 (n) select :证号 from 乙表 ");
        const QString whole = ctx.postStatement;
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        for (const auto& [lookup, number] : {std::pair{"甲表 ", "Z1"}, {"乙表 ", "Z2"}, {"甲表 ", "Z3"}}) {
            rules.context().lookupValue = QString::fromUtf8(lookup);
            q->append();
            q->fieldByName(QStringLiteral("证号"))->setAsString(QString::fromUtf8(number));
            QVERIFY(rules.post(*q));
            QCOMPARE(rules.context().postStatement, whole);
        }
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from 日志")).toInt(), 2);
        QCOMPARE(db().scalar(QStringLiteral("select n from 日志2")).toString(), QStringLiteral("Z2"));
    }

    // The record form's differences from the table window, each an option of the engine: with
    // it on, the new or posted record gets `on`; with it off, `off`.
    void formOptions_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("off");
        // The table holds A00001; the window's filter shows none of it.
        QTest::newRow("first number of an empty view") << "firstNumberAsStored"
                                                       << "编号"
                                                       << "A00001"
                                                       << "A00002";
        // The window's filter is the application's own filter: the table window cuts it out.
        QTest::newRow("values of the whole filter") << "wholeFilterValues"
                                                    << "类别"
                                                    << "甲"
                                                    << "";
        QTest::newRow("审批日期 stamped at an edit") << "approvalDate"
                                                     << "审批日期"
                                                     << "2024-03-10 08:05:09"
                                                     << "";
        QTest::newRow("age without an identity number") << "ageAndSeniority"
                                                        << "年龄"
                                                        << "25"
                                                        << "";
        QTest::newRow("QR picture from memory") << "qrPicture"
                                                << "二维码"
                                                << "BM-A1"
                                                << "";
        QTest::newRow("a looked-up code without its description") << "moreChoiceFields"
                                                                  << "备注"
                                                                  << "C01"
                                                                  << "C01   |数控机床";
    }
    void formOptions()
    {
        QFETCH(QString, option);
        QFETCH(QString, field);
        QFETCH(QString, on);
        QFETCH(QString, off);
        db().execute(QStringLiteral("alter table 档案 add column 审批日期 datetime"));
        db().execute(QStringLiteral("alter table 档案 add column 出生日期 datetime"));
        db().execute(QStringLiteral("alter table 档案 add column 年龄 integer"));
        db().execute(QStringLiteral("alter table 档案 add column 二维码 image"));
        db().execute(QStringLiteral("insert into 档案 (编号, 证号, 类别) values ('A00001', 'A1', '乙')"));
        for (const bool set : {true, false}) {
            RecordRulesContext ctx = baseContext();
            RecordRulesOptions opt;
            auto q = openTable(db());
            if (option == QLatin1String("firstNumberAsStored")) {
                opt.firstNumberAsStored = set;
                ctx.autoAddFields = {QStringLiteral("编号")};
                q->setFilter(QStringLiteral("证号='无'"));
                q->setFiltered(true);
            } else if (option == QLatin1String("wholeFilterValues")) {
                opt.wholeFilterValues = set;
                ctx.gridRowFilter = ctx.appRowFilter = QStringLiteral("类别='甲'");
                q->setFilter(ctx.gridRowFilter);
                q->setFiltered(true);
            } else if (option == QLatin1String("approvalDate")) {
                opt.approvalDate = set;
            } else if (option == QLatin1String("ageAndSeniority")) {
                opt.ageAndSeniority = set;
                opt.idCardFields = false;
            } else if (option == QLatin1String("moreChoiceFields")) {
                if (set)
                    opt.moreChoiceFields = {QStringLiteral("备注")};
            } else {
                if (set)
                    opt.qrPicture = [](const QString& text) { return QByteArray("BM-") + text.toUtf8(); };
            }
            RecordRules rules(ctx, opt);
            rules.attach(*q);
            if (option == QLatin1String("approvalDate")) {
                q->first();
                q->edit();
            } else {
                q->append();
                q->fieldByName(QStringLiteral("出生日期"))->setAsString(QStringLiteral("2000-03-01"));
                if (option == QLatin1String("qrPicture"))
                    q->fieldByName(QStringLiteral("编号"))->setAsString(QStringLiteral("A1"));
                if (option == QLatin1String("moreChoiceFields"))
                    q->fieldByName(QStringLiteral("备注"))->setAsString(QStringLiteral("C01   |数控机床"));
            }
            Field* f = q->fieldByName(field);
            const bool atPost = option == QLatin1String("ageAndSeniority") || option == QLatin1String("qrPicture")
                || option == QLatin1String("moreChoiceFields");
            if (atPost)
                QVERIFY(rules.post(*q));
            const QString shown = f->type() == FieldType::Blob ? QString::fromUtf8(f->asBytes())
                : f->type() == FieldType::DateTime && !f->isNull()
                ? f->asDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                : f->asString();
            QCOMPARE(shown, set ? on : off);
            if (!atPost)
                q->cancel();
        }
    }

    // After a new record is posted alone, the next one is numbered from it without reading the
    // table again, unless the library changed since: by another computer or by this program.
    void highestNumberBetweenPosts_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing changed") << "none"
                                         << "A00003";
        QTest::newRow("another computer added a number") << "other"
                                                         << "A00011";
        QTest::newRow("this program added a number") << "own"
                                                     << "A00011";
    }
    void highestNumberBetweenPosts()
    {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        db().execute(QStringLiteral("insert into 档案 (编号) values ('A00001')"));
        RecordRulesContext ctx = baseContext();
        ctx.autoAddFields = {QStringLiteral("编号")};
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        q->append();
        QCOMPARE(q->fieldByName(QStringLiteral("编号"))->asString(), QStringLiteral("A00002"));
        QVERIFY(rules.post(*q));
        const QString insert = QStringLiteral("insert into 档案 (编号) values ('A00010')");
        Connection other;
        if (change == QLatin1String("other")) {
            other.openFile(lib->path);
            other.execute(insert);
        } else if (change == QLatin1String("own")) {
            db().execute(insert);
        }
        q->append();
        QCOMPARE(q->fieldByName(QStringLiteral("编号"))->asString(), expected);
        QVERIFY(rules.post(*q));
        QCOMPARE(db().scalar(QStringLiteral("select count(distinct 编号) from 档案")).toInt(),
                 change == QLatin1String("none") ? 3 : 4);
    }

    void postStatementsOfTwoWindows()
    {
        db().execute(QStringLiteral("create table 日志 (n varchar(20))"));
        db().execute(QStringLiteral("create table 日志2 (n varchar(20))"));
        RecordRulesContext a = baseContext();
        a.title = QStringLiteral("设备维修");
        a.postStatement = QStringLiteral("insert into 日志 (n) values (:备注)");
        a.postHint = QStringLiteral("甲");
        RecordRulesContext b = baseContext();
        b.postStatement = QStringLiteral("insert into 日志2 (n) values (:备注)");
        b.postHint = QStringLiteral("乙");
        RecordRules rulesA(a, {});
        RecordRules rulesB(b, {});
        auto qa = openTable(db());
        auto qb = openTable(db());
        rulesA.attach(*qa);
        rulesB.attach(*qb);
        // What a third window published last.
        CurAppTitle = QStringLiteral("其他");
        auto post = [](RecordRules& rules, DataSet& q, const QString& id) {
            q.append();
            q.fieldByName(QStringLiteral("证号"))->setAsString(id);
            q.fieldByName(QStringLiteral("备注"))->setAsString(QStringLiteral("维修完成"));
            return rules.post(q);
        };
        QVERIFY(post(rulesA, *qa, QStringLiteral("A1")));
        QVERIFY(post(rulesB, *qb, QStringLiteral("B1")));
        QVERIFY(post(rulesA, *qa, QStringLiteral("A2")));
        CurAppTitle.clear();
        QCOMPARE(messages, (QStringList{QStringLiteral("2:甲"), QStringLiteral("2:乙"), QStringLiteral("2:甲")}));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from 日志 where n='使用'")).toInt(), 2);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from 日志")).toInt(), 2);
        QCOMPARE(db().scalar(QStringLiteral("select n from 日志2")).toString(), QStringLiteral("维修完成"));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from 日志2")).toInt(), 1);
    }

    // The category noted at one window's insert goes to that window's new records only: a window
    // of 装备入库, which notes none, does not take another window's.
    void categoryOfEachWindow()
    {
        db().execute(QStringLiteral("insert into 档案 (编号, 类别) values ('1', '甲')"));
        RecordRulesContext b = baseContext();
        b.title = QStringLiteral("装备入库");
        RecordRules rulesA(baseContext(), {});
        RecordRules rulesB(b, {});
        auto qa = openTable(db());
        auto qb = openTable(db());
        rulesA.attach(*qa);
        rulesB.attach(*qb);
        qa->append();
        QCOMPARE(qa->fieldByName(QStringLiteral("类别"))->asString(), QStringLiteral("甲"));
        qb->append();
        QCOMPARE(qb->fieldByName(QStringLiteral("类别"))->asString(), QString());
        qa->cancel();
        qb->cancel();
    }

    // Saving a changed record against the library: a failing post statement leaves the library
    // and the record as they were, with what the user typed still being edited; another user's
    // change of the same field since the record was read refuses the save with a message and
    // shows the record as stored now; a post statement that changes the row itself leaves the
    // record showing it, so that the next save is not taken for a clash.
    void editAgainstTheLibrary_data()
    {
        QTest::addColumn<QString>("sql");   // the post statement
        QTest::addColumn<QString>("other"); // what another user changes meanwhile
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QString>("shown"); // 备注 afterwards, in the record and in the library
        QTest::addColumn<int>("count");     // 数量 in the library afterwards
        QTest::newRow("statement fails") << "insert into 没有的表 (n) values (:证号)"
                                         << "" << false << "旧" << 1;
        QTest::newRow("another user changed it")
            << ""
            << "update 档案 set 备注='他人' where 证号='A1'" << false << "他人" << 1;
        QTest::newRow("another user changed another field")
            << ""
            << "update 档案 set 姓名='他人' where 证号='A1'" << true << "新" << 1;
        QTest::newRow("statement changes the row") << "update 档案 set 数量=数量+1 where 证号=:证号"
                                                   << "" << true << "新" << 2;
    }
    void editAgainstTheLibrary()
    {
        QFETCH(QString, sql);
        QFETCH(QString, other);
        QFETCH(bool, posted);
        QFETCH(QString, shown);
        QFETCH(int, count);
        db().execute(QStringLiteral("insert into 档案 (编号, 证号, 备注, 数量) values ('1', 'A1', '旧', 1)"));
        RecordRulesContext ctx = baseContext();
        ctx.postStatement = sql;
        ctx.postHint = QStringLiteral("OK");
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        Field* remark = q->fieldByName(QStringLiteral("备注"));
        q->edit();
        remark->setAsString(QStringLiteral("新"));
        if (!other.isEmpty()) {
            Connection another;
            another.openFile(lib->path);
            another.execute(other);
        }
        QCOMPARE(rules.post(*q), posted);
        const QString stored = db().scalar(QStringLiteral("select 备注 from 档案")).toString();
        if (posted) {
            QCOMPARE(q->state(), DataSet::State::Browse);
            QCOMPARE(stored, shown);
            // The record shows the row as stored: it is saved again without a clash.
            QCOMPARE(q->fieldByName(QStringLiteral("数量"))->asInteger(), count);
            messages.clear();
            q->edit();
            q->fieldByName(QStringLiteral("数量"))->setAsInteger(10);
            QVERIFY(rules.post(*q));
            QVERIFY2(messages.isEmpty() || messages == QStringList{QStringLiteral("2:OK")},
                     qPrintable(messages.join(u'|')));
        } else {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(db().scalar(QStringLiteral("select 数量 from 档案")).toInt(), count);
            if (other.isEmpty()) {
                // Still being edited, with what was typed; the library as before.
                QCOMPARE(q->state(), DataSet::State::Edit);
                QCOMPARE(remark->asString(), QStringLiteral("新"));
                QCOMPARE(stored, QStringLiteral("旧"));
                rules.context().postStatement.clear();
                QVERIFY(rules.post(*q));
                QCOMPARE(db().scalar(QStringLiteral("select 备注 from 档案")).toString(), QStringLiteral("新"));
            } else {
                QVERIFY2(messages[0].contains(QStringLiteral("其他用户修改")), qPrintable(messages[0]));
                QCOMPARE(q->state(), DataSet::State::Browse);
                QCOMPARE(remark->asString(), shown);
                QCOMPARE(stored, shown);
            }
        }
    }

    // A copy takes every field type as it is, blobs too; a carry writes the chosen fields, a
    // null becoming an empty text; the multi-row copy and delete go all or nothing.
    void copyAndCarry()
    {
        QByteArray blob("\x00\x01\xff\xfe picture", 13);
        db().execute(QStringLiteral(
                         "insert into 档案 (编号, 姓名, 证号, 类别, 备注, 数量, 金额, 入职, 简历, 照片, 在职) "
                         "values ('7', '张三', 'A1', '甲', null, 42, 3.25, #2020-05-06 07:08:09#, :m, :b, true)"),
                     {{"m", QStringLiteral("多行\r\n简历")}, {"b", blob}});
        RecordRulesContext ctx = baseContext();
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        q->first();
        QVERIFY(rules.copyCurrentRecord(*q, false));
        QVERIFY(rules.post(*q));
        QCOMPARE(rowCount(db()), 2);
        for (const char* name :
             {"编号", "姓名", "证号", "类别", "备注", "数量", "金额", "入职", "简历", "照片", "在职"}) {
            const QString sql = QStringLiteral("select count(distinct coalesce(%1, 'null')) from 档案")
                                    .arg(QString::fromUtf8(name));
            QVERIFY2(db().scalar(sql).toInt() == 1, name);
        }
        QCOMPARE(db().scalar(QStringLiteral("select count(distinct id) from 档案")).toInt(), 2);

        // Carry: 备注 was null and becomes an empty text; 数量 comes along.
        q->first();
        QVERIFY(rules.carryNewRecord(*q, {QStringLiteral("备注"), QStringLiteral("数量")}, false));
        QCOMPARE(q->fieldByName(QStringLiteral("备注"))->isNull(), false);
        QCOMPARE(q->fieldByName(QStringLiteral("数量"))->asInteger(), 42);
        QVERIFY(q->fieldByName(QStringLiteral("姓名"))->isNull());
        QVERIFY(rules.post(*q));
        QCOMPARE(rowCount(db(), QStringLiteral(" where 备注 = '' and 数量 = 42 and 姓名 is null")), 1);

        // Multi-row copy of three rows, then a refused one makes the whole copy go back.
        QList<qint64> all;
        for (int i = 0; i < q->recordCount(); ++i)
            all << q->bookmarkAt(i);
        QCOMPARE(rules.copyRecords(*q, all), 3);
        QCOMPARE(rowCount(db()), 6);
        rules.context().uniqueFields = {QStringLiteral("证号")};
        QCOMPARE(rules.copyRecords(*q, all), 0);
        QCOMPARE(messages, QStringList{QStringLiteral("0:【证号】字段内容不能重复,请检查!")});
        QCOMPARE(rowCount(db()), 6);
        QCOMPARE(q->recordCount(), 6);

        // Deleting selected rows asks nothing per row; deleting all empties the record set.
        messages.clear();
        int asked = 0;
        rules.options().ask = [&asked](const QString&) {
            ++asked;
            return true;
        };
        QCOMPARE(rules.deleteRecords(*q, {q->bookmarkAt(0), q->bookmarkAt(1)}), 2);
        QCOMPARE(rowCount(db()), 4);
        QCOMPARE(asked, 0);
        q->first();
        q->remove();
        QCOMPARE(asked, 1); // a single delete asks again
        int lastProgress = 0;
        QCOMPARE(rules.deleteAll(*q, [&](int done, int) { lastProgress = done; }), 3);
        QCOMPARE(lastProgress, 3);
        QCOMPARE(rowCount(db()), 0);
        QCOMPARE(asked, 1);
    }

    // The bulk flag lets records through as given.
    void bulkStandsAside()
    {
        RecordRulesContext ctx = baseContext();
        ctx.requiredFieldNames = ctx.requiredFieldCaptions = {QStringLiteral("姓名")};
        ctx.defaultValues = {QStringLiteral("备注"), QStringLiteral("YEAR")};
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        rules.setBulk(true);
        q->append();
        QVERIFY(q->fieldByName(QStringLiteral("备注"))->isNull());
        q->post();
        QCOMPARE(rowCount(db()), 1);
        QCOMPARE(messages, QStringList());
    }

    // Users without the rights: a new record is cancelled, an edit too; the administrator passes.
    void rights()
    {
        db().execute(QStringLiteral("insert into 档案 (编号) values ('1')"));
        RecordRulesContext ctx = baseContext();
        ctx.rightAdd = ctx.rightUpdate = false;
        RecordRules rules(ctx, {});
        auto q = openTable(db());
        rules.attach(*q);
        session().UserLevel = 2;
        q->append();
        QCOMPARE(q->state(), DataSet::State::Browse);
        q->edit();
        QCOMPARE(q->state(), DataSet::State::Browse);
        session().UserLevel = 0;
        q->append();
        QCOMPARE(q->state(), DataSet::State::Insert);
    }

    // Eight processes add records to one library file at once, each through the rules.
    void severalUsersAtOnce()
    {
        // Numbers count on from a stored one ("9" would be followed by "BH0001").
        db().execute(QStringLiteral("insert into 档案 (编号, 姓名, 证号) values ('100000', '起始', '0')"));
        lib->module->ADOConnection->close();
        constexpr int Processes = 8;
        const int each = qEnvironmentVariableIntValue("ZEL_RULES_EACH") > 0
            ? qEnvironmentVariableIntValue("ZEL_RULES_EACH")
            : 250;
        std::vector<std::unique_ptr<QProcess>> workers;
        for (int i = 0; i < Processes; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--add-records"), lib->path, QString::number(i), QString::number(each)});
            workers.push_back(std::move(p));
        }
        for (auto& p : workers) {
            QVERIFY(p->waitForFinished(300000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        Connection c;
        c.openFile(lib->path);
        const int n = Processes * each;
        QCOMPARE(rowCount(c), n + 1);
        QCOMPARE(c.scalar(QStringLiteral("select count(distinct 证号) from 档案")).toInt(), n + 1);
        Query q(&c);
        q.setSql(QStringLiteral("select 编号 from 档案"));
        q.open();
        QSet<int> numbers;
        for (q.first(); !q.eof(); q.next())
            numbers.insert(q.field(0)->asString().toInt());
        QCOMPARE(numbers.size(), n + 1);
        QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), 100000);
        QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), 100000 + n); // no gap
        QCOMPARE(integrityCheck(c), QByteArray("ok"));
    }
};

int main(int argc, char** argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "--add-records") {
        QCoreApplication app(argc, argv);
        return addRecords(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt());
    }
    QCoreApplication app(argc, argv);
    TestRecordRules test;
    return QTest::qExec(&test, argc, argv);
}

#include "RecordRulesTest.moc"
