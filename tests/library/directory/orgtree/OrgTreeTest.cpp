// The organisation tree: department chains, department filters, table levels, the chooser's
// tree and department numbers, on a small organisation.

#include "../../LibraryFixture.h"

#include "library/directory/OrgTree.h"
#include "library/store/FileUtils.h"
#include "library/store/SystemTables.h"
#include "platform/db/Query.h"

#include "library/core/Session.h"
#include "platform/db/NativeHandle.h"
#include <QStandardItemModel>
#include <QTest>

#include <sqlite3.h>

using zel::db::Params;

using namespace zel;

namespace {

// 机构名称 (1) ─ 财务处 (11) ─ 会计科 (111)
//             └ 装备处 (12)
// and, apart from the tree, a loop 甲 (7) <-> 乙 (8) and a node 丙 (5) that is its own parent.
void buildOrganisation(zel::db::Connection& db)
{
    // The root row 机构名称 (child 1 under Parent 00) comes from CreateOrgTables(), so the nodes below
    // can hang under "1" without inserting it. The usys_users column pid, used further down, also
    // needs that call.
    CreateSystemTables();
    CreateOrgTables();
    db.beginTransaction();
    // Each entry is Parent, child, NAME, orderid. 甲 and 乙 name each other as parent and 丙 names
    // itself, so no walk upwards from them ever reaches 00.
    const QList<QStringList> nodes{
        {"1", "11", "财务处", "1"}, {"11", "111", "会计科", "1"}, {"1", "12", "装备处", "2"},
        {"8", "7", "甲", "1"},      {"7", "8", "乙", "1"},        {"5", "5", "丙", "1"},
    };
    for (const QStringList& n : nodes)
        db.execute(QStringLiteral("insert into usys_org (Parent, child, NAME, orderid) values (:p, :c, :n, :o)"),
                   {{"p", n[0]}, {"c", n[1]}, {"n", n[2]}, {"o", n[3].toInt()}});
    // The insertion order is the level order: deptFilter() expects OrgLevelFields to list 部门 first
    // and 三级部门 last.
    for (const char* level : {"部门", "二级部门", "三级部门"})
        db.execute(QStringLiteral("insert into usys_orginfo (字段名称) values (:f)"),
                   {{"f", QString::fromUtf8(level)}});
    // Each entry is uid, ulevel, pid, where pid holds the child code of a usys_org row. An empty
    // pid is stored as NULL, 999 matches no node, and boss differs from middle only in ulevel.
    const QList<QStringList> users{
        {"deep", "2", "111"}, {"middle", "2", "11"}, {"nopid", "2", ""},
        {"lost", "2", "999"}, {"looped", "2", "7"},  {"boss", "0", "11"},
    };
    for (const QStringList& u : users)
        db.execute(QStringLiteral("insert into usys_users (uid, ulevel, pid) values (:u, :l, :p)"),
                   {{"u", u[0]}, {"l", u[1]}, {"p", u[2].isEmpty() ? QVariant() : QVariant(u[2])}});
    // The tables differ in which level columns they have: t3 has all three, t2 only the second, t1
    // only the first, t0 none, and tm only 管理部门.
    db.execute(QStringLiteral("create table t3 (名称 varchar(20), 部门 varchar(16), 二级部门 varchar(16), "
                              "三级部门 varchar(16))"));
    db.execute(QStringLiteral("create table t2 (名称 varchar(20), 二级部门 varchar(16))"));
    db.execute(QStringLiteral("create table t1 (名称 varchar(20), 部门 varchar(16))"));
    db.execute(QStringLiteral("create table t0 (名称 varchar(20))"));
    db.execute(QStringLiteral("create table tm (名称 varchar(20), 管理部门 varchar(16))"));
    db.commit();
}

// The tree below an item (or the model's root) as text: "a(b,c(d)),e".
QString shape(const QStandardItemModel& model, const QStandardItem* parent = nullptr)
{
    // Siblings are joined with commas and a node's children follow it in parentheses, so one
    // string comparison checks names, order and nesting together. A null parent reads the model's
    // top-level rows, and an empty level gives an empty string.
    QStringList parts;
    const int rows = parent ? parent->rowCount() : model.rowCount();
    for (int r = 0; r < rows; ++r) {
        const QStandardItem* item = parent ? parent->child(r) : model.item(r);
        QString s = item->text();
        if (item->rowCount() > 0)
            s += QLatin1Char('(') + shape(model, item) + QLatin1Char(')');
        parts << s;
    }
    return parts.join(QLatin1Char(','));
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and around every row of a
// data-driven one. Each case therefore starts from a newly built organisation and may change it
// freely.
class TestOrgTree : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LibraryFixture> lib;

private slots:
    void init()
    {
        lib = std::make_unique<LibraryFixture>();
        buildOrganisation(lib->db());
    }
    void cleanup() { lib.reset(); }

    void createOrgTablesTwice()
    {
        CreateOrgTables(); // second run: every step fails quietly, nothing is added twice
        // init() has already run CreateOrgTables() once, so a count of 1 shows that the second run
        // did not insert another root row.
        QCOMPARE(lib->db().scalar(QStringLiteral("select count(*) from usys_org where Parent='00'")).toInt(), 1);
        QCOMPARE(lib->db().scalar(QStringLiteral("select NAME from usys_org where child='1'")).toString().trimmed(),
                 QStringLiteral("机构名称"));
        QVERIFY(lib->db().columnExists(QStringLiteral("usys_users"), QStringLiteral("pid")));
        QVERIFY(lib->db().columnExists(QStringLiteral("usys_org"), QStringLiteral("bm")));
    }

    // Chains run from the user's own department up to the root. For deep, pid 111 gives 会计科, its
    // parent 11 gives 财务处, and parent 1 gives 机构名称; the root's parent 00 adds no entry.
    void deptChain_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("chain");
        QTest::newRow("three deep") << "deep" << QStringList{"会计科", "财务处", "机构名称"};
        QTest::newRow("two deep") << "middle" << QStringList{"财务处", "机构名称"};
        QTest::newRow("no department") << "nopid" << QStringList{};
        QTest::newRow("unknown user") << "nobody" << QStringList{};
        // A pid without a node still yields one entry, an empty name, unlike a user without a pid,
        // whose chain is empty.
        QTest::newRow("missing node") << "lost" << QStringList{""};
        // From 7 the walk takes 甲, then 8 for 乙, whose parent is 7 again; a code already visited
        // stops it.
        QTest::newRow("cycle ends the walk") << "looped" << QStringList{"甲", "乙"};
    }
    void deptChain()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, chain);
        // The entry already in the list must survive: GetDeptChain() appends to the caller's list
        // and does not clear it.
        QStringList list{"kept"};
        GetDeptChain(user, list);
        QCOMPARE(list, QStringList{"kept"} + chain);
    }

    void selfParentEndsTheWalk()
    {
        // 丙 is its own parent, the shortest possible loop, so its name may appear only once.
        lib->db().execute(QStringLiteral("update usys_users set pid='5' where uid='looped'"));
        QStringList list;
        GetDeptChain(QStringLiteral("looped"), list);
        QCOMPARE(list, QStringList{"丙"});
    }

    // The filter pairs the level fields with the chain read from the root down, and stops when
    // either the user's chain or the table's columns run out. The chain and levels columns hold
    // what the session must keep in full, even when the filter uses only part of it.
    void deptFilter_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("chain");
        QTest::addColumn<QStringList>("levels");

        const QStringList levels{"部门", "二级部门", "三级部门"};
        const QStringList deep{"机构名称", "财务处", "会计科"};
        QTest::newRow("three levels") << "deep"
                                      << "人员档案"
                                      << "t3"
                                      << "(部门='机构名称'\r\n and 二级部门='财务处'\r\n and 三级部门='会计科'\r\n)"
                                      << deep << levels;
        QTest::newRow("user two levels deep")
            << "middle"
            << "人员档案"
            << "t3"
            << "(部门='机构名称'\r\n and 二级部门='财务处'\r\n)" << QStringList{"机构名称", "财务处"} << levels;
        QTest::newRow("table lacks the second level") << "deep"
                                                      << "人员档案"
                                                      << "t1"
                                                      << "(部门='机构名称'\r\n)" << deep << levels;
        // t2 does have 二级部门, but the missing first level ends the pairing at once, so the filter
        // is empty and no condition on the second level is left standing alone.
        QTest::newRow("table lacks the first level") << "deep"
                                                     << "人员档案"
                                                     << "t2"
                                                     << "" << deep << levels;
        QTest::newRow("user without department") << "nopid"
                                                 << "人员档案"
                                                 << "t3"
                                                 << "" << QStringList{} << levels;
        // For this application name the level list is the single field 管理部门 in place of the rows
        // of usys_orginfo, and it is compared with the top of the chain. The user's chain is still
        // stored whole.
        QTest::newRow("single management level") << "deep"
                                                 << "遗属精简人员"
                                                 << "tm"
                                                 << "(管理部门='机构名称'\r\n)" << deep << QStringList{"管理部门"};
        QTest::newRow("other single-level application")
            << "middle"
            << "二线离休干部"
            << "tm"
            << "(管理部门='机构名称'\r\n)" << QStringList{"机构名称", "财务处"} << QStringList{"管理部门"};
    }
    void deptFilter()
    {
        QFETCH(QString, user);
        QFETCH(QString, app);
        QFETCH(QString, table);
        QFETCH(QString, filter);
        QFETCH(QStringList, chain);
        QFETCH(QStringList, levels);

        session().LoggedInUser = user;
        session().DeptFilterActive = !filter.isEmpty(); // the opposite of what must come out
        // The old text must be replaced in every case, also when the user has no department and
        // the result is empty.
        QString result = QStringLiteral("old");
        BuildDeptFilter(app, table, result);
        QCOMPARE(result, filter);
        QCOMPARE(session().DeptFilterActive, !filter.isEmpty());
        QCOMPARE(session().UserDeptChain, chain);
        QCOMPARE(session().OrgLevelFields, levels);
    }

    // The filter selects the user's rows both in SQL and as a dataset filter, a department name
    // with a quote included, and an "or" joined after it cannot widen it.
    void filterSelectsTheDepartment()
    {
        lib->db().execute(QStringLiteral("update usys_org set NAME='O''Neil' where child='111'"));
        // Only row a matches all three levels of deep's chain. Row b differs in the third level
        // and row c already in the second.
        const QList<QStringList> rows{{"a", "机构名称", "财务处", "O'Neil"},
                                      {"b", "机构名称", "财务处", "出纳科"},
                                      {"c", "机构名称", "装备处", ""}};
        for (const QStringList& r : rows)
            lib->db().execute(QStringLiteral("insert into t3 values (:a, :b, :c, :d)"),
                              {{"a", r[0]}, {"b", r[1]}, {"c", r[2]}, {"d", r[3]}});
        session().LoggedInUser = QStringLiteral("deep");
        QString filter;
        BuildDeptFilter(QString(), QStringLiteral("t3"), filter);

        zel::db::Query sql(&lib->db());
        // The added condition accepts a and c by name, and c must still be dropped by the
        // department part. A count of 1 shows that both parts apply.
        sql.setSql(QStringLiteral("select 名称 from t3 where ") + filter
                   + QStringLiteral(" and (名称='a' or 名称='c')"));
        sql.open();
        QCOMPARE(sql.recordCount(), 1);
        QCOMPARE(sql.fieldByName(QStringLiteral("名称"))->asString(), QStringLiteral("a"));

        // The same string is now evaluated by the dataset over all three fetched rows, not by the
        // database, so its line breaks and the escaped quote must be readable to both.
        zel::db::Query all(&lib->db());
        all.setSql(QStringLiteral("select * from t3"));
        all.open();
        all.setFilter(filter);
        all.setFiltered(true);
        QCOMPARE(all.recordCount(), 1);
        QCOMPARE(all.fieldByName(QStringLiteral("名称"))->asString(), QStringLiteral("a"));
    }

    void filterCreatesMissingOrgTables()
    {
        // The old fixture is destroyed first. Assigning the new one directly would construct it
        // while the old one was still alive.
        lib.reset();
        lib = std::make_unique<LibraryFixture>();
        // CreateOrgTables() is left out on purpose, so the table and the column checked at the end
        // can only come from BuildDeptFilter().
        CreateSystemTables();
        lib->db().execute(QStringLiteral("create table t (部门 varchar(16))"));
        session().LoggedInUser = QStringLiteral("admin");
        QString filter = QStringLiteral("old");
        BuildDeptFilter(QString(), QStringLiteral("t"), filter);
        QCOMPARE(filter, QString());
        QVERIFY(!session().DeptFilterActive);
        QVERIFY(lib->db().tableExists(QStringLiteral("usys_orginfo")));
        QVERIFY(lib->db().columnExists(QStringLiteral("usys_users"), QStringLiteral("pid")));
    }

    // The count is the deepest level whose column exists, not the number of such columns: t2 has
    // only 二级部门 and still gives 2. A table that does not exist counts as 0 and raises no error.
    void deptLevels_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("count");
        QTest::newRow("three") << "t3" << 3;
        QTest::newRow("two") << "t2" << 2;
        QTest::newRow("one") << "t1" << 1;
        QTest::newRow("none") << "t0" << 0;
        QTest::newRow("no such table") << "nosuchtable" << 0;
    }
    void deptLevels()
    {
        QFETCH(QString, table);
        QFETCH(int, count);
        // 9 lies outside the possible results 0 to 3 and the flag is set to the opposite of the
        // expected value, so a call that leaves either untouched fails.
        session().OrgLevelCount = 9;
        session().DeptFilterActive = count == 0;
        QCOMPARE(DetectDeptLevels(table), count > 0);
        QCOMPARE(session().OrgLevelCount, count);
        QCOMPARE(session().DeptFilterActive, count > 0);
    }

    // On a server library the department columns are looked up in the schema: opening a table
    // without 二级部门 and 三级部门 leaves no error in the server's log.
    void deptLevelsLeaveNoServerErrors()
    {
        testsupport::PgTestServer server;
        ZEL_START_TEST_SERVER(server);
        zel::TDModule module;
        zel::TDModule* const previous = DModule;
        DModule = &module;
        // A failing QVERIFY or QCOMPARE returns from the function at once, so the destructor puts
        // the global DModule back on every way out. back is declared after module and is destroyed
        // before it, so DModule does not point to a dead object.
        struct Back {
            zel::TDModule* module;
            ~Back() { DModule = module; }
        } back{previous};
        module.ADOConnection->open(
            QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
                .arg(server.host())
                .arg(server.port())
                .arg(server.database(), server.user()));
        // The table has only the first level, so the count must be 1. This statement must not
        // mention the two deeper fields, because the log is searched for their names below.
        module.ADOConnection->execute(QStringLiteral("create table 人员档案 (姓名 varchar(20), 部门 varchar(20))"));
        QVERIFY(DetectDeptLevels(QStringLiteral("人员档案")));
        QCOMPARE(session().OrgLevelCount, 1);
        // A list of columns is selectable only if each one exists: 部门 is there, but 二级部门 is not.
        QVERIFY(!ColumnSelectable(QStringLiteral("人员档案"), QStringLiteral("部门,二级部门")));
        QVERIFY(ColumnSelectable(QStringLiteral("人员档案"), QStringLiteral("姓名,部门")));
        // The log is read after all the lookups, so a failed select by any of them would show up
        // here with the column's name.
        const QString log = QString::fromUtf8(server.log());
        QVERIFY2(!log.contains(QStringLiteral("二级部门")) && !log.contains(QStringLiteral("三级部门")),
                 qPrintable(log));
    }

    // The code is the user's pid, here 11 for middle. boss has the same pid but ulevel 0 and gets
    // 00, the parent of the root row, as do users without a department or without an account.
    void userOrgCode_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("code");
        QTest::newRow("department user") << "middle"
                                         << "11";
        QTest::newRow("administrator with department") << "boss"
                                                       << "00";
        QTest::newRow("no department") << "nopid"
                                       << "00";
        QTest::newRow("unknown user") << "nobody"
                                      << "00";
    }
    void userOrgCode()
    {
        QFETCH(QString, user);
        QFETCH(QString, code);
        QString result;
        GetUserOrgCode(user, result);
        QCOMPARE(result, code);
    }

    // The tree starts with the children of the given code, not with the node itself. The level
    // count limits the depth, and orgTree() adds 器材科 and 档案组 before filling.
    void orgTree_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("tree");
        // Two top-level departments, in orderid order (装备处 was added after 财务处 but sorts
        // first once its orderid is lowered), each with children and one with a grandchild.
        QTest::newRow("three: any depth") << 3 << "1"
                                          << "装备处(器材科),财务处(会计科(档案组))";
        // With 2 levels, 会计科 is still shown below 财务处, but its own child 档案组 is cut off.
        QTest::newRow("two: direct children only") << 2 << "1"
                                                   << "装备处(器材科),财务处(会计科)";
        QTest::newRow("one: no children") << 1 << "1"
                                          << "装备处,财务处";
        // A count of 0 gives the same tree as 1: the direct children of the code are listed
        // whatever the count is.
        QTest::newRow("none: no children") << 0 << "1"
                                           << "装备处,财务处";
        // 00 is the Parent of the root row, so 机构名称 itself appears as the top node. With a count
        // of 3 the depth is not cut, and four levels come out.
        QTest::newRow("from the root") << 3 << "00"
                                       << "机构名称(装备处(器材科),财务处(会计科(档案组)))";
        // The child of 7 is 乙 (8), whose child is 甲 (7). 甲 is still listed, but its children are
        // not, since 7 was the starting point.
        QTest::newRow("loop is not expanded twice") << 3 << "7"
                                                    << "乙(甲)";
        // 丙 is listed as a child of 5 and not opened again, because it is 5 itself.
        QTest::newRow("own parent") << 3 << "5"
                                    << "丙";
        // 111 has one child by then, 档案组, which has no children of its own.
        QTest::newRow("leaf") << 3 << "111"
                              << "档案组";
        QTest::newRow("unknown code") << 3 << "42"
                                      << "";
    }
    void orgTree()
    {
        QFETCH(int, levels);
        QFETCH(QString, code);
        QFETCH(QString, tree);
        lib->db().execute(QStringLiteral("update usys_org set orderid=0 where child='12'"));
        lib->db().execute(QStringLiteral("insert into usys_org (Parent, child, NAME, orderid) values "
                                         "('12', '121', '器材科', 1), ('111', '1111', '档案组', 1)"));
        // FillOrgTree() takes its depth from the session and not from a parameter, and must leave
        // that count as it was; this is compared again after the call.
        session().OrgLevelCount = levels;
        QStandardItemModel model;
        auto* top = new QStandardItem(QStringLiteral("top"));
        model.appendRow(top);
        FillOrgTree(code, model, top);
        QCOMPARE(shape(model, top), tree);
        QCOMPARE(session().OrgLevelCount, levels);
        // The unknown code leaves top without children, and child(0) would then be null.
        if (top->rowCount() > 0) {
            const QStandardItem* first = top->child(0);
            // The item must carry the ID of its own usys_org row. The lookup by name works because
            // the names in this organisation are unique.
            QCOMPARE(first->data(OrgIdRole).toLongLong(),
                     lib->db()
                         .scalar(QStringLiteral("select ID from usys_org where NAME=:n"), {{"n", first->text()}})
                         .toLongLong());
            QCOMPARE(first->data(OrgImageRole).toInt(), 0);
            QCOMPARE(first->data(OrgSelectedImageRole).toInt(), 1);
        }
    }

    void orgTreeAtTopLevel()
    {
        session().OrgLevelCount = 2;
        QStandardItemModel model;
        // With a null parent item the departments become top-level rows of the model. The orderid
        // values are unchanged here, so 财务处 (1) comes before 装备处 (2).
        FillOrgTree(QStringLiteral("1"), model, nullptr);
        QCOMPARE(shape(model), QStringLiteral("财务处(会计科),装备处"));
    }

    // Twelve departments get 01..12 in orderid order, not in ID order; a second run renumbers
    // nothing; the next number follows the highest even past 99.
    void deptCodes()
    {
        auto& db = lib->db();
        // The root row goes as well, so that exactly the twelve departments below take part in the
        // numbering.
        db.execute(QStringLiteral("delete from usys_org"));
        // orderid runs against the insertion order: department 101 gets orderid 12 and department
        // 112 gets 1. Numbering by ID would therefore give the reverse of the expected list.
        for (int i = 1; i <= 12; ++i)
            db.execute(QStringLiteral("insert into usys_org (Parent, child, NAME, orderid) values ('1', :c, :n, :o)"),
                       {{"c", QString::number(100 + i)}, {"n", QStringLiteral("部门%1").arg(i)}, {"o", 13 - i}});
        QString next = QStringLiteral("unchanged");
        NextDeptCode(next); // no bmid column yet
        QCOMPARE(next, QStringLiteral("unchanged"));

        AssignDeptCodes();
        QStringList codes;
        zel::db::Query q(&db);
        // Reading by ID lists 101 first, with code 12, and 112 last, with code 01. Numbers below
        // ten are padded to two digits.
        q.setSql(QStringLiteral("select bmid from usys_org order by ID"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            codes << q.field(0)->asString().trimmed();
        QCOMPARE(codes, (QStringList{"12", "11", "10", "09", "08", "07", "06", "05", "04", "03", "02", "01"}));

        // The order and one code are changed so that any renumbering would be visible: the x must
        // still be there after the second run.
        db.execute(QStringLiteral("update usys_org set orderid=0"));
        db.execute(QStringLiteral("update usys_org set bmid='x' where child='112'"));
        AssignDeptCodes();
        QCOMPARE(db.scalar(QStringLiteral("select bmid from usys_org where child='112'")).toString(),
                 QStringLiteral("x"));

        // 05 now occurs twice and 01 is free, but the highest code is still 12, so the next is 13;
        // gaps are not filled.
        db.execute(QStringLiteral("update usys_org set bmid='05' where child='112'"));
        NextDeptCode(next);
        QCOMPARE(next, QStringLiteral("13"));
        db.execute(QStringLiteral("update usys_org set bmid='99' where child='101'"));
        NextDeptCode(next);
        QCOMPARE(next, QStringLiteral("100"));
        // The highest code must be found by number. Compared as text, 99 sorts after 100, and the
        // result would be 100 a second time.
        db.execute(QStringLiteral("update usys_org set bmid='100' where child='102'"));
        NextDeptCode(next);
        QCOMPARE(next, QStringLiteral("101"));
        // With the column present but no codes in it, counting starts at 01, unlike the case
        // without the column, where the argument stays untouched.
        db.execute(QStringLiteral("update usys_org set bmid=null"));
        NextDeptCode(next);
        QCOMPARE(next, QStringLiteral("01"));
    }

    // The numbers come with their column: a numbering that fails adds no column, so the next run
    // numbers the departments after all instead of finding the column and numbering nothing.
    void failedNumberingAddsNoColumn()
    {
        auto& db = lib->db();
        sqlite3* handle = zel::db::nativeHandle(db);
        // The trigger aborts every update of usys_org, so adding the column can succeed while
        // writing the numbers into it fails. The column must then be gone again.
        QCOMPARE(sqlite3_exec(handle,
                              "create trigger refuse before update on usys_org "
                              "begin select raise(abort, 'refused'); end",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        AssignDeptCodes();
        QVERIFY(!db.columnExists(QStringLiteral("usys_org"), QStringLiteral("bmid")));

        QCOMPARE(sqlite3_exec(handle, "drop trigger refuse", nullptr, nullptr, nullptr), SQLITE_OK);
        AssignDeptCodes();
        // After the trigger is dropped, a normal run must give a number to all seven rows, the
        // root and the loop nodes included.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from usys_org where bmid is null")).toInt(), 0);
    }
};

// The generated main() creates the test object and runs its private slots. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and the generated
// code needs its full definition.
QTEST_MAIN(TestOrgTree)
#include "OrgTreeTest.moc"
